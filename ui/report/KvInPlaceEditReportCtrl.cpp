/*
 * Opens an editor over a report cell and writes the result back into the items. Clicks, the edit
 * timer and editor navigation lead through BeginEditItem to BeginEdit, which stores the items and
 * column, creates the editor and places it. The editor reports back through OnEditNotify, which
 * either moves the edit to another cell or calls EndEdit to read the text, destroy the editor and
 * call SetEditText. The flags beginning and ending keep these paths from re-entering each other.
 * Window calls can run outside code that destroys this control, so delete probes are checked
 * before members are used again.
 */
#include "ui/report/KvInPlaceEditReportCtrl.h"

#include "ui/report/KvReportCtrlItem.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvWndDeleteProbe.h"
#include "ui/window/KvWndFunctions.h"
#include "ui/window/KvWndTools.h"

#include <algorithm>
#include <cmath>

namespace {

// Copies unless the two are the same array.
void CopyItems(KvReportItemArray& to, const KvReportItemArray& from)
{
    if (&to != &from)
        to.Copy(from);
}

}  // namespace

KvInPlaceEditReportCtrl::~KvInPlaceEditReportCtrl()
{
    DropEditor();
    editItems.RemoveAll();
}

void KvInPlaceEditReportCtrl::DropEditor()
{
    // The handle is released before the window is destroyed, so code that runs during the
    // destruction already finds no editor: IsEditing(false) is false and OnEditNotify returns 0.
    CUniversalEditCtrl* open = editor.Get();
    editor.Release();
    if (!open)
        return;
    // Its last reports (the focus leaving as it goes) reach nobody.
    open->target = nullptr;
    // The window may be gone while the object still exists, so the two are taken down separately.
    // The report owns the object that CreateEditor returned.
    if (open->IsWindow())
        open->DestroyWindow();
    delete open;
}

// --- the hooks -------------------------------------------------------------------------------------

int KvInPlaceEditReportCtrl::EndEditIfOpen()
{
    // An edit already in its ending phase has released its editor and does not count here, so a
    // SetDirty raised while the text is being written starts no second end.
    if (IsEditing(false))
        EndEdit(0);
    return 1;
}

// The three column hooks must agree. OnEditorNavigate turns the edited column into a position
// here, steps that position through 0 to GetEditableColumnCount() - 1, and turns it back with
// GetEditableColumn. The position must lie in that range, because coming back to it is what ends
// the search when no other cell can be edited.
int KvInPlaceEditReportCtrl::GetEditableColumnIndex(int /*column*/)
{
    return 0;
}

int KvInPlaceEditReportCtrl::GetEditableColumn(int /*index*/)
{
    return 0;
}

int KvInPlaceEditReportCtrl::GetEditableColumnCount()
{
    return 1;
}

bool KvInPlaceEditReportCtrl::CanEdit(const KvReportItemArray& /*items*/, int /*column*/)
{
    return editable;
}

bool KvInPlaceEditReportCtrl::CommitUnchanged(const KvString& /*text*/)
{
    return false;
}

KvString KvInPlaceEditReportCtrl::GetEditText(KvReportCtrlItem* item, int column)
{
    return GetItemTextString(item, column);
}

KvRect KvInPlaceEditReportCtrl::GetEditRect(const KvReportItemArray& items, int /*column*/)
{
    if (items.GetCount() == 0 || !items.GetAt(0))
        return KvRect();
    KvRect row, button, image, text, background, check;
    if (!items.GetAt(0)->GetRects(this, &row, &button, &image, &text, &background, &check))
        return KvRect();
    return text;
}

// The caller owns the returned editor; BeginEdit stores it and DropEditor deletes it. With several
// items the editor shows the first one's text, while SetEditText later writes the result to all of
// them.
CUniversalEditCtrl* KvInPlaceEditReportCtrl::CreateEditor(const KvReportItemArray& items, int column)
{
    if (items.GetCount() == 0)
        return nullptr;
    CUniversalEditCtrl* made = new CUniversalEditCtrl(-1, -1, 0, true);
    if (!made->CreateByKind(CUniversalEditCtrl::KindEdit, KvWndPtr(this)))
    {
        // Creation failed, so no handle refers to the object yet and it must be deleted here.
        delete made;
        return nullptr;
    }
    made->SetValueAndChoices(GetEditText(items.GetAt(0), column), nullptr);
    return made;
}

bool KvInPlaceEditReportCtrl::SetEditText(const KvReportItemArray& items, int column, const KvString& text)
{
    for (int i = 0; i < items.GetCount(); ++i)
        SetItemTextString(items.GetAt(i), column, text);
    return true;
}

// --- editing ---------------------------------------------------------------------------------------

bool KvInPlaceEditReportCtrl::IsEditing(bool countPending)
{
    return editor.IsValid() || (countPending && ending);
}

bool KvInPlaceEditReportCtrl::CanEditCell(KvReportCtrlItem* item, int column)
{
    if (column < 0)
        return false;
    KvReportItemArray one;
    one.Add(item);
    return CanEdit(one, column);
}

bool KvInPlaceEditReportCtrl::BeginEditItem(KvReportCtrlItem* item, int column, bool testOnly)
{
    KvReportItemArray items;
    if (item)
    {
        EnsureVisible(item, true, 0, false);
        SetFocusItem(item, false, true);
        items.Add(item);
    }
    else
    {
        // Without an item the edit covers the whole selection, so one text can be written to
        // several rows.
        GetSelectedItems(items);
    }
    return BeginEdit(items, column, testOnly);
}

bool KvInPlaceEditReportCtrl::BeginEdit(const KvReportItemArray& items, int column, bool testOnly)
{
    // -1 stands for the current column, which the last click on a cell or the last edit has set.
    // The timer relies on this.
    if (column == -1)
        column = currentColumn;
    if (!CanEdit(items, column))
        return false;
    // A test ends before the focus, the open editor or the stored items are touched.
    if (testOnly)
        return true;

    struct Beginning
    {
        bool& flag;
        ~Beginning() { flag = false; }
    };
    // The copy first: items may be editItems, which the old edit's end empties.
    KvReportItemArray wanted;
    CopyItems(wanted, items);
    beginning = true;
    Beginning clear{beginning};
    KvWndDeleteProbe probe(this);
    // An editor still open ends itself through its focus loss.
    SetFocus();
    if (probe.IsDeleted())
        return false;
    DropEditor();
    ending = false;

    CopyItems(editItems, wanted);
    // EndEdit resets editColumn to -1 but leaves currentColumn, so a later edit with column -1
    // returns to this column.
    editColumn = currentColumn = column;
    pendingItem = editItems.GetCount() > 0 ? editItems.GetAt(0) : nullptr;
    if (pendingItem)
        IsItemValid(pendingItem);
    if (!pendingItem)
        return false;
    CUniversalEditCtrl* made = CreateEditor(editItems, editColumn);
    if (!made)
        return false;
    editor = KvTypedWndPtr<CUniversalEditCtrl>(made);
    if (made->IsWindow())
    {
        made->target = this;
        // Read back from the editor instead of the cell, so EndEdit compares two texts that both
        // came from the editor, and any change it makes on loading does not count as the user's.
        initialText = made->GetValueText();
    }

    // Placement: the cell, grown to the editor's ideal size within the
    // view's limits.
    const KvRect cell = GetEditRect(editItems, editColumn);
    const KvSize ideal = made->GetIdealSize(nullptr);
    const KvRect view = GetItemArea(true);
    CLayoutHelper viewLayout(view.left, view.top, view.right, view.bottom);
    int width = std::max(cell.Width(), ideal.cx);
    int height = std::max(cell.Height(), ideal.cy);
    // The upper limit is never less than the cell's own width, so the editor covers at least the
    // cell even in a narrow view. The height follows the same rule.
    width = std::min(width, std::max(viewLayout.GetWidth(0.75), cell.Width()));
    height = std::min(height, std::max(viewLayout.GetHeight(double(0.65f)), cell.Height()));
    CLayoutHelper over(cell.left, cell.top, cell.right, cell.bottom);
    KvRect rect = over.PlaceLeft(width, height, 0, false, false, true);
    // An editor less than twice the cell's height is centred on the cell. With a cell at top 100
    // and height 20 and an editor height of 26, top is 100 + (20 - 26) / 2 = 97 and bottom is 123.
    // A taller one starts at the cell's top and grows downwards.
    if (height < 2 * cell.Height())
    {
        const int top = cell.top + (cell.Height() - height) / 2;
        rect.top = top;
        rect.bottom = top + height;
    }
    else
    {
        rect.top = cell.top;
        rect.bottom = cell.top + height;
    }
    // Into view; then the same content rectangle at the new position.
    const KvRect before = WindowToContentRect(rect, true, true);
    ScrollRectIntoView(before.left, before.top, before.right, before.bottom, 3, EditScrollMargin, false);
    rect = ContentToWindowRect(before, true, true);
    // A rectangle still reaching below the view moves up, but by no more than its own top, so it
    // does not pass window coordinate 0. With view.bottom 300 and a rectangle from 290 to 320, up
    // is min(20, 290) = 20, giving 270 to 300.
    if (rect.bottom > view.bottom)
    {
        const int up = std::min(rect.bottom - view.bottom, std::max(0, rect.top));
        rect.top -= up;
        rect.bottom -= up;
    }
    KvRect clipped;
    if (!clipped.Intersect(rect, view))
        clipped.SetEmpty();

    HideTooltip();
    // The editor's parent is this control: the rectangle stays in its coordinates.
    const KvRect placed = clipped;
    KvWndDeleteProbe editorProbe(made);
    made->PositionEditor(placed.left, placed.top, placed.right, placed.bottom, false, true);
    // Positioning may run code that destroys the report; UpdateWindow would then work on a dead
    // object.
    if (probe.IsDeleted())
        return false;
    UpdateWindow();
    // True only if the editor outlived its own placement, so a caller can rely on an open edit.
    return !editorProbe.IsDeleted();
}

void KvInPlaceEditReportCtrl::EndEdit(int mode)
{
    // Both dropping the editor and writing the text can lead back here; the first call finishes
    // the job alone.
    if (ending)
        return;
    ending = true;
    // The items are not owned and may have changed during the edit, so the array is pruned before
    // use. If nothing remains, commit stays false and the edit just closes.
    PruneItemArray(editItems);
    const int column = editColumn;
    bool commit = false;
    KvString text;
    KvReportItemArray items;
    CUniversalEditCtrl* open = editor.Get();
    if (editItems.GetCount() > 0 && open && mode != 1)
    {
        // Text, column and items are taken into locals first, because DropEditor deletes the
        // editor and the members are reset before the write.
        text = open->GetValueText();
        if (text == initialText)
            commit = open->endReason == CUniversalEditCtrl::EndEnter || mode == 2 || CommitUnchanged(text);
        else
            commit = true;
        items.Copy(editItems);
    }
    KvWndDeleteProbe probe(this);
    DropEditor();
    if (probe.IsDeleted())
        return;
    SetFocusItem(nullptr, false, true);
    editItems.RemoveAll();
    editColumn = -1;
    pendingItem = nullptr;
    ResetClicks();
    // The write comes last, when the editor is gone and the edit state is cleared. ending is still
    // true, so IsEditing(true) goes on reporting an edit until the text is stored.
    if (commit)
    {
        const bool written = SetEditText(items, column, text);
        if (probe.IsDeleted())
            return;
        // 256 & 3 is 0, so this passes straight through SetDirty without its check for an open
        // edit.
        if (IsWindow() && written)
            SetDirty(256u);
    }
    ending = false;
    SetFocus();
}

int KvInPlaceEditReportCtrl::OnEditNotify(CUniversalEditCtrl* source, int code, int argument)
{
    CUniversalEditCtrl* open = editor.Get();
    if (!open)
        return 0;
    (void)source;
    KvWndDeleteProbe probe(this);
    KvWndDeleteProbe editorProbe(open);
    switch (code)
    {
    case CUniversalEditCtrl::NotifyEnded:
    case CUniversalEditCtrl::NotifyFocusLost:
        if (beginning)
            break;
        // The end reason serves as the mode of EndEdit. Without a window the text can no longer be
        // read, so mode 1 discards the edit.
        EndEdit(open->IsWindow() ? open->endReason : 1);
        break;
    case CUniversalEditCtrl::NotifyNavigate:
        OnEditorNavigate(argument);
        break;
    default:
        break;
    }
    return 1;
}

int KvInPlaceEditReportCtrl::OnEditorNavigate(int virtualKey)
{
    if (!keyboardNavigation)
        return 0;
    KvReportCtrlItem* current = pendingItem;
    // An item that is no longer valid gives row -1. rows is the last item's index plus one, or 0
    // for an empty report.
    const int row = IsItemValid(current) ? GetItemIndex(current) : -1;
    KvReportCtrlItem* last = GetLastItem(false);
    const int rows = last ? GetItemIndex(last) + 1 : 0;
    const int column = editColumn;
    // A row outside 0 to rows - 1 gives a null item, and BeginEditItem then edits the selection.
    // Down in the last of 5 rows asks for row 5 and so reopens the editor on the selection.
    auto editRow = [&](int target) {
        KvReportCtrlItem* item = target >= 0 && target < rows ? GetItemByIndex(target) : nullptr;
        BeginEditItem(item, column, false);
    };
    switch (virtualKey)
    {
    case KV_VK_TAB:
    case KV_VK_LEFT:
    case KV_VK_RIGHT:
    {
        const int step = virtualKey == KV_VK_LEFT || (virtualKey == KV_VK_TAB && IsKeyDown(KV_VK_SHIFT)) ? -1 : 1;
        const int count = std::max(1, GetEditableColumnCount());
        const int startIndex = GetEditableColumnIndex(editColumn);
        int index = startIndex;
        int r = row;
        // Steps cell by cell and wraps at the row's ends. With one editable column and 3 rows, Tab
        // in row 2 makes index 1, which wraps to 0 and gives row (2 + 1) % 3 = 0.
        for (;;)
        {
            index += step;
            if (index >= count)
            {
                index = 0;
                r = rows > 0 ? (r + 1) % rows : 0;
            }
            else if (index < 0)
            {
                index = count - 1;
                // rows is added first because % keeps a negative sign in C++: from row 0 of 3, (0
                // - 1 + 3) % 3 = 2.
                r = rows > 0 ? (r - 1 + rows) % rows : 0;
            }
            const bool back = r == row && index == startIndex;
            KvReportCtrlItem* item = GetItemByIndex(r);
            const int target = GetEditableColumn(index);
            if (back || r == row)
            {
                // Within the starting row the edit stays on the selection, so an edit of several
                // items keeps them while it changes column. Arriving back at the start reopens the
                // same column, which ends the search when nothing else can be edited.
                if (back || CanEditCell(item, target))
                {
                    BeginEditItem(nullptr, target, false);
                    break;
                }
                continue;
            }
            if (item && CanEditCell(item, target))
            {
                BeginEditItem(item, target, false);
                break;
            }
        }
        break;
    }
    case KV_VK_RETURN:
    case KV_VK_DOWN:
        editRow(row + 1);
        break;
    case KV_VK_UP:
        if (row > 0)
            editRow(row - 1);
        break;
    case KV_VK_PRIOR:
    {
        // A page move stops at the ends: from row 3 of 5 with 10 rows per page, Page Up gives -7
        // and so row 0, Page Down gives 13 and so row 4.
        const int target = row - std::max(1, GetRowsPerPage());
        editRow(target > 0 ? target : 0);
        break;
    }
    case KV_VK_NEXT:
    {
        const int target = row + std::max(1, GetRowsPerPage());
        editRow(target < rows ? target : rows - 1);
        break;
    }
    case KV_VK_HOME:
        editRow(0);
        break;
    case KV_VK_END:
        editRow(rows - 1);
        break;
    default:
        break;
    }
    return 1;
}

// --- clicks, timers, keys ----------------------------------------------------------------------------

void KvInPlaceEditReportCtrl::RecordClickedCell(const KvPoint& point, bool keepColumn)
{
    int column = -1;
    KvReportCtrlItem* item = GetItemAtPoint(point, &column, false);
    if (item && column >= 0)
    {
        pendingItem = item;
        currentColumn = column;
    }
    else
    {
        pendingItem = nullptr;
        // A point inside a column but on no item still moves currentColumn, unless keepColumn is
        // set. A point over no column changes it in neither case.
        if (!keepColumn && column >= 0)
            currentColumn = column;
    }
}

bool KvInPlaceEditReportCtrl::OnItemClick(KvReportCtrlItem* item, const KvPoint& point)
{
    // A new click cancels an edit that the previous click had scheduled.
    KillTimer(EditTimer);
    int column = -1;
    KvReportCtrlItem* hit = GetItemAtPoint(point, &column, false);
    if (hit != item)
        column = -1;
    // Must be worked out before pendingItem and currentColumn are overwritten below, since they
    // still describe the previous click.
    const bool sameCell = item && item == pendingItem && column == currentColumn;
    if (item && column >= 0)
    {
        pendingItem = item;
        currentColumn = column;
    }
    else
    {
        pendingItem = nullptr;
    }
    if (item)
    {
        if (editOnSingleClick && CanEditCell(item, column))
        {
            BeginEditItem(item, column, false);
            return true;
        }
        if (toggleCheckOnClick)
        {
            SetCheck(item, item->GetCheckBits() == 0 ? KvReportCheckState::Checked : KvReportCheckState::Unchecked);
            return true;
        }
        if (sameCell && column >= 0)
        {
            const KvPoint previous = GetLastClickPoint();
            const double dx = double(point.x) - previous.x, dy = double(point.y) - previous.y;
            // The distance is a straight line and its limit is included: 12 px across and 16 px
            // down make exactly 20 and still count as the same spot.
            if (std::sqrt(dx * dx + dy * dy) <= SlowClickDistance)
            {
                const double elapsed = GetLastClickElapsed();
                if (elapsed > SlowClickMinMs && elapsed < SlowClickMaxMs)
                    SetTimer(EditTimer, EditDelayMs);
            }
        }
    }
    return KvInPlaceFindReportCtrl::OnItemClick(item, point);
}

intptr_t KvInPlaceEditReportCtrl::OnTimer(unsigned id)
{
    if (id != EditTimer)
        return KvInPlaceFindReportCtrl::OnTimer(id);
    KillTimer(EditTimer);
    // Checked again when the timer fires, because the settings may have changed during the delay.
    if (!editable || !clickToEdit)
        return 0;
    KvReportCtrlItem* item = GetSelectedItem(true);
    KvReportCtrlItem* clicked = GetPressItem();
    // Only a selected item that is also the pressed one is edited, and none that has children or
    // can be expanded. Column -1 takes the column that the click recorded.
    if (item && item == clicked && IsItemValid(clicked) && GetChildCount(item) == 0 &&
        !item->HasFlag(KvReportItemFlags::Expandable))
        BeginEditItem(item, -1, false);
    return 0;
}

void KvInPlaceEditReportCtrl::OnMouseMove(KvPoint* point)
{
    KvInPlaceFindReportCtrl::OnMouseMove(point);
}

void KvInPlaceEditReportCtrl::OnLButtonDblClk(KvPoint* point)
{
    KillTimer(EditTimer);
    // Forgetting the cell makes the next click count as a first one, so a double click cannot
    // become half of a slow second click.
    pendingItem = nullptr;
    KvInPlaceFindReportCtrl::OnLButtonDblClk(point);
}

void KvInPlaceEditReportCtrl::OnTerminate()
{
    DropEditor();
    KvInPlaceFindReportCtrl::OnTerminate();
}

void KvInPlaceEditReportCtrl::SetDirty(uint32_t flags)
{
    // Runs before the base handles the change, so the text is written while the items are still as
    // the edit knew them. During BeginEdit the check is off, and a change raised there cannot end
    // the edit being opened.
    if (!beginning && (flags & 3u))
        EndEditIfOpen();
    KvInPlaceFindReportCtrl::SetDirty(flags);
}

bool KvInPlaceEditReportCtrl::HandleKey(int key, bool isChar)
{
    if (editor.IsValid())
        return false;
    return KvInPlaceFindReportCtrl::HandleKey(key, isChar);
}

void KvInPlaceEditReportCtrl::NotifyFocusLost()
{
    pendingItem = nullptr;
    KvInPlaceFindReportCtrl::NotifyFocusLost();
}

bool KvInPlaceEditReportCtrl::PreContextMenu()
{
    if (!IsMouseButtonDown(KV_BUTTON_LEFT))
        return KvInPlaceFindReportCtrl::PreContextMenu();
    int column = -1;
    KvReportCtrlItem* item = GetItemAtPoint(GetCursorPosInWindow(KvWndPtr(this)), &column, false);
    if (!item || column < 0)
        return KvInPlaceFindReportCtrl::PreContextMenu();
    ResetClicks();
    // A selected item stands for the whole selection; an unselected one is edited alone.
    BeginEditItem(item->IsSelected() ? nullptr : item, column, false);
    return true;
}
