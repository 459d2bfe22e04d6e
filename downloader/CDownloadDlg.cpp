#include "downloader/CDownloadDlg.h"

#include "downloader/CPasswordPrompt.h"
#include "downloader/CReleaseChannels.h"
#include "downloader/CXMLParameterHelper.h"
#include "downloader/KvStoreSettings.h"
#include "downloader/QuorvanDownloadStartRule.h"
#include "downloader/QuorvanDownloadThread.h"
#include "downloader/QuorvaneDownloadListCtrl.h"
#include "downloader/QuorvaneDownloadOptionsWnd.h"

#include "core/KvBuffer.h"
#include "core/KvFormatArg.h"
#include "core/KvNumeric.h"
#include "runtime/CMainThreadMessageManager.h"
#include "system/IKvImage.h"
#include "system/KvProcessInfo.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvButton.h"
#include "ui/controls/KvImageStatic.h"
#include "ui/controls/KvStatic.h"
#include "web/CFileLoader.h"

#include <algorithm>
#include <cmath>

namespace {

const wchar_t kDownloading[] = L"Downloading...";
const wchar_t kProcessing[] = L"Processing...";
const wchar_t kFailed[] = L"Failed";
const wchar_t kTextItem[] = L"Text";
const wchar_t kPercentItem[] = L"ProgressPercentage";
const int kLogoBackgroundColour = 1;
const int kUserNameMinimumWidth = 120;
const int kArtworkTimeoutMs = 60000;

uint32_t BigEndian32(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The size a picture file declares, read from its header before anything
// is decoded; false when the type is not known here (the decoder then
// refuses it or reads it at its own limits).
bool DeclaredPictureSize(const unsigned char* p, size_t n, int64_t& width, int64_t& height)
{
    if (n >= 24 && memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0)
    {
        width = BigEndian32(p + 16);
        height = BigEndian32(p + 20);
        return true;
    }
    if (n >= 10 && memcmp(p, "GIF8", 4) == 0)
    {
        width = p[6] | p[7] << 8;
        height = p[8] | p[9] << 8;
        return true;
    }
    if (n >= 26 && p[0] == 'B' && p[1] == 'M')
    {
        width = int32_t(p[18] | p[19] << 8 | p[20] << 16 | uint32_t(p[21]) << 24);
        height = int32_t(p[22] | p[23] << 8 | p[24] << 16 | uint32_t(p[25]) << 24);
        width = std::llabs(width);
        height = std::llabs(height);
        return true;
    }
    if (n >= 4 && p[0] == 0xFF && p[1] == 0xD8)
    {
        size_t at = 2;
        while (at + 9 <= n)
        {
            if (p[at] != 0xFF)
                return false;
            const unsigned char marker = p[at + 1];
            if (marker == 0xFF)
            {
                ++at;
                continue;
            }
            const size_t length = size_t(p[at + 2]) << 8 | p[at + 3];
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame)
            {
                height = p[at + 5] << 8 | p[at + 6];
                width = p[at + 7] << 8 | p[at + 8];
                return true;
            }
            if (length < 2)
                return false;
            at += 2 + length;
        }
    }
    return false;
}

} // namespace

CDownloadDlg::CDownloadDlg()
{
    // The workers' messages come through the process's main-thread
    // messages; their timers run in the UI service's pump.
    if (!KvGetMainThreadMessages())
        m_messages.reset(new CMainThreadMessageManager());
    m_prompt.reset(new CPasswordPrompt());
    m_store.reset(new CQuorvane());
    m_store->SetPrompt(m_prompt.get());
    if (!m_options.userName.IsEmpty() && !m_options.password.IsEmpty())
        m_store->SetCredentials(m_options.userName, m_options.password);
    SnapshotDownloadFolder();
}

CDownloadDlg::~CDownloadDlg()
{
    // A window that is gone is nobody's owner: popups made later (another
    // window's included) must not take its id as their owner.
    if (m_mainWindowId)
        if (CProcessInfo* process = CProcessInfo::GetInstance(false))
            if (process->GetMainWindow() == m_mainWindowId)
                process->SetMainWindow(0);
    // The workers go first, while the client and the messages they use exist.
    // A stopping worker hands its last messages to this owner: they must
    // find no worker map half torn down and start nothing new.
    m_closing = true;
    std::map<int, std::unique_ptr<QuorvanDownloadThread>> workers;
    workers.swap(m_threads);
    workers.clear();
    m_releaseChannels.reset();
    {
        KvMutexLock lock(m_artworkLock);
        m_artworkOfRow.clear();
        m_artwork.clear();
    }
    for (KvWndPtr* handle :
         {static_cast<KvWndPtr*>(&logoStatic), static_cast<KvWndPtr*>(&userNameStatic),
          static_cast<KvWndPtr*>(&changeButton), static_cast<KvWndPtr*>(&settingsButton),
          static_cast<KvWndPtr*>(&checkButton), static_cast<KvWndPtr*>(&showButton), static_cast<KvWndPtr*>(&list),
          static_cast<KvWndPtr*>(&helpLink), static_cast<KvWndPtr*>(&aboutLink)})
        handle->Release();
    m_store.reset();
}

KvString CDownloadDlg::GetTitle()
{
    return Translate(L"Quorvane Downloader");
}

// --- the workers' owner ---------------------------------------------------------

void CDownloadDlg::SnapshotDownloadFolder()
{
    KvMutexLock lock(m_folderLock);
    m_downloadFolder = KvString(m_options.downloadFolder.GetLocalPath().GetString());
}

KvString CDownloadDlg::GetDownloadFolder()
{
    KvMutexLock lock(m_folderLock);
    return KvString(m_downloadFolder.GetString());
}

QuorvanDownloadThread* CDownloadDlg::CreateDownloadThread(int downloadId)
{
    return new QuorvanDownloadThread(this, m_store.get(), downloadId);
}

QuorvanDownloadThread* CDownloadDlg::FindThread(int downloadId) const
{
    auto found = m_threads.find(downloadId);
    return found == m_threads.end() ? nullptr : found->second.get();
}

void CDownloadDlg::RefreshDownload(int downloadId)
{
    if (m_closing)
        return;
    QuorvanDownloadThread* thread = FindThread(downloadId);
    const int row = FindRow(downloadId);
    if (thread && row >= 0)
        SetRowText(row, ColumnStatus, GetDownloadStatusText(*thread));
}

void CDownloadDlg::OnThreadFinished()
{
    if (m_closing)
        return;
    // While a check or a question is up the workers stay as they are: the
    // end is followed up once that is over.
    if (m_quiet > 0)
    {
        m_endAsked = true;
        return;
    }
    StartPendingDownloads();
    for (const auto& entry : m_threads)
        if (entry.second->GetStartCount() == 0 || entry.second->IsRunning())
            return;
    // Workers that end close together have all ended before the first of
    // their end messages arrives: the follow-up is for the first only.
    if (m_endOfDownloadsHandled)
        return;
    m_endOfDownloadsHandled = true;
    OnBatchEnded();
}

int CDownloadDlg::GetRetryDelayMs(int round)
{
    int64_t delay = RetryFirstDelayMs;
    for (int i = 0; i < round && delay < RetryLongestDelayMs; ++i)
        delay *= 2;
    return int(std::min<int64_t>(delay, RetryLongestDelayMs));
}

void CDownloadDlg::OnBatchEnded()
{
    bool delivered = false, failed = false;
    for (int id : m_batch)
    {
        QuorvanDownloadThread* thread = FindThread(id);
        if (!thread || thread->GetStartCount() == 0)
            continue;
        if (thread->GetResult() == 1)
            delivered = true;
        else if (!thread->GetStopFlag())
            failed = true;
    }
    m_batch.clear();
    // What failed is not fetched again at once: a store or a disk that
    // refuses it now would only be asked again and again.
    if (failed)
    {
        SetTimer(TimerRetry, unsigned(RetryDelayMs(m_failedBatches)));
        if (m_failedBatches < 30)
            ++m_failedBatches;
    }
    else
    {
        m_failedBatches = 0;
    }
    if (delivered && m_options.openFolderWhenComplete)
        OpenDownloadFolder();
    RunCheck(false);
}

void CDownloadDlg::RunAskedMeanwhile()
{
    if (m_quiet > 0 || m_closing)
        return;
    if (m_checkAsked)
    {
        m_checkAsked = false;
        RunCheck(m_checkAskedRetries);
        m_checkAskedRetries = false;
    }
    if (m_endAsked && m_quiet == 0 && !m_closing)
    {
        m_endAsked = false;
        OnThreadFinished();
    }
}

// --- cell texts -------------------------------------------------------------------

KvString CDownloadDlg::FormatStatusText(const KvString& status, float downloadFraction, float conversionFraction)
{
    float fraction = -1;
    if (status.Compare(Translate(kDownloading).GetString()) == 0 && downloadFraction > 0)
        fraction = downloadFraction;
    else if (status.Compare(Translate(kProcessing).GetString()) == 0 && conversionFraction > 0)
        fraction = conversionFraction;
    if (fraction < 0 || std::isnan(fraction))
        return status;
    int percent = KvRoundHalfAway(double(fraction) * 100.0);
    percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    KvString text = status;
    text.TrimRightChar(L'.');
    text.AppendFormat(L" %d%%", percent);
    CXMLParameterHelper bag;
    bag.SetString(kTextItem, text);
    bag.SetInt(kPercentItem, percent);
    return bag.ToXML();
}

KvString CDownloadDlg::GetDownloadStatusText(QuorvanDownloadThread& thread)
{
    // A copy of its own: the worker goes on changing its text.
    const KvString status(thread.GetStatusText().GetString());
    if (status.Compare(Translate(kFailed).GetString()) == 0)
    {
        const KvString reason = thread.GetFailureReason();
        if (!reason.IsEmpty())
            return status + L"\n" + reason;
    }
    return FormatStatusText(status, thread.GetDownloadFraction(), thread.GetConversionFraction());
}

KvString CDownloadDlg::FormatFormatText(const KvString& format, bool converted, const KvString& extension)
{
    KvString text = converted && !extension.IsEmpty() ? extension : format;
    if (text.CompareNoCase(L"m4a") == 0)
        text = L"ALAC";
    text.MakeUpper();
    return text;
}

KvString CDownloadDlg::GetDownloadFormatText(QuorvanDownloadThread& thread)
{
    KvString format;
    bool converted = false;
    {
        KvMutexLock records(m_store->GetRecordLock());
        const CQuorvane::CDownload* record = m_store->FindDownload(thread.GetDownloadId());
        if (!record)
            return KvString();
        format = KvString(record->m_format.GetString());
        // Only a supported format is converted (the worker's own rule).
        converted = record->m_status == 1;
    }
    return FormatFormatText(format, converted, thread.GetOutputExtension());
}

void CDownloadDlg::GetColumnWidths(int usableWidth, int widths[ColumnCount])
{
    static const double shares[ColumnCount] = {0, 0.175, 0.175, 0.3, 0.1, 0.25};
    const int rest = usableWidth - ArtworkSide;
    widths[ColumnArtwork] = ArtworkSide;
    for (int i = 1; i < ColumnCount; ++i)
        widths[i] = int(rest * shares[i]);
}

// --- artwork ----------------------------------------------------------------------

IKvImage* CDownloadDlg::LoadArtwork(const KvString& url)
{
    // Covers come from the store's replies: only web addresses, and never
    // more than a cover can be.
    if (!CQuorvane::IsAllowedSourceURL(url.GetString()))
        return nullptr;
    CFileLoader loader;
    loader.SetWaitMessage(false, 0, false, KvString(), false, KvString());
    loader.SetTimeout(kArtworkTimeoutMs);
    loader.SetMaximumSize(ArtworkByteLimit, true);
    loader.SetMemoryLimit(ArtworkByteLimit);
    KvBuffer bytes;
    if (!loader.LoadToBuffer(KvFilename(url), bytes) || bytes.GetLength() == 0 || bytes.GetLength() > ArtworkByteLimit)
        return nullptr;
    int64_t width = 0, height = 0;
    const unsigned char* data = static_cast<const unsigned char*>(bytes.GetData());
    if (DeclaredPictureSize(data, size_t(bytes.GetLength()), width, height) &&
        (width <= 0 || height <= 0 || width * height > ArtworkPixelLimit))
        return nullptr;
    IKvImageApp* images = GetImageApp();
    if (!images)
        return nullptr;
    std::unique_ptr<IKvImage> picture(
        images->LoadImageData(data, size_t(bytes.GetLength()), KV_IMAGE_NO_TRANSPARENCY));
    if (!picture || !picture->IsReady() || picture->GetWidth() <= 0 || picture->GetHeight() <= 0)
        return nullptr;
    if (picture->GetWidth() == picture->GetHeight())
    {
        if (picture->GetWidth() != ArtworkSide && !picture->Resize(double(ArtworkSide) / picture->GetWidth()))
            return nullptr;
        return picture.release();
    }
    std::unique_ptr<IKvImage> square(images->CreateImage());
    if (!square || !square->Create(ArtworkSide, ArtworkSide, nullptr, 0, nullptr, true) ||
        !picture->StretchTo(square.get(), KvRect(0, 0, ArtworkSide, ArtworkSide), nullptr))
        return nullptr;
    return square.release();
}

IKvImage* CDownloadDlg::GetArtworkImage(const KvString& url)
{
    if (url.IsEmpty())
        return nullptr;
    const std::wstring key(url.GetString());
    {
        KvMutexLock lock(m_artworkLock);
        auto found = m_artwork.find(key);
        if (found != m_artwork.end())
            return found->second.get();
    }
    // A failure is kept as an empty entry, so that it is not tried again.
    IKvImage* image = LoadArtwork(url);
    KvMutexLock lock(m_artworkLock);
    m_artwork[key].reset(image);
    return image;
}

IKvImage* CDownloadDlg::GetArtworkImageOf(int downloadId)
{
    KvMutexLock lock(m_artworkLock);
    auto row = m_artworkOfRow.find(downloadId);
    if (row == m_artworkOfRow.end())
        return nullptr;
    auto found = m_artwork.find(row->second);
    return found == m_artwork.end() ? nullptr : found->second.get();
}

// --- rows -------------------------------------------------------------------------

int CDownloadDlg::GetRowId(int row) const
{
    return row >= 0 && row < GetRowCount() ? m_rows[size_t(row)].id : -1;
}

KvString CDownloadDlg::GetRowText(int row, int column) const
{
    if (row < 0 || row >= GetRowCount() || column < 0 || column >= ColumnCount)
        return KvString();
    return m_rows[size_t(row)].texts[column];
}

int CDownloadDlg::FindRow(int downloadId) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == downloadId)
            return int(i);
    return -1;
}

// The rows are kept here in list order too, so that the start rule and
// the cell texts do not depend on the list window existing.
void CDownloadDlg::AppendRow(const Row& row)
{
    m_rows.push_back(row);
    AddListRow(row);
}

void CDownloadDlg::AddListRow(const Row& row)
{
    if (!list.IsValid())
        return;
    const int index = list->GetItemCount();
    if (!list->InsertItemAt(index, row.texts[0], -1))
        return;
    list->SetItemDataByIndex(index, row.id);
    for (int column = 1; column < ColumnCount; ++column)
        list->SetItemText(index, column, row.texts[column]);
}

void CDownloadDlg::SetRowText(int row, int column, const KvString& text)
{
    if (row < 0 || row >= GetRowCount() || column < 0 || column >= ColumnCount)
        return;
    m_rows[size_t(row)].texts[column] = text;
    if (!list.IsValid())
        return;
    // A worker's progress or status repaints its cell, not the list.
    QuorvaneDownloadListCtrl::CCellChange change(*list.Get());
    list->SetItemText(row, column, text);
    if (KvReportCtrlItem* item = list->FindChildByData(m_rows[size_t(row)].id, nullptr))
        list->RedrawItem(item, false, column);
}

void CDownloadDlg::DeleteAllRows()
{
    m_rows.clear();
    {
        KvMutexLock lock(m_artworkLock);
        m_artworkOfRow.clear();
    }
    if (list.IsValid())
        list->DeleteAllItems();
    RebuildColumns();
}

void CDownloadDlg::EnsureRowVisible(int row)
{
    if (list.IsValid())
        list->EnsureVisible(row);
}

void CDownloadDlg::RebuildColumns()
{
    if (!list.IsValid())
        return;
    static const wchar_t* const titles[ColumnCount] = {L"", L"Artist", L"Album", L"Track", L"Format", L"Status"};
    const int usable = list->GetItemArea(true).Width();
    // Rebuilding marks the list for a new layout, which may bring this
    // window's layout back: the same width keeps the columns.
    if (usable == m_columnsWidth && list->GetColumnCount() == ColumnCount)
        return;
    m_columnsWidth = usable;
    int widths[ColumnCount];
    GetColumnWidths(usable, widths);
    list->DeleteAllColumns();
    for (int column = 0; column < ColumnCount; ++column)
        list->InsertColumn(column, *titles[column] ? Translate(titles[column]) : KvString(), 0, widths[column]);
}

void CDownloadDlg::CreateList()
{
    QuorvaneDownloadListCtrl* made = new QuorvaneDownloadListCtrl(this);
    if (!made->Create(KvWndPtr(this), 0, 0, 0, 0))
    {
        delete made;
        return;
    }
    AddControl(made, true);
    list = made;
    for (const Row& row : m_rows)
        AddListRow(row);
}

void CDownloadDlg::LayoutList(CLayoutHelper* area)
{
    if (!list.IsValid())
        return;
    LayoutFill(list, area);
    RebuildColumns();
}

// --- the window -------------------------------------------------------------------

void CDownloadDlg::OnInitialize()
{
    KvPopupWnd::OnInitialize();
    // The minimise box; the window system keeps no styles beyond this.
    ModifyStyle(0, StyleMinimizeBox);

    const KvString logoFile = GetResourceFilename(L"image:Logo", 3);
    if (!logoFile.IsEmpty())
        m_logo.reset(LoadImageFile(logoFile.GetString()));
    if (m_logo && !m_logo->IsReady())
        m_logo.reset();
    logoStatic = AddImageStatic(m_logo.get(), false, GetSkinColor(kLogoBackgroundColour));

    userNameStatic = AddStatic(m_store->GetUserName());
    if (userNameStatic.IsValid())
    {
        userNameStatic->textFlags |= KV_TEXT_VCENTER;
        userNameStatic->minWidth = kUserNameMinimumWidth;
        AddAttachedLabel(userNameStatic, Translate(L"Username:"), KV_LABEL_LEFT);
    }
    const auto button = [this](const wchar_t* caption, void (CDownloadDlg::*handler)()) {
        KvTypedWndPtr<KvButton> made = AddButton(Translate(caption));
        if (made.IsValid())
            made->AddClickCallback(this, KvCallbackHandlers::Bind(this, handler));
        return made;
    };
    changeButton = button(L"Change", &CDownloadDlg::OnChangeAccount);
    checkButton = button(L"Check For New Downloads", &CDownloadDlg::OnCheckClicked);
    showButton = button(L"Show Downloads", &CDownloadDlg::OpenDownloadFolder);
    settingsButton = button(L"Settings", &CDownloadDlg::OnSettings);

    CreateList();

    helpLink = AddLinkStatic(Translate(L"Help / FAQ"), KvGetStoreSetting(KvStoreHelpPageURL));
    aboutLink = AddLinkStatic(Translate(L"Made by Tavrin"), KvGetStoreSetting(KvStoreAboutPageURL));
    if (aboutLink.IsValid())
        aboutLink->SetTooltipText(Translate(L"Click to visit ") + KvGetStoreSetting(KvStoreMakerSiteName));

    KvSize client(ClientWidth, ClientHeight);
    // The modal run is given no size: it places the window at this one.
    const KvSize window = CalcWindowSize(&client, false, true);
    SetFixedIdealSize(window.cx, window.cy);

    // Its background check is asked for at the first check's tick: started
    // here, its thread loads the network libraries beside the first paint.
    m_releaseChannels.reset(new CReleaseChannels(nullptr));

    if (CProcessInfo* process = CProcessInfo::GetInstance(true))
    {
        m_mainWindowId = uint64_t(GetHandle());
        process->SetMainWindow(m_mainWindowId);
    }
    SetTimer(TimerFirstCheck, FirstCheckDelayMs);
}

void CDownloadDlg::OnCheckClicked()
{
    CheckForNewDownloads();
}

intptr_t CDownloadDlg::OnTimer(unsigned id)
{
    if (id != TimerFirstCheck && id != TimerRetry)
        return KvPopupWnd::OnTimer(id);
    KillTimer(id);
    RunWorkBeforeFirstCheck();
    if (id == TimerFirstCheck && m_releaseChannels)
        m_releaseChannels->CheckForUpdates(CReleaseChannels::CheckInBackground);
    CheckForNewDownloads();
    return 0;
}

void CDownloadDlg::OnLayout(CLayoutHelper* layout)
{
    KvPopupWnd::OnLayout(layout);
    CLayoutHelper area(layout->GetFullRect(), *layout);
    area.Deflate(GetSpacing(1));

    const auto idealHeight = [](const KvWndPtr& control) {
        if (!control.IsValid())
            return 0;
        KvSizeRequest request;
        return control->GetIdealSize(&request).cy;
    };
    // The band is never lower than the buttons, so that they stay in the
    // window when the logo has no picture.
    const int buttonHeight = idealHeight(settingsButton);
    const int bandHeight = std::max(idealHeight(logoStatic), buttonHeight);
    CLayoutHelper top = area.SplitTop(bandHeight);
    if (logoStatic.IsValid())
        LayoutLeft(logoStatic, &top);
    // The buttons stand on the band's bottom line.
    top.IndentTop(bandHeight - buttonHeight);
    for (const KvWndPtr* control : {static_cast<const KvWndPtr*>(&settingsButton),
                                    static_cast<const KvWndPtr*>(&showButton), static_cast<const KvWndPtr*>(&checkButton)})
        if (control->IsValid())
            LayoutRight(*control, &top);

    const int bottomHeight = std::max(idealHeight(changeButton), idealHeight(userNameStatic));
    CLayoutHelper bottom = area.SplitBottom(bottomHeight);
    if (helpLink.IsValid())
        LayoutLeft(helpLink, &bottom, -1, 2);
    if (aboutLink.IsValid())
        LayoutLeft(aboutLink, &bottom, -1, 2);
    if (changeButton.IsValid())
        LayoutRight(changeButton, &bottom);
    if (userNameStatic.IsValid())
        LayoutRight(userNameStatic, &bottom);

    LayoutList(&area);
}

KvSize CDownloadDlg::GetMinimumClientSize()
{
    const int spacing = GetSpacing(1);
    const auto width = [this, spacing](std::initializer_list<const KvWndPtr*> controls) {
        int sum = 0;
        for (const KvWndPtr* control : controls)
            if (control->IsValid())
                sum += std::max(0, GetChildIdealWidth(*control)) + spacing;
        return sum;
    };
    const auto height = [this](const KvWndPtr& control) {
        return control.IsValid() ? std::max(0, GetChildIdealHeight(control, INT_MAX)) : 0;
    };
    const int top = width({&logoStatic, &checkButton, &showButton, &settingsButton});
    int bottom = width({&helpLink, &aboutLink, &userNameStatic, &changeButton});
    if (userNameStatic.IsValid())
        for (int i = 0; i < GetAttachedLabelCount(userNameStatic); ++i)
            bottom += std::max(0, GetChildIdealWidth(GetAttachedLabel(userNameStatic, i))) + spacing;
    const int bands = std::max(height(logoStatic), height(settingsButton)) +
                      std::max(height(changeButton), height(userNameStatic));
    const int rows = KvColumnReportCtrl::GetHeaderHeight() + MinimumListRows * QuorvaneDownloadListCtrl::RowHeight;
    return KvSize(std::max(top, bottom) + 2 * spacing, bands + rows + 4 * spacing);
}

intptr_t CDownloadDlg::OnGetMinMaxInfo(KvMinMaxInfo* info)
{
    const intptr_t result = KvPopupWnd::OnGetMinMaxInfo(info);
    if (info && checkButton.IsValid())
    {
        KvSize client = GetMinimumClientSize();
        const KvSize window = CalcWindowSize(&client, false, false);
        info->minTrackSize.x = std::max<int>(info->minTrackSize.x, window.cx);
        info->minTrackSize.y = std::max<int>(info->minTrackSize.y, window.cy);
    }
    return result;
}

// --- checks and starts --------------------------------------------------------------

bool CDownloadDlg::CheckForNewDownloads()
{
    return RunCheck(true);
}

void CDownloadDlg::RunWorkBeforeFirstCheck()
{
    // Taken first, so that it runs once even when its work checks again.
    std::function<void()> work = std::move(m_beforeFirstCheck);
    m_beforeFirstCheck = nullptr;
    if (work)
        work();
}

bool CDownloadDlg::RunCheck(bool retryFailed)
{
    RunWorkBeforeFirstCheck();
    if (m_closing)
        return false;
    if (m_quiet > 0)
    {
        m_checkAsked = true;
        m_checkAskedRetries = m_checkAskedRetries || retryFailed;
        return false;
    }
    // This check offers what failed: the back-off has nothing left to do.
    if (retryFailed)
        KillTimer(TimerRetry);
    ++m_quiet;
    KvNumberArray<int> ids;
    const bool delivered = m_store->GetNewDownloads(ids, retryFailed);
    if (delivered)
        StoreCredentialsInOptions(m_options, *m_store);
    if (userNameStatic.IsValid())
        userNameStatic->SetWindowText(m_options.userName);
    for (int i = 0; i < ids.GetCount(); ++i)
    {
        if (m_store->IsCancelled())
        {
            --m_quiet;
            RunAskedMeanwhile();
            return delivered;
        }
        const int id = ids[i];
        KvString artist, album, title, samplingFrequency, artwork;
        {
            KvMutexLock records(m_store->GetRecordLock());
            const CQuorvane::CDownload* record = m_store->FindDownload(id);
            if (!record)
                continue;
            artist = KvString(record->m_artist.GetString());
            album = KvString(record->m_albumTitle.GetString());
            title = KvString(record->m_trackTitle.GetString());
            samplingFrequency = KvString(record->m_samplingFrequency.GetString());
            artwork = KvString(record->m_artwork.GetString());
        }
        // A worker already there for the id goes (it stops); the download
        // keeps its row, which shows the new worker.
        m_threads.erase(id);
        QuorvanDownloadThread* thread = CreateDownloadThread(id);
        if (!thread)
            continue;
        m_threads[id].reset(thread);
        m_endOfDownloadsHandled = false;
        if (std::find(m_batch.begin(), m_batch.end(), id) == m_batch.end())
            m_batch.push_back(id);
        Row row;
        row.id = id;
        const KvString format = GetDownloadFormatText(*thread);
        row.texts[ColumnArtist] = artist;
        row.texts[ColumnAlbum] = album;
        row.texts[ColumnTrack] = title;
        row.texts[ColumnFormat] = samplingFrequency.IsEmpty() ? format : samplingFrequency + L" " + format;
        row.texts[ColumnStatus] = GetDownloadStatusText(*thread);
        const int known = FindRow(id);
        if (known < 0)
            AppendRow(row);
        else
            for (int column = ColumnArtist; column < ColumnCount; ++column)
                SetRowText(known, column, row.texts[column]);
        GetArtworkImage(artwork);
        {
            KvMutexLock lock(m_artworkLock);
            m_artworkOfRow[id] = std::wstring(artwork.GetString());
        }
    }
    // Rows that need the vertical scroll bar narrow the list: the columns
    // share what is left.
    RebuildColumns();
    --m_quiet;
    if (!m_store->IsCancelled())
        StartPendingDownloads();
    RunAskedMeanwhile();
    return delivered;
}

void CDownloadDlg::StartPendingDownloads()
{
    if (m_rows.empty())
        return;
    std::vector<KvThread*> workers;
    for (const Row& row : m_rows)
        workers.push_back(FindThread(row.id));
    KvStartPendingWorkers(workers, m_options.GetEffectiveMaximumConcurrent(),
                          [this](size_t row) { EnsureRowVisible(int(row)); });
}

bool CDownloadDlg::StopAllDownloads(bool confirm)
{
    const auto anyRunning = [this] {
        for (const auto& entry : m_threads)
            if (entry.second->IsRunning())
                return true;
        return false;
    };
    if (!anyRunning())
        return true;
    // The box runs the event loop: workers end meanwhile, and no check may
    // replace one while it is up. What they ask for waits for the caller.
    ++m_quiet;
    if (confirm)
    {
        const KvString text =
            Translate(L"This will stop any pending downloads.\r\n\r\nAre you sure you want to continue?");
        const KvString caption = Translate(L"Confirm Stop Downloads");
        // Yes is the default answer (Return), No the cancel answer (Escape).
        if (ShowMessageBoxEx(text.GetString(), caption.GetString(), 4, 6, 7, L"", 0, 0, 0, 0) != 6)
        {
            --m_quiet;
            return false;
        }
    }
    // Stopping hands over the workers' last messages: walked from a copy.
    std::vector<QuorvanDownloadThread*> running;
    for (const auto& entry : m_threads)
        if (entry.second->IsRunning())
            running.push_back(entry.second.get());
    for (QuorvanDownloadThread* thread : running)
        thread->Stop(-1);
    --m_quiet;
    return true;
}

void CDownloadDlg::OnClose()
{
    if (!StopAllDownloads(true))
    {
        RunAskedMeanwhile();
        return;
    }
    m_closing = true;
    KvPopupWnd::OnClose();
}

void CDownloadDlg::OnChangeAccount()
{
    if (!StopAllDownloads(true))
    {
        RunAskedMeanwhile();
        return;
    }
    ++m_quiet;
    m_store->EnsureCredentials(true, false, L"");
    --m_quiet;
    if (!StoreCredentialsInOptions(m_options, *m_store))
    {
        RunAskedMeanwhile();
        return;
    }
    // What the old account's workers asked for meanwhile goes with them.
    m_checkAsked = m_checkAskedRetries = m_endAsked = false;
    m_batch.clear();
    if (userNameStatic.IsValid())
        userNameStatic->SetWindowText(m_options.userName);
    m_threads.clear();
    m_store->ClearOrders();
    DeleteAllRows();
    CheckForNewDownloads();
}

int CDownloadDlg::RunOptionsDialog()
{
    QuorvaneDownloadOptionsWnd dialog(&m_options);
    return dialog.DoModal(KvWndPtr(), KvSize(0, 0));
}

void CDownloadDlg::OnSettings()
{
    RunWorkBeforeFirstCheck();
    RunOptionsDialog();
    // The dialog saved the options itself; a new folder is for the next
    // workers, a new limit for the next start.
    SnapshotDownloadFolder();
}

void CDownloadDlg::OpenDownloadFolder()
{
    KvFilename folder(GetDownloadFolder());
    folder.OpenFolder();
}
