// The item tree: navigation, linking, moving and deleting.
#include "ui/report/KvReportCtrlData.h"

#include "core/CStringHelper.h"

#include <algorithm>
#include <climits>

// --- navigation -----------------------------------------------------------------------

KvReportCtrlItem* KvReportCtrlData::GetFirstItem() const
{
    return m_root ? m_root->GetChild(0) : nullptr;
}

KvReportCtrlItem* KvReportCtrlData::GetLastTopLevelItem() const
{
    return GetLastChild(nullptr);
}

KvReportCtrlItem* KvReportCtrlData::GetLastItem(bool forced) const
{
    KvReportCtrlItem* item = GetLastTopLevelItem();
    while (item && item->GetChildArray() && (forced || item->IsExpandedFlag()))
        item = item->GetChildArray()->GetAt(item->GetChildArray()->GetCount() - 1);
    return item;
}

KvReportCtrlItem* KvReportCtrlData::GetNextItem(KvReportCtrlItem* item, bool forced, bool unfiltered, int mode)
{
    for (;;)
    {
        if (!item)
        {
            item = GetFirstItem();
        }
        else if (item->GetChildArray() && (forced || item->IsExpandedFlag()))
        {
            item = item->GetChildArray()->GetAt(0);
        }
        else
        {
            while (item && item != m_root && !item->m_nextSibling)
                item = item->m_parent;
            item = item && item != m_root ? item->m_nextSibling : nullptr;
        }
        if (!item || unfiltered || IsNavigable(item, mode))
            return item;
    }
}

KvReportCtrlItem* KvReportCtrlData::GetPreviousItem(KvReportCtrlItem* item, bool forced, bool unfiltered, int mode)
{
    for (;;)
    {
        if (!item)
        {
            item = GetLastItem(forced);
        }
        else if (item == m_root)
        {
            item = nullptr;
        }
        else if (item->m_prevSibling)
        {
            item = item->m_prevSibling;
            while (item->GetChildArray() && (forced || item->IsExpandedFlag()))
                item = item->GetChildArray()->GetAt(item->GetChildArray()->GetCount() - 1);
        }
        else
        {
            item = item->m_parent;
        }
        if (!item || unfiltered || IsNavigable(item, mode))
            return item;
    }
}

KvReportCtrlItem* KvReportCtrlData::GetItemByOffset(KvReportCtrlItem* item, int delta, bool forced, bool unfiltered,
                                                    bool stopAtEnd, int mode)
{
    if (!item || delta == 0)
        return nullptr;
    KvReportCtrlItem* reached = item;
    const int steps = delta > 0 ? delta : -delta;
    for (int i = 0; i < steps; ++i)
    {
        KvReportCtrlItem* next = delta > 0 ? GetNextItem(reached, forced, unfiltered, mode)
                                           : GetPreviousItem(reached, forced, unfiltered, mode);
        if (!next || next == m_root)
            return stopAtEnd ? reached : nullptr;
        reached = next;
    }
    return reached;
}

KvReportCtrlItem* KvReportCtrlData::GetNextNavigableItem(KvReportCtrlItem* item, bool includeStart)
{
    RecalcLayout(false);
    if (!item)
    {
        item = GetFirstItem();
        includeStart = true;
    }
    if (item && !includeStart)
        item = GetNextItem(item, true, true, 0);
    for (; item; item = GetNextItem(item, true, true, 0))
    {
        if (KvReportCtrlData::IsNavigable(item, 0))
            return item;
    }
    return nullptr;
}

KvReportCtrlItem* KvReportCtrlData::GetNextSibling(KvReportCtrlItem* item) const
{
    return item ? item->m_nextSibling : nullptr;
}

KvReportCtrlItem* KvReportCtrlData::GetPrevSibling(KvReportCtrlItem* item) const
{
    return item ? item->m_prevSibling : nullptr;
}

KvReportCtrlItem* KvReportCtrlData::GetNextSiblingInRow(KvReportCtrlItem* item) const
{
    if (!item || item->row == -1 || !item->m_nextSibling || item->m_nextSibling->row != item->row)
        return nullptr;
    return item->m_nextSibling;
}

KvReportCtrlItem* KvReportCtrlData::GetChild(KvReportCtrlItem* parent, int index) const
{
    if (!parent)
        parent = m_root;
    return parent ? parent->GetChild(index) : nullptr;
}

KvReportCtrlItem* KvReportCtrlData::GetLastChild(KvReportCtrlItem* parent) const
{
    if (!parent)
        parent = m_root;
    if (!parent || !parent->GetChildArray())
        return nullptr;
    return parent->GetChildArray()->GetAt(parent->GetChildArray()->GetCount() - 1);
}

int KvReportCtrlData::GetChildCount(KvReportCtrlItem* parent) const
{
    if (!parent)
        parent = m_root;
    return parent ? parent->GetChildCount() : 0;
}

KvReportCtrlItem* KvReportCtrlData::GetAncestor(KvReportCtrlItem* item, int levels) const
{
    for (int i = 0; item && i < levels; ++i)
        item = item->m_parent;
    return item;
}

int KvReportCtrlData::GetSiblingIndex(KvReportCtrlItem* item) const
{
    if (!item || !item->m_parent || !item->m_parent->GetChildArray())
        return -1;
    const KvReportItemArray* children = item->m_parent->GetChildArray();
    KvReportCtrlItem* const* first = children->GetData();
    KvReportCtrlItem* const* last = first + children->GetCount();
    // From the place last found on, then from the front: rows deleted or
    // moved one after another in order are found at once.
    KvReportCtrlItem* const* hint = first + std::min(std::max(m_siblingIndexHint, 0), children->GetCount());
    KvReportCtrlItem* const* at = std::find(hint, last, item);
    if (at == last)
    {
        at = std::find(first, hint, item);
        if (at == hint)
            return -1;
    }
    m_siblingIndexHint = int(at - first);
    return m_siblingIndexHint;
}

int KvReportCtrlData::GetLevel(const KvReportCtrlItem* item) const
{
    if (!item || item == m_root)
        return -1;
    int level = 0;
    for (const KvReportCtrlItem* p = item->m_parent; p != m_root; p = p->m_parent)
    {
        if (!p)
            return -1;
        ++level;
    }
    return level;
}

bool KvReportCtrlData::IsTopLevel(const KvReportCtrlItem* item) const
{
    return item && item != m_root && item->m_parent == m_root;
}

bool KvReportCtrlData::IsChildOf(const KvReportCtrlItem* item, const KvReportCtrlItem* parent, bool recursive) const
{
    if (!parent)
        parent = m_root;
    if (!item || !parent || item == parent)
        return false;
    for (const KvReportCtrlItem* p = item->m_parent; p; p = p->m_parent)
    {
        if (p == parent)
            return true;
        if (!recursive)
            break;
    }
    return false;
}

bool KvReportCtrlData::IsExpanded(const KvReportCtrlItem* item, bool withAncestors) const
{
    if (!item)
        return false;
    if (!withAncestors)
        return item->IsExpandedFlag();
    for (; item; item = item->m_parent)
    {
        if (!item->IsExpandedFlag())
            return false;
        if (item == m_root)
            return true;
    }
    return false;
}

bool KvReportCtrlData::IsInTree(const KvReportCtrlItem* item) const
{
    return item && m_liveItems.Contains(const_cast<KvReportCtrlItem*>(item));
}

bool KvReportCtrlData::IsItemValid(KvReportCtrlItem*& item) const
{
    if (IsInTree(item))
        return true;
    item = nullptr;
    return false;
}

// --- linking --------------------------------------------------------------------------

void KvReportCtrlData::RelinkChildren(KvReportCtrlItem* parent, int first, int last)
{
    KvReportItemArray* children = parent->GetChildArray();
    if (!children)
        return;
    const int count = children->GetCount();
    if (first < 0)
        first = 0;
    if (last >= count)
        last = count - 1;
    for (int i = first; i <= last; ++i)
    {
        KvReportCtrlItem* child = children->GetAt(i);
        child->m_prevSibling = i > 0 ? children->GetAt(i - 1) : nullptr;
        child->m_nextSibling = i + 1 < count ? children->GetAt(i + 1) : nullptr;
    }
    // The neighbours just outside the range point into it.
    if (first > 0)
        children->GetAt(first - 1)->m_nextSibling = children->GetAt(first);
    if (last + 1 < count && last >= 0)
        children->GetAt(last + 1)->m_prevSibling = children->GetAt(last);
}

void KvReportCtrlData::InsertChildAt(KvReportCtrlItem* parent, KvReportCtrlItem* item, int index)
{
    KvReportItemArray* children = parent->GetChildren(true, 0);
    if (index < 0 || index > children->GetCount())
        index = children->GetCount();
    if (index == children->GetCount())
        children->Add(item);
    else
        children->InsertAt(index, item);
    item->m_parent = parent;
    RelinkChildren(parent, index, index);
}

void KvReportCtrlData::CountSubtreeIn(KvReportCtrlItem* item)
{
    // Iterative: the subtree may be deep.
    KvReportItemArray pending;
    pending.Add(item);
    while (!pending.IsEmpty())
    {
        KvReportCtrlItem* next = pending.GetAt(pending.GetCount() - 1);
        pending.RemoveAt(pending.GetCount() - 1);
        if (m_liveItems.Add(next))
        {
            ++m_itemCount;
            next->m_countedUnselectable = next->HasFlag(KvReportItemFlags::Unselectable);
            if (next->m_countedUnselectable)
                ++m_unselectableCount;
        }
        if (next->GetChildArray())
        {
            for (int i = 0; i < next->GetChildArray()->GetCount(); ++i)
                pending.Add(next->GetChildArray()->GetAt(i));
        }
    }
}

KvReportCtrlItem* KvReportCtrlData::InsertItem(KvReportCtrlItem* parent, const wchar_t* text, int image,
                                               intptr_t itemData, intptr_t position)
{
    KvReportCtrlItem* item = CreateItem(parent ? parent : m_root);
    if (!item)
        return nullptr;
    if (text && *text)
        item->SetText(text, 0);
    item->SetImage(image);
    item->SetItemData(itemData);
    return LinkItem(item, parent, position, true);
}

KvReportCtrlItem* KvReportCtrlData::LinkItem(KvReportCtrlItem* item, KvReportCtrlItem* parent, intptr_t position,
                                             bool deleteIfNoParent)
{
    if (!item)
        return nullptr;
    if (!m_root)
    {
        if (deleteIfNoParent)
            item->Delete();
        return nullptr;
    }
    if (!parent)
        parent = m_root;
    // Linking twice, or into its own subtree, would break the tree.
    if (item->m_parent || item == m_root || item == parent || IsChildOf(parent, item, true))
        return nullptr;
    MarkChanged(KvReportChangeFlags::ContentChanged);
    KvReportItemArray* children = parent->GetChildren(true, 0);
    int index = children->GetCount();
    if (position == InsertFirst)
    {
        index = 0;
    }
    else if (position == InsertSorted)
    {
        KvString own, other;
        item->GetText(own, 0);
        CStringHelper* helper = Helper();
        for (int i = 0; i < children->GetCount(); ++i)
        {
            children->GetAt(i)->GetText(other, 0);
            if (helper->Compare(other, own, 1, true, -1) > 0)
            {
                index = i;
                break;
            }
        }
    }
    else if (position != InsertLast && position != InsertLastToo)
    {
        const KvReportCtrlItem* sibling = reinterpret_cast<const KvReportCtrlItem*>(position);
        // A sibling that is not a child of parent means the end; the
        // address is not followed unless it is one of the children.
        for (int i = children->GetCount() - 1; i >= 0; --i)
        {
            if (children->GetAt(i) == sibling)
            {
                index = i + 1;
                break;
            }
        }
    }
    InsertChildAt(parent, item, index);
    MarkChanged(KvReportChangeFlags::ItemsAdded);
    if (parent == m_root || IsInTree(parent))
        CountSubtreeIn(item);
    return item;
}

bool KvReportCtrlData::AppendItems(const KvReportItemArray& items, KvReportCtrlItem* parent)
{
    if (items.IsEmpty() || !m_root)
        return false;
    if (!parent)
        parent = m_root;
    MarkChanged(KvReportChangeFlags::ContentChanged);
    KvReportItemArray* children = parent->GetChildren(true, 0);
    children->Reserve(children->GetCount() + items.GetCount());
    const bool inTree = parent == m_root || IsInTree(parent);
    const int first = children->GetCount();
    for (int i = 0; i < items.GetCount(); ++i)
    {
        KvReportCtrlItem* item = items.GetAt(i);
        if (!item || item->m_parent || item == m_root || item == parent || IsChildOf(parent, item, true))
            continue;
        children->Add(item);
        item->m_parent = parent;
        if (inTree)
            CountSubtreeIn(item);
    }
    if (children->IsEmpty())
    {
        delete children;
        parent->m_children = nullptr;
    }
    else if (children->GetCount() > first)
    {
        RelinkChildren(parent, first, children->GetCount() - 1);
    }
    MarkChanged(KvReportChangeFlags::ItemsAdded);
    return true;
}

// --- moving -----------------------------------------------------------------------------

bool KvReportCtrlData::MoveItem(KvReportCtrlItem* item, int index, bool ensureVisible)
{
    if (!item || !item->m_parent || !item->m_parent->GetChildArray())
        return false;
    KvReportCtrlItem* parent = item->m_parent;
    KvReportItemArray* children = parent->GetChildArray();
    const int count = children->GetCount();
    if (count < 2)
        return false;
    if (index < 0)
        index = 0;
    if (index > count - 1)
        index = count - 1;
    const int current = GetSiblingIndex(item);
    if (current < 0 || current == index)
        return false;
    MarkChanged(KvReportChangeFlags::ContentChanged);
    children->RemoveAt(current);
    children->InsertAt(index, item);
    RelinkChildren(parent, std::min(current, index), std::max(current, index));
    MarkChanged(KvReportChangeFlags::OrderChanged);
    if (ensureVisible)
        EnsureVisible(item, false, 0, 1);
    return true;
}

bool KvReportCtrlData::MoveItemBy(KvReportCtrlItem* item, int delta, bool ensureVisible)
{
    const int current = GetSiblingIndex(item);
    if (current < 0)
        return false;
    // Held to the int range before MoveItem holds it to the children.
    const long long wanted = (long long)current + delta;
    return MoveItem(item, wanted < 0 ? 0 : (wanted > INT_MAX ? INT_MAX : int(wanted)), ensureVisible);
}

// --- deleting -----------------------------------------------------------------------------

bool KvReportCtrlData::DeleteItem(KvReportCtrlItem*& item)
{
    // The row spans a few cache lines, each read at a different step below:
    // fetched together they cost one wait, not one each (a prefetch of a
    // deleted row's address is harmless).
    for (size_t offset = 0; offset < kStoredItemPrefetch; offset += 64)
        __builtin_prefetch(reinterpret_cast<const char*>(item) + offset, 1);
    if (!IsItemValid(item))
        return false;
    KvReportCtrlItem* target = item;
    item = nullptr;
    if (target->IsSelected() && GetSelectNextAfterDelete())
    {
        KvReportCtrlItem* next = target->m_nextSibling;
        if (!next)
            next = target->m_prevSibling;
        // A lone top-level item leaves no visible item selected: its parent
        // is the invisible root, which is never selected itself.
        if (!next && target->m_parent != m_root)
            next = target->m_parent;
        SelectItem(next, false, 1, true, 0);
        if (!IsInTree(target))
        {
            // A hook deleted it meanwhile.
            MarkChanged(KvReportChangeFlags::ContentChanged);
            return true;
        }
    }
    // Its place is left empty, so that the later rows move once at the next
    // look at the array, not at every row deleted (see GetChildArray).
    KvReportCtrlItem* parent = target->m_parent;
    if (parent && parent->TakeOutChild(target, &m_deleteSlotHint))
        target->m_parent = nullptr;
    target->Delete();
    MarkChanged(KvReportChangeFlags::ItemsRemoved);
    MarkChanged(KvReportChangeFlags::ContentChanged);
    return true;
}

bool KvReportCtrlData::DeleteChildren(KvReportCtrlItem* item)
{
    if (!item)
        return false;
    if (item->GetChildArray())
    {
        item->DeleteAllChildren();
        MarkChanged(KvReportChangeFlags::ItemsRemoved);
    }
    return true;
}

bool KvReportCtrlData::DeleteAllItems()
{
    if (!m_root || !m_root->GetChildArray())
        return false;
    SetFocusItem(nullptr, false, false);
    OnFocusItemDeleted();
    OnAllItemsDeleted();
    m_deletingAll = true;
    delete m_root;
    m_root = new KvReportCtrlInternalRootItem(this);
    m_itemCount = 0;
    m_unselectableCount = 0;
    m_focusItem = m_currentItem = m_anchorItem = m_rangeEndItem = nullptr;
    ReleaseTexts();
    m_liveItems.RemoveAll();
    // Rows made but not linked yet keep their memory and their texts.
    if (m_textRecords == 0)
        m_nodePool.RemoveAll();
    if (m_storedItems == 0)
        m_itemStore.RemoveAll();
    m_textPool.RemoveAll();
    m_deletingAll = false;
    MarkChanged(KvReportChangeFlags::ItemsRemoved);
    return true;
}
