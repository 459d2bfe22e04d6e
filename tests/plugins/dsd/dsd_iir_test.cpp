// IIR filter design and processing: responses against scipy and the Audio
// EQ Cookbook, the loudness pre-filter, the fixed table, parameter bounds,
// repeated designs, the pass-through and the flush of tiny values.
#include "plugins/dsd/CIIRFilter.h"

#include "DSDTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

namespace {

// Long enough for every response here to die away (the script checks the tail).
const int kImpulseLength = 16384;

// Feeds a single 1 and then zeros, so h[n] is the filter's answer n samples after the pulse. The
// filter must come in with a cleared state, or what it still holds is added to the response; its
// state is used up here.
std::vector<double> ImpulseResponse(CIIRFilter& filter, int length = kImpulseLength)
{
    std::vector<double> h(size_t(length), 0.0);
    for (int n = 0; n < length; ++n)
        h[size_t(n)] = filter.Process(n == 0 ? 1.0 : 0.0);
    return h;
}

// Sums h[n]·e^(-2πi·f·n/rate) directly, so the frequency need not fall on an FFT bin. At 0 Hz the
// factor is 1 and the sum of h is the DC gain. The result is only as good as the tail: h has to
// have died away before its last sample.
std::complex<double> ResponseAt(const std::vector<double>& h, double frequency, double rate)
{
    std::complex<double> sum = 0.0;
    for (size_t n = 0; n < h.size(); ++n)
        sum += h[n] * std::polar(1.0, -2.0 * M_PI * frequency * double(n) / rate);
    return sum;
}

// The fields stand in the order of the arguments of CIIRFilter::Design; the tables below fill them
// by position, so {2, 352800, 30000, 0, 0.7} is type 2 at 352800 Hz with cutoff 30000, gain 0 and
// Q 0.7.
struct Design
{
    uint32_t type;
    double rate, cutoff, gain, q;
};

// The same seed gives the same samples again within a build, so a failure repeats. Values lie in
// [-1, 1).
std::vector<double> Noise(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> out(count);
    for (double& v : out)
        v = value(random);
    return out;
}

} // namespace

TEST(IIRFilter, ResponsesMatchScipyAndTheCookbook)
{
    // Types 0 to 13, each at least once. Types 14 and 15 are exercised in the tests further down.
    // A gain other than 0 appears just for types 10, 12 and 13.
    const Design designs[] = {
        {0, 48000, 2000, 0, 1},        {5, 48000, 2000, 0, 1},
        {1, 48000, 1000, 0, 1},        {2, 352800, 30000, 0, 1},   {2, 352800, 50000, 0, 1},
        {3, 96000, 10000, 0, 1},       {4, 352800, 24000, 0, 1},   {4, 705600, 24000, 0, 1},
        {6, 48000, 200, 0, 1},         {7, 44100, 5000, 0, 1},     {8, 96000, 1000, 0, 1},
        {9, 352800, 20000, 0, 1},      {2, 352800, 30000, 0, 0.7}, {7, 48000, 3000, 0, 2},
        {10, 48000, 1000, 6, 1.4},     {10, 44100, 4000, -12, 0.5}, {11, 48000, 3000, 0, 2},
        {12, 48000, 300, 6, 0.7},      {12, 48000, 300, -6, 3},    {13, 44100, 8000, -4, 1},
        {13, 96000, 12000, 9, 0.4},
    };
    kvtest::TempDir dir("kvdsd-iir");
    ASSERT_FALSE(dir.Path().empty());
    std::string manifest;
    int index = 0;
    for (const Design& d : designs)
    {
        // A new filter for each design, so that no state of the previous one leaks into the
        // impulse response.
        CIIRFilter filter;
        ASSERT_TRUE(filter.Design(d.type, d.rate, d.cutoff, d.gain, d.q, true)) << "type " << d.type;
        // True for types 1 to 4 and 6 to 9, false for 0, 5 and 10 to 13.
        EXPECT_EQ(d.type >= 1 && d.type <= 9 && d.type != 5, filter.IsBilinear()) << "type " << d.type;
        const std::string file = dir.File("h" + std::to_string(index++) + ".f64");
        dsdtest::WriteDoubles(file, ImpulseResponse(filter));
        char line[256];
        // 17 significant digits bring a double back exactly, so the script works from the very
        // parameters used here. The order is path, type, rate, cutoff, gain, Q.
        std::snprintf(line, sizeof(line), "%s %u %.17g %.17g %.17g %.17g\n", file.c_str(), d.type, d.rate, d.cutoff,
                      d.gain, d.q);
        manifest += line;
    }
    kvtest::WriteFile(dir.File("manifest"), manifest);
    std::string out;
    EXPECT_EQ(0, dsdtest::RunScript("dsd_iir_check.py", {dir.File("manifest")}, dir, out)) << out;
    // One line of output is expected per design, 21 in all; a script that skipped some and still
    // returned 0 would be caught here.
    EXPECT_EQ(size_t(index), size_t(std::count(out.begin(), out.end(), '\n'))) << out;
}

TEST(IIRFilter, MediumLowPassIsUnityAtDCAndHalfPowerAtItsCutoff)
{
    CIIRFilter filter;
    ASSERT_TRUE(filter.Design(IIR_BUTTERWORTH_LOWPASS_4, 352800, 30000, 0.0, 1.0, true));
    EXPECT_EQ(2, filter.GetStageCount());
    const std::vector<double> h = ImpulseResponse(filter, 8192);
    // At 0 Hz this is just the sum of the 8192 samples, so it also shows that the response has
    // died away by then.
    EXPECT_NEAR(1.0, std::abs(ResponseAt(h, 0.0, 352800)), 1e-12);
    // Half power is 10·log10(1/2) = -3.0103 dB.
    EXPECT_NEAR(-3.0103, 20.0 * std::log10(std::abs(ResponseAt(h, 30000, 352800))), 1e-4);
    // Fourth order: about 24 dB per octave above the cutoff.
    const double at60 = 20.0 * std::log10(std::abs(ResponseAt(h, 60000, 352800)));
    const double at120 = 20.0 * std::log10(std::abs(ResponseAt(h, 120000, 352800)));
    // An ideal fourth-order Butterworth is down 10·log10(1 + 2^8), about 24.1 dB, one octave above
    // its cutoff. The limits of 20 dB leave room, as only the slope is checked here and not the
    // exact curve.
    EXPECT_LT(at60, -20.0);
    EXPECT_LT(at120, at60 - 20.0);
}

TEST(IIRFilter, KWeightingAt48kHzGivesThePublishedCoefficients)
{
    CIIRFilter filter;
    // Cutoff, gain and Q do not matter for this type.
    ASSERT_TRUE(filter.Design(IIR_K_WEIGHTING, 48000, 1000, 3.0, 0.3, true));
    EXPECT_FALSE(filter.IsBilinear());
    EXPECT_EQ(2, filter.GetStageCount());
    // Five values per stage: three of the numerator, then two of the denominator, whose leading 1
    // is not stored. The second row is the second stage, with the numerator 1, -2, 1.
    const double published[10] = {
        1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585,
        1.0,              -2.0,              1.0,              -1.99004745483398, 0.99007225036621,
    };
    // Slot 0 stands before the stages. Stage s starts at 1 + 5·s, so the second one begins at
    // c[6].
    const double* c = filter.GetCoefficients();
    EXPECT_EQ(1.0, c[0]);
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(published[i], c[1 + i], 1e-12) << "coefficient " << i;
    // Two stages end at slot 1 + 2·5 - 1 = 10; the slots of the unused stages have to be zero.
    for (int i = 11; i < CIIRFilterBase::CoefficientCount; ++i)
        EXPECT_EQ(0.0, c[i]);
}

TEST(IIRFilter, FixedTypeHoldsItsTableAtAnyRateAndCutoff)
{
    // Four stages of five values. They are compared exactly, without a tolerance, since they do
    // not depend on the rate or the cutoff. The first stage has just one pole: its last
    // denominator value is 0.
    const double table[20] = {
        0.6714714826143421, 0, 0, -0.855219, 0,
        1, -1.818851873988273, 0.828002905238657, -1.737374, 0.758104,
        1, -1.8703147300286238, 0.8823272144197961, -1.804714, 0.8264,
        1, -1.9638172195444934, 0.984217182726433, -1.912458, 0.935593,
    };
    // The pass-through rule does not apply: a cutoff above the rate still
    // gives the four stages.
    for (const Design& d : {Design{14, 48000, 1000, 0, 1}, Design{14, 1000, 9000000, 0, 1}})
    {
        CIIRFilter filter;
        ASSERT_TRUE(filter.Design(d.type, d.rate, d.cutoff, d.gain, d.q, true));
        EXPECT_EQ(4, filter.GetStageCount());
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(table[i], filter.GetCoefficients()[1 + i]) << "coefficient " << i;
    }
}

TEST(IIRFilter, ParametersOutsideTheirBoundsAndUnknownTypesFail)
{
    struct Case
    {
        const char* what;
        Design design;
        bool ok;
    };
    // Both ends of each range belong to it: rate 1000 to 10000000, cutoff 0 to 10000000, gain
    // -1000 to 1000. A failing row breaks one bound and keeps the others, so the failure can be
    // pinned on the named value. NaN compares false with everything, so a test of the form "below
    // the minimum or above the maximum" would let it in. 4000000000 would be negative as a 32-bit
    // signed integer and slip under an upper limit compared that way.
    const Case cases[] = {
        {"lowest rate", {2, 1000, 100, 0, 1}, true},
        {"rate 999", {2, 999, 100, 0, 1}, false},
        {"highest rate", {2, 10000000, 100, 0, 1}, true},
        {"rate above", {2, 10000001, 100, 0, 1}, false},
        {"rate NaN", {2, NAN, 100, 0, 1}, false},
        {"cutoff 0", {10, 48000, 0, 0, 1}, true},
        {"negative cutoff", {2, 48000, -1, 0, 1}, false},
        {"highest cutoff", {2, 10000000, 10000000, 0, 1}, true},
        {"cutoff above", {2, 10000000, 10000001, 0, 1}, false},
        {"gain -1000", {10, 48000, 1000, -1000, 1}, true},
        {"gain 1000", {10, 48000, 1000, 1000, 1}, true},
        {"gain below", {10, 48000, 1000, -1000.5, 1}, false},
        {"gain above", {10, 48000, 1000, 1000.5, 1}, false},
        {"Q 0.01", {2, 48000, 1000, 0, 0.01}, true},
        {"Q 0.005", {2, 48000, 1000, 0, 0.005}, false},
        {"Q 10000", {2, 48000, 1000, 0, 10000}, true},
        {"Q above", {2, 48000, 1000, 0, 10001}, false},
        {"type 16", {16, 48000, 1000, 0, 1}, false},
        {"type 4000000000", {4000000000u, 48000, 1000, 0, 1}, false},
    };
    for (const Case& c : cases)
    {
        CIIRFilter filter;
        const Design& d = c.design;
        EXPECT_EQ(c.ok, filter.Design(d.type, d.rate, d.cutoff, d.gain, d.q, true)) << c.what;
        EXPECT_EQ(c.ok, filter.IsDesigned()) << c.what;
    }
}

TEST(IIRFilter, AFailedDesignLeavesTheOldCoefficientsRunning)
{
    // Both filters get the same design and the same samples, but just one gets the failing call,
    // so any trace that call leaves in the running filter shows as a difference.
    CIIRFilter filter, reference;
    ASSERT_TRUE(filter.Design(2, 352800, 30000, 0, 1, true));
    ASSERT_TRUE(reference.Design(2, 352800, 30000, 0, 1, true));
    const std::vector<double> x = Noise(200, 4);
    for (size_t i = 0; i < 100; ++i)
        ASSERT_EQ(reference.Process(x[i]), filter.Process(x[i]));
    // The rate is below the bound, and the reset is asked for as well. The failure must not carry
    // out the reset either.
    EXPECT_FALSE(filter.Design(2, 999, 30000, 0, 1, true));
    // The flag drops although the type, the rate, the coefficients and the state of the last good
    // design stay in use.
    EXPECT_FALSE(filter.IsDesigned());
    EXPECT_EQ(2, filter.GetType());
    EXPECT_EQ(352800.0, filter.GetSampleRate());
    // Goes on from sample 100 with the state of the first half. Had that been cleared, the outputs
    // would part here.
    for (size_t i = 100; i < x.size(); ++i)
        ASSERT_EQ(reference.Process(x[i]), filter.Process(x[i]));
}

TEST(IIRFilter, RepeatedAndChangedDesignsAndTheState)
{
    const std::vector<double> x = Noise(64, 8);
    CIIRFilter filter;
    ASSERT_TRUE(filter.Design(4, 352800, 24000, 0, 1, true));
    for (double v : x)
        filter.Process(v);
    // Copied out, because GetState gives a pointer and the state has to be compared after later
    // calls.
    const std::vector<double> state(filter.GetState(), filter.GetState() + CIIRFilterBase::StateCount);
    // With a state of zeros the comparisons below would hold even if the filter had been cleared.
    ASSERT_NE(0.0, state[0]);

    // The same parameters: nothing changes, even with the reset asked for.
    ASSERT_TRUE(filter.Design(4, 352800, 24000, 0, 1, true));
    EXPECT_EQ(state, std::vector<double>(filter.GetState(), filter.GetState() + CIIRFilterBase::StateCount));

    // New parameters without the reset: new coefficients over the old state.
    const std::vector<double> oldCoefficients(filter.GetCoefficients(),
                                              filter.GetCoefficients() + CIIRFilterBase::CoefficientCount);
    ASSERT_TRUE(filter.Design(4, 352800, 30000, 0, 1, false));
    EXPECT_NE(oldCoefficients,
              std::vector<double>(filter.GetCoefficients(), filter.GetCoefficients() + CIIRFilterBase::CoefficientCount));
    EXPECT_EQ(state, std::vector<double>(filter.GetState(), filter.GetState() + CIIRFilterBase::StateCount));

    // After Invalidate the same design runs in full and clears the state.
    filter.Invalidate();
    EXPECT_FALSE(filter.IsDesigned());
    // The reset argument is false here, so it is Invalidate that causes the clearing.
    ASSERT_TRUE(filter.Design(4, 352800, 30000, 0, 1, false));
    for (int i = 0; i < CIIRFilterBase::StateCount; ++i)
        EXPECT_EQ(0.0, filter.GetState()[i]);

    // ResetState keeps the design: the output then equals a fresh filter's.
    for (double v : x)
        filter.Process(v);
    filter.ResetState();
    CIIRFilter fresh;
    ASSERT_TRUE(fresh.Design(4, 352800, 30000, 0, 1, true));
    for (double v : x)
        ASSERT_EQ(fresh.Process(v), filter.Process(v));
}

// Nyquist at 352800 Hz is 176400. A cutoff of 180000 lies above it and gives a valid design
// without stages, which hands each sample on bit for bit; 174600 lies 1800 Hz below it and still
// gives two stages.
TEST(IIRFilter, CutoffsNearNyquistPassTheSignalThrough)
{
    const std::vector<double> x = Noise(100, 2);
    for (uint32_t type : {0u, 2u, 4u, 7u, 10u, 15u})
    {
        CIIRFilter filter;
        ASSERT_TRUE(filter.Design(type, 352800, 180000, 0, 1, true)) << type;
        EXPECT_EQ(0, filter.GetStageCount());
        for (double v : x)
            ASSERT_EQ(v, filter.Process(v)) << type;
    }
    // Just below the line the filter still filters.
    CIIRFilter below;
    ASSERT_TRUE(below.Design(2, 352800, 174600, 0, 1, true));
    EXPECT_EQ(2, below.GetStageCount());
}

TEST(IIRFilter, SilenceAfterASignalDecaysToExactZeros)
{
    // The cutoffs of 100 Hz at 48000 put poles close to the unit circle, so those filters take
    // long to decay.
    const Design designs[] = {
        {4, 352800, 24000, 0, 1}, {2, 352800, 50000, 0, 1}, {9, 48000, 100, 0, 1}, {0, 48000, 100, 0, 1},
        {10, 48000, 1000, 6, 2},  {14, 48000, 1000, 0, 1},  {15, 48000, 0, 0, 1},
    };
    const std::vector<double> x = Noise(1000, 6);
    for (const Design& d : designs)
    {
        CIIRFilter filter;
        ASSERT_TRUE(filter.Design(d.type, d.rate, d.cutoff, d.gain, d.q, true));
        for (double v : x)
            filter.Process(v);
        // Looks at the whole state and not at the output, which can be zero for a sample while the
        // state still holds something.
        const auto silent = [&filter]() {
            for (int i = 0; i < CIIRFilterBase::StateCount; ++i)
            {
                if (filter.GetState()[i] != 0.0)
                    return false;
            }
            return true;
        };
        int n = 0;
        // The limit makes a filter that never reaches zero fail instead of looping forever.
        // Without a flush, rounding can keep a recursive filter circling among tiny values.
        for (; n < 2000000 && !silent(); ++n)
        {
            const double y = filter.Process(0.0);
            // Subnormal numbers are slow to compute with on many processors, so none may come out
            // on the way down.
            ASSERT_NE(FP_SUBNORMAL, std::fpclassify(y)) << "type " << d.type << " sample " << n;
        }
        ASSERT_TRUE(silent()) << "type " << d.type;
        // From a state of zeros, silence in has to stay silence out.
        for (int k = 0; k < 16; ++k)
            ASSERT_EQ(0.0, filter.Process(0.0)) << "type " << d.type;
    }
}

TEST(IIRFilter, DumpedCoefficientsReadBack)
{
    CIIRFilter filter;
    ASSERT_TRUE(filter.Design(4, 352800, 24000, 0, 1, true));
    const KvString dump = filter.DumpCoefficients();
    KvUTF8Text utf8(dump);
    const std::string text = utf8.GetText();
    // The dump is a C++ declaration as text, with the array size spelled as an expression, so the
    // head is compared literally before the numbers are read.
    const std::string head = "const double aryCoefficients[(5 * IIR_FILTER_MAX_STAGES) + 1] = { ";
    ASSERT_EQ(head, text.substr(0, head.size()));
    ASSERT_EQ(" };", text.substr(text.size() - 3));
    const char* p = text.c_str() + head.size();
    for (int i = 0; i < CIIRFilterBase::CoefficientCount; ++i)
    {
        char* end = nullptr;
        const double value = std::strtod(p, &end);
        // strtod leaves end at p when it finds no number.
        ASSERT_NE(p, end) << i;
        const char* dot = std::strchr(p, '.');
        ASSERT_TRUE(dot && dot < end);
        // The digits after the point: in "0.5000000000000000" the point is at 1 and the end at 18,
        // so 18 - 1 - 1 = 16.
        EXPECT_EQ(16, end - dot - 1) << "decimals of coefficient " << i;
        // Rounding to 16 decimals costs at most half of 1e-16; the second term allows for the
        // precision of larger values.
        EXPECT_NEAR(filter.GetCoefficients()[i], value, 1e-16 + 1e-16 * std::fabs(value)) << i;
        p = end;
        // The separator is two characters, but the closing " };" after the last number is three;
        // the comparison adds 1 to the length there.
        ASSERT_STREQ(i + 1 < CIIRFilterBase::CoefficientCount ? ", " : " };", std::string(p, 2 + (i + 1 == CIIRFilterBase::CoefficientCount)).c_str());
        p += 2;
    }
}

TEST(IIRFilter, ArcSinhAndBandwidthHelpers)
{
    // The textbook log(x + sqrt(x² + 1)) cancels for large negative x: at -1e6 two numbers near a
    // million leave about 5e-7, with most digits lost. This tolerance would not let that pass.
    for (double x : {-1e6, -3.5, -1.0, -1e-9, 0.0, 1e-9, 0.5, 2.0, 1e6})
        EXPECT_NEAR(std::asinh(x), IIRArcSinh(x), 1e-15 * (1.0 + std::fabs(std::asinh(x)))) << x;
    // Q = sqrt(2) is one octave; Q = 1/sqrt(2) about 1.9 octaves.
    EXPECT_NEAR(1.0, IIRBandwidthFromQ(std::sqrt(2.0)), 1e-12);
    // The bandwidth in octaves is 2/ln 2 · asinh(1/(2Q)). For Q = sqrt(2), asinh(0.35355) is ln 2
    // / 2, hence 1; for 1/sqrt(2), asinh(0.70711) = 0.65848 gives 1.89997.
    EXPECT_NEAR(1.8999686269529333, IIRBandwidthFromQ(1.0 / std::sqrt(2.0)), 1e-12);
}

namespace {

// Runs and pairs give what one sample at a time gives, to the bit: every
// type, stage counts of both forms, pairs of different designs, strides,
// runs split at any point, the state left behind, and tiny values flushed.
TEST(IIRFilter, RunsAndPairsEqualSampleBySample)
{
    // Hides the Design at the top of the file; it has no rate, as the filters here run at 352800.
    // The last row's cutoff of 300000 lies above Nyquist, so the pass-through is compared too.
    struct Design
    {
        uint32_t type;
        double cutoff;
        double gain;
        double q;
    } designs[] = {
        {IIR_BUTTERWORTH_LOWPASS_8, 24000, 0, 1},  {IIR_BUTTERWORTH_LOWPASS_4, 30000, 0, 1},
        {IIR_BUTTERWORTH_LOWPASS_2, 50000, 0, 0.7}, {IIR_BUTTERWORTH_HIGHPASS_6, 100, 0, 1},
        {IIR_LOWPASS_1ST_ORDER, 20000, 0, 1},      {IIR_PEAKING_EQ, 3000, 6, 2},
        {IIR_FIXED_FOUR_STAGE, 0, 0, 1},           {IIR_BUTTERWORTH_LOWPASS_4, 300000, 0, 1},
    };
    const size_t kFrames = 3000;
    for (const Design& left : designs)
    {
        // Each design is paired with the first two and with itself, which gives pairs of equal and
        // of unequal stage counts.
        for (const Design& right : {designs[0], designs[1], left})
        {
            SCOPED_TRACE(std::to_string(left.type) + " beside " + std::to_string(right.type));
            // a and b go through ProcessPair; refA and refB take the same samples one by one
            // through Process.
            CIIRFilter a, b, refA, refB;
            for (CIIRFilter* f : {&a, &refA})
                ASSERT_TRUE(f->Design(left.type, 352800, left.cutoff, left.gain, left.q, true));
            for (CIIRFilter* f : {&b, &refB})
                ASSERT_TRUE(f->Design(right.type, 352800, right.cutoff, right.gain, right.q, true));
            // Three channels interleaved: the pair on 0 and 1, channel 2 by
            // itself. Values below the flush come first, in one lane of the
            // pair or both, and silence at the end.
            std::vector<double> x = Noise(3 * kFrames, 21);
            // i / 3 is the frame and i % 3 the channel. Over the first 40 frames channel 0 is tiny
            // throughout, while channels 1 and 2 are tiny in even frames only, so the two lanes of
            // the pair differ in every odd frame.
            for (size_t i = 0; i < 3 * 40; ++i)
                x[i] *= (i / 3) % 2 == 0 || i % 3 == 0 ? 1e-200 : 1.0;
            for (size_t i = 3 * (kFrames - 500); i < x.size(); ++i)
                x[i] = 0.0;
            std::vector<double> expected = x;
            for (size_t k = 0; k < kFrames; ++k)
            {
                expected[3 * k] = refA.Process(expected[3 * k]);
                expected[3 * k + 1] = refB.Process(expected[3 * k + 1]);
            }
            CIIRFilter single;
            ASSERT_TRUE(single.Design(left.type, 352800, left.cutoff, left.gain, left.q, true));
            CIIRFilter refSingle;
            ASSERT_TRUE(refSingle.Design(left.type, 352800, left.cutoff, left.gain, left.q, true));
            for (size_t k = 0; k < kFrames; ++k)
                expected[3 * k + 2] = refSingle.Process(expected[3 * k + 2]);
            size_t at = 0;
            // Lengths in frames: 1 + 7 + 992 + 2000 = 3000. The splits after frames 1 and 8 fall
            // among the tiny values, and the silence from frame 2500 on lies inside the last run.
            for (size_t run : {size_t(1), size_t(7), size_t(992), kFrames - 1000})
            {
                // Works in place with a stride of 3, starting at channel 0 of frame `at`. Channel
                // 2 must come through untouched, since the single run reads it next.
                CIIRFilter::ProcessPair(a, b, x.data() + 3 * at, run, 3);
                single.ProcessRun(x.data() + 3 * at + 2, run, 3);
                at += run;
            }
            ASSERT_EQ(kFrames, at);
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_EQ(expected[i], x[i]) << "sample " << i;
            const auto state = [](const CIIRFilter& f) {
                return std::vector<double>(f.GetState(), f.GetState() + CIIRFilterBase::StateCount);
            };
            // The outputs alone would miss a difference that has not reached them yet; the state
            // shows it at once.
            EXPECT_EQ(state(refA), state(a));
            EXPECT_EQ(state(refB), state(b));
            EXPECT_EQ(state(refSingle), state(single));
        }
    }
}

} // namespace
