// The selection model (requests, validation, the anchor and range
// selection, the separate focus item, expanding along the selection) and
// the check boxes with their propagation through the tree.
#include "ui/report/KvReportCtrlData.h"

#include <utility>
#include <vector>

namespace {

typedef KvUniqueList<KvReportCtrlItem*, KvReportCtrlItem*> KvItemSet;

}  // namespace

void KvReportCtrlData::CollectAllItems(KvReportItemArray& items)
{
    items.RemoveAll(false);
    for (KvReportCtrlItem* item = GetNextItem(nullptr, true, true, 0); item; item = GetNextItem(item, true, true, 0))
        items.Add(item);
}

// --- requests -------------------------------------------------------------------------

bool KvReportCtrlData::SetSelection(const KvReportItemArray& items, bool add, int state, bool ensureVisible,
                                    int notifyFlags)
{
    if (m_inSetSelection)
        return false;
    m_inSetSelection = true;
    MarkChanged(KvReportChangeFlags::ContentChanged);
    if (state != 0 && !ValidateSelection(items, add))
    {
        m_currentItem = nullptr;
        m_inSetSelection = false;
        return false;
    }
    bool changed = false;
    if (state != -1 && !add)
    {
        KvItemSet requested;
        for (int i = 0; i < items.GetCount(); ++i)
            requested.Add(items.GetAt(i));
        KvReportItemArray selected;
        GetSelectedItems(selected);
        for (int i = 0; i < selected.GetCount(); ++i)
        {
            KvReportCtrlItem* other = selected.GetAt(i);
            // A hook may have deleted it meanwhile.
            if (requested.Contains(other) || !IsInTree(other))
                continue;
            m_currentItem = other;
            if (ApplySelection(false, false, ensureVisible, 0))
                changed = true;
        }
    }
    // Deselecting without add ends here: the listed items keep their state.
    if (state != 0 || add)
    {
        const bool single = items.GetCount() == 1;
        for (int i = 0; i < items.GetCount(); ++i)
        {
            KvReportCtrlItem* item = items.GetAt(i);
            // Only items of this tree; a stale address is never followed.
            if (!item || !IsInTree(item))
                continue;
            m_currentItem = item;
            bool wanted;
            if (state < 0)
                wanted = !item->IsSelected() && !item->HasFlag(KvReportItemFlags::Unselectable);
            else if (state > 0)
                wanted = !item->HasFlag(KvReportItemFlags::Unselectable);
            else
                wanted = false;
            if (ApplySelection(wanted, single, ensureVisible, notifyFlags))
                changed = true;
            if (!m_currentItem)
                break;  // a hook deleted it: the request ends
        }
    }
    m_currentItem = nullptr;
    m_inSetSelection = false;
    if (changed)
        OnSelectionChanged();
    return changed;
}

bool KvReportCtrlData::ApplySelection(bool select, bool single, bool ensureVisible, int notifyFlags)
{
    KvReportCtrlItem* item = m_currentItem;
    if (!item)
        return false;
    if (item->IsSelected() == select)
    {
        if (!select)
            return false;
        if (item->HasFlag(KvReportItemFlags::Reselect))
        {
            notifyFlags |= 2;
        }
        else
        {
            if (single)
                m_anchorItem = m_rangeEndItem = item;
            return false;
        }
    }
    if (!CanSelectItem(item, select, notifyFlags) || !m_currentItem)
        return false;
    item->ModifyFlags(KvReportItemFlags::Selected, select ? uint32_t(KvReportItemFlags::Selected) : 0u);
    MarkChanged(KvReportChangeFlags::SelectionChanged);

    // Items expanded for an earlier selection collapse again unless they
    // lead to this item.
    for (int i = m_autoExpandedPaths.GetCount() - 1; i >= 0; --i)
    {
        if (i >= m_autoExpandedPaths.GetCount())
            continue;  // a collapse hook changed the list
        KvReportCtrlItem* expanded = FindItemByPath(*m_autoExpandedPaths.GetAt(i), false, true);
        if (expanded && (expanded == item || IsChildOf(item, expanded, true)))
            continue;
        m_autoExpandedPaths.RemoveAt(i);
        if (expanded && GetAutoCollapse())
        {
            ExpandItem(expanded, 0, false);
            if (!m_currentItem)
                return true;
        }
    }

    if (select && GetAutoExpandOnSelect())
    {
        for (KvReportCtrlItem* step = item; step && step != m_root; step = step->m_parent)
        {
            if (CanAutoExpand(step) && ExpandItem(step, 1, false))
            {
                KvStringArray* path = new KvStringArray();
                GetItemPath(step, *path, false);
                m_autoExpandedPaths.Add(path);
            }
            if (!m_currentItem)
                return true;
        }
    }

    if (item->IsTile())
    {
        CollapseRowSiblings(item);
        if (!m_currentItem)
            return true;
    }
    if (select && ensureVisible)
    {
        if (!single)
            return true;
        EnsureVisible(item, true, 0, 1);
    }
    if (select && single)
        m_anchorItem = m_rangeEndItem = item;
    return true;
}

bool KvReportCtrlData::ValidateSelection(const KvReportItemArray& items, bool add)
{
    if (!GetSingleSelection())
        return true;
    KvItemSet distinct;
    int count = 0;
    for (int i = 0; i < items.GetCount(); ++i)
    {
        if (items.GetAt(i) && distinct.Add(items.GetAt(i)) && ++count >= 2)
            return false;
    }
    if (add)
    {
        for (KvReportCtrlItem* item = GetNextSelectedItem(nullptr, true); item; item = GetNextSelectedItem(item, true))
        {
            if (distinct.Add(item) && ++count >= 2)
                return false;
        }
    }
    return true;
}

bool KvReportCtrlData::SelectItem(KvReportCtrlItem* item, bool add, int state, bool ensureVisible, int notifyFlags)
{
    KvReportItemArray items;
    if (item)
        items.Add(item);
    return SetSelection(items, add, state, ensureVisible, notifyFlags);
}

bool KvReportCtrlData::DeselectItem(KvReportCtrlItem* item)
{
    return SelectItem(item, true, 0, false, 0);
}

bool KvReportCtrlData::ToggleSelection(KvReportCtrlItem* item, bool add)
{
    return SelectItem(item, add, -1, true, 0);
}

// Deselecting passes add: a request with state 0 and without add would keep
// the listed item and deselect every other one.
bool KvReportCtrlData::SelectItemByIndex(int index, bool select)
{
    return SelectItem(GetItemByIndex(index), !select, select ? 1 : 0, true, 0);
}

bool KvReportCtrlData::SelectTopItem(bool select)
{
    KvReportCtrlItem* item = GetNextNavigableItem(nullptr, true);
    if (!item)
        item = GetFirstItem();
    return SelectItem(item, !select, select ? 1 : 0, true, 0);
}

bool KvReportCtrlData::SelectAll(int state)
{
    KvReportItemArray items;
    if (state == 0)
        return SetSelection(items, false, 0, true, 0);
    CollectAllItems(items);
    return SetSelection(items, true, state, true, 0);
}

bool KvReportCtrlData::SelectRange(KvReportCtrlItem* item, bool add)
{
    if (!IsInTree(item))
        return false;
    if (!IsItemValid(m_anchorItem))
    {
        SelectItem(item, false, 1, true, 0);
        return true;
    }
    MarkChanged(KvReportChangeFlags::ContentChanged);
    m_rangeEndItem = item;
    KvReportCtrlItem* anchor = m_anchorItem;
    const int anchorIndex = GetItemIndex(anchor);
    const int itemIndex = GetItemIndex(item);
    KvReportCtrlItem* from = anchor;
    KvReportCtrlItem* to = item;
    if (anchorIndex >= 0 && itemIndex >= 0)
    {
        if (itemIndex < anchorIndex)
            std::swap(from, to);
    }
    else
    {
        // Without display indexes (no layout) the tree order decides.
        KvReportCtrlItem* walk = anchor;
        while (walk && walk != item)
            walk = GetNextItem(walk, false, true, 0);
        if (!walk)
            std::swap(from, to);
    }
    KvReportItemArray range;
    for (KvReportCtrlItem* walk = from; walk; walk = GetNextItem(walk, false, true, 0))
    {
        range.Add(walk);
        if (walk == to)
            break;
    }
    SetSelection(range, add, 1, true, 0);
    if (m_rangeEndItem)
        EnsureVisible(m_rangeEndItem, true, 0, 1);
    return true;
}

bool KvReportCtrlData::SelectItemByPath(const KvStringArray& path, bool add, int state, bool ensureVisible, bool exact)
{
    KvReportCtrlItem* item = FindItemByPath(path, true, exact);
    return item ? SelectItem(item, add, state, ensureVisible, 0) : false;
}

bool KvReportCtrlData::SelectItemByPathText(const wchar_t* text, bool add, int state, bool ensureVisible, bool exact)
{
    KvReportCtrlItem* item = FindItemByPathText(text, L"\\", true, exact);
    return item ? SelectItem(item, add, state, ensureVisible, 0) : false;
}

void KvReportCtrlData::SetAnchorItem(KvReportCtrlItem* item)
{
    if (item && !IsInTree(item))
        return;
    m_anchorItem = m_rangeEndItem = item;
}

bool KvReportCtrlData::SetFocusItem(KvReportCtrlItem* item, bool add, bool ensureVisible)
{
    // The focus item is kept only while it is in the tree, so that its
    // deletion clears it.
    if (item && !IsInTree(item))
        return false;
    if (!GetSeparateFocus())
    {
        m_focusItem = nullptr;
        if (item && !item->IsSelected())
            SelectItem(item, add, 1, true, 0);
        return true;
    }
    if (item != m_focusItem)
    {
        m_focusItem = item;
        MarkChanged(KvReportChangeFlags::ContentChanged);
        if (ensureVisible && item)
            EnsureVisible(item, false, 0, 1);
        MarkChanged(KvReportChangeFlags::SelectionChanged);
    }
    return true;
}

bool KvReportCtrlData::MoveSelection(int delta)
{
    KvReportCtrlItem* first = GetNextSelectedItem(nullptr, true);
    KvReportCtrlItem* target =
        first ? GetItemByOffset(first, delta, false, false, true, 0) : GetNextNavigableItem(nullptr, true);
    return target ? SelectItem(target, false, 1, true, 0) : false;
}

// --- queries --------------------------------------------------------------------------

KvReportCtrlItem* KvReportCtrlData::GetNextSelectedItem(KvReportCtrlItem* item, bool forced)
{
    for (item = GetNextItem(item, forced, true, 0); item; item = GetNextItem(item, forced, true, 0))
    {
        if (item->IsSelected())
            return item;
    }
    return nullptr;
}

KvReportCtrlItem* KvReportCtrlData::GetSelectedItem(bool onlySingle)
{
    KvReportCtrlItem* item = GetNextSelectedItem(nullptr, false);
    if (item && onlySingle && GetNextSelectedItem(item, false))
        return nullptr;
    return item;
}

int KvReportCtrlData::GetSelectedIndex(bool onlySingle)
{
    KvReportCtrlItem* item = GetSelectedItem(onlySingle);
    return item ? GetItemIndex(item) : -1;
}

void KvReportCtrlData::GetSelectedItems(KvReportItemArray& items)
{
    items.RemoveAll(false);
    for (KvReportCtrlItem* item = GetNextSelectedItem(nullptr, true); item; item = GetNextSelectedItem(item, true))
        items.Add(item);
}

int KvReportCtrlData::GetSelectedCount(bool orSelectable)
{
    int count = 0;
    for (KvReportCtrlItem* item = GetNextSelectedItem(nullptr, true); item; item = GetNextSelectedItem(item, true))
        ++count;
    if (count == 0 && orSelectable)
        return m_itemCount - m_unselectableCount;
    return count;
}

bool KvReportCtrlData::IsOnlySelected(KvReportCtrlItem* item)
{
    return item && item->IsSelected() && IsInTree(item) && GetSelectedCount(false) == 1;
}

bool KvReportCtrlData::HasSelection(KvReportCtrlItem* item, bool recursive) const
{
    if (!item)
        return false;
    if (item->IsSelected())
        return true;
    if (!recursive || !item->GetChildArray())
        return false;
    for (KvReportCtrlItem* walk = item->GetChildArray()->GetAt(0); walk;)
    {
        if (walk->IsSelected())
            return true;
        if (walk->GetChildArray())
        {
            walk = walk->GetChildArray()->GetAt(0);
            continue;
        }
        while (walk && walk != item && !walk->m_nextSibling)
            walk = walk->m_parent;
        walk = walk && walk != item ? walk->m_nextSibling : nullptr;
    }
    return false;
}

void KvReportCtrlData::PruneItemArray(KvReportItemArray& items) const
{
    for (int i = items.GetCount() - 1; i >= 0; --i)
    {
        if (!IsInTree(items.GetAt(i)))
            items.RemoveAt(i);
    }
}

// --- check boxes ----------------------------------------------------------------------

int KvReportCtrlData::GetCheckState(KvReportCtrlItem* item, bool* propagate)
{
    if (propagate)
        *propagate = GetPropagateChecks();
    return item ? item->GetCheckBits() : 0;
}

bool KvReportCtrlData::SetCheckState(KvReportCtrlItem* item, int state)
{
    if (!item)
        return false;
    if (GetPropagateChecks() && item->GetChildArray())
    {
        for (int i = 0; item->GetChildArray() && i < item->GetChildArray()->GetCount(); ++i)
            SetCheckState(item->GetChildArray()->GetAt(i), state);
    }
    else
    {
        item->SetCheckBits(state & 3);
    }
    return true;
}

bool KvReportCtrlData::SetCheck(KvReportCtrlItem* item, int state)
{
    if (!item || !SetCheckState(item, state))
        return false;
    MarkChanged(KvReportChangeFlags::ContentChanged);
    if (GetSelectOnCheck())
        SelectItem(item, false, 1, true, 0);
    MarkChanged(KvReportChangeFlags::ChecksChanged);
    return true;
}

bool KvReportCtrlData::SetChildrenCheck(KvReportCtrlItem* item, int state, bool recursive)
{
    if (!item)
        item = m_root;
    if (!item)
        return false;
    MarkChanged(KvReportChangeFlags::ContentChanged);
    KvReportItemArray pending;
    for (int i = item->GetChildCount() - 1; i >= 0; --i)
        pending.Add(item->GetChild(i));
    // Children in order, each one's own children after it.
    while (!pending.IsEmpty())
    {
        KvReportCtrlItem* next = pending.GetAt(pending.GetCount() - 1);
        pending.RemoveAt(pending.GetCount() - 1);
        SetCheck(next, state);
        if (recursive)
        {
            for (int i = next->GetChildCount() - 1; i >= 0; --i)
                pending.Add(next->GetChild(i));
        }
    }
    return true;
}

bool KvReportCtrlData::CheckAll(int state)
{
    MarkChanged(KvReportChangeFlags::ContentChanged);
    KvReportItemArray items;
    CollectAllItems(items);
    for (int i = 0; i < items.GetCount(); ++i)
        SetCheck(items.GetAt(i), state);
    return true;
}

bool KvReportCtrlData::ToggleCheck(KvReportCtrlItem* item)
{
    if (!item)
        return false;
    const int state = GetCheckState(item, nullptr);
    if (state == KvReportCheckState::Fixed)
        return false;
    return SetCheck(item, state == KvReportCheckState::Checked ? KvReportCheckState::Unchecked
                                                               : KvReportCheckState::Checked);
}

void KvReportCtrlData::UpdateCheckStates()
{
    MarkChanged(KvReportChangeFlags::ContentChanged);
    if (!m_root)
        return;
    // Post order without recursion: each frame gathers its children's
    // common state (-1 none yet, -2 they differ).
    struct Frame
    {
        KvReportCtrlItem* item;
        int next;
        int common;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{m_root, 0, -1});
    while (!stack.empty())
    {
        Frame& top = stack.back();
        if (top.item->GetChildArray() && top.next < top.item->GetChildArray()->GetCount())
        {
            KvReportCtrlItem* child = top.item->GetChildArray()->GetAt(top.next++);
            stack.push_back(Frame{child, 0, -1});
            continue;
        }
        const Frame done = top;
        stack.pop_back();
        if (stack.empty())
            break;  // the root keeps no state
        bool propagate = false;
        int state = GetCheckState(done.item, &propagate);
        if (propagate && done.common != -1)
        {
            state = done.common == -2 ? int(KvReportCheckState::Mixed) : done.common;
            done.item->SetCheckBits(state);
        }
        Frame& parent = stack.back();
        if (parent.common == -1)
            parent.common = state;
        else if (parent.common != state)
            parent.common = -2;
    }
}
