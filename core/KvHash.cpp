// CRC-64, SHA-1 and MD5 over byte runs.
#include "core/KvHash.h"

#include <cstring>

namespace {

// Slicing-by-8 tables for the reflected ECMA-182 polynomial.
struct Crc64Tables
{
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
        for (int i = 0; i < 256; ++i)
            for (int s = 1; s < 8; ++s)
                t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};

const Crc64Tables& CrcTables()
{
    static const Crc64Tables tables;
    return tables;
}

inline uint32_t Rol(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

inline uint32_t LoadBE32(const KvByte* p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

inline uint32_t LoadLE32(const KvByte* p)
{
    return ((uint32_t)p[3] << 24) | ((uint32_t)p[2] << 16) | ((uint32_t)p[1] << 8) | p[0];
}

typedef void (*BlockFn)(uint32_t* state, const KvByte* block);

// Shared block-buffering for both digests (64-byte blocks).
void FeedBlocks(BlockFn block, uint32_t* state, KvByte* pending, uint32_t& pendingCount, uint64_t& total,
                const void* bytes, int64_t length)
{
    if (!bytes || length <= 0)
        return;
    const KvByte* p = static_cast<const KvByte*>(bytes);
    uint64_t n = (uint64_t)length;
    total += n;
    if (pendingCount) {
        uint32_t take = 64 - pendingCount;
        if (n < take)
            take = (uint32_t)n;
        memcpy(pending + pendingCount, p, take);
        pendingCount += take;
        p += take;
        n -= take;
        if (pendingCount < 64)
            return;
        block(state, pending);
        pendingCount = 0;
    }
    while (n >= 64) {
        block(state, p);
        p += 64;
        n -= 64;
    }
    if (n) {
        memcpy(pending, p, (size_t)n);
        pendingCount = (uint32_t)n;
    }
}

} // namespace

uint64_t KvCRC64(const void* bytes, int64_t length, uint64_t previous)
{
    if (!bytes || length <= 0)
        return previous;
    const Crc64Tables& tb = CrcTables();
    const KvByte* p = static_cast<const KvByte*>(bytes);
    uint64_t n = (uint64_t)length;
    uint64_t crc = ~previous;
    while (n >= 8) {
        uint64_t v = crc ^ ((uint64_t)p[0] | ((uint64_t)p[1] << 8) | ((uint64_t)p[2] << 16) |
                            ((uint64_t)p[3] << 24) | ((uint64_t)p[4] << 32) | ((uint64_t)p[5] << 40) |
                            ((uint64_t)p[6] << 48) | ((uint64_t)p[7] << 56));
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


void KvSha1::Reset()
{
    m_state[0] = 0x67452301;
    m_state[1] = 0xEFCDAB89;
    m_state[2] = 0x98BADCFE;
    m_state[3] = 0x10325476;
    m_state[4] = 0xC3D2E1F0;
    m_total = 0;
    m_pendingCount = 0;
}

namespace {
void Sha1Block(uint32_t* st, const KvByte* block)
{
    // Fully unrolled with the schedule kept in a 16-word ring.
    uint32_t w[16];
    for (int i = 0; i < 16; ++i)
        w[i] = LoadBE32(block + 4 * i);
    uint32_t a = st[0], b = st[1], c = st[2], d = st[3], e = st[4];
#define KV_W(i) (w[(i) & 15] = Rol(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i) & 15], 1))
#define KV_R0(v, x, y, z, u, i) u += ((x & (y ^ z)) ^ z) + w[i] + 0x5A827999 + Rol(v, 5); x = Rol(x, 30);
#define KV_R1(v, x, y, z, u, i) u += ((x & (y ^ z)) ^ z) + KV_W(i) + 0x5A827999 + Rol(v, 5); x = Rol(x, 30);
#define KV_R2(v, x, y, z, u, i) u += (x ^ y ^ z) + KV_W(i) + 0x6ED9EBA1 + Rol(v, 5); x = Rol(x, 30);
#define KV_R3(v, x, y, z, u, i) u += (((x | y) & z) | (x & y)) + KV_W(i) + 0x8F1BBCDC + Rol(v, 5); x = Rol(x, 30);
#define KV_R4(v, x, y, z, u, i) u += (x ^ y ^ z) + KV_W(i) + 0xCA62C1D6 + Rol(v, 5); x = Rol(x, 30);
    KV_R0(a, b, c, d, e, 0) KV_R0(e, a, b, c, d, 1) KV_R0(d, e, a, b, c, 2) KV_R0(c, d, e, a, b, 3)
    KV_R0(b, c, d, e, a, 4) KV_R0(a, b, c, d, e, 5) KV_R0(e, a, b, c, d, 6) KV_R0(d, e, a, b, c, 7)
    KV_R0(c, d, e, a, b, 8) KV_R0(b, c, d, e, a, 9) KV_R0(a, b, c, d, e, 10) KV_R0(e, a, b, c, d, 11)
    KV_R0(d, e, a, b, c, 12) KV_R0(c, d, e, a, b, 13) KV_R0(b, c, d, e, a, 14) KV_R0(a, b, c, d, e, 15)
    KV_R1(e, a, b, c, d, 16) KV_R1(d, e, a, b, c, 17) KV_R1(c, d, e, a, b, 18) KV_R1(b, c, d, e, a, 19)
    KV_R2(a, b, c, d, e, 20) KV_R2(e, a, b, c, d, 21) KV_R2(d, e, a, b, c, 22) KV_R2(c, d, e, a, b, 23)
    KV_R2(b, c, d, e, a, 24) KV_R2(a, b, c, d, e, 25) KV_R2(e, a, b, c, d, 26) KV_R2(d, e, a, b, c, 27)
    KV_R2(c, d, e, a, b, 28) KV_R2(b, c, d, e, a, 29) KV_R2(a, b, c, d, e, 30) KV_R2(e, a, b, c, d, 31)
    KV_R2(d, e, a, b, c, 32) KV_R2(c, d, e, a, b, 33) KV_R2(b, c, d, e, a, 34) KV_R2(a, b, c, d, e, 35)
    KV_R2(e, a, b, c, d, 36) KV_R2(d, e, a, b, c, 37) KV_R2(c, d, e, a, b, 38) KV_R2(b, c, d, e, a, 39)
    KV_R3(a, b, c, d, e, 40) KV_R3(e, a, b, c, d, 41) KV_R3(d, e, a, b, c, 42) KV_R3(c, d, e, a, b, 43)
    KV_R3(b, c, d, e, a, 44) KV_R3(a, b, c, d, e, 45) KV_R3(e, a, b, c, d, 46) KV_R3(d, e, a, b, c, 47)
    KV_R3(c, d, e, a, b, 48) KV_R3(b, c, d, e, a, 49) KV_R3(a, b, c, d, e, 50) KV_R3(e, a, b, c, d, 51)
    KV_R3(d, e, a, b, c, 52) KV_R3(c, d, e, a, b, 53) KV_R3(b, c, d, e, a, 54) KV_R3(a, b, c, d, e, 55)
    KV_R3(e, a, b, c, d, 56) KV_R3(d, e, a, b, c, 57) KV_R3(c, d, e, a, b, 58) KV_R3(b, c, d, e, a, 59)
    KV_R4(a, b, c, d, e, 60) KV_R4(e, a, b, c, d, 61) KV_R4(d, e, a, b, c, 62) KV_R4(c, d, e, a, b, 63)
    KV_R4(b, c, d, e, a, 64) KV_R4(a, b, c, d, e, 65) KV_R4(e, a, b, c, d, 66) KV_R4(d, e, a, b, c, 67)
    KV_R4(c, d, e, a, b, 68) KV_R4(b, c, d, e, a, 69) KV_R4(a, b, c, d, e, 70) KV_R4(e, a, b, c, d, 71)
    KV_R4(d, e, a, b, c, 72) KV_R4(c, d, e, a, b, 73) KV_R4(b, c, d, e, a, 74) KV_R4(a, b, c, d, e, 75)
    KV_R4(e, a, b, c, d, 76) KV_R4(d, e, a, b, c, 77) KV_R4(c, d, e, a, b, 78) KV_R4(b, c, d, e, a, 79)
#undef KV_W
#undef KV_R0
#undef KV_R1
#undef KV_R2
#undef KV_R3
#undef KV_R4
    st[0] += a;
    st[1] += b;
    st[2] += c;
    st[3] += d;
    st[4] += e;
}
} // namespace

void KvSha1::Update(const void* bytes, int64_t length)
{
    FeedBlocks(Sha1Block, m_state, m_pending, m_pendingCount, m_total, bytes, length);
}

void KvSha1::Final(KvByte digest[DigestSize])
{
    uint64_t bits = m_total * 8;
    KvByte tail[72];
    uint32_t padLen = (m_pendingCount < 56) ? 56 - m_pendingCount : 120 - m_pendingCount;
    memset(tail, 0, sizeof tail);
    tail[0] = 0x80;
    for (int i = 0; i < 8; ++i)
        tail[padLen + i] = (KvByte)(bits >> (56 - 8 * i));
    Update(tail, padLen + 8);
    for (int i = 0; i < 5; ++i) {
        digest[4 * i] = (KvByte)(m_state[i] >> 24);
        digest[4 * i + 1] = (KvByte)(m_state[i] >> 16);
        digest[4 * i + 2] = (KvByte)(m_state[i] >> 8);
        digest[4 * i + 3] = (KvByte)m_state[i];
    }
    Reset();
}

// ---- MD5 ----

void KvMd5::Reset()
{
    m_state[0] = 0x67452301;
    m_state[1] = 0xEFCDAB89;
    m_state[2] = 0x98BADCFE;
    m_state[3] = 0x10325476;
    m_total = 0;
    m_pendingCount = 0;
}

namespace {
void Md5Block(uint32_t* st, const KvByte* block)
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLE32(block + 4 * i);
    uint32_t a = st[0], b = st[1], c = st[2], d = st[3];
#define KV_MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define KV_MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define KV_MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define KV_MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
#define KV_MD5_STEP(f, a, b, c, d, xk, s, t) \
    a += f(b, c, d) + (xk) + (t);            \
    a = Rol(a, s) + b;
    KV_MD5_STEP(KV_MD5_F, a, b, c, d, x[0], 7, 0xd76aa478)
    KV_MD5_STEP(KV_MD5_F, d, a, b, c, x[1], 12, 0xe8c7b756)
    KV_MD5_STEP(KV_MD5_F, c, d, a, b, x[2], 17, 0x242070db)
    KV_MD5_STEP(KV_MD5_F, b, c, d, a, x[3], 22, 0xc1bdceee)
    KV_MD5_STEP(KV_MD5_F, a, b, c, d, x[4], 7, 0xf57c0faf)
    KV_MD5_STEP(KV_MD5_F, d, a, b, c, x[5], 12, 0x4787c62a)
    KV_MD5_STEP(KV_MD5_F, c, d, a, b, x[6], 17, 0xa8304613)
    KV_MD5_STEP(KV_MD5_F, b, c, d, a, x[7], 22, 0xfd469501)
    KV_MD5_STEP(KV_MD5_F, a, b, c, d, x[8], 7, 0x698098d8)
    KV_MD5_STEP(KV_MD5_F, d, a, b, c, x[9], 12, 0x8b44f7af)
    KV_MD5_STEP(KV_MD5_F, c, d, a, b, x[10], 17, 0xffff5bb1)
    KV_MD5_STEP(KV_MD5_F, b, c, d, a, x[11], 22, 0x895cd7be)
    KV_MD5_STEP(KV_MD5_F, a, b, c, d, x[12], 7, 0x6b901122)
    KV_MD5_STEP(KV_MD5_F, d, a, b, c, x[13], 12, 0xfd987193)
    KV_MD5_STEP(KV_MD5_F, c, d, a, b, x[14], 17, 0xa679438e)
    KV_MD5_STEP(KV_MD5_F, b, c, d, a, x[15], 22, 0x49b40821)

    KV_MD5_STEP(KV_MD5_G, a, b, c, d, x[1], 5, 0xf61e2562)
    KV_MD5_STEP(KV_MD5_G, d, a, b, c, x[6], 9, 0xc040b340)
    KV_MD5_STEP(KV_MD5_G, c, d, a, b, x[11], 14, 0x265e5a51)
    KV_MD5_STEP(KV_MD5_G, b, c, d, a, x[0], 20, 0xe9b6c7aa)
    KV_MD5_STEP(KV_MD5_G, a, b, c, d, x[5], 5, 0xd62f105d)
    KV_MD5_STEP(KV_MD5_G, d, a, b, c, x[10], 9, 0x02441453)
    KV_MD5_STEP(KV_MD5_G, c, d, a, b, x[15], 14, 0xd8a1e681)
    KV_MD5_STEP(KV_MD5_G, b, c, d, a, x[4], 20, 0xe7d3fbc8)
    KV_MD5_STEP(KV_MD5_G, a, b, c, d, x[9], 5, 0x21e1cde6)
    KV_MD5_STEP(KV_MD5_G, d, a, b, c, x[14], 9, 0xc33707d6)
    KV_MD5_STEP(KV_MD5_G, c, d, a, b, x[3], 14, 0xf4d50d87)
    KV_MD5_STEP(KV_MD5_G, b, c, d, a, x[8], 20, 0x455a14ed)
    KV_MD5_STEP(KV_MD5_G, a, b, c, d, x[13], 5, 0xa9e3e905)
    KV_MD5_STEP(KV_MD5_G, d, a, b, c, x[2], 9, 0xfcefa3f8)
    KV_MD5_STEP(KV_MD5_G, c, d, a, b, x[7], 14, 0x676f02d9)
    KV_MD5_STEP(KV_MD5_G, b, c, d, a, x[12], 20, 0x8d2a4c8a)

    KV_MD5_STEP(KV_MD5_H, a, b, c, d, x[5], 4, 0xfffa3942)
    KV_MD5_STEP(KV_MD5_H, d, a, b, c, x[8], 11, 0x8771f681)
    KV_MD5_STEP(KV_MD5_H, c, d, a, b, x[11], 16, 0x6d9d6122)
    KV_MD5_STEP(KV_MD5_H, b, c, d, a, x[14], 23, 0xfde5380c)
    KV_MD5_STEP(KV_MD5_H, a, b, c, d, x[1], 4, 0xa4beea44)
    KV_MD5_STEP(KV_MD5_H, d, a, b, c, x[4], 11, 0x4bdecfa9)
    KV_MD5_STEP(KV_MD5_H, c, d, a, b, x[7], 16, 0xf6bb4b60)
    KV_MD5_STEP(KV_MD5_H, b, c, d, a, x[10], 23, 0xbebfbc70)
    KV_MD5_STEP(KV_MD5_H, a, b, c, d, x[13], 4, 0x289b7ec6)
    KV_MD5_STEP(KV_MD5_H, d, a, b, c, x[0], 11, 0xeaa127fa)
    KV_MD5_STEP(KV_MD5_H, c, d, a, b, x[3], 16, 0xd4ef3085)
    KV_MD5_STEP(KV_MD5_H, b, c, d, a, x[6], 23, 0x04881d05)
    KV_MD5_STEP(KV_MD5_H, a, b, c, d, x[9], 4, 0xd9d4d039)
    KV_MD5_STEP(KV_MD5_H, d, a, b, c, x[12], 11, 0xe6db99e5)
    KV_MD5_STEP(KV_MD5_H, c, d, a, b, x[15], 16, 0x1fa27cf8)
    KV_MD5_STEP(KV_MD5_H, b, c, d, a, x[2], 23, 0xc4ac5665)

    KV_MD5_STEP(KV_MD5_I, a, b, c, d, x[0], 6, 0xf4292244)
    KV_MD5_STEP(KV_MD5_I, d, a, b, c, x[7], 10, 0x432aff97)
    KV_MD5_STEP(KV_MD5_I, c, d, a, b, x[14], 15, 0xab9423a7)
    KV_MD5_STEP(KV_MD5_I, b, c, d, a, x[5], 21, 0xfc93a039)
    KV_MD5_STEP(KV_MD5_I, a, b, c, d, x[12], 6, 0x655b59c3)
    KV_MD5_STEP(KV_MD5_I, d, a, b, c, x[3], 10, 0x8f0ccc92)
    KV_MD5_STEP(KV_MD5_I, c, d, a, b, x[10], 15, 0xffeff47d)
    KV_MD5_STEP(KV_MD5_I, b, c, d, a, x[1], 21, 0x85845dd1)
    KV_MD5_STEP(KV_MD5_I, a, b, c, d, x[8], 6, 0x6fa87e4f)
    KV_MD5_STEP(KV_MD5_I, d, a, b, c, x[15], 10, 0xfe2ce6e0)
    KV_MD5_STEP(KV_MD5_I, c, d, a, b, x[6], 15, 0xa3014314)
    KV_MD5_STEP(KV_MD5_I, b, c, d, a, x[13], 21, 0x4e0811a1)
    KV_MD5_STEP(KV_MD5_I, a, b, c, d, x[4], 6, 0xf7537e82)
    KV_MD5_STEP(KV_MD5_I, d, a, b, c, x[11], 10, 0xbd3af235)
    KV_MD5_STEP(KV_MD5_I, c, d, a, b, x[2], 15, 0x2ad7d2bb)
    KV_MD5_STEP(KV_MD5_I, b, c, d, a, x[9], 21, 0xeb86d391)
#undef KV_MD5_STEP
#undef KV_MD5_F
#undef KV_MD5_G
#undef KV_MD5_H
#undef KV_MD5_I
    st[0] += a;
    st[1] += b;
    st[2] += c;
    st[3] += d;
}
} // namespace

void KvMd5::Update(const void* bytes, int64_t length)
{
    FeedBlocks(Md5Block, m_state, m_pending, m_pendingCount, m_total, bytes, length);
}

void KvMd5::Final(KvByte digest[DigestSize])
{
    uint64_t bits = m_total * 8;
    KvByte tail[72];
    uint32_t padLen = (m_pendingCount < 56) ? 56 - m_pendingCount : 120 - m_pendingCount;
    memset(tail, 0, sizeof tail);
    tail[0] = 0x80;
    for (int i = 0; i < 8; ++i)
        tail[padLen + i] = (KvByte)(bits >> (8 * i));
    Update(tail, padLen + 8);
    for (int i = 0; i < 4; ++i) {
        digest[4 * i] = (KvByte)m_state[i];
        digest[4 * i + 1] = (KvByte)(m_state[i] >> 8);
        digest[4 * i + 2] = (KvByte)(m_state[i] >> 16);
        digest[4 * i + 3] = (KvByte)(m_state[i] >> 24);
    }
    Reset();
}

void KvSha1Digest(const void* bytes, int64_t length, KvByte digest[KvSha1::DigestSize])
{
    KvSha1 s;
    s.Update(bytes, length);
    s.Final(digest);
}

void KvMd5Digest(const void* bytes, int64_t length, KvByte digest[KvMd5::DigestSize])
{
    KvMd5 m;
    m.Update(bytes, length);
    m.Final(digest);
}
