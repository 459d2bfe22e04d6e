// Recursive mutex, event and the interlocked counters across threads.
#include "core/KvThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(KvMutex, NestsOnItsOwnerAndCountsTheDepth)
{
    KvMutex m;
    EXPECT_EQ(0, m.GetDepth());
    EXPECT_FALSE(m.IsLockedByCurrentThread());
    m.Lock();
    EXPECT_TRUE(m.TryLock());
    {
        // The depth goes to 1 with Lock, 2 with TryLock and 3 here; the scoped lock takes back
        // only its own level when the block ends.
        KvMutexLock scoped(m);
        EXPECT_EQ(3, m.GetDepth());
        EXPECT_TRUE(pthread_equal(m.GetOwner(), GetCurrentThreadId()));
    }
    EXPECT_EQ(2, m.GetDepth());

    // Another thread can neither take it nor unlock it.
    bool otherTook = true, otherUnlocked = true;
    // Both flags start as true, so the false values below can only come from this thread; join has
    // to come before they are read.
    std::thread other([&] {
        otherTook = m.TryLock();
        otherUnlocked = m.Unlock();
    });
    other.join();
    EXPECT_FALSE(otherTook);
    EXPECT_FALSE(otherUnlocked);
    EXPECT_EQ(2, m.GetDepth());

    EXPECT_TRUE(m.Unlock());
    EXPECT_TRUE(m.Unlock());
    EXPECT_EQ(0, m.GetDepth());
    EXPECT_FALSE(m.IsLockedByCurrentThread());
    // Unlocking a free mutex changes nothing.
    EXPECT_FALSE(m.Unlock());
    EXPECT_EQ(0, m.GetDepth());

    // With the depth at zero another thread can take the mutex, and it has to release it itself,
    // since Unlock works for the owner alone.
    std::thread taker([&] {
        otherTook = m.TryLock();
        if (otherTook)
            m.Unlock();
    });
    taker.join();
    EXPECT_TRUE(otherTook);
}

TEST(KvMutex, ExcludesOtherThreads)
{
    KvMutex m;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                // counter is a plain int, so the mutex alone keeps increments from being lost: 4
                // threads times 5000 rounds make 20000.
                KvMutexLock outer(m);
                KvMutexLock inner(&m);
                ++counter;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(20000, counter);
    EXPECT_EQ(0, m.GetDepth());
}

TEST(KvEvent, AutoResetClearsOnWaitManualStaysSet)
{
    // The first argument selects auto reset, the second the initial state. Wait(0) only polls, and
    // IsSignalled looks without clearing, which is why the Wait after it still succeeds.
    KvEvent automatic(true, false);
    EXPECT_FALSE(automatic.Wait(0));
    EXPECT_FALSE(automatic.Wait(20));
    automatic.Set();
    EXPECT_TRUE(automatic.IsSignalled());
    EXPECT_TRUE(automatic.Wait(0));
    EXPECT_FALSE(automatic.IsSignalled());
    EXPECT_FALSE(automatic.Wait(0));

    KvEvent manual(false, true);
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(-1));
    EXPECT_TRUE(manual.IsSignalled());
    manual.Reset();
    EXPECT_FALSE(manual.Wait(0));
}

TEST(KvEvent, SetFromAnotherThreadWakesAWaiter)
{
    KvEvent event(true, false);
    // The pause usually lets the waiter get there first. If Set wins instead, the signal stays
    // until Wait takes it, so the result is the same.
    std::thread setter([&] {
        Sleep(20);
        event.Set();
    });
    EXPECT_TRUE(event.Wait(-1));
    setter.join();
    EXPECT_FALSE(event.IsSignalled());
}

TEST(Interlocked, GivesEveryCallerADistinctNewValue)
{
    int value = 0;
    std::vector<std::vector<int>> seen(4);
    std::vector<std::thread> threads;
    // Each thread appends to its own vector, so seen needs no lock. The set below drops repeats,
    // so 8000 values from 1 to 8000 mean that no two calls returned the same number.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i)
                seen[t].push_back(InterlockedIncrement(&value));
        });
    for (std::thread& t : threads)
        t.join();
    std::set<int> all;
    for (const std::vector<int>& s : seen)
        all.insert(s.begin(), s.end());
    EXPECT_EQ(8000u, all.size());
    EXPECT_EQ(1, *all.begin());
    EXPECT_EQ(8000, *all.rbegin());
    EXPECT_EQ(8000, __atomic_load_n(&value, __ATOMIC_SEQ_CST));

    EXPECT_EQ(7999, InterlockedDecrement(&value));
    int negative = 0;
    EXPECT_EQ(-1, InterlockedDecrement(&negative));
    EXPECT_EQ(0, InterlockedIncrement(&negative));
}

} // namespace
