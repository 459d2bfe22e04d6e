#include "web/CHTMLTree.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace
{

// Each item as kind, "+" for a start tag or "-" for an end tag, the text in
// single quotes, a start tag's children in braces; siblings blank-separated.
std::wstring Dump(const CHTMLTree::CItem* item)
{
    std::wstring out;
    for (int i = 0; i < item->GetChildCount(); ++i)
    {
        const CHTMLTree::CItem* child = item->GetChildAt(i);
        if (i)
            out += L" ";
        out += std::to_wstring(child->GetKind());
        if (child->IsStartTag())
            out += L"+";
        if (child->IsEndTag())
            out += L"-";
        out += L"'" + std::wstring(child->GetOwnText().GetString()) + L"'";
        if (child->GetChildCount())
            out += L"{" + Dump(child) + L"}";
    }
    return out;
}

struct BlockCase
{
    const char* what;
    const wchar_t* page;
    const wchar_t* tree;
};

const BlockCase kBlockCases[] = {
    {"page with nested divs",
     L"<html><body><div id=\"main\"><p>Hi</p><div class=\"x\">in</div>tail</div>after</body></html>",
     L"1'<html><body>' 2+'<div id=\"main\">'{1'<p>Hi</p>' 2+'<div class=\"x\">'{1'in'} 2-'</div>' "
     L"1'tail'} 2-'</div>' 1'after</body></html>'"},
    {"unclosed div stays text", L"a<div>b", L"1'a<div>b'"},
    {"missing end for the outer div", L"<div><div>a</div>",
     L"1'<div>' 2+'<div>'{1'a'} 2-'</div>'"},
    {"upper-case names", L"<DIV>x</DiV><TD>y</TD>",
     L"2+'<DIV>'{1'x'} 2-'</DiV>' 9+'<TD>'{1'y'} 9-'</TD>'"},
    {"a name that begins with div", L"<divx>y</div>", L"2+'<divx>'{1'y'} 2-'</div>'"},
    {"table rows and cells", L"<table><tr><td>1</td><td>2</td></tr></table>",
     L"1'<table>' 8+'<tr>'{9+'<td>'{1'1'} 9-'</td>' 9+'<td>'{1'2'} 9-'</td>'} 8-'</tr>' 1'</table>'"},
    {"other tags stay text", L"<p><span><a href=\"x\">l</a></span><br></p>",
     L"1'<p><span><a href=\"x\">l</a></span><br></p>'"},
    {"script is one item", L"<script>if(a<b)w(\"<div>x</div>\");</script>z",
     L"4'<script>if(a<b)w(\"<div>x</div>\");</script>' 1'z'"},
    {"style and object are single items", L"<style>div{}</style><object><param></object>",
     L"5'<style>div{}</style>' 3'<object><param></object>'"},
    {"comment hides markup", L"a<!-- <div>x</div> -->b", L"1'a' 7'<!-- <div>x</div> -->' 1'b'"},
    {"comments do not nest", L"<!--<!--x-->-->", L"7'<!--<!--x-->' 1'-->'"},
    {"unclosed comment stays text", L"<!-- x <div>y</div>",
     L"1'<!-- x ' 2+'<div>'{1'y'} 2-'</div>'"},
    {"form block", L"<form action=\"/s\"><input name=q></form>",
     L"6+'<form action=\"/s\">'{1'<input name=q>'} 6-'</form>'"},
    {"same kind nests", L"<div><div>a</div></div>",
     L"2+'<div>'{2+'<div>'{1'a'} 2-'</div>'} 2-'</div>'"},
    {"empty block", L"<div></div>", L"2+'<div>' 2-'</div>'"},
    {"start tag without its own >", L"<div</div>", L"2+'<div' 2-'</div>'"},
    {"no text", L"", L""},
    {"only text", L"plain > text <", L"1'plain > text <'"},
};

TEST(HTMLTree, BlocksAndRoundTrip)
{
    for (const BlockCase& c : kBlockCases)
    {
        CHTMLTree tree;
        ASSERT_TRUE(tree.Parse(c.page)) << c.what;
        EXPECT_EQ(Dump(tree.GetRoot()), c.tree) << c.what;
        EXPECT_EQ(tree.GetHTML(), c.page) << c.what;
    }
}

TEST(HTMLTree, LinksAndDocumentOrder)
{
    CHTMLTree tree;
    ASSERT_TRUE(tree.Parse(L"a<div>b<td>c</td></div>d"));
    // Walk: root, a, div+, b, td+, c, td-, div-, d.
    std::wstring order;
    int count = 0;
    for (CHTMLTree::CItem* p = tree.GetNextItem(nullptr); p; p = tree.GetNextItem(p), ++count)
        order += std::wstring(p->GetOwnText().GetString()) + L"|";
    EXPECT_EQ(order, L"|a|<div>|b|<td>|c|</td>|</div>|d|");
    EXPECT_EQ(count, 9);

    CHTMLTree::CItem* root = tree.GetRoot();
    CHTMLTree::CItem* div = root->GetChildAt(1);
    ASSERT_NE(div, nullptr);
    EXPECT_EQ(div->GetParent(), root);
    EXPECT_EQ(div->GetPreviousSibling(), root->GetChildAt(0));
    EXPECT_EQ(div->GetNextSibling(), root->GetChildAt(2));
    EXPECT_EQ(root->GetChildAt(3)->GetNextSibling(), nullptr);
    EXPECT_EQ(div->GetChildAt(0)->GetParent(), div);

    EXPECT_EQ(div->GetText(true, false, false), L"<div>");
    EXPECT_EQ(div->GetText(false, true, false), L"b<td>c</td>");
    EXPECT_EQ(div->GetText(true, true, true), L"<div>b<td>c</td></div>");
    EXPECT_EQ(div->GetText(false, false, true), L"</div>");

    tree.Clear();
    EXPECT_EQ(tree.GetRoot()->GetChildCount(), 0);
    EXPECT_TRUE(tree.GetHTML().IsEmpty());
}

TEST(HTMLTree, AppendChildBuildsSiblingLinks)
{
    CHTMLTree tree;
    CHTMLTree::CItem* first = new CHTMLTree::CItem(CHTMLTree::KindText, L"x");
    CHTMLTree::CItem* second = new CHTMLTree::CItem(CHTMLTree::KindText, L"y");
    tree.AppendChild(tree.GetRoot(), first);
    tree.AppendChild(tree.GetRoot(), second);
    EXPECT_EQ(first->GetNextSibling(), second);
    EXPECT_EQ(second->GetPreviousSibling(), first);
    EXPECT_EQ(second->GetParent(), tree.GetRoot());
    EXPECT_EQ(tree.GetHTML(), L"xy");
    tree.AppendChild(tree.GetRoot(), new CHTMLTree::CItem(CHTMLTree::KindText, L""));
    EXPECT_FALSE(tree.HasVisibleText(tree.GetRoot()->GetChildAt(2), false));
    EXPECT_TRUE(tree.HasVisibleText(tree.GetRoot(), true));
}

TEST(HTMLTree, FindBlocksByIdAndClass)
{
    CHTMLTree tree;
    ASSERT_TRUE(tree.Parse(L"<div class=\"a b c\">1</div><div id=\"B\">2</div>"
                           L"<div data-id=\"b\">3</div><div class=\"ab\">4</div><div>5</div>"
                           L"<td class=\"b\">6</td><div class=\"b\">7"));
    KvPointerArray<CHTMLTree::CItem> found;
    ASSERT_TRUE(tree.FindBlocks(CHTMLTree::KindDiv, L"b", found));
    ASSERT_EQ(found.GetCount(), 3);
    EXPECT_EQ(found[0]->GetText(false, true, false), L"1");
    EXPECT_EQ(found[1]->GetText(false, true, false), L"2");
    EXPECT_EQ(found[2]->GetText(false, true, false), L"3");

    ASSERT_TRUE(tree.FindBlocks(CHTMLTree::KindDiv, L"", found));
    EXPECT_EQ(found.GetCount(), 5);
    ASSERT_TRUE(tree.FindBlocks(CHTMLTree::KindTableCell, L"B", found));
    EXPECT_EQ(found.GetCount(), 1);
    EXPECT_FALSE(tree.FindBlocks(CHTMLTree::KindDiv, L"zz", found));
    EXPECT_EQ(found.GetCount(), 0) << "the output is emptied";

    EXPECT_EQ(tree.GetDivInnerHTML(L"ab"), L"4");
    EXPECT_TRUE(tree.GetDivInnerHTML(L"zz").IsEmpty());
}

TEST(HTMLTree, CollectIdsAndClasses)
{
    CHTMLTree tree;
    ASSERT_TRUE(tree.Parse(L"<form id=\"f\"><div ID=\"outer\" CLASS=\"o1  o2\">"
                           L"<div class=\"inner\">x</div></div></form>"));
    KvPointerArray<CHTMLTree::CItem> inner;
    ASSERT_TRUE(tree.FindBlocks(CHTMLTree::KindDiv, L"inner", inner));
    const CHTMLTree::CItem* text = inner[0]->GetChildAt(0);
    ASSERT_NE(text, nullptr);

    KvStringArray words;
    tree.CollectIdsAndClasses(text, CHTMLTree::KindDiv, words, true);
    EXPECT_EQ(words.Join(L","), L"inner,outer,o1,o2");
    words.RemoveAll();
    tree.CollectIdsAndClasses(inner[0], CHTMLTree::KindDiv, words, false);
    EXPECT_EQ(words.Join(L","), L"inner");
    words.RemoveAll();
    tree.CollectIdsAndClasses(text, CHTMLTree::KindForm, words, true);
    EXPECT_EQ(words.Join(L","), L"f");
    words.RemoveAll();
    tree.CollectIdsAndClasses(text, CHTMLTree::KindDiv, words, false);
    EXPECT_EQ(words.GetCount(), 0) << "a text item has no words";
}

TEST(HTMLTree, HideEmptyDivs)
{
    CHTMLTree tree;
    const wchar_t* page = L"<div id=\"a\"></div><div id=\"b\"><div><script>x</script></div>"
                          L"<!--c--><style>s</style><object></object></div>"
                          L"<div id=\"c\"> </div><div id=\"d\"><object></object>t</div>end";
    ASSERT_TRUE(tree.Parse(page));
    tree.HideEmptyDivs();
    EXPECT_EQ(tree.GetHTML(), L"<div id=\"c\"> </div><div id=\"d\"><object></object>t</div>end");

    // Showing everything again gives the page back.
    tree.SetHidden(tree.GetRoot(), true, true);
    EXPECT_EQ(tree.GetHTML(), page);
}

TEST(HTMLTree, SetHiddenAndVisibleText)
{
    CHTMLTree tree;
    ASSERT_TRUE(tree.Parse(L"<div><div>a</div>b</div>"));
    CHTMLTree::CItem* outer = tree.GetRoot()->GetChildAt(0);
    CHTMLTree::CItem* inner = outer->GetChildAt(0);
    EXPECT_TRUE(tree.HasVisibleText(outer, true));
    EXPECT_FALSE(tree.HasVisibleText(outer, false));

    tree.SetHidden(outer, false, false);
    EXPECT_EQ(tree.GetHTML(), L"<div>a</div>b") << "start and end tag only";
    tree.SetHidden(outer, true, false);
    tree.SetHidden(inner, false, true);
    EXPECT_EQ(tree.GetHTML(), L"<div>b</div>");
    EXPECT_TRUE(tree.HasVisibleText(outer, true));
    EXPECT_FALSE(tree.HasVisibleText(inner, true));
    EXPECT_NE(inner->GetFlags() & CHTMLTree::FlagHidden, 0);
    EXPECT_NE(inner->GetNextSibling()->GetFlags() & CHTMLTree::FlagHidden, 0);
    // GetText includes hidden items.
    EXPECT_EQ(outer->GetText(true, true, true), L"<div><div>a</div>b</div>");
}

// The block search written directly with the nested range search of the
// string type, on copies of each level's text; the tree must match it.
struct CReferenceKind
{
    int kind;
    const wchar_t* letters;
    const wchar_t* start;
    const wchar_t* end;
};
const CReferenceKind kReferenceKinds[] = {
    {2, L"div", L"<div", L"</div>"},       {3, L"object", L"<object", L"</object>"},
    {4, L"script", L"<script", L"</script>"}, {5, L"style", L"<style", L"</style>"},
    {6, L"form", L"<form", L"</form>"},    {7, L"!--", L"<!--", L"-->"},
    {8, L"tr", L"<tr", L"</tr>"},          {9, L"td", L"<td", L"</td>"},
};

std::wstring ReferenceDump(const KvString& text)
{
    std::wstring out;
    int position = 0;
    auto add = [&out](int kind, const wchar_t* mark, const KvString& t) {
        if (!out.empty())
            out += L" ";
        out += std::to_wstring(kind) + mark + L"'" + t.GetString() + L"'";
    };
    while (position < text.GetLength())
    {
        int kind = 0, start = -1, end = -1;
        for (int lt = text.Find(L'<', position); lt >= 0 && !kind; lt = text.Find(L'<', lt + 1))
        {
            for (const CReferenceKind& k : kReferenceKinds)
            {
                KvString letters = text.Mid(lt + 1, int(wcslen(k.letters)));
                if (letters.CompareNoCase(k.letters) != 0)
                    continue;
                if (text.FindBetween(&start, &end, k.start, k.end, false, lt, true, k.kind != 7, false))
                    kind = k.kind;
                break;
            }
        }
        if (!kind)
            break;
        if (start > position)
            add(1, L"", text.Mid(position, start - position));
        if (kind == 3 || kind == 4 || kind == 5 || kind == 7)
        {
            add(kind, L"", text.Mid(start, end - start));
        }
        else
        {
            int endTag = end - 1;
            while (text[endTag] != L'<')
                --endTag;
            int startTagEnd = text.Find(L'>', start) + 1;
            if (startTagEnd > endTag)
                startTagEnd = endTag;
            add(kind, L"+", text.Mid(start, startTagEnd - start));
            const std::wstring inner = ReferenceDump(text.Mid(startTagEnd, endTag - startTagEnd));
            if (!inner.empty())
                out += L"{" + inner + L"}";
            add(kind, L"-", text.Mid(endTag, end - endTag));
        }
        position = end;
    }
    if (position < text.GetLength())
        add(1, L"", text.MidFrom(position));
    return out;
}

TEST(HTMLTree, MatchesTheNestedRangeSearch)
{
    const wchar_t* const pieces[] = {
        L"<div>", L"<DIV id=\"a\">", L"</div>", L"</DIV>", L"<td>", L"</td>", L"<tr>", L"</tr>",
        L"<script>", L"</script>", L"<!--", L"-->", L"<form>", L"</form>", L"<style>",
        L"</style>", L"<object>", L"</object>", L"x", L" ", L"<", L">", L"<p>", L"<di", L"v>",
        L"</di", L"-", L"<!-", L"<divx>", L"<track>"};
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round)
    {
        std::wstring page;
        const int count = int(random() % 24);
        for (int i = 0; i < count; ++i)
            page += pieces[random() % (sizeof(pieces) / sizeof(pieces[0]))];
        CHTMLTree tree;
        ASSERT_TRUE(tree.Parse(page.c_str()));
        ASSERT_EQ(Dump(tree.GetRoot()), ReferenceDump(page.c_str())) << page;
        ASSERT_EQ(tree.GetHTML(), page.c_str()) << page;
    }
}

std::wstring NestedDivs(int depth)
{
    std::wstring page;
    for (int i = 0; i < depth; ++i)
        page += L"<div>";
    page += L"x";
    for (int i = 0; i < depth; ++i)
        page += L"</div>";
    return page;
}

TEST(HTMLTree, DeepNestingFailsCleanly)
{
    CHTMLTree tree;
    EXPECT_FALSE(tree.Parse(NestedDivs(100000).c_str()));
    EXPECT_EQ(tree.GetRoot()->GetChildCount(), 0) << "a failed parse leaves an empty tree";

    const std::wstring deepest = NestedDivs(CHTMLTree::MaxDepth);
    ASSERT_TRUE(tree.Parse(deepest.c_str()));
    EXPECT_EQ(tree.GetHTML(), deepest.c_str());
    EXPECT_FALSE(tree.Parse(NestedDivs(CHTMLTree::MaxDepth + 1).c_str()));
}

TEST(HTMLTree, ManyUnclosedTags)
{
    // Each unclosed tag is tried once; the page stays one text item.
    std::wstring page;
    for (int i = 0; i < 50000; ++i)
        page += L"<div><td><!--";
    page += L"</div>";
    CHTMLTree tree;
    ASSERT_TRUE(tree.Parse(page.c_str()));
    EXPECT_EQ(tree.GetHTML(), page.c_str());
    ASSERT_EQ(tree.GetRoot()->GetChildCount(), 3);
    EXPECT_EQ(tree.GetRoot()->GetChildAt(1)->GetOwnText(), L"<div>");
}

} // namespace
