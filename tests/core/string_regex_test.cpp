// Regular expressions of KvString over wide text.
#include "core/KvRegex.h"
#include "core/KvString.h"

#include "common/KvStringTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using kvtest::W;

// The pattern has to cover the whole text, so "abc123x" fails on its trailing x. A pattern that
// does not compile, or a null one, counts as no match and raises no error.
TEST(Regex, MatchIsWhole)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* pattern;
        bool caseSensitive;
        bool expected;
    } cases[] = {
        {L"abc123", L"[a-z]+\\d+", true, true},
        {L"abc123x", L"[a-z]+\\d+", true, false},
        {L"ABC", L"abc", true, false},
        {L"ABC", L"abc", false, true},
        {L"", L"a*", true, true},
        {L"\u00e9\U0001F600", L"..", true, true},  // one character each
        {L"abc", L"(", true, false},
        {L"abc", nullptr, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KvString(c.text).RegexMatch(c.pattern, c.caseSensitive), c.expected) << c.text;
}

TEST(Regex, SearchFromAStart)
{
    KvString s(L"foo bar 42 baz 7");
    int length = -1;
    EXPECT_EQ(s.RegexSearch(L"\\d+", 0, &length), 8);
    EXPECT_EQ(length, 2);
    // Starting at 9 lands inside "42", so only the "2" is matched and the length drops to 1.
    EXPECT_EQ(s.RegexSearch(L"\\d+", 9, &length), 9);
    EXPECT_EQ(length, 1);
    EXPECT_EQ(s.RegexSearch(L"\\d+", 11, &length), 15);
    EXPECT_EQ(s.RegexSearch(L"\\bbar", 5), -1);  // inside a word after the start
    // "bar" does begin at 4, but ^ stays tied to the start of the text, not to the start index.
    EXPECT_EQ(s.RegexSearch(L"^bar", 4), -1);
    EXPECT_EQ(s.RegexSearch(L"BAZ", 0, nullptr, false), 11);
    EXPECT_EQ(s.RegexSearch(L"BAZ"), -1);
    EXPECT_EQ(s.RegexSearch(L"x", 100), -1);
    // -2 reports a pattern that does not compile, as distinct from -1 for no match.
    EXPECT_EQ(s.RegexSearch(L"[", 0, &length), -2);
    EXPECT_EQ(s.RegexSearch(L"a{2,1}"), -2);
}

// An empty match counts too: x* on "abc" matches before a, b and c and at the end, giving 4. A bad
// pattern returns -1 and leaves the text alone.
TEST(Regex, Replace)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* pattern;
        const wchar_t* replacement;
        int count;
        const wchar_t* expected;
    } cases[] = {
        {L"a1b22c333", L"\\d+", L"#", 3, L"a#b#c#"},
        {L"joe@example", L"(\\w+)@(\\w+)", L"$2 at $1", 1, L"example at joe"},
        {L"none", L"\\d", L"#", 0, L"none"},
        {L"x\U0001F600y", L".", L"<$&>", 3, L"<x><\U0001F600><y>"},
        {L"abc", L"x*", L"-", 4, L"-a-b-c-"},
        {L"keep", L"(", L"#", -1, L"keep"},
        {L"abc", L"b", nullptr, 1, L"ac"},
    };
    for (const Case& c : cases)
    {
        KvString s(c.text);
        EXPECT_EQ(s.RegexReplace(c.pattern, c.replacement), c.count) << c.pattern;
        EXPECT_EQ(W(s), c.expected) << c.pattern;
    }
}

TEST(Regex, CompiledObject)
{
    KvRegex bad(L"(unclosed");
    EXPECT_FALSE(bad.IsValid());
    EXPECT_FALSE(bad.Match(L"x"));
    EXPECT_EQ(bad.Search(L"x"), -2);
    KvString s(L"aaa");
    EXPECT_EQ(bad.Replace(s, L"b"), -1);

    KvRegex re;
    EXPECT_FALSE(re.IsValid());
    EXPECT_TRUE(re.Compile(L"A+", KvRegex::IgnoreCase));
    EXPECT_TRUE(re.Match(L"aAa"));
    // The length of 3 hides the b, so the whole match succeeds on "aAa".
    EXPECT_TRUE(re.Match(L"aAab", 3));
    int length = 0;
    EXPECT_EQ(re.Search(L"xxaay", 0, &length), 2);
    EXPECT_EQ(length, 2);
    KvString t(L"a-a-a");
    // The third argument caps the replacements, so the last a stays.
    EXPECT_EQ(re.Replace(t, L"b", 2), 2);
    EXPECT_EQ(W(t), L"b-b-a");
    // A failed Compile also discards the earlier working pattern.
    EXPECT_FALSE(re.Compile(L"*"));
    EXPECT_FALSE(re.IsValid());
}

}  // namespace
