// Worker threads that own a loader, so that stopping the thread cancels its
// transfer at once.
#pragma once

#include "core/KvThread.h"

#include <atomic>

#include "system/KvFilename.h"
#include "web/CFileLoader.h"

// A KvThread with an embedded loader; the base of every network worker.
class CFileLoaderThreadBase : public KvThread
{
public:
    CFileLoaderThreadBase(bool startNow, bool useMainThreadMessages);
    // Stops the body first, so that it never runs on a destroyed loader.
    ~CFileLoaderThreadBase() override;

    // A stop request first cancels the running transfer (closing a blocked
    // reader), then stores the flag. The cancel stays set until the thread
    // is started again, so a load begun after the stop fails at once.
    void SetStopFlag(bool stop) override;
    bool Start(int argument = 0, bool force = false) override;

    CFileLoader& GetLoader() { return m_loader; }

protected:
    CFileLoader m_loader;

private:
    CancelHelper m_stopCancel;
};

class CFileLoaderThread;

class IFileLoaderThreadOwner
{
public:
    virtual void OnFileLoaderThreadDone(CFileLoaderThread* thread) = 0;

protected:
    ~IFileLoaderThreadOwner() = default;
};

// Loads one URL into a temporary file and tells its owner on the main
// thread. The temporary file belongs to whoever reads the result.
class CFileLoaderThread : public CFileLoaderThreadBase
{
public:
    CFileLoaderThread(const KvFilename& url, IFileLoaderThreadOwner* owner, bool startNow);
    ~CFileLoaderThread() override;

    // A stop always marks the thread stopping, also after its body ended, so
    // an end message not yet handled no longer reaches the owner.
    KvByte Stop(int timeoutMs = -1) override;
    bool Start(int argument = 0, bool force = false) override;

    const KvFilename& GetURL() const { return m_url; }
    // Empty before the end and after a failed load.
    KvFilename GetResult() const;

protected:
    int Run() override;
    int OnMainThreadMessage(KvWParam type, KvLParam argument) override;

private:
    KvFilename m_url;
    KvFilename m_result;
    IFileLoaderThreadOwner* m_owner;
    std::atomic<bool> m_stopRequested{false};
};
