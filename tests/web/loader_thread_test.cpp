// Loader threads: the end message to the owner, and stops that cancel a
// blocked transfer.
#include "web/CFileLoaderThread.h"

#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <unistd.h>

#include "LoaderTestSupport.h"

namespace {

using loadertest::Narrow;

// The main-thread queue of the test: posts wait until Pump delivers them.
class TestMessages : public IKvMainThreadMessages
{
public:
    bool RegisterCallback(KvThread*) override { return true; }
    // Runs on the posting thread and just stores the message; the callback is left to whichever
    // thread delivers it.
    bool PostThreadMessage(KvThread* thread, KvWParam wparam, KvLParam lparam) override
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_queue.push_back({thread, wparam, lparam});
        m_posted.notify_all();
        return true;
    }
    void FlushMessages(KvThread* thread) override { Deliver(thread); }
    void CancelMessages(KvThread* thread) override
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        // Erasing from a deque invalidates its iterators, so the loop goes on with the one that
        // erase returns.
        for (auto it = m_queue.begin(); it != m_queue.end();)
            it = it->thread == thread ? m_queue.erase(it) : it + 1;
    }
    // Waits (bounded) for a post, then delivers everything queued.
    bool WaitAndPump()
    {
        {
            std::unique_lock<std::mutex> hold(m_mutex);
            // The condition is tested before sleeping, so a post that came earlier is not missed.
            // The inner block ends before Deliver, which locks the same mutex and would hang if it
            // were still held.
            if (!m_posted.wait_for(hold, std::chrono::seconds(20), [this] { return !m_queue.empty(); }))
                return false;
        }
        Deliver(nullptr);
        return true;
    }
    void PumpNow() { Deliver(nullptr); }
    // Leaves the message in the queue, so a test can act between the post and its delivery.
    bool WaitForPost()
    {
        std::unique_lock<std::mutex> hold(m_mutex);
        return m_posted.wait_for(hold, std::chrono::seconds(20), [this] { return !m_queue.empty(); });
    }

private:
    struct Message
    {
        // Not owned: a message has to be delivered or cancelled before its thread object is
        // destroyed.
        KvThread* thread;
        KvWParam wparam;
        KvLParam lparam;
    };
    // A null pointer selects the messages of all threads. They are moved out under the lock and
    // called after it is released, so a callback may itself post, flush or cancel without a
    // deadlock.
    void Deliver(KvThread* only)
    {
        std::deque<Message> taken;
        {
            std::lock_guard<std::mutex> hold(m_mutex);
            for (auto it = m_queue.begin(); it != m_queue.end();)
            {
                if (!only || it->thread == only)
                {
                    taken.push_back(*it);
                    it = m_queue.erase(it);
                }
                else
                    ++it;
            }
        }
        for (const Message& m : taken)
            m.thread->MainThreadCallback(m.wparam, m.lparam);
    }
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<Message> m_queue;
};

class Owner : public IFileLoaderThreadOwner
{
public:
    void OnFileLoaderThreadDone(CFileLoaderThread* thread) override
    {
        ++calls;
        result = thread->GetResult();
    }
    int calls = 0;
    KvFilename result;
};

class LoaderThreads : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        readertest::UseBuiltReaderLibrary();
        KvSetMainThreadMessages(&s_messages);
        s_server = new readertest::TestServer;
        // The result is kept and asserted in SetUp, so each test fails clearly if the server did
        // not start.
        s_serverUp = s_server->Start();
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        KvSetMainThreadMessages(nullptr);
    }
    void SetUp() override
    {
        ASSERT_EQ(access((LoaderTestLibDir() + "libKvReader.so").c_str(), R_OK), 0) << "build KvReader first";
        ASSERT_TRUE(s_serverUp);
    }
    static KvFilename Url(const std::string& path) { return KvFilename(s_server->Url(path).c_str()); }

    static TestMessages s_messages;
    static readertest::TestServer* s_server;
    static bool s_serverUp;
};

TestMessages LoaderThreads::s_messages;
readertest::TestServer* LoaderThreads::s_server = nullptr;
bool LoaderThreads::s_serverUp = false;

}  // namespace

TEST_F(LoaderThreads, OwnerGetsTheTemporaryFile)
{
    Owner owner;
    // With true as the last argument the thread starts by itself; the blocked download below
    // passes false and calls Start.
    CFileLoaderThread thread(Url("/t?size=100000"), &owner, true);
    // The owner is called from inside this pump, on the test's own thread, so its plain fields
    // need no lock.
    ASSERT_TRUE(s_messages.WaitAndPump());
    ASSERT_EQ(owner.calls, 1);
    ASSERT_FALSE(owner.result.IsEmpty());
    const std::string path = Narrow(owner.result.GetPath());
    EXPECT_EQ(readertest::ReadFile(path), readertest::Pattern(100000));
    unlink(path.c_str());
}

TEST_F(LoaderThreads, FailedLoadStillReportsItsEnd)
{
    Owner owner;
    CFileLoaderThread thread(Url("/t?status=404"), &owner, true);
    ASSERT_TRUE(s_messages.WaitAndPump());
    EXPECT_EQ(owner.calls, 1);
    // The end message comes after a failure too; the empty name is what tells the owner that there
    // is no file.
    EXPECT_TRUE(owner.result.IsEmpty());
}

TEST_F(LoaderThreads, StoppedThreadDoesNotCallItsOwner)
{
    Owner owner;
    CFileLoaderThread thread(Url("/t?size=10"), &owner, true);
    // The end message must already be queued when Stop is called, or the test would not show that
    // a waiting message is kept from the owner.
    ASSERT_TRUE(s_messages.WaitForPost());
    thread.Stop();
    s_messages.PumpNow();
    EXPECT_EQ(owner.calls, 0);
}

TEST_F(LoaderThreads, DestroyingABlockedDownloadCancelsIt)
{
    Owner owner;
    auto* thread = new CFileLoaderThread(Url("/t?size=1000000&stallat=70000&stall=100"), &owner, false);
    // Wait until the transfer is under way, then destroy the thread.
    struct Started : IFileLoaderProgressCallback
    {
        bool IsCanceled() override { return false; }
        void OnProgress(float) override
        {
            // Progress may be reported many times, but a second set_value on the same promise
            // would throw, so the exchange lets the first report through alone.
            if (!flag.exchange(true))
                promise.set_value();
        }
        std::atomic<bool> flag{false};
        std::promise<void> promise;
    } started;
    // Set before Start, so the first progress report cannot be missed.
    thread->GetLoader().SetProgressCallback(&started);
    std::future<void> running = started.promise.get_future();
    ASSERT_TRUE(thread->Start());
    ASSERT_EQ(running.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // Deleted in another task, so that the wait below can put a time limit on the destructor.
    auto destroyed = std::async(std::launch::async, [thread] { delete thread; });
    // Well inside the stall of the server and the thread's own stop limit.
    ASSERT_EQ(destroyed.wait_for(std::chrono::seconds(8)), std::future_status::ready);
    EXPECT_EQ(owner.calls, 0);
}

TEST_F(LoaderThreads, StopBeforeTheLoadStartsFailsItAtOnce)
{
    struct Worker : CFileLoaderThreadBase
    {
        Worker() : CFileLoaderThreadBase(false, false) {}
        // Stops the thread while gate, url and loaded still exist. In the base destructor they
        // would already be gone although Run uses them.
        ~Worker() override { Stop(); }
        int Run() override
        {
            // Holds the thread here until the test has set the stop flag, so the load surely
            // begins after the stop.
            gate.get_future().wait();
            KvBuffer reply;
            loaded = m_loader.LoadToBuffer(url, reply);
            return 1;
        }
        std::promise<void> gate;
        KvFilename url;
        // Starts as true, so a false afterwards comes from a load that was tried and failed.
        std::atomic<bool> loaded{true};
    } worker;
    worker.url = Url("/t?size=100&delay=30000");
    ASSERT_TRUE(worker.Start());
    // The flag goes before the gate: the other way round the load could begin before the stop.
    worker.SetStopFlag(true);
    worker.gate.set_value();
    worker.WaitForExit();
    EXPECT_FALSE(worker.loaded.load());

    // A new start loads again.
    worker.gate = std::promise<void>();
    worker.url = Url("/t?size=100");
    // No line here clears the stop flag, so Start itself has to do it. The promise was renewed
    // above because a future can be taken from it just once.
    ASSERT_TRUE(worker.Start());
    worker.gate.set_value();
    worker.WaitForExit();
    EXPECT_TRUE(worker.loaded.load());
}
