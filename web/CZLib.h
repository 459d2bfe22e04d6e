// The compression service of the tool library: buffer deflate and inflate,
// gzip images in memory, gzip file reading and the three zip operations.
// The caller owns the factory and every object it hands out and deletes
// them through their virtual destructors. Lengths are 32-bit; failures are
// reported by results only.
#pragma once

#include "core/KvTypes.h"

class IZLibBufferCompressor
{
public:
    virtual ~IZLibBufferCompressor() {}
    // Deflates the whole input in one run; *outputLength is the capacity on
    // entry and the bytes produced on success. A capacity below
    // GetCompressBound fails even when the data would fit.
    virtual bool Compress(const KvByte* input, int inputLength, KvByte* output, int* outputLength) = 0;
    // n * 115 / 100 + 24; -1 for a negative n or one whose bound does not fit 32 bits.
    virtual int GetCompressBound(int inputLength) = 0;

protected:
    IZLibBufferCompressor() = default;
    IZLibBufferCompressor(const IZLibBufferCompressor&) = default;
    IZLibBufferCompressor& operator=(const IZLibBufferCompressor&) = default;
};

class IZLibBufferDecompressor
{
public:
    virtual ~IZLibBufferDecompressor() {}
    // Inflates a complete zlib-format stream; true only when all of it was
    // decoded within the capacity. The produced size is not reported.
    virtual bool Decompress(const KvByte* input, int inputLength, KvByte* output, int capacity) = 0;

protected:
    IZLibBufferDecompressor() = default;
    IZLibBufferDecompressor(const IZLibBufferDecompressor&) = default;
    IZLibBufferDecompressor& operator=(const IZLibBufferDecompressor&) = default;
};

class IZLibFile
{
public:
    // Closes the file.
    virtual ~IZLibFile() {}
    // Up to length uncompressed bytes; 0 at the end, negative on a data
    // error or bad arguments.
    virtual int Read(KvByte* buffer, int length) = 0;

protected:
    IZLibFile() = default;
    IZLibFile(const IZLibFile&) = default;
    IZLibFile& operator=(const IZLibFile&) = default;
};

class IZLib
{
public:
    virtual ~IZLib() {}
    // level -1 (zlib's default) or 0-9; zlibHeader: zlib format, else raw deflate.
    virtual IZLibBufferCompressor* CreateBufferCompressor(int level, bool zlibHeader) = 0;
    // Accepts the zlib format only (neither raw deflate nor gzip).
    virtual IZLibBufferDecompressor* CreateBufferDecompressor() = 0;
    // A complete single-member gzip image; *outputLength as for Compress.
    virtual bool GzipBuffer(const KvByte* data, int length, KvByte* output, int* outputLength) = 0;
    // n * 115 / 100 + 42; -1 as for GetCompressBound.
    virtual int GetGzipBufferBound(int length) = 0;
    // A reader of a gzip file (a plain file reads through unchanged); null
    // when it cannot be opened.
    virtual IZLibFile* OpenGzipFile(const wchar_t* path) = 0;
    virtual bool UnzipArchive(const wchar_t* archive, const wchar_t* destination, bool keepPaths) = 0;
    virtual bool ZipFolder(const wchar_t* archive, const wchar_t* folder, const wchar_t* baseFolder, bool recursive,
                           int level, bool append) = 0;
    virtual bool ZipFiles(const wchar_t* archive, const wchar_t* const* paths, int count, const wchar_t* baseFolder,
                          int level, bool append) = 0;

protected:
    IZLib() = default;
    IZLib(const IZLib&) = default;
    IZLib& operator=(const IZLib&) = default;
};

// --- implementations --------------------------------------------------------------

struct z_stream_s;

class CZLibBufferCompressor : public IZLibBufferCompressor
{
public:
    CZLibBufferCompressor(int level, bool zlibHeader);
    ~CZLibBufferCompressor() override;

    bool Compress(const KvByte* input, int inputLength, KvByte* output, int* outputLength) override;
    int GetCompressBound(int inputLength) override;

private:
    CZLibBufferCompressor(const CZLibBufferCompressor&) = delete;
    CZLibBufferCompressor& operator=(const CZLibBufferCompressor&) = delete;

    z_stream_s* m_stream; // null when initialisation failed
};

class CZLibBufferDecompressor : public IZLibBufferDecompressor
{
public:
    CZLibBufferDecompressor();
    ~CZLibBufferDecompressor() override;

    bool Decompress(const KvByte* input, int inputLength, KvByte* output, int capacity) override;

private:
    CZLibBufferDecompressor(const CZLibBufferDecompressor&) = delete;
    CZLibBufferDecompressor& operator=(const CZLibBufferDecompressor&) = delete;

    z_stream_s* m_stream; // null when initialisation failed
};

class CZLibFile : public IZLibFile
{
public:
    CZLibFile();
    ~CZLibFile() override;

    // Opens the file by its UTF-8 name and hands our own descriptor to the
    // gzip reader; only regular files are accepted.
    bool Open(const wchar_t* path);
    int Read(KvByte* buffer, int length) override;

private:
    CZLibFile(const CZLibFile&) = delete;
    CZLibFile& operator=(const CZLibFile&) = delete;

    void* m_file; // the gzip reader's handle, null while closed
};

class CZLib : public IZLib
{
public:
    CZLib() = default;
    ~CZLib() override = default;

    IZLibBufferCompressor* CreateBufferCompressor(int level, bool zlibHeader) override;
    IZLibBufferDecompressor* CreateBufferDecompressor() override;
    bool GzipBuffer(const KvByte* data, int length, KvByte* output, int* outputLength) override;
    int GetGzipBufferBound(int length) override;
    IZLibFile* OpenGzipFile(const wchar_t* path) override;
    bool UnzipArchive(const wchar_t* archive, const wchar_t* destination, bool keepPaths) override;
    bool ZipFolder(const wchar_t* archive, const wchar_t* folder, const wchar_t* baseFolder, bool recursive,
                   int level, bool append) override;
    // Every path is tried; any failure fails the whole archive.
    bool ZipFiles(const wchar_t* archive, const wchar_t* const* paths, int count, const wchar_t* baseFolder,
                  int level, bool append) override;

private:
    CZLib(const CZLib&) = delete;
    CZLib& operator=(const CZLib&) = delete;
};
