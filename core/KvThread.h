// Threads and locks: the recursive mutex, the event, the thread object and
// the seam through which threads reach the main thread.
#pragma once

#include "core/KvTypes.h"

#include <pthread.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// Identifier of a thread: the POSIX thread handle.
typedef pthread_t KvThreadId;

KvThreadId GetCurrentThreadId();

// Sleeps at least ms milliseconds (nothing for 0 or less).
void Sleep(int ms);

// Add or subtract 1 atomically and give the new value.
int InterlockedIncrement(int* value);
int InterlockedDecrement(int* value);

// Recursive POSIX mutex that also counts its depth and records its owner.
class KvMutex
{
public:
    KvMutex();
    ~KvMutex();

    KvMutex(const KvMutex&) = delete;
    KvMutex& operator=(const KvMutex&) = delete;

    void Lock();
    // False, without waiting, when another thread holds the mutex.
    bool TryLock();
    // False, changing nothing, when the calling thread does not hold it.
    bool Unlock();

    // How often the owner has locked it; 0 when free.
    int GetDepth() const { return m_depth.load(std::memory_order_relaxed); }
    // The thread holding it; meaningful only while the depth is above 0.
    KvThreadId GetOwner() const { return m_owner.load(std::memory_order_relaxed); }
    bool IsLockedByCurrentThread() const;

private:
    pthread_mutex_t m_mutex;
    std::atomic<int> m_depth;
    std::atomic<KvThreadId> m_owner;
};

// Locks a mutex for the lifetime of the object; a null mutex is allowed.
class KvMutexLock
{
public:
    explicit KvMutexLock(KvMutex& mutex) : m_mutex(&mutex) { m_mutex->Lock(); }
    explicit KvMutexLock(KvMutex* mutex) : m_mutex(mutex)
    {
        if (m_mutex)
            m_mutex->Lock();
    }
    ~KvMutexLock()
    {
        if (m_mutex)
            m_mutex->Unlock();
    }

    KvMutexLock(const KvMutexLock&) = delete;
    KvMutexLock& operator=(const KvMutexLock&) = delete;

private:
    KvMutex* m_mutex;
};

// A signalled flag with a mutex and a condition. An auto-reset event clears
// its flag when a wait sees it.
class KvEvent
{
public:
    explicit KvEvent(bool autoReset = true, bool signalled = false);
    ~KvEvent();

    KvEvent(const KvEvent&) = delete;
    KvEvent& operator=(const KvEvent&) = delete;

    // Sets the flag and wakes the waiters.
    void Set();
    // Clears the flag.
    void Reset();
    // Waits until the flag is set, at most timeoutMs (-1: no limit). True when
    // it was set; an auto-reset event then clears it.
    bool Wait(int timeoutMs = -1);
    // The flag, left as it is.
    bool IsSignalled() const;
    bool IsAutoReset() const { return m_autoReset; }

private:
    mutable pthread_mutex_t m_mutex;
    pthread_cond_t m_cond;
    bool m_signalled;
    bool m_autoReset;
};

class KvThread;

// Delivers what worker threads post to the main thread. The manager lives in
// a higher subsystem and installs itself with KvSetMainThreadMessages.
class IKvMainThreadMessages
{
public:
    virtual ~IKvMainThreadMessages() {}
    // Makes the thread a target; false when it cannot take messages.
    virtual bool RegisterCallback(KvThread* thread) = 0;
    // Queues a message that the main thread hands to thread->MainThreadCallback.
    virtual bool PostThreadMessage(KvThread* thread, KvWParam wparam, KvLParam lparam) = 0;
    // Delivers the thread's pending messages now, on the calling thread.
    virtual void FlushMessages(KvThread* thread) = 0;
    // Drops the thread's pending messages and forgets the thread.
    virtual void CancelMessages(KvThread* thread) = 0;
};

void KvSetMainThreadMessages(IKvMainThreadMessages* manager);
IKvMainThreadMessages* KvGetMainThreadMessages();

// A detached POSIX thread running the virtual Run, with a stop flag, a wake
// event, a timed stop and messages to the main thread.
//
// A derived class passes startNow false and calls Start at the end of its own
// constructor: a body started from this constructor would run on a half-built
// object. Its destructor calls Stop before its members go away.
class KvThread
{
public:
    explicit KvThread(bool startNow = false, bool useMainThreadMessages = true);
    // Stops the thread; never returns while a body still runs on this object.
    virtual ~KvThread();

    KvThread(const KvThread&) = delete;
    KvThread& operator=(const KvThread&) = delete;

    // Starts the body unless it runs; true at once when it runs and force is
    // false. With force a running body is stopped first. The argument has no
    // effect on this platform.
    virtual bool Start(int argument = 0, bool force = false);
    // Sets the stop flag, wakes the thread and waits for the body to end,
    // polling; timeoutMs -1 uses the default stop time-out. A body that
    // outlives a time-out of 0 or more is forgotten (not cancelled). Returns
    // the result byte.
    virtual KvByte Stop(int timeoutMs = -1);
    // Stores the stop flag and signals the wake event.
    virtual void SetStopFlag(bool stop);
    bool GetStopFlag() const { return m_stop.load(); }
    bool IsStopping() const { return m_stop.load(); }
    bool IsRunning() const;
    KvByte GetResult() const { return m_result.load(); }
    int GetStartCount() const { return m_startCount.load(); }

    // Called by the body: waits up to ms (-1: no limit), polling, until the
    // stop flag is set, the thread has been stopped or forgotten, or the
    // event's flag is set (which is left set). True when the event ended it.
    // A null event waits only for the time and the stop.
    bool Wait(int ms, KvEvent* event = nullptr);
    // Sleeps in short steps until the body has ended.
    void WaitForExit();

    // Queues (wparam, lparam) for OnMainThreadMessage on the main thread;
    // false when the thread is not registered or no manager exists.
    bool PostToMainThread(KvWParam wparam, KvLParam lparam);
    // Entry of the manager on the main thread.
    int MainThreadCallback(KvWParam wparam, KvLParam lparam);

    // Whether Stop delivers pending messages before dropping the rest (on).
    void SetRunMessagesOnStop(bool run) { m_runMessagesOnStop.store(run); }
    bool GetRunMessagesOnStop() const { return m_runMessagesOnStop.load(); }
    bool UsesMainThreadMessages() const { return m_useMainThreadMessages; }
    bool IsRegistered() const;
    // Time-out Stop uses for -1 (starts as -1: no limit).
    void SetDefaultStopTimeout(int ms) { m_defaultStopTimeout.store(ms); }
    int GetDefaultStopTimeout() const { return m_defaultStopTimeout.load(); }
    // Poll step of Stop in ms (20 at first).
    void SetStopPollInterval(int ms) { m_stopPollInterval.store(ms > 0 ? ms : 1); }

    // The thread's own recursive lock, for derived classes' shared state.
    KvMutex& GetLock() { return m_lock; }
    // Signalled by SetStopFlag.
    KvEvent& GetWakeEvent() { return m_wake; }

protected:
    // The body; the low byte of its result becomes GetResult.
    virtual int Run();
    // Answer of a main-thread message; runs on the main thread.
    virtual int OnMainThreadMessage(KvWParam wparam, KvLParam lparam);
    void SetResult(KvByte result) { m_result.store(result); }

private:
    struct Control;

    static void* ThreadMain(void* arg);
    std::shared_ptr<Control> CurrentControl() const;
    void EndMessages(bool flush);

    KvMutex m_lock;
    KvEvent m_wake;
    std::atomic<bool> m_stop;
    std::atomic<KvByte> m_result;
    std::atomic<int> m_startCount;
    std::atomic<int> m_defaultStopTimeout;
    std::atomic<int> m_stopPollInterval;
    std::atomic<bool> m_runMessagesOnStop;
    const bool m_useMainThreadMessages;

    // Guards the control blocks; held only briefly, never while waiting.
    mutable std::mutex m_stateMutex;
    std::shared_ptr<Control> m_control;
    std::vector<std::shared_ptr<Control>> m_forgotten;

    // Guards the registration; a post holds it while it calls the manager.
    mutable std::mutex m_messageMutex;
    IKvMainThreadMessages* m_registeredWith;
};
