// Cells edited in place: the universal in-place editor opened over a cell,
// by a slow second click on the selected cell (more than 750 and less
// than 3500 ms after the first, within 20 px, opened 250 ms later so that a
// double click never edits) or by BeginEditItem. Enter writes even an
// unchanged text, Escape writes nothing, losing the focus writes a changed
// text; Tab, the arrows and the page keys move the editor to another
// editable cell. While an editor is open the report takes no keys.
// Editing is off in the base; subclasses decide per cell through the hooks.
// A host may destroy the editor or the report inside the editor's
// notification: neither is touched afterwards. UI thread.
#pragma once

#include "ui/edit/CUniversalEditCtrl.h"
#include "ui/report/KvInPlaceFindReportCtrl.h"

class KvInPlaceEditReportCtrl : public KvInPlaceFindReportCtrl, public IUniversalEditNotification
{
public:
    KV_DECLARE_WND_CLASS(KvInPlaceEditReportCtrl, KvInPlaceFindReportCtrl)

    enum
    {
        EditTimer = 3001,           // one-shot: the slow second click opens the editor
        EditDelayMs = 250,
        SlowClickMinMs = 750,       // both bounds excluded
        SlowClickMaxMs = 3500,
        SlowClickDistance = 20,     // px from the previous click
        EditScrollMargin = 12,
        ExpandableFlag = 4,
    };

    KvInPlaceEditReportCtrl() = default;
    ~KvInPlaceEditReportCtrl() override;

    // --- added by the edit layer (the order is the class's contract) -------------------
    // 1. EndEdit (0) while an editor is open. 1.
    virtual int EndEditIfOpen();
    // 2-4. The editable columns: position of a column, column of a position,
    // and their number [0, 0, 1: column 0 only].
    virtual int GetEditableColumnIndex(int column);
    virtual int GetEditableColumn(int index);
    virtual int GetEditableColumnCount();
    // 5. The editor's reports: 1 and 2 end the edit by its end reason, 0
    // moves to another cell. 0 without an editor, else 1.
    virtual int OnEditNotify(CUniversalEditCtrl* source, int code, int argument);
    // 6. [editable]
    virtual bool CanEdit(const KvReportItemArray& items, int column);
    // 7. An unchanged text is still written when not ended by Enter [false].
    virtual bool CommitUnchanged(const KvString& text);
    // 8. The cell's text.
    virtual KvString GetEditText(KvReportCtrlItem* item, int column);
    // 9. The first item's text rectangle in window coordinates.
    virtual KvRect GetEditRect(const KvReportItemArray& items, int column);
    // 10. A plain single-line editor with the first item's text; null for
    // no items.
    virtual CUniversalEditCtrl* CreateEditor(const KvReportItemArray& items, int column);
    // 11. Moves the edit by the key (Tab, arrows, page keys, Home, End).
    virtual int OnEditorNavigate(int virtualKey);
    // 12. The text into the column of every item. True.
    virtual bool SetEditText(const KvReportItemArray& items, int column, const KvString& text);

    // IUniversalEditNotification: OnEditNotify.
    int OnNotify(CUniversalEditCtrl* source, int code, int key) override { return OnEditNotify(source, code, key); }

    // --- operations --------------------------------------------------------------------
    // With countPending also while the edit is ending.
    bool IsEditing(bool countPending) override;
    // The item (brought into view and focused) alone, or the selection for null.
    bool BeginEditItem(KvReportCtrlItem* item, int column, bool testOnly);
    bool CanEditCell(KvReportCtrlItem* item, int column);
    bool BeginEdit(const KvReportItemArray& items, int column, bool testOnly);
    // 1 discards; 0 writes a changed text, 2 also an unchanged one.
    void EndEdit(int mode);
    // The cell under the point becomes the clicked cell (pendingItem and
    // currentColumn); with keepColumn a point over no column keeps the
    // current column.
    void RecordClickedCell(const KvPoint& point, bool keepColumn);

    // --- window events and the report's hooks ------------------------------------------
    intptr_t OnTimer(unsigned id) override;
    void OnMouseMove(KvPoint* point) override;
    void OnLButtonDblClk(KvPoint* point) override;
    // The editor goes without writing back.
    void OnTerminate() override;
    // Flags 1 or 2 (items or order) end an open edit first.
    void SetDirty(uint32_t flags) override;
    bool HandleKey(int key, bool isChar) override;
    void NotifyFocusLost() override;
    bool OnItemClick(KvReportCtrlItem* item, const KvPoint& point) override;
    // A right press while the left button is held edits the cell under the pointer.
    bool PreContextMenu() override;

    CUniversalEditCtrl* GetEditor() { return editor.Get(); }
    int GetEditColumn() const { return editColumn; }
    int GetCurrentColumn() const { return currentColumn; }
    KvReportCtrlItem* GetPendingItem() const { return pendingItem; }

    bool ending = false;
    KvTypedWndPtr<CUniversalEditCtrl> editor;
    KvReportItemArray editItems;  // not owned
    KvReportCtrlItem* pendingItem = nullptr;  // not owned; checked before use
    int editColumn = -1;
    int currentColumn = 0;
    bool editable = false;
    bool clickToEdit = true;
    bool keyboardNavigation = true;
    bool editOnSingleClick = false;
    KvString initialText;
    KvWndPtr reserved1;
    KvWndPtr reserved2;
    bool toggleCheckOnClick = false;
    bool beginning = false;

private:
    // Removes and destroys the editor, its target cleared first.
    void DropEditor();
};
