#include "core/KvQSort.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>

#include "core/KvThread.h"

namespace {

struct SortItem
{
    KvQSortWorker::RangeFn fn;
    void* context;
    void* first;
    void* last;
};

// Sub-ranges waiting for the worker; more than this and the hander keeps
// sorting itself, which is as fast and keeps the queue short.
const size_t kMaxQueued = 4;

}  // namespace

class KvQSortThread;

struct KvQSortWorker::Impl
{
    std::mutex mutex;
    std::condition_variable changed;
    SortItem queue[kMaxQueued];
    size_t queued = 0;
    int pending = 0;  // ranges queued or being sorted
    bool stop = false;
    std::unique_ptr<KvQSortThread> thread;
    bool threadFailed = false;

    // Sorts queued ranges until told to stop (worker) or until nothing is
    // pending (caller). Called and returns with the lock held.
    void Drain(std::unique_lock<std::mutex>& lock, KvQSortWorker* owner, bool untilIdle)
    {
        for (;;)
        {
            if (untilIdle && pending == 0)
                return;
            if (!untilIdle && stop)
                return;
            if (queued == 0)
            {
                changed.wait(lock);
                continue;
            }
            SortItem item = queue[--queued];
            lock.unlock();
            item.fn(item.context, owner, item.first, item.last);
            lock.lock();
            if (--pending == 0)
                changed.notify_all();
        }
    }
};

// The worker thread of one sort object.
class KvQSortThread : public KvThread
{
public:
    KvQSortThread(KvQSortWorker* owner, KvQSortWorker::Impl* impl)
        : KvThread(false, false), m_owner(owner), m_impl(impl)
    {
        SetStopPollInterval(1);
    }
    ~KvQSortThread() override { Stop(-1); }

    void SetStopFlag(bool stop) override
    {
        {
            std::lock_guard<std::mutex> guard(m_impl->mutex);
            m_impl->stop = stop;
        }
        m_impl->changed.notify_all();
        KvThread::SetStopFlag(stop);
    }

protected:
    int Run() override
    {
        std::unique_lock<std::mutex> lock(m_impl->mutex);
        m_impl->Drain(lock, m_owner, false);
        return 0;
    }

private:
    KvQSortWorker* m_owner;
    KvQSortWorker::Impl* m_impl;
};

KvQSortWorker::KvQSortWorker() : m_pImpl(nullptr) {}

KvQSortWorker::~KvQSortWorker()
{
    if (m_pImpl)
    {
        m_pImpl->thread.reset();  // stops and waits for the body
        delete m_pImpl;
    }
}

void KvQSortWorker::Run(RangeFn fn, void* context, void* first, void* last)
{
    if (!m_pImpl)
        m_pImpl = new (std::nothrow) Impl;
    if (!m_pImpl)
    {
        fn(context, nullptr, first, last);
        return;
    }
    Impl& impl = *m_pImpl;
    if (!impl.thread && !impl.threadFailed)
    {
        impl.thread.reset(new (std::nothrow) KvQSortThread(this, &impl));
        if (!impl.thread || !impl.thread->Start())
        {
            impl.thread.reset();
            impl.threadFailed = true;
        }
    }
    {
        std::lock_guard<std::mutex> guard(impl.mutex);
        impl.pending += 1;
    }
    fn(context, impl.thread ? this : nullptr, first, last);
    std::unique_lock<std::mutex> lock(impl.mutex);
    if (--impl.pending == 0)
        impl.changed.notify_all();
    // Help with what is queued, then wait until the worker is done too.
    impl.Drain(lock, this, true);
}

bool KvQSortWorker::Hand(RangeFn fn, void* context, void* first, void* last)
{
    if (!m_pImpl || !m_pImpl->thread)
        return false;
    Impl& impl = *m_pImpl;
    {
        std::lock_guard<std::mutex> guard(impl.mutex);
        if (impl.queued >= kMaxQueued)
            return false;
        impl.queue[impl.queued++] = SortItem{fn, context, first, last};
        impl.pending += 1;
    }
    impl.changed.notify_all();
    return true;
}
