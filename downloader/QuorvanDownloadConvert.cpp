// The conversion step of the download worker: the purchased format through
// an encoder of the player library with the tags and the payload copied, or
// the payload alone for a file kept as it came.
#include "downloader/QuorvanDownloadThread.h"

#include "audioinfo/CUITSPayload.h"
#include "audioinfo/CUITSSettings.h"
#include "core/KvBuffer.h"
#include "runtime/KvLog.h"
#include "settings/KvDllString.h"
#include "system/KvFileSystem.h"
#include "system/KvFilename.h"
#include "system/KvSharedTools.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const wchar_t kConvertScope[] = L"QuorvanDownloadThread::Convert";

// The fields copied from the source to the converted file, in this order.
const wchar_t* const kCopiedFields[] = {L"Artist", L"Album",  L"Name",     L"Date",        L"Genre",
                                        L"Track #", L"Disc #", L"Composer", L"Album Artist"};

KvFilename TypedName(const KvString& path, const KvString& fileType)
{
    KvFilename name;
    name.Set(path, 0, KvFilename::ParsePlain);
    KvString type = fileType;
    type.MakeLower();
    name.SetProperty(L"FileType", type);
    return name;
}

// Whether the file's bytes hold the text, read in pieces that overlap by
// the text's length so that no occurrence falls between two.
bool FileHolds(const KvString& path, const std::string& text)
{
    if (text.empty())
        return false;
    const int fd = ::open(KvUTF8Text(path), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const size_t piece = size_t(1) << 20;
    std::string window;
    std::vector<char> buffer(piece);
    bool found = false;
    for (;;)
    {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        window.append(buffer.data(), size_t(got));
        if (window.find(text) != std::string::npos)
        {
            found = true;
            break;
        }
        window.erase(0, window.size() - std::min(window.size(), text.size() - 1));
    }
    ::close(fd);
    return found;
}

} // namespace

KvString QuorvanDownloadThread::BuildUITSPayload(const KvFilename& file, const CQuorvane::CDownload& record)
{
    if (file.IsEmpty() || record.m_uitsMetadata.IsEmpty())
        return KvString();
    KvBuffer key;
    DecryptUITSSigningKey(CUITSSettings::GetStoredKeyText(), key);
    // The record keeps its metadata as the store sent it, so a retry signs a
    // fresh hash.
    KvString metadata(record.m_uitsMetadata.GetString());
    // A payload without the media hash would vouch for any bytes at all.
    if (!AddUITSMediaHash(file, metadata))
        return KvString();
    return CreateUITSPayload(metadata, key, CUITSSettings::GetKeyId());
}

bool QuorvanDownloadThread::OnConvertProgress(const wchar_t* message, int percent, void* context)
{
    QuorvanDownloadThread* self = static_cast<QuorvanDownloadThread*>(context);
    if (message || !self)
        return false;
    {
        KvMutexLock lock(self->GetLock());
        self->m_conversionFraction = float(percent) / 100.0f;
    }
    self->PostToMainThread(MessageStateChanged, 0);
    return !self->GetStopFlag();
}

bool QuorvanDownloadThread::Convert(const CQuorvane::CDownload& record, bool convert,
                                    const KvString& temporaryDownload, const KvString& conversionOutput,
                                    KvString& produced)
{
    CLogScope scope(KV_LOG_GENERAL, kConvertScope);
    if (convert)
        return ConvertWithPlayer(record, temporaryDownload, conversionOutput, produced, scope);

    scope.Log(L"no conversion needed");
    produced = temporaryDownload;
    if (record.m_status == 1)
    {
        scope.Log(L"setting UITS payload");
        const KvFilename file = TypedName(temporaryDownload, record.m_format);
        const KvString payload = BuildUITSPayload(file, record);
        if (!payload.IsEmpty() && SetUITSPayloadInFile(file, payload) == 0)
        {
            FailForSave(L"the payload could not be saved", temporaryDownload, scope);
            // A write that failed half-way may have left the file half
            // rewritten: the next run fetches it again.
            KvFileSystem::DeleteFile(temporaryDownload);
            return false;
        }
    }
    return true;
}

bool QuorvanDownloadThread::ConvertWithPlayer(const CQuorvane::CDownload& record, const KvString& temporaryDownload,
                                              const KvString& conversionOutput, KvString& produced, CLogScope& scope)
{
    SetStatus(L"Processing...");
    std::unique_ptr<IKvPlayerEncoder> encoder(CreatePlayerEncoder());
    if (!encoder)
    {
        scope.Log(L"no encoder: the player library is not there");
        return false;
    }
    encoder->Initialize(0);
    // The temporary name does not end in the real extension.
    const KvFilename source = TypedName(temporaryDownload, record.m_format);
    KvFileSystem::DeleteFile(conversionOutput);
    const KvString encoderName = GetEncoderName();
    scope.LogFormat(L"running conversion with %s encoder", encoderName);
    if (encoder->Convert(source.GetXMLFNText(), conversionOutput, 2, &QuorvanDownloadThread::OnConvertProgress, this,
                         encoderName, L"File Conversion", 0) != 1)
    {
        // The encoder says nothing of its disk: a conversion that failed
        // where not even the source would fit again failed for want of room.
        struct statvfs disk;
        const KvString folder = TypedName(conversionOutput, KvString()).GetFolder();
        if (!GetStopFlag() && ::statvfs(KvUTF8Text(folder), &disk) == 0)
        {
            const int64_t space = int64_t(disk.f_bavail) * int64_t(disk.f_frsize);
            scope.LogFormat(L"the conversion failed with %lld bytes free", space);
            if ((disk.f_flag & ST_RDONLY) != 0)
                SetFailureReason(L"folder not writable");
            else if (space < KvFileSystem::GetFileSize(temporaryDownload))
                SetFailureReason(L"disk full");
        }
        return false;
    }

    KvDllString producedOut(produced);
    encoder->GetProperty(L"Output Filename", producedOut);
    scope.LogFormat(L"convert success, output=%s", produced);
    if (produced.IsEmpty())
        return false;
    const KvFilename output = TypedName(produced, GetOutputExtension());
    const KvString payload = BuildUITSPayload(output, record);

    std::unique_ptr<IKvPlayerTagAnalyzer> sourceAnalyzer(CreatePlayerTagAnalyzer());
    std::unique_ptr<IKvPlayerTagAnalyzer> outputAnalyzer(CreatePlayerTagAnalyzer());
    IKvPlayerTag* from = nullptr;
    IKvPlayerTag* to = nullptr;
    if (sourceAnalyzer && outputAnalyzer && sourceAnalyzer->Open(source.GetXMLFNText()) == 1 &&
        outputAnalyzer->Open(output.GetXMLFNText()) == 1)
    {
        scope.Log(L"created analyzers");
        from = sourceAnalyzer->GetTags(0);
        to = outputAnalyzer->GetTags(0);
    }
    if (!from || !to)
    {
        // Without tag objects the tags stay behind; a payload must not.
        if (payload.IsEmpty())
            return true;
        FailForSave(L"the tags could not be saved", produced, scope);
        return false;
    }
    scope.Log(L"analyzers are valid, setting tags and UITS payload");
    if (!CopyTags(*from, *to, payload))
    {
        FailForSave(L"the tags could not be saved", produced, scope);
        return false;
    }
    return true;
}

bool QuorvanDownloadThread::CopyTags(IKvPlayerTag& from, IKvPlayerTag& to, const KvString& payload)
{
    // Each value as the source's plug-in answers it: "Date" is its day
    // number, which every target's plug-in writes in its own form.
    bool asked = false;
    for (const wchar_t* field : kCopiedFields)
    {
        KvString value;
        KvDllString valueOut(value);
        if (from.GetField(field, valueOut) && !value.IsEmpty())
        {
            to.SetField(field, value, 1, 0);
            asked = true;
        }
    }
    // A payload the output's plug-in refuses would leave the file unsigned.
    bool refused = false;
    if (!payload.IsEmpty())
    {
        refused = !to.SetField(L"UITS Payload", payload, 1, 0);
        asked = true;
    }
    KvString image;
    KvDllString imageOut(image);
    bool temporaryImage = false;
    if (from.GetImage(imageOut, &temporaryImage) && !image.IsEmpty())
    {
        to.SetImage(image);
        asked = true;
        if (temporaryImage)
            KvFileSystem::DeleteFile(image);
    }
    uint8_t saved = 0;
    const bool written = to.Save(&saved) && saved != 0;
    return !refused && (written || !asked);
}

bool QuorvanDownloadThread::IsDeliveredPurchase(const CQuorvane::CDownload& record, const KvString& path)
{
    struct stat st;
    if (::lstat(KvUTF8Text(path), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return false;
    if (record.m_done && record.m_filePath == path)
        return true;
    if (record.m_status != 1 || record.m_uitsMetadata.IsEmpty())
        return false;
    // A signature of this scheme is the same for the same text and key, so
    // the payload built now is byte for byte the one filed with the track.
    const int slash = path.ReverseFind(L'/');
    const int dot = path.ReverseFind(L'.');
    const KvString payload = BuildUITSPayload(TypedName(path, dot > slash ? path.MidFrom(dot + 1) : KvString()), record);
    if (payload.IsEmpty())
        return false;
    const KvUTF8Text bytes(payload);
    return FileHolds(path, std::string(bytes.GetText(), size_t(bytes.GetLength())));
}

bool QuorvanDownloadThread::IsPurchase(const CQuorvane::CDownload& record, bool converted, const KvString& produced,
                                       const KvString& folder, KvString& problem)
{
    if (!QuorvanDownloadPaths::IsInsideFolder(produced, folder))
    {
        problem = L"it lies outside the download folder";
        return false;
    }
    struct stat st;
    if (::lstat(KvUTF8Text(produced), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
    {
        problem = L"it is no regular file with content";
        return false;
    }
    // An unsupported format is filed as it came; no plug-in reads it.
    const KvString fileType = converted ? GetOutputExtension() : record.m_status == 1 ? record.m_format : KvString();
    if (fileType.IsEmpty())
        return true;
    std::unique_ptr<IKvUITSFileAccess> opened(KvGetUITSFileAccessFactory()(TypedName(produced, fileType)));
    if (!opened)
    {
        problem = KvString::MakeFormatted(L"the input plug-in for %s does not open it", fileType);
        return false;
    }
    return true;
}
