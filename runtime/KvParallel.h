// Runs the body of a counted loop on several threads at once: every index of
// the range goes exactly once to the worker, from the calling thread and from
// short-lived extra threads.
#pragma once

#include "core/KvThread.h"

#include <cstdint>

class IThreadParallelizerWorker
{
public:
    virtual ~IThreadParallelizerWorker() {}
    // Called concurrently for different indexes; worker is 0 .. n-1, the
    // calling thread of Run having the highest number.
    virtual void DoWork(int index, int worker) = 0;
};

class CThreadParallelizer
{
public:
    // At most threadCount threads per run, the caller included (at least 1).
    explicit CThreadParallelizer(int threadCount);
    ~CThreadParallelizer();

    CThreadParallelizer(const CThreadParallelizer&) = delete;
    CThreadParallelizer& operator=(const CThreadParallelizer&) = delete;

    // Processes first .. last (both included) and returns when every DoWork
    // call has returned and every extra thread has ended. The priority has
    // no effect on this platform. One run at a time.
    void Run(IThreadParallelizerWorker* worker, int first, int last, int priority = 0);
    // The same loop on the calling thread alone, worker number 0.
    void RunSerial(IThreadParallelizerWorker* worker, int first, int last);

    int GetThreadCount() const { return m_threadCount; }

private:
    struct Context;
    static void* ThreadMain(void* arg);
    void WorkerLoop(int worker);
    // The next index; false when the range is used up.
    bool TakeNextIndex(int* index);

    int m_threadCount;
    IThreadParallelizerWorker* m_worker;
    int64_t m_nextIndex;
    int64_t m_lastIndex;
    int m_finished;
    KvMutex m_lock;
};
