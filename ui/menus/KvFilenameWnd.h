// The file-name picker: a text field (an edit field, or an editable combo
// box that offers earlier entries) with a "Browse" button at its right that
// opens the system chooser the mode asks for. In the folder modes the field
// suggests the subfolders of the folder typed so far, and the name read back
// ends in exactly one "/". The picker fires nothing of its own: its owner
// reads the name when it needs it.
//
//   mode  field       "Browse" opens                   read back        suggestions
//   0     edit        Save File at the current path    as typed         none
//   1     edit        Open File in its folder          as typed         none
//   2     combo box   as mode 1                        as typed         none
//   3     edit        Select Folder (may create)       one trailing /   subfolders
//   4     combo box   as mode 3                        one trailing /   subfolders
//   5     edit        (no button)                      one trailing /   subfolders
//   6     edit        nothing                          as typed         none
//
// Any other mode (-1 before Create) acts as 6, except that its ideal size
// has the button's width instead of mode 6's extra height. The combo box
// gets no items until SetHistory.
#pragma once

#include "core/KvStringArray.h"
#include "system/KvFilename.h"
#include "ui/edit/KvEditCtrl.h"
#include "ui/edit/KvEditSuggestion.h"
#include "ui/menus/KvComboBox.h"
#include "ui/window/KvControlWnd.h"

class KvButton;
class KvComboBox;
class KvFilenameComboBox;
class KvFilenameEdit;
struct KvControlSpec;

class KvFilenameWnd : public KvControlWnd
{
public:
    KV_DECLARE_WND_CLASS(KvFilenameWnd, KvControlWnd)

    enum
    {
        ModeSaveFile = 0,
        ModeOpenFile = 1,
        ModeOpenFileCombo = 2,
        ModeFolder = 3,
        ModeFolderCombo = 4,
        ModeFolderNoButton = 5,
        ModeNoChooser = 6,
        FieldWidthInCharacters = 64,
        NoChooserExtraHeight = 400,   // mode 6's ideal height above the field's
        ClickNotification = KV_NOTIFY_CLICK,
    };

    KvFilenameWnd();
    ~KvFilenameWnd() override;

    // The maker of KV_CONTROL_FILENAME: the style is the mode, the text the
    // starting name, and the filter the control record's filter.
    static KvControlWnd* Make(KvCompositeWnd* parent, const KvControlSpec& spec);

    // Stores the name, mode and filter, then creates the picker in the
    // parent, which builds the children of the mode.
    bool Create(const KvWndPtr& parent, const KvFilename& startName, int mode, const KvString& filter);
    using KvControlWnd::Create;

    // The field's text taken over first when the field is a window (the
    // folder modes with one trailing "/", an empty text staying empty).
    KvFilename GetFilename();
    // Stores the name; with updateField the field shows its path.
    void SetFilename(const KvFilename& name, bool updateField = true);
    // Kept; handed to the combo box as its items when there is one.
    void SetHistory(const KvStringArray& entries);
    // Opens the chooser of the mode; an empty answer (cancelled, or no
    // chooser could be shown) leaves the field and the name as they were.
    virtual void Browse();
    virtual void Reserved() {}
    // Appends the subfolders of the folder the text ends in, each with one
    // trailing "/", in the folder modes. True.
    bool GetFolderSuggestions(const KvString& text, KvStringArray& out);
    // The same for a copy of text and mode: reads nothing of a picker, so
    // it may run on any thread.
    static void ListFolderSuggestions(const KvString& text, int mode, KvStringArray& out);
    static bool IsFolderMode(int mode);

    // The combo box when it is a window, else the edit field.
    KvTypedWndPtr<KvEditCtrl> GetField();
    int GetMode() const { return mode; }
    const KvString& GetFilter() const { return filter; }
    const KvStringArray& GetHistory() const { return history; }
    KvTypedWndPtr<KvButton> GetBrowseButton() const { return browseButton; }

    void OnLayout(CLayoutHelper* layout) override;
    void OnInitialize() override;
    void EnableWindow(bool enable) override;
    // The path of GetFilename, without properties.
    KvString GetWindowText() override;
    // SetFilename with the text read as a file name (properties kept in the
    // name, the field shows only the path).
    void SetWindowText(const KvString& text) override;
    KvSize GetIdealSize(const KvSizeRequest* request) override;

protected:
    // --- fields, in declaration order ----------------------------------------------
    KvTypedWndPtr<KvButton> browseButton;
    KvTypedWndPtr<KvFilenameEdit> edit;
    KvTypedWndPtr<KvFilenameComboBox> comboBox;
    int mode = -1;
    KvFilename filename;
    KvStringArray history;
    KvString filter;
};

// The picker's edit field: its suggestions are the owner's folder
// suggestions, the value to complete the part after the last "/".
class KvFilenameEdit : public KvEditCtrl
{
public:
    KV_DECLARE_WND_CLASS(KvFilenameEdit, KvEditCtrl)

    explicit KvFilenameEdit(KvFilenameWnd* owner) : owner(owner) {}
    ~KvFilenameEdit() override;

    bool GetSuggestionCandidates(KvStringArray& candidates) override;
    KvString GetSuggestionSeparators() override { return KvString(L"/"); }
    // The popup searches the folder on its thread from a copy of the text.
    KvSuggestion* CreateSuggestion() override;

    KvFilenameWnd* owner;
};

// The picker's combo box (modes 2 and 4): the same suggestions as the edit
// field; its items are the picker's history.
class KvFilenameComboBox : public KvComboBox
{
public:
    KV_DECLARE_WND_CLASS(KvFilenameComboBox, KvComboBox)

    explicit KvFilenameComboBox(KvFilenameWnd* owner) : owner(owner) {}
    ~KvFilenameComboBox() override;

    bool GetSuggestionCandidates(KvStringArray& candidates) override;
    KvString GetSuggestionSeparators() override { return KvString(L"/"); }
    KvSuggestion* CreateSuggestion() override;

    KvFilenameWnd* owner;
};

// The search behind the folder fields' popup: the field's text and the
// picker's mode are copied on the UI thread as a search starts; the thread
// lists that folder from the copy and never reads the field.
class KvFolderSuggestionCategory : public KvEditSuggestionCategory
{
public:
    explicit KvFolderSuggestionCategory(KvEditSuggestion* owner) : KvEditSuggestionCategory(owner) {}
    ~KvFolderSuggestionCategory() override;

    bool PrepareSearch() override;
    bool Search() override;
    // The results hang on the folder as well as on the value after the last
    // "/", so neither the cache nor the narrowing shortcut may reuse them.
    bool UseCache() override { return false; }
    bool SkipNarrowedEmpty() override { return false; }

protected:
    KvString fieldText;
    int mode = -1;
};

class KvFolderSuggestion : public KvEditSuggestion
{
public:
    KvFolderSuggestion(KvEditCtrl* field, KvFilenameWnd* picker) : KvEditSuggestion(field), picker(picker) {}
    ~KvFolderSuggestion() override;

    void CreateCategories() override;
    KvFilenameWnd* GetPicker() const { return picker; }

private:
    KvFilenameWnd* picker;  // the field's owner, which outlives the driver
};
