#include "runtime/KvCommandManager.h"

#include "runtime/KvCmdTarget.h"
#include "runtime/KvClock.h"

#include <mutex>

namespace {

// The current clock's monotonic reading, so that tests can step timers.
double MonotonicMs()
{
    return KvGetClock()->GetMonotonicMs();
}

// Dead records are purged at most this often.
const double kPurgeEveryMs = 1000.0;

std::atomic<KvCmdManagerSource> g_source(nullptr);
std::once_flag g_defaultOnce;
std::atomic<KvCmdManager*> g_default(nullptr);

} // namespace

KvCmdManager::KvCmdManager() : m_origin(MonotonicMs()), m_lastPurge(0), m_runCount(0) {}

KvCmdManager::~KvCmdManager()
{
    KvMutexLock hold(m_lock);
    m_timers.RemoveAll(true);
}

double KvCmdManager::GetTime() const
{
    return MonotonicMs() - m_origin;
}

int KvCmdManager::GetTimerCount() const
{
    KvMutexLock hold(m_lock);
    return m_timers.GetCount();
}

bool KvCmdManager::SetTimer(IKvCmdTargetEvents* target, unsigned id, int ms, bool repeat)
{
    if (!target)
        return false;
    if (ms < 0)
        ms = 0;
    KvMutexLock hold(m_lock);
    CTimer* timer = nullptr;
    for (int i = 0; i < m_timers.GetCount(); ++i) {
        CTimer* t = m_timers[i];
        if (t->target == target && t->id == id) {
            timer = t;
            break;
        }
    }
    if (!timer) {
        timer = new CTimer();
        timer->id = id;
        timer->target = target;
        timer->running = false;
        if (m_timers.Add(timer) < 0) {
            delete timer;
            return false;
        }
    }
    timer->active = true;
    timer->due = GetTime() + ms;
    timer->interval = repeat ? ms : -1;
    if (m_waiter)
        m_waiter->OnTimerArmed();
    return true;
}

bool KvCmdManager::KillTimer(IKvCmdTargetEvents* target, unsigned id)
{
    KvMutexLock hold(m_lock);
    for (int i = 0; i < m_timers.GetCount(); ++i) {
        CTimer* t = m_timers[i];
        if (t->target == target && t->id == id) {
            t->active = false;
            return true;
        }
    }
    return false;
}

void KvCmdManager::KillAllTimers(IKvCmdTargetEvents* target)
{
    KvMutexLock hold(m_lock);
    for (int i = 0; i < m_timers.GetCount(); ++i) {
        CTimer* t = m_timers[i];
        if (t->target == target)
            t->active = false;
    }
}

void KvCmdManager::RunTimers()
{
    KvMutexLock hold(m_lock);
    double now = GetTime();
    bool sawDead = false;
    int i = 0;
    while (i < m_timers.GetCount()) {
        CTimer* t = m_timers[i];
        if (!t->active) {
            sawDead = true;
            ++i;
            continue;
        }
        if (t->running || now < t->due) {
            ++i;
            continue;
        }
        if (t->interval < 0)
            t->active = false;
        else
            t->due = now + t->interval; // from this run, so late runs do not pile up
        uint64_t runs = m_runCount;
        t->running = true;
        IKvCmdTargetEvents* target = t->target;
        unsigned id = t->id;

        // The record stays (a running record is never purged); the callback
        // may set or kill timers, and other threads may arm timers meanwhile.
        ++m_firedCount;
        m_lock.Unlock();
        target->OnTimerEvent(id);
        m_lock.Lock();

        t->running = false;
        if (m_runCount != runs) {
            // A nested pass ran: the table may have changed under us.
            now = GetTime();
            i = 0;
        } else {
            ++i;
        }
    }
    if (sawDead && now - m_lastPurge > kPurgeEveryMs) {
        for (int k = m_timers.GetCount() - 1; k >= 0; --k) {
            CTimer* t = m_timers[k];
            if (!t->active && !t->running)
                m_timers.RemoveAt(k); // the owning array deletes it
        }
        m_lastPurge = now;
    }
    ++m_runCount;
}

double KvCmdManager::GetWaitTime() const
{
    KvMutexLock hold(m_lock);
    const double now = GetTime();
    double wait = -1;
    for (int i = 0; i < m_timers.GetCount(); ++i) {
        const CTimer* t = m_timers[i];
        if (!t->active || t->running)
            continue;
        const double left = t->due > now ? t->due - now : 0;
        if (wait < 0 || left < wait)
            wait = left;
    }
    return wait;
}

uint64_t KvCmdManager::GetFiredCount() const
{
    KvMutexLock hold(m_lock);
    return m_firedCount;
}

void KvCmdManager::SetWaiter(IKvTimerWaiter* waiter)
{
    KvMutexLock hold(m_lock);
    m_waiter = waiter;
}

IKvTimerWaiter* KvCmdManager::GetWaiter() const
{
    KvMutexLock hold(m_lock);
    return m_waiter;
}

// ------------------------------------------------------------------ seam

void KvSetCmdManagerSource(KvCmdManagerSource source)
{
    g_source.store(source);
}

KvCmdManager* KvGetDefaultCmdManager(bool create)
{
    if (create) {
        // Never destroyed: targets with static lifetime still kill their
        // timers on it at exit.
        std::call_once(g_defaultOnce, [] { g_default.store(new KvCmdManager()); });
    }
    return g_default.load();
}

KvCmdManager* KvGetCmdManager(bool create)
{
    KvCmdManagerSource source = g_source.load();
    if (source)
        return source(create);
    return KvGetDefaultCmdManager(create);
}
