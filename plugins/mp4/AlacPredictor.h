// The adaptive linear predictor of Apple Lossless: it turns residuals back
// into samples and adapts its coefficients (in place) sample by sample.
#pragma once

#include <cstdint>

// value's low bits (1 to 32) as a signed number.
inline int32_t AlacSignExtend(uint32_t value, unsigned bits)
{
    const unsigned unused = 32 - bits;
    return int32_t(value << unused) >> unused;
}

// count 0 copies the residuals, count 31 integrates them (first order); any
// other count runs the predictor with count coefficients and the prediction
// shift (0 to 15). Every sample is sign-extended from chanBits (1 to 32).
// in and out may be the same buffer for counts 0 and 31 only.
void AlacUnpredict(const int32_t* in, int32_t* out, uint32_t n, int16_t* coefs, uint32_t count, unsigned chanBits,
                   unsigned shift);
