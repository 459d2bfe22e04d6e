#include "downloader/CHeadlessDownloader.h"

#include "downloader/CQuorvane.h"
#include "downloader/QuorvanDownloadStartRule.h"
#include "downloader/QuorvanDownloadThread.h"

#include "runtime/CMainThreadMessageManager.h"
#include "runtime/KvCommandManager.h"

namespace {

// The idle step of the window's event loop.
const int kIdleSleepMs = 5;

} // namespace

CHeadlessDownloader::CHeadlessDownloader(CQuorvane& client, const KvString& downloadFolder, int maximumConcurrent)
    : m_client(client), m_downloadFolder(downloadFolder.GetString()),
      m_maximumConcurrent(maximumConcurrent > 0 ? maximumConcurrent : 1)
{
}

CHeadlessDownloader::~CHeadlessDownloader()
{
    m_threads.clear();
}

KvString CHeadlessDownloader::GetDownloadFolder()
{
    return KvString(m_downloadFolder.GetString());
}

void CHeadlessDownloader::RefreshDownload(int)
{
    // No row to redraw.
}

void CHeadlessDownloader::OnThreadFinished()
{
    StartPendingDownloads();
}

QuorvanDownloadThread* CHeadlessDownloader::FindThread(int downloadId) const
{
    for (const auto& thread : m_threads)
        if (thread->GetDownloadId() == downloadId)
            return thread.get();
    return nullptr;
}

void CHeadlessDownloader::StopAll()
{
    m_stopRequested.store(true);
}

void CHeadlessDownloader::StartPendingDownloads()
{
    if (m_stopRequested.load())
        return;
    std::vector<KvThread*> workers;
    for (const auto& thread : m_threads)
        workers.push_back(thread.get());
    const int running = KvStartPendingWorkers(workers, m_maximumConcurrent);
    if (running > m_peakRunning)
        m_peakRunning = running;
}

bool CHeadlessDownloader::AllEnded() const
{
    for (const auto& thread : m_threads)
    {
        if (thread->IsRunning())
            return false;
        if (thread->GetStartCount() == 0 && !m_stopRequested.load())
            return false;
    }
    return true;
}

bool CHeadlessDownloader::Run()
{
    m_results.clear();
    // The process's main-thread messages, delivered by the timers run below.
    CMainThreadMessageManager messages;
    KvNumberArray<int> ids;
    if (!m_client.GetNewDownloads(ids))
        return false;
    for (int i = 0; i < ids.GetCount(); ++i)
        if (m_client.FindDownload(ids[i]))
            m_threads.emplace_back(new QuorvanDownloadThread(this, &m_client, ids[i]));
    StartPendingDownloads();
    bool stopped = false;
    for (;;)
    {
        if (m_stopRequested.load() && !stopped)
        {
            stopped = true;
            for (const auto& thread : m_threads)
                if (thread->IsRunning())
                    thread->SetStopFlag(true);
        }
        if (KvCmdManager* timers = KvGetCmdManager(true))
            timers->RunTimers();
        if (AllEnded())
        {
            // The end messages still queued start nothing more.
            messages.FlushMessages(nullptr);
            if (AllEnded())
                break;
        }
        Sleep(kIdleSleepMs);
    }
    for (const auto& thread : m_threads)
        m_results.push_back(
            {thread->GetDownloadId(), thread->GetStatusText(), thread->GetFinalPath(), thread->GetFailureReason()});
    // The workers go while the message manager they post to still exists.
    m_threads.clear();
    return true;
}
