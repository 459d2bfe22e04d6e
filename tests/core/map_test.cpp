/*
 * Exercises the hash map family from the inside out: the bucket arithmetic and chaining of KvMap,
 * the string maps and unique lists that add case folding, and the block pool for small nodes. Maps
 * are filled and then read back by lookup and by iteration, so both the hashing and the links
 * between nodes are covered. The string fixture works on shared process state, as it sets the
 * locale and then builds the global character table. Ownership is judged by a static count of
 * living objects.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <cwctype>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "core/KvMap.h"
#include "core/KvString.h"
#include "core/KvStringGlobals.h"

namespace {

typedef KvMap<int, int, int, int, true> IntMap;

// Collects the keys in the map's own iteration order. A null position ends the walk, and an empty
// map starts with one, which gives an empty vector.
std::vector<int> KeysInOrder(const IntMap& m)
{
    std::vector<int> keys;
    for (KvPosition pos = m.GetStartPosition(); pos; pos = m.GetNextPosition(pos))
        keys.push_back(IntMap::GetKeyAt(pos));
    return keys;
}

// Counts its living instances. Make objects through the int constructor only: the implicit copy
// constructor does not raise the count, though the destructor lowers it for a copy too.
struct Counted
{
    static int live;
    int value;
    explicit Counted(int v) : value(v) { ++live; }
    virtual ~Counted() { --live; }
};
int Counted::live = 0;

enum PD_FEATURES
{
    FeatureA = 3,
    FeatureB = 10
};

}  // namespace

TEST(MapBase, BucketCountsArePowersOfTwoMinusOne)
{
    // Each request goes up to the next value of the form 2^k - 1, with 7 as the least: 7 stays 7,
    // while 8 no longer fits and gives 15.
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 7},   {1, 7},    {7, 7},     {8, 15},
                                                   {15, 15}, {16, 31},  {100, 127}, {1000, 1023}};
    for (auto c : cases)
        EXPECT_EQ(KvMapBase::RoundBucketCount(c.first), c.second) << c.first;
    IntMap byDefault;
    EXPECT_EQ(byDefault.GetBucketCount(), 7u);
    IntMap sized(50);
    EXPECT_EQ(sized.GetBucketCount(), 63u);
}

TEST(MapBase, RehashWhenTheCountWouldExceedTwiceTheBucketsPlusTwo)
{
    IntMap m;
    // (count after the insert, bucket count after it)
    const std::pair<int, uint32_t> points[] = {{16, 7},  {17, 15}, {32, 15},  {33, 31},
                                               {64, 31}, {65, 63}, {128, 63}, {129, 127}};
    // n runs on across the points, so one map grows through all of them. With 7 buckets the limit
    // is 2 * 7 + 2 = 16 entries, so the 17th insert moves it to 15, whose limit is 32.
    int n = 0;
    for (auto p : points)
    {
        for (; n < p.first; ++n)
            ASSERT_TRUE(m.SetAt(n * 7, n));
        EXPECT_EQ(m.GetBucketCount(), p.second) << "count " << p.first;
    }
    for (int i = 0; i < n; ++i)
        ASSERT_NE(m.Find(i * 7), nullptr);

    KvMap<int, int, int, int, false> fixed;  // growth switched off
    for (int i = 0; i < 100; ++i)
        fixed.SetAt(i, i);
    EXPECT_EQ(fixed.GetBucketCount(), 7u);
    EXPECT_EQ(fixed.GetCount(), 100);
}

TEST(MapBase, IterationWalksBucketsInOrderAndChainsFromTheHead)
{
    // Six entries stay below the first growth at 17, so the order depends on 7 buckets alone. New
    // nodes go to the end of their chain: 13, 6 and 20 come out of bucket 6 as they went in.
    IntMap m;
    // Integer keys hash to themselves; 7 buckets: 13, 6, 20 -> 6; 1 -> 1; 7, 0 -> 0.
    for (int k : {13, 6, 20, 1, 7, 0})
        m.SetAt(k, k * 2);
    EXPECT_EQ(KeysInOrder(m), (std::vector<int>{7, 0, 1, 13, 6, 20}));

    // A negative key hashes to its 32-bit pattern.
    m.SetAt(-1, 5);  // 0xffffffff % 7 == 3
    EXPECT_EQ(KeysInOrder(m), (std::vector<int>{7, 0, 1, -1, 13, 6, 20}));

    KvPosition pos = m.GetStartPosition();
    int key = 0, value = 0;
    m.GetNextAssoc(pos, key, value);
    EXPECT_EQ(key, 7);
    EXPECT_EQ(value, 14);

    // After rehashes every entry is visited once, buckets ascending.
    std::mt19937 rng(7);
    std::set<int> keys = {13, 6, 20, 1, 7, 0, -1};
    // The set drops a repeated random key just as SetAt replaces it, so both sides end with 500
    // keys. By the growth rule that takes 255 buckets, as the limit of 2 * 255 + 2 = 512 is not
    // exceeded.
    while (keys.size() < 500)
    {
        int k = int(rng() % 100000);
        keys.insert(k);
        m.SetAt(k, k);
    }
    std::vector<int> seen = KeysInOrder(m);
    ASSERT_EQ(seen.size(), keys.size());
    EXPECT_EQ(std::set<int>(seen.begin(), seen.end()), keys);
    uint32_t buckets = m.GetBucketCount();
    for (size_t i = 1; i < seen.size(); ++i)
        ASSERT_LE(uint32_t(seen[i - 1]) % buckets, uint32_t(seen[i]) % buckets);

    EXPECT_EQ(KeysInOrder(IntMap()), std::vector<int>());
}

TEST(MapBase, FindAddSetRemove)
{
    KvMap<PD_FEATURES, PD_FEATURES, bool, bool, true> features;
    bool added = false;
    bool* flag = features.FindOrAdd(FeatureA, &added);
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(added);
    EXPECT_FALSE(*flag);  // a new node has the default value
    *flag = true;
    // The same address shows that the existing node was returned. The call also has to write added
    // back to false, since it still holds true from before.
    EXPECT_EQ(features.FindOrAdd(FeatureA, &added), flag);
    EXPECT_FALSE(added);
    bool value = false;
    EXPECT_TRUE(features.Lookup(FeatureA, value));
    EXPECT_TRUE(value);
    EXPECT_FALSE(features.Lookup(FeatureB, value));
    EXPECT_EQ(features.Find(FeatureB), nullptr);

    IntMap m;
    EXPECT_TRUE(m.SetAt(1, 10));
    EXPECT_TRUE(m.SetAt(1, 11));           // replaces
    EXPECT_FALSE(m.SetAt(1, 12, false));   // keeps the old value
    EXPECT_EQ(*m.Find(1), 11);
    EXPECT_EQ(m.GetCount(), 1);
    for (int k : {8, 15, 22})  // one chain with 1
        m.SetAt(k, k);
    EXPECT_TRUE(m.RemoveKey(15));  // from the middle of the chain
    EXPECT_FALSE(m.RemoveKey(15));
    // 99 % 7 is 1 as well, so this search runs through the whole chain before it fails.
    EXPECT_FALSE(m.RemoveKey(99));
    EXPECT_EQ(KeysInOrder(m), (std::vector<int>{1, 8, 22}));
    m.RemoveAll();
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_EQ(m.GetStartPosition(), nullptr);
    EXPECT_FALSE(m.RemoveKey(1));
    m.SetAt(3, 3);
    EXPECT_EQ(m.GetCount(), 1);
}

// Case folding of characters above ASCII comes from the locale's wide map,
// which the C locale lacks; these tests use the UTF-8 locale.
class StringMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::setlocale(LC_ALL, "C.UTF-8") || towlower(0xC4) != 0xE4)
            GTEST_SKIP() << "no UTF-8 locale";
        // The table has to be built after setlocale, because it takes its classes and lower-case
        // forms from the locale then in force. It belongs to the one global instance, so it also
        // replaces what an earlier test built.
        KvStringGlobals::GetInstance()->BuildCharacterTable(false);
    }
};

TEST_F(StringMapTest, FoldedKeysMatchIgnoringCaseExactKeysDoNot)
{
    struct Case
    {
        const wchar_t* stored;
        const wchar_t* lookup;
        bool folded;
    };
    // A null lookup has to find the entry stored under the empty text in the folded map. The last
    // row differs in one letter that folding must keep apart.
    const Case cases[] = {
        {L"Name", L"name", true},     {L"NAME", L"nAmE", true},   {L"\u00c4rger", L"\u00e4RGER", true},
        {L"\u03a9", L"\u03c9", true},  // above the 256-entry table
        {L"Name", L"Names", false},   {L"Name", L"", false},      {L"", nullptr, true},
        {L"a\u00c4", L"a\u00c5", false},
    };
    for (const Case& c : cases)
    {
        KvStringMap<KvString, false, int, int, true> folded;
        KvStringMap<KvString, true, int, int, true> exact;
        folded.SetAt(c.stored, 1);
        exact.SetAt(c.stored, 1);
        bool same = WideStringEqual(c.stored, c.lookup);
        EXPECT_EQ(folded.Find(c.lookup) != nullptr, c.folded) << c.stored;
        EXPECT_EQ(exact.Find(c.lookup) != nullptr, same) << c.stored;
        // The map folds exactly as the strings compare.
        EXPECT_EQ(c.folded, KvString(c.stored).CompareNoCase(c.lookup) == 0) << c.stored;
    }
}

TEST_F(StringMapTest, HashIsOverLoweredCharactersAndKeyKeepsItsFirstCase)
{
    // Each step multiplies by 65599 and adds the next character, in 32 bits that wrap: the full
    // value for abc, 417419622498, leaves 0x3025F862.
    uint32_t abc = (uint32_t('a') * 65599u + uint32_t('b')) * 65599u + uint32_t('c');
    EXPECT_EQ(KvStringKeyTraits<false>::Hash(L"AbC"), abc);
    EXPECT_EQ(KvStringKeyTraits<true>::Hash(L"abc"), abc);
    EXPECT_NE(KvStringKeyTraits<true>::Hash(L"AbC"), abc);
    EXPECT_EQ(KvStringKeyTraits<false>::Hash(L"\u00c4"), KvStringKeyTraits<true>::Hash(L"\u00e4"));
    EXPECT_EQ(KvStringKeyTraits<false>::Hash(nullptr), 0u);

    KvStringMap<KvString, false, KvString, const KvString&, true> m;
    m.SetAt(L"Content-Type", KvString(L"a"));
    m.SetAt(L"content-type", KvString(L"b"));
    EXPECT_EQ(m.GetCount(), 1);
    KvPosition pos = m.GetStartPosition();
    EXPECT_STREQ(m.GetKeyAt(pos).GetString(), L"Content-Type");
    EXPECT_STREQ(m.GetValueAt(pos).GetString(), L"b");

    KvNoCaseStringMap<unsigned int, unsigned int> codes;
    codes.SetAt(L"Title", 1u);
    codes.SetAt(L"TITLE", 2u);
    unsigned int code = 0;
    EXPECT_TRUE(codes.Lookup(L"title", code));
    EXPECT_EQ(code, 2u);

    KvStringUniqueList<false> names;
    EXPECT_TRUE(names.Add(L"\u00c4"));
    EXPECT_FALSE(names.Add(L"\u00e4"));
    EXPECT_TRUE(names.Contains(L"\u00c4"));
    KvStringUniqueList<true> exactNames;
    EXPECT_TRUE(exactNames.Add(L"\u00c4"));
    EXPECT_TRUE(exactNames.Add(L"\u00e4"));
    EXPECT_EQ(exactNames.GetCount(), 2);
}

TEST(OwnedMap, ReplacingRemovingAndDestroyingDeleteTheValues)
{
    Counted::live = 0;
    {
        KvOwnedPtrMap<int, int, Counted, true> m;
        m.SetAt(1, new Counted(1));
        m.SetAt(2, new Counted(2));
        m.SetAt(1, new Counted(3));  // the old value of key 1 is deleted
        EXPECT_EQ(Counted::live, 2);
        EXPECT_EQ(m.Lookup(1)->value, 3);
        // Storing the pointer already held must not delete it first, or the entry would point to a
        // destroyed object; the value is read again to show that it lives.
        m.SetAt(1, m.Lookup(1));  // the same object is kept
        EXPECT_EQ(Counted::live, 2);
        EXPECT_EQ(m.Lookup(1)->value, 3);
        EXPECT_TRUE(m.RemoveKey(2));
        EXPECT_EQ(Counted::live, 1);
        // Detach takes the entry out without deleting its object, so from here the test owns it
        // and must delete it to bring the count back to zero.
        Counted* taken = m.Detach(1);
        EXPECT_EQ(Counted::live, 1);
        EXPECT_EQ(m.GetCount(), 0);
        delete taken;
        for (int i = 0; i < 50; ++i)
            m.SetAt(i, new Counted(i));
    }
    EXPECT_EQ(Counted::live, 0);

    {
        KvStringToOwnedPtrMap<KvString, false, Counted> named;
        named.SetAt(L"One", new Counted(1));
        named.SetAt(L"ONE", new Counted(2));
        EXPECT_EQ(Counted::live, 1);
        EXPECT_EQ(named.Lookup(L"one")->value, 2);
        named.SetNodePool(true, 4096);  // empties the map
        EXPECT_EQ(Counted::live, 0);
        named.SetAt(L"two", new Counted(2));
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST(MapBase, NodePoolHoldsManyNodesAndReusesFreedOnes)
{
    KvStringMap<KvString, false, int, int, true> m;
    m.SetAt(L"gone", 1);
    m.SetNodePool(true, 4096);
    EXPECT_TRUE(m.HasNodePool());
    EXPECT_TRUE(m.IsEmpty());
    std::vector<KvString> names;
    for (int i = 0; i < 3000; ++i)
    {
        // buf is overwritten on each round, so the map has to keep its own copy of the text for
        // the lookups below to succeed.
        wchar_t buf[32];
        swprintf(buf, 32, L"Key%d", i);
        names.push_back(KvString(buf));
        ASSERT_TRUE(m.SetAt(buf, i));
    }
    for (int i = 0; i < 3000; i += 2)
        ASSERT_TRUE(m.RemoveKey(names[i]));
    for (int i = 0; i < 3000; i += 2)
        ASSERT_TRUE(m.SetAt(names[i], -i));
    EXPECT_EQ(m.GetCount(), 3000);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(*m.Find(names[i]), (i % 2) ? i : -i) << i;
    m.SetNodePool(false);
    EXPECT_TRUE(m.IsEmpty());
    m.SetAt(L"heap", 1);
    EXPECT_EQ(*m.Find(L"HEAP"), 1);
}

TEST(BlockDataContainer, CarvesAlignedDistinctNodesAndRetiresFullBlocks)
{
    CBlockDataContainer pool(4096, 136);
    std::vector<std::pair<unsigned char*, size_t>> nodes;
    const size_t sizes[] = {24, 40, 100, 8};
    for (int i = 0; i < 400; ++i)
    {
        size_t n = sizes[i % 4];
        unsigned char* p = static_cast<unsigned char*>(pool.Allocate(n));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        std::memset(p, i & 0xff, n);
        nodes.push_back({p, n});
    }
    // Every node still holds its own pattern: none overlaps another.
    for (size_t i = 0; i < nodes.size(); ++i)
        for (size_t b = 0; b < nodes[i].second; ++b)
            ASSERT_EQ(nodes[i].first[b], i & 0xff);
    // 400 nodes of 48 bytes on average in blocks of about 4 KB.
    EXPECT_GE(pool.GetBlockCount(), 4);
    // Four sizes add up to 172 bytes, so 400 requests ask for 17200, just over four blocks of 4096
    // before padding. The upper limit leaves room for alignment and unused block ends.
    EXPECT_LE(pool.GetBlockCount(), 7);

    // Node 5 has 40 bytes. Free takes the size along with the pointer, and the next request of
    // that size gets the same address back.
    pool.Free(nodes[5].first, nodes[5].second);
    EXPECT_EQ(pool.Allocate(nodes[5].second), nodes[5].first);

    void* large = pool.Allocate(10000);  // larger than a block
    ASSERT_NE(large, nullptr);
    std::memset(large, 0, 10000);
    EXPECT_EQ(pool.Allocate(0), nullptr);

    // RemoveAll gives up all blocks, so the pointers in nodes must not be read after it; the pool
    // itself can be used again.
    pool.RemoveAll();
    EXPECT_EQ(pool.GetBlockCount(), 0);
    EXPECT_NE(pool.Allocate(16), nullptr);
}

TEST(StringHashKey, SixtyFourBitTextKeys)
{
    // The 64-bit key of "abc" is 0x613025F862; its bucket uses the low word.
    KvStringHashBase<true> abc(L"abc");
    // (97 * 65599 + 98) * 65599 + 99 is 417419622498, which does not fit 32 bits; GetHash returns
    // its low word alone.
    EXPECT_EQ(abc.GetHash64(), 417419622498ull);
    EXPECT_EQ(abc.GetHash(), 0x3025F862u);
    EXPECT_EQ(KvStringHashBase<false>(L"ABC").GetHash64(), 417419622498ull);
    EXPECT_EQ(KvStringHashBase<true>(L"").GetHash64(), 0u);

    KvMap<KvStringHashBase<false>, KvStringHashBase<false>, KvString, const KvString&, true> phrases;
    phrases.SetAt(KvStringHashBase<false>(L"Cancel"), KvString(L"Abbrechen"));
    const KvString* found = phrases.Find(KvStringHashBase<false>(L"CANCEL"));
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->GetString(), L"Abbrechen");
    // Keys whose low words agree still differ.
    EXPECT_EQ(phrases.Find(KvStringHashBase<false>(0x3025F862ull)), nullptr);

    KvStringCRCUniqueList seen;
    EXPECT_TRUE(seen.Add(L"Track"));
    EXPECT_FALSE(seen.Add(L"TRACK"));
    EXPECT_TRUE(seen.Contains(L"track"));
    EXPECT_TRUE(seen.ContainsHash(KvString::GetHash64(L"track", true)));
    EXPECT_EQ(seen.GetCount(), 1);

    // Pointers are keyed by address, not by what they point to: a and b both hold 0, yet count as
    // two entries.
    KvUniqueList<void*, void*> pointers;
    int a = 0, b = 0;
    EXPECT_TRUE(pointers.Add(&a));
    EXPECT_FALSE(pointers.Add(&a));
    EXPECT_TRUE(pointers.Add(&b));
    EXPECT_TRUE(pointers.Remove(&a));
    EXPECT_FALSE(pointers.Contains(&a));
    EXPECT_TRUE(pointers.Contains(&b));
}
