// The loader's helper for gzip-encoded transfers: decoding a gzip file into
// memory or in place on disk, and packing a text as zlib-compressed 16-bit
// units. Made on the stack for one decoding; not shared between threads.
#pragma once

#include "core/KvArray.h"
#include "core/KvBuffer.h"
#include "core/KvString.h"
#include "web/CZLib.h"

class ICancelHelperCallback;

// The loader's cancel record: the flag is set (from any thread) by a cancel
// request, and the callback is told about it.
struct CancelHelper
{
    bool canceled = false;
    ICancelHelperCallback* callback = nullptr;
};

class CZLibHelper
{
public:
    // Decoded output above these sizes is refused (a small file can inflate
    // without bound).
    static const int64_t DefaultBufferLimit = (int64_t)1 << 30;
    static const int64_t DefaultFileLimit = (int64_t)1 << 36;

    // The factory comes from the tool library; without it every operation fails.
    CZLibHelper();
    // Takes ownership of the factory (null: every operation fails).
    explicit CZLibHelper(IZLib* zlib);
    ~CZLibHelper();

    // True with the decoded bytes in output; true with an empty output when
    // cancelled. False (and an empty output) when the file cannot be opened,
    // its data is damaged, the output cannot grow or would pass limit.
    bool DecompressFileToBuffer(const wchar_t* path, KvBuffer& output, CancelHelper* cancel,
                                int64_t limit = DefaultBufferLimit);
    // True when the bytes start with the gzip magic (1F 8B).
    static bool IsGzipData(const KvByte* data, int64_t length);
    static bool IsGzipFile(const wchar_t* path);

    // Decodes into an exclusive temporary file beside the destination (the
    // source itself when destination is empty) that replaces it only when
    // complete; on failure the destination is unchanged and no temporary
    // file remains. A source that is empty or not gzip fails (it would
    // otherwise come through as it is). cancel: a byte that is not 0 once
    // cancelled, or null.
    bool DecompressFile(const wchar_t* path, const wchar_t* destination, const KvByte* cancel,
                        int64_t limit = DefaultFileLimit);
    // The text's UTF-16 units up to the first zero unit, zlib-compressed into
    // bytes (an owned array); count is the compressed length (0 on failure).
    bool CompressText(const KvString& text, KvOwnedPtr<KvByte>& bytes, int& count);
    // The inverse; characters is the text's length (a character above
    // U+FFFF may take two units). The output is empty on failure.
    bool DecompressText(KvString& output, int characters, const KvByte* bytes, int count);

private:
    CZLibHelper(const CZLibHelper&) = delete;
    CZLibHelper& operator=(const CZLibHelper&) = delete;

    void Create(IZLib* zlib);

    KvOwnedPtr<IZLib> m_zlib;
    KvOwnedPtr<IZLibBufferCompressor> m_compressor;
    KvOwnedPtr<IZLibBufferDecompressor> m_decompressor;
};
