/*
 * Turns mouse moves with a button held into either a rubber band selection or an item drag.
 * OnMouseMove makes that choice once the pointer leaves the pressed cell; from then on
 * UpdateLasso, fed by both moves and the timer, carries the band until a button-up handler calls
 * EndLasso. The band's corners are kept in content coordinates, so they stay with the rows while
 * the view scrolls, and are converted back to window coordinates only for drawing. dragItems links
 * the drag half: the selection fills it, and GetDragImage paints it.
 */
#include "ui/report/KvReportCtrlEx.h"

#include "core/CStringHelper.h"
#include "system/IKvImage.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/report/KvReportCtrlItem.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/KvWndBackground.h"
#include "ui/window/KvWndDeleteProbe.h"
#include "ui/window/KvWndFunctions.h"
#include "ui/window/KvWndTools.h"

#include <algorithm>

KvReportCtrlEx::~KvReportCtrlEx()
{
    dragItems.RemoveAll();
}

bool KvReportCtrlEx::MatchesSearchText(const wchar_t* text, KvReportCtrlItem* item)
{
    if (!item)
        return false;
    KvString own;
    item->GetText(own, currentColumn);
    CStringHelper* helper = CStringHelper::GetCurrent();
    return helper && helper->StartsWithText(own, text);
}

int KvReportCtrlEx::BeginDragItems(const KvReportItemArray& /*items*/, const KvPoint& /*point*/)
{
    return 0;
}

// Replaces the dragged set with this one item. The press must be armed again because OnMouseMove
// cleared the button state before it called the hook.
void KvReportCtrlEx::ContinueDrag(KvReportCtrlItem* item, int column)
{
    if (!item)
        return;
    dragItems.RemoveAll();
    dragItems.Add(item);
    SetFocusItem(item, false, true);
    ArmPress(item, column);
}

bool KvReportCtrlEx::CanStartLasso(const KvPoint& /*point*/)
{
    return lassoEnabled && !IsMouseButtonDown(KV_BUTTON_LEFT);
}

int KvReportCtrlEx::RefreshClickedCell()
{
    RecordClickedCell(GetCursorPosInWindow(KvWndPtr(this)), true);
    return 1;
}

KvRect KvReportCtrlEx::GetLassoRect() const
{
    // The band may be dragged in any direction: a start of (200, 50) and an end of (80, 120) give
    // (80, 50, 200, 120).
    return KvRect(std::min(lassoStartX, lassoEndX), std::min(lassoStartY, lassoEndY), std::max(lassoStartX, lassoEndX),
                  std::max(lassoStartY, lassoEndY));
}

int KvReportCtrlEx::EndLasso()
{
    // Answering 0 here lets both button-up handlers call this without testing for a band first.
    if (!lassoActive)
        return 0;
    ResetClicks();
    lassoActive = false;
    KillTimer(LassoTimer);
    RefreshClickedCell();
    InvalidateRect(false, nullptr, 0);
    return 1;
}

void KvReportCtrlEx::AutoScrollToPoint(const KvPoint& point)
{
    const KvRect r = WindowToContentRect(KvRect(point.x, point.y, point.x, point.y), true, true);
    ScrollRectIntoView(r.left, r.top, r.right, r.bottom, 0, LassoScrollMargin, true);
}

void KvReportCtrlEx::UpdateLasso(const KvPoint& point)
{
    const KvRect r = WindowToContentRect(KvRect(point.x, point.y, point.x, point.y), true, true);
    // An unchanged content point only needs scrolling. If that moves the view, the next timer tick
    // maps the resting pointer to a new content point and takes the other branch, so the band
    // grows without a mouse move.
    if (r.left == lassoEndX && r.top == lassoEndY)
    {
        AutoScrollToPoint(point);
    }
    else
    {
        if (lassoAddMode)
        {
            // The old band has to be handled before lassoEndX and lassoEndY change, since
            // GetLassoRect is computed from them.
            const KvRect old = GetLassoRect();
            SelectInRect(old.left, old.top, old.right, old.bottom, true, 0);
        }
        AutoScrollToPoint(point);
        lassoEndX = r.left;
        lassoEndY = r.top;
        const KvRect now = GetLassoRect();
        SelectInRect(now.left, now.top, now.right, now.bottom, lassoAddMode, 1);
        InvalidateRect(false, nullptr, 0);
    }
    UpdateWindow();
}

void KvReportCtrlEx::OnMouseMove(KvPoint* point)
{
    // Before the base records the point as the last one.
    const KvPoint last = GetLastMovePoint();
    // The base handler may delete this control, so no member may be touched afterwards until the
    // probe has been asked.
    KvWndDeleteProbe probe(this);
    KvInPlaceEditReportCtrl::OnMouseMove(point);
    if (probe.IsDeleted() || !point)
        return;
    if (lassoActive)
    {
        UpdateLasso(*point);
        return;
    }
    if (*point == last || !IsButtonDown())
        return;
    if (!IsMouseButtonDown(KV_BUTTON_LEFT) && !IsMouseButtonDown(KV_BUTTON_RIGHT))
        return;
    int column = -1;
    KvReportCtrlItem* item = GetItemAtPoint(*point, &column, false);
    // Leaving the pressed cell is the threshold for a drag; movement within it starts nothing.
    if (item == GetPressItem() && column == GetPressColumn())
        return;
    const KvPoint press = GetClickStartPoint();
    if (CanStartLasso(press))
    {
        // The band is anchored where the button went down, not at the current point, which is
        // already in another cell.
        const KvRect start = WindowToContentRect(KvRect(press.x, press.y, press.x, press.y), true, true);
        lassoStartX = lassoEndX = start.left;
        lassoStartY = lassoEndY = start.top;
        lassoActive = true;
        // Shift is read once, so pressing or releasing it later does not change the mode of a
        // running band.
        lassoAddMode = IsKeyDown(KV_VK_SHIFT);
        SetTimer(LassoTimer, LassoIntervalMs);
        return;
    }
    // A right drag also arrives here when CanStartLasso refuses. The pressed item may have left
    // the tree since the press, hence the validity test.
    KvReportCtrlItem* pressed = GetPressItem();
    if (!pressed || !IsItemValid(pressed))
        return;
    GetSelectedItems(dragItems, true);
    if (dragItems.GetCount() > 0)
    {
        // Cleared before the hook runs, so further moves stop at the IsButtonDown test instead of
        // starting the drag again.
        ClearButtonDown();
        BeginDragItems(dragItems, *point);
    }
}

intptr_t KvReportCtrlEx::OnTimer(unsigned id)
{
    if (id != LassoTimer)
        return KvInPlaceEditReportCtrl::OnTimer(id);
    if (lassoActive)
        UpdateLasso(GetCursorPosInWindow(KvWndPtr(this)));
    return 0;
}

intptr_t KvReportCtrlEx::OnLButtonUp(KvPoint* point)
{
    if (EndLasso())
        ResetClicks();
    return KvInPlaceEditReportCtrl::OnLButtonUp(point);
}

intptr_t KvReportCtrlEx::OnRButtonUp(KvPoint* point)
{
    if (EndLasso())
        ResetClicks();
    return KvInPlaceEditReportCtrl::OnRButtonUp(point);
}

intptr_t KvReportCtrlEx::OnRButtonDown(KvPoint* point)
{
    if (point)
        RecordClickedCell(*point, true);
    return KvInPlaceEditReportCtrl::OnRButtonDown(point);
}

bool KvReportCtrlEx::DrawAfterItems(CGDIBuffer* context, const KvRect& itemArea, const KvRect& clip)
{
    lastLassoDraw.SetEmpty();
    if (!lassoActive || !context)
        return true;
    KvRect r = ContentToWindowRect(GetLassoRect(), true, true);
    // Limits a band far larger than the view, yet keeps its cut edges outside the painted area:
    // with clip.left at 100, a left edge of -5000 becomes 84, while one at 90 stays.
    r.left = std::max(r.left, clip.left - int(LassoDrawSlack));
    r.top = std::max(r.top, clip.top - int(LassoDrawSlack));
    r.right = std::min(r.right, clip.right + int(LassoDrawSlack));
    r.bottom = std::min(r.bottom, clip.bottom + int(LassoDrawSlack));
    (void)itemArea;
    lastLassoDraw = r;
    IKvSkinning* skin = GetSkinning(false);
    if (skin && skin->HasItem(L"List", L"Lasso"))
    {
        if (IKvSkinningItem* item = skin->GetItem(L"List", L"Lasso", false))
            item->Draw(context->GetImage(), context->ToImage(r), 0);
    }
    return true;
}

// The result is 1 on every path, so a caller has to look at the holder to learn whether there is
// an image.
int KvReportCtrlEx::GetDragImage(KvOwnedPtr<IKvImage>* holder)
{
    PruneItemArray(dragItems);
    if (!holder || dragItems.GetCount() == 0)
        return 1;
    const KvRect client = KvControlWnd::GetClientRect();
    CGDIBuffer buffer;
    if (!buffer.Create(client.Width(), client.Height(), nullptr, 0, nullptr, false, false) || !buffer.IsReady())
        return 1;
    // The state of a paint: the pointer, and the dimmed look of a disabled control.
    KvReportDrawContext pass;
    ReadPointer(&pass);
    pass.dimmed = !IsWindowEnabled(true);
    // Each pass covers all items before the next begins, as in a normal paint; rows with a draw
    // item appear in pass 1 only.
    for (int step = 0; step < 3; ++step)
    {
        pass.pass = step;
        for (int i = 0; i < dragItems.GetCount(); ++i)
            DrawItem(&pass, dragItems.GetAt(i), &buffer);
    }
    IKvImageApp* images = GetImageApp();
    IKvImage* image = images ? images->CreateImage() : nullptr;
    if (!image)
        return 1;
    // The holder takes the image before Create is tried, so it is released with the holder even
    // when Create fails and no picture is copied.
    holder->Set(image, KvOwnedPtr<IKvImage>::Owned);
    if (image->Create(client.Width(), client.Height(), nullptr, 0, nullptr, false))
        buffer.GetImage()->CopyTo(image, 0, 0, nullptr);
    return 1;
}
