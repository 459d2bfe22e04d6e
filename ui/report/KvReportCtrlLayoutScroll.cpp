// The scroll position with its animation, scrolling rectangles and items
// into view, and the saved view state.
#include "ui/report/KvReportCtrlLayout.h"

#include "core/KvFormatArg.h"
#include "runtime/KvClock.h"

#include <algorithm>
#include <cmath>

namespace {

// Half away from zero, as the shown position is read.
int RoundPosition(float value)
{
    // For example 2.5 gives 3 and -2.5 gives -3.
    return int(std::lround(value));
}

uint32_t ScrollFlags(bool x, bool y)
{
    return (x ? uint32_t(KvReportChangeFlags::ScrollXChanged) : 0u) |
           (y ? uint32_t(KvReportChangeFlags::ScrollYChanged) : 0u);
}

}  // namespace

// Negative when the content is narrower than the item area; ClampScrollX turns that into 0, so
// callers of this method have to expect it.
int KvReportCtrlLayout::GetMaxScrollX()
{
    RecalcLayout(false);
    return m_contentWidth - m_itemArea.Width();
}

int KvReportCtrlLayout::GetMaxScrollY()
{
    RecalcLayout(false);
    const int overflow = m_contentHeight - m_itemArea.Height();
    // The margin is added only to a real overflow. Content that just fits stays at 0 and does not
    // become scrollable through the margin alone.
    return overflow > 0 ? overflow + kScrollOverflowMargin : overflow;
}

int KvReportCtrlLayout::GetScrollX()
{
    // While an animation runs, the shown position can lag behind m_targetScrollX. With animation
    // off the target is the position, and m_scrollAnimation is not asked.
    return m_noScrollAnimation ? m_targetScrollX : RoundPosition(m_scrollAnimation.GetPosition().x);
}

int KvReportCtrlLayout::GetScrollY()
{
    return m_noScrollAnimation ? m_targetScrollY : RoundPosition(m_scrollAnimation.GetPosition().y);
}

KvPoint KvReportCtrlLayout::GetScrollPosition()
{
    return KvPoint(GetScrollX(), GetScrollY());
}

// With content 500 wide in an area of 300 the limit is 200, so 250 becomes 200 and -5 becomes 0.
// If the content is 200 wide the limit is -100, and the outer max still gives 0. Asking for 0
// skips the limit and the layout it needs.
int KvReportCtrlLayout::ClampScrollX(int x)
{
    return x == 0 ? 0 : std::max(0, std::min(x, GetMaxScrollX()));
}

int KvReportCtrlLayout::ClampScrollY(int y)
{
    return y == 0 ? 0 : std::max(0, std::min(y, GetMaxScrollY()));
}

// Moves the targets and jumps the shown position to them, without animating. A coordinate of -1
// keeps that axis, as does an axis that cannot scroll; other values are clamped. Returns true if a
// target or the shown position changed on either axis.
bool KvReportCtrlLayout::SetScrollPosition(int x, int y, bool flag)
{
    (void)flag;
    RecalcLayout(false);
    const int oldX = m_targetScrollX, oldY = m_targetScrollY;
    const KvPoint shownBefore = GetScrollPosition();
    if (x != -1 && CanScrollHorizontally())
        m_targetScrollX = ClampScrollX(x);
    if (y != -1 && CanScrollVertically())
        m_targetScrollY = ClampScrollY(y);

    // Pending actions are removed first, because a later StepScrollAnimation would otherwise carry
    // the position away from the new target.
    auto showTargets = [this] {
        const KvPoint shown = GetScrollPosition();
        if (shown.x != m_targetScrollX || shown.y != m_targetScrollY || m_scrollAnimation.GetActionCount() > 0)
        {
            m_scrollAnimation.RemoveAllActions();
            m_scrollAnimation.SetPosition(KvVector3(float(m_targetScrollX), float(m_targetScrollY), 0));
        }
    };
    if (m_pageMode && m_targetScrollY != oldY)
    {
        // Snap to the top of the page in the middle of the new view.
        RecalcLayout(false);
        // The new target has to be shown before the hit test, since finding the items in view
        // reads GetScrollY, which may still give the animated position.
        showTargets();
        KvReportCtrlItem* middle = GetItemAtPoint(m_itemArea.Center(), nullptr, false);
        if (middle)
        {
            // The offset is measured from the top of the view. With the target at 950 and the page
            // starting at 800 it is -150, so the target becomes 800.
            const int offset = GetItemRect(middle, true, false, false).top;
            if (offset != 0)
                m_targetScrollY = ClampScrollY(m_targetScrollY + offset);
            SelectItem(middle, false, 1, false, 0);
        }
    }
    showTargets();

    const KvPoint shownAfter = GetScrollPosition();
    // The shown position is compared too. If an animation towards 200 has reached 120 and 200 is
    // set again, the target stays the same but the view still jumps by 80.
    const bool xChanged = m_targetScrollX != oldX || shownAfter.x != shownBefore.x;
    const bool yChanged = m_targetScrollY != oldY || shownAfter.y != shownBefore.y;
    if (!xChanged && !yChanged)
        return false;
    MarkChanged(ScrollFlags(xChanged, yChanged));
    MarkChanged(KvReportChangeFlags::ContentChanged);
    return true;
}

// Taking the time here makes the first step measure from the start of the animation and not from
// the last step of an earlier one.
void KvReportCtrlLayout::BeginScrollAnimation()
{
    m_animating = true;
    m_lastAnimationTime = KvGetClock()->GetMonotonicMs();
}

// Returns whether the rounded position moved. A step of less than a pixel can advance the
// animation and still return false, with nothing marked as changed.
bool KvReportCtrlLayout::StepScrollAnimation()
{
    const double now = KvGetClock()->GetMonotonicMs();
    const double elapsed = now - m_lastAnimationTime;
    m_lastAnimationTime = now;
    const KvPoint before = GetScrollPosition();
    if (m_scrollAnimation.GetActionCount() > 0)
        m_scrollAnimation.Step(float(std::max(0.0, elapsed)));
    const KvPoint after = GetScrollPosition();
    const bool changed = after != before;
    if (changed)
    {
        MarkChanged(KvReportChangeFlags::ContentChanged);
        MarkChanged(ScrollFlags(after.x != before.x, after.y != before.y));
    }
    // Runs once for each BeginScrollAnimation, in the first step that finds no actions left, even
    // if that step moved nothing. m_animating is still true during the call.
    if (m_animating && m_scrollAnimation.GetActionCount() == 0)
    {
        OnScrollAnimationDone();
        m_animating = false;
    }
    return changed;
}

// Takes a rectangle in content coordinates and works out the scroll position for the mode. The
// result is that of SetScrollPosition, so false can also mean that nothing had to move.
bool KvReportCtrlLayout::ScrollRectIntoView(int left, int top, int right, int bottom, int mode, int margin, bool flag)
{
    if (left == 0 && top == 0 && right == 0 && bottom == 0)
        return false;
    RecalcLayout(false);
    const int viewWidth = m_itemArea.Width(), viewHeight = m_itemArea.Height();
    // The positions that put the left or the right edge just inside the view. For a view 300 wide,
    // a rectangle from 400 to 500 and a margin of 10 they are 390 and 210; halfway, at 300, the
    // rectangle is centred.
    const int leftScroll = left - margin, rightScroll = right + margin - viewWidth;
    const int topScroll = top - margin, bottomScroll = bottom + margin - viewHeight;
    const int centreX = rightScroll + (leftScroll - rightScroll) / 2;
    const int centreY = bottomScroll + (topScroll - bottomScroll) / 2;
    // Starts from the targets and not the shown position, so a call during an animation builds on
    // where the view is heading.
    int x = m_targetScrollX, y = m_targetScrollY;
    switch (mode)
    {
    case 1:
        x = centreX;
        y = centreY;
        break;
    case 2:
        x = left;
        y = top;
        break;
    case 4:
        y = centreY;
        break;
    case 0:
    case 3:
        // A rectangle wider than the view cannot fit: mode 0 leaves x alone, mode 3 moves left if
        // needed to show the left edge. One that fits gets the smallest move: from x = 0, the
        // example above goes to 210.
        if (right - left > viewWidth)
        {
            if (mode == 3)
                x = std::min(x, leftScroll);
        }
        else if (leftScroll < x)
        {
            x = leftScroll;
        }
        else if (rightScroll > x)
        {
            x = rightScroll;
        }
        if (bottom - top < viewHeight || mode == 3)
        {
            // In mode 3 a rectangle at least as tall as the view is aligned by its top; one that
            // fits moves only as far as needed.
            if (bottom - top >= viewHeight || topScroll < y)
                y = topScroll;
            else if (bottomScroll > y)
                y = bottomScroll;
        }
        else if (!(top < y + viewHeight && bottom > y))
        {
            // Mode 0 with a rectangle as tall as the view or taller: it is centred only if no part
            // of it is in view, so a reader inside it is not moved.
            y = centreY;
        }
        break;
    default:
        // Other modes leave the position as it is.
        break;
    }
    // An item at the top with a margin of 1 gives -1, which SetScrollPosition would take as
    // "keep"; holding it to 0 makes it scroll to the top.
    return SetScrollPosition(std::max(0, x), std::max(0, y), flag);
}

// Expands the ancestors, then scrolls. True means the item has a place in the layout, not that the
// view moved.
bool KvReportCtrlLayout::EnsureVisible(KvReportCtrlItem* item, bool showChildren, int mode, int margin)
{
    RecalcLayout(false);
    if (m_itemArea.IsEmpty())
        return false;
    MarkChanged(KvReportChangeFlags::ContentChanged);
    if (!item || !IsInTree(item))
        return false;
    // Top down, each after the layout of the one above it, so that tiles
    // know their rows and collapse their row's others.
    KvReportItemArray ancestors;
    for (KvReportCtrlItem* p = item->GetParent(); p && !IsRoot(p); p = p->GetParent())
        ancestors.Add(p);
    for (int i = ancestors.GetCount() - 1; i >= 0; --i)
    {
        RecalcLayout(false);
        ExpandItem(ancestors.GetAt(i), 1, false);
    }
    if (!IsInTree(item))
        return false;
    const KvRect rect = GetItemRect(item, false, false, false);
    if (rect.IsEmpty())
        return false;
    // The neighbour after the item, or its last child if it has none, is brought into view first.
    // The item is scrolled last, so it wins when both do not fit.
    if (showChildren && item->GetChildCount() > 0)
    {
        if (KvReportCtrlItem* next = item->GetNextSibling())
            EnsureVisible(next, false, 0, 1);
        else if (item->IsExpandedFlag())
            EnsureVisible(GetLastChild(item), false, 0, 1);
    }
    // The nested calls can expand items and change the layout, so the first rectangle may be out
    // of date.
    const KvRect again = GetItemRect(item, false, false, false);
    ScrollRectIntoView(again.left, again.top, again.right, again.bottom, mode, margin, false);
    return true;
}

bool KvReportCtrlLayout::ScrollItemToPoint(KvReportCtrlItem* item, const KvPoint& point, bool horizontal,
                                           bool vertical)
{
    RecalcLayout(false);
    if (m_itemArea.IsEmpty())
        return false;
    // Unscrolled but offset by the item area, so subtracting the window point gives the scroll
    // position directly. With the area at 20, an item at 500 to 540 has its centre at 540; for
    // point.y = 100 the scroll is 440.
    const KvRect rect = GetItemRect(item, false, true, false);
    if (rect.IsEmpty())
        return false;
    const KvPoint centre = rect.Center();
    // Negative positions are held to 0 anyway; -1 would mean "keep".
    const int x = horizontal ? std::max(0, centre.x - point.x) : -1;
    const int y = vertical ? std::max(0, centre.y - point.y) : -1;
    SetScrollPosition(x, y);
    // An item of at least a third of the view's height is centred vertically instead of being held
    // at the point.
    if (vertical && !m_pageMode && rect.Height() * 3 >= m_itemArea.Height())
        EnsureVisible(item, false, 4, 1);
    return true;
}

// --- saved state ----------------------------------------------------------------------------

bool KvReportCtrlLayout::SaveState(KvStringArray& state, bool expanded)
{
    // The order matters: RestoreState reads x from entry 0 and y from entry 1, with the paths
    // after them.
    state.RemoveAll();
    state.Add(KvStringFromInt(GetScrollX()));
    state.Add(KvStringFromInt(GetScrollY()));
    GetExpandedPaths(state, expanded, false);
    return true;
}

bool KvReportCtrlLayout::RestoreState(const KvStringArray& state, bool expand, bool restorePaths, bool restoreScroll)
{
    MarkChanged(KvReportChangeFlags::ContentChanged);
    if (restorePaths)
        SetExpandedPaths(state, expand, 2);
    // Scrolling comes after the paths, because the expanded items decide how far the position may
    // go before it is clamped. Missing entries count as 0.
    if (restoreScroll)
    {
        const int x = state.GetCount() > 0 ? WideTextToInt(state.GetAt(0)) : 0;
        const int y = state.GetCount() > 1 ? WideTextToInt(state.GetAt(1)) : 0;
        SetScrollPosition(x, y);
    }
    return true;
}
