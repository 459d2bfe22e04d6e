// The list-edit window: a list of values with check states (KvListEditData)
// under an "Add" combo box that takes new values, typed (several at once
// with ";") or picked from its drop-down of choices. Values are renamed in
// place, reordered by dragging or the context menu, checked one by one or
// all at once, sorted, copied to and pasted from the clipboard, or edited as
// plain text in a text popup. The in-place editor uses it for list-valued
// fields: it hands over the value as KVLD text with the choices, listens to
// AcceptNotification, CancelNotification and FocusLeftNotification and reads
// the KVLD text back. Each row keeps the index of its value as its item
// data (a value with an empty text has no row), and every row command goes
// through it. UI thread.
#pragma once

#include "core/KvStringArray.h"
#include "ui/menus/KvComboBox.h"
#include "ui/report/KvListEditData.h"
#include "ui/report/KvListReportCtrl.h"
#include "ui/window/KvControlWnd.h"

class KvListEditWnd;
class KvMenu;

// The value list of the window.
class KvListEditList : public KvListReportCtrl
{
public:
    KV_DECLARE_WND_CLASS(KvListEditList, KvListReportCtrl)

    enum
    {
        EnterKey = KV_VK_RETURN,
        EscapeKey = KV_VK_ESCAPE,
        // Context menu commands.
        CommandMove = 1000,      // data -1 up, +1 down
        CommandRename = 2000,
        CommandCheck = 3000,     // data 1 check all, 0 uncheck all
        CommandTextEditor = 4000,
        CommandSort = 5000,
        CommandQuickAdd = 6000,  // the value rides on the item
        CommandCopy = 7000,
        CommandPaste = 7001,
        QuickAddLimit = 3,
        AnchorHalf = 12,         // a menu without a row opens on a 25 x 25 square around the point
    };

    explicit KvListEditList(KvListEditWnd* ownerWnd) : owner(ownerWnd) {}
    ~KvListEditList() override;

    void OnInitialize() override;
    // Enter accepts (1000), Escape cancels (1001).
    bool HandleKey(int key, bool isChar) override;
    // "Right-click for more options" over a row.
    bool GetTooltipInfo(KvReportCtrlItem* item, int column, intptr_t key3, intptr_t key4, KvString* text,
                        std::unique_ptr<IKvImage>* image, bool* fetchLater) override;
    // A universal editor with the row's text and the window's choices.
    CUniversalEditCtrl* CreateEditor(const KvReportItemArray& items, int column) override;
    // The row's value takes the text.
    bool SetEditText(const KvReportItemArray& items, int column, const KvString& text) override;
    // The dragged value jumps to the row under the point; only for ordered values.
    int BeginDragItems(const KvReportItemArray& items, const KvPoint& point) override;
    // A menu on a row and on empty space alike.
    bool CanShowContextMenu(KvReportCtrlItem* item) override;
    bool CanShowContextMenuWithoutItem() override { return true; }
    bool OnContextMenu(const KvReportItemArray& items, const KvPoint& screenPoint) override;
    // The window's menu request stays reachable.
    using KvListReportCtrl::OnContextMenu;
    // The report's own, then the row's value takes the state.
    bool SetCheckState(KvReportCtrlItem* item, int state) override;
    // Notification 30, unless the window refills quietly.
    void NotifySelectionChanged() override;

    // The context menu for the row (-1: none) filled into the root.
    void FillContextMenu(KvMenu* root, int row);
    // What a chosen context command does; row is the selected row.
    void RunCommand(int id, int data, const KvString& value, int row);
    // The value a row shows; -1 without the row.
    int GetRowValue(int row);
    // The row that shows the value; -1 when none does.
    int FindValueRow(int value);

    KvListEditWnd* owner;  // not owned
    // The anchor of the last context menu, in screen coordinates.
    KvRect lastMenuAnchor;
};

class KvListEditWnd : public KvControlWnd
{
public:
    KV_DECLARE_WND_CLASS(KvListEditWnd, KvControlWnd)

    enum
    {
        AcceptNotification = 1000,
        CancelNotification = 1001,
        FocusLeftNotification = 1002,
        ChoiceRowLimit = 50,   // choices and values up to which every choice shows as a row
        ExtraIdealHeight = 48, // px, not scaled
        BackgroundColour = 5,  // skin colour index of an opaque window
    };

    KvListEditWnd() = default;
    ~KvListEditWnd() override;

    // The values of the KVLD text; with choices (kept sorted) the combo
    // box's drop-down values, and while there are 1 to 50 choices and at
    // most 50 values every choice not held yet as an unchecked value.
    void SetValues(const KvString& kvldText, const KvStringArray* newChoices);
    KvString GetKvldText() const { return data.ToKvldText(); }
    // Adds the values of the text (";" between them), checked; values held
    // already (in any letter case) just get checked. One value (or several
    // to a list that has some) goes into sorted place in a sorted list.
    void AddValues(const KvString& text, bool notify);
    // Rebuilds the rows and selects the row of the value selectIndex (none
    // for -1 or a value without a row).
    void Refill(int selectIndex, bool notify);
    // The value at fromIndex moves to toIndex (clamped). True.
    bool MoveValue(int toIndex, int fromIndex);
    // Plain text that replaced the values (paste, text editor): unordered
    // values stay sorted.
    void SetPlainText(const KvString& text);
    // While the text popup is open, or the combo box has the focus and text.
    bool HasPendingInput();
    bool IsSuggestionOpen();
    KvWnd* AddChild(KvControlWnd* wnd, bool withLayout);

    const KvListEditData& GetData() const { return data; }
    KvListEditData& GetData() { return data; }
    const KvStringArray& GetChoices() const { return choices; }
    KvListEditList* GetList() { return list.Get(); }
    KvComboBox* GetCombo();

    // --- added operations (in this order) ---------------------------------------------
    virtual void OnComboEnter();
    virtual void OnComboCancel();
    virtual void OnFocusLeft();

    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override;
    void OnLayout(CLayoutHelper* layout) override;
    void OnInitialize() override;
    KvSize GetIdealSize(const KvSizeRequest* request) override;
    // The combo box takes the focus.
    void SetFocus() override;

    bool busy = false;        // the text popup is open: focus checks wait
    bool transparent = true;  // false: the window paints skin colour 5 behind its children

private:
    friend class KvListEditList;

    KvTypedWndPtr<KvComboBox> combo;  // the input box
    KvTypedWndPtr<KvListEditList> list;
    KvListEditData data;
    KvStringArray choices;  // sorted
    bool quietSelection = false;  // Refill without notification
};
