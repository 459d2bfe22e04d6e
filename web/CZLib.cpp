/*
 * Wraps zlib for buffers in memory and for gzip files, and passes zip archive work on to CUnzipper
 * and CZipper. The buffer classes set up one z_stream in the constructor and reset it after each
 * run, so one object can serve many calls in turn but only one at a time. If the setup fails, the
 * stream pointer is null and each run returns false. GzipBuffer builds on the raw deflate form of
 * the compressor and adds the gzip header and trailer itself.
 */
#include "web/CZLib.h"

#include <climits>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include "core/KvString.h"
#include "runtime/KvDate.h"
#include "web/KvZip.h"

namespace {

// n * 115 / 100 + slack, in 64 bits so that large inputs cannot wrap.
int BoundWithSlack(int n, int slack)
{
    if (n < 0)
        return -1;
    // For 1000 bytes and a slack of 24 this gives 1150 + 24 = 1174. For 2000000000 bytes the
    // result, 2300000024, exceeds INT_MAX, so the answer is -1.
    int64_t bound = static_cast<int64_t>(n) * 115 / 100 + slack;
    return bound > INT_MAX ? -1 : static_cast<int>(bound);
}

// The header has this size only while no optional gzip field is written; the trailer is a 4-byte
// checksum and a 4-byte length.
const int GzipHeaderSize = 10;
const int GzipTrailerSize = 8;

// Writes the lowest byte first whatever the byte order of the machine, as gzip requires:
// 0x01020304 becomes 04 03 02 01.
void PutLE32(KvByte* p, uint32_t v)
{
    p[0] = static_cast<KvByte>(v);
    p[1] = static_cast<KvByte>(v >> 8);
    p[2] = static_cast<KvByte>(v >> 16);
    p[3] = static_cast<KvByte>(v >> 24);
}

} // namespace

// --- compressor ---------------------------------------------------------------------

CZLibBufferCompressor::CZLibBufferCompressor(int level, bool zlibHeader) : m_stream(new (std::nothrow) z_stream)
{
    if (!m_stream)
        return;
    // zlib reads the allocator fields during initialisation; zeroed, they select its default
    // allocator.
    memset(m_stream, 0, sizeof(z_stream));
    // The negative window size makes zlib leave out its own header and checksum, which GzipBuffer
    // relies on.
    int r = zlibHeader ? deflateInit(m_stream, level)
                       : deflateInit2(m_stream, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    if (r != Z_OK)
    {
        // A null pointer marks the object as unusable and keeps the destructor from calling
        // deflateEnd on a stream that was never set up.
        delete m_stream;
        m_stream = nullptr;
    }
}

CZLibBufferCompressor::~CZLibBufferCompressor()
{
    if (m_stream)
    {
        deflateEnd(m_stream);
        delete m_stream;
    }
}

int CZLibBufferCompressor::GetCompressBound(int inputLength)
{
    return BoundWithSlack(inputLength, 24);
}

bool CZLibBufferCompressor::Compress(const KvByte* input, int inputLength, KvByte* output, int* outputLength)
{
    if (!m_stream || !input || !output || !outputLength || inputLength < 0)
        return false;
    int bound = GetCompressBound(inputLength);
    // Asking for the full bound up front leaves room for the single deflate call below to finish.
    if (bound < 0 || *outputLength < bound)
        return false;
    m_stream->next_in = const_cast<Bytef*>(input);
    m_stream->avail_in = static_cast<uInt>(inputLength);
    m_stream->next_out = output;
    m_stream->avail_out = static_cast<uInt>(*outputLength);
    // Z_STREAM_END is the only result that means all input was consumed and the stream was
    // completed; running out of room gives another code.
    int r = deflate(m_stream, Z_FINISH);
    bool ok = r == Z_STREAM_END;
    // Must be read before deflateReset, which sets total_out back to zero.
    if (ok)
        *outputLength = static_cast<int>(m_stream->total_out);
    // Also done after a failure, so that the next call starts a new stream with the same level and
    // format.
    deflateReset(m_stream);
    return ok;
}

// --- decompressor ----------------------------------------------------------------------

CZLibBufferDecompressor::CZLibBufferDecompressor() : m_stream(new (std::nothrow) z_stream)
{
    if (!m_stream)
        return;
    memset(m_stream, 0, sizeof(z_stream));
    if (inflateInit(m_stream) != Z_OK)
    {
        delete m_stream;
        m_stream = nullptr;
    }
}

CZLibBufferDecompressor::~CZLibBufferDecompressor()
{
    if (m_stream)
    {
        inflateEnd(m_stream);
        delete m_stream;
    }
}

bool CZLibBufferDecompressor::Decompress(const KvByte* input, int inputLength, KvByte* output, int capacity)
{
    if (!m_stream || !input || !output || inputLength < 0 || capacity < 0)
        return false;
    m_stream->next_in = const_cast<Bytef*>(input);
    m_stream->avail_in = static_cast<uInt>(inputLength);
    m_stream->next_out = output;
    m_stream->avail_out = static_cast<uInt>(capacity);
    // The end of the stream is reached only after zlib has matched its checksum. Cut-off input or
    // a full output buffer gives another result, and output may then hold partial data.
    int r = inflate(m_stream, Z_FINISH);
    inflateReset(m_stream);
    return r == Z_STREAM_END;
}

// --- gzip file reader --------------------------------------------------------------------

CZLibFile::CZLibFile() : m_file(nullptr) {}

CZLibFile::~CZLibFile()
{
    if (m_file)
        gzclose(static_cast<gzFile>(m_file));
}

bool CZLibFile::Open(const wchar_t* path)
{
    // An earlier file is closed first, so a failed Open leaves the object closed rather than on
    // the old file.
    if (m_file)
    {
        gzclose(static_cast<gzFile>(m_file));
        m_file = nullptr;
    }
    if (!path || !*path)
        return false;
    // Our own descriptor: the name goes to the file system as UTF-8, and a
    // folder or device is refused before the reader sees it.
    KvUTF8Text name(path);
    int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // The check is made on the open descriptor, so it concerns the very file that will be read,
    // even if the path is changed meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        return false;
    }
    // On success the gzip handle owns the descriptor and gzclose closes it; on failure it is still
    // ours to close.
    gzFile f = gzdopen(fd, "rb");
    if (!f)
    {
        ::close(fd);
        return false;
    }
    m_file = f;
    return true;
}

int CZLibFile::Read(KvByte* buffer, int length)
{
    if (!m_file)
        return 0;
    if (!buffer || length < 0)
        return -1;
    gzFile f = static_cast<gzFile>(m_file);
    int n = gzread(f, buffer, static_cast<unsigned>(length));
    // A request for zero bytes returns 0 as well, so only a non-zero length calls for a look at
    // the error state.
    if (n == 0 && length > 0)
    {
        // The gzip reader reports a file cut short only through its error
        // state; the end of such a file is a data error, not the end.
        int err = Z_OK;
        gzerror(f, &err);
        if (err != Z_OK)
            return -1;
    }
    return n;
}

// --- factory ---------------------------------------------------------------------------

IZLibBufferCompressor* CZLib::CreateBufferCompressor(int level, bool zlibHeader)
{
    // Null means only that the object could not be allocated; a failed zlib setup, such as for an
    // invalid level, shows when Compress returns false.
    return new (std::nothrow) CZLibBufferCompressor(level, zlibHeader);
}

IZLibBufferDecompressor* CZLib::CreateBufferDecompressor()
{
    return new (std::nothrow) CZLibBufferDecompressor();
}

int CZLib::GetGzipBufferBound(int length)
{
    return BoundWithSlack(length, 24 + GzipHeaderSize + GzipTrailerSize);
}

bool CZLib::GzipBuffer(const KvByte* data, int length, KvByte* output, int* outputLength)
{
    if (!data || !output || !outputLength || length < 0)
        return false;
    int bound = GetGzipBufferBound(length);
    if (bound < 0 || *outputLength < bound)
        return false;
    CZLibBufferCompressor compressor(Z_DEFAULT_COMPRESSION, false);
    // Taking off the 18 bytes of header and trailer leaves at least the bound that Compress
    // demands: for 1000 bytes, 1192 - 18 = 1174.
    int deflated = *outputLength - GzipHeaderSize - GzipTrailerSize;
    if (!compressor.Compress(data, length, output + GzipHeaderSize, &deflated))
        return false;

    // The time goes into the header, so packing the same data at different times can give
    // different images.
    uint32_t mtime = static_cast<uint32_t>(KvDate::GetCurrentDate().GetTimeT(0, true));
    // The gzip magic, method 8 for deflate, and no flags, which means no optional fields follow
    // the ten bytes.
    output[0] = 0x1F;
    output[1] = 0x8B;
    output[2] = 8;
    output[3] = 0;
    PutLE32(output + 4, mtime);
    output[8] = 0;
    output[9] = 0;
    // The checksum and the length in the trailer both describe the uncompressed data.
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, data, static_cast<uInt>(length));
    KvByte* trailer = output + GzipHeaderSize + deflated;
    PutLE32(trailer, static_cast<uint32_t>(crc));
    PutLE32(trailer + 4, static_cast<uint32_t>(length));
    *outputLength = deflated + GzipHeaderSize + GzipTrailerSize;
    return true;
}

IZLibFile* CZLib::OpenGzipFile(const wchar_t* path)
{
    CZLibFile* file = new (std::nothrow) CZLibFile();
    // A reader is handed out only with its file open, so the caller needs to test for null alone.
    if (file && !file->Open(path))
    {
        delete file;
        file = nullptr;
    }
    return file;
}

bool CZLib::UnzipArchive(const wchar_t* archive, const wchar_t* destination, bool keepPaths)
{
    CUnzipper unzipper;
    if (!unzipper.Open(archive))
        return false;
    return unzipper.ExtractAll(destination, keepPaths);
}

bool CZLib::ZipFolder(const wchar_t* archive, const wchar_t* folder, const wchar_t* baseFolder, bool recursive,
                      int level, bool append)
{
    CZipper zipper;
    if (!zipper.Open(archive, append))
        return false;
    if (!zipper.AddFolder(folder, baseFolder, recursive, level))
    {
        // Close is reserved for a complete run; after a failed step the archive is given up
        // through Abandon.
        zipper.Abandon();
        return false;
    }
    return zipper.Close();
}

bool CZLib::ZipFiles(const wchar_t* archive, const wchar_t* const* paths, int count, const wchar_t* baseFolder,
                     int level, bool append)
{
    // A null path array is accepted with a count of 0; the archive is then opened and closed
    // without adding a file.
    if (count < 0 || (count > 0 && !paths))
        return false;
    CZipper zipper;
    if (!zipper.Open(archive, append))
        return false;
    bool ok = true;
    for (int i = 0; i < count; ++i)
    {
        if (!zipper.AddFile(paths[i], baseFolder, level))
            ok = false;
    }
    if (!ok)
    {
        zipper.Abandon();
        return false;
    }
    return zipper.Close();
}
