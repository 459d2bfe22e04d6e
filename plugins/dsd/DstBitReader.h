// The DST frame's bit reader: most significant bit of each byte first. A
// read that would pass the end of the bytes fails (code 1) before it touches
// any byte past the end.
#pragma once

#include <cstdint>
#include <cstdio>

struct DstBitReader
{
    const uint8_t* data;
    int64_t size;
    // The next byte to load.
    int64_t bytePos;
    // Bits not yet taken from the current byte.
    int bitsLeft;
    uint32_t current;

    void Reset(const uint8_t* bytes, int64_t count)
    {
        data = bytes;
        size = count > 0 ? count : 0;
        bytePos = 0;
        bitsLeft = 0;
        current = 0;
    }

    int64_t BitsRead() const { return bytePos * 8 - bitsLeft; }
    int64_t BitsRemaining() const { return (size - bytePos) * 8 + bitsLeft; }

    // bits from 0 to 32; 0 or the failure code 1.
    int ReadUnsigned(int bits, uint32_t* value)
    {
        *value = 0;
        if (bits < 0)
        {
            std::fputs("\nERROR: a negative number of bits allocated\n", stderr);
            return 1;
        }
        if (bits > 32 || bits > BitsRemaining())
            return 1;
        uint64_t v = 0;
        while (bits > 0)
        {
            if (bitsLeft == 0)
            {
                current = data[bytePos++];
                bitsLeft = 8;
            }
            const int take = bits < bitsLeft ? bits : bitsLeft;
            v = (v << take) | ((current >> (bitsLeft - take)) & ((1u << take) - 1));
            bitsLeft -= take;
            bits -= take;
        }
        *value = uint32_t(v);
        return 0;
    }

    // Two's complement of bits bits.
    int ReadSigned(int bits, int32_t* value)
    {
        uint32_t v = 0;
        const int rc = ReadUnsigned(bits, &v);
        *value = 0;
        if (rc != 0)
            return rc;
        if (bits > 0 && bits < 32 && (v >> (bits - 1)) & 1)
            *value = int32_t(int64_t(v) - (int64_t(1) << bits));
        else
            *value = int32_t(v);
        return 0;
    }

    int ReadBit(int* bit)
    {
        uint32_t v = 0;
        const int rc = ReadUnsigned(1, &v);
        *bit = int(v);
        return rc;
    }

    // Rice code with parameter m: the 0 bits before the next 1 (q), m bits
    // (r), q x 2^m + r, and a sign bit (1 negative) when that is not 0.
    int ReadRice(int m, int64_t* value)
    {
        *value = 0;
        int64_t q = 0;
        for (;;)
        {
            int bit = 0;
            if (ReadBit(&bit) != 0)
                return 1;
            if (bit)
                break;
            ++q;
        }
        uint32_t r = 0;
        if (ReadUnsigned(m, &r) != 0)
            return 1;
        int64_t v = (q << m) + r;
        if (v != 0)
        {
            int sign = 0;
            if (ReadBit(&sign) != 0)
                return 1;
            if (sign)
                v = -v;
        }
        *value = v;
        return 0;
    }
};

// The field width of x: the smallest k >= 0 with 2^k > x.
inline int DstFieldWidth(int64_t x)
{
    int k = 0;
    while (k < 62 && (int64_t(1) << k) <= x)
        ++k;
    return k;
}
