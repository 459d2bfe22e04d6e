#include "core/KvThread.h"

#include <errno.h>
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>

namespace {

std::atomic<IKvMainThreadMessages*> g_mainThreadMessages(nullptr);

int64_t NowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

KvThreadId GetCurrentThreadId()
{
    return pthread_self();
}

void Sleep(int ms)
{
    if (ms <= 0)
        return;
    timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = (long)(ms % 1000) * 1000000L;
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

int InterlockedIncrement(int* value)
{
    if (!value)
        return 0;
    return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}

int InterlockedDecrement(int* value)
{
    if (!value)
        return 0;
    return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}

// ---------------------------------------------------------------- KvMutex

KvMutex::KvMutex() : m_depth(0), m_owner(KvThreadId())
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

KvMutex::~KvMutex()
{
    pthread_mutex_destroy(&m_mutex);
}

void KvMutex::Lock()
{
    pthread_mutex_lock(&m_mutex);
    m_owner.store(pthread_self(), std::memory_order_relaxed);
    m_depth.fetch_add(1, std::memory_order_relaxed);
}

bool KvMutex::TryLock()
{
    if (pthread_mutex_trylock(&m_mutex) != 0)
        return false;
    m_owner.store(pthread_self(), std::memory_order_relaxed);
    m_depth.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool KvMutex::Unlock()
{
    // An unlock by a thread that does not hold it would corrupt the depth.
    if (!IsLockedByCurrentThread())
        return false;
    if (m_depth.fetch_sub(1, std::memory_order_relaxed) == 1)
        m_owner.store(KvThreadId(), std::memory_order_relaxed);
    pthread_mutex_unlock(&m_mutex);
    return true;
}

bool KvMutex::IsLockedByCurrentThread() const
{
    // The owner is cleared before the last unlock, so a stale value never
    // names the calling thread.
    return m_depth.load(std::memory_order_relaxed) > 0 &&
           pthread_equal(m_owner.load(std::memory_order_relaxed), pthread_self());
}

// ---------------------------------------------------------------- KvEvent

KvEvent::KvEvent(bool autoReset, bool signalled) : m_signalled(signalled), m_autoReset(autoReset)
{
    pthread_mutex_init(&m_mutex, nullptr);
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&m_cond, &attr);
    pthread_condattr_destroy(&attr);
}

KvEvent::~KvEvent()
{
    pthread_cond_destroy(&m_cond);
    pthread_mutex_destroy(&m_mutex);
}

void KvEvent::Set()
{
    pthread_mutex_lock(&m_mutex);
    m_signalled = true;
    pthread_cond_broadcast(&m_cond);
    pthread_mutex_unlock(&m_mutex);
}

void KvEvent::Reset()
{
    pthread_mutex_lock(&m_mutex);
    m_signalled = false;
    pthread_mutex_unlock(&m_mutex);
}

bool KvEvent::IsSignalled() const
{
    pthread_mutex_lock(&m_mutex);
    bool signalled = m_signalled;
    pthread_mutex_unlock(&m_mutex);
    return signalled;
}

bool KvEvent::Wait(int timeoutMs)
{
    pthread_mutex_lock(&m_mutex);
    if (timeoutMs < 0) {
        while (!m_signalled)
            pthread_cond_wait(&m_cond, &m_mutex);
    } else {
        timespec until;
        clock_gettime(CLOCK_MONOTONIC, &until);
        until.tv_sec += timeoutMs / 1000;
        until.tv_nsec += (long)(timeoutMs % 1000) * 1000000L;
        if (until.tv_nsec >= 1000000000L) {
            until.tv_sec += 1;
            until.tv_nsec -= 1000000000L;
        }
        while (!m_signalled) {
            if (pthread_cond_timedwait(&m_cond, &m_mutex, &until) == ETIMEDOUT)
                break;
        }
    }
    bool signalled = m_signalled;
    if (signalled && m_autoReset)
        m_signalled = false;
    pthread_mutex_unlock(&m_mutex);
    return signalled;
}

// ------------------------------------------------- main-thread messages

void KvSetMainThreadMessages(IKvMainThreadMessages* manager)
{
    g_mainThreadMessages.store(manager);
}

IKvMainThreadMessages* KvGetMainThreadMessages()
{
    return g_mainThreadMessages.load();
}

// ---------------------------------------------------------------- KvThread

// One run of the body. The detached thread holds a reference, so the block
// outlives both the object and a forgotten body; the body never touches the
// object after it has marked itself ended here.
struct KvThread::Control
{
    KvThread* owner = nullptr;
    std::mutex mutex;
    std::condition_variable cond;
    KvThreadId handle = KvThreadId();
    bool ended = false;
    bool forgotten = false;

    bool IsEnded()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return ended;
    }
    bool IsGone()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return ended || forgotten;
    }
    // True when the body has ended within ms (-1: no limit).
    bool WaitEnded(int ms)
    {
        std::unique_lock<std::mutex> hold(mutex);
        if (ms < 0) {
            cond.wait(hold, [this] { return ended; });
            return true;
        }
        return cond.wait_for(hold, std::chrono::milliseconds(ms), [this] { return ended; });
    }
};

namespace {
// The run whose body executes on the calling thread, if any.
thread_local void* tl_currentControl = nullptr;
} // namespace

KvThread::KvThread(bool startNow, bool useMainThreadMessages)
    : m_wake(true, false), m_stop(false), m_result(0), m_startCount(0), m_defaultStopTimeout(-1),
      m_stopPollInterval(20), m_runMessagesOnStop(true), m_useMainThreadMessages(useMainThreadMessages),
      m_registeredWith(nullptr)
{
    if (startNow)
        Start(0, false);
}

// Stop keeps its habit of forgetting a body that outlives its time-out, so
// callers are not held up; but memory must not be freed under a running
// body. So the destructor, after its own stop, waits without limit for every
// body still running on this object, forgotten ones included.
KvThread::~KvThread()
{
    Stop(-1);
    std::vector<std::shared_ptr<Control>> running;
    {
        std::lock_guard<std::mutex> hold(m_stateMutex);
        running = m_forgotten;
        if (m_control)
            running.push_back(m_control);
    }
    for (const std::shared_ptr<Control>& control : running) {
        if (control.get() != tl_currentControl)
            control->WaitEnded(-1);
    }
    // The derived parts are gone: drop what is pending without delivering it.
    EndMessages(false);
}

std::shared_ptr<KvThread::Control> KvThread::CurrentControl() const
{
    std::lock_guard<std::mutex> hold(m_stateMutex);
    return m_control;
}

void* KvThread::ThreadMain(void* arg)
{
    std::shared_ptr<Control> control;
    {
        std::shared_ptr<Control>* held = static_cast<std::shared_ptr<Control>*>(arg);
        control = *held;
        delete held;
    }
    {
        std::lock_guard<std::mutex> hold(control->mutex);
        control->handle = pthread_self();
    }
    tl_currentControl = control.get();
    KvThread* self = control->owner;
    int result = self->Run();
    // Cleared before the end is told: the thread that waits for it may go
    // on to reuse this thread's stack and free its thread-local block, which
    // must come after the last write to it.
    tl_currentControl = nullptr;
    {
        std::lock_guard<std::mutex> hold(control->mutex);
        // A forgotten run does not overwrite the result of a later one.
        if (!control->forgotten)
            self->m_result.store((KvByte)result);
        control->ended = true;
        control->cond.notify_all();
    }
    return nullptr;
}

bool KvThread::Start(int /*argument*/, bool force)
{
    if (IsRunning() && !force)
        return true;
    Stop(-1);

    m_stop.store(false);
    m_wake.Reset();

    if (m_useMainThreadMessages) {
        IKvMainThreadMessages* manager = KvGetMainThreadMessages();
        bool registered;
        {
            std::lock_guard<std::mutex> hold(m_messageMutex);
            registered = m_registeredWith != nullptr;
        }
        if (!registered && manager && manager->RegisterCallback(this)) {
            std::lock_guard<std::mutex> hold(m_messageMutex);
            m_registeredWith = manager;
        }
    }

    std::shared_ptr<Control> control = std::make_shared<Control>();
    control->owner = this;
    {
        std::lock_guard<std::mutex> hold(m_stateMutex);
        m_control = control;
    }

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    std::shared_ptr<Control>* arg = new std::shared_ptr<Control>(control);
    pthread_t handle;
    int rc = pthread_create(&handle, &attr, &KvThread::ThreadMain, arg);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete arg;
        {
            std::lock_guard<std::mutex> hold(control->mutex);
            control->ended = true;
        }
        {
            std::lock_guard<std::mutex> hold(m_stateMutex);
            if (m_control == control)
                m_control.reset();
        }
        EndMessages(false);
        return false;
    }
    {
        std::lock_guard<std::mutex> hold(control->mutex);
        if (!control->ended)
            control->handle = handle;
    }
    m_startCount.fetch_add(1);
    return true;
}

KvByte KvThread::Stop(int timeoutMs)
{
    int timeout = timeoutMs == -1 ? m_defaultStopTimeout.load() : timeoutMs;
    std::shared_ptr<Control> control = CurrentControl();

    if (control && control.get() == tl_currentControl) {
        // Asked from its own body: waiting here would never end.
        if (!m_stop.load())
            SetStopFlag(true);
        return m_result.load();
    }

    if (control && !control->IsEnded()) {
        if (!m_stop.load())
            SetStopFlag(true);
        int poll = m_stopPollInterval.load();
        int64_t start = NowMs();
        for (;;) {
            int step = poll;
            if (timeout >= 0) {
                int64_t left = timeout - (NowMs() - start);
                if (left <= 0)
                    break;
                if (left < step)
                    step = (int)left;
            }
            if (control->WaitEnded(step))
                break;
        }
        bool forgotten = false;
        KvThreadId handle;
        {
            std::lock_guard<std::mutex> hold(control->mutex);
            if (!control->ended) {
                control->forgotten = true;
                forgotten = true;
            }
            handle = control->handle;
        }
        if (forgotten) {
            fprintf(stderr, "Hard Killing Thread %x\n", (unsigned int)(uintptr_t)handle);
            std::lock_guard<std::mutex> hold(m_stateMutex);
            m_forgotten.push_back(control);
        }
    }

    if (control) {
        std::lock_guard<std::mutex> hold(m_stateMutex);
        if (m_control == control)
            m_control.reset();
    }
    EndMessages(true);
    return m_result.load();
}

void KvThread::EndMessages(bool flush)
{
    IKvMainThreadMessages* manager;
    {
        // Cleared first, so a post from a forgotten body fails instead of
        // queueing behind the cancel.
        std::lock_guard<std::mutex> hold(m_messageMutex);
        manager = m_registeredWith;
        m_registeredWith = nullptr;
    }
    if (!manager)
        return;
    if (flush && m_runMessagesOnStop.load())
        manager->FlushMessages(this);
    manager->CancelMessages(this);
}

void KvThread::SetStopFlag(bool stop)
{
    m_stop.store(stop);
    m_wake.Set();
}

bool KvThread::IsRunning() const
{
    std::shared_ptr<Control> control = CurrentControl();
    return control && !control->IsEnded();
}

bool KvThread::IsRegistered() const
{
    std::lock_guard<std::mutex> hold(m_messageMutex);
    return m_registeredWith != nullptr;
}

bool KvThread::Wait(int ms, KvEvent* event)
{
    Control* mine = nullptr;
    if (tl_currentControl && static_cast<Control*>(tl_currentControl)->owner == this)
        mine = static_cast<Control*>(tl_currentControl);
    int64_t start = NowMs();
    for (;;) {
        if (m_stop.load())
            return false;
        if (mine ? mine->IsGone() : !IsRunning())
            return false;
        if (event && event->IsSignalled())
            return true;
        int step = 10;
        if (ms >= 0) {
            int64_t left = ms - (NowMs() - start);
            if (left <= 0)
                return false;
            if (left < step)
                step = (int)left;
        }
        m_wake.Wait(step);
    }
}

void KvThread::WaitForExit()
{
    std::shared_ptr<Control> control = CurrentControl();
    if (!control || control.get() == tl_currentControl)
        return;
    while (!control->WaitEnded(10)) {
    }
}

bool KvThread::PostToMainThread(KvWParam wparam, KvLParam lparam)
{
    std::lock_guard<std::mutex> hold(m_messageMutex);
    // A manager that was taken away since the registration is not called.
    if (!m_registeredWith || m_registeredWith != KvGetMainThreadMessages())
        return false;
    return m_registeredWith->PostThreadMessage(this, wparam, lparam);
}

int KvThread::MainThreadCallback(KvWParam wparam, KvLParam lparam)
{
    return OnMainThreadMessage(wparam, lparam);
}

int KvThread::Run()
{
    return 0;
}

int KvThread::OnMainThreadMessage(KvWParam /*wparam*/, KvLParam /*lparam*/)
{
    return 0;
}
