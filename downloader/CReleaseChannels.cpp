// The update check on its thread: the base URL, the channel's feed (or the
// latest feed when the beta one is not there), the decision and the verified
// package download.
#include "downloader/CReleaseChannels.h"

#include "downloader/CReleaseChannelValues.h"
#include "downloader/KvStoreSettings.h"
#include "downloader/KvUpdatePackage.h"

#include "core/KvFormatArg.h"
#include "runtime/KvDate.h"
#include "runtime/KvLog.h"
#include "settings/KvOptionsKey.h"
#include "system/KvFileSystem.h"
#include "system/KvFilename.h"
#include "system/KvPath.h"
#include "system/KvVersionNumber.h"
#include "web/KvXMLDocument.h"

#include <cmath>

using namespace releasechannels;

namespace {

// CheckForUpdates stores the kind and starts the thread; Run enters RunCheck, which gets the base
// URL, reads a feed and, for a newer version, downloads the package and records it as pending. The
// status texts and the base URL are shared between the threads under m_lock, and news for the
// owner travels as a posted message to OnMainThreadMessage. The loader, the fallback count and the
// log secret are used by the check's steps without the lock, so those steps must stay on one
// thread.
const wchar_t kCheckScope[] = L"CReleaseChannels::Run";
const int kUTF8 = 2;

KvFilename PlainName(const KvString& text)
{
    KvFilename name;
    name.Set(text, 0, KvFilename::ParsePlain);
    return name;
}

// Downloaded code comes only over https with its certificate checked; plain
// http only while the store client's test switch allows it.
bool IsAllowedURL(const KvString& url)
{
    return url.StartsWith(L"https://", true) || (KvGetStoreAllowPlainHTTP() && url.StartsWith(L"http://", true));
}

} // namespace

// A version of 0 means the feed has no entry for this program. An empty url means there is nothing
// to download, and the message, if there is one, becomes the status.
struct CReleaseChannels::Entry
{
    uint64_t version = 0;
    KvString url;
    KvString message;
    KvString messageURL;
};

CReleaseChannels::CReleaseChannels(IReleaseChannelsCallback* owner)
    : KvCmdTarget(true), CFileLoaderThreadBase(false, true), m_owner(owner), m_kind(0), m_fallbackCount(0)
{
}

CReleaseChannels::~CReleaseChannels()
{
    // The body uses this object's fields to its last line.
    SetDefaultStopTimeout(-1);
    // Waiting in a base destructor would be too late: by then the members are destroyed and Run no
    // longer resolves to this class.
    Stop(-1);
}

bool CReleaseChannels::CheckForUpdates(int kind)
{
    KvMutexLock lock(m_lock);
    if (IsRunning())
    {
        if (kind == CheckAndShow && m_owner)
            m_owner->OnStatusChanged();
        return true;
    }
    Stop(-1);
    m_kind = kind;
    if (kind != CheckInBackground || IsBackgroundCheckDue())
        Start();
    return true;
}

void CReleaseChannels::OnTimer(unsigned id)
{
    if (id == BackgroundTimer)
        CheckForUpdates(CheckInBackground);
}

void CReleaseChannels::StartBackgroundChecks()
{
    SetTimer(BackgroundTimer, BackgroundTimerMs);
}

void CReleaseChannels::StopCheck()
{
    Stop(-1);
}

KvString CReleaseChannels::GetStatusText()
{
    KvMutexLock lock(m_lock);
    return m_statusText;
}

bool CReleaseChannels::GetStatusURL(KvString& url)
{
    KvMutexLock lock(m_lock);
    url = m_statusURL;
    return !url.IsEmpty();
}

void CReleaseChannels::SetStatus(const KvString& text, const KvString& url, bool notify)
{
    {
        KvMutexLock lock(m_lock);
        m_statusText = text;
        m_statusURL = url;
    }
    // The owner is called on the main thread, so the check thread posts a message instead of
    // calling it. Without notify the owner sees the text when it next asks.
    if (notify)
        PostToMainThread(MessageStatusChanged, 0);
}

int CReleaseChannels::OnMainThreadMessage(KvWParam type, KvLParam /*argument*/)
{
    if (type == MessageStatusChanged && m_owner)
        m_owner->OnStatusChanged();
    return 1;
}

void CReleaseChannels::OnProgress(float fraction)
{
    // Halves away from zero; a transfer past its announced size shows 100.
    double percent = std::round(double(fraction) * 100.0);
    // The negated test also catches a NaN fraction, for which >= is false and which must not reach
    // the conversion to int. A fraction of 0.456 shows 46, one of 1.07 shows 100.
    if (!(percent >= 0.0))
        percent = 0.0;
    if (percent > 100.0)
        percent = 100.0;
    SetStatus(KvString::MakeFormatted(Translate(L"Downloading %d%%"), int(percent)), KvString(), false);
}

KvString CReleaseChannels::GetBaseURL()
{
    {
        KvMutexLock lock(m_lock);
        if (!m_baseURL.IsEmpty())
            return m_baseURL;
    }
    // Only the check thread fetches; the lock is not held over the network,
    // so the status getters of the main thread never wait for it.
    const KvString address = GetProductURL(PD_URL_RELEASE_CHANNELS);
    KvString text;
    if (!IsAllowedURL(address) || !m_loader.LoadToString(PlainName(address), text, 0))
        return KvString();
    // A final line feed would spoil every feed URL built on it.
    text.Trim();
    if (!IsValidURL(text) || !IsAllowedURL(text))
        return KvString();
    KvMutexLock lock(m_lock);
    m_baseURL = text;
    return m_baseURL;
}

// The secret is set only while RunCheck runs. Log lines with a feed or package URL need this call,
// since the beta password is part of the path.
KvString CReleaseChannels::ForLog(const KvString& url) const
{
    KvString text = url;
    if (!m_logSecret.IsEmpty())
        text.Replace(m_logSecret, L"****");
    return text;
}

bool CReleaseChannels::ReadFeed(const KvString& folderURL, int requiredVersion, Entry& entry)
{
    CLogScope scope(KV_LOG_GENERAL, kCheckScope, false);
    // RunCheck may pass the same entry for a second feed; the reset leaves nothing of the first.
    entry = Entry();
    if (!IsAllowedURL(folderURL))
    {
        scope.LogFormat(L"refusing the feed %s", ForLog(folderURL));
        return false;
    }
    KvXMLDocument document;
    if (!m_loader.LoadXML(PlainName(folderURL + L"index.xml"), document, kUTF8))
    {
        scope.LogFormat(L"no feed at %sindex.xml", ForLog(folderURL));
        return false;
    }
    document.ResetPosition();
    if (!document.FindElement(L"Index"))
        return false;
    if (requiredVersion >= 0 &&
        WideTextToInt(document.GetAttribute(document.GetCurrentElement(), L"version")) != requiredVersion)
        return false;
    if (!document.EnterElement())
        return false;
    scope.LogFormat(L"reading the feed %sindex.xml", ForLog(folderURL));

    const KvString internalName = GetProductName(kProductInternalName);
    while (document.FindElement(L"Entry"))
    {
        if (!document.EnterElement())
            continue;
        const KvString name = document.GetTopElementData(L"Name");
        const KvString platform = document.GetTopElementData(L"Platform");
        if (name.CompareNoCase(internalName) != 0 || platform.CompareNoCase(L"Linux") != 0)
        {
            document.LeaveElement();
            continue;
        }
        entry.version = ParseVersionNumber(document.GetTopElementData(L"Version"));
        // A bare name such as "app.deb" is put behind the feed's folder URL, which for the beta
        // channel includes the password.
        entry.url = document.GetTopElementData(L"URL");
        // An empty address stays empty: such an entry is up to date.
        if (!entry.url.IsEmpty() && entry.url.FindTextNoCase(L"://") < 0)
            entry.url = folderURL + entry.url;
        entry.message = document.GetTopElementData(L"UpToDateMessage");
        // The cleaned text is also the key of the announced messages, so a difference in line
        // breaks alone does not announce it twice.
        entry.message.ReplaceLineBreaks(false, L"\r\n");
        entry.message.Trim();
        entry.messageURL = document.GetTopElementData(L"UpToDateMessageURL");
        document.LeaveElement();
        break;
    }
    return true;
}

bool CReleaseChannels::DownloadPackage(const CReleaseChannelSettings& settings, const Entry& entry)
{
    CLogScope scope(KV_LOG_GENERAL, kCheckScope, false);
    SetStatus(Translate(L"Downloading..."), KvString(), false);
    if (!IsAllowedURL(entry.url))
    {
        scope.LogFormat(L"refusing the package %s", ForLog(entry.url));
        return false;
    }
    const KvString folder = GetDownloadFolder(settings);
    if (settings.DownloadsToKeep > 0)
        KvFileSystem::PruneOldFilesFromDirectory(folder, settings.DownloadsToKeep, -1);
    const KvString path = folder + GetPackageFileName(GetProductName(kProductInternalName), entry.version);
    const KvString versionText = GetVersionNumberText(entry.version);
    scope.LogFormat(L"downloading %s to %s", ForLog(entry.url), path);

    // Widened before the shift: 512 MiB is 536870912 bytes, but 2048 MiB would already overflow a
    // 32-bit int.
    const int64_t limit = int64_t(settings.MaximumPackageMiB) << 20;
    m_loader.SetProgressCallback(this);
    m_loader.SetMaximumSize(limit, true);
    KvFilename destination = PlainName(path);
    const bool loaded = m_loader.LoadToFile(PlainName(entry.url), destination, CFileLoader::ModeResumeKeep);
    // The same loader serves the base URL and the feeds, so the limit and the callback are taken
    // back before any return.
    m_loader.SetMaximumSize(-1, true);
    m_loader.SetProgressCallback(nullptr);
    // Tells an oversized package from a broken transfer, by the bytes on disk or by the announced
    // length. It is deleted, since resuming it could only hit the limit again.
    if (!loaded && (KvFileSystem::GetFileSize(path, false) >= limit ||
                    m_loader.GetResponseHeader(L"Content-Length").ToInt64() > limit))
    {
        scope.LogFormat(L"refusing the package %s: larger than %d MiB", ForLog(entry.url), settings.MaximumPackageMiB);
        KvFileSystem::DeleteFile(path);
        return false;
    }
    if (!loaded)
    {
        // A partial file stays for the next attempt; a link is never ours.
        if (KvIsSymbolicLink(path))
            KvFileSystem::DeleteFile(path);
        scope.Log(L"the package download failed");
        return false;
    }
    KvString problem;
    // Nothing is recorded before this check passes, and a refused file is deleted so that a later
    // attempt does not resume from it.
    if (!KvIsUpdatePackage(path, versionText, &problem))
    {
        scope.LogFormat(L"refusing the downloaded package %s: %s", path, problem);
        KvFileSystem::DeleteFile(path);
        return false;
    }
    SetPendingInstall(path, versionText);
    return true;
}

int CReleaseChannels::Run()
{
    return RunCheck() ? 1 : 0;
}

bool CReleaseChannels::RunCheck()
{
    CLogScope scope(KV_LOG_GENERAL, kCheckScope);
    KvOptionsKey key(kInstallerKey);
    // Set before any work, so a process that dies during the check leaves a failure behind. The
    // end of this method overwrites the mark, or deletes it when stopped.
    key.WriteInt(kLastCheckSuccessValue, 0);
    SetStatus(Translate(L"Checking for updates..."), KvString(), false);
    if (m_kind == CheckAndShow)
        PostToMainThread(MessageStatusChanged, 0);

    CReleaseChannelSettings settings;
    settings.Load();
    // Must be set before the first logged URL. Load may have turned beta into latest, in which
    // case there is no secret.
    m_logSecret = settings.Channel == ChannelBeta ? settings.Password : KvString();
    const uint64_t running = ParseVersionNumber(GetProductVersion());

    bool ok = false;
    bool haveFeed = false;
    Entry entry;
    const KvString base = GetBaseURL();
    if (base.IsEmpty())
        scope.Log(L"no release base URL");
    else
    {
        // The base text must end with a slash itself, as nothing is put between it and the folder
        // name.
        KvString folderURL = base + GetChannelFolder(settings.Channel) + L"/";
        if (settings.Channel == ChannelBeta)
            folderURL += settings.Password + L"/";
        const KvString latestURL = base + GetChannelFolder(ChannelLatest) + L"/";

        if (!IsStopping() && ReadFeed(folderURL, -1, entry))
        {
            haveFeed = true;
            m_fallbackCount = 0;
        }
        else if (settings.Channel == ChannelBeta && !IsStopping() && ReadFeed(latestURL, 1, entry))
        {
            haveFeed = true;
            folderURL = latestURL;
            // Three fallbacks in a row only borrow the latest feed; the fourth changes the stored
            // channel and drops the password. The count starts anew with each object and whenever
            // the chosen channel's own feed loads.
            if (++m_fallbackCount > 3)
            {
                scope.Log(L"the beta feed is gone: switching to the latest channel");
                settings.Channel = ChannelLatest;
                settings.Password.Empty();
                settings.Save();
            }
        }
    }

    if (haveFeed && !IsStopping() && entry.version != 0)
    {
        // Versions compare as packed numbers, so 1.10.0 counts as newer than 1.9.9.
        if (entry.version <= running || entry.url.IsEmpty())
        {
            if (entry.message.IsEmpty())
            {
                SetStatus(KvString::MakeFormatted(Translate(L"%s is up to date (%s)"),
                                                  GetProductName(kProductDisplayName),
                                                  GetVersionNumberText(running)),
                          KvString(), false);
            }
            else
            {
                // The owner hears of each message once in this object's life.
                const bool first = m_announcedMessages.Add(entry.message);
                SetStatus(entry.message, entry.messageURL, first);
            }
            ok = true;
        }
        else
        {
            // A package of this version that still waits is not fetched twice. When its file is
            // gone, GetPendingInstall clears the record and the download runs again.
            KvString pendingVersion;
            if (GetPendingInstall(nullptr, &pendingVersion) &&
                pendingVersion.CompareNoCase(GetVersionNumberText(entry.version)) == 0)
                ok = true;
            else
                ok = DownloadPackage(settings, entry);
        }
    }
    else if (haveFeed && entry.version == 0)
        scope.Log(L"no entry of this program in the feed");

    // Read once, so the status text and the stored values below agree even if a stop arrives in
    // between.
    const bool stopped = IsStopping();
    if (!ok)
    {
        SetStatus(stopped ? Translate(L"The check for updates has been canceled")
                          : Translate(L"There was a problem checking for updates."),
                  KvString(), false);
    }
    // Comes last so that a waiting package outranks the other status texts, even after a failed or
    // canceled check.
    if (GetPendingInstall(nullptr, nullptr))
        SetStatus(Translate(L"An update is ready to install."), KvString(), true);
    if (!stopped)
    {
        // The interval counts from the end of the check. A stopped one leaves the old date, so a
        // background check that was due stays due.
        key.WriteString(kLastCheckDateValue, KvDate::GetCurrentDate().GetHTTPDateText());
        key.WriteInt(kLastCheckSuccessValue, ok ? 1 : 0);
    }
    else
        key.DeleteValue(kLastCheckSuccessValue);
    scope.SetResult(ok ? 1 : 0);
    m_logSecret.Empty();
    return ok;
}
