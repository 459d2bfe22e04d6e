// The in-place editor: a small native child window that a report control or
// the options tree puts over a cell to edit its value there. It holds one
// editing control chosen by the editor kind and tells its host, through
// IUniversalEditNotification, when the user presses a key the host moves
// by, ends editing with Enter or Escape, takes the focus away or changes
// the text. Values with several parts travel as one text joined with the
// separator ("; ").
//
// A host: constructs it, calls one creator with itself as the parent, sets
// target, gives the values, reads GetValueText as the initial text, calls
// PositionEditor over the cell with the focus, reacts to the notifications,
// reads the values back and destroys the editor. The host may destroy it
// inside OnNotify: the editor touches nothing of itself after Notify.
//
// Kinds 0 and 1 are edit fields, 2 and 4-6 combo boxes, each with a list
// controller of the editor's own (the combo box does not own it), and 3 the
// list-edit window, its value a KVLD text with the field's choices.
//
// Declared here for the report controls that hold one; built in
// ui/menus/CUniversalEditCtrl.cpp, above the combo box and the list-edit
// window it makes.
#pragma once

#include "core/KvStringArray.h"
#include "ui/window/KvCallbackWnd.h"
#include "ui/window/KvControlsWnd.h"

class CUniversalEditCtrl;
class KvComboBox;
class KvComboBoxListController;
class KvEditCtrl;
class KvListEditWnd;

class IUniversalEditNotification
{
public:
    // code: CUniversalEditCtrl::Notification; key: the virtual key of
    // code 0, else 0. The answer is handed back by Notify.
    virtual int OnNotify(CUniversalEditCtrl* editor, int code, int key) = 0;

protected:
    ~IUniversalEditNotification() = default;
};

class CUniversalEditCtrl : public KvControlsWnd
{
public:
    KV_DECLARE_WND_CLASS(CUniversalEditCtrl, KvControlsWnd)

    enum Kind
    {
        KindEdit = 0,             // single-line edit field
        KindMultiLineEdit = 1,    // multi-line edit field, at least six lines high
        KindCombo = 2,            // editable combo box
        KindListEdit = 3,         // list-edit window
        KindDropDownList = 4,     // drop-down list, opened when shown with the focus
        KindMultipleChoice = 5,   // drop-down list with check boxes
        KindSingleChoice = 6,     // drop-down list of choices
    };
    enum Notification
    {
        NotifyNavigate = 0,     // a key the host moves by: Tab, Ctrl+Enter, Page Up and Down, End, Home, Up, Down
        NotifyEnded = 1,        // endReason says how
        NotifyFocusLost = 2,
        NotifyTextChanged = 3,
        NotifyDropDown = 4,     // a combo box's list is about to open
    };
    enum EndReason
    {
        EndNone = 0,
        EndEscape = 1,
        EndEnter = 2,
    };
    enum
    {
        NativeExStyle = 0x8000000,   // no activation
        NativeStyle = 0x42000000,    // child, clipping its children
        IdealWidthInCharacters = 12,
        MultiLineMinLines = 6,
    };

    // Colours of -1 take the skin's "Frame::Edit" "TextColor" and, for the
    // background, "DisabledBackColor" when the edit mode is not 0, else
    // "BackColor"; the editor stores them for the host and draws nothing
    // with them. editMode goes to an edit child (0 editable, 1 display
    // only, 2 read-only); inCell: the editor stands in a cell (an edit
    // child keeps Enter to itself).
    CUniversalEditCtrl(int textColour = -1, int backColour = -1, int editMode = 0, bool inCell = true);
    // The controller goes after the child that used it, with the window.
    ~CUniversalEditCtrl() override;

    // --- window events ---------------------------------------------------------
    // Key presses the host moves by are turned into code 0 (see the .cpp).
    bool PreTranslateMessage(_XEvent* event) override;
    // The parent's background behind the child.
    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override;
    // The child fills the editor; the editor takes the focus when it lacks it.
    void OnLayout(CLayoutHelper* layout) override;
    // The focus goes on to the child.
    void OnSetFocus(KvWndPtr* previousFocus) override;
    // A focused editor hands the focus to its parent as it goes.
    void OnTerminate() override;
    // The child's ideal size; {-1, -1} without one.
    KvSize GetIdealSize(const KvSizeRequest* request) override;
    // Focus changes it causes itself give no code 2.
    void SetFocus() override;

    // --- the child's notifications -------------------------------------------------
    virtual void OnEditTextChanged();
    virtual void OnEditFocusLost();
    virtual void OnComboTextChanged();
    virtual void OnComboDropDown();
    virtual void OnEnter();
    virtual void OnEscape();
    virtual void OnChildFocusLost();

    // --- creation (one creator per editor) -------------------------------------------
    // The native child window of the parent, empty and not yet placed.
    bool CreateNativeWindow(const KvWndPtr& parent);
    // Kinds 0 and 1. An existing field is moved into the editor as it is,
    // owned as it was (by the editor when no composite held it); otherwise
    // a new plain one is made.
    bool CreateEditor(const KvWndPtr& parent, bool multiLine, KvEditCtrl* existing, bool password);
    // Kinds 2 and 4: an editable combo box or a drop-down list, single
    // choice; kind 4 opens its list when shown with the focus.
    bool CreateComboEditor(const KvWndPtr& parent, bool dropDownList);
    // Kind 3: the list-edit window, painting its own background in a cell.
    bool CreateListEditor(const KvWndPtr& parent);
    // Kinds 5 and 6: a drop-down list, multiple (check boxes) or single
    // choice, the selected values not put first.
    bool CreateChoiceEditor(const KvWndPtr& parent, bool multipleChoice);
    // The creator of the kind; false for an unknown kind.
    bool CreateByKind(int kind, const KvWndPtr& parent);

    // --- values --------------------------------------------------------------------
    // One value, none when it is empty.
    void SetValueAndChoices(const KvString& value, const KvStringArray* choices);
    // The values joined with the separator; the first call's text is kept
    // as initialText. A single-line field shows it all selected. True.
    bool SetValues(const KvStringArray& values, const KvStringArray* choices);
    // An edit kind answers one element, its text, even when it is empty. True.
    bool GetValues(KvStringArray& values);
    KvString GetValueText();
    bool AppendValues(KvStringArray& values);

    // Places and shows the editor over the rectangle (the parent's client
    // coordinates), grown to its ideal size when asked, then focused when
    // asked. True.
    bool PositionEditor(int left, int top, int right, int bottom, bool growToIdealSize, bool focus);

    void SetSeparator(const KvString& text);
    // Combo kinds only: the combo box's option, and one more handler of its
    // KvComboBox::NotifyDropDownOpening (the list is about to open).
    void SetSelectedValuesFirst(bool on);
    void AddSelectionCallback(KvWnd* target, KvCallbackHandlers handler);

    // The target's answer while the editor and its ancestors are alive and
    // a target is set; else 0.
    int Notify(int code, int key);
    // The callback window's message form stays reachable.
    using KvControlsWnd::Notify;

    // --- fields, in declaration order ------------------------------------------------
    bool created = false;
    KvRect lastLayout;
    int textColour = -1;
    int backColour = -1;
    bool initialStored = false;
    KvString initialText;                    // the text of the first SetValues
    bool settingFocus = false;
    int editMode = 0;
    bool inCell = true;
    IUniversalEditNotification* target = nullptr;  // not owned; the host sets it
    KvString separator{L"; "};
    int kind = KindEdit;
    int endReason = EndNone;                 // hosts read it after code 1
    bool dropDownOnShow = false;
    KvTypedWndPtr<KvEditCtrl> edit;          // kinds 0 and 1
    KvTypedWndPtr<KvListEditWnd> listEdit;   // kind 3
    KvTypedWndPtr<KvComboBox> combo;         // kinds 2, 4, 5 and 6
    KvComboBoxListController* comboController = nullptr;  // owned; outlives the combo box

private:
    // The combo box of kinds 2 and 4-6 with its controller and handlers.
    bool CreateComboBox(const KvWndPtr& parent, bool dropDownList, bool multipleChoice);
};
