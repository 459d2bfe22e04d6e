// Named locks between threads of one process (run under ThreadSanitizer too).
#include "system/GlobalLockManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
// Both thread tests that contend for a lock use this one name, but each test has its own manager.
const wchar_t* const kName = L"Thread Lock";

// Bounded wait for a flag set by another thread.
bool WaitFor(const std::atomic<bool>& flag, int ms = 5000)
{
    // Each pass sleeps at least 1 ms, so the default gives the other thread about 5 seconds or
    // more. The load after the loop also catches a flag set during the last sleep.
    for (int i = 0; i < ms && !flag.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag.load();
}
} // namespace

TEST(LockThreadTest, SecondThreadWaitsUntilTheLastLevelIsReleased)
{
    GlobalLockManager manager;
    ASSERT_TRUE(manager.Lock(kName, -1, false));
    // The same thread locks again without blocking, which makes a second level. Two Unlock calls
    // are needed before another thread can get in.
    ASSERT_TRUE(manager.Lock(kName, -1, false));

    std::atomic<bool> started(false), got(false);
    std::thread other([&] {
        started = true;
        if (manager.Lock(kName, 10000, false))
        {
            got = true;
            manager.Unlock(kName);
        }
    });
    ASSERT_TRUE(WaitFor(started));
    EXPECT_TRUE(manager.Unlock(kName));
    // The started flag only shows that the thread runs. This pause gives it time to reach Lock,
    // where it would wrongly succeed if the first Unlock had freed the name.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got.load()); // one level is still held
    EXPECT_TRUE(manager.Unlock(kName));
    EXPECT_TRUE(WaitFor(got));
    other.join();
}

TEST(LockThreadTest, TimeOutAndForeignUnlockFail)
{
    GlobalLockManager manager;
    ASSERT_TRUE(manager.Lock(kName, -1, false));
    // The start values are the opposite of what is expected, so a thread that never wrote them
    // would fail the test.
    bool locked = true, unlocked = true;
    int depth = -1;
    std::thread other([&] {
        locked = manager.Lock(kName, 30, false);
        unlocked = manager.Unlock(kName); // not this thread's
        depth = manager.GetLockDepth(kName);
    });
    // The join orders the other thread's writes before the reads below, so plain variables are
    // enough here.
    other.join();
    EXPECT_FALSE(locked);
    EXPECT_FALSE(unlocked);
    // The depth is counted per thread: 0 for the thread that timed out, while the owner still sees
    // its own level as 1.
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(manager.GetLockDepth(kName), 1);
    EXPECT_TRUE(manager.Unlock(kName));
}

TEST(LockThreadTest, NamesAreIndependent)
{
    GlobalLockManager manager;
    ASSERT_TRUE(manager.Lock(L"first", -1, false));
    bool second = false;
    std::thread other([&] {
        second = manager.Lock(L"second", 0, false);
        if (second)
            manager.Unlock(L"second");
    });
    other.join();
    EXPECT_TRUE(second);
    EXPECT_TRUE(manager.Unlock(L"first"));
}

TEST(LockThreadTest, GivesMutualExclusion)
{
    GlobalLockManager manager;
    // An increment is a read, an add and a write. Without mutual exclusion two threads could read
    // the same value and the total would fall below 4 * 500 = 2000.
    long counter = 0; // guarded only by the named lock
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
            {
                if (manager.Lock(kName, -1, false))
                {
                    ++counter;
                    manager.Unlock(kName);
                }
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter, 2000);
}
