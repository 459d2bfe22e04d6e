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

void CloseWriter(IKvReader* writer)
{
    if (writer)
        writer->Close();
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

// The state of one load through a reader, handed from step to step.
struct CFileLoader::ReaderLoad
{
    ReaderLoad(bool network, KvBuffer* into, IKvReader* to)
        : internet(network), buffer(into), writer(to), fileWriter(dynamic_cast<CLoaderFileWriter*>(to))
    {
    }

    const bool internet;
    KvBuffer* const buffer;
    IKvReader* const writer;
    CLoaderFileWriter* const fileWriter;
    IKvReader* reader = nullptr;

    // The request and the reply.
    bool opened = false;
    int64_t rangeStart = 0;
    int64_t resumeFrom = 0;
    int status = 0;
    bool encoded = false;
    KvContentRange range;

    // The reads planned: the bytes announced (-1 unknown), the block size,
    // how far to read, and whether bytes past that fail the load.
    int64_t remaining = -1;
    int block = 0;
    int64_t readLimit = 0;
    bool moreFails = false;

    // The body so far, and what was last reported of it.
    int64_t done = 0;
    std::vector<KvByte> scratch;
    double reportTime = 0.0;
    float lastFraction = -1.0f;
    bool reportedOnce = false;
    bool checkRan = false;
};

bool CFileLoader::ReadThroughReader(const KvFilename& name, KvBuffer* buffer, IKvReader* writer,
                                    const KvFilename& localName, bool& create, IKvWaitMessage* wait, double date)
{
    const bool mustCreate = create;
    create = false;
    ReaderLoad load(name.IsURL(), buffer, writer);
    if (load.internet && !m_allowInternet)
        return false;
    if (!OpenReader(name, load))
        return false;
    if (IsNotModifiedSince(localName, date, load))
        return false;
    bool decided = false;
    if (ReplyDecidesLoad(load, decided))
        return decided;
    if (!PrepareDestination(load, mustCreate, create))
        return false;
    if (!PlanReads(name, load))
        return false;
    const bool ok = ReadBody(load, wait);
    return FinishLoad(load, ok, localName);
}

bool CFileLoader::OpenReader(const KvFilename& name, ReaderLoad& load)
{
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
    load.reader = reader;

    const KvString rangeText = GetOption(L"RANGE_START");
    if (!rangeText.IsEmpty() && !KvParseByteCount(rangeText, load.rangeStart))
        return false;
    load.resumeFrom = load.writer ? load.rangeStart : 0;

    if (load.internet)
    {
        reader->SetTimeout(m_timeout);
        reader->SetPostData(m_body, m_bodyLength);
        const bool identity = load.rangeStart > 0 || (load.fileWriter && load.fileWriter->IsForResume());
        reader->SetProperties(JoinReaderOptions(m_options, identity) + L"|PARTIAL_READ_MS|" + PartialReadMs);
    }
    load.opened = reader->Open();
    m_responseLocation = KvTakeReaderProperty(*reader, L"Location");
    m_responseHeaders = KvTakeReaderProperty(*reader, L"AllHeaders");
    m_statusCode = KvTakeReaderProperty(*reader, L"StatusCode");
    if (LoadFlag(m_cancel))
    {
        CloseWriter(load.writer);
        return false;
    }
    return true;
}

bool CFileLoader::IsNotModifiedSince(const KvFilename& localName, double date, ReaderLoad& load)
{
    if (!load.opened || date == 0.0)
        return false;
    KvString lastModified = GetResponseHeader(L"Last-Modified");
    if (!lastModified.IsEmpty() && KvDate(date).IsNotEarlierThanHTTPDate(lastModified) &&
        load.reader->GetSize() == KvFileSystem::GetFileSize(localName, false))
    {
        m_statusCode = L"304";
        return true;
    }
    return false;
}

bool CFileLoader::ReplyDecidesLoad(ReaderLoad& load, bool& result)
{
    load.status = load.internet ? m_statusCode.ToInt() : 0;
    load.encoded = !KvTakeReaderProperty(*load.reader, L"ContentEncoding").IsEmpty();
    if (load.status == 206 || load.status == 416)
        load.range.Parse(GetResponseHeader(L"Content-Range"));
    if (!load.opened && load.resumeFrom > 0 && load.status == 416)
    {
        CloseWriter(load.writer);
        // Nothing is left to send: complete when the server's size is the
        // size on disk; a file longer than the resource needs a new start.
        m_restartNeeded = load.range.total >= 0 && load.range.total < load.resumeFrom;
        result = load.range.total == load.resumeFrom;
        return true;
    }
    if (load.opened && load.status == 206 && !AcceptPartialReply(load.range, load.rangeStart, load.encoded))
    {
        CloseWriter(load.writer);
        result = false;
        return true;
    }
    return false;
}

bool CFileLoader::PrepareDestination(ReaderLoad& load, bool mustCreate, bool& create)
{
    IKvReader* const writer = load.writer;
    CLoaderFileWriter* const fileWriter = load.fileWriter;
    if (mustCreate)
    {
        if (!load.opened || !writer)
            return false;
        // Encoded bytes are decoded only once complete: they never sit where
        // a later resume would continue them.
        if (load.encoded && fileWriter)
            fileWriter->UseSibling();
        if (!writer->OpenForWrite())
            return false;
        create = true;
    }
    else if (!load.opened)
    {
        CloseWriter(writer);
        return false;
    }

    if (load.resumeFrom > 0 && load.status != 206)
    {
        // The whole resource came: start the file over.
        load.resumeFrom = 0;
        if (fileWriter ? !fileWriter->RestartFromZero() : (writer->Seek(0, 0) != 0 || !writer->SetEndOfFile()))
        {
            writer->Close();
            return false;
        }
    }
    if (fileWriter && load.resumeFrom == 0)
        fileWriter->SetValidator(load.encoded ? KvString()
                                              : KvResumeValidator::Choose(GetResponseHeader(L"ETag"),
                                                                          GetResponseHeader(L"Last-Modified")));
    return true;
}

bool CFileLoader::PlanReads(const KvFilename& name, ReaderLoad& load)
{
    IKvReader* const reader = load.reader;
    IKvReader* const writer = load.writer;
    const bool internet = load.internet;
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
            CloseWriter(writer);
            return false;
        }
    }
    load.remaining = remaining;

    // The read limit, and whether bytes beyond it make the load fail: a file
    // is never cut short, and neither is a load into memory without a
    // maximum of its own (the memory limit stands in for one). A local file
    // of known size is read up to that size; the limit holds for network
    // bodies and streams without a known end.
    const bool localFile = !internet || name.GetPath().StartsWith(L"file://", true);
    const int64_t memoryCap =
        load.buffer && m_memoryLimit > 0 && !(localFile && remaining >= 0) ? m_memoryLimit : NoLimit;
    if (remaining < 0)
    {
        load.block = NetworkBlock;
        load.readLimit = m_maximumSize > 0 ? m_maximumSize : memoryCap;
        load.moreFails = m_maximumSize > 0 ? writer != nullptr : load.readLimit != NoLimit;
    }
    else
    {
        load.block = internet ? NetworkBlock : LocalBlock;
        const int64_t cap = m_maximumSize > 0 ? m_maximumSize : memoryCap;
        if (remaining > cap)
        {
            if (m_failWhenLarger || writer || m_maximumSize <= 0)
            {
                CloseWriter(writer);
                return false;
            }
            load.readLimit = m_maximumSize;
            load.moreFails = false;
        }
        else
        {
            load.readLimit = remaining;
            // A reply that brings more than it announced is no sound file.
            load.moreFails = internet && writer;
        }
    }
    return true;
}

bool CFileLoader::ReadBody(ReaderLoad& load, IKvWaitMessage* wait)
{
    KvStallWatch watch(load.internet ? m_minimumBytes : 0, m_minimumWindowMs);
    if (watch.IsActive())
    {
        // A body that brings nothing at all for a whole window ends in the
        // reader itself.
        const int idleMs = m_timeout > 0 ? std::min(m_timeout, m_minimumWindowMs) : m_minimumWindowMs;
        load.reader->SetTimeout(idleMs);
    }
    watch.Start();

    load.reportTime = KvGetClock()->GetMonotonicMs();
    if (load.writer)
        load.scratch.resize((size_t)load.block);

    while (true)
    {
        int64_t wanted = std::min<int64_t>(load.block, load.readLimit - load.done);
        if (load.buffer && !load.checkRan && m_dataThreshold > 0)
            wanted = std::min<int64_t>(wanted, std::max<int64_t>(0, m_dataThreshold - load.done));
        int got = 0;
        bool readFailed = false;
        if (!ReadBlock(load, wanted, got, readFailed))
            return false;
        load.done += got;
        const bool stalled = !watch.Add(got);

        if (wait)
            ShowWaitProgress(load, wait);
        if (m_progress)
            ReportProgress(load);
        const bool stop = DataCheckStops(load);

        if (LoadFlag(m_cancel) || stop || readFailed || stalled)
            return false;
        if (load.done >= load.readLimit)
            return !load.moreFails || !HasMore(load.reader);
        // A network read may hand over part of what was asked; only an
        // empty read is the end.
        if (got == 0 && wanted > 0)
            return load.remaining < 0 && load.done > 0;
    }
}

bool CFileLoader::ReadBlock(ReaderLoad& load, int64_t wanted, int& got, bool& readFailed)
{
    got = 0;
    if (load.buffer)
    {
        KvByte* target = load.buffer->AddSpace(wanted, false);
        if (!target && wanted > 0)
            return false;
        got = wanted > 0 ? load.reader->Read(target, (int)wanted) : 0;
        if (got < 0)
            readFailed = true;
        load.buffer->RemoveFromEnd(wanted - std::max(got, 0));
    }
    else if (load.writer)
    {
        got = wanted > 0 ? load.reader->Read(load.scratch.data(), (int)wanted) : 0;
        if (got < 0)
            readFailed = true;
        else if (got > 0 && load.writer->Write(load.scratch.data(), got) != got)
            return false;
    }
    if (got < 0)
        got = 0;
    return true;
}

void CFileLoader::ShowWaitProgress(const ReaderLoad& load, IKvWaitMessage* wait)
{
    KvString verb = Translate(load.internet ? L"Downloading" : L"Reading");
    KvString text;
    if (m_waitTitleOnly && !m_waitTitle.IsEmpty())
        text.Format(L"%s  (%s", m_waitTitle, KvFileSystem::GetSizeText(load.done));
    else
        text.Format(L"%s '%s'  (%s", verb, m_waitTitle, KvFileSystem::GetSizeText(load.done));
    int percent = 0;
    if (load.readLimit != NoLimit && load.readLimit > 0)
    {
        text.AppendPieces(L" ", Translate(L"of"), L" ", KvFileSystem::GetSizeText(load.readLimit));
        percent = (int)(load.done * 100 / load.readLimit);
    }
    text += L")";
    wait->SetTextAndProgress(text, L"", percent);
}

void CFileLoader::ReportProgress(ReaderLoad& load)
{
    float fraction = load.readLimit > 0 ? (float)((double)load.done / (double)load.readLimit) : 0.0f;
    // Only the very end is 1, however close single precision gets.
    if (fraction >= 1.0f && load.done < load.readLimit)
        fraction = std::nextafter(1.0f, 0.0f);
    const double now = KvGetClock()->GetMonotonicMs();
    bool report = !load.reportedOnce;
    if (!report && (fraction == 0.0f || fraction == 1.0f) && fraction != load.lastFraction)
        report = true;
    if (!report && std::fabs(fraction - load.lastFraction) >= 0.005f && now - load.reportTime > 500.0)
        report = true;
    if (report)
    {
        m_progress->OnProgress(fraction);
        load.lastFraction = fraction;
        load.reportTime = now;
        load.reportedOnce = true;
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

bool CFileLoader::DataCheckStops(ReaderLoad& load)
{
    KvBuffer* const buffer = load.buffer;
    if (!buffer || load.checkRan ||
        !(m_dataThreshold <= 0 || load.done >= m_dataThreshold || (load.done >= load.readLimit && m_checkWhenComplete)))
        return false;
    load.checkRan = true;
    bool stop = false;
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
    return stop;
}

bool CFileLoader::FinishLoad(ReaderLoad& load, bool ok, const KvFilename& localName)
{
    if (load.writer)
    {
        load.writer->Close();
        if (load.fileWriter && load.fileWriter->HasFailed())
            ok = false;
    }
    // A resumed part that stops short of the end leaves a file that is not
    // whole yet; its bytes stay for the next try.
    if (load.resumeFrom > 0 && load.range.total >= 0 && load.resumeFrom + load.done != load.range.total)
        ok = false;
    // A cancelled load is never a complete one.
    if (!ok || LoadFlag(m_cancel))
        return false;

    if (load.encoded)
        return DecodeGzip(load.buffer, load.writer, localName);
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
    m_writeError = 0;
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
    m_writeError = writer.GetError();
    writer.Discard();
    if (mode == ModeIfModified && m_statusCode.ToInt() == 304)
        return true;
    destination.Set(L"");
    return false;
}
