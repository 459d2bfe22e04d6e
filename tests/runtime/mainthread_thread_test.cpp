/*
 * Checks how messages posted on any thread reach their callbacks on the thread that owns the
 * manager. The fixture makes a timer table and a manager on the test's own thread, and TestSource
 * hands that table to the runtime. A post queues a message and arranges a timer; timers.RunTimers
 * then stands in for the event loop and delivers on the test thread. Tests use either plain
 * Callback objects, which write to a shared log, or PostingThread, which posts from its own body.
 * Neither the log nor a thread's list of received values has a lock, so they rely on delivery
 * happening on the owner thread.
 */
#include "runtime/CMainThreadMessageManager.h"
#include "runtime/KvCommandManager.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// TestSource is a plain function and cannot capture the fixture, so the current timer table is
// reached through this global. It is valid only between SetUp and TearDown.
KvCmdManager* g_timers = nullptr;
// Lets a test take the timer table away for a single post and give it back, without destroying the
// table.
bool g_noTimers = false;

KvCmdManager* TestSource(bool)
{
    return g_noTimers ? nullptr : g_timers;
}

struct Delivery
{
    int who;
    KvWParam wparam;
    KvLParam lparam;
    pthread_t thread;
};

// Records the delivering thread along with the values, so that a test can check where the delivery
// ran as well as its order.
struct Callback : IMainThreadMessageManagerCallback
{
    Callback(int who, std::vector<Delivery>* log) : who(who), log(log) {}
    int MainThreadCallback(KvWParam wparam, KvLParam lparam) override
    {
        log->push_back({who, wparam, lparam, pthread_self()});
        // The log entry comes first, so a message that the hook posts is logged after the one that
        // caused it.
        if (hook)
            hook(wparam);
        return 0;
    }
    int who;
    std::vector<Delivery>* log;
    std::function<void(KvWParam)> hook;
};

// Each test has its own timer table and its own manager, made on this (the
// owner) thread.
class MainThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_timers = &timers;
        g_noTimers = false;
        KvSetCmdManagerSource(TestSource);
        // The source is installed and g_timers set before the manager exists, so the manager can
        // find the table from its first moment.
        manager.reset(new CMainThreadMessageManager());
    }
    void TearDown() override
    {
        // The manager goes while the source still leads to a live table. Tests that have already
        // destroyed it are fine, because resetting an empty unique_ptr does nothing.
        manager.reset();
        KvSetCmdManagerSource(nullptr);
        g_timers = nullptr;
        g_noTimers = false;
    }

    // The event loop's timer pass, bounded.
    void RunUntil(const std::function<bool()>& done)
    {
        // The time limit turns a lost message into a failed check instead of a hang. The loop
        // reports nothing itself, so callers must test the condition again afterwards.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < until) {
            timers.RunTimers();
            Sleep(1);
        }
    }

    std::vector<int> Who() const
    {
        std::vector<int> out;
        for (const Delivery& d : log)
            out.push_back(d.who);
        return out;
    }
    std::vector<KvWParam> Values() const
    {
        std::vector<KvWParam> out;
        for (const Delivery& d : log)
            out.push_back(d.wparam);
        return out;
    }

    KvCmdManager timers;
    std::unique_ptr<CMainThreadMessageManager> manager;
    std::vector<Delivery> log;
};

// Joins before returning, so f may capture locals by reference and its results can be read without
// a lock. f must not wait for a pump by the calling thread, which is blocked here.
void OnWorker(const std::function<void()>& f)
{
    std::thread t(f);
    t.join();
}

// Posts 1 to count from its body and collects what comes back. The posted list is written by the
// worker, so read it only after the body has ended; got and threads are written by whichever
// thread delivers.
class PostingThread : public KvThread
{
public:
    explicit PostingThread(int count) : KvThread(false, true), m_count(count) {}
    // Stop may still deliver messages through OnMainThreadMessage. It has to run here, while the
    // override and the vectors exist; in the base destructor both would be gone.
    ~PostingThread() override { Stop(); }

    std::vector<KvWParam> got;
    std::vector<pthread_t> threads;
    std::vector<bool> posted;

protected:
    int Run() override
    {
        // Each value travels with its negative, for example 3 with -3, so the receiver can tell if
        // the two parameters of different messages were mixed.
        for (int i = 1; i <= m_count; ++i)
            posted.push_back(PostToMainThread(KvWParam(i), KvLParam(-i)));
        return 0;
    }
    int OnMainThreadMessage(KvWParam wparam, KvLParam lparam) override
    {
        EXPECT_EQ(lparam, -KvLParam(wparam));
        got.push_back(wparam);
        threads.push_back(pthread_self());
        return 0;
    }

private:
    int m_count;
};

// Waits for the end of Run but leaves the queued messages alone, unlike Stop, which by default
// delivers them.
void WaitForBody(KvThread& t)
{
    t.WaitForExit();
}

} // namespace

TEST_F(MainThreadTest, ThreePostsFromAWorkerThreadGiveOneTimerRunAndInOrderDelivery)
{
    PostingThread worker(3);
    ASSERT_TRUE(worker.Start());
    EXPECT_TRUE(worker.IsRegistered());
    WaitForBody(worker);
    EXPECT_EQ(worker.posted, std::vector<bool>({true, true, true}));
    EXPECT_TRUE(worker.got.empty());
    // The posts share one timer: three messages are pending, yet the table holds a single entry.
    EXPECT_EQ(timers.GetTimerCount(), 1);
    EXPECT_EQ(manager->GetPendingCount(), 3);

    timers.RunTimers(); // one pass delivers all three
    EXPECT_EQ(worker.got, std::vector<KvWParam>({1, 2, 3}));
    for (pthread_t th : worker.threads)
        EXPECT_TRUE(pthread_equal(th, pthread_self()));
    worker.Stop();
    EXPECT_FALSE(worker.IsRegistered());
}

TEST_F(MainThreadTest, MessagesArriveWhileTheWorkerStillRuns)
{
    PostingThread worker(200);
    ASSERT_TRUE(worker.Start());
    // The worker may still be posting during these passes. The size can be read without a lock
    // because deliveries, which change it, happen on this same thread.
    RunUntil([&] { return worker.got.size() == 200; });
    ASSERT_EQ(worker.got.size(), 200u);
    for (size_t i = 0; i < worker.got.size(); ++i)
        ASSERT_EQ(worker.got[i], KvWParam(i + 1));
}

TEST_F(MainThreadTest, StopFlushesPendingMessagesOnTheCallingThreadByDefault)
{
    PostingThread worker(2);
    worker.Start();
    WaitForBody(worker);
    // RunTimers is not called in this test, so the values can only have been delivered by Stop.
    worker.Stop();
    EXPECT_EQ(worker.got, std::vector<KvWParam>({1, 2}));
    EXPECT_EQ(manager->GetPendingCount(), 0);
}

TEST_F(MainThreadTest, StopWithoutRunningMessagesDropsThem)
{
    PostingThread worker(2);
    worker.SetRunMessagesOnStop(false);
    worker.Start();
    WaitForBody(worker);
    worker.Stop();
    EXPECT_EQ(manager->GetPendingCount(), 0);
    // A timer pass after Stop shows that nothing left behind still reaches the stopped thread.
    timers.RunTimers();
    EXPECT_TRUE(worker.got.empty());
}

TEST_F(MainThreadTest, ManagerIsTheThreadSeamOnlyWhileItLives)
{
    EXPECT_NE(KvGetMainThreadMessages(), nullptr);
    PostingThread worker(1);
    worker.Start();
    WaitForBody(worker);
    EXPECT_EQ(worker.posted, std::vector<bool>({true}));
    // Stopped while the manager is alive. The second thread then runs with no manager, and its
    // post reports false.
    worker.Stop();

    manager.reset();
    EXPECT_EQ(KvGetMainThreadMessages(), nullptr);
    PostingThread late(1);
    late.Start();
    WaitForBody(late);
    EXPECT_EQ(late.posted, std::vector<bool>({false}));
}

TEST_F(MainThreadTest, CallbacksPostingAlternatelyAreDeliveredInPostingOrder)
{
    Callback a(1, &log), b(2, &log);
    OnWorker([&] {
        for (int i = 0; i < 3; ++i) {
            manager->PostThreadMessage(&a, KvWParam(i), 0);
            manager->PostThreadMessage(&b, KvWParam(i), 0);
        }
    });
    timers.RunTimers();
    // Delivery grouped by callback would give 1, 1, 1, 2, 2, 2; the alternation shows one common
    // order for both.
    EXPECT_EQ(Who(), std::vector<int>({1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(Values(), std::vector<KvWParam>({0, 0, 1, 1, 2, 2}));
    for (const Delivery& d : log)
        EXPECT_TRUE(pthread_equal(d.thread, pthread_self()));
}

TEST_F(MainThreadTest, CancelFromAWorkerRemovesOnlyThatCallbacksMessages)
{
    Callback a(1, &log), b(2, &log);
    manager->PostThreadMessage(&a, 1, 0);
    manager->PostThreadMessage(&b, 2, 0);
    manager->PostThreadMessage(&a, 3, 0);
    manager->PostThreadMessage(&a, 4, 0);
    bool result = false;
    OnWorker([&] { result = manager->CancelMessages(&a); });
    EXPECT_TRUE(result);
    EXPECT_TRUE(log.empty());
    timers.RunTimers();
    EXPECT_EQ(Who(), std::vector<int>({2}));
    // Null is refused here, whereas FlushMessages takes null to mean all callbacks.
    EXPECT_FALSE(manager->CancelMessages(nullptr));
}

TEST_F(MainThreadTest, FlushOnTheOwnerDeliversAtOnce)
{
    Callback a(1, &log), b(2, &log);
    manager->PostThreadMessage(&a, 1, 0);
    manager->PostThreadMessage(&b, 2, 0);
    manager->PostThreadMessage(&a, 3, 0);
    // The queue is 1, 2, 3 with 2 belonging to b. Flushing a delivers 1 and 3 and keeps 2; after 4
    // is posted, the flush of all gives 2 and then 4.
    EXPECT_TRUE(manager->FlushMessages(&a));
    EXPECT_EQ(Values(), std::vector<KvWParam>({1, 3}));
    EXPECT_EQ(manager->GetPendingCount(), 1);

    manager->PostThreadMessage(&a, 4, 0);
    EXPECT_TRUE(manager->FlushMessages(nullptr)); // every callback's
    EXPECT_EQ(Values(), std::vector<KvWParam>({1, 3, 2, 4}));
    EXPECT_EQ(manager->GetPendingCount(), 0);
}

TEST_F(MainThreadTest, FlushFromAWorkerDeliversAndRemovesNothing)
{
    Callback a(1, &log);
    manager->PostThreadMessage(&a, 1, 0);
    bool result = false;
    // A true result does not mean that anything was delivered. Because of the &&, result is true
    // only if both calls return true.
    OnWorker([&] { result = manager->FlushMessages(&a) && manager->FlushMessages(nullptr); });
    EXPECT_TRUE(result);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(manager->GetPendingCount(), 1);
    timers.RunTimers();
    EXPECT_EQ(Values(), std::vector<KvWParam>({1}));
}

TEST_F(MainThreadTest, MessagePostedFromTheCallbackArrivesInTheSamePump)
{
    Callback a(1, &log);
    a.hook = [&](KvWParam w) {
        // Without this condition each delivery would post another message and the pump would not
        // come to an end.
        if (w == 1)
            manager->PostThreadMessage(&a, 2, 0);
    };
    manager->PostThreadMessage(&a, 1, 0);
    timers.RunTimers();
    EXPECT_EQ(Values(), std::vector<KvWParam>({1, 2}));
}

TEST_F(MainThreadTest, RegisterAcceptsAnyCallbackAndPostReportsDroppedMessages)
{
    Callback a(1, &log);
    EXPECT_TRUE(manager->RegisterCallback(&a));
    EXPECT_TRUE(manager->RegisterCallback(nullptr));
    EXPECT_TRUE(manager->IsCreated());

    // Nobody would receive it: it is not queued, and the caller hears so.
    EXPECT_FALSE(manager->PostThreadMessage(nullptr, 1, 2));
    EXPECT_EQ(manager->GetPendingCount(), 0);

    // Queued without a timer still counts as posted; the next pump takes it.
    g_noTimers = true;
    EXPECT_TRUE(manager->PostThreadMessage(&a, 5, 6));
    g_noTimers = false;
    // No timer was made for the queued message, so a timer pass would not find it; the test pumps
    // directly instead.
    EXPECT_EQ(timers.GetTimerCount(), 0);
    manager->PumpPendingMessages(nullptr);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].lparam, 6);
}

TEST_F(MainThreadTest, DestructionDropsQueuedMessages)
{
    Callback a(1, &log);
    manager->PostThreadMessage(&a, 1, 0);
    manager.reset();
    // The table outlives the manager, so this pass also shows that no timer still leads into the
    // destroyed object.
    timers.RunTimers();
    EXPECT_TRUE(log.empty());
}

TEST_F(MainThreadTest, CancelFromAWorkerWaitsForADeliveryInProgress)
{
    Callback a(1, &log);
    std::atomic<bool> entered{false}, finished{false}, cancelled{false};
    std::atomic<bool> sawFinished{false};
    a.hook = [&](KvWParam) {
        entered.store(true);
        // Long enough for the worker's cancel to overtake a delivery it
        // failed to wait for.
        Sleep(100);
        finished.store(true);
    };
    manager->PostThreadMessage(&a, 1, 0);
    std::thread worker([&] {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!entered.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        // Called while the owner sleeps inside the hook. If it returned early, finished would
        // still be false and sawFinished would record that.
        manager->CancelMessages(&a);
        // After the cancel the callback object may be destroyed.
        sawFinished.store(finished.load());
        cancelled.store(true);
    });
    timers.RunTimers();
    worker.join();
    // Tells a real overlap from a wait that simply ran out of time before any delivery began.
    EXPECT_TRUE(entered.load());
    EXPECT_TRUE(sawFinished.load());
    EXPECT_TRUE(cancelled.load());
}

TEST_F(MainThreadTest, ManyWorkersPostToTheMainThread)
{
    const int kWorkers = 4;
    const int kEach = 300;
    std::vector<std::unique_ptr<PostingThread>> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back(new PostingThread(kEach));
        workers.back()->Start();
    }
    RunUntil([&] {
        for (auto& w : workers) {
            if (w->got.size() != size_t(kEach))
                return false;
        }
        return true;
    });
    for (auto& w : workers) {
        ASSERT_EQ(w->got.size(), size_t(kEach));
        // Order is promised for the messages of one worker; how the workers interleave is left
        // open.
        for (int i = 0; i < kEach; ++i)
            ASSERT_EQ(w->got[i], KvWParam(i + 1));
        w->Stop();
    }
}
