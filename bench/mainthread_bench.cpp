// Messages per second from four worker threads to the main thread, delivered
// by the timer pass of the command manager.
#include "runtime/CMainThreadMessageManager.h"
#include "runtime/KvCommandManager.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct Counter : IMainThreadMessageManagerCallback
{
    int MainThreadCallback(KvWParam wparam, KvLParam) override
    {
        sum += wparam;
        ++count;
        return 0;
    }
    uint64_t sum = 0;
    int64_t count = 0;
};

void BM_FourWorkersToMainThread(benchmark::State& state)
{
    const int kWorkers = 4;
    const int each = int(state.range(0));
    CMainThreadMessageManager manager;
    KvCmdManager* timers = KvGetCmdManager(true);
    Counter counter;
    for (auto _ : state) {
        counter.count = 0;
        std::vector<std::thread> workers;
        for (int w = 0; w < kWorkers; ++w) {
            workers.emplace_back([&] {
                for (int i = 0; i < each; ++i)
                    manager.PostThreadMessage(&counter, KvWParam(i), 0);
            });
        }
        // The event loop's side: timer passes until everything arrived.
        while (counter.count < int64_t(kWorkers) * each)
            timers->RunTimers();
        for (std::thread& t : workers)
            t.join();
    }
    benchmark::DoNotOptimize(counter.sum);
    state.SetItemsProcessed(state.iterations() * kWorkers * each);
}
BENCHMARK(BM_FourWorkersToMainThread)->Arg(1000)->Arg(10000)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
