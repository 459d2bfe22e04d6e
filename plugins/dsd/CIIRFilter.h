// A cascade of up to four second-order sections in double precision,
// designed from a type, a sample rate, a cutoff or centre frequency, a gain
// and a Q, and run one sample at a time. The Butterworth types come from an
// analogue prototype through the bilinear transform and run as canonical
// direct-form-II sections; the others are digital biquads run as chained
// direct-form-I sections.
#pragma once

#include "core/KvString.h"

#include <cstddef>
#include <cstdint>

const int IIR_FILTER_MAX_STAGES = 4;

// Design types. Q divides the damping of every Butterworth stage (1 gives
// the Butterworth response); the peaking, band-pass and shelf types use it
// as in the Audio EQ Cookbook; the gain counts for peaking and shelves.
enum KvIIRFilterType : uint32_t
{
    IIR_LOWPASS_1ST_ORDER = 0,  // cutoff at tan(pi fc / fs / 2)
    IIR_BUTTERWORTH_LOWPASS_2 = 1,
    IIR_BUTTERWORTH_LOWPASS_4 = 2,
    IIR_BUTTERWORTH_LOWPASS_6 = 3,
    IIR_BUTTERWORTH_LOWPASS_8 = 4,
    IIR_HIGHPASS_1ST_ORDER = 5,
    IIR_BUTTERWORTH_HIGHPASS_2 = 6,
    IIR_BUTTERWORTH_HIGHPASS_4 = 7,
    IIR_BUTTERWORTH_HIGHPASS_6 = 8,
    IIR_BUTTERWORTH_HIGHPASS_8 = 9,
    IIR_PEAKING_EQ = 10,
    IIR_BANDPASS = 11,          // 0 dB peak
    IIR_LOW_SHELF = 12,         // slope min(Q, 1)
    IIR_HIGH_SHELF = 13,
    IIR_FIXED_FOUR_STAGE = 14,  // fixed coefficients, any rate
    IIR_K_WEIGHTING = 15,       // loudness pre-filter, computed for the rate
};

// The fields of a filter; a destroyed filter is no longer designed.
class CIIRFilterBase
{
public:
    enum
    {
        CoefficientCount = 5 * IIR_FILTER_MAX_STAGES + 1,
        StateCount = 2 * IIR_FILTER_MAX_STAGES + 2,
    };

    CIIRFilterBase();
    virtual ~CIIRFilterBase();

    bool IsDesigned() const { return m_designed; }
    int32_t GetType() const { return m_type; }
    double GetSampleRate() const { return m_sampleRate; }
    double GetCutoff() const { return m_cutoff; }
    double GetGain() const { return m_gainDB; }
    double GetQ() const { return m_q; }
    int32_t GetStageCount() const { return m_stageCount; }
    bool IsBilinear() const { return m_bilinear; }
    // Element 0 the overall gain, then per stage A1/A0, A2/A0, B1/B0, B2/B0
    // (bilinear) or b0, b1, b2, a1, a2 over a0 (the others); zeros after the
    // last stage.
    const double* GetCoefficients() const { return m_coefficients; }
    const double* GetState() const { return m_state; }

protected:
    bool m_designed = false;
    int32_t m_type = -1;
    double m_sampleRate = 0.0;
    double m_cutoff = 0.0;
    double m_gainDB = 0.0;
    double m_q = 0.0;
    int32_t m_stageCount = 0;
    bool m_bilinear = true;
    double m_coefficients[CoefficientCount] = {};
    double m_state[StateCount] = {};
};

class CIIRFilter : public CIIRFilterBase
{
public:
    // True when the filter is ready. A repeat of the last successful design
    // keeps coefficients and state; otherwise the state is cleared when
    // resetState is set or the filter was not designed. Parameters outside
    // their ranges (rate 1000 to 1e7 Hz, cutoff 0 to 1e7 Hz, gain -1000 to
    // 1000 dB, Q 0.01 to 10000, bounds included) and unknown types fail and
    // leave the filter undesigned. A cutoff above 0.495 of the rate (not
    // for type 14) designs a pass-through.
    bool Design(uint32_t type, double sampleRate, double cutoff, double gainDB, double q, bool resetState);
    // One sample through the cascade. Runs with whatever is stored, also
    // after a failed design.
    double Process(double x);
    // Process over count samples spaced stride apart, in place; the same
    // results to the bit, with the state held in registers over the run.
    void ProcessRun(double* samples, size_t count, ptrdiff_t stride);
    // Two filters over two neighbouring channels of interleaved samples
    // (left at samples[k * stride], right at samples[k * stride + 1]), side
    // by side in vector lanes where the processor has them; each gives what
    // its ProcessRun would.
    static void ProcessPair(CIIRFilter& left, CIIRFilter& right, double* samples, size_t count, ptrdiff_t stride);
    // Clears the running state and keeps the design (seeks).
    void ResetState();
    // Makes the next design run in full.
    void Invalidate();
    // The coefficients as a C array initialiser, also handed to the debug
    // output; a debugging aid.
    KvString DumpCoefficients() const;

private:
    template <int Stages>
    double ProcessBilinear(double y);
    template <int Stages>
    double ProcessDirect(double x);
    template <int Stages>
    void RunBilinear(double* samples, size_t count, ptrdiff_t stride);
    template <int Stages>
    static void PairBilinear(CIIRFilter& left, CIIRFilter& right, double* samples, size_t count, ptrdiff_t stride);
};

// ln(x + sqrt(x^2 + 1)), computed without cancellation for negative x.
double IIRArcSinh(double x);
// The bandwidth in octaves of a Q value: asinh(1 / (2Q)) * 2 / ln 2.
double IIRBandwidthFromQ(double q);
