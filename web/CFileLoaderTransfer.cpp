// The loads of CFileLoader: the transfer through a reader, direct reading of
// local files, gzip decoding, and the file loads with their modes (resuming
// ones in CFileLoaderResume.cpp).
#include "web/CFileLoader.h"

#include "runtime/KvClock.h"
#include "runtime/KvDate.h"
#include "runtime/KvFileDates.h"
#include "system/KvFile.h"
#include "system/KvFileSystem.h"
#include "system/KvReaderIO.h"
#include "system/KvSharedTools.h"
#include "web/CHTMLTree.h"
#include "web/CParseJSON.h"
#include "web/CLoaderFileWriter.h"
#include "web/CZLib.h"
#include "web/KvContentRange.h"
#include "web/KvResumeValidator.h"
#include "web/KvStallWatch.h"
#include "web/KvXMLDocument.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const int64_t NoLimit = INT64_MAX;
const int NetworkBlock = 65536;
const int LocalBlock = 1048576;

bool LoadFlag(const CancelHelper* record)
{
    return __atomic_load_n(&record->canceled, __ATOMIC_ACQUIRE);
}

void StoreFlag(CancelHelper* record, bool value)
{
    __atomic_store_n(&record->canceled, value, __ATOMIC_RELEASE);
}

// A partial-read wait: a read of a network stream hands over what has come
// after this long, so slow transfers still reach the stall watch and the
// progress reports.
const wchar_t* const PartialReadMs = L"200";

// True when the reader still has bytes after the ones it announced.
bool HasMore(IKvReader* reader)
{
    KvByte extra = 0;
    return reader->Read(&extra, 1) > 0;
}

}  // namespace

// --- the core ---------------------------------------------------------------------------

bool CFileLoader::Load(const KvFilename& name, KvBuffer* buffer, IKvReader* writer, const KvFilename& localName,
                       bool& create, double date)
{
    {
        KvMutexLock lock(m_lock);
        if (m_cancel != &m_ownCancel && LoadFlag(m_cancel))
            return false;
        if (m_busy)
            return false;
        m_busy = true;
    }
    DeleteReader();
    {
        KvMutexLock lock(m_lock);
        m_cancel->callback = this;
        if (LoadFlag(&m_ownCancel))
        {
            StoreFlag(&m_ownCancel, false);
            if (m_ownCancel.callback && m_ownCancel.callback != this)
                m_ownCancel.callback->OnCancelHelper(false);
        }
    }
    if (buffer)
        buffer->Free();
    m_restartNeeded = false;
    m_transferError.Empty();

    IKvWaitMessage* wait = nullptr;
    if (m_waitShow)
    {
        if (m_waitTitle.IsEmpty())
            m_waitTitle = Translate(name.IsURL() ? L"Internet resource" : L"Local resource");
        if (KvCreateWaitMessageFn factory = KvGetWaitMessageFactory())
            wait = factory(m_waitMessage, m_waitDelay, nullptr, m_waitCancellable, false, false, this, true, nullptr);
    }

    bool ok = false;
    try
    {
        if (m_useReader || writer)
            ok = ReadThroughReader(name, buffer, writer, localName, create, wait, date);
        else if (buffer)
            ok = ReadLocalFile(name.GetPath(), *buffer);
    }
    catch (...)
    {
        ok = false;
    }
    delete wait;
    if (!ok)
    {
        KvMutexLock lock(m_lock);
        if (m_reader)
            m_transferError = KvTakeReaderProperty(*m_reader, L"TransferError");
    }
    if (!ok && buffer)
        buffer->Free();
    ResetRequest();
    m_knownSize = -1;
    DeleteReader();
    {
        KvMutexLock lock(m_lock);
        m_cancel->callback = nullptr;
        m_busy = false;
    }
    return ok;
}

bool CFileLoader::ReadLocalFile(const KvString& path, KvBuffer& buffer)
{
    KvFilename name(path);
    if (name.IsURL())
        return false;
    KvFile file;
    if (!file.Open(name, KvFile::AccessRead, KvFile::ShareRead, KvFile::OpenExisting))
        return false;
    int64_t size = file.GetSize();
    if (size < 0)
        return false;
    int64_t count = size;
    if (m_startOffset != 0)
    {
        if (m_startOffset > size || m_startOffset < 0)
        {
            m_startOffset = size;
            count = 0;
        }
        else
        {
            count = size - m_startOffset;
            if (file.Seek(m_startOffset, 0) != m_startOffset)
                return false;
        }
    }
    // A local file is read up to its size: the memory limit is for bodies
    // whose end the other side decides.
    if (m_maximumSize > 0 && count > m_maximumSize)
    {
        if (m_failWhenLarger)
            return false;
        count = m_maximumSize;
    }
    KvByte* target = buffer.AddSpace(count, false, 0);
    if (!target && count > 0)
        return false;
    int64_t done = 0;
    while (done < count)
    {
        int want = (int)std::min<int64_t>(count - done, LocalBlock * 64);
        int got = 0;
        if (!file.Read(target + done, want, &got) || got <= 0)
            break;
        done += got;
    }
    if (done != count)
    {
        buffer.Free();
        return false;
    }
    return true;
}

bool CFileLoader::AcceptPartialReply(const KvContentRange& range, int64_t rangeStart, bool encoded)
{
    // Part of a resource that was asked for whole is no whole.
    if (rangeStart == 0)
        return range.CoversWhole();
    // Appended bytes must be the stored bytes that follow the ones on disk.
    if (range.first != rangeStart || encoded)
        return false;
    // The resource changed since its size was taken: only a load from the
    // start gives a sound file.
    if (m_knownSize >= 0 && range.total >= 0 && range.total != m_knownSize)
    {
        m_restartNeeded = true;
        return false;
    }
    return true;
}

bool CFileLoader::ReadThroughReader(const KvFilename& name, KvBuffer* buffer, IKvReader* writer,
                                    const KvFilename& localName, bool& create, IKvWaitMessage* wait, double date)
{
    const bool mustCreate = create;
    create = false;
    const bool internet = name.IsURL();
    if (internet && !m_allowInternet)
        return false;

    IKvReader* reader = CreateGenericReaderDLL(name.GetPath());
    {
        KvMutexLock lock(m_lock);
        delete m_reader;
        m_reader = reader;
        if (!reader)
            return false;
        // A cancel that came before the reader existed closes nothing.
        if (LoadFlag(m_cancel))
            return false;
    }

    CLoaderFileWriter* fileWriter = dynamic_cast<CLoaderFileWriter*>(writer);
    int64_t rangeStart = 0;
    const KvString rangeText = GetOption(L"RANGE_START");
    if (!rangeText.IsEmpty() && !KvParseByteCount(rangeText, rangeStart))
        return false;
    int64_t resumeFrom = writer ? rangeStart : 0;

    if (internet)
    {
        reader->SetTimeout(m_timeout);
        reader->SetPostData(m_body, m_bodyLength);
        const bool identity = rangeStart > 0 || (fileWriter && fileWriter->IsForResume());
        reader->SetProperties(JoinReaderOptions(m_options, identity) + L"|PARTIAL_READ_MS|" + PartialReadMs);
    }
    const bool opened = reader->Open();
    m_responseLocation = KvTakeReaderProperty(*reader, L"Location");
    m_responseHeaders = KvTakeReaderProperty(*reader, L"AllHeaders");
    m_statusCode = KvTakeReaderProperty(*reader, L"StatusCode");
    if (LoadFlag(m_cancel))
    {
        if (writer)
            writer->Close();
        return false;
    }

    if (opened && date != 0.0)
    {
        KvString lastModified = GetResponseHeader(L"Last-Modified");
        if (!lastModified.IsEmpty() && KvDate(date).IsNotEarlierThanHTTPDate(lastModified) &&
            reader->GetSize() == KvFileSystem::GetFileSize(localName, false))
        {
            m_statusCode = L"304";
            return false;
        }
    }

    const int status = internet ? m_statusCode.ToInt() : 0;
    const bool encoded = !KvTakeReaderProperty(*reader, L"ContentEncoding").IsEmpty();
    KvContentRange range;
    if (status == 206 || status == 416)
        range.Parse(GetResponseHeader(L"Content-Range"));
    if (!opened && resumeFrom > 0 && status == 416)
    {
        if (writer)
            writer->Close();
        // Nothing is left to send: complete when the server's size is the
        // size on disk; a file longer than the resource needs a new start.
        m_restartNeeded = range.total >= 0 && range.total < resumeFrom;
        return range.total == resumeFrom;
    }
    if (opened && status == 206 && !AcceptPartialReply(range, rangeStart, encoded))
    {
        if (writer)
            writer->Close();
        return false;
    }

    if (mustCreate)
    {
        if (!opened || !writer)
            return false;
        // Encoded bytes are decoded only once complete: they never sit where
        // a later resume would continue them.
        if (encoded && fileWriter)
            fileWriter->UseSibling();
        if (!writer->OpenForWrite())
            return false;
        create = true;
    }
    else if (!opened)
    {
        if (writer)
            writer->Close();
        return false;
    }

    if (resumeFrom > 0 && status != 206)
    {
        // The whole resource came: start the file over.
        resumeFrom = 0;
        if (fileWriter ? !fileWriter->RestartFromZero() : (writer->Seek(0, 0) != 0 || !writer->SetEndOfFile()))
        {
            writer->Close();
            return false;
        }
    }
    if (fileWriter && resumeFrom == 0)
        fileWriter->SetValidator(encoded ? KvString()
                                         : KvResumeValidator::Choose(GetResponseHeader(L"ETag"),
                                                                     GetResponseHeader(L"Last-Modified")));

    int64_t size = reader->GetSize();
    int64_t remaining = size;
    if (m_startOffset != 0)
    {
        if (size >= 0)
        {
            if (m_startOffset <= size && m_startOffset > 0)
                remaining = size - m_startOffset;
            else
            {
                m_startOffset = size;
                remaining = 0;
            }
        }
        if (m_startOffset > 0 && reader->Seek(m_startOffset, 0) != m_startOffset)
        {
            if (writer)
                writer->Close();
            return false;
        }
    }

    // The read limit, and whether bytes beyond it make the load fail: a file
    // is never cut short, and neither is a load into memory without a
    // maximum of its own (the memory limit stands in for one). A local file
    // of known size is read up to that size; the limit holds for network
    // bodies and streams without a known end.
    const bool localFile = !internet || name.GetPath().StartsWith(L"file://", true);
    const int64_t memoryCap =
        buffer && m_memoryLimit > 0 && !(localFile && remaining >= 0) ? m_memoryLimit : NoLimit;
    int block;
    int64_t readLimit;
    bool moreFails;
    if (remaining < 0)
    {
        block = NetworkBlock;
        readLimit = m_maximumSize > 0 ? m_maximumSize : memoryCap;
        moreFails = m_maximumSize > 0 ? writer != nullptr : readLimit != NoLimit;
    }
    else
    {
        block = internet ? NetworkBlock : LocalBlock;
        const int64_t cap = m_maximumSize > 0 ? m_maximumSize : memoryCap;
        if (remaining > cap)
        {
            if (m_failWhenLarger || writer || m_maximumSize <= 0)
            {
                if (writer)
                    writer->Close();
                return false;
            }
            readLimit = m_maximumSize;
            moreFails = false;
        }
        else
        {
            readLimit = remaining;
            // A reply that brings more than it announced is no sound file.
            moreFails = internet && writer;
        }
    }

    KvStallWatch watch(internet ? m_minimumBytes : 0, m_minimumWindowMs);
    if (watch.IsActive())
    {
        // A body that brings nothing at all for a whole window ends in the
        // reader itself.
        const int idleMs = m_timeout > 0 ? std::min(m_timeout, m_minimumWindowMs) : m_minimumWindowMs;
        reader->SetTimeout(idleMs);
    }
    watch.Start();

    int64_t done = 0;
    double reportTime = KvGetClock()->GetMonotonicMs();
    float lastFraction = -1.0f;
    bool reportedOnce = false;
    bool checkRan = false;
    std::vector<KvByte> scratch;
    if (writer)
        scratch.resize((size_t)block);
    bool ok = false;

    while (true)
    {
        int64_t wanted = std::min<int64_t>(block, readLimit - done);
        if (buffer && !checkRan && m_dataThreshold > 0)
            wanted = std::min<int64_t>(wanted, std::max<int64_t>(0, m_dataThreshold - done));
        int got = 0;
        bool readFailed = false;
        if (buffer)
        {
            KvByte* target = buffer->AddSpace(wanted, false);
            if (!target && wanted > 0)
                break;
            got = wanted > 0 ? reader->Read(target, (int)wanted) : 0;
            if (got < 0)
                readFailed = true;
            buffer->RemoveFromEnd(wanted - std::max(got, 0));
        }
        else if (writer)
        {
            got = wanted > 0 ? reader->Read(scratch.data(), (int)wanted) : 0;
            if (got < 0)
                readFailed = true;
            else if (got > 0 && writer->Write(scratch.data(), got) != got)
                break;
        }
        if (got < 0)
            got = 0;
        done += got;
        const bool stalled = !watch.Add(got);

        if (wait)
        {
            KvString verb = Translate(internet ? L"Downloading" : L"Reading");
            KvString text;
            if (m_waitTitleOnly && !m_waitTitle.IsEmpty())
                text.Format(L"%s  (%s", m_waitTitle, KvFileSystem::GetSizeText(done));
            else
                text.Format(L"%s '%s'  (%s", verb, m_waitTitle, KvFileSystem::GetSizeText(done));
            int percent = 0;
            if (readLimit != NoLimit && readLimit > 0)
            {
                text.AppendPieces(L" ", Translate(L"of"), L" ", KvFileSystem::GetSizeText(readLimit));
                percent = (int)(done * 100 / readLimit);
            }
            text += L")";
            wait->SetTextAndProgress(text, L"", percent);
        }

        if (m_progress)
        {
            float fraction = readLimit > 0 ? (float)((double)done / (double)readLimit) : 0.0f;
            // Only the very end is 1, however close single precision gets.
            if (fraction >= 1.0f && done < readLimit)
                fraction = std::nextafter(1.0f, 0.0f);
            const double now = KvGetClock()->GetMonotonicMs();
            bool report = !reportedOnce;
            if (!report && (fraction == 0.0f || fraction == 1.0f) && fraction != lastFraction)
                report = true;
            if (!report && std::fabs(fraction - lastFraction) >= 0.005f && now - reportTime > 500.0)
                report = true;
            if (report)
            {
                m_progress->OnProgress(fraction);
                lastFraction = fraction;
                reportTime = now;
                reportedOnce = true;
            }
            if (m_progress->IsCanceled())
            {
                ICancelHelperCallback* callback = nullptr;
                bool wasSet;
                {
                    KvMutexLock lock(m_lock);
                    wasSet = LoadFlag(m_cancel);
                    StoreFlag(m_cancel, true);
                    callback = m_cancel->callback;
                }
                if (!wasSet && callback)
                    callback->OnCancelHelper(true);
            }
        }

        bool stop = false;
        if (buffer && !checkRan &&
            (m_dataThreshold <= 0 || done >= m_dataThreshold || (done >= readLimit && m_checkWhenComplete)))
        {
            checkRan = true;
            if (m_dataCallback && !m_dataCallback->CheckData(*buffer, m_dataUserData))
                stop = true;
            if (!m_dataMarker.IsEmpty())
            {
                KvCharBuffer narrow;
                int length = m_dataMarker.ToLatin1Buffer(narrow);
                if (buffer->Find(narrow.Get(), length) < 0 &&
                    buffer->Find(m_dataMarker.GetString(), (int64_t)m_dataMarker.GetLength() * sizeof(wchar_t)) < 0)
                    stop = true;
            }
        }

        if (LoadFlag(m_cancel) || stop || readFailed || stalled)
            break;
        if (done >= readLimit)
        {
            ok = !moreFails || !HasMore(reader);
            break;
        }
        // A network read may hand over part of what was asked; only an
        // empty read is the end.
        if (got == 0 && wanted > 0)
        {
            ok = remaining < 0 && done > 0;
            break;
        }
    }

    if (writer)
    {
        writer->Close();
        if (fileWriter && fileWriter->HasFailed())
            ok = false;
    }
    // A resumed part that stops short of the end leaves a file that is not
    // whole yet; its bytes stay for the next try.
    if (resumeFrom > 0 && range.total >= 0 && resumeFrom + done != range.total)
        ok = false;
    // A cancelled load is never a complete one.
    if (!ok || LoadFlag(m_cancel))
        return false;

    if (encoded)
        return DecodeGzip(buffer, writer, localName);
    return true;
}

bool CFileLoader::DecodeGzip(KvBuffer* buffer, IKvReader* writer, const KvFilename& localName)
{
    CZLibHelper helper(new CZLib);
    if (buffer)
    {
        if (!CZLibHelper::IsGzipData(buffer->GetData(), buffer->GetLength()))
            return false;
        KvString temporary =
            KvFileSystem::GetTemporaryFilename(L"File Loader Decompress", L"dat", true, true);
        if (temporary.IsEmpty() || !buffer->SaveFile(temporary))
        {
            if (!temporary.IsEmpty())
                KvFileSystem::DeleteFile(temporary);
            return false;
        }
        // Decoded data never grows past what the load may bring into memory.
        const int64_t limit = m_maximumSize > 0 ? m_maximumSize
                              : m_memoryLimit > 0 ? m_memoryLimit
                                                  : CZLibHelper::DefaultBufferLimit;
        bool ok = helper.DecompressFileToBuffer(temporary, *buffer, m_cancel, limit);
        KvFileSystem::DeleteFile(temporary);
        return ok && !LoadFlag(m_cancel);
    }
    if (writer)
    {
        CLoaderFileWriter* fileWriter = dynamic_cast<CLoaderFileWriter*>(writer);
        KvString path = fileWriter ? fileWriter->GetCurrentPath() : localName.GetPath();
        int64_t limit = CZLibHelper::DefaultFileLimit;
        if (m_maximumSize > 0 && m_maximumSize < limit)
            limit = m_maximumSize;
        return helper.DecompressFile(path, L"", nullptr, limit);
    }
    return false;
}

// Options handed to the reader: the list joined by "|". With identity the
// headers ask for no gzip: encoded bytes cannot continue a file.
KvString CFileLoader::JoinReaderOptions(const KvStringArray& options, bool identity)
{
    KvStringArray list(options);
    if (identity)
    {
        for (int i = 0; i + 1 < list.GetCount(); i += 2)
        {
            if (list[i].CompareNoCase(L"INFO_HEADERS") != 0)
                continue;
            KvStringArray lines;
            KvString text = list[i + 1];
            text.Replace(L"\r\n", L"\n");
            lines.Split(text, L"\n");
            for (int j = lines.GetCount() - 1; j >= 0; --j)
            {
                if (lines[j].StartsWith(L"Accept-Encoding", true))
                    lines.RemoveAt(j);
            }
            list.SetAt(i + 1, lines.Join(L"\n"));
        }
    }
    return list.Join(L"|");
}

// --- public loads -----------------------------------------------------------------------------

bool CFileLoader::LoadToBuffer(const KvFilename& name, KvBuffer& buffer)
{
    bool create = false;
    return Load(name, &buffer, nullptr, KvFilename(), create, 0.0);
}

bool CFileLoader::LoadToString(const KvFilename& name, KvString& output, int encoding, int flags)
{
    output.Empty();
    KvBuffer bytes;
    if (!LoadToBuffer(name, bytes))
        return false;
    output.SetFromBuffer(bytes, encoding, flags);
    return true;
}

bool CFileLoader::LoadHTML(const KvFilename& name, CHTMLTree& tree, int encoding)
{
    KvString text;
    if (!LoadToString(name, text, encoding, 0) || !tree.Parse(text))
    {
        tree.Clear();
        return false;
    }
    return true;
}

bool CFileLoader::LoadJSON(const KvFilename& name, CParseJSON& tree, int encoding)
{
    KvString text;
    if (!LoadToString(name, text, encoding, 0) || !tree.Parse(text))
    {
        tree.Reset();
        return false;
    }
    return true;
}

bool CFileLoader::LoadXML(const KvFilename& name, KvXMLDocument& document, int encoding)
{
    KvString text;
    if (!LoadToString(name, text, encoding, 0))
    {
        document.SetDocumentText(L"");
        return false;
    }
    text.Replace(L"<br>", L" ");
    // Replies such as the store's order list hold several top-level
    // elements: the parse leaves its "Root element has sibling" text but
    // every element is read, so only a real parse problem or a text without
    // any element refuses the reply.
    if (!document.SetDocument(text))
    {
        const KvXMLNode& top = document.Node(0);
        if ((top.flags & KvXMLNodeFlagParseError) || !top.firstChild)
        {
            document.SetDocumentText(L"");
            return false;
        }
    }
    return true;
}

KvFilename CFileLoader::LoadToTemporaryFile(const KvFilename& name, const wchar_t* extension)
{
    KvFilename destination(KvFileSystem::GetTemporaryFilename(L"Kv File Loader", extension, true, true));
    LoadToFile(name, destination, ModeUniqueName);
    return destination;
}

bool CFileLoader::LoadToFile(const KvFilename& name, KvFilename& destination, int mode)
{
    bool create = false;
    double date = 0.0;
    const KvString path = destination.GetLocalPath();
    if (path.IsEmpty())
    {
        ResetRequest();
        destination.Set(L"");
        return false;
    }

    CLoaderFileWriter::RemoveStaleSiblings(path);
    if (mode == ModeResume || mode == ModeResumeKeep)
        return ResumeToFile(name, destination, path, mode);

    KvString target = path;
    if (mode == ModeUniqueName)
        target = KvFileSystem::GetUniqueFilename(path);
    else if (mode == ModeIfModified)
    {
        if (KvFileSystem::FileExists(target) && KvFileSystem::GetFileSize(target) > 0)
        {
            date = GetFileModifiedDate(KvFilename(target)).GetValue();
            // No date, or none that can be written: no header.
            const KvString since = date != 0.0 ? KvDate(date).GetHTTPDateText() : KvString();
            if (!since.IsEmpty())
                AddHeader(L"If-Modified-Since", since);
            SetOption(L"USE_CACHE", L"1");
        }
    }

    CLoaderFileWriter writer(target, CLoaderFileWriter::FreshBeside, mode == ModeUniqueName);
    create = true;
    bool ok = Load(name, nullptr, &writer, KvFilename(target), create, date);
    if (ok)
        ok = writer.Commit();
    if (ok)
    {
        destination.Set(writer.GetDestination(), 0, KvFilename::ParsePlain);
        return true;
    }
    writer.Discard();
    if (mode == ModeIfModified && m_statusCode.ToInt() == 304)
        return true;
    destination.Set(L"");
    return false;
}
