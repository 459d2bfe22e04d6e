// The list a combo box's popup shows: one column, no header, check boxes
// in multiple choice. Escape closes the popup without commit; Tab, Enter
// and Left close it with commit; Right toggles the selected item's check
// mark; Delete removes a history item; a click on an item in single
// choice closes the popup with commit. Its class name stays that of the
// list report control.
#pragma once

#include "ui/report/KvListReportCtrl.h"

class KvComboBoxListController;

class KvComboBoxList : public KvListReportCtrl
{
public:
    explicit KvComboBoxList(KvComboBoxListController* controller);
    ~KvComboBoxList() override;

    // The horizontal bar never shows and the thin border is on, each time.
    void UpdateVisualState(KvPoint* cursor) override;
    bool HandleKey(int key, bool isChar) override;
    bool OnItemClick(KvReportCtrlItem* item, const KvPoint& point) override;
    bool SelectsOnFocus() override { return false; }

    // --- the items by display index ------------------------------------------------
    // Appended at the end.
    KvReportCtrlItem* AppendItem(const KvString& text);
    // Checked or unchecked; answers the flag.
    bool SetItemCheckState(int index, bool checked);
    // The only selection, scrolled into view, with notification.
    void SelectIndex(int index);
    // One column, check boxes or none, no in-place editing, clicks toggling
    // check marks only with check boxes.
    void Prepare(bool checkBoxes);

    KvComboBoxListController* GetController() const { return controller; }

private:
    // Ends the popup's menu (commit by the popup's flag).
    void EndPopupMenu();

    KvComboBoxListController* controller;  // not owned
};
