/*
 * Builds PeekAt's 64-bit window byte by byte near the packet's end, where its nine-byte fast read
 * would overrun.
 */
#include "plugins/mp4/AlacBitCursor.h"

uint64_t AlacBitCursor::PeekNearEnd(uint64_t byte, unsigned skew) const
{
    uint64_t word = 0;
    for (uint64_t i = 0; i < 8; ++i)
        word = word << 8 | (byte + i < m_size ? m_data[byte + i] : 0);
    if (skew)
        word = word << skew | (byte + 8 < m_size ? uint64_t(m_data[byte + 8]) >> (8 - skew) : 0);
    return word;
}
