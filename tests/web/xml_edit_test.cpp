// Writing and editing a KvXMLDocument: the exact texts each edit writes and
// an index that always agrees with a fresh parse of the text.
#include "web/KvXMLDocument.h"

#include <gtest/gtest.h>

#include "XmlTestSupport.h"

#include <string>
#include <vector>

namespace {

using xmltest::Elements;
using xmltest::W;

// Gives a std::wstring, so that expected literals are compared by content and failures print the
// text.
std::wstring Text(const KvXMLDocument& doc)
{
    return W(doc.GetDocumentText());
}

// The index of doc describes the same tree, with the same ranges, as a fresh
// parse of its text; and its links hang together.
void ExpectMatchesFreshParse(const KvXMLDocument& doc)
{
    // Ids can differ between the two documents, because edits reuse freed records. The elements
    // are therefore matched by their position in the two lists, never by id.
    KvXMLDocument fresh(doc.GetDocumentText());
    // Node 0 spans the whole text, so its length has to follow every edit. A failed ASSERT leaves
    // this helper but not the calling test.
    ASSERT_EQ(doc.Node(0).length, doc.GetDocumentText().GetLength());
    const std::vector<uint32_t> a = Elements(doc);
    const std::vector<uint32_t> b = Elements(fresh);
    ASSERT_EQ(a.size(), b.size()) << Text(doc);
    for (size_t i = 0; i < a.size(); ++i)
    {
        const KvXMLNode& x = doc.Node(a[i]);
        const KvXMLNode& y = fresh.Node(b[i]);
        SCOPED_TRACE(testing::Message() << "element " << i << " in " << testing::PrintToString(Text(doc)));
        EXPECT_EQ(x.offset, y.offset);
        EXPECT_EQ(x.length, y.length);
        EXPECT_EQ(x.startTagLength, y.startTagLength);
        EXPECT_EQ(x.endTagLength, y.endTagLength);
        EXPECT_EQ(x.depth, y.depth);
        // The other flags are not compared here. Tests that care about the not-ended or error
        // marks check them on their own.
        EXPECT_EQ(x.flags & KvXMLNodeFlagFirstChild, y.flags & KvXMLNodeFlagFirstChild);
        // An element that can still be reached must not sit in a record marked as free.
        EXPECT_EQ(x.flags & KvXMLNodeFlagFree, 0u);
        // Same shape: the parent of each is the same element of the other list.
        const auto indexOf = [](const std::vector<uint32_t>& v, uint32_t id) -> long {
            // Turns an id into a list position, the one form in which links of two documents can
            // be compared. An id outside the list gives -1, so a link that leaves the list has to
            // do so in both documents.
            for (size_t k = 0; k < v.size(); ++k)
                if (v[k] == id)
                    return (long)k;
            return -1;
        };
        EXPECT_EQ(indexOf(a, x.parent), indexOf(b, y.parent));
        EXPECT_EQ(indexOf(a, x.prev), indexOf(b, y.prev));
    }
}

// Positions on the first node of the kind at the current level.
void MoveToKind(KvXMLDocument& doc, int kind)
{
    // The search goes forward from the current position, so callers first enter the right level or
    // stand on a node before the one they want.
    ASSERT_EQ(doc.FindNextNode(kind), kind);
}

}  // namespace

TEST(XmlEdit, BuildsRootAndChildrenLineByLine)
{
    KvXMLDocument doc;
    // An empty value writes a self-closed tag, and without NoLineBreak a line break follows it.
    ASSERT_TRUE(doc.AddElement(L"r", L"", 0));
    EXPECT_EQ(Text(doc), L"<r/>\r\n");
    const uint32_t r = doc.GetCurrentElement();
    ASSERT_NE(r, 0u);
    EXPECT_EQ(W(doc.GetTagName(r)), L"r");
    ExpectMatchesFreshParse(doc);

    // The self-closed r has to be opened first: "<r/>" becomes "<r>" and "</r>", which gives the
    // tag lengths 3 and 4 checked below. The child gets a line of its own.
    ASSERT_TRUE(doc.AddElement(L"a", L"1", KvXMLDocument::AsChild));
    EXPECT_EQ(Text(doc), L"<r>\r\n<a>1</a>\r\n</r>\r\n");
    EXPECT_EQ(doc.Node(r).startTagLength, 3);
    EXPECT_EQ(doc.Node(r).endTagLength, 4);
    // AsChild leaves the current element alone and moves the child position to the new element.
    // That is why a second AsChild call adds b after a under the same parent.
    EXPECT_EQ(doc.GetCurrentElement(), r);
    const uint32_t a = doc.GetChildElement();
    EXPECT_EQ(W(doc.GetTagName(a)), L"a");
    EXPECT_EQ(doc.Node(a).parent, r);
    ExpectMatchesFreshParse(doc);

    ASSERT_TRUE(doc.AddElement(L"b", L"2", KvXMLDocument::AsChild));
    EXPECT_EQ(Text(doc), L"<r>\r\n<a>1</a>\r\n<b>2</b>\r\n</r>\r\n");
    EXPECT_EQ(doc.Node(a).next, doc.GetChildElement());
    EXPECT_TRUE(doc.IsWellFormed());
    ExpectMatchesFreshParse(doc);

    // Siblings after the current element, and before it.
    ASSERT_TRUE(doc.FindElement(L"/r/a"));
    // Without AsChild the new element goes after the current one and becomes current itself. The
    // Before call that follows is therefore relative to c, not to a.
    ASSERT_TRUE(doc.AddElement(L"c", 7));
    EXPECT_EQ(Text(doc), L"<r>\r\n<a>1</a>\r\n<c>7</c>\r\n<b>2</b>\r\n</r>\r\n");
    ASSERT_TRUE(doc.AddElement(L"d", L"", KvXMLDocument::Before | KvXMLDocument::SpaceBeforeSlash));
    EXPECT_EQ(Text(doc), L"<r>\r\n<a>1</a>\r\n<d />\r\n<c>7</c>\r\n<b>2</b>\r\n</r>\r\n");
    EXPECT_EQ(W(doc.GetTagName(doc.GetCurrentElement())), L"d");
    ExpectMatchesFreshParse(doc);
}

TEST(XmlEdit, EscapesValues)
{
    // Quotes stay as they are unless EscapeQuotes is given. Of the two control characters, \x01 is
    // written as a character reference and \x02 becomes "?". Tab, line feed and carriage return
    // pass unchanged.
    struct Case
    {
        const wchar_t* value;
        int flags;
        const wchar_t* written;
    } cases[] = {
        {L"x < y & \"z\"", 0, L"x &lt; y &amp; \"z\""},
        {L"x < y & \"z\"", KvXMLDocument::EscapeQuotes, L"x &lt; y &amp; &quot;z&quot;"},
        {L"it's > it", KvXMLDocument::EscapeQuotes, L"it&apos;s &gt; it"},
        {L"a\x01z", 0, L"a&#x1;z"},
        {L"a\x02z", 0, L"a?z"},
        {L"t\tl\nc\r", 0, L"t\tl\nc\r"},
        {L"\U0001F600", 0, L"\U0001F600"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(W(KvXMLDocument::EscapeText(c.value, c.flags)), c.written) << c.written;
        KvXMLDocument doc;
        // The same flags go to EscapeText and AddElement, so the static function and the writing
        // path must agree on each row.
        ASSERT_TRUE(doc.AddElement(L"e", c.value, c.flags | KvXMLDocument::NoLineBreak));
        EXPECT_EQ(Text(doc), std::wstring(L"<e>") + c.written + L"</e>");
    }
}

TEST(XmlEdit, CDataSplitsTheEndMarker)
{
    // "]]>" would end the section early, so it is cut between "]]" and ">". The first section
    // holds "a]]", the second holds ">b", and neither contains the marker.
    EXPECT_EQ(W(KvXMLDocument::MakeCData(L"a]]>b")), L"<![CDATA[a]]]]><![CDATA[>b]]>");
    KvXMLDocument doc;
    ASSERT_TRUE(doc.AddElement(L"e", L"a]]>b", KvXMLDocument::CData | KvXMLDocument::NoLineBreak));
    EXPECT_EQ(Text(doc), L"<e><![CDATA[a]]]]><![CDATA[>b]]></e>");
    // Reading joins the two sections again, so the split does not show in the value.
    EXPECT_EQ(W(doc.GetData(doc.GetCurrentElement())), L"a]]>b");
    ExpectMatchesFreshParse(doc);
}

TEST(XmlEdit, ElementWithoutEndTagIsOpenedByAChild)
{
    KvXMLDocument doc;
    // NoEndTag writes the bare start tag. The element then counts as not ended, with a length of
    // just those 3 characters.
    ASSERT_TRUE(doc.AddElement(L"e", L"", KvXMLDocument::NoEndTag | KvXMLDocument::NoLineBreak));
    EXPECT_EQ(Text(doc), L"<e>");
    const uint32_t e = doc.GetCurrentElement();
    EXPECT_TRUE(doc.Node(e).flags & KvXMLNodeFlagNotEnded);
    EXPECT_EQ(doc.Node(e).length, 3);

    // The child needs a closed parent around it, so this call also writes "</e>" and clears the
    // not-ended mark. No line break follows "</e>", since e was written without one.
    ASSERT_TRUE(doc.AddElement(L"child", L"", KvXMLDocument::AsChild));
    EXPECT_EQ(Text(doc), L"<e>\r\n<child/>\r\n</e>");
    EXPECT_FALSE(doc.Node(e).flags & KvXMLNodeFlagNotEnded);
    EXPECT_EQ(doc.Node(e).endTagLength, 4);
    ExpectMatchesFreshParse(doc);
}

TEST(XmlEdit, RefusedAdditionsChangeNothing)
{
    // Loading a text makes no element current, so both AsChild calls below have no parent to work
    // on until FindElement succeeds.
    KvXMLDocument doc(L"<r/>");
    const std::wstring before = Text(doc);
    // Nothing current for AsChild.
    EXPECT_FALSE(doc.AddElement(L"a", L"", KvXMLDocument::AsChild));
    EXPECT_FALSE(doc.AddSubDoc(L"<a/>", KvXMLDocument::AsChild));
    ASSERT_TRUE(doc.FindElement(L"r"));
    // A value needs an end tag behind it, so the two requests contradict each other.
    EXPECT_FALSE(doc.AddElement(L"a", L"v", KvXMLDocument::NoEndTag | KvXMLDocument::AsChild));
    // AddNode refuses the marker, where AddElement with CData would split it over two sections.
    EXPECT_FALSE(doc.AddNode(KvXMLNodeCData, L"x]]>y"));
    EXPECT_FALSE(doc.AddNode(KvXMLNodeLoneEndTag, L"r"));
    // Texts that would end their node early, and names that would not read
    // back as themselves.
    EXPECT_FALSE(doc.AddNode(KvXMLNodeComment, L"a --> <b>"));
    EXPECT_FALSE(doc.AddNode(KvXMLNodeProcessingInstruction, L"pi ?> <b>"));
    // Each name would break the tag or read back as something else: "a b" would be element a with
    // an attribute b, and "a/" would close the tag.
    for (const wchar_t* name : {L"", L"1a", L"a b", L"a>b", L"a/", L"a=\"1\"", L"<a", L"-x"})
    {
        EXPECT_FALSE(doc.AddElement(name, L"v", KvXMLDocument::AsChild)) << name;
        EXPECT_FALSE(doc.AddNode(KvXMLNodeElement, name)) << name;
    }
    EXPECT_FALSE(doc.AddElement(nullptr, L"v", KvXMLDocument::AsChild));
    EXPECT_FALSE(doc.SetAttribute(doc.GetCurrentElement(), L"x y", L"1"));
    // Written as given, this name would yield two attributes, x and z.
    EXPECT_FALSE(doc.SetAttribute(doc.GetCurrentElement(), L"x=\"2\" z", L"1"));
    EXPECT_EQ(Text(doc), before);
    ExpectMatchesFreshParse(doc);
}

TEST(XmlEdit, SetDataReplacesContent)
{
    // Opening a self-closed tag drops just the slash, so "<v />" keeps its space as "<v >". An
    // empty value leaves the tag pair standing and does not fold it back to "<v/>". In the last
    // row the content grows from 3 to 6 characters, so w and the end of r have to move by 3.
    struct Case
    {
        const wchar_t* document;
        const wchar_t* value;
        int flags;
        const wchar_t* result;
    } cases[] = {
        {L"<v/>", L"x", 0, L"<v>x</v>"},
        {L"<v />", L"x", 0, L"<v >x</v>"},
        {L"<v>old</v>", L"x", 0, L"<v>x</v>"},
        {L"<v>old</v>", L"", 0, L"<v></v>"},
        {L"<v>old</v>", L"<&>", KvXMLDocument::CData, L"<v><![CDATA[<&>]]></v>"},
        {L"<r><v a=\"1\">old</v><w/></r>", L"a<b", 0, L"<r><v a=\"1\">a&lt;b</v><w/></r>"},
    };
    for (const Case& c : cases)
    {
        KvXMLDocument doc(c.document);
        ASSERT_TRUE(doc.FindElement(L"//v"));
        ASSERT_TRUE(doc.SetData(doc.GetCurrentElement(), c.value, c.flags)) << c.document;
        EXPECT_EQ(Text(doc), c.result);
        // GetData undoes the escaping or the CDATA wrapping, so it returns the value as it was
        // passed in.
        EXPECT_EQ(W(doc.GetData(doc.GetCurrentElement())), c.value);
        ExpectMatchesFreshParse(doc);
    }

    // A not-ended element is opened up; its error mark goes with the old content.
    KvXMLDocument open(L"<r><v></r>");
    ASSERT_TRUE(open.FindElement(L"//v"));
    ASSERT_TRUE(open.SetData(open.GetCurrentElement(), 5));
    EXPECT_EQ(Text(open), L"<r><v>5</v></r>");
    EXPECT_FALSE(open.Node(open.GetCurrentElement()).flags & KvXMLNodeFlagNotEnded);
    ExpectMatchesFreshParse(open);

    KvXMLDocument parent(L"<r><v>x<c/></v></r>");
    ASSERT_TRUE(parent.FindElement(L"//v"));
    // Content with a child element is refused, because replacing it would drop that element. Id 0
    // is refused as well, and both calls leave the text as it was.
    EXPECT_FALSE(parent.SetData(parent.GetCurrentElement(), L"y"));
    EXPECT_FALSE(parent.SetData(0, L"y"));
    EXPECT_EQ(Text(parent), L"<r><v>x<c/></v></r>");

    KvXMLDocument path(L"<r><a>1</a><b>2</b></r>");
    ASSERT_TRUE(path.SetElementData(L"/r/b", L"3"));
    EXPECT_EQ(Text(path), L"<r><a>1</a><b>3</b></r>");
    // A path that finds nothing fails; the missing element is not created.
    EXPECT_FALSE(path.SetElementData(L"/r/z", L"3"));
    ExpectMatchesFreshParse(path);
}

TEST(XmlEdit, SetDataOnNonElementNodes)
{
    KvXMLDocument doc(L"<r><a/><!-- old --><b/></r>");
    ASSERT_TRUE(doc.FindElement(L"r"));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.FindElement(L"a"));
    MoveToKind(doc, KvXMLNodeComment);
    // The position decides what is written here. It stands on the comment after a, so the id from
    // GetCurrentElement leads to the comment's text being replaced, and a keeps its content.
    ASSERT_TRUE(doc.SetData(doc.GetCurrentElement(), L" a longer note "));
    EXPECT_EQ(Text(doc), L"<r><a/><!-- a longer note --><b/></r>");
    EXPECT_EQ(W(doc.GetData(doc.GetCurrentElement())), L" a longer note ");
    // 4 for "<!--", 15 for the new text and 3 for "-->" make 22.
    EXPECT_EQ(doc.GetNodeLength(), 22);
    ExpectMatchesFreshParse(doc);
    EXPECT_FALSE(doc.SetData(doc.GetCurrentElement(), L"x-->y"));
}

TEST(XmlEdit, SetAttributeAddsOrReplaces)
{
    // Names match without regard to case, and the spelling in the document stays: setting X
    // rewrites x. A new attribute goes before any white space at the end of the tag, so the line
    // break ahead of "/>" survives. Values are always written in double quotes, with inner ones
    // escaped.
    struct Case
    {
        const wchar_t* document;
        const wchar_t* name;
        const wchar_t* value;
        const wchar_t* result;
    } cases[] = {
        {L"<e x=1 />", L"x", L"2", L"<e x=\"2\" />"},
        {L"<e x=1 />", L"y", L"a\"b", L"<e x=1 y=\"a&quot;b\" />"},
        {L"<e x='1'>t</e>", L"X", L"<2>", L"<e x=\"&lt;2&gt;\">t</e>"},
        {L"<e>t</e>", L"n", L"v", L"<e n=\"v\">t</e>"},
        {L"<e\r\n/>", L"n", L"v", L"<e n=\"v\"\r\n/>"},
        // Left open by the design, made sound here: an unquoted value keeps
        // the "/" of "/>", and a bare name keeps its name.
        {L"<e x=1/>", L"x", L"2", L"<e x=\"2\"/>"},
        {L"<e flag>t</e>", L"flag", L"on", L"<e flag=\"on\">t</e>"},
    };
    for (const Case& c : cases)
    {
        KvXMLDocument doc(c.document);
        ASSERT_TRUE(doc.FindElement(L"e"));
        ASSERT_TRUE(doc.SetAttribute(doc.GetCurrentElement(), c.name, c.value)) << c.document;
        EXPECT_EQ(Text(doc), c.result);
        EXPECT_EQ(W(doc.GetAttribute(doc.GetCurrentElement(), c.name)), c.value);
        ExpectMatchesFreshParse(doc);
    }

    // Offsets after the start tag move.
    KvXMLDocument doc(L"<r><e><c/></e><f/></r>");
    ASSERT_TRUE(doc.FindElement(L"//e"));
    // The tag grows by the 7 characters of a space and n="42". c moves from offset 6 to 13 and f
    // from 14 to 21, while e itself stays at 3 and both e and r get longer.
    ASSERT_TRUE(doc.SetAttribute(doc.GetCurrentElement(), L"n", 42));
    EXPECT_EQ(Text(doc), L"<r><e n=\"42\"><c/></e><f/></r>");
    ExpectMatchesFreshParse(doc);
    EXPECT_FALSE(doc.SetAttribute(0, L"n", L"1"));
    EXPECT_FALSE(doc.SetAttribute(doc.GetCurrentElement(), nullptr, L"1"));
}

TEST(XmlEdit, AttributesOfTheCurrentProcessingInstruction)
{
    KvXMLDocument doc(L"<?xml version=\"1.0\"?>\r\n<r/>");
    MoveToKind(doc, KvXMLNodeProcessingInstruction);
    // With the position on the declaration, the attribute goes into it, ahead of "?>".
    ASSERT_TRUE(doc.SetAttribute(doc.GetCurrentElement(), L"encoding", L"UTF-8"));
    EXPECT_EQ(Text(doc), L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r/>");
    // The position has to follow the resized node: 5 for "<?xml", 14 for the version with its
    // space, 17 for the encoding and 2 for "?>" make 38. Removing the version below takes its 14
    // away and leaves 24.
    EXPECT_EQ(doc.GetNodeLength(), 38);
    ExpectMatchesFreshParse(doc);
    ASSERT_TRUE(doc.RemoveAttribute(doc.GetCurrentElement(), L"version"));
    EXPECT_EQ(Text(doc), L"<?xml encoding=\"UTF-8\"?>\r\n<r/>");
    EXPECT_EQ(doc.GetNodeLength(), 24);
    ExpectMatchesFreshParse(doc);
}

TEST(XmlEdit, RemoveAttribute)
{
    // The white space before an attribute goes with it and the white space after it stays, so "<e
    // flag >" loses two spaces and keeps one. In "<e x=1/>" the slash belongs to the tag, not to
    // the value.
    struct Case
    {
        const wchar_t* document;
        const wchar_t* name;
        const wchar_t* result;
    } cases[] = {
        {L"<e x=\"1\" y=\"2\"/>", L"y", L"<e x=\"1\"/>"},
        {L"<e x=\"1\" y=\"2\"/>", L"x", L"<e y=\"2\"/>"},
        {L"<e  flag >t</e>", L"flag", L"<e >t</e>"},
        {L"<e x=1/>", L"x", L"<e/>"},
        {L"<r><e a='1'><c/></e></r>", L"a", L"<r><e><c/></e></r>"},
    };
    for (const Case& c : cases)
    {
        KvXMLDocument doc(c.document);
        ASSERT_TRUE(doc.FindElement(L"//e"));
        ASSERT_TRUE(doc.RemoveAttribute(doc.GetCurrentElement(), c.name)) << c.document;
        EXPECT_EQ(Text(doc), c.result);
        ExpectMatchesFreshParse(doc);
    }
    KvXMLDocument doc(L"<e x=\"1\"/>");
    ASSERT_TRUE(doc.FindElement(L"e"));
    // Removing an attribute that is not there reports false.
    EXPECT_FALSE(doc.RemoveAttribute(doc.GetCurrentElement(), L"z"));
    EXPECT_EQ(Text(doc), L"<e x=\"1\"/>");
}

TEST(XmlEdit, RemoveElementTakesTheLineBreakAlong)
{
    KvXMLDocument doc(L"<r>\r\n<a/>\r\n<b/>\r\n</r>");
    ASSERT_TRUE(doc.FindElement(L"/r/b"));
    const uint32_t r = doc.GetParentElement();
    // One line break goes with b, so no blank line is left. The previous sibling a becomes
    // current, which lets the next RemoveElement work without a new search.
    ASSERT_TRUE(doc.RemoveElement());
    EXPECT_EQ(Text(doc), L"<r>\r\n<a/>\r\n</r>");
    EXPECT_EQ(W(doc.GetTagName(doc.GetCurrentElement())), L"a");
    EXPECT_EQ(doc.GetParentElement(), r);
    ExpectMatchesFreshParse(doc);

    // The first child goes: nothing current, white space before other text stays.
    ASSERT_TRUE(doc.RemoveElement());
    EXPECT_EQ(Text(doc), L"<r>\r\n</r>");
    EXPECT_EQ(doc.GetCurrentElement(), 0u);
    // Nothing is current after the first child went, and the call does not fall back to the
    // parent.
    EXPECT_FALSE(doc.RemoveElement());
    ExpectMatchesFreshParse(doc);

    KvXMLDocument text(L"<r><a/> tail<b/></r>");
    ASSERT_TRUE(text.FindElement(L"/r/a"));
    // " tail" is text that begins with a space, not bare white space, so the space stays.
    ASSERT_TRUE(text.RemoveElement());
    EXPECT_EQ(Text(text), L"<r> tail<b/></r>");
    ExpectMatchesFreshParse(text);
}

TEST(XmlEdit, RemoveChildElement)
{
    KvXMLDocument doc(L"<r>\r\n<a><x/></a>\r\n<b/>\r\n</r>");
    ASSERT_TRUE(doc.FindElement(L"r"));
    ASSERT_TRUE(doc.FindChildElement(L"b"));
    // Works on the child position and leaves r current. The child position steps back to a, and
    // the second call then removes a together with its own child x.
    ASSERT_TRUE(doc.RemoveChildElement());
    EXPECT_EQ(Text(doc), L"<r>\r\n<a><x/></a>\r\n</r>");
    EXPECT_EQ(W(doc.GetTagName(doc.GetChildElement())), L"a");
    ASSERT_TRUE(doc.RemoveChildElement());
    EXPECT_EQ(Text(doc), L"<r>\r\n</r>");
    EXPECT_EQ(doc.GetChildElement(), 0u);
    EXPECT_FALSE(doc.RemoveChildElement());
    ExpectMatchesFreshParse(doc);
}

TEST(XmlEdit, RemoveNodeKeepsWhiteSpaceAndStepsBack)
{
    KvXMLDocument doc(L"<r>\r\n<a/>\r\n<b/>\r\n</r>");
    ASSERT_TRUE(doc.FindElement(L"/r/b"));
    // Unlike RemoveElement, this cuts out b alone, and the line breaks on both sides of it stay.
    ASSERT_TRUE(doc.RemoveNode());
    EXPECT_EQ(Text(doc), L"<r>\r\n<a/>\r\n\r\n</r>");
    EXPECT_EQ(doc.GetCurrentKind(), KvXMLNodeWhitespace);
    // "<r>", a line break and "<a/>" take 3 + 2 + 4 = 9 characters. The position covers the break
    // that stood before b and not the one now behind it, so the next RemoveNode takes 2 characters
    // and not 4.
    EXPECT_EQ(doc.GetNodeOffset(), 9);
    EXPECT_EQ(doc.GetNodeLength(), 2);
    EXPECT_EQ(W(doc.GetTagName(doc.GetCurrentElement())), L"a");
    ExpectMatchesFreshParse(doc);

    // Now the white space itself goes; a is next in line.
    ASSERT_TRUE(doc.RemoveNode());
    EXPECT_EQ(Text(doc), L"<r>\r\n<a/>\r\n</r>");
    EXPECT_EQ(doc.GetCurrentKind(), KvXMLNodeElement);
    // On an element the node length reads 0; the element's own length is in its record.
    EXPECT_EQ(doc.GetNodeLength(), 0);
    ExpectMatchesFreshParse(doc);

    KvXMLDocument comment(L"<r><!--c--><a/></r>");
    ASSERT_TRUE(comment.FindElement(L"r"));
    ASSERT_TRUE(comment.EnterElement());
    MoveToKind(comment, KvXMLNodeComment);
    ASSERT_TRUE(comment.RemoveNode());
    EXPECT_EQ(Text(comment), L"<r><a/></r>");
    // The comment was the first node in r, so there is nothing to step back to. The kind becomes
    // none, and a further RemoveNode is refused.
    EXPECT_EQ(comment.GetCurrentKind(), KvXMLNodeNone);
    ExpectMatchesFreshParse(comment);
    EXPECT_FALSE(comment.RemoveNode());
}

TEST(XmlEdit, RemovingALoneEndTagClearsTheErrorMark)
{
    KvXMLDocument doc(L"<r><a/></x><b/></r>");
    EXPECT_FALSE(doc.IsWellFormed());
    const uint32_t r = doc.GetRootElement();
    // "</x>" closes nothing, and the mark goes on the element that contains it.
    EXPECT_TRUE(doc.Node(r).flags & KvXMLNodeFlagErrorInside);
    ASSERT_TRUE(doc.FindElement(L"r"));
    ASSERT_TRUE(doc.EnterElement());
    MoveToKind(doc, KvXMLNodeLoneEndTag);
    ASSERT_TRUE(doc.RemoveNode());
    EXPECT_EQ(Text(doc), L"<r><a/><b/></r>");
    // The comparison with a fresh parse skips this flag, so it needs a check of its own.
    EXPECT_FALSE(doc.Node(r).flags & KvXMLNodeFlagErrorInside);
    ExpectMatchesFreshParse(doc);

    // With a second stray end tag left the mark stays.
    KvXMLDocument two(L"<r></x><a/></y></r>");
    ASSERT_TRUE(two.FindElement(L"r"));
    ASSERT_TRUE(two.EnterElement());
    MoveToKind(two, KvXMLNodeLoneEndTag);
    ASSERT_TRUE(two.RemoveNode());
    EXPECT_EQ(Text(two), L"<r><a/></y></r>");
    EXPECT_TRUE(two.Node(two.GetRootElement()).flags & KvXMLNodeFlagErrorInside);
    ExpectMatchesFreshParse(two);
}

TEST(XmlEdit, AddNodeOfEachKind)
{
    // Comments and processing instructions get a line of their own, and the other kinds follow a
    // directly. The length counts what was written, not what was passed: "1 < 2" has 5 characters
    // but takes 8 once "<" is escaped.
    struct Case
    {
        int kind;
        const wchar_t* text;
        const wchar_t* result;
        int length;
    } cases[] = {
        {KvXMLNodeComment, L" note ", L"<r><a/>\r\n<!-- note -->\r\n<b/></r>", 13},
        {KvXMLNodeProcessingInstruction, L"pi x", L"<r><a/>\r\n<?pi x?>\r\n<b/></r>", 8},
        // Kinds written without line break also stay right after a.
        {KvXMLNodeText, L"1 < 2", L"<r><a/>1 &lt; 2\r\n<b/></r>", 8},
        {KvXMLNodeCData, L"<x>", L"<r><a/><![CDATA[<x>]]>\r\n<b/></r>", 15},
        {KvXMLNodeElement, L"n", L"<r><a/><n/>\r\n<b/></r>", 0},
    };
    for (const Case& c : cases)
    {
        KvXMLDocument doc(L"<r><a/>\r\n<b/></r>");
        ASSERT_TRUE(doc.FindElement(L"/r/a"));
        const uint32_t a = doc.GetCurrentElement();
        ASSERT_TRUE(doc.AddNode(c.kind, c.text)) << c.text;
        EXPECT_EQ(Text(doc), c.result);
        if (c.kind == KvXMLNodeElement)
        {
            EXPECT_EQ(W(doc.GetTagName(doc.GetCurrentElement())), L"n");
            EXPECT_EQ(doc.GetCurrentKind(), KvXMLNodeElement);
        }
        else
        {
            // Adding any other kind than an element moves the node position to the new node and
            // leaves a as the current element.
            EXPECT_EQ(doc.GetCurrentElement(), a);
            EXPECT_EQ(doc.GetCurrentKind(), c.kind);
            // "<r><a/>" is 7 characters long, and the kinds on their own line start 2 later, after
            // the line break.
            EXPECT_EQ(doc.GetNodeOffset(), c.kind == KvXMLNodeComment || c.kind == KvXMLNodeProcessingInstruction ? 9 : 7);
            EXPECT_EQ(doc.GetNodeLength(), c.length);
        }
        ExpectMatchesFreshParse(doc);
    }

    // Into a self-closed parent, before its first child would be.
    KvXMLDocument doc(L"<r><p/></r>");
    ASSERT_TRUE(doc.FindElement(L"//p"));
    // An element without children can be entered too. Nothing is current inside it, and the tag is
    // opened when the first node is added.
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.AddNode(KvXMLNodeComment, L"c"));
    EXPECT_EQ(Text(doc), L"<r><p>\r\n<!--c-->\r\n</p></r>");
    ExpectMatchesFreshParse(doc);
    // And then an element after the comment.
    ASSERT_TRUE(doc.AddElement(L"q", L"1"));
    EXPECT_EQ(Text(doc), L"<r><p>\r\n<!--c-->\r\n<q>1</q>\r\n</p></r>");
    ExpectMatchesFreshParse(doc);
}

TEST(XmlEdit, AddSubDocInsertsParsedFragment)
{
    KvXMLDocument doc;
    ASSERT_TRUE(doc.AddElement(L"r", L""));
    // The fragment brings its own declaration, which may not stand in the middle of a document.
    ASSERT_TRUE(doc.AddSubDoc(L"<?xml version=\"1.0\"?>\r\n<s k=\"1\"><t>x</t></s>", KvXMLDocument::AsChild));
    // Text before the first element is not written.
    EXPECT_EQ(Text(doc), L"<r>\r\n<s k=\"1\"><t>x</t></s>\r\n</r>\r\n");
    const uint32_t s = doc.GetChildElement();
    EXPECT_EQ(W(doc.GetTagName(s)), L"s");
    EXPECT_EQ(W(doc.GetAttribute(s, L"k")), L"1");
    ExpectMatchesFreshParse(doc);

    ASSERT_TRUE(doc.AddSubDoc(L"<u/>", KvXMLDocument::AsChild));
    EXPECT_EQ(Text(doc), L"<r>\r\n<s k=\"1\"><t>x</t></s>\r\n<u/>\r\n</r>\r\n");
    EXPECT_TRUE(doc.IsWellFormed());
    ExpectMatchesFreshParse(doc);

    // Several top-level elements: all are written and linked.
    ASSERT_TRUE(doc.AddSubDoc(L" <v/> <w>1</w> ", KvXMLDocument::AsChild));
    EXPECT_EQ(Text(doc), L"<r>\r\n<s k=\"1\"><t>x</t></s>\r\n<u/>\r\n<v/> <w>1</w>\r\n</r>\r\n");
    ExpectMatchesFreshParse(doc);
    EXPECT_EQ(W(doc.GetTagName(doc.GetChildElement())), L"v");

    // A fragment without any element adds nothing.
    EXPECT_FALSE(doc.AddSubDoc(L"just text", KvXMLDocument::AsChild));
    EXPECT_EQ(Text(doc), L"<r>\r\n<s k=\"1\"><t>x</t></s>\r\n<u/>\r\n<v/> <w>1</w>\r\n</r>\r\n");
}

TEST(XmlEdit, AddSubDocWithErrorsStillInsertsAll)
{
    KvXMLDocument doc(L"<r><a/></r>");
    ASSERT_TRUE(doc.FindElement(L"/r/a"));
    // False here does not mean that nothing changed. The result reports the errors in the
    // fragment, while its whole text, with the x before the first element, is inserted as it
    // stands. A caller who needs the old text has to keep it.
    EXPECT_FALSE(doc.AddSubDoc(L"x<b><c></b>"));
    EXPECT_EQ(Text(doc), L"<r><a/>x<b><c></b></r>");
    EXPECT_EQ(W(doc.GetErrorText()),
              L"End tag 'b' at offset 8 does not match start tag 'c' at offset 4");
    EXPECT_EQ(W(doc.GetTagName(doc.GetCurrentElement())), L"b");
    const uint32_t b = doc.GetCurrentElement();
    // "<r><a/>x" puts b at 8, and "<b><c></b>" makes it 10 long. c has no end tag of its own and
    // adds just 3.
    EXPECT_EQ(doc.Node(b).offset, 8);
    EXPECT_EQ(doc.Node(b).length, 10);
    ExpectMatchesFreshParse(doc);
    // The document no longer reads as well-formed, as a fresh parse says too.
    EXPECT_FALSE(doc.IsWellFormed());
    EXPECT_FALSE(KvXMLDocument(doc.GetDocumentText()).IsWellFormed());

    // An error inside the fragment marks the element it went into.
    KvXMLDocument marked(L"<r><p/></r>");
    ASSERT_TRUE(marked.FindElement(L"//p"));
    // The stray "</z>" sits directly in p, so p gets the mark. p is opened without added line
    // breaks.
    EXPECT_FALSE(marked.AddSubDoc(L"</z><q/>", KvXMLDocument::AsChild));
    EXPECT_EQ(Text(marked), L"<r><p></z><q/></p></r>");
    EXPECT_TRUE(marked.Node(marked.GetCurrentElement()).flags & KvXMLNodeFlagErrorInside);
    ExpectMatchesFreshParse(marked);
}

TEST(XmlEdit, SetSubDocReplacesContent)
{
    KvXMLDocument doc(L"<r><p><old/><old/></p><z/></r>");
    ASSERT_TRUE(doc.FindElement(L"//p"));
    ASSERT_TRUE(doc.SavePosition(L"inner"));
    ASSERT_TRUE(doc.FindChildElement(L"old"));
    ASSERT_TRUE(doc.SavePosition(L"old"));
    // The content of the current element is replaced and its tags stay. The child position stood
    // on a removed element, so it is cleared.
    ASSERT_TRUE(doc.SetSubDoc(L"<n1/>text<n2><n3/></n2>"));
    EXPECT_EQ(Text(doc), L"<r><p><n1/>text<n2><n3/></n2></p><z/></r>");
    EXPECT_EQ(doc.GetChildElement(), 0u);
    ExpectMatchesFreshParse(doc);
    // The saved child is gone with the old content; the element itself stays.
    EXPECT_FALSE(doc.RestorePosition(L"old"));
    EXPECT_TRUE(doc.RestorePosition(L"inner"));

    KvXMLDocument closed(L"<r><p/></r>");
    ASSERT_TRUE(closed.FindElement(L"//p"));
    ASSERT_TRUE(closed.SetSubDoc(L"<q/>"));
    EXPECT_EQ(Text(closed), L"<r><p><q/></p></r>");
    ExpectMatchesFreshParse(closed);
    // As with AddSubDoc, false reports the error in the fragment, and the old content is replaced
    // all the same.
    EXPECT_FALSE(closed.SetSubDoc(L"<q>"));
    EXPECT_EQ(Text(closed), L"<r><p><q></p></r>");
    ExpectMatchesFreshParse(closed);
}

TEST(XmlEdit, FreedRecordsAreReused)
{
    KvXMLDocument doc(L"<r><a><b/><c/></a></r>");
    const uint32_t fresh = doc.GetNextFreshId();
    ASSERT_TRUE(doc.FindElement(L"//a"));
    ASSERT_TRUE(doc.RemoveElement());
    // Removing a freed three records, those of a, b and c. Three additions use them up exactly, so
    // the next fresh id has not moved.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(doc.AddElement(L"n", i, KvXMLDocument::NoLineBreak));
    EXPECT_EQ(doc.GetNextFreshId(), fresh);
    EXPECT_EQ(Text(doc), L"<r><n>0</n><n>1</n><n>2</n></r>");
    ExpectMatchesFreshParse(doc);
}

TEST(XmlEdit, NoElementDeeperThanTheParserBuilds)
{
    KvXMLDocument doc;
    ASSERT_TRUE(doc.AddElement(L"e", L"", KvXMLDocument::NoLineBreak));
    int added = 1;
    // Each round enters the new child, so the next one is a level deeper until AddElement refuses.
    while (doc.AddElement(L"e", L"", KvXMLDocument::AsChild | KvXMLDocument::NoLineBreak))
    {
        ASSERT_TRUE(doc.EnterElement());
        ++added;
        // Ends the loop if the limit is not kept.
        ASSERT_LE(added, KvXMLMaxDepth);
    }
    // The first element has depth 0, so a chain of KvXMLMaxDepth - 1 elements ends at depth
    // KvXMLMaxDepth - 2. Text can still go into the last one, since it adds no level.
    EXPECT_EQ(added, KvXMLMaxDepth - 1);
    EXPECT_EQ(doc.Node(doc.GetCurrentElement()).depth, KvXMLMaxDepth - 2);
    ASSERT_TRUE(doc.SetData(doc.GetCurrentElement(), L"x"));
    EXPECT_TRUE(doc.IsWellFormed());
    ExpectMatchesFreshParse(doc);
    EXPECT_TRUE(KvXMLDocument(doc.GetDocumentText()).IsWellFormed());

    // The parser keeps a self-closed element at the last level; it cannot be
    // opened up.
    std::wstring deep;
    // These start tags fill the depths 0 to KvXMLMaxDepth - 2, which puts f on the last level, one
    // deeper than AddElement goes.
    for (int i = 0; i < KvXMLMaxDepth - 1; ++i)
        deep += L"<e>";
    deep += L"<f/>";
    for (int i = 0; i < KvXMLMaxDepth - 1; ++i)
        deep += L"</e>";
    KvXMLDocument last(deep.c_str());
    ASSERT_TRUE(last.IsWellFormed());
    ASSERT_TRUE(last.FindElement(L"//f"));
    EXPECT_EQ(last.Node(last.GetCurrentElement()).depth, KvXMLMaxDepth - 1);
    // Each of the three calls would have to turn "<f/>" into a start and an end tag on the last
    // level. They are refused before anything is written, so the text stays the same.
    EXPECT_FALSE(last.SetData(last.GetCurrentElement(), L"x"));
    EXPECT_FALSE(last.AddElement(L"g", L"", KvXMLDocument::AsChild));
    EXPECT_FALSE(last.SetSubDoc(L"<g/>"));
    EXPECT_EQ(Text(last), deep);
}
