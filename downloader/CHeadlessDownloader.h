// The owner of the download workers when no window runs: checks the store
// once, starts the workers in list order while fewer than the limit run,
// and delivers their main-thread messages itself, sleeping until the
// command manager's next timer is due as the window's event loop does,
// until every worker has ended.
#pragma once

#include "downloader/IDownloadThreadOwner.h"

#include "core/KvString.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class CQuorvane;
class KvLoopWait;
class QuorvanDownloadThread;

class CHeadlessDownloader : public IDownloadThreadOwner
{
public:
    // The default of "Maximum Concurrent Downloads".
    enum
    {
        DefaultMaximumConcurrent = 3
    };

    // client: logged-in credentials set, its prompt chosen by the caller; not owned.
    CHeadlessDownloader(CQuorvane& client, const KvString& downloadFolder,
                        int maximumConcurrent = DefaultMaximumConcurrent);
    ~CHeadlessDownloader();

    // On the thread that owns the process's main-thread messages (none may
    // exist yet): one check, then every new download. False when the check
    // failed; true once every worker has ended, whatever their results.
    bool Run();

    // Any thread: stops the running workers (they end "Canceled") and starts
    // no more.
    void StopAll();

    struct Result
    {
        int downloadId;
        KvString status;
        KvString finalPath;
        KvString failureReason; // empty unless it failed
    };
    // After Run: one entry per download of the check, in list order.
    const std::vector<Result>& GetResults() const { return m_results; }
    // The worker of a download of this run; null when there is none.
    QuorvanDownloadThread* FindThread(int downloadId) const;
    // The most workers seen running at once.
    int GetPeakRunning() const { return m_peakRunning; }

    KvString GetDownloadFolder() override;
    void RefreshDownload(int downloadId) override;
    void OnThreadFinished() override;

private:
    CHeadlessDownloader(const CHeadlessDownloader&) = delete;
    CHeadlessDownloader& operator=(const CHeadlessDownloader&) = delete;

    void StartPendingDownloads();
    bool AllEnded() const;

    CQuorvane& m_client;
    const KvString m_downloadFolder;
    const int m_maximumConcurrent;
    std::vector<std::unique_ptr<QuorvanDownloadThread>> m_threads;
    std::vector<Result> m_results;
    int m_peakRunning = 0;
    std::atomic<bool> m_stopRequested{false};
    // The wait of a Run in progress, for StopAll to wake; null otherwise.
    std::mutex m_waitMutex;
    KvLoopWait* m_wait = nullptr;
};
