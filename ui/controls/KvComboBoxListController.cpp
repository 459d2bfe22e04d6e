/*
 * Fills the drop-down list of a combo box from the stored choices and turns the user's picks back
 * into the selection. The popup works on rows of its own: CreateChildWindow builds them and marks
 * those whose text is in selection, and CommitChild reads them back, so selection stays as it was
 * until a commit. Rows and selection are matched by text, and values play no part in it. The
 * controller owns one list window at a time, and list is null while there is none, so methods that
 * use it must test it first.
 */
#include "ui/controls/KvComboBoxListController.h"

#include "system/IKvImage.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvComboBox.h"
#include "ui/controls/KvComboBoxList.h"
#include "ui/controls/KvSkinnedFrames.h"
#include "ui/window/KvWndFunctions.h"

#include <algorithm>
#include <climits>

KvComboBoxListController::KvComboBoxListController(KvComboBox* comboBox, bool multiple)
    : KvComboBoxPopupMenuController(comboBox), multipleChoice(multiple)
{
}

KvComboBoxListController::~KvComboBoxListController()
{
    // The popup is given up while this object is still whole: once the base destructor runs,
    // virtual calls no longer reach the overrides of this class. The second call does nothing if
    // the list has already gone.
    AbandonPopup();
    DestroyOwnedWindow();
}

void KvComboBoxListController::DestroyOwnedWindow()
{
    if (!list)
        return;
    KvComboBoxList* gone = list;
    // Cleared before the window is destroyed, so a call that comes back in here meanwhile finds
    // null and cannot delete the list twice.
    list = nullptr;
    gone->DestroyWindow();
    delete gone;
}

// --- items and selection ---------------------------------------------------------------------

void KvComboBoxListController::GetSelection(KvStringArray& out)
{
    // When out is selection itself, RemoveAll would empty the source before the copy.
    if (&out == &selection)
        return;
    out.RemoveAll();
    for (int i = 0; i < selection.GetCount(); ++i)
        out.Add(selection[i]);
}

void KvComboBoxListController::GetItemTexts(KvStringArray& texts)
{
    texts.RemoveAll();
    for (int i = 0; i < choices.GetCount(); ++i)
        texts.Add(choices[i]->text);
}

// Entry i belongs to the same choice as entry i of GetItemTexts, since both walk choices in order
// and skip nothing.
void KvComboBoxListController::GetItemValues(KvStringArray& values)
{
    values.RemoveAll();
    for (int i = 0; i < choices.GetCount(); ++i)
        values.Add(choices[i]->value);
}

// A null newSelection or null texts leaves that part unchanged, and values count only together
// with texts. Passing selection itself skips the copy, which would empty it first, but still
// refreshes the text of the combo box.
bool KvComboBoxListController::SetSelection(const KvStringArray* newSelection, const KvStringArray* texts,
                                            const KvStringArray* values)
{
    if (newSelection && newSelection != &selection)
    {
        selection.RemoveAll();
        for (int i = 0; i < newSelection->GetCount(); ++i)
            selection.Add((*newSelection)[i]);
    }
    if (texts)
    {
        // Read before the choices go: the lists may be the caller's copies of them.
        KvOwnedPtrArray<KvComboBoxListChoice, false> made;
        for (int i = 0; i < texts->GetCount(); ++i)
        {
            KvComboBoxListChoice* choice = new KvComboBoxListChoice;
            choice->text = (*texts)[i];
            // Fewer values than texts: the rest have none.
            if (values && i < values->GetCount())
                choice->value = (*values)[i];
            made.Add(choice);
        }
        choices.RemoveAll();
        // Detaching the first entry each time keeps the order and ends the loop once made is
        // empty.
        while (made.GetCount())
            choices.Add(made.Detach(0));
    }
    if (newSelection && combo)
        combo->UpdateTextFromSelection();
    return true;
}

bool KvComboBoxListController::AddItem(const KvString& text, const KvString& value)
{
    KvComboBoxListChoice* choice = new KvComboBoxListChoice;
    choice->text = text;
    choice->value = value;
    choices.Add(choice);
    return true;
}

// An index out of range is ignored. Only the choice goes: its text stays in selection if it was
// selected.
void KvComboBoxListController::RemoveChoice(int index)
{
    if (index >= 0 && index < choices.GetCount())
        choices.RemoveAt(index);
}

// --- sizes -----------------------------------------------------------------------------------

int KvComboBoxListController::GetScrollbarWidth()
{
    IKvSkinning* skin = GetSkinning(false);
    IKvSkinningItem* item = skin ? skin->GetItem(L"Scrollbar", L"VerticalBackground", true) : nullptr;
    if (item && item->IsLoaded())
        return item->GetScaledSize().cx;
    return ScrollbarDefault;
}

// The larger of the width asked for in characters and the widest choice: 10 characters of average
// width 7 give 70, but a choice 95 wide makes it 95. Choices are measured in the default font
// because the list shows them in it.
int KvComboBoxListController::GetContentWidth()
{
    int width = 0;
    if (combo)
        if (IKvFont* font = combo->GetFont())
            width = combo->widthInCharacters * font->GetAverageCharWidth();
    IKvFontManager* fonts = GetFontManager();
    IKvFont* font = fonts ? fonts->GetDefaultFont() : nullptr;
    if (fonts)
        for (int i = 0; i < choices.GetCount(); ++i)
            width = std::max(width, int(fonts->MeasureText(choices[i]->text.GetString(), font, 0, INT_MAX).cx));
    return width;
}

KvSize KvComboBoxListController::GetComboFieldSize()
{
    if (!GetSkinning(false) || !combo)
        return KvSize(0, 0);
    const KvRect padding = GetEditTextPadding();
    // The width holds the text padding only, and GetIdealSize adds the content to it. The
    // qualified call takes the height from the edit control without virtual dispatch.
    return KvSize(padding.left + padding.right, combo->KvEditCtrl::GetIdealSize(nullptr).cy);
}

KvSize KvComboBoxListController::GetIdealSize(const KvSizeRequest* request)
{
    const KvSize field = GetComboFieldSize();
    // Flag 2 asks for the height alone, so the choices are not measured and the width is -1.
    if (request && (request->flags & 2))
        return KvSize(-1, field.cy);
    return KvSize(field.cx + std::max(GetContentWidth(), int(field.cx)), field.cy);
}

KvSize KvComboBoxListController::GetChildSize()
{
    const int comboWidth = combo ? GetWindowRectOf(KvWndPtr(combo)).Width() : 0;
    // The check boxes of a multiple-choice list stand before the texts.
    const int checkBoxes =
        multipleChoice ? KvReportCtrlLayout::kBoxSize + KvReportCtrlLayout::kCheckBoxMargin : 0;
    const int wanted = GetContentWidth() + checkBoxes + GetScrollbarWidth() + WidthExtra;
    // The popup may outgrow the combo box only up to WidthFactor times its width. Without a combo
    // box that cap is 0, and so is the width.
    const int width = std::max(0, std::min(WidthFactor * comboWidth, wanted));
    const int height = list ? std::min(int(list->GetIdealSize(nullptr).cy), int(MaxPopupHeight)) : 0;
    return KvSize(width, height);
}

bool KvComboBoxListController::OnMouseWheel(int delta)
{
    if (!list)
        return false;
    // The low 16 bits hold a signed step: 0xFF88 becomes -120, where a plain mask would give
    // 65416.
    return list->OnMouseWheel(int16_t(uint32_t(delta) & 0xFFFF), nullptr) != 0;
}

// --- the popup's hooks -----------------------------------------------------------------------

KvWndPtr KvComboBoxListController::CreateChildWindow(const KvWndPtr& parent)
{
    KvComboBoxList* made = new KvComboBoxList(this);
    DestroyOwnedWindow();
    list = made;
    list->Create(parent, 0, 0, 0, 0);
    list->MarkChanged(KvReportChangeFlags::ContentChanged);
    list->Prepare(multipleChoice);
    IKvFontManager* fonts = GetFontManager();
    list->SetReportFont(fonts ? fonts->GetDefaultFont() : nullptr, false);
    if (multipleChoice)
    {
        const bool first = combo && combo->selectedValuesFirst;
        // Selected texts go on top in selection order, even those that are no choice, and the loop
        // below skips them to avoid a second row. Choices A, B, C, D with selection C, X give the
        // rows C, X, A, B, D.
        if (first)
            for (int i = 0; i < selection.GetCount(); ++i)
                list->SetCheck(list->AppendItem(selection[i]), KvReportCheckState::Checked);
        for (int i = 0; i < choices.GetCount(); ++i)
        {
            const KvString& text = choices[i]->text;
            const bool selected = selection.Contains(text.GetString(), false);
            if (selected && first)
                continue;
            KvReportCtrlItem* item = list->AppendItem(text);
            if (selected)
                list->SetCheck(item, KvReportCheckState::Checked);
        }
    }
    else
    {
        // One row at most is selected: with choices A, B, B and selection B, the first B is taken.
        bool marked = false;
        for (int i = 0; i < choices.GetCount(); ++i)
        {
            const KvString& text = choices[i]->text;
            KvReportCtrlItem* item = list->AppendItem(text);
            if (!marked && selection.Contains(text.GetString(), false))
            {
                list->SelectItem(item, false, 1, true, 1);
                marked = true;
            }
        }
    }
    return KvWndPtr(list);
}

void KvComboBoxListController::OnChildShown()
{
    if (!list)
        return;
    const int index = list->GetSelectedIndex(false);
    if (index >= 0)
        list->EnsureVisible(index);
}

void KvComboBoxListController::CommitChild()
{
    if (!list)
        return;
    const int count = list->GetItemCount();
    if (multipleChoice)
    {
        // The selection is rebuilt from the checked rows in row order, so no checked row means an
        // empty selection, and a selected text that got no row drops out.
        selection.RemoveAll();
        for (int i = 0; i < count; ++i)
            if (list->GetItemCheckState(i) != 0)
                selection.Add(list->GetItemTextByIndex(i, 0));
        return;
    }
    const int index = list->GetSelectedIndex(true);
    // With no row selected the earlier selection stands.
    if (index < 0)
        return;
    const KvString text = list->GetItemTextByIndex(index, 0);
    selection.RemoveAll();
    selection.Add(text);
}

void KvComboBoxListController::DestroyChildWindow()
{
    DestroyOwnedWindow();
}
