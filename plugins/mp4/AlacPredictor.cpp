#include "plugins/mp4/AlacPredictor.h"

#include <algorithm>
#include <cstring>

// Sums, products and shifts are taken modulo 2^32, as in the encoder, so a
// damaged packet gives wrong samples but never an undefined result.
namespace {

inline int32_t Sign(int32_t v)
{
    return (v > 0) - (v < 0);
}

inline int32_t Wrap(uint32_t v)
{
    return int32_t(v);
}

// The general predictor; COUNT > 0 fixes the coefficient count at compile
// time for the common orders, 0 takes it from count.
template <uint32_t COUNT>
void Predict(const int32_t* in, int32_t* out, uint32_t n, int16_t* coefs, uint32_t count, unsigned chanBits,
             unsigned shift)
{
    const uint32_t order = COUNT ? COUNT : count;
    // A prediction shift of 0 has no rounding term.
    const uint32_t round = shift ? 1u << (shift - 1) : 0;
    for (uint32_t i = order + 1; i < n; ++i)
    {
        const int32_t* past = out + i - 1;
        const int32_t top = out[i - order - 1];
        uint32_t sum = 0;
        for (uint32_t j = 0; j < order; ++j)
            sum += uint32_t(coefs[j]) * (uint32_t(past[-int32_t(j)]) - uint32_t(top));
        int32_t residual = in[i];
        const int32_t predicted = Wrap(sum + round) >> shift;
        out[i] = AlacSignExtend(uint32_t(residual) + uint32_t(top) + uint32_t(predicted), chanBits);
        if (residual > 0)
        {
            for (int32_t j = int32_t(order) - 1; j >= 0; --j)
            {
                const int32_t e = Wrap(uint32_t(top) - uint32_t(past[-j]));
                const int32_t g = Sign(e);
                coefs[j] = int16_t(coefs[j] - g);
                const int32_t step = Wrap(uint32_t(g) * uint32_t(e)) >> shift;
                residual = Wrap(uint32_t(residual) - (order - uint32_t(j)) * uint32_t(step));
                if (residual <= 0)
                    break;
            }
        }
        else if (residual < 0)
        {
            for (int32_t j = int32_t(order) - 1; j >= 0; --j)
            {
                const int32_t e = Wrap(uint32_t(top) - uint32_t(past[-j]));
                const int32_t g = Sign(e);
                coefs[j] = int16_t(coefs[j] + g);
                const int32_t step = Wrap(uint32_t(-g) * uint32_t(e)) >> shift;
                residual = Wrap(uint32_t(residual) - (order - uint32_t(j)) * uint32_t(step));
                if (residual >= 0)
                    break;
            }
        }
    }
}

} // namespace

void AlacUnpredict(const int32_t* in, int32_t* out, uint32_t n, int16_t* coefs, uint32_t count, unsigned chanBits,
                   unsigned shift)
{
    if (n == 0)
        return;
    out[0] = in[0];
    if (count == 0)
    {
        if (n > 1 && in != out)
            std::memcpy(out + 1, in + 1, size_t(n - 1) * sizeof(int32_t));
        return;
    }
    if (count == 31)
    {
        int32_t previous = out[0];
        for (uint32_t i = 1; i < n; ++i)
        {
            previous = AlacSignExtend(uint32_t(in[i]) + uint32_t(previous), chanBits);
            out[i] = previous;
        }
        return;
    }
    // The first count samples have too little history: integrate them.
    const uint32_t warm = std::min(count, n - 1);
    for (uint32_t i = 1; i <= warm; ++i)
        out[i] = AlacSignExtend(uint32_t(in[i]) + uint32_t(out[i - 1]), chanBits);
    if (count == 4)
        Predict<4>(in, out, n, coefs, count, chanBits, shift);
    else if (count == 8)
        Predict<8>(in, out, n, coefs, count, chanBits, shift);
    else
        Predict<0>(in, out, n, coefs, count, chanBits, shift);
}
