// How the event loop waits: it blocks (in ppoll) on the display connection
// and a wake-up descriptor until events are queued, the next timer of the
// command manager is due, or another thread wakes it. An idle loop with no
// timer armed never wakes; a timer of 16 ms fires every 16 ms, not on a
// polling step.
//
// Order kept from the polling loop: due timers run before each batch of
// events (once, when events are already queued), the output is flushed
// before every sleep (so that posted messages leave), and a batch is the
// count of events queued when it starts.
//
// A timer armed from any thread wakes the sleep (the wait is the command
// manager's IKvTimerWaiter), and so do the main-thread messages, which arm
// timer 23000; WakeUp ends it as well (posted window messages call it).
#pragma once

#include "runtime/KvCommandManager.h"

#include <atomic>
#include <cstdint>

class KvLoopWait : public IKvTimerWaiter
{
public:
    // The event queue the wait watches (a display connection).
    class ISource
    {
    public:
        // Xlib's QueuedAlready, QueuedAfterReading and QueuedAfterFlush.
        enum
        {
            ModeAlready = 0,
            ModeAfterReading = 1,
            ModeAfterFlush = 2,
        };
        // XEventsQueued in the mode: what is queued; AfterReading reads what
        // the connection has, AfterFlush sends the output first.
        virtual int GetQueued(int mode) = 0;
        // Up to max descriptors to watch for input; the count.
        virtual int GetDescriptors(int* fds, int max) = 0;
        // A watched descriptor became readable (internal connections of the
        // display are processed here).
        virtual void OnReadable(int fd) = 0;

    protected:
        ~ISource() = default;
    };

    // Becomes the manager's waiter (null: a loop without timers).
    explicit KvLoopWait(KvCmdManager* timers);
    ~KvLoopWait();

    KvLoopWait(const KvLoopWait&) = delete;
    KvLoopWait& operator=(const KvLoopWait&) = delete;

    // The count of the batch to dispatch. Events already queued: due timers
    // run once and their count is the answer. Otherwise due timers run,
    // the output is flushed and the thread sleeps until work is due, again
    // and again until events are queued. With returnEarly it also answers
    // 0 once a pass ran timers, a wake-up came or timeoutMs passed
    // (negative: no limit); without it timeoutMs is not used.
    int Wait(ISource* source, double timeoutMs, bool returnEarly);

    // Any thread: ends the current sleep, or the next one at once.
    void WakeUp();

    // The sleeps so far: each one ends in one wake-up of the thread.
    uint64_t GetSleepCount() const { return m_sleeps.load(); }

    // The manager's time, or the monotonic clock without one.
    double Now() const;

protected:
    // Blocks until a descriptor is readable or timeoutMs passes (negative:
    // no limit); readable[i] tells which. The last descriptor is the
    // wake-up. Tests replace it to move a manual clock instead.
    virtual void Sleep(const int* fds, int count, double timeoutMs, bool* readable);

private:
    void OnTimerArmed() override;
    void Drain();

    KvCmdManager* m_timers;
    int m_wakeFd;
    std::atomic<bool> m_sleeping{false};
    std::atomic<uint64_t> m_sleeps{0};
};
