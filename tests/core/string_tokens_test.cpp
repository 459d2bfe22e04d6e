// "(n:text)" tokens and bracketed token replacement of KvString.
#include "core/KvString.h"
#include "core/KvArray.h"
#include "core/KvStringArray.h"
#include "core/KvStringGlobals.h"

#include <clocale>

#include "common/KvStringTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{

using kvtest::W;

// The number in front of the colon is the length of the text, so a text with ":" or ")" in it
// needs no escaping: "a:b)" becomes "(4:a:b))", where only the last ")" closes the token.
TEST(AppendToken, LengthPrefixedForms)
{
    KvString s;
    KvString::AppendTokenInt(s, 1);
    KvString::AppendToken(s, L"Title");
    KvString::AppendToken(s, L"a:b)");
    EXPECT_EQ(W(s), L"(1:1)(5:Title)(4:a:b))");

    // Starting from "x" shows that tokens are added behind existing text. Null and empty text both
    // give "(0:)", so a reader cannot tell them apart, and a number counts its sign: -42 has
    // length 3.
    KvString t(L"x");
    KvString::AppendToken(t, nullptr);
    KvString::AppendToken(t, L"");
    KvString::AppendTokenInt(t, -42);
    // The length counts wchar_t units. The expected 1 holds where wchar_t has 32 bits; with 16-bit
    // units this character would take two.
    KvString::AppendToken(t, L"\U0001F600");
    EXPECT_EQ(W(t), L"x(0:)(0:)(3:-42)(1:\U0001F600)");

    // A long text keeps its exact length.
    std::wstring big(5000, L'z');
    KvString u;
    KvString::AppendToken(u, big.c_str());
    EXPECT_EQ(W(u), L"(5000:" + big + L")");
}

TEST(ReadToken, WellFormedAndMalformed)
{
    // On success the position moves just past the closing ")": "(1:a)" takes 5 characters and
    // "(2:bc)" takes 6, so a read from 5 ends at 11. On failure the position stays where it was,
    // even at -1, and the output receives the default.
    struct Case
    {
        const wchar_t* text;
        int start;
        bool ok;
        const wchar_t* value;
        int end;
    } cases[] = {
        {L"(3:abc)", 0, true, L"abc", 7},
        {L"(0:)", 0, true, L"", 4},
        {L"(4:a:b))", 0, true, L"a:b)", 8},
        {L"(1:a)(2:bc)", 5, true, L"bc", 11},
        {L"(03:abc)", 0, true, L"abc", 8},
        {L"abc", 0, false, L"dflt", 0},
        {L"", 0, false, L"dflt", 0},
        {L"(3abc)", 0, false, L"dflt", 0},
        {L"(:abc)", 0, false, L"dflt", 0},
        {L"(x:abc)", 0, false, L"dflt", 0},
        {L"(-1:)", 0, false, L"dflt", 0},
        {L"(5:abc)", 0, false, L"dflt", 0},   // count runs past the end
        {L"(3:abcd)", 0, false, L"dflt", 0},  // no ")" after the counted characters
        {L"(3:ab", 0, false, L"dflt", 0},
        {L"(99999999999:a)", 0, false, L"dflt", 0},
        {L"(1:a)", -1, false, L"dflt", -1},
        {L" (1:a)", 0, false, L"dflt", 0},
    };
    for (const Case& c : cases)
    {
        int position = c.start;
        // The old content must be replaced in every case. A call that left the output alone would
        // show "stale" here instead of the value or the default.
        KvString out(L"stale");
        EXPECT_EQ(KvString::ReadToken(c.text, &position, out, L"dflt"), c.ok) << c.text;
        EXPECT_EQ(W(out), c.value) << c.text;
        EXPECT_EQ(position, c.end) << c.text;
    }
    // With a null default a failed read empties the output. A null text or a null position pointer
    // is an ordinary failure too.
    int position = 0;
    KvString out(L"stale");
    EXPECT_FALSE(KvString::ReadToken(L"bad", &position, out, nullptr));
    EXPECT_EQ(out.GetLength(), 0);
    EXPECT_FALSE(KvString::ReadToken(nullptr, &position, out, L"d"));
    EXPECT_EQ(W(out), L"d");
    EXPECT_FALSE(KvString::ReadToken(L"(1:a)", nullptr, out, L"d"));
}

TEST(ReadTokenInt, DefaultOnlyForMissingOrEmpty)
{
    // The default 7 stands in for an unreadable token and for an empty one. Any other text is
    // converted: "abc" gives 0, and 9999999999 is limited to the largest int instead of wrapping
    // round.
    struct Case
    {
        const wchar_t* text;
        int expected;
    } cases[] = {
        {L"(2:42)", 42},
        {L"(3:-17)", -17},
        {L"(0:)", 7},
        {L"junk", 7},
        {L"(3:abc)", 0},  // a text that is no number gives 0, not the default
        {L"(10:9999999999)", 2147483647},
    };
    for (const Case& c : cases)
    {
        int position = 0;
        EXPECT_EQ(KvString::ReadTokenInt(c.text, &position, 7), c.expected) << c.text;
    }
    // A whole serialised map reads back in order.
    const wchar_t* text = L"(1:2)(4:Name)(3:Val)(1:k)(0:)";
    // One position runs through all five reads, each leaving it on the "(" of the next token, so
    // the order of the calls is the order of the data. The last token is empty and adds nothing to
    // the joined text.
    int position = 0;
    EXPECT_EQ(KvString::ReadTokenInt(text, &position, 0), 2);
    KvString a, b, c, d;
    EXPECT_TRUE(KvString::ReadToken(text, &position, a));
    EXPECT_TRUE(KvString::ReadToken(text, &position, b));
    EXPECT_TRUE(KvString::ReadToken(text, &position, c));
    EXPECT_TRUE(KvString::ReadToken(text, &position, d));
    EXPECT_EQ(W(a) + W(b) + W(c) + W(d), L"NameValk");
    // The position now stands on the terminating zero, so the five tokens used up the whole text.
    EXPECT_EQ(text[position], 0);
}

TEST(IsTokenText, Cases)
{
    // Only the start is looked at: "(", at least one digit, then ":". This text passes without any
    // content or closing ")", so a true answer does not promise that ReadToken will succeed.
    EXPECT_TRUE(KvString::IsTokenText(L"(1:"));
    EXPECT_TRUE(KvString::IsTokenText(L"(12:x)"));
    EXPECT_FALSE(KvString::IsTokenText(L"(:"));
    EXPECT_FALSE(KvString::IsTokenText(L"(1"));
    EXPECT_FALSE(KvString::IsTokenText(L"x(1:"));
    EXPECT_FALSE(KvString::IsTokenText(L""));
    EXPECT_FALSE(KvString::IsTokenText(nullptr));
}

TEST(TakeToken, ReadsAndOptionallyRemoves)
{
    KvString s(L"(2:12)(5:hello)rest");
    // With false the token stays in the string, which is why the same 12 can be read again below
    // and only then removed.
    EXPECT_EQ(s.TakeTokenInt(0, false), 12);
    EXPECT_EQ(W(s), L"(2:12)(5:hello)rest");
    EXPECT_EQ(s.TakeTokenInt(0, true), 12);
    EXPECT_EQ(W(s.TakeToken(L"d", true)), L"hello");
    EXPECT_EQ(W(s), L"rest");
    // "rest" does not start with a token, so the default comes back and the string stays whole,
    // although removal was asked for.
    EXPECT_EQ(W(s.TakeToken(L"d", true)), L"d");
    EXPECT_EQ(s.TakeTokenInt(-1, true), -1);
    EXPECT_EQ(W(s), L"rest");
}

// On entry the replacement already holds the complete token with its brackets. Leaving it
// untouched for an unknown name therefore keeps the original text, as "[zz]" shows.
class MapReplacer : public KvString::IKvStringTokenReplaceCallback
{
public:
    std::map<std::wstring, std::wstring> values;
    std::wstring calls;
    intptr_t lastUser = 0;

    void ReplaceToken(const KvString& name, KvString& replacement, intptr_t userValue) override
    {
        // Logged before the lookup, so the log shows the incoming replacement and not the value
        // from the map.
        calls += W(name) + L"=" + W(replacement) + L";";
        lastUser = userValue;
        auto it = values.find(W(name));
        if (it != values.end())
            replacement = KvString(it->second.c_str(), static_cast<int>(it->second.size()));
    }
};

TEST(ReplaceTokens, NestedInnermostFirst)
{
    MapReplacer r;
    // The "x1" entry is reached only through nesting: in "[x[y]]" the inner "[y]" becomes "1",
    // which makes the outer token "[x1]", and that becomes "done".
    r.values = {{L"a", L"A"}, {L"b", L"B"}, {L"y", L"1"}, {L"x1", L"done"}};
    struct Case
    {
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {L"[a] and [b]", L"A and B"},
        {L"[x[y]]", L"done"},
        {L"[a [b]", L"[a B"},        // an unclosed opening stays
        {L"[zz] stays", L"[zz] stays"},
        {L"a] b", L"a] b"},
        {L"[]", L"[]"},
        {L"no tokens", L"no tokens"},
        {L"\\[a] [a]", L"\\[a] A"},  // escaped opening
    };
    for (const Case& c : cases)
    {
        KvString s(c.text);
        // The result is true even when nothing was replaced, as with "no tokens". The escape
        // character keeps a token from being replaced but stays in the text itself.
        EXPECT_TRUE(s.ReplaceTokens(L"[", L"]", &r, L'\\', 77)) << c.text;
        EXPECT_EQ(W(s), c.expected) << c.text;
    }
    EXPECT_EQ(r.lastUser, 77);

    // The replacer is shared with the table above, so its log must be emptied before the exact
    // order of calls can be compared.
    r.calls.clear();
    KvString s(L"[x[y]]");
    s.ReplaceTokens(L"[", L"]", &r);
    EXPECT_EQ(r.calls, L"y=[y];x1=[x1];");

    // Delimiters may be longer than one character. In "{{b}}}" the first two closing braces end
    // the token and the third stays as plain text.
    KvString t(L"{{a}} {{b}}}");
    t.ReplaceTokens(L"{{", L"}}", &r);
    EXPECT_EQ(W(t), L"A B}");

    KvString u(L"[a]");
    EXPECT_FALSE(u.ReplaceTokens(L"[", L"]", nullptr));
    EXPECT_EQ(W(u), L"[a]");
}

TEST(ReplaceTokens, ReplacementIsNotScannedAgain)
{
    MapReplacer r;
    // The replacement contains its own token, so scanning it again would never end. The single
    // logged call shows that the scan goes on behind the inserted text.
    r.values = {{L"loop", L"[loop]"}};
    KvString s(L"<[loop]>");
    s.ReplaceTokens(L"[", L"]", &r);
    EXPECT_EQ(W(s), L"<[loop]>");
    EXPECT_EQ(r.calls, L"loop=[loop];");
}

TEST(SplitIntoWords, KindsAndReaders)
{
    // In the expected pairs 1 is white space, 2 a word, 3 digits and 4 anything else. Spaces are
    // grouped into one run, but other characters come singly, so "--" gives two entries.
    // WordReaderWords keeps an apostrophe between letters, while quotes around words stay
    // separate.
    struct Case
    {
        const wchar_t* text;
        bool dropWhiteSpace;
        int reader;
        const wchar_t* expected;  // run|kind pairs joined by spaces
    } cases[] = {
        {L"9p", true, KvString::WordReaderLetters, L"9|3 p|2"},
        {L"05T11", true, KvString::WordReaderLetters, L"05|3 T|2 11|3"},
        {L"Mar 5, 2008", true, KvString::WordReaderLetters, L"Mar|2 5|3 ,|4 2008|3"},
        {L"a  b", false, KvString::WordReaderLetters, L"a|2   |1 b|2"},
        {L"don't", true, KvString::WordReaderLetters, L"don|2 '|4 t|2"},
        {L"don't 'x y'", true, KvString::WordReaderWords, L"don't|2 '|4 x|2 y|2 '|4"},
        {L"--", true, KvString::WordReaderLetters, L"-|4 -|4"},
        {L"", true, KvString::WordReaderLetters, L""},
    };
    for (const Case& c : cases)
    {
        KvStringArray words;
        KvNumberArray<int> kinds;
        // Both arrays begin with an old entry, which the call must clear; the empty text would
        // otherwise still yield one pair.
        words.Add(L"stale");
        kinds.Add(9);
        KvString::SplitIntoWords(c.text, words, kinds, c.dropWhiteSpace, c.reader);
        ASSERT_EQ(words.GetCount(), kinds.GetCount());
        std::wstring got;
        for (int i = 0; i < words.GetCount(); ++i)
        {
            if (i)
                got += L' ';
            got += W(words[i]) + L"|" + std::to_wstring(kinds[i]);
        }
        EXPECT_EQ(got, c.expected) << c.text;
    }
}

TEST(SplitIntoWords, LettersFollowTheLocale)
{
    const char* saved = std::setlocale(LC_CTYPE, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string behind the returned
    // pointer.
    const std::string restore = saved ? saved : "C";
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        GTEST_SKIP() << "no C.UTF-8 locale";
    // The table has to be rebuilt after the locale changes, and again once the old locale is back,
    // so that the letter classes match the active locale.
    KvStringGlobals::GetInstance()->BuildCharacterTable(false);
    KvStringArray words;
    KvNumberArray<int> kinds;
    KvString::SplitIntoWords(L"\u00e9t\u00e9 \u6771\u4eac1", words, kinds, true,
                             KvString::WordReaderLetters);
    // Restored before the first ASSERT, since a failing ASSERT leaves the test at once and would
    // hand the changed locale to later tests.
    std::setlocale(LC_CTYPE, restore.c_str());
    KvStringGlobals::GetInstance()->BuildCharacterTable(false);
    ASSERT_EQ(words.GetCount(), 3);
    EXPECT_EQ(W(words[0]), L"\u00e9t\u00e9");
    EXPECT_EQ(W(words[1]), L"\u6771\u4eac");
    EXPECT_EQ(W(words[2]), L"1");
    EXPECT_EQ(kinds[0], KvString::WordKindWord);
    EXPECT_EQ(kinds[1], KvString::WordKindWord);
    EXPECT_EQ(kinds[2], KvString::WordKindDigits);
}

TEST(ReadLeadingRun, RunAroundThePosition)
{
    // The position may lie inside a run, and the start is then found by going back: index 6 is the
    // "n" of "don't", which begins at 4. Where no run is found, as on a space, an opening quote,
    // the end or -1, the kind is 0 and the start equals the position.
    struct Case
    {
        const wchar_t* text;
        int position;
        int reader;
        const wchar_t* run;
        int kind;
        int start;
    } cases[] = {
        {L"say don't 42x", 6, KvString::WordReaderWords, L"don't", 2, 4},
        {L"say don't 42x", 6, KvString::WordReaderLetters, L"don", 2, 4},
        {L"say don't 42x", 7, KvString::WordReaderLetters, L"", 0, 7},
        {L"say don't 42x", 11, KvString::WordReaderWords, L"42", 3, 10},
        {L"say don't 42x", 3, KvString::WordReaderWords, L"", 0, 3},
        {L"'quoted'", 0, KvString::WordReaderWords, L"", 0, 0},
        {L"abc", 3, KvString::WordReaderWords, L"", 0, 3},
        {L"abc", -1, KvString::WordReaderWords, L"", 0, -1},
    };
    for (const Case& c : cases)
    {
        // No row expects -1 as kind or -2 as start, so an output that the call never writes is
        // noticed.
        int kind = -1;
        int start = -2;
        KvString run = KvString::ReadLeadingRun(c.text, c.position, &kind, &start, c.reader);
        EXPECT_EQ(W(run), c.run) << c.text << " " << c.position;
        EXPECT_EQ(kind, c.kind) << c.text << " " << c.position;
        EXPECT_EQ(start, c.start) << c.text << " " << c.position;
    }
}

}  // namespace
