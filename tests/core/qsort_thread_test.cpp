/*
 * Compares KvQSort with std::sort on many sizes and input shapes, and checks how it treats range
 * ends, its second thread and a comparer that contradicts itself. The sorter takes pointers to the
 * first and the last element and calls back into an IKvQSortCompare. Large ranges are shared with
 * a worker thread, so Compare can run on two threads at once and a comparer with changing state
 * has to guard it. One sorter object can serve many sorts in turn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/KvArray.h"
#include "core/KvQSort.h"
#include "core/KvString.h"

namespace {

// The result comes from two comparisons rather than a subtraction, which could overflow for random
// ints of opposite sign. calls is atomic because both threads may raise it.
struct IntAscending : IKvQSortCompare<int>
{
    std::atomic<long> calls{0};
    int Compare(const int* a, const int* b) override
    {
        calls.fetch_add(1, std::memory_order_relaxed);
        return (*a > *b) - (*a < *b);
    }
};

// The same kind, size and seed give the same data, so a failure can be repeated. The organ shape
// rises and then falls: for n = 6 it is 0, 1, 2, 3, 2, 1. A kind not listed leaves zeros.
std::vector<int> MakeInput(const std::string& kind, int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<int> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        if (kind == "random")
            v[size_t(i)] = int(rng());
        else if (kind == "few")
            v[size_t(i)] = int(rng() % 5);
        else if (kind == "sorted")
            v[size_t(i)] = i;
        else if (kind == "reversed")
            v[size_t(i)] = n - i;
        else if (kind == "equal")
            v[size_t(i)] = 42;
        else if (kind == "organ")
            v[size_t(i)] = i < n / 2 ? i : n - i;
    }
    return v;
}

}  // namespace

// Sizes below and above the insertion-sort limit and the thread limit.
TEST(QSort, SortsLikeTheStandardSort)
{
    const int sizes[] = {0, 1, 2, 3, 16, 17, 18, 100, 1000, KvQSort<int>::ThreadMinimum - 1,
                         KvQSort<int>::ThreadMinimum, 100000};
    const char* kinds[] = {"random", "few", "sorted", "reversed", "equal", "organ"};
    KvQSort<int> sorter;  // one object, reused for every sort
    for (int n : sizes)
    {
        for (const char* kind : kinds)
        {
            std::vector<int> v = MakeInput(kind, n, unsigned(n));
            std::vector<int> expected = v;
            std::sort(expected.begin(), expected.end());
            IntAscending cmp;
            // The last element is passed inclusively, so an empty vector has no valid range to
            // hand over and the call is left out.
            if (n > 0)
                sorter.Sort(&cmp, v.data(), v.data() + n - 1);
            ASSERT_EQ(v, expected) << kind << " " << n;
        }
    }
}

TEST(QSort, RangeEndsAreInclusiveAndOnlyTheRangeMoves)
{
    std::vector<int> v = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    IntAscending cmp;
    KvQSort<int> sorter;
    sorter.Sort(&cmp, &v[2], &v[6]);
    EXPECT_EQ(v, (std::vector<int>{9, 8, 3, 4, 5, 6, 7, 2, 1, 0}));
    sorter.Sort(&cmp, &v[3], &v[3]);  // one element
    // Without a comparer Sort leaves the array unchanged.
    sorter.Sort(nullptr, &v[0], &v[9]);
    EXPECT_EQ(v, (std::vector<int>{9, 8, 3, 4, 5, 6, 7, 2, 1, 0}));
    KvQSort<int>::SortSingle(&cmp, v.data(), int(v.size()));
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
}

namespace {

// Blocks the calling thread once the first split has been handed over, until
// another thread has compared too, so the test sees the worker take part.
struct ThreadRecordingCompare : IKvQSortCompare<int>
{
    // Taken at construction, so the object has to be made on the thread that calls Sort.
    std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable otherSeen;
    bool other = false;
    long callerCalls = 0;
    long waitAfter = 0;

    int Compare(const int* a, const int* b) override
    {
        if (std::this_thread::get_id() != caller)
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!other)
            {
                other = true;
                otherSeen.notify_all();
            }
        }
        else if (++callerCalls == waitAfter)
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The wait releases the mutex so the worker can set other, and the predicate covers a
            // worker that came first. After 10 seconds it gives up, so a sort without a worker
            // fails the test instead of hanging.
            otherSeen.wait_for(lock, std::chrono::seconds(10), [this] { return other; });
        }
        return (*a > *b) - (*a < *b);
    }
};

}  // namespace

TEST(QSort, LargeSortsShareTheWorkWithTheWorkerThread)
{
    const int n = 150000;
    std::vector<int> v = MakeInput("random", n, 99);
    std::vector<int> expected = v;
    std::sort(expected.begin(), expected.end());
    ThreadRecordingCompare cmp;
    // The first partition compares each element about once; then a side is
    // handed over and the caller waits until the worker has compared.
    cmp.waitAfter = 2L * n;
    KvQSort<int> sorter;
    sorter.Sort(&cmp, v.data(), v.data() + n - 1);
    EXPECT_TRUE(cmp.other) << "the worker thread never compared";
    EXPECT_EQ(v, expected);

    // The same object sorts again after its worker went idle.
    std::vector<int> again = MakeInput("few", n, 5);
    IntAscending plain;
    sorter.Sort(&plain, again.data(), again.data() + n - 1);
    EXPECT_TRUE(std::is_sorted(again.begin(), again.end()));
}

namespace {

struct NoCaseStrings : IKvQSortCompare<KvString>
{
    int Compare(const KvString* a, const KvString* b) override { return a->CompareNoCase(b->GetString()); }
};

// Answers at random: the order is then unspecified, but the sort must stay
// inside the range and keep every element.
struct Erratic : IKvQSortCompare<int>
{
    std::mutex mutex;
    std::mt19937 rng{1};
    int Compare(const int*, const int*) override
    {
        // Both threads draw from one generator, which has no locking of its own. The answer is -1,
        // 0 or 1.
        std::lock_guard<std::mutex> lock(mutex);
        return int(rng() % 3) - 1;
    }
};

}  // namespace

TEST(QSort, StringArraysSortOnTwoThreads)
{
    KvArray<KvString> names;
    std::mt19937 rng(3);
    const int n = 60000;
    std::vector<std::wstring> expected;
    for (int i = 0; i < n; ++i)
    {
        std::wstring s;
        for (int k = 0; k < 6; ++k)
            s += wchar_t((rng() % 2 ? L'a' : L'A') + rng() % 26);
        s += std::to_wstring(i);  // keeps names distinct, so the order is unique
        names.Add(KvString(s.c_str()));
        // Expected texts are lowered before sorting, which must give the same order as
        // CompareNoCase for these ASCII letters and digits. The sorted names keep their case and
        // are lowered only for the comparison below.
        for (wchar_t& c : s)
            c = wchar_t(towlower(wint_t(c)));
        expected.push_back(s);
    }
    std::sort(expected.begin(), expected.end());
    NoCaseStrings cmp;
    names.Sort(&cmp);
    ASSERT_EQ(names.GetCount(), n);
    for (int i = 0; i < n; ++i)
    {
        std::wstring got = names[i].GetString();
        for (wchar_t& c : got)
            c = wchar_t(towlower(wint_t(c)));
        ASSERT_EQ(got, expected[size_t(i)]) << i;
    }
}

TEST(QSort, InconsistentComparerKeepsEveryElement)
{
    for (int n : {17, 1000, 50000})
    {
        std::vector<int> v(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            v[size_t(i)] = i;
        Erratic cmp;
        KvQSort<int> sorter;
        sorter.Sort(&cmp, v.data(), v.data() + n - 1);
        // A proper sort afterwards turns this into a check of content: v has to be 0 to n - 1
        // again, so a lost or doubled element shows up at an index.
        std::sort(v.begin(), v.end());
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(v[size_t(i)], i) << n;
    }
}
