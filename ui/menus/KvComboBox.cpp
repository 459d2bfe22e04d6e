/*
 * Joins an edit field to a list whose items and selection are held by a replaceable controller.
 * Text and selection follow each other: an edit reaches NotifyChanged, which splits the text into
 * selected pieces, and a choice reaches UpdateTextFromSelection, which joins them again, with
 * syncGuard stopping the circle. DropDown stays inside one call while the popup's loop runs, then
 * sends any selection change, the closing and the acceptance in that order. The box or its
 * controller can be replaced or destroyed during that loop, hence the deletion probes and
 * m_retired.
 */
#include "ui/menus/KvComboBox.h"

#include "settings/KvOptionsKey.h"
#include "ui/controls/KvButton.h"
#include "ui/controls/KvSkinnedFrames.h"
#include "ui/edit/KvSuggestion.h"
#include "ui/menus/KvComboBoxListController.h"
#include "ui/window/KvControlFactory.h"
#include "ui/window/KvWndDeleteProbe.h"
#include "ui/window/KvWndFunctions.h"

#include <algorithm>
#include <cwctype>
#include <utility>
#include <vector>

namespace {

// A value name that is a plain decimal index.
bool IsIndexName(const KvString& name, long* value)
{
    // At most nine digits keep the number within 999999999, which fits a 32-bit long. The name 12
    // is built as 1, then 1 * 10 + 2. Leading zeros are accepted, so 007 gives 7. *value is
    // written only on success.
    const wchar_t* p = name.GetString();
    if (!p || !*p || name.GetLength() > 9)
        return false;
    long n = 0;
    for (; *p; ++p)
    {
        if (*p < L'0' || *p > L'9')
            return false;
        n = n * 10 + (*p - L'0');
    }
    *value = n;
    return true;
}

}  // namespace

// The box starts with a controller of its own, so the item calls work before anyone calls
// SetController.
KvComboBox::KvComboBox()
{
    widthInCharacters = IdealWidthInCharacters;
    m_controller = new KvComboBoxListController(this, false);
    m_ownsController = true;
}

// m_controller is cleared before the controller is closed or deleted, so a call that comes back
// into the box meanwhile finds none and leaves it alone.
KvComboBox::~KvComboBox()
{
    delete m_retired;
    m_retired = nullptr;
    KvComboBoxController* controller = m_controller;
    const bool owned = m_ownsController;
    m_controller = nullptr;
    if (!controller)
        return;
    // A controller the box does not own lives on: its popup must not.
    if (dropDownOpen)
        controller->CloseDropDown();
    if (owned)
        delete controller;
}

// A non-zero style gives the drop-down list form. The single-choice controller from the
// constructor stays in place.
KvControlWnd* KvComboBox::Make(KvCompositeWnd* parent, const KvControlSpec& spec)
{
    KvComboBox* combo = new KvComboBox();
    combo->CreateEdit(KvWndPtr(parent), spec.style != 0, true);
    return combo;
}

KvControlWnd* KvComboBox::MakeDropDownList(KvCompositeWnd* parent, const KvControlSpec& /*spec*/)
{
    KvComboBox* combo = new KvComboBox();
    combo->CreateEdit(KvWndPtr(parent), true, true);
    // Swaps the constructor's controller for a multiple-choice one that the box owns. The old one
    // is deleted inside this call, the new one by the box later.
    combo->SetController(new KvComboBoxListController(combo, true), true);
    return combo;
}

// The mode is set before Create, so the window starts out in its final form. Suggestions are on
// only where text can be typed.
bool KvComboBox::CreateEdit(const KvWndPtr& parent, bool dropDownListStyle, bool /*singleLine*/)
{
    dropDownList = dropDownListStyle;
    look = LookDropDown;
    editMode = dropDownList ? DisplayOnly : Editable;
    suggestionsEnabled = !dropDownList;
    return Create(parent);
}

// Passing the controller already in place deletes nothing and changes only who owns it. A
// controller the box does not own is let go without being deleted, so its owner has to free it.
bool KvComboBox::SetController(KvComboBoxController* controller, bool owned)
{
    if (m_controller != controller && m_ownsController)
    {
        if (dropDownOpen && m_controller)
        {
            // Its popup's loop runs below this call: it ends now and the
            // controller goes once DropDown is back from it.
            m_controller->CloseDropDown();
            delete m_retired;
            m_retired = m_controller;
        }
        else
        {
            delete m_controller;
        }
    }
    m_controller = controller;
    m_ownsController = owned;
    return true;
}

// --- items -----------------------------------------------------------------------------------

bool KvComboBox::AddItem(const KvString& text, const KvString& value)
{
    return m_controller && m_controller->AddItem(text, value);
}

bool KvComboBox::SetItems(const KvStringArray* texts, const KvStringArray* values)
{
    return m_controller && m_controller->SetSelection(nullptr, texts, values);
}

bool KvComboBox::SetContent(const KvStringArray* selection, const KvStringArray* texts, const KvStringArray* values)
{
    return m_controller && m_controller->SetSelection(selection, texts, values);
}

void KvComboBox::ResetContent()
{
    if (!m_controller)
        return;
    const KvStringArray none;
    // Empty arrays are passed here, where SetItems and SelectItemsByValue pass null for the parts
    // they do not mean to set.
    m_controller->SetSelection(&none, &none, &none);
}

void KvComboBox::GetItemTexts(KvStringArray& texts)
{
    texts.RemoveAll();
    if (m_controller)
        m_controller->GetItemTexts(texts);
}

// Each call collects all item texts just to count them, so keep the result when it is needed more
// than once.
int KvComboBox::GetItemCount()
{
    KvStringArray texts;
    GetItemTexts(texts);
    return texts.GetCount();
}

// --- selection -------------------------------------------------------------------------------

void KvComboBox::GetSelection(KvStringArray& selection)
{
    selection.RemoveAll();
    if (m_controller)
        m_controller->GetSelection(selection);
}

KvString KvComboBox::GetSelectionText()
{
    KvStringArray selection;
    GetSelection(selection);
    return selection.Join(valueSeparator.GetString());
}

// The text is split at valueSeparator: with ; as separator, a;b selects the two pieces a and b.
// GetSelectionText joins with the same separator, so changing it between the two calls changes
// what comes back.
void KvComboBox::SetSelectionText(const KvString& text, const KvStringArray* texts, const KvStringArray* values)
{
    if (!m_controller)
        return;
    KvStringArray pieces;
    pieces.Split(text.GetString(), valueSeparator.GetString(), false, true);
    m_controller->SetSelection(&pieces, texts, values);
}

// Only the first selected entry counts. With nothing selected an empty text is looked up, so an
// item whose text is empty would be found.
int KvComboBox::GetCurSel()
{
    if (!m_controller)
        return -1;
    KvStringArray selection, texts;
    GetSelection(selection);
    GetItemTexts(texts);
    return texts.Find(selection.GetCount() ? selection[0].GetString() : L"", true, true);
}

// An index outside the list, such as -1, clears the selection and returns false.
bool KvComboBox::SetCurSel(int index)
{
    KvStringArray texts;
    GetItemTexts(texts);
    if (index >= 0 && index < texts.GetCount())
    {
        SetSelectionText(texts[index]);
        return true;
    }
    SetSelectionText(KvString());
    return false;
}

// Answers the value stored with the first selected item, not the text shown for it. An item
// without a value gives an empty string, just as no selection does, so the two cannot be told
// apart here.
KvString KvComboBox::GetCurSelText()
{
    const int index = GetCurSel();
    if (index < 0 || !m_controller)
        return KvString();
    KvStringArray values;
    m_controller->GetItemValues(values);
    return index < values.GetCount() ? values[index] : KvString();
}

// Selected pieces that match no item, such as freely typed text, are left out. The result can be
// shorter than the selection, so positions in the two arrays need not agree.
void KvComboBox::GetSelectedIndices(KvNumberArray<int>& indices)
{
    indices.RemoveAll();
    KvStringArray selection, texts;
    GetSelection(selection);
    GetItemTexts(texts);
    for (int i = 0; i < selection.GetCount(); ++i)
    {
        const int index = texts.Find(selection[i].GetString(), true, true);
        if (index >= 0)
            indices.Add(index);
    }
}

// Goes from selected text to index and from index to value. With texts Red and Blue, values 1 and
// 2, and Blue and Pink selected, Blue gives index 1 and value 2, and Pink is skipped.
void KvComboBox::GetSelectedValues(KvStringArray& values)
{
    values.RemoveAll();
    if (!m_controller)
        return;
    KvStringArray selection, texts, itemValues;
    GetSelection(selection);
    GetItemTexts(texts);
    m_controller->GetItemValues(itemValues);
    for (int i = 0; i < selection.GetCount(); ++i)
    {
        const int index = texts.Find(selection[i].GetString(), true, true);
        if (index >= 0)
            values.Add(index < itemValues.GetCount() ? itemValues[index] : KvString());
    }
}

// Values without an item are skipped and the others still selected; false reports that some were
// missing. With item values 1 and 2, asking for 2 and 9 selects the second item and returns false.
// An empty array clears the selection and returns true.
bool KvComboBox::SelectItemsByValue(const KvStringArray& values)
{
    if (!m_controller)
        return false;
    KvStringArray texts, itemValues, selection;
    GetItemTexts(texts);
    m_controller->GetItemValues(itemValues);
    bool all = true;
    for (int i = 0; i < values.GetCount(); ++i)
    {
        const int index = itemValues.Find(values[i].GetString(), true, true);
        if (index >= 0 && index < texts.GetCount())
            selection.Add(texts[index]);
        else
            all = false;
    }
    m_controller->SetSelection(&selection, nullptr, nullptr);
    return all;
}

// The argument is matched against the item values, not the texts shown.
bool KvComboBox::SelectItemByText(const KvString& value)
{
    KvStringArray values;
    values.Add(value);
    return SelectItemsByValue(values);
}

// --- history ---------------------------------------------------------------------------------

void KvComboBox::LoadHistory(const wchar_t* keyPath, const KvString* text)
{
    KvOptionsKey key(keyPath);
    KvStringArray names;
    key.GetValueNames(names);
    // The store answers its names in no particular order: decimal indices
    // go by their number (the most recent entry is "0"), other names after
    // them in the order given.
    std::vector<std::pair<long, int>> order;
    for (int i = 0; i < names.GetCount(); ++i)
    {
        long n = 0;
        // The position in names is kept beside the number, so the name can still be read after
        // sorting. The names 10, 2, x and 0 give 10, 2, -1 and 0, and come out as 0, 2, 10, x.
        order.push_back(std::make_pair(IsIndexName(names[i], &n) ? n : -1L, i));
    }
    // Two names without a number compare as equal, and the stable sort then keeps them in the
    // order they came. Comparing numbers matters because as text 10 would come before 2.
    std::stable_sort(order.begin(), order.end(), [](const std::pair<long, int>& a, const std::pair<long, int>& b) {
        if ((a.first < 0) != (b.first < 0))
            return a.first >= 0;
        return a.first >= 0 && a.first < b.first;
    });
    KvStringArray items;
    for (const auto& entry : order)
    {
        KvString value = key.ReadString(names[entry.second].GetString(), L"");
        value.Trim();
        // Entries that are blank after trimming are dropped, so an item's position can differ from
        // its stored number.
        if (!value.IsEmpty())
            items.Add(value);
    }
    KvString selected;
    if (text)
        selected = *text;
    else if (items.GetCount())
        selected = items[0];
    SetSelectionText(selected, &items, nullptr);
    historyDeletable = true;
}

// If the store is not open nothing is changed. The items come from the controller, so emptying the
// store first loses none of them, and it clears the higher numbers that a longer list had left
// behind.
void KvComboBox::SaveHistory(const wchar_t* keyPath)
{
    KvOptionsKey key(keyPath);
    if (!key.IsOpen())
        return;
    key.DeleteAllValues();
    KvStringArray items;
    GetItemTexts(items);
    const KvString text = GetSelectionText();
    // Removing the current text before putting it in front makes it entry 0 without a duplicate:
    // a, b, c with c selected is saved as c, a, b. An empty text is not added.
    while (items.RemoveString(text.GetString(), false) > 0)
    {
    }
    if (!text.IsEmpty())
        items.InsertAt(0, text);
    for (int i = 0; i < items.GetCount(); ++i)
    {
        key.WriteString(KvStringFromInt(i).GetString(), items[i].GetString());
    }
}

// --- the drop-down ---------------------------------------------------------------------------

bool KvComboBox::DropDown(bool open, int key)
{
    if (!open)
    {
        if (!dropDownOpen)
            return false;
        if (m_controller)
            m_controller->CloseDropDown();
        InvalidateRect(false, nullptr, 0);
        return true;
    }
    if (dropDownOpen)
        return false;
    KvWndDeleteProbe probe(this);
    // Taken before any handler or the popup can change it, so the comparison after the loop shows
    // whether the selection is a different one.
    const KvString before = GetSelectionText();
    SetFocus();
    CloseSuggestion();
    if (probe.IsDeleted())
        return false;
    // Marked open before the handlers run, so a second DropDown(true) from one of them returns at
    // once instead of showing another popup.
    dropDownOpen = true;
    InvalidateRect(false, nullptr, 0);
    FireNotification(NotifyDropDownOpening, false, 0);
    // A handler may have destroyed the box already.
    if (probe.IsDeleted() || !IsWindow())
        return false;
    if (m_controller)
    {
        const KvRect r = GetWindowRectOf(KvWndPtr(this));
        bool ownerGone = false;
        m_controller->ShowDropDown(key, r.left, r.top, r.right, r.bottom, &ownerGone);
        if (probe.IsDeleted())
            return false;
        // The loop is over, so a controller that SetController took out while it ran can be
        // deleted now. Had the box itself gone, its destructor would have done this, which is why
        // the probe is asked first.
        delete m_retired;
        m_retired = nullptr;
        if (ownerGone)
        {
            // The loop stopped (or never ran) with the box still there: it
            // must not stay marked open.
            if (IsWindow())
                dropDownOpen = false;
            return false;
        }
    }
    if (!IsWindow())
        return false;
    UpdateTextFromSelection();
    if (GetSelectionText() != before)
    {
        FireNotification(NotifySelectionChanged, false, 0);
        if (probe.IsDeleted() || !IsWindow())
            return false;
        CloseSuggestion();
    }
    dropDownOpen = false;
    // ToggleDropDown measures its waiting time from here.
    closeTime.Start();
    InvalidateRect(false, nullptr, 0);
    const KvWndPtr focus = GetFocusWindow(false);
    // With no window focused after the popup closes, the box takes the focus back. If another
    // window has it, OnKillFocus is called directly, so that the box still goes through its loss
    // of focus.
    if (!focus.IsValid())
    {
        SetFocus();
    }
    else if (!IsFocusWithin(true))
    {
        KvWndPtr next = focus;
        OnKillFocus(&next);
    }
    if (probe.IsDeleted() || !IsWindow())
        return false;
    // In the editable form the caret goes to the end with nothing selected, so typing continues
    // after the chosen text.
    if (!dropDownList)
    {
        KvEditCtrlPosition end = GetEndOfText();
        SetCaret(&end, 0);
        selection.anchor = selection.caret;
    }
    FireNotification(NotifyDropDownClosed, false, 0);
    if (probe.IsDeleted() || !IsWindow())
        return false;
    // Only the list form reports acceptance here, as closing its list completes the choice.
    // Closing while Tab is held down does not count as accepting.
    if (dropDownList && !IsKeyDown(KV_VK_TAB))
        FireNotification(NotifyAccepted, false, 0);
    return true;
}

// For ReopenGuardMs after the popup closes a toggle does not open it, so a press that has just
// closed the list cannot bring it straight back.
bool KvComboBox::ToggleDropDown()
{
    if (dropDownOpen)
    {
        DropDown(false, -1);
        return true;
    }
    if (closeTime.GetElapsed() >= ReopenGuardMs)
        DropDown(true, -1);
    return true;
}

// Setting the text notifies, and that can lead to NotifyChanged, which would set the selection
// from the text again. The guard stops this, and it is reset only if the box outlived the
// notification.
void KvComboBox::UpdateTextFromSelection()
{
    if (!syncGuard)
    {
        syncGuard = true;
        KvWndDeleteProbe probe(this);
        SetText(GetSelectionText(), ChangeNotify, false);
        if (probe.IsDeleted())
            return;
        syncGuard = false;
    }
    InvalidateRect(false, nullptr, 0);
}

// The controller is asked about the popup's focus, so a user working in the open list still counts
// as being in the box.
bool KvComboBox::IsFocusWithin(bool includeDropDown)
{
    if (includeDropDown && m_controller && m_controller->HasFocus())
        return true;
    return HasFocus(includeDropDown, false);
}

// --- window and edit overrides ---------------------------------------------------------------

bool KvComboBox::IsHot(KvPoint* cursor)
{
    return (cursor && HitTest(cursor, KV_INPUT_PRESS)) || IsFocusWithin(true);
}

void KvComboBox::UpdateVisualState(KvPoint* cursor)
{
    if (arrowButton.IsValid())
    {
        // The arrow button copies the box's state, so both look disabled, pressed or hot together.
        arrowButton->EnableWindow(IsWindowEnabled(false));
        arrowButton->SetPressedLook(dropDownOpen);
        arrowButton->SetHotLook(IsHot(cursor));
    }
    KvEditCtrl::UpdateVisualState(cursor);
}

intptr_t KvComboBox::OnMouseWheel(int delta, KvPoint* /*point*/)
{
    // The low 16 bits are read as a signed step: 0xFF88 becomes -120. In the list form a negative
    // step moves one item down and other steps one up, held within the list, so with three items a
    // further step down from index 2 gives 3 and is cut back to 2.
    const int16_t step = int16_t(uint32_t(delta) & 0xFFFF);
    if (dropDownList)
    {
        const int count = GetItemCount();
        if (count == 0)
            return 1;
        int index = GetCurSel() + (step < 0 ? 1 : -1);
        index = std::max(0, std::min(index, count - 1));
        SetCurSel(index);
        return 1;
    }
    // In the editable form the first wheel step opens the list, and steps that arrive while it is
    // open go to the controller.
    if (!dropDownOpen)
        DropDown(true, -1);
    else if (m_controller)
        m_controller->OnMouseWheel(step);
    return 1;
}

// The popup is told to close before the edit base ends the window it belongs to.
void KvComboBox::OnTerminate()
{
    if (m_controller && dropDownOpen)
        m_controller->CloseDropDown();
    KvEditCtrl::OnTerminate();
}

// With the lowest flag bit set the plain edit size is answered. Otherwise, and also for a null
// request, the controller works out the size.
KvSize KvComboBox::GetIdealSize(const KvSizeRequest* request)
{
    if (request && (request->flags & 1))
        return KvEditCtrl::GetIdealSize(request);
    return m_controller ? m_controller->GetIdealSize(request) : KvSize(-1, -1);
}

// Beyond the keys the edit field wants, Enter is claimed only while the list is open, so with a
// closed list it can still reach the host.
bool KvComboBox::WantsKey(int virtualKey)
{
    if (KvEditCtrl::WantsKey(virtualKey))
        return true;
    return virtualKey == KV_VK_RETURN && dropDownOpen;
}

// The selection is brought up to date before the base class reports the change, so a handler that
// reads it finds what the new text says. The guard skips this step when the text was itself set
// from the selection.
void KvComboBox::NotifyChanged()
{
    if (!syncGuard)
    {
        syncGuard = true;
        KvWndDeleteProbe probe(this);
        SetSelectionText(GetText(false, TextPlain));
        if (probe.IsDeleted())
            return;
        syncGuard = false;
    }
    KvEditCtrl::NotifyChanged();
}

bool KvComboBox::DrawBackground(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor,
                                bool* handled)
{
    if (!buffer)
        return true;
    const bool enabled = IsWindowEnabled(false);
    const bool hot = IsHot(cursor);
    // The list form hands its text to the frame, while the editable form passes none. *handled is
    // written only in the list form, and only if the caller gave a pointer.
    if (dropDownList)
    {
        const bool plain = m_controller && m_controller->UsePlainTextFormat();
        DrawSkinnedEditFrame(buffer, left, top, right, bottom, GetText(false, TextPlain), true, enabled,
                             dropDownOpen, hot, false, plain, false);
        if (handled)
            *handled = false;
        return true;
    }
    DrawSkinnedEditFrame(buffer, left, top, right, bottom, KvString(), true, enabled, dropDownOpen, hot, false, false,
                         false);
    return true;
}

// In the list form a press on the text works like one on the arrow, as there is no caret to place.
bool KvComboBox::OnPressAt(const KvPoint& point, const KvEditCtrlPosition& position)
{
    if (dropDownList)
        return ToggleDropDown();
    return KvEditCtrl::OnPressAt(point, position);
}

bool KvComboBox::HandleKey(int virtualKey, bool ctrlHeld, bool shiftHeld)
{
    // The suggestion popup has the first say, so a key it uses does not also open the list.
    if (suggestion && suggestion->HandleKey(virtualKey))
        return true;
    if (dropDownList)
    {
        if (virtualKey == KV_VK_RETURN || virtualKey == KV_VK_RIGHT || virtualKey == KV_VK_DOWN)
        {
            DropDown(true, -1);
            return true;
        }
        // The letter goes along to ShowDropDown, so the controller knows which key opened the
        // list. The other ways of opening pass -1.
        if (virtualKey >= 'A' && virtualKey <= 'Z')
        {
            DropDown(true, virtualKey);
            return true;
        }
    }
    else if (virtualKey == KV_VK_DOWN)
    {
        DropDown(true, -1);
        return true;
    }
    return KvEditCtrl::HandleKey(virtualKey, ctrlHeld, shiftHeld);
}

void KvComboBox::ShowContextMenu(const KvPoint& screenPoint)
{
    if (!dropDownList)
        KvEditCtrl::ShowContextMenu(screenPoint);
}

// All item texts are offered, without regard to what has been typed. Without a controller the list
// is empty and the result still true.
bool KvComboBox::GetSuggestionCandidates(KvStringArray& candidates)
{
    candidates.RemoveAll();
    if (m_controller)
        m_controller->GetItemTexts(candidates);
    return true;
}
