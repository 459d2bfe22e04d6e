// Carries small messages from any thread to objects on the main (UI) thread.
#pragma once

#include "core/KvThread.h"
#include "core/KvTypes.h"
#include "runtime/KvCmdTarget.h"

class IMainThreadMessageManagerCallback
{
public:
    // Runs on the manager's owner thread; the result is ignored.
    virtual int MainThreadCallback(KvWParam wparam, KvLParam lparam) = 0;

protected:
    ~IMainThreadMessageManagerCallback() {}
};

class IMainThreadMessageManager
{
public:
    // Always true; nothing is recorded.
    virtual bool RegisterCallback(IMainThreadMessageManagerCallback* callback) = 0;
    // Drops the callback's queued messages undelivered, on any thread. False
    // for a null callback.
    virtual bool CancelMessages(IMainThreadMessageManagerCallback* callback) = 0;
    // Queues a message for the owner thread. False when it was not queued.
    virtual bool PostThreadMessage(IMainThreadMessageManagerCallback* callback, KvWParam wparam,
                                   KvLParam lparam) = 0;
    // On the owner thread: delivers the callback's queued messages now (every
    // callback's for null). Elsewhere nothing happens.
    virtual bool FlushMessages(IMainThreadMessageManagerCallback* callback) = 0;
    virtual bool IsCreated() = 0;

protected:
    ~IMainThreadMessageManager() {}
};

// One per process; the constructing thread becomes the owner. While it lives
// it is also the main-thread message seam of KvThread.
class CMainThreadMessageManager : public IMainThreadMessageManager, public KvCmdTarget
{
public:
    CMainThreadMessageManager();
    ~CMainThreadMessageManager() override;

    bool RegisterCallback(IMainThreadMessageManagerCallback* callback) override;
    bool CancelMessages(IMainThreadMessageManagerCallback* callback) override;
    bool PostThreadMessage(IMainThreadMessageManagerCallback* callback, KvWParam wparam,
                           KvLParam lparam) override;
    bool FlushMessages(IMainThreadMessageManagerCallback* callback) override;
    bool IsCreated() override;

    // Selects the messages of one callback (all for null).
    class CPumpFilter : public IKvCmdTarget::IPumpFilter
    {
    public:
        CPumpFilter(intptr_t callback, bool execute) : m_callback(callback), m_execute(execute) {}
        bool Accept(const KvCmd& cmd) override { return m_callback == 0 || m_callback == cmd.param3; }
        bool ShouldExecute(const KvCmd& /*cmd*/) override { return m_execute; }

    private:
        intptr_t m_callback;
        bool m_execute;
    };

protected:
    void OnMessage(const KvCmd* cmd) override;

private:
    // KvThread objects are no callbacks of ours: they travel in param3 with
    // the low bit set (objects are aligned, so the bit is free).
    class CThreadSeam : public IKvMainThreadMessages
    {
    public:
        explicit CThreadSeam(CMainThreadMessageManager* owner) : m_owner(owner) {}
        bool RegisterCallback(KvThread* thread) override;
        bool PostThreadMessage(KvThread* thread, KvWParam wparam, KvLParam lparam) override;
        void FlushMessages(KvThread* thread) override;
        void CancelMessages(KvThread* thread) override;

    private:
        CMainThreadMessageManager* m_owner;
    };

    bool Post(intptr_t key, KvWParam wparam, KvLParam lparam);
    bool Cancel(intptr_t key);
    bool Flush(intptr_t key);

    CThreadSeam m_seam;
};
