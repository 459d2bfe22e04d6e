/*
 * Keeps a tree of option rows in step with a map of options keyed by path. The adding calls build
 * an option and hand it to AddOption, which makes the missing label rows and the option's own rows
 * and notes each row's path in rowPaths; a row finds its option through that path. Values are held
 * as text, and RefreshRows works out captions, images and visibility from them. Clicks and Return
 * or Space reach OnItemClick, which passes live options to ActivateRow; results go to the parent
 * window through NotifyParent. Notices, menus and the folder chooser run outside code that may
 * delete the control, hence the delete probes.
 */
#include "ui/menus/KvOptionsReportCtrl.h"

#include "app/CTranslationHelper.h"
#include "app/ITranslationHelper.h"
#include "core/CStringHelper.h"
#include "settings/KvSettingsDefaults.h"
#include "system/IKvImage.h"
#include "system/KvFileSystem.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvFontDescriptor.h"
#include "ui/menus/KvMenuWnd.h"
#include "ui/menus/KvMessageBoxHelper.h"
#include "ui/skin/KvSmallIconHelper.h"
#include "ui/window/KvCompositeWnd.h"
#include "ui/window/KvControlFactory.h"
#include "ui/window/KvWndDeleteProbe.h"

#include <cmath>

// These markers stand in an option's type and choose its row kind. KindFromType compares them
// whole, except the command list and multiselect ones, which it takes as prefixes because "|" and
// the elements follow them.
const wchar_t* const KvOptionsReportCtrl::kCommand = L"COMMAND";
const wchar_t* const KvOptionsReportCtrl::kCommandList = L"COMMAND LIST";
const wchar_t* const KvOptionsReportCtrl::kMultiselect = L"MULTISELECT";
const wchar_t* const KvOptionsReportCtrl::kEdit = L"EDIT";
const wchar_t* const KvOptionsReportCtrl::kCheckEdit = L"CHECK EDIT";
const wchar_t* const KvOptionsReportCtrl::kFolder = L"FILESYSTEM PATH";
const wchar_t* const KvOptionsReportCtrl::kStatic = L"STATIC";
const wchar_t* const KvOptionsReportCtrl::kCustomMenu = L"CUSTOM MENU";
// Used as a label, not as a type: a drop-down whose label equals this text shows its choice alone,
// without the path component in front.
const wchar_t* const KvOptionsReportCtrl::kValueWithNoLabel = L"$$$value_with_no_label$$$";

namespace {

// Height x percent / 100, rounded half away from zero.
int ScalePercent(int height, int percent)
{
    // Working in double keeps the fraction until the rounding: a height of 17 at 110 percent is
    // 18.7 and gives 19, where integer division would give 18.
    return int(std::lround(double(height) * percent / 100.0));
}

// Eight black circles: a masked value never shows its length.
KvString MaskedText()
{
    // The value isn't passed in, so an empty one is masked by the same run of circles as a long
    // one.
    KvString text;
    for (int i = 0; i < KvOptionsReportCtrl::MaskedLength; ++i)
        text += wchar_t(0x25CF);
    return text;
}

void SetRowFlag(KvReportCtrlItem* row, uint32_t flag, bool on)
{
    // ModifyFlags takes the bits to clear first and the bits to set second, so the flag goes into
    // exactly one of the two.
    row->ModifyFlags(on ? 0 : flag, on ? flag : 0);
}

KvString IntText(int value)
{
    KvString text;
    text.SetInt(value);
    return text;
}

// The menu shows a choice as it stands: "&" is no mnemonic there.
KvString MenuText(const KvString& choice)
{
    KvString text = choice;
    // "Black & White" becomes "Black && White" for the caption alone; RunChoiceMenu gives the
    // untouched choice to the item as its value, and that is what gets stored.
    text.Replace(L"&", L"&&");
    return text;
}

}  // namespace

// --- rows -------------------------------------------------------------------------------

int KvOptionsReportCtrlItem::GetHeight()
{
    return ScalePercent(KvTreeReportCtrlItem::GetHeight(), 110);
}

// Label rows get 20 percent over the base height against 10 percent for the other rows: a base of
// 20 gives 24 here and 22 there.
int KvOptionsLabelReportCtrlItem::GetHeight()
{
    return ScalePercent(KvTreeReportCtrlItem::GetHeight(), 120);
}

bool KvOptionsLabelReportCtrlItem::AdjustFont(KvReportCtrlLayout* control, KvFontDescriptor& font)
{
    // The base class adjusts the font first, so that it can't overwrite the weight set after it.
    // Its result is dropped because the weight is set in any case.
    KvTreeReportCtrlItem::AdjustFont(control, font);
    font.Weight = FontWeight;
    return true;
}

// --- construction ---------------------------------------------------------------------------

KvOptionsReportCtrl::KvOptionsReportCtrl()
{
    SetTreeStyle(true);
    SetAutoCollapse(false);
    SetIndentLeafItems(false);
    // Rows stay editable, but the report doesn't start editing on a click by itself: ActivateRow
    // decides by row kind and calls BeginEditItem, after it has put the text for the editor into
    // editValue.
    editable = true;
    clickToEdit = false;
    keyboardNavigation = false;
}

KvOptionsReportCtrl::~KvOptionsReportCtrl()
{
    // The rows go with the report; their notices find no paths left.
    rowPaths.RemoveAll();
    options.RemoveAll();
}

KvControlWnd* KvOptionsReportCtrl::Make(KvCompositeWnd* parent, const KvControlSpec& /*spec*/)
{
    KvOptionsReportCtrl* control = new KvOptionsReportCtrl();
    control->Create(KvWndPtr(parent), 0, 0, 0, 0);
    return control;
}

// --- hooks ------------------------------------------------------------------------------------

void KvOptionsReportCtrl::OnMenuOpening(KvMenuInfoEx* /*info*/) {}

// Does its work only while RunChoiceMenu has a multiple-choice menu open, when menuSelection
// points at that method's local array. A click flips the check mark and adds or removes the item's
// value. Added values go to the end, so with a and b selected, clicking a twice leaves b, a.
int KvOptionsReportCtrl::OnItemCommand(KvMenuItem* item)
{
    if (!menuSelection || !item)
        return 1;
    item->flags ^= KVMF_CHECKED;
    const int at = menuSelection->Find(item->value);
    if (at >= 0)
        menuSelection->RemoveAt(at);
    else
        menuSelection->Add(item->value);
    // The menu stays open after such a click, so it must be repainted to show the new check mark.
    if (item->menu && item->menu->GetWindow())
        item->menu->GetWindow()->InvalidateRect(false, nullptr, 0);
    return 1;
}

// The hook isn't told which class of row is wanted, so AddOption raises makingLabels just around
// the InsertItem call for a label and drops it right after. Left on, it would turn the following
// option rows into label rows.
KvReportCtrlItem* KvOptionsReportCtrl::CreateItem(KvReportCtrlItem* /*parent*/)
{
    if (makingLabels)
        return new KvOptionsLabelReportCtrlItem(this);
    return new KvOptionsReportCtrlItem(this);
}

// The refresh consults m_filteredOut, so opening a node while a filter is active doesn't bring
// back the rows that the filter hides.
bool KvOptionsReportCtrl::OnItemExpanded(KvReportCtrlItem* /*item*/, bool /*expand*/)
{
    RefreshRows();
    return true;
}

// Both containers are keyed by the row's address. The entries must go with the row, or a later row
// allocated at the same address would inherit its path or its filtered state.
void KvOptionsReportCtrl::OnItemDeleted(KvReportCtrlItem* item)
{
    rowPaths.RemoveKey(item);
    m_filteredOut.erase(item);
    KvReportCtrlEx::OnItemDeleted(item);
}

// --- paths --------------------------------------------------------------------------------------

KvString KvOptionsReportCtrl::CleanPath(const KvString& path) const
{
    // Only trailing backslashes are removed, whatever pathSeparator holds: "Video\\" gives
    // "Video". A path made of nothing but backslashes comes out empty, which AddOption refuses.
    KvString clean = path;
    while (clean.EndsWith(L"\\"))
        clean.DeleteFromEnd(1);
    return clean;
}

KvString KvOptionsReportCtrl::LastComponent(const KvString& path) const
{
    KvStringArray parts;
    parts.Split(path, pathSeparator);
    return parts.GetCount() ? parts[parts.GetCount() - 1] : KvString();
}

void KvOptionsReportCtrl::SetPathSeparator(const KvString& separator)
{
    // Option keys are joined with this text and captions are cut out of paths by it, so set it
    // before adding options; paths already stored are not rewritten. An empty separator is ignored
    // and the current one stays.
    if (!separator.IsEmpty())
        pathSeparator = separator;
}

// --- adding options ---------------------------------------------------------------------------

int KvOptionsReportCtrl::KindFromType(const KvString& type, bool dropDown)
{
    // An empty type means a check box. A type that matches no marker is itself the list of
    // choices: "Low|High" becomes a drop-down or, with dropDown false, a heading with two radio
    // rows.
    if (type.IsEmpty())
        return KindCheck;
    if (type == kCommand)
        return KindCommand;
    if (type == kEdit)
        return KindEdit;
    if (type == kCheckEdit)
        return KindCheckEdit;
    if (type == kFolder)
        return KindFolder;
    if (type == kStatic)
        return KindStatic;
    if (type == kCustomMenu)
        return KindCustomMenu;
    // A prefix test, since the commands follow the marker, as in "COMMAND LIST|Open|Close". The
    // exact comparison with kCommand above doesn't catch such a type.
    if (type.StartsWith(kCommandList))
        return KindCommandList;
    if (type.StartsWith(kMultiselect))
        return KindMultiselect;
    return dropDown ? KindDropDown : KindChoiceList;
}

void KvOptionsReportCtrl::GetChoices(const COption& option, KvStringArray& choices)
{
    // The position in this array is what drop-down and radio options store as their value, so
    // reordering the choices changes what a stored number means. "MULTISELECT|a|b" and "a|b" both
    // give a and b; an empty type gives none.
    choices.RemoveAll();
    if (option.type.IsEmpty())
        return;
    choices.Split(option.type, L"|");
    // A list type keeps its marker when it was set after the option was added.
    if (choices.GetCount() && (choices[0] == kCommandList || choices[0] == kMultiselect))
        choices.RemoveAt(0);
}

// Takes the option over from the caller: it is deleted here when the path is empty and otherwise
// ends up in the options map. Callers must not delete it afterwards.
void KvOptionsReportCtrl::AddOption(const KvString& rawPath, COption* option, int image, bool dropDown)
{
    const KvString path = CleanPath(rawPath);
    if (!option || path.IsEmpty())
    {
        delete option;
        return;
    }
    KvStringArray parts;
    parts.Split(path, pathSeparator);

    KvReportCtrlItem* parent = nullptr;
    KvString prefix;
    for (int i = 0; i + 1 < parts.GetCount(); ++i)
    {
        // prefix grows by one component a turn, so with a backslash as separator "A\B\C" visits
        // "A" and then "A\B". The last component is left out because it becomes the option's own
        // row.
        prefix += parts[i];
        // An existing row with this text under the same parent is reused, which is how options
        // with a common prefix gather below one label.
        KvReportCtrlItem* label = FindItemByText(parts[i], parent, true, false);
        if (!label)
        {
            makingLabels = true;
            label = InsertItem(parent, KvReportCtrlData::InsertLast, parts[i], -1, KindLabel);
            makingLabels = false;
            if (label)
            {
                ExpandItem(label, 1, false);
                rowPaths.SetAt(label, prefix);
                // A label gets an empty option so that RefreshRows treats it like other rows
                // instead of skipping it. An option already stored under the prefix is left alone,
                // so its value isn't lost.
                if (!options.Lookup(prefix))
                    options.SetAt(prefix, new COption());
            }
        }
        // If the label couldn't be made, the next level hangs from the last parent that exists.
        if (label)
            parent = label;
        prefix += pathSeparator;
    }

    const KvString last = parts[parts.GetCount() - 1];
    int kind = KindFromType(option->type, dropDown);
    // The kind has been read from the marker by now and lives on in the row's data, so the type
    // keeps just the elements: "MULTISELECT|a|b" becomes "a|b". A bare marker leaves an empty
    // type, which means no choices.
    if (kind == KindCommandList || kind == KindMultiselect)
    {
        KvStringArray elements;
        elements.Split(option->type, L"|");
        elements.RemoveAt(0);
        option->type = elements.Join(L"|");
    }
    // An option added again replaces the old one's rows (a label row of
    // the same path keeps its children).
    KvReportItemArray oldRows;
    GetOptionRows(path, oldRows);
    // Going backwards deletes radio rows before the row they hang from, and IsItemValid skips a
    // row that has already gone with another one.
    for (int i = oldRows.GetCount() - 1; i >= 0; --i)
    {
        KvReportCtrlItem* old = oldRows[i];
        if (KindOf(old) != KindLabel && IsItemValid(old))
            DeleteItem(old);
    }
    KvReportCtrlItem* row = InsertItem(parent, KvReportCtrlData::InsertLast, last, image, kind);
    if (row)
    {
        rowPaths.SetAt(row, path);
        if (kind == KindChoiceList)
        {
            KvStringArray choices;
            GetChoices(*option, choices);
            for (int i = 0; i < choices.GetCount(); ++i)
            {
                // The row's data holds the choice's index above the low byte and the kind in it:
                // the third choice carries 512 plus KindRadioChoice. ComputeRow and ActivateRow
                // get the index back through ChoiceIndexOf.
                KvReportCtrlItem* choice =
                    InsertItem(row, KvReportCtrlData::InsertLast, choices[i], ImageRadioOff, i * 256 + KindRadioChoice);
                // Radio rows share the path of their heading, so a click on one leads to the same
                // option, and GetOptionRows returns them together with it.
                if (choice)
                    rowPaths.SetAt(choice, path);
            }
            ExpandItem(row, 1, false);
        }
    }
    // Stored even when no row could be inserted, so the value can still be read and saved by its
    // path.
    options.SetAt(path, option);
}

void KvOptionsReportCtrl::AddOptionText(const KvString& path, const KvString& value, const KvString& type, int image,
                                        bool dropDown)
{
    COption* option = new COption();
    option->value = value;
    option->type = type;
    AddOption(path, option, image, dropDown);
}

void KvOptionsReportCtrl::AddOptionInt(const KvString& path, int value, const KvString& type, int image, bool dropDown)
{
    AddOptionText(path, IntText(value), type, image, dropDown);
}

void KvOptionsReportCtrl::AddCheckBox(const KvString& path, bool checked, int image)
{
    // The empty type is what makes KindFromType choose a check box.
    AddOptionText(path, checked ? L"1" : L"0", KvString(), image, false);
}

void KvOptionsReportCtrl::AddStatic(const KvString& path, int image)
{
    AddOptionText(path, KvString(), kStatic, image, false);
}

void KvOptionsReportCtrl::AddCommand(const KvString& path, int image)
{
    // ComputeRow shows a command's value as its caption. The value starts as the last path
    // component, and SetOptionText can then change the caption while the path in the notices stays
    // the same.
    AddOptionText(path, LastComponent(CleanPath(path)), kCommand, image, false);
}

void KvOptionsReportCtrl::AddCustomMenu(const KvString& path, int image)
{
    AddOptionText(path, LastComponent(CleanPath(path)), kCustomMenu, image, false);
}

void KvOptionsReportCtrl::AddCommandList(const KvString& path, const KvString& commands, int image)
{
    KvString type = kCommandList;
    type += L"|";
    type += commands;
    AddOptionText(path, LastComponent(CleanPath(path)), type, image, false);
}

void KvOptionsReportCtrl::AddMultiselect(const KvString& path, const KvStringArray& selected,
                                         const KvStringArray& values, int image)
{
    KvString type = kMultiselect;
    // Without values the marker stands alone, and AddOption turns it into an empty type, so the
    // menu gets no items.
    if (values.GetCount())
    {
        type += L"|";
        type += values.Join(L"|");
    }
    // The value is the selected texts joined by "|", not indices as in a drop-down, so a text must
    // not contain "|" itself.
    AddOptionText(path, selected.Join(L"|"), type, image, false);
}

void KvOptionsReportCtrl::AddEdit(const KvString& path, const KvString& text, int image)
{
    AddOptionText(path, text, kEdit, image, false);
}

void KvOptionsReportCtrl::AddEditInt(const KvString& path, int number, int image, int minimum, int maximum)
{
    COption* option = new COption();
    option->value = IntText(number);
    option->type = kEdit;
    // A minimum and maximum of 0 together mean no limit to ValidateNumber, so a range of exactly 0
    // to 0 can't be expressed.
    option->minimum = minimum;
    option->maximum = maximum;
    AddOption(path, option, image, false);
}

void KvOptionsReportCtrl::AddPassword(const KvString& path, const KvString& text, int image)
{
    COption* option = new COption();
    option->value = text;
    option->type = kEdit;
    // The flag has three effects: ComputeRow masks the caption, CreateEditor passes it on to the
    // editor it makes, and SaveValues writes the value with a passphrase.
    option->password = 1;
    AddOption(path, option, image, false);
}

// Packs both parts into the one text an option can hold, the state first and the edit text second,
// each as a token. ReadCheckEditValue and AddCheckEditSetting read them in that order, so the
// three must change together.
KvString KvOptionsReportCtrl::MakeCheckEditValue(bool checked, const KvString& text)
{
    KvString value;
    KvString::AppendTokenInt(value, checked ? 1 : 0);
    KvString::AppendToken(value, text);
    return value;
}

void KvOptionsReportCtrl::ReadCheckEditValue(const KvString& value, bool* checked, KvString* text)
{
    // position carries the second read on from where the first one stopped, so the two reads can't
    // be swapped. Either output pointer may be null when the caller wants just one part.
    int position = 0;
    const int state = KvString::ReadTokenInt(value, &position, 0);
    KvString rest;
    KvString::ReadToken(value, &position, rest, L"");
    if (checked)
        *checked = state != 0;
    if (text)
        *text = rest;
}

void KvOptionsReportCtrl::AddCheckEdit(const KvString& path, bool checked, const KvString& text, int image)
{
    AddOptionText(path, MakeCheckEditValue(checked, text), kCheckEdit, image, false);
}

void KvOptionsReportCtrl::AddFolder(const KvString& path, const KvString& folder, bool withLabel, int image)
{
    COption* option = new COption();
    option->value = folder;
    option->type = kFolder;
    // The label is shown in place of the value and includes the folder itself, as in "Downloads:
    // /music/", or the folder alone without withLabel. RunFolderChooser relies on this when it
    // swaps the old folder for the new one inside the label.
    if (withLabel)
    {
        option->label = LastComponent(CleanPath(path));
        option->label += L": ";
    }
    option->label += folder;
    AddOption(path, option, image, false);
}

void KvOptionsReportCtrl::AddSettingOption(const KvString& path, int settingId, const KvString& type, int image,
                                           bool dropDown)
{
    COption* option = new COption();
    // Without a store the option starts at 0. Keeping settingId on the option is what makes
    // SaveValues write it back later.
    option->value = IntText(store ? store->ReadInt(settingId, 0) : 0);
    option->type = type;
    option->settingId = settingId;
    AddOption(path, option, image, dropDown);
}

void KvOptionsReportCtrl::AddCheckEditSetting(const KvString& path, int settingId, bool checked, int image)
{
    const KvString stored = store ? store->ReadString(settingId, 0, L"", nullptr) : KvString();
    int position = 0;
    KvString first, text;
    // The checked argument is just a default: once the store yields a first token, that token
    // decides the state and the next one gives the text.
    if (KvString::ReadToken(stored, &position, first, L""))
    {
        checked = first.ToInt() != 0;
        KvString::ReadToken(stored, &position, text, L"");
    }
    COption* option = new COption();
    option->value = MakeCheckEditValue(checked, text);
    option->type = kCheckEdit;
    option->settingId = settingId;
    AddOption(path, option, image, false);
}

// --- reading and changing --------------------------------------------------------------------

KvOptionsReportCtrl::COption* KvOptionsReportCtrl::FindOption(const KvString& path)
{
    // Cleaning here lets callers pass a path with trailing backslashes. Code that looks in options
    // directly must use a path that is already clean, such as one taken from rowPaths.
    return options.Lookup(CleanPath(path));
}

bool KvOptionsReportCtrl::HasOption(const KvString& path)
{
    return FindOption(path) != nullptr;
}

KvString KvOptionsReportCtrl::GetOptionLabel(const KvString& path)
{
    COption* option = FindOption(path);
    return option ? option->label : KvString();
}

KvString KvOptionsReportCtrl::GetOptionText(const KvString& path, bool asChoice)
{
    COption* option = FindOption(path);
    if (!option)
        return KvString();
    if (!asChoice)
        return option->value;
    // Reads the value as an index into the choices: with type "Low|High" a value of "1" returns
    // "High". An index outside the list returns an empty text.
    KvStringArray choices;
    GetChoices(*option, choices);
    const int index = option->value.ToInt();
    return index >= 0 && index < choices.GetCount() ? choices[index] : KvString();
}

int KvOptionsReportCtrl::GetOptionInt(const KvString& path)
{
    COption* option = FindOption(path);
    return option ? option->value.ToInt() : 0;
}

int KvOptionsReportCtrl::GetOptionIntInRange(const KvString& path, int minimum, int maximum, int defaultValue)
{
    // A missing option reads as 0, so the default is returned for it only when 0 lies outside the
    // range.
    const int value = GetOptionInt(path);
    return value >= minimum && value <= maximum ? value : defaultValue;
}

bool KvOptionsReportCtrl::GetCheckEditValue(const KvString& path, bool* checked, KvString* text)
{
    COption* option = FindOption(path);
    if (!option)
    {
        // The outputs are reset even on failure, so a caller that ignores the result doesn't read
        // leftovers.
        if (checked)
            *checked = false;
        if (text)
            text->Empty();
        return false;
    }
    ReadCheckEditValue(option->value, checked, text);
    return true;
}

// Doesn't notify the parent; code acting on user input calls NotifyParent itself afterwards. With
// refresh false the rows keep their old look until the next RefreshRows, so several changes can
// share one pass over the tree.
void KvOptionsReportCtrl::SetOptionText(const KvString& path, const KvString& value, bool refresh)
{
    if (COption* option = FindOption(path))
    {
        option->value = value;
        if (refresh)
            RefreshRows();
    }
}

void KvOptionsReportCtrl::SetOptionInt(const KvString& path, int number, bool refresh)
{
    SetOptionText(path, IntText(number), refresh);
}

void KvOptionsReportCtrl::SetOptionLabel(const KvString& path, const KvString& label, bool refresh)
{
    if (COption* option = FindOption(path))
    {
        option->label = label;
        if (refresh)
            RefreshRows();
    }
}

// Changes the text of the type but not the row's kind, which sits in the item data.
// SetOptionChoices is the call that turns a row into a drop-down.
void KvOptionsReportCtrl::SetOptionType(const KvString& path, const KvString& type, bool refresh)
{
    if (COption* option = FindOption(path))
    {
        option->type = type;
        if (refresh)
            RefreshRows();
    }
}

void KvOptionsReportCtrl::SetOptionChoices(const KvString& path, const KvString& choices, bool refresh)
{
    COption* option = FindOption(path);
    if (!option)
        return;
    option->type = choices;
    // FindRow returns the heading of a choice list, not one of its radio rows. Its old kind must
    // be tested before SetItemData overwrites it, and both steps must come before the refresh,
    // since ComputeRow goes by the kind.
    if (KvReportCtrlItem* row = FindRow(path))
    {
        // Radio children of a former choice list go: the row is a drop-down now.
        if (KindOf(row) == KindChoiceList)
            DeleteChildren(row);
        SetItemData(row, KindDropDown);
    }
    if (refresh)
        RefreshRows();
}

void KvOptionsReportCtrl::SetOptionRange(const KvString& path, int minimum, int maximum)
{
    // The present value isn't checked against the new range; the limits apply when ValidateNumber
    // sees an edited text.
    if (COption* option = FindOption(path))
    {
        option->minimum = minimum;
        option->maximum = maximum;
    }
}

void KvOptionsReportCtrl::SetOptionPassword(const KvString& path, bool on)
{
    if (COption* option = FindOption(path))
        option->password = on ? 1 : 0;
}

void KvOptionsReportCtrl::EnableOption(const KvString& path, bool enable)
{
    KvReportItemArray rows;
    GetOptionRows(path, rows);
    for (int i = 0; i < rows.GetCount(); ++i)
        SetRowFlag(rows[i], KvReportItemFlags::Disabled, !enable);
    if (rows.GetCount())
        MarkChanged(KvReportChangeFlags::ContentChanged);
}

// Collects the rows in tree order, so a heading comes before its radio rows. FindRow depends on
// this by taking the first row, and the deleting loops by starting from the end. The comparison
// ignores case.
void KvOptionsReportCtrl::GetOptionRows(const KvString& path, KvReportItemArray& rows)
{
    rows.RemoveAll();
    const KvString clean = CleanPath(path);
    for (KvReportCtrlItem* row = GetNextItem(nullptr, true, true, 0); row; row = GetNextItem(row, true, true, 0))
    {
        const KvString* rowPath = rowPaths.Find(row);
        if (rowPath && rowPath->CompareNoCase(clean) == 0)
            rows.Add(row);
    }
}

KvReportCtrlItem* KvOptionsReportCtrl::FindRow(const KvString& path)
{
    KvReportItemArray rows;
    GetOptionRows(path, rows);
    return rows.GetCount() ? rows[0] : nullptr;
}

KvString KvOptionsReportCtrl::GetOptionPath(KvReportCtrlItem* row)
{
    const KvString* path = rowPaths.Find(row);
    return path ? *path : KvString();
}

// Removes the rows only: the option stays in the map, so its value can still be read, changed and
// saved.
void KvOptionsReportCtrl::RemoveOptionRows(const KvString& path)
{
    KvReportItemArray rows;
    GetOptionRows(path, rows);
    // From the end: choice rows go before (or with) their option row.
    for (int i = rows.GetCount() - 1; i >= 0; --i)
    {
        KvReportCtrlItem* row = rows[i];
        if (IsItemValid(row))
            DeleteItem(row);
    }
}

void KvOptionsReportCtrl::AddLink(const KvString& path, const KvString& target, int kind, const KvString& value)
{
    // Both options must exist already, so add the target before linking to it; otherwise nothing
    // is linked.
    COption* option = FindOption(path);
    if (!option || !FindOption(target))
        return;
    CLink* link = new CLink();
    // Stored clean because EvaluateLinks looks the target up directly. The link shows its effect
    // at the next RefreshRows.
    link->target = CleanPath(target);
    link->kind = kind;
    link->value = value;
    option->links.Add(link);
}

void KvOptionsReportCtrl::SetImages(IKvImage* image, bool owned)
{
    // An owned image is handed to the report as it is. One that stays with the caller is copied
    // first, so the caller may change or free its own afterwards.
    if (!image || owned)
    {
        SetImage(image);
        return;
    }
    // If the image isn't ready or the copy can't be made, the report keeps the images it has.
    IKvImage* copy = image->IsReady() ? CreateImage() : nullptr;
    if (copy && copy->Create(image->GetWidth(), image->GetHeight(), nullptr, 0, nullptr, true))
    {
        // Copy mode writes the source pixels over the new image as they are, without mixing them
        // with what is there. Blending is switched on again afterwards for drawing the rows.
        copy->SetDrawMode(KV_IMAGE_DRAW_COPY);
        image->CopyTo(copy, 0, 0, nullptr);
        copy->SetDrawMode(KV_IMAGE_DRAW_BLEND);
        SetImage(copy);
        return;
    }
    delete copy;
}

// --- rebuilding rows ---------------------------------------------------------------------------

void KvOptionsReportCtrl::ComputeRow(KvReportCtrlItem* row, COption* option, KvString& text, int& image)
{
    // The starting values mean "leave alone": RefreshRows keeps the present caption when the text
    // is empty and the present image when it is -2. Check boxes, choice headings and static rows
    // without a label keep their inserted caption this way.
    text.Empty();
    image = -2;
    const KvString path = GetOptionPath(row);
    const KvString component = LastComponent(path);
    const int kind = KindOf(row);
    KvStringArray choices;
    switch (kind)
    {
    case KindLabel:
        text = component;
        break;
    case KindCheck:
        image = option->value.ToInt() != 0 ? ImageChecked : ImageUnchecked;
        break;
    case KindRadioChoice:
    {
        GetChoices(*option, choices);
        const int index = ChoiceIndexOf(row);
        if (index < choices.GetCount())
            text = choices[index];
        // The rows of one list compare the same value with their own index, so a value of "1"
        // lights the second row and turns the others off.
        image = option->value.ToInt() == index ? ImageRadioOn : ImageRadioOff;
        break;
    }
    case KindChoiceList:
        break;
    case KindCommand:
    case KindCustomMenu:
        text = option->value;
        image = kind == KindCommand ? ImageCommand : ImageMenu;
        break;
    case KindDropDown:
    {
        GetChoices(*option, choices);
        const int index = option->value.ToInt();
        KvString choice = index >= 0 && index < choices.GetCount() ? choices[index] : KvString();
        // Changes the caption only: with a backslash as separator, a choice "Fast\Low" is shown as
        // "Fast - Low", while the type keeps the original text.
        choice.Replace(pathSeparator, L" - ");
        if (option->label == kValueWithNoLabel)
            text = choice;
        else
        {
            text = component;
            text += L": ";
            text += choice;
        }
        image = ImageMenu;
        break;
    }
    case KindEdit:
    {
        const KvString shown = option->password ? MaskedText() : option->value;
        text = component;
        // The component can say where the value goes: "Wait %s seconds" with 5 reads "Wait 5
        // seconds", while plain "Wait" reads "Wait: 5".
        if (text.Find(L"%s") >= 0)
            text.Replace(L"%s", shown);
        else
        {
            text += L": ";
            text += shown;
        }
        image = ImageEdit;
        break;
    }
    case KindCheckEdit:
    {
        bool checked = false;
        KvString value;
        ReadCheckEditValue(option->value, &checked, &value);
        text.Format(component, value);
        image = checked ? ImageChecked : ImageUnchecked;
        break;
    }
    case KindCommandList:
        text = option->value;
        image = ImageMenu;
        break;
    case KindMultiselect:
    {
        KvStringArray selected;
        // An empty value means that nothing is selected, so there is nothing to split. "a|b" is
        // shown as "a; b" after the component.
        if (!option->value.IsEmpty())
            selected.Split(option->value, L"|");
        text = component;
        text += L": ";
        text += selected.Join(L"; ");
        image = ImageMenu;
        break;
    }
    case KindFolder:
        text = option->value;
        image = ImageCommand;
        break;
    case KindStatic:
        image = ImageStatic;
        break;
    default:
        break;
    }
    // A label stands as it is, except over a multiple choice; a label row's
    // (empty) option never replaces its component.
    if (!option->label.IsEmpty() && kind != KindMultiselect && kind != KindRadioChoice &&
        !(kind == KindDropDown && option->label == kValueWithNoLabel))
        text = option->label;
    if (text.IsEmpty())
        text = option->label;
}

// A row is shown or enabled only if all its links of that sort agree, because each result is
// combined with the ones before it. Kinds 1 and 2 show the row when the target equals or differs
// from the link's value; 3 and 4 enable it in the same way. For example, a kind 1 link with value
// "1" to a check box hides the row while the box is off.
void KvOptionsReportCtrl::EvaluateLinks(COption* option, bool* shown, bool* enabled)
{
    *shown = true;
    *enabled = true;
    for (int i = 0; i < option->links.GetCount(); ++i)
    {
        const CLink* link = option->links[i];
        const COption* target = options.Lookup(link->target);
        // A target that no longer exists counts as an empty value. The comparison is between
        // texts, so "1" and "01" differ.
        const KvString current = target ? target->value : KvString();
        const bool equal = current == link->value;
        switch (link->kind)
        {
        case 1:
            *shown = *shown && equal;
            break;
        case 2:
            *shown = *shown && !equal;
            break;
        case 3:
            *enabled = *enabled && equal;
            break;
        case 4:
            *enabled = *enabled && !equal;
            break;
        default:
            break;
        }
    }
}

void KvOptionsReportCtrl::RefreshRows()
{
    // Without a window nothing is computed, so rows added earlier get their look from a later
    // call, such as the one that ends FinishSetup.
    if (!IsWindow())
        return;
    MarkChanged(LabelChange);
    bool hiddenChanged = false;
    for (KvReportCtrlItem* row = GetNextItem(nullptr, true, true, 0); row; row = GetNextItem(row, true, true, 0))
    {
        const KvString* path = rowPaths.Find(row);
        COption* option = path ? options.Lookup(*path) : nullptr;
        if (!option)
        {
            if (row->GetImage() != -1)
                SetItemImage(row, -1);
            continue;
        }
        KvString text;
        int image = -2;
        ComputeRow(row, option, text, image);
        bool shown = true, enabled = true;
        EvaluateLinks(option, &shown, &enabled);
        // A row the filter hides stays hidden.
        if (m_filteredOut.count(row))
            shown = false;
        // The flags are remembered before the update so that the exclusive or below shows whether
        // this pass flipped Hidden. Such a flip is also reported as an expansion change; otherwise
        // a content change is enough.
        const uint32_t before = row->GetFlags();
        SetRowFlag(row, KvReportItemFlags::Hidden, !shown);
        SetRowFlag(row, KvReportItemFlags::Disabled, !enabled);
        if ((before ^ row->GetFlags()) & KvReportItemFlags::Hidden)
            hiddenChanged = true;
        // Text and image are written only when they differ, so an unchanged row isn't touched.
        if (!text.IsEmpty() && GetItemTextString(row, 0) != text)
            SetItemTextString(row, 0, text);
        if (image != -2 && image != row->GetImage())
            SetItemImage(row, image);
    }
    MarkChanged(hiddenChanged ? KvReportChangeFlags::ExpansionChanged | KvReportChangeFlags::ContentChanged
                              : KvReportChangeFlags::ContentChanged);
    InvalidateRect(false, nullptr, 0);
}

// --- whole page ------------------------------------------------------------------------------------

bool KvOptionsReportCtrl::Filter(const KvString& text)
{
    const bool filtering = !text.IsEmpty();
    // Works in two passes: the first hides each row and notes it in m_filteredOut, the second
    // takes the matches and their relatives out again. The set must stay up to date with the
    // flags, as RefreshRows goes by it to keep rows hidden. An empty text clears the filter and
    // counts as a match.
    m_filteredOut.clear();
    for (KvReportCtrlItem* row = GetNextItem(nullptr, true, true, 0); row; row = GetNextItem(row, true, true, 0))
    {
        SetRowFlag(row, KvReportItemFlags::Hidden, filtering);
        if (filtering)
            m_filteredOut.insert(row);
    }
    bool matched = !filtering;
    if (filtering)
    {
        CStringHelper* helper = Helper();
        // Without a helper the whole text is searched as one piece, ignoring case.
        auto contains = [&](const wchar_t* candidate) {
            return helper ? helper->ContainsAllWords(candidate, text) : KvString(candidate).FindTextNoCase(text) >= 0;
        };
        auto show = [&](KvReportCtrlItem* row) {
            row->ModifyFlags(KvReportItemFlags::Hidden, 0);
            m_filteredOut.erase(row);
        };
        for (KvReportCtrlItem* row = GetNextItem(nullptr, true, true, 0); row; row = GetNextItem(row, true, true, 0))
        {
            bool match = contains(GetItemTextString(row, 0));
            if (!match)
            {
                const KvString* path = rowPaths.Find(row);
                const COption* option = path ? options.Lookup(*path) : nullptr;
                // An option row also matches by its choices, so a drop-down is found by an entry
                // that isn't selected. Radio rows are left out because their own text is their
                // choice; testing the full list would make one hit match every sibling.
                if (option && KindOf(row) != KindRadioChoice && KindOf(row) != KindLabel)
                {
                    KvStringArray choices;
                    GetChoices(*option, choices);
                    for (int i = 0; i < choices.GetCount() && !match; ++i)
                        match = contains(choices[i]);
                }
            }
            if (!match)
                continue;
            matched = true;
            // The flag itself: expanding through the data would rebuild the
            // rows, which shows every row again.
            for (KvReportCtrlItem* up = row; up && !IsRoot(up); up = up->GetParent())
            {
                show(up);
                if (up->GetChildCount() > 0)
                    up->ModifyFlags(0, KvReportItemFlags::Expanded);
            }
            // In tree order a row's descendants follow it directly, so the loop can stop at the
            // first row that isn't one. Showing them lets a match on a label bring up its whole
            // content.
            for (KvReportCtrlItem* below = GetNextItem(row, true, true, 0); below && IsChildOf(below, row, true);
                 below = GetNextItem(below, true, true, 0))
                show(below);
        }
    }
    // The loops above wrote the flags straight onto the rows, so the report has to be told of both
    // changes before the layout is computed.
    MarkChanged(KvReportChangeFlags::ExpansionChanged | KvReportChangeFlags::ContentChanged);
    KvReportCtrlLayout::RecalcLayout(true);
    SetScrollPosition(0, 0);
    if (IsWindow())
    {
        KvControlWnd::RecalcLayout(false);
        InvalidateRect(false, nullptr, 0);
    }
    return matched;
}

void KvOptionsReportCtrl::FinishSetup(const KvStringArray& expandPrefixes, const KvStringArray& collapsePaths,
                                      bool expandAll)
{
    MarkChanged(LabelChange);
    if (IsWindow())
    {
        if (CTranslationHelper* helper = GetTranslationHelper(false))
            static_cast<ITranslationHelper*>(helper)->MarkWindow(uint32_t(GetHandle()));
    }
    // The order sets the priority: everything is expanded first, then rows matching a prefix, and
    // collapsePaths comes last, so it wins over both.
    if (expandAll)
        ExpandAll(1);
    for (KvReportCtrlItem* row = GetNextItem(nullptr, true, true, 0); row; row = GetNextItem(row, true, true, 0))
    {
        const KvString* path = rowPaths.Find(row);
        if (!path)
            continue;
        for (int i = 0; i < expandPrefixes.GetCount(); ++i)
        {
            // A plain prefix of the text, so "Video" opens "Video\Codec" and "VideoOld" alike. An
            // empty prefix is skipped, as it would match each row.
            if (!expandPrefixes[i].IsEmpty() && path->StartsWith(expandPrefixes[i], true))
            {
                ExpandItem(row, 1, false);
                break;
            }
        }
        // collapsePaths entries end with the separator: "Video\" closes the row "Video" and leaves
        // "Video\Codec" as it is.
        KvString withSeparator = *path;
        withSeparator += pathSeparator;
        for (int i = 0; i < collapsePaths.GetCount(); ++i)
        {
            if (withSeparator.CompareNoCase(collapsePaths[i]) == 0)
            {
                ExpandItem(row, 0, false);
                break;
            }
        }
    }
    KvSize cell;
    if (IKvImage* icons = LoadIconSet(KV_ICON_SET_OPTIONS_TREE, &cell))
    {
        // An image list: the rows draw its cells by index.
        if (cell.cx > 0 && cell.cy > 0)
            icons->SetCellGrid(cell.cx, cell.cy, L"", L"", L"");
        // Passed as owned, so the loaded set is used directly instead of being copied.
        SetImages(icons, true);
    }
    RefreshRows();
}

void KvOptionsReportCtrl::SaveValues()
{
    if (!store)
        return;
    for (KvPosition p = options.GetStartPosition(); p; p = options.GetNextPosition(p))
    {
        const COption* option = options.GetValueAt(p);
        // A settingId of -1 marks an option that isn't tied to a setting; the control doesn't
        // store it.
        if (!option || option->settingId == -1)
            continue;
        // The value's form decides how the others are stored: "High" is written as a string and
        // "42" as a number, while an empty value is written as the number it converts to.
        if (option->password)
        {
            // A masked value is stored protected, whatever it looks like.
            const KvString passphrase = KvGetPassphrase(KvPassphraseOptionsPassword);
            store->WriteString(option->settingId, option->value, 0, passphrase);
        }
        else if (!option->value.IsEmpty() && !CStringHelper::IsNumber(option->value))
            store->WriteString(option->settingId, option->value, 0, L"");
        else
            store->WriteInt(option->settingId, option->value.ToInt(), 0);
    }
}

void KvOptionsReportCtrl::Reset(bool save)
{
    // Saving has to come first, since it reads the options cleared below. The paths go before the
    // rows, so the deletion notices find nothing left to remove.
    if (save)
        SaveValues();
    options.RemoveAll();
    rowPaths.RemoveAll();
    m_filteredOut.clear();
    DeleteAllItems();
}

KvString KvOptionsReportCtrl::ValidateNumber(const KvString& path, const KvString& text)
{
    COption* option = FindOption(path);
    // With a range of 1 to 10, "25" becomes "10" and "0" becomes "1", while "abc" gives the number
    // stored before. With no range set, the text passes through unchanged, number or not.
    if (!option || (option->minimum == 0 && option->maximum == 0))
        return text;
    if (!CStringHelper::IsNumber(text))
        return IntText(option->value.ToInt());
    int value = text.ToInt();
    if (value < option->minimum)
        value = option->minimum;
    if (value > option->maximum)
        value = option->maximum;
    return IntText(value);
}

// --- input ------------------------------------------------------------------------------------------

bool KvOptionsReportCtrl::NotifyParent(int code, const KvString& path)
{
    // The parent may delete this control while handling the notice. False then tells the caller to
    // leave without touching a member. As path is a reference, callers should pass a local copy,
    // not the entry in rowPaths.
    KvWndDeleteProbe probe(this);
    KvWndPtr parent = GetParent();
    if (parent.IsValid())
        parent->OnOptionsNotify(code, path);
    return !probe.IsDeleted();
}

bool KvOptionsReportCtrl::HandleKey(int key, bool isChar)
{
    // While an editor is open both keys go to the base class, so typing a space doesn't activate
    // the row.
    if ((key == KV_VK_RETURN || key == KV_VK_SPACE) && !editor.IsValid())
    {
        // The key press acts; its character is only consumed.
        if (!isChar)
        {
            // The point stands for "no mouse position": on a visible check-edit row it lies
            // outside the box, so the key starts editing instead of toggling.
            if (KvReportCtrlItem* row = GetSelectedItem(false))
                OnItemClick(row, KvPoint(-1, -1));
        }
        return true;
    }
    return KvReportCtrlEx::HandleKey(key, isChar);
}

bool KvOptionsReportCtrl::OnItemClick(KvReportCtrlItem* item, const KvPoint& point)
{
    const KvString* path = item ? rowPaths.Find(item) : nullptr;
    COption* option = path ? options.Lookup(*path) : nullptr;
    // Rows without an option and disabled rows get the report's normal click handling and never
    // reach ActivateRow from here.
    if (!option || item->HasFlag(KvReportItemFlags::Disabled))
        return KvReportCtrlEx::OnItemClick(item, point);
    // A click made while an editor is open just takes the focus back to the report; the clicked
    // row isn't activated.
    if (editor.IsValid())
    {
        SetFocus();
        return true;
    }
    const int kind = KindOf(item);
    switch (kind)
    {
    case KindCheck:
    case KindRadioChoice:
    case KindCommand:
    case KindCustomMenu:
    case KindEdit:
    case KindCheckEdit:
    case KindFolder:
    case KindDropDown:
    case KindCommandList:
    case KindMultiselect:
        ActivateRow(item, point);
        return true;
    default:
        return KvReportCtrlEx::OnItemClick(item, point);
    }
}

KvRect KvOptionsReportCtrl::TextRectOnScreen(KvReportCtrlItem* row)
{
    KvRect text;
    // Gives an empty rectangle when the row's rectangles can't be had. Screen coordinates are
    // needed because the menu is placed by them, and commandRect offers the same to the parent.
    if (!row->GetRects(this, nullptr, nullptr, nullptr, &text, nullptr, nullptr))
        return KvRect();
    ClientToScreen(&text);
    return text;
}

void KvOptionsReportCtrl::ActivateRow(KvReportCtrlItem* row, const KvPoint& point)
{
    // A copy, since the notices below may remove the row and its rowPaths entry. For the same
    // reason the option pointer isn't used after a notice.
    const KvString path = GetOptionPath(row);
    COption* option = options.Lookup(path);
    if (!option)
        return;
    const int kind = KindOf(row);
    switch (kind)
    {
    case KindCheck:
        // The value changes before the notice, so a parent that reads the option in its handler
        // gets the new state. A value other than 0 counts as on and becomes 0.
        SetOptionInt(path, option->value.ToInt() != 0 ? 0 : 1, true);
        NotifyParent(NotifyChanged, path);
        break;
    case KindRadioChoice:
    {
        const int index = ChoiceIndexOf(row);
        // The empty test lets the first choice be stored when nothing was chosen yet, although its
        // index 0 may equal what an empty value converts to. The notice is sent even if the same
        // choice is clicked again.
        if (option->value.ToInt() != index || option->value.IsEmpty())
            SetOptionInt(path, index, true);
        NotifyParent(NotifyChanged, path);
        break;
    }
    case KindCommand:
    case KindCustomMenu:
        // Filled before the notice, so the handler can place its own window or menu beside the
        // row.
        commandRect = TextRectOnScreen(row);
        NotifyParent(NotifyCommand, path);
        break;
    case KindEdit:
        // Must be set before editing begins, because CreateEditor gets its text through
        // GetEditText, which returns editValue. The caption wouldn't do: it carries the component
        // and may be masked.
        editValue = option->value;
        BeginEditItem(row, -1, false);
        break;
    case KindCheckEdit:
    {
        bool checked = false;
        KvString text;
        ReadCheckEditValue(option->value, &checked, &text);
        KvRect image, check;
        row->GetRects(this, nullptr, nullptr, &image, nullptr, nullptr, &check);
        // The row's image is its check box unless the report draws its own.
        const KvRect box = check.IsEmpty() ? image : check;
        // A click on the box flips the state and keeps the text; elsewhere on the row it edits the
        // text part alone, without the state token.
        if (!box.IsEmpty() && box.Contains(point))
        {
            SetOptionText(path, MakeCheckEditValue(!checked, text), true);
            NotifyParent(NotifyChanged, path);
        }
        else
        {
            editValue = text;
            BeginEditItem(row, -1, false);
        }
        break;
    }
    case KindFolder:
        RunFolderChooser(path);
        break;
    case KindDropDown:
    case KindCommandList:
    case KindMultiselect:
        RunChoiceMenu(row, path, kind);
        break;
    default:
        break;
    }
}

void KvOptionsReportCtrl::RunChoiceMenu(KvReportCtrlItem* row, const KvString& path, int kind)
{
    // A click on the row while its menu is open may first close the menu and then arrive here.
    // Within the guard time it is ignored, so the menu doesn't open again at once. The clock means
    // nothing until a first menu has closed, hence the extra flag.
    if (m_menuClosedOnce && m_menuClosedClock.GetElapsed() <= MenuReopenGuardMs)
        return;
    COption* option = options.Lookup(path);
    if (!option)
        return;
    KvStringArray choices;
    GetChoices(*option, choices);
    KvStringArray selected;
    if (kind == KindMultiselect && !option->value.IsEmpty())
        selected.Split(option->value, L"|");
    const int chosen = option->value.ToInt();

    KvMenuManager manager;
    KvMenu* menu = manager.Init(KvWndPtr(this), this);
    manager.SetFont(nullptr);
    for (int i = 0; i < choices.GetCount(); ++i)
    {
        uint32_t flags = 0;
        if (kind == KindMultiselect)
            flags = KVMF_STAY_OPEN | (selected.Contains(choices[i]) ? uint32_t(KVMF_CHECKED) : 0u);
        else if (kind == KindDropDown && i == chosen)
            flags = KVMF_CHECKED;
        // The id is the choice's position plus MenuFirstId, which is subtracted again after the
        // menu: MenuFirstId + 2 is the third choice.
        menu->AppendItem(MenuFirstId + i, MenuText(choices[i]), flags, 0, choices[i]);
    }
    const KvRect at = TextRectOnScreen(row);
    // Lets OnItemCommand change the local selection while the menu runs; the option itself is
    // untouched until the menu closes without being cancelled.
    if (kind == KindMultiselect)
        menuSelection = &selected;

    KvWndDeleteProbe probe(this);
    bool cancelled = false;
    const KvMenuInfoEx choice = manager.TrackPopup(at.left, at.top, at.right, at.bottom, &cancelled);
    // This check must come before the members below are written, since the menu can outlive the
    // control.
    if (probe.IsDeleted())
        return;
    m_menuClosedClock.Start();
    m_menuClosedOnce = true;
    lastMenuClosed = int(int64_t(m_menuClosedClock.GetStartTime()));
    // Cleared before the other returns, because it points at a local array that ends with this
    // method.
    menuSelection = nullptr;
    if (cancelled)
        return;
    // The option may have gone while the menu ran.
    if (!options.Lookup(path))
        return;
    const int index = choice.id - MenuFirstId;
    switch (kind)
    {
    case KindMultiselect:
        SetOptionText(path, selected.Join(L"|"), true);
        NotifyParent(NotifyChanged, path);
        break;
    case KindDropDown:
        if (index >= 0 && index < MenuFirstId && index < choices.GetCount())
        {
            SetOptionInt(path, index, true);
            NotifyParent(NotifyChanged, path);
        }
        break;
    case KindCommandList:
        if (index >= 0 && index < choices.GetCount())
        {
            // A command list stores no choice. The parent gets the chosen text as one more path
            // component, so "Open" in "Tools" arrives as "Tools\Open" when the separator is a
            // backslash.
            KvString command = path;
            command += pathSeparator;
            command += choices[index];
            NotifyParent(NotifyListCommand, command);
        }
        break;
    default:
        break;
    }
}

void KvOptionsReportCtrl::RunFolderChooser(const KvString& path)
{
    COption* option = options.Lookup(path);
    if (!option)
        return;
    // A helper set on this control takes precedence over the shared one.
    IKvMessageBoxHelper* helper = folderHelper;
    if (!helper)
        helper = GetMessageBoxHelper(true);
    if (!helper)
        return;
    KvWndPtr native = GetNativeWindow(true);
    const KvString title = Translate(L"Select folder");
    KvWndDeleteProbe probe(this);
    wchar_t* answer = helper->BrowseForFolder(native.IsValid() ? native->GetHandle() : 0, title, option->value, true);
    KvString folder = KvString::ConstructFromHolder(answer);
    // Freed before the probe is looked at, so the early return doesn't leak the answer.
    SysFreeString(answer);
    if (probe.IsDeleted())
        return;
    // Looked up again, as the option may have been replaced or removed while the chooser was open.
    // An empty answer leaves everything as it was.
    option = options.Lookup(path);
    if (!option || folder.IsEmpty())
        return;
    // "/home/music" becomes "/home/music/". The ending is put right again after MakeValidFilename,
    // in case that call altered it.
    folder.EnsureSingleTrailingChar(L'/');
    folder = KvFileSystem::MakeValidFilename(folder, true, L'_', false, 0);
    folder.EnsureSingleTrailingChar(L'/');
    if (!folder.StartsWith(L"/") || !KvFileSystem::DirectoryExists(folder))
    {
        ShowMessageBox(Translate(L"Invalid directory."), Translate(L"Information"));
        return;
    }
    // The old folder is kept to find it inside the label, so "Downloads: /a/" turns into
    // "Downloads: /b/" and the part in front stays.
    const KvString old = option->value;
    option->value = folder;
    if (!old.IsEmpty())
        option->label.Replace(old, folder);
    RefreshRows();
}

// --- in-place editing ----------------------------------------------------------------------------

KvString KvOptionsReportCtrl::GetEditText(KvReportCtrlItem* /*item*/, int /*column*/)
{
    return editValue;
}

CUniversalEditCtrl* KvOptionsReportCtrl::CreateEditor(const KvReportItemArray& items, int column)
{
    if (items.GetCount() == 0)
        return nullptr;
    KvReportCtrlItem* row = items.GetAt(0);
    const KvString path = GetOptionPath(row);
    // The notice gives the parent a chance to set suppliedEditor. It is cleared before, so that an
    // editor left from an earlier row isn't taken, and again once picked up, so that it isn't used
    // twice.
    suppliedEditor = nullptr;
    KvWndDeleteProbe probe(this);
    NotifyParent(NotifyCreateEditor, path);
    if (probe.IsDeleted())
        return nullptr;
    CUniversalEditCtrl* made = suppliedEditor;
    suppliedEditor = nullptr;
    if (!made)
    {
        const COption* option = options.Lookup(path);
        made = new CUniversalEditCtrl(-1, -1, 0, true);
        // Made only when the parent supplied none. If the window can't be created, the object is
        // deleted here and null means no editing.
        if (!made->CreateEditor(KvWndPtr(this), false, nullptr, option && option->password))
        {
            delete made;
            return nullptr;
        }
    }
    // A supplied editor is filled here just like the default one, so the parent needn't set the
    // text.
    made->SetValueAndChoices(GetEditText(row, column), nullptr);
    return made;
}

bool KvOptionsReportCtrl::SetEditText(const KvReportItemArray& items, int /*column*/, const KvString& text)
{
    if (items.GetCount() == 0)
        return true;
    KvReportCtrlItem* row = items.GetAt(0);
    const KvString path = GetOptionPath(row);
    // The option may have gone while the editor was open; the text is then dropped and the edit
    // still counts as handled.
    if (!options.Lookup(path))
        return true;
    // Both setters skip their refresh because one follows for either kind. Finishing an edit on a
    // check-edit row also ticks its box, whatever state it had.
    const int kind = KindOf(row);
    if (kind == KindEdit)
        SetOptionText(path, ValidateNumber(path, text), false);
    else if (kind == KindCheckEdit)
        SetOptionText(path, MakeCheckEditValue(true, ValidateNumber(path, text)), false);
    RefreshRows();
    // Comes last because the parent may delete the control in its handler; no member is used after
    // it.
    NotifyParent(NotifyEdited, path);
    return true;
}
