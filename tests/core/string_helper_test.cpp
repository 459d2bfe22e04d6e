// String service: comparison modes, sort collation, articles, find flags and
// word matching.
#include "core/CStringHelper.h"
#include "core/KvStringArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <random>
#include <string>
#include <vector>

namespace {

// Reduces a comparison result to -1, 0 or 1, since the tests rely on its sign and not on its size.
int Sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// The rows show the bits one by one: 1 folds case, 2 folds accents, 8 skips leading punctuation
// and 0x200 compares digit runs by value. With mode 0, Track 2 follows Track 10 because the
// character 2 is above 1; with 0x200 it comes first because 2 is below 10. Leading zeros do not
// count, so a007 equals a7. A null text equals an empty one.
TEST(CStringHelperCompare, ModeBits)
{
    CStringHelper h;
    struct Case
    {
        const wchar_t* a;
        const wchar_t* b;
        int mode;
        int expected;
    } cases[] = {
        {L"abc", L"abc", 0, 0},
        {L"abc", L"ABC", 0, 1},
        {L"abc", L"ABC", 1, 0},
        {L"ab", L"abc", 1, -1},
        {L"", L"a", 0, -1},
        {nullptr, L"", 0, 0},
        {L"\u00e9cole", L"ECOLE", 1, 1},
        {L"\u00e9cole", L"ECOLE", 3, 0},
        {L"\u00c5ngstr\u00f6m", L"angstrom", 3, 0},
        {L"\u0141\u00f3d\u017a", L"lodz", 3, 0},
        {L"\u0178", L"y", 3, 0},
        {L"\u00e6", L"a", 3, 1},  // ligatures are not split
        {L"Track 2", L"Track 10", 0, 1},
        {L"Track 2", L"Track 10", 0x200, -1},
        {L"a007", L"a7", 0x200, 0},
        {L"a7b", L"a07c", 0x200, -1},
        // Runs longer than any integer still compare by value.
        {L"x99999999999999999999", L"x100000000000000000000", 0x200, -1},
        {L"x100000000000000000001", L"x100000000000000000000", 0x200, 1},
        // Code points above U+FFFF are compared whole, not cut to 16 bits.
        {L"\U0001F600", L"\uF600", 0, 1},
        {L"\U0001F600", L"\U0001F601", 3, -1},
        {L"\"(Hello", L"hello", 9, 0},
        {L"\"(Hello", L"hello", 1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Sign(h.Compare(c.a, c.b, c.mode)))
            << (c.a ? std::wstring(c.a).size() : 0) << " mode " << c.mode;
        // Swapping the texts or asking for descending order must flip the sign exactly. A sort
        // that got inconsistent answers could leave its items in a wrong order.
        EXPECT_EQ(-c.expected, Sign(h.Compare(c.b, c.a, c.mode))) << "antisymmetry, mode " << c.mode;
        EXPECT_EQ(-c.expected, Sign(h.Compare(c.a, c.b, c.mode, false))) << "descending, mode " << c.mode;
    }
}

TEST(CStringHelperCompare, DefaultModeFoldsCaseAccentsPunctuationAndNumbers)
{
    CStringHelper h;
    EXPECT_EQ(-1, Sign(h.Compare(L"track 2", L"TRACK 10")));
    // The bracket is skipped and both accents are folded, so this pair is equal only if the
    // default mode includes these foldings.
    EXPECT_EQ(0, h.Compare(L"[\u00c9t\u00e9", L"ete"));
    EXPECT_NE(0, h.GetDefaultFlags(CStringHelper::DefaultSortMode) & 0x1);
    // A mode number outside the known range, on either side, yields no flags.
    EXPECT_EQ(0, h.GetDefaultFlags(99));
    EXPECT_EQ(0, h.GetDefaultFlags(-1));
}

TEST(CStringHelperCompare, SortCollationKeepsEmptyValuesLast)
{
    CStringHelper h;
    EXPECT_TRUE(h.GetEmptyValuesLast());
    EXPECT_FALSE(h.GetIgnoreArticles());
    EXPECT_GT(h.CompareForSort(L"", L"a"), 0);
    EXPECT_LT(h.CompareForSort(L"a", L""), 0);
    // Still positive although the order is descending: the rule for empty values is applied apart
    // from the direction, so they stay at the end both ways.
    EXPECT_GT(h.CompareForSort(L"", L"a", false), 0);
    EXPECT_EQ(0, h.CompareForSort(L"", nullptr));
    // Plain comparison puts the empty text first.
    EXPECT_LT(h.Compare(L"", L"a"), 0);

    // Turns off both options, ignoring articles and keeping empty values last. The empty text then
    // sorts like any other: first when ascending, last when descending.
    h.SetSortFlags(false, false);
    EXPECT_LT(h.CompareForSort(L"", L"a"), 0);
    EXPECT_GT(h.CompareForSort(L"", L"a", false), 0);

    // Here LoadSettings brings back the values a new helper starts with, undoing the SetSortFlags
    // call above.
    h.LoadSettings();
    EXPECT_TRUE(h.GetEmptyValuesLast());
    EXPECT_FALSE(h.GetIgnoreArticles());
}

// Stand-in article list: "The " and "l'" lead, ", The" trails.
class TestArticles : public IKvArticles
{
public:
    // Records its arguments so that the test can see what the helper passed on.
    void SetArticles(const wchar_t* text, bool save) override
    {
        lastSet = text;
        lastSave = save;
    }
    int GetLeadingArticleLength(const wchar_t* text) const override
    {
        if (wcsncmp(text, L"The ", 4) == 0)
            return 4;
        if (wcsncmp(text, L"l'", 2) == 0)
            return 2;
        if (wcsncmp(text, L"Huge", 4) == 0)
            return 1000;  // a broken list must not move past the text
        return 0;
    }
    int GetTrailingArticleLength(const wchar_t* text, int length) const override
    {
        // A negative length means that the text ends at its null. The length must exceed 5, so a
        // text that is nothing but the article is not reduced to an empty name.
        size_t n = length < 0 ? wcslen(text) : (size_t)length;
        return n > 5 && wcsncmp(text + n - 5, L", The", 5) == 0 ? 5 : 0;
    }
    std::wstring lastSet;
    bool lastSave = false;
};

// Ignoring articles needs both the option and a list. Each half is tested alone: first the option
// without a list, later the list with the option off.
TEST(CStringHelperArticles, IgnoredOnBothSidesOnlyWhenAskedAndAvailable)
{
    CStringHelper h;
    TestArticles articles;

    // No list: the option alone changes nothing.
    h.SetSortFlags(true, true);
    // Compared in full, T comes after B. Once the article is skipped, Apple stands before Banana
    // and the sign changes.
    EXPECT_GT(h.Compare(L"The Apple", L"Banana"), 0);
    EXPECT_EQ(0, h.GetLeadingArticleLength(L"The Apple"));
    EXPECT_FALSE(h.StartsWithText(L"The Beatles", L"bea"));

    h.SetArticlesService(&articles);
    EXPECT_LT(h.Compare(L"The Apple", L"Banana"), 0);
    EXPECT_GT(h.Compare(L"Banana", L"The Apple"), 0);
    EXPECT_EQ(0, h.Compare(L"The Beatles", L"Beatles"));
    EXPECT_EQ(0, h.Compare(L"Beatles", L"The Beatles"));
    EXPECT_EQ(0, h.Compare(L"l'amour", L"Amour"));
    EXPECT_LT(h.CompareForSort(L"The Apple", L"Banana"), 0);
    EXPECT_TRUE(h.StartsWithText(L"The Beatles", L"bea"));
    // The list claims 1000 characters for a text of four. The skip is limited to the text's end,
    // which leaves an empty text that equals the other side.
    EXPECT_EQ(0, Sign(h.Compare(L"Huge", L"")));

    // Clears the article option and keeps empty values last. The list is still attached, so the
    // sign returning to positive comes from the option alone.
    h.SetSortFlags(false, true);
    EXPECT_GT(h.Compare(L"The Apple", L"Banana"), 0);
    EXPECT_FALSE(h.StartsWithText(L"The Beatles", L"bea"));

    // The helper forwards the list's own operations.
    EXPECT_EQ(4, h.GetLeadingArticleLength(L"The Apple"));
    EXPECT_EQ(5, h.GetTrailingArticleLength(L"Wanderers, The", -1));
    // Length 9 covers just Wanderers, so the article behind it is out of sight.
    EXPECT_EQ(0, h.GetTrailingArticleLength(L"Wanderers, The", 9));
    h.SetArticles(L"The;A", true);
    EXPECT_EQ(L"The;A", articles.lastSet);
    EXPECT_TRUE(articles.lastSave);
    // The list is declared after the helper and is destroyed before it, so it is detached here to
    // leave the helper no pointer to a dead object.
    h.SetArticlesService(nullptr);
}

// The low bits mean the same as in Compare, and -1 takes the default mode. The high bits restrict
// the place: 0x10000 the start, 0x20000 the end, 0x40000 the start of a word and 0x80000 its end;
// 0xC0000 joins the last two into a whole word. In yellow bel, el at 1 is refused because the word
// goes on, and el at 8 is found. An empty pattern finds nothing unless 0x100000 is set, and then
// only where no text is left to match.
TEST(CStringHelperFind, Flags)
{
    CStringHelper h;
    struct Case
    {
        const wchar_t* text;
        const wchar_t* pattern;
        int flags;
        int expected;
    } cases[] = {
        {L"Hello World", L"world", -1, 6},
        {L"Hello World", L"world", 0, -1},
        {L"Hello World", L"World", 0, 6},
        {L"H\u00e9llo", L"HELLO", -1, 0},
        {L"Hello World", L"hello", 0x10001, 0},
        {L"Hello World", L"world", 0x10001, -1},
        {L"\u00c9clair", L"ecl", 0x10003, 0},
        {L"abcabc", L"abc", 0x20001, 3},
        {L"abcabc", L"abd", 0x20001, -1},
        {L"rebel yell", L"el", 0x40001, -1},
        {L"rebel yell", L"ye", 0x40001, 6},
        {L"rebel yell", L"el", 0x80001, 3},
        {L"yellow bel", L"el", 0x80001, 8},
        {L"one two", L"two", 0xC0001, 4},
        {L"one twox", L"two", 0xC0001, -1},
        // Leading punctuation is skipped on both sides; positions stay those
        // of the original text.
        {L"((Hello", L"hel", 0x10009, 2},
        {L"((Hello", L"hel", 0x10001, -1},
        {L"[_xy", L"_x", 0x10009, 2},
        {L"\"Hi\"", L"hi", 0x40009, 1},
        {L"", L"", 1, -1},
        {L"", L"", 0x100001, 0},
        {L"abc", L"", 0x100001, -1},
        {L"((", L"", 0x100009, 2},
        {nullptr, L"a", 1, -1},
        {L"ab", L"abc", 1, -1},
        {L"a\U0001F600b", L"\U0001F600", 0, 1},
        {L"a\uF600b", L"\U0001F600", 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, h.Find(c.text, c.pattern, c.flags))
            << "pattern length " << (c.pattern ? wcslen(c.pattern) : 0) << " flags 0x" << std::hex << c.flags;
}

// Words are split at spaces and may appear in any order, in any case and as a beginning such as
// qu. No words means nothing can be missing, so an empty, blank or null word list is true even for
// an empty text.
TEST(CStringHelperMatch, ContainsAllWordsAndStartsWithText)
{
    CStringHelper h;
    EXPECT_TRUE(h.ContainsAllWords(L"The Quick Brown Fox", L"quick fox"));
    EXPECT_TRUE(h.ContainsAllWords(L"The Quick Brown Fox", L"  FOX   qu "));
    EXPECT_FALSE(h.ContainsAllWords(L"The Quick Brown Fox", L"quick cat"));
    EXPECT_TRUE(h.ContainsAllWords(L"anything", L""));
    EXPECT_TRUE(h.ContainsAllWords(L"anything", nullptr));
    EXPECT_TRUE(h.ContainsAllWords(L"", L"   "));
    EXPECT_FALSE(h.ContainsAllWords(nullptr, L"a"));

    EXPECT_TRUE(h.StartsWithText(L"Hello", L"hel"));
    EXPECT_TRUE(h.StartsWithText(L"\"Hello\"", L"HEL"));
    EXPECT_TRUE(h.StartsWithText(L"hello", L"(HE"));
    EXPECT_FALSE(h.StartsWithText(L"Hello", L"ello"));
    // Unlike ContainsAllWords, an empty prefix does not match.
    EXPECT_FALSE(h.StartsWithText(L"Hello", L""));
    EXPECT_FALSE(h.StartsWithText(L"", L"a"));
    EXPECT_FALSE(h.StartsWithText(nullptr, L"a"));
}

// Case is folded for accented Latin, Cyrillic and Greek letters without help from the C library's
// locale. Accents still count: a plain e is no prefix of a text that starts with an accented one.
TEST(CStringHelperMatch, StartsWithTextFoldsUnicodeLettersInAnyLocale)
{
    // The test runs in the C locale, as a program that never sets one.
    CStringHelper h;
    struct Case
    {
        const wchar_t* text;
        const wchar_t* prefix;
        bool expected;
    } cases[] = {
        {L"\u00C9t\u00E9", L"\u00E9", true},           // Été, é
        {L"\u00E9t\u00E9", L"\u00C9T", true},          // été, ÉT
        {L"\u0416\u0430\u043D\u0440", L"\u0436", true},  // Жанр, ж
        {L"\u0436\u0430\u043D\u0440", L"\u0416\u0410", true},
        {L"\u039F\u03B4\u03CC\u03C2", L"\u03BF\u03B4", true},  // Οδός, οδ
        {L"\u00C9t\u00E9", L"e", false},             // folding keeps accents
        {L"\u0416\u0430\u043D\u0440", L"\u0437", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, h.StartsWithText(c.text, c.prefix)) << static_cast<int>(c.text[0]);
}

// The whole text must be a number: a space on either side fails it. One decimal mark is allowed,
// point or comma, with digits on at least one side, and an exponent needs digits of its own.
TEST(CStringHelperMatch, IsNumber)
{
    struct Case
    {
        const wchar_t* text;
        bool expected;
    } cases[] = {
        {L"12", true},     {L"-3.5", true},  {L"+4,25", true}, {L"1e10", true},  {L"2.5E-3", true},
        {L".5", true},     {L"5.", true},    {L"", false},     {nullptr, false}, {L"-", false},
        {L"1e", false},    {L"1.2.3", false}, {L"abc", false}, {L" 1", false},   {L"1 ", false},
        {L"e5", false},    {L"1,2,3", false}, {L".", false},   {L"1e+", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CStringHelper::IsNumber(c.text)) << (c.text ? wcslen(c.text) : 0);
}

TEST(CStringHelperSort, SortsStringsByModeAndDirection)
{
    CStringHelper h;
    std::vector<KvString> items = {L"Track 10", L"", L"track 2", L"eb", L"\u00c9a", L"Track 1"};
    // Sorts the array in place. The expected order shows case and accents folded, numbers taken by
    // value and the empty text at the end.
    h.Sort(items.data(), (int)items.size(), 4, true);
    std::vector<std::wstring> got;
    for (const KvString& s : items)
        got.push_back(s.GetString());
    EXPECT_EQ((std::vector<std::wstring>{L"\u00c9a", L"eb", L"Track 1", L"track 2", L"Track 10", L""}), got);

    // Descending reverses the five texts but leaves the empty one last, as CompareForSort does.
    h.Sort(items.data(), (int)items.size(), 4, false);
    got.clear();
    for (const KvString& s : items)
        got.push_back(s.GetString());
    EXPECT_EQ((std::vector<std::wstring>{L"Track 10", L"track 2", L"Track 1", L"eb", L"\u00c9a", L""}), got);

    // Case-sensitive byte order with mode 0.
    std::vector<KvString> plain = {L"b", L"B", L"a", L"A"};
    h.Sort(plain.data(), (int)plain.size(), 0, true);
    EXPECT_EQ(L"A", std::wstring(plain[0].GetString()));
    EXPECT_EQ(L"b", std::wstring(plain[3].GetString()));
}

TEST(CStringHelperSort, LargeSortOrdersNumbersByValue)
{
    // Large enough for the sort to use its worker thread as well.
    CStringHelper h;
    std::vector<int> values(40000);
    for (int i = 0; i < (int)values.size(); ++i)
        values[i] = i;
    // The fixed seed makes the shuffle the same on every run with this generator. All values
    // differ, so the right order is unique whether or not the sort is stable.
    std::mt19937 rng(7);
    std::shuffle(values.begin(), values.end(), rng);
    std::vector<KvString> items;
    for (int v : values)
        items.push_back(KvString((L"Item " + std::to_wstring(v)).c_str()));
    h.Sort(items.data(), (int)items.size(), -1, true);
    for (int i = 0; i < (int)items.size(); ++i)
        ASSERT_EQ(L"Item " + std::to_wstring(i), std::wstring(items[i].GetString())) << i;
}

TEST(CStringHelperSort, StringArraysSortThroughTheHelper)
{
    CStringHelper h;
    KvStringArray a;
    a.Add(L"Track 10");
    a.Add(L"");
    a.Add(L"track 2");
    a.Add(L"\u00c9a");
    a.Add(L"eb");
    a.Sort(4);
    ASSERT_EQ(5, a.GetCount());
    const wchar_t* expected[] = {L"\u00c9a", L"eb", L"track 2", L"Track 10", L""};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(std::wstring(expected[i]), std::wstring(a[i].GetString())) << i;
    EXPECT_TRUE(a.IsSorted(4));

    // Mode 1 is the helper's plain case-insensitive comparison.
    a.Sort(1);
    EXPECT_EQ(L"", std::wstring(a[0].GetString()));
    EXPECT_EQ(L"Track 10", std::wstring(a[2].GetString()));
    EXPECT_EQ(L"track 2", std::wstring(a[3].GetString()));
    EXPECT_EQ(L"\u00c9a", std::wstring(a[4].GetString()));
}

TEST(CStringHelper, CurrentIsTheLatestHelperOrABuiltInOne)
{
    // Lives on the heap so that the test can end its life midway. Constructing a helper makes it
    // the current one, and deleting it must not leave GetCurrent with a dangling pointer.
    CStringHelper* first = new CStringHelper;
    EXPECT_EQ(first, CStringHelper::GetCurrent());
    delete first;
    CStringHelper* builtIn = CStringHelper::GetCurrent();
    ASSERT_NE(nullptr, builtIn);
    EXPECT_LT(builtIn->Compare(L"a", L"B", 1), 0);
    {
        // The block limits the lifetime of this helper. When it ends, GetCurrent has to return the
        // same built-in object as before.
        CStringHelper second;
        EXPECT_EQ(&second, CStringHelper::GetCurrent());
    }
    EXPECT_EQ(builtIn, CStringHelper::GetCurrent());
}

} // namespace
