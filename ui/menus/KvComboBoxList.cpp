/*
 * Adapts a list report control to live inside a combo box's popup. Keys and clicks become calls on
 * the controller: EndRunningPopup ends the menu with or without commit, and RemoveChoice drops an
 * item. Rows are addressed by display index, and deletion relies on that index matching the
 * controller's choice index.
 */
#include "ui/menus/KvComboBoxList.h"

#include "ui/menus/KvComboBox.h"
#include "ui/menus/KvComboBoxListController.h"
#include "ui/report/KvReportCtrlColors.h"

KvComboBoxList::KvComboBoxList(KvComboBoxListController* owner) : controller(owner)
{
    showHeader = false;
}

KvComboBoxList::~KvComboBoxList() = default;

void KvComboBoxList::Prepare(bool checkBoxes)
{
    InsertColumn(0, KvString(), 0, -1);
    SetCheckBoxes(checkBoxes ? 1 : 0);
    editable = false;
    toggleCheckOnClick = checkBoxes;
}

void KvComboBoxList::UpdateVisualState(KvPoint* cursor)
{
    GetColors().horizontalScrollMode = KvReportCtrlColors::ScrollNever;
    if (!GetBorder())
        SetBorder(true);
    KvListReportCtrl::UpdateVisualState(cursor);
}

void KvComboBoxList::EndPopupMenu()
{
    if (controller)
        controller->EndRunningPopup(true);
}

bool KvComboBoxList::HandleKey(int key, bool isChar)
{
    // Past this test the controller is known to exist, so the cases below use it unchecked.
    if (isChar || !controller)
        return KvListReportCtrl::HandleKey(key, isChar);
    switch (key)
    {
    case KV_VK_ESCAPE:
        // The popup goes, and this list with it: nothing is touched after.
        controller->EndRunningPopup(false);
        return true;
    case KV_VK_TAB:
    case KV_VK_RETURN:
    case KV_VK_LEFT:
        EndPopupMenu();
        return true;
    case KV_VK_RIGHT:
    {
        const int index = GetSelectedIndex(true);
        if (index >= 0)
            SetItemCheckState(index, GetItemCheckState(index) == 0);
        return true;
    }
    case KV_VK_DELETE:
    {
        KvComboBox* combo = controller->GetComboBox();
        const int index = GetSelectedIndex(true);
        if (!combo || !combo->historyDeletable || index < 0)
            return true;
        // Choice and row are removed at the same index, which keeps the two lists in step.
        controller->RemoveChoice(index);
        DeleteItemAt(index);
        const int count = GetItemCount();
        // Selects the row that moved into the gap, or the new last one: of 3 rows, deleting index
        // 2 leaves 2 and selects index 1.
        if (count > 0)
            SelectIndex(index < count ? index : count - 1);
        return true;
    }
    default:
        return KvListReportCtrl::HandleKey(key, isChar);
    }
}

bool KvComboBoxList::OnItemClick(KvReportCtrlItem* item, const KvPoint& point)
{
    // The base handler may destroy this list, so the probe is asked before any member is read.
    KvWndDeleteProbe probe(this);
    const bool used = KvListReportCtrl::OnItemClick(item, point);
    if (probe.IsDeleted())
        return true;
    // In multiple choice the popup stays open, so further items can be checked.
    if (item && controller && !controller->IsMultipleChoice())
    {
        EndPopupMenu();
        return true;
    }
    return used;
}

// --- the items by display index -------------------------------------------------------------

KvReportCtrlItem* KvComboBoxList::AppendItem(const KvString& text)
{
    return InsertItemAt(GetItemCount(), text, 0);
}

bool KvComboBoxList::SetItemCheckState(int index, bool checked)
{
    if (KvReportCtrlItem* item = index >= 0 ? GetItemByIndex(index) : nullptr)
        SetCheck(item, checked ? KvReportCheckState::Checked : KvReportCheckState::Unchecked);
    return checked;
}

void KvComboBoxList::SelectIndex(int index)
{
    if (KvReportCtrlItem* item = index >= 0 ? GetItemByIndex(index) : nullptr)
        SelectItem(item, false, 1, true, 1);
}
