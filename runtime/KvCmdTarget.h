// Command targets: objects that receive posted records and timers on the
// thread that created them, and the delete probes that guard their handlers.
#pragma once

#include "core/KvArray.h"
#include "core/KvThread.h"
#include "runtime/KvCmd.h"
#include "runtime/KvCmdQueue.h"

#include <atomic>
#include <cstdint>

class IKvCmdTarget
{
public:
    // Chooses records during a pump.
    class IPumpFilter
    {
    public:
        // Whether the record is considered at all.
        virtual bool Accept(const KvCmd& cmd) = 0;
        // True to run it now, false to remove it unrun.
        virtual bool ShouldExecute(const KvCmd& cmd) = 0;

    protected:
        ~IPumpFilter() {}
    };

    virtual bool IsCreated() = 0;
    virtual bool PostMessage(const KvCmd& cmd) = 0;
    virtual bool SendMessage(const KvCmd& cmd) = 0;
    virtual bool PostMessage(int command, intptr_t param1, intptr_t param2, intptr_t param3) = 0;
    virtual bool SendMessage(int command, intptr_t param1, intptr_t param2, intptr_t param3) = 0;
    virtual void PumpPendingMessages(IPumpFilter* filter) = 0;
    virtual bool SetTimer(unsigned id, int intervalMs) = 0;
    virtual bool KillTimer(unsigned id) = 0;

protected:
    ~IKvCmdTarget() {}
};

// What the command manager calls; windows implement it too.
class IKvCmdTargetEvents
{
public:
    virtual void OnTimerEvent(unsigned id) = 0;

protected:
    ~IKvCmdTargetEvents() {}
};

class IKvDeleteProbe;
typedef KvPointerArray<IKvDeleteProbe> KvDeleteProbeList;

class IKvDeleteProbe
{
public:
    // list: the address of the dying host's list field.
    virtual void OnHostDeleted(KvDeleteProbeList** list) = 0;

protected:
    ~IKvDeleteProbe() {}
};

// Lives on the stack of code that calls out of a host.
class KvDeleteProbe : public IKvDeleteProbe
{
public:
    explicit KvDeleteProbe(KvDeleteProbeList** list) : m_list(list), m_deleted(false) {}
    void OnHostDeleted(KvDeleteProbeList** /*list*/) override { m_deleted = true; }
    bool IsDeleted() const { return m_deleted; }
    KvDeleteProbeList** GetList() const { return m_list; }

private:
    KvDeleteProbeList** m_list;
    bool m_deleted;
};

// The delete-probe lock of this deliverable: guards every probe list while a
// probe is added or removed.
KvMutex& KvGetDeleteProbeLock();

// Tells its probes when it is destroyed.
class KvDeleteProbeHost
{
public:
    KvDeleteProbeHost() : m_pDeleteProbes(nullptr) {}
    ~KvDeleteProbeHost();

    KvDeleteProbeHost(const KvDeleteProbeHost&) = delete;
    KvDeleteProbeHost& operator=(const KvDeleteProbeHost&) = delete;

    // Both take the delete-probe lock.
    void AddDeleteProbe(IKvDeleteProbe* probe);
    void RemoveDeleteProbe(IKvDeleteProbe* probe);
    int GetDeleteProbeCount() const;

protected:
    KvDeleteProbeList* m_pDeleteProbes;
};

class KvCmdTarget : public IKvCmdTarget, public IKvCmdTargetEvents, public KvDeleteProbeHost
{
public:
    explicit KvCmdTarget(bool create);
    virtual ~KvCmdTarget();

    KvCmdTarget(const KvCmdTarget&) = delete;
    KvCmdTarget& operator=(const KvCmdTarget&) = delete;

    bool IsCreated() override;
    // Queues a copy and arms the pending timer; never delivers at once. False
    // when not queued, or when no command manager could arm the timer.
    bool PostMessage(const KvCmd& cmd) override;
    // Runs OnMessage now on the calling thread; false when not created.
    bool SendMessage(const KvCmd& cmd) override;
    bool PostMessage(int command, intptr_t param1, intptr_t param2, intptr_t param3) override;
    bool SendMessage(int command, intptr_t param1, intptr_t param2, intptr_t param3) override;
    // Drains the queue; records run only on the owner thread. A null filter
    // takes and runs every record.
    void PumpPendingMessages(IPumpFilter* filter) override;
    // A repeating timer (interval at least 1 ms) delivered to OnTimer. Off the
    // main thread it is queued and applied by the next pump on the owner.
    bool SetTimer(unsigned id, int intervalMs) override;
    bool KillTimer(unsigned id) override;

    void OnTimerEvent(unsigned id) override;

    // Applies the timer commands other threads queued.
    void PumpPendingTimers();

    KvThreadId GetOwnerThread() const { return m_owner; }
    int GetPendingCount();

protected:
    // The record lives only for the call.
    virtual void OnMessage(const KvCmd* cmd);
    virtual void OnTimer(unsigned id);

    // Queues like PostMessage. True when the record was queued; *armed tells
    // whether the pending timer was armed.
    bool QueueMessage(const KvCmd& cmd, bool* armed);
    // Whether a handler now runs for a record whose param3 is the value (on
    // the owner thread, with the target lock released).
    bool IsDelivering(intptr_t param3);

private:
    void ApplyTimerCommand(const KvCmd& cmd);

    KvMutex m_lock;
    KvThreadId m_owner;
    KvCmdQueue m_queue;
    std::atomic<bool> m_created;
    // param3 of the records whose handlers run now (nested pumps stack up).
    KvNumberArray<intptr_t> m_delivering;
};
