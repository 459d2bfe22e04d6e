// The program's main window: checks the store for new downloads, shows one
// list row per track with its artwork and progress, starts the downloads in
// list order up to the configured number at once, and offers the account,
// folder and settings actions. Everything runs on the UI thread; the
// download workers reach it only through their main-thread messages, which
// the UI service's event pump delivers.
#pragma once

#include "downloader/CQuorvane.h"
#include "downloader/IDownloadThreadOwner.h"
#include "downloader/QuorvaneDownloadOptions.h"

#include "core/KvThread.h"
#include "ui/menus/KvPopupWnd.h"
#include "ui/window/KvWndPtr.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CMainThreadMessageManager;
class CPasswordPrompt;
class CReleaseChannels;
class IKvImage;
class KvButton;
class KvImageStatic;
class KvStatic;
class QuorvanDownloadThread;
class QuorvaneDownloadListCtrl;

class CDownloadDlg : public KvPopupWnd, public IDownloadThreadOwner
{
public:
    KV_DECLARE_WND_CLASS(CDownloadDlg, KvPopupWnd)

    enum
    {
        TimerFirstCheck = 1,
        // Offers the downloads that failed again, after a back-off.
        TimerRetry = 2,
        FirstCheckDelayMs = 100,
        // The back-off: a minute, doubling with every batch that fails
        // again, never more than an hour.
        RetryFirstDelayMs = 60000,
        RetryLongestDelayMs = 3600000,
        // The window never gets smaller than its buttons and a row of the
        // list: this many rows of the list stay.
        MinimumListRows = 1,
        ClientWidth = 950,
        ClientHeight = 400,
        ArtworkSide = 48,
        // Store covers can be several MB; more than the loader's own memory
        // limit is not a cover.
        ArtworkByteLimit = 16 << 20,
        // Decoded covers larger than this are refused before decoding.
        ArtworkPixelLimit = 6000 * 6000,
        // The list's columns: artwork, artist, album, track, format, status.
        ColumnArtwork = 0,
        ColumnArtist = 1,
        ColumnAlbum = 2,
        ColumnTrack = 3,
        ColumnFormat = 4,
        ColumnStatus = 5,
        ColumnCount = 6
    };

    // Loads the options and hands their stored account to the store client.
    CDownloadDlg();
    // Deletes the workers (each stops), the images, the update check and
    // the store client.
    ~CDownloadDlg() override;

    // Resizable both ways.
    int GetPopupType() override { return TypeFree; }
    KvString GetTitle() override;
    void OnInitialize() override;
    intptr_t OnTimer(unsigned id) override;
    void OnLayout(CLayoutHelper* layout) override;
    // The smallest size that keeps the buttons, the bottom row and a row of
    // the list whole.
    intptr_t OnGetMinMaxInfo(KvMinMaxInfo* info) override;
    // The smallest client size for that.
    KvSize GetMinimumClientSize();
    // Asks before stopping running downloads; No keeps the window open.
    void OnClose() override;

    // Work the first check for downloads (or the settings) needs done, run
    // once on the UI thread before either; the first check's timer runs it
    // after the window's first paint.
    void SetWorkBeforeFirstCheck(std::function<void()> work) { m_beforeFirstCheck = std::move(work); }

    // One check: the store's new downloads, and those that failed before,
    // become rows with workers, then the waiting ones start. True when the
    // store delivered its list.
    bool CheckForNewDownloads();
    // The back-off before the downloads that failed in a batch are offered
    // again, after the round-th batch in a row that failed (0 first).
    static int GetRetryDelayMs(int round);
    void StartPendingDownloads();
    // Stops every running worker, after the stop question when confirm is
    // set; false when the user declines.
    bool StopAllDownloads(bool confirm);
    // The "Change" button.
    void OnChangeAccount();
    // The "Settings" button.
    void OnSettings();
    // Opens the download folder in the desktop's file manager.
    void OpenDownloadFolder();
    // The cached 48 x 48 artwork of a download; null for an empty URL or a
    // cover that could not be loaded (the failure is cached too).
    IKvImage* GetArtworkImage(const KvString& url);
    // The cached cover of a row's download, never fetched here: the list
    // asks while it draws, possibly on its draw workers. Null for none.
    IKvImage* GetArtworkImageOf(int downloadId);

    // The status cell of a worker: its status text, or with a progress a
    // parameter bag holding "Text" and "ProgressPercentage".
    // A failed worker's cell says why: "Failed", a line break and its reason.
    static KvString GetDownloadStatusText(QuorvanDownloadThread& thread);
    // The format cell: the record's format, or the conversion target's
    // extension, upper-cased ("M4A" shows as "ALAC"); empty without a record.
    KvString GetDownloadFormatText(QuorvanDownloadThread& thread);
    // The two cell texts from their parts.
    static KvString FormatStatusText(const KvString& status, float downloadFraction, float conversionFraction);
    static KvString FormatFormatText(const KvString& format, bool converted, const KvString& extension);
    // The column widths for the list's usable width: 48 for the artwork,
    // then shares of the rest.
    static void GetColumnWidths(int usableWidth, int widths[ColumnCount]);

    // The download workers' owner.
    KvString GetDownloadFolder() override;
    void RefreshDownload(int downloadId) override;
    void OnThreadFinished() override;

    CQuorvane& GetStore() { return *m_store; }
    QuorvaneDownloadOptions& GetOptions() { return m_options; }
    // The worker of a download; null when there is none.
    QuorvanDownloadThread* FindThread(int downloadId) const;
    // The logo drawn behind the list; null when the resource is missing.
    IKvImage* GetLogo() const { return m_logo.get(); }

    // The rows in list order, as the list shows them.
    int GetRowCount() const { return int(m_rows.size()); }
    int GetRowId(int row) const;
    KvString GetRowText(int row, int column) const;

    KvTypedWndPtr<KvImageStatic> logoStatic;
    KvTypedWndPtr<KvStatic> userNameStatic;
    KvTypedWndPtr<KvButton> changeButton;
    KvTypedWndPtr<KvButton> settingsButton;
    KvTypedWndPtr<KvButton> checkButton;
    KvTypedWndPtr<KvButton> showButton;
    KvTypedWndPtr<QuorvaneDownloadListCtrl> list;
    KvTypedWndPtr<KvStatic> helpLink;
    KvTypedWndPtr<KvStatic> aboutLink;

protected:
    // A new worker for the download, not started.
    virtual QuorvanDownloadThread* CreateDownloadThread(int downloadId);
    // Runs the settings dialog over the options; its result.
    virtual int RunOptionsDialog();
    // The back-off in use (GetRetryDelayMs).
    virtual int RetryDelayMs(int round) { return GetRetryDelayMs(round); }

private:
    void RunWorkBeforeFirstCheck();

    struct Row
    {
        int id;
        KvString texts[ColumnCount];
    };

    int FindRow(int downloadId) const;
    void AppendRow(const Row& row);
    void AddListRow(const Row& row);
    void SetRowText(int row, int column, const KvString& text);
    void DeleteAllRows();
    void EnsureRowVisible(int row);
    void RebuildColumns();
    void CreateList();
    void LayoutList(CLayoutHelper* area);
    void OnCheckClicked();
    // A check; retryFailed offers again what failed before (the follow-up
    // at the end of a batch does not). A check asked for while another
    // check, the stop question or the credentials dialog is up runs after it.
    bool RunCheck(bool retryFailed);
    // The end of a batch of workers: the folder when one delivered a file,
    // the back-off when one failed, and the follow-up check.
    void OnBatchEnded();
    // Once no check, stop question or credentials dialog is up: runs the
    // check and the follow-up of a worker's end asked for meanwhile.
    void RunAskedMeanwhile();
    void SnapshotDownloadFolder();
    IKvImage* LoadArtwork(const KvString& url);

    // The process's main-thread messages when nobody made them before.
    std::unique_ptr<CMainThreadMessageManager> m_messages;
    std::unique_ptr<CPasswordPrompt> m_prompt;
    std::unique_ptr<CQuorvane> m_store;
    QuorvaneDownloadOptions m_options;
    std::map<int, std::unique_ptr<QuorvanDownloadThread>> m_threads;
    // Set while the window goes: the workers' last messages start nothing.
    bool m_closing = false;
    // The covers by URL and the URL of each row's download; the lock guards
    // both, since the list reads them while it draws.
    KvMutex m_artworkLock;
    std::map<std::wstring, std::unique_ptr<IKvImage>> m_artwork;
    std::map<int, std::wstring> m_artworkOfRow;
    std::unique_ptr<IKvImage> m_logo;
    std::unique_ptr<CReleaseChannels> m_releaseChannels;
    std::function<void()> m_beforeFirstCheck;
    std::vector<Row> m_rows;
    // The end of all downloads was followed up (folder, new check) since
    // the last worker was added.
    bool m_endOfDownloadsHandled = false;
    // The downloads whose workers were made since the last end of a batch.
    std::vector<int> m_batch;
    // Batches in a row that ended with a failed download.
    int m_failedBatches = 0;
    // Above 0 while a check, the stop question or the credentials dialog
    // runs: no check starts then, and no worker's end is followed up.
    int m_quiet = 0;
    // Asked for meanwhile: a check (and whether it retries), the end of a
    // worker.
    bool m_checkAsked = false;
    bool m_checkAskedRetries = false;
    bool m_endAsked = false;
    // The list's usable width the columns were last built for.
    int m_columnsWidth = -1;
    // This window's id as the process's main window; 0 before it is shown.
    uint64_t m_mainWindowId = 0;
    // The folder the workers file under, copied for their threads.
    KvMutex m_folderLock;
    KvString m_downloadFolder;
};
