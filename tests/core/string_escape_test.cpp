// XML, backslash, URL and HTML-entity forms of KvString.
#include "core/KvString.h"

#include "common/KvStringTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using kvtest::W;

// Passes the length explicitly, so a text with an embedded null arrives whole. The null-character
// row of EscapeXML and the twelve-character round-trip text depend on that.
KvString S(const std::wstring& w)
{
    return KvString(w.c_str(), static_cast<int>(w.size()));
}

// The low mode bits choose what is replaced besides the angle brackets and the ampersand, which
// are replaced even with mode 0. Tab, line feed and carriage return are expected unchanged in all
// four rows that use the control text. 0x3e sets bits 1 to 5 together, and characters above ASCII
// still pass through as they are.
TEST(EscapeXML, ModeBits)
{
    const std::wstring controls(L"\x01\x1f\x02\t\n\r", 6);
    struct Case
    {
        std::wstring text;
        int mode;
        std::wstring expected;
    } cases[] = {
        {L"a<b>&'\"", 0, L"a&lt;b&gt;&amp;'\""},
        {L"a<b>&'\"", KvString::XmlApostrophe, L"a&lt;b&gt;&amp;&apos;\""},
        {L"a<b>&'\"", KvString::XmlQuote, L"a&lt;b&gt;&amp;'&quot;"},
        {L"a<b>&'\"", 0x3e, L"a&lt;b&gt;&amp;&apos;&quot;"},
        {controls, 0, controls},
        {controls, KvString::XmlControls, L"&#x1;&#x1f;&#x2;\t\n\r"},
        {controls, 0x32, L"&#x1;??\t\n\r"},
        {controls, KvString::XmlControlsAsQuery, controls},  // 0x20 alone does nothing
        {std::wstring(L"\0", 1), KvString::XmlControls, L"&#x0;"},
        {L"\u00e9\U0001F600", 0x3e, L"\u00e9\U0001F600"},
    };
    for (const Case& c : cases)
    {
        KvString s = S(c.text);
        s.EscapeXML(c.mode);
        EXPECT_EQ(W(s), c.expected) << c.mode;
    }
}

TEST(EscapeXML, UnchangedTextKeepsItsBlock)
{
    KvString s(L"plain text");
    // Holds the address of the string's own buffer. Equal addresses afterwards show that a text
    // with nothing to replace is neither copied nor reallocated, even with all the mode bits of
    // 0x3e set.
    const wchar_t* before = s;
    s.EscapeXML(0x3e);
    EXPECT_EQ(static_cast<const wchar_t*>(s), before);
}

// The escape character and the null are escaped although the list passed in names neither: the
// backslash is doubled and the null becomes a backslash and 0. Without that, UnescapeChars could
// not rebuild the original.
TEST(EscapeChars, RoundTripThroughUnescape)
{
    const std::wstring original(L"a\r\nb\tc\\d;e\0f", 12);
    KvString s = S(original);
    s.EscapeChars(L"\r\n\t;", L'\\');
    EXPECT_EQ(W(s), L"a\\r\\nb\\tc\\\\d\\;e\\0f");
    s.UnescapeChars(L'\\');
    EXPECT_EQ(W(s), original);
}

// An escape before r, n, t or 0 gives the control character, and before x or another escape it
// gives that character itself. A lone escape at the end has nothing to act on and stays.
TEST(UnescapeChars, Cases)
{
    struct Case
    {
        const wchar_t* text;
        std::wstring expected;
    } cases[] = {
        {L"abc\\", L"abc\\"},
        {L"\\x\\\\", L"x\\"},
        {L"\\r\\n\\t", L"\r\n\t"},
        {L"a\\0b", std::wstring(L"a\0b", 3)},
        {L"none", L"none"},
    };
    for (const Case& c : cases)
    {
        KvString s(c.text);
        s.UnescapeChars(L'\\');
        EXPECT_EQ(W(s), c.expected) << c.text;
    }
}

// A separator counts as escaped when the character just before it is the escape. In a\,b,c the
// comma at 2 is passed over and the one at 4 is found. A negative start acts as 0, and a start
// past the end finds nothing.
TEST(FindUnescapedChar, Cases)
{
    struct Case
    {
        const wchar_t* text;
        int start;
        int expected;
    } cases[] = {
        {L"a,b", 0, 1},
        {L",a", 0, 0},
        {L"a\\,b,c", 0, 4},
        {L"a,", 0, -1},       // the last character is never considered
        {L"a\\\\,b", 0, -1},  // an escaped escape still escapes
        {L"a,b,c", 2, 3},
        {L"a,b", -3, 1},
        {L"", 0, -1},
        {L"a,b", 10, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(KvString(c.text).FindUnescapedChar(L',', L'\\', c.start), c.expected) << c.text;
        EXPECT_EQ(KvString::FindUnescapedChar(c.text, L',', L'\\', c.start), c.expected);
    }
    EXPECT_EQ(KvString::FindUnescapedChar(nullptr, L',', L'\\', 0), -1);
}

// Each code point becomes its UTF-8 bytes in upper-case hex, so U+20AC gives E2 82 AC. A lone
// surrogate or a value above U+10FFFF is written as U+FFFD, bytes EF BF BD. The row with 0x110000
// needs a wchar_t wider than 16 bits.
TEST(EncodeURL, UTF8BytesOfEveryCodePoint)
{
    struct Case
    {
        std::wstring text;
        wchar_t esc;
        const wchar_t* expected;
    } cases[] = {
        {L"abcXYZ019-._~", L'%', L"abcXYZ019-._~"},
        {L"a b", L'%', L"a%20b"},
        {L"a+b", L'%', L"a%2Bb"},
        {L"/?&=%", L'%', L"%2F%3F%26%3D%25"},
        {L"\u00e9", L'%', L"%C3%A9"},
        {L"\u20ac", L'%', L"%E2%82%AC"},
        {L"x\U0001F600", L'%', L"x%F0%9F%98%80"},
        {std::wstring(1, static_cast<wchar_t>(0xD800)), L'%', L"%EF%BF%BD"},
        {std::wstring(1, static_cast<wchar_t>(0x110000)), L'%', L"%EF%BF%BD"},
        {L"a b", L'$', L"a$20b"},
        {L"", L'%', L""},
    };
    for (const Case& c : cases)
    {
        KvString s = S(c.text);
        s.EncodeURL(c.esc);
        EXPECT_EQ(W(s), c.expected);
    }
}

// Without protect, a decoded percent sign can start a new escape: %2541 turns into %41 and then A.
// With protect it stays literal, giving %41. The plus flag touches a plus written in the input,
// not one that came from %2B.
TEST(DecodeURL, ProtectAndPlusFlags)
{
    struct Case
    {
        const wchar_t* text;
        bool protect;
        bool plus;
        const wchar_t* expected;
    } cases[] = {
        {L"a%20b", false, false, L"a b"},
        {L"a+b", false, false, L"a+b"},
        {L"a+b", false, true, L"a b"},
        {L"%2B", false, true, L"+"},
        {L"%c3%A9t%C3%A9", false, false, L"\u00e9t\u00e9"},
        {L"%F0%9F%98%80", false, false, L"\U0001F600"},
        {L"%zz%4", false, false, L"%zz%4"},
        {L"100%", false, false, L"100%"},
        {L"%2541", false, false, L"A"},
        {L"%2541", true, false, L"%41"},
        {L"%2541%42", true, false, L"%41B"},
        {L"%252541", false, false, L"A"},
        {L"%25zz", false, false, L"%zz"},
        {L"%FF", false, false, L"\uFFFD"},
        {L"%E9t%C3%A9", false, false, L"\uFFFDt\u00e9"},
        {L"%ED%A0%80", false, false, L"\uFFFD"},         // encoded surrogate
        {L"%C0%AF", false, false, L"\uFFFD\uFFFD"},      // overlong
        {L"\u4e2d%C3%A9", false, false, L"\u4e2d\u00e9"},  // wide characters stay
    };
    for (const Case& c : cases)
    {
        KvString s(c.text);
        s.DecodeURL(L'%', c.protect, c.plus);
        EXPECT_EQ(W(s), c.expected) << c.text;
    }
}

TEST(DecodeURL, ReversesEncodeURL)
{
    const std::wstring text = L"K\u00f6ln & \u6771\u4eac \U0001F3B5 100% +x";
    KvString s = S(text);
    s.EncodeURL(L'%');
    // Output may hold nothing but unreserved ASCII and the escape character, so spaces, the
    // ampersand and the plus must all have been encoded.
    EXPECT_EQ(W(s).find_first_not_of(L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%"),
              std::wstring::npos);
    // The text survives with protect off because its percent sign is not followed by two hex
    // digits. A text holding %41 would be encoded as %2541 and come back as A.
    s.DecodeURL(L'%', false, false);
    EXPECT_EQ(W(s), text);
}

// One pass only: an encoded ampersand followed by amp; is not decoded again. Names are
// case-sensitive and need their semicolon, and anything unrecognised stays as written. Numeric
// references to zero, to surrogates (57343 is 0xDFFF) or beyond 0x10FFFF (1114112 is 0x110000)
// become U+FFFD, however many digits they have.
TEST(DecodeHTMLEntities, NamedAndNumeric)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {L"&lt;a&gt; &amp;amp;", L"<a> &amp;"},
        {L"caf&eacute; &copy; &nbsp;&euro;&hellip;", L"caf\u00e9 \u00a9 \u00a0\u20ac\u2026"},
        {L"&quot;&apos;&AElig;&zwj;", L"\"'\u00c6\u200d"},
        {L"&#65;&#x42;&#X43;&#0067;", L"ABCC"},
        {L"&#x1F600;", L"\U0001F600"},
        {L"&#xD800;&#57343;", L"\uFFFD\uFFFD"},
        {L"&#1114112;&#x110000;", L"\uFFFD\uFFFD"},
        {L"&#99999999999999999999;", L"\uFFFD"},
        {L"&#0;", L"\uFFFD"},
        {L"&unknown; &Amp; & x &amp &#; &#x; &#12a;", L"&unknown; &Amp; & x &amp &#; &#x; &#12a;"},
        {L"&&lt;", L"&<"},
        {L"no entities", L"no entities"},
    };
    for (const Case& c : cases)
    {
        KvString s(c.text);
        s.DecodeHTMLEntities();
        EXPECT_EQ(W(s), c.expected) << c.text;
    }
}

}  // namespace
