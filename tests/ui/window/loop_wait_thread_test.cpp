// The event loop's wait with a real sleep (ppoll) and other threads: a
// timer armed from a worker, a main-thread message, input on the watched
// descriptor and WakeUp each end a sleep that has no limit, and an idle
// wait sleeps once for its whole time-out.
#include "ui/window/KvLoopWait.h"

#include "runtime/CMainThreadMessageManager.h"
#include "runtime/KvCmdTarget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// A pipe stands for the display connection: each byte is one event.
class PipeSource : public KvLoopWait::ISource
{
public:
    PipeSource()
    {
        if (pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0)
            m_fds[0] = m_fds[1] = -1;
    }
    ~PipeSource()
    {
        close(m_fds[0]);
        close(m_fds[1]);
    }
    void Send() { EXPECT_EQ(1, write(m_fds[1], "e", 1)); }

    int GetQueued(int mode) override
    {
        if (mode != ModeAlready)
            Read();
        return queued;
    }
    int GetDescriptors(int* fds, int max) override
    {
        if (max < 1)
            return 0;
        fds[0] = m_fds[0];
        return 1;
    }
    void OnReadable(int) override { Read(); }

    int queued = 0;

private:
    void Read()
    {
        char buffer[64];
        ssize_t n;
        while ((n = read(m_fds[0], buffer, sizeof(buffer))) > 0)
            queued += int(n);
    }
    int m_fds[2];
};

struct Target : IKvCmdTargetEvents
{
    void OnTimerEvent(unsigned id) override { last = int(id); }
    std::atomic<int> last{0};
};

struct Callback : IMainThreadMessageManagerCallback
{
    int MainThreadCallback(KvWParam wparam, KvLParam) override
    {
        received = int(wparam);
        return 0;
    }
    std::atomic<int> received{0};
};

// Runs the body on a thread after a short delay, and joins it.
class Later
{
public:
    explicit Later(std::function<void()> body)
        : m_thread([body] {
              usleep(50 * 1000);
              body();
          })
    {
    }
    ~Later() { m_thread.join(); }

private:
    std::thread m_thread;
};

class LoopWaitThreadTest : public ::testing::Test
{
protected:
    KvCmdManager m_timers;
    PipeSource m_source;
    KvLoopWait m_wait{&m_timers};
};

TEST_F(LoopWaitThreadTest, ATimerArmedFromAWorkerEndsTheSleep)
{
    Target target;
    {
        Later arm([&] { m_timers.SetTimer(&target, 42, 0, false); });
        EXPECT_EQ(0, m_wait.Wait(&m_source, -1, true));
    }
    EXPECT_EQ(42, target.last.load());
    // A sleep or two (a wake-up may come just before the sleep), no polling.
    EXPECT_LE(m_wait.GetSleepCount(), 2u);
}

TEST_F(LoopWaitThreadTest, InputAndWakeUpEndTheSleep)
{
    {
        Later send([&] { m_source.Send(); });
        EXPECT_EQ(1, m_wait.Wait(&m_source, -1, false));
    }
    m_source.queued = 0;  // dispatched
    {
        Later wake([&] { m_wait.WakeUp(); });
        EXPECT_EQ(0, m_wait.Wait(&m_source, -1, true));
    }
    EXPECT_LE(m_wait.GetSleepCount(), 4u);
}

TEST_F(LoopWaitThreadTest, AnIdleWaitSleepsOnceForItsTimeOut)
{
    const double start = m_wait.Now();
    EXPECT_EQ(0, m_wait.Wait(&m_source, 200, true));
    EXPECT_GE(m_wait.Now() - start, 200.0);
    EXPECT_EQ(1u, m_wait.GetSleepCount());
}

TEST(LoopWaitMainThreadTest, AMainThreadMessageFromAWorkerEndsTheSleep)
{
    // The manager arms its timer on the command manager the process uses.
    KvCmdManager* timers = KvGetCmdManager(true);
    ASSERT_NE(nullptr, timers);
    PipeSource source;
    KvLoopWait wait(timers);
    CMainThreadMessageManager messages;
    Callback callback;
    {
        Later post([&] { EXPECT_TRUE(messages.PostThreadMessage(&callback, 7, 0)); });
        // The wait returns after the timer pass that delivered it.
        while (callback.received.load() == 0)
            wait.Wait(&source, 10000, true);
    }
    EXPECT_EQ(7, callback.received.load());
    EXPECT_LE(wait.GetSleepCount(), 3u);
}

}  // namespace
