#include "tools/dsd-gen/lib/CDstArithmeticEncoder.h"

#include <cstddef>

namespace {

const uint32_t kHalf = 2048;
const uint32_t kWindow = 8192;
const int kTopBit = 12;

} // namespace

void CDstArithmeticEncoder::Encode(int bit, uint32_t p)
{
    const uint32_t ap = ((m_range >> 8) | ((m_range >> 7) & 1)) * p;
    const uint32_t h = m_range - ap;
    if (bit == 0)
    {
        m_low += h;
        m_range = ap;
        if (m_low >= kWindow)
        {
            m_low -= kWindow;
            // The range never leaves the first one, so a carry always
            // finds a 0 to end in.
            size_t i = m_bits.size();
            while (i > 0 && m_bits[i - 1] == 1)
                m_bits[--i] = 0;
            if (i > 0)
                m_bits[i - 1] = 1;
        }
    }
    else
    {
        m_range = h;
    }
    while (m_range < kHalf)
    {
        m_bits.push_back(uint8_t((m_low >> kTopBit) & 1));
        m_low = (m_low << 1) & (kWindow - 1);
        m_range <<= 1;
    }
}

std::vector<uint8_t> CDstArithmeticEncoder::Finish()
{
    // The bottom of the range itself, every later bit 0 as the decoder
    // reads past the end.
    for (int i = kTopBit; i >= 0; --i)
        m_bits.push_back(uint8_t((m_low >> i) & 1));
    std::vector<uint8_t> bits;
    bits.swap(m_bits);
    m_range = 4095;
    m_low = 0;
    return bits;
}
