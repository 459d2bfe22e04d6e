// The loads of CFileLoader: the transfer through a reader, direct reading of
// local files, gzip decoding, and the file loads with their modes.
#include "web/CFileLoader.h"

#include "runtime/KvClock.h"
#include "runtime/KvDate.h"
#include "runtime/KvFileDates.h"
#include "system/KvFile.h"
#include "system/KvFileSystem.h"
#include "system/KvSharedTools.h"
#include "web/CHTMLTree.h"
#include "web/CParseJSON.h"
#include "web/CZLib.h"
#include "web/KvXMLDocument.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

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

KvString TakeProperty(IKvReader* reader, const wchar_t* name)
{
    wchar_t* block = reader->GetProperty(name);
    KvString text;
    if (block)
    {
        text.AssignHolderText(block);
        SysFreeString(block);
    }
    return text;
}

double NowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

bool ParseCount(const KvString& text, int64_t& value)
{
    if (text.IsEmpty() || text.GetLength() > 18)
        return false;
    int64_t v = 0;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        wchar_t c = text[i];
        if (c < L'0' || c > L'9')
            return false;
        v = v * 10 + (c - L'0');
    }
    value = v;
    return true;
}

// "bytes first-last/total" (either side may be "*"); -1 for a part that is
// missing or unreadable.
bool ParseContentRange(KvString text, int64_t& first, int64_t& total)
{
    first = -1;
    total = -1;
    text.Trim();
    if (!text.StartsWith(L"bytes ", true))
        return false;
    KvString spec(text.GetString() + 6);
    spec.Trim();
    int slash = spec.Find(L'/');
    if (slash < 0)
        return false;
    KvString range(spec.GetString(), slash);
    KvString size(spec.GetString() + slash + 1);
    if (size != L"*" && !ParseCount(size, total))
        return false;
    if (range == L"*")
        return true;
    int dash = range.Find(L'-');
    if (dash <= 0)
        return false;
    return ParseCount(KvString(range.GetString(), dash), first);
}

bool WriteFully(int fd, const void* data, int count)
{
    const char* p = static_cast<const char*>(data);
    while (count > 0)
    {
        ssize_t n = ::write(fd, p, (size_t)count);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        count -= (int)n;
    }
    return true;
}

// The writer of a file load. A fresh file goes to an exclusive temporary
// file beside the destination, which takes the destination's place only
// when complete; a resumed file is continued where it is.
class CLoaderFileWriter : public IKvReader
{
public:
    enum Kind
    {
        FreshBeside, // a new sibling file, renamed over the destination by Commit
        CreateInPlace, // the destination itself, created exclusively
        ExistingFile // the destination as it is, opened by Open
    };

    CLoaderFileWriter(const KvString& destination, Kind kind, bool noReplace)
        : m_destination(destination), m_kind(kind), m_noReplace(noReplace)
    {
    }
    ~CLoaderFileWriter() override
    {
        Close();
        Discard();
    }

    int GetReaderKind() override { return 1; }

    bool OpenForWrite() override
    {
        Close();
        Discard();
        MakeFolder();
        m_failed = false;
        m_written = 0;
        if (m_kind == ExistingFile)
            return false;
        if (m_kind == CreateInPlace)
        {
            m_fd = ::open(Utf8(m_destination).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            m_created = m_fd >= 0;
            return m_fd >= 0;
        }
        return CreateSibling();
    }

    bool Open() override
    {
        if (m_kind != ExistingFile)
            return false;
        Close();
        m_fd = ::open(Utf8(m_destination).c_str(), O_RDWR | O_CLOEXEC);
        struct stat st;
        if (m_fd >= 0 && (fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)))
        {
            ::close(m_fd);
            m_fd = -1;
        }
        m_failed = false;
        return m_fd >= 0;
    }

    void Close() override
    {
        if (m_fd >= 0)
        {
            if (::close(m_fd) != 0)
                m_failed = true;
            m_fd = -1;
        }
    }

    int Read(void*, int) override { return -1; }

    int Write(const void* buffer, int count) override
    {
        if (m_fd < 0 || count < 0)
            return -1;
        if (!WriteFully(m_fd, buffer, count))
        {
            m_failed = true;
            return -1;
        }
        m_written += count;
        return count;
    }

    int64_t GetSize() override
    {
        struct stat st;
        if (m_fd < 0 || fstat(m_fd, &st) != 0)
            return -1;
        return st.st_size;
    }
    int64_t GetSizeOrZero() override
    {
        int64_t size = GetSize();
        return size < 0 ? 0 : size;
    }
    int64_t Tell() override { return m_fd < 0 ? -1 : (int64_t)lseek(m_fd, 0, SEEK_CUR); }
    int64_t Seek(int64_t offset, int origin) override
    {
        if (m_fd < 0)
            return -1;
        int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
        return (int64_t)lseek(m_fd, (off_t)offset, whence);
    }
    bool SetEndOfFile() override
    {
        int64_t at = Tell();
        return at >= 0 && ftruncate(m_fd, (off_t)at) == 0;
    }
    bool IsRemote() override { return false; }
    bool CanClose() override { return true; }
    bool IsOpen() override { return m_fd >= 0; }
    wchar_t* GetProperty(const wchar_t*) override { return nullptr; }
    void SetTimeout(int) override {}
    void SetPostData(const void*, int) override {}
    void SetProperties(const wchar_t*) override {}
    void SetProperty(const wchar_t*, const wchar_t*) override {}
    bool KeepOpenOnCancel() override { return false; }

    // A reply that starts over: the new bytes go to a sibling file, so the
    // bytes on disk stay until the new copy is complete.
    bool RestartFromZero()
    {
        if (m_kind != ExistingFile)
            return m_fd >= 0 && Seek(0, 0) == 0 && SetEndOfFile();
        Close();
        m_kind = FreshBeside;
        m_noReplace = false;
        m_written = 0;
        return CreateSibling();
    }

    // The file the bytes went to.
    KvString GetCurrentPath() const { return m_kind == FreshBeside ? m_temporary : m_destination; }
    bool NeedsCommit() const { return m_kind == FreshBeside; }
    bool HasFailed() const { return m_failed; }
    bool CreatedDestination() const { return m_created; }
    const KvString& GetDestination() const { return m_destination; }
    void SetDestination(const KvString& destination) { m_destination = destination; }

    // Puts a complete sibling file in the destination's place. With
    // noReplace an existing destination is never replaced: the destination
    // name then moves on to a free "(n)" name.
    bool Commit()
    {
        Close();
        if (m_kind != FreshBeside)
            return !m_failed;
        if (m_failed || m_temporary.IsEmpty())
            return false;
        struct stat st;
        if (stat(Utf8(m_temporary).c_str(), &st) != 0)
            return false;
        for (int tries = 0; tries < 100; ++tries)
        {
            const std::string from = Utf8(m_temporary);
            const std::string to = Utf8(m_destination);
            int rc;
            if (m_noReplace)
            {
                rc = ::link(from.c_str(), to.c_str());
                if (rc == 0)
                    ::unlink(from.c_str());
            }
            else
                rc = ::rename(from.c_str(), to.c_str());
            if (rc == 0)
            {
                m_temporary.Empty();
                return true;
            }
            if (!m_noReplace || errno != EEXIST)
                return false;
            m_destination = KvFileSystem::GetUniqueFilename(m_destination.GetString());
        }
        return false;
    }

    // Removes a sibling file that did not take the place.
    void Discard()
    {
        if (!m_temporary.IsEmpty())
        {
            Close();
            ::unlink(Utf8(m_temporary).c_str());
            m_temporary.Empty();
        }
    }

private:
    static std::string Utf8(const KvString& text)
    {
        KvUTF8Text bytes(text);
        return std::string(bytes.GetText(), (size_t)bytes.GetLength());
    }

    void MakeFolder()
    {
        KvString folder = KvFilename(m_destination).GetFolder();
        if (!folder.IsEmpty() && !KvFileSystem::DirectoryExists(folder))
            KvFileSystem::CreateDirectory(folder);
    }

    bool CreateSibling()
    {
        KvFilename name(m_destination);
        for (int tries = 0; tries < 100; ++tries)
        {
            unsigned int random = 0;
            if (getrandom(&random, sizeof(random), 0) != (ssize_t)sizeof(random))
                random = (unsigned int)rand() ^ (unsigned int)tries;
            KvString path;
            path.Format(L"%s.%s.%08x.part", name.GetFolder(), name.GetName(), random);
            m_fd = ::open(Utf8(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (m_fd >= 0)
            {
                m_temporary = path;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    KvString m_destination;
    KvString m_temporary;
    Kind m_kind;
    bool m_noReplace;
    int m_fd = -1;
    bool m_failed = false;
    bool m_created = false;
    int64_t m_written = 0;
};

bool StartsWithGzipMagic(const KvByte* data, int64_t length)
{
    return length >= 2 && data[0] == 0x1f && data[1] == 0x8b;
}

bool FileStartsWithGzipMagic(const KvString& path)
{
    KvUTF8Text name(path);
    int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    KvByte head[2] = {0, 0};
    ssize_t n = ::read(fd, head, 2);
    ::close(fd);
    return n == 2 && StartsWithGzipMagic(head, 2);
}

// Options handed to the reader: the list joined by "|". A ranged request
// asks for no gzip, since encoded bytes cannot continue a file.
KvString ReaderProperties(const KvStringArray& options, bool ranged)
{
    KvStringArray list(options);
    if (ranged)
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
    if (!ok && buffer)
        buffer->Free();
    ResetRequest();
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
    int64_t resumeFrom = 0;
    if (writer)
    {
        KvString range = GetOption(L"RANGE_START");
        if (!range.IsEmpty() && !ParseCount(range, resumeFrom))
            return false;
    }

    if (internet)
    {
        reader->SetTimeout(m_timeout);
        reader->SetPostData(m_body, m_bodyLength);
        reader->SetProperties(ReaderProperties(m_options, FindOptionKey(L"RANGE_START") >= 0));
    }
    const bool opened = reader->Open();
    m_responseLocation = TakeProperty(reader, L"Location");
    m_responseHeaders = TakeProperty(reader, L"AllHeaders");
    m_statusCode = TakeProperty(reader, L"StatusCode");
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

    const int status = m_statusCode.ToInt();
    if (!opened && resumeFrom > 0 && status == 416)
    {
        // Nothing is left to send: complete when the server's size is the
        // size on disk.
        int64_t first = -1;
        int64_t total = -1;
        ParseContentRange(GetResponseHeader(L"Content-Range"), first, total);
        if (writer)
            writer->Close();
        return total == resumeFrom;
    }

    if (mustCreate)
    {
        if (!opened || !writer || !writer->OpenForWrite())
            return false;
        create = true;
    }
    else if (!opened)
    {
        if (writer)
            writer->Close();
        return false;
    }

    if (resumeFrom > 0)
    {
        if (internet && status == 206)
        {
            // Appended bytes must start right at the end of the bytes on disk.
            int64_t first = -1;
            int64_t total = -1;
            if (!ParseContentRange(GetResponseHeader(L"Content-Range"), first, total) || first != resumeFrom ||
                !TakeProperty(reader, L"ContentEncoding").IsEmpty())
            {
                writer->Close();
                return false;
            }
        }
        else
        {
            // The whole resource came: start the file over.
            resumeFrom = 0;
            if (fileWriter ? !fileWriter->RestartFromZero() : (writer->Seek(0, 0) != 0 || !writer->SetEndOfFile()))
            {
                writer->Close();
                return false;
            }
        }
    }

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

    int block;
    int64_t readLimit;
    if (remaining < 0)
    {
        block = NetworkBlock;
        readLimit = m_maximumSize > 0 ? m_maximumSize : NoLimit;
    }
    else
    {
        block = internet ? NetworkBlock : LocalBlock;
        if (m_maximumSize > 0 && remaining > m_maximumSize)
        {
            if (m_failWhenLarger)
            {
                if (writer)
                    writer->Close();
                return false;
            }
            readLimit = m_maximumSize;
        }
        else
            readLimit = remaining;
    }

    int64_t done = 0;
    double reportTime = NowMs();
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
            wait->SetProgress(text, L"", percent);
        }

        if (m_progress)
        {
            float fraction = readLimit > 0 ? (float)((double)done / (double)readLimit) : 0.0f;
            // Only the very end is 1, however close single precision gets.
            if (fraction >= 1.0f && done < readLimit)
                fraction = std::nextafter(1.0f, 0.0f);
            const double now = NowMs();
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

        if (LoadFlag(m_cancel) || stop || readFailed)
            break;
        if (done >= readLimit)
        {
            ok = true;
            break;
        }
        if (got < wanted)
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
    // A cancelled load is never a complete one.
    if (!ok || LoadFlag(m_cancel))
        return false;

    if (!TakeProperty(reader, L"ContentEncoding").IsEmpty())
        return DecodeGzip(buffer, writer, localName);
    return true;
}

bool CFileLoader::DecodeGzip(KvBuffer* buffer, IKvReader* writer, const KvFilename& localName)
{
    CZLibHelper helper(new CZLib);
    if (buffer)
    {
        if (!StartsWithGzipMagic(buffer->GetData(), buffer->GetLength()))
            return false;
        KvString temporary =
            KvFileSystem::GetTemporaryFilename(L"File Loader Decompress", L"dat", true, true);
        if (temporary.IsEmpty() || !buffer->SaveFile(temporary))
        {
            if (!temporary.IsEmpty())
                KvFileSystem::DeleteFile(temporary);
            return false;
        }
        int64_t limit = CZLibHelper::DefaultBufferLimit;
        if (m_maximumSize > 0 && m_maximumSize < limit)
            limit = m_maximumSize;
        bool ok = helper.DecompressFileToBuffer(temporary, *buffer, m_cancel, limit);
        KvFileSystem::DeleteFile(temporary);
        return ok && !LoadFlag(m_cancel);
    }
    if (writer)
    {
        CLoaderFileWriter* fileWriter = dynamic_cast<CLoaderFileWriter*>(writer);
        KvString path = fileWriter ? fileWriter->GetCurrentPath() : localName.GetPath();
        if (!FileStartsWithGzipMagic(path))
            return false;
        int64_t limit = CZLibHelper::DefaultFileLimit;
        if (m_maximumSize > 0 && m_maximumSize < limit)
            limit = m_maximumSize;
        return helper.DecompressFile(path, L"", nullptr, limit);
    }
    return false;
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

    if (mode == ModeResume || mode == ModeResumeKeep)
    {
        CLoaderFileWriter existing(path, CLoaderFileWriter::ExistingFile, false);
        if (existing.Open())
        {
            existing.Seek(0, 2);
            const int64_t have = existing.Tell();
            if (have > 0)
            {
                if (have == KvFileSystem::GetFileSize(name, true))
                {
                    existing.Close();
                    ResetRequest();
                    return true;
                }
                SetOption(L"RANGE_START", std::to_wstring(have).c_str());
            }
            bool ok = Load(name, nullptr, &existing, destination, create, 0.0);
            if (ok && existing.NeedsCommit())
                ok = existing.Commit();
            if (ok)
                return true;
            // The bytes already on disk stay for the next try.
            existing.Discard();
            destination.Set(L"");
            return false;
        }
        CLoaderFileWriter fresh(path, CLoaderFileWriter::CreateInPlace, false);
        create = true;
        bool ok = Load(name, nullptr, &fresh, destination, create, 0.0);
        if (ok)
            return true;
        if (create && fresh.CreatedDestination() && mode != ModeResumeKeep)
            KvFileSystem::DeleteFile(path);
        destination.Set(L"");
        return false;
    }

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
