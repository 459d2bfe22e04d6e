#include "plugins/mp4/AlacAdaptiveGolomb.h"

#include "plugins/mp4/AlacCookieConfig.h"

#include <cstring>

namespace {

// A prefix of this many 1 bits announces an escaped value.
const unsigned EscapePrefix = 9;
// Width of an escaped run length.
const unsigned RunEscapeBits = 16;
// The mean is kept scaled by 512.
const unsigned HistoryShift = 9;
// Values above this pin the mean instead of feeding it.
const uint32_t HistoryClamp = 0xFFFF;
// Below this mean a run of zeros may follow (512 / 4).
const uint32_t RunThreshold = 128;

unsigned LeadingZeros32(uint32_t v)
{
    return v ? unsigned(__builtin_clz(v)) : 32;
}

unsigned LeadingOnes64(uint64_t v)
{
    return ~v ? unsigned(__builtin_clzll(~v)) : 64;
}

// One code word at position: a unary prefix, then either an escaped value of
// escapeBits bits or k bits that refine prefix * mask. Moves position on.
inline __attribute__((always_inline)) uint32_t ReadCode(const AlacBitCursor& bits, uint64_t& position, unsigned k,
                                                     uint32_t mask, unsigned escapeBits)
{
    const uint64_t word = bits.PeekAt(position);
    const unsigned prefix = LeadingOnes64(word);
    if (prefix >= EscapePrefix)
    {
        position += EscapePrefix + escapeBits;
        return uint32_t((word << EscapePrefix) >> (64 - escapeBits));
    }
    position += prefix + 1;
    uint32_t value = prefix * mask;
    // The k bits: 0 and 1 both mean "prefix * mask" and cost one bit less.
    const uint32_t extra = k ? uint32_t((word << (prefix + 1)) >> (64 - k)) : 0;
    if (extra >= 2)
    {
        value += extra - 1;
        position += k;
    }
    else
    {
        position += k;
        position -= 1;
    }
    return value;
}

} // namespace

int AlacDecodeResiduals(AlacBitCursor& bits, int32_t* out, uint32_t n, const AlacGolombParams& params,
                        unsigned escapeBits)
{
    const uint64_t end = bits.SizeInBits();
    const uint32_t limitMask = (1u << params.kb) - 1;
    const uint32_t pb = params.pb;
    uint32_t history = params.mb;
    uint32_t zeroMode = 0;
    uint64_t position = bits.Position();
    uint32_t c = 0;
    while (c < n)
    {
        if (position >= end)
            return AlacParamError;
        unsigned k = 31 - LeadingZeros32((history >> HistoryShift) + 3);
        if (k > params.kb)
            k = params.kb;
        const uint32_t value = ReadCode(bits, position, k, (1u << k) - 1, escapeBits);

        // The low bit carries the sign.
        const uint32_t coded = value + zeroMode;
        const uint32_t magnitude = (coded + 1) >> 1;
        out[c++] = int32_t(coded & 1 ? 0u - magnitude : magnitude);

        if (value > HistoryClamp)
            history = HistoryClamp;
        else
            history = pb * coded + history - ((pb * history) >> HistoryShift);
        zeroMode = 0;

        if (history < RunThreshold && c < n)
        {
            zeroMode = 1;
            const unsigned runK = LeadingZeros32(history) - 24 + ((history + 16) >> 6);
            const uint32_t runMask = ((1u << runK) - 1) & limitMask;
            const uint32_t run = ReadCode(bits, position, runK, runMask, RunEscapeBits);
            if (run > n - c)
                return AlacParamError;
            std::memset(out + c, 0, size_t(run) * sizeof(int32_t));
            c += run;
            if (run >= 65535)
                zeroMode = 0;
            history = 0;
        }
    }
    bits.SetPosition(position);
    return position > end ? AlacParamError : 0;
}
