// The XML document's text held as UTF-8 bytes: character offsets against
// byte offsets, edits, cells outside Unicode, and documents made from bytes.
#include "web/KvXMLDocument.h"
#include "web/KvXMLText.h"

#include <gtest/gtest.h>

#include "XmlTestSupport.h"
#include "common/KvTestSupport.h"

#include "core/KvBuffer.h"

#include <random>
#include <string>
#include <vector>

namespace {

using xmltest::Elements;
using xmltest::W;

// The cast makes the range tests unsigned, so a negative cell would count as four bytes rather
// than one. The tests sum these lengths as their own reckoning of byte offsets: 0xE9 gives 2,
// 0x2014 gives 3, 0x1F600 gives 4.
int UTF8Bytes(wchar_t c)
{
    const uint32_t v = (uint32_t)c;
    return v < 0x80 ? 1 : v < 0x800 ? 2 : v < 0x10000 ? 3 : 4;
}

// Characters of one, two, three and four bytes, so that block boundaries
// fall inside characters too.
std::wstring MixedText(int count)
{
    static const wchar_t pieces[] = {L'a', 0xE9, L'<', 0x2014, L' ', 0x1F600, L'z', 0x00FC, 0x4E2D};
    std::wstring text;
    // The first five indexes are 0, 7, 5, 3 and 1, characters of 1, 2, 4, 3 and 2 bytes, so the
    // first twelve bytes already hold every length.
    for (int i = 0; i < count; ++i)
        text += pieces[(i * 7 + i / 5) % 9];
    return text;
}

TEST(XmlText, OffsetsCountCharactersAcrossBlocks)
{
    const std::wstring wide = MixedText(700);
    KvXMLText text;
    ASSERT_TRUE(text.Assign(wide.data(), (int)wide.size()));
    ASSERT_EQ(text.Length(), (int)wide.size());
    int byte = 0;
    // The end position is checked too: there ByteOf must give the byte length, and CharOf must
    // lead back to the character count.
    for (int i = 0; i <= (int)wide.size(); ++i)
    {
        ASSERT_EQ(text.ByteOf(i), byte) << i;
        ASSERT_EQ(text.CharOf(byte), i) << i;
        if (i < (int)wide.size())
            byte += UTF8Bytes(wide[(size_t)i]);
    }
    EXPECT_EQ(text.ByteLength(), byte);
    // The starts lie inside the text, because wstring::substr throws past the end, while a count
    // of 1000 overruns from each of them. From 699 a single character is left, so Range must cut
    // its count as substr does.
    for (int start : {0, 1, 63, 64, 100, 333, 699})
        for (int count : {1, 5, 64, 130, 1000})
        {
            const std::wstring expected = wide.substr((size_t)start, (size_t)count);
            EXPECT_EQ(W(text.Range(start, count)), expected) << start << " " << count;
            // DecodeBytes takes a byte offset and a number of bytes, so both ends are converted
            // first. The end may lie far past the text, as in 699 + 1000 = 1699, and the result
            // must still stop at the last character.
            const int from = text.ByteOf(start);
            EXPECT_EQ(W(text.DecodeBytes(from, text.ByteOf(start + count) - from)), expected);
        }
    EXPECT_EQ(W(text.Range(700, 1)), L"");
    // A negative start gives nothing; it is not moved up to 0.
    EXPECT_EQ(W(text.Range(-1, 5)), L"");
    EXPECT_EQ(W(text.Wide()), wide);
}

TEST(XmlText, ReplacementsKeepOffsetsAndTheWideTextInStep)
{
    // The seed is fixed, so a failing round comes back in the next run.
    std::mt19937 random(5);
    std::wstring mirror = MixedText(300);
    KvXMLText text;
    ASSERT_TRUE(text.Assign(mirror.data(), (int)mirror.size()));
    // Asked for first: the reference must follow every change.
    const KvString& wide = text.Wide();
    for (int round = 0; round < 400; ++round)
    {
        // The remainder can equal the size itself, so an edit may also append at the very end.
        const int at = (int)(random() % (mirror.size() + 1));
        // Up to 39 characters, which may reach past the end. wstring::replace cuts such a count to
        // what is left, and Replace has to agree for the lengths to match.
        const int count = (int)(random() % 40);
        const std::wstring insert = MixedText(3 + (int)(random() % 90)).substr(random() % 3);
        ASSERT_TRUE(text.Replace(at, count, insert.data(), (int)insert.size()));
        mirror.replace((size_t)at, (size_t)count, insert);
        ASSERT_EQ(text.Length(), (int)mirror.size());
        // Reads through the reference taken before the loop, so a wide text refreshed only by the
        // next call of Wide would fail here.
        ASSERT_EQ(W(wide), mirror) << round;
        const int probe = (int)(random() % (mirror.size() + 1));
        int byte = 0;
        for (int i = 0; i < probe; ++i)
            byte += UTF8Bytes(mirror[(size_t)i]);
        ASSERT_EQ(text.ByteOf(probe), byte);
        ASSERT_EQ(text.CharOf(byte), probe);
    }
    // Copied after the edits, so the copy must hold the edited text and not just what Assign was
    // given.
    KvXMLText copy(text);
    EXPECT_EQ(W(copy.Range(0, copy.Length())), mirror);
}

TEST(XmlText, CellsOutsideUnicodeAreKeptAsTheyAre)
{
    // Lone surrogates, values beyond U+10FFFF and a zero cell: UTF-8 has no
    // form for most of them, and the document must still give them back.
    const std::vector<wchar_t> cells = {L'<',   L'r',       L'>',  (wchar_t)0xD800, (wchar_t)0xDFFF, (wchar_t)0x110000,
                                        L'<',   L'/',       L'r',  L'>',            (wchar_t)0x7FFFFFFF,
                                        (wchar_t)-1, (wchar_t)0, L'x'};
    // The length is passed because one cell is zero and would end a text read up to its
    // terminator.
    const KvString text(cells.data(), (int)cells.size());
    KvXMLDocument doc;
    EXPECT_TRUE(doc.SetDocument(text));
    ASSERT_EQ(doc.GetDocumentText().GetLength(), (int)cells.size());
    for (size_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(doc.GetDocumentText()[(int)i], cells[i]) << i;
    // Node 0 spans the whole text, with the four cells after the root's end tag, which makes 14.
    EXPECT_EQ(doc.Node(0).length, (int)cells.size());
    doc.FindElement(L"r");
    const KvString data = doc.GetData(doc.GetCurrentElement());
    ASSERT_EQ(data.GetLength(), 3);
    EXPECT_EQ((uint32_t)data[0], 0xD800u);
    EXPECT_EQ((uint32_t)data[2], 0x110000u);
}

// Byte inputs read through SetDocumentBytes give what SetDocument gives
// for the same bytes decoded as UTF-8.
TEST(XmlDocumentBytes, ReadAsTheirUTF8Text)
{
    // The input with a zero byte is joined from parts, because a std::string made from a plain
    // literal would end at that byte; 9 is the length of the first part.
    const std::vector<std::string> inputs = {
        "<r a=\"caf\xC3\xA9\">Z\xC3\xBCrich \xE2\x80\x94 \xF0\x9F\x98\x80<b/></r>",
        "\xEF\xBB\xBF<r/>",                           // the mark stays a character
        "<r>\xC3\x28 \xED\xA0\x80 \x80 \xF8</r>",       // ill-formed parts
        "<r>cut \xE2\x80",                              // a sequence cut off by the end
        std::string("<r>before", 9) + std::string(1, '\0') + "after</r>",
        "<\xC3\xA9><b></\xC3\xA9>",                     // mismatch: offsets in the message
        "",
    };
    // Well-formedness is compared between the two routes rather than expected to be true, since
    // several inputs are broken on purpose. In the mismatch input the last tag starts at character
    // 6 but byte 7, so an error text that counted bytes would differ.
    for (const std::string& input : inputs)
    {
        KvString decoded;
        decoded.SetFromBytes(input.data(), (int64_t)input.size(), 2);
        KvXMLDocument expected;
        const bool wellFormed = expected.SetDocument(decoded);

        KvBuffer bytes;
        if (!input.empty())
            bytes.SetData(input.data(), (int64_t)input.size());
        KvXMLDocument doc;
        EXPECT_EQ(doc.SetDocumentBytes(bytes), wellFormed) << input;
        EXPECT_EQ(W(doc.GetDocumentText()), W(decoded)) << input;
        EXPECT_EQ(W(doc.GetErrorText()), W(expected.GetErrorText())) << input;
        const std::vector<uint32_t> a = Elements(doc);
        const std::vector<uint32_t> b = Elements(expected);
        ASSERT_EQ(a.size(), b.size()) << input;
        for (size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_EQ(doc.Node(a[i]).offset, expected.Node(b[i]).offset) << input;
            EXPECT_EQ(doc.Node(a[i]).length, expected.Node(b[i]).length) << input;
            EXPECT_EQ(doc.Node(a[i]).startTagLength, expected.Node(b[i]).startTagLength) << input;
        }
    }
}

TEST(XmlDocumentBytes, PositionsAndRangesCountCharacters)
{
    KvBuffer bytes;
    // In characters the element a covers 4 to 25 and the comment 26 to 33. In bytes they would
    // start at 6 and 34, so the numbers expected below tell the two ways of counting apart.
    const std::string input = "<r>\xE2\x80\x94<a x=\"\xC3\xA9t\xC3\xA9\" y='\xF0\x9F\x98\x80'>\xC3\xBC</a><!--\xC3\xA9--></r>";
    bytes.SetData(input.data(), (int64_t)input.size());
    KvXMLDocument doc;
    ASSERT_TRUE(doc.SetDocumentBytes(bytes));
    EXPECT_TRUE(bytes.IsEmpty());   // taken over
    ASSERT_TRUE(doc.FindElement(L"r"));
    ASSERT_TRUE(doc.FindChildElement(L"a"));
    ASSERT_TRUE(doc.EnterElement());
    int offset = 0, length = 0, contentOffset = 0, contentLength = 0;
    ASSERT_TRUE(doc.GetElementRange(&offset, &length, &contentOffset, &contentLength));
    EXPECT_EQ(offset, 4);
    EXPECT_EQ(length, 22);
    EXPECT_EQ(contentOffset, 21);
    EXPECT_EQ(contentLength, 1);
    int nameStart = 0, span = 0, valueStart = 0, valueLength = 0;
    ASSERT_TRUE(doc.GetAttributeRange(L"y", &nameStart, &span, &valueStart, &valueLength));
    // The name stands at character 15, which is byte 19. The span takes in the name, the equals
    // sign and both quotes, and the value begins three characters after the name.
    EXPECT_EQ(nameStart, 15);
    EXPECT_EQ(span, 5);
    EXPECT_EQ(valueStart, 18);
    EXPECT_EQ(valueLength, 1);
    EXPECT_EQ(W(doc.GetAttribute(doc.GetCurrentElement(), L"x")), L"\u00e9t\u00e9");
    EXPECT_EQ(doc.FindNextNode(KvXMLNodeComment), KvXMLNodeComment);
    EXPECT_EQ(doc.GetNodeOffset(), 26);
    EXPECT_EQ(doc.GetNodeLength(), 8);
    EXPECT_EQ(W(doc.GetData(doc.GetCurrentElement())), L"\u00e9");

    // An edit before the others moves them by characters.
    doc.ResetPosition();
    ASSERT_TRUE(doc.FindElement(L"r"));
    ASSERT_TRUE(doc.SetAttribute(doc.GetCurrentElement(), L"k", L"\u4e2d\u6587"));
    ASSERT_TRUE(doc.FindChildElement(L"a"));
    // The new attribute adds a space, the name, the equals sign, two quotes and two characters: 7
    // characters, though 11 bytes.
    EXPECT_EQ(doc.Node(doc.GetChildElement()).offset, 4 + 7);
    EXPECT_EQ(W(doc.GetDocumentText()),
              L"<r k=\"\u4e2d\u6587\">\u2014<a x=\"\u00e9t\u00e9\" y='\U0001F600'>\u00fc</a><!--\u00e9--></r>");
}

TEST(XmlDocumentBytes, LoadAndSaveKeepTheBytes)
{
    kvtest::TempDir dir("kvxmltext");
    const std::string in = dir.File("in.xml");
    const std::string out = dir.File("out.xml");
    const std::string input = "\xEF\xBB\xBF<r n=\"\xC3\xA9\">\r\n<a>\xE2\x80\x94</a>\r\n</r>\r\n";
    kvtest::WriteFile(in, input);
    KvXMLDocument doc;
    ASSERT_TRUE(doc.LoadFile(KvString::FromUTF8(in.c_str())));
    EXPECT_EQ((uint32_t)doc.GetDocumentText()[0], 0xFEFFu);
    ASSERT_TRUE(doc.SaveFile(KvString::FromUTF8(out.c_str())));
    // The \r\n line ends must come back too, so neither loading nor saving may normalise them.
    EXPECT_EQ(kvtest::ReadFile(out), input);

    // Unreadable: false, and the document stays as it was.
    const std::wstring before = W(doc.GetDocumentText());
    EXPECT_FALSE(doc.LoadFile(KvString::FromUTF8(dir.File("missing.xml").c_str())));
    EXPECT_EQ(W(doc.GetDocumentText()), before);
    EXPECT_TRUE(doc.IsWellFormed());
}

TEST(XmlDocumentBytes, ShortNodesAreReadInsideTheText)
{
    // A document type rewritten to one character: its name is looked for
    // from the node's third character, which the text does not have.
    KvXMLDocument doc(L"<!DOCTYPE r>");
    ASSERT_EQ(doc.FindNextNode(0), KvXMLNodeDocType);
    // The new data replaces the whole declaration with its markup, so the text shrinks from 12
    // characters to 1.
    ASSERT_TRUE(doc.SetData(doc.GetCurrentElement(), L"1"));
    EXPECT_EQ(W(doc.GetDocumentText()), L"1");
    EXPECT_EQ(W(doc.GetNodeName()), L"");
}

} // namespace
