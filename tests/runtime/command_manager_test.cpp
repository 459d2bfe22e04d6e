/*
 * Arms timers on recording targets, moves a clock by hand, calls RunTimers and checks which ids
 * fired and how many records the manager still holds. Time is a count of milliseconds that stands
 * still until a test assigns it, so due times can be hit exactly without sleeping. A target can
 * run a hook from inside its callback, which is how the tests call back into a manager that is in
 * the middle of a pass.
 */
#include "runtime/KvCmdTarget.h"
#include "runtime/KvCommandManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A manager whose clock the test moves.
class FakeClockManager : public KvCmdManager
{
public:
    double GetTime() const override { return now; }
    double now = 0;
};

struct Recorder : IKvCmdTargetEvents
{
    void OnTimerEvent(unsigned id) override
    {
        fired.push_back(id);
        if (hook)
            hook(id);
    }
    std::vector<unsigned> fired;
    std::function<void(unsigned)> hook;
};

} // namespace

TEST(CommandManager, OneShotZeroIsDueAtNextRunAndRunsOnce)
{
    FakeClockManager m;
    Recorder r;
    EXPECT_TRUE(m.SetTimer(&r, 4, 0, false));
    m.RunTimers();
    EXPECT_EQ(r.fired, std::vector<unsigned>({4}));
    m.now = 5000;
    m.RunTimers();
    EXPECT_EQ(r.fired.size(), 1u);
}

TEST(CommandManager, NegativeTimeCountsAsZeroAndNullTargetIsRefused)
{
    FakeClockManager m;
    Recorder r;
    EXPECT_FALSE(m.SetTimer(nullptr, 1, 10, true));
    EXPECT_EQ(m.GetTimerCount(), 0);
    m.now = 100;
    EXPECT_TRUE(m.SetTimer(&r, 1, -50, false));
    m.RunTimers();
    EXPECT_EQ(r.fired.size(), 1u);
}

TEST(CommandManager, LateRepeatingTimerRunsOnceAndReschedulesFromTheRun)
{
    FakeClockManager m;
    Recorder r;
    m.SetTimer(&r, 9, 100, true);
    m.now = 99;
    m.RunTimers();
    EXPECT_TRUE(r.fired.empty());
    m.now = 350; // 250 ms late
    m.RunTimers();
    EXPECT_EQ(r.fired.size(), 1u);
    // The next due time is 350 + 100 = 450, so 449 is still too early. The periods missed at 200
    // and 300 are not made up.
    m.now = 449;
    m.RunTimers();
    EXPECT_EQ(r.fired.size(), 1u);
    m.now = 450;
    m.RunTimers();
    EXPECT_EQ(r.fired.size(), 2u);
}

TEST(CommandManager, SettingAgainReArmsTheSameRecord)
{
    FakeClockManager m;
    Recorder r;
    m.SetTimer(&r, 3, 100, true);
    m.now = 50;
    // The due time is counted from this call, 50 + 200 = 250. The first arming would have been due
    // at 100, so silence at 200 proves it was replaced.
    m.SetTimer(&r, 3, 200, false); // new time and mode
    EXPECT_EQ(m.GetTimerCount(), 1);
    m.now = 200;
    m.RunTimers();
    EXPECT_TRUE(r.fired.empty());
    m.now = 250;
    m.RunTimers();
    m.now = 10000;
    m.RunTimers();
    EXPECT_EQ(r.fired.size(), 1u); // one-shot now
}

TEST(CommandManager, KillTimerAndKillAllTimers)
{
    FakeClockManager m;
    Recorder a, b;
    EXPECT_FALSE(m.KillTimer(&a, 1));
    m.SetTimer(&a, 1, 0, true);
    m.SetTimer(&a, 2, 0, true);
    m.SetTimer(&b, 1, 0, true);
    // A timer is identified by target and id together: id 2 belongs to a, so b has nothing to
    // kill.
    EXPECT_FALSE(m.KillTimer(&b, 2));
    EXPECT_TRUE(m.KillTimer(&a, 1));
    m.RunTimers();
    EXPECT_EQ(a.fired, std::vector<unsigned>({2}));
    EXPECT_EQ(b.fired, std::vector<unsigned>({1}));

    m.KillAllTimers(&a);
    m.now = 10;
    m.RunTimers();
    EXPECT_EQ(a.fired.size(), 1u);
    EXPECT_EQ(b.fired.size(), 2u);

    // A killed record is reused when the pair is set again.
    m.SetTimer(&a, 1, 0, false);
    // Killed records still count until a purge, so a's two and b's one make three. A new record
    // for the pair would have made four.
    EXPECT_EQ(m.GetTimerCount(), 3);
    m.RunTimers();
    EXPECT_EQ(a.fired, std::vector<unsigned>({2, 1}));
}

TEST(CommandManager, NestedRunDoesNotRerunTheRunningTimer)
{
    FakeClockManager m;
    Recorder outer, other;
    int nestedRuns = 0;
    outer.hook = [&](unsigned) {
        // A modal loop inside the callback.
        for (int i = 0; i < 3; ++i) {
            // The running timer must be passed over here. If it fired again, the hook would enter
            // itself and nestedRuns would go past 3.
            m.RunTimers();
            ++nestedRuns;
        }
    };
    m.SetTimer(&outer, 1, 1, true);
    m.SetTimer(&other, 2, 0, false);
    m.now = 1;
    m.RunTimers();
    EXPECT_EQ(nestedRuns, 3);
    EXPECT_EQ(outer.fired.size(), 1u);
    EXPECT_EQ(other.fired.size(), 1u); // ran in the nested pass, not again after it
}

TEST(CommandManager, CallbackCanRearmAndKillDuringTheRun)
{
    FakeClockManager m;
    Recorder self, victim;
    self.hook = [&](unsigned id) {
        m.SetTimer(&self, id, 0, false); // re-armed for the next pass, not this one
        // Both timers are due in this pass and the victim is killed before its turn, so the pass
        // has to notice the kill before calling a target.
        m.KillTimer(&victim, 7);
    };
    m.SetTimer(&self, 1, 0, false);
    m.SetTimer(&victim, 7, 0, false);
    m.RunTimers();
    EXPECT_EQ(self.fired.size(), 1u);
    EXPECT_TRUE(victim.fired.empty());
    m.RunTimers();
    EXPECT_EQ(self.fired.size(), 2u);
}

TEST(CommandManager, DeadRecordsArePurgedAtMostOncePerSecond)
{
    FakeClockManager m;
    Recorder r;
    // Due far beyond any clock value used here, so nothing fires and the count changes only
    // through purging.
    m.SetTimer(&r, 1, 100000, false);
    m.SetTimer(&r, 2, 100000, false);
    m.SetTimer(&r, 3, 100000, false);
    m.KillTimer(&r, 1);
    m.now = 500;
    m.RunTimers();
    EXPECT_EQ(m.GetTimerCount(), 3); // not a second since the start
    m.now = 1001;
    m.RunTimers();
    EXPECT_EQ(m.GetTimerCount(), 2);
    m.KillTimer(&r, 2);
    m.now = 1900;
    m.RunTimers();
    EXPECT_EQ(m.GetTimerCount(), 2); // the last purge was 899 ms ago
    m.now = 2002;
    m.RunTimers();
    EXPECT_EQ(m.GetTimerCount(), 1);
}

TEST(CommandManager, RealClockIsMonotonicMilliseconds)
{
    KvCmdManager m;
    double a = m.GetTime();
    double b = m.GetTime();
    EXPECT_GE(a, 0.0);
    // A new manager reads under a second, so the count does not start at a calendar epoch.
    EXPECT_LT(a, 1000.0);
    EXPECT_GE(b, a);
}

TEST(CommandManager, SourceSeamFallsBackToTheProcessWideManager)
{
    KvCmdManager* standard = KvGetCmdManager(true);
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard, KvGetDefaultCmdManager(false));

    static KvCmdManager* s_own = nullptr;
    KvCmdManager own;
    s_own = &own;
    // The lambda captures nothing and reaches the local manager through the static pointer.
    KvSetCmdManagerSource([](bool) { return s_own; });
    EXPECT_EQ(KvGetCmdManager(true), &own);
    // Must be undone before own goes out of scope, or later callers in the process would get a
    // pointer to a destroyed manager.
    KvSetCmdManagerSource(nullptr);
    EXPECT_EQ(KvGetCmdManager(true), standard);
}

TEST(CommandManager, WaitTimeIsTheNearestDueTimerThatCanRun)
{
    FakeClockManager m;
    Recorder a, b;
    EXPECT_DOUBLE_EQ(-1, m.GetWaitTime());  // nothing armed: sleep without end
    m.SetTimer(&a, 1, 100, true);
    m.SetTimer(&b, 2, 40, false);
    EXPECT_DOUBLE_EQ(40, m.GetWaitTime());
    m.now = 30;
    EXPECT_DOUBLE_EQ(10, m.GetWaitTime());
    m.now = 55;
    EXPECT_DOUBLE_EQ(0, m.GetWaitTime());  // overdue counts as due now
    const uint64_t fired = m.GetFiredCount();
    m.RunTimers();
    EXPECT_EQ(fired + 1, m.GetFiredCount());  // the one-shot one
    EXPECT_DOUBLE_EQ(45, m.GetWaitTime());
    m.now = 100;
    m.RunTimers();
    EXPECT_DOUBLE_EQ(100, m.GetWaitTime());  // the repeating one, from its run
    m.KillTimer(&a, 1);
    EXPECT_DOUBLE_EQ(-1, m.GetWaitTime());

    // Inside its own callback a timer is running and does not count.
    m.SetTimer(&a, 3, 0, true);
    // A value no expectation uses, so the check fails if the hook never runs.
    double inside = -2;
    a.hook = [&](unsigned) { inside = m.GetWaitTime(); };
    m.RunTimers();
    EXPECT_DOUBLE_EQ(-1, inside);
    EXPECT_DOUBLE_EQ(0, m.GetWaitTime());
}

TEST(CommandManager, TheWaiterIsToldOfEveryArmedTimer)
{
    struct Waiter : IKvTimerWaiter
    {
        void OnTimerArmed() override { ++told; }
        int told = 0;
    } waiter;
    FakeClockManager m;
    Recorder r;
    m.SetWaiter(&waiter);
    EXPECT_EQ(&waiter, m.GetWaiter());
    m.SetTimer(&r, 1, 10, false);
    m.SetTimer(&r, 1, 20, true);  // re-armed
    m.KillTimer(&r, 1);
    EXPECT_FALSE(m.SetTimer(nullptr, 2, 0, false));
    // Setting and re-arming each count once; the kill and the refused call do not notify.
    EXPECT_EQ(2, waiter.told);
    m.SetWaiter(nullptr);
    m.SetTimer(&r, 3, 0, false);
    EXPECT_EQ(2, waiter.told);
}
