// Item rectangles and coordinate conversions, what is in view, display
// indexes, hit testing, and the grid and selection queries built on them.
#include "ui/report/KvReportCtrlLayout.h"

#include "ui/window/KvWnd.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// The index of the last child whose key is at most limit, in steps of a
// quarter of the count, then a sixteenth and so on down to 1; the keys
// grow with the index. key (child, &value) answers false for a child to
// pass over. -1 when no keyed child qualifies.
template <class Key>
int FindLastAtMost(const KvReportItemArray& children, int limit, Key key)
{
    // With 20 children whose bottoms are 10, 20 and so on to 200 and a limit of 75, the step of 5
    // accepts index 4 (50) and stops at index 9 (100). Steps of 1 then accept 5 and 6 and stop at
    // 7 (80), so the answer is 6.
    const int count = children.GetCount();
    int lo = 0;     // the keyed children before lo are at most limit
    int best = -1;  // the last of them
    for (int step = std::max(1, count / 4);; step = std::max(1, step / 4))
    {
        // A tail shorter than the step is left to the smaller steps; the last step of 1 reaches
        // every child. An empty array goes straight to -1.
        while (lo + step <= count)
        {
            // The last keyed child of the step decides for the whole step.
            int probe = lo + step - 1, value = 0;
            while (probe >= lo && !key(children.GetAt(probe), &value))
                --probe;
            if (probe >= lo && value > limit)
                break;
            // A step without any keyed child is passed over as a whole: lo moves on but best keeps
            // the last child that had a key.
            if (probe >= lo)
                best = probe;
            lo += step;
        }
        if (step == 1)
            return best;
    }
}

// Content coordinates, so the limit passed with this key has to be a scroll position and not a
// window coordinate.
bool BottomKey(KvReportCtrlItem* item, int* value)
{
    *value = item->rect.bottom;
    return true;
}

// Children without a display number are passed over, as they cannot tell the search which side of
// the limit they are on.
bool OrderKey(KvReportCtrlItem* item, int* value)
{
    if (item->HasFlag(KvReportItemFlags::Unselectable) || item->order < 0)
        return false;
    *value = item->order;
    return true;
}

}  // namespace

// --- rectangles and conversions ---------------------------------------------------------------

KvRect KvReportCtrlLayout::GetItemArea(bool layoutFirst)
{
    if (layoutFirst)
        RecalcLayout(false);
    return m_itemArea;
}

// The result is relative to the content, the view or the window, depending on scrolled and
// inWindow. A null item gives an empty rectangle, and an item with an empty rectangle is neither
// moved nor widened.
KvRect KvReportCtrlLayout::GetItemRect(KvReportCtrlItem* item, bool scrolled, bool inWindow, bool extendToNext)
{
    if (!item)
        return KvRect();
    RecalcLayout(false);
    KvRect rect = item->rect;
    if (!rect.IsEmpty())
    {
        rect = ContentToWindowRect(rect, scrolled, inWindow);
        if (m_fullWidthRows && m_contentWidth > 0 && rect.Width() < m_contentWidth)
            rect.right = rect.left + m_contentWidth;
    }
    // Stretches the item down to the top of the next item in view, or to the lower edge of the
    // view if there is none. The inner call passes false, so the next item is not stretched in
    // turn.
    if (extendToNext)
    {
        if (KvReportCtrlItem* next = GetNextItemInView(item))
            rect.bottom = GetItemRect(next, scrolled, inWindow, false).top;
        else
            rect.bottom = ContentToWindowY(GetScrollY() + m_itemArea.Height(), scrolled, inWindow);
    }
    return rect;
}

// The two shifts are independent. With a scroll of 440 and the item area at 20, a content top of
// 500 becomes 60 with scrolled alone and 80 with both.
KvRect KvReportCtrlLayout::ContentToWindowRect(const KvRect& rect, bool scrolled, bool inWindow)
{
    RecalcLayout(false);
    KvRect r = rect;
    if (scrolled)
        r.Translate(-GetScrollX(), -GetScrollY());
    if (inWindow)
        r.Translate(m_itemArea.left, m_itemArea.top);
    return r;
}

// Undoes ContentToWindowRect when called with the same two flags, as long as the scroll position
// has not changed in between.
KvRect KvReportCtrlLayout::WindowToContentRect(const KvRect& rect, bool scrolled, bool inWindow)
{
    RecalcLayout(false);
    KvRect r = rect;
    if (inWindow)
        r.Translate(-m_itemArea.left, -m_itemArea.top);
    if (scrolled)
        r.Translate(GetScrollX(), GetScrollY());
    return r;
}

// Goes through window coordinates, so it needs the owner window; without one the result is an
// empty rectangle.
KvRect KvReportCtrlLayout::ContentToScreenRect(const KvRect& rect)
{
    KvWnd* owner = GetOwnerWindow();
    if (!owner)
        return KvRect();
    KvRect r = ContentToWindowRect(rect, true, true);
    owner->ClientToScreen(&r);
    return r;
}

int KvReportCtrlLayout::ContentToWindowY(int y, bool scrolled, bool inWindow)
{
    RecalcLayout(false);
    if (scrolled)
        y -= GetScrollY();
    if (inWindow)
        y += m_itemArea.top;
    return y;
}

// --- what is in view -------------------------------------------------------------------------------

int KvReportCtrlLayout::GetItemVisibility(KvReportCtrlItem* item)
{
    // The rectangle is relative to the top of the item area, so the view runs from 0 to its
    // height. Only the vertical position counts: an item scrolled out sideways is still in view.
    // An item that merely touches an edge is out.
    const KvRect rect = GetItemRect(item, true, false, false);
    if (rect.IsEmpty())
        return VisibilityNone;
    if (rect.bottom <= 0)
        return VisibilityAbove;
    if (rect.top >= m_itemArea.Height())
        return VisibilityBelow;
    return VisibilityInView;
}

// A false flag makes that side count as in view, which lets a caller test for one direction only.
// An item without a rectangle fails whatever the flags are.
bool KvReportCtrlLayout::IsItemInView(KvReportCtrlItem* item, bool aboveFails, bool belowFails)
{
    switch (GetItemVisibility(item))
    {
    case VisibilityNone:
        return false;
    case VisibilityAbove:
        return !aboveFails;
    case VisibilityBelow:
        return !belowFails;
    default:
        return true;
    }
}

// The index must be valid. With rows 0, 0, 1, 1, 1 and index 4 the item at index 2 is returned.
// Row -1 does not form a row, so such an item is returned as it is.
KvReportCtrlItem* KvReportCtrlLayout::FirstInRow(const KvReportItemArray& siblings, int index)
{
    const int row = siblings.GetAt(index)->row;
    while (index > 0 && row != -1 && siblings.GetAt(index - 1)->row == row)
        --index;
    return siblings.GetAt(index);
}

// Called with an item that ends above the view. Finds the next item in tree order that ends below
// the top edge, searching each array of children in steps instead of walking every item. Null when
// the tree ends first.
KvReportCtrlItem* KvReportCtrlLayout::SkipAbove(KvReportCtrlItem* item, int top)
{
    for (;;)
    {
        const KvReportItemArray* children = item->GetChildArray();
        if (children && children->GetCount() > 0 && item->IsExpandedFlag())
        {
            // Siblings before the row of the last child that ends above the
            // view end above it with everything below them; the others of
            // that row are walked one by one (one of them may be expanded).
            const int last = FindLastAtMost(*children, top, BottomKey);
            // Even the first child ends below the top edge, so nothing can be skipped here.
            if (last < 0)
                return children->GetAt(0);
            item = FirstInRow(*children, last);
            if (item->rect.bottom > top)
                return item;
            continue;
        }
        // A collapsed item or a leaf has nothing below it to skip, so the walk moves on by one
        // item.
        KvReportCtrlItem* next = GetNextItem(item, false, true, 0);
        if (!next || next->rect.bottom > top)
            return next;
        item = next;
    }
}

// A null item starts from the top of the view. The visibility of each candidate decides how the
// search goes on: by one item, by a jump over what lies above, or by a move to a neighbouring
// tile. Null ends a walk.
KvReportCtrlItem* KvReportCtrlLayout::GetNextItemInView(KvReportCtrlItem* item)
{
    RecalcLayout(false);
    if (m_itemArea.IsEmpty())
        return nullptr;
    const int top = GetScrollY();
    KvReportCtrlItem* candidate = nullptr;
    if (item)
    {
        candidate = GetNextItem(item, false, true, 0);
    }
    else
    {
        // The top-level row near the top of the view.
        const KvReportItemArray* topLevel = GetRoot()->GetChildArray();
        if (!topLevel || topLevel->GetCount() == 0)
            return nullptr;
        // The last top-level item that ends above the view can still have children inside it, so
        // the search starts with the first item of its row and not with the one after it.
        const int last = FindLastAtMost(*topLevel, top, BottomKey);
        candidate = last < 0 ? topLevel->GetAt(0) : FirstInRow(*topLevel, last);
    }
    while (candidate)
    {
        switch (GetItemVisibility(candidate))
        {
        case VisibilityInView:
            return candidate;
        case VisibilityNone:
            candidate = GetNextItem(candidate, false, true, 0);
            break;
        case VisibilityAbove:
            candidate = SkipAbove(candidate, top);
            break;
        default:
        {
            // Below the view: only the other tiles of an ancestor's row
            // can still come into it.
            KvReportCtrlItem* sibling = nullptr;
            // Tiles of one row lie side by side, so the subtree of the next tile may start higher
            // than the candidate. The nearest ancestor with a further sibling in its row is used;
            // if that is below the view too, the null candidate ends the loop.
            for (KvReportCtrlItem* p = candidate->GetParent(); p && !IsRoot(p) && !sibling; p = p->GetParent())
                sibling = GetNextSiblingInRow(p);
            candidate = sibling && GetItemVisibility(sibling) != VisibilityBelow ? sibling : nullptr;
            break;
        }
        }
    }
    return nullptr;
}

// With no item in view the index is -1, as GetItemIndex gives for null.
int KvReportCtrlLayout::GetTopIndex()
{
    return GetItemIndex(GetFirstItemInView());
}

// With nothing in view the count is 0, the first row INT_MAX and the last row 0, so check the
// count before using the rows.
void KvReportCtrlLayout::GetVisibleRows(int* count, int* firstRow, int* lastRow)
{
    int n = 0, first = INT_MAX, last = 0;
    for (KvReportCtrlItem* item = GetFirstItemInView(); item; item = GetNextItemInView(item))
    {
        ++n;
        // Such an item is counted, but its own row is left out of the range; its children supply
        // theirs when the walk reaches them.
        if (item->SpansChildren() && item->GetChildCount() > 0)
            continue;
        first = std::min(first, item->row);
        last = std::max(last, item->row);
    }
    if (count)
        *count = n;
    if (firstRow)
        *firstRow = first;
    if (lastRow)
        *lastRow = last;
}

int KvReportCtrlLayout::GetRowsPerPage()
{
    int count = 0, first = 0, last = 0;
    GetVisibleRows(&count, &first, &last);
    // The difference of the row numbers: rows 3 to 8 give 5. An empty view gives a large negative
    // difference, which the max turns into 1.
    return std::max(1, last - first);
}

bool KvReportCtrlLayout::GetGridMetrics(int* columns, int* rows, int* firstIndex, int* lastIndex)
{
    // All outputs are cleared first, so a caller that gets false still reads zeros. Each pointer
    // may be null.
    int* outs[] = {columns, rows, firstIndex, lastIndex};
    for (int* p : outs)
    {
        if (p)
            *p = 0;
    }
    if (GetItemCount() - GetUnselectableCount() <= 0)
        return false;
    int minRow = INT_MAX, maxRow = INT_MIN, minColumn = INT_MAX, maxColumn = INT_MIN;
    KvReportCtrlItem* firstSelectable = nullptr;
    KvReportCtrlItem* lastSelectable = nullptr;
    for (KvReportCtrlItem* item = GetFirstItemInView(); item; item = GetNextItemInView(item))
    {
        minRow = std::min(minRow, item->row);
        maxRow = std::max(maxRow, item->row);
        minColumn = std::min(minColumn, item->column);
        maxColumn = std::max(maxColumn, item->column);
        // Unselectable items widen the row and column range above but are not used as the first or
        // last index.
        if (!item->HasFlag(KvReportItemFlags::Unselectable))
        {
            if (!firstSelectable)
                firstSelectable = item;
            lastSelectable = item;
        }
    }
    // minRow keeps its start value if the walk found nothing. The method then still returns true,
    // with one column, one row and both indexes -1.
    const bool any = minRow != INT_MAX;
    if (columns)
        *columns = any ? std::max(1, maxColumn - minColumn) : 1;
    if (rows)
        *rows = any ? std::max(1, maxRow - minRow) : 1;
    if (firstIndex)
        *firstIndex = GetItemIndex(firstSelectable);
    if (lastIndex)
        *lastIndex = GetItemIndex(lastSelectable);
    return true;
}

// --- display indexes ------------------------------------------------------------------------------

KvReportCtrlItem* KvReportCtrlLayout::GetItemByIndex(int index)
{
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    // The numbers that FindByOrder compares are read from the items, so the layout has to be up to
    // date first.
    RecalcLayout(false);
    return FindByOrder(GetRoot(), index);
}

// Searches one array of children per level and goes down into the subtree that can hold the
// number. With children numbered 0, 5 and 9, index 7 is looked for below the child numbered 5.
KvReportCtrlItem* KvReportCtrlLayout::FindByOrder(KvReportCtrlItem* parent, int index)
{
    const KvReportItemArray* children = parent->GetChildArray();
    if (!children)
        return nullptr;
    // The last selectable child numbered at most index: it is the item, or
    // the item lies in its subtree, or in that of a header row after it
    // (header rows have no number, but their children do).
    const int at = FindLastAtMost(*children, index, OrderKey);
    if (at >= 0)
    {
        KvReportCtrlItem* child = children->GetAt(at);
        if (child->order == index)
            return child;
        if (KvReportCtrlItem* found = FindByOrder(child, index))
            return found;
    }
    // When no child qualified, at is -1 and this starts with the first child, so leading header
    // rows are searched as well.
    for (int i = at + 1; i < children->GetCount(); ++i)
    {
        KvReportCtrlItem* child = children->GetAt(i);
        if (!child->HasFlag(KvReportItemFlags::Unselectable))
            break;  // numbered above index
        if (KvReportCtrlItem* found = FindByOrder(child, index))
            return found;
    }
    return nullptr;
}

int KvReportCtrlLayout::GetItemIndex(KvReportCtrlItem* item)
{
    if (!item)
        return -1;
    RecalcLayout(false);
    return item->order;
}

// --- hit testing ---------------------------------------------------------------------------------

KvReportCtrlItem* KvReportCtrlLayout::GetItemAtPoint(const KvPoint& point, int* column, bool anyItem)
{
    if (column)
        *column = 0;
    // The layout must be current before the item area is compared with the point and before the
    // items are tested.
    RecalcLayout(false);
    const bool inArea = m_itemArea.Contains(point);
    if (!inArea && !anyItem)
        return nullptr;
    KvReportCtrlItem* best = nullptr;
    int bestLevel = -1;
    // Answers true when the walk can stop. A hit on an item that spans its children is only
    // remembered, because a child at a deeper level may be hit later and then replaces it. At the
    // same level the earlier hit stays.
    auto test = [&](KvReportCtrlItem* item) {
        if (!item->HitTest(point))
            return false;
        const int level = GetLevel(item);
        if (best && level <= bestLevel)
            return false;
        best = item;
        bestLevel = level;
        return !item->SpansChildren();
    };
    if (inArea)
    {
        for (KvReportCtrlItem* item = GetFirstItemInView(); item; item = GetNextItemInView(item))
        {
            if (test(item))
                return item;
        }
    }
    else
    {
        // A point outside the item area cannot be found among the items in view, so the walk
        // covers the items beyond it too.
        for (KvReportCtrlItem* item = GetNextItem(nullptr, true, true, 0); item; item = GetNextItem(item, true, true, 0))
        {
            if (test(item))
                return item;
        }
    }
    return best;
}

// --- measuring, moving and selecting -------------------------------------------------------------------

int KvReportCtrlLayout::GetWidthPercentile(int samples, double fraction)
{
    // Takes about the wanted number of samples, evenly spread. With 100 items and 20 samples the
    // step is 5, so every sixth item is measured, which gives 17 values. The max keeps 0 samples
    // from dividing by zero.
    RecalcLayout(false);
    const int step = GetItemCount() / std::max(1, samples);
    std::vector<int> values;
    int i = 0;
    for (KvReportCtrlItem* item = GetNextItem(nullptr, true, true, 0); item;
         item = GetNextItem(item, true, true, 0), ++i)
    {
        // The left edge is added, so the value is where the item would have to end, with its
        // indent included.
        if (i % (step + 1) == 0)
            values.push_back(item->rect.left + item->GetIdealWidth(true, false));
    }
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double at = double(values.size()) * fraction;
    // With 17 values a fraction of 0.9 gives index 15; a fraction of 1 would give 17 and is held
    // to 16. Zero or negative positions are caught before the conversion to an unsigned type.
    const size_t index = at > 0 ? std::min(values.size() - 1, size_t(at)) : 0;
    return values[index];
}

// Walks item by item and counts an item when it is in another row but in the same column as the
// last one counted. From column 1 of a grid with three columns, an offset of 2 passes six items
// and ends two rows further on.
KvReportCtrlItem* KvReportCtrlLayout::GetItemInRowOffset(KvReportCtrlItem* item, int rows, bool unfiltered, int mode)
{
    if (!item || rows == 0)
        return nullptr;
    RecalcLayout(false);
    const int wanted = rows > 0 ? rows : -rows;
    const int direction = rows > 0 ? 1 : -1;
    KvReportCtrlItem* counted = item;
    int count = 0;
    for (KvReportCtrlItem* at = item;;)
    {
        at = GetItemByOffset(at, direction, false, unfiltered, false, mode);
        // The items ran out: the furthest one counted is returned, or the starting item itself if
        // no other row had its column.
        if (!at)
            return counted;
        if (at->row != counted->row && at->column == counted->column)
        {
            counted = at;
            if (++count == wanted)
                return at;
        }
    }
}

bool KvReportCtrlLayout::SelectInRect(int left, int top, int right, int bottom, bool add, int state)
{
    RecalcLayout(false);
    // The corners may come in any order, as when a rectangle is dragged up or to the left. They
    // are content coordinates, since they are compared with item->rect.
    const KvRect area(std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom));
    KvReportItemArray items;
    KvRect common;
    for (KvReportCtrlItem* item = GetNextItem(nullptr, false, true, 0); item; item = GetNextItem(item, false, true, 0))
    {
        if (common.Intersect(item->rect, area))
            items.Add(item);
    }
    // The items are collected before the selection changes, so the walk does not run over a tree
    // that is being modified. An empty list is passed on as well.
    return SetSelection(items, add, state, false, 0);
}
