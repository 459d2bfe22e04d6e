/*
 * Puts one child control, a text field, a list edit or a combo box, behind a single set of value,
 * size, focus and key calls, so a host can treat them alike. A Create call picks the kind, makes
 * the native window, then the child, and binds the child's notifications. SetValues and GetValues
 * carry data to and from that child, and PositionEditor shows it. User actions come back through
 * the handlers to Notify, which passes them to target. Handlers may destroy the editor, so code
 * that goes on afterwards asks a KvWndDeleteProbe first.
 */
#include "ui/edit/CUniversalEditCtrl.h"

#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/edit/KvEditCtrl.h"
#include "ui/menus/KvComboBox.h"
#include "ui/menus/KvComboBoxListController.h"
#include "ui/menus/KvListEditWnd.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvSystemWnd.h"
#include "ui/window/KvWndDeleteProbe.h"
#include "ui/window/KvWndFunctions.h"
#include "ui/window/KvWndTools.h"

#include <X11/Xlib.h>

#include <algorithm>

// A colour of -1 counts as not given and is looked up in the skin, while a given colour is kept.
// Without a skin the -1 stays.
CUniversalEditCtrl::CUniversalEditCtrl(int textColourIn, int backColourIn, int editModeIn, bool inCellIn)
    : textColour(textColourIn), backColour(backColourIn), editMode(editModeIn), inCell(inCellIn)
{
    IKvSkinning* skin = GetSkinning(false);
    if (textColour == -1)
        textColour = skin ? skin->GetValue(L"Frame::Edit", L"TextColor", -1, false, false) : -1;
    if (backColour == -1)
        backColour = skin ? skin->GetValue(L"Frame::Edit", editMode != 0 ? L"DisabledBackColor" : L"BackColor", -1,
                                           false, false)
                          : -1;
}

// Only the combo kinds have a controller, and only they need an order here. The box does not own
// it, but its destructor calls CloseDropDown on it when the list is open, so a controller deleted
// first would be used after it was freed.
CUniversalEditCtrl::~CUniversalEditCtrl()
{
    if (!comboController)
        return;
    // The combo box still uses its controller as it goes: it goes first.
    if (KvComboBox* box = combo.Get())
    {
        KvWndPtr handle(box);
        const int index = IndexOfControl(handle);
        // Ownership is read before RemoveControl, because the record goes with the entry that the
        // call takes out. The box is deleted only if it was owned and really removed.
        const bool owned = index >= 0 && GetControlRecord(index)->owned;
        if (RemoveControl(&handle, nullptr) && owned)
            delete box;
    }
    delete comboController;
    comboController = nullptr;
}

// --- creation -----------------------------------------------------------------------------

bool CUniversalEditCtrl::CreateNativeWindow(const KvWndPtr& parent)
{
    SystemWindowParams params;
    params.window = this;
    params.exStyle = NativeExStyle;
    params.className = L"Tavrin Universal Edit Class";
    params.style = NativeStyle;
    params.parent = parent;
    return CreateSystemWindow(params);
}

// An existing field keeps its own look, password and multi-line settings; multiLine then only
// decides the kind.
bool CUniversalEditCtrl::CreateEditor(const KvWndPtr& parent, bool multiLine, KvEditCtrl* existing, bool password)
{
    kind = multiLine ? KindMultiLineEdit : KindEdit;
    if (!CreateNativeWindow(parent))
        return false;
    KvEditCtrl* field = existing;
    if (field)
    {
        // Out of the composite that holds it, keeping who owns it; a field
        // no composite holds becomes the editor's.
        KvWndPtr handle(field);
        KvWndPtr old = field->GetParent();
        // The kind is checked before the cast, and HasControl covers a composite that is the
        // parent without listing the field. In that case the field takes the other branch.
        if (old.IsValid() && old->IsKindOf("KvCompositeWnd") && static_cast<KvCompositeWnd*>(old.Get())->HasControl(handle))
        {
            static_cast<KvCompositeWnd*>(old.Get())->RemoveControl(&handle, this);
        }
        else
        {
            field->SetParent(KvWndPtr(this));
            AddControl(field, true);
        }
    }
    else
    {
        field = new KvEditCtrl();
        field->Create(KvWndPtr(this));
        AddControl(field, true);
        field->look = KvEditCtrl::LookPlain;
        field->multiLine = multiLine;
        field->editMode = editMode;
        field->wantsEnter2 = inCell;
        field->widthInCharacters = IdealWidthInCharacters;
        field->password = password;
    }
    edit = KvTypedWndPtr<KvEditCtrl>(field);
    field->AddNotificationCallback(this, KvEditCtrl::NotifyEnter, KvCallbackHandlers::Bind(this, &CUniversalEditCtrl::OnEnter));
    field->AddNotificationCallback(this, KvEditCtrl::NotifyEscape, KvCallbackHandlers::Bind(this, &CUniversalEditCtrl::OnEscape));
    field->AddNotificationCallback(this, KvEditCtrl::NotifyFocusOutside,
                                   KvCallbackHandlers::Bind(this, &CUniversalEditCtrl::OnEditFocusLost));
    field->AddNotificationCallback(this, KvEditCtrl::NotifyChange,
                                   KvCallbackHandlers::Bind(this, &CUniversalEditCtrl::OnEditTextChanged));
    // Set last, because OnLayout does nothing until then. A layout that arrives while the window
    // and child are still being made is ignored.
    created = true;
    return true;
}

// The caller must have set kind already, as the Escape binding below depends on it.
bool CUniversalEditCtrl::CreateComboBox(const KvWndPtr& parent, bool dropDownList, bool multipleChoice)
{
    if (!CreateNativeWindow(parent))
        return false;
    auto* box = new KvComboBox();
    box->CreateEdit(KvWndPtr(this), dropDownList, true);
    AddControl(box, true);
    box->wantsEnter2 = inCell;
    // The editor keeps ownership of this controller, hence the false passed below, and frees it in
    // its destructor. SetController deletes the default one the box made for itself.
    comboController = new KvComboBoxListController(box, multipleChoice);
    box->SetController(comboController, false);
    // The box joins and splits with its own valueSeparator, so it has to match the editor's.
    // SetSeparator keeps the two in step later.
    box->valueSeparator = separator;
    combo = KvTypedWndPtr<KvComboBox>(box);
    box->AddNotificationCallback(this, KvEditCtrl::NotifyEnter, KvCallbackHandlers::Bind(this, &CUniversalEditCtrl::OnEnter));
    // The two choice kinds do not bind Escape, so the box never ends them through OnEscape.
    if (kind == KindCombo || kind == KindDropDownList)
        box->AddNotificationCallback(this, KvEditCtrl::NotifyEscape, KvCallbackHandlers::Bind(this, &CUniversalEditCtrl::OnEscape));
    box->AddNotificationCallback(this, KvEditCtrl::NotifyFocusOutside,
                                 KvCallbackHandlers::Bind(this, &CUniversalEditCtrl::OnChildFocusLost));
    box->AddNotificationCallback(this, KvEditCtrl::NotifyChange,
                                 KvCallbackHandlers::Bind(this, &CUniversalEditCtrl::OnComboTextChanged));
    box->AddNotificationCallback(this, KvComboBox::NotifyDropDownOpening,
                                 KvCallbackHandlers::Bind(this, &CUniversalEditCtrl::OnComboDropDown));
    created = true;
    return true;
}

bool CUniversalEditCtrl::CreateComboEditor(const KvWndPtr& parent, bool dropDownList)
{
    kind = dropDownList ? KindDropDownList : KindCombo;
    if (!CreateComboBox(parent, dropDownList, false))
        return false;
    // Makes PositionEditor open the list once it has given the editor the focus, so the user need
    // not open it by hand.
    dropDownOnShow = dropDownList;
    return true;
}

bool CUniversalEditCtrl::CreateListEditor(const KvWndPtr& parent)
{
    kind = KindListEdit;
    if (!CreateNativeWindow(parent))
        return false;
    KvListEditWnd* made = new KvListEditWnd();
    made->Create(KvWndPtr(this));
    AddControl(made, true);
    // In a cell the list edit covers the cell with its own background.
    made->transparent = !inCell;
    listEdit = KvTypedWndPtr<KvListEditWnd>(KvWndPtr(made));
    made->AddNotificationCallback(this, KvListEditWnd::AcceptNotification, KvCallbackHandlers::Bind(this, &CUniversalEditCtrl::OnEnter));
    made->AddNotificationCallback(this, KvListEditWnd::CancelNotification, KvCallbackHandlers::Bind(this, &CUniversalEditCtrl::OnEscape));
    made->AddNotificationCallback(this, KvListEditWnd::FocusLeftNotification,
                                  KvCallbackHandlers::Bind(this, &CUniversalEditCtrl::OnChildFocusLost));
    created = true;
    return true;
}

// Both choice kinds use the drop-down list form, where text can be chosen but not typed. Whether
// several items can be chosen is left to the controller.
bool CUniversalEditCtrl::CreateChoiceEditor(const KvWndPtr& parent, bool multipleChoice)
{
    kind = multipleChoice ? KindMultipleChoice : KindSingleChoice;
    if (!CreateComboBox(parent, true, multipleChoice))
        return false;
    combo->selectedValuesFirst = false;
    return true;
}

// An unknown kind returns false before any window is made. Text kinds made this way get a new
// field without the password setting; to take over an existing field, call CreateEditor directly.
bool CUniversalEditCtrl::CreateByKind(int editorKind, const KvWndPtr& parent)
{
    switch (editorKind)
    {
    case KindEdit:
    case KindMultiLineEdit:
        return CreateEditor(parent, editorKind == KindMultiLineEdit, nullptr, false);
    case KindCombo:
        return CreateComboEditor(parent, false);
    case KindDropDownList:
        return CreateComboEditor(parent, true);
    case KindListEdit:
        return CreateListEditor(parent);
    case KindMultipleChoice:
    case KindSingleChoice:
        return CreateChoiceEditor(parent, editorKind == KindMultipleChoice);
    default:
        return false;
    }
}

// --- values -----------------------------------------------------------------------------

void CUniversalEditCtrl::SetValueAndChoices(const KvString& value, const KvStringArray* choices)
{
    KvStringArray values;
    if (!value.IsEmpty())
        values.Add(value);
    SetValues(values, choices);
}

// Text kinds get the values joined into one string: with ; as separator, a and b become a;b. A
// combo gets the array as it is. A plain text field ignores choices. The result is true even when
// there was no child to take the values.
bool CUniversalEditCtrl::SetValues(const KvStringArray& values, const KvStringArray* choices)
{
    const KvString text = values.Join(separator.GetString());
    // Only the first call sets initialText. Later calls leave it alone, so it stays the text the
    // editor began with.
    if (!initialStored)
    {
        initialStored = true;
        initialText = text;
    }
    if ((kind == KindEdit || kind == KindMultiLineEdit) && edit.IsValid())
    {
        edit->SetText(text, KvEditCtrlData::ChangeQuiet, false);
        // With everything selected, the first character typed replaces the old value.
        if (kind == KindEdit)
            edit->SelectAll();
    }
    else if (kind == KindListEdit && listEdit.IsValid())
    {
        listEdit->SetValues(text, choices);
    }
    else if (comboController && combo.IsValid())
    {
        comboController->SetSelection(&values, choices, nullptr);
        combo->SelectAll();
    }
    return true;
}

// The text kinds give back one entry, even an empty one, and do not split it: a;b comes back as a
// single string. The combo kinds answer the controller's selection.
bool CUniversalEditCtrl::GetValues(KvStringArray& values)
{
    values.RemoveAll();
    if ((kind == KindEdit || kind == KindMultiLineEdit) && edit.IsValid())
        values.Add(edit->GetWindowText());
    else if (kind == KindListEdit && listEdit.IsValid())
        values.Add(listEdit->GetKvldText());
    else if (comboController && combo.IsValid())
        comboController->GetSelection(values);
    return true;
}

KvString CUniversalEditCtrl::GetValueText()
{
    KvStringArray values;
    GetValues(values);
    return values.Join(separator.GetString());
}

// Collects into a separate array because GetValues empties the one it is given, which would drop
// what the caller has gathered so far.
bool CUniversalEditCtrl::AppendValues(KvStringArray& values)
{
    KvStringArray own;
    GetValues(own);
    for (int i = 0; i < own.GetCount(); ++i)
        values.Add(own[i]);
    return true;
}

// Text already shown is not rewritten. The text kinds use the new separator from the next
// SetValues on.
void CUniversalEditCtrl::SetSeparator(const KvString& text)
{
    separator = text;
    if (combo.IsValid())
        combo->valueSeparator = text;
}

// Has an effect only once a combo exists, so call it after creation. It then overrides the false
// set by CreateChoiceEditor.
void CUniversalEditCtrl::SetSelectedValuesFirst(bool on)
{
    if (combo.IsValid())
        combo->selectedValuesFirst = on;
}

// The box sends this notification before it asks the controller to show the list, so a handler can
// still change the items. Without a combo the handler is dropped.
void CUniversalEditCtrl::AddSelectionCallback(KvWnd* target, KvCallbackHandlers handler)
{
    if (combo.IsValid())
        combo->AddNotificationCallback(target, KvComboBox::NotifyDropDownOpening, std::move(handler));
}

// --- placing, layout and drawing ------------------------------------------------------------

bool CUniversalEditCtrl::PositionEditor(int left, int top, int right, int bottom, bool growToIdealSize, bool focus)
{
    // Growing moves only the right and bottom edges. With left 10, right 60 and an ideal width of
    // 80, right becomes max(60, 90) = 90; an ideal width of 30 gives max(60, 40), and 60 stays.
    if (growToIdealSize)
    {
        const KvSize ideal = GetIdealSize(nullptr);
        right = std::max(right, left + ideal.cx);
        bottom = std::max(bottom, top + ideal.cy);
    }
    // Placing, showing and focusing can run handlers that destroy the editor, so the probe is
    // asked before going on. True is returned in that case too.
    KvWndDeleteProbe probe(this);
    SetWindowPos(left, top, right, bottom, 0, nullptr);
    if (probe.IsDeleted())
        return true;
    Show(true);
    if (focus && !probe.IsDeleted())
    {
        SetFocus();
        // DropDown returns only after the list has closed, and the editor may be gone by then. It
        // comes last so that no member is read after it.
        if (!probe.IsDeleted() && dropDownOnShow && combo.IsValid())
            combo->DropDown(true, -1);
    }
    return true;
}

// A size of -1 by -1 means there is no child. PositionEditor then keeps the edges it was given, as
// left - 1 does not pass right.
KvSize CUniversalEditCtrl::GetIdealSize(const KvSizeRequest* /*request*/)
{
    if ((kind == KindEdit || kind == KindMultiLineEdit) && edit.IsValid())
    {
        KvSize size = edit->GetIdealSize(nullptr);
        // However little text it holds, a multi-line field asks for a height of at least
        // MultiLineMinLines lines.
        if (kind == KindMultiLineEdit)
            size.cy = std::max(size.cy, GetLineHeight(MultiLineMinLines));
        return size;
    }
    if (kind == KindListEdit && listEdit.IsValid())
        return listEdit->GetIdealSize(nullptr);
    if (combo.IsValid())
        return combo->GetIdealSize(nullptr);
    return KvSize(-1, -1);
}

// The same rectangle twice in a row is skipped. Nothing is remembered while the area is empty or
// the child is not ready, so the first layout after creation runs even if the size has not changed
// meanwhile.
void CUniversalEditCtrl::OnLayout(CLayoutHelper* layout)
{
    const KvRect r = layout->GetRemaining();
    if (r.Width() <= 0 || r.Height() <= 0 || !created || r == lastLayout)
        return;
    lastLayout = r;
    if (edit.IsValid())
        LayoutFill(KvWndPtr(edit.Get()), layout);
    else if (listEdit.IsValid())
        LayoutFill(KvWndPtr(listEdit.Get()), layout);
    else if (combo.IsValid())
        LayoutFill(KvWndPtr(combo.Get()), layout);
    Activate(false);
}

bool CUniversalEditCtrl::OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor)
{
    const KvRect area(left, top, right, bottom);
    KvWndDeleteProbe probe(this);
    PaintParentBackground(buffer, &area, true);
    if (probe.IsDeleted())
        return true;
    // The controls work on a copy of the cursor, so the caller's point stays unchanged. A null
    // cursor is passed on as null.
    KvPoint at = cursor ? *cursor : KvPoint();
    DrawControls(buffer, left, top, right, bottom, cursor ? &at : nullptr);
    return true;
}

// --- focus ------------------------------------------------------------------------------------

void CUniversalEditCtrl::SetFocus()
{
    settingFocus = true;
    KvWndDeleteProbe probe(this);
    KvControlsWnd::SetFocus();
    // The flag is a member, so it may be cleared only if the editor outlived the focus change.
    if (!probe.IsDeleted())
        settingFocus = false;
}

void CUniversalEditCtrl::OnSetFocus(KvWndPtr* /*previousFocus*/)
{
    if (edit.IsValid())
        edit->SetFocus();
    else if (listEdit.IsValid())
        listEdit->SetFocus();
    else if (combo.IsValid())
        combo->SetFocus();
}

// Hands the focus to the parent before the base class ends the window, so keyboard input does not
// stay with a window that is going away.
void CUniversalEditCtrl::OnTerminate()
{
    if (HasFocus(true, false))
    {
        KvWndPtr parent = GetParent();
        if (parent.IsValid())
            parent->SetFocus();
    }
    KvControlsWnd::OnTerminate();
}

// --- the child's notifications ------------------------------------------------------------------

void CUniversalEditCtrl::OnEditTextChanged()
{
    if (kind == KindEdit || kind == KindMultiLineEdit || kind == KindListEdit)
        Notify(NotifyTextChanged, 0);
}

// Two cases are kept from the host: the editor moving the focus itself, and focus that is still
// somewhere inside the editor.
void CUniversalEditCtrl::OnEditFocusLost()
{
    if (kind != KindEdit && kind != KindMultiLineEdit && kind != KindListEdit)
        return;
    if (!settingFocus && !HasFocus(true, false))
        Notify(NotifyFocusLost, 0);
}

void CUniversalEditCtrl::OnComboTextChanged()
{
    Notify(NotifyTextChanged, 0);
}

void CUniversalEditCtrl::OnComboDropDown()
{
    Notify(NotifyDropDown, 0);
}

// endReason is set before the host is told, so it can be read during the notification. Ctrl+Enter
// goes out as navigation with the Return key, plain Enter as the end of editing, and both leave
// EndEnter. Nothing is touched afterwards, as the host may destroy the editor.
void CUniversalEditCtrl::OnEnter()
{
    endReason = EndEnter;
    if (IsKeyDown(KV_VK_CONTROL))
        Notify(NotifyNavigate, KV_VK_RETURN);
    else
        Notify(NotifyEnded, 0);
}

void CUniversalEditCtrl::OnEscape()
{
    endReason = EndEscape;
    Notify(NotifyEnded, 0);
}

// Focus that moved to a window below the editor, such as a part of the child, does not count as
// lost.
void CUniversalEditCtrl::OnChildFocusLost()
{
    if (settingFocus)
        return;
    const KvWndPtr focus = GetFocusWindow(false);
    if (!IsSelfOrAncestor(KvWndPtr(this), focus))
        Notify(NotifyFocusLost, 0);
}

// A result of 0 means either that nobody could be told or that the host answered 0. The Tab
// handling reads both as not taken.
int CUniversalEditCtrl::Notify(int code, int key)
{
    if (!IsAlive(true) || !target)
        return 0;
    return target->OnNotify(this, code, key);
}

// --- keys ---------------------------------------------------------------------------------------

// Tab goes to the host unless the focused child keeps it (a completion
// pending); Page Up and Down and Ctrl+Home and End go to the host except in
// a multi-line field; Up and Down in the single-line kinds, unless a combo
// box's list or popup is open or Shift is held. Whatever is not taken here
// goes to the composite's handling.
bool CUniversalEditCtrl::PreTranslateMessage(_XEvent* event)
{
    XEvent* e = reinterpret_cast<XEvent*>(event);
    // Only key presses are looked at. Releases and other events go straight to the composite.
    if (!e || e->type != KeyPress)
        return KvControlsWnd::PreTranslateMessage(event);
    int character = -1;
    int key = -1;
    TranslateKeyMessage(event, &character, &key);
    // The modifiers as this press saw them.
    KvScopedKeyEvent current(event);
    switch (key)
    {
    case KV_VK_TAB:
    {
        // The composite sees Tab first and may destroy the editor while handling it. Its answer is
        // held in a local, so it can still be returned then. The host is asked only if the
        // composite did not take the key.
        KvWndDeleteProbe probe(this);
        int answer = KvControlsWnd::PreTranslateMessage(event) ? 1 : 0;
        if (probe.IsDeleted())
            return answer != 0;
        const KvWndPtr focus = GetFocusWindow(false);
        if (focus.IsValid() && focus->WantsKey(KV_VK_TAB))
            return false;
        if (answer == 0)
            answer = Notify(NotifyNavigate, KV_VK_TAB);
        return answer != 0;
    }
    case KV_VK_PRIOR:
    case KV_VK_NEXT:
        if (kind == KindMultiLineEdit)
            break;
        // The host's answer is not used: the key counts as handled either way. Returning at once
        // also avoids members of an editor the host may have destroyed.
        Notify(NotifyNavigate, key);
        return true;
    case KV_VK_END:
    case KV_VK_HOME:
        if (!IsKeyDown(KV_VK_CONTROL) || kind == KindMultiLineEdit)
            break;
        Notify(NotifyNavigate, key);
        return true;
    case KV_VK_UP:
    case KV_VK_DOWN:
        // The three kinds left out keep the arrows for themselves; a drop-down list, for one,
        // opens on Down in KvComboBox::HandleKey. The Shift test below lets Shift+Down through to
        // that same code in an editable combo.
        if (kind != KindEdit && kind != KindCombo && kind != KindMultipleChoice && kind != KindSingleChoice)
            break;
        // A combo box keeps them while its list or its suggestion popup is
        // open, or Shift is held.
        if (combo.IsValid() && (combo->IsDroppedDown() || combo->HasSuggestion() || IsKeyDown(KV_VK_SHIFT)))
            break;
        Notify(NotifyNavigate, key);
        return true;
    default:
        break;
    }
    return KvControlsWnd::PreTranslateMessage(event);
}
