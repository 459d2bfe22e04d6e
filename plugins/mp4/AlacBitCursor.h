// Reads one Apple Lossless packet most significant bit first. The cursor may
// be moved past the end (skips are checked by the caller afterwards), but no
// read ever touches a byte beyond the packet: bits there read as 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class AlacBitCursor
{
public:
    AlacBitCursor() = default;
    AlacBitCursor(const uint8_t* data, size_t size) { Set(data, size); }

    void Set(const uint8_t* data, size_t size)
    {
        m_data = data;
        m_size = data ? size : 0;
        m_position = 0;
    }

    // n from 0 to 32 bits.
    uint32_t Read(unsigned n)
    {
        if (n == 0)
            return 0;
        const uint32_t value = uint32_t(PeekAt(m_position) >> (64 - n));
        m_position += n;
        return value;
    }
    uint32_t ReadSmall(unsigned n) { return Read(n); }
    uint32_t ReadOne() { return Read(1); }
    void Advance(uint64_t n) { m_position += n; }
    void ByteAlign() { m_position = (m_position + 7) & ~uint64_t(7); }

    // Negative once the cursor was moved past the end.
    int64_t BitsLeft() const { return int64_t(SizeInBits()) - int64_t(m_position); }
    bool AtEnd() const { return m_position >= SizeInBits(); }
    uint64_t SizeInBits() const { return uint64_t(m_size) * 8; }
    uint64_t Position() const { return m_position; }
    void SetPosition(uint64_t position) { m_position = position; }

    // The 64 bits from a bit position on, first bit in the top bit.
    uint64_t PeekAt(uint64_t position) const
    {
        const uint64_t byte = position >> 3;
        const unsigned skew = unsigned(position & 7);
        if (byte + 9 <= m_size)
        {
            uint64_t word;
            std::memcpy(&word, m_data + byte, 8);
            word = __builtin_bswap64(word);
            if (skew)
                word = word << skew | uint64_t(m_data[byte + 8]) >> (8 - skew);
            return word;
        }
        return PeekNearEnd(byte, skew);
    }

private:
    uint64_t PeekNearEnd(uint64_t byte, unsigned skew) const;

    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    uint64_t m_position = 0;
};
