// Checksums and message digests over byte runs: CRC-64, SHA-1 and MD5.
#pragma once

#include "core/KvTypes.h"

class KvString;

// CRC-64 as used by xz (ECMA-182 polynomial, reflected, initial value and
// final xor all ones). Pass the previous result to continue a run; 0 starts.
uint64_t KvCRC64(const void* bytes, int64_t length, uint64_t previous = 0);

// Incremental SHA-1 and MD5 over Crypto++'s implementations (which use the
// CPU's SHA instructions where there are any). Final writes the digest and
// resets the context. The Crypto++ object lives in the storage below, so
// this header does not bring Crypto++ in.
class KvSha1
{
public:
    enum { DigestSize = 20 };
    KvSha1();
    ~KvSha1();
    KvSha1(const KvSha1& other);
    KvSha1& operator=(const KvSha1& other);
    void Reset();
    void Update(const void* bytes, int64_t length);
    void Final(KvByte digest[DigestSize]);

private:
    alignas(16) unsigned char m_impl[256];
};

class KvMd5
{
public:
    enum { DigestSize = 16 };
    KvMd5();
    ~KvMd5();
    KvMd5(const KvMd5& other);
    KvMd5& operator=(const KvMd5& other);
    void Update(const void* bytes, int64_t length);
    void Final(KvByte digest[DigestSize]);

private:
    alignas(16) unsigned char m_impl[256];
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
