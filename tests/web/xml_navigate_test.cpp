// Moving through XML documents and reading from them.
#include "web/KvXMLDocument.h"

#include <gtest/gtest.h>

#include "XmlTestSupport.h"

#include <string>

namespace {

using xmltest::W;

// Reads the tag through an id on a const document, so a test can check which element an id names
// without moving the cursor.
std::wstring Name(const KvXMLDocument& doc, uint32_t id)
{
    return W(doc.GetTagName(id));
}

// The n-th element (1-based) in document order whose tag is name.
uint32_t Nth(const KvXMLDocument& doc, const wchar_t* name, int n)
{
    // Start 0 means no previous match, so the first search covers the document from its beginning.
    uint32_t found = 0;
    // Each round starts the "//" search at the last match and gets the next one in document order,
    // at whatever depth. In <r><a/><b k="1"/><b/><c><b/></c></r> the third round for b steps down
    // into c. With fewer than n matches the result is 0, and so it is for n = 0, where the loop
    // does not run.
    for (int i = 0; i < n; ++i)
    {
        found = doc.FindPath(0, found, (std::wstring(L"//") + name).c_str());
        if (!found)
            return 0;
    }
    return found;
}

// The cursor has three parts: parent, current element and child. The test moves one part at a time
// and checks that the others stay, since a failed move has to leave the position usable for the
// next call.
TEST(XmlNavigate, CursorWalksChildren)
{
    KvXMLDocument doc(L"<r><a/><b/></r>");
    ASSERT_TRUE(doc.FindElement(L"r"));
    uint32_t r = doc.GetCurrentElement();
    EXPECT_EQ(Name(doc, r), L"r");
    // A null name matches any tag, so repeated calls step through a and then b.
    ASSERT_TRUE(doc.FindChildElement(nullptr));
    EXPECT_EQ(Name(doc, doc.GetChildElement()), L"a");
    ASSERT_TRUE(doc.FindChildElement(nullptr));
    uint32_t b = doc.GetChildElement();
    EXPECT_EQ(Name(doc, b), L"b");
    // After the last child the search fails but keeps b as the child; it neither wraps round to a
    // nor clears the position.
    EXPECT_FALSE(doc.FindChildElement(nullptr));
    EXPECT_EQ(doc.GetChildElement(), b);
    EXPECT_EQ(doc.GetCurrentElement(), r);

    // Restart goes back to the first child.
    ASSERT_TRUE(doc.FindChildElement(nullptr, true));
    EXPECT_EQ(Name(doc, doc.GetChildElement()), L"a");

    // Entering with no child leaves nothing current inside r.
    doc.ResetPosition();
    ASSERT_TRUE(doc.FindElement(L"r"));
    ASSERT_TRUE(doc.EnterElement());
    EXPECT_EQ(doc.GetParentElement(), r);
    EXPECT_EQ(doc.GetCurrentElement(), 0u);
    EXPECT_EQ(doc.GetCurrentKind(), 0);
    // Entering needs a current element. Here r is the parent and nothing is current, so there is
    // nothing to go into.
    EXPECT_FALSE(doc.EnterElement());
    // With nothing current inside r, the search begins at r's first child, passes a and stops at
    // b.
    ASSERT_TRUE(doc.FindElement(L"b"));
    // Leaving reverses entering: the parent r becomes current again and b, which was current,
    // becomes its child. The next call fails because r has no parent to go up to.
    ASSERT_TRUE(doc.LeaveElement());
    EXPECT_EQ(doc.GetCurrentElement(), r);
    EXPECT_EQ(doc.GetChildElement(), b);
    EXPECT_EQ(doc.GetParentElement(), 0u);
    EXPECT_FALSE(doc.LeaveElement());

    // With nothing current, the first element of the level is taken first.
    doc.ResetPosition();
    ASSERT_TRUE(doc.FindChildElement(L"b"));
    EXPECT_EQ(doc.GetCurrentElement(), r);
    EXPECT_EQ(doc.GetChildElement(), b);

    // Backwards.
    doc.ResetPosition();
    ASSERT_TRUE(doc.FindElement(L"r"));
    // With no child selected, the backward search begins at the last child, so it finds b first;
    // the call after it goes on from b to a.
    ASSERT_TRUE(doc.FindPrevChildElement(nullptr));
    EXPECT_EQ(doc.GetChildElement(), b);
    ASSERT_TRUE(doc.FindPrevChildElement(L"a"));
    EXPECT_EQ(Name(doc, doc.GetChildElement()), L"a");
    EXPECT_FALSE(doc.FindPrevChildElement(nullptr));
    doc.ResetPosition();
    ASSERT_TRUE(doc.FindElement(L"r"));
    ASSERT_TRUE(doc.EnterElement());
    // An empty name matches any tag, just as null does. With nothing current in the level the
    // backward search again begins at its end.
    ASSERT_TRUE(doc.FindPrevElement(L""));
    EXPECT_EQ(doc.GetCurrentElement(), b);
    // The current element itself is not a candidate. Only a lies before b, so looking back for
    // another b fails.
    EXPECT_FALSE(doc.FindPrevElement(L"b"));
}

// Element ids are fixed first with Nth and then used as expected results, which ties the path
// syntax to exact elements and not just to tag names. The document has two b children under r and
// a third b inside c, so direct-child steps and "//" searches give different answers.
TEST(XmlNavigate, Paths)
{
    KvXMLDocument doc(L"<r><a/><b k=\"1\"/><b/><c><b/></c></r>");
    uint32_t r = doc.GetRootElement();
    uint32_t b1 = Nth(doc, L"b", 1), b2 = Nth(doc, L"b", 2), b3 = Nth(doc, L"b", 3);
    uint32_t c = Nth(doc, L"c", 1);
    ASSERT_TRUE(b1 && b2 && b3 && c);
    EXPECT_EQ(doc.Node(b3).parent, c);

    // A relative path looks among the children of parent, after start if one is given: from b1 it
    // finds b2, and from b2 it finds nothing, because b3 is a child of c. A "//" search from b2
    // does reach b3. The 20-digit index is too large for 64 bits and has to give no match, not
    // wrap round to some small index that exists.
    struct Case
    {
        // Both are element ids, with 0 for none. Parent 0 stands for the document level, and start
        // is the element after which the search goes on.
        uint32_t parent, start;
        const wchar_t* path;
        uint32_t expected;
    } cases[] = {
        {0, 0, L"/r/b[2]", b2},
        {0, 0, L"/*/b[@k]", b1},
        {0, 0, L"//b", b1},
        {r, 0, L"c/b", b3},
        {r, 0, L"b", b1},
        {r, b1, L"b", b2},
        {r, b2, L"b", 0},
        {0, 0, L"/r/b[3]", 0},
        {0, 0, L"/R/B[2]", b2},      // names ignore case
        {0, 0, L"/x", 0},            // the root only
        {0, 0, L"//r/c", 0},         // nothing after a search step
        {0, b1, L"//b", b2},
        {0, b2, L"//b", b3},         // a search runs on through the document
        {0, 0, L"//b[2]", b2},
        {0, 0, L"/r/", 0},           // ends in a slash
        {0, 0, nullptr, r},
        {0, 0, L"", r},
        {0, 0, L"/", r},
        {0, 0, L"//", r},
        {r, 0, nullptr, Nth(doc, L"a", 1)},
        {0, 0, L"/r/b[@k", b1},      // an open predicate ends the path
        {0, 0, L"/r/b[@x]", 0},
        {0, 0, L"/r[c]", r},
        {0, 0, L"/r[d]", 0},
        {0, 0, L"/r/b[1][2]", b1},   // a second predicate is not looked at
        {0, 0, L"/r/b[99999999999999999999]", 0},
    };
    for (const Case& t : cases)
        EXPECT_EQ(doc.FindPath(t.parent, t.start, t.path), t.expected)
            << (t.path ? t.path : L"(null)");

    KvXMLDocument other(L"<r><b/><c/><b/></r>");
    EXPECT_EQ(Name(other, other.FindPath(0, 0, L"/*/b[2]")), L"b");
    // An index counts children with the same tag, not all children: the second b is r's third
    // child, yet its path is b[2].
    EXPECT_EQ(other.FindPath(0, 0, L"/*/b[2]"), Nth(other, L"b", 2));
    EXPECT_EQ(Name(other, other.FindPath(0, 0, L"//c")), L"c");
    // The index is written from the second element of a name onwards. The first b gets plain /r/b,
    // which FindPath resolves to the first match.
    EXPECT_EQ(W(other.GetElementPath(Nth(other, L"b", 2))), L"/r/b[2]");
    EXPECT_EQ(W(other.GetElementPath(Nth(other, L"b", 1))), L"/r/b");
    EXPECT_EQ(W(other.GetElementPath(0)), L"");

    // The child that satisfies [c] need not come first; here x stands before it.
    KvXMLDocument child(L"<r><a><x/><c/></a></r>");
    EXPECT_EQ(Name(child, child.FindPath(0, 0, L"/r/a[c]")), L"a");

    // A path from GetElementPath leads back to its element.
    KvXMLDocument deep(L"<r><s/><s><t/><t><u/></t></s></r>");
    uint32_t u = Nth(deep, L"u", 1);
    EXPECT_EQ(W(deep.GetElementPath(u)), L"/r/s[2]/t[2]/u");
    EXPECT_EQ(deep.FindPath(0, 0, deep.GetElementPath(u)), u);

    // FindElement takes the path from the current position.
    ASSERT_TRUE(doc.FindElement(L"/r/c/b"));
    EXPECT_EQ(doc.GetCurrentElement(), b3);
    EXPECT_EQ(doc.GetParentElement(), c);
    // After the absolute path the position is inside c, so a plain name is looked for among the
    // siblings after b3. The b elements directly under r are out of reach, and the failed search
    // leaves the cursor on b3.
    EXPECT_FALSE(doc.FindElement(L"b"));
    EXPECT_EQ(doc.GetCurrentElement(), b3);
}

// Three views of an element are compared: its decoded data, its raw content and its markup. The
// offsets then tie the raw views to places in the document text.
TEST(XmlNavigate, ElementData)
{
    // Data joins the text and CDATA pieces and leaves out comments, processing instructions and
    // stray end tags. Whitespace alone between two pieces of markup is dropped if there is other
    // data: in the second case " a " and "<d>" remain, giving " a <d>". In <x>  </x> the blanks
    // are all there is and are kept. An element with a child element has no data, even if text
    // follows the child.
    struct Case
    {
        const wchar_t* text;
        const wchar_t* data;
    } cases[] = {
        {L"<x>a &amp; b</x>", L"a & b"},
        {L"<x> a <!-- c --> <![CDATA[<d>]]> </x>", L" a <d>"},
        {L"<x><y/>text</x>", L""},
        {L"<x/>", L""},
        {L"<x>  </x>", L"  "},
        {L"<x>a<?p?>b</?>c</x>", L"abc"},
        {L"<x>1 > 0</x>", L"1 > 0"},
        {L"<x><![CDATA[a]]]]><![CDATA[>b]]></x>", L"a]]>b"},
        // Only the predefined entities and numeric references are expanded.
        {L"<!DOCTYPE x [<!ENTITY e \"boom\">]><x>&e;&lt;</x>", L"&e;<"},
    };
    for (const Case& c : cases)
    {
        KvXMLDocument doc(c.text);
        uint32_t x = doc.FindPath(0, 0, L"//x");
        ASSERT_NE(x, 0u) << c.text;
        EXPECT_EQ(W(doc.GetData(x)), c.data) << c.text;
    }

    KvXMLDocument doc(L"<r><a>x&lt;</a>  <b/> t<c>1</c></r>  ");
    uint32_t a = Nth(doc, L"a", 1), b = Nth(doc, L"b", 1), r = doc.GetRootElement();
    // Content text is the raw source between the tags, so &lt; stays undecoded here, while
    // GetChildData further down gives "x<" for the same element.
    EXPECT_EQ(W(doc.GetContentText(a)), L"x&lt;");
    EXPECT_EQ(W(doc.GetContentText(b)), L"");
    EXPECT_EQ(W(doc.GetContentText(0)), L"");
    // Markup takes in the whitespace after the end tag when it runs up to the next markup or the
    // end of the text. After b comes " t", which is text, so nothing is added there. The two
    // blanks after </r> make r's markup equal to the whole document.
    EXPECT_EQ(W(doc.GetElementMarkup(a)), L"<a>x&lt;</a>  ");
    EXPECT_EQ(W(doc.GetElementMarkup(b)), L"<b/>");
    EXPECT_EQ(W(doc.GetElementMarkup(r)), W(doc.GetDocumentText()));
    EXPECT_EQ(W(doc.GetElementMarkup(0)), L"");
    EXPECT_EQ(W(doc.GetData(0)), L"");
    EXPECT_EQ(W(doc.GetData(12345)), L"");   // not an element

    int offset, length, contentOffset, contentLength;
    // There is no range to report until an element is current.
    EXPECT_FALSE(doc.GetElementRange(&offset, &length, &contentOffset, &contentLength));
    ASSERT_TRUE(doc.FindElement(L"/r/a"));
    ASSERT_TRUE(doc.GetElementRange(&offset, &length, &contentOffset, &contentLength));
    // <r> fills offsets 0 to 2, so a starts at 3. <a> is 3 long, x&lt; is 5 and </a> is 4, which
    // makes 12. Unlike GetElementMarkup, the range leaves out the two blanks that follow.
    EXPECT_EQ(offset, 3);
    EXPECT_EQ(length, 12);
    EXPECT_EQ(contentOffset, 6);
    EXPECT_EQ(contentLength, 5);
    ASSERT_TRUE(doc.FindElement(L"b"));
    ASSERT_TRUE(doc.GetElementRange(&offset, &length, &contentOffset, &contentLength));
    // An empty element has no place between tags, so its content offset falls back to the start of
    // the element, with length 0.
    EXPECT_EQ(contentOffset, offset);
    EXPECT_EQ(contentLength, 0);

    // Top-level and child data.
    EXPECT_EQ(W(doc.GetTopElementData(L"/r/c")), L"1");
    EXPECT_EQ(Name(doc, doc.GetCurrentElement()), L"c");
    EXPECT_EQ(W(doc.GetTopElementData(L"/r/zz")), L"");
    // A miss clears the position; the c found by the call before does not stay current.
    EXPECT_EQ(doc.GetCurrentElement(), 0u);
    doc.ResetPosition();
    ASSERT_TRUE(doc.FindElement(L"r"));
    EXPECT_EQ(W(doc.GetChildData(L"c")), L"1");
    EXPECT_EQ(doc.GetCurrentElement(), r);
    // GetChildData keeps r current but leaves no child selected. That is why a can be read after c
    // although it comes earlier: the next call begins at the first child again.
    EXPECT_EQ(doc.GetChildElement(), 0u);
    EXPECT_EQ(W(doc.GetChildData(L"a")), L"x<");
    EXPECT_EQ(W(doc.GetChildData(L"none")), L"");
    EXPECT_EQ(doc.GetChildElement(), 0u);
}

// A reference that cannot be parsed stays in the output as written, while one that parses to a
// number outside the valid characters becomes U+FFFD. The table covers both outcomes on either
// side of the limits.
TEST(XmlNavigate, DecodeEntities)
{
    // Names and the hex marker are matched in lower case, so &LT; and &#X41; stay as they are. The
    // length limit does not count the x: the seven digits of &#xFFFFFFF; are still parsed and give
    // U+FFFD, whereas the eight of &#12345678; are left alone. Two surrogate references in a row,
    // D800 and 56319 (DBFF), are replaced one by one and not joined. Zero is left as text, so no
    // terminator gets into the result.
    struct Case
    {
        const wchar_t* text;
        const wchar_t* decoded;
    } cases[] = {
        {L"&#65;&#x42;&lt;", L"AB<"},
        {L"&lt;&amp;&gt;&apos;&quot;", L"<&>'\""},
        {L"&#X41;", L"&#X41;"},
        {L"&#0;", L"&#0;"},
        {L"&#12345678;", L"&#12345678;"},   // more than 7 characters
        {L"&#0000065;", L"A"},              // exactly 7
        {L"&LT;", L"&LT;"},
        {L"&amp", L"&amp"},
        {L"&#;", L"&#;"},
        {L"&#", L"&#"},
        {L"&", L"&"},
        {L"&#x0x41;", L"A"},
        {L"& &am; &#65", L"& &am; &#65"},
        // Whole code points, never cut to 16 bits.
        {L"&#128512;&#x1F600;", L"\U0001F600\U0001F600"},
        {L"&#1114111;", L"\U0010FFFF"},
        // Outside Unicode, surrogates and negative values become U+FFFD.
        {L"&#1114112;", L"\uFFFD"},
        {L"&#x110000;", L"\uFFFD"},
        {L"&#xFFFFFFF;", L"\uFFFD"},
        {L"&#xD800;&#56319;", L"\uFFFD\uFFFD"},
        {L"&#-5;", L"\uFFFD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(W(KvXMLDocument::DecodeEntities(c.text)), c.decoded) << c.text;

    // Nothing is read past the count, not even a reference's ";".
    EXPECT_EQ(W(KvXMLDocument::DecodeEntities(L"&#65;", 4)), L"&#65");
    EXPECT_EQ(W(KvXMLDocument::DecodeEntities(L"&lt;", 3)), L"&lt");
    EXPECT_EQ(W(KvXMLDocument::DecodeEntities(L"ab&lt;", 2)), L"ab");
    EXPECT_EQ(W(KvXMLDocument::DecodeEntities(nullptr)), L"");

    // A reference to a code point above U+FFFF read from a document.
    KvXMLDocument doc(L"<r a='&#x1F600;'>&#x10437;</r>");
    ASSERT_TRUE(doc.FindElement(L"r"));
    EXPECT_EQ(W(doc.GetData(doc.GetCurrentElement())), L"\U00010437");
    EXPECT_EQ(W(doc.GetAttribute(doc.GetCurrentElement(), L"a")), L"\U0001F600");
}

TEST(XmlNavigate, Attributes)
{
    // Names ignore case and the first of two duplicates wins, so X finds x="1". An attribute
    // without a value reads as its own name. A quoted value ends at the next quote of any content,
    // so "a"b"" gives a. An unquoted value runs up to a blank or ">", which makes the slash of
    // x=1/> part of it.
    struct Case
    {
        const wchar_t* text;
        const wchar_t* name;
        const wchar_t* value;
    } cases[] = {
        {L"<a x=\"1\" X=\"2\"/>", L"X", L"1"},
        {L"<a flag/>", L"flag", L"flag"},
        {L"<a x=\"a\"b\"\">", L"x", L"a"},
        {L"<a x=1 y=2>", L"y", L"2"},
        {L"<a x=1/>", L"x", L"1/"},
        {L"<a x = 'q' />", L"x", L"q"},
        {L"<a x=\"\"/>", L"x", L""},
        {L"<a x=\"&lt;&amp;\"/>", L"x", L"<&"},
        {L"<a x=\"1\"/>", L"y", L""},
        {L"<a/>", L"a", L""},          // the tag name is no attribute
        {L"<a x=\"1\"/>", nullptr, L""},
    };
    for (const Case& c : cases)
    {
        KvXMLDocument doc(c.text);
        // A null name takes whichever element comes first, so the table needs no tag names.
        ASSERT_TRUE(doc.FindElement(nullptr)) << c.text;
        EXPECT_EQ(W(doc.GetAttribute(doc.GetCurrentElement(), c.name)), c.value) << c.text;
    }

    KvXMLDocument doc(L"<e x=\"12\" y=3 z><k id='7'/></e>");
    EXPECT_EQ(W(doc.GetAttributeName(0)), L"");   // nothing current
    ASSERT_TRUE(doc.FindElement(L"e"));
    EXPECT_EQ(W(doc.GetAttributeName(0)), L"x");
    EXPECT_EQ(W(doc.GetAttributeName(1)), L"y");
    EXPECT_EQ(W(doc.GetAttributeName(2)), L"z");
    // An index past the last attribute, or a negative one, gives an empty name, so a caller can
    // count up from 0 until the name is empty.
    EXPECT_EQ(W(doc.GetAttributeName(3)), L"");
    EXPECT_EQ(W(doc.GetAttributeName(-1)), L"");

    struct Range
    {
        // The offsets count from the start of the document text. In <e x="12" y=3 z>, x stands at
        // 3 and its value at 6.
        const wchar_t* name;
        // nameToValue is the length from the name through the end of the value, closing quote
        // included: x="12" is 6 long and y=3 is 3. For z, which has no value, the name serves as
        // the value, so both start at 14 with length 1.
        int nameStart, nameToValue, valueStart, valueLength;
    } ranges[] = {{L"x", 3, 6, 6, 2}, {L"y", 10, 3, 12, 1}, {L"z", 14, 1, 14, 1}};
    for (const Range& r : ranges)
    {
        // The -1 values show whether a call really wrote all four results, since no expected
        // number is negative.
        int ns = -1, nv = -1, vs = -1, vl = -1;
        ASSERT_TRUE(doc.GetAttributeRange(r.name, &ns, &nv, &vs, &vl)) << r.name;
        EXPECT_EQ(ns, r.nameStart) << r.name;
        EXPECT_EQ(nv, r.nameToValue) << r.name;
        EXPECT_EQ(vs, r.valueStart) << r.name;
        EXPECT_EQ(vl, r.valueLength) << r.name;
    }
    // Null outputs are accepted on a miss, and a null name is a miss too.
    EXPECT_FALSE(doc.GetAttributeRange(L"w", nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(doc.GetAttributeRange(nullptr, nullptr, nullptr, nullptr, nullptr));

    uint32_t e = doc.GetCurrentElement();
    EXPECT_EQ(W(doc.GetChildAttribute(L"k", L"id")), L"7");
    EXPECT_EQ(doc.GetCurrentElement(), e);
    // Unlike GetChildData, GetChildAttribute leaves the child it found selected.
    EXPECT_EQ(Name(doc, doc.GetChildElement()), L"k");
    EXPECT_EQ(W(doc.GetChildAttribute(L"none", L"id")), L"");
}

// The first part walks one level that mixes nearly all kinds of node, malformed ones included. The
// later parts use masks and the document level, where the DOCTYPE appears.
TEST(XmlNavigate, NextNodeVisitsEveryKind)
{
    KvXMLDocument doc(L"<r>t1<!--c--><![CDATA[d]]><?p q=\"v\"?></x><e x='1'/> <1> t&amp;2</r>");
    ASSERT_TRUE(doc.FindElement(L"r"));
    ASSERT_TRUE(doc.EnterElement());
    uint32_t e = Nth(doc, L"e", 1);
    struct Step
    {
        int kind;
        const wchar_t* name;
        const wchar_t* data;
        // The element the cursor reports while on this node. It is 0 until e is reached and stays
        // e for the nodes after it, so it tells where the node lies and not what it is.
        uint32_t current;
    } steps[] = {
        {KvXMLNodeText, L"#text", L"t1", 0},
        {KvXMLNodeComment, L"#comment", L"c", 0},
        {KvXMLNodeCData, L"#cdata-section", L"d", 0},
        {KvXMLNodeProcessingInstruction, L"p", L"p q=\"v\"", 0},
        {KvXMLNodeLoneEndTag, L"x", L"x", 0},
        {KvXMLNodeElement, L"e", L"", e},
        {KvXMLNodeWhitespace, L"#text", L" ", e},
        {KvXMLNodeErrorToken, L"", L"<1>", e},
        {KvXMLNodeText, L"#text", L" t&2", e},
    };
    for (const Step& s : steps)
    {
        // The steps depend on one another, so a wrong kind ends the test here; going on would
        // compare every later row with the wrong node.
        ASSERT_EQ(doc.FindNextNode(0), s.kind) << s.name;
        EXPECT_EQ(doc.GetCurrentKind(), s.kind);
        EXPECT_EQ(doc.GetCurrentElement(), s.current) << s.name;
        EXPECT_EQ(W(doc.GetNodeName()), s.name);
        // On a node that is not an element, GetData returns the data of that node, though the id
        // passed is 0 or that of e. Text is decoded: " t&amp;2" gives " t&2".
        EXPECT_EQ(W(doc.GetData(doc.GetCurrentElement())), s.data) << s.name;
        if (s.kind == KvXMLNodeProcessingInstruction)
        {
            // A processing instruction has no element id; its attributes are read with id 0 while
            // it is the current node.
            EXPECT_EQ(W(doc.GetAttribute(0, L"q")), L"v");
            EXPECT_EQ(W(doc.GetAttributeName(0)), L"q");
        }
    }
    int offset = doc.GetNodeOffset();
    EXPECT_EQ(doc.FindNextNode(0), 0);   // r's end tag ends the level
    // Reaching the end of the level does not move the cursor off the last node.
    EXPECT_EQ(doc.GetNodeOffset(), offset);
    // On a non-element node an element's attributes are not read.
    EXPECT_EQ(W(doc.GetAttribute(e, L"x")), L"");

    // Masks skip the other kinds, elements by their extent.
    doc.ResetPosition();
    ASSERT_TRUE(doc.FindElement(L"r"));
    ASSERT_TRUE(doc.EnterElement());
    EXPECT_EQ(doc.FindNextNode(KvXMLNodeElement), KvXMLNodeElement);
    EXPECT_EQ(doc.GetCurrentElement(), e);
    EXPECT_EQ(doc.FindNextNode(KvXMLNodeElement), 0);
    EXPECT_EQ(doc.GetCurrentElement(), e);

    KvXMLDocument nested(L"<r><a><!--in--></a><!--out--></r>");
    ASSERT_TRUE(nested.FindElement(L"r"));
    ASSERT_TRUE(nested.EnterElement());
    // The comment inside a belongs to a deeper level and is passed over together with a, so the
    // first match is "out".
    EXPECT_EQ(nested.FindNextNode(KvXMLNodeComment), KvXMLNodeComment);
    EXPECT_EQ(W(nested.GetData(nested.GetCurrentElement())), L"out");
    // Although the mask asked for comments, passing over a made it the current element, because it
    // is the last one before the comment.
    EXPECT_EQ(Name(nested, nested.GetCurrentElement()), L"a");
    // FindElement goes on after the element before the node.
    EXPECT_FALSE(nested.FindElement(nullptr));

    // The document level, with the leading declaration.
    KvXMLDocument top(L"<?xml version=\"1.0\"?>\r\n<!DOCTYPE html>\r\n<html/>\r\n");
    EXPECT_EQ(top.FindNextNode(0), KvXMLNodeProcessingInstruction);
    EXPECT_EQ(W(top.GetNodeName()), L"xml");
    EXPECT_EQ(W(top.GetAttribute(0, L"version")), L"1.0");
    // The mask passes over the line break after the declaration. Without a mask, that whitespace
    // would come back as a node of its own, as it does after the DOCTYPE.
    EXPECT_EQ(top.FindNextNode(KvXMLNodeDocType), KvXMLNodeDocType);
    EXPECT_EQ(W(top.GetNodeName()), L"html");
    EXPECT_EQ(top.FindNextNode(0), KvXMLNodeWhitespace);
    EXPECT_EQ(top.FindNextNode(0), KvXMLNodeElement);
    EXPECT_EQ(W(top.GetNodeName()), L"html");
    EXPECT_EQ(top.FindNextNode(0), KvXMLNodeWhitespace);
    EXPECT_EQ(top.FindNextNode(0), 0);
}

// Four positions of different shape are saved: r with child b, b inside r, inside r with nothing
// current, and the document level. Restoring them one after another shows that each replaces
// parent, current and child as a whole, with nothing left over from the one before.
TEST(XmlNavigate, SavedPositions)
{
    KvXMLDocument doc(L"<r><a/><b/></r>");
    ASSERT_TRUE(doc.FindElement(L"r"));
    uint32_t r = doc.GetCurrentElement();
    ASSERT_TRUE(doc.FindChildElement(L"b"));
    uint32_t b = doc.GetChildElement();
    EXPECT_FALSE(doc.SavePosition(nullptr));
    EXPECT_FALSE(doc.RestorePosition(L"p"));   // no table yet
    ASSERT_TRUE(doc.SavePosition(L"p"));
    // With a child selected, entering makes that child current at once, in contrast to entering r
    // without one, as done for "inside".
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.SavePosition(L"entered"));  // b current inside r
    doc.ResetPosition();
    ASSERT_TRUE(doc.FindElement(L"r"));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.SavePosition(L"inside"));   // parent r, nothing current
    doc.ResetPosition();
    ASSERT_TRUE(doc.SavePosition(L"top"));

    ASSERT_TRUE(doc.RestorePosition(L"p"));
    EXPECT_EQ(doc.GetChildElement(), b);
    EXPECT_EQ(doc.GetCurrentElement(), r);
    EXPECT_EQ(doc.GetParentElement(), 0u);
    EXPECT_EQ(doc.GetCurrentKind(), KvXMLNodeElement);
    ASSERT_TRUE(doc.RestorePosition(L"entered"));
    EXPECT_EQ(doc.GetParentElement(), r);
    EXPECT_EQ(doc.GetCurrentElement(), b);
    EXPECT_EQ(doc.GetChildElement(), 0u);
    ASSERT_TRUE(doc.RestorePosition(L"inside"));
    EXPECT_EQ(doc.GetParentElement(), r);
    EXPECT_EQ(doc.GetCurrentElement(), 0u);
    EXPECT_EQ(doc.GetCurrentKind(), 0);
    ASSERT_TRUE(doc.RestorePosition(L"top"));
    EXPECT_EQ(doc.GetParentElement(), 0u);
    // Tag and attribute names ignore case, but the names of saved positions do not, so "P" does
    // not find "p".
    EXPECT_FALSE(doc.RestorePosition(L"P"));   // names compare exactly
    EXPECT_FALSE(doc.RestorePosition(nullptr));

    // Overwriting by name.
    ASSERT_TRUE(doc.FindElement(L"r"));
    ASSERT_TRUE(doc.SavePosition(L"p"));
    doc.ResetPosition();
    ASSERT_TRUE(doc.RestorePosition(L"p"));
    EXPECT_EQ(doc.GetCurrentElement(), r);
    EXPECT_EQ(doc.GetChildElement(), 0u);

    // Removing the node drops its saved position.
    ASSERT_TRUE(doc.FindChildElement(L"b", true));
    ASSERT_TRUE(doc.SavePosition(L"p"));
    ASSERT_TRUE(doc.RemoveChildElement());
    EXPECT_FALSE(doc.RestorePosition(L"p"));
    EXPECT_TRUE(doc.RestorePosition(L"top"));

    // A parse drops the table.
    doc.SetDocumentText(L"<r/>");
    EXPECT_FALSE(doc.RestorePosition(L"top"));
}

TEST(XmlNavigate, SavedPositionBucketGrows)
{
    // "a", "h" and "o" fall into one bucket (their codes are equal modulo 7).
    KvXMLDocument doc(L"<r><a/><h/><o/></r>");
    // The codes of a, h and o are 97, 104 and 111, and each leaves 6 when divided by 7. A change
    // to the hash or to the number of buckets would need other names here.
    int bucket = L'a' % 7;
    ASSERT_TRUE(doc.FindElement(L"r"));
    const wchar_t* names[] = {L"a", L"h", L"o"};
    // The expected slots of the bucket after each save: two entries fit in the first 2 slots, and
    // the third makes it grow to 14.
    int slots[] = {2, 2, 14};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(doc.FindChildElement(names[i], true));
        ASSERT_TRUE(doc.SavePosition(names[i]));
        EXPECT_EQ(doc.GetSavedPositionSlots(bucket), slots[i]) << i;
    }
    // All three are restored after the growth, which shows that the entries already there were
    // carried over.
    for (const wchar_t* n : names)
    {
        doc.ResetPosition();
        ASSERT_TRUE(doc.RestorePosition(n));
        EXPECT_EQ(Name(doc, doc.GetChildElement()), n);
    }
    // The copy keeps the entries in order.
    KvXMLDocument copy(doc);
    EXPECT_EQ(copy.GetSavedPositionSlots(bucket), 14);
    ASSERT_TRUE(copy.RestorePosition(L"h"));
    EXPECT_EQ(Name(copy, copy.GetChildElement()), L"h");
    // Removing h moves o up in the bucket.
    ASSERT_TRUE(doc.RestorePosition(L"h"));
    ASSERT_TRUE(doc.RemoveChildElement());
    EXPECT_FALSE(doc.RestorePosition(L"h"));
    // o is saved after h in the same bucket, so it is still found only if the removal leaves no
    // gap that ends the lookup early.
    ASSERT_TRUE(doc.RestorePosition(L"o"));
    EXPECT_EQ(Name(doc, doc.GetChildElement()), L"o");
}

// The document has 200001 elements, so ids go well past 16 bits. Saved positions must keep the
// full id in each of their forms: child, current and parent.
TEST(XmlNavigate, SavedPositionsAcrossBlocks)
{
    std::wstring text = L"<r>";
    for (int i = 0; i < 100000; ++i)
        text += L"<e n='" + std::to_wstring(i) + L"'><f/></e>";
    text += L"</r>";
    KvXMLDocument doc(text.c_str());
    ASSERT_TRUE(doc.IsWellFormed());
    // Ids run r = 1, then e, f pairs: e number i has id 2 + 2i.
    ASSERT_TRUE(doc.FindElement(L"r"));
    // A child search accepts a predicate like a path step. The child found is the first e, with id
    // 2, which gives a low id to compare with the high ones below.
    ASSERT_TRUE(doc.FindChildElement(L"e[@n]"));
    ASSERT_TRUE(doc.SavePosition(L"first"));
    doc.ResetPosition();
    ASSERT_TRUE(doc.FindElement(L"/r/e[70000]"));
    uint32_t e = doc.GetCurrentElement();
    // The index in the path counts from 1 and n from 0, so e[70000] has n = 69999 and id 2 + 2 *
    // 69999 = 140000. Cut to 16 bits that id would be 8928, another existing element, and a
    // restore would land there without failing.
    EXPECT_GE(e, 65536u);
    EXPECT_EQ(W(doc.GetAttribute(e, L"n")), L"69999");
    ASSERT_TRUE(doc.SavePosition(L"current"));
    ASSERT_TRUE(doc.FindChildElement(L"f"));
    uint32_t f = doc.GetChildElement();
    ASSERT_TRUE(doc.SavePosition(L"child"));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.SavePosition(L"inside"));

    doc.ResetPosition();
    ASSERT_TRUE(doc.RestorePosition(L"current"));
    EXPECT_EQ(doc.GetCurrentElement(), e);
    EXPECT_EQ(doc.GetParentElement(), 1u);
    ASSERT_TRUE(doc.RestorePosition(L"child"));
    EXPECT_EQ(doc.GetChildElement(), f);
    EXPECT_EQ(doc.GetCurrentElement(), e);
    ASSERT_TRUE(doc.RestorePosition(L"inside"));
    EXPECT_EQ(doc.GetParentElement(), e);
    EXPECT_EQ(doc.GetCurrentElement(), f);
    // Going back from a high id to a low one shows that nothing of the earlier position remains in
    // the restored one.
    ASSERT_TRUE(doc.RestorePosition(L"first"));
    EXPECT_EQ(W(doc.GetAttribute(doc.GetChildElement(), L"n")), L"0");
    EXPECT_EQ(W(doc.GetElementPath(f)), L"/r/e[70000]/f");
}

}  // namespace
