#include "plugins/mp4/AlacPredictor.h"

#include <algorithm>
#include <array>
#include <utility>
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
// time, 0 takes it from count. The coefficients are worked on in a local
// copy (in registers once the loops are unrolled) and stored back at the end;
// each keeps its 16-bit wrap.
template <uint32_t COUNT>
void Predict(const int32_t* in, int32_t* out, uint32_t n, int16_t* coefs, uint32_t count, unsigned chanBits,
             unsigned shift)
{
    const uint32_t order = COUNT ? COUNT : count;
    int32_t c[COUNT ? COUNT : 32];
    for (uint32_t j = 0; j < order; ++j)
        c[j] = coefs[j];
    // A prediction shift of 0 has no rounding term.
    const uint32_t round = shift ? 1u << (shift - 1) : 0;
    for (uint32_t i = order + 1; i < n; ++i)
    {
        const int32_t* past = out + i - 1;
        const int32_t top = out[i - order - 1];
        uint32_t sum = 0;
#pragma GCC unroll 16
        for (uint32_t j = 0; j < order; ++j)
            sum += uint32_t(c[j]) * (uint32_t(past[-int32_t(j)]) - uint32_t(top));
        int32_t residual = in[i];
        const int32_t predicted = Wrap(sum + round) >> shift;
        out[i] = AlacSignExtend(uint32_t(residual) + uint32_t(top) + uint32_t(predicted), chanBits);
        if (residual > 0)
        {
#pragma GCC unroll 16
            for (int32_t j = int32_t(order) - 1; j >= 0; --j)
            {
                const int32_t e = Wrap(uint32_t(top) - uint32_t(past[-j]));
                const int32_t g = Sign(e);
                c[j] = int16_t(c[j] - g);
                const int32_t step = Wrap(uint32_t(g) * uint32_t(e)) >> shift;
                residual = Wrap(uint32_t(residual) - (order - uint32_t(j)) * uint32_t(step));
                if (residual <= 0)
                    break;
            }
        }
        else if (residual < 0)
        {
#pragma GCC unroll 16
            for (int32_t j = int32_t(order) - 1; j >= 0; --j)
            {
                const int32_t e = Wrap(uint32_t(top) - uint32_t(past[-j]));
                const int32_t g = Sign(e);
                c[j] = int16_t(c[j] + g);
                const int32_t step = Wrap(uint32_t(-g) * uint32_t(e)) >> shift;
                residual = Wrap(uint32_t(residual) - (order - uint32_t(j)) * uint32_t(step));
                if (residual >= 0)
                    break;
            }
        }
    }
    for (uint32_t j = 0; j < order; ++j)
        coefs[j] = int16_t(c[j]);
}

typedef void (*PredictFn)(const int32_t*, int32_t*, uint32_t, int16_t*, uint32_t, unsigned, unsigned);

template <size_t... ORDERS>
constexpr std::array<PredictFn, sizeof...(ORDERS)> MakeOrders(std::index_sequence<ORDERS...>)
{
    return {{&Predict<uint32_t(ORDERS)>...}};
}

// The orders encoders choose (up to 16) each get a loop of their own that
// the compiler unrolls; entry 0 is the general loop.
constexpr std::array<PredictFn, 17> FixedOrders = MakeOrders(std::make_index_sequence<17>());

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
    if (count < sizeof(FixedOrders) / sizeof(FixedOrders[0]))
        FixedOrders[count](in, out, n, coefs, count, chanBits, shift);
    else
        Predict<0>(in, out, n, coefs, count, chanBits, shift);
}
