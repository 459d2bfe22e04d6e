// Checksums and message digests over byte runs: CRC-64, SHA-1 and MD5.
#pragma once

#include "core/KvTypes.h"

class KvString;

// CRC-64 as used by xz (ECMA-182 polynomial, reflected, initial value and
// final xor all ones). Pass the previous result to continue a run; 0 starts.
uint64_t KvCRC64(const void* bytes, int64_t length, uint64_t previous = 0);

// Incremental SHA-1. Final writes 20 bytes and resets the context.
class KvSha1
{
public:
    enum { DigestSize = 20 };
    KvSha1() { Reset(); }
    void Reset();
    void Update(const void* bytes, int64_t length);
    void Final(KvByte digest[DigestSize]);

private:
    uint32_t m_state[5];
    uint64_t m_total;  // bytes fed so far
    KvByte m_pending[64];
    uint32_t m_pendingCount;
};

// Incremental MD5. Final writes 16 bytes and resets the context.
class KvMd5
{
public:
    enum { DigestSize = 16 };
    KvMd5() { Reset(); }
    void Reset();
    void Update(const void* bytes, int64_t length);
    void Final(KvByte digest[DigestSize]);

private:
    uint32_t m_state[4];
    uint64_t m_total;
    KvByte m_pending[64];
    uint32_t m_pendingCount;
};

// One-shot forms.
void KvSha1Digest(const void* bytes, int64_t length, KvByte digest[KvSha1::DigestSize]);
void KvMd5Digest(const void* bytes, int64_t length, KvByte digest[KvMd5::DigestSize]);

// Bytes as hexadecimal text, two digits a byte, lower case unless asked.
KvString KvHexDigest(const KvByte* bytes, int count, bool upperCase = false);

// MD5 of a byte run as 32 upper-case hexadecimal digits; an empty run gives
// the empty text.
KvString KvMD5DigestText(const void* bytes, int64_t length);

// MD5 of a text's UTF-8 bytes (no terminator) as 32 upper-case digits.
KvString KvMD5TextDigest(const KvString& text);

// The same as 32 lower-case digits: the form the store and web services use.
KvString KvMD5TextDigestLower(const KvString& text);
