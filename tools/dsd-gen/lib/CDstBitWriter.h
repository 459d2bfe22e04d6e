// Bits appended most significant first, as a DST frame holds them, and the
// Rice code of the coded tables.
#pragma once

#include "tools/dsd-gen/lib/DsdBytes.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

class CDstBitWriter
{
public:
    void PutBit(int bit) { m_bits.push_back(uint8_t(bit ? 1 : 0)); }
    // The low bits bits of value, the highest first.
    void Put(uint64_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i)
            PutBit(int((value >> i) & 1));
    }
    // Two's complement in bits bits.
    void PutSigned(int64_t value, int bits) { Put(uint64_t(value), bits); }
    // The 0 bits of magnitude >> m, a 1, the m low bits, and a sign bit (1
    // negative) unless the value is 0.
    void PutRice(int64_t value, int m)
    {
        const uint64_t magnitude = uint64_t(value < 0 ? -value : value);
        for (uint64_t q = magnitude >> m; q > 0; --q)
            PutBit(0);
        PutBit(1);
        Put(magnitude, m);
        if (magnitude != 0)
            PutBit(value < 0 ? 1 : 0);
    }
    void PutBits(const std::vector<uint8_t>& bits) { m_bits.insert(m_bits.end(), bits.begin(), bits.end()); }

    size_t BitCount() const { return m_bits.size(); }
    // The bits packed, the last byte filled with zeros.
    DsdBytes Bytes() const
    {
        DsdBytes out((m_bits.size() + 7) / 8, 0);
        for (size_t i = 0; i < m_bits.size(); ++i)
        {
            if (m_bits[i])
                out[i / 8] = uint8_t(out[i / 8] | (0x80 >> (i % 8)));
        }
        return out;
    }

    // Bits a Rice code of value takes with parameter m.
    static uint64_t RiceBits(int64_t value, int m)
    {
        const uint64_t magnitude = uint64_t(value < 0 ? -value : value);
        return (magnitude >> m) + 1 + uint64_t(m) + (magnitude != 0 ? 1 : 0);
    }

private:
    std::vector<uint8_t> m_bits;
};
