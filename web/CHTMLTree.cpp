#include "web/CHTMLTree.h"

#include "core/KvStringGlobals.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <utility>
#include <vector>

namespace
{

struct CBlockKind
{
    int kind;
    const wchar_t* letters; // after "<" (and after "</" in the end marker), ignoring case
    bool nested;            // false: a comment, ended by "-->"
};

// Tested in this order.
const CBlockKind kBlockKinds[] = {
    {CHTMLTree::KindDiv, L"div", true},
    {CHTMLTree::KindObject, L"object", true},
    {CHTMLTree::KindScript, L"script", true},
    {CHTMLTree::KindStyle, L"style", true},
    {CHTMLTree::KindForm, L"form", true},
    {CHTMLTree::KindComment, L"!--", false},
    {CHTMLTree::KindTableRow, L"tr", true},
    {CHTMLTree::KindTableCell, L"td", true},
};

bool MatchesLetters(const wchar_t* text, int length, int at, const wchar_t* letters)
{
    for (int k = 0; letters[k]; ++k)
    {
        if (at + k >= length || KvFoldChar(text[at + k]) != letters[k])
            return false;
    }
    return true;
}

// Finds blocks in one text. Nested blocks are matched as brackets: a start
// marker's block ends at the end marker that brings the count of open start
// markers back to zero, as a nested search from that start would find. The
// markers of a kind never overlap, so one pass over the text matches every
// start marker of the kind at once and the search stays linear even for
// pages full of unclosed tags.
class CBlockFinder
{
public:
    enum
    {
        KindCount = sizeof(kBlockKinds) / sizeof(kBlockKinds[0])
    };

    explicit CBlockFinder(const KvString& text)
        : m_p(text.GetString()), m_n(text.GetLength())
    {
        for (bool& built : m_built)
            built = false;
    }

    // Where a level of the tree last found "-->": queries of one level come
    // in increasing order, so each level scans its range once.
    struct CCommentCursor
    {
        int from = -1;  // the last search started here
        int found = -1; // and found "-->" here (-1: none before the limit)
    };

    // The next block inside [from, limit): its kind and range [*start, *end).
    bool FindNext(int from, int limit, CCommentCursor& cursor, int* kind, int* start, int* end)
    {
        for (int lt = NextLessThan(from, limit); lt >= 0; lt = NextLessThan(lt + 1, limit))
        {
            for (int k = 0; k < int(KindCount); ++k)
            {
                if (!MatchesLetters(m_p, limit, lt + 1, kBlockKinds[k].letters))
                    continue;
                const int blockEnd =
                    kBlockKinds[k].nested ? NestedEnd(k, lt) : CommentEnd(lt + 4, limit, cursor);
                if (blockEnd >= 0 && blockEnd <= limit)
                {
                    *kind = kBlockKinds[k].kind;
                    *start = lt;
                    *end = blockEnd;
                    return true;
                }
                break;
            }
        }
        return false;
    }

private:

    int NextLessThan(int from, int limit) const
    {
        if (from >= limit)
            return -1;
        const wchar_t* hit = wmemchr(m_p + from, L'<', size_t(limit - from));
        return hit ? int(hit - m_p) : -1;
    }

    // "</" letters ">" at lt.
    bool IsEndMarker(int lt, const wchar_t* letters) const
    {
        if (lt + 1 >= m_n || m_p[lt + 1] != L'/')
            return false;
        const int after = lt + 2 + int(wcslen(letters));
        return MatchesLetters(m_p, m_n, lt + 2, letters) && after < m_n && m_p[after] == L'>';
    }

    void BuildMatches(int k)
    {
        m_built[k] = true;
        const wchar_t* letters = kBlockKinds[k].letters;
        const int endLength = 3 + int(wcslen(letters));
        std::vector<size_t> open;
        for (int lt = NextLessThan(0, m_n); lt >= 0;)
        {
            if (MatchesLetters(m_p, m_n, lt + 1, letters))
            {
                open.push_back(m_matches[k].size());
                m_matches[k].push_back(std::make_pair(lt, -1));
            }
            else if (IsEndMarker(lt, letters))
            {
                if (!open.empty())
                {
                    m_matches[k][open.back()].second = lt + endLength;
                    open.pop_back();
                }
                lt = NextLessThan(lt + endLength, m_n);
                continue;
            }
            lt = NextLessThan(lt + 1, m_n);
        }
    }

    int NestedEnd(int k, int lt)
    {
        if (!m_built[k])
            BuildMatches(k);
        const auto& matches = m_matches[k];
        auto it = std::lower_bound(matches.begin(), matches.end(), std::make_pair(lt, INT_MIN));
        return it != matches.end() && it->first == lt ? it->second : -1;
    }

    // Comments do not nest: the end of the first "-->" at or after from,
    // within the limit.
    int CommentEnd(int from, int limit, CCommentCursor& cursor) const
    {
        if (cursor.from >= 0 && from >= cursor.from && (cursor.found < 0 || cursor.found >= from))
            return cursor.found < 0 ? -1 : cursor.found + 3;
        cursor.from = from;
        cursor.found = -1;
        for (int i = from; i + 2 < limit; ++i)
        {
            if (m_p[i] == L'-' && m_p[i + 1] == L'-' && m_p[i + 2] == L'>')
            {
                cursor.found = i;
                return i + 3;
            }
        }
        return -1;
    }

    const wchar_t* m_p;
    int m_n;
    bool m_built[KindCount];
    // Per kind: every start marker with the end of its block (-1: none).
    std::vector<std::pair<int, int>> m_matches[KindCount];
};

// The last "<" in [start, end); a found block always holds one.
int LastLessThan(const KvString& text, int start, int end)
{
    const wchar_t* p = text.GetString();
    for (int i = end - 1; i > start; --i)
    {
        if (p[i] == L'<')
            return i;
    }
    return start;
}

bool IsBlockOpened(int kind)
{
    return kind == CHTMLTree::KindDiv || kind == CHTMLTree::KindForm ||
           kind == CHTMLTree::KindTableRow || kind == CHTMLTree::KindTableCell;
}

// Document order below top (or in the whole tree when top is null): first
// child, else the next sibling of the item or of its nearest ancestor below top.
const CHTMLTree::CItem* NextItem(const CHTMLTree::CItem* item, const CHTMLTree::CItem* top)
{
    if (item->GetChildCount() > 0)
        return item->GetChildAt(0);
    for (const CHTMLTree::CItem* p = item; p && p != top; p = p->GetParent())
    {
        if (p->GetNextSibling())
            return p->GetNextSibling();
    }
    return nullptr;
}

// The text of a quoted attribute: after the first marker (ignoring case) up
// to the next double quote.
KvString AttributeValue(const KvString& tag, const wchar_t* marker)
{
    const int at = tag.FindTextNoCase(marker);
    if (at < 0)
        return KvString();
    const int from = at + int(wcslen(marker));
    const int quote = tag.Find(L'"', from);
    if (quote < 0)
        return KvString();
    return tag.Mid(from, quote - from);
}

void AppendWords(const KvString& tag, KvStringArray& words)
{
    static const wchar_t* const kMarkers[] = {L"id=\"", L"class=\""};
    for (const wchar_t* marker : kMarkers)
    {
        const KvString value = AttributeValue(tag, marker);
        if (!value.IsEmpty())
            words.AppendSplit(value, L" ", true);
    }
}

// Builds the items of text[from, to) under parent; false when blocks nest
// deeper than the limit.
bool BuildTree(CHTMLTree& tree, const KvString& text, int from, int to, CHTMLTree::CItem* parent,
               int depth, CBlockFinder& finder)
{
    typedef CHTMLTree::CItem CItem;
    if (depth > CHTMLTree::MaxDepth)
        return false;
    int position = from;
    CBlockFinder::CCommentCursor cursor;
    int kind = 0, start = 0, end = 0;
    while (position < to && finder.FindNext(position, to, cursor, &kind, &start, &end))
    {
        if (start > position)
            tree.AppendChild(parent, new CItem(CHTMLTree::KindText, text.Mid(position, start - position)));
        if (!IsBlockOpened(kind))
        {
            tree.AppendChild(parent, new CItem(kind, text.Mid(start, end - start)));
        }
        else
        {
            // The end tag starts at the block's last "<". A block whose first
            // ">" lies inside its end marker ("<div</div>") gets a start tag
            // that stops where the end tag begins, so no text is doubled.
            const int endTag = LastLessThan(text, start, end);
            int startTagEnd = text.Find(L'>', start) + 1;
            if (startTagEnd <= start || startTagEnd > endTag)
                startTagEnd = endTag;
            CItem* open = new CItem(kind, text.Mid(start, startTagEnd - start), CHTMLTree::FlagStartTag);
            tree.AppendChild(parent, open);
            if (!BuildTree(tree, text, startTagEnd, endTag, open, depth + 1, finder))
                return false;
            tree.AppendChild(parent, new CItem(kind, text.Mid(endTag, end - endTag), CHTMLTree::FlagEndTag));
        }
        position = end;
    }
    if (position < to)
        tree.AppendChild(parent, new CItem(CHTMLTree::KindText, text.Mid(position, to - position)));
    return true;
}

} // namespace

void CHTMLTree::CItem::AppendDescendantText(KvString& out) const
{
    for (const CItem* p = NextItem(this, this); p; p = NextItem(p, this))
        out += p->m_text;
}

KvString CHTMLTree::CItem::GetText(bool withOwnText, bool withDescendants,
                                   bool withNextSibling) const
{
    KvString out;
    if (withOwnText)
        out += m_text;
    if (withDescendants)
        AppendDescendantText(out);
    if (withNextSibling && m_pNext)
        out += m_pNext->m_text;
    return out;
}

CHTMLTree::CHTMLTree() {}

CHTMLTree::~CHTMLTree() {}

void CHTMLTree::Clear()
{
    m_root.m_text.Empty();
    m_root.DeleteChildren();
}

bool CHTMLTree::Parse(const KvString& text)
{
    Clear();
    CBlockFinder finder(text);
    if (BuildTree(*this, text, 0, text.GetLength(), &m_root, 0, finder))
        return true;
    Clear();
    return false;
}

CHTMLTree::CItem* CHTMLTree::GetNextItem(CItem* item)
{
    return const_cast<CItem*>(static_cast<const CHTMLTree*>(this)->GetNextItem(item));
}

const CHTMLTree::CItem* CHTMLTree::GetNextItem(const CItem* item) const
{
    return item ? NextItem(item, nullptr) : &m_root;
}

void CHTMLTree::AppendChild(CItem* parent, CItem* item)
{
    if (!parent || !item)
        return;
    CItem* last = parent->GetChildAt(parent->GetChildCount() - 1);
    item->m_pParent = parent;
    item->m_pPrevious = last;
    item->m_pNext = nullptr;
    if (!parent->AddChild(item))
        return;
    if (last)
        last->m_pNext = item;
}

void CHTMLTree::SetHidden(CItem* item, bool visible, bool recursive)
{
    if (!item)
        return;
    auto apply = [visible](CItem* p) {
        if (visible)
            p->m_flags &= ~FlagHidden;
        else
            p->m_flags |= FlagHidden;
    };
    apply(item);
    if (item->IsStartTag() && item->m_pNext && item->m_pNext->IsEndTag())
        apply(item->m_pNext);
    if (recursive)
    {
        // Every descendant, end tags included, is reached by the walk.
        for (CItem* p = const_cast<CItem*>(NextItem(item, item)); p;
             p = const_cast<CItem*>(NextItem(p, item)))
            apply(p);
    }
}

bool CHTMLTree::HasVisibleText(const CItem* item, bool recursive) const
{
    if (!item)
        return false;
    auto visibleText = [](const CItem* p) {
        return p->m_kind == KindText && !p->m_text.IsEmpty() && !p->IsHidden();
    };
    if (visibleText(item))
        return true;
    if (!recursive)
        return false;
    for (const CItem* p = NextItem(item, item); p; p = NextItem(p, item))
    {
        if (visibleText(p))
            return true;
    }
    return false;
}

void CHTMLTree::HideEmptyDivs()
{
    for (CItem* p = GetNextItem(nullptr); p; p = GetNextItem(p))
    {
        if (p->m_kind == KindDiv && p->IsStartTag() && !HasVisibleText(p, true))
            SetHidden(p, false, true);
    }
}

void CHTMLTree::CollectIdsAndClasses(const CItem* item, int kind, KvStringArray& words,
                                     bool withAncestors) const
{
    for (const CItem* p = item; p; p = withAncestors ? p->m_pParent : nullptr)
    {
        if (p->m_kind == kind && p->IsStartTag())
            AppendWords(p->m_text, words);
    }
}

bool CHTMLTree::FindBlocks(int kind, const wchar_t* name, KvPointerArray<CItem>& items)
{
    items.RemoveAll();
    const bool any = !name || !*name;
    KvStringArray words;
    for (CItem* p = GetNextItem(nullptr); p; p = GetNextItem(p))
    {
        if (p->m_kind != kind || !p->IsStartTag())
            continue;
        bool found = any;
        if (!found)
        {
            words.RemoveAll();
            CollectIdsAndClasses(p, kind, words, false);
            for (int i = 0; i < words.GetCount() && !found; ++i)
                found = words[i].CompareNoCase(name) == 0;
        }
        if (found)
            items.Add(p);
    }
    return !items.IsEmpty();
}

KvString CHTMLTree::GetDivInnerHTML(const wchar_t* name)
{
    KvPointerArray<CItem> items;
    if (!FindBlocks(KindDiv, name, items))
        return KvString();
    return items[0]->GetText(false, true, false);
}

KvString CHTMLTree::GetHTML() const
{
    KvString out;
    for (const CItem* p = GetNextItem(nullptr); p; p = GetNextItem(p))
    {
        if (!p->IsHidden())
            out += p->m_text;
    }
    return out;
}
