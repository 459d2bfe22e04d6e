// The combo box: an edit field with a drop-down button at its right end
// and a drop-down list of items. Items, selection and the drop-down belong
// to an item controller (KvComboBoxController); the combo box owns a
// single-choice list controller by default. The field shows the selection
// joined with the value separator ("; "); typed text is cut at the
// separator and becomes the selection.
//
// Two styles, fixed by CreateEdit: editable (an ordinary single-line field;
// Down, the wheel and the button open the list) and drop-down list
// (display only; a press, the button, Enter, Right, Down or a letter open
// the list, and the wheel steps through the items).
//
// Notifications besides the edit field's:
//   11    the drop-down is about to open
//   12    the drop-down closed and the selection text changed
//   13    the drop-down closed
//   1000  a drop-down list's drop-down closed and Tab is not held
//
// The drop-down runs a nested loop inside DropDown; a handler may destroy
// the combo box from it, and DropDown then answers false and touches
// nothing. UI thread.
#pragma once

#include "core/KvArray.h"
#include "core/KvStringArray.h"
#include "runtime/KvDateSpan.h"
#include "ui/edit/KvEditCtrl.h"

class KvComboBoxController;

class KvComboBox : public KvEditCtrl
{
public:
    KV_DECLARE_WND_CLASS(KvComboBox, KvEditCtrl)

    enum
    {
        NotifyDropDownOpening = 11,
        NotifySelectionChanged = 12,
        NotifyDropDownClosed = 13,
        NotifyAccepted = 1000,
        ReopenGuardMs = 100,      // after a close the button does not open again sooner
        IdealWidthInCharacters = 4,
    };

    KvComboBox();
    ~KvComboBox() override;

    // The makers of KV_CONTROL_COMBO_BOX (the control record's style) and of
    // KV_CONTROL_DROP_DOWN_LIST (a drop-down list with a multiple-choice
    // list controller it owns).
    static KvControlWnd* Make(KvCompositeWnd* parent, const KvControlSpec& spec);
    static KvControlWnd* MakeDropDownList(KvCompositeWnd* parent, const KvControlSpec& spec);

    // The style, the look and edit mode it implies, then the control.
    bool CreateEdit(const KvWndPtr& parent, bool dropDownListStyle, bool singleLine);
    // The current one is deleted when it was owned (once its running popup
    // has returned). True.
    bool SetController(KvComboBoxController* controller, bool owned);
    KvComboBoxController* GetController() const { return m_controller; }

    // --- items ---------------------------------------------------------------------------
    bool AddItem(const KvString& text, const KvString& value = KvString());
    // New items; the selection stays.
    bool SetItems(const KvStringArray* texts, const KvStringArray* values);
    bool SetContent(const KvStringArray* selection, const KvStringArray* texts, const KvStringArray* values);
    // No items, no selection, an empty text.
    void ResetContent();
    void GetItemTexts(KvStringArray& texts);
    int GetItemCount();

    // --- selection -----------------------------------------------------------------------
    void GetSelection(KvStringArray& selection);
    KvString GetSelectionText();
    // The text cut at the separator becomes the selection; with texts the
    // items too.
    void SetSelectionText(const KvString& text, const KvStringArray* texts = nullptr,
                          const KvStringArray* values = nullptr);
    // The item index of the first selected value (case-sensitive); -1 for none.
    int GetCurSel();
    // Out of range: no selection, false.
    bool SetCurSel(int index);
    // The value text of GetCurSel's item.
    KvString GetCurSelText();
    void GetSelectedIndices(KvNumberArray<int>& indices);
    void GetSelectedValues(KvStringArray& values);
    // The items whose values are given become the selection; true when
    // every value was found.
    bool SelectItemsByValue(const KvStringArray& values);
    bool SelectItemByText(const KvString& value);

    // --- history of entered texts under a settings key ---------------------------------
    // Trimmed non-empty values as the items (in the order of their decimal
    // names); the text, else the first item, as the selection. Delete in the
    // list removes an item then.
    void LoadHistory(const wchar_t* keyPath, const KvString* text = nullptr);
    // The selection text first, then the items not equal to it ignoring case,
    // as values "0", "1", ...
    void SaveHistory(const wchar_t* keyPath);

    // --- the drop-down -------------------------------------------------------------------
    // key: the virtual key that opened it, or -1. False when already in
    // that state, or when the combo box went during the drop-down.
    bool DropDown(bool open, int key);
    bool IsDroppedDown() const { return dropDownOpen; }
    // The field from the selection (unless the combo box is writing it), and a repaint.
    void UpdateTextFromSelection();
    bool IsFocusWithin(bool includeDropDown);

    // --- window and edit overrides -----------------------------------------------------
    void UpdateVisualState(KvPoint* cursor) override;
    intptr_t OnMouseWheel(int delta, KvPoint* point) override;
    void OnTerminate() override;
    KvSize GetIdealSize(const KvSizeRequest* request) override;
    bool WantsKey(int virtualKey) override;
    void NotifyChanged() override;
    bool DrawBackground(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor,
                        bool* handled) override;
    bool OnPressAt(const KvPoint& point, const KvEditCtrlPosition& position) override;
    bool HandleKey(int virtualKey, bool ctrlHeld, bool shiftHeld) override;
    bool OnArrowButton() override { return ToggleDropDown(); }
    bool HasArrowButton() override { return true; }
    void ShowContextMenu(const KvPoint& screenPoint) override;
    bool GetSuggestionCandidates(KvStringArray& candidates) override;
    // Closes a shown drop-down; opens one only 100 ms or more after the last close.
    bool ToggleDropDown();

    // --- fields, in declaration order ----------------------------------------------------
    KvTimer closeTime;                 // the drop-down last closed
    KvString valueSeparator = L"; ";
    bool syncGuard = false;            // the combo box writes its own text or selection
    bool dropDownList = true;          // the style; CreateEdit sets it
    bool historyDeletable = false;     // Delete in the list removes an item
    bool selectedValuesFirst = true;   // a multiple-choice list starts with the selection

private:
    // The hot look: the pointer over the box, or the focus within.
    bool IsHot(KvPoint* cursor);

    KvComboBoxController* m_controller = nullptr;
    bool m_ownsController = false;
    KvComboBoxController* m_retired = nullptr;  // owned: replaced while its popup ran
};
