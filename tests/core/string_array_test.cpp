// KvStringArray and KvUniqueStringArray.
#include "core/KvStringArray.h"
#include "core/KvStringGlobals.h"

#include "common/KvStringTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace
{

// Copies the elements in order with their stored lengths, so a text that holds a zero character
// would still be compared whole.
std::vector<std::wstring> V(const KvStringArray& a)
{
    std::vector<std::wstring> out;
    for (int i = 0; i < a.GetCount(); ++i)
        out.emplace_back(a[i].GetString(), (size_t)a[i].GetLength());
    return out;
}

using kvtest::W;

using List = std::vector<std::wstring>;

// gtest takes ownership of the object given to AddGlobalTestEnvironment and runs SetUp ahead of
// the first test. g_env exists so that the registration happens during static initialization,
// before main starts the tests.
class ArrayEnv : public ::testing::Environment
{
public:
    void SetUp() override
    {
        setlocale(LC_ALL, "C.UTF-8");
        KvStringGlobals::GetInstance()->BuildCharacterTable(false);
    }
};
::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new ArrayEnv);

TEST(StringArraySplit, PiecesAndEmptyRules)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* delimiter;
        // Blanks around a piece are dropped, U+3000 included. With a blank as the delimiter a run
        // of them separates once: "one  two" gives two pieces trimmed, but three untrimmed, the
        // middle one empty.
        bool trim;
        // Tells for an empty text: without it the result is one empty piece, with it the result is
        // no piece.
        bool skipEmpty;
        // A delimiter ends a piece, and what follows the last one counts only if it is not empty.
        // So "a,," gives "a" and "", not a third piece, and "," alone gives one empty piece.
        List pieces;
    } cases[] = {
        {L"a,b,c", L",", false, false, {L"a", L"b", L"c"}},
        {L",a", L",", false, false, {L"", L"a"}},          // leading delimiter: empty piece
        {L"a,,b", L",", false, false, {L"a", L"", L"b"}},  // empty piece between
        {L"a,b,", L",", false, false, {L"a", L"b"}},       // nothing after a final delimiter
        {L"a,,", L",", false, false, {L"a", L""}},
        {L",", L",", false, false, {L""}},
        {L"", L",", false, false, {L""}},
        {L"", L",", false, true, {}},
        {L"abc", L",", false, false, {L"abc"}},
        {L"a::b::c", L"::", false, false, {L"a", L"b", L"c"}},
        {L"a:b", L"", false, false, {L"a:b"}},
        {L" a , b ,c ", L",", true, false, {L"a", L"b", L"c"}},
        {L" a , , b", L",", true, false, {L"a", L"", L"b"}},
        {L"a,  ", L",", true, false, {L"a"}},
        {L"one  two   three", L" ", true, false, {L"one", L"two", L"three"}},
        {L"one  two", L" ", false, false, {L"one", L"", L"two"}},
        {L"\u3000x\u3000;y", L";", true, false, {L"x", L"y"}},
    };
    for (const Case& c : cases) {
        KvStringArray a;
        // Split must replace what the array held, so this element may not show up in the result.
        a.Add(L"stale");
        a.Split(c.text, c.delimiter, c.trim, c.skipEmpty);
        EXPECT_EQ(V(a), c.pieces) << c.text << " by " << c.delimiter;
    }
}

TEST(StringArraySplit, LimitAppendAndByChar)
{
    KvStringArray a;
    // The type of the third argument picks the overload: an int is a limit, a bool is the trim
    // flag. With a limit of 2 the second piece takes the whole rest, delimiters included; 0 sets
    // no limit.
    a.Split(L"a b c d", L" ", 2, false);
    EXPECT_EQ(V(a), (List{L"a", L"b c d"}));
    a.Split(L"a b c d", L" ", 0, false);
    EXPECT_EQ(V(a), (List{L"a", L"b", L"c", L"d"}));
    a.Split(L"", L" ", 0, true);
    EXPECT_EQ(V(a), List{});

    a.Split(L"x;y", L";");
    // The pieces go behind "x" and "y", and the last argument trims only what is being added.
    a.AppendSplit(L" z ; w", L";", true);
    EXPECT_EQ(V(a), (List{L"x", L"y", L"z", L"w"}));

    a.SplitByChar(L"1|2||3|", L'|');
    EXPECT_EQ(V(a), (List{L"1", L"2", L"", L"3"}));
    // Unlike Split with its empty pieces kept, SplitByChar turns an empty text into no element at
    // all.
    a.SplitByChar(L"", L'|');
    EXPECT_EQ(V(a), List{});
}

TEST(StringArraySplit, TextOrDelimiterFromTheArrayItself)
{
    // Each element is the only owner of its text, so clearing the array
    // first would free what is being split.
    struct Case
    {
        const char* what;
        // Lambdas without a capture convert to this plain function pointer, so each row can call a
        // different overload on the array it is handed.
        void (*split)(KvStringArray& a);
        List expected;
    };
    const Case cases[] = {
        {"Split(text, delimiter)", [](KvStringArray& a) { a.Split(a[0], a[1]); }, {L"alpha", L"beta", L"gamma"}},
        {"Split(text, literal, trim)", [](KvStringArray& a) { a.Split(a[2], L";", true); }, {L"one", L"two"}},
        {"Split(literal, delimiter)", [](KvStringArray& a) { a.Split(L"p::q", a[1]); }, {L"p", L"q"}},
        {"Split(text, delimiter, limit)", [](KvStringArray& a) { a.Split(a[0], a[1], 2, false); },
         {L"alpha", L"beta::gamma"}},
        {"SplitByChar", [](KvStringArray& a) { a.SplitByChar(a[2], L';'); }, {L" one ", L" two"}},
        {"AppendSplit", [](KvStringArray& a) { a.AppendSplit(a[0], a[1]); },
         {L"alpha::beta::gamma", L"::", L" one ; two", L"alpha", L"beta", L"gamma"}},
    };
    for (const Case& c : cases)
    {
        // The array is built anew for each case because the split overwrites or extends it. The
        // KvString temporaries are gone once added, which leaves the elements as holders of the
        // text.
        KvStringArray a;
        for (const wchar_t* text : {L"alpha::beta::gamma", L"::", L" one ; two"})
            a.Add(KvString(text, -1));
        c.split(a);
        EXPECT_EQ(V(a), c.expected) << c.what;
    }
}

TEST(StringArrayJoin, DelimitersAndRanges)
{
    KvStringArray a;
    for (const wchar_t* t : {L"a", L"bb", L"", L"ccc"})
        a.Add(t);
    // Four elements take three delimiters, and the empty third element keeps its place between two
    // of them.
    EXPECT_EQ(W(a.Join(L", ")), L"a, bb, , ccc");
    EXPECT_EQ(W(a.Join(L"")), L"abbccc");
    EXPECT_EQ(W(a.Join(nullptr)), L"abbccc");
    bool early = true;
    // Starts at element 1 and takes two, "bb" and "", hence "bb-". The flag reports that an
    // element was left over; a count of -1 runs to the end and clears it.
    EXPECT_EQ(W(a.Join(L"-", 1, 2, &early)), L"bb-");
    EXPECT_TRUE(early);
    EXPECT_EQ(W(a.Join(L"-", 1, -1, &early)), L"bb--ccc");
    EXPECT_FALSE(early);
    EXPECT_EQ(W(a.Join(L"-", 9)), L"");
    EXPECT_EQ(W(a.JoinByChar(L'/')), L"a/bb//ccc");
    EXPECT_EQ(W(KvStringArray().Join(L",")), L"");

    // Join and split undo each other.
    KvStringArray b;
    // This holds because the last element is not empty. An array of "a" and "" would join to
    // "a::", and the split would give back just "a".
    b.Split(a.Join(L"::"), L"::");
    EXPECT_EQ(V(b), (List{L"a", L"bb", L"", L"ccc"}));

    int inside = 0;
    // Offsets run over the texts laid end to end without delimiters: "a" is 0, "bb" is 1 to 2,
    // "ccc" is 3 to 5. Offset 2 is thus the second character of element 1, and 6 is past the end.
    EXPECT_EQ(a.GetIndexFromOffset(0, &inside), 0);
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(a.GetIndexFromOffset(2, &inside), 1);
    EXPECT_EQ(inside, 1);
    EXPECT_EQ(a.GetIndexFromOffset(3, &inside), 3);   // the empty element holds nothing
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(a.GetIndexFromOffset(6, &inside), -1);
    EXPECT_EQ(a.GetIndexFromOffset(-1, &inside), -1);
}

TEST(StringArrayFind, WholeContainedPrefixAndCase)
{
    KvStringArray a;
    for (const wchar_t* t : {L"Alpha", L"beta", L"Gamma ray", L""})
        a.Add(t);
    struct Case
    {
        const wchar_t* text;
        bool caseSensitive;
        bool whole;
        // The prefix flag loosens a whole match to a match at the start: "gam" finds "Gamma ray"
        // though whole is set as well.
        bool prefix;
        // An empty or null text looked for as a whole matches the empty element 3, not the first
        // element.
        int index;
    } cases[] = {
        {L"beta", true, true, false, 1},    {L"BETA", true, true, false, -1},
        {L"BETA", false, true, false, 1},   {L"ray", true, false, false, 2},
        {L"RAY", false, false, false, 2},   {L"ray", true, true, false, -1},
        {L"gam", false, true, true, 2},     {L"gam", true, true, true, -1},
        {L"", true, true, false, 3},        {nullptr, true, true, false, 3},
        {L"delta", false, false, false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(a.FindEx(c.text, c.caseSensitive, c.whole, c.prefix), c.index)
            << (c.text ? c.text : L"(null)");
    EXPECT_EQ(a.Find(L"ALPHA", false), 0);
    EXPECT_TRUE(a.Contains(L"alpha", false));
    EXPECT_FALSE(a.Contains(L"alpha"));
    EXPECT_EQ(KvStringArray().Find(L"x"), -1);
}

TEST(StringArrayEdit, RemoveReplaceInsertAppend)
{
    KvStringArray a;
    for (const wchar_t* t : {L"x", L"Y", L"x", L"y", L"X", L"z"})
        a.Add(t);
    KvStringArray copy(a);

    // The return value counts the removed elements. The exact pass takes the two "x" and leaves
    // "X"; the pass that ignores case then takes both "Y" and "y".
    EXPECT_EQ(a.RemoveString(L"x"), 2);
    EXPECT_EQ(V(a), (List{L"Y", L"y", L"X", L"z"}));
    EXPECT_EQ(a.RemoveString(L"y", false), 2);
    EXPECT_EQ(V(a), (List{L"X", L"z"}));
    EXPECT_EQ(V(copy).size(), 6u);   // the copy is its own

    EXPECT_EQ(copy.ReplaceElements(L"X", L"q", false), 3);
    EXPECT_EQ(V(copy), (List{L"q", L"Y", L"q", L"y", L"q", L"z"}));

    KvStringArray d;
    for (const wchar_t* t : {L"One", L"two", L"ONE", L"Two", L"three", L"one"})
        d.Add(t);
    // Case is ignored, and the first spelling of each text stays in its place, so "One" outlives
    // "ONE" and "one".
    d.RemoveDuplicates();
    EXPECT_EQ(V(d), (List{L"One", L"two", L"three"}));

    // An index outside the array is moved to the nearer end: -5 inserts at the front and 99 at the
    // back.
    d.InsertAt(-5, L"first");
    d.InsertAt(99, L"last");
    d.InsertAt(2, L"mid");
    EXPECT_EQ(V(d), (List{L"first", L"One", L"mid", L"two", L"three", L"last"}));
    d.SafeRemoveAt(-1, 2);
    d.SafeRemoveAt(1, 0);
    EXPECT_EQ(d.GetCount(), 6);
    // The count is cut to what is there: two elements follow index 3, so 100 removes "three" and
    // "last". An index past the end removes nothing.
    d.RemoveAt(4, 100);
    EXPECT_EQ(V(d), (List{L"first", L"One", L"mid", L"two"}));
    d.RemoveAt(10, 1);
    EXPECT_EQ(d.GetCount(), 4);

    KvStringArray e;
    e.Add(L"e");
    e.Append(d);
    // Appending an array to itself must stop at the count it had at the start, so five elements
    // become ten.
    e.Append(e);
    EXPECT_EQ(V(e), (List{L"e", L"first", L"One", L"mid", L"two", L"e", L"first", L"One", L"mid", L"two"}));
    e.RemoveAll(true);
    EXPECT_EQ(e.GetCount(), 0);
    EXPECT_EQ(e.GetCapacity(), 0);

    const char* argv[] = {"prog", "caf\xC3\xA9", "--x"};
    KvStringArray args;
    // The program name in argv[0] is left out, and the two bytes C3 A9 arrive as the one character
    // U+00E9.
    args.SetFromCommandLine(3, argv);
    EXPECT_EQ(V(args), (List{L"caf\u00E9", L"--x"}));
}

// Compare without further arguments is exact, so the reversed order puts lower case ahead of upper
// case.
int ReverseCompare(const KvString& a, const KvString& b)
{
    return -a.Compare(b);
}

TEST(StringArraySort, ModesAndTheComparisonSeam)
{
    KvStringArray a;
    for (const wchar_t* t : {L"delta", L"Bravo", L"alpha", L"Charlie"})
        a.Add(t);
    a.Sort(1);
    EXPECT_EQ(V(a), (List{L"alpha", L"Bravo", L"Charlie", L"delta"}));
    EXPECT_TRUE(a.IsSorted(1));
    EXPECT_FALSE(a.IsSorted(1, false));
    // By character code the capitals come first: "B" is 0x42 and "a" is 0x61.
    a.Sort(0);   // exact order
    EXPECT_EQ(V(a), (List{L"Bravo", L"Charlie", L"alpha", L"delta"}));

    KvStringArray paths;
    for (const wchar_t* t : {L"a_b", L"a\\c", L"a b", L"A\\a"})
        paths.Add(t);
    // Mode 4 ranks the backslash ahead of other characters, so a folder's contents stay together.
    // By code the blank (0x20) would precede the backslash (0x5C) and "a b" would come first.
    paths.Sort(4);
    EXPECT_EQ(V(paths), (List{L"A\\a", L"a\\c", L"a b", L"a_b"}));

    // The installed function overrides the mode passed to Sort. The pointer is global, so it has
    // to be reset before the sorts below, which expect the built-in order.
    g_pfnKvStringCompare = ReverseCompare;
    a.Sort(1);
    EXPECT_EQ(V(a), (List{L"delta", L"alpha", L"Charlie", L"Bravo"}));
    g_pfnKvStringCompare = nullptr;

    // Large enough for the threaded sort.
    KvStringArray big;
    for (int i = 0; i < 5000; ++i) {
        wchar_t buf[16];
        // 7919 shares no factor with 5000, so the products give every number from 0 to 4999 once,
        // in mixed order. Five padded digits make text order equal number order.
        swprintf(buf, 16, L"k%05d", (i * 7919) % 5000);
        big.Add(buf);
    }
    big.Sort(1);
    EXPECT_TRUE(big.IsSorted(1));
    EXPECT_EQ(W(big[0]), L"k00000");
    EXPECT_EQ(W(big[4999]), L"k04999");

    KvStringArray one;
    one.Add(L"x");
    one.Sort(1);
    EXPECT_EQ(V(one), List{L"x"});
}

TEST(StringArrayTokens, RoundTripAndBadText)
{
    KvStringArray a;
    for (const wchar_t* t : {L"a(1:b)", L"", L"\U0001F600 x"})
        a.Add(t);
    // Each token is written as (length:text), first the version, then the element count, then the
    // elements. The length lets "a(1:b)" hold brackets and a colon without being taken for a
    // token.
    KvString text = a.ToTokenText();
    KvStringArray b;
    b.Add(L"stale");
    ASSERT_TRUE(b.FromTokenText(text));
    EXPECT_EQ(V(b), V(a));

    // Two elements are announced and one follows: the call fails but keeps what it had read. An
    // unknown version leaves the array empty instead.
    EXPECT_FALSE(b.FromTokenText(L"(1:1)(1:2)(1:x)"));   // ends early
    EXPECT_EQ(V(b), List{L"x"});
    EXPECT_FALSE(b.FromTokenText(L"(1:2)(1:0)"));         // version 2
    EXPECT_EQ(b.GetCount(), 0);
    EXPECT_FALSE(b.FromTokenText(L"plain"));
    EXPECT_FALSE(b.FromTokenText(nullptr));
    EXPECT_TRUE(b.FromTokenText(L"(1:1)(1:0)"));
    EXPECT_EQ(b.GetCount(), 0);
}

TEST(UniqueStringArray, KeepsEachTextOnce)
{
    KvUniqueStringArray folded;
    EXPECT_EQ(folded.Add(L"Rock"), 0);
    EXPECT_EQ(folded.Add(L"Pop"), 1);
    // Add returns the index of the new element, or -1 if the text is already held; the default set
    // ignores case.
    EXPECT_EQ(folded.Add(L"ROCK"), -1);
    EXPECT_EQ(folded.GetCount(), 2);
    EXPECT_TRUE(folded.Contains(L"pop"));
    EXPECT_EQ(folded.Find(L"POP"), 1);
    EXPECT_EQ(folded.Find(L"Jazz"), -1);
    folded.RemoveAt(0);
    EXPECT_FALSE(folded.Contains(L"rock"));
    // Removing "Rock" moved "Pop" down to index 0 and freed the text for use again, so it now gets
    // index 1.
    EXPECT_EQ(folded.Add(L"rock"), 1);
    EXPECT_EQ(W(folded[1]), L"rock");

    KvUniqueStringArray exact(true);
    EXPECT_EQ(exact.Add(L"a"), 0);
    EXPECT_EQ(exact.Add(L"A"), 1);
    EXPECT_EQ(exact.Add(L"a"), -1);
    EXPECT_EQ(exact.Find(L"A"), 1);
    exact.RemoveAll();
    EXPECT_TRUE(exact.IsEmpty());
    EXPECT_FALSE(exact.Contains(L"a"));
}

// Equal hashes must not pass for equal texts. For "A" and "Ba" the sums are 65 * 65599 + 65696 and
// 66 * 65599 + 97, both 4329631.
TEST(UniqueStringArray, TextsWithOneHashAreBothKept)
{
    // h = h * 65599 + c: "A" + U+100A0 and "Ba" give one 64-bit hash, folded
    // or not.
    const wchar_t* first = L"A\U000100A0";
    const wchar_t* second = L"Ba";
    struct Case
    {
        bool exact;
        const wchar_t* again; // the same text as first, as the set must see it
    };
    for (const Case& c : {Case{true, L"A\U000100A0"}, Case{false, L"a\U000100A0"}})
    {
        // If the hash function changed so that these two no longer collide, the checks below would
        // pass without testing anything; this stops the test first.
        ASSERT_EQ(KvString::GetHash64(first, !c.exact), KvString::GetHash64(second, !c.exact));
        KvUniqueStringArray set(c.exact);
        EXPECT_EQ(set.Add(first), 0) << c.exact;
        EXPECT_EQ(set.Find(second), -1) << c.exact;
        EXPECT_FALSE(set.Contains(second)) << c.exact;
        EXPECT_EQ(set.Add(second), 1) << c.exact;
        EXPECT_EQ(set.Add(c.again), -1) << c.exact;
        EXPECT_EQ(set.Find(second), 1) << c.exact;
        // Removing one of two entries that share a hash must leave the other findable, now at its
        // shifted index 0.
        set.RemoveAt(0);
        EXPECT_EQ(set.Find(second), 0) << c.exact;
        EXPECT_FALSE(set.Contains(first)) << c.exact;
        EXPECT_EQ(set.GetCount(), 1) << c.exact;
    }
}

} // namespace
