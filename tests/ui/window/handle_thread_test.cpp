// Window handles and probes used on worker threads while the UI thread
// deletes their windows. Attaching needs a live window; releasing may happen
// at any moment. Neither may race on a window's probe list nor touch a
// deleted window (run under ThreadSanitizer and AddressSanitizer).
#include <gtest/gtest.h>

#include "WindowTestSupport.h"

#include <atomic>
#include <thread>

using kvtest::FakeWnd;

namespace {

TEST(WindowHandleThreads, WorkersReleaseWhileTheUIThreadDeletes)
{
    const int kWindows = 300;
    const int kWorkers = 4;
    std::vector<FakeWnd*> windows(kWindows);
    std::vector<std::atomic<int>> attached(kWindows);
    for (int i = 0; i < kWindows; ++i)
    {
        windows[i] = new FakeWnd();
        attached[i] = 0;
    }

    auto worker = [&](int seed) {
        std::vector<KvWndPtr> handles(kWindows), copies(kWindows);
        const int lag = 1 + seed % 3;
        for (int i = 0; i < kWindows; ++i)
        {
            // Window i lives until every worker has said it is attached.
            handles[i].Attach(windows[i]);
            if (seed % 2)
                handles[i].Attach(windows[i]);  // again: still one probe
            copies[i] = handles[i];
            attached[i].fetch_add(1);
            // From here on the UI thread may be deleting window i - lag.
            if (i >= lag)
            {
                handles[i - lag].Release();
                copies[i - lag] = KvWndPtr();
            }
        }
        // The rest go with the vectors, before or after their windows.
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < kWorkers; ++t)
        threads.emplace_back(worker, t);
    for (int i = 0; i < kWindows; ++i)
    {
        while (attached[i].load() < kWorkers)
            std::this_thread::yield();
        delete windows[i];
    }
    for (std::thread& t : threads)
        t.join();
}

// One worker keeps its probe until it hears of the deletion, the other drops
// its probe at once, racing the deletion.
TEST(WindowHandleThreads, StackProbesOnWorkers)
{
    for (int round = 0; round < 200; ++round)
    {
        FakeWnd* w = new FakeWnd();
        std::atomic<int> registered{0};
        bool heard = false;
        std::thread waiting([&] {
            KvWndDeleteProbe probe(w);
            registered.fetch_add(1);
            while (!probe.IsDeleted())
                std::this_thread::yield();
            heard = true;
        });
        std::thread leaving([&] {
            KvWndDeleteProbe probe(w);
            registered.fetch_add(1);
        });
        while (registered.load() < 2)
            std::this_thread::yield();
        delete w;
        waiting.join();
        leaving.join();
        EXPECT_TRUE(heard);
    }
}

}  // namespace
