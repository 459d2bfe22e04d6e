// Long random sequences of moves and edits on KvXMLDocument. After every
// edit the element index must describe exactly what a fresh parse of the
// text finds, and the position must point at live nodes.
#include "web/KvXMLDocument.h"

#include <gtest/gtest.h>

#include "XmlTestSupport.h"

#include <random>
#include <string>
#include <vector>

namespace {

using xmltest::Elements;
using xmltest::W;

long IndexOf(const std::vector<uint32_t>& v, uint32_t id)
{
    for (size_t k = 0; k < v.size(); ++k)
        if (v[k] == id)
            return (long)k;
    return -1;
}

// Empty when the index agrees with a fresh parse; else what differs.
std::string CompareWithFreshParse(const KvXMLDocument& doc)
{
    const KvString& text = doc.GetDocumentText();
    if (doc.Node(0).length != text.GetLength())
        return "document length";
    KvXMLDocument fresh(text);
    const std::vector<uint32_t> a = Elements(doc);
    const std::vector<uint32_t> b = Elements(fresh);
    if (a.size() != b.size())
        return "element count " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
    const uint32_t kCompared = KvXMLNodeFlagFirstChild | KvXMLNodeFlagNotEnded | KvXMLNodeFlagFree;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const KvXMLNode& x = doc.Node(a[i]);
        const KvXMLNode& y = fresh.Node(b[i]);
        const std::string at = " of element " + std::to_string(i);
        if (x.offset != y.offset)
            return "offset" + at;
        if (x.length != y.length)
            return "length" + at;
        if (x.startTagLength != y.startTagLength)
            return "start tag" + at;
        if (x.endTagLength != y.endTagLength)
            return "end tag" + at;
        if (x.depth != y.depth)
            return "depth" + at;
        if ((x.flags & kCompared) != (y.flags & kCompared))
            return "flags" + at;
        if (IndexOf(a, x.parent) != IndexOf(b, y.parent))
            return "parent" + at;
        if (IndexOf(a, x.prev) != IndexOf(b, y.prev))
            return "previous" + at;
        if (IndexOf(a, x.next) != IndexOf(b, y.next))
            return "next" + at;
    }
    return std::string();
}

std::string CheckPosition(const KvXMLDocument& doc)
{
    const uint32_t parent = doc.GetParentElement();
    const uint32_t current = doc.GetCurrentElement();
    const uint32_t child = doc.GetChildElement();
    if (parent && !doc.IsElement(parent))
        return "parent not live";
    if (current && (!doc.IsElement(current) || doc.Node(current).parent != parent))
        return "current not a live child of parent";
    // A child at the document level has no current element (FindChildElement).
    if (child && (!doc.IsElement(child) || doc.Node(child).parent != current))
        return "child not a live child of current";
    if (doc.GetNodeLength() &&
        doc.GetNodeOffset() + doc.GetNodeLength() > doc.GetDocumentText().GetLength())
        return "node outside the text";
    return std::string();
}

class Editor
{
public:
    explicit Editor(uint32_t seed) : m_random(seed) {}

    int Pick(int n) { return (int)(m_random() % (uint32_t)n); }
    bool Chance(int percent) { return Pick(100) < percent; }

    const wchar_t* Name()
    {
        static const wchar_t* const names[] = {L"a", L"b", L"item", L"Node", L"x:y", L"_u"};
        return names[Pick(6)];
    }

    std::wstring Value()
    {
        static const wchar_t* const values[] = {L"",      L"1",       L"a < b & c", L"say \"hi\"",
                                                L"it's",  L"x]]>y",   L"\x01\x02",  L"\U0001F600 \u00e9",
                                                L"  ",    L"line\r\n", L"> gt"};
        return values[Pick(11)];
    }

    std::wstring Fragment()
    {
        static const wchar_t* const fragments[] = {
            L"<f/>",
            L"<f a=\"1\"><g>t</g><h/></f>",
            L"<?xml version=\"1.0\"?>\r\n<f>\r\n<g/>\r\n</f>",
            L"<f><!-- c --><![CDATA[<x>]]></f>",
            L" <f/> <g>2</g> ",
            L"<f k='v'>a &amp; b<g><h><i/></h></g></f>",
        };
        return fragments[Pick(6)];
    }

    int AddFlags()
    {
        int flags = 0;
        if (Chance(30))
            flags |= KvXMLDocument::NoLineBreak;
        if (Chance(20))
            flags |= KvXMLDocument::SpaceBeforeSlash;
        if (Chance(20))
            flags |= KvXMLDocument::Before;
        if (Chance(40))
            flags |= KvXMLDocument::AsChild;
        if (Chance(20))
            flags |= KvXMLDocument::CData;
        if (Chance(20))
            flags |= KvXMLDocument::EscapeQuotes;
        return flags;
    }

    int lastMove = -1;

    void Move(KvXMLDocument& doc)
    {
        lastMove = Pick(9);
        switch (lastMove)
        {
        case 0:
            doc.ResetPosition();
            break;
        case 1:
            doc.EnterElement();
            break;
        case 2:
            doc.LeaveElement();
            break;
        case 3:
            doc.FindElement(nullptr);
            break;
        case 4:
            doc.FindChildElement(nullptr, Chance(30));
            break;
        case 5:
            doc.FindNextNode(Chance(50) ? 0 : Pick(0x80) + 1);
            break;
        case 6:
            doc.FindElement(L"//*[2]");
            break;
        case 7:
            doc.SavePosition(Chance(50) ? L"p" : L"q");
            break;
        default:
            doc.RestorePosition(Chance(50) ? L"p" : L"q");
            break;
        }
    }

    // One edit; returns a short name of what was tried.
    const char* Edit(KvXMLDocument& doc, int elementCount)
    {
        const bool shrink = elementCount > 150;
        const int choice = shrink ? 12 + Pick(3) : Pick(15);
        switch (choice)
        {
        case 0:
        case 1:
        case 2:
        {
            const int flags = AddFlags();
            const std::wstring value = Value();
            doc.AddElement(Name(), value.c_str(), flags);
            return "AddElement";
        }
        case 3:
        {
            // A start tag alone gets a name used for nothing else, so no
            // later end tag can close it.
            const std::wstring name = L"open" + std::to_wstring(++m_openCount);
            doc.AddElement(name.c_str(), L"", KvXMLDocument::NoEndTag | (AddFlags() & ~KvXMLDocument::CData));
            return "AddElement NoEndTag";
        }
        case 4:
        {
            static const int kinds[] = {KvXMLNodeElement, KvXMLNodeText, KvXMLNodeCData,
                                        KvXMLNodeProcessingInstruction, KvXMLNodeComment};
            const int kind = kinds[Pick(5)];
            const wchar_t* text = kind == KvXMLNodeElement ? Name()
                                  : kind == KvXMLNodeText  ? L"some & text"
                                  : kind == KvXMLNodeProcessingInstruction ? L"pi x=\"1\""
                                                                           : L" note ";
            doc.AddNode(kind, text, Chance(30) ? KvXMLDocument::Before : 0);
            return "AddNode";
        }
        case 5:
        {
            const std::wstring fragment = Fragment();
            doc.AddSubDoc(fragment.c_str(), Chance(50) ? KvXMLDocument::AsChild : 0);
            return "AddSubDoc";
        }
        case 6:
        {
            const std::wstring fragment = Fragment();
            doc.SetSubDoc(fragment.c_str());
            return "SetSubDoc";
        }
        case 7:
        {
            const std::wstring value = Value();
            doc.SetData(doc.GetCurrentElement(), value.c_str(), Chance(30) ? KvXMLDocument::CData : 0);
            return "SetData";
        }
        case 8:
        case 9:
        {
            static const wchar_t* const names[] = {L"k", L"id", L"x"};
            const std::wstring value = Value();
            const uint32_t id = Chance(70) ? doc.GetCurrentElement() : doc.GetChildElement();
            doc.SetAttribute(id, names[Pick(3)], value.c_str());
            return "SetAttribute";
        }
        case 10:
        {
            static const wchar_t* const names[] = {L"k", L"id", L"x", L"a"};
            const KvString existing = doc.GetAttributeName(Pick(2));
            doc.RemoveAttribute(doc.GetCurrentElement(), existing.IsEmpty() ? names[Pick(4)] : existing.GetString());
            return "RemoveAttribute";
        }
        case 11:
            doc.SetElementData(L"//item", L"found", 0);
            return "SetElementData";
        case 12:
            doc.RemoveElement();
            return "RemoveElement";
        case 13:
            doc.RemoveChildElement();
            return "RemoveChildElement";
        default:
            doc.RemoveNode();
            return "RemoveNode";
        }
    }

private:
    std::mt19937 m_random;
    int m_openCount = 0;
};

}  // namespace

TEST(XmlRandomEdit, IndexAlwaysMatchesAFreshParse)
{
    static const wchar_t* const starts[] = {
        L"",
        L"<r/>",
        L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r>\r\n<a k=\"1\">t</a>\r\n<b/>\r\n</r>\r\n",
        L"<r><!-- c --><a><b><c x='1'/></b></a>text<![CDATA[<d>]]><e/></r>",
    };
    for (uint32_t seed = 1; seed <= 24; ++seed)
    {
        Editor editor(seed * 7919u);
        KvXMLDocument doc(starts[seed % 4]);
        for (int step = 0; step < 250; ++step)
        {
            const int moves = editor.Pick(4);
            for (int m = 0; m < moves; ++m)
            {
                editor.Move(doc);
                ASSERT_EQ(CheckPosition(doc), "") << "seed " << seed << " step " << step << " move "
                                                  << editor.lastMove << " in "
                                                  << testing::PrintToString(W(doc.GetDocumentText()));
            }
            const std::wstring before = W(doc.GetDocumentText());
            const char* what = editor.Edit(doc, (int)Elements(doc).size());
            const std::string problem = CompareWithFreshParse(doc);
            ASSERT_EQ(problem, "") << "seed " << seed << " step " << step << " after " << what
                                   << "\nbefore: " << testing::PrintToString(before)
                                   << "\nafter:  " << testing::PrintToString(W(doc.GetDocumentText()));
            const std::string position = CheckPosition(doc);
            ASSERT_EQ(position, "") << "seed " << seed << " step " << step << " after " << what;
        }
    }
}
