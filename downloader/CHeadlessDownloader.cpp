#include "downloader/CHeadlessDownloader.h"

#include "downloader/CQuorvane.h"
#include "downloader/QuorvanDownloadStartRule.h"
#include "downloader/QuorvanDownloadThread.h"

#include "runtime/CMainThreadMessageManager.h"
#include "runtime/KvCommandManager.h"
#include "ui/window/KvLoopWait.h"

namespace {

// No display: only a due timer or a wake-up ends a wait.
class CNoEvents : public KvLoopWait::ISource
{
public:
    int GetQueued(int) override { return 0; }
    int GetDescriptors(int*, int) override { return 0; }
    void OnReadable(int) override {}
};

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
    std::lock_guard<std::mutex> hold(m_waitMutex);
    m_stopRequested.store(true);
    if (m_wait)
        m_wait->WakeUp();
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
    // Sleeps until a timer is due, as the window's event loop does: every
    // change of a worker (its end included) comes as a main-thread message,
    // which arms a timer and so ends the sleep; StopAll wakes it too.
    KvCmdManager* timers = KvGetCmdManager(true);
    IKvTimerWaiter* const previousWaiter = timers ? timers->GetWaiter() : nullptr;
    CNoEvents noEvents;
    {
        KvLoopWait wait(timers);
        {
            std::lock_guard<std::mutex> hold(m_waitMutex);
            m_wait = &wait;
        }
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
            if (AllEnded())
            {
                // The end messages still queued start nothing more.
                messages.FlushMessages(nullptr);
                if (AllEnded())
                    break;
            }
            wait.Wait(&noEvents, -1, true);
        }
        std::lock_guard<std::mutex> hold(m_waitMutex);
        m_wait = nullptr;
    }
    if (timers && !timers->GetWaiter())
        timers->SetWaiter(previousWaiter);
    for (const auto& thread : m_threads)
        m_results.push_back(
            {thread->GetDownloadId(), thread->GetStatusText(), thread->GetFinalPath(), thread->GetFailureReason()});
    // The workers go while the message manager they post to still exists.
    m_threads.clear();
    return true;
}
