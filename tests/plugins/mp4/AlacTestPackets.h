// Hand-made Apple Lossless cookies and packets: a bit writer and the element
// layouts, for the decoder's edge cases that no encoder produces on demand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace alactest {

// Writes bits most significant first.
class BitWriter
{
public:
    BitWriter& Put(uint64_t value, unsigned bits)
    {
        for (unsigned i = bits; i-- > 0;)
            PutBit((value >> i) & 1);
        return *this;
    }
    void PutBit(unsigned bit)
    {
        if (m_bits % 8 == 0)
            m_bytes.push_back('\0');
        if (bit)
            m_bytes.back() = char(m_bytes.back() | (0x80 >> (m_bits % 8)));
        ++m_bits;
    }
    void Align()
    {
        while (m_bits % 8)
            PutBit(0);
    }
    size_t Bits() const { return m_bits; }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    size_t m_bits = 0;
};

enum Tag : unsigned
{
    SCE = 0,
    CPE = 1,
    CCE = 2,
    LFE = 3,
    DSE = 4,
    PCE = 5,
    FIL = 6,
    END = 7
};

struct CookieFields
{
    uint32_t frameLength = 16;
    unsigned version = 0;
    unsigned bitDepth = 16;
    unsigned pb = 40;
    // A history of 200 with a Rice factor of 0 stays 200: every residual is
    // then one unary code (k = 1) and no runs of zeros start.
    unsigned mb = 200;
    unsigned kb = 14;
    unsigned channels = 2;
};

// The bare 24-byte configuration.
inline std::string Cookie(const CookieFields& f)
{
    BitWriter w;
    w.Put(f.frameLength, 32).Put(f.version, 8).Put(f.bitDepth, 8).Put(f.pb, 8).Put(f.mb, 8).Put(f.kb, 8);
    w.Put(f.channels, 8).Put(255, 16).Put(0, 32).Put(0, 32).Put(44100, 32);
    return w.Bytes();
}

// A 12-byte box header (size, code, version and flags).
inline std::string BoxHeader(const char* code, uint32_t size)
{
    BitWriter w;
    w.Put(size, 32);
    for (int i = 0; i < 4; ++i)
        w.Put(uint8_t(code[i]), 8);
    w.Put(0, 32);
    return w.Bytes();
}

// The element head: tag, instance, 12 zero bits, the flags, the partial count.
inline void ElementHead(BitWriter& w, unsigned tag, unsigned shiftedBytes, bool escaped, int64_t partial = -1)
{
    w.Put(tag, 3).Put(0, 4).Put(0, 12);
    w.Put(partial >= 0 ? 1 : 0, 1).Put(shiftedBytes, 2).Put(escaped ? 1 : 0, 1);
    if (partial >= 0)
        w.Put(uint64_t(partial), 32);
}

// An uncompressed element: one channel's samples, or a pair's U and V.
inline void Uncompressed(BitWriter& w, unsigned tag, const std::vector<int32_t>& u, const std::vector<int32_t>& v,
                         unsigned width, int64_t partial = -1)
{
    ElementHead(w, tag, 0, true, partial);
    for (size_t i = 0; i < u.size(); ++i)
    {
        w.Put(uint32_t(u[i]), width);
        if (tag == CPE)
            w.Put(uint32_t(v[i]), width);
    }
}

// One residual in the code a history that stays at 200 gives (k = 1): the
// sign-folded value in unary, or 9 ones and the value in escapeBits bits.
inline void Residual(BitWriter& w, int32_t r, unsigned escapeBits)
{
    const uint32_t folded = r >= 0 ? uint32_t(r) * 2 : uint32_t(-r) * 2 - 1;
    if (folded >= 9)
    {
        w.Put(0x1FF, 9).Put(folded, escapeBits);
        return;
    }
    w.Put((1u << folded) - 1, folded).Put(0, 1);
}

struct ChannelCode
{
    unsigned mode = 0;
    unsigned shift = 0;
    unsigned riceFactor = 0; // 0 keeps the history where the cookie put it
    std::vector<int16_t> coefs;
    std::vector<int32_t> residuals;
};

// A compressed element with its channels' headers and residuals; the shift
// values (8 x shiftedBytes bits each, U and V alternating) come first.
inline void Compressed(BitWriter& w, unsigned tag, unsigned mixShift, int mixFactor,
                       const std::vector<ChannelCode>& channels, unsigned escapeBits, unsigned shiftedBytes = 0,
                       const std::vector<uint32_t>& shifts = {}, int64_t partial = -1)
{
    ElementHead(w, tag, shiftedBytes, false, partial);
    w.Put(mixShift, 8).Put(uint8_t(int8_t(mixFactor)), 8);
    for (const ChannelCode& c : channels)
    {
        w.Put(c.mode << 4 | c.shift, 8).Put(c.riceFactor << 5 | unsigned(c.coefs.size()), 8);
        for (int16_t coef : c.coefs)
            w.Put(uint16_t(coef), 16);
    }
    for (uint32_t s : shifts)
        w.Put(s, 8 * shiftedBytes);
    for (const ChannelCode& c : channels)
        for (int32_t r : c.residuals)
            Residual(w, r, escapeBits);
}

inline std::string EndPacket(BitWriter& w)
{
    w.Put(END, 3);
    w.Align();
    return w.Bytes();
}

} // namespace alactest
