// The redraw thread with a recording window: frames reach the window only
// on the UI thread (this test's thread, which owns the main-thread message
// manager and runs its timers), at the frame rate's pace, and never after
// the window is gone. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include "WindowTestSupport.h"

#include "runtime/CMainThreadMessageManager.h"
#include "runtime/KvCommandManager.h"
#include "ui/window/KvRedrawThread.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace {

KvCmdManager* g_timers = nullptr;

KvCmdManager* TestTimers(bool)
{
    return g_timers;
}

// What the window saw, kept apart from the window so that it outlives it.
struct Seen
{
    int invalidations = 0;
    int offThread = 0;  // invalidations on another thread than the UI thread
    KvRect lastRect;
};

class PaintedWnd : public kvtest::FakeWnd
{
public:
    explicit PaintedWnd(Seen* seen) : seen(seen) {}

    void InvalidateRect(bool, const KvRect* r, int) override
    {
        ++seen->invalidations;
        if (!pthread_equal(GetCurrentThreadId(), thread))
            ++seen->offThread;
        seen->lastRect = r ? *r : KvRect();
        if (reporter)
            reporter->OnPainted(extraDelayMs);
    }

    Seen* seen;
    KvRedrawThread* reporter = nullptr;  // reports each paint at once when set
    int extraDelayMs = 0;
};

// Records each frame's start (sent with its message) as it arrives.
class TimedRedrawThread : public KvRedrawThread
{
public:
    ~TimedRedrawThread() override { Stop(); }

    std::vector<double> startsMs;  // UI thread only

protected:
    int OnMainThreadMessage(KvWParam wparam, KvLParam lparam) override
    {
        if (wparam == FrameMessage)
            startsMs.push_back(double(lparam) / 1000.0);
        return KvRedrawThread::OnMainThreadMessage(wparam, lparam);
    }
};

class RedrawThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_timers = &timers;
        KvSetCmdManagerSource(TestTimers);
        messages.reset(new CMainThreadMessageManager());
    }
    void TearDown() override
    {
        messages.reset();
        KvSetCmdManagerSource(nullptr);
        g_timers = nullptr;
    }

    // The UI thread's timer pass until the condition holds (bounded).
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done() && std::chrono::steady_clock::now() < until)
        {
            timers.RunTimers();
            Sleep(1);
        }
        return done();
    }
    void PumpFor(int ms)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        PumpUntil([&] { return std::chrono::steady_clock::now() >= until; }, ms + 1000);
    }

    static double SmallestGap(const std::vector<double>& starts)
    {
        double smallest = 1e9;
        for (size_t i = 1; i < starts.size(); ++i)
            smallest = std::min(smallest, starts[i] - starts[i - 1]);
        return smallest;
    }

    KvCmdManager timers;
    std::unique_ptr<CMainThreadMessageManager> messages;
};

TEST_F(RedrawThreadTest, RatesBelowOneRunOnceASecond)
{
    EXPECT_FLOAT_EQ(1000.0f, KvRedrawThread::GetInterval(0));
    EXPECT_FLOAT_EQ(1000.0f, KvRedrawThread::GetInterval(-25));
    EXPECT_FLOAT_EQ(1000.0f, KvRedrawThread::GetInterval(0.5f));
    EXPECT_FLOAT_EQ(1000.0f / 60, KvRedrawThread::GetInterval(60));

    Seen seen;
    PaintedWnd window(&seen);
    TimedRedrawThread thread;
    ASSERT_TRUE(thread.Start(-3, KvWndPtr(&window), false, 0, 0, 10, 10));
    ASSERT_TRUE(PumpUntil([&] { return thread.startsMs.size() >= 2; }, 5000));
    thread.Stop();
    EXPECT_GE(SmallestGap(thread.startsMs), 999.0);
}

TEST_F(RedrawThreadTest, FramesWithoutPaintWaitAreAtLeastFiveMillisecondsApartOnTheUIThread)
{
    Seen seen;
    PaintedWnd window(&seen);
    TimedRedrawThread thread;
    EXPECT_EQ(30.0f, thread.GetFrameRate());
    ASSERT_TRUE(thread.Start(1000, KvWndPtr(&window), false, 1, 2, 30, 40));
    ASSERT_TRUE(PumpUntil([&] { return thread.startsMs.size() >= 30; }));
    thread.Stop();
    EXPECT_GE(SmallestGap(thread.startsMs), 5.0 - 1e-3);
    EXPECT_EQ(int(thread.startsMs.size()), seen.invalidations);
    EXPECT_EQ(0, seen.offThread);
    EXPECT_EQ(KvRect(1, 2, 30, 40), seen.lastRect);
}

TEST_F(RedrawThreadTest, PaintReportsPaceTheFramesAndTheirExtraDelayIsSlept)
{
    Seen seen;
    PaintedWnd window(&seen);
    TimedRedrawThread thread;
    window.reporter = &thread;
    window.extraDelayMs = 30;
    ASSERT_TRUE(thread.Start(100, KvWndPtr(&window), true, 0, 0, 5, 5));
    ASSERT_TRUE(PumpUntil([&] { return thread.startsMs.size() >= 6; }));
    thread.Stop();
    // Each frame: the paint, 30 ms, then at least the 5 ms sleep.
    EXPECT_GE(SmallestGap(thread.startsMs), 35.0 - 1e-3);
    EXPECT_EQ(0, seen.offThread);
}

TEST_F(RedrawThreadTest, SetFrameRateWithTheCurrentRateDoesNotRestart)
{
    Seen seen;
    PaintedWnd window(&seen);
    KvRedrawThread thread;
    ASSERT_TRUE(thread.Start(30, KvWndPtr(&window), false, 0, 0, 5, 5));
    EXPECT_EQ(1, thread.GetStartCount());
    EXPECT_FALSE(thread.SetFrameRate(30));
    EXPECT_EQ(1, thread.GetStartCount());
    EXPECT_TRUE(thread.SetFrameRate(45));
    EXPECT_EQ(2, thread.GetStartCount());
    EXPECT_EQ(45.0f, thread.GetFrameRate());
    EXPECT_TRUE(thread.IsRunning());
    thread.Stop();
    EXPECT_FALSE(thread.IsRunning());
}

TEST_F(RedrawThreadTest, StoppingInsideThePaintWaitEndsTheBody)
{
    Seen seen;
    PaintedWnd window(&seen);  // never reports a paint
    TimedRedrawThread thread;
    ASSERT_TRUE(thread.Start(60, KvWndPtr(&window), true, 0, 0, 5, 5));
    ASSERT_TRUE(PumpUntil([&] { return seen.invalidations >= 1; }));
    const auto before = std::chrono::steady_clock::now();
    thread.Stop();
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_FALSE(thread.IsRunning());
    // Well inside the 1000 ms paint wait.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 900);
    EXPECT_EQ(1u, thread.startsMs.size());
}

TEST_F(RedrawThreadTest, AWindowDeletedWhileTheThreadRunsIsNeverTouched)
{
    Seen seen;
    PaintedWnd* window = new PaintedWnd(&seen);
    TimedRedrawThread thread;
    ASSERT_TRUE(thread.Start(500, KvWndPtr(window), false, 0, 0, 5, 5));
    ASSERT_TRUE(PumpUntil([&] { return seen.invalidations >= 3; }));
    delete window;
    const int atDeletion = seen.invalidations;
    const size_t framesAtDeletion = thread.startsMs.size();
    // Frames keep coming and find the handle empty.
    ASSERT_TRUE(PumpUntil([&] { return thread.startsMs.size() >= framesAtDeletion + 5; }));
    EXPECT_FALSE(thread.GetWindow().IsValid());
    thread.Stop();
    EXPECT_EQ(atDeletion, seen.invalidations);
    EXPECT_EQ(0, seen.offThread);
}

}  // namespace
