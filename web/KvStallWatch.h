// The pace of a transfer: a window of time that brings fewer bytes than a
// minimum is a stall. Time comes from KvGetClock(), so tests can step it.
#pragma once

#include <cstdint>

class KvStallWatch
{
public:
    // Never stalls when either value is 0 or less.
    KvStallWatch(int64_t minimumBytes, int windowMs);

    bool IsActive() const { return m_minimumBytes > 0 && m_windowMs > 0; }
    // The first window starts now.
    void Start();
    // Counts bytes that arrived. Once a window has passed, false when it
    // brought fewer than the minimum for its length (a window seen late,
    // after a long read, is judged by its real length); the next window
    // starts then.
    bool Add(int64_t bytes);

private:
    int64_t m_minimumBytes;
    int m_windowMs;
    double m_windowStart = 0;
    int64_t m_windowBytes = 0;
};
