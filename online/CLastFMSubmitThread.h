// The Last.fm client's submission thread: sends the queued events one after
// another through its own loader, puts back scrobbles that failed or that
// the service deferred (tried again once CLastFM::RetryIntervalSeconds have
// passed) and ends when the queue is empty, a stop is asked or no session
// can be had. Without a saved session it has the main thread run the
// authorisation (browser and message box) and waits, holding no lock of the
// client; a stop ends the wait. Its end is posted to the main thread, where
// the client deletes it.
#pragma once

#include "core/KvThread.h"
#include "web/CFileLoaderThread.h"

#include <atomic>

class CLastFM;

class CLastFMSubmitThread : public CFileLoaderThreadBase
{
public:
    // Starts the thread.
    explicit CLastFMSubmitThread(CLastFM* owner);
    // Stops the thread (cancelling a transfer) and waits for it without a limit.
    ~CLastFMSubmitThread() override;

    // Messages to the main thread.
    enum
    {
        MessageFinished = 1,
        MessageAuthorize = 2
    };

protected:
    int Run() override;
    int OnMainThreadMessage(KvWParam message, KvLParam argument) override;

private:
    // Posts the authorisation to the main thread and waits for its end;
    // false when it failed, could not be posted or a stop came first.
    bool AuthorizeOnMainThread();

    CLastFM* m_owner; // not owned
    KvEvent m_authorized{false, false};
    std::atomic<bool> m_authorizeResult{false};
};
