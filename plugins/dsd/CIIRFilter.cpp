/*
 * Designs recursive filters of up to four second-order stages and runs them over double samples.
 * Design turns the parameters into one of two forms and normalises it into m_coefficients;
 * Process, ProcessRun and ProcessPair then pick the loop that fits the form and the stage count.
 * The bilinear form keeps four coefficients a stage and one common gain, the direct form five a
 * stage. Both use m_state, but the numbers in it mean different things in each. Design must have
 * succeeded before samples are run, since the processing methods do not check m_designed.
 */
#include "plugins/dsd/CIIRFilter.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const double kPi = 3.141592653589793;
// Beyond this share of the rate a design cannot hold its shape: the filter
// passes the signal through instead.
const double kPassThroughShare = 0.5 * 0.99;
// Magnitudes below this become 0, so no denormal number enters a recursion.
const double kFlush = 1e-150;

// Damping D1 of each stage of the Butterworth low-pass prototypes of order
// 2, 4, 6 and 8 (stage D = s^2 + D1 s + 1).
const double kButterworthDamping[IIR_FILTER_MAX_STAGES][IIR_FILTER_MAX_STAGES] = {
    {1.4142135624},
    {0.7653668647, 1.847759065},
    {0.5176380902, 1.4142135624, 1.9318516526},
    {0.390180644, 1.111140466, 1.6629392246, 1.9615705608},
};

// Numerator first, the order in which the direct form stores its coefficients; SetDirect takes the
// denominator first.
struct FixedStage
{
    double b0, b1, b2, a1, a2;
};

// Type 14: four stages with a0 = 1, the same at every rate.
const FixedStage kFixedStages[IIR_FILTER_MAX_STAGES] = {
    {0.6714714826143421, 0, 0, -0.855219, 0},
    {1, -1.818851873988273, 0.828002905238657, -1.737374, 0.758104},
    {1, -1.8703147300286238, 0.8823272144197961, -1.804714, 0.8264},
    {1, -1.9638172195444934, 0.984217182726433, -1.912458, 0.935593},
};

// The working form of one stage: an analogue prototype N(s) / D(s) for the
// bilinear types, the digital biquad for the others.
struct WorkStage
{
    // The index is the power of s: n the numerator, d the denominator.
    double n0, n1, n2, d0, d1, d2;  // bilinear
    // The index is the delay in samples: a the denominator, b the numerator, not yet divided by
    // a0.
    double a0, a1, a2, b0, b1, b2;  // direct
};

void SetDirect(WorkStage& s, double a0, double a1, double a2, double b0, double b1, double b2)
{
    s.a0 = a0;
    s.a1 = a1;
    s.a2 = a2;
    s.b0 = b0;
    s.b1 = b1;
    s.b2 = b2;
}

// NaN fails the comparison and is returned unchanged.
double Flushed(double v)
{
    return std::fabs(v) < kFlush ? 0.0 : v;
}

} // namespace

CIIRFilterBase::CIIRFilterBase() = default;

CIIRFilterBase::~CIIRFilterBase()
{
    m_designed = false;
}

// Compares the parameters with the last design, checks their ranges, fills the working stages by
// type and normalises them. False for a value out of range or a type the switch does not know;
// m_designed then stays false, so the next call designs again and clears the history.
bool CIIRFilter::Design(uint32_t type, double sampleRate, double cutoff, double gainDB, double q, bool resetState)
{
    // A first design has no history worth keeping. An unchanged one returns before resetState is
    // looked at, so its history goes on.
    if (!m_designed)
        resetState = true;
    else if (static_cast<int32_t>(type) == m_type && sampleRate == m_sampleRate && cutoff == m_cutoff &&
             gainDB == m_gainDB && q == m_q)
        return true;

    m_designed = false;
    // Written so that NaN fails too.
    if (!(sampleRate >= 1000.0 && sampleRate <= 10000000.0) || !(cutoff >= 0.0 && cutoff <= 10000000.0) ||
        !(gainDB >= -1000.0 && gainDB <= 1000.0) || !(q >= 0.01 && q <= 10000.0))
        return false;

    m_type = static_cast<int32_t>(type);
    m_sampleRate = sampleRate;
    m_cutoff = cutoff;
    m_gainDB = gainDB;
    m_q = q;
    m_stageCount = 0;
    m_bilinear = true;
    WorkStage work[IIR_FILTER_MAX_STAGES] = {};
    double gain = 1.0;

    // At 44100 Hz the limit is 21829.5 Hz. Above it the stage count stays 0 and the gain 1, so
    // samples come out as they went in. The fixed type does not use the cutoff and is exempt.
    const bool passThrough = type != IIR_FIXED_FOUR_STAGE && cutoff > sampleRate * kPassThroughShare;
    if (!passThrough)
    {
        const double w0 = 2.0 * kPi * cutoff / sampleRate;
        const double sinW0 = std::sin(w0);
        const double cosW0 = std::cos(w0);
        const double alpha = sinW0 / (2.0 * q);
        // A is the square root of the amplitude gain, since numerator and denominator each carry
        // one factor of it: +6 dB gives A = 1.413 and A * A = 1.995.
        const double A = std::pow(10.0, gainDB / 40.0);
        switch (type)
        {
        case IIR_LOWPASS_1ST_ORDER:
        case IIR_HIGHPASS_1ST_ORDER:
        {
            const double K = std::tan(kPi * cutoff / sampleRate * 0.5);
            m_stageCount = 1;
            m_bilinear = false;
            // One pole and one zero, so a2 and b2 are 0. The low-pass has a gain of 1 at 0 Hz,
            // where both coefficient sums are 2K / (K + 1); the high-pass has 0 there and 1 at
            // half the rate.
            if (type == IIR_LOWPASS_1ST_ORDER)
                SetDirect(work[0], 1.0, -(1.0 - K) / (K + 1.0), 0.0, K / (K + 1.0), K / (K + 1.0), 0.0);
            else
                SetDirect(work[0], 1.0, -(1.0 - K) / (K + 1.0), 0.0, 1.0 / (K + 1.0), -1.0 / (K + 1.0), 0.0);
            break;
        }
        case IIR_BUTTERWORTH_LOWPASS_2:
        case IIR_BUTTERWORTH_LOWPASS_4:
        case IIR_BUTTERWORTH_LOWPASS_6:
        case IIR_BUTTERWORTH_LOWPASS_8:
        case IIR_BUTTERWORTH_HIGHPASS_2:
        case IIR_BUTTERWORTH_HIGHPASS_4:
        case IIR_BUTTERWORTH_HIGHPASS_6:
        case IIR_BUTTERWORTH_HIGHPASS_8:
        {
            // The arithmetic needs the low-pass types to be 1 to 4 and the high-pass types to
            // follow one another above them. The third type of either group gives index 2: three
            // stages with the third row of the damping table.
            const bool highPass = type >= IIR_BUTTERWORTH_HIGHPASS_2;
            const int order = static_cast<int>(highPass ? type - IIR_BUTTERWORTH_HIGHPASS_2 : type - 1);
            m_stageCount = order + 1;
            for (int k = 0; k < m_stageCount; ++k)
            {
                WorkStage& s = work[k];
                s.n0 = 1.0;
                s.d0 = 1.0;
                s.d1 = kButterworthDamping[order][k];
                s.d2 = 1.0;
                // Low-pass to high-pass: s -> 1/s turns each stage into
                // s^2 / (s^2 + D1 s + 1).
                if (highPass)
                {
                    std::swap(s.n0, s.n2);
                    std::swap(s.d0, s.d2);
                }
            }
            break;
        }
        case IIR_PEAKING_EQ:
            m_stageCount = 1;
            m_bilinear = false;
            // At 0 dB A is 1, the numerator equals the denominator and the signal passes
            // unchanged.
            SetDirect(work[0], 1.0 + alpha / A, -2.0 * cosW0, 1.0 - alpha / A, 1.0 + alpha * A, -2.0 * cosW0,
                      1.0 - alpha * A);
            break;
        case IIR_BANDPASS:
            m_stageCount = 1;
            m_bilinear = false;
            // Scaled for a gain of 1 at the centre frequency whatever q is; gainDB has no part in
            // it.
            SetDirect(work[0], 1.0 + alpha, -2.0 * cosW0, 1.0 - alpha, alpha, 0.0, -alpha);
            break;
        case IIR_LOW_SHELF:
        case IIR_HIGH_SHELF:
        {
            // q serves as the shelf slope here. Above 1 the term 1 / S - 1 would be negative and,
            // with a large gain, so would the value under the root; the limit keeps that value at
            // 2 or more.
            const double S = q < 1.0 ? q : 1.0;
            const double beta = 2.0 * std::sqrt(A) * (sinW0 * 0.5 * std::sqrt((A + 1.0 / A) * (1.0 / S - 1.0) + 2.0));
            m_stageCount = 1;
            m_bilinear = false;
            // The low shelf reaches a gain of A * A at 0 Hz, the high shelf at half the rate; at
            // the other end each has a gain of 1.
            if (type == IIR_LOW_SHELF)
                SetDirect(work[0], (A + 1.0) + (A - 1.0) * cosW0 + beta, -2.0 * ((A - 1.0) + (A + 1.0) * cosW0),
                          (A + 1.0) + (A - 1.0) * cosW0 - beta, A * ((A + 1.0) - (A - 1.0) * cosW0 + beta),
                          2.0 * A * ((A - 1.0) - (A + 1.0) * cosW0), A * ((A + 1.0) - (A - 1.0) * cosW0 - beta));
            else
                SetDirect(work[0], (A + 1.0) - (A - 1.0) * cosW0 + beta, 2.0 * ((A - 1.0) - (A + 1.0) * cosW0),
                          (A + 1.0) - (A - 1.0) * cosW0 - beta, A * ((A + 1.0) + (A - 1.0) * cosW0 + beta),
                          -2.0 * A * ((A - 1.0) + (A + 1.0) * cosW0), A * ((A + 1.0) + (A - 1.0) * cosW0 - beta));
            break;
        }
        case IIR_FIXED_FOUR_STAGE:
            m_stageCount = IIR_FILTER_MAX_STAGES;
            m_bilinear = false;
            for (int k = 0; k < IIR_FILTER_MAX_STAGES; ++k)
            {
                const FixedStage& f = kFixedStages[k];
                // The table has no a0, so 1 is passed for it.
                SetDirect(work[k], 1.0, f.a1, f.a2, f.b0, f.b1, f.b2);
            }
            break;
        case IIR_K_WEIGHTING:
        {
            m_stageCount = 2;
            m_bilinear = false;
            // The head: a high shelf of about +4 dB above 1.5 kHz.
            double K = std::tan(5284.078578647628 / sampleRate);
            double Q = 0.7071752369554196;
            const double Vh = 1.5848647011308556;
            const double Vb = 1.2587209302325617;
            const double a0 = 1.0 + K / Q + K * K;
            // The gain is 1 at 0 Hz and Vh, about 1.585, at half the rate.
            SetDirect(work[0], 1.0, 2.0 * (K * K - 1.0) / a0, (1.0 - K / Q + K * K) / a0,
                      (Vb * K / Q + Vh + K * K) / a0, 2.0 * (K * K - Vh) / a0, (Vh - Vb * K / Q + K * K) / a0);
            // Then a second-order high-pass near 38 Hz.
            K = std::tan(119.8061151453059 / sampleRate);
            Q = 0.5003270373238773;
            const double d = 1.0 + K / Q + K * K;
            // The numerator is not divided by d, so the gain at half the rate is d, slightly above
            // 1: about 1.005 at 48 kHz.
            SetDirect(work[1], 1.0, 2.0 * (K * K - 1.0) / d, (1.0 - K / Q + K * K) / d, 1.0, -2.0, 1.0);
            break;
        }
        default:
            return false;
        }
    }

    // Clears the slots of stages this design does not use, which DumpCoefficients prints as well.
    std::memset(m_coefficients, 0, sizeof(m_coefficients));
    // Without a reset the old history runs on under the new coefficients.
    if (resetState)
        ResetState();

    if (m_bilinear)
    {
        // The tangent bends the analogue corner so that it falls on the cutoff after the bilinear
        // transform. fs1 comes to 1 / tan(pi * cutoff / sampleRate) and fs2 to its square; at a
        // cutoff of a quarter of the rate both are 1.
        const double W = 2.0 * sampleRate * std::tan(kPi * cutoff / sampleRate);
        const double fs2 = 4.0 * sampleRate * sampleRate / (W * W);
        const double fs1 = 2.0 * sampleRate / W;
        for (int k = 0; k < m_stageCount; ++k)
        {
            const WorkStage& s = work[k];
            // q divides the damping of every stage, so 1 gives the plain Butterworth shape and a
            // larger q a sharper corner. With fs1 = fs2 = 1, q = 1 and the order 2 low-pass, A0 =
            // 3.4142, A1 = 0, A2 = 0.5858 and B0, B1, B2 = 1, 2, 1.
            const double A0 = fs2 * s.d2 + fs1 * (s.d1 / q) + s.d0;
            const double A1 = 2.0 * s.d0 - 2.0 * fs2 * s.d2;
            const double A2 = fs2 * s.d2 - fs1 * (s.d1 / q) + s.d0;
            const double B0 = fs2 * s.n2 + fs1 * s.n1 + s.n0;
            const double B1 = 2.0 * s.n0 - 2.0 * fs2 * s.n2;
            const double B2 = fs2 * s.n2 - fs1 * s.n1 + s.n0;
            // Dividing the numerator by B0 makes its first coefficient 1, which needs no slot; the
            // factor goes into the common gain. The example above stores 0, 0.1716, 2, 1 and a
            // gain of 0.2929.
            double* c = m_coefficients + 1 + 4 * k;
            c[0] = A1 / A0;
            c[1] = A2 / A0;
            c[2] = B1 / B0;
            c[3] = B2 / B0;
            gain *= B0 / A0;
        }
    }
    else
    {
        for (int k = 0; k < m_stageCount; ++k)
        {
            const WorkStage& s = work[k];
            // Here b0 keeps its own slot, so the common gain stays 1.
            double* c = m_coefficients + 1 + 5 * k;
            c[0] = s.b0 / s.a0;
            c[1] = s.b1 / s.a0;
            c[2] = s.b2 / s.a0;
            c[3] = s.a1 / s.a0;
            c[4] = s.a2 / s.a0;
        }
    }
    m_designed = true;
    m_coefficients[0] = gain;
    return true;
}

// Each stage keeps the last two values of its inner signal w, which serve both the feedback and
// the numerator. The input must already carry the gain. With the example coefficients in Design an
// impulse enters as 0.2929 and comes out as 0.2929, 0.5858, 0.2426.
template <int Stages>
double CIIRFilter::ProcessBilinear(double y)
{
    for (int k = 0; k < Stages; ++k)
    {
        const double* c = m_coefficients + 1 + 4 * k;
        double& w1 = m_state[2 * k];
        double& w2 = m_state[2 * k + 1];
        const double w = Flushed(y - c[0] * w1 - c[1] * w2);
        y = w + c[2] * w1 + c[3] * w2;
        // The older value moves first; the other order would lose w1.
        w2 = w1;
        w1 = w;
    }
    return y;
}

// Neighbouring stages share one pair of history values, so n stages need 2n + 2 of them instead of
// 4n.
template <int Stages>
double CIIRFilter::ProcessDirect(double x)
{
    // state[0], state[1]: the last two inputs; state[2k+2], state[2k+3]: the
    // last two outputs of stage k, which are the input history of stage k+1.
    double in = x;
    // The new outputs wait here because the next stage still needs the previous outputs of this
    // one as its input history; storing them at once would put the current value in place of the
    // last.
    double outs[Stages];
    for (int k = 0; k < Stages; ++k)
    {
        const double* c = m_coefficients + 1 + 5 * k;
        const double* in12 = m_state + 2 * k;
        const double* out12 = m_state + 2 * k + 2;
        outs[k] = Flushed(c[0] * in + c[1] * in12[0] + c[2] * in12[1] - c[3] * out12[0] - c[4] * out12[1]);
        in = outs[k];
    }
    m_state[1] = m_state[0];
    m_state[0] = x;
    for (int k = 0; k < Stages; ++k)
    {
        // The older slot is filled before the newer one is overwritten.
        m_state[2 * k + 3] = m_state[2 * k + 2];
        m_state[2 * k + 2] = outs[k];
    }
    return in;
}

double CIIRFilter::Process(double x)
{
    const double y = m_coefficients[0] * x;
    if (m_bilinear)
    {
        switch (m_stageCount)
        {
        case 1: return ProcessBilinear<1>(y);
        case 2: return ProcessBilinear<2>(y);
        case 3: return ProcessBilinear<3>(y);
        case 4: return ProcessBilinear<4>(y);
        // No stages: the pass-through design, whose gain is 1.
        default: return y;
        }
    }
    // The direct designs have a gain of 1 and take the input as it is.
    switch (m_stageCount)
    {
    // The direct designs have one stage, two (K weighting) or four (the fixed type); a new one
    // with three needs its own case here and would otherwise pass the signal through.
    case 1: return ProcessDirect<1>(x);
    case 2: return ProcessDirect<2>(x);
    case 4: return ProcessDirect<4>(x);
    default: return y;
    }
}

// Stride counts doubles: with 2, the samples at 0, 2, 4 and so on are filtered in place and those
// between are left alone.
template <int Stages>
void CIIRFilter::RunBilinear(double* samples, size_t count, ptrdiff_t stride)
{
    // ProcessBilinear's operations with the history in locals instead of a
    // round trip through memory for every value of every sample.
    double c[4 * Stages];
    double w1[Stages], w2[Stages];
    for (int k = 0; k < Stages; ++k)
    {
        for (int j = 0; j < 4; ++j)
            c[4 * k + j] = m_coefficients[1 + 4 * k + j];
        w1[k] = m_state[2 * k];
        w2[k] = m_state[2 * k + 1];
    }
    const double gain = m_coefficients[0];
    for (size_t n = 0; n < count; ++n)
    {
        double& sample = samples[static_cast<ptrdiff_t>(n) * stride];
        double y = gain * sample;
        for (int k = 0; k < Stages; ++k)
        {
            const double w = Flushed(y - c[4 * k] * w1[k] - c[4 * k + 1] * w2[k]);
            y = w + c[4 * k + 2] * w1[k] + c[4 * k + 3] * w2[k];
            w2[k] = w1[k];
            w1[k] = w;
        }
        sample = y;
    }
    // The history goes back to the object, so a signal may be cut into runs of any length, or
    // mixed with calls of Process, without changing the result.
    for (int k = 0; k < Stages; ++k)
    {
        m_state[2 * k] = w1[k];
        m_state[2 * k + 1] = w2[k];
    }
}

void CIIRFilter::ProcessRun(double* samples, size_t count, ptrdiff_t stride)
{
    if (m_bilinear)
    {
        switch (m_stageCount)
        {
        case 1: return RunBilinear<1>(samples, count, stride);
        case 2: return RunBilinear<2>(samples, count, stride);
        case 3: return RunBilinear<3>(samples, count, stride);
        case 4: return RunBilinear<4>(samples, count, stride);
        default: break;
        }
    }
    // Direct designs and the pass-through come here and are run sample by sample.
    for (size_t n = 0; n < count; ++n)
    {
        double& sample = samples[static_cast<ptrdiff_t>(n) * stride];
        sample = Process(sample);
    }
}

#if defined(__SSE2__)
// Filters samples[0] with left and samples[1] with right, then moves on by stride. The two must be
// different objects: each lane loads its own history and stores it at the end.
template <int Stages>
void CIIRFilter::PairBilinear(CIIRFilter& left, CIIRFilter& right, double* samples, size_t count, ptrdiff_t stride)
{
    // Lane 0 the left filter, lane 1 the right one. Each lane runs the
    // scalar operations of its filter in their order; SSE2 arithmetic is the
    // scalar IEEE arithmetic, so each lane's results are RunBilinear's.
    __m128d c[4 * Stages];
    __m128d w1[Stages], w2[Stages];
    for (int k = 0; k < Stages; ++k)
    {
        // The first argument of _mm_set_pd is the high lane, hence right before left.
        for (int j = 0; j < 4; ++j)
            c[4 * k + j] = _mm_set_pd(right.m_coefficients[1 + 4 * k + j], left.m_coefficients[1 + 4 * k + j]);
        w1[k] = _mm_set_pd(right.m_state[2 * k], left.m_state[2 * k]);
        w2[k] = _mm_set_pd(right.m_state[2 * k + 1], left.m_state[2 * k + 1]);
    }
    const __m128d gain = _mm_set_pd(right.m_coefficients[0], left.m_coefficients[0]);
    // All bits but the sign, so the AND below gives the absolute value.
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
    const __m128d flush = _mm_set1_pd(kFlush);
    for (size_t n = 0; n < count; ++n)
    {
        double* pair = samples + static_cast<ptrdiff_t>(n) * stride;
        // The unaligned load and store let samples start at any double.
        __m128d y = _mm_mul_pd(gain, _mm_loadu_pd(pair));
        for (int k = 0; k < Stages; ++k)
        {
            const __m128d* ck = c + 4 * k;
            __m128d w = _mm_sub_pd(_mm_sub_pd(y, _mm_mul_pd(ck[0], w1[k])), _mm_mul_pd(ck[1], w2[k]));
            // Tiny values are rare: the test stays off the recursion's path
            // until one comes.
            const __m128d tiny = _mm_cmplt_pd(_mm_and_pd(w, magnitude), flush);
            // Clears just the lanes marked as tiny; the other keeps its value. NaN does not
            // compare as less, so it stays, as it does in Flushed.
            if (_mm_movemask_pd(tiny) != 0)
                w = _mm_andnot_pd(tiny, w);
            y = _mm_add_pd(_mm_add_pd(w, _mm_mul_pd(ck[2], w1[k])), _mm_mul_pd(ck[3], w2[k]));
            w2[k] = w1[k];
            w1[k] = w;
        }
        _mm_storeu_pd(pair, y);
    }
    for (int k = 0; k < Stages; ++k)
    {
        _mm_storel_pd(&left.m_state[2 * k], w1[k]);
        _mm_storeh_pd(&right.m_state[2 * k], w1[k]);
        _mm_storel_pd(&left.m_state[2 * k + 1], w2[k]);
        _mm_storeh_pd(&right.m_state[2 * k + 1], w2[k]);
    }
}
#endif

void CIIRFilter::ProcessPair(CIIRFilter& left, CIIRFilter& right, double* samples, size_t count, ptrdiff_t stride)
{
#if defined(__SSE2__)
    // One loop serves both lanes, so form and stage count must agree. Coefficients may differ, as
    // they are loaded per lane.
    if (left.m_bilinear && right.m_bilinear && left.m_stageCount == right.m_stageCount)
    {
        switch (left.m_stageCount)
        {
        case 1: return PairBilinear<1>(left, right, samples, count, stride);
        case 2: return PairBilinear<2>(left, right, samples, count, stride);
        case 3: return PairBilinear<3>(left, right, samples, count, stride);
        case 4: return PairBilinear<4>(left, right, samples, count, stride);
        default: break;
        }
    }
#endif
    // The same result one channel after the other, the right one starting a double further on.
    left.ProcessRun(samples, count, stride);
    right.ProcessRun(samples + 1, count, stride);
}

// Makes the filter start from silence; the coefficients stay.
void CIIRFilter::ResetState()
{
    std::memset(m_state, 0, sizeof(m_state));
}

// Makes the next Design compute anew and clear the history even with the same parameters.
// Coefficients and history stay until then.
void CIIRFilter::Invalidate()
{
    m_designed = false;
}

// Writes the whole array, gain first, as a C++ definition to the debug output and returns the same
// text.
KvString CIIRFilter::DumpCoefficients() const
{
    KvString text(L"const double aryCoefficients[(5 * IIR_FILTER_MAX_STAGES) + 1] = { ");
    for (double c : m_coefficients)
        text.AppendFormat(L"%.16f, ", c);
    // Drops the comma and space after the last number.
    text = text.Left(text.GetLength() - 2);
    text += L" };";
    text.DebugOutput();
    return text;
}

double IIRArcSinh(double x)
{
    // For x <= 0 the mirrored form keeps the sum free of cancellation.
    if (x > 0.0)
        return std::log(x + std::sqrt(x * x + 1.0));
    // With x = -1e9 the root rounds to 1e9, and adding x would leave 0 and an infinite logarithm;
    // subtracting x gives -log(2e9), about -21.4.
    return -std::log(std::sqrt(x * x + 1.0) - x);
}

double IIRBandwidthFromQ(double q)
{
    return IIRArcSinh(1.0 / (2.0 * q)) * 2.8853900817779268;
}
