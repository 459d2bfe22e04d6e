// Posted messages from worker threads: each arrives once, with its values,
// as OnMessage on the UI thread that pumps, while the workers keep posting.
#include "UITestSupport.h"

#include <thread>

namespace {

using kvtest::LogWnd;
using kvtest::Owned;

class PostThreadTest : public kvtest::UIXTest
{
};

TEST_F(PostThreadTest, WorkersPostToTheUIThread)
{
    Owned<LogWnd> w(MakeShownWindow());
    w->log->clear();
    const int kWorkers = 4;
    const int kEach = 50;
    LogWnd* target = w.get();
    std::atomic<int> refused{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kWorkers; ++t)
    {
        workers.emplace_back([target, t, &refused] {
            for (int i = 0; i < kEach; ++i)
            {
                if (!target->PostMessage(KV_WM_APP_MESSAGE, t * 1000 + i, t))
                    ++refused;
            }
        });
    }
    const KvThreadId ui = GetCurrentThreadId();
    ASSERT_TRUE(PumpUntil([&] { return w->Count("app ") + refused == kWorkers * kEach; })) << w->Joined();
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(0, refused.load());
    for (int t = 0; t < kWorkers; ++t)
    {
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(1, w->Count("app " + std::to_string(t * 1000 + i) + " " + std::to_string(t) + "")) << t << i;
    }
    for (KvThreadId thread : w->messageThreads)
        EXPECT_TRUE(pthread_equal(ui, thread));
    EXPECT_EQ(0, m_ui->GetPostedMessageCount());
}

TEST_F(PostThreadTest, APostWhileTheWindowGoesIsDroppedOrDelivered)
{
    // A worker posts while the UI thread destroys the window: nothing stays
    // queued and nothing reaches a deleted window.
    for (int round = 0; round < 20; ++round)
    {
        LogWnd* w = MakeWindow(0, KV_WS_CAPTION, KvRect(0, 0, 30, 30));
        std::atomic<bool> stop{false};
        std::thread worker([w, &stop] {
            while (!stop)
                w->PostMessage(KV_WM_APP_MESSAGE, 1, 0);
        });
        usleep(1000);
        // Destroying takes it out of the pool: later posts are refused.
        w->DestroyWindow();
        stop = true;
        worker.join();
        EXPECT_EQ(0, m_ui->GetPostedMessageCount()) << round;
        delete w;
        XSync(m_display, False);
        PumpUntil([] { return false; }, 5);
    }
}

}  // namespace
