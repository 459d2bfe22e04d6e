/*
 * Checks how the arrays and the owning pointer of KvArray.h grow, move, destroy and sort their
 * elements. Number arrays are compared by content and capacity with fixed tables. Tests on records
 * use a counting element type whose static counters the fixture sets to zero before each test;
 * afterwards it expects no live object. Inner scopes in those tests make the containers end early,
 * so that the counts can be read while the body still runs. The expected numbers build on one
 * another, so a step added in the middle of a test shifts the ones after it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/KvArray.h"

namespace {

// Counts live objects so tests see every construction matched by one
// destruction.
struct Tracked
{
    // live goes up and down with the objects, while destroyed only rises within a test, so a
    // deletion can be pinned to one step.
    static int live;
    static int destroyed;
    int value;
    std::string text;  // makes the record non-trivial
    Tracked() : value(0) { ++live; }
    explicit Tracked(int v) : value(v), text(std::to_string(v)) { ++live; }
    Tracked(const Tracked& o) : value(o.value), text(o.text) { ++live; }
    // A moved-from object still gets its own destructor call, so a move counts as one more live
    // object. The assignments count nothing, because no object begins or ends there.
    Tracked(Tracked&& o) noexcept : value(o.value), text(std::move(o.text)) { ++live; }
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&&) = default;
    virtual ~Tracked()
    {
        --live;
        ++destroyed;
    }
};
int Tracked::live = 0;
int Tracked::destroyed = 0;

struct DerivedTracked : Tracked
{
    static int derivedDestroyed;
    explicit DerivedTracked(int v) : Tracked(v) {}
    // Deleting a DerivedTracked raises both counters, this one and then destroyed in the base
    // destructor.
    ~DerivedTracked() override { ++derivedDestroyed; }
};
int DerivedTracked::derivedDestroyed = 0;

class ArrayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Tracked::live = 0;
        Tracked::destroyed = 0;
        DerivedTracked::derivedDestroyed = 0;
    }
    void TearDown() override { EXPECT_EQ(Tracked::live, 0) << "an element leaked or was destroyed twice"; }
};

std::vector<int> Values(const KvNumberArray<int>& a)
{
    return std::vector<int>(a.GetData(), a.GetData() + a.GetCount());
}

}  // namespace

TEST(ArrayGrowth, AutomaticCapacityAfterAppends)
{
    struct Case
    {
        int count;
        int capacity;
    };
    // Capacity goes 4, 64, 256 and then times 4 up to 65536, after which it rises by 65536 at a
    // time: 131073 elements get 196608.
    const Case cases[] = {{1, 4},        {4, 4},         {5, 64},        {64, 64},       {65, 256},
                          {256, 256},    {257, 1024},    {1024, 1024},   {1025, 4096},   {4096, 4096},
                          {4097, 16384}, {16384, 16384}, {16385, 65536}, {65536, 65536}, {65537, 131072},
                          {70000, 131072}, {131072, 131072}, {131073, 196608}};
    KvNumberArray<int> a;
    EXPECT_EQ(a.GetGrowBy(), -1);
    EXPECT_EQ(a.GetCapacity(), 0);
    int n = 0;
    for (const Case& c : cases)
    {
        // n carries over from row to row, so one array grows through the whole table and the rows
        // must stay in rising order. Add returns the index of the new element, which is the old
        // count.
        for (; n < c.count; ++n)
            ASSERT_EQ(a.Add(n), n);
        EXPECT_EQ(a.GetCapacity(), c.capacity) << "after " << c.count << " appends";
    }
    for (int i = 0; i < a.GetCount(); ++i)
        ASSERT_EQ(a[i], i);
}

TEST(ArrayGrowth, CapacityRule)
{
    struct Case
    {
        int64_t wanted, capacity;
        int growBy;
        int64_t expected;
    };
    // Past 65536 the step is added to the present capacity and not rounded to a multiple: 70000 +
    // 65536 = 135536.
    const Case cases[] = {
        {1, 0, -1, 4},
        {3, 0, 0, 4},                 // 0 counts as automatic
        {100, 64, -1, 256},
        {65537, 65536, -1, 131072},
        {70000, 70000, -1, 70000},    // enough room: unchanged
        {70001, 70000, -1, 135536},   // 65536 more at a time
        {5, 4, 10, 14},               // explicit step
        {30, 4, 10, 30},              // step too small: exactly the need
        {INT_MAX, 0, -1, INT_MAX},    // rounding never passes the count limit
        {int64_t(INT_MAX) + 1, 0, -1, -1},
        {-1, 0, -1, -1},
    };
    // The last argument acts as the element size in bytes. With 4, INT_MAX elements are accepted;
    // with 1 MiB the same count is refused.
    for (const Case& c : cases)
        EXPECT_EQ(KvArrayGrowCapacity(c.wanted, c.capacity, c.growBy, 4), c.expected)
            << c.wanted << " from " << c.capacity << " by " << c.growBy;
    // A size whose bytes are absurd is refused, not wrapped.
    EXPECT_EQ(KvArrayGrowCapacity(INT_MAX, 0, -1, size_t(1) << 20), -1);
}

TEST(ArrayGrowth, ExplicitGrowBy)
{
    KvNumberArray<int> a(10);
    a.Add(1);
    EXPECT_EQ(a.GetCapacity(), 10);
    // One element is already in, so these ten make eleven. That is one more than the first step of
    // 10 holds, and a second step gives 20.
    for (int i = 0; i < 10; ++i)
        a.Add(i);
    EXPECT_EQ(a.GetCapacity(), 20);
}

TEST(ArrayGrowth, AbsurdSizesAreRefused)
{
    KvNumberArray<int> a;
    for (int i = 0; i < 10; ++i)
        a.Add(i);
    // count + INT_MAX would wrap a 32-bit count.
    EXPECT_FALSE(a.InsertAt(5, 7, INT_MAX));
    EXPECT_FALSE(a.SetSize(-1));
    EXPECT_EQ(a.GetCount(), 10);
    EXPECT_EQ(Values(a), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // With elements of 1 MiB, INT_MAX of them would take about 2 PiB. The refusal must come before
    // any count or capacity changes.
    struct Huge
    {
        char bytes[1 << 20];
    };
    KvArray<Huge> big;
    EXPECT_FALSE(big.SetSize(INT_MAX));
    EXPECT_EQ(big.GetCount(), 0);
    EXPECT_EQ(big.GetCapacity(), 0);
}

TEST(NumberArray, InsertAndRemoveMoveElementsAndClearTheTail)
{
    KvNumberArray<int> a;
    for (int i = 1; i <= 6; ++i)
        a.Add(i * 10);
    // Each insert works on the result of the one before: 99 lands behind 10 and 20, then 1 goes to
    // the front and 2 to the end, and the two 7s follow that 1. This makes eleven elements.
    EXPECT_TRUE(a.InsertAt(2, 99));
    EXPECT_TRUE(a.InsertAt(-5, 1));    // clamped to the front
    EXPECT_TRUE(a.InsertAt(1000, 2));  // clamped to the end
    EXPECT_TRUE(a.InsertAt(1, 7, 2));
    EXPECT_EQ(Values(a), (std::vector<int>{1, 7, 7, 10, 20, 99, 30, 40, 50, 60, 2}));

    int capacity = a.GetCapacity();
    a.RemoveAt(1, 2);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 10, 20, 99, 30, 40, 50, 60, 2}));
    // The freed cells behind the new count are zero.
    EXPECT_EQ(a.GetData()[9], 0);
    EXPECT_EQ(a.GetData()[10], 0);
    EXPECT_EQ(a.GetCapacity(), capacity);

    a.RemoveAt(6, 100);  // clamped to the count
    EXPECT_EQ(Values(a), (std::vector<int>{1, 10, 20, 99, 30, 40}));
    EXPECT_EQ(a.GetData()[6], 0);
    // The count is 6 now, so index 6 lies just past the end. Bad indexes and counts of zero or
    // less must change nothing.
    for (auto bad : {std::pair<int, int>{-1, 1}, {6, 1}, {2, 0}, {2, -3}})
        a.RemoveAt(bad.first, bad.second);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 10, 20, 99, 30, 40}));

    // Shrinking clears the dropped cells, so growing back to 5 must not bring the old 99 and 30 to
    // light again.
    EXPECT_TRUE(a.SetSize(3));
    EXPECT_EQ(a.GetData()[3], 0);
    EXPECT_TRUE(a.SetSize(5));  // new elements are zero
    EXPECT_EQ(Values(a), (std::vector<int>{1, 10, 20, 0, 0}));

    a.RemoveAll(false);
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetCapacity(), capacity);
    a.RemoveAll(true);
    EXPECT_EQ(a.GetCapacity(), 0);
    EXPECT_EQ(a.GetData(), nullptr);
}

TEST_F(ArrayTest, RecordsAreConstructedAndDestroyedOnce)
{
    {
        KvArray<Tracked> a;
        for (int i = 0; i < 100; ++i)
            a.Add(Tracked(i));
        EXPECT_EQ(Tracked::live, 100);
        // 100 + 3 - 20 leaves 83 elements. The three copies of -1 go in at 50 and slide down to
        // 30..32 when twenty elements before them are removed; old 30 is then at 10 and old 50 at
        // 33.
        a.InsertAt(50, Tracked(-1), 3);
        a.RemoveAt(10, 20);
        EXPECT_EQ(Tracked::live, 83);
        ASSERT_EQ(a.GetCount(), 83);
        EXPECT_EQ(a[0].value, 0);
        EXPECT_EQ(a[10].value, 30);
        EXPECT_EQ(a[30].value, -1);
        EXPECT_EQ(a[32].text, "-1");
        EXPECT_EQ(a[33].value, 50);
        EXPECT_EQ(a[82].text, "99");

        // The copy constructs 83 elements of its own. Once it is cut to 10 and a is emptied, just
        // those 10 are alive.
        KvArray<Tracked> copy(a);
        EXPECT_EQ(Tracked::live, 166);
        copy.SetSize(10);
        copy = copy;  // self-copy keeps the elements
        EXPECT_EQ(copy.GetCount(), 10);
        EXPECT_EQ(copy[9].value, 9);
        a.FreeExtra();
        EXPECT_EQ(a.GetCapacity(), 83);
        a.RemoveAll(false);
        EXPECT_EQ(Tracked::live, 10);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST_F(ArrayTest, AddAndInsertOfAnOwnElementSurviveGrowth)
{
    // Long texts live on the heap, so a dangling reference is seen.
    KvArray<std::string> a;
    for (const char* s : {"alpha.................", "beta..................", "gamma.................",
                          "delta................."})
        a.Add(s);
    ASSERT_EQ(a.GetCount(), a.GetCapacity());  // the next Add moves the storage
    a.Add(a[1]);
    // The array is now alpha, beta, gamma, delta, beta, so a[2] is gamma. Inserting at the front
    // shifts the very element the argument refers to, and both copies must still read gamma.
    a.InsertAt(0, a[2], 2);
    ASSERT_EQ(a.GetCount(), 7);
    const char* expected[] = {"gamma", "gamma", "alpha", "beta", "gamma", "delta", "beta"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(a[i].substr(0, a[i].find('.')), expected[i]) << i;
}

TEST_F(ArrayTest, OwnedArrayDeletesWhatItRemoves)
{
    {
        KvOwnedPtrArray<Tracked> a;
        EXPECT_TRUE(a.IsOwned());
        for (int i = 0; i < 6; ++i)
            a.Add(new DerivedTracked(i));
        a.RemoveAt(1, 2);
        EXPECT_EQ(Tracked::destroyed, 2);
        EXPECT_EQ(DerivedTracked::derivedDestroyed, 2);  // through the virtual destructor
        EXPECT_EQ(a[1]->value, 3);

        a.SetAt(0, new Tracked(10));  // replacing deletes the old element
        EXPECT_EQ(Tracked::destroyed, 3);
        a.SetAt(0, a[0]);  // storing the same pointer must not delete it
        EXPECT_EQ(Tracked::destroyed, 3);
        EXPECT_EQ(a[0]->value, 10);

        // Detach passes ownership to the caller: the array shrinks from 4 to 3 without deleting,
        // so the test deletes the element itself.
        Tracked* taken = a.Detach(1);
        EXPECT_EQ(Tracked::destroyed, 3);
        EXPECT_EQ(a.GetCount(), 3);
        delete taken;

        // With ownership off, RemoveAt only forgets the pointer, so kept stays valid and is
        // deleted by hand. Ownership is then switched on again so that the last two elements go
        // with the array.
        a.SetOwned(false);
        Tracked* kept = a[0];
        a.RemoveAt(0);
        EXPECT_EQ(Tracked::live, 3);
        delete kept;
        a.SetOwned(true);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST_F(ArrayTest, PointerArrayOwnsNothing)
{
    Tracked objects[3];
    {
        KvPointerArray<Tracked> a;
        for (Tracked& t : objects)
            a.Add(&t);
        a.RemoveAt(0, 10);
        EXPECT_EQ(a.GetCount(), 0);
        // One pointer is left in on purpose, so the array's destructor is tested as well as
        // RemoveAt.
        a.Add(&objects[1]);
    }
    EXPECT_EQ(Tracked::live, 3);
    EXPECT_EQ(Tracked::destroyed, 0);
}

TEST_F(ArrayTest, OwnedPtrFlags)
{
    {
        KvOwnedPtr<Tracked> p;
        EXPECT_EQ(p.Get(), nullptr);
        EXPECT_EQ(p.GetFlags(), 1u);  // empty, owned
    }
    {
        KvOwnedPtr<Tracked> p(new DerivedTracked(1));
        p.Reset();
        EXPECT_EQ(Tracked::destroyed, 1);
        EXPECT_EQ(DerivedTracked::derivedDestroyed, 1);
        EXPECT_EQ(p.Get(), nullptr);
    }
    Tracked outside(5);
    {
        KvOwnedPtr<Tracked> p(&outside, 0);  // not owned: never deleted
        p.Reset();
        p.Set(&outside, 0);
    }
    EXPECT_EQ(outside.value, 5);
    EXPECT_EQ(Tracked::destroyed, 1);
    {
        KvOwnedPtr<Tracked> p;
        ASSERT_NE(p.AllocArray(4), nullptr);
        // 3 is the 1 of an owned pointer plus 2, which comes with the array. Its four elements and
        // outside make 5 live objects; deleting them later raises destroyed from 1 to 5.
        EXPECT_EQ(p.GetFlags(), 3u);
        EXPECT_EQ(Tracked::live, 5);
        p.Set(new Tracked(2));  // replacing deletes the whole array
        EXPECT_EQ(Tracked::destroyed, 5);
        p.Set(p.Get());  // the same object is kept
        EXPECT_EQ(p->value, 2);
        KvOwnedPtr<Tracked> q(std::move(p));
        EXPECT_EQ(p.Get(), nullptr);
        EXPECT_EQ(q->value, 2);
        Tracked* raw = q.Detach();
        EXPECT_EQ(Tracked::destroyed, 5);
        delete raw;
    }
    EXPECT_EQ(Tracked::live, 1);  // outside
}

namespace {
struct DescendingInt : IKvQSortCompare<int>
{
    // A positive result puts a behind b, so larger values come first. The difference must fit an
    // int, as it does for the small values used here.
    int Compare(const int* a, const int* b) override { return *b - *a; }
};
}  // namespace

TEST(ArraySort, SortEntryUsesTheComparer)
{
    KvNumberArray<int> a;
    for (int v : {5, 3, 9, 1, 7, 3})
        a.Add(v);
    DescendingInt cmp;
    a.Sort(&cmp);
    EXPECT_EQ(Values(a), (std::vector<int>{9, 7, 5, 3, 3, 1}));
}

#ifndef NDEBUG
// Index 1 equals the count and is the first one out of range. EXPECT_DEATH runs the access in a
// child process, so the abort does not end the test program.
TEST(ArrayDeathTest, IndexOutsideTheCountAsserts)
{
    KvNumberArray<int> a;
    a.Add(1);
    EXPECT_DEATH((void)a[1], "");
    EXPECT_DEATH((void)a[-1], "");
}
#endif
