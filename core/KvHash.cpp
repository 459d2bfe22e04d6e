// CRC-64, and SHA-1 and MD5 over Crypto++.
#include "core/KvHash.h"

#include <cstring>
#include <new>

// Must come before the MD5 header: it makes Crypto++ declare the CryptoPP::Weak namespace that
// Md5Impl is taken from.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <crypto++/md5.h>
#include <crypto++/sha.h>

namespace {

// Slicing-by-8 tables for the reflected ECMA-182 polynomial.
struct Crc64Tables
{
    // t[s][i] is the CRC contribution of byte i followed by s zero bytes; t[0] alone is the usual
    // bytewise table.
    uint64_t t[8][256];
    Crc64Tables()
    {
        const uint64_t poly = 0xC96C5795D7870F42ULL;
        for (int i = 0; i < 256; ++i) {
            uint64_t c = (uint64_t)i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ poly : (c >> 1);
            t[0][i] = c;
        }
        // Each step pushes one more zero byte through the previous table's entry. It reads t[0] at
        // arbitrary indexes, so t[0] has to be complete first.
        for (int i = 0; i < 256; ++i)
            for (int s = 1; s < 8; ++s)
                t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};

const Crc64Tables& CrcTables()
{
    // Built on the first call; the language makes concurrent first calls wait until the tables are
    // ready.
    static const Crc64Tables tables;
    return tables;
}

// The Crypto++ object kept in a digest's storage.
template <class Hash, size_t Size>
Hash* Impl(unsigned char (&storage)[Size])
{
    static_assert(sizeof(Hash) <= Size, "the storage holds the Crypto++ object");
    static_assert(alignof(Hash) <= 16, "the storage is aligned for the Crypto++ object");
    return std::launder(reinterpret_cast<Hash*>(storage));
}

template <class Hash, size_t Size>
const Hash* Impl(const unsigned char (&storage)[Size])
{
    return std::launder(reinterpret_cast<const Hash*>(storage));
}

template <class Hash>
void Feed(Hash* hash, const void* bytes, int64_t length)
{
    // A negative length would turn into a huge size_t, so it is dropped together with null and
    // empty input.
    if (bytes && length > 0)
        hash->Update(static_cast<const CryptoPP::byte*>(bytes), (size_t)length);
}

typedef CryptoPP::SHA1 Sha1Impl;
typedef CryptoPP::Weak::MD5 Md5Impl;

} // namespace

uint64_t KvCRC64(const void* bytes, int64_t length, uint64_t previous)
{
    // An empty piece leaves the running value as it was, so it can occur anywhere in a run.
    if (!bytes || length <= 0)
        return previous;
    const Crc64Tables& tb = CrcTables();
    const KvByte* p = static_cast<const KvByte*>(bytes);
    uint64_t n = (uint64_t)length;
    // Takes back the final inversion of the previous call, so hashing "ab" equals hashing "a" and
    // then "b" with the first result passed in. A previous of 0 becomes the all-ones start value.
    uint64_t crc = ~previous;
    while (n >= 8) {
        // Joined byte by byte, lowest first, so neither the alignment of the input nor the
        // machine's byte order matters.
        uint64_t v = crc ^ ((uint64_t)p[0] | ((uint64_t)p[1] << 8) | ((uint64_t)p[2] << 16) |
                            ((uint64_t)p[3] << 24) | ((uint64_t)p[4] << 32) | ((uint64_t)p[5] << 40) |
                            ((uint64_t)p[6] << 48) | ((uint64_t)p[7] << 56));
        // The first byte sits in the low bits and has seven bytes after it, hence t[7]; the last
        // has none, hence t[0]. A run of 20 bytes takes two such rounds and leaves 4 bytes for the
        // loop below.
        crc = tb.t[7][v & 0xFF] ^ tb.t[6][(v >> 8) & 0xFF] ^ tb.t[5][(v >> 16) & 0xFF] ^
              tb.t[4][(v >> 24) & 0xFF] ^ tb.t[3][(v >> 32) & 0xFF] ^ tb.t[2][(v >> 40) & 0xFF] ^
              tb.t[1][(v >> 48) & 0xFF] ^ tb.t[0][v >> 56];
        p += 8;
        n -= 8;
    }
    while (n--)
        crc = tb.t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// ---- SHA-1 ----

KvSha1::KvSha1()
{
    new (m_impl) Sha1Impl();
}

KvSha1::~KvSha1()
{
    // The object was made by placement new inside m_impl, so only its destructor runs; there is no
    // memory to free.
    Impl<Sha1Impl>(m_impl)->~Sha1Impl();
}

KvSha1::KvSha1(const KvSha1& other)
{
    // Copies the state in the middle of a run, so both contexts can go on separately from the same
    // prefix.
    new (m_impl) Sha1Impl(*Impl<Sha1Impl>(other.m_impl));
}

KvSha1& KvSha1::operator=(const KvSha1& other)
{
    if (this != &other)
        *Impl<Sha1Impl>(m_impl) = *Impl<Sha1Impl>(other.m_impl);
    return *this;
}

void KvSha1::Reset()
{
    Impl<Sha1Impl>(m_impl)->Restart();
}

void KvSha1::Update(const void* bytes, int64_t length)
{
    Feed(Impl<Sha1Impl>(m_impl), bytes, length);
}

void KvSha1::Final(KvByte digest[DigestSize])
{
    // Final also restarts the hash.
    Impl<Sha1Impl>(m_impl)->Final(digest);
}

// ---- MD5 ----

KvMd5::KvMd5()
{
    new (m_impl) Md5Impl();
}

KvMd5::~KvMd5()
{
    Impl<Md5Impl>(m_impl)->~Md5Impl();
}

KvMd5::KvMd5(const KvMd5& other)
{
    new (m_impl) Md5Impl(*Impl<Md5Impl>(other.m_impl));
}

KvMd5& KvMd5::operator=(const KvMd5& other)
{
    if (this != &other)
        *Impl<Md5Impl>(m_impl) = *Impl<Md5Impl>(other.m_impl);
    return *this;
}

void KvMd5::Update(const void* bytes, int64_t length)
{
    Feed(Impl<Md5Impl>(m_impl), bytes, length);
}

// Restarts the hash as well, so the context can take the next message at once. digest must have
// room for DigestSize bytes, as the parameter is only a pointer.
void KvMd5::Final(KvByte digest[DigestSize])
{
    Impl<Md5Impl>(m_impl)->Final(digest);
}

// Null or empty input still fills digest, with the SHA-1 of an empty message.
void KvSha1Digest(const void* bytes, int64_t length, KvByte digest[KvSha1::DigestSize])
{
    Sha1Impl hash;
    Feed(&hash, bytes, length);
    hash.Final(digest);
}

void KvMd5Digest(const void* bytes, int64_t length, KvByte digest[KvMd5::DigestSize])
{
    Md5Impl hash;
    Feed(&hash, bytes, length);
    hash.Final(digest);
}
