/*
 * Decodes gzip files into memory or onto disk in pieces, and packs texts as compressed UTF-16
 * units. All work goes through an IZLib factory and the compressor and decompressor that Create
 * obtains from it once. Both file decoders check the size limit before they keep a piece and look
 * at the cancel flag after it, but they end differently: the buffer version reports a cancel as
 * success with no data, the file version as failure.
 */
#include "web/CZLibHelper.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/KvWriteAll.h"
#include "system/KvFileSystem.h"
#include "system/KvPath.h"
#include "system/KvSharedTools.h"

namespace {

const int BufferPiece = 8192;
const int FilePiece = 0x4000;
const int64_t BufferGrowth = 0x40000;

// A null record means the work cannot be cancelled. Relaxed order is enough because the flag is
// read alone and guards no other data.
bool IsCanceled(const CancelHelper* cancel)
{
    // Set by a cancel request on another thread.
    return cancel && __atomic_load_n(&cancel->canceled, __ATOMIC_RELAXED);
}

} // namespace

CZLibHelper::CZLibHelper()
{
    Create(CreateZLib());
}

CZLibHelper::CZLibHelper(IZLib* zlib)
{
    Create(zlib);
}

void CZLibHelper::Create(IZLib* zlib)
{
    m_zlib.Set(zlib);
    if (!zlib)
        return;
    // The zlib header is required here: the decompressor accepts only that format, so
    // DecompressText could not read raw deflate.
    m_compressor.Set(zlib->CreateBufferCompressor(-1, true));
    m_decompressor.Set(zlib->CreateBufferDecompressor());
}

CZLibHelper::~CZLibHelper()
{
    m_compressor.Reset();
    m_zlib.Reset();
    // The decompressor is released after the factory, so a factory passed in must make
    // decompressors that can outlive it.
    m_decompressor.Reset();
}

bool CZLibHelper::DecompressFileToBuffer(const wchar_t* path, KvBuffer& output, CancelHelper* cancel, int64_t limit)
{
    output.Free();
    if (!m_zlib)
        return false;
    KvOwnedPtr<IZLibFile> file(m_zlib->OpenGzipFile(path));
    if (!file)
        return false;
    KvByte piece[BufferPiece];
    for (;;)
    {
        int got = file->Read(piece, BufferPiece);
        if (got == 0)
            break;
        // Tested before the buffer grows, so the output never passes the limit; reaching it
        // exactly is allowed.
        if (got < 0 || output.GetLength() + got > limit)
        {
            output.Free();
            return false;
        }
        // Grows by at least 256 KiB, and by the current size once larger, so
        // big outputs are not copied over and over.
        int64_t growBy = output.GetCapacity() > BufferGrowth ? output.GetCapacity() : BufferGrowth;
        KvByte* to = output.AddSpace(got, false, growBy);
        if (!to)
        {
            output.Free();
            return false;
        }
        memcpy(to, piece, static_cast<size_t>(got));
        if (IsCanceled(cancel))
        {
            // Leaves the loop towards the true result. Only the cancel flag tells the caller this
            // apart from a file with no content.
            output.Free();
            break;
        }
    }
    return true;
}

bool CZLibHelper::IsGzipData(const KvByte* data, int64_t length)
{
    return data && length >= 2 && data[0] == 0x1f && data[1] == 0x8b;
}

bool CZLibHelper::IsGzipFile(const wchar_t* path)
{
    if (!path || !*path)
        return false;
    int fd = ::open(KvUTF8Text(path), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    KvByte head[2] = {0, 0};
    // A file of fewer than two bytes gives a short read and counts as not gzip.
    ssize_t n = ::read(fd, head, 2);
    ::close(fd);
    return n == 2 && IsGzipData(head, 2);
}

bool CZLibHelper::DecompressFile(const wchar_t* path, const wchar_t* destination, const KvByte* cancel,
                                 int64_t limit)
{
    if (!m_zlib || !IsGzipFile(path))
        return false;
    KvString dest(destination && *destination ? destination : path);
    KvOwnedPtr<IZLibFile> source(m_zlib->OpenGzipFile(path));
    if (!source)
        return false;

    // The temporary file is put in the destination's folder; a bare file name has none, so the
    // current folder is used.
    KvString folder = GetPathFolder(dest);
    if (folder.IsEmpty())
        folder = L"./";
    KvString temp;
    int fd = KvFileSystem::CreateTemporaryFile(temp, L".kvgz-", L".tmp", folder);
    if (fd < 0)
        return false;

    bool complete = false;
    int64_t total = 0;
    KvByte piece[FilePiece];
    for (;;)
    {
        int got = source->Read(piece, FilePiece);
        if (got == 0)
        {
            // Set only at a proper end of data. A read error, the limit, a failed write and a
            // cancel all leave it false and share the cleanup below.
            complete = true;
            break;
        }
        if (got < 0)
            break;
        total += got;
        if (total > limit || !KvWriteAll(fd, piece, size_t(got)))
            break;
        if (cancel && __atomic_load_n(cancel, __ATOMIC_RELAXED) != 0)
            break;
    }
    // Closed before the replacement, since the destination may be the source file itself.
    source.Reset();
    if (complete)
        ::fchmod(fd, 0644);
    // A write error can surface as late as close, so a failure here also keeps the destination
    // from being replaced.
    if (::close(fd) != 0)
        complete = false;

    if (complete && KvFileSystem::SafeReplaceFile(dest, temp, 0, true, false))
        return true;
    KvFileSystem::DeleteFile(temp);
    return false;
}

bool CZLibHelper::CompressText(const KvString& text, KvOwnedPtr<KvByte>& bytes, int& count)
{
    count = 0;
    if (!m_compressor)
        return false;
    KvOwnedPtr<uint16_t> units;
    int n = text.ToUTF16Buffer(units);
    if (!units)
        return false;
    int length = 0;
    // Stops at the first zero unit, because DecompressText also ends the text there.
    while (length < n && units.Get()[length] != 0)
        ++length;
    // Keeps the doubling below within an int.
    if (length > INT_MAX / 2)
        return false;
    int byteCount = length * 2;
    // Three units are 6 bytes, for which the bound is 6 + 24 = 30.
    int bound = m_compressor->GetCompressBound(byteCount);
    if (bound < 0)
        return false;
    KvByte* out = bytes.AllocArray(static_cast<size_t>(bound));
    if (!out)
        return false;
    int outLength = bound;
    // The units are packed in the machine's own byte order, and DecompressText reads them back the
    // same way. On failure count stays 0.
    if (!m_compressor->Compress(reinterpret_cast<const KvByte*>(units.Get()), byteCount, out, &outLength))
        return false;
    count = outLength;
    return true;
}

bool CZLibHelper::DecompressText(KvString& output, int characters, const KvByte* bytes, int count)
{
    output.Empty();
    if (!m_decompressor || !bytes || count < 0 || characters < 0 || characters > INT_MAX / 4 - 1)
        return false;
    // Room for two units per character, zeroed so that a shorter text ends
    // at its first zero unit rather than in stale memory.
    KvOwnedPtr<uint16_t> units;
    // For 3 characters this is 7 units. The decompressor may fill 3 * 4 = 12 bytes, the first 6
    // units, so the last one always remains as the terminator.
    size_t unitCount = static_cast<size_t>(characters) * 2 + 1;
    if (!units.AllocArray(unitCount))
        return false;
    memset(units.Get(), 0, unitCount * sizeof(uint16_t));
    if (!m_decompressor->Decompress(bytes, count, reinterpret_cast<KvByte*>(units.Get()), characters * 4))
        return false;
    units.Get()[unitCount - 1] = 0;
    output.SetUTF16(units.Get(), -1);
    return true;
}
