// Samples as the encoders take them: read out of the containers of the
// format record (integers left-justified, floats at full scale 1.0), and
// reduced to fewer bits where an encoder holds fewer than the source has.
#pragma once

#include <cstdint>

// One integer sample of a container of width bytes (8-bit ones unsigned,
// wider ones signed little-endian) with its bits at the top of 32.
int32_t KvReadLeftJustified(const uint8_t* bytes, int width);
// One float sample of 4 or 8 bytes, little-endian.
double KvReadFloatSample(const uint8_t* bytes, int width);

// Rounds samples to a smaller depth with triangular (TPDF) dither of one
// step of that depth, so the error is noise rather than distortion that
// follows the signal; results are clipped to the depth's range. The noise
// is the same on every run: a conversion gives the same file twice.
class CKvDitherReducer
{
public:
    explicit CKvDitherReducer(int targetBits);

    int GetTargetBits() const { return m_bits; }
    // A left-justified 32-bit integer sample, as a targetBits value.
    int32_t FromLeftJustified(int32_t sample);
    // A float sample at full scale 1.0, as a targetBits value.
    int32_t FromFloat(double sample);

private:
    // Triangular noise between -1 and 1 steps.
    double Noise();
    int32_t Quantize(double steps) const;

    int m_bits;
    double m_stepsPerUnit;
    uint32_t m_state;
};
