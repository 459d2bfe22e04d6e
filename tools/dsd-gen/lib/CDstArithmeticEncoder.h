// The encoder that mirrors DST's 12-bit arithmetic decoder. The decoder
// keeps a range A (4095 at the start, kept at 2048 or more by doubling) and
// the code value's offset C into it; a symbol of probability p (1 to 128, in
// 256ths) takes ap = ((A >> 8) | ((A >> 7) & 1)) x p at the top of the range
// for a 0 and the rest, A - ap, at the bottom for a 1. This side keeps the
// bottom of the range in a 13-bit window whose top bit is the next output
// bit, and carries into the bits already written.
#pragma once

#include <cstdint>
#include <vector>

class CDstArithmeticEncoder
{
public:
    void Encode(int bit, uint32_t p);
    // The code bits, one per byte (0 or 1). The first is always 0.
    std::vector<uint8_t> Finish();

private:
    uint32_t m_range = 4095;
    uint32_t m_low = 0;
    std::vector<uint8_t> m_bits;
};
