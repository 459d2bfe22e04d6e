/*
 * Joins a text field and a chooser button into one control. The name lives in two places: the
 * field's text, which wins whenever GetFilename reads it, and a stored copy. OnInitialize builds
 * the children from the mode, so Create stores its arguments before it creates the window. Browse
 * reads the name, runs the chooser and writes the answer back into the field. Folder suggestions
 * reach ListFolderSuggestions in two ways: directly through the owner, or through a popup search
 * that copies the text in PrepareSearch and lists the folder in Search.
 */
#include "ui/menus/KvFilenameWnd.h"

#include "core/KvTextConvert.h"
#include "system/KvFileInfo.h"
#include "system/KvPath.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvButton.h"
#include "ui/menus/KvMessageBoxHelper.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvControlFactory.h"

#include <algorithm>

KvFilenameWnd::KvFilenameWnd() = default;

KvFilenameWnd::~KvFilenameWnd()
{
    // The children hold their parent: the handles to them go first, or the
    // picker and its fields keep each other alive.
    browseButton.Release();
    edit.Release();
    comboBox.Release();
}

KvControlWnd* KvFilenameWnd::Make(KvCompositeWnd* parent, const KvControlSpec& spec)
{
    auto* picker = new KvFilenameWnd();
    if (!picker->Create(KvWndPtr(parent), KvFilename(spec.text), spec.style, spec.filter))
    {
        delete picker;
        return nullptr;
    }
    return picker;
}

bool KvFilenameWnd::Create(const KvWndPtr& parent, const KvFilename& startName, int modeIn, const KvString& filterIn)
{
    filename = startName;
    mode = modeIn;
    filter = filterIn;
    return KvControlWnd::Create(parent);
}

bool KvFilenameWnd::IsFolderMode(int m)
{
    return m == ModeFolder || m == ModeFolderCombo || m == ModeFolderNoButton;
}

// --- children and layout -----------------------------------------------------------------

void KvFilenameWnd::OnInitialize()
{
    KvControlWnd::OnInitialize();
    KvEditCtrl* field = nullptr;
    // Exactly one of comboBox and edit is filled here, and GetField relies on that to find the
    // field.
    if (mode == ModeOpenFileCombo || mode == ModeFolderCombo)
    {
        auto* box = new KvFilenameComboBox(this);
        box->CreateEdit(KvWndPtr(this), false, true);
        AddControl(box, true);
        comboBox = KvTypedWndPtr<KvFilenameComboBox>(box);
        box->SetSelectionText(filename.GetPath());
        field = box;
    }
    else
    {
        auto* plain = new KvFilenameEdit(this);
        plain->Create(KvWndPtr(this));
        AddControl(plain, true);
        edit = KvTypedWndPtr<KvFilenameEdit>(plain);
        plain->SetWindowText(filename.GetPath());
        field = plain;
    }
    field->widthInCharacters = FieldWidthInCharacters;
    // Only the folder modes have anything to suggest.
    field->suggestionsEnabled = IsFolderMode(mode);
    // The button is made in every mode. Mode 5 leaves it out in OnLayout and in the ideal width,
    // and in mode 6 a click ends in the default branch of Browse.
    browseButton = AddButton(Translate(L"Browse"));
    if (browseButton.IsValid())
        browseButton->AddNotificationCallback(this, KV_NOTIFY_CLICK, KvCallbackHandlers::Bind(this, &KvFilenameWnd::Browse));
}

void KvFilenameWnd::OnLayout(CLayoutHelper* layout)
{
    KvControlWnd::OnLayout(layout);
    if (mode != ModeFolderNoButton && browseButton.IsValid())
        LayoutRight(KvWndPtr(browseButton.Get()), layout, -1, 0);
    KvTypedWndPtr<KvEditCtrl> field = GetField();
    if (field.IsValid())
        LayoutFill(KvWndPtr(field.Get()), layout);
}

KvSize KvFilenameWnd::GetIdealSize(const KvSizeRequest* /*request*/)
{
    KvSize size;
    KvTypedWndPtr<KvEditCtrl> field = GetField();
    if (field.IsValid())
        size = field->GetIdealSize(nullptr);
    size.cy = std::max(size.cy, GetDefaultControlHeight());
    if (mode == ModeNoChooser)
        size.cy += GetSpacing(1) + NoChooserExtraHeight;
    else if (mode != ModeFolderNoButton)
        size.cx += GetSpacing(1) + (browseButton.IsValid() ? browseButton->GetIdealSize(nullptr).cx : 0);
    return size;
}

void KvFilenameWnd::EnableWindow(bool enable)
{
    if (browseButton.IsValid())
        browseButton->EnableWindow(enable);
    KvTypedWndPtr<KvEditCtrl> field = GetField();
    if (field.IsValid())
        field->EnableWindow(enable);
    KvControlWnd::EnableWindow(enable);
}

KvTypedWndPtr<KvEditCtrl> KvFilenameWnd::GetField()
{
    if (comboBox.IsValid())
        return KvTypedWndPtr<KvEditCtrl>(comboBox.Get());
    return KvTypedWndPtr<KvEditCtrl>(edit.Get());
}

// --- the name ----------------------------------------------------------------------------

KvFilename KvFilenameWnd::GetFilename()
{
    KvTypedWndPtr<KvEditCtrl> field = GetField();
    if (field.IsValid())
    {
        // Reading has a side effect: the stored name is replaced by the field's text. In mode 3
        // "C:/data" is stored as "C:/data/" while the field keeps showing it as typed. An empty
        // text gets no slash, since "/" alone would name a root.
        KvString text = field->GetWindowText();
        if (IsFolderMode(mode) && !text.IsEmpty())
            text.EnsureSingleTrailingChar(L'/');
        filename = KvFilename(text);
    }
    return filename;
}

void KvFilenameWnd::SetFilename(const KvFilename& name, bool updateField)
{
    // Without updateField the new name lasts only until the next GetFilename, which takes the text
    // of an existing field over it.
    filename = name;
    if (!updateField)
        return;
    KvTypedWndPtr<KvEditCtrl> field = GetField();
    if (field.IsValid())
        field->SetWindowText(filename.GetPath());
}

KvString KvFilenameWnd::GetWindowText()
{
    return GetFilename().GetPath();
}

void KvFilenameWnd::SetWindowText(const KvString& text)
{
    SetFilename(KvFilename(text), true);
}

void KvFilenameWnd::SetHistory(const KvStringArray& entries)
{
    // The box is given the address of the member and not of the argument, which may be gone once
    // this returns.
    history = entries;
    if (comboBox.IsValid())
        comboBox->SetItems(&history, nullptr);
}

// --- choosing ----------------------------------------------------------------------------

void KvFilenameWnd::Browse()
{
    // The typed text is taken over first, so the chooser starts from what the field shows now and
    // not from the last stored name.
    const KvFilename current = GetFilename();
    IKvMessageBoxHelper* choosers = GetMessageBoxHelper(true);
    if (!choosers)
        return;
    wchar_t* answer = nullptr;
    switch (mode)
    {
    case ModeSaveFile:
        answer = choosers->BrowseForSaveFile(GetHandle(), current.GetPath(), Translate(L"Select Filename"));
        break;
    case ModeOpenFile:
    case ModeOpenFileCombo:
        answer = choosers->BrowseForOpenFile(GetHandle(), current.GetFolder(), Translate(L"Select Filename"), false);
        break;
    case ModeFolder:
    case ModeFolderCombo:
        answer = choosers->BrowseForFolder(GetHandle(), Translate(L"Select Path"), current.GetFolder(), true);
        break;
    default:
        return;
    }
    KvString chosen;
    chosen.AssignHolderText(answer);
    SysFreeString(answer);
    if (chosen.IsEmpty())
        return;
    filename = KvFilename(chosen);
    KvTypedWndPtr<KvEditCtrl> field = GetField();
    if (field.IsValid())
        field->SetText(filename.GetPath(), KvEditCtrlData::ChangeNotify, false);
}

// --- folder suggestions ------------------------------------------------------------------

bool KvFilenameWnd::GetFolderSuggestions(const KvString& text, KvStringArray& out)
{
    ListFolderSuggestions(text, mode, out);
    return true;
}

void KvFilenameWnd::ListFolderSuggestions(const KvString& text, int mode, KvStringArray& out)
{
    if (!IsFolderMode(mode))
        return;
    const int slash = text.ReverseFindChar(L'/');
    // No slash gives -1 and a slash only at the start gives 0; neither goes on to a listing.
    if (slash <= 0)
        return;
    if (!IsPlainFilePath(text, false, false, false, false) || !IsRootedPath(text))
        return;
    // For "C:/data/re" the last slash is at 7, so the folder is "C:/data/". The "re" does not
    // filter anything here: a subfolder "C:/data/logs" is still added as "logs/".
    const KvString folder = text.Left(slash + 1);
    KvFileGatherer gatherer(folder, L"", false);
    gatherer.SetIncludeFolders(true);
    gatherer.SetIncludeFiles(false);
    KvStringArray paths;
    gatherer.GetFiles(paths);
    for (int i = 0; i < paths.GetCount(); ++i)
    {
        const KvString& path = paths.GetAt(i);
        // A path no longer than the folder has no name after it and would otherwise be added as a
        // bare "/".
        if (path.GetLength() <= folder.GetLength())
            continue;
        KvString name = path.MidFrom(folder.GetLength());
        name.EnsureSingleTrailingChar(L'/');
        out.Add(name);
    }
}

// --- the field ---------------------------------------------------------------------------

KvFilenameEdit::~KvFilenameEdit() = default;

bool KvFilenameEdit::GetSuggestionCandidates(KvStringArray& candidates)
{
    return owner && owner->GetFolderSuggestions(GetText(false, TextPlain), candidates);
}

KvSuggestion* KvFilenameEdit::CreateSuggestion()
{
    return new KvFolderSuggestion(this, owner);
}

KvFilenameComboBox::~KvFilenameComboBox() = default;

bool KvFilenameComboBox::GetSuggestionCandidates(KvStringArray& candidates)
{
    return owner && owner->GetFolderSuggestions(GetText(false, TextPlain), candidates);
}

KvSuggestion* KvFilenameComboBox::CreateSuggestion()
{
    return new KvFolderSuggestion(this, owner);
}

KvFolderSuggestionCategory::~KvFolderSuggestionCategory()
{
    // The search works on fieldText and mode, which belong to this class, so it must be stopped
    // before they are destroyed; the base destructor would come too late.
    Stop(-1);
}

bool KvFolderSuggestionCategory::PrepareSearch()
{
    // Cleared first, so a missing driver, field or picker leaves the mode at -1, for which
    // ListFolderSuggestions adds nothing.
    candidates.RemoveAll(false);
    fieldText.Empty();
    mode = -1;
    // The cast holds because KvFolderSuggestion::CreateCategories makes this category with itself
    // as the owner; another kind of owner would break it.
    auto* driver = static_cast<KvFolderSuggestion*>(editOwner);
    KvEditCtrl* field = driver ? driver->GetEditCtrl() : nullptr;
    if (field && driver->GetPicker())
    {
        fieldText = field->GetText(false, KvEditCtrlData::TextPlain);
        mode = driver->GetPicker()->GetMode();
    }
    return true;
}

bool KvFolderSuggestionCategory::Search()
{
    candidates.RemoveAll(false);
    KvFilenameWnd::ListFolderSuggestions(fieldText, mode, candidates);
    // Listing a folder can take long, so a stop asked for meanwhile is honoured before the base
    // search goes on.
    if (GetStopFlag())
        return false;
    return KvEditSuggestionCategory::Search();
}

KvFolderSuggestion::~KvFolderSuggestion()
{
    // Stopped while the driver is still whole, because the categories reach the field and the
    // picker through it.
    StopCategories(true, true, true);
}

void KvFolderSuggestion::CreateCategories()
{
    categories.RemoveAll(true);
    categories.Add(new KvFolderSuggestionCategory(this));
}
