#include "runtime/KvCmdTarget.h"
#include "runtime/KvCommandManager.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

class FakeClockManager : public KvCmdManager
{
public:
    double GetTime() const override { return now.load(); }
    std::atomic<double> now{0};
};

FakeClockManager* g_manager = nullptr;
bool g_noManager = false;

KvCmdManager* TestSource(bool)
{
    return g_noManager ? nullptr : g_manager;
}

// Every test gets its own timer table, so counts are its own.
class CmdTargetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_manager = &manager;
        g_noManager = false;
        KvSetCmdManagerSource(TestSource);
    }
    void TearDown() override
    {
        KvSetCmdManagerSource(nullptr);
        g_noManager = false;
        g_manager = nullptr;
    }
    FakeClockManager manager;
};

class Target : public KvCmdTarget
{
public:
    Target() : KvCmdTarget(true) {}
    explicit Target(bool create) : KvCmdTarget(create) {}

    void OnTimerEvent(unsigned id) override
    {
        if (id == KV_CMD_PENDING_TIMER)
            ++pumps;
        KvCmdTarget::OnTimerEvent(id);
    }

    std::vector<KvCmd> got;
    std::vector<unsigned> timers;
    std::vector<pthread_t> threads;
    std::function<void(const KvCmd&)> hook;
    int pumps = 0;

protected:
    void OnMessage(const KvCmd* cmd) override
    {
        got.push_back(*cmd);
        threads.push_back(pthread_self());
        if (hook)
            hook(*cmd);
    }
    void OnTimer(unsigned id) override { timers.push_back(id); }
};

KvCmd Cmd(int command, intptr_t p1, intptr_t p2 = 0, intptr_t p3 = 0, int internal = 0)
{
    KvCmd c;
    c.command = command;
    c.param1 = p1;
    c.param2 = p2;
    c.param3 = p3;
    c.internal = internal;
    return c;
}

std::vector<intptr_t> Param1s(const std::vector<KvCmd>& cmds)
{
    std::vector<intptr_t> out;
    for (const KvCmd& c : cmds)
        out.push_back(c.param1);
    return out;
}

// Runs a function on a worker thread and waits for it.
void OnWorker(const std::function<void()>& f)
{
    std::thread t(f);
    t.join();
}

struct Filter : IKvCmdTarget::IPumpFilter
{
    Filter(intptr_t wanted, bool execute) : wanted(wanted), execute(execute) {}
    bool Accept(const KvCmd& c) override { return c.param1 == wanted; }
    bool ShouldExecute(const KvCmd&) override { return execute; }
    intptr_t wanted;
    bool execute;
};

} // namespace

TEST_F(CmdTargetTest, PostIsDeliveredAtTheNextTimerPassNotDuringThePost)
{
    Target t;
    EXPECT_TRUE(t.PostMessage(1, 42, 0, 0));
    EXPECT_TRUE(t.got.empty());
    manager.RunTimers();
    ASSERT_EQ(t.got.size(), 1u);
    EXPECT_EQ(t.got[0].param1, 42);
    EXPECT_EQ(t.got[0].internal, 0);
    EXPECT_EQ(t.GetPendingCount(), 0);
}

TEST_F(CmdTargetTest, ThreePostsFromAWorkerGiveOneTimerOnePumpInOrderOnTheOwner)
{
    Target t;
    OnWorker([&] {
        for (int i = 1; i <= 3; ++i)
            EXPECT_TRUE(t.PostMessage(Cmd(9, i)));
    });
    EXPECT_EQ(manager.GetTimerCount(), 1);
    EXPECT_TRUE(t.got.empty());
    manager.RunTimers();
    manager.RunTimers();
    EXPECT_EQ(t.pumps, 1);
    EXPECT_EQ(Param1s(t.got), std::vector<intptr_t>({1, 2, 3}));
    for (pthread_t th : t.threads)
        EXPECT_TRUE(pthread_equal(th, pthread_self()));
}

TEST_F(CmdTargetTest, PointerWideParametersSurvive)
{
    Target t;
    intptr_t wide = intptr_t(0x123456789abcdefLL);
    t.PostMessage(1, wide, -wide, wide + 1);
    manager.RunTimers();
    ASSERT_EQ(t.got.size(), 1u);
    EXPECT_EQ(t.got[0].param1, wide);
    EXPECT_EQ(t.got[0].param2, -wide);
    EXPECT_EQ(t.got[0].param3, wide + 1);
}

TEST_F(CmdTargetTest, PostFromInsideTheHandlerIsDeliveredInTheSamePump)
{
    Target t;
    t.hook = [&](const KvCmd& c) {
        if (c.param1 == 1)
            t.PostMessage(1, 2, 0, 0);
    };
    t.PostMessage(1, 1, 0, 0);
    manager.RunTimers();
    EXPECT_EQ(Param1s(t.got), std::vector<intptr_t>({1, 2}));
    EXPECT_EQ(t.pumps, 1);
}

TEST_F(CmdTargetTest, TargetDeletedInsideItsHandlerIsNeverTouchedAgain)
{
    std::vector<intptr_t> seen;
    struct SelfDeleting : KvCmdTarget
    {
        SelfDeleting(std::vector<intptr_t>* seen) : KvCmdTarget(true), seen(seen) {}
        void OnMessage(const KvCmd* cmd) override
        {
            seen->push_back(cmd->param1);
            if (cmd->param1 == 2)
                delete this;
        }
        std::vector<intptr_t>* seen;
    };
    SelfDeleting* t = new SelfDeleting(&seen);
    for (int i = 1; i <= 4; ++i)
        t->PostMessage(1, i, 0, 0);
    manager.RunTimers();
    EXPECT_EQ(seen, std::vector<intptr_t>({1, 2}));
    // Its timers are gone: later passes call nothing on the freed object.
    manager.now = 1000;
    manager.RunTimers();
    manager.RunTimers();
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(CmdTargetTest, DestructionDiscardsPendingRecordsAndKillsTimers)
{
    alignas(Target) unsigned char storage[sizeof(Target)];
    Target* t = new (storage) Target();
    t->PostMessage(1, 1, 0, 0);
    EXPECT_TRUE(t->SetTimer(5, 10));
    t->~Target();
    // A new target at the same address sees whatever the manager still
    // holds for the old one.
    Target* after = new (storage) Target();
    manager.now = 100;
    manager.RunTimers();
    EXPECT_EQ(after->pumps, 0);
    EXPECT_TRUE(after->timers.empty());
    EXPECT_TRUE(after->got.empty());
    after->~Target();
}

TEST_F(CmdTargetTest, IntervalBelowOneArmsARepeatingOneMillisecondTimer)
{
    for (int interval : {0, -5}) {
        SCOPED_TRACE(interval);
        manager.now = 0;
        Target t;
        EXPECT_TRUE(t.SetTimer(7, interval));
        manager.RunTimers();
        EXPECT_TRUE(t.timers.empty());
        manager.now = 1;
        manager.RunTimers();
        manager.now = 2;
        manager.RunTimers();
        EXPECT_EQ(t.timers, std::vector<unsigned>({7, 7}));
        EXPECT_TRUE(t.KillTimer(7));
        manager.now = 3;
        manager.RunTimers();
        EXPECT_EQ(t.timers.size(), 2u);
    }
}

TEST_F(CmdTargetTest, TimerSetOnAWorkerStartsAtTheNextPass)
{
    Target t;
    bool ok = false;
    OnWorker([&] { ok = t.SetTimer(5, 10); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(t.GetPendingCount(), 1); // queued, not yet on the manager
    manager.RunTimers();               // applies the command
    EXPECT_EQ(t.GetPendingCount(), 0);
    EXPECT_TRUE(t.got.empty()); // timer commands never reach OnMessage
    manager.now = 10;
    manager.RunTimers();
    EXPECT_EQ(t.timers, std::vector<unsigned>({5}));
}

TEST_F(CmdTargetTest, MainThreadTimerCallFirstAppliesQueuedCommands)
{
    Target t;
    OnWorker([&] { t.SetTimer(5, 10); });
    // Without the queued set applied first the kill would find nothing.
    EXPECT_TRUE(t.KillTimer(5));
    EXPECT_EQ(t.GetPendingCount(), 0);
    manager.now = 50;
    manager.RunTimers();
    EXPECT_TRUE(t.timers.empty());
}

TEST_F(CmdTargetTest, QueuedTimerCommandsTakeEffectInTheOrderMade)
{
    Target t;
    OnWorker([&] {
        t.SetTimer(5, 10);
        t.KillTimer(5);
        t.SetTimer(6, 10);
    });
    manager.RunTimers();
    manager.now = 20;
    manager.RunTimers();
    EXPECT_EQ(t.timers, std::vector<unsigned>({6}));
}

TEST_F(CmdTargetTest, FilterThatDropsRemovesOnAnyThreadAndRunsNothing)
{
    Target t;
    t.PostMessage(1, 1, 0, 0);
    t.PostMessage(1, 2, 0, 0);
    t.PostMessage(1, 1, 0, 0);
    OnWorker([&] {
        Filter drop(1, false);
        t.PumpPendingMessages(&drop);
    });
    EXPECT_TRUE(t.got.empty());
    EXPECT_EQ(t.GetPendingCount(), 1);
    manager.RunTimers();
    EXPECT_EQ(Param1s(t.got), std::vector<intptr_t>({2}));
}

// Flushing one kind of record whose handler cancels another kind queued
// ahead of it (as a worker's handler may cancel another worker's messages):
// the flush keeps its place and delivers every record of its kind, in order.
TEST_F(CmdTargetTest, FilteredPumpKeepsItsPlaceWhenAHandlerTakesRecordsAheadOfIt)
{
    const intptr_t kept = 1, cancelled = 2;
    const int ahead = 300, flushed = 200;
    Target t;
    for (int i = 0; i < ahead; ++i)
        t.PostMessage(1, cancelled, i, 0);
    for (int i = 0; i < flushed; ++i)
        t.PostMessage(1, kept, i, 0);
    t.hook = [&](const KvCmd& c) {
        if (c.param2 == 0) {
            Filter drop(cancelled, false);
            t.PumpPendingMessages(&drop);
        }
    };
    Filter flush(kept, true);
    t.PumpPendingMessages(&flush);
    ASSERT_EQ(t.got.size(), size_t(flushed));
    for (int i = 0; i < flushed; ++i) {
        EXPECT_EQ(t.got[i].param1, kept);
        EXPECT_EQ(t.got[i].param2, i);
    }
    EXPECT_EQ(t.GetPendingCount(), 0);
}

TEST_F(CmdTargetTest, RunningPumpOffTheOwnerThreadChangesNothing)
{
    Target t;
    t.PostMessage(1, 1, 0, 0);
    t.PostMessage(1, 2, 0, 0);
    OnWorker([&] {
        t.PumpPendingMessages(nullptr);
        Filter run(1, true);
        t.PumpPendingMessages(&run);
        t.OnTimerEvent(KV_CMD_PENDING_TIMER);
    });
    EXPECT_TRUE(t.got.empty());
    EXPECT_EQ(t.GetPendingCount(), 2);
    // The timer fired off the owner; the records wait for the next owner pump.
    t.PumpPendingMessages(nullptr);
    EXPECT_EQ(Param1s(t.got), std::vector<intptr_t>({1, 2}));
}

TEST_F(CmdTargetTest, UserRecordsThatLookLikeTimerCommandsReachOnMessage)
{
    Target t;
    t.PostMessage(Cmd(1, 5, 10, 0, 0));
    t.PostMessage(Cmd(2, 5, 0, 0, 0));
    manager.RunTimers();
    ASSERT_EQ(t.got.size(), 2u);
    EXPECT_EQ(t.got[0].command, 1);
    EXPECT_EQ(t.got[1].command, 2);
    manager.now = 100;
    manager.RunTimers();
    EXPECT_TRUE(t.timers.empty());
}

TEST_F(CmdTargetTest, PendingTimerIdPumpsAndNeverReachesOnTimer)
{
    Target t;
    t.PostMessage(1, 3, 0, 0);
    t.OnTimerEvent(KV_CMD_PENDING_TIMER);
    EXPECT_EQ(Param1s(t.got), std::vector<intptr_t>({3}));
    t.OnTimerEvent(11);
    EXPECT_EQ(t.timers, std::vector<unsigned>({11}));
}

TEST_F(CmdTargetTest, SendRunsAtOnceOnTheCallingThread)
{
    Target t;
    EXPECT_TRUE(t.SendMessage(4, 8, 0, 0));
    ASSERT_EQ(t.got.size(), 1u);
    EXPECT_EQ(t.got[0].param1, 8);
    EXPECT_EQ(t.GetPendingCount(), 0);
    EXPECT_EQ(manager.GetTimerCount(), 0);

    pthread_t worker{};
    OnWorker([&] {
        worker = pthread_self();
        t.SendMessage(4, 9, 0, 0);
    });
    ASSERT_EQ(t.threads.size(), 2u);
    EXPECT_TRUE(pthread_equal(t.threads[1], worker));
}

TEST_F(CmdTargetTest, TargetThatIsNotCreatedIsInert)
{
    Target t(false);
    EXPECT_FALSE(t.IsCreated());
    EXPECT_FALSE(t.PostMessage(1, 1, 0, 0));
    EXPECT_FALSE(t.SendMessage(1, 1, 0, 0));
    EXPECT_FALSE(t.SetTimer(3, 10));
    EXPECT_FALSE(t.KillTimer(3));
    t.PumpPendingMessages(nullptr);
    EXPECT_EQ(t.GetPendingCount(), 0);
    EXPECT_EQ(manager.GetTimerCount(), 0);
    EXPECT_TRUE(t.got.empty());
}

TEST_F(CmdTargetTest, WithoutACommandManagerPostsQueueButReportFalse)
{
    g_noManager = true;
    Target t;
    EXPECT_FALSE(t.PostMessage(1, 1, 0, 0));
    EXPECT_EQ(t.GetPendingCount(), 1);
    EXPECT_FALSE(t.SetTimer(3, 10));
    EXPECT_FALSE(t.KillTimer(3));
    t.PumpPendingMessages(nullptr);
    EXPECT_EQ(Param1s(t.got), std::vector<intptr_t>({1}));
}

TEST_F(CmdTargetTest, ManyWorkersPostWhileTheOwnerRunsTimers)
{
    const int kWorkers = 4;
    const int kEach = 500;
    Target t;
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < kEach; ++i)
                t.PostMessage(1, w, i, 0);
            t.SetTimer(100 + w, 5); // queued timer commands mixed in
            done.fetch_add(1);
        });
    }
    // Bounded test loop on the owner thread.
    for (int pass = 0; pass < 20000; ++pass) {
        manager.RunTimers();
        if (done.load() == kWorkers && t.GetPendingCount() == 0)
            break;
        if (pass % 50 == 49)
            std::this_thread::yield();
    }
    for (std::thread& th : workers)
        th.join();
    manager.RunTimers();
    ASSERT_EQ(t.got.size(), size_t(kWorkers * kEach));
    std::vector<intptr_t> next(kWorkers, 0);
    for (const KvCmd& c : t.got) {
        ASSERT_GE(c.param1, 0);
        ASSERT_LT(c.param1, kWorkers);
        EXPECT_EQ(c.param2, next[c.param1]) << "worker " << c.param1 << " out of order";
        ++next[c.param1];
    }
    for (pthread_t th : t.threads)
        ASSERT_TRUE(pthread_equal(th, pthread_self()));
    manager.now = 10;
    manager.RunTimers();
    EXPECT_EQ(t.timers.size(), size_t(kWorkers));
}

TEST(DeleteProbe, HostTellsItsProbesInOrderWhenDestroyed)
{
    struct Order : IKvDeleteProbe
    {
        Order(std::vector<int>* log, int n) : log(log), n(n) {}
        void OnHostDeleted(KvDeleteProbeList**) override { log->push_back(n); }
        std::vector<int>* log;
        int n;
    };
    std::vector<int> log;
    Order a(&log, 1), b(&log, 2), c(&log, 3);
    KvDeleteProbeHost* host = new KvDeleteProbeHost();
    KvDeleteProbe stack(nullptr);
    host->AddDeleteProbe(&a);
    host->AddDeleteProbe(&b);
    host->AddDeleteProbe(&c);
    host->AddDeleteProbe(&stack);
    host->RemoveDeleteProbe(&b);
    host->RemoveDeleteProbe(&b); // not there any more: ignored
    EXPECT_EQ(host->GetDeleteProbeCount(), 3);
    EXPECT_FALSE(stack.IsDeleted());
    delete host;
    EXPECT_EQ(log, std::vector<int>({1, 3}));
    EXPECT_TRUE(stack.IsDeleted());
}
