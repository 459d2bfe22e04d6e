#include "runtime/KvParallel.h"

#include <pthread.h>

#include <new>

struct CThreadParallelizer::Context
{
    pthread_t handle;
    CThreadParallelizer* runner;
    int worker;
    bool started;
};

// Thread priorities are not changed on this platform.
static void SetThreadPriorityHook(int /*priority*/) {}

CThreadParallelizer::CThreadParallelizer(int threadCount)
    : m_threadCount(threadCount > 1 ? threadCount : 1), m_worker(nullptr), m_nextIndex(0), m_lastIndex(-1),
      m_finished(0)
{
}

CThreadParallelizer::~CThreadParallelizer() {}

bool CThreadParallelizer::TakeNextIndex(int* index)
{
    KvMutexLock hold(m_lock);
    // 64-bit counters: a range ending at INT_MAX still ends. The answer is a
    // flag, not a -1 mark, since -1 may be an index of the range.
    int64_t i = m_nextIndex;
    if (i <= m_lastIndex)
    {
        m_nextIndex = i + 1;
        *index = (int)i;
        return true;
    }
    ++m_finished;
    return false;
}

void CThreadParallelizer::WorkerLoop(int worker)
{
    IThreadParallelizerWorker* target = m_worker;
    for (;;)
    {
        int index = 0;
        if (!TakeNextIndex(&index))
            break;
        target->DoWork(index, worker);
    }
}

void* CThreadParallelizer::ThreadMain(void* arg)
{
    Context* context = static_cast<Context*>(arg);
    context->runner->WorkerLoop(context->worker);
    return nullptr;
}

void CThreadParallelizer::RunSerial(IThreadParallelizerWorker* worker, int first, int last)
{
    if (!worker)
        return;
    for (int64_t i = first; i <= last; ++i)
        worker->DoWork((int)i, 0);
}

void CThreadParallelizer::Run(IThreadParallelizerWorker* worker, int first, int last, int priority)
{
    if (!worker)
        return;
    SetThreadPriorityHook(priority);
    int64_t span = (int64_t)last - first + 1;
    if (span < 1)
        return;
    int n = span < m_threadCount ? (int)span : m_threadCount;
    if (n == 1)
    {
        RunSerial(worker, first, last);
        return;
    }
    {
        KvMutexLock hold(m_lock);
        m_worker = worker;
        m_nextIndex = first;
        m_lastIndex = last;
        m_finished = m_threadCount - n;
    }

    Context* contexts = new (std::nothrow) Context[(size_t)(n - 1)];
    int extra = contexts ? n - 1 : 0;
    for (int k = 0; k < extra; ++k)
    {
        contexts[k].runner = this;
        contexts[k].worker = k;
        // Joinable threads: none may touch the runner after Run returns. A
        // thread that cannot start leaves its share to the others.
        contexts[k].started = pthread_create(&contexts[k].handle, nullptr, &ThreadMain, &contexts[k]) == 0;
    }
    WorkerLoop(n - 1);
    for (int k = 0; k < extra; ++k)
        if (contexts[k].started)
            pthread_join(contexts[k].handle, nullptr);
    delete[] contexts;
}
