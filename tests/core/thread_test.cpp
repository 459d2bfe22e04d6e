// Thread object: start, stop, wait, results, forgotten bodies and the
// main-thread message seam.
#include "core/KvThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Polls until the condition holds or about five seconds have passed.
bool WaitUntil(const std::function<bool()>& condition)
{
    for (int i = 0; i < 5000; ++i) {
        if (condition())
            return true;
        Sleep(1);
    }
    // One last check, for a condition that came true during the final sleep.
    return condition();
}

// Turns a function object into a thread body. The body receives the thread itself, so a test can
// wait, post or set a result from inside it; SetResult is made public for that purpose.
class FnThread : public KvThread
{
public:
    typedef std::function<int(FnThread&)> Body;
    typedef std::function<int(KvWParam, KvLParam)> Handler;

    explicit FnThread(Body body, bool useMessages = false) : KvThread(false, useMessages), m_body(std::move(body)) {}
    // The stop belongs here and not only in the base: once this destructor has finished, m_body
    // and m_handler are gone and virtual calls no longer reach the overrides below.
    ~FnThread() override { Stop(-1); }

    void SetHandler(Handler handler) { m_handler = std::move(handler); }

    using KvThread::SetResult;

protected:
    int Run() override
    {
        // A copy, so that a body outliving the derived part does not run a
        // destroyed function object.
        Body body = m_body;
        return body(*this);
    }
    int OnMainThreadMessage(KvWParam wparam, KvLParam lparam) override
    {
        return m_handler ? m_handler(wparam, lparam) : 0;
    }

private:
    Body m_body;
    Handler m_handler;
};

int WaitForStop(FnThread& t)
{
    // Without a time limit or an event, only a stop request should end this wait. The result 1
    // confirms that the flag was set, and 2 would mean that the wait ended for another reason.
    t.Wait(-1, nullptr);
    return t.GetStopFlag() ? 1 : 2;
}

TEST(KvThread, RunsTheBodyAndKeepsTheLowByteOfItsResult)
{
    std::atomic<KvThreadId> bodyThread{KvThreadId()};
    FnThread t([&](FnThread&) {
        bodyThread = GetCurrentThreadId();
        // Only the low byte survives as the result: 0x1234 is kept as 0x34. Stop on the finished
        // thread returns the same value.
        return 0x1234;
    });
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(0, t.GetStartCount());
    ASSERT_TRUE(t.Start());
    EXPECT_EQ(1, t.GetStartCount());
    t.WaitForExit();
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(0x34, t.GetResult());
    EXPECT_EQ(0x34, t.Stop(-1));
    EXPECT_FALSE(pthread_equal(bodyThread.load(), GetCurrentThreadId()));
}

TEST(KvThread, StopOfAThreadThatNeverRanReturnsAtOnce)
{
    // The body would return 9, so the zeros below show that it never ran. Stop also leaves the
    // stop flag clear when there was nothing to stop.
    FnThread t([](FnThread&) { return 9; });
    EXPECT_EQ(0, t.Stop(0));
    EXPECT_EQ(0, t.Stop(-1));
    EXPECT_FALSE(t.GetStopFlag());
    EXPECT_EQ(0, t.GetStartCount());
}

TEST(KvThread, StopSetsTheFlagWakesTheBodyAndWaits)
{
    FnThread t(WaitForStop);
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(t.IsRunning());
    // A Stop that runs out of time reports it on stderr, so empty output shows that the body ended
    // by itself within the limit.
    testing::internal::CaptureStderr();
    // A generous limit: the body must end because it was woken, not forgotten.
    EXPECT_EQ(1, t.Stop(10000));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_FALSE(t.IsRunning());
    EXPECT_TRUE(t.GetStopFlag());
}

TEST(KvThread, StartIsANoOpWhileRunningUnlessForcedAndClearsTheStopFlag)
{
    std::atomic<int> runs(0);
    FnThread t([&](FnThread& self) {
        ++runs;
        return WaitForStop(self);
    });
    ASSERT_TRUE(t.Start(0, false));
    // Start reports success for a thread that is already running, but starts nothing: the count
    // stays at 1.
    ASSERT_TRUE(t.Start(0, false));
    EXPECT_EQ(1, t.GetStartCount());

    // Forced: the running body is stopped first, then a new one starts.
    ASSERT_TRUE(t.Start(0, true));
    EXPECT_EQ(2, t.GetStartCount());
    EXPECT_TRUE(t.IsRunning());
    // The forced start set the flag to end the first body and must clear it for the second, which
    // would otherwise leave its wait at once.
    EXPECT_FALSE(t.GetStopFlag());
    EXPECT_EQ(1, t.Stop(-1));
    EXPECT_EQ(2, runs.load());

    // A stopped thread starts again with its stop flag cleared.
    ASSERT_TRUE(t.Start());
    EXPECT_EQ(3, t.GetStartCount());
    // Start may return before the new body has reached its increment, so the count is polled and
    // not read once.
    EXPECT_TRUE(WaitUntil([&] { return runs.load() == 3; }));
    EXPECT_FALSE(t.GetStopFlag());
    t.Stop(-1);
}

TEST(KvThread, WaitEndsOnTimeEventOrStopAndLeavesTheEventSet)
{
    // The event starts unset and stays set after a successful wait until Reset is called. Wait
    // returns true for the event and false for a time-out or a stop request.
    KvEvent event(true, false);
    std::atomic<int> phase(0);
    std::atomic<bool> timedOut(false), sawEvent(false), eventStillSet(false), stopped(false);
    FnThread t([&](FnThread& self) {
        timedOut = !self.Wait(30, &event);
        // The phase keeps the two threads in step: the event is set only after the first wait has
        // timed out, and the stop is sent only after the event has been reset.
        phase = 1;
        sawEvent = self.Wait(-1, &event);
        eventStillSet = event.IsSignalled();
        // Without this reset the last wait would return true at once, and the stop request would
        // never be what ends it.
        event.Reset();
        phase = 2;
        // Forever, until the stop request.
        stopped = !self.Wait(-1, &event) && self.GetStopFlag();
        return 0;
    });
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(WaitUntil([&] { return phase.load() == 1; }));
    event.Set();
    ASSERT_TRUE(WaitUntil([&] { return phase.load() == 2; }));
    // Stop returns after the body has ended, so the flags checked below have their final values.
    t.Stop(-1);
    EXPECT_TRUE(timedOut);
    EXPECT_TRUE(sawEvent);
    EXPECT_TRUE(eventStillSet);
    EXPECT_TRUE(stopped);
}

TEST(KvThread, StopFromItsOwnBodyDoesNotWaitForItself)
{
    FnThread t([](FnThread& self) {
        // A thread that waited for its own end would hang for good. Here the call only sets the
        // flag and returns, and the body goes on to deliver 7.
        self.Stop(-1);
        return self.GetStopFlag() ? 7 : 8;
    });
    ASSERT_TRUE(t.Start());
    t.WaitForExit();
    EXPECT_EQ(7, t.GetResult());
}

// In-test manager: a queue per target, delivered by Pump on the calling
// thread as the real pump does on the main thread.
class TestMessages : public IKvMainThreadMessages
{
public:
    struct Record
    {
        KvThread* target;
        KvWParam wparam;
        KvLParam lparam;
    };

    bool RegisterCallback(KvThread* thread) override
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_events.push_back("register");
        m_registered.push_back(thread);
        return true;
    }
    bool PostThreadMessage(KvThread* thread, KvWParam wparam, KvLParam lparam) override
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        // Posts are accepted only between registration and cancel, so a late body cannot queue a
        // message for a thread that has already been cancelled.
        if (!IsRegisteredLocked(thread))
            return false;
        m_queue.push_back(Record{thread, wparam, lparam});
        return true;
    }
    void FlushMessages(KvThread* thread) override
    {
        {
            // The lock ends with this block because Deliver takes the same mutex, which is not
            // recursive; holding it across the call would deadlock.
            std::lock_guard<std::mutex> hold(m_mutex);
            m_events.push_back("flush");
        }
        Deliver(thread);
    }
    void CancelMessages(KvThread* thread) override
    {
        // The queued records and the registration go under one lock, so no post can slip in
        // between and leave a record with a dangling target.
        std::lock_guard<std::mutex> hold(m_mutex);
        m_events.push_back("cancel");
        std::vector<Record> kept;
        for (const Record& r : m_queue)
            if (r.target != thread)
                kept.push_back(r);
        m_queue.swap(kept);
        std::vector<KvThread*> still;
        for (KvThread* t : m_registered)
            if (t != thread)
                still.push_back(t);
        m_registered.swap(still);
    }

    // Delivers everything queued (for one target, or all with null).
    std::vector<int> Deliver(KvThread* only)
    {
        std::vector<Record> batch;
        {
            // The matching records are moved out under the lock and handed over after it is
            // released. A handler may therefore post again; its message waits for the next
            // delivery.
            std::lock_guard<std::mutex> hold(m_mutex);
            std::vector<Record> kept;
            for (const Record& r : m_queue)
                (only == nullptr || r.target == only ? batch : kept).push_back(r);
            m_queue.swap(kept);
        }
        std::vector<int> answers;
        for (const Record& r : batch)
            answers.push_back(r.target->MainThreadCallback(r.wparam, r.lparam));
        return answers;
    }

    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_events;
    }
    size_t Pending()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_queue.size();
    }

private:
    // The caller must already hold m_mutex; locking it again here would deadlock.
    bool IsRegisteredLocked(KvThread* thread)
    {
        for (KvThread* t : m_registered)
            if (t == thread)
                return true;
        return false;
    }

    std::mutex m_mutex;
    std::vector<Record> m_queue;
    std::vector<KvThread*> m_registered;
    std::vector<std::string> m_events;
};

class KvThreadMessages : public testing::Test
{
protected:
    // The manager is in place before the test body and removed after it. Threads that are locals
    // of the test are destroyed before TearDown, so their final stop still reaches the manager.
    void SetUp() override { KvSetMainThreadMessages(&m_manager); }
    void TearDown() override { KvSetMainThreadMessages(nullptr); }

    // Handler that records what arrives and on which thread.
    void Record(FnThread& t)
    {
        t.SetHandler([this](KvWParam w, KvLParam l) {
            std::lock_guard<std::mutex> hold(m_mutex);
            // Packs both parameters into one number: (1, 10) is stored as 110 and (2, 20) as 220.
            // The returned w + 1 makes the answers 2 and 3.
            m_seen.push_back((int)w * 100 + (int)l);
            // Once false it stays false, so a single delivery on a wrong thread is not hidden by
            // later correct ones.
            m_onMain = m_onMain && pthread_equal(GetCurrentThreadId(), m_main);
            return (int)w + 1;
        });
    }
    std::vector<int> Seen()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_seen;
    }

    TestMessages m_manager;
    std::mutex m_mutex;
    std::vector<int> m_seen;
    bool m_onMain = true;
    KvThreadId m_main = GetCurrentThreadId();
};

int PostTwo(FnThread& self)
{
    // The second message is posted only if the first was accepted, so the result 1 means that both
    // are queued.
    bool ok = self.PostToMainThread(1, 10) && self.PostToMainThread(2, 20);
    return ok ? 1 : 0;
}

TEST_F(KvThreadMessages, PumpDeliversToTheHandlerOnTheMainThread)
{
    FnThread t(PostTwo, true);
    Record(t);
    ASSERT_TRUE(t.Start());
    EXPECT_TRUE(t.IsRegistered());
    t.WaitForExit();
    EXPECT_EQ(1, t.GetResult());
    EXPECT_EQ((std::vector<int>{2, 3}), m_manager.Deliver(nullptr));
    EXPECT_EQ((std::vector<int>{110, 220}), Seen());
    EXPECT_TRUE(m_onMain);
    t.Stop(-1);
}

TEST_F(KvThreadMessages, StopFlushesPendingMessagesThenCancelsAndUnregisters)
{
    FnThread t(PostTwo, true);
    Record(t);
    ASSERT_TRUE(t.Start());
    t.WaitForExit();
    t.Stop(-1);
    EXPECT_EQ((std::vector<int>{110, 220}), Seen());
    EXPECT_TRUE(m_onMain);
    // The order matters: a cancel before the flush would drop the two messages that the handler
    // has just seen.
    EXPECT_EQ((std::vector<std::string>{"register", "flush", "cancel"}), m_manager.Events());
    EXPECT_FALSE(t.IsRegistered());
    EXPECT_FALSE(t.PostToMainThread(3, 30));
    EXPECT_EQ(0u, m_manager.Pending());

    // A new start registers again.
    ASSERT_TRUE(t.Start());
    EXPECT_TRUE(t.IsRegistered());
    t.Stop(-1);
    // The second start and stop add another register, flush and cancel to the first three events.
    EXPECT_EQ(6u, m_manager.Events().size());
}

TEST_F(KvThreadMessages, WithoutRunOnStopPendingMessagesAreDropped)
{
    FnThread t(PostTwo, true);
    Record(t);
    t.SetRunMessagesOnStop(false);
    ASSERT_TRUE(t.Start());
    t.WaitForExit();
    t.Stop(-1);
    EXPECT_TRUE(Seen().empty());
    // There is no "flush" here: the cancel alone empties the queue, and the handler is never
    // called.
    EXPECT_EQ((std::vector<std::string>{"register", "cancel"}), m_manager.Events());
    EXPECT_EQ(0u, m_manager.Pending());
}

TEST_F(KvThreadMessages, PostFailsWithoutRegistrationOrManager)
{
    FnThread quiet(PostTwo, false);
    ASSERT_TRUE(quiet.Start());
    quiet.WaitForExit();
    EXPECT_EQ(0, quiet.GetResult());
    EXPECT_FALSE(quiet.IsRegistered());

    FnThread loud(PostTwo, true);
    ASSERT_TRUE(loud.Start());
    loud.WaitForExit();
    EXPECT_EQ(1, loud.GetResult());
    // The manager went away: nothing may reach it any more.
    KvSetMainThreadMessages(nullptr);
    EXPECT_FALSE(loud.PostToMainThread(5, 5));
    // The manager returns before the stop because the two messages posted by the body are still in
    // its queue, and Stop can clear them only through the manager.
    KvSetMainThreadMessages(&m_manager);
    loud.Stop(-1);
    EXPECT_EQ(0u, m_manager.Pending());
}

// A worker whose destructor leaves everything to the base.
class PlainThread : public KvThread
{
public:
    PlainThread() : KvThread(false, true) {}

protected:
    // No Stop stands in this class's destructor, so the test waits for the body to end before it
    // deletes the object.
    int Run() override { return PostToMainThread(1, 1) ? 1 : 0; }
};

TEST_F(KvThreadMessages, DestroyingAFinishedThreadCancelsItsMessages)
{
    PlainThread* t = new PlainThread;
    ASSERT_TRUE(t->Start());
    t->WaitForExit();
    EXPECT_EQ(1, t->GetResult());
    // The queued record holds a plain pointer to the thread, so it must be gone by the time the
    // object is freed.
    EXPECT_EQ(1u, m_manager.Pending());
    delete t;
    // Nothing is left for the pump to hand to the freed object.
    EXPECT_EQ(0u, m_manager.Pending());
    EXPECT_EQ("cancel", m_manager.Events().back());
}

// A body that ignores the stop flag: Stop gives up after its time-out and
// reports it, but the object must stay alive until the body has ended.
TEST_F(KvThreadMessages, ForgottenBodyKeepsTheObjectAliveUntilItEnds)
{
    // latePost starts as true, so that false at the end proves that the late post was tried and
    // refused.
    std::atomic<bool> started(false), release(false), ended(false), lateFlagSeen(false), latePost(true);
    FnThread* t = new FnThread(
        [&](FnThread& self) {
            started = true;
            while (!release.load())
                Sleep(1);
            // Touches the object after Stop has given up on it.
            lateFlagSeen = self.GetStopFlag();
            latePost = self.PostToMainThread(9, 9);
            self.SetResult(42);
            ended = true;
            return 5;
        },
        true);
    ASSERT_TRUE(t->Start());
    ASSERT_TRUE(WaitUntil([&] { return started.load(); }));

    testing::internal::CaptureStderr();
    // The body does not look at the stop flag, so these 30 milliseconds run out and Stop returns
    // while it is still running.
    t->Stop(30);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, err.find("Hard Killing Thread ")) << err;
    EXPECT_EQ('\n', err.empty() ? 0 : err.back());
    // After giving up, the object counts as not running although its body still is. IsRunning
    // alone is thus no proof that the body has ended.
    EXPECT_FALSE(t->IsRunning());
    EXPECT_FALSE(t->IsRegistered());
    EXPECT_FALSE(ended.load());

    // The release has to come from another thread, since the delete below blocks until the body
    // ends. The delay of 100 milliseconds lets the destructor begin its wait first.
    std::thread releaser([&] {
        Sleep(100);
        release = true;
    });
    delete t;
    releaser.join();

    EXPECT_TRUE(ended.load()) << "the destructor returned while the body still ran";
    EXPECT_TRUE(lateFlagSeen.load());
    // Stop had already removed the registration, so the late post was refused and left nothing in
    // the queue for the deleted thread.
    EXPECT_FALSE(latePost.load());
    EXPECT_EQ(0u, m_manager.Pending());
}

} // namespace
