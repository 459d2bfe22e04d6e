// Growable byte buffer for file contents, downloads and byte-level formats.
#pragma once

#include "core/KvTypes.h"

class KvString;
class KvBuffer;

// Loader behind KvBuffer::LoadFile, filled in by the file-loading subsystem.
// It replaces the buffer's contents by the resource's bytes (at most limit
// bytes when limit > 0) and answers whether that worked.
typedef bool (*KvBufferLoadFileFn)(KvBuffer& buffer, const KvString& name, int64_t limit, int flags);

// Signature check behind KvBuffer::VerifySignature, filled in by the
// subsystem that owns the big-number arithmetic. It gets the message number
// as 32-bit digits, least significant first, and the five digit texts, and
// returns 0 when the signature is valid.
typedef int (*KvBufferVerifySignatureFn)(const uint32_t* messageDigits, int digitCount, const KvString& keyA,
                                         const KvString& keyB, const KvString& keyC, const KvString& signature1,
                                         const KvString& signature2);

class KvBuffer
{
public:
    // Largest length or capacity a buffer accepts.
    static const int64_t MaxSize = (int64_t)1 << 46;

    KvBuffer();
    // A scratch buffer of the given length, zeroed when asked.
    explicit KvBuffer(int64_t length, bool zero = true);
    ~KvBuffer();

    KvBuffer(const KvBuffer&) = delete;
    KvBuffer& operator=(const KvBuffer&) = delete;

    KvByte* GetData() { return m_data; }
    const KvByte* GetData() const { return m_data; }
    int64_t GetLength() const { return m_length; }
    int64_t GetCapacity() const { return m_capacity; }
    bool IsEmpty() const { return m_length == 0; }

    // Length back to 0, storage kept.
    void Empty() { m_length = 0; }
    // Releases the storage: length and capacity 0.
    void Free();

    // Makes room for count more bytes after the current length. When the
    // capacity is too small the new capacity is the larger of the needed size
    // and the old capacity plus growBy (growBy < 0: double the capacity).
    // Zeroes the new bytes when asked and extends the length when asked.
    // Returns the start of the new part; null when count is negative, the
    // size would exceed MaxSize or the storage cannot grow.
    KvByte* AddSpace(int64_t count, bool zero = false, int64_t growBy = -1, bool extend = true);
    // Appends a copy of count bytes.
    bool Append(const void* bytes, int64_t count, int64_t growBy = -1);

    // Replaces the contents by a copy; no bytes or a length of 0 or less frees
    // the buffer and gives false.
    bool SetData(const void* bytes, int64_t length);
    // Replaces the contents by part of another buffer (length -1: to its end).
    // An empty source or a part out of range frees the buffer and gives false.
    bool CopyFrom(const KvBuffer& source, int64_t position = 0, int64_t length = -1);
    // Exchanges storage, length and capacity with another buffer.
    void Swap(KvBuffer& other);

    // Sets the length; new bytes take the fill value. 0 or less empties.
    bool SetSize(int64_t length, KvByte fill = 0);
    // Appends fill bytes until the length is a multiple of n (n > 0).
    bool PadToMultiple(int64_t n, KvByte fill = 0, int64_t growBy = -1);
    // Shortens the length by n bytes, not below 0.
    void RemoveFromEnd(int64_t n);
    // Drops the first n bytes, moving the rest down.
    void RemoveFromStart(int64_t n);

    // Offset of the first occurrence of the count bytes at or after start,
    // trying start, start + step, ...; -1 when absent or the arguments make
    // no sense (no bytes, count < 1, start < 0, step < 1).
    int64_t Find(const void* bytes, int64_t count, int64_t start = 0, int64_t step = 1) const;

    // The UTF-8 bytes of a text, with a zero byte after them when asked.
    bool SetUTF8Text(const KvString& text, bool terminate = false);

    // Standard base64 with "=" padding and a line feed after every 64
    // characters when more follow.
    KvString ToBase64() const;
    // Replaces the contents by the bytes of a base64 text. Line breaks, blanks
    // and tabs are skipped and "=" ends the data. Any other character outside
    // the alphabet, or a lone last character, empties the buffer and gives false.
    bool FromBase64(const KvString& text);
    // Upper-case hexadecimal, two digits a byte.
    KvString ToHex() const;
    // Replaces the contents by the bytes of a hexadecimal text (either case;
    // an odd count of digits reads as if a 0 stood in front). A character that
    // is no digit empties the buffer and gives false.
    bool FromHex(const KvString& text);

    // Writes the first bytes (at most limit, all when limit < 0) to a local
    // file, creating its folder when missing. The new file is written beside
    // the target and renamed over it once complete, so a failure leaves the
    // old file as it was.
    bool SaveFile(const KvString& fileName, int64_t limit = -1) const;
    // Replaces the contents by the bytes of a file or URL, at most limit bytes
    // when limit > 0. Goes through the installed loader; without one only
    // local files are read. On failure the buffer is left unchanged.
    bool LoadFile(const KvString& fileName, int64_t limit = -1, int flags = 0);
    // Replaces the contents by the bytes of a local regular file of 1 to
    // maxSize bytes, never through the installed loader: a URL, a folder, a
    // device or a pipe is refused, so a name from outside cannot reach the
    // network or block. On failure the buffer is left unchanged.
    bool LoadRegularFile(const KvString& fileName, int64_t maxSize);
    static void SetLoadFileHandler(KvBufferLoadFileFn fn);

    // Pads with zero bytes to a multiple of 32 and enciphers in place with
    // Twofish (ECB) under the explicit 16-byte key, or one derived from the
    // password text.
    bool Encrypt(const KvString& password, const KvByte* key16 = nullptr);
    // The inverse. Only whole 32-byte units are kept; with none the buffer is
    // freed and the answer is false.
    bool Decrypt(const KvString& password, const KvByte* key16 = nullptr);
    // The 16-byte key that Encrypt and Decrypt derive from a password text.
    static void DeriveKey(const KvString& password, KvByte key16[16]);

    // Checks a signature over the bytes (fewer than 767) with the public key
    // A, B, C; false while no checker is installed.
    bool VerifySignature(const KvString& keyA, const KvString& keyB, const KvString& keyC,
                         const KvString& signature1, const KvString& signature2) const;
    static void SetVerifySignatureHandler(KvBufferVerifySignatureFn fn);

private:
    bool Reserve(int64_t capacity, int64_t growBy);

    KvByte* m_data;
    int64_t m_length;
    int64_t m_capacity;
};
