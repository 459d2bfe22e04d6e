// The conversion-context pool under concurrent Acquire and Release, and
// contexts made on several threads at once; meant for ThreadSanitizer.
#include "plugins/dsd/CConvertToPCMContextPool.h"

#include "DSDPoolTestSupport.h"

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace {

// One test borrows and returns pool contexts on eight threads while a locked set records which are
// out; the other builds contexts directly on six. The threads meet at a start line and count wrong
// results in an atomic, which is checked after the joins.
typedef CConvertToPCMContextPool::Context Context;

// Holds every thread until all have started, so that the first calls meet.
class StartLine
{
public:
    // The count must equal the number of threads that call Wait: with fewer callers they spin
    // forever. It is not reset, so one object serves one start.
    explicit StartLine(int threads) : m_waiting(threads) {}
    void Wait()
    {
        --m_waiting;
        while (m_waiting.load() > 0)
            std::this_thread::yield();
    }

private:
    std::atomic<int> m_waiting;
};

} // namespace

TEST(ConvertToPCMContextPoolThreads, ConcurrentAcquireAndReleaseHandEachContextToOneHolder)
{
    const int kThreads = 8;
    const int kRounds = 150;
    struct Shape
    {
        int channels, rate;
        uint32_t mode;
    };
    // Three shapes for eight threads make several ask for the same one at once: in round 0 threads
    // 0, 3 and 6 want the first.
    const Shape shapes[] = {{2, 352800, 0}, {2, 352800, 3}, {1, 705600, 1}};
    std::mutex heldLock;
    std::set<Context*> held;
    std::atomic<int> faults(0);
    StartLine start(kThreads);
    const std::vector<uint8_t> bytes = dsdtest::RandomBytes(256, 9);

    const auto take = [&](const Shape& s) {
        Context* c = CConvertToPCMContextPool::GetPool().Acquire(s.channels, s.rate, s.mode);
        std::lock_guard<std::mutex> lock(heldLock);
        // insert reports false when the pointer is already in the set: two holders have one
        // context.
        if (!c || !c->Matches(s.channels, s.rate, s.mode) || !held.insert(c).second)
            ++faults;
        return c;
    };
    const auto give = [&](Context* c) {
        {
            // The entry goes before Release: afterwards another thread may acquire this context at
            // once, and its insert would fail on the stale entry.
            std::lock_guard<std::mutex> lock(heldLock);
            held.erase(c);
        }
        CConvertToPCMContextPool::GetPool().Release(c);
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t]() {
            start.Wait();
            for (int r = 0; r < kRounds; ++r)
            {
                Context* a = take(shapes[(t + r) % 3]);
                // Now and then a second file open at the same time.
                Context* b = r % 4 == 0 ? take(shapes[(t + r) % 3]) : nullptr;
                if (a)
                    dsdtest::Convert(*a, 0, bytes);
                if (b)
                    give(b);
                if (a)
                    give(a);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, faults.load());
    EXPECT_TRUE(held.empty());
    // Up to 16 contexts can be out at once, two for each thread, yet at most three may stay idle.
    EXPECT_LE(CConvertToPCMContextPool::GetPool().GetIdleCount(), 3);
}

TEST(ConvertToPCMContextPoolThreads, ContextsMadeOnSeveralThreadsShareOneTableBuild)
{
    const int kThreads = 6;
    StartLine start(kThreads);
    // 0x69 has four ones and four zeros; this idle pattern must decimate to exactly 0.0 from the
    // first sample.
    const std::vector<uint8_t> idle(64, 0x69);
    std::atomic<int> faults(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&]() {
            start.Wait();
            dsd2pcm_ctx_s* ctx = dsd2pcm_ctx_new();
            std::vector<double> out(idle.size());
            dsd2pcm_ctx_decimate(ctx, idle.size(), idle.data(), 1, 0, out.data(), 1);
            for (double v : out)
                faults += v != 0.0;
            dsd2pcm_ctx_delete(ctx);
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, faults.load());
}
