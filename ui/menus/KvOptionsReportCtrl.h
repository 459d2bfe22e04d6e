// A settings page drawn as a tree: every row is one option (a check box, a
// set of radio choices, a drop-down choice, a text or number field, a check
// box with text, a folder, a command, a command list, a multiple choice or a
// static line), grouped under bold label rows made from the option's path.
// Options are added by path and type text and keep their values as text.
// A click, Return or Space edits the value the way the row's kind asks
// (toggle, popup menu, in-place editor, folder chooser); the row texts and
// images are rebuilt from the values, and links between options hide or
// disable rows by other options' values. The parent window hears of every
// change through KvWndEvents::OnOptionsNotify (code, option path).
//
//   KvTypedWndPtr<KvOptionsReportCtrl> page = composite->AddOptionsReportCtrl();
//   page->SetOptionsStore(&store);
//   page->AddSettingOption(L"Output\\Format", 12, L"FLAC|WAV|AIFF", -1, true);
//   page->AddCheckBox(L"Output\\Tag files", true, -1);
//   page->FinishSetup(KvStringArray(), KvStringArray(), true);
//   ...
//   page->SaveValues();
//
// Values with a setting id are read from and written to the options store
// the owner hands over; a masked value is written through the store's
// protected form and never shown. UI thread only.
#pragma once

#include "core/KvArray.h"
#include "core/KvMap.h"
#include "core/KvRect.h"
#include "core/KvString.h"
#include "core/KvStringArray.h"
#include "runtime/KvDateSpan.h"
#include "ui/menus/KvMenuManager.h"
#include "ui/window/KvControlFactory.h"

#include <unordered_set>
#include "ui/report/KvReportCtrlEx.h"
#include "ui/report/KvTreeReportCtrlItem.h"

class IKvImage;
class IKvMessageBoxHelper;

// Where options with a setting id keep their values; the owner supplies it.
class IKvOptionsStore
{
public:
    virtual ~IKvOptionsStore() {}
    // password: the passphrase a protected value was written with (null or
    // empty for a plain value).
    virtual KvString ReadString(int settingId, int index, const wchar_t* defaultText, const wchar_t* password) = 0;
    virtual int ReadInt(int settingId, int index) = 0;
    // A password that is not empty asks for the value to be stored protected.
    virtual bool WriteString(int settingId, const wchar_t* text, int index, const wchar_t* password) = 0;
    virtual bool WriteInt(int settingId, int value, int index) = 0;
};

// An option row: 110 % of the row height.
class KvOptionsReportCtrlItem : public KvTreeReportCtrlItem
{
public:
    explicit KvOptionsReportCtrlItem(KvReportCtrlData* data) : KvTreeReportCtrlItem(data) {}
    int GetHeight() override;
};

// A label row of a path component: 120 % high, semi-bold, 4 px after its
// children.
class KvOptionsLabelReportCtrlItem : public KvTreeReportCtrlItem
{
public:
    enum
    {
        FontWeight = 600,
        SpaceAfterChildren = 4,
    };
    explicit KvOptionsLabelReportCtrlItem(KvReportCtrlData* data) : KvTreeReportCtrlItem(data) {}
    int GetHeight() override;
    bool AdjustFont(KvReportCtrlLayout* control, KvFontDescriptor& font) override;
    int GetSpaceAfterChildren() override { return SpaceAfterChildren; }
};

class KvOptionsReportCtrl : public KvReportCtrlEx, public IKvMenuCallback
{
public:
    KV_DECLARE_WND_CLASS(KvOptionsReportCtrl, KvReportCtrlEx)

    // Row kinds, kept in the low byte of a row's item data; a radio choice
    // keeps its index in the second byte (index x 256 + KindRadioChoice).
    enum Kind
    {
        KindLabel = 1,
        KindCheck = 2,
        KindRadioChoice = 3,
        KindChoiceList = 4,
        KindCommand = 5,
        KindDropDown = 6,
        KindEdit = 7,
        KindCheckEdit = 8,
        KindCommandList = 9,
        KindMultiselect = 10,
        KindFolder = 11,
        KindStatic = 13,
        KindCustomMenu = 14,
    };
    // The codes of KvWndEvents::OnOptionsNotify.
    enum Notification
    {
        NotifyCommand = 1,       // a COMMAND or CUSTOM MENU row was clicked (commandRect is set)
        NotifyEdited = 3,        // an in-place edit was stored
        NotifyChanged = 4,       // a click, a menu or the folder chooser changed a value
        NotifyListCommand = 5,   // a command of a COMMAND LIST was chosen (path + separator + command)
        NotifyCreateEditor = 6,  // an editor is about to be made; suppliedEditor may be set
    };
    // Row images: cells of the "OptionsTree" icon set.
    enum Image
    {
        ImageUnchecked = 2,
        ImageChecked = 3,
        ImageRadioOff = 4,
        ImageRadioOn = 5,
        ImageCommand = 6,
        ImageMenu = 7,
        ImageEdit = 8,
        ImageStatic = 9,
    };
    enum
    {
        MenuFirstId = 1000,
        MenuReopenGuardMs = 300,  // a click this soon after a menu closed is the one that closed it
        MaskedLength = 8,
        LabelChange = 0x1000,
    };

    // Texts of the type and label language.
    static const wchar_t* const kCommand;          // "COMMAND"
    static const wchar_t* const kCommandList;      // "COMMAND LIST"
    static const wchar_t* const kMultiselect;      // "MULTISELECT"
    static const wchar_t* const kEdit;             // "EDIT"
    static const wchar_t* const kCheckEdit;        // "CHECK EDIT"
    static const wchar_t* const kFolder;           // "FILESYSTEM PATH"
    static const wchar_t* const kStatic;           // "STATIC"
    static const wchar_t* const kCustomMenu;       // "CUSTOM MENU"
    static const wchar_t* const kValueWithNoLabel; // "$$$value_with_no_label$$$"

    class CLink
    {
    public:
        KvString target;  // the path of another option
        int kind = 0;     // 1 shown when equal, 2 shown when different, 3 enabled when equal, 4 enabled when different
        KvString value;
    };

    class COption
    {
    public:
        KvString label;      // the row text as it stands; empty: built from the path and value
        KvString value;
        int settingId = -1;  // -1: not stored
        KvString type;       // kind and choices
        int minimum = 0;     // range of a number field; both 0: none
        int maximum = 0;
        int password = 0;    // the text field's value is masked
        KvOwnedPtrArray<CLink> links;
    };

    // Tree style, no automatic collapsing, leaf rows not indented, editing
    // in place only when the control opens the editor.
    KvOptionsReportCtrl();
    ~KvOptionsReportCtrl() override;

    // The maker of KV_CONTROL_OPTIONS_REPORT.
    static KvControlWnd* Make(KvCompositeWnd* parent, const KvControlSpec& spec);

    // --- IKvMenuCallback and the added hooks (the order is the class's contract) -------
    void OnMenuOpening(KvMenuInfoEx* info) override;
    // During a multiple-choice menu: flips the entry and its value in the
    // selection; 1 (the menu stays open).
    int OnItemCommand(KvMenuItem* item) override;
    // A label row while makingLabels is set, else an option row.
    KvReportCtrlItem* CreateItem(KvReportCtrlItem* parent) override;
    // RefreshRows; true.
    bool OnItemExpanded(KvReportCtrlItem* item, bool expand) override;
    // The row leaves the row map.
    void OnItemDeleted(KvReportCtrlItem* item) override;

    bool HandleKey(int key, bool isChar) override;
    bool OnItemClick(KvReportCtrlItem* item, const KvPoint& point) override;
    // editValue.
    KvString GetEditText(KvReportCtrlItem* item, int column) override;
    CUniversalEditCtrl* CreateEditor(const KvReportItemArray& items, int column) override;
    bool SetEditText(const KvReportItemArray& items, int column, const KvString& text) override;

    // --- adding options (path: components joined by the separator) ----------------------
    void AddOption(const KvString& path, COption* option, int image, bool dropDown);
    void AddOptionText(const KvString& path, const KvString& value, const KvString& type, int image, bool dropDown);
    void AddOptionInt(const KvString& path, int value, const KvString& type, int image, bool dropDown);
    void AddCheckBox(const KvString& path, bool checked, int image);
    void AddStatic(const KvString& path, int image);
    void AddCommand(const KvString& path, int image);
    void AddCustomMenu(const KvString& path, int image);
    // commands joined by "|".
    void AddCommandList(const KvString& path, const KvString& commands, int image);
    void AddMultiselect(const KvString& path, const KvStringArray& selected, const KvStringArray& values, int image);
    void AddEdit(const KvString& path, const KvString& text, int image);
    void AddEditInt(const KvString& path, int number, int image, int minimum, int maximum);
    void AddPassword(const KvString& path, const KvString& text, int image);
    void AddCheckEdit(const KvString& path, bool checked, const KvString& text, int image);
    // The label is "component: folder" with withLabel, else the folder.
    void AddFolder(const KvString& path, const KvString& folder, bool withLabel, int image);
    // The value is the store's number of the setting.
    void AddSettingOption(const KvString& path, int settingId, const KvString& type, int image, bool dropDown);
    // The store's two tokens (check state, text); checked when it has none.
    void AddCheckEditSetting(const KvString& path, int settingId, bool checked, int image);

    // --- reading and changing options (trailing separators ignored) -----------------------
    COption* FindOption(const KvString& path);
    bool HasOption(const KvString& path);
    KvString GetOptionLabel(const KvString& path);
    // With asChoice the value is an index into the choices and the choice
    // is given (empty out of range).
    KvString GetOptionText(const KvString& path, bool asChoice);
    int GetOptionInt(const KvString& path);
    int GetOptionIntInRange(const KvString& path, int minimum, int maximum, int defaultValue);
    bool GetCheckEditValue(const KvString& path, bool* checked, KvString* text);
    void SetOptionText(const KvString& path, const KvString& value, bool refresh);
    void SetOptionInt(const KvString& path, int number, bool refresh);
    void SetOptionLabel(const KvString& path, const KvString& label, bool refresh);
    void SetOptionType(const KvString& path, const KvString& type, bool refresh);
    // The option becomes a drop-down choice.
    void SetOptionChoices(const KvString& path, const KvString& choices, bool refresh);
    void SetOptionRange(const KvString& path, int minimum, int maximum);
    void SetOptionPassword(const KvString& path, bool on);
    void EnableOption(const KvString& path, bool enable);
    // The option's first row in tree order.
    KvReportCtrlItem* FindRow(const KvString& path);
    KvString GetOptionPath(KvReportCtrlItem* row);
    void RemoveOptionRows(const KvString& path);
    // Only when both options exist.
    void AddLink(const KvString& path, const KvString& target, int kind, const KvString& value);
    void SetPathSeparator(const KvString& separator);
    const KvString& GetPathSeparator() const { return pathSeparator; }
    void SetOptionsStore(IKvOptionsStore* optionsStore) { store = optionsStore; }
    // An owned image becomes the strip; another is copied.
    void SetImages(IKvImage* image, bool owned);
    // The helper whose folder chooser the folder rows open; null: the tool
    // library's.
    void SetMessageBoxHelper(IKvMessageBoxHelper* helper) { folderHelper = helper; }

    // --- the whole page -----------------------------------------------------------------
    // The texts, images and link states of every row from the values.
    void RefreshRows();
    // Shows only rows holding every word of the text (with their ancestors
    // expanded and their subtrees); all rows for an empty text. Whether a
    // row matched.
    bool Filter(const KvString& text);
    void FinishSetup(const KvStringArray& expandPrefixes, const KvStringArray& collapsePaths, bool expandAll);
    // Every option with a setting id into the store.
    void SaveValues();
    void Reset(bool save);

    // A number field's text held to its range; other text becomes the
    // current number. Unchanged for an option without a range.
    KvString ValidateNumber(const KvString& path, const KvString& text);

    // --- the row texts (as RefreshRows stores them) ---------------------------------------
    static int KindOf(const KvReportCtrlItem* row) { return row ? int(row->GetItemData() & 0xFF) : 0; }
    static int ChoiceIndexOf(const KvReportCtrlItem* row) { return row ? int((row->GetItemData() >> 8) & 0xFFFFFF) : 0; }
    // The kind the type text makes (dropDown for a choice list).
    static int KindFromType(const KvString& type, bool dropDown);
    // The choices of the option's type.
    static void GetChoices(const COption& option, KvStringArray& choices);
    // The two tokens of a CHECK EDIT value.
    static KvString MakeCheckEditValue(bool checked, const KvString& text);
    static void ReadCheckEditValue(const KvString& value, bool* checked, KvString* text);

    const KvRect& GetCommandRect() const { return commandRect; }
    int GetOptionCount() const { return options.GetCount(); }

    // --- fields, in declaration order -------------------------------------------------------
    KvStringToOwnedPtrMap<KvString, false, COption> options;
    KvMap<KvReportCtrlItem*, KvReportCtrlItem*, KvString, const KvString&> rowPaths;
    int reservedA = 0;
    IKvOptionsStore* store = nullptr;  // not owned
    int lastMenuClosed = 0;
    KvString editValue;
    int reservedB = -1;
    KvString pathSeparator{L"\\"};
    bool makingLabels = false;
    CUniversalEditCtrl* suppliedEditor = nullptr;  // handed over during notification 6
    KvStringArray* menuSelection = nullptr;        // while a multiple-choice menu runs
    KvRect commandRect;

private:
    // The path without trailing separators.
    KvString CleanPath(const KvString& path) const;
    KvString LastComponent(const KvString& path) const;
    // The row text and image by the kind table (image -2: left as it is).
    void ComputeRow(KvReportCtrlItem* row, COption* option, KvString& text, int& image);
    // Whether the row's links keep it shown and enabled.
    void EvaluateLinks(COption* option, bool* shown, bool* enabled);
    // The parent's OnOptionsNotify; false when this control went away.
    bool NotifyParent(int code, const KvString& path);
    // The click's action by kind (the control may be gone afterwards).
    void ActivateRow(KvReportCtrlItem* row, const KvPoint& point);
    void RunChoiceMenu(KvReportCtrlItem* row, const KvString& path, int kind);
    void RunFolderChooser(const KvString& path);
    // Every row of the option, in tree order.
    void GetOptionRows(const KvString& path, KvReportItemArray& rows);
    // The row's text rectangle on the screen.
    KvRect TextRectOnScreen(KvReportCtrlItem* row);

    // Rows the current filter hides; the rows' rebuilding keeps them hidden.
    std::unordered_set<KvReportCtrlItem*> m_filteredOut;
    KvTimer m_menuClosedClock;
    bool m_menuClosedOnce = false;
    IKvMessageBoxHelper* folderHelper = nullptr;  // not owned
};
