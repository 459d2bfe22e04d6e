/*
 * Sums bytes per window and judges them at the first Add after it has run out; Start must come
 * first to set the window's beginning.
 */
#include "web/KvStallWatch.h"

#include "runtime/KvClock.h"

KvStallWatch::KvStallWatch(int64_t minimumBytes, int windowMs) : m_minimumBytes(minimumBytes), m_windowMs(windowMs) {}

void KvStallWatch::Start()
{
    m_windowStart = KvGetClock()->GetMonotonicMs();
    m_windowBytes = 0;
}

bool KvStallWatch::Add(int64_t bytes)
{
    if (!IsActive())
        return true;
    if (bytes > 0)
        m_windowBytes += bytes;
    const double now = KvGetClock()->GetMonotonicMs();
    const double elapsed = now - m_windowStart;
    if (elapsed < m_windowMs)
        return true;
    // Compares rates without dividing: at 1000 bytes per 500 ms, a window lasting 1000 ms needs
    // 2000.
    const bool enough = (double)m_windowBytes * m_windowMs >= (double)m_minimumBytes * elapsed;
    m_windowStart = now;
    m_windowBytes = 0;
    return enough;
}
