// The command manager: one table with every timer of the process (command
// targets, the main-thread message manager, windows), run by the UI loop.
#pragma once

#include "core/KvArray.h"
#include "core/KvThread.h"

#include <cstdint>

class IKvCmdTargetEvents;

// The loop that sleeps until the next due timer: told whenever a timer is
// armed (on the arming thread, under the manager's lock), so that a timer
// armed from another thread, or a main-thread message, ends its sleep.
class IKvTimerWaiter
{
public:
    // Must not block nor call back into the manager.
    virtual void OnTimerArmed() = 0;

protected:
    ~IKvTimerWaiter() = default;
};

class KvCmdManager
{
public:
    // One record per (target, id).
    struct CTimer
    {
        unsigned id;
        double due;       // ms on the manager's clock
        int interval;     // ms; -1 for a one-shot timer
        IKvCmdTargetEvents* target;
        bool active;
        bool running;     // its callback runs now
    };

    KvCmdManager();
    virtual ~KvCmdManager();

    KvCmdManager(const KvCmdManager&) = delete;
    KvCmdManager& operator=(const KvCmdManager&) = delete;

    // Arms (target, id) at now + ms, re-arming the record that exists; a
    // negative time counts as 0. False only for a null target.
    virtual bool SetTimer(IKvCmdTargetEvents* target, unsigned id, int ms, bool repeat);
    // Marks the first record of (target, id) inactive; true when one existed.
    virtual bool KillTimer(IKvCmdTargetEvents* target, unsigned id);
    // Marks every record of the target inactive.
    virtual void KillAllTimers(IKvCmdTargetEvents* target);
    // On the UI thread: calls OnTimerEvent of every due timer.
    virtual void RunTimers();
    void RunDueTimers() { RunTimers(); }

    // Milliseconds since construction, from the current clock's monotonic
    // reading (KvGetClock).
    virtual double GetTime() const;

    // Records in the table, inactive ones not yet purged included.
    int GetTimerCount() const;

    // Milliseconds from now until the first active timer that is not running
    // is due: 0 when one is due now, -1 when none is armed. A running timer
    // (its callback runs a nested loop) does not count.
    double GetWaitTime() const;
    // Timer callbacks run so far; a loop compares it to tell whether a pass
    // ran any.
    uint64_t GetFiredCount() const;
    // The loop to tell when a timer is armed; null for none. Not owned: the
    // loop removes itself (null) before it goes away.
    void SetWaiter(IKvTimerWaiter* waiter);
    IKvTimerWaiter* GetWaiter() const;

private:
    mutable KvMutex m_lock;
    KvOwnedPtrArray<CTimer> m_timers;
    double m_origin;
    double m_lastPurge;
    uint64_t m_runCount;
    uint64_t m_firedCount = 0;
    IKvTimerWaiter* m_waiter = nullptr;
};

// Where command targets find the UI service's command manager. The UI service
// installs its own source; until then (and after setting null) a process-wide
// manager made on first request is used. A source may answer null (no UI
// service): posts then arm no timer.
typedef KvCmdManager* (*KvCmdManagerSource)(bool create);
void KvSetCmdManagerSource(KvCmdManagerSource source);
KvCmdManager* KvGetCmdManager(bool create = true);
// The process-wide manager of this library, or null when not made yet and
// create is false.
KvCmdManager* KvGetDefaultCmdManager(bool create);
