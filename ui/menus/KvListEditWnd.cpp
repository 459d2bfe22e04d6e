// KvListEditWnd and its value list: adding, refilling, the rows' commands,
// the context menu, the clipboard and the text editor.
#include "ui/menus/KvListEditWnd.h"

#include "core/CStringHelper.h"
#include "system/KvSharedTools.h"
#include "ui/edit/CUniversalEditCtrl.h"
#include "ui/menus/KvComboBox.h"
#include "ui/menus/KvMenu.h"
#include "ui/menus/KvMenuManager.h"
#include "ui/menus/KvTextPopupWnd.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvClipboard.h"
#include "ui/window/KvWndDeleteProbe.h"
#include "ui/window/KvWndFunctions.h"
#include "ui/window/KvWndTools.h"

#include <algorithm>


namespace
{

enum
{
    TextPopupWidth = 480,
    TextPopupHeight = 320,
};

}  // namespace

// --- the window ---------------------------------------------------------------------------

KvListEditWnd::~KvListEditWnd() = default;

KvComboBox* KvListEditWnd::GetCombo()
{
    return combo.Get();
}

// Both children report a lost focus to the same handler, since focus moving between them is not
// leaving the control; OnFocusLeft sorts that out. Return and Escape in the list do not pass
// through the callbacks bound here: KvListEditList::HandleKey fires them on this window itself.
void KvListEditWnd::OnInitialize()
{
    KvControlWnd::OnInitialize();
    combo = AddComboBox(0);
    if (KvComboBox* box = GetCombo())
    {
        // The prompt shows in the empty field, also while it has the focus.
        box->cueText = Translate(L"Add");
        box->cueTextEnabled = true;
        box->cueWhileFocused = true;
        box->AddNotificationCallback(this, AcceptNotification, KvCallbackHandlers::Bind(this, &KvListEditWnd::OnComboEnter));
        box->AddNotificationCallback(this, CancelNotification, KvCallbackHandlers::Bind(this, &KvListEditWnd::OnComboCancel));
        box->AddNotificationCallback(this, FocusLeftNotification, KvCallbackHandlers::Bind(this, &KvListEditWnd::OnFocusLeft));
    }
    KvListEditList* made = new KvListEditList(this);
    made->Create(KvWndPtr(this), 0, 0, 0, 0);
    AddChild(made, true);
    list = KvTypedWndPtr<KvListEditList>(KvWndPtr(made));
    made->AddNotificationCallback(this, FocusLeftNotification, KvCallbackHandlers::Bind(this, &KvListEditWnd::OnFocusLeft));
}

KvWnd* KvListEditWnd::AddChild(KvControlWnd* wnd, bool withLayout)
{
    if (wnd)
        AddControl(wnd, withLayout);
    return wnd;
}

// Replaces the values, and with newChoices also the choices; null keeps the former ones. Choices
// not held yet become unchecked rows, but only when there are at most ChoiceRowLimit choices and
// at most as many values. Values a, b with choices b, c give the rows a, b, c: b keeps its state
// and c is added unchecked.
void KvListEditWnd::SetValues(const KvString& kvldText, const KvStringArray* newChoices)
{
    data.FromKvldText(kvldText);
    if (newChoices)
    {
        choices = *newChoices;
        choices.Sort(4);
        if (KvComboBox* box = GetCombo())
            box->SetSelectionText(KvString(), &choices, nullptr);
        if (choices.GetCount() >= 1 && choices.GetCount() <= ChoiceRowLimit && data.GetCount() <= ChoiceRowLimit)
        {
            for (int i = 0; i < choices.GetCount(); ++i)
            {
                if (data.Find(choices[i]) < 0)
                    data.Append(choices[i], KvListEditDataValue::Unchecked);
            }
        }
    }
    Refill(-1, true);
}

// Splits the text and checks or inserts each piece. With a and c held in sorted order, b goes to
// index 1, because c is the first that compares greater. Typing c and a together into an empty
// list appends both, giving c, a.
void KvListEditWnd::AddValues(const KvString& text, bool notify)
{
    KvStringArray pieces;
    KvListEditData::SplitValues(text, pieces);
    if (pieces.IsEmpty())
        return;
    // An empty list takes several values in the order they were typed.
    const bool sortedInsert = data.IsSorted() && (pieces.GetCount() == 1 || data.GetCount() > 0);
    // sortedInsert is settled before the loop: after the first piece the list is no longer empty,
    // and a test made then could switch to sorted inserting midway.
    CStringHelper* helper = CStringHelper::GetCurrent();
    for (int p = 0; p < pieces.GetCount(); ++p)
    {
        const KvString& piece = pieces[p];
        int i = data.Find(piece);
        // A value already held is only checked, so it gets no second row; this is also how an
        // unchecked choice becomes checked.
        if (i >= 0)
        {
            data.values[i].state = KvListEditDataValue::Checked;
        }
        else
        {
            KvListEditDataValue value;
            value.text = piece;
            value.state = KvListEditDataValue::Checked;
            i = data.GetCount();
            if (sortedInsert)
            {
                for (int k = 0; k < data.GetCount(); ++k)
                {
                    if (helper->CompareForSort(data.GetAt(k).text, piece) > 0)
                    {
                        i = k;
                        break;
                    }
                }
            }
            data.values.InsertAt(i, value);
        }
        AddRecentValue(piece);
        // Done for each piece, so that each is selected in turn and, with notify, reported. The
        // index i is good only until the next insert shifts the values.
        Refill(i, notify);
    }
}

// Rebuilds all rows from data. Each row carries the index of its value as item data, and the row
// methods go back to the value through it, so reordering data or inserting into its middle needs a
// Refill before the rows are used again. selectIndex is a value index, not a row; -1 selects
// nothing.
void KvListEditWnd::Refill(int selectIndex, bool notify)
{
    KvListEditList* rows = list.Get();
    if (!rows)
        return;
    rows->MarkChanged(KvReportChangeFlags::ContentChanged);
    rows->DeleteAllItems();
    rows->DeleteAllColumns();
    rows->InsertColumn(0, Translate(L"Name"), 0, -1);
    for (int v = 0; v < data.GetCount(); ++v)
    {
        const KvListEditDataValue& value = data.GetAt(v);
        // Empty values get no row, so rows and values can be numbered differently: values a,
        // empty, b give row 0 for value 0 and row 1 for value 2.
        if (value.text.IsEmpty())
            continue;
        KvReportCtrlItem* item = rows->InsertItem(nullptr, KvReportCtrlData::InsertLast, value.text, -1, v);
        if (!item)
            continue;
        if (value.state == KvListEditDataValue::Checked)
            item->SetCheckBits(1);
        else if (value.state == KvListEditDataValue::Grayed)
            item->SetCheckBits(2);
    }
    rows->MarkChanged(KvReportChangeFlags::ChecksChanged);
    const int row = rows->FindValueRow(selectIndex);
    if (row >= 0)
    {
        // NotifySelectionChanged drops the notification while this is set, so it is raised just
        // around the one call.
        quietSelection = !notify;
        rows->SelectItem(rows->GetItemByIndex(row), false, 1, true, 0);
        quietSelection = false;
    }
    rows->InvalidateRect(false, nullptr, 0);
}

bool KvListEditWnd::MoveValue(int toIndex, int fromIndex)
{
    data.Move(toIndex, fromIndex);
    return true;
}

void KvListEditWnd::SetPlainText(const KvString& text)
{
    // The list's own setting is put back after parsing, so edited or pasted text cannot change it.
    // A list that is not ordered is sorted at once.
    const bool ordered = data.ordered;
    data.FromPlainText(text);
    data.ordered = ordered;
    if (!data.ordered)
        data.Sort();
    Refill(-1, true);
}

bool KvListEditWnd::HasPendingInput()
{
    if (busy)
        return true;
    if (KvComboBox* box = GetCombo())
        return box->IsFocusWithin(true) && !box->GetSelectionText().IsEmpty();
    return false;
}

bool KvListEditWnd::IsSuggestionOpen()
{
    if (KvComboBox* box = GetCombo())
        return box->HasSuggestion();
    return false;
}

// Enter has two meanings: with text in the field it adds the values and empties the field, with an
// empty field it accepts. Pressing it twice therefore adds a value and then accepts.
void KvListEditWnd::OnComboEnter()
{
    KvComboBox* box = GetCombo();
    if (!box)
        return;
    const KvString text = box->GetSelectionText();
    if (text.IsEmpty())
    {
        FireNotification(AcceptNotification, false, 0);
        return;
    }
    // AddValues can notify about the selection, and a handler may destroy this window; box must
    // not be touched after that.
    KvWndDeleteProbe probe(this);
    AddValues(text, true);
    if (probe.IsDeleted())
        return;
    box->SetSelectionText(KvString(), nullptr, nullptr);
    box->SetCaret(nullptr, 0);
}

void KvListEditWnd::OnComboCancel()
{
    FireNotification(CancelNotification, false, 0);
}

// Passes the loss on only when no early return applies. Each of them is a case in which the user
// is still working with this control; without them an owner that closes on this notification would
// close too soon.
void KvListEditWnd::OnFocusLeft()
{
    if (busy)
        return;
    const KvWndPtr focus = GetFocusWindow(false);
    if (focus.IsValid() && focus == GetNativeWindow(true))
        return;
    // The focus went from the box to the list or back: still inside.
    if (IsSelfOrAncestor(KvWndPtr(this), focus))
        return;
    // A menu of this control is open.
    for (KvWndPtr w = focus; w.IsValid(); w = w->GetParent())
    {
        if (w->IsKindOf("KvMenuWnd"))
            return;
    }
    if (IsSuggestionOpen())
        return;
    FireNotification(FocusLeftNotification, false, 0);
}

bool KvListEditWnd::OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor)
{
    if (!transparent && buffer)
        buffer->FillSolidRect(KvRect(left, top, right, bottom), uint32_t(GetSkinColor(BackgroundColour)));
    return KvControlWnd::OnDraw(buffer, left, top, right, bottom, cursor);
}

void KvListEditWnd::OnLayout(CLayoutHelper* layout)
{
    KvControlWnd::OnLayout(layout);
    if (combo.IsValid())
        LayoutTop(combo, layout);
    if (list.IsValid())
        LayoutFill(KvWndPtr(list), layout);
}

KvSize KvListEditWnd::GetIdealSize(const KvSizeRequest* request)
{
    (void)request;
    KvSize size(0, 0);
    if (combo.IsValid())
    {
        size.cx = std::max(0, GetChildIdealWidth(combo));
        size.cy = std::max(0, GetChildIdealHeight(combo, -1));
    }
    size.cy += GetSpacing(1);
    // The list is asked for its height at the box's width, which is 0 when there is no box. A
    // negative answer counts as 0.
    if (list.IsValid())
        size.cy += std::max(0, GetChildIdealHeight(KvWndPtr(list), size.cx));
    size.cy += ExtraIdealHeight;
    return size;
}

void KvListEditWnd::SetFocus()
{
    if (combo.IsValid())
        combo->SetFocus();
    else if (list.IsValid())
        list->SetFocus();
    else
        KvControlWnd::SetFocus();
}

// --- the list ------------------------------------------------------------------------------

KvListEditList::~KvListEditList() = default;

void KvListEditList::OnInitialize()
{
    KvListReportCtrl::OnInitialize();
    SetSeparateFocus(false);
    showHeader = false;
    SetSingleSelection(true);
    SetSelectOnCheck(false);
    // Values are renamed in place; a click on a check box toggles it.
    editable = true;
    toggleCheckOnClick = true;
    SetCheckBoxes(1);
}

int KvListEditList::GetRowValue(int row)
{
    KvReportCtrlItem* item = GetItemByIndex(row);
    return item ? int(item->GetItemData()) : -1;
}

int KvListEditList::FindValueRow(int value)
{
    // Refused first: GetRowValue also gives -1 for a row without an item, and the two must not
    // match.
    if (value < 0)
        return -1;
    for (int row = 0; row < GetItemCount(); ++row)
    {
        if (GetRowValue(row) == value)
            return row;
    }
    return -1;
}

bool KvListEditList::HandleKey(int key, bool isChar)
{
    if (!isChar && owner && (key == KV_VK_RETURN || key == KV_VK_ESCAPE))
    {
        // Fired on the owner, so its listeners hear the list's keys as they hear the box's.
        // Nothing of the list is touched afterwards, since a handler may close the window.
        owner->FireNotification(key == KV_VK_RETURN ? KvListEditWnd::AcceptNotification
                                                   : KvListEditWnd::CancelNotification,
                                false, 0);
        return true;
    }
    return KvListReportCtrl::HandleKey(key, isChar);
}

void KvListEditList::NotifySelectionChanged()
{
    if (owner && owner->quietSelection)
        return;
    KvListReportCtrl::NotifySelectionChanged();
}

bool KvListEditList::GetTooltipInfo(KvReportCtrlItem* item, int column, intptr_t key3, intptr_t key4,
                                    KvString* text, std::unique_ptr<IKvImage>* image, bool* fetchLater)
{
    (void)column, (void)key3, (void)key4, (void)image;
    if (!item || !text)
        return false;
    *text = Translate(L"Right-click for more options");
    if (fetchLater)
        *fetchLater = false;
    return true;
}

CUniversalEditCtrl* KvListEditList::CreateEditor(const KvReportItemArray& items, int column)
{
    if (items.GetCount() == 0)
        return nullptr;
    CUniversalEditCtrl* made = new CUniversalEditCtrl(-1, -1, 0, false);
    if (!made->CreateByKind(CUniversalEditCtrl::KindEdit, KvWndPtr(this)))
    {
        delete made;
        return nullptr;
    }
    made->SetValueAndChoices(GetEditText(items.GetAt(0), column), owner ? &owner->choices : nullptr);
    return made;
}

bool KvListEditList::SetEditText(const KvReportItemArray& items, int column, const KvString& text)
{
    (void)column;
    if (items.GetCount() == 0 || !owner)
        return false;
    KvReportCtrlItem* item = items.GetAt(0);
    // The index is read before Refill, which deletes every row and so also this item. The value
    // keeps its place even if the new text would sort elsewhere.
    const int value = IsItemValid(item) ? int(item->GetItemData()) : -1;
    if (value >= 0 && value < owner->data.GetCount())
    {
        owner->data.values[value].text = text;
        owner->Refill(value, true);
    }
    return true;
}

bool KvListEditList::SetCheckState(KvReportCtrlItem* item, int state)
{
    // The report changes the row first; the rest copies the new state into data. No Refill
    // follows, which keeps the item usable for the caller.
    const bool done = KvListReportCtrl::SetCheckState(item, state);
    if (!owner || !item)
        return done;
    const int row = GetItemIndex(item);
    if (row < 0)
        return done;
    const int newState = state == 2 ? KvListEditDataValue::Grayed
                       : state == 1 ? KvListEditDataValue::Checked
                                    : KvListEditDataValue::Unchecked;
    const int value = int(item->GetItemData());
    if (value >= 0 && value < owner->data.GetCount())
    {
        owner->data.values[value].state = newState;
    }
    else if (newState != KvListEditDataValue::Unchecked)
    {
        // A row without a value becomes one; the row stays, as the report
        // still works on it.
        KvString text;
        item->GetText(text, 0);
        // The index from Append becomes the row's item data, so the next toggle finds the value
        // through it.
        SetItemData(item, owner->data.Append(text, KvListEditDataValue::Checked));
    }
    return done;
}

// Moves the value while the drag is still going on: a is the row under the pointer, b the dragged
// one. With x, y, z and x dragged over z, a is 2 and b is 0, and the move goes from the value of
// row 0 to that of row 2. A list that is not ordered returns 0 with nothing moved.
int KvListEditList::BeginDragItems(const KvReportItemArray& items, const KvPoint& point)
{
    if (!owner || !owner->data.ordered || items.GetCount() == 0)
        return 0;
    int column = -1;
    KvReportCtrlItem* under = GetItemAtPoint(point, &column, false);
    const int a = under ? GetItemIndex(under) : -1;
    int b = GetItemIndex(items.GetAt(0));
    const int rows = GetItemCount();
    if (b >= 0 && a >= 0 && a != b && a < rows && b < rows)
    {
        const int to = owner->data.Move(GetRowValue(a), GetRowValue(b));
        owner->Refill(to, true);
        // Refill replaced every item, so the pointers in items and under are stale here and the
        // row is looked up again.
        b = FindValueRow(to);
    }
    // The drag goes on from the value's row.
    ContinueDrag(GetItemByIndex(b), column);
    return 1;
}

bool KvListEditList::CanShowContextMenu(KvReportCtrlItem* item)
{
    (void)item;
    return true;
}

// Each entry carries a command id, a number and a value, which OnContextMenu hands to RunCommand.
// The row only decides whether the move and rename entries appear; -1 leaves them out.
void KvListEditList::FillContextMenu(KvMenu* root, int row)
{
    if (!root || !owner)
        return;
    const KvListEditData& data = owner->data;
    KvStringArray recent;
    data.FilterRecent(recent, owner->choices, false);
    const int quick = std::min(int(QuickAddLimit), recent.GetCount());
    for (int i = 0; i < quick; ++i)
    {
        KvString text = Translate(L"Add: ") + recent[i];
        const int held = data.Find(recent[i], true);
        uint32_t flags = 0;
        if (held >= 0)
        {
            text += Translate(L" [already added]");
            flags = KVMF_GRAYED;
        }
        root->AppendItem(CommandQuickAdd, text, flags, 0, recent[i]);
    }
    if (quick > 0)
        root->AppendSeparator();
    const uint32_t orderFlags = data.ordered ? 0u : uint32_t(KVMF_GRAYED);
    if (row >= 0)
    {
        // The number is the row step: -1 for up, turned back into a signed int by OnContextMenu,
        // and 1 for down.
        root->AppendItem(CommandMove, Translate(L"Move Up"), orderFlags, uint32_t(-1), nullptr);
        root->AppendItem(CommandMove, Translate(L"Move Down"), orderFlags, 1, nullptr);
        root->AppendItem(0,
                         data.ordered ? Translate(L"(drag items to reorder list)")
                                      : Translate(L"(ordering disabled for multiple selections)"),
                         KVMF_GRAYED, 0, nullptr);
        root->AppendSeparator();
        root->AppendItem(CommandRename, Translate(L"Rename"), 0, 0, nullptr);
        root->AppendSeparator();
    }
    root->AppendItem(CommandSort, Translate(L"Sort All"), orderFlags, 0, nullptr);
    root->AppendItem(CommandCheck, Translate(L"Check All"), 0, 1, nullptr);
    root->AppendItem(CommandCheck, Translate(L"Uncheck All"), 0, 0, nullptr);
    root->AppendSeparator();
    root->AppendItem(CommandCopy, Translate(L"Copy All To Clipboard"), 0, 0, nullptr);
    root->AppendItem(CommandPaste, Translate(L"Paste All From Clipboard"), 0, 0, nullptr);
    root->AppendSeparator();
    root->AppendItem(CommandTextEditor, Translate(L"Edit All With Text Editor..."), 0, 0, nullptr);
}

bool KvListEditList::OnContextMenu(const KvReportItemArray& items, const KvPoint& screenPoint)
{
    (void)items;
    if (!owner)
        return true;
    // Two rows are in play: target, the one under the pointer, shapes the menu and its place,
    // while selected, read before the menu opens, is the row the command acts on.
    const int selected = GetSelectedIndex(false);
    int target = selected;
    KvPoint point = screenPoint;
    // A screen point of (0, 0) stands for no pointer position; the menu then belongs to the
    // selected row, or to the list's top left corner when there is none.
    const bool hasPoint = !(screenPoint.x == 0 && screenPoint.y == 0);
    if (hasPoint)
    {
        ScreenToClient(&point);
        KvReportCtrlItem* under = GetItemAtPoint(point, nullptr, false);
        target = under ? GetItemIndex(under) : -1;
    }
    KvMenuManager manager;
    FillContextMenu(manager.Init(KvWndPtr(this), nullptr), target);
    KvRect anchor;
    if (KvReportCtrlItem* row = GetItemByIndex(target))
    {
        anchor = GetItemRect(row, true, true, false);
    }
    else
    {
        if (!hasPoint)
            point = KvPoint(0, 0);
        anchor = KvRect(point.x - AnchorHalf, point.y - AnchorHalf, point.x + AnchorHalf + 1, point.y + AnchorHalf + 1);
    }
    ClientToScreen(&anchor);
    lastMenuAnchor = anchor;
    // The list may be destroyed while the menu is open, so the probe is asked before any member is
    // used again. An id of 0 or less, as the grey hint line has, is no command.
    KvWndDeleteProbe probe(this);
    bool cancelled = false;
    const KvMenuInfoEx chosen = manager.TrackPopup(anchor.left, anchor.top, anchor.right, anchor.bottom, &cancelled);
    if (cancelled || probe.IsDeleted() || chosen.id <= 0)
        return true;
    int data = 0;
    if (chosen.dataPath.GetCount() > 0)
        data = int(chosen.dataPath[chosen.dataPath.GetCount() - 1]);
    RunCommand(chosen.id, data, chosen.value, selected);
    return true;
}

void KvListEditList::RunCommand(int id, int data, const KvString& value, int row)
{
    if (!owner)
        return;
    KvListEditWnd* wnd = owner;
    switch (id)
    {
    case CommandMove:
    {
        const int from = GetRowValue(row);
        if (from < 0)
            return;
        const int rows = GetItemCount();
        // The step counts rows, not values. With values a, empty, b, moving a down goes from row 0
        // to row 1, whose value index is 2, so the target skips the value that has no row.
        const int toRow = row + data;
        // Outside the rows the value stays at its end of the list and no row is selected.
        const int to = toRow < 0 ? 0 : toRow >= rows ? wnd->data.GetCount() - 1 : GetRowValue(toRow);
        wnd->MoveValue(to, from);
        wnd->Refill(toRow >= 0 && toRow < rows ? to : -1, true);
        break;
    }
    case CommandRename:
        if (KvReportCtrlItem* item = GetItemByIndex(row))
            BeginEditItem(item, 0, false);
        break;
    case CommandCheck:
        CheckAll(data == 1 ? 1 : 0);
        break;
    case CommandTextEditor:
    {
        KvWndDeleteProbe probe(wnd);
        // Keeps OnFocusLeft quiet and HasPendingInput true while the editor is open. It is cleared
        // only after the probe is asked, since wnd may have been destroyed in the meantime.
        wnd->busy = true;
        KvTextPopupWnd popup;
        const int result = popup.ShowText(wnd->data.ToPlainText(true), 0, Translate(L"Text"),
                                          KvSize(TextPopupWidth, TextPopupHeight));
        if (probe.IsDeleted())
            return;
        wnd->busy = false;
        if (result == 1)
            wnd->SetPlainText(popup.text);
        break;
    }
    case CommandSort:
        wnd->data.Sort();
        wnd->Refill(-1, true);
        break;
    case CommandQuickAdd:
        wnd->AddValues(value, true);
        break;
    case CommandCopy:
        SetClipboardText(wnd->data.ToPlainText(true), false);
        break;
    case CommandPaste:
    {
        KvString text;
        // Pasting replaces all values instead of adding to them; an empty clipboard text is
        // ignored and leaves the list as it was.
        if (GetClipboardText(text) && !text.IsEmpty())
            wnd->SetPlainText(text);
        break;
    }
    default:
        break;
    }
}
