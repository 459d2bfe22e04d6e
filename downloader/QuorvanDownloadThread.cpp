#include "downloader/QuorvanDownloadThread.h"

#include "downloader/CEncoderHost.h"
#include "downloader/IDownloadThreadOwner.h"
#include "downloader/QuorvanDownloadClaim.h"

#include "core/KvFileSave.h"
#include "core/KvHash.h"
#include "runtime/KvLog.h"
#include "system/KvFileSystem.h"
#include "system/KvFilename.h"
#include "system/KvSharedTools.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const wchar_t kBodyScope[] = L"QuorvanDownloadThread::Thread";
// The failure reason of a file whose size is not the one the store gave.
const wchar_t kNotDeclared[] = L"the file is not what the store declared";
// How often a worker looks whether the worker of the same purchase that
// holds its names let them go, and for how many looks a holder may name
// nothing before it counts as another purchase's.
const int kClaimPollMs = 100;
const int kSilentHolderPolls = 20;

struct ConversionTarget
{
    const wchar_t* convert;
    const wchar_t* encoder;
};
const ConversionTarget kTargets[] = {
    {L"flac", L"FLAC Encoder"},
    {L"alac", L"Apple Lossless Audio Codec (ALAC)"},
    {L"aiff", L"AIFF Encoder"},
    {L"wav", L"Uncompressed Wave"},
};

KvFilename PlainName(const KvString& path)
{
    KvFilename name;
    name.Set(path, 0, KvFilename::ParsePlain);
    return name;
}

// Makes sure nothing but a regular file (or nothing) lies at the temporary
// name, never following a link: a link or any other entry there is removed,
// since continuing it would write into whatever it names. False when the
// name cannot be cleared (a folder, or the removal failed). size receives
// the regular file's size, -1 when there is none.
bool ClearTemporaryName(const KvString& path, int64_t& size, CLogScope& scope)
{
    size = -1;
    struct stat st;
    if (::lstat(KvUTF8Text(path), &st) != 0)
        return true;
    if (S_ISREG(st.st_mode))
    {
        size = int64_t(st.st_size);
        return true;
    }
    if (S_ISDIR(st.st_mode))
    {
        scope.Log(L"a folder holds the temporary name");
        return false;
    }
    scope.Log(L"the temporary name is no regular file (a link?): removing it, not following it");
    return KvFileSystem::DeleteFile(path);
}

// The words a row shows beside "Failed" for a file-system error; null
// for errors that say nothing the user can act on.
const wchar_t* DiskReason(int error)
{
    switch (error)
    {
    case ENOSPC:
    case EDQUOT:
        return L"disk full";
    case EACCES:
    case EPERM:
    case EROFS:
        return L"folder not writable";
    default:
        return nullptr;
    }
}

KvString ErrorText(int error)
{
    char buffer[256];
    return KvString::FromUTF8(strerror_r(error, buffer, sizeof(buffer)));
}

// Puts the produced file at the final name, never over a file that is
// there: a final file is only ever the result of one complete rename. A
// file system without a no-replace rename gets a hard link and the removal
// of the old name instead. False with errno's value in error.
bool MoveIntoPlace(const KvString& from, const KvString& to, int& error)
{
    const KvUTF8Text source(from);
    const KvUTF8Text target(to);
    if (::renameat2(AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
    {
        error = errno;
        return false;
    }
    if (::link(source, target) == 0)
    {
        ::unlink(source);
        return true;
    }
    error = errno;
    return false;
}

} // namespace

KvString QuorvanDownloadThread::EncoderNameForConvert(const KvString& convert)
{
    for (const ConversionTarget& target : kTargets)
        if (convert.CompareNoCase(target.convert) == 0)
            return KvString(target.encoder);
    return KvString();
}

QuorvanDownloadThread::QuorvanDownloadThread(IDownloadThreadOwner* owner, CQuorvane* client, int downloadId)
    : CFileLoaderThreadBase(false, true), m_owner(owner), m_client(client), m_downloadId(downloadId),
      m_downloadFraction(0), m_conversionFraction(0), m_statusText(Translate(L"Ready to download"))
{
    if (m_client)
    {
        KvMutexLock records(m_client->GetRecordLock());
        if (const CQuorvane::CDownload* record = m_client->FindDownload(m_downloadId))
            m_encoderName = EncoderNameForConvert(record->m_convert);
    }
    if (!m_encoderName.IsEmpty())
    {
        CEncoderPlugin plugin(m_encoderName, L"File Conversion");
        if (plugin.Load(nullptr, true))
            m_outputExtension = plugin.GetProperty(L"Extension");
    }
}

QuorvanDownloadThread::~QuorvanDownloadThread()
{
    // The KvThread part would wait only after these members are gone.
    SetStopFlag(true);
    SetDefaultStopTimeout(-1);
    Stop(-1);
    WaitForExit();
}

KvString QuorvanDownloadThread::GetStatusText()
{
    KvMutexLock lock(GetLock());
    return KvString(m_statusText.GetString());
}

float QuorvanDownloadThread::GetDownloadFraction()
{
    KvMutexLock lock(GetLock());
    return m_downloadFraction;
}

float QuorvanDownloadThread::GetConversionFraction()
{
    KvMutexLock lock(GetLock());
    return m_conversionFraction;
}

KvString QuorvanDownloadThread::GetOutputExtension()
{
    KvMutexLock lock(GetLock());
    return KvString(m_outputExtension.GetString());
}

KvString QuorvanDownloadThread::GetEncoderName()
{
    KvMutexLock lock(GetLock());
    return KvString(m_encoderName.GetString());
}

KvString QuorvanDownloadThread::GetFinalPath()
{
    KvMutexLock lock(GetLock());
    return KvString(m_finalPath.GetString());
}

KvString QuorvanDownloadThread::GetFailureReason()
{
    KvMutexLock lock(GetLock());
    return KvString(m_failureReason.GetString());
}

void QuorvanDownloadThread::SetFailureReason(const wchar_t* reason)
{
    const KvString translated = Translate(reason);
    KvMutexLock lock(GetLock());
    if (m_failureReason.IsEmpty())
        m_failureReason = translated;
}

void QuorvanDownloadThread::SetStatus(const wchar_t* text)
{
    const KvString translated = Translate(text);
    {
        KvMutexLock lock(GetLock());
        m_statusText = translated;
    }
    PostToMainThread(MessageStateChanged, 0);
}

bool QuorvanDownloadThread::IsCanceled()
{
    return GetStopFlag();
}

void QuorvanDownloadThread::OnProgress(float fraction)
{
    {
        KvMutexLock lock(GetLock());
        m_downloadFraction = fraction;
    }
    PostToMainThread(MessageStateChanged, 0);
}

int QuorvanDownloadThread::OnMainThreadMessage(KvWParam type, KvLParam)
{
    if (type == MessageEnded)
    {
        const bool stopped = GetStopFlag();
        Stop(-1);
        if (m_owner)
        {
            m_owner->RefreshDownload(m_downloadId);
            if (!stopped)
                m_owner->OnThreadFinished();
        }
    }
    else if (type == MessageStateChanged && m_owner)
    {
        m_owner->RefreshDownload(m_downloadId);
    }
    return 1;
}

bool QuorvanDownloadThread::Transfer(const CQuorvane::CDownload& record, const KvString& temporaryDownload,
                                     CLogScope& scope)
{
    const int64_t expected = record.m_size;
    if (record.m_path.IsEmpty())
        return false;
    // A file longer than the track cannot be the start of it: it is fetched
    // again once. A short one stays for the next resume.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        int64_t have = -1;
        if (!ClearTemporaryName(temporaryDownload, have, scope))
            return false;
        if (expected > 0 && have == expected)
            return true;
        if (expected > 0 && have > expected)
        {
            scope.LogFormat(L"partial file of %lld bytes is longer than the track, fetching it again", have);
            KvFileSystem::DeleteFile(temporaryDownload);
        }
        m_loader.SetProgressCallback(this);
        m_loader.SetTimeout(TransferTimeoutMs);
        CQuorvane::SetTrackSizeLimit(m_loader, expected);
        KvFilename destination = PlainName(temporaryDownload);
        if (!m_loader.LoadToFile(PlainName(record.m_path), destination, CFileLoader::ModeResumeKeep))
        {
            // A full disk breaks the transfer off too: the disk is the reason.
            if (const int error = m_loader.GetWriteError())
                FailForDisk(error, L"cannot write", temporaryDownload, scope);
            else
                NoteLoadFailure(scope, expected);
            return false;
        }
        if (!ClearTemporaryName(temporaryDownload, have, scope))
            return false;
        if (expected <= 0)
        {
            if (have > 0)
                return true;
            scope.Log(L"the store sent an empty file");
            SetFailureReason(kNotDeclared);
            return false;
        }
        if (have == expected)
            return true;
        scope.LogFormat(L"transfer gave %lld of %lld bytes", have, expected);
        if (have < expected)
        {
            SetFailureReason(kNotDeclared);
            return false;
        }
        KvFileSystem::DeleteFile(temporaryDownload);
    }
    SetFailureReason(kNotDeclared);
    return false;
}

void QuorvanDownloadThread::FailForDisk(int error, const wchar_t* step, const KvString& path, CLogScope& scope)
{
    scope.LogFormat(L"%s %s: %s", step, path, ErrorText(error));
    if (const wchar_t* reason = DiskReason(error))
        SetFailureReason(reason);
}

void QuorvanDownloadThread::FailForSave(const wchar_t* reason, const KvString& file, CLogScope& scope)
{
    const KvString folder = PlainName(file).GetFolder();
    struct statvfs disk;
    const bool known = ::statvfs(KvUTF8Text(folder), &disk) == 0;
    const int64_t space = known ? int64_t(disk.f_bavail) * int64_t(disk.f_frsize) : -1;
    // A save may write the whole file anew beside it.
    const int64_t needed = KvFileSystem::GetFileSize(file);
    scope.LogFormat(L"%s: %s (%lld bytes free, %lld needed to write it anew)", Translate(reason), file, space, needed);
    if ((known && (disk.f_flag & ST_RDONLY) != 0) || ::access(KvUTF8Text(folder), W_OK) != 0)
        SetFailureReason(L"folder not writable");
    else if (known && space < needed)
        SetFailureReason(L"disk full");
    else
        SetFailureReason(reason);
}

QuorvanDownloadThread::NameChoice QuorvanDownloadThread::ChooseNames(const CQuorvane::CDownload& record,
                                                                     const KvString& holder,
                                                                     QuorvanDownloadPaths& paths,
                                                                     QuorvanDownloadClaim& claim, CLogScope& scope)
{
    const QuorvanDownloadPaths plain = paths;
    const KvString folder = PlainName(plain.finalPath).GetFolder();
    errno = 0;
    if (!KvMakeFolders(std::string(KvUTF8Text(folder).GetText())))
    {
        FailForDisk(errno != 0 ? errno : ENOTDIR, L"cannot make the folder", folder, scope);
        return NamesFailed;
    }
    // The number of the names an earlier run of this download took.
    int kept = 0;
    for (int number = 1; !record.m_filePath.IsEmpty() && number <= QuorvanDownloadPaths::MaximumNumber; ++number)
    {
        QuorvanDownloadPaths candidate;
        if (plain.Numbered(number, candidate) && candidate.finalPath == record.m_filePath)
        {
            kept = number;
            break;
        }
    }
    for (int step = 0; step <= QuorvanDownloadPaths::MaximumNumber; ++step)
    {
        const int number = step == 0 ? kept : step;
        if (number == 0 || (step > 0 && number == kept))
            continue;
        QuorvanDownloadPaths candidate;
        if (!plain.Numbered(number, candidate))
            continue;
        struct stat st;
        if (::lstat(KvUTF8Text(candidate.finalPath), &st) == 0)
        {
            if (IsDeliveredPurchase(record, candidate.finalPath))
            {
                paths = candidate;
                return NamesDelivered;
            }
            scope.LogFormat(L"%s holds another purchase or file", candidate.finalPath);
            continue;
        }
        int error = 0;
        QuorvanDownloadClaim::Result taken = claim.Take(candidate.claim, holder, error);
        // A worker of the same purchase (in a second program on this folder)
        // is waited for: its file will be this one's.
        bool waiting = false;
        for (int silent = 0; taken == QuorvanDownloadClaim::Held && !GetStopFlag();)
        {
            const KvString other = QuorvanDownloadClaim::ReadHolder(candidate.claim);
            // A holder that names nothing has just come or gone.
            if (other.IsEmpty() ? ++silent > kSilentHolderPolls : other != holder)
                break;
            if (!other.IsEmpty() && !waiting)
                scope.LogFormat(L"another download of this purchase writes %s: waiting for it", candidate.finalPath);
            waiting = waiting || !other.IsEmpty();
            Sleep(kClaimPollMs);
            taken = claim.Take(candidate.claim, holder, error);
        }
        if (GetStopFlag() && taken != QuorvanDownloadClaim::Claimed)
            return NamesFailed;
        if (taken == QuorvanDownloadClaim::Failed)
        {
            FailForDisk(error, L"cannot claim the names of", candidate.finalPath, scope);
            return NamesFailed;
        }
        if (taken == QuorvanDownloadClaim::Held)
        {
            scope.LogFormat(L"another download writes %s", candidate.finalPath);
            continue;
        }
        // Its holder may have filed it between the look and the claim.
        if (::lstat(KvUTF8Text(candidate.finalPath), &st) == 0)
        {
            claim.Release();
            if (IsDeliveredPurchase(record, candidate.finalPath))
            {
                paths = candidate;
                return NamesDelivered;
            }
            continue;
        }
        paths = candidate;
        return NamesClaimed;
    }
    scope.Log(L"no free file name");
    return NamesFailed;
}

bool QuorvanDownloadThread::Deliver(const CQuorvane::CDownload& record, const QuorvanDownloadPaths& paths,
                                    CLogScope& scope)
{
    bool ok = false;
    scope.LogFormat(L"downloading to %s", paths.temporaryDownload);
    KvString produced;
    KvString problem;
    if (!Transfer(record, paths.temporaryDownload, scope))
    {
        scope.Log(L"Download function returned false");
    }
    else
    {
        scope.Log(L"download completed successfully, calling convert...");
        if (!Convert(record, paths.convert, paths.temporaryDownload, paths.conversionOutput, produced))
        {
            scope.Log(L"Convert function returned false");
        }
        else if (!IsPurchase(record, paths.convert, produced, paths.folder, problem))
        {
            // Never moved into place nor marked: the next run starts from zero.
            scope.LogFormat(L"the produced file %s is not the purchase: %s; deleting it", produced, problem);
            if (QuorvanDownloadPaths::IsInsideFolder(produced, paths.folder))
                KvFileSystem::DeleteFile(produced);
            KvFileSystem::DeleteFile(paths.temporaryDownload);
        }
        else
        {
            SetStatus(L"Finishing");
            int error = 0;
            const bool moved = MoveIntoPlace(produced, paths.finalPath, error);
            scope.LogFormat(L"Successful completion, renamed %s to %s with result=%d", paths.finalPath, produced,
                            moved ? 1 : 0);
            if (moved)
            {
                scope.Log(L"good result, deleting temp file");
                if (KvFileSystem::FileExists(paths.temporaryDownload))
                    KvFileSystem::DeleteFile(paths.temporaryDownload);
                m_client->MarkDownload(m_downloadId, false);
                ok = true;
            }
            else
            {
                FailForDisk(error, L"cannot move the file to", paths.finalPath, scope);
            }
        }
    }
    KvFileSystem::DeleteFile(paths.conversionOutput);
    // An encoder may have written under a name of its own.
    if (!ok && !produced.IsEmpty() && produced != paths.temporaryDownload &&
        QuorvanDownloadPaths::IsInsideFolder(produced, paths.folder))
        KvFileSystem::DeleteFile(produced);
    return ok;
}

void QuorvanDownloadThread::NoteLoadFailure(CLogScope& scope, int64_t expected)
{
    if (GetStopFlag())
        return;
    const KvString network = m_loader.GetTransferError();
    const int status = m_loader.GetStatusCode().ToInt();
    if (!network.IsEmpty())
    {
        scope.LogFormat(L"the transfer failed: %s", network);
        SetFailureReason(L"the network");
    }
    else if (status >= 400)
    {
        scope.LogFormat(L"the store answered %d", status);
        SetFailureReason(L"the store refused the file");
    }
    else if (status == 200 && expected > 0 &&
             m_loader.GetResponseHeader(L"Content-Length").ToInt64() > CQuorvane::TrackSizeLimit(expected))
    {
        scope.LogFormat(L"the store sends %s bytes for a track of %lld", m_loader.GetResponseHeader(L"Content-Length"),
                        expected);
        SetFailureReason(kNotDeclared);
    }
}

int QuorvanDownloadThread::Run()
{
    CLogScope scope(KV_LOG_GENERAL, kBodyScope);
    bool ok = false;
    {
        KvMutexLock lock(GetLock());
        m_failureReason.Empty();
    }
    CQuorvane::CDownload record(0, nullptr);
    int orderId = 0;
    bool found = false;
    if (m_client)
    {
        KvMutexLock records(m_client->GetRecordLock());
        if (const CQuorvane::CDownload* known = m_client->FindDownload(m_downloadId))
        {
            record = *known;
            orderId = known->m_order ? known->m_order->m_orderId : 0;
            found = true;
        }
    }

    QuorvanDownloadPaths paths;
    if (found)
    {
        SetStatus(L"Downloading...");
        const KvString folder = m_owner ? m_owner->GetDownloadFolder() : KvString();
        if (!paths.Build(folder, record, GetOutputExtension()))
        {
            scope.LogFormat(L"no file name inside the download folder %s", folder);
            found = false;
        }
        KvMutexLock lock(GetLock());
        m_finalPath = paths.finalPath;
    }
    // Held from the choice of the names until the file is in place.
    QuorvanDownloadClaim claim;
    // What the claims of this download say they are for: the same purchase
    // in another program gives the same text.
    const KvString holder = KvMD5TextDigestLower(
        KvString::MakeFormattedMany(L"%d\n%s\n%d-%d\n%s\n", orderId, QuorvanDownloadPaths::URLForLog(record.m_path),
                                record.m_discNumber, record.m_trackNumber, record.m_fileName) +
        record.m_uitsMetadata);
    const NameChoice names = found ? ChooseNames(record, holder, paths, claim, scope) : NamesFailed;
    if (names != NamesFailed)
    {
        {
            KvMutexLock lock(GetLock());
            m_finalPath = paths.finalPath;
        }
        {
            // Kept with the download, so that a later run continues its own
            // temporary file under the same names.
            KvMutexLock records(m_client->GetRecordLock());
            if (CQuorvane::CDownload* known = m_client->FindDownload(m_downloadId))
                known->m_filePath = paths.finalPath;
        }
        scope.LogFormat(L"checking url=%s, final filename=%s, bConvert=%d", QuorvanDownloadPaths::URLForLog(record.m_path),
                        paths.finalPath, paths.convert ? 1 : 0);
        if (names == NamesDelivered)
        {
            scope.Log(L"already downloaded (and converted if needed)");
            m_client->MarkDownload(m_downloadId, false);
            ok = true;
        }
        else
        {
            ok = Deliver(record, paths, scope);
        }
    }
    claim.Release();

    if (ok)
    {
        SetStatus(L"Finished");
        PostToMainThread(MessageEnded, 1);
        return 1;
    }
    if (GetStopFlag())
    {
        SetStatus(L"Canceled");
    }
    else
    {
        SetFailureReason(L"the download failed");
        SetStatus(L"Failed");
        // The next check offers it again.
        if (m_client)
            m_client->MarkDownload(m_downloadId, true);
    }
    PostToMainThread(MessageEnded, 0);
    return 0;
}
