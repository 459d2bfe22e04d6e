#include "platform/encoder/KvSampleDepth.h"

#include <cmath>
#include <cstring>

namespace {

// Any start other than 0 serves the generator; a fixed one keeps the noise
// of a conversion the same on every run.
const uint32_t kNoiseSeed = 0x2545F491u;

} // namespace

int32_t KvReadLeftJustified(const uint8_t* bytes, int width)
{
    if (width == 1)
        return int32_t(uint32_t(bytes[0] ^ 0x80) << 24);
    uint32_t value = 0;
    for (int b = 0; b < width; ++b)
        value |= uint32_t(bytes[b]) << (8 * (4 - width + b));
    return int32_t(value);
}

double KvReadFloatSample(const uint8_t* bytes, int width)
{
    if (width == 4)
    {
        float value;
        std::memcpy(&value, bytes, 4);
        return double(value);
    }
    double value;
    std::memcpy(&value, bytes, 8);
    return value;
}

CKvDitherReducer::CKvDitherReducer(int targetBits)
    : m_bits(targetBits), m_stepsPerUnit(std::ldexp(1.0, targetBits - 1)), m_state(kNoiseSeed)
{
}

double CKvDitherReducer::Noise()
{
    // Two uniform values (xorshift32, 24 bits each) make the triangle.
    double sum = 0;
    for (int i = 0; i < 2; ++i)
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        sum += (i == 0 ? 1.0 : -1.0) * double(m_state >> 8) / 16777216.0;
    }
    return sum;
}

int32_t CKvDitherReducer::Quantize(double steps) const
{
    const double top = m_stepsPerUnit - 1.0;
    const double rounded = std::floor(steps + 0.5);
    if (!(rounded > -m_stepsPerUnit))
        return int32_t(-m_stepsPerUnit);
    return int32_t(rounded > top ? top : rounded);
}

int32_t CKvDitherReducer::FromLeftJustified(int32_t sample)
{
    return Quantize(std::ldexp(double(sample), m_bits - 32) + Noise());
}

int32_t CKvDitherReducer::FromFloat(double sample)
{
    // A value that is no number is silence, not full scale.
    if (std::isnan(sample))
        sample = 0;
    return Quantize(sample * m_stepsPerUnit + Noise());
}
