/*
 * Moves big-endian values between boxes and an IKvReader. Reading takes bytes from a read-ahead
 * buffer that Refill replaces once it is used up, so the reader itself stands ahead of m_position
 * by the bytes not yet consumed. Writing hands bytes to a bufferer, and failures there are
 * collected in m_writeResult instead of being thrown. Open, Attach or AttachForWriting comes first
 * and starts with a fresh result; Close or the destructor finishes the bufferer before the reader
 * goes. CopyFrom joins two streams, through file descriptors when both have one and in chunks
 * otherwise.
 */
#include "mp4/CGeneralReader.h"

#include "mp4/MP4Exception.h"
#include "runtime/CFileBufferer.h"
#include "core/KvWriteAll.h"
#include "system/IKvReader.h"
#include "system/KvReaderIO.h"
#include "system/KvSharedTools.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

const wchar_t* const kMP4ReadPastEOF = L"Read past EOF";
const wchar_t* const kMP4SkipZeroError = L"SkipZero error";
const wchar_t* const kMP4ShortCopyRead = L"Read did not get the number of bytes requested";
const wchar_t* const kMP4CopySeekFailed = L"Seek did not reach the requested position";
const wchar_t* const kMP4StreamNotWritable = L"Stream is not open for writing";

CGeneralReader::CGeneralReader()
    : m_reader(nullptr), m_ownsReader(false), m_size(0), m_position(0), m_index(0), m_bufferLength(0),
      m_bufferer(nullptr), m_writeResult(true), m_nesting(0)
{
}

CGeneralReader::~CGeneralReader()
{
    ReleaseReader();
}

void CGeneralReader::ReleaseReader()
{
    // The bufferer writes to the reader from its thread: it goes first.
    if (m_bufferer)
    {
        // Also updates m_writeResult, which outlives the release, so GetWriteResult still answers
        // for the closed stream.
        FinishWrites();
        delete m_bufferer;
        m_bufferer = nullptr;
    }
    if (m_ownsReader)
        delete m_reader;
    m_reader = nullptr;
    m_ownsReader = false;
    DropReadAhead();
}

void CGeneralReader::DropReadAhead()
{
    m_buffer.Empty();
    m_index = 0;
    m_bufferLength = 0;
}

bool CGeneralReader::Open(const wchar_t* path, bool forWriting)
{
    ReleaseReader();
    m_position = 0;
    m_size = 0;
    // Reset after ReleaseReader, which may just have recorded a failure of the previous stream.
    m_writeResult = true;
    IKvReader* reader = CreateGenericReaderDLL(path);
    if (!reader)
        return false;
    m_reader = reader;
    // Ownership is taken before opening, so the ReleaseReader on failure also deletes the reader.
    m_ownsReader = true;
    bool opened;
    if (forWriting)
    {
        opened = reader->OpenForWrite();
        if (opened)
            m_bufferer = new CReaderBufferer(0, reader, false);
    }
    else
    {
        reader->SetProperty(L"READ_ONLY", L"1");
        opened = reader->Open();
    }
    if (!opened)
    {
        ReleaseReader();
        return false;
    }
    const int64_t size = reader->GetSize();
    // A negative size counts as 0. ReadPayload then refuses a count above 0, while ReadByte goes
    // on as long as the reader delivers.
    m_size = size > 0 ? uint64_t(size) : 0;
    return true;
}

bool CGeneralReader::Attach(IKvReader* reader, bool owning)
{
    ReleaseReader();
    m_position = 0;
    m_size = 0;
    m_writeResult = true;
    if (!reader)
        return false;
    m_reader = reader;
    m_ownsReader = owning;
    if (!reader->IsOpen())
    {
        // With owning set this deletes the closed reader, so the caller must not use it after a
        // false.
        ReleaseReader();
        return false;
    }
    reader->Seek(0, 0);
    const int64_t size = reader->GetSize();
    m_size = size > 0 ? uint64_t(size) : 0;
    return true;
}

bool CGeneralReader::AttachForWriting(IKvReader* reader, bool owning)
{
    if (!Attach(reader, owning))
        return false;
    m_bufferer = new CReaderBufferer(0, reader, false);
    return true;
}

bool CGeneralReader::Close(bool closeReader)
{
    if (!m_reader)
        return true;
    if (m_bufferer)
    {
        FinishWrites();
        delete m_bufferer;
        m_bufferer = nullptr;
    }
    if (closeReader)
        m_reader->Close();
    ReleaseReader();
    return true;
}

int64_t CGeneralReader::Seek(uint64_t position)
{
    if (position == m_position)
        return int64_t(m_position);
    if (!m_reader)
        return -1;
    // A target no reader can address is not asked for.
    if (position > uint64_t(INT64_MAX))
        return -1;
    // The reader stands after the read-ahead; a seek that misses goes back there.
    const uint64_t readerAt = m_position + uint64_t(m_bufferLength > m_index ? m_bufferLength - m_index : 0);
    const int64_t reached = m_reader->Seek(int64_t(position), 0);
    if (reached != int64_t(position))
    {
        if (readerAt <= uint64_t(INT64_MAX))
            m_reader->Seek(int64_t(readerAt), 0);
        return reached;
    }
    m_position = position;
    DropReadAhead();
    return reached;
}

// Runs when the read-ahead is used up, since it throws away what the buffer holds. The callers
// raise m_position after it returns, so a read past the end leaves the position where it was.
void CGeneralReader::Refill()
{
    if (m_reader)
    {
        DropReadAhead();
        KvByte* room = m_buffer.AddSpace(ReadAheadBytes);
        if (!room)
            throw std::bad_alloc();
        int got = m_reader->Read(room, ReadAheadBytes);
        if (got < 0)
            got = 0;
        // Cuts the unfilled room: a read of 1000 bytes removes 64536 and leaves a length of 1000.
        m_buffer.RemoveFromEnd(ReadAheadBytes - got);
        m_bufferLength = int32_t(m_buffer.GetLength());
    }
    if (m_index < 0 || m_index >= m_bufferLength)
        throw new Exception(kMP4ReadPastEOF);
}

uint32_t CGeneralReader::ReadValue(int n)
{
    uint32_t value = 0;
    for (int i = 0; i < n; ++i)
        value = (value << 8) | ReadByte();
    return value;
}

uint64_t CGeneralReader::ReadValue64(int n)
{
    uint64_t value = 0;
    for (int i = 0; i < n; ++i)
        value = (value << 8) | ReadByte();
    return value;
}

void CGeneralReader::ReadBytes(KvBuffer& bytes, int limit, bool raw)
{
    bytes.Empty();
    while (bytes.GetLength() < limit)
    {
        const KvByte b = ReadByte();
        if (!bytes.Append(&b, 1))
            throw std::bad_alloc();
        // With a limit of 5 and not raw, the bytes 61 62 00 63 64 stop at 3, and the next read
        // gives 63.
        if (!raw && b == 0)
            break;
    }
}

void CGeneralReader::SkipZero(int n)
{
    for (int i = 0; i < n; ++i)
    {
        if (ReadByte() != 0)
            throw new Exception(kMP4SkipZeroError);
    }
}

void CGeneralReader::ReadPayload(KvBuffer& bytes, uint64_t count)
{
    bytes.Free();
    if (count == 0)
        return;
    // A size from a header is only believed as far as the data goes.
    if (count > GetBytesLeft())
        throw new Exception(kMP4ReadPastEOF);
    KvByte* out = bytes.AddSpace(int64_t(count));
    if (!out)
        throw std::bad_alloc();
    uint64_t done = 0;
    while (done < count)
    {
        if (m_index < 0 || m_index >= m_bufferLength)
            Refill();
        // Takes what the read-ahead still holds, at most what is missing: 100000 bytes from an
        // empty read-ahead go as 65536 and 34464 when the reader fills its reads.
        const uint64_t n = std::min<uint64_t>(count - done, uint64_t(m_bufferLength - m_index));
        std::memcpy(out + done, m_buffer.GetData() + m_index, size_t(n));
        m_index += int32_t(n);
        m_position += n;
        done += n;
    }
}

// Goes byte by byte, so a count beyond the data ends in the past-EOF exception with the position
// at the end.
void CGeneralReader::Skip(uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        ReadByte();
}

void CGeneralReader::HandToBufferer(const void* bytes, int64_t count)
{
    if (!m_bufferer)
    {
        // Nothing will carry the bytes: the write as a whole has failed.
        m_writeResult = false;
        return;
    }
    const KvByte* p = static_cast<const KvByte*>(bytes);
    while (count > 0)
    {
        // The bufferer takes an int length, so a block of 2.5 GiB goes as 1, 1 and 0.5 GiB.
        const int n = int(std::min<int64_t>(count, int64_t(1) << 30));
        m_bufferer->Write(p, n);
        p += n;
        count -= n;
    }
}

void CGeneralReader::WriteByte(KvByte value)
{
    HandToBufferer(&value, 1);
    ++m_position;
}

void CGeneralReader::WriteBytes(const void* bytes, int64_t count)
{
    if (count <= 0)
        return;
    HandToBufferer(bytes, count);
    // Advances even when no bufferer took the bytes; that failure shows in m_writeResult alone.
    m_position += uint64_t(count);
}

void CGeneralReader::WriteValue(uint32_t value, int n)
{
    WriteValue64(value, n > 4 ? 4 : n);
}

void CGeneralReader::WriteValue64(uint64_t value, int n)
{
    if (n <= 0)
        return;
    if (n > 8)
        n = 8;
    KvByte bytes[8];
    // For n = 3 the shifts are 16, 8 and 0: 0x01020304 is written as 02 03 04, its top byte
    // dropped.
    for (int i = 0; i < n; ++i)
        bytes[i] = KvByte(value >> (8 * (n - 1 - i)));
    WriteBytes(bytes, n);
}

void CGeneralReader::CopyFrom(CGeneralReader& source, uint64_t start, uint64_t end)
{
    if (!m_bufferer)
        throw new Exception(kMP4StreamNotWritable);
    // Bytes written to the source must be in its reader before they are read back.
    if (source.m_bufferer)
        source.FinishWrites();
    IKvReader* reader = source.m_reader;
    if (!reader || start > uint64_t(INT64_MAX) || end > uint64_t(INT64_MAX))
        throw new Exception(kMP4CopySeekFailed);
    if (end <= start)
        return;
    if (CopyBetweenFiles(source, start, end))
        return;
    // The logical position, not the reader's, which stands after the read-ahead. Restoring drops
    // the read-ahead, so the next Refill starts here.
    const uint64_t saved = source.m_position;
    if (reader->Seek(int64_t(start), 0) != int64_t(start))
        throw new Exception(kMP4CopySeekFailed);
    // Whatever happens, the source is put back where it was.
    auto restore = [&]() -> bool {
        source.DropReadAhead();
        if (saved > uint64_t(INT64_MAX) || reader->Seek(int64_t(saved), 0) != int64_t(saved))
            return false;
        source.m_position = saved;
        return true;
    };
    KvBuffer chunk;
    KvByte* data = chunk.AddSpace(CopyChunkBytes);
    if (!data)
    {
        restore();
        throw std::bad_alloc();
    }
    int64_t left = int64_t(end) - int64_t(start);
    while (left > 0)
    {
        const int n = int(std::min<int64_t>(left, CopyChunkBytes));
        // A short read throws, but chunks already handed over stay with the bufferer, so the
        // target may hold part of the range.
        if (reader->Read(data, n) != n)
        {
            restore();
            throw new Exception(kMP4ShortCopyRead);
        }
        m_bufferer->Write(data, n);
        left -= n;
    }
    if (!restore())
        throw new Exception(kMP4CopySeekFailed);
}

namespace {

// The descriptor of a local file reader, -1 for any other reader.
int FileDescriptorOf(IKvReader* reader)
{
    if (!reader)
        return -1;
    const KvString value = KvTakeReaderProperty(*reader, L"FILE_DESCRIPTOR");
    const int fd = value.ToInt();
    // 0 is a valid descriptor, so an empty property is told apart by its text, not by the number.
    return value.IsEmpty() || fd < 0 ? -1 : fd;
}

} // namespace

// True means the copy was dealt with here and must not be repeated in chunks; it does not mean
// success, which m_writeResult tells. CopyFrom has already checked the bufferer, finished the
// source's writes and bounded both offsets, so the casts fit.
bool CGeneralReader::CopyBetweenFiles(CGeneralReader& source, uint64_t start, uint64_t end)
{
    const int from = FileDescriptorOf(source.m_reader);
    const int to = FileDescriptorOf(m_reader);
    if (from < 0 || to < 0)
        return false;
    // What was handed to the bufferer goes first; the reader then stands at
    // its end, where the copy appends.
    if (!m_bufferer->Flush())
    {
        m_writeResult = false;
        return true;
    }
    // The source's descriptor is read at the offsets given, so its position
    // and the read-ahead stay as they are.
    const int64_t count = int64_t(end - start);
    const int64_t copied = KvCopyFileRange(to, from, int64_t(start), count);
    if (copied < 0)
    {
        // The new file misses bytes: the write as a whole has failed.
        m_writeResult = false;
        return true;
    }
    if (copied < count)
        throw new Exception(kMP4ShortCopyRead);
    return true;
}

// A failure sticks: once false, m_writeResult goes back to true only in Open or Attach. Without a
// bufferer the remembered result is returned.
bool CGeneralReader::FinishWrites()
{
    if (m_bufferer && !FinishBufferer(m_bufferer))
        m_writeResult = false;
    return m_writeResult;
}
