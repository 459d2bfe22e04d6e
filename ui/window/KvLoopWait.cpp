#include "ui/window/KvLoopWait.h"

#include "runtime/KvClock.h"

#include <cerrno>
#include <cmath>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// The display connection and a few internal ones; the wake-up comes last.
const int kMaxDescriptors = 16;

}  // namespace

KvLoopWait::KvLoopWait(KvCmdManager* timers)
    : m_timers(timers), m_wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (m_timers)
        m_timers->SetWaiter(this);
}

KvLoopWait::~KvLoopWait()
{
    // A later loop may have taken the manager over; leave it then.
    if (m_timers && m_timers->GetWaiter() == this)
        m_timers->SetWaiter(nullptr);
    if (m_wakeFd >= 0)
        close(m_wakeFd);
}

double KvLoopWait::Now() const
{
    return m_timers ? m_timers->GetTime() : KvGetClock()->GetMonotonicMs();
}

void KvLoopWait::WakeUp()
{
    if (m_wakeFd < 0)
        return;
    const uint64_t one = 1;
    // A full counter already wakes; nothing to do about a failed write.
    ssize_t written = write(m_wakeFd, &one, sizeof(one));
    (void)written;
}

void KvLoopWait::OnTimerArmed()
{
    // Only a sleeping loop needs it: one that is awake reads the table
    // before it sleeps again.
    if (m_sleeping.load())
        WakeUp();
}

void KvLoopWait::Drain()
{
    uint64_t count = 0;
    while (m_wakeFd >= 0 && read(m_wakeFd, &count, sizeof(count)) > 0)
    {
    }
}

void KvLoopWait::Sleep(const int* fds, int count, double timeoutMs, bool* readable)
{
    pollfd polls[kMaxDescriptors + 1];
    for (int i = 0; i < count; ++i)
    {
        polls[i].fd = fds[i];
        polls[i].events = POLLIN;
        polls[i].revents = 0;
        readable[i] = false;
    }
    timespec ts;
    timespec* limit = nullptr;
    if (timeoutMs >= 0)
    {
        const double whole = std::floor(timeoutMs / 1000.0);
        ts.tv_sec = time_t(whole);
        ts.tv_nsec = long((timeoutMs - whole * 1000.0) * 1e6);
        if (ts.tv_nsec >= 1000000000L)
            ts.tv_nsec = 999999999L;
        limit = &ts;
    }
    if (ppoll(polls, nfds_t(count), limit, nullptr) <= 0)
        return;  // the time-out, or a signal: the caller looks again
    for (int i = 0; i < count; ++i)
        readable[i] = (polls[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

int KvLoopWait::Wait(ISource* source, double timeoutMs, bool returnEarly)
{
    if (!source)
        return 0;
    const double start = Now();
    int count = source->GetQueued(ISource::ModeAfterReading);
    if (count > 0)
    {
        if (m_timers)
            m_timers->RunTimers();
        return count;
    }
    bool woken = false;
    for (;;)
    {
        // Timers first: one due when events arrive runs before their batch.
        bool fired = false;
        if (m_timers)
        {
            const uint64_t before = m_timers->GetFiredCount();
            m_timers->RunTimers();
            fired = m_timers->GetFiredCount() != before;
        }
        // Flushing sends what handlers and other threads wrote.
        count = source->GetQueued(ISource::ModeAfterFlush);
        if (count > 0)
            return count;
        if (returnEarly && (fired || woken))
            return 0;
        double left = -1;
        if (returnEarly && timeoutMs >= 0)
        {
            left = start + timeoutMs - Now();
            if (left <= 0)
                return 0;
        }

        // Sleeping first, then the table: a timer armed after this reading
        // finds the flag set and wakes the sleep. The wake-up descriptor is
        // drained only once it woke a sleep, so no wake-up is ever lost.
        m_sleeping.store(true);
        double wait = m_timers ? m_timers->GetWaitTime() : -1;
        if (wait == 0)
        {
            m_sleeping.store(false);
            continue;
        }
        if (left >= 0 && (wait < 0 || left < wait))
            wait = left;
        int fds[kMaxDescriptors + 1];
        const int n = source->GetDescriptors(fds, kMaxDescriptors);
        int total = n < 0 ? 0 : n;
        fds[total++] = m_wakeFd;
        bool readable[kMaxDescriptors + 1] = {};
        Sleep(fds, total, wait, readable);
        m_sleeping.store(false);
        m_sleeps.fetch_add(1);
        for (int i = 0; i + 1 < total; ++i)
        {
            if (readable[i])
                source->OnReadable(fds[i]);
        }
        if (readable[total - 1])
        {
            Drain();
            woken = true;
        }
    }
}
