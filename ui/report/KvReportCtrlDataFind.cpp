// Finding items by text, path, value and prefix; item paths and unique names.
#include "ui/report/KvReportCtrlData.h"

#include "core/CStringHelper.h"

namespace {

bool TextsEqual(const KvString& a, const wchar_t* b, bool exact)
{
    return exact ? WideStringEqual(a.GetString(), b) : a.CompareNoCase(b ? b : L"") == 0;
}

}  // namespace

KvReportCtrlItem* KvReportCtrlData::FindItemByText(const wchar_t* text, KvReportCtrlItem* parent, bool exact,
                                                   bool recursive)
{
    if (!parent)
        parent = m_root;
    if (!parent || !parent->GetChildArray())
        return nullptr;
    KvString own;
    if (!recursive)
    {
        for (int i = 0; i < parent->GetChildArray()->GetCount(); ++i)
        {
            KvReportCtrlItem* child = parent->GetChildArray()->GetAt(i);
            child->GetText(own, 0);
            if (TextsEqual(own, text, exact))
                return child;
        }
        return nullptr;
    }
    // Depth first: each child's subtree before its next sibling.
    for (KvReportCtrlItem* item = parent->GetChildArray()->GetAt(0); item;)
    {
        item->GetText(own, 0);
        if (TextsEqual(own, text, exact))
            return item;
        if (item->GetChildArray())
        {
            item = item->GetChildArray()->GetAt(0);
            continue;
        }
        while (item && item != parent && !item->m_nextSibling)
            item = item->m_parent;
        item = item && item != parent ? item->m_nextSibling : nullptr;
    }
    return nullptr;
}

KvReportCtrlItem* KvReportCtrlData::FindItemByPath(const KvStringArray& path, bool expand, bool exact)
{
    KvReportCtrlItem* item = m_root;
    for (int i = 0; item && i < path.GetCount(); ++i)
    {
        if (expand && item != m_root && !item->IsExpandedFlag())
            OnItemExpanding(item, true);
        item = FindItemByText(path.GetAt(i), item, exact, false);
    }
    return path.IsEmpty() ? nullptr : item;
}

KvReportCtrlItem* KvReportCtrlData::FindItemByPathText(const wchar_t* text, const wchar_t* separator, bool expand,
                                                       bool exact)
{
    KvStringArray path;
    path.Split(text, separator, false, true);
    return FindItemByPath(path, expand, exact);
}

KvReportCtrlItem* KvReportCtrlData::FindChildByData(intptr_t value, KvReportCtrlItem* parent) const
{
    if (!parent)
        parent = m_root;
    if (!parent || !parent->GetChildArray())
        return nullptr;
    for (int i = 0; i < parent->GetChildArray()->GetCount(); ++i)
    {
        if (parent->GetChildArray()->GetAt(i)->GetItemData() == value)
            return parent->GetChildArray()->GetAt(i);
    }
    return nullptr;
}

KvReportCtrlItem* KvReportCtrlData::NextTypeAheadItem(KvReportCtrlItem* item)
{
    if (!GetTypeAheadExpands())
        return GetNextItem(item, false, true, 0);
    if (item && !item->IsExpandedFlag() && (item->GetChildArray() || item->HasFlag(KvReportItemFlags::Expandable)))
        OnItemExpanding(item, true);
    return GetNextItem(item, true, true, 0);
}

KvReportCtrlItem* KvReportCtrlData::FindItemByPrefix(const wchar_t* text, KvReportCtrlItem* start)
{
    if (!text || !*text)
        return nullptr;
    if (start && !IsInTree(start))
        start = nullptr;
    const int level = start ? GetLevel(start) : 0;
    KvReportCtrlItem* first = start;
    if (!start)
        first = GetFirstItem();
    else if (!text[1])
        first = NextTypeAheadItem(start);  // one key pressed again moves on
    if (!first)
        first = GetFirstItem();
    KvReportCtrlItem* deeper = nullptr;
    KvReportCtrlItem* shallower = nullptr;
    int wraps = 0;
    for (KvReportCtrlItem* item = first; item;)
    {
        if (MatchesSearchText(text, item))
        {
            const int itemLevel = GetLevel(item);
            if (itemLevel == level)
                return item;
            if (itemLevel > level && !deeper)
                deeper = item;
            else if (itemLevel < level && !shallower)
                shallower = item;
        }
        item = NextTypeAheadItem(item);
        if (!item)
        {
            // Once round from the last item to the first; a second wrap
            // means the first visited item went away meanwhile.
            if (++wraps > 1)
                break;
            item = GetFirstItem();
        }
        if (item == first)
            break;
    }
    return deeper ? deeper : shallower;
}

void KvReportCtrlData::GetItemPath(KvReportCtrlItem* item, KvStringArray& path, bool itemFirst)
{
    path.RemoveAll();
    KvString text;
    for (; item && item != m_root; item = item->m_parent)
    {
        item->GetText(text, 0);
        if (itemFirst)
            path.Add(text);
        else
            path.InsertAt(0, text);
    }
}

KvString KvReportCtrlData::GetItemPathText(KvReportCtrlItem* item)
{
    KvStringArray path;
    GetItemPath(item, path, false);
    return path.Join(L"\\");
}

KvString KvReportCtrlData::MakeUniqueChildText(KvReportCtrlItem* parent, const wchar_t* text)
{
    KvString result(text);
    if (!parent)
        parent = m_root;
    if (!parent || !parent->GetChildArray())
        return result;
    KvString own;
    for (int i = 0; i < parent->GetChildArray()->GetCount(); ++i)
    {
        parent->GetChildArray()->GetAt(i)->GetText(own, 0);
        if (own.CompareNoCase(result) == 0)
        {
            result.IncrementNameNumber(false);
            i = -1;  // from the first child again
        }
    }
    return result;
}
