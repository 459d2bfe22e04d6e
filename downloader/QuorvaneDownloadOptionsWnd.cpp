/*
 * Shows a record of download options in a dialog and writes it back when the user accepts.
 * BuildLayout makes the controls from the record, and LayoutButtons places the bottom row. OnOK
 * gathers the entries and hands them to Apply, which checks the folder before it changes or saves
 * anything. The record is borrowed, so it must outlive the dialog.
 */
#include "downloader/QuorvaneDownloadOptionsWnd.h"

#include "downloader/QuorvaneDownloadOptions.h"

#include "core/KvFormatArg.h"
#include "settings/CProductInfo.h"
#include "system/KvFileSystem.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvCheckbox.h"
#include "ui/controls/KvStatic.h"
#include "ui/menus/KvComboBox.h"
#include "ui/window/KvControlsWndLayouts.h"

QuorvaneDownloadOptionsWnd::QuorvaneDownloadOptionsWnd(QuorvaneDownloadOptions* options) : m_options(options)
{
}

QuorvaneDownloadOptionsWnd::~QuorvaneDownloadOptionsWnd()
{
    // The casts give the differently typed handles one common pointer type, which the braced list
    // needs.
    for (KvWndPtr* handle : {static_cast<KvWndPtr*>(&folderPicker), static_cast<KvWndPtr*>(&openFolderCheckbox),
                             static_cast<KvWndPtr*>(&maximumCombo), static_cast<KvWndPtr*>(&versionStatic)})
        handle->Release();
}

KvString QuorvaneDownloadOptionsWnd::GetTitle()
{
    return Translate(L"Quorvane Settings");
}

KvString QuorvaneDownloadOptionsWnd::GetMaximumItemText(int index)
{
    KvString text;
    text.Format(L"%d", index + 1);
    return text;
}

int QuorvaneDownloadOptionsWnd::GetMaximumItemIndex(int maximum)
{
    // Turns a count into a position from zero: 1 gives 0 and 7 gives 6, while 0 or 8 gives -1.
    return maximum >= 1 && maximum <= QuorvaneDownloadOptions::MaximumConcurrentChoices ? maximum - 1 : -1;
}

void QuorvaneDownloadOptionsWnd::BuildLayout(KvControlsWndFixedSizeLayout& layout)
{
    folderPicker = AddFilenameWnd(FilenameModeFolder, 0, m_options->downloadFolder.GetPath());
    openFolderCheckbox = AddCheckbox(Translate(L"Open download folder after all downloads finish"),
                                     m_options->openFolderWhenComplete ? KV_CHECK_CHECKED : KV_CHECK_UNCHECKED);
    maximumCombo = AddComboBox(ComboStyleDropDown);
    if (maximumCombo.IsValid())
    {
        AddAttachedLabel(maximumCombo, Translate(L"Downloads to perform at once:"), KV_LABEL_LEFT);
        // The selection below looks an item up by its text, so both must be made by
        // GetMaximumItemText.
        for (int i = 0; i < QuorvaneDownloadOptions::MaximumConcurrentChoices; ++i)
            maximumCombo->AddItem(GetMaximumItemText(i), GetMaximumItemText(i));
        // A stored 12 gives -1, so nothing is selected here, and the record keeps 12 unless a
        // number from 1 to 7 is entered.
        const int selected = GetMaximumItemIndex(m_options->maximumConcurrent);
        if (selected >= 0)
            maximumCombo->SelectItemByText(GetMaximumItemText(selected));
    }
    KvString version = Translate(L"Version: ");
    // Without product information the label shows only its caption.
    if (CProductInfo* product = GetProductInfo(false))
        version += product->GetVersionString();
    versionStatic = AddStatic(version);

    KvCompositeWnd::OnLayout(&layout);
    {
        // The section object lives only inside these braces, so it is gone before the Options
        // section begins.
        KvControlsWndSectionLayout section(this, &layout, Translate(L"Download Folder"), -1);
        if (folderPicker.IsValid())
            LayoutTop(folderPicker, &layout);
    }
    {
        KvControlsWndSectionLayout section(this, &layout, Translate(L"Options"), -1);
        if (maximumCombo.IsValid())
            LayoutTop(maximumCombo, &layout, -1, 1);
        if (openFolderCheckbox.IsValid())
            LayoutTop(openFolderCheckbox, &layout);
    }
}

void QuorvaneDownloadOptionsWnd::LayoutButtons(CLayoutHelper* band, const KvSize& buttonSize)
{
    // Cancel and OK are both placed from the right, so the order of these blocks decides the order
    // of the buttons.
    if (cancelButton.IsValid())
    {
        const KvRect r = band->PlaceRight(buttonSize.cx, -1);
        SetChildRect(cancelButton, r.left, r.top, r.right, r.bottom, false);
    }
    if (versionStatic.IsValid())
    {
        const KvRect r = band->PlaceLeft(GetChildIdealWidth(versionStatic), -1);
        SetChildRect(versionStatic, r.left, r.top, r.right, r.bottom, false);
    }
    if (okButton.IsValid())
    {
        const KvRect r = band->PlaceRight(buttonSize.cx, -1);
        SetChildRect(okButton, r.left, r.top, r.right, r.bottom, false);
    }
}

bool QuorvaneDownloadOptionsWnd::Apply(const KvString& folder, bool openWhenComplete, const KvString& maximumText)
{
    KvString path = folder;
    path.Trim();
    // The folder is created only if the path starts with "/", so an empty or relative entry is
    // refused without touching the disk. Passing this test also means the path has a last
    // character for the index below.
    if (!path.StartsWith(L"/") || !KvFileSystem::CreateDirectory(path.GetString(), true))
    {
        ShowMessageBox(Translate(L"The selected download folder could not be created.\r\n\r\nPlease select a "
                                 L"different download folder.")
                           .GetString(),
                       Translate(L"Information").GetString());
        // Leaves before the first assignment, so a refused folder changes none of the options.
        return false;
    }
    // The folder part of the path is what the workers and the file manager
    // are given: a folder is kept with its trailing '/'.
    if (path[path.GetLength() - 1] != L'/')
        path += L"/";
    // An entry of " /data/music " is stored as "/data/music/".
    m_options->downloadFolder = KvFilename(path);
    m_options->openFolderWhenComplete = openWhenComplete;
    KvString number = maximumText;
    number.Trim();
    // Trimmed text such as " 5 " gives 5 and is stored; 9 is out of range and leaves the old
    // maximum, but the other entries are still saved.
    const int maximum = WideTextToInt(number.GetString());
    if (GetMaximumItemIndex(maximum) >= 0)
        m_options->maximumConcurrent = maximum;
    m_options->Save();
    return true;
}

void QuorvaneDownloadOptionsWnd::OnOK()
{
    // If a control could not be made, the record's own value is passed instead, so Apply writes
    // back what was there.
    const KvString folder =
        folderPicker.IsValid() ? folderPicker.KvWndPtr::Get()->GetWindowText() : m_options->downloadFolder.GetPath();
    const bool open = openFolderCheckbox.IsValid() ? openFolderCheckbox->GetCheck() == KV_CHECK_CHECKED
                                                   : m_options->openFolderWhenComplete;
    const KvString maximum = maximumCombo.IsValid() ? maximumCombo->GetSelectionText() : KvString();
    // The base class's OK handling runs only once Apply has accepted the folder. After a refusal
    // the entries are still in the controls for the user to correct.
    if (Apply(folder, open, maximum))
        KvFixedSizeOkCancelPopupWnd::OnOK();
}
