// Main-thread messages from four worker threads, delivered by the timer
// passes of the command manager as the event loop runs them: 4 x 1,000 and
// 4 x 10,000 messages, in alternating rounds. Each message costs the same
// whatever the depth of the queue when ten times the messages take about
// ten times as long. There is no peer: the figure printed is that scaling
// (time of 4 x 10,000 / time of 4 x 1,000; 10 is constant time a message,
// more is slower, the goal is at most 12).
#include "KvBenchRounds.h"

#include "runtime/CMainThreadMessageManager.h"
#include "runtime/KvCommandManager.h"

#include <cstdio>
#include <thread>
#include <vector>

namespace {

const int kWorkers = 4;
const int kRounds = 7;

struct Counter : IMainThreadMessageManagerCallback
{
    int MainThreadCallback(KvWParam wparam, KvLParam) override
    {
        sum += uint64_t(wparam);
        ++count;
        return 0;
    }
    uint64_t sum = 0;
    int64_t count = 0;
};

// Seconds for kWorkers threads to post `each` messages and the main thread
// to receive them all.
double DeliverOnce(CMainThreadMessageManager& manager, KvCmdManager& timers, Counter& counter, int each)
{
    counter.count = 0;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&] {
            for (int i = 0; i < each; ++i)
                manager.PostThreadMessage(&counter, KvWParam(i), 0);
        });
    while (counter.count < int64_t(kWorkers) * each)
        timers.RunTimers();
    for (std::thread& t : workers)
        t.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main()
{
    CMainThreadMessageManager manager;
    KvCmdManager* timers = KvGetCmdManager(true);
    if (!timers)
        return 1;
    Counter counter;
    const int small = 1000, large = 10000;
    DeliverOnce(manager, *timers, counter, large);  // warm-up
    std::vector<double> smallRuns, largeRuns;
    for (int r = 0; r < kRounds; ++r)
    {
        if (r % 2 == 0)
        {
            smallRuns.push_back(DeliverOnce(manager, *timers, counter, small));
            largeRuns.push_back(DeliverOnce(manager, *timers, counter, large));
        }
        else
        {
            largeRuns.push_back(DeliverOnce(manager, *timers, counter, large));
            smallRuns.push_back(DeliverOnce(manager, *timers, counter, small));
        }
    }
    const KvBenchFigures a = KvBenchSummary(smallRuns), b = KvBenchSummary(largeRuns);
    std::printf("main-thread messages, %d workers (%d rounds)\n", kWorkers, kRounds);
    std::printf("  %d x %-6d  min %12s  median %12s\n", kWorkers, small, KvBenchTime(a.min).c_str(),
                KvBenchTime(a.median).c_str());
    std::printf("  %d x %-6d  min %12s  median %12s\n", kWorkers, large, KvBenchTime(b.min).c_str(),
                KvBenchTime(b.median).c_str());
    std::printf("  scaling, time of %d x %d / time of %d x %d (10 = constant time a message, goal <= 12): "
                "%.1f (min)  %.1f (median)\n",
                kWorkers, large, kWorkers, small, b.min / a.min, b.median / a.median);
    return counter.sum == 0 ? 1 : 0;
}
