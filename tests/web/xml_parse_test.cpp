// The XML node store, tokenizer and tolerant parser.
#include "web/KvXMLDocument.h"

#include <gtest/gtest.h>

#include "XmlTestSupport.h"
#include "common/KvTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using kvtest::ReadFile;
using kvtest::WriteFile;
using xmltest::Elements;
using xmltest::W;

// Sibling links, last-child links, parents and ranges agree with each other
// and with the text.
void ExpectConsistent(const KvXMLDocument& doc)
{
    const int textLength = doc.GetDocumentText().GetLength();
    std::vector<uint32_t> parents = {0};
    for (uint32_t e : Elements(doc))
        parents.push_back(e);
    for (uint32_t p : parents)
    {
        uint32_t first = doc.Node(p).firstChild;
        if (!first)
            continue;
        EXPECT_TRUE(doc.Node(first).flags & KvXMLNodeFlagFirstChild);
        uint32_t last = first;
        for (uint32_t c = first; c; c = doc.Node(c).next)
        {
            const KvXMLNode& n = doc.Node(c);
            EXPECT_EQ(n.parent, p);
            if (c != first)
            {
                EXPECT_FALSE(n.flags & KvXMLNodeFlagFirstChild);
                EXPECT_EQ(doc.Node(n.prev).next, c);
            }
            EXPECT_GE(n.offset, 0);
            EXPECT_LE(n.offset + n.length, textLength);
            EXPECT_GE(n.ContentLength(), 0);
            EXPECT_EQ(doc.GetDocumentText()[n.offset], L'<');
            EXPECT_EQ(n.depth, p ? doc.Node(p).depth + 1 : 0);
            last = c;
        }
        EXPECT_EQ(doc.Node(first).prev, last);
    }
}

TEST(XmlParse, EmptyAndRootlessDocuments)
{
    KvXMLDocument doc;
    EXPECT_EQ(W(doc.GetErrorText()), L"Empty document");
    EXPECT_FALSE(doc.IsWellFormed());

    EXPECT_FALSE(doc.SetDocumentText(L"  "));
    EXPECT_EQ(W(doc.GetErrorText()), L"No root element");
    EXPECT_FALSE(doc.SetDocumentText(nullptr));
    EXPECT_EQ(W(doc.GetErrorText()), L"Empty document");

    // The lone end tag's message is replaced by the missing root.
    EXPECT_FALSE(doc.SetDocumentText(L"</a>"));
    EXPECT_EQ(W(doc.GetErrorText()), L"No root element");
    EXPECT_FALSE(doc.SetDocumentText(L"<a/><b/>"));
    EXPECT_EQ(W(doc.GetErrorText()), L"Root element has sibling");
}

TEST(XmlParse, ElementLengths)
{
    KvXMLDocument doc(L"<a/>");
    EXPECT_TRUE(doc.IsWellFormed());
    EXPECT_TRUE(doc.GetErrorText().IsEmpty());
    uint32_t a = doc.GetRootElement();
    EXPECT_EQ(doc.Node(a).length, 4);
    EXPECT_EQ(doc.Node(a).startTagLength, 4);
    EXPECT_FALSE(doc.Node(a).HasContent());
    EXPECT_EQ(doc.Node(0).length, 4);

    ASSERT_TRUE(doc.SetDocumentText(L"<a></a>"));
    a = doc.GetRootElement();
    EXPECT_EQ(doc.Node(a).length, 7);
    EXPECT_EQ(doc.Node(a).startTagLength, 3);
    EXPECT_EQ(doc.Node(a).endTagLength, 4);
    EXPECT_EQ(doc.Node(a).ContentLength(), 0);

    // A ">" inside a quoted value does not end the tag.
    ASSERT_TRUE(doc.SetDocumentText(L"<a x=\">\"/>"));
    a = doc.GetRootElement();
    EXPECT_EQ(doc.Node(a).length, 10);
    EXPECT_EQ(doc.Node(a).startTagLength, 10);

    // Names compare ignoring case; the stored name keeps its case.
    ASSERT_TRUE(doc.SetDocumentText(L"<A></a>"));
    EXPECT_EQ(W(doc.GetTagName(doc.GetRootElement())), L"A");
    EXPECT_EQ(doc.Node(doc.GetRootElement()).length, 7);
}

TEST(XmlParse, MismatchedEndTagRepairsTree)
{
    KvXMLDocument doc;
    EXPECT_FALSE(doc.SetDocumentText(L"<a><b></a>"));
    EXPECT_EQ(W(doc.GetErrorText()), L"End tag 'a' at offset 7 does not match start tag 'b' at offset 3");
    uint32_t a = doc.GetRootElement();
    uint32_t b = doc.Node(a).firstChild;
    ASSERT_NE(b, 0u);
    EXPECT_EQ(doc.Node(a).length, 10);
    EXPECT_EQ(doc.Node(b).length, 3);
    EXPECT_TRUE(doc.Node(b).flags & KvXMLNodeFlagNotEnded);
    EXPECT_FALSE(doc.Node(a).flags & KvXMLNodeFlagNotEnded);
    EXPECT_TRUE(doc.Node(0).flags & KvXMLNodeFlagParseError);

    // The unclosed element gives up its child to its parent.
    EXPECT_FALSE(doc.SetDocumentText(L"<a><b><c/></a>"));
    a = doc.GetRootElement();
    b = doc.Node(a).firstChild;
    uint32_t c = doc.Node(b).next;
    ASSERT_NE(c, 0u);
    EXPECT_EQ(W(doc.GetTagName(c)), L"c");
    EXPECT_EQ(doc.Node(b).firstChild, 0u);
    EXPECT_EQ(doc.Node(c).parent, a);
    EXPECT_EQ(doc.Node(doc.Node(a).firstChild).prev, c);
    EXPECT_EQ(doc.Node(c).depth, 1);
    ExpectConsistent(doc);
}

TEST(XmlParse, RepairAcrossSeveralLevelsKeepsLinksAndDepths)
{
    KvXMLDocument doc;
    EXPECT_FALSE(doc.SetDocumentText(L"<r><a><x/><b><y/><c><z/></r>"));
    EXPECT_EQ(W(doc.GetErrorText()), L"End tag 'r' at offset 25 does not match start tag 'c' at offset 17");
    // r's children in order: a, x, b, y, c, z.
    std::vector<std::wstring> names;
    uint32_t r = doc.GetRootElement();
    for (uint32_t n = doc.Node(r).firstChild; n; n = doc.Node(n).next)
        names.push_back(W(doc.GetTagName(n)));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a", L"x", L"b", L"y", L"c", L"z"}));
    EXPECT_EQ(doc.Node(r).length, 28);
    ExpectConsistent(doc);

    // At the end of the text all three give up their children: three top-level elements.
    EXPECT_FALSE(doc.SetDocumentText(L"<a><b><c>"));
    EXPECT_EQ(W(doc.GetErrorText()), L"Root element has sibling");
    ExpectConsistent(doc);
    EXPECT_EQ(Elements(doc).size(), 3u);
    KvXMLDocument inner(L"<r><a><b><c></r>");
    EXPECT_EQ(W(inner.GetErrorText()), L"End tag 'r' at offset 13 does not match start tag 'c' at offset 9");
}

TEST(XmlParse, ErrorMessages)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* message;
    } cases[] = {
        {L"<a>", L"Element 'a' at offset 0 not ended"},
        {L"<r/></a>", L"No start tag for end tag 'a' at offset 4"},
        {L"<r><1></r>", L"Incorrect tag name character at offset 3"},
        {L"<r><!x></r>", L"Incorrect ! tag at offset 3"},
        {L"<r><!-x></r>", L"Incorrect comment tag at offset 3"},
        {L"<r><![x></r>", L"Incorrect tag at offset 3"},
        {L"<a><!-- x", L"Comment at offset 3 unterminated"},
        {L"<a><![CDATA[ x", L"CDATA Section at offset 3 unterminated"},
        {L"<a><?pi x", L"Processing instruction at offset 3 unterminated"},
        {L"<a><!DOCTYPE x", L"Doctype at offset 3 unterminated"},
        {L"<a><b x='1", L"Element tag at offset 3 unterminated"},
        {L"<a></a", L"Element end tag at offset 3 unterminated"},
        {L"<a><", L"tag at offset 3 unterminated"},
        // Only the first problem stays.
        {L"<r></x><1></r>", L"No start tag for end tag 'x' at offset 3"},
    };
    for (const Case& c : cases)
    {
        KvXMLDocument doc;
        EXPECT_FALSE(doc.SetDocumentText(c.text)) << c.text;
        EXPECT_EQ(W(doc.GetErrorText()), c.message) << c.text;
    }

    // The unterminated comment leaves a not ended.
    KvXMLDocument doc(L"<a><!-- x");
    EXPECT_TRUE(doc.Node(doc.GetRootElement()).flags & KvXMLNodeFlagNotEnded);
    // The error mark moves out of an element closed as not ended.
    EXPECT_FALSE(doc.Node(doc.GetRootElement()).flags & KvXMLNodeFlagErrorInside);
    EXPECT_TRUE(doc.Node(0).flags & KvXMLNodeFlagErrorInside);
    KvXMLDocument marked(L"<r><a><!x></a></r>");
    uint32_t a = marked.Node(marked.GetRootElement()).firstChild;
    EXPECT_TRUE(marked.Node(a).flags & KvXMLNodeFlagErrorInside);
    EXPECT_FALSE(marked.Node(marked.GetRootElement()).flags & KvXMLNodeFlagErrorInside);

    // A markup declaration outside a document type: not well-formed, no message.
    EXPECT_FALSE(doc.SetDocumentText(L"<r><!ELEMENT x></r>"));
    EXPECT_TRUE(doc.GetErrorText().IsEmpty());
}

TEST(XmlParse, SingleTokens)
{
    struct Case
    {
        const wchar_t* text;
        int kind;
        int length;
    } cases[] = {
        {L"<!-- x -->", KvXMLNodeComment, 10},
        {L"<![CDATA[ <y> ]]>", KvXMLNodeCData, 17},
        {L"<?pi a?>", KvXMLNodeProcessingInstruction, 8},
        {L"<!DOCTYPE r [ <!ENTITY e \"v\"> <!-- c --> ]>", KvXMLNodeDocType, 43},
        {L"a > b", KvXMLNodeText, 3},
        {L" \t\r\n<", KvXMLNodeWhitespace, 4},
        {L"</a>", KvXMLTokenEndTag, 4},
        {L"<a/>", KvXMLNodeElement, 4},
        {L"< a>x", KvXMLTokenError, 4},
        {L"<1 <b>", KvXMLTokenError, 3},
        {L"", KvXMLTokenEndOfText, 0},
    };
    for (const Case& c : cases)
    {
        KvXMLTokenizer tokenizer(c.text, 0, KvXMLDocument::IgnoreCase);
        KvXMLTagRecord record;
        EXPECT_EQ(tokenizer.NextNode(record), c.kind) << c.text;
        EXPECT_EQ(record.length, c.length) << c.text;
        EXPECT_EQ(tokenizer.position, c.length) << c.text;
    }

    // None of them creates a node.
    KvXMLDocument doc(L"<r><!-- x --><![CDATA[ <y> ]]><?pi a?></r>");
    EXPECT_TRUE(doc.IsWellFormed());
    EXPECT_EQ(doc.Node(doc.GetRootElement()).firstChild, 0u);

    // The name runs to white space, "/" or ">" only.
    KvXMLTokenizer tokenizer(L"<a<b x>", 0, 0);
    KvXMLTagRecord record;
    EXPECT_EQ(tokenizer.NextNode(record), KvXMLNodeElement);
    EXPECT_EQ(W(record.name), L"a<b");
    EXPECT_EQ(record.length, 7);

    KvXMLTokenizer selfClosed(L"<a x='1'/>", 0, 0);
    EXPECT_EQ(selfClosed.NextNode(record), KvXMLNodeElement);
    EXPECT_TRUE(record.flags & KvXMLTagSelfClosed);
}

TEST(XmlParse, NameMatchRule)
{
    // '</a>' closes a start tag stored as 'a=b'; "ab" is not "a".
    EXPECT_TRUE(KvXMLTokenizer::NameMatches(L"a", 1, L"a=b", 3, 0));
    EXPECT_TRUE(KvXMLTokenizer::NameMatches(L"a", 1, L"a[2]", -1, 0));
    EXPECT_FALSE(KvXMLTokenizer::NameMatches(L"a", 1, L"ab", -1, 0));
    EXPECT_FALSE(KvXMLTokenizer::NameMatches(L"ab", 2, L"a", -1, 0));
    EXPECT_FALSE(KvXMLTokenizer::NameMatches(L"A", 1, L"a", -1, 0));
    EXPECT_TRUE(KvXMLTokenizer::NameMatches(L"A", 1, L"a", -1, KvXMLDocument::IgnoreCase));
}

TEST(XmlParse, ManyElementsSpanSeveralBlocks)
{
    const int count = 150000;
    std::wstring text = L"<r>";
    for (int i = 0; i < count; ++i)
        text += L"<e/>";
    text += L"</r>";
    KvXMLDocument doc(text.c_str());
    ASSERT_TRUE(doc.IsWellFormed());
    EXPECT_GE(doc.GetNodeCapacity(), (uint32_t)count + 2);
    // Ids are handed out in document order: id k is the k-th element.
    for (uint32_t id : {1u, 65535u, 65536u, 65537u, 131072u, (uint32_t)count + 1})
    {
        int expected = id == 1 ? 0 : 3 + 4 * (int)(id - 2);
        EXPECT_EQ(doc.Node(id).offset, expected) << id;
    }
    EXPECT_EQ(doc.Node(65536).parent, 1u);
    EXPECT_EQ(doc.Node(doc.Node(1).firstChild).prev, (uint32_t)count + 1);
    EXPECT_EQ(Elements(doc).size(), (size_t)count + 1);

    // A copy holds the same index.
    KvXMLDocument copy(doc);
    EXPECT_EQ(copy.GetNextFreshId(), doc.GetNextFreshId());
    EXPECT_EQ(copy.Node(140000).offset, doc.Node(140000).offset);
    EXPECT_TRUE(copy.IsWellFormed());
}

TEST(XmlParse, ReserveNodesAddsAtMostOneBlock)
{
    KvXMLDocument doc(L"<r/>");
    EXPECT_TRUE(doc.ReserveNodes(300000));
    EXPECT_EQ(doc.GetNodeCapacity(), 131072u);
    EXPECT_TRUE(doc.ReserveNodes(140000));
    EXPECT_EQ(doc.GetNodeCapacity(), 140000u);
    EXPECT_TRUE(doc.ReserveNodes(10));
    EXPECT_EQ(doc.GetNodeCapacity(), 140000u);
}

TEST(XmlParse, LongTagsKeepTheirLengths)
{
    // A start tag beyond 2^22 characters and an end tag beyond 1024.
    std::wstring value(5000000, L'v');
    std::wstring name(3000, L'n');
    std::wstring text = L"<r a=\"" + value + L"\"><" + name + L">x</" + name + L"></r>";
    KvXMLDocument doc(text.c_str());
    ASSERT_TRUE(doc.IsWellFormed()) << W(doc.GetErrorText());
    uint32_t r = doc.GetRootElement();
    EXPECT_EQ(doc.Node(r).startTagLength, (int)value.size() + 8);
    uint32_t inner = doc.Node(r).firstChild;
    EXPECT_EQ(doc.Node(inner).endTagLength, (int)name.size() + 3);
    EXPECT_EQ(doc.Node(inner).offset, (int)value.size() + 8);
    EXPECT_EQ(W(doc.GetData(inner)), L"x");
    ASSERT_TRUE(doc.FindElement(L"r"));
    EXPECT_EQ(doc.GetAttribute(r, L"a").GetLength(), (int)value.size());
    EXPECT_EQ(doc.Node(r).length, (int)text.size());
}

TEST(XmlParse, NestingDepthIsBounded)
{
    auto nested = [](int levels, const wchar_t* inner) {
        std::wstring t;
        for (int i = 0; i < levels; ++i)
            t += L"<a>";
        t += inner;
        for (int i = 0; i < levels; ++i)
            t += L"</a>";
        return t;
    };
    // The deepest level the parser opens, with a leaf inside.
    KvXMLDocument doc;
    EXPECT_TRUE(doc.SetDocumentText(nested(KvXMLMaxDepth - 1, L"<b/>").c_str()));
    EXPECT_EQ(doc.Node(doc.GetNextFreshId() - 1).depth, KvXMLMaxDepth - 1);

    // One level more is refused with a clear message.
    EXPECT_FALSE(doc.SetDocumentText(nested(KvXMLMaxDepth, L"").c_str()));
    KvString expected;
    expected.Format(L"Element 'a' at offset %d nested too deeply", 3 * (KvXMLMaxDepth - 1));
    EXPECT_EQ(W(doc.GetErrorText()), W(expected));

    // Far deeper than any depth field could hold: bounded and consistent.
    EXPECT_FALSE(doc.SetDocumentText(nested(70000, L"x").c_str()));
    EXPECT_EQ(W(doc.GetErrorText()), W(expected));
    int deepest = 0;
    for (uint32_t e : Elements(doc))
        deepest = std::max(deepest, doc.Node(e).depth);
    EXPECT_EQ(deepest, KvXMLMaxDepth - 1);
    ExpectConsistent(doc);
}

TEST(XmlParse, DepthsAfterRepairOfManyUnclosedLevels)
{
    std::wstring text = L"<r>";
    for (int i = 0; i < 200; ++i)
        text += L"<a>";
    for (int i = 0; i < 1000; ++i)
        text += L"<b><c/></b>";
    text += L"</r>";
    KvXMLDocument doc(text.c_str());
    EXPECT_FALSE(doc.IsWellFormed());
    EXPECT_EQ(W(doc.GetErrorText()),
              L"End tag 'r' at offset 11604 does not match start tag 'a' at offset 600");
    ExpectConsistent(doc);
    // Every unclosed a gave its children up: all of them are r's children now.
    uint32_t root = doc.GetRootElement();
    int children = 0;
    for (uint32_t n = doc.Node(root).firstChild; n; n = doc.Node(n).next)
    {
        ++children;
        EXPECT_EQ(doc.Node(n).depth, 1);
    }
    EXPECT_EQ(children, 1200);
    EXPECT_EQ(doc.Node(root).length, (int)text.size());
}

TEST(XmlParse, CopyAndAssignment)
{
    KvXMLDocument doc(L"<r><a/><b/></r>");
    ASSERT_TRUE(doc.FindElement(L"r"));
    ASSERT_TRUE(doc.FindChildElement(L"b"));
    ASSERT_TRUE(doc.SavePosition(L"p"));
    KvXMLDocument copy;
    copy = doc;
    EXPECT_EQ(copy.GetChildElement(), doc.GetChildElement());
    EXPECT_EQ(W(copy.GetDocumentText()), W(doc.GetDocumentText()));
    copy.ResetPosition();
    EXPECT_TRUE(copy.RestorePosition(L"p"));
    EXPECT_EQ(W(copy.GetTagName(copy.GetChildElement())), L"b");
    // The copy is independent of its source.
    doc.SetDocumentText(L"<x/>");
    EXPECT_TRUE(copy.RestorePosition(L"p"));
    EXPECT_EQ(W(copy.GetTagName(copy.GetCurrentElement())), L"r");
    copy = copy;
    EXPECT_TRUE(copy.IsWellFormed());
}

class XmlFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = m_temp.Path();
        ASSERT_FALSE(m_dir.empty());
    }
    int CountEntries() { return (int)kvtest::ListFolder(m_dir).size(); }
    kvtest::TempDir m_temp{"kvxml"};
    std::string m_dir;
};

TEST_F(XmlFileTest, SaveAndLoadRoundTrip)
{
    std::string path = m_dir + "/doc.xml";
    KvXMLDocument doc(L"<r a=\"\u00e9\">\U0001F600 x</r>");
    ASSERT_TRUE(doc.SaveFile(KvString::FromUTF8(path.c_str())));
    EXPECT_EQ(ReadFile(path), "<r a=\"\xC3\xA9\">\xF0\x9F\x98\x80 x</r>");
    EXPECT_EQ(CountEntries(), 1);   // no temporary left beside it

    KvXMLDocument loaded;
    EXPECT_TRUE(loaded.LoadFile(KvString::FromUTF8(path.c_str())));
    EXPECT_EQ(W(loaded.GetData(loaded.GetRootElement())), L"\U0001F600 x");

    // Saving replaces the old file.
    KvXMLDocument other(L"<s/>");
    ASSERT_TRUE(other.SaveFile(KvString::FromUTF8(path.c_str())));
    EXPECT_EQ(ReadFile(path), "<s/>");

    // A folder that does not exist: failure, nothing written.
    EXPECT_FALSE(other.SaveFile(KvString::FromUTF8((m_dir + "/none/doc.xml").c_str())));
    EXPECT_EQ(CountEntries(), 1);
}

TEST_F(XmlFileTest, LoadFailureLeavesDocumentAlone)
{
    KvXMLDocument doc(L"<keep/>");
    EXPECT_FALSE(doc.LoadFile(KvString::FromUTF8((m_dir + "/missing.xml").c_str())));
    EXPECT_EQ(W(doc.GetDocumentText()), L"<keep/>");
    EXPECT_TRUE(doc.IsWellFormed());

    // A document that does not parse still loads.
    std::string bad = m_dir + "/bad.xml";
    WriteFile(bad, "<a><b></a>");
    EXPECT_FALSE(doc.LoadFile(KvString::FromUTF8(bad.c_str())));
    EXPECT_EQ(W(doc.GetDocumentText()), L"<a><b></a>");
}

TEST_F(XmlFileTest, LoadDecodesUtf8Safely)
{
    std::string path = m_dir + "/in.xml";
    // A mark, then an overlong "/", a surrogate, a value above U+10FFFF and a stray byte.
    WriteFile(path, "\xEF\xBB\xBF<r>\xC0\xAF|\xED\xA0\x80|\xF4\x90\x80\x80|\xFF</r>");
    KvXMLDocument doc;
    EXPECT_TRUE(doc.LoadFile(KvString::FromUTF8(path.c_str())));
    EXPECT_EQ(doc.GetDocumentText()[0], (wchar_t)0xFEFF);
    std::wstring data = W(doc.GetData(doc.GetRootElement()));
    ASSERT_FALSE(data.empty());
    int bars = 0;
    for (wchar_t c : data)
    {
        EXPECT_TRUE(c == L'|' || c == 0xFFFD) << std::hex << (unsigned)c;
        bars += c == L'|';
    }
    EXPECT_EQ(bars, 3);
}

}  // namespace
