// The adaptive Golomb-Rice code of Apple Lossless residuals: a Rice
// parameter that follows a running mean, an escape to plain values, and runs
// of zeros while the mean is small.
#pragma once

#include "plugins/mp4/AlacBitCursor.h"

#include <cstdint>

struct AlacGolombParams
{
    uint32_t mb = 0; // initial history
    uint32_t pb = 0; // history multiplier of this channel
    uint32_t kb = 0; // Rice parameter limit, at most 31
};

// Decodes n residuals into out; escapeBits (1 to 32) is the width of an
// escaped value. 0, or AlacParamError when the code runs past the packet or a
// run of zeros is longer than the values left. The cursor ends after the code.
int AlacDecodeResiduals(AlacBitCursor& bits, int32_t* out, uint32_t n, const AlacGolombParams& params,
                        unsigned escapeBits);
