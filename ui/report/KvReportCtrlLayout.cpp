// Construction, the options, the default hooks and the layout pass: the
// client area divided into border, margins, header, scroll bars and item
// area, and every shown item placed.
#include "ui/report/KvReportCtrlLayout.h"

#include "runtime/KvClock.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvWnd.h"

#include <algorithm>
#include <vector>

// The setters and MarkChanged record what is out of date in flags, and RecalcLayout acts on them
// at the next query. LayOut then works out the areas, runs PlaceItems, and repeats with one scroll
// bar fewer while a bar proves unnecessary. PlaceItems walks the tree and starts each row through
// PlaceRow, which sizes the row's members with PlaceItem; a PlaceState carries the running
// position between them. An anchor item is measured before the geometry changes and scrolled back
// to its place at the end. While m_inLayout is set, RecalcLayout returns at once, so hooks and
// queries inside the pass cannot start a second one.
KvReportCtrlLayout::KvReportCtrlLayout() : m_lastAnimationTime(KvGetClock()->GetMonotonicMs()) {}

KvReportCtrlLayout::~KvReportCtrlLayout() = default;

// --- default hooks -------------------------------------------------------------------------

bool KvReportCtrlLayout::LayoutHeader(CLayoutHelper& layout)
{
    (void)layout;
    return true;
}

bool KvReportCtrlLayout::OnBeforeLayout()
{
    return true;
}

bool KvReportCtrlLayout::OnAfterLayout()
{
    return true;
}

bool KvReportCtrlLayout::OnLayoutItems()
{
    return true;
}

void KvReportCtrlLayout::ReservedLayoutSlot() {}

void KvReportCtrlLayout::OnScrollAnimationDone() {}

// Zero sizes keep both bars off from the start, because LayOut reserves a bar only when its size
// is above 0. Either pointer may be null.
void KvReportCtrlLayout::GetScrollbarSizes(int* verticalWidth, int* horizontalHeight)
{
    if (verticalWidth)
        *verticalWidth = 0;
    if (horizontalHeight)
        *horizontalHeight = 0;
}

bool KvReportCtrlLayout::IsVerticalScrollbarNeeded(const KvRect& itemArea)
{
    (void)itemArea;
    return false;
}

bool KvReportCtrlLayout::IsHorizontalScrollbarNeeded(const KvRect& itemArea)
{
    (void)itemArea;
    return false;
}

bool KvReportCtrlLayout::UpdateScrollbars()
{
    return true;
}

bool KvReportCtrlLayout::PositionScrollbars(const KvRect& vertical, const KvRect& horizontal, const KvRect& corner)
{
    (void)vertical;
    (void)horizontal;
    (void)corner;
    return true;
}

bool KvReportCtrlLayout::CanScrollHorizontally()
{
    return true;
}

bool KvReportCtrlLayout::CanScrollVertically()
{
    return true;
}

// PlaceItem applies the minimum only when it is above 0, so -1 turns it off.
int KvReportCtrlLayout::GetMinItemWidth()
{
    return -1;
}

// --- options ------------------------------------------------------------------------------------

void KvReportCtrlLayout::SetLayoutOption(bool needed, bool now)
{
    // This assigns the flag rather than raising it: passing false cancels a layout that was
    // pending.
    m_layoutNeeded = needed;
    if (now)
        RecalcLayout(false);
}

void KvReportCtrlLayout::SetHeaderLayoutNeeded(bool needed, bool now)
{
    m_headerLayoutNeeded = needed;
    if (now)
        RecalcLayout(false);
}

void KvReportCtrlLayout::SetItemsPerRow(int n)
{
    // Clamping before the comparison means that 0 or a negative count on a one-per-row layout is
    // no change and causes no layout.
    n = std::max(1, n);
    if (n == m_itemsPerRow)
        return;
    m_itemsPerRow = n;
    m_layoutNeeded = true;
}

void KvReportCtrlLayout::SetBorder(bool on)
{
    if (on == m_border)
        return;
    m_border = on;
    m_layoutNeeded = true;
}

void KvReportCtrlLayout::SetMargins(int left, int top, int right, int bottom)
{
    const KvRect margins(left, top, right, bottom);
    if (margins == m_margins)
        return;
    m_margins = margins;
    m_layoutNeeded = true;
}

void KvReportCtrlLayout::SetCompactIndent(bool topLevel, bool deeper)
{
    if (topLevel == m_compactIndentTop && deeper == m_compactIndentDeep)
        return;
    m_compactIndentTop = topLevel;
    m_compactIndentDeep = deeper;
    m_layoutNeeded = true;
}

void KvReportCtrlLayout::SetFullWidthRows(bool on)
{
    m_fullWidthRows = on;
}

void KvReportCtrlLayout::SetPageMode(bool on)
{
    if (on == m_pageMode)
        return;
    m_pageMode = on;
    m_layoutNeeded = true;
}

void KvReportCtrlLayout::SetTopLevelFontPercents(int height, int weight)
{
    m_topLevelFontHeightPercent = height;
    m_topLevelFontWeightPercent = weight;
}

// --- change flags -----------------------------------------------------------------------------

void KvReportCtrlLayout::MarkChanged(uint32_t flags)
{
    // Nothing is laid out here, so a run of changes costs one layout at the next query.
    if (flags & KvReportChangeFlags::RelayoutMask)
        m_layoutNeeded = true;
    if (flags & KvReportChangeFlags::ScrollXChanged)
        m_headerLayoutNeeded = true;
    if (flags & (KvReportChangeFlags::ScrollXChanged | KvReportChangeFlags::ScrollYChanged))
        m_scrollBarsNeedUpdate = true;
    KvReportCtrlData::MarkChanged(flags);
}

// --- the layout pass ----------------------------------------------------------------------------

void KvReportCtrlLayout::RecalcLayout(bool force)
{
    // Queries inside the pass (the anchor, the scroll clamps, the hooks) see
    // the geometry as it is being built.
    if (m_inLayout)
        return;
    if (m_layoutNeeded || force)
        LayOut();
    // The header follows horizontal scrolling and the bars follow the
    // position, also between layouts.
    if (m_headerLayoutNeeded)
    {
        // Cleared before the call, so a request raised while the header is being laid out survives
        // until the next RecalcLayout.
        m_headerLayoutNeeded = false;
        CLayoutHelper frame(m_frameRect.left, m_frameRect.top, m_frameRect.right, m_frameRect.bottom);
        LayoutHeader(frame);
    }
    if (m_scrollBarsNeedUpdate)
    {
        m_scrollBarsNeedUpdate = false;
        UpdateScrollbars();
    }
}

void KvReportCtrlLayout::LayOut()
{
    // A header layout asked for before stays pending for the frame
    // rectangle afterwards; the bars are brought up to date on the way.
    m_layoutNeeded = false;
    // Both flags are cleared before the work starts, so a change marked by a hook during the pass
    // stays pending instead of being lost.
    m_scrollBarsNeedUpdate = false;
    // Set before the anchor is searched for: the queries below then answer from the previous
    // geometry, which is what the anchor must be measured in.
    m_inLayout = true;
    OnBeforeLayout();

    KvReportCtrlItem* anchor = nullptr;
    KvPoint anchorOffset;
    // Before the first layout the item area is empty and there is no place on screen to preserve.
    if (!m_itemArea.IsEmpty())
    {
        // The centre is taken in window coordinates, scroll included, so it can be handed back to
        // ScrollItemToPoint after the items have moved.
        anchor = FindScrollAnchor();
        if (anchor)
            anchorOffset = GetItemRect(anchor, true, true, false).Center();
    }

    KvWnd* owner = GetOwnerWindow();
    m_clientRect = owner ? owner->GetClientRect() : KvRect();
    int barWidth = 0, barHeight = 0;
    GetScrollbarSizes(&barWidth, &barHeight);
    // Start with the bars that are possible at all, then drop those not needed. The horizontal bar
    // takes height, so the client height is tested: at 39 it is left out, at 40 it is allowed.
    bool horizontalBar =
        barHeight > 0 && CanScrollHorizontally() && m_clientRect.Height() >= kMinScrollbarClient;
    bool verticalBar = barWidth > 0 && CanScrollVertically() && m_clientRect.Width() >= kMinScrollbarClient;

    KvRect verticalRect, horizontalRect, cornerRect;
    // A repeated pass always has one bar fewer and bars are never turned back on, so the loop ends
    // after three passes at most.
    for (;;)
    {
        KvRect r = m_clientRect;
        if (m_border)
            r.Deflate(1, 1);
        // Kept without the margins, because a header layout between full layouts runs over this
        // rectangle.
        m_frameRect = r;
        CLayoutHelper layout(r.left + m_margins.left, r.top + m_margins.top, r.right - m_margins.right,
                             r.bottom - m_margins.bottom);
        LayoutHeader(layout);
        r = layout.GetRemaining();
        verticalRect.SetEmpty();
        horizontalRect.SetEmpty();
        cornerRect.SetEmpty();
        if (verticalBar)
            verticalRect = KvRect(r.right - barWidth, r.top, r.right, r.bottom);
        if (horizontalBar)
            horizontalRect = KvRect(r.left, r.bottom - barHeight, r.right, r.bottom);
        // With both bars, each is shortened to leave the corner free. For a remaining area of 200
        // by 100 at (0, 0) and bars of 16, the vertical bar is (184, 0, 200, 84), the horizontal
        // (0, 84, 184, 100) and the corner (184, 84, 200, 100).
        if (verticalBar && horizontalBar)
        {
            verticalRect.bottom = horizontalRect.top;
            horizontalRect.right = verticalRect.left;
            cornerRect = KvRect(verticalRect.left, horizontalRect.top, r.right, r.bottom);
        }
        m_itemArea = r;
        if (verticalBar)
            m_itemArea.right = verticalRect.left;
        if (horizontalBar)
            m_itemArea.bottom = horizontalRect.top;

        // Row widths depend on the item area, so the items are placed again in each pass, after
        // the bars have taken their room.
        PlaceItems();
        // Setting the same target again holds it to the range of the new content, which may have
        // shrunk.
        SetScrollPosition(m_targetScrollX, m_targetScrollY);
        UpdateScrollbars();

        // Give back the room of a bar the content turns out not to need.
        if (horizontalBar && !IsHorizontalScrollbarNeeded(m_itemArea))
        {
            m_itemArea.bottom += barHeight;
            UpdateScrollbars();
            horizontalBar = false;
            continue;
        }
        // Reached only when the horizontal bar is absent or needed in this pass. Dropping the
        // vertical bar widens the rows, so everything is worked out again.
        if (verticalBar && !IsVerticalScrollbarNeeded(m_itemArea))
        {
            verticalBar = false;
            continue;
        }
        break;
    }

    PositionScrollbars(verticalRect, horizontalRect, cornerRect);
    // The pointer was held across the hooks and the placement, so it is checked against the tree
    // before use. Only the vertical position is restored.
    if (anchor && IsInTree(anchor))
        ScrollItemToPoint(anchor, anchorOffset, false, true);
    // m_inLayout is still set here, so a RecalcLayout call from this hook does nothing.
    OnAfterLayout();
    m_inLayout = false;
}

// Prefers a selected item in view, then the item at the centre of the item area, then the first
// selectable one in view. Gives null when none of these finds a selectable item.
KvReportCtrlItem* KvReportCtrlLayout::FindScrollAnchor()
{
    // The items in view come in tree order, so the first selected one among
    // them is the first selected item that intersects the view.
    for (KvReportCtrlItem* item = GetFirstItemInView(); item; item = GetNextItemInView(item))
    {
        if (item->IsSelected() && !item->HasFlag(KvReportItemFlags::Unselectable))
            return item;
    }
    KvReportCtrlItem* centre = GetItemAtPoint(m_itemArea.Center(), nullptr, false);
    if (centre && !centre->HasFlag(KvReportItemFlags::Unselectable))
        return centre;
    for (KvReportCtrlItem* item = GetFirstItemInView(); item; item = GetNextItemInView(item))
    {
        if (!item->HasFlag(KvReportItemFlags::Unselectable))
            return item;
    }
    return nullptr;
}

// --- placing the items --------------------------------------------------------------------------

struct KvReportCtrlLayout::PlaceState
{
    // x is the indentation at the current depth and y the next free position, both in content
    // coordinates.
    int x = 0;
    int y = 0;
    int row = 0;
    int areaWidth = 0;
    int areaHeight = 0;
    // Zero or less means no minimum.
    int minWidth = -1;
};

void KvReportCtrlLayout::PlaceItems()
{
    m_contentWidth = -1;
    m_contentHeight = -1;
    m_maxColumn = 0;
    OnLayoutItems();

    int order = 0;
    for (KvReportCtrlItem* item = GetNextItem(nullptr, true, true, 0); item; item = GetNextItem(item, true, true, 0))
    {
        // The whole tree is reset first, because column -1 is how the walk below recognises an
        // item not yet placed, and how GetContentSize skips items without a place.
        item->rect.SetEmpty();
        item->row = -1;
        item->column = -1;
        // Unselectable items take no number: a heading followed by two rows gets -1, 0, 1.
        item->order = item->HasFlag(KvReportItemFlags::Unselectable) ? -1 : order++;
    }

    PlaceState state;
    state.areaWidth = m_itemArea.Width();
    state.areaHeight = m_itemArea.Height();
    state.minWidth = GetMinItemWidth();

    // The subtree walk, without recursion so that deep trees cannot
    // exhaust the stack. Children of collapsed or Hidden items are not
    // visited: they stay unplaced.
    struct Frame
    {
        KvReportCtrlItem* item;
        // The indentation before this item added its own, restored once its subtree is done.
        int savedX;
        int nextChild;  // -1 when the children are not shown
    };
    std::vector<Frame> stack;
    stack.reserve(16);
    KvReportCtrlItem* const root = GetRoot();
    auto enter = [&](KvReportCtrlItem* item) {
        const bool isRoot = item == root;
        const bool hidden = item->HasFlag(KvReportItemFlags::Hidden);
        // An item placed earlier as a later member of its sibling's row already has a column, so
        // it neither starts a row nor moves y again.
        if (!isRoot && item->column == -1)
        {
            state.y += item->GetSpaceBeforeItem();
            PlaceRow(item, state);
            // The row advances y by the height of its first item; the other members do not
            // contribute.
            state.y += item->rect.Height();
            ++state.row;
        }
        const int savedX = state.x;
        if (!isRoot)
            state.x += item->GetChildIndent(this);
        int nextChild = -1;
        if (item->IsExpandedFlag() && !hidden)
        {
            if (!isRoot)
                state.y += item->GetSpaceBeforeChildren();
            nextChild = 0;
        }
        stack.push_back(Frame{item, savedX, nextChild});
    };
    enter(root);
    while (!stack.empty())
    {
        // The frame is addressed by index, since enter pushes onto the vector and may reallocate
        // it, which would leave a reference dangling.
        const size_t top = stack.size() - 1;
        KvReportCtrlItem* item = stack[top].item;
        if (stack[top].nextChild >= 0 && stack[top].nextChild < item->GetChildCount())
        {
            KvReportCtrlItem* child = item->GetChild(stack[top].nextChild++);
            if (child)
                enter(child);
            continue;
        }
        if (stack[top].nextChild >= 0 && item != root)
            state.y += item->GetSpaceAfterChildren();
        state.x = stack[top].savedX;
        // Its children are placed by now, so y is the bottom of the subtree and the rectangle
        // grows to enclose them.
        if (item->SpansChildren())
            item->rect.bottom = state.y;
        state.y += item->GetSpaceAfterItem();
        m_contentHeight = std::max(m_contentHeight, state.y);
        stack.pop_back();
    }
}

void KvReportCtrlLayout::PlaceRow(KvReportCtrlItem* item, PlaceState& state)
{
    if (item->IsFullRow() || (m_itemsPerRow == 1 && !item->IsTile()))
    {
        PlaceItem(item, state, 0, 1);
        return;
    }
    // The row: at least itemsPerRow items, and then as long as tiles follow.
    int count = 1;
    for (KvReportCtrlItem* next = item->GetNextSibling(); next; next = next->GetNextSibling())
    {
        if (count >= m_itemsPerRow && !next->IsTile())
            break;
        ++count;
    }
    // A short row keeps the full grid: 2 items with 3 per row each get a third of the width. Tiles
    // can exceed it: 4 tiles in sequence with 1 per row make 4 columns.
    const int columns = std::max(count, m_itemsPerRow);
    KvReportCtrlItem* member = item;
    for (int column = 0; column < count && member; ++column, member = member->GetNextSibling())
        PlaceItem(member, state, column, columns);
}

void KvReportCtrlLayout::PlaceItem(KvReportCtrlItem* item, const PlaceState& state, int column, int columns)
{
    int left = state.x;
    int width = state.areaWidth - state.x;
    if (columns >= 2)
    {
        const int gap = item->GetTileSpacing();
        const int columnWidth = (state.areaWidth - state.x - (columns - 1) * gap) / columns;
        left = state.x + column * (gap + columnWidth);
        // The last column takes what the integer division leaves over. With a width of 100, no
        // indentation, 3 columns and a gap of 4, columnWidth is 30, the left edges are 0, 34 and
        // 68, and the last item is 32 wide.
        width = column == columns - 1 ? state.areaWidth - left : columnWidth;
    }
    if (state.minWidth > 0)
        width = std::max(width, state.minWidth);
    int height = item->GetHeight();
    // Page size replaces the column width and the minimum width computed above; Unselectable items
    // keep their normal size.
    if (m_pageMode && !item->HasFlag(KvReportItemFlags::Unselectable))
    {
        width = state.areaWidth;
        height = state.areaHeight;
    }
    item->rect = KvRect(left, state.y, left + width, state.y + height);
    item->row = state.row;
    item->column = column;
    m_maxColumn = std::max(m_maxColumn, column);
    // The content width grows with the ideal width, not the rectangle's, so rows stretched to fill
    // the area do not themselves make the content wider.
    int extent = std::max(0, item->GetIdealWidth(false, false));
    if (state.minWidth > 0)
        extent = std::max(extent, state.minWidth);
    m_contentWidth = std::max(m_contentWidth, left + extent);
}

KvSize KvReportCtrlLayout::GetContentSize(bool withFooter)
{
    RecalcLayout(false);
    // The last laid-out item: one inside a Hidden item has no place.
    KvReportCtrlItem* last = GetLastItem(false);
    // Stepping back ends at a placed item or at null.
    while (last && last->column == -1)
        last = GetPreviousItem(last, false, true, 0);
    // With no rows the height is 0. Otherwise it is the bottom of the last placed item, so the
    // space added after that item is not included, unlike in m_contentHeight.
    int height = last && !IsRoot(last) ? last->rect.bottom : 0;
    // Adds what surrounds the item area vertically: with a client height of 300, an item area from
    // 30 to 280 and a last bottom of 120, the result is 120 + 30 + 20 = 170.
    if (withFooter)
        height += m_itemArea.top + (m_clientRect.bottom - m_itemArea.bottom);
    return KvSize(m_contentWidth, height);
}
