// The report window: creation, the scroll bars, the layers' hooks, commands,
// refilling, focus and the operations on items.
#include "ui/report/KvReportCtrl.h"

#include "settings/KvOptionsKey.h"
#include "system/KvSharedTools.h"
#include "ui/window/KvWndFunctions.h"
#include "ui/window/KvWndTools.h"

#include <algorithm>

// The base layers are constructed before the members, so GetSkinning can already be asked for the
// scroll bars here.
KvReportCtrl::KvReportCtrl() : m_scrollbars(GetSkinning(false))
{
    // Started here so that the clock has a starting point before any menu has been closed.
    m_menuClosedClock.Start();
}

KvReportCtrl::~KvReportCtrl() = default;

// An empty or inverted rectangle is not an error: with 0, 0, 0, 0 the placing is skipped and the
// answer is still true, leaving the position to the caller. False comes only from the layer below,
// and then the tab stop is not set either.
bool KvReportCtrl::Create(const KvWndPtr& parent, int left, int top, int right, int bottom)
{
    if (!KvReportCtrlDraw::Create(parent))
        return false;
    SetTabStop(true);
    if (left < right && top < bottom)
        SetWindowPos(left, top, right, bottom, 0, nullptr);
    return true;
}

void KvReportCtrl::OnInitialize()
{
    KvReportCtrlDraw::OnInitialize();
    // Without bars there is nothing to listen to or to enlarge, so the rest is left out. Other
    // methods test the bar pointers for null for the same reason.
    if (!m_scrollbars.Create(this))
        return;
    KvCallbackHandlers vertical;
    // A position change travels from the bar through this callback to OnVerticalScroll, which
    // hands the position to the data. The virtual call lets a subclass step in.
    vertical.plain = [this] { OnVerticalScroll(); };
    m_scrollbars.GetVertical()->AddNotificationCallback(this, KvScrollbar::NotifyPositionChanged, vertical);
    KvCallbackHandlers horizontal;
    horizontal.plain = [this] { OnHorizontalScroll(); };
    m_scrollbars.GetHorizontal()->AddNotificationCallback(this, KvScrollbar::NotifyPositionChanged, horizontal);
    KvOptionsKey properties(L"Properties");
    if (properties.ReadInt(L"List Enlarge Scrollbars", 0) != 0)
    {
        m_scrollbars.GetVertical()->SetEnlargeOnHover(true);
        m_scrollbars.GetHorizontal()->SetEnlargeOnHover(true);
    }
}

void KvReportCtrl::OnTerminate()
{
    // The items go first, while the drawing layer has not yet been terminated.
    DeleteAllItems();
    KvReportCtrlDraw::OnTerminate();
}

intptr_t KvReportCtrl::OnShowWindow(bool show, int status)
{
    // A press made before hiding must not pair up with one made after the next showing and count
    // as a multi-click.
    if (!show)
        ResetClicks();
    return KvReportCtrlDraw::OnShowWindow(show, status);
}

void KvReportCtrl::OnLayout(CLayoutHelper* layout)
{
    KvReportCtrlDraw::OnLayout(layout);
    // The qualified call goes straight to the drawing layer and bypasses any override of
    // MarkChanged.
    KvReportCtrlDraw::MarkChanged(KvReportChangeFlags::ContentChanged);
    SetDirty(0x800);
}

bool KvReportCtrl::OnLayoutChanged()
{
    ResetClicks();
    return KvReportCtrlDraw::OnLayoutChanged();
}

KvSize KvReportCtrl::GetIdealSize(const KvSizeRequest* /*request*/)
{
    KvSize size = GetContentSize(false);
    // Only the height grows: content 200 high with margins of 3 and 3 and a border gives 200 + 6 +
    // 2 = 208. The width stays that of the content.
    size.cy += GetMargins().top + GetMargins().bottom + (GetBorder() ? 2 : 0);
    return size;
}

bool KvReportCtrl::WantsKey(int virtualKey)
{
    // The range test relies on the Windows key codes being contiguous: Space is 32 and Down is 40,
    // with the page keys, End, Home and the other arrows between them. Return lies outside and is
    // tested by itself.
    return virtualKey == KV_VK_RETURN || (virtualKey >= KV_VK_SPACE && virtualKey <= KV_VK_DOWN);
}

intptr_t KvReportCtrl::OnAppMessage(intptr_t wParam, intptr_t lParam)
{
    return HandleCommand(int(wParam), lParam) ? 1 : 0;
}

// --- scroll bars -------------------------------------------------------------------------------

void KvReportCtrl::GetScrollbarThickness(int* vertical, int* horizontal)
{
    // Either pointer may be null when the caller wants only one of the two values.
    if (vertical)
        *vertical = m_scrollbars.GetVertical() ? m_scrollbars.GetVertical()->GetThickness() : 0;
    if (horizontal)
        *horizontal = m_scrollbars.GetHorizontal() ? m_scrollbars.GetHorizontal()->GetThickness() : 0;
}

void KvReportCtrl::GetScrollbarSizes(int* verticalWidth, int* horizontalHeight)
{
    // Goes through the virtual GetScrollbarThickness, so a subclass that overrides it changes what
    // the layout reserves as well.
    GetScrollbarThickness(verticalWidth, horizontalHeight);
}

bool KvReportCtrl::IsVerticalScrollbarNeeded(const KvRect& itemArea)
{
    KvScrollbar* bar = m_scrollbars.GetVertical();
    // The mode is tested first, so ScrollAlways answers true even before the bar exists. In the
    // other modes a missing bar means false.
    return GetColors().verticalScrollMode == KvReportCtrlColors::ScrollAlways ||
           (bar && bar->IsNeeded(&itemArea, false));
}

bool KvReportCtrl::IsHorizontalScrollbarNeeded(const KvRect& itemArea)
{
    KvScrollbar* bar = m_scrollbars.GetHorizontal();
    return GetColors().horizontalScrollMode == KvReportCtrlColors::ScrollAlways ||
           (bar && bar->IsNeeded(&itemArea, false));
}

bool KvReportCtrl::UpdateScrollbars()
{
    const KvRect view = GetItemArea(false);
    const KvReportCtrlColors& colors = GetColors();
    // The vertical line step is a sixteenth of the view: 400 px give 25. A view of 10 px would
    // give 0 by integer division, so the step is held at 1 or more and a line step still moves.
    m_scrollbars.Update(this, colors.horizontalScrollMode, GetMaxScrollX(), GetScrollX(), view.Width(),
                        HorizontalLineStep, colors.verticalScrollMode, GetMaxScrollY(), GetScrollY(), view.Height(),
                        std::max(1, view.Height() / VerticalLineDivisor), GetPageMode());
    return true;
}

bool KvReportCtrl::PositionScrollbars(const KvRect& vertical, const KvRect& horizontal, const KvRect& corner)
{
    m_scrollbars.PlaceControl(KvWndPtr(m_scrollbars.GetVertical()), vertical.left, vertical.top, vertical.right,
                              vertical.bottom);
    m_scrollbars.PlaceControl(KvWndPtr(m_scrollbars.GetHorizontal()), horizontal.left, horizontal.top,
                              horizontal.right, horizontal.bottom);
    m_scrollbars.PlaceControl(KvWndPtr(m_scrollbars.GetCorner()), corner.left, corner.top, corner.right,
                              corner.bottom);
    return true;
}

bool KvReportCtrl::CanShowHorizontalScrollbar()
{
    return GetColors().horizontalScrollMode != KvReportCtrlColors::ScrollNever;
}

bool KvReportCtrl::CanShowVerticalScrollbar()
{
    return true;
}

bool KvReportCtrl::CanScrollHorizontally()
{
    return CanShowHorizontalScrollbar();
}

bool KvReportCtrl::CanScrollVertically()
{
    return CanShowVerticalScrollbar();
}

void KvReportCtrl::Scroll(int dx, int dy)
{
    // SetPos notifies, and that runs OnVerticalScroll and a window update, in which the control
    // may be deleted. The probe lives on the stack and is asked before m_scrollbars is touched
    // again.
    KvWndDeleteProbe probe(this);
    if (KvScrollbar* bar = m_scrollbars.GetVertical(); bar && dy != 0)
        bar->SetPos(bar->GetPos() + dy, true);
    if (probe.IsDeleted())
        return;
    if (KvScrollbar* bar = m_scrollbars.GetHorizontal(); bar && dx != 0)
        bar->SetPos(bar->GetPos() + dx, true);
}

void KvReportCtrl::OnVerticalScroll()
{
    // The -1 marks the axis that is not being moved; OnHorizontalScroll passes it in the other
    // place.
    if (KvScrollbar* bar = m_scrollbars.GetVertical())
        SetScrollPosition(-1, bar->GetPos(), true);
    UpdateWindow();
}

void KvReportCtrl::OnHorizontalScroll()
{
    if (KvScrollbar* bar = m_scrollbars.GetHorizontal())
        SetScrollPosition(bar->GetPos(), -1, true);
    UpdateWindow();
}

int KvReportCtrl::GetScrollMaximum(int axis)
{
    // Any axis other than 0 is taken as vertical.
    return axis == 0 ? GetMaxScrollX() : GetMaxScrollY();
}

// --- hooks of the layers below -------------------------------------------------------------------

bool KvReportCtrl::OnBeforeDraw()
{
    // Checks that change between two draws are worked up into the parents here, in one pass before
    // the rows are drawn.
    if (GetHasCheckboxes() && IsChangePending(KvReportChangeFlags::ChecksChanged))
        UpdateCheckStates();
    return true;
}

bool KvReportCtrl::OnFocusItemCleared()
{
    if (m_contextMenuOpen)
        SetFocus();
    return true;
}

bool KvReportCtrl::OnFocusItemDeleted()
{
    // Deletion takes the same path as clearing, so an override of OnFocusItemCleared covers both.
    return OnFocusItemCleared();
}

void KvReportCtrl::UpdateNow()
{
    UpdateWindow();
}

void KvReportCtrl::NotifySelectionChanged()
{
    FireNotification(SelectionChangedCode, false, 0);
}

bool KvReportCtrl::OnSelectionChanged()
{
    NotifySelectionChanged();
    return true;
}

bool KvReportCtrl::SelectsOnCheck()
{
    // The qualification is essential: GetSelectOnCheck is overridden below to call this method, so
    // an unqualified call would recurse without end.
    return KvReportCtrlDraw::GetSelectOnCheck() && !IsKeyDown(KV_VK_CONTROL);
}

bool KvReportCtrl::GetSelectOnCheck()
{
    return SelectsOnCheck();
}

void KvReportCtrl::NotifyFocusLost()
{
    FireNotification(FocusLostCode, false, 0);
}

// --- commands and refilling ----------------------------------------------------------------------

bool KvReportCtrl::HandleCommand(int id, intptr_t /*parameter*/)
{
    switch (id)
    {
    case CommandSelectAll:
        SelectAll(1);
        return true;
    case CommandInvertSelection:
        InvertSelection();
        return true;
    case CommandClearSelection:
        DeselectAll();
        return true;
    // The negated ids only ask, so nothing is changed, and the answer does not depend on there
    // being items. There is no such query for CommandReloadLook: its negated id ends in the
    // default branch with false.
    case -CommandSelectAll:
    case -CommandInvertSelection:
    case -CommandClearSelection:
        return true;
    case CommandReloadLook:
        ReloadLook();
        InvalidateRect(false, nullptr, 0);
        return true;
    default:
        return false;
    }
}

// The answer of FillItems is ignored, so EndRefill runs and clears the refilling flag even when a
// subclass answers false.
bool KvReportCtrl::Refill()
{
    BeginRefill(true);
    FillItems();
    EndRefill();
    return true;
}

// A caller that uses this directly must follow it with EndRefill, otherwise IsRefilling stays true
// and the saved state is never applied.
bool KvReportCtrl::BeginRefill(bool deleteItems)
{
    m_refilling = true;
    MarkChanged(KvReportChangeFlags::ContentChanged);
    // Must come before the deletion, because the state is read from the items that are about to
    // go.
    SaveState(m_viewState, true);
    if (deleteItems)
        DeleteAllItems();
    return true;
}

bool KvReportCtrl::FillItems()
{
    return true;
}

bool KvReportCtrl::EndRefill()
{
    // The expansion is restored before the scroll position, since a position deep in the list only
    // makes sense once the branches above it are open again. Both passes read m_viewState, so it
    // is emptied after the second. The refilling flag stays set throughout, and OnRefillRestoring
    // can rely on it.
    RestoreState(m_viewState, true, true, false);
    OnRefillRestoring();
    RestoreState(m_viewState, true, false, true);
    m_viewState.RemoveAll();
    m_refilling = false;
    return true;
}

bool KvReportCtrl::OnRefillRestoring()
{
    return false;
}

// --- focus -------------------------------------------------------------------------------------------

void KvReportCtrl::OnSetFocus(KvWndPtr* previousFocus)
{
    KvWndDeleteProbe probe(this);
    KvReportCtrlDraw::OnSetFocus(previousFocus);
    if (probe.IsDeleted())
        return;
    // A press that brings the focus chooses its own item. Without the m_buttonDown test the first
    // row would be selected for a moment and notified before the clicked one.
    if (SelectsOnFocus() && !m_buttonDown && !GetSelectedItem(false))
    {
        // With no item the keys could go to, the selection stays empty.
        if (KvReportCtrlItem* first = FirstShownItem())
            SelectItem(first, false, 1, false, 0);
    }
}

void KvReportCtrl::OnKillFocus(KvWndPtr* nextFocus)
{
    KvWndDeleteProbe probe(this);
    KvReportCtrlDraw::OnKillFocus(nextFocus);
    if (probe.IsDeleted())
        return;
    // A null argument and an invalid window both count as the focus having left the report, so
    // they lead to the notification.
    const KvWndPtr next = nextFocus ? *nextFocus : KvWndPtr();
    // The focus stays within the report, or a tooltip of it only took it.
    if (next.IsValid() && (IsSelfOrAncestor(KvWndPtr(this), next) || next->IsWithinClass("KvTooltipWnd", false)))
        return;
    // Kept as the last step, because the owner may delete the control in answer to it.
    NotifyFocusLost();
}

// --- the hooks' defaults -----------------------------------------------------------------------------

bool KvReportCtrl::OnItemMiddleClick(KvReportCtrlItem* item, const KvPoint& /*point*/)
{
    if (m_middleButtonMode == 1 && item)
        SelectItem(item, false, 1, true, 0);
    return true;
}

bool KvReportCtrl::OnItemActivate(KvReportCtrlItem* /*item*/, const KvPoint& /*point*/, bool /*byKeyboard*/)
{
    FireNotification(ItemActivatedCode, false, 0);
    return true;
}

bool KvReportCtrl::PreContextMenu()
{
    return false;
}

bool KvReportCtrl::SuppressesPopups()
{
    return false;
}

bool KvReportCtrl::IsEditing(bool /*countPending*/)
{
    return false;
}

bool KvReportCtrl::IsTrackingMouse()
{
    return false;
}

bool KvReportCtrl::CanShowContextMenu(KvReportCtrlItem* item)
{
    return item != nullptr;
}

bool KvReportCtrl::CanShowContextMenuWithoutItem()
{
    return false;
}

bool KvReportCtrl::IsHotPart(KvReportCtrlItem* /*item*/, int /*column*/, const KvPoint& /*point*/)
{
    return false;
}

bool KvReportCtrl::IsExpandOnClick(KvReportCtrlItem* /*item*/)
{
    return false;
}

bool KvReportCtrl::IsMenuOnClick(KvReportCtrlItem* /*item*/)
{
    return false;
}

bool KvReportCtrl::SelectsOnFocus()
{
    return true;
}

// --- operations ----------------------------------------------------------------------------------------

KvReportCtrlItem* KvReportCtrl::InsertItem(KvReportCtrlItem* parent, intptr_t after, const wchar_t* text, int image,
                                           intptr_t itemData)
{
    // Only the order of the arguments differs: the data's version takes the position last.
    return KvReportCtrlDraw::InsertItem(parent, text, image, itemData, after);
}

void KvReportCtrl::GetSelectedItems(KvReportItemArray& items, bool preferFocus)
{
    KvReportCtrlItem* focus = GetFocusItem();
    // With A and B selected and the focus on C the result is C alone; with the focus on B it is A
    // and B.
    if (preferFocus && focus && !focus->IsSelected())
    {
        items.RemoveAll();
        items.Add(focus);
        return;
    }
    KvReportCtrlDraw::GetSelectedItems(items);
}

// The select flag matters only when the focus item is returned. The fallback leaves the selection
// as it is, and callers must expect null when nothing is selected.
KvReportCtrlItem* KvReportCtrl::GetCurrentItem(bool preferFocus, bool select)
{
    KvReportCtrlItem* focus = GetFocusItem();
    if (preferFocus && focus)
    {
        if (select)
            SelectItem(focus, false, 1, true, 0);
        return focus;
    }
    return GetSelectedItem(false);
}

bool KvReportCtrl::DeleteChildItems(KvReportCtrlItem* item, bool moveSelection)
{
    // The pointer is checked against the data before anything is read through it, so one kept from
    // before a refill is refused.
    if (!item || !IsInTree(item))
        return false;
    bool selectionInside = false;
    // Looks through each child's whole branch and stops at the first hit. A selection on the item
    // itself does not count, as the item is not deleted.
    for (int i = 0; i < item->GetChildCount() && !selectionInside; ++i)
        selectionInside = HasSelection(item->GetChild(i), true);
    if (selectionInside)
    {
        if (!moveSelection)
            return false;
        // The selection moves up before the deletion, so that no selected row is among those
        // removed.
        SelectItem(item, false, 1, false, 0);
    }
    DeleteChildren(item);
    SetExpandable(item, true);
    return true;
}

// The pressed item and its column are kept; only the capture and the button flag end here.
void KvReportCtrl::EndMouseDown()
{
    ReleaseCapture();
    m_buttonDown = false;
}

KvReportCtrlItem* KvReportCtrl::FirstShownItem()
{
    return GetNextNavigableItem(nullptr, true);
}

// Walks backwards from the data's last item until one is shown. If the last top row B is collapsed
// over B1 and B2, the walk passes B2 and B1 and ends at B. Reaching the root means that no row is
// shown, and the answer is null.
KvReportCtrlItem* KvReportCtrl::LastShownItem()
{
    KvReportCtrlItem* item = GetLastItem(false);
    while (item && !IsRoot(item) && !IsShown(item))
        item = GetPreviousItem(item, false, true, 0);
    return item && !IsRoot(item) ? item : nullptr;
}

KvPoint KvReportCtrl::GetItemMenuPoint(KvReportCtrlItem* item)
{
    if (!item)
        item = GetSelectedItem(false);
    const KvRect rect = GetItemRect(item, true, true, false);
    // The pointer's position is already in screen coordinates, so it is returned without the
    // conversion below.
    if (rect.IsEmpty())
        return GetCursorPos();
    // A row with left 10, top 40 and bottom 60 gives the client point 14, 50, which is then
    // converted to the screen.
    KvPoint point(rect.left + MenuPointIndent, (rect.top + rect.bottom) / 2);
    ClientToScreen(&point);
    return point;
}
