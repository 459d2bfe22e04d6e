// The DSD-to-PCM decimator: its tables, exact results on constant streams,
// bit order, strides, runs split over calls, copies, and the response and
// stop band that the tables realise.
#include "DSDTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using dsdtest::Decimate;
using dsdtest::RandomBytes;

namespace {

// Compares the whole history, including bytes the filter no longer reads, so equal contexts agree
// in stored state and not just in their next output.
bool SameContext(const dsd2pcm_ctx_s* a, const dsd2pcm_ctx_s* b)
{
    return a->pos == b->pos && std::memcmp(a->fifo, b->fifo, sizeof(a->fifo)) == 0;
}

} // namespace

TEST(Dsd2PcmTables, HalfTapsAndTablesAsBuilt)
{
    // Compensated summation: the plain sequential sum ends in ...642.
    double sum = 0.0, carry = 0.0;
    // The carry holds the low-order part lost when y was added to the larger sum, and the next
    // step takes it off again. The result is half the DC gain: 2 x 0.4999984788735645 =
    // 0.999996957747129, the value the constant streams must reach.
    for (double h : dsd2pcm_half_taps)
    {
        const double y = h - carry;
        const double t = sum + y;
        carry = (t - sum) - y;
        sum = t;
    }
    EXPECT_NEAR(0.4999984788735645, sum, 1e-15);

    // Creating a context first means the checks below also hold where the tables are filled on
    // creation.
    dsd2pcm_ctx_delete(dsd2pcm_ctx_new());
    for (int t = 0; t < 256; ++t)
    {
        // Reversing twice must give the byte back. An identity table would pass that too, so the
        // next line also requires bit 0 to land in bit 7.
        EXPECT_EQ(t, bit_reverse_table[bit_reverse_table[t]]);
        EXPECT_EQ((t & 1) != 0, (bit_reverse_table[t] & 0x80) != 0) << t;
    }
    EXPECT_EQ(0x96, bit_reverse_table[0x69]);
    EXPECT_EQ(0x01, bit_reverse_table[0x80]);
    // Table 5 holds the centre taps, table 0 the outermost, signed by bit 7 first.
    EXPECT_NEAR(2 * dsd2pcm_half_taps[0], dsd2pcm_tables[5][0x80] - dsd2pcm_tables[5][0x00], 1e-16);
    // A set bit adds its tap and a clear bit subtracts it, so flipping one bit moves the entry by
    // twice the tap. Six tables of eight bits cover the 48 half taps, which puts tap 47 at bit 0
    // of table 0.
    EXPECT_NEAR(2 * dsd2pcm_half_taps[47], dsd2pcm_tables[0][0x01] - dsd2pcm_tables[0][0x00], 1e-16);
}

TEST(Dsd2Pcm, IdlePatternIsExactSilenceFromTheFirstOutput)
{
    // 0x69 reversed is 0x96, its complement. The mirrored half of the filter therefore contributes
    // the exact negative of the direct half, and the sum is 0.0 without rounding. For the first
    // output this also needs a starting history that cancels.
    const std::vector<uint8_t> idle(64, 0x69);
    for (double y : Decimate(idle))
        ASSERT_EQ(0.0, y);

    // The same after a restart in the middle of other data (a seek).
    dsd2pcm_ctx_s* ctx = dsd2pcm_ctx_new();
    const std::vector<uint8_t> noise = RandomBytes(37, 5);
    // Sized for the 64 idle bytes that follow; the noise run fills just the first 37 outputs.
    std::vector<double> out(64);
    dsd2pcm_ctx_decimate(ctx, noise.size(), noise.data(), 1, 0, out.data(), 1);
    dsd2pcm_ctx_restart(ctx);
    dsd2pcm_ctx_s* fresh = dsd2pcm_ctx_new();
    // A restart must leave the state of a new context, with no trace of the noise.
    EXPECT_TRUE(SameContext(ctx, fresh));
    dsd2pcm_ctx_decimate(ctx, idle.size(), idle.data(), 1, 0, out.data(), 1);
    for (double y : out)
        ASSERT_EQ(0.0, y);
    dsd2pcm_ctx_delete(ctx);
    dsd2pcm_ctx_delete(fresh);
}

TEST(Dsd2Pcm, ConstantStreamsReachTheDCGainExactly)
{
    struct Case
    {
        const char* what;
        uint8_t byte;
        double expected;
    };
    // 0xFF and 0x00 read the same in either bit order, and 0x69 and 0x96 turn into each other, so
    // one expected value serves both settings of lsbFirst.
    const Case cases[] = {
        {"all ones", 0xFF, 0.999996957747129},
        {"all zeros", 0x00, -0.999996957747129},
        {"idle", 0x69, 0.0},
        {"reversed idle", 0x96, 0.0},
    };
    for (const Case& c : cases)
    {
        for (int lsbFirst = 0; lsbFirst < 2; ++lsbFirst)
        {
            // The 96 taps span 12 bytes, so output 11 is the first made from these bytes alone,
            // and outputs 11 to 39 are checked.
            const std::vector<double> y = Decimate(std::vector<uint8_t>(40, c.byte), lsbFirst != 0);
            // The eleven bytes before the window is full blend with the priming.
            for (size_t n = 11; n < y.size(); ++n)
                ASSERT_EQ(c.expected, y[n]) << c.what << " output " << n << " lsbFirst " << lsbFirst;
        }
    }
}

TEST(Dsd2Pcm, LsbFirstEqualsReversedBytes)
{
    const std::vector<uint8_t> bytes = RandomBytes(500, 11);
    std::vector<uint8_t> reversed(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        reversed[i] = dsdtest::ReverseBits(bytes[i]);
    EXPECT_EQ(Decimate(bytes, true), Decimate(reversed, false));
    // Guards the line above: if lsbFirst were ignored and the data symmetric, equality would prove
    // nothing.
    EXPECT_NE(Decimate(bytes, true), Decimate(bytes, false));
}

TEST(Dsd2Pcm, RunsSplitOverCallsEqualOneCall)
{
    const std::vector<uint8_t> bytes = RandomBytes(1000, 3);
    const std::vector<double> whole = Decimate(bytes);
    // Splits shorter and longer than the 16-byte history, and empty calls.
    const std::vector<size_t> pieces[] = {{1, 999}, {7, 0, 9, 15, 16, 17, 936}, {500, 0, 500}, {3, 3, 3, 991}};
    for (const std::vector<size_t>& split : pieces)
    {
        dsd2pcm_ctx_s* ctx = dsd2pcm_ctx_new();
        // The fill of -9.0 makes an output that was not written show up in the comparison.
        std::vector<double> out(bytes.size(), -9.0);
        size_t at = 0;
        for (size_t count : split)
        {
            // One input byte gives one output, so the same offset advances both pointers.
            dsd2pcm_ctx_decimate(ctx, count, bytes.data() + at, 1, 0, out.data() + at, 1);
            at += count;
        }
        // Each split has to add up to the 1000 bytes, or the comparison would cover a partial run.
        ASSERT_EQ(bytes.size(), at);
        EXPECT_EQ(whole, out) << "split of " << split.size() << " pieces";
        dsd2pcm_ctx_delete(ctx);
    }
}

TEST(Dsd2Pcm, CountZeroChangesNothing)
{
    dsd2pcm_ctx_s* ctx = dsd2pcm_ctx_new();
    // 21 bytes are more than the 16-byte history holds, so the state compared has already wrapped
    // around.
    const std::vector<uint8_t> bytes = RandomBytes(21, 9);
    std::vector<double> out(bytes.size());
    dsd2pcm_ctx_decimate(ctx, bytes.size(), bytes.data(), 1, 0, out.data(), 1);
    const dsd2pcm_ctx_s before = *ctx;
    double untouched = 42.0;
    // The bit order differs from the call before, so with a count of zero this argument must not
    // touch the history either.
    dsd2pcm_ctx_decimate(ctx, 0, bytes.data(), 1, 1, &untouched, 1);
    EXPECT_TRUE(SameContext(&before, ctx));
    EXPECT_EQ(42.0, untouched);
    dsd2pcm_ctx_delete(ctx);
}

TEST(Dsd2Pcm, CopyContinuesIdentically)
{
    const std::vector<uint8_t> bytes = RandomBytes(300, 17);
    dsd2pcm_ctx_s* ctx = dsd2pcm_ctx_new();
    std::vector<double> head(123);
    dsd2pcm_ctx_decimate(ctx, head.size(), bytes.data(), 1, 0, head.data(), 1);
    dsd2pcm_ctx_s* copy = dsd2pcm_ctx_copy(ctx);
    ASSERT_NE(nullptr, copy);
    EXPECT_TRUE(SameContext(ctx, copy));

    const size_t rest = bytes.size() - head.size();
    std::vector<double> a(rest), b(rest);
    // The original runs on first. If the copy shared its history, it would start from the advanced
    // state and b would differ from a.
    dsd2pcm_ctx_decimate(ctx, rest, bytes.data() + head.size(), 1, 0, a.data(), 1);
    dsd2pcm_ctx_decimate(copy, rest, bytes.data() + head.size(), 1, 0, b.data(), 1);
    EXPECT_EQ(a, b);
    // Both could be wrong alike, so the 177 remaining outputs are also held against the tail of a
    // single run.
    const std::vector<double> whole = Decimate(bytes);
    EXPECT_EQ(std::vector<double>(whole.begin() + long(head.size()), whole.end()), a);
    dsd2pcm_ctx_delete(ctx);
    dsd2pcm_ctx_delete(copy);
}

TEST(Dsd2Pcm, StridesWalkInterleavedAndBackwardRuns)
{
    const std::vector<uint8_t> left = RandomBytes(200, 1);
    const std::vector<uint8_t> right = RandomBytes(200, 2);
    std::vector<uint8_t> interleaved;
    for (size_t i = 0; i < left.size(); ++i)
    {
        interleaved.push_back(left[i]);
        interleaved.push_back(right[i]);
    }
    std::vector<double> out(2 * left.size(), -9.0);
    for (int c = 0; c < 2; ++c)
    {
        // Each channel needs its own context, since the history carries from byte to byte; offset
        // c and stride 2 pick that channel's bytes and output slots.
        dsd2pcm_ctx_s* ctx = dsd2pcm_ctx_new();
        dsd2pcm_ctx_decimate(ctx, left.size(), interleaved.data() + c, 2, 0, out.data() + c, 2);
        dsd2pcm_ctx_delete(ctx);
    }
    const std::vector<double> l = Decimate(left), r = Decimate(right);
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ(l[i], out[2 * i]) << i;
        ASSERT_EQ(r[i], out[2 * i + 1]) << i;
    }

    // Negative strides: read the run from its end, write the outputs from the end.
    std::vector<uint8_t> backwards(left.rbegin(), left.rend());
    // The source is stored reversed and read from its last element with stride -1, so the
    // decimator sees the bytes in their original order. The outputs land back to front and are
    // turned round before the comparison.
    std::vector<double> reversedOut(left.size(), -9.0);
    dsd2pcm_ctx_s* ctx = dsd2pcm_ctx_new();
    dsd2pcm_ctx_decimate(ctx, left.size(), backwards.data() + backwards.size() - 1, -1, 0,
                         reversedOut.data() + reversedOut.size() - 1, -1);
    dsd2pcm_ctx_delete(ctx);
    EXPECT_EQ(l, std::vector<double>(reversedOut.rbegin(), reversedOut.rend()));
}

TEST(Dsd2Pcm, TablesRealiseTheNinetySixTaps)
{
    const std::vector<double> measured = dsdtest::MeasuredImpulseResponse();
    const std::vector<double> taps = dsdtest::TapResponse();
    // The tolerance leaves room for rounding, as a table entry is a sum of eight signed taps.
    for (int j = 0; j < 96; ++j)
        EXPECT_NEAR(taps[j], measured[j], 1e-16) << "tap " << j;
}

TEST(Dsd2Pcm, BalancedPatternsAboveThePassBandVanish)
{
    // Every pattern of 2, 4, 6 or 8 bits with as many ones as zeros, repeated:
    // its spectral lines lie at 352.8 kHz and above, in the stop band.
    double worst = 0.0;
    int patterns = 0;
    for (int period : {2, 4, 6, 8})
    {
        for (int pattern = 0; pattern < (1 << period); ++pattern)
        {
            if (__builtin_popcount(unsigned(pattern)) * 2 != period)
                continue;
            ++patterns;
            // 768 bits make 96 bytes and so 96 outputs. The check starts at output 12, when the
            // window holds pattern bytes alone.
            std::vector<int> bits(8 * 96);
            // The pattern repeats over the bits, not the bytes: one of period 6 lines up with a
            // byte boundary again after 24 bits.
            for (size_t t = 0; t < bits.size(); ++t)
                bits[t] = (pattern >> (t % size_t(period))) & 1;
            const std::vector<double> y = Decimate(dsdtest::PackBits(bits));
            for (size_t n = 12; n < y.size(); ++n)
            {
                ASSERT_LT(std::fabs(y[n]), 1e-6) << "period " << period << " pattern " << pattern << " output " << n;
                worst = std::max(worst, std::fabs(y[n]));
            }
        }
    }
    // The ways to choose half the bits: 2 of period 2, 6 of period 4, 20 of period 6 and 70 of
    // period 8. A filter that skipped patterns by mistake would fail here.
    EXPECT_EQ(2 + 6 + 20 + 70, patterns);
    char text[32];
    std::snprintf(text, sizeof(text), "%.3g", worst);
    // The largest residue goes into the test report for information; the limit itself is asserted
    // in the loop.
    RecordProperty("worst", text);
}

TEST(Dsd2Pcm, StopBandMeasuredWithNumpy)
{
    kvtest::TempDir dir("kvdsd-stop");
    ASSERT_FALSE(dir.Path().empty());
    // The script gets the response measured from the decimator, so its figures describe the
    // running tables. The taps are spaced at the DSD bit rate, hence 2822400 and not the output
    // rate.
    dsdtest::WriteDoubles(dir.File("taps.f64"), dsdtest::MeasuredImpulseResponse());
    std::string out;
    ASSERT_EQ(0, dsdtest::RunScript("dsd_stopband.py", {dir.File("taps.f64"), "2822400"}, dir, out)) << out;
    double dcGain = 0, stopDB = 0, worstAt = 0, at50DB = 0;
    // Fewer than four values read means the script's output has another form, and the checks below
    // would compare zeros.
    ASSERT_EQ(4, std::sscanf(out.c_str(), "dc %lf stop %lf at %lf pass50 %lf", &dcGain, &stopDB, &worstAt, &at50DB))
        << out;
    EXPECT_NEAR(0.999996957747129, dcGain, 1e-14);
    // From 302.8 kHz (what folds into 0-50 kHz of the 352.8 kHz output) to
    // the DSD Nyquist frequency; the taps reach about 151 dB near 348.7 kHz.
    EXPECT_GE(stopDB, 120.0) << out;
    EXPECT_NEAR(-0.043, at50DB, 0.01) << out;
}

namespace {

// The decimator as a 16-byte ring in which each byte is reversed six steps
// after it arrived, so that the mirrored half of the filter reads it from the
// same tables: the form the decimator's window of bytes must agree with, to
// the bit and in the state it leaves.
void RingDecimate(dsd2pcm_ctx_s* ctx, size_t count, const unsigned char* src, ptrdiff_t srcStride, int lsbFirst,
                  double* dst, ptrdiff_t dstStride)
{
    unsigned char* fifo = ctx->fifo;
    // Positions wrap modulo 16. The unsigned arithmetic makes this work below zero: for p = 2, (p
    // - 6) & 15 is 12.
    uint32_t p = ctx->pos & 15;
    for (size_t n = 0; n < count; ++n)
    {
        // The index is made signed before the multiplication so that a negative stride walks
        // backwards.
        unsigned char b = src[ptrdiff_t(n) * srcStride];
        if (lsbFirst)
            b = dsdtest::ReverseBits(b);
        fifo[p] = b;
        // Each byte is reversed once, when it is six steps old. The newest six then stand as they
        // arrived and the six before them reversed. This must come before the sum, which reads
        // this byte for i = 5.
        fifo[(p - 6) & 15] = dsdtest::ReverseBits(fifo[(p - 6) & 15]);
        double acc = 0.0;
        // Each table serves two bytes at equal distance from the centre: i = 0 pairs the newest
        // byte with the one 11 steps back, i = 5 the two middle ones. The order of additions
        // matters, because results are compared to the bit.
        for (int i = 0; i < 6; ++i)
            acc += dsd2pcm_tables[i][fifo[(p - i) & 15]] + dsd2pcm_tables[i][fifo[(p - 11 + i) & 15]];
        dst[ptrdiff_t(n) * dstStride] = acc;
        p = (p + 1) & 15;
    }
    ctx->pos = p;
}

TEST(Dsd2Pcm, TheWindowOfBytesAgreesWithTheRingToTheBit)
{
    const std::vector<uint8_t> bytes = RandomBytes(5000, 29);
    for (int lsbFirst : {0, 1})
    {
        for (ptrdiff_t stride : {ptrdiff_t(1), ptrdiff_t(3)})
        {
            SCOPED_TRACE(std::to_string(lsbFirst) + " " + std::to_string(stride));
            // With stride 3 there are 1666 bytes to read, the last at index 4995.
            const size_t count = bytes.size() / size_t(stride);
            dsd2pcm_ctx_s* ours = dsd2pcm_ctx_new();
            dsd2pcm_ctx_s* ring = dsd2pcm_ctx_new();
            std::vector<double> a(count), b(count);
            size_t at = 0;
            // Runs shorter and longer than the ring and the window's gather.
            for (size_t run : {size_t(1), size_t(5), size_t(16), size_t(17), size_t(511), size_t(513), size_t(0),
                               count - 1063})
            {
                // The fixed runs add up to 1063 and the last takes the rest: 3937 bytes with
                // stride 1, 603 with stride 3. The input offset is scaled by the stride, the
                // output offset is not.
                dsd2pcm_ctx_decimate(ours, run, bytes.data() + ptrdiff_t(at) * stride, stride, lsbFirst,
                                     a.data() + at, 1);
                RingDecimate(ring, run, bytes.data() + ptrdiff_t(at) * stride, stride, lsbFirst, b.data() + at, 1);
                at += run;
                // Checked after every run, since the stored history must match in its reversed
                // bytes too, wherever a call ends.
                ASSERT_TRUE(SameContext(ours, ring)) << "after " << at << " bytes";
            }
            ASSERT_EQ(count, at);
            EXPECT_EQ(b, a);
            dsd2pcm_ctx_delete(ours);
            dsd2pcm_ctx_delete(ring);
        }
    }
}

} // namespace
