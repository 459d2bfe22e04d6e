/*
 * Feeds query strings to the parameter map and compares the text it writes back, so one string
 * shows names, order and values together. The results follow from two separate stores: a list that
 * keeps each name's spelling and position, and values found by name without regard to case. Names
 * that differ in case alone therefore share one value, the last one set. The later tests edit a
 * map through Set, Remove and SetFromList, and the last one goes through the two free functions
 * that work on a whole URL.
 */
#include "web/CURLParameterMap.h"

#include <gtest/gtest.h>

namespace
{

struct ParseCase
{
    const wchar_t* text;
    // When true, what follows the last "?" is parsed, and a text without "?" gives an empty map.
    bool queryPartOnly;
    bool decode;
    int count;
    const wchar_t* plainText; // ToText(false) of the result
};

TEST(URLParameterMap, ParseTable)
{
    // A piece without "=" gets the value "1", and the first "=" splits, so "c=x=y" holds "x=y". An
    // empty piece before an "&" counts as an empty name with value "1", but a trailing "&" adds
    // nothing. "A=1&a=2" lists two names that both show 2, the shared value. Broken escapes such
    // as "%zz" stay as written.
    const ParseCase cases[] = {
        {L"a&b=&c=x=y", false, true, 3, L"a=1&b=&c=x=y"},
        {L"http://h/p?a&b=&c=x=y", true, true, 3, L"a=1&b=&c=x=y"},
        {L"a&b=&c=x=y", true, true, 0, L""},
        {L"page.html", true, true, 0, L""},
        {L"p?x=1?y=2", true, true, 1, L"y=2"},
        {L"x=1", false, true, 1, L"x=1"},
        {L"p?", true, true, 0, L""},
        {L"", false, true, 0, L""},
        {nullptr, false, true, 0, L""},
        {L"a=1&&b=2", false, true, 3, L"a=1&=1&b=2"},
        {L"a=1&", false, true, 1, L"a=1"},
        {L"&a=1", false, true, 2, L"=1&a=1"},
        {L"A=1&a=2", false, true, 2, L"A=2&a=2"},
        {L"x=%C3%A9+y", false, true, 1, L"x=\u00e9 y"},
        {L"x=%c3%a9", false, true, 1, L"x=\u00e9"},
        {L"x=%zz&y=%4", false, true, 2, L"x=%zz&y=%4"},
        {L"x=%F0%9F%98%80", false, true, 1, L"x=\U0001F600"},
        {L"?a=b#top", true, true, 1, L"a=b#top"},
        {L"?n%20m=1&%C3%A9+x=2", true, true, 2, L"n m=1&\u00e9 x=2"},
        {L"?x=%41+b&%41", true, false, 2, L"x=%41+b&%41=1"},
    };
    for (const ParseCase& c : cases)
    {
        CURLParameterMap map(c.text, c.queryPartOnly, c.decode);
        EXPECT_EQ(map.GetCount(), c.count) << (c.text ? c.text : L"(null)");
        EXPECT_EQ(map.ToText(false), c.plainText) << (c.text ? c.text : L"(null)");
    }
}

TEST(URLParameterMap, LookupsAndPositions)
{
    // Five positions: a, b, c, the empty name from "&&", then B2.
    CURLParameterMap map(L"a&b=&c=x=y&&B2=7", false, true);
    EXPECT_EQ(map.Get(L"A"), L"1");
    EXPECT_TRUE(map.Get(L"b", L"def").IsEmpty()) << "a stored empty value beats the default";
    EXPECT_EQ(map.Get(L"c"), L"x=y");
    EXPECT_EQ(map.Get(L"zz", L"def"), L"def");
    EXPECT_TRUE(map.Get(L"zz", nullptr).IsEmpty());
    EXPECT_EQ(map.GetName(0), L"a");
    EXPECT_EQ(map.GetName(3), L"");
    EXPECT_EQ(map.GetName(4), L"B2");
    EXPECT_TRUE(map.GetName(-1).IsEmpty());
    EXPECT_TRUE(map.GetName(5).IsEmpty());
    EXPECT_EQ(map.GetValue(2), L"x=y");
    // Out of range looks up the empty name, which holds "1" here.
    EXPECT_EQ(map.GetValue(99, L"d"), L"1");
    CURLParameterMap plain(L"a=1", false, true);
    // No empty name is stored in this map, so the same lookup ends at the default.
    EXPECT_EQ(plain.GetValue(99, L"d"), L"d");
}

TEST(URLParameterMap, Integers)
{
    // Leading digits count, so "12abc" is 12. The default is for missing names: "abc" is present
    // and gives 0, not 5. 4294967297 is 2^32 + 1, which leaves 1.
    CURLParameterMap map(L"n=12abc&t=abc&big=4294967297&neg=-3", false, true);
    EXPECT_EQ(map.GetInt(L"n", 5), 12);
    EXPECT_EQ(map.GetInt(L"t", 5), 0);
    EXPECT_EQ(map.GetInt(L"big", 0), 1) << "the low 32 bits";
    EXPECT_EQ(map.GetInt(L"NEG", 0), -3);
    EXPECT_EQ(map.GetInt(L"missing", -77), -77);
    map.SetInt(L"m", -5);
    // An existing name keeps its place in the list, while the new m goes to the end.
    map.SetInt(L"n", 0);
    EXPECT_EQ(map.Get(L"m"), L"-5");
    EXPECT_EQ(map.ToText(false), L"n=0&t=abc&big=4294967297&neg=-3&m=-5");
}

TEST(URLParameterMap, EncodingOfValuesAndNames)
{
    CURLParameterMap map;
    map.Set(L"v", L"a b&c/\u00e9");
    map.Set(L"u", L"AZaz09-._~");
    map.Set(L"e", L"\U0001F600");
    // Names are encoded too. A bare "&" or "=" in this one would make Parse split it in the wrong
    // place.
    map.Set(L"a b&c=d#", L"1");
    EXPECT_EQ(map.ToText(true), L"v=a%20b%26c%2F%C3%A9&u=AZaz09-._~&e=%F0%9F%98%80&a%20b%26c%3Dd%23=1");
    EXPECT_EQ(map.ToText(false), L"v=a b&c/\u00e9&u=AZaz09-._~&e=\U0001F600&a b&c=d#=1");

    // What ToText writes, Parse reads back.
    CURLParameterMap back(map.ToText(true), false, true);
    EXPECT_EQ(back.ToText(false), map.ToText(false));
    EXPECT_EQ(back.Get(L"A B&C=D#"), L"1");
}

TEST(URLParameterMap, SetAndRemove)
{
    CURLParameterMap map;
    map.Set(L"k", L"");
    EXPECT_EQ(map.ToText(false), L"k=");
    map.Set(L"k", L"");
    EXPECT_EQ(map.ToText(false), L"k=&k=") << "a name without a value is listed again";

    CURLParameterMap ordered(L"a=1&b=2", false, true);
    ordered.Set(L"A", L"3");
    ordered.Set(L"c", L"4");
    EXPECT_EQ(ordered.ToText(false), L"a=3&b=2&c=4") << "first spelling and position kept";
    // A null value empties the entry and does not remove it, so the count stays at 3.
    ordered.Set(L"b", nullptr);
    EXPECT_EQ(ordered.ToText(false), L"a=3&b=&c=4");
    EXPECT_EQ(ordered.GetCount(), 3);

    CURLParameterMap cases(L"k=1&x=2&K=3&kK=4", false, true);
    // Removes every spelling of the name, here k and K. kK is a different name and stays.
    cases.Remove(L"K");
    EXPECT_EQ(cases.ToText(false), L"x=2&kK=4");
    EXPECT_EQ(cases.Get(L"k", L"gone"), L"gone");
    cases.Remove(L"x");
    cases.Remove(L"kk");
    EXPECT_EQ(cases.GetCount(), 0);
    cases.Set(L"new", L"1");
    EXPECT_EQ(cases.ToText(false), L"new=1") << "storage comes back after the last value went";
}

TEST(URLParameterMap, SetFromList)
{
    CURLParameterMap map(L"a=0", false, true);
    // Pieces are split at ";" and trimmed. Values are decoded, with "+" as a space. Unlike in
    // Parse, a piece without "=" is skipped, so "junk" does not become "junk=1".
    map.SetFromList(L"a=1 ; b=x%20y+z;junk; c=;d%20e=%41");
    EXPECT_EQ(map.ToText(false), L"a=1&b=x y z&c=&d%20e=A") << "names are not decoded";
    // An empty or null list adds nothing and clears nothing.
    map.SetFromList(L"");
    map.SetFromList(nullptr);
    EXPECT_EQ(map.GetCount(), 4);
}

TEST(URLParameterMap, NamesDuplicatesAndSorting)
{
    CURLParameterMap map(L"b=1&A=2&c=3&a=4&B=5", false, true);
    KvStringArray names;
    map.GetNames(names, false);
    ASSERT_EQ(names.GetCount(), 5);
    EXPECT_EQ(names[4], L"B");
    CURLParameterMap distinct(L"b=1&A=2&c=3", false, true);
    // The array still holds five names from the call above; they are replaced, not added to.
    distinct.GetNames(names, true);
    EXPECT_EQ(names.Join(L","), L"A,b,c");
    EXPECT_EQ(distinct.GetName(0), L"b") << "GetNames sorts a copy";

    // The first spelling and place stay with the last value: b was 1 and then B=5, so b=5 remains.
    map.RemoveDuplicateNames();
    EXPECT_EQ(map.ToText(false), L"b=5&A=4&c=3");
    map.SortNames();
    EXPECT_EQ(map.ToText(false), L"A=4&b=5&c=3");
}

TEST(URLParameterMap, CopiesAreIndependent)
{
    CURLParameterMap map(L"a=1&b=2", false, true);
    CURLParameterMap copy(map);
    copy.Set(L"a", L"9");
    copy.Set(L"z", L"0");
    EXPECT_EQ(map.ToText(false), L"a=1&b=2");
    EXPECT_EQ(copy.ToText(false), L"a=9&b=2&z=0");

    CURLParameterMap empty;
    copy = empty;
    EXPECT_EQ(copy.GetCount(), 0);
    copy.Set(L"x", L"1");
    EXPECT_EQ(copy.Get(L"x"), L"1");

    // Self-assignment must not free the contents before they are copied.
    map = map;
    EXPECT_EQ(map.ToText(false), L"a=1&b=2");
}

TEST(URLParameterMap, FreeFunctions)
{
    EXPECT_EQ(GetURLParameter(L"http://h/p?q=a+b&r=1", L"Q", L"d"), L"a b");
    EXPECT_EQ(GetURLParameter(L"http://h/p?q=a+b", L"zz", L"d"), L"d");
    // By default a text without "?" has no query, so the default comes back. The false argument
    // reads the whole text as parameters.
    EXPECT_EQ(GetURLParameter(L"q=1", L"q", L"d"), L"d");
    EXPECT_EQ(GetURLParameter(L"q=1", L"q", L"d", false), L"1");

    struct
    {
        const wchar_t* url;
        const wchar_t* name;
        const wchar_t* value;
        const wchar_t* result;
    } cases[] = {
        {L"page", L"q", L"1 2", L"page?q=1%202"},
        {L"page?q=old&r=s", L"q", L"new", L"page?q=new&r=s"},
        {L"page?q=old", L"q", L"", L"page?q="},
        {L"page", L"q", L"", L"page?q="},
        {L"http://h/p?a=x%2By&b=%7e", L"c", L"1", L"http://h/p?a=x%2By&b=~&c=1"},
        {L"http://h/p?a%26b=1", L"c", L"2", L"http://h/p?a%26b=1&c=2"},
        {L"p", L"x y", L"v", L"p?x%20y=v"},
        {L"p?", L"q", L"\u00e9", L"p?q=%C3%A9"},
    };
    for (const auto& c : cases)
    {
        KvString url(c.url);
        SetURLQueryParameter(url, c.name, c.value);
        EXPECT_EQ(url, c.result) << c.url;
    }
}

} // namespace
