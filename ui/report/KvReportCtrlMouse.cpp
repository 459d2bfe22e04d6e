// The report window and the pointer: presses, clicks and double clicks,
// the middle button, the wheels, hovering and the deferred context menu.
#include "ui/report/KvReportCtrl.h"

#include "ui/window/KvWndFunctions.h"
#include "ui/window/KvWndTools.h"

namespace {

bool ShiftHeld()
{
    return IsKeyDown(KV_VK_SHIFT);
}

bool CtrlHeld()
{
    return IsKeyDown(KV_VK_CONTROL);
}

}  // namespace

// --- presses -------------------------------------------------------------------------------------

void KvReportCtrl::BeginClick(KvPoint* point, int button)
{
    // Records what the press hit. The button handlers, IsMultiClick and OnItemClick later work
    // with m_pressItem, so they have to check that it is still valid.
    KvReportCtrlDraw::BeginClick(point, button);
    m_pressColumn = -1;
    m_pressItem = point ? GetItemAtPoint(*point, &m_pressColumn, false) : nullptr;
    // This is the state before the press itself can select the item; OnItemClick needs it to tell
    // a first click from a click on a selected item.
    m_pressItemWasSelected = m_pressItem && m_pressItem->IsSelected();
}

void KvReportCtrl::BeginMouseDown(const KvPoint& point)
{
    m_buttonDown = true;
    KvPoint screen = point;
    ClientToScreen(&screen);
    // The capture and the focus are taken only if this window is really the one under the pointer,
    // not a child or another window on top of it.
    const bool under = WindowFromPoint(screen).Get() == this;
    if (under)
        SetCapture();
    if (under && IsWindow() && IsWindowVisible(true, false))
        SetFocus();
    // Taken again because SetFocus can run handlers that change the selection or remove the item,
    // hence the validity check. It still comes before OnLButtonDown selects anything.
    m_pressItemWasSelected = IsItemValid(m_pressItem) && m_pressItem->IsSelected();
}

intptr_t KvReportCtrl::OnLButtonDown(KvPoint* point)
{
    // The handlers called below can destroy this window. After each of them the probe is asked
    // before a member is touched again.
    KvWndDeleteProbe probe(this);
    KvReportCtrlDraw::OnLButtonDown(point);
    if (probe.IsDeleted() || !point)
        return 0;
    if (ChildFromPoint(*point, CheckButton, true, false))
        return 0;
    // Read before BeginMouseDown moves the focus here, so that a press on a check box can hand it
    // back.
    const KvWndPtr focusBefore = GetFocusWindow(false);
    BeginMouseDown(*point);
    if (probe.IsDeleted())
        return 0;
    KvReportCtrlItem* item = m_pressItem;
    KvRect row, button, image, text, background, check;
    if (!IsItemValid(item) || !item->GetRects(this, &row, &button, &image, &text, &background, &check))
        return 0;
    // ShowContextMenu starts this clock when its menu returns. Within the grace time a press does
    // not expand, check or mark an item.
    if (m_menuClosedClock.GetElapsed() < MenuClosedGraceMs)
    {
        // The press that closed a context menu.
        ResetClicks();
        return 0;
    }
    // The expand button is tested before the check box. OnLButtonClick ignores clicks on the
    // button, so one press and release toggles the item once.
    if (button.Contains(*point) || IsExpandOnClick(item))
    {
        ToggleExpand(item, true);
        ResetClicks();
    }
    else if (check.Contains(*point))
    {
        ResetClicks();
        ToggleCheck(item);
        if (probe.IsDeleted())
            return 0;
        // Ticking a box leaves the focus where it was. This comes after the probe, because the
        // toggle can run handlers.
        if (focusBefore.IsValid())
            focusBefore->SetFocus();
    }
    else if (!CtrlHeld() && !ShiftHeld() && IsShown(item))
    {
        // With a separate focus item the press only marks the item and the
        // click selects; without one an unselected item is selected now.
        SetFocusItem(item, false, false);
    }
    return 0;
}

// The left and right buttons mark a focus item on the press and clear it here. The middle button
// does not set one, so it passes false.
void KvReportCtrl::EndPress(bool clearFocusItem)
{
    EndMouseDown();
    if (clearFocusItem)
        SetFocusItem(nullptr, false, true);
}

intptr_t KvReportCtrl::OnLButtonUp(KvPoint* point)
{
    KvWndDeleteProbe probe(this);
    KvReportCtrlDraw::OnLButtonUp(point);
    // The press is ended even without a point, so that the state set by BeginMouseDown does not
    // stay behind.
    if (!probe.IsDeleted())
        EndPress(true);
    return 0;
}

intptr_t KvReportCtrl::OnRButtonDown(KvPoint* point)
{
    KvWndDeleteProbe probe(this);
    KvReportCtrlDraw::OnRButtonDown(point);
    if (probe.IsDeleted() || !point)
        return 0;
    BeginMouseDown(*point);
    if (probe.IsDeleted())
        return 0;
    // Checked for validity because BeginMouseDown may have run handlers since the item was
    // recorded.
    if (IsItemValid(m_pressItem))
        SetFocusItem(m_pressItem, ShiftHeld(), true);
    return 0;
}

intptr_t KvReportCtrl::OnRButtonUp(KvPoint* point)
{
    KvWndDeleteProbe probe(this);
    KvReportCtrlDraw::OnRButtonUp(point);
    if (!probe.IsDeleted())
        EndPress(true);
    return 0;
}

intptr_t KvReportCtrl::OnMButtonDown(KvPoint* point)
{
    KvWndDeleteProbe probe(this);
    KvReportCtrlDraw::OnMButtonDown(point);
    if (probe.IsDeleted() || !point)
        return 0;
    BeginMouseDown(*point);
    // Scrolling with the middle button is left out in page mode and when m_middleButtonMode is not
    // 0; the press itself has been recorded by then.
    if (probe.IsDeleted() || m_middleButtonMode != 0 || GetPageMode())
        return 0;
    int mode = CMiddleScrollHelper::ModeNone;
    KvScrollbar* vertical = m_scrollbars.GetVertical();
    KvScrollbar* horizontal = m_scrollbars.GetHorizontal();
    // A direction counts only if its scrollbar is needed and has a rectangle of its own, so
    // content that fits in one direction scrolls in the other alone.
    if (vertical && vertical->IsNeeded(nullptr, false) && !vertical->GetWindowRect().IsEmpty())
        mode |= CMiddleScrollHelper::ModeVertical;
    if (horizontal && horizontal->IsNeeded(nullptr, false) && !horizontal->GetWindowRect().IsEmpty())
        mode |= CMiddleScrollHelper::ModeHorizontal;
    // Without a direction the helper ends at once and leaves nothing behind.
    CMiddleScrollHelper::Begin(this, KvWndPtr(this), GetCursorPos(), MiddleScrollStep, MiddleScrollIntervalMs, mode);
    return 0;
}

intptr_t KvReportCtrl::OnMButtonUp(KvPoint* point)
{
    KvWndDeleteProbe probe(this);
    KvReportCtrlDraw::OnMButtonUp(point);
    if (!probe.IsDeleted())
        EndPress(false);
    return 0;
}

// --- clicks ----------------------------------------------------------------------------------------

bool KvReportCtrl::IsMultiClick(KvPoint* point, int button, bool checkTime)
{
    // Two quick clicks on different items are not a double click. Two on empty space still are,
    // since both items are null. The comparison means something only while m_pressItem holds the
    // earlier press.
    if (!KvReportCtrlDraw::IsMultiClick(point, button, checkTime))
        return false;
    return point && GetItemAtPoint(*point, nullptr, false) == m_pressItem;
}

void KvReportCtrl::OnMultiClick(KvPoint* point, int button, int count)
{
    // The capture is released while the handlers run, so that a dialog they open can receive the
    // mouse. It is taken back only if it was held before and the window still exists.
    const bool captured = HasCapture();
    if (captured)
        ReleaseCapture();
    KvWndDeleteProbe probe(this);
    KvReportCtrlDraw::OnMultiClick(point, button, count);
    if (probe.IsDeleted())
        return;
    if (captured && IsWindow())
        SetCapture();
}

void KvReportCtrl::OnLButtonClick(KvPoint* point)
{
    if (!point)
        return;
    KvReportCtrlItem* item = GetItemAtPoint(*point, nullptr, false);
    // A click on empty space clears the selection, unless the report must keep one item selected.
    if (!IsShown(item))
    {
        if (m_allowEmptySelection)
            DeselectAll();
        return;
    }
    KvRect row, button, image, text, background, check;
    // The press on the button has already toggled the item in OnLButtonDown.
    if (item->GetRects(this, &row, &button, &image, &text, &background, &check) && button.Contains(*point))
        return;
    KvWndDeleteProbe probe(this);
    OnItemClick(item, *point);
}

bool KvReportCtrl::OnItemClick(KvReportCtrlItem* item, const KvPoint& point)
{
    if (!IsItemValid(item))
        return false;
    // Selected before this click: the press may have selected it already.
    const bool wasSelected = item == m_pressItem ? m_pressItemWasSelected : item->IsSelected();
    KvWndDeleteProbe probe(this);
    if (wasSelected)
    {
        ToggleExpand(item, false);
        // Toggling can destroy the window or the item, and the rest of the method uses both. The
        // click still counts as handled.
        if (probe.IsDeleted() || !IsItemValid(item))
            return true;
    }
    const bool ctrl = CtrlHeld();
    // Shift is tested first, so with both keys held the range is selected and Ctrl is passed along
    // as an argument.
    if (ShiftHeld())
    {
        SelectRange(item, ctrl);
    }
    else if (ctrl && !(IsOnlySelected(item) && !m_allowEmptySelection))
    {
        // Ctrl on the only selected item does not get here when an empty selection is not allowed.
        // It goes on to the branches below, so the last item cannot be deselected.
        ToggleSelection(item, true);
    }
    else if (IsMenuOnClick(item))
    {
        KvPoint screen = point;
        ClientToScreen(&screen);
        ScheduleContextMenu(screen);
    }
    else if (IsShown(item))
    {
        SelectItem(item, false, 1, true, 0);
    }
    return true;
}

void KvReportCtrl::OnLButtonDblClk(KvPoint* point)
{
    // Uses the item of the press and not a new hit test. The clicks before it may have removed
    // that item, so it is checked first.
    KvReportCtrlItem* item = m_pressItem;
    if (!IsItemValid(item) || !point)
        return;
    KvWndDeleteProbe probe(this);
    OnItemActivate(item, *point, false);
}

void KvReportCtrl::OnMButtonClick(KvPoint* point)
{
    if (!point)
        return;
    if (KvReportCtrlItem* item = GetItemAtPoint(*point, nullptr, false))
    {
        KvWndDeleteProbe probe(this);
        OnItemMiddleClick(item, *point);
    }
}

// --- wheels ----------------------------------------------------------------------------------------

intptr_t KvReportCtrl::OnMouseWheel(int delta, KvPoint* point)
{
    // The vertical scrollbar has priority; the wheel moves the horizontal one only when the
    // vertical one is missing or not needed.
    KvScrollbar* vertical = m_scrollbars.GetVertical();
    KvScrollbar* horizontal = m_scrollbars.GetHorizontal();
    KvWndDeleteProbe probe(this);
    bool scrolled = false;
    if (vertical && vertical->IsNeeded(nullptr, false))
        scrolled = vertical->ScrollByWheel(delta);
    else if (horizontal && horizontal->IsNeeded(nullptr, false))
        scrolled = horizontal->ScrollByWheel(delta);
    if (probe.IsDeleted())
        return 0;
    UpdateScrollbars();
    // The message is used up only if something moved. At the end of the range it goes on to the
    // base class.
    if (scrolled)
    {
        HideTooltip();
        return 1;
    }
    return KvReportCtrlDraw::OnMouseWheel(delta, point);
}

intptr_t KvReportCtrl::OnMouseHWheel(int delta, KvPoint* point)
{
    KvScrollbar* horizontal = m_scrollbars.GetHorizontal();
    KvWndDeleteProbe probe(this);
    // The sign is reversed because a positive tilt means right, while a positive turn of the
    // vertical wheel means back towards the start.
    if (horizontal && horizontal->IsNeeded(nullptr, false))
        horizontal->ScrollByWheel(-delta);
    if (probe.IsDeleted())
        return 0;
    UpdateScrollbars();
    return KvReportCtrlDraw::OnMouseHWheel(delta, point);
}

// --- hovering ----------------------------------------------------------------------------------------

void KvReportCtrl::OnMouseMove(KvPoint* point)
{
    if (point)
    {
        // The previous item is found again from the last pointer position instead of being kept as
        // a pointer, which could outlive the item. This has to happen before the base class
        // handles the move.
        KvReportCtrlItem* before = GetItemAtPoint(GetLastMovePoint(), nullptr, false);
        int column = -1;
        KvReportCtrlItem* now = GetItemAtPoint(*point, &column, false);
        const bool hot = now && IsHotPart(now, column, *point);
        if (before != now)
        {
            RedrawItem(before, false, -1);
            RedrawItem(now, false, -1);
        }
        else if (hot || m_overHotPart)
        {
            // Within one item a redraw is needed while the pointer is on a hot part and once more
            // when it leaves it; m_overHotPart still holds the state of the previous move here.
            RedrawItem(now, false, -1);
        }
        m_overHotPart = hot;
    }
    KvReportCtrlDraw::OnMouseMove(point);
}

void KvReportCtrl::OnMouseLeave()
{
    // The pointer leaves the window when a menu opens over it. The item the menu belongs to must
    // stay marked until ShowContextMenu clears it.
    if (!m_contextMenuOpen)
        SetFocusItem(nullptr, false, true);
    InvalidateRect(false, nullptr, 0);
    KvReportCtrlDraw::OnMouseLeave();
}

// --- the context menu ----------------------------------------------------------------------------------

bool KvReportCtrl::OnContextMenu(KvWndPtr* /*window*/, KvPoint* screenPoint)
{
    if (SuppressesPopups())
        return true;
    // Each path returns true, so the message counts as handled whether or not a menu follows.
    if (!IsItemValid(m_pressItem) && !CanShowContextMenuWithoutItem())
        return true;
    if (PreContextMenu())
        return true;
    KvPoint point = screenPoint ? *screenPoint : KvPoint(-1, -1);
    // The point (1, 1) is treated like (-1, -1), which stands for no position and makes
    // ScheduleContextMenu ask GetItemMenuPoint.
    if (point == KvPoint(1, 1))
        point = KvPoint(-1, -1);
    ScheduleContextMenu(point);
    return true;
}

// Stores the point in client coordinates, so it keeps its place in the report if the window moves
// before the timer fires. A second call before that replaces the point.
void KvReportCtrl::ScheduleContextMenu(const KvPoint& screenPoint)
{
    KvPoint point = screenPoint == KvPoint(-1, -1) ? GetItemMenuPoint(nullptr) : screenPoint;
    ScreenToClient(&point);
    m_menuPoint = point;
    SetTimer(ContextMenuTimer, ContextMenuDelayMs);
}

void KvReportCtrl::ShowContextMenu()
{
    // The item is looked up again, because the report may have changed or scrolled since the menu
    // was scheduled.
    KvReportCtrlItem* item = GetItemAtPoint(m_menuPoint, nullptr, false);
    if (!CanShowContextMenu(item) && !(!item && CanShowContextMenuWithoutItem()))
        return;
    KvWndDeleteProbe probe(this);
    SetFocus();
    if (probe.IsDeleted())
        return;
    SetFocusItem(item, false, true);
    InvalidateRect(false, nullptr, 0);
    KvReportItemArray items;
    // Read after SetFocusItem, which can change the selection, so the menu gets the items as they
    // are now marked.
    GetSelectedItems(items, true);
    // Both values describe the menu while the hook runs; OnMouseLeave reads the flag to leave the
    // focus item alone.
    m_contextMenuOpen = true;
    m_contextMenuItemIndex = GetItemIndex(item);
    KvPoint screen = m_menuPoint;
    ClientToScreen(&screen);
    // The data's hook, as the subclasses override it.
    static_cast<KvReportCtrlData*>(this)->OnContextMenu(items, screen);
    if (probe.IsDeleted() || !IsWindow())
        return;
    m_contextMenuOpen = false;
    m_contextMenuItemIndex = -1;
    // Started after the hook has returned, so the grace time in OnLButtonDown counts from the
    // closing of the menu and not from its opening.
    m_menuClosedClock.Start();
    SetFocusItem(nullptr, false, true);
    InvalidateRect(false, nullptr, 0);
}
