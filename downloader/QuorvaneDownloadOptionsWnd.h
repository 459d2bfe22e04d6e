// The settings dialog of the download window: the download folder, how many
// tracks download at once and whether the folder opens when all are done.
// OK checks the folder (absolute, and made when missing) and saves the
// options; Cancel leaves them as they were.
#pragma once

#include "ui/menus/KvOkCancelPopupWnd.h"

class KvCheckbox;
class KvComboBox;
class KvFilenameWnd;
class KvStatic;
class QuorvaneDownloadOptions;

class QuorvaneDownloadOptionsWnd : public KvFixedSizeOkCancelPopupWnd
{
public:
    KV_DECLARE_WND_CLASS(QuorvaneDownloadOptionsWnd, KvFixedSizeOkCancelPopupWnd)

    enum
    {
        FixedWidth = 450,
        // The folder picker's folder mode.
        FilenameModeFolder = 3,
        // A combo box the user can type into.
        ComboStyleDropDown = 0
    };

    // The dialog over the record (not owned).
    explicit QuorvaneDownloadOptionsWnd(QuorvaneDownloadOptions* options);
    ~QuorvaneDownloadOptionsWnd() override;

    KvString GetTitle() override;
    int GetFixedWidth() override { return FixedWidth; }
    void BuildLayout(KvControlsWndFixedSizeLayout& layout) override;
    // The version label at the left, OK and Cancel at the right.
    void LayoutButtons(CLayoutHelper* band, const KvSize& buttonSize) override;
    void OnOK() override;

    // What OK does with the entries: refuses a folder that is not absolute
    // or cannot be made (with the message box, false), else stores the
    // entries and saves the options. A maximum that is not 1 to 7 keeps the
    // stored one.
    bool Apply(const KvString& folder, bool openWhenComplete, const KvString& maximumText);

    QuorvaneDownloadOptions& GetOptions() { return *m_options; }

    // The item texts of the maximum's combo box, "1" to "7".
    static KvString GetMaximumItemText(int index);
    // The item the stored maximum selects; -1 for none.
    static int GetMaximumItemIndex(int maximum);

    KvTypedWndPtr<KvFilenameWnd> folderPicker;
    KvTypedWndPtr<KvCheckbox> openFolderCheckbox;
    KvTypedWndPtr<KvComboBox> maximumCombo;
    KvTypedWndPtr<KvStatic> versionStatic;

private:
    QuorvaneDownloadOptions* m_options; // not owned
};
