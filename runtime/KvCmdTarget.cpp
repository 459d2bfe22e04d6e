#include "runtime/KvCmdTarget.h"

#include "runtime/KvCommandManager.h"
#include "system/KvProcessInfo.h"

// ------------------------------------------------------------ delete probes

KvMutex& KvGetDeleteProbeLock()
{
    // Never destroyed: a pump may still run while statics go away at exit.
    static KvMutex* lock = new KvMutex();
    return *lock;
}

namespace {
// Built before main, so no target ever races to make the lock.
struct ProbeLockInit
{
    ProbeLockInit() { KvGetDeleteProbeLock(); }
} g_probeLockInit;
} // namespace

KvDeleteProbeHost::~KvDeleteProbeHost()
{
    // No lock: the host is going away on the thread that deletes it.
    if (!m_pDeleteProbes)
        return;
    for (int i = 0; i < m_pDeleteProbes->GetCount(); ++i) {
        IKvDeleteProbe* probe = m_pDeleteProbes->GetAt(i);
        if (probe)
            probe->OnHostDeleted(&m_pDeleteProbes);
    }
    delete m_pDeleteProbes;
    m_pDeleteProbes = nullptr;
}

void KvDeleteProbeHost::AddDeleteProbe(IKvDeleteProbe* probe)
{
    KvMutexLock hold(KvGetDeleteProbeLock());
    if (!m_pDeleteProbes)
        m_pDeleteProbes = new KvDeleteProbeList();
    m_pDeleteProbes->Add(probe);
}

void KvDeleteProbeHost::RemoveDeleteProbe(IKvDeleteProbe* probe)
{
    KvMutexLock hold(KvGetDeleteProbeLock());
    if (!m_pDeleteProbes)
        return;
    for (int i = 0; i < m_pDeleteProbes->GetCount(); ++i) {
        if (m_pDeleteProbes->GetAt(i) == probe) {
            m_pDeleteProbes->RemoveAt(i);
            return;
        }
    }
}

int KvDeleteProbeHost::GetDeleteProbeCount() const
{
    KvMutexLock hold(KvGetDeleteProbeLock());
    return m_pDeleteProbes ? m_pDeleteProbes->GetCount() : 0;
}

// --------------------------------------------------------------- KvCmdTarget

namespace {

// Selects the timer commands queued by SetTimer/KillTimer and runs them all.
class CPumpFilter : public IKvCmdTarget::IPumpFilter
{
public:
    bool Accept(const KvCmd& cmd) override { return cmd.internal == 1 && (cmd.command == 1 || cmd.command == 2); }
    bool ShouldExecute(const KvCmd& /*cmd*/) override { return true; }
};

KvCmd MakeCmd(int command, intptr_t param1, intptr_t param2, intptr_t param3, int internal)
{
    KvCmd cmd;
    cmd.command = command;
    cmd.param1 = param1;
    cmd.param2 = param2;
    cmd.param3 = param3;
    cmd.internal = internal;
    return cmd;
}

} // namespace

KvCmdTarget::KvCmdTarget(bool create) : m_owner(KvThreadId()), m_created(false)
{
    if (create) {
        m_owner = GetCurrentThreadId();
        m_created.store(true);
    }
}

KvCmdTarget::~KvCmdTarget()
{
    {
        KvMutexLock hold(m_lock);
        m_queue.RemoveAll(); // pending records go undelivered
    }
    KvCmdManager* manager = KvGetCmdManager(true);
    if (manager)
        manager->KillAllTimers(static_cast<IKvCmdTargetEvents*>(this));
    m_created.store(false);
    // KvDeleteProbeHost then tells the probes of running pumps.
}

bool KvCmdTarget::IsCreated()
{
    return m_created.load();
}

bool KvCmdTarget::QueueMessage(const KvCmd& cmd, bool* armed)
{
    if (armed)
        *armed = false;
    {
        KvMutexLock hold(m_lock);
        if (!m_created.load())
            return false;
        if (!m_queue.Add(cmd))
            return false;
    }
    KvCmdManager* manager = KvGetCmdManager(true);
    bool ok = manager &&
              manager->SetTimer(static_cast<IKvCmdTargetEvents*>(this), KV_CMD_PENDING_TIMER, 0, false);
    if (armed)
        *armed = ok;
    return true;
}

bool KvCmdTarget::PostMessage(const KvCmd& cmd)
{
    bool armed = false;
    if (!QueueMessage(cmd, &armed))
        return false;
    return armed;
}

bool KvCmdTarget::SendMessage(const KvCmd& cmd)
{
    if (!m_created.load())
        return false;
    KvCmd copy = cmd;
    OnMessage(&copy);
    return true;
}

bool KvCmdTarget::PostMessage(int command, intptr_t param1, intptr_t param2, intptr_t param3)
{
    return PostMessage(MakeCmd(command, param1, param2, param3, 0));
}

bool KvCmdTarget::SendMessage(int command, intptr_t param1, intptr_t param2, intptr_t param3)
{
    return SendMessage(MakeCmd(command, param1, param2, param3, 0));
}

void KvCmdTarget::ApplyTimerCommand(const KvCmd& cmd)
{
    // Straight to the command manager: going through SetTimer/KillTimer would
    // apply the other queued commands first and reverse their order.
    KvCmdManager* manager = KvGetCmdManager(true);
    if (!manager)
        return;
    IKvCmdTargetEvents* events = static_cast<IKvCmdTargetEvents*>(this);
    if (cmd.command == 1)
        manager->SetTimer(events, unsigned(cmd.param1), int(cmd.param2), true);
    else if (cmd.command == 2)
        manager->KillTimer(events, unsigned(cmd.param1));
}

void KvCmdTarget::PumpPendingMessages(IPumpFilter* filter)
{
    if (!m_created.load())
        return;
    m_lock.Lock();
    const bool onOwner = pthread_equal(GetCurrentThreadId(), m_owner) != 0;
    // By position: records posted meanwhile take part in this pump, and one
    // that a nested pump took while the lock was let go is passed over.
    uint64_t k = m_queue.GetFirst();
    for (;; ++k) {
        if (k < m_queue.GetFirst())
            k = m_queue.GetFirst();
        if (k >= m_queue.GetEnd())
            break;
        KvCmd cmd;
        if (!m_queue.Get(k, &cmd))
            continue;
        bool execute = true;
        if (filter) {
            if (!filter->Accept(cmd))
                continue;
            execute = filter->ShouldExecute(cmd);
        }
        if (execute && !onOwner)
            continue;
        // Out of the queue before it runs: a nested pump never runs it twice.
        m_queue.Remove(k);
        if (!execute)
            continue;
        if (cmd.internal == 1) {
            ApplyTimerCommand(cmd);
            continue;
        }

        m_delivering.Add(cmd.param3);
        m_lock.Unlock();
        KvDeleteProbe probe(&m_pDeleteProbes);
        AddDeleteProbe(&probe);
        OnMessage(&cmd);
        if (probe.IsDeleted())
            return; // the target is gone: touch nothing of it
        m_lock.Lock();
        RemoveDeleteProbe(&probe);
        for (int d = m_delivering.GetCount() - 1; d >= 0; --d) {
            if (m_delivering[d] == cmd.param3) {
                m_delivering.RemoveAt(d);
                break;
            }
        }
    }
    m_lock.Unlock();
}

bool KvCmdTarget::IsDelivering(intptr_t param3)
{
    KvMutexLock hold(m_lock);
    for (int d = 0; d < m_delivering.GetCount(); ++d) {
        if (m_delivering[d] == param3)
            return true;
    }
    return false;
}

int KvCmdTarget::GetPendingCount()
{
    KvMutexLock hold(m_lock);
    return m_queue.GetCount();
}

void KvCmdTarget::PumpPendingTimers()
{
    CPumpFilter filter;
    PumpPendingMessages(&filter);
}

bool KvCmdTarget::SetTimer(unsigned id, int intervalMs)
{
    if (!m_created.load())
        return false;
    if (intervalMs < 1)
        intervalMs = 1;
    if (IsMainThread()) {
        PumpPendingTimers();
        KvCmdManager* manager = KvGetCmdManager(true);
        return manager && manager->SetTimer(static_cast<IKvCmdTargetEvents*>(this), id, intervalMs, true);
    }
    return PostMessage(MakeCmd(1, intptr_t(id), intervalMs, 0, 1));
}

bool KvCmdTarget::KillTimer(unsigned id)
{
    if (!m_created.load())
        return false;
    if (IsMainThread()) {
        PumpPendingTimers();
        KvCmdManager* manager = KvGetCmdManager(true);
        return manager && manager->KillTimer(static_cast<IKvCmdTargetEvents*>(this), id);
    }
    return PostMessage(MakeCmd(2, intptr_t(id), 0, 0, 1));
}

void KvCmdTarget::OnTimerEvent(unsigned id)
{
    if (id == KV_CMD_PENDING_TIMER)
        PumpPendingMessages(nullptr);
    else
        OnTimer(id);
}

void KvCmdTarget::OnMessage(const KvCmd* /*cmd*/) {}

void KvCmdTarget::OnTimer(unsigned /*id*/) {}
