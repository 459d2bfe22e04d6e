// UTF-8 and UTF-16 conversions of the XML module, the declared encoding, and
// the bytes LoadFile reads and SaveFile writes.
#include "web/KvXMLDocument.h"

#include <gtest/gtest.h>

#include "XmlTestSupport.h"
#include "common/KvTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using kvtest::ReadFile;
using kvtest::WriteFile;
using xmltest::W;

std::string Utf8(uint32_t codePoint)
{
    char buffer[8] = {};
    int position = 0;
    KvXMLDocument::EncodeUTF8(codePoint, buffer, &position);
    return std::string(buffer, (size_t)position);
}

}  // namespace

TEST(XmlEncoding, EncodeUTF8Lengths)
{
    struct Case
    {
        uint32_t codePoint;
        const char* bytes;
    } cases[] = {
        {0x41, "\x41"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        // Nothing above U+10FFFF, and no surrogate, gets bytes of its own;
        // cutting them to their low bits would write a different character.
        {0x110000, "\xEF\xBF\xBD"},
        {0x7FFFFFFF, "\xEF\xBF\xBD"},
        {0xFFFFFFFF, "\xEF\xBF\xBD"},
        {0xD800, "\xEF\xBF\xBD"},
        {0xDFFF, "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Utf8(c.codePoint), std::string(c.bytes)) << std::hex << c.codePoint;
        int counted = 3;
        KvXMLDocument::EncodeUTF8(c.codePoint, nullptr, &counted);
        EXPECT_EQ(counted, 3 + (int)strlen(c.bytes));
    }
}

TEST(XmlEncoding, ReadCodePointJoinsPairs)
{
    const KvChar pair[] = {0xD83D, 0xDE00, L'x', 0};
    const KvChar* p = pair;
    EXPECT_EQ(KvXMLDocument::ReadCodePoint(&p), 0x1F600);
    EXPECT_EQ(p, pair + 2);
    EXPECT_EQ(KvXMLDocument::ReadCodePoint(&p), L'x');

    const KvChar cut[] = {0xD83D, 0};
    p = cut;
    EXPECT_EQ(KvXMLDocument::ReadCodePoint(&p), -1);
    EXPECT_EQ(p, cut + 1);

    // A lone surrogate is replaced, and the unit after it is not swallowed.
    const KvChar lone[] = {0xD83D, L'A', 0xDE00, L'B', 0x1F600, 0x110000, 0};
    p = lone;
    std::vector<int> got;
    while (*p)
        got.push_back(KvXMLDocument::ReadCodePoint(&p));
    EXPECT_EQ(got, (std::vector<int>{0xFFFD, 'A', 0xFFFD, 'B', 0x1F600, 0xFFFD}));
}

TEST(XmlEncoding, WideToUTF8StopsBeforeWhatDoesNotFit)
{
    char buffer[8];
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(KvXMLDocument::WideToUTF8(buffer, L"a\u00e9", 3), 3);
    EXPECT_EQ(std::string(buffer, 4), "a\xC3\xA9#");   // no room for the zero

    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(KvXMLDocument::WideToUTF8(buffer, L"a\u00e9", 2), 1);
    EXPECT_EQ(std::string(buffer, 3), std::string("a\0#", 3));

    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(KvXMLDocument::WideToUTF8(buffer, L"a\U0001F600", 4), 1);
    EXPECT_EQ(std::string(buffer, 3), std::string("a\0#", 3));
    EXPECT_EQ(KvXMLDocument::WideToUTF8(buffer, L"a\U0001F600", 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "a\xF0\x9F\x98\x80");

    EXPECT_EQ(KvXMLDocument::WideToUTF8(nullptr, L"a\u00e9\u20ac\U0001F600", 0), 10);
    EXPECT_EQ(KvXMLDocument::WideToUTF8(nullptr, nullptr, 0), 0);
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(KvXMLDocument::WideToUTF8(buffer, L"abc", 0), 0);
    EXPECT_EQ(buffer[0], '#');

    // A high surrogate cut off by the end of the text is written as U+FFFD.
    const KvChar cut[] = {L'a', 0xD83D, 0};
    EXPECT_EQ(KvXMLDocument::WideToUTF8(buffer, cut, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer), "a\xEF\xBF\xBD");

    // Cells of a surrogate pair and the 32-bit character give the same bytes,
    // which the string type decodes back to the character.
    const KvChar pair[] = {0xD83D, 0xDE00, L'!', 0};
    char fromPair[16];
    char fromChar[16];
    ASSERT_EQ(KvXMLDocument::WideToUTF8(fromPair, pair, sizeof fromPair), 5);
    ASSERT_EQ(KvXMLDocument::WideToUTF8(fromChar, L"\U0001F600!", sizeof fromChar), 5);
    EXPECT_EQ(std::string(fromPair), std::string(fromChar));
    EXPECT_EQ(W(KvString::FromUTF8(fromPair)), L"\U0001F600!");
}

TEST(XmlEncoding, DecodeUTF8Char)
{
    struct Case
    {
        const char* bytes;
        int result;
        int used;   // bytes the cursor moved over
    } cases[] = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"\xC3\x41", -1, 1},            // the cursor stays on the 41
        {"\xF8\x80\x80\x80\x80", -1, 1},
        {"\xFF", -1, 1},
        // Made invalid here: stray continuation bytes, a second lead byte
        // where a continuation belongs, overlong forms, surrogates and values
        // above U+10FFFF.
        {"\x80", -1, 1},
        {"\xBF\x41", -1, 1},
        {"\xC3\xC3\xA9", -1, 1},
        {"\xC0\x80", -1, 2},
        {"\xC1\xBF", -1, 2},
        {"\xE0\x80\x80", -1, 3},
        {"\xF0\x80\x80\x80", -1, 4},
        {"\xED\xA0\x80", -1, 3},
        {"\xF4\x90\x80\x80", -1, 4},
        {"\xE2\x82", -1, 2},            // ends on the terminating zero
    };
    for (const Case& c : cases)
    {
        const char* p = c.bytes;
        EXPECT_EQ(KvXMLDocument::DecodeUTF8Char(&p), c.result) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(p - c.bytes, c.used) << testing::PrintToString(std::string(c.bytes));
    }
    const char zero[] = {0, 'x'};
    const char* p = zero;
    EXPECT_EQ(KvXMLDocument::DecodeUTF8Char(&p), 0);
}

TEST(XmlEncoding, EncodeUTF16)
{
    KvChar cells[4] = {};
    int position = 0;
    KvXMLDocument::EncodeUTF16(0x1F600, cells, &position);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(cells[0], (KvChar)0xD83D);
    EXPECT_EQ(cells[1], (KvChar)0xDE00);
    KvXMLDocument::EncodeUTF16(0xE9, cells, &position);
    EXPECT_EQ(position, 3);
    EXPECT_EQ(cells[2], (KvChar)0xE9);
    KvXMLDocument::EncodeUTF16(0x110000, cells, &position);
    EXPECT_EQ(cells[3], (KvChar)0xFFFD);

    position = 0;
    KvXMLDocument::EncodeUTF16(0x10FFFF, nullptr, &position);
    KvXMLDocument::EncodeUTF16(0xFFFF, nullptr, &position);
    EXPECT_EQ(position, 3);
}

TEST(XmlEncoding, UTF8ToWide)
{
    const char text[] = "h\xC3\xA9\xF0\x9F\x98\x80";
    const int bytes = (int)strlen(text);
    EXPECT_EQ(KvXMLDocument::UTF8ToWide(nullptr, text, bytes, 0), 4);

    KvChar cells[8];
    std::fill(std::begin(cells), std::end(cells), (KvChar)'#');
    EXPECT_EQ(KvXMLDocument::UTF8ToWide(cells, text, bytes, 8), bytes);
    EXPECT_EQ(std::wstring(cells, 5), std::wstring(L"h\u00e9\xD83D\xDE00", 4) + L'\0');
    // The cells read back as the characters.
    const KvChar* p = cells;
    std::vector<int> got;
    while (*p)
        got.push_back(KvXMLDocument::ReadCodePoint(&p));
    EXPECT_EQ(got, (std::vector<int>{'h', 0xE9, 0x1F600}));

    // A pair is written whole or not at all, and nothing past the capacity.
    std::fill(std::begin(cells), std::end(cells), (KvChar)'#');
    EXPECT_EQ(KvXMLDocument::UTF8ToWide(cells, text, bytes, 3), 3);
    EXPECT_EQ(cells[2], (KvChar)0);
    EXPECT_EQ(cells[3], (KvChar)'#');
    std::fill(std::begin(cells), std::end(cells), (KvChar)'#');
    EXPECT_EQ(KvXMLDocument::UTF8ToWide(cells, text, bytes, 2), 3);
    EXPECT_EQ(cells[2], (KvChar)'#');
    EXPECT_EQ(KvXMLDocument::UTF8ToWide(cells, text, bytes, 0), 0);

    // Invalid bytes become U+FFFD; a sequence cut off by the count ends the
    // conversion and is not consumed; a zero byte ends it too.
    struct Case
    {
        std::string bytes;
        std::wstring cells;
        int consumed;
    } cases[] = {
        {"a\x80" "b", L"a\uFFFD" L"b", 3},
        {"a\xC3\x41", L"a\uFFFDA", 3},
        {"a\xED\xA0\x80" "b", L"a\uFFFD" L"b", 5},
        {"a\xF0\x9F", L"a", 1},
        {"a\xE2\x82", L"a", 1},
        {"a\xE2" "b", L"a\uFFFD" L"b", 3},
        {std::string("ab\0cd", 5), L"ab", 2},
    };
    for (const Case& c : cases)
    {
        KvChar out[16];
        const int consumed = KvXMLDocument::UTF8ToWide(out, c.bytes.data(), (int)c.bytes.size(), 16);
        EXPECT_EQ(consumed, c.consumed) << testing::PrintToString(c.bytes);
        EXPECT_EQ(std::wstring(out), c.cells) << testing::PrintToString(c.bytes);
        EXPECT_EQ(KvXMLDocument::UTF8ToWide(nullptr, c.bytes.data(), (int)c.bytes.size(), 0),
                  (int)c.cells.size());
    }
}

TEST(XmlEncoding, UTF8RoundTripOfEveryPlane)
{
    // One character of each kind of length, in and out of the cell form.
    std::wstring all;
    for (uint32_t c : {0x1u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFDu, 0xFFFFu, 0x10000u,
                       0x1F600u, 0x10FFFFu})
        all += (wchar_t)c;
    char bytes[64];
    const int length = KvXMLDocument::WideToUTF8(bytes, all.c_str(), sizeof bytes);
    ASSERT_EQ(length, KvXMLDocument::WideToUTF8(nullptr, all.c_str(), 0));
    KvChar cells[64];
    ASSERT_EQ(KvXMLDocument::UTF8ToWide(cells, bytes, length, 64), length);
    std::wstring back;
    for (const KvChar* p = cells; *p;)
        back += (wchar_t)KvXMLDocument::ReadCodePoint(&p);
    EXPECT_EQ(back, all);
    KvString decoded;
    decoded.SetUTF8(bytes, length);
    EXPECT_EQ(W(decoded), all);
}

TEST(XmlEncoding, GetDeclaredEncoding)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* encoding;
    } cases[] = {
        {L"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>", L"UTF-8"},
        {L"\uFEFF \r\n<?xml version='1.0' encoding='ISO-8859-1'?>\r\n<r/>", L"ISO-8859-1"},
        {L"<?xml encoding=\"a&amp;b\"?>", L"a&b"},
        {L"<?xml ENCODING=\"x\"?>", L"x"},
        {L"<?xml version=\"1.0\"?><r/>", L""},
        {L"<r/>", L""},
        {L"<r/><?xml encoding=\"UTF-8\"?>", L""},
        {L"<?xml encoding=\"UTF-8\"", L""},
        {L"?><?xml encoding=\"UTF-8\"?>", L""},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(W(KvXMLDocument::GetDeclaredEncoding(c.text)), c.encoding) << c.text;
    EXPECT_EQ(W(KvXMLDocument::GetDeclaredEncoding(nullptr)), L"");
}

TEST(XmlEncoding, LoadFileKeepsTheBytesSaveFileWrites)
{
    kvtest::TempDir folder("xml_encoding");
    const std::string in = folder.File("in.xml");
    const std::string out = folder.File("out.xml");
    // A byte-order mark, a two-byte, a three-byte and a four-byte character.
    const std::string bytes = "\xEF\xBB\xBF<r a=\"\xC3\xA9\">\xE2\x82\xAC\xF0\x9F\x98\x80</r>\r\n";
    WriteFile(in, bytes);

    KvXMLDocument doc;
    ASSERT_TRUE(doc.LoadFile(KvString::FromUTF8(in.c_str())));
    EXPECT_EQ(W(doc.GetDocumentText()), L"\uFEFF<r a=\"\u00e9\">\u20ac\U0001F600</r>\r\n");
    ASSERT_TRUE(doc.FindElement(L"r"));
    EXPECT_EQ(W(doc.GetData(doc.GetCurrentElement())), L"\u20ac\U0001F600");
    EXPECT_EQ(W(doc.GetAttribute(doc.GetCurrentElement(), L"a")), L"\u00e9");

    ASSERT_TRUE(doc.SaveFile(KvString::FromUTF8(out.c_str())));
    EXPECT_EQ(ReadFile(out), bytes);

    // An edited document is saved as its text, UTF-8 without a mark.
    KvXMLDocument fresh;
    ASSERT_TRUE(fresh.AddElement(L"r", L"\U0001F600", 0));
    ASSERT_TRUE(fresh.SaveFile(KvString::FromUTF8(out.c_str())));
    EXPECT_EQ(ReadFile(out), "<r>\xF0\x9F\x98\x80</r>\r\n");

    // Bytes that are not UTF-8 read as U+FFFD, not as parts of characters.
    WriteFile(in, "<r>\xFF\xC3</r>");
    ASSERT_TRUE(doc.LoadFile(KvString::FromUTF8(in.c_str())));
    EXPECT_EQ(W(doc.GetDocumentText()).find(L"\uFFFD"), 3u);
    EXPECT_TRUE(doc.IsWellFormed());

    // A file that cannot be read leaves the document as it was.
    EXPECT_FALSE(doc.LoadFile(KvString::FromUTF8(folder.File("missing.xml").c_str())));
    EXPECT_EQ(W(doc.GetDocumentText()).substr(0, 3), L"<r>");
}
