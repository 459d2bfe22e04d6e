// The parallel loop runner: each index exactly once, the caller takes part
// with the highest worker number, and Run returns only after all work ended.
#include "runtime/KvParallel.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace
{

class Recorder : public IThreadParallelizerWorker
{
public:
    void DoWork(int index, int worker) override
    {
        active.fetch_add(1);
        std::lock_guard<std::mutex> hold(mutex);
        calls[index]++;
        workers.insert(worker);
        if (pthread_equal(pthread_self(), caller))
            callerWorkers.insert(worker);
        else
            otherThreads.insert(pthread_self());
        active.fetch_sub(1);
    }

    pthread_t caller = pthread_self();
    std::mutex mutex;
    std::map<int, int> calls;
    std::set<int> workers;
    std::set<int> callerWorkers;
    std::set<pthread_t> otherThreads;
    std::atomic<int> active{0};
};

void ExpectEachOnce(Recorder& r, int64_t first, int64_t last)
{
    ASSERT_EQ((int64_t)r.calls.size(), last - first + 1);
    int64_t expected = first;
    for (const auto& c : r.calls)
    {
        EXPECT_EQ(c.first, expected);
        EXPECT_EQ(c.second, 1) << c.first;
        ++expected;
    }
}

TEST(ParallelTest, FourThreadsCoverEachIndexOnce)
{
    CThreadParallelizer runner(4);
    Recorder r;
    runner.Run(&r, 0, 9, 0);
    EXPECT_EQ(r.active.load(), 0);
    ExpectEachOnce(r, 0, 9);
    for (int w : r.workers)
    {
        EXPECT_GE(w, 0);
        EXPECT_LE(w, 3);
    }
    // The caller's calls, if any, carry the highest number; it takes part.
    for (int w : r.callerWorkers)
        EXPECT_EQ(w, 3);
    EXPECT_LE(r.otherThreads.size(), 3u);
}

// Each participant blocks until all have arrived, so every one must take part.
class Barrier : public IThreadParallelizerWorker
{
public:
    explicit Barrier(int parties) : m_parties(parties) {}
    void DoWork(int, int worker) override
    {
        {
            std::lock_guard<std::mutex> hold(m_mutex);
            seen.insert(worker);
            if (pthread_equal(pthread_self(), m_caller))
                callerWorker = worker;
        }
        m_arrived.fetch_add(1);
        // Bounded: at most two seconds.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (m_arrived.load() < m_parties && std::chrono::steady_clock::now() < until)
            sched_yield();
    }
    std::set<int> seen;
    int callerWorker = -1;

private:
    int m_parties;
    std::atomic<int> m_arrived{0};
    std::mutex m_mutex;
    pthread_t m_caller = pthread_self();
};

TEST(ParallelTest, ThreeParticipantsForThreeIndexes)
{
    CThreadParallelizer runner(8);
    Recorder r;
    runner.Run(&r, 0, 2, 0);
    ExpectEachOnce(r, 0, 2);
    EXPECT_LE(r.otherThreads.size(), 2u);
    for (int w : r.workers)
        EXPECT_LE(w, 2);

    // With one index each, all three participants work: two extra threads
    // and the caller as number 2.
    Barrier b(3);
    runner.Run(&b, 0, 2, 0);
    EXPECT_EQ(b.callerWorker, 2);
    EXPECT_EQ(b.seen.size(), 3u);
}

TEST(ParallelTest, SmallAndEmptyRangesAndSmallThreadCounts)
{
    CThreadParallelizer runner(4);
    Recorder single;
    runner.Run(&single, 5, 5, 0);
    ExpectEachOnce(single, 5, 5);
    EXPECT_EQ(single.callerWorkers, std::set<int>{0});
    EXPECT_TRUE(single.otherThreads.empty());

    Recorder empty;
    runner.Run(&empty, 3, 2, 0);
    EXPECT_TRUE(empty.calls.empty());

    for (int count : {0, -3, 1})
    {
        CThreadParallelizer one(count);
        EXPECT_EQ(one.GetThreadCount(), 1);
        Recorder r;
        one.Run(&r, 0, 20, 0);
        ExpectEachOnce(r, 0, 20);
        EXPECT_EQ(r.callerWorkers, std::set<int>{0});
        EXPECT_TRUE(r.otherThreads.empty());
    }

    Recorder serial;
    runner.RunSerial(&serial, -2, 3);
    ExpectEachOnce(serial, -2, 3);
    EXPECT_TRUE(serial.otherThreads.empty());
    runner.Run(nullptr, 0, 5, 0);
}

TEST(ParallelTest, RepeatedRunsAndNegativeIndexes)
{
    CThreadParallelizer runner(3);
    for (int run = 0; run < 3; ++run)
    {
        Recorder r;
        runner.Run(&r, -50 + run, 200, 0);
        ExpectEachOnce(r, -50 + run, 200);
    }
    // -1 is an ordinary index, not an end mark.
    Recorder r;
    runner.Run(&r, -3, -1, 0);
    ExpectEachOnce(r, -3, -1);
}

TEST(ParallelTest, RangesAtTheEdgesOfInt)
{
    CThreadParallelizer runner(4);
    Recorder top;
    runner.Run(&top, INT_MAX - 5, INT_MAX, 0);
    ExpectEachOnce(top, (int64_t)INT_MAX - 5, INT_MAX);
    Recorder bottom;
    runner.Run(&bottom, INT_MIN, INT_MIN + 4, 0);
    ExpectEachOnce(bottom, INT_MIN, (int64_t)INT_MIN + 4);
    Recorder serial;
    runner.RunSerial(&serial, INT_MAX - 1, INT_MAX);
    ExpectEachOnce(serial, (int64_t)INT_MAX - 1, INT_MAX);
}

// A runner made and destroyed around each run: no extra thread may still
// be inside it afterwards (ASan and TSan check this).
TEST(ParallelTest, RunnerCanGoRightAfterRun)
{
    std::atomic<int> total{0};
    class Counter : public IThreadParallelizerWorker
    {
    public:
        explicit Counter(std::atomic<int>& t) : m_t(t) {}
        void DoWork(int, int) override { m_t.fetch_add(1); }
        std::atomic<int>& m_t;
    } counter(total);
    for (int i = 0; i < 50; ++i)
    {
        CThreadParallelizer* runner = new CThreadParallelizer(6);
        runner->Run(&counter, 0, 99, 0);
        delete runner;
    }
    EXPECT_EQ(total.load(), 5000);
}

} // namespace
