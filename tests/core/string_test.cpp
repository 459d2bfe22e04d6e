// KvString: sharing and blocks, the manager's cache and character table, and
// the search, substring and edit members.
#include "core/KvString.h"
#include "core/KvStringArray.h"
#include "core/KvStringGlobals.h"

#include "common/KvStringTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace
{

using kvtest::W;

// The header sits directly before the characters, so stepping back one header from the text
// pointer reaches the block's reference count.
intptr_t Refs(const KvString& s)
{
    return (reinterpret_cast<const KvStringHeader*>(s.GetString()) - 1)->refs.load();
}

// The character table follows the C locale; the tests use a UTF-8 one so
// that Latin-1 letters and wide white space are classified.
class StringEnv : public ::testing::Environment
{
public:
    // The locale has to be set before the table is built, because the classes and case pairs are
    // taken from it. The folding, trimming and case tests below depend on this having run first.
    void SetUp() override
    {
        setlocale(LC_ALL, "C.UTF-8");
        KvStringGlobals::GetInstance()->BuildCharacterTable(false);
    }
};
::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new StringEnv);

// Follows one block through its owners: three strings share it, the write to c brings the count to
// 2, and the append to b brings it to 1. Each writer gets its own block while the others keep both
// pointer and text.
TEST(StringBlock, CopiesShareAndWritesUnshare)
{
    KvString a(L"hello");
    EXPECT_EQ(Refs(a), 1);
    KvString b(a);
    KvString c;
    c = b;
    EXPECT_EQ(a.GetString(), b.GetString());
    EXPECT_EQ(a.GetString(), c.GetString());
    EXPECT_EQ(Refs(a), 3);

    c.SetAt(0, L'J');
    EXPECT_NE(c.GetString(), a.GetString());
    EXPECT_EQ(W(a), L"hello");
    EXPECT_EQ(W(b), L"hello");
    EXPECT_EQ(W(c), L"Jello");
    EXPECT_EQ(Refs(a), 2);

    b += L"!";
    EXPECT_EQ(W(a), L"hello");
    EXPECT_EQ(W(b), L"hello!");
    EXPECT_EQ(Refs(a), 1);

    // Self-assignment and moving keep the text.
    a = a;
    EXPECT_EQ(W(a), L"hello");
    KvString m(std::move(a));
    EXPECT_EQ(W(m), L"hello");
    // The moved-from string is still usable and reads as empty.
    EXPECT_TRUE(a.IsEmpty());
}

// The empty block carries a fixed marker instead of a real count. Copying an empty string must
// leave that marker unchanged, or the shared block could one day be counted down and released.
TEST(StringBlock, EmptyTextIsStaticAndNeverCounted)
{
    KvString e1, e2;
    EXPECT_EQ(e1.GetString(), e2.GetString());
    EXPECT_EQ(Refs(e1), KvStringStaticRefs);
    KvString e3(e1);
    EXPECT_EQ(Refs(e1), KvStringStaticRefs);
    EXPECT_EQ(e1.GetLength(), 0);
    EXPECT_EQ(e1.GetString()[0], L'\0');
    KvString fromNull(static_cast<const wchar_t*>(nullptr));
    EXPECT_TRUE(fromNull.IsEmpty());
    // Emptying a text goes back to the shared empty block.
    KvString t(L"x");
    t.Empty();
    EXPECT_EQ(t.GetString(), e1.GetString());
}

TEST(StringBlock, BufferHandedOutIsNotShared)
{
    KvString s(L"abc");
    // While the buffer is out, the count holds the locked marker. That is what makes the copy
    // below take its own text instead of sharing characters that may still be written.
    wchar_t* p = s.GetBuffer(10);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Refs(s), KvStringLockedRefs);
    EXPECT_EQ(std::wstring(p, 3), L"abc");
    // A copy made while the buffer is out takes its own text.
    KvString copy(s);
    EXPECT_NE(copy.GetString(), s.GetString());
    EXPECT_EQ(W(copy), L"abc");
    wcscpy(p, L"abcdefg");
    // With no length given, the new length is found from the terminator, so the text must be
    // terminated first; wcscpy has done that here.
    s.ReleaseBuffer();
    EXPECT_EQ(Refs(s), 1);
    EXPECT_EQ(W(s), L"abcdefg");
    EXPECT_EQ(W(copy), L"abc");
    // Now it shares again.
    KvString again(s);
    EXPECT_EQ(again.GetString(), s.GetString());

    // An explicit length, and one past the capacity is clamped to it.
    KvString t;
    p = t.GetBuffer(4, true, false);
    wmemcpy(p, L"wxyz", 4);
    // The explicit length cuts the text to "wx" even though four characters were written.
    t.ReleaseBuffer(2);
    EXPECT_EQ(W(t), L"wx");
    p = t.GetBuffer(4, true, false);
    wmemcpy(p, L"wxyz", 4);
    // Index 4 is one past the four characters asked for: the buffer has room for a terminator
    // beyond its capacity.
    p[4] = 0;
    t.ReleaseBuffer(1000);
    EXPECT_EQ(W(t), L"wxyz");

    // Writing through the buffer of a shared text leaves the other copy alone.
    KvString first(L"shared");
    KvString second(first);
    // Asking a shared string for its buffer detaches it first, so the pointer already differs from
    // the other owner's before anything is written.
    p = second.GetBuffer(6);
    EXPECT_NE(p, first.GetString());
    p[0] = L'S';
    second.ReleaseBuffer(6);
    EXPECT_EQ(W(first), L"shared");
    EXPECT_EQ(W(second), L"Shared");
    EXPECT_EQ(Refs(first), 1);

    // Without keepText the buffer starts empty.
    KvString u(L"old");
    // A terminator at index 0 replaces the old text, so a release without a length finds nothing
    // to keep.
    p = u.GetBuffer(8, false, false);
    EXPECT_EQ(p[0], L'\0');
    u.ReleaseBuffer();
    EXPECT_TRUE(u.IsEmpty());
}

// Capacities round up to a power of two as far as 1048576, so 5 gives 8 and 1025 gives 2048. Above
// that they round up to a multiple of 1048576: 3000000 becomes 3 * 1048576 = 3145728. An exact
// request is not rounded.
TEST(StringBlock, BufferCapacityRounding)
{
    struct Case
    {
        int ask;
        bool exact;
        int capacity;
    } cases[] = {
        {1, false, 1},          {5, false, 8},           {8, false, 8},
        {9, false, 16},         {1000, false, 1024},     {1025, false, 2048},
        {1048576, false, 1048576}, {1048577, false, 2097152}, {3000000, false, 3145728},
        {5, true, 5},           {1048577, true, 1048577},
    };
    for (const Case& c : cases) {
        // A reused block may be larger than asked; start from fresh ones.
        KvStringGlobals::GetInstance()->ClearCache();
        KvString s;
        ASSERT_NE(s.GetBuffer(c.ask, c.exact, false), nullptr) << c.ask;
        EXPECT_EQ(s.GetCapacity(), c.capacity) << c.ask << (c.exact ? " exact" : "");
        s.ReleaseBuffer(0);
    }
}

TEST(StringManager, CacheKeepsAtMostSixteenSmallBlocks)
{
    KvStringGlobals* g = KvStringGlobals::GetInstance();
    g->ClearCache();
    {
        // All forty strings must be alive together. Made one after another, each would pick up the
        // block the previous one freed, and the cache would never fill.
        std::vector<KvString> many;
        for (int i = 0; i < 40; ++i)
            many.emplace_back(std::wstring(100, L'a' + i % 26).c_str());
    }
    EXPECT_EQ(g->GetCachedBlockCount(), KvStringGlobals::MaxCachedBlocks);

    // A block above 1031 characters is freed, not kept.
    g->ClearCache();
    {
        // 1032 is one character over the limit and 1031 is exactly on it, so only the second block
        // is left in the cache.
        KvString big(std::wstring(1032, L'x').c_str());
        KvString edge(std::wstring(1031, L'y').c_str());
    }
    EXPECT_EQ(g->GetCachedBlockCount(), 1);

    // A freed block comes back for the next string that fits.
    g->ClearCache();
    // Kept past the string's lifetime only to compare addresses; it must not be read through once
    // the string is gone.
    const wchar_t* firstBlock;
    {
        KvString s(L"some text to free");
        firstBlock = s.GetString();
    }
    EXPECT_EQ(g->GetCachedBlockCount(), 1);
    // 15 characters fit the block freed by the 17-character text, so that block is taken out of
    // the cache and the count returns to 0.
    KvString reuse(L"other text here");
    EXPECT_EQ(reuse.GetString(), firstBlock);
    EXPECT_EQ(g->GetCachedBlockCount(), 0);
    EXPECT_EQ(W(reuse), L"other text here");
}

TEST(StringManager, CharacterTableAndFolding)
{
    KvStringGlobals* g = KvStringGlobals::GetInstance();
    EXPECT_EQ(g->LowerOf(L'A'), L'a');
    EXPECT_EQ(g->LowerOf(0xC9), (wchar_t)0xE9);     // É
    EXPECT_EQ(g->LowerOf(0x410), (wchar_t)0x430);   // Cyrillic, above the table
    // A character without a lower-case form comes back unchanged.
    EXPECT_EQ(g->LowerOf(0x1F600), (wchar_t)0x1F600);
    // ClassOf returns a set of bits, so one character can be in several classes: q is both
    // alphabetic and lower case. Test with &, not ==.
    EXPECT_TRUE(g->ClassOf(L'7') & KvStringGlobals::ClassDigit);
    EXPECT_TRUE(g->ClassOf(L'q') & KvStringGlobals::ClassAlpha);
    EXPECT_TRUE(g->ClassOf(L'q') & KvStringGlobals::ClassLower);
    EXPECT_TRUE(g->ClassOf(L'Q') & KvStringGlobals::ClassUpper);
    EXPECT_TRUE(g->ClassOf(L',') & KvStringGlobals::ClassPunct);
    EXPECT_TRUE(g->ClassOf(L' ') & KvStringGlobals::ClassPrint);
    EXPECT_TRUE(g->IsSpace(L'\t'));
    EXPECT_TRUE(g->IsSpace(0x3000));   // ideographic space, above the table
    EXPECT_FALSE(g->IsSpace(L'x'));

    EXPECT_EQ(KvStringGlobals::CompareNoCase(L"\u00C9cole", L"\u00E9COLE"), 0);
    EXPECT_LT(KvStringGlobals::CompareNoCase(L"abc", L"ABD"), 0);
    // Null compares as empty text.
    EXPECT_EQ(KvStringGlobals::CompareNoCase(nullptr, L""), 0);
    // The byte E9 becomes U+00E9 directly. It is not decoded by the UTF-8 locale set above, where
    // a lone E9 byte would be invalid.
    KvString narrow = KvStringGlobals::CreateStringNarrow("caf\xe9");
    EXPECT_EQ(W(narrow), L"caf\u00E9");
}

TEST(StringCompare, ExactAndFolded)
{
    KvString s(L"Hello");
    EXPECT_TRUE(s == L"Hello");
    EXPECT_TRUE(L"Hello" == s);
    EXPECT_FALSE(s == L"hello");
    EXPECT_TRUE(s != KvString(L"hello"));
    EXPECT_EQ(s.CompareNoCase(L"hELLO"), 0);
    // When one text is a prefix of the other, the longer one is greater.
    EXPECT_GT(s.CompareNoCase(L"HELL"), 0);
    EXPECT_EQ(KvString().Compare(nullptr), 0);
    EXPECT_TRUE(KvString() == static_cast<const wchar_t*>(nullptr));
    EXPECT_TRUE(KvString(L"a") < KvString(L"b"));
    // Characters above U+FFFF compare by their full value.
    EXPECT_LT(KvString(L"\uFFFF").Compare(L"\U00010000"), 0);

    EXPECT_TRUE(s.StartsWith(L"He"));
    EXPECT_FALSE(s.StartsWith(L"he"));
    EXPECT_TRUE(s.StartsWith(L"he", true));
    // An empty or null prefix is reported as not found, unlike many library versions where every
    // text starts with the empty one.
    EXPECT_FALSE(s.StartsWith(L""));
    EXPECT_FALSE(s.StartsWith(nullptr));
    EXPECT_FALSE(s.StartsWith(L"Hello!"));
    EXPECT_TRUE(s.EndsWith(L"LLO", true));
    EXPECT_FALSE(s.EndsWith(L"LLO"));
}

TEST(StringCompare, Hash64)
{
    // h = h * 65599 + c from 0.
    uint64_t expected = 0;
    // Rebuilds the hash independently: after "Ab" it is 65 * 65599 + 98 = 4264033, and the emoji
    // then goes in as one value. The unsigned 64-bit arithmetic simply wraps on overflow.
    for (wchar_t c : std::wstring(L"Ab\U0001F600"))
        expected = expected * 65599u + (uint32_t)c;
    EXPECT_EQ(KvString(L"Ab\U0001F600").GetHash64(), expected);
    // Folding goes to lower case, so the folded hash of "ABC" equals the plain hash of "abc".
    // Upper-case folding would break this match.
    EXPECT_EQ(KvString(L"ABC").GetHash64(true), KvString(L"abc").GetHash64(false));
    EXPECT_NE(KvString(L"ABC").GetHash64(false), KvString(L"abc").GetHash64(false));
    EXPECT_EQ(KvString().GetHash64(), 0u);
    EXPECT_EQ(KvString::GetHash64(L"abc"), KvString(L"abc").GetHash64());
    EXPECT_EQ(KvString::GetHash64(nullptr), 0u);
    // The free function must agree with the member in both modes, so that a hash from one can be
    // looked up with the other.
    EXPECT_EQ(HashText(L"Ab\U0001F600", false), expected);
    EXPECT_EQ(HashText(L"ABC", true), KvString(L"abc").GetHash64());
    EXPECT_EQ(HashText(nullptr, true), 0u);
    EXPECT_EQ(HashText(L"", false), 0u);
}

TEST(StringAppend, OperatorsAndPieces)
{
    KvString s(L"ab");
    s += KvString(L"cd");
    s += L"ef";
    s += L'g';
    // Appending null changes nothing; the cast picks the pointer overload.
    s += static_cast<const wchar_t*>(nullptr);
    EXPECT_EQ(W(s), L"abcdefg");
    EXPECT_EQ(W(s + L"h"), L"abcdefgh");
    EXPECT_EQ(W(L"<" + s), L"<abcdefg");
    EXPECT_EQ(W(s + KvString(L"!")), L"abcdefg!");
    EXPECT_EQ(W(s + L'?'), L"abcdefg?");
    EXPECT_EQ(W(KvString::Concat(KvString(L"x"), KvString(L"y"))), L"xy");
    EXPECT_EQ(W(KvString::ConcatText(KvString(L"x"), L"yz")), L"xyz");

    // Appending a part of itself.
    KvString self(L"abc");
    // The source points into the string's own block, so it has to stay readable even if the append
    // moves the text to a larger one.
    self.AppendChars(self.GetString() + 1, 2);
    EXPECT_EQ(W(self), L"abcbc");
    // Each pass doubles the text, so ten passes turn 5 characters into 5 * 1024 = 5120. The growth
    // crosses several capacity steps with the source and target being the same string.
    for (int i = 0; i < 10; ++i)
        self += self;
    EXPECT_EQ(self.GetLength(), 5 * 1024);
    EXPECT_EQ(W(self.Left(10)), L"abcbcabcbc");

    KvString p(L"1");
    // Null and empty pieces are skipped and do not end the list.
    p.AppendPieces(L"2", nullptr, L"3", L"", L"45");
    EXPECT_EQ(W(p), L"12345");

    KvString chars;
    chars.AssignChars(L"xyz", 2);
    EXPECT_EQ(W(chars), L"xy");
    chars.AssignChars(L"xyz", 0);
    EXPECT_TRUE(chars.IsEmpty());
    // The length limits how much is taken; without it, as below, the text is read up to its
    // terminator.
    chars.SetWideText(L"abcdef", 3);
    EXPECT_EQ(W(chars), L"abc");
    chars.SetWideText(L"abcdef");
    EXPECT_EQ(W(chars), L"abcdef");
    chars.AssignChars(chars.GetString() + 2, 3);   // from its own text
    EXPECT_EQ(W(chars), L"cde");
}

// Extra slashes at the end of the base and around the part are merged, and the result ends in
// exactly one. An empty base gains no leading slash, so a relative path stays relative, and a lone
// "/" stays the root.
TEST(StringAppend, PathComponent)
{
    struct Case
    {
        const wchar_t* base;
        const wchar_t* part;
        const wchar_t* result;
    } cases[] = {
        {L"/home/u", L"Music", L"/home/u/Music/"},
        {L"/home/u//", L"/Music/", L"/home/u/Music/"},
        {L"", L"rel", L"rel/"},
        {L"/", L"x", L"/x/"},
    };
    for (const Case& c : cases) {
        KvString s(c.base);
        s.AppendPathComponent(c.part);
        EXPECT_EQ(W(s), c.result) << c.base << " + " << c.part;
    }
}

TEST(StringSearch, FindForms)
{
    KvString s(L"abcabcABC");
    EXPECT_EQ(s.Find(L"bc"), 1);
    EXPECT_EQ(s.Find(L"bc", 2), 4);
    // From 5 only the upper-case "BC" at 7 remains, and Find respects case.
    EXPECT_EQ(s.Find(L"bc", 5), -1);
    EXPECT_EQ(s.Find(L"", 0), -1);
    EXPECT_EQ(s.Find(static_cast<const wchar_t*>(nullptr)), -1);
    EXPECT_EQ(s.Find(L"bc", 100), -1);
    // A negative start counts as 0, while a start past the end finds nothing.
    EXPECT_EQ(s.Find(L"bc", -5), 1);
    EXPECT_EQ(s.Find(L'c'), 2);
    EXPECT_EQ(s.FindChar(L'c', 3), 5);
    EXPECT_EQ(s.FindChar(L'z'), -1);
    EXPECT_EQ(s.ReverseFind(L'a'), 3);
    EXPECT_EQ(s.ReverseFindChar(L'z'), -1);
    EXPECT_EQ(s.FindTextNoCase(L"CABC"), 2);
    // The match at 1 lies before the start index; the one at 4 is "bcA", found by ignoring case.
    EXPECT_EQ(s.FindTextNoCase(L"bca", 2), 4);
    EXPECT_EQ(s.FindTextNoCase(L"bca", 5), -1);
    // The occurrence number counts from 1, so 0 finds nothing. Passing false as the third argument
    // ignores case, which makes "ABC" at 6 the third occurrence.
    EXPECT_EQ(s.FindNth(L"abc", 2), 3);
    EXPECT_EQ(s.FindNth(L"abc", 3), -1);
    EXPECT_EQ(s.FindNth(L"abc", 3, false), 6);
    EXPECT_EQ(s.FindNth(L"abc", 0), -1);
    EXPECT_EQ(KvString(L"aaaa").FindNth(L"aa", 2), 2);   // no overlap
}

TEST(StringSearch, FindBetween)
{
    // The start is inclusive and the end exclusive: "a[b]c" gives 2 and 3, or 1 and 4 with the
    // marks included. In "x[a[b]c]y" the plain search stops at the first ] (5), while the nested
    // one pairs the inner brackets and ends at 7. With rest set, a missing close mark makes the
    // end the text length; a missing open mark still fails.
    struct Case
    {
        const wchar_t* text;
        const wchar_t* open;
        const wchar_t* close;
        bool caseSensitive;
        int startIndex;
        bool include;
        bool nested;
        bool rest;
        bool found;
        int start;
        int end;
    } cases[] = {
        {L"a[b]c", L"[", L"]", true, 0, false, false, false, true, 2, 3},
        {L"a[b]c", L"[", L"]", true, 0, true, false, false, true, 1, 4},
        {L"x[a[b]c]y", L"[", L"]", true, 0, false, false, false, true, 2, 5},
        {L"x[a[b]c]y", L"[", L"]", true, 0, false, true, false, true, 2, 7},
        {L"x[a[b]c]y", L"[", L"]", true, 0, true, true, false, true, 1, 8},
        {L"x[a[b]c", L"[", L"]", true, 0, false, true, false, false, -1, -1},
        {L"x[a[b]c", L"[", L"]", true, 0, false, true, true, true, 2, 7},
        {L"<B>bold</b>", L"<b>", L"</b>", false, 0, false, false, false, true, 3, 7},
        {L"<B>bold</b>", L"<b>", L"</b>", true, 0, false, false, false, false, -1, -1},
        {L"[1][2]", L"[", L"]", true, 1, false, false, false, true, 4, 5},
        {L"none", L"[", L"]", true, 0, false, false, true, false, -1, -1},
        {L"a[b", L"[", L"]", true, 0, true, false, true, true, 1, 3},
    };
    for (const Case& c : cases) {
        // Both start at 99 to prove that a failed search writes -1 to them and does not leave them
        // untouched.
        int s = 99, e = 99;
        bool found = KvString(c.text).FindBetween(&s, &e, c.open, c.close, c.caseSensitive,
                                                  c.startIndex, c.include, c.nested, c.rest);
        EXPECT_EQ(found, c.found) << c.text;
        EXPECT_EQ(s, c.start) << c.text;
        EXPECT_EQ(e, c.end) << c.text;
    }

    KvString t(L"x{a{b}c}y{z}");
    // The last two flags are in the opposite order from FindBetween: here rest comes before
    // nested. Swapping them compiles without complaint but changes the result.
    EXPECT_EQ(W(t.GetBetweenOrRest(L"{", L"}", true, 0, false, false, true)), L"a{b}c");
    EXPECT_EQ(W(t.GetBetweenOrRest(L"{", L"}", true, 0, true, false, false)), L"{a{b}");
    EXPECT_EQ(W(t.GetBetweenOrRest(L"(", L")")), L"");
    EXPECT_EQ(W(KvString(L"key=value").GetBetweenOrRest(L"=", L";", true, 0, false, true)), L"value");
    EXPECT_EQ(W(KvString(L"key=value").GetBetweenOrRest(L"=", L";")), L"");
    EXPECT_EQ(W(t.GetBetween(L"{", L"}")), L"a{b");

    KvStringArray all;
    // The third <a> is never closed, so it adds no entry.
    EXPECT_TRUE(KvString(L"<a>1</a><a>22</a>x<a>").GetAllBetween(all, L"<a>", L"</a>"));
    ASSERT_EQ(all.GetCount(), 2);
    EXPECT_EQ(W(all[0]), L"1");
    EXPECT_EQ(W(all[1]), L"22");
    // The array still holds two entries from the call above; a search that finds nothing must
    // clear it.
    EXPECT_FALSE(KvString(L"none").GetAllBetween(all, L"<", L">"));
    EXPECT_EQ(all.GetCount(), 0);
}

TEST(StringSearch, PiecesAroundCharacters)
{
    KvString path(L"dir/sub/file.txt");
    // The second argument decides what a missing character gives: the whole text by default, or
    // empty text when false. The third keeps the character itself in the result, and the fourth
    // sets where the search begins.
    EXPECT_EQ(W(path.GetUntilChar(L'/')), L"dir");
    EXPECT_EQ(W(path.GetUntilChar(L'/', true, true)), L"dir/");
    EXPECT_EQ(W(path.GetUntilChar(L'/', true, false, 4)), L"sub");
    EXPECT_EQ(W(path.GetUntilChar(L'#')), L"dir/sub/file.txt");
    EXPECT_EQ(W(path.GetUntilChar(L'#', false)), L"");
    EXPECT_EQ(W(path.GetAfterLastChar(L'/')), L"file.txt");
    EXPECT_EQ(W(path.GetAfterLastChar(L'/', true, true)), L"/file.txt");
    EXPECT_EQ(W(path.GetAfterLastChar(L'#')), L"dir/sub/file.txt");
    EXPECT_EQ(W(path.GetAfterLastChar(L'#', false)), L"");
    // The argument is a set, not a substring: the first of either character is the slash at 3, and
    // the last is the dot before "txt".
    EXPECT_EQ(W(path.GetUntilOneOf(L"./")), L"dir");
    EXPECT_EQ(W(path.GetAfterLastOneOf(L"./")), L"txt");
    EXPECT_EQ(W(path.GetAfterLastOneOf(L"#", false)), L"");

    KvString list(L",,a,b,,c,");
    std::vector<std::wstring> tokens;
    int pos = 0;
    // Tokenize moves pos forward and sets it to -1 when no token is left, so the loop tests pos
    // and not the token. Runs of separators, including those at the ends, yield no empty tokens.
    for (KvString t = list.Tokenize(L",", pos); pos != -1; t = list.Tokenize(L",", pos))
        tokens.push_back(W(t));
    EXPECT_EQ(tokens, (std::vector<std::wstring>{L"a", L"b", L"c"}));
    // Calling again with pos at -1 is harmless and keeps giving empty text.
    EXPECT_TRUE(list.Tokenize(L",", pos).IsEmpty());
}

TEST(StringSearch, PatternsAndCharacterSets)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* pattern;
        bool caseSensitive;
        bool matches;
    } cases[] = {
        {L"2024-05", L"\\#\\#\\#\\#-\\#\\#", false, true},
        {L"2024-5", L"\\#\\#\\#\\#-\\#\\#", false, false},
        {L"20245-05", L"\\#\\#\\#\\#-\\#\\#", false, false},
        {L"ab12", L"\\a\\a\\#\\#", false, true},
        {L"ff0A", L"\\h\\h\\h\\h", false, true},
        {L"fg", L"\\h\\h", false, false},
        {L"a\\b", L"a\\\\b", false, true},
        {L"MP4", L"mp\\#", false, true},
        {L"MP4", L"mp\\#", true, false},
        {L"", L"", false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KvString(c.text).MatchesPattern(c.pattern, c.caseSensitive), c.matches)
            << c.text << " ~ " << c.pattern;
    // A null pattern acts as an empty one, which only empty text matches.
    EXPECT_TRUE(KvString().MatchesPattern(nullptr));
    EXPECT_FALSE(KvString(L"x").MatchesPattern(nullptr));

    // The first two flags allow letters and digits, the string adds further characters, and the
    // last two numbers bound the length inclusively. Empty text fails the minimum of 1, and 33
    // digits fail the maximum of 32.
    EXPECT_TRUE(KvString(L"12,5").ConsistsOf(false, true, L",.", 1, 32));
    EXPECT_FALSE(KvString(L"12a").ConsistsOf(false, true, L",.", 1, 32));
    EXPECT_FALSE(KvString().ConsistsOf(false, true, L",.", 1, 32));
    EXPECT_FALSE(KvString(std::wstring(33, L'1').c_str()).ConsistsOf(false, true, L",.", 1, 32));
    // é passes as a letter only because the table was built under the UTF-8 locale.
    EXPECT_TRUE(KvString(L"Caf\u00E9_1").ConsistsOf(true, true, L"_", 0, 10));
}

TEST(StringSubstring, Clamping)
{
    KvString s(L"abcdef");
    // A negative index moves to 0 without shortening the count, so {-3, 2} still returns two
    // characters. A count of zero or less gives empty text, as does an index at or past the end.
    struct Case
    {
        int index;
        int count;
        const wchar_t* mid;
    } mids[] = {{0, 3, L"abc"}, {2, 100, L"cdef"}, {-3, 2, L"ab"}, {6, 1, L""},
                {10, 2, L""},   {2, 0, L""},       {2, -1, L""}};
    for (const Case& c : mids)
        EXPECT_EQ(W(s.Mid(c.index, c.count)), c.mid) << c.index << "," << c.count;
    EXPECT_EQ(W(s.MidFrom(0)), L"abcdef");
    EXPECT_EQ(W(s.MidFrom(-2)), L"abcdef");
    EXPECT_EQ(W(s.MidFrom(4)), L"ef");
    EXPECT_EQ(W(s.MidFrom(9)), L"");
    EXPECT_EQ(W(s.Left(2)), L"ab");
    EXPECT_EQ(W(s.Left(0)), L"");
    EXPECT_EQ(W(s.Left(-1)), L"");
    EXPECT_EQ(W(s.Left(99)), L"abcdef");
    EXPECT_EQ(W(s.Right(2)), L"ef");
    EXPECT_EQ(W(s.Right(99)), L"abcdef");
    EXPECT_EQ(W(s.Right(0)), L"");
    // The whole text is shared, not copied.
    EXPECT_EQ(s.Left(6).GetString(), s.GetString());

    // Reading outside the text yields a null character.
    EXPECT_EQ(s.GetAt(-1), L'\0');
    EXPECT_EQ(s.GetAt(6), L'\0');
    EXPECT_EQ(s[1], L'b');
    // Index 6 is the terminator's place; SetAt refuses it, so the text cannot lose its end.
    EXPECT_FALSE(s.SetAt(6, L'x'));
    EXPECT_EQ(W(s), L"abcdef");
}

TEST(StringEdit, DeleteInsertTruncate)
{
    KvString s(L"abcdef");
    s.DeleteFromStart(2);
    EXPECT_EQ(W(s), L"cdef");
    s.DeleteFromEnd(1);
    EXPECT_EQ(W(s), L"cde");
    s.DeleteFromEnd(10);
    EXPECT_EQ(W(s), L"");
    s = L"abcdef";
    s.Delete(1, 2);
    EXPECT_EQ(W(s), L"adef");
    s.Delete(3, 100);
    EXPECT_EQ(W(s), L"ade");
    // Here the part of the range before the start uses up the count: positions -1 and 0 are
    // covered, so one character goes. Mid treats a negative index differently.
    s.Delete(-1, 2);
    EXPECT_EQ(W(s), L"de");
    // Both insert calls return the new length. Positions are clamped, so 99 appends and -5 inserts
    // at the front.
    EXPECT_EQ(s.InsertText(1, L"XY"), 4);
    EXPECT_EQ(W(s), L"dXYe");
    EXPECT_EQ(s.InsertText(99, L"!"), 5);
    EXPECT_EQ(s.InsertText(-5, L"^"), 6);
    EXPECT_EQ(s.InsertChar(3, L'_'), 7);
    EXPECT_EQ(W(s), L"^dX_Ye!");

    // With remove set, exactly position characters are kept; without it, the character at that
    // position stays too, so 3 gives "abcd". A negative position empties the text, and one past
    // the end changes nothing.
    struct Case
    {
        int position;
        bool remove;
        const wchar_t* result;
    } truncs[] = {{3, true, L"abc"}, {3, false, L"abcd"}, {0, true, L""},
                  {0, false, L"a"},  {-1, false, L""},    {10, true, L"abcdef"}};
    for (const Case& c : truncs) {
        KvString t(L"abcdef");
        t.TruncateAt(c.position, c.remove);
        EXPECT_EQ(W(t), c.result) << c.position << c.remove;
    }

    KvString u(L"name.tar.gz");
    EXPECT_TRUE(u.TruncateAtLastChar(L'.'));
    EXPECT_EQ(W(u), L"name.tar");
    // Passing false keeps the found character and drops only what follows it. When the character
    // is missing, the result is false and the text is unchanged.
    EXPECT_TRUE(u.TruncateAtLastChar(L'.', false));
    EXPECT_EQ(W(u), L"name.");
    EXPECT_FALSE(u.TruncateAtLastChar(L'/'));
    EXPECT_EQ(W(u), L"name.");
    KvString v(L"a=b=c");
    // The search starts at 2, past the first = at index 1, and cuts at the one at index 3.
    EXPECT_TRUE(v.TruncateAtChar(L'=', true, 2));
    EXPECT_EQ(W(v), L"a=b");
    EXPECT_FALSE(v.TruncateAtChar(L'#'));
    KvString w(L"key: value");
    EXPECT_TRUE(w.RemoveThroughChar(L':'));
    EXPECT_EQ(W(w), L" value");
    KvString x(L"key: value");
    EXPECT_TRUE(x.RemoveThroughChar(L':', false));
    EXPECT_EQ(W(x), L": value");
    EXPECT_FALSE(x.RemoveThroughChar(L'#'));
}

TEST(StringEdit, Replacements)
{
    KvString s(L"aXbXXc");
    EXPECT_EQ(s.ReplaceChar(L'X', L'-'), 3);
    EXPECT_EQ(W(s), L"a-b--c");
    EXPECT_EQ(s.Replace(L"--", L"="), 1);
    EXPECT_EQ(W(s), L"a-b=c");
    // An empty search text replaces nothing, while a null replacement deletes the matches, as the
    // next call shows.
    EXPECT_EQ(s.Replace(L"", L"x"), 0);
    EXPECT_EQ(s.Replace(L"-", nullptr), 1);
    EXPECT_EQ(W(s), L"ab=c");
    KvString t(L"aaa");
    EXPECT_EQ(t.Replace(L"aa", L"b"), 1);   // left to right, no overlap
    EXPECT_EQ(W(t), L"ba");
    KvString grow(L"x.x.x");
    // Replaced text is not scanned again; otherwise an x that turns into "xx" would match without
    // end.
    EXPECT_EQ(grow.Replace(L"x", L"xx"), 3);
    EXPECT_EQ(W(grow), L"xx.xx.xx");

    KvString n(L"One one ONE");
    // The third argument caps the count, so the last "ONE" waits for the next call.
    EXPECT_EQ(n.ReplaceNoCase(L"one", L"1", 2), 2);
    EXPECT_EQ(W(n), L"1 1 ONE");
    EXPECT_EQ(n.ReplaceNoCase(L"ONE", L"1"), 1);
    EXPECT_EQ(W(n), L"1 1 1");

    KvString many(L"the cat and the dog");
    const wchar_t* finds[] = {L"the", L"cat", L"dog"};
    const wchar_t* repls[] = {L"a", L"bird", L"fish"};
    // Entries pair up by index in the two arrays, and the result counts all replacements: "the"
    // twice, "cat" and "dog" once each.
    EXPECT_EQ(many.ReplaceMany(finds, repls, 3), 4);
    EXPECT_EQ(W(many), L"a bird and a fish");
    KvString wrap(L"Red and GREEN");
    const wchar_t* words[] = {L"green", L"red", L"re"};
    // With no replacement array, the matched text is kept in its own case and only wrapped. At
    // index 0 both "red" and "re" match and "red" is used; the "re" inside GREEN is not wrapped
    // because "green" starts earlier and consumes it.
    EXPECT_EQ(wrap.ReplaceMany(words, nullptr, 3, false, INT_MAX, L"<b>", L"</b>"), 2);
    EXPECT_EQ(W(wrap), L"<b>Red</b> and <b>GREEN</b>");
    KvString nearest(L"abcd");
    const wchar_t* overlap[] = {L"bcd", L"ab"};
    const wchar_t* outs[] = {L"1", L"2"};
    // "ab" at 0 comes before "bcd" at 1. The scan resumes at c, so "bcd" can no longer match.
    EXPECT_EQ(nearest.ReplaceMany(overlap, outs, 2), 1);   // nearest wins, scan goes on after it
    EXPECT_EQ(W(nearest), L"2cd");
    KvString capped(L"a a a");
    const wchar_t* as[] = {L"a"};
    const wchar_t* bs[] = {L"b"};
    EXPECT_EQ(capped.ReplaceMany(as, bs, 1, true, 2), 2);
    EXPECT_EQ(W(capped), L"b b a");

    // \r\n counts as one break, and so does a lone \r or \n. With trim set, breaks at either end
    // are dropped and a run between lines becomes a single separator; the count covers only
    // separators written.
    struct Case
    {
        const wchar_t* text;
        bool trim;
        const wchar_t* result;
        int count;
    } breaks[] = {
        {L"a\r\nb\rc\nd", false, L"a|b|c|d", 3},
        {L"a\n\nb", false, L"a||b", 2},
        {L"\r\na\n\n\rb\n", true, L"a|b", 1},
        {L"\n\n", true, L"", 0},
        {L"plain", true, L"plain", 0},
    };
    for (const Case& c : breaks) {
        KvString b(c.text);
        EXPECT_EQ(b.ReplaceLineBreaks(c.trim, L"|"), c.count);
        EXPECT_EQ(W(b), c.result);
    }

    KvString r(L"a,b;c,d");
    EXPECT_EQ(r.RemoveChar(L','), 2);
    EXPECT_EQ(W(r), L"ab;cd");
    // The argument is a set of single characters, so ; and d are removed wherever they stand, not
    // the sequence ";d".
    EXPECT_EQ(r.RemoveChars(L";d"), 2);
    EXPECT_EQ(W(r), L"abc");
    EXPECT_EQ(r.RemoveChars(L"xyz"), 0);
}

TEST(StringEdit, BetweenRemovalAndNameNumbers)
{
    KvString html(L"a<!--x-->b<!--y-->c<!--open");
    // An open mark with no close mark stays in the text with everything after it.
    EXPECT_EQ(html.RemoveAllBetween(L"<!--", L"-->"), 2);
    EXPECT_EQ(W(html), L"abc<!--open");
    KvString once(L"[1]x[2]y");
    // The marks go along with their content here, and only the first pair is removed. The later
    // call passes false for the include flag, which leaves the marks in place.
    EXPECT_EQ(once.RemoveBetween(L"[", L"]", true, 0, true, false), 1);
    EXPECT_EQ(W(once), L"x[2]y");
    KvString inner(L"<B>x</b>y");
    EXPECT_EQ(inner.RemoveBetween(L"<b>", L"</b>", false, 0, false, true), 1);
    EXPECT_EQ(W(inner), L"<B></b>y");

    // A number is raised only if it follows a space, has no leading zero and is no longer than
    // four digits. "Track (01)", "Track(3)" and "Track (12345)" fail one rule each, so they are
    // treated as plain names and get " (1)" added. 9999 may still grow to 10000.
    struct Case
    {
        const wchar_t* text;
        const wchar_t* result;
    } names[] = {
        {L"Track", L"Track (1)"},         {L"Track (1)", L"Track (2)"},
        {L"Track (9999)", L"Track (10000)"}, {L"Track (01)", L"Track (01) (1)"},
        {L"Track(3)", L"Track(3) (1)"},   {L"Track (12345)", L"Track (12345) (1)"},
        {L"", L" (1)"},
    };
    for (const Case& c : names) {
        KvString s(c.text);
        s.IncrementNameNumber();
        EXPECT_EQ(W(s), c.result) << c.text;
    }
}

TEST(StringCase, LowerUpperTitle)
{
    KvString s(L"Hello \u00C9T\u00C9 \u0416 \U0001F600");
    // A second owner of the block, to show that changing case in place unshares first.
    KvString shared(s);
    s.MakeLower();
    EXPECT_EQ(W(s), L"hello \u00E9t\u00E9 \u0436 \U0001F600");
    EXPECT_EQ(W(shared), L"Hello \u00C9T\u00C9 \u0416 \U0001F600");
    s.MakeUpper();
    EXPECT_EQ(W(s), L"HELLO \u00C9T\u00C9 \u0416 \U0001F600");
    // Nothing to change: the block stays shared.
    KvString lower(L"abc");
    KvString copy(lower);
    lower.MakeLower();
    EXPECT_EQ(lower.GetString(), copy.GetString());

    KvString t(L"the BEST of dj shadow/uk mix (live)");
    // Mode 1 also lowers the rest of each word, so "BEST" becomes "Best"; mode 0 below raises
    // first letters only. A slash or an opening parenthesis starts a new word, and "dj" and "uk"
    // come out fully in capitals.
    t.MakeTitleCase(1);
    EXPECT_EQ(W(t), L"The Best Of DJ Shadow/UK Mix (Live)");
    KvString u(L"the BEST of");
    u.MakeTitleCase(0);
    EXPECT_EQ(W(u), L"The BEST Of");
}

TEST(StringCase, TrimForms)
{
    // The ideographic space lies above the character table but still has to be trimmed as white
    // space.
    KvString s(L" \t\u3000 text \r\n");
    s.Trim();
    EXPECT_EQ(W(s), L"text");
    KvString l(L"  x  ");
    l.TrimLeft();
    EXPECT_EQ(W(l), L"x  ");
    l.TrimRight();
    EXPECT_EQ(W(l), L"x");
    KvString blank(L"   ");
    blank.Trim();
    EXPECT_TRUE(blank.IsEmpty());
    KvString c(L"//a/b//");
    // Every leading repeat is removed, but the slash between a and b stays because trimming stops
    // at the first other character.
    c.TrimLeftChar(L'/');
    EXPECT_EQ(W(c), L"a/b//");
    c.TrimRightChar(L'/');
    EXPECT_EQ(W(c), L"a/b");
    KvString both(L"xxaxx");
    both.TrimChar(L'x');
    EXPECT_EQ(W(both), L"a");
    KvString set(L"-_=a=_-");
    // The set may match in any order, and trimming stops at =, which is not in it. The same
    // characters at the right end stay until the right side is trimmed.
    set.TrimLeftSet(L"-_");
    EXPECT_EQ(W(set), L"=a=_-");
    set.TrimRightSet(L"-_");
    EXPECT_EQ(W(set), L"=a=");
    set.TrimSet(L"=");
    EXPECT_EQ(W(set), L"a");

    struct Case
    {
        const wchar_t* text;
        // Several trailing characters shrink to one and a missing one is added, but empty text
        // stays empty, so it does not turn into the root path.
        const wchar_t* result;
    } trailing[] = {{L"dir", L"dir/"}, {L"dir///", L"dir/"}, {L"dir/", L"dir/"},
                    {L"", L""},        {L"//", L"/"}};
    for (const Case& t : trailing) {
        KvString e(t.text);
        e.EnsureSingleTrailingChar(L'/');
        EXPECT_EQ(W(e), t.result) << t.text;
    }
}

TEST(StringHolder, SysAllocStringBlocks)
{
    wchar_t* block = SysAllocString(L"caf\u00E9 \U0001F600");
    ASSERT_NE(block, nullptr);
    // The length counts characters, not bytes: c, a, f, é, the space and the emoji make 6.
    EXPECT_EQ(SysStringLen(block), 6);
    KvString s;
    s.AssignHolderText(block);
    EXPECT_EQ(W(s), L"caf\u00E9 \U0001F600");
    // The block is still readable after the assignment above, so neither call takes ownership; it
    // has to be freed separately.
    EXPECT_EQ(W(KvString::ConstructFromHolder(block)), L"caf\u00E9 \U0001F600");
    // Takes the address of the pointer so that it can reset it to null, which makes the second
    // call below do nothing.
    FreeWideTextHolder(&block);
    EXPECT_EQ(block, nullptr);
    FreeWideTextHolder(&block);   // already empty

    // Null input gives a real, empty block and not a null pointer, so it too has to be freed.
    wchar_t* empty = SysAllocString(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], L'\0');
    EXPECT_EQ(SysStringLen(empty), 0);
    SysFreeString(empty);
    SysFreeString(nullptr);

    // Null and empty text count as equal, but null equals nothing longer; case matters.
    EXPECT_TRUE(WideStringEqual(nullptr, L""));
    EXPECT_TRUE(WideStringEqual(L"a", L"a"));
    EXPECT_FALSE(WideStringEqual(L"a", L"A"));
    EXPECT_FALSE(WideStringEqual(nullptr, L"a"));
}

} // namespace
