// Expanding and collapsing items, row collapse and the expanded paths.
#include "ui/report/KvReportCtrlData.h"

bool KvReportCtrlData::ExpandItem(KvReportCtrlItem* item, int state, bool ensureVisible)
{
    // The invisible root stays expanded.
    if (!item || item == m_root || (!item->GetChildArray() && !item->HasFlag(KvReportItemFlags::Expandable)))
        return false;
    const bool wasExpanded = item->IsExpandedFlag();
    const bool target = state < 0 ? !wasExpanded : state != 0;
    if (target == wasExpanded)
        return false;

    // Expansions in a batch report one content change for all of them.
    const bool measure = m_expandBatch == 0 && !IsChangePending(KvReportChangeFlags::ContentChanged);
    KvSize before;
    if (measure)
        before = GetContentSize(true);
    MarkChanged(m_changeFlags);

    OnItemExpanding(item, target);
    if (CanExpandItem(item, target))
    {
        if (target)
        {
            if (CollapseRowSiblings(item) && !item->IsSelected())
                SelectItem(item, false, 1, true, 0);
            item->ModifyFlags(0, KvReportItemFlags::Expanded);
        }
        else
        {
            item->ModifyFlags(KvReportItemFlags::Expanded, 0);
        }
        if (item->IsExpandedFlag() && !item->GetChildArray())
        {
            // Filled on demand, and nothing came.
            const bool wasExpandable = item->HasFlag(KvReportItemFlags::Expandable);
            item->ModifyFlags(KvReportItemFlags::Expanded | KvReportItemFlags::Expandable, 0);
            if (wasExpandable)
                MarkChanged(KvReportChangeFlags::ExpandableChanged);
        }
        MarkChanged(KvReportChangeFlags::ExpansionChanged);
        OnItemExpanded(item, target);
        if (target && ensureVisible && IsInTree(item))
            EnsureVisible(item, true, 0, 1);
    }
    if (measure && GetContentSize(true) != before)
        OnScrollChanged();
    return item->IsExpandedFlag() != wasExpanded;
}

bool KvReportCtrlData::CollapseRowSiblings(KvReportCtrlItem* item)
{
    if (!item || item->row == -1)
        return false;
    bool hadSelection = false;
    for (int side = 0; side < 2; ++side)
    {
        for (KvReportCtrlItem* other = side == 0 ? item->m_prevSibling : item->m_nextSibling;
             other && other->row == item->row; other = side == 0 ? other->m_prevSibling : other->m_nextSibling)
        {
            if (!other->IsExpandedFlag())
                continue;
            if (HasSelection(other, true))
                hadSelection = true;
            ExpandItem(other, 0, false);
        }
    }
    return hadSelection;
}

void KvReportCtrlData::BeginExpandBatch(KvSize* before)
{
    if (m_expandBatch++ == 0)
        *before = GetContentSize(true);
}

void KvReportCtrlData::EndExpandBatch(const KvSize& before)
{
    if (--m_expandBatch == 0 && GetContentSize(true) != before)
        OnScrollChanged();
}

bool KvReportCtrlData::ExpandChildren(KvReportCtrlItem* item, int state, bool recursive)
{
    if (!item)
        item = m_root;
    if (!item || !item->GetChildArray())
        return false;
    KvSize before;
    BeginExpandBatch(&before);
    bool changed = false;
    // Walks the subtree as it is at each step: an expansion hook may fill
    // children on demand.
    for (KvReportCtrlItem* child = item->GetChildArray() ? item->GetChildArray()->GetAt(0) : nullptr; child;)
    {
        if (ExpandItem(child, state, false))
            changed = true;
        if (recursive && child->GetChildArray())
        {
            child = child->GetChildArray()->GetAt(0);
            continue;
        }
        while (child && child != item && !child->m_nextSibling)
            child = child->m_parent;
        child = child && child != item ? child->m_nextSibling : nullptr;
    }
    EndExpandBatch(before);
    return changed;
}

bool KvReportCtrlData::ExpandAll(int state)
{
    KvSize before;
    BeginExpandBatch(&before);
    bool changed = false;
    for (KvReportCtrlItem* item = GetNextItem(nullptr, true, true, 0); item; item = GetNextItem(item, true, true, 0))
    {
        if (ExpandItem(item, state, false))
            changed = true;
    }
    EndExpandBatch(before);
    return changed;
}

void KvReportCtrlData::GetExpandedPaths(KvStringArray& paths, bool expanded, bool clear)
{
    if (clear)
        paths.RemoveAll();
    for (KvReportCtrlItem* item = GetNextItem(nullptr, true, true, 0); item; item = GetNextItem(item, true, true, 0))
    {
        if ((item->GetChildArray() || item->HasFlag(KvReportItemFlags::Expandable)) && item->IsExpandedFlag() == expanded)
            paths.Add(GetItemPathText(item));
    }
}

void KvReportCtrlData::SetExpandedPaths(const KvStringArray& paths, bool expand, int start)
{
    KvSize before;
    BeginExpandBatch(&before);
    ExpandAll(expand ? 0 : 1);
    for (int i = start < 0 ? 0 : start; i < paths.GetCount(); ++i)
    {
        if (KvReportCtrlItem* item = FindItemByPathText(paths.GetAt(i), L"\\", true, true))
            ExpandItem(item, expand ? 1 : 0, false);
    }
    EndExpandBatch(before);
}
