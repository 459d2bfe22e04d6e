// The event loop's wait on an injected clock: events that arrive at given
// times, timers of a real command manager, and a sleep that moves the clock
// instead of blocking. It shows what the loop asks of the system: when it
// sleeps, how long, and what runs before a batch.
#include "ui/window/KvLoopWait.h"

#include "runtime/KvCmdTarget.h"

#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <poll.h>
#include <string>
#include <vector>

namespace {

using kvtest::ManualClock;

typedef std::vector<std::string> Log;

std::string Ms(double ms)
{
    char text[32];
    snprintf(text, sizeof(text), "%g", ms);
    return text;
}

// Events become queued when the clock reaches their arrival times.
class ScriptedSource : public KvLoopWait::ISource
{
public:
    ScriptedSource(ManualClock* clock, Log* log) : m_clock(clock), m_log(log) {}

    std::vector<double> arrivals;  // monotonic ms, ascending
    int queued = 0;

    int GetQueued(int mode) override
    {
        while (!arrivals.empty() && arrivals.front() <= m_clock->monotonicMs)
        {
            arrivals.erase(arrivals.begin());
            ++queued;
        }
        if (mode == ModeAfterFlush)
            m_log->push_back("flush");
        return queued;
    }
    int GetDescriptors(int*, int) override { return 0; }
    void OnReadable(int) override {}
    double NextArrival() const { return arrivals.empty() ? -1 : arrivals.front(); }

private:
    ManualClock* m_clock;
    Log* m_log;
};

// Sleeps by moving the clock: to the end of the time-out, or to the next
// arrival when that comes first. A wake-up already signalled ends it at once.
class ClockedWait : public KvLoopWait
{
public:
    ClockedWait(KvCmdManager* timers, ManualClock* clock, ScriptedSource* source, Log* log)
        : KvLoopWait(timers), m_clock(clock), m_source(source), m_log(log)
    {
    }
    std::function<void()> duringSleep;  // runs as if on another thread, mid-sleep

protected:
    void Sleep(const int* fds, int count, double timeoutMs, bool* readable) override
    {
        m_log->push_back("sleep " + Ms(timeoutMs));
        if (duringSleep)
        {
            auto run = duringSleep;
            duringSleep = nullptr;
            run();
        }
        for (int i = 0; i < count; ++i)
            readable[i] = false;
        pollfd wake = {fds[count - 1], POLLIN, 0};
        if (poll(&wake, 1, 0) == 1)
        {
            readable[count - 1] = true;
            return;
        }
        const double arrival = m_source->NextArrival();
        double until = timeoutMs < 0 ? arrival : m_clock->monotonicMs + timeoutMs;
        if (arrival >= 0 && arrival < until)
            until = arrival;
        ASSERT_GE(until, 0) << "a sleep without end";
        m_clock->monotonicMs = until;
    }

private:
    ManualClock* m_clock;
    ScriptedSource* m_source;
    Log* m_log;
};

// A timer target that logs its runs with the clock's time.
struct LoggingTarget : IKvCmdTargetEvents
{
    LoggingTarget(ManualClock* clock, Log* log) : clock(clock), log(log) {}
    void OnTimerEvent(unsigned id) override
    {
        times.push_back(clock->monotonicMs);
        log->push_back("timer " + std::to_string(id));
        if (hook)
            hook(id);
    }
    ManualClock* clock;
    Log* log;
    std::vector<double> times;
    std::function<void(unsigned)> hook;
};

class LoopWaitTest : public ::testing::Test
{
protected:
    LoopWaitTest()
        : m_scoped(&m_clock), m_timers(), m_source(&m_clock, &m_log), m_wait(&m_timers, &m_clock, &m_source, &m_log),
          m_target(&m_clock, &m_log)
    {
    }

    double Start() const { return 5000.0; }  // ManualClock's first reading

    ManualClock m_clock;
    KvScopedClock m_scoped;
    KvCmdManager m_timers;
    Log m_log;
    ScriptedSource m_source;
    ClockedWait m_wait;
    LoggingTarget m_target;
};

TEST_F(LoopWaitTest, WithoutTimersTheLoopSleepsOnceUntilTheEvent)
{
    m_source.arrivals = {Start() + 10000};
    EXPECT_EQ(1, m_wait.Wait(&m_source, -1, false));
    // One sleep without a limit: no wake-up in 10 s of idling.
    EXPECT_EQ((Log{"flush", "sleep -1", "flush"}), m_log);
    EXPECT_EQ(1u, m_wait.GetSleepCount());

    // Events already queued: no sleep at all.
    m_log.clear();
    m_source.queued = 2;
    EXPECT_EQ(2, m_wait.Wait(&m_source, -1, false));
    EXPECT_EQ(Log{}, m_log);
}

TEST_F(LoopWaitTest, RepeatingTimersFireOnTheirPeriodNotOnAPollingStep)
{
    struct Case
    {
        int period;
        int idleMs;
    };
    for (const Case& c : {Case{16, 1000}, Case{1, 20}, Case{100, 1050}, Case{33, 500}})
    {
        m_log.clear();
        m_target.times.clear();
        const double begin = m_clock.monotonicMs;
        m_source.queued = 0;
        m_source.arrivals = {begin + c.idleMs + 0.5};
        ASSERT_TRUE(m_timers.SetTimer(&m_target, 7, c.period, true));
        EXPECT_EQ(1, m_wait.Wait(&m_source, -1, false));
        m_timers.KillTimer(&m_target, 7);
        const size_t expected = size_t(c.idleMs / c.period);
        ASSERT_EQ(expected, m_target.times.size()) << c.period;
        for (size_t i = 0; i < m_target.times.size(); ++i)
            EXPECT_DOUBLE_EQ(begin + double(c.period) * double(i + 1), m_target.times[i]) << c.period << " run " << i;
        // One sleep per run, each for exactly the period, and one to the event.
        EXPECT_EQ(expected + 1, size_t(std::count_if(m_log.begin(), m_log.end(), [](const std::string& line) {
                      return line.compare(0, 6, "sleep ") == 0;
                  })));
        EXPECT_EQ("sleep " + Ms(c.period), m_log[1]) << c.period;
    }
}

TEST_F(LoopWaitTest, DueTimersRunBeforeEachBatch)
{
    // Events already queued: due timers once, then the batch.
    m_source.queued = 3;
    ASSERT_TRUE(m_timers.SetTimer(&m_target, 1, 0, false));
    EXPECT_EQ(3, m_wait.Wait(&m_source, -1, false));
    EXPECT_EQ((Log{"timer 1"}), m_log);

    // A timer due when the events arrive runs before they are handed out.
    m_log.clear();
    m_source.queued = 0;
    m_source.arrivals = {m_clock.monotonicMs + 40};
    ASSERT_TRUE(m_timers.SetTimer(&m_target, 2, 40, false));
    EXPECT_EQ(1, m_wait.Wait(&m_source, -1, false));
    EXPECT_EQ((Log{"flush", "sleep 40", "timer 2", "flush"}), m_log);

    // What a timer callback sends is flushed before the loop sleeps again.
    m_log.clear();
    m_source.queued = 0;
    m_source.arrivals = {m_clock.monotonicMs + 500};
    ASSERT_TRUE(m_timers.SetTimer(&m_target, 3, 10, false));
    EXPECT_EQ(1, m_wait.Wait(&m_source, -1, false));
    EXPECT_EQ((Log{"flush", "sleep 10", "timer 3", "flush", "sleep -1", "flush"}), m_log);
}

TEST_F(LoopWaitTest, ReturningEarlyAfterTimersAWakeUpOrTheTimeOut)
{
    // After a pass that ran timers, with nothing queued.
    ASSERT_TRUE(m_timers.SetTimer(&m_target, 4, 25, false));
    EXPECT_EQ(0, m_wait.Wait(&m_source, -1, true));
    EXPECT_EQ((Log{"flush", "sleep 25", "timer 4", "flush"}), m_log);

    // At the time-out, after one sleep for all of it.
    m_log.clear();
    const double begin = m_clock.monotonicMs;
    EXPECT_EQ(0, m_wait.Wait(&m_source, 50, true));
    EXPECT_EQ((Log{"flush", "sleep 50", "flush"}), m_log);
    EXPECT_DOUBLE_EQ(begin + 50, m_clock.monotonicMs);

    // A wake-up in the middle of a sleep without end.
    m_log.clear();
    m_wait.duringSleep = [this] { m_wait.WakeUp(); };
    EXPECT_EQ(0, m_wait.Wait(&m_source, -1, true));
    EXPECT_EQ((Log{"flush", "sleep -1", "flush"}), m_log);

    // A wake-up that came before the wait is not lost either.
    m_log.clear();
    m_wait.WakeUp();
    EXPECT_EQ(0, m_wait.Wait(&m_source, -1, true));
    EXPECT_EQ((Log{"flush", "sleep -1", "flush"}), m_log);
}

TEST_F(LoopWaitTest, ATimerArmedDuringTheSleepEndsIt)
{
    // As a worker thread arming timer 23000 for a main-thread message.
    m_source.arrivals = {Start() + 60000};
    m_wait.duringSleep = [this] { m_timers.SetTimer(&m_target, 23000, 0, false); };
    EXPECT_EQ(0, m_wait.Wait(&m_source, -1, true));
    EXPECT_EQ((Log{"flush", "sleep -1", "timer 23000", "flush"}), m_log);
    EXPECT_DOUBLE_EQ(Start(), m_target.times.at(0));
}

TEST_F(LoopWaitTest, ANestedWaitInsideATimerDoesNotSpinOnThatTimer)
{
    // The running timer is due again at once, but it cannot run while its
    // callback runs: the nested wait sleeps to its time-out.
    bool nested = false;
    m_target.hook = [&](unsigned id) {
        if (id == 5 && !nested)
        {
            nested = true;
            EXPECT_EQ(0, m_wait.Wait(&m_source, 30, true));
        }
    };
    ASSERT_TRUE(m_timers.SetTimer(&m_target, 5, 0, true));
    EXPECT_EQ(0, m_wait.Wait(&m_source, -1, true));
    m_timers.KillTimer(&m_target, 5);
    // After the nested wait the outer pass runs the timer once more.
    EXPECT_EQ((Log{"timer 5", "flush", "sleep 30", "flush", "timer 5", "flush"}), m_log);
}

}  // namespace
