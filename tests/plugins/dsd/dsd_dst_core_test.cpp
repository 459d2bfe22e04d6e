// The DST frame decoder: its refusals at set-up, a hand-built frame for every
// error code (each leaving exactly one frame of 0x55), the two lines it may
// write to the standard error stream, plain frames, and coded frames built
// from chosen bits through a model of the prediction that sums the filter
// directly instead of through lookup tables.
#include "plugins/dsd/DstDecoder.h"
#include "tools/dsd-gen/lib/CDstArithmeticEncoder.h"
#include "tools/dsd-gen/lib/CDstDffWriter.h"
#include "tools/dsd-gen/lib/CDstEncoder.h"
#include "tools/dsd-gen/lib/DstTestFrames.h"

#include "DstTestSupport.h"

#include <random>

namespace {

using dsttest::AllAre;
using dsttest::Decode;
using dsttest::StateHolder;

const int kRate64 = 64;
const int kRate128 = 128;

// One channel's part in a single-segment frame of the model.
struct ModelChannel
{
    std::vector<int> coefficients;
    std::vector<int> entries;
    bool half = false;
};

struct ModelFrame
{
    std::vector<uint8_t> frame;
    std::vector<uint8_t> expected;
};

// What a channel's bit is to be: 0 or 1 as it stands, or the bit the
// prediction gives, or its opposite.
const int kFollow = -1;
const int kAgainst = -2;

// A frame whose channels decode to the wanted bits (first in time first),
// every channel with its own filter and table over one segment. The
// prediction is the direct sum of the coefficients times the +-1 values of
// the bits before (the frame starts on the history 0xAA gives: the latest
// bit 0, then alternating), cut to 16 bits; a bit that follows the sign of
// the prediction (1 for >= 0) has the residual 1.
ModelFrame Model(const std::vector<ModelChannel>& channels, const std::vector<std::vector<int>>& wanted, int rate)
{
    const int count = int(channels.size());
    const int n = rate * 588;
    CDstFramePlan plan;
    plan.filterSegmentation.lengths.assign(1, {});
    plan.filterMapping.sameForAllChannels = count == 1;
    for (int c = 0; c < count; ++c)
    {
        plan.filterMapping.tables.push_back({uint32_t(c)});
        plan.halfProbability.push_back(channels[size_t(c)].half);
        CDstFilterPlan f;
        f.coefficients = channels[size_t(c)].coefficients;
        plan.filters.push_back(f);
        CDstTablePlan t;
        t.entries = channels[size_t(c)].entries;
        plan.tables.push_back(t);
    }

    std::vector<std::vector<int>> past(static_cast<size_t>(count));
    for (std::vector<int>& p : past)
    {
        // p[m] is the value m + 1 steps back.
        for (int m = 0; m < 128; ++m)
            p.push_back(m % 2 == 0 ? -1 : 1);
    }
    CDstArithmeticEncoder coder;
    coder.Encode(0, CDstEncoder::FirstSymbolProbability(channels[0].coefficients[0]));
    ModelFrame out;
    out.expected.assign(size_t(count) * size_t(n / 8), 0);
    for (int i = 0; i < n; ++i)
    {
        for (int c = 0; c < count; ++c)
        {
            const ModelChannel& m = channels[size_t(c)];
            int sum = 0;
            for (size_t k = 0; k < m.coefficients.size(); ++k)
                sum += m.coefficients[k] * past[size_t(c)][k];
            const int16_t prediction = int16_t(uint16_t(sum & 0xffff));
            const int want = wanted[size_t(c)][size_t(i)];
            const int follow = prediction < 0 ? 0 : 1;
            const int bit = want == kFollow ? follow : want == kAgainst ? 1 - follow : want;
            const int residual = bit ^ (prediction < 0 ? 1 : 0);
            const int magnitude = prediction < 0 ? -int(prediction) : int(prediction);
            uint32_t p = 128;
            if (!(m.half && i < int(m.coefficients.size())))
                p = uint32_t(m.entries[std::min(size_t(magnitude >> 3), m.entries.size() - 1)]);
            coder.Encode(residual, p);
            past[size_t(c)].insert(past[size_t(c)].begin(), bit ? 1 : -1);
            past[size_t(c)].pop_back();
            if (bit)
                out.expected[size_t(i / 8) * size_t(count) + size_t(c)] |= uint8_t(0x80 >> (i % 8));
        }
    }
    out.frame = DstCodedFrame(plan, count, n / 8, coder.Finish());
    return out;
}

// Bits that mostly follow the prediction, against it one time in ten, so
// that the frame stays shorter than a plain one.
std::vector<int> MostlyFollowing(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<int> wanted(static_cast<size_t>(count));
    for (int& w : wanted)
        w = random() % 10 == 0 ? kAgainst : kFollow;
    return wanted;
}

std::vector<int> Ramp(int first, int step, int length)
{
    std::vector<int> v;
    for (int i = 0; i < length; ++i)
        v.push_back(std::max(1, std::min(128, first + step * i)));
    return v;
}

} // namespace

TEST(DstCore, InitRefusesChannelsAndRatesTheMapsCannotHold)
{
    struct Case
    {
        int channels, rate, result;
    };
    const Case cases[] = {{0, 64, 1}, {7, 64, 1},  {-1, 64, 1}, {2, 0, 1},   {2, 1, 1},   {2, 63, 1},
                          {2, 258, 1}, {2, 257, 1}, {2, -64, 1}, {1, 2, 0},   {6, 256, 0}, {2, 64, 0},
                          {5, 128, 0}};
    for (const Case& c : cases)
    {
        StateHolder state(c.channels, c.rate);
        EXPECT_EQ(c.result, state.InitResult()) << c.channels << " channels, " << c.rate << "x";
        if (c.result == 0)
        {
            EXPECT_EQ(c.rate * 588, state->bitsPerChannel);
            EXPECT_EQ(c.rate * 588 / 8 * c.channels, state->frameBytes);
            EXPECT_EQ(2 * c.channels, state->maxTables);
            // Tables sit on 16-byte boundaries, row by row.
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(state->filterLookup[0]) % 16);
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(state->filterOfBit[c.channels - 1]) % 16);
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(state->codeBits) % 16);
        }
        else
        {
            // Refused: nothing held, and decoding a frame into it fails.
            EXPECT_EQ(nullptr, state->frameCopy);
            uint8_t out[4] = {0, 0, 0, 0};
            const uint8_t frame[2] = {0, 0};
            EXPECT_NE(0, DstDecodeFrame(state.Get(), frame, out, 0, 2));
        }
    }
    EXPECT_EQ(64 * 588 / 8, 4704);
}

TEST(DstCore, ErrorTexts)
{
    // Each named code against its message, so a code and a text that drift
    // apart show; the messages are the ones users see and must stay as they are.
    const struct
    {
        int code;
        const char* text;
    } cases[] = {
        {DstErrorNegativeBits, "A negative number of bits allocated"},
        {DstErrorTooManySegments, "Too many segments for this channel"},
        {DstErrorSegmentResolution, "Invalid segment resolution"},
        {DstErrorSegmentLength, "Invalid segment length"},
        {DstErrorTooManyTables, "Too many tables for this frame"},
        {DstErrorTableNumber, "Invalid table number for segment"},
        {DstErrorMappingNotShared, "Mapping can't be the same for all channels"},
        {DstErrorSegmentCountsDiffer, "Not same number of segments for filters and Ptables"},
        {DstErrorCoefficientMethod, "Invalid coefficient coding method"},
        {DstErrorCoefficientRange, "Filter coefficient out of range"},
        {DstErrorTableMethod, "Invalid Ptable coding method"},
        {DstErrorTableEntryRange, "Ptable entry out of range"},
        {DstErrorStuffing, "Illegal stuffing pattern"},
        {DstErrorArithmeticCode, "Illegal arithmetic code"},
        {DstErrorArithmeticDecoding, "Arithmetic decoding error"},
    };
    EXPECT_STREQ("", DstErrorText(0));
    for (const auto& c : cases)
        EXPECT_STREQ(c.text, DstErrorText(c.code)) << c.code;
    EXPECT_STREQ("Unknown", DstErrorText(DstErrorArithmeticDecoding + 1));
    EXPECT_STREQ("Unknown", DstErrorText(1000));
    EXPECT_STREQ("Unknown", DstErrorText(-1));
}

TEST(DstCore, EveryErrorCodeLeavesOneFrameOfIdleBytesAndTheNextFrameDecodes)
{
    for (int channels : {1, 2, 6})
    {
        for (int rate : {kRate64, kRate128})
        {
            StateHolder state(channels, rate);
            ASSERT_EQ(0, state.InitResult());
            // Every residual 1: each bit follows the sign of the prediction.
            const ModelFrame valid =
                Model(std::vector<ModelChannel>(size_t(channels), ModelChannel{{64, -32}, {1, 1}}),
                      std::vector<std::vector<int>>(size_t(channels), std::vector<int>(size_t(rate * 588), kFollow)),
                      rate);
            for (int code = 1; code <= 15; ++code)
            {
                const std::vector<CDstTestFrame> frames = DstErrorFrames(code, channels, rate);
                if (code != 7 || channels > 1)
                {
                    EXPECT_FALSE(frames.empty()) << code;
                }
                for (const CDstTestFrame& f : frames)
                {
                    const std::string where = std::to_string(channels) + " channels, " + std::to_string(rate) +
                                              "x, code " + std::to_string(code) + ": " + f.what;
                    std::vector<uint8_t> out;
                    testing::internal::CaptureStderr();
                    const int rc = Decode(state.Get(), f.bytes, out, code);
                    const std::string written = testing::internal::GetCapturedStderr();
                    EXPECT_EQ(code, rc) << where;
                    EXPECT_TRUE(AllAre(out, 0x55)) << where;
                    EXPECT_EQ("", written) << where;
                    // Nothing carries over into the next frame.
                    ASSERT_EQ(0, Decode(state.Get(), DstValidTestFrame(channels, rate), out)) << where;
                    EXPECT_EQ(valid.expected, out) << where;
                }
            }
        }
    }
}

TEST(DstCore, NegativeBitCountsAndIllegalTableKindsWriteTheirLines)
{
    const uint8_t bytes[2] = {0xA5, 0x5A};
    DstBitReader reader;
    reader.Reset(bytes, 2);
    uint32_t v = 7;
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, reader.ReadUnsigned(-1, &v));
    EXPECT_EQ("\nERROR: a negative number of bits allocated\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ(0u, v);

    DstCodedPrediction prediction;
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, DstSetupCodedPrediction(&prediction, 2));
    EXPECT_EQ("ERROR: Illegal table type\n", testing::internal::GetCapturedStderr());
    ASSERT_EQ(0, DstSetupCodedPrediction(&prediction, DstTableProbability));
    EXPECT_EQ(-24, prediction.coefficient[2][0]);
    EXPECT_EQ(24, prediction.coefficient[2][1]);
    EXPECT_EQ(-8, prediction.coefficient[2][2]);
    ASSERT_EQ(0, DstSetupCodedPrediction(&prediction, DstTableFilter));
    EXPECT_EQ(-9, prediction.coefficient[2][0]);
    EXPECT_EQ(3, prediction.order[2]);
}

TEST(DstCore, BitReaderStopsBeforeTheEnd)
{
    const uint8_t bytes[3] = {0xB4, 0x0F, 0x81};
    DstBitReader reader;
    reader.Reset(bytes, 3);
    uint32_t u = 0;
    int32_t s = 0;
    int64_t rice = 0;
    ASSERT_EQ(0, reader.ReadUnsigned(3, &u));
    EXPECT_EQ(5u, u); // 101
    ASSERT_EQ(0, reader.ReadSigned(4, &s));
    EXPECT_EQ(-6, s); // 1010
    ASSERT_EQ(0, reader.ReadUnsigned(0, &u));
    EXPECT_EQ(0u, u);
    // 0 0000 1 11 1: q = 5 with m = 2 and r = 3 gives 23, negative.
    ASSERT_EQ(0, reader.ReadRice(2, &rice));
    EXPECT_EQ(-23, rice);
    EXPECT_EQ(16, reader.BitsRead());
    ASSERT_EQ(0, reader.ReadUnsigned(7, &u));
    EXPECT_EQ(0x40u, u);
    EXPECT_EQ(1, reader.ReadUnsigned(2, &u));
    ASSERT_EQ(0, reader.ReadUnsigned(1, &u));
    EXPECT_EQ(1u, u);
    EXPECT_EQ(1, reader.ReadUnsigned(1, &u));
    EXPECT_EQ(0, reader.BitsRemaining());

    struct Width
    {
        int64_t x;
        int w;
    };
    for (const Width& w : {Width{0, 0}, Width{1, 1}, Width{2, 2}, Width{3, 2}, Width{4, 3}, Width{4576, 13},
                           Width{8191, 13}, Width{8192, 14}})
        EXPECT_EQ(w.w, DstFieldWidth(w.x)) << w.x;
}

TEST(DstCore, PlainFramesYieldTheirOwnBytes)
{
    for (int channels : {1, 2, 5})
    {
        StateHolder state(channels, kRate64);
        const std::vector<uint8_t> bytes = dsdtest::RandomBytes(size_t(state->frameBytes), unsigned(channels));
        DsdBytes frame = DstPlainFrame(bytes.data(), bytes.size());
        std::vector<uint8_t> out;
        ASSERT_EQ(0, Decode(state.Get(), frame, out)) << channels;
        EXPECT_EQ(bytes, out);
        EXPECT_FALSE(state->dstCoded);
        // A plain frame reads its bytes and no further.
        frame.push_back(0xFF);
        ASSERT_EQ(0, Decode(state.Get(), frame, out));
        EXPECT_EQ(bytes, out);
        // The free bit after the coded flag is not looked at.
        frame[0] = 0x40;
        ASSERT_EQ(0, Decode(state.Get(), frame, out));
        EXPECT_EQ(bytes, out);
    }
}

TEST(DstCore, AnOrderOneFilterPredictsPlusOrMinusItsCoefficient)
{
    // The table grows with the bucket |prediction| / 8, so a prediction of
    // the wrong size draws the wrong probability and the bits go astray.
    const int bits = kRate64 * 588;
    for (int c : {1, 7, 8, 100, -100, 255, -256})
    {
        StateHolder state(1, kRate64);
        const ModelFrame m = Model({ModelChannel{{c}, Ramp(1, 2, 64)}}, {MostlyFollowing(bits, unsigned(c + 300))},
                                   kRate64);
        std::vector<uint8_t> out;
        ASSERT_EQ(0, Decode(state.Get(), m.frame, out)) << c;
        EXPECT_EQ(m.expected, out) << c;
    }
    // Every residual 1: a positive coefficient repeats the last bit (0 at
    // the start), a negative one turns it over.
    StateHolder state(1, kRate64);
    for (int c : {40, -40})
    {
        CDstFramePlan plan = DstTestPlan(1);
        plan.filters[0].coefficients = {c};
        CDstArithmeticEncoder coder;
        coder.Encode(0, CDstEncoder::FirstSymbolProbability(c));
        for (int i = 0; i < bits; ++i)
            coder.Encode(1, 1);
        std::vector<uint8_t> out;
        ASSERT_EQ(0, Decode(state.Get(), DstCodedFrame(plan, 1, bits / 8, coder.Finish()), out));
        EXPECT_TRUE(AllAre(out, c > 0 ? 0x00 : 0xAA)) << c;
    }
}

TEST(DstCore, LongFiltersSixteenBitSumsAndHalfProbabilityBits)
{
    const int bits = kRate64 * 588;
    std::vector<int> strong(128, -256);
    std::vector<int> mixed;
    for (int k = 0; k < 128; ++k)
        mixed.push_back((k * 37) % 511 - 256);
    // 200 zero bits bring the sum of the strong filter to +32768, which
    // wraps to -32768 in 16 bits.
    std::vector<int> zeros = MostlyFollowing(bits, 11);
    std::fill(zeros.begin() + 300, zeros.begin() + 500, 0);
    struct Case
    {
        const char* what;
        std::vector<ModelChannel> channels;
    };
    const Case cases[] = {
        {"order 128 at full strength", {ModelChannel{strong, Ramp(4, 2, 64)}}},
        {"order 128, mixed signs", {ModelChannel{mixed, Ramp(128, -2, 64)}}},
        {"half-probability bits of orders 5 and 9",
         {ModelChannel{{90, -40, 20, 5, 1}, Ramp(1, 3, 40), true}, ModelChannel{{70, 1, 2, 3, 4, 5, 6, 7, 8}, {9, 17}, true}}},
        {"a table of one entry beside others",
         {ModelChannel{{80, -20}, {128}}, ModelChannel{{120}, Ramp(2, 1, 64)}, ModelChannel{{9, 9, 9}, {50, 3}}}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::vector<int>> channelBits;
        for (size_t i = 0; i < c.channels.size(); ++i)
            channelBits.push_back(i == 0 ? zeros : MostlyFollowing(bits, unsigned(i + 20)));
        const int channels = int(c.channels.size());
        StateHolder state(channels, kRate64);
        const ModelFrame m = Model(c.channels, channelBits, kRate64);
        std::vector<uint8_t> out;
        ASSERT_EQ(0, Decode(state.Get(), m.frame, out)) << c.what;
        EXPECT_EQ(m.expected, out) << c.what;
        EXPECT_TRUE(state->dstCoded);
    }
}

TEST(DstCore, FiveSegmentsForAllChannelsButAtMostFourPerChannel)
{
    for (int channels : {1, 3})
    {
        StateHolder state(channels, kRate64);
        std::vector<uint8_t> one;
        ASSERT_EQ(0, Decode(state.Get(), DstValidTestFrame(channels, kRate64), one));
        // The same filter and table in every segment give the same bits.
        CDstFramePlan plan = DstTestPlan(channels);
        plan.filterSegmentation.resolution = 8;
        plan.filterSegmentation.lengths = {{100, 100, 100, 100}};
        plan.filterMapping.tables = {{0, 0, 0, 0, 0}};
        const CDstFramePlan base = DstTestPlan(channels);
        CDstArithmeticEncoder coder;
        coder.Encode(0, CDstEncoder::FirstSymbolProbability(64));
        for (int i = 0; i < channels * kRate64 * 588; ++i)
            coder.Encode(1, 1);
        const std::vector<uint8_t> code = coder.Finish();
        std::vector<uint8_t> out;
        ASSERT_EQ(0, Decode(state.Get(), DstCodedFrame(plan, channels, 4704, code), out));
        EXPECT_EQ(5, state->filterSegmentation.count[channels - 1]);
        EXPECT_EQ(8, state->filterSegmentation.resolution);
        EXPECT_EQ(one, out);

        plan.filterSegmentation.sameForAllChannels = false;
        plan.filterSegmentation.lengths.assign(size_t(channels), {100, 100, 100, 100});
        plan.filterMapping.sameForAllChannels = false;
        plan.filterMapping.tables.assign(size_t(channels), {0, 0, 0, 0, 0});
        EXPECT_EQ(2, Decode(state.Get(), DstCodedFrame(plan, channels, 4704, code), out));
        EXPECT_TRUE(AllAre(out, 0x55));
        // Four per channel are fine.
        plan.filterSegmentation.lengths.assign(size_t(channels), {100, 100, 100});
        plan.filterMapping.tables.assign(size_t(channels), {0, 0, 0, 0});
        ASSERT_EQ(0, Decode(state.Get(), DstCodedFrame(plan, channels, 4704, code), out));
        EXPECT_EQ(one, out);
    }
}

TEST(DstCore, EveryTruncationOfACodedFrameGivesOne)
{
    StateHolder state(2, kRate64);
    const CDsdAudio audio = dsttest::Audio(2, kDsd64Rate, 1);
    CDstForm form;
    ASSERT_TRUE(CDstForm::Parse("segments=3,table-segments=2,table-map=per-channel,filter-map=per-channel,"
                                "orders=128:20:3,lengths=64:2",
                                form));
    CDstEncoder encoder(2, kDsd64Rate, form);
    const uint8_t* channels[2] = {audio.channels[0].data(), audio.channels[1].data()};
    const CDstEncodedFrame frame = encoder.Encode(channels);
    ASSERT_TRUE(frame.coded);
    std::vector<uint8_t> out;
    ASSERT_EQ(0, Decode(state.Get(), frame.bytes, out));
    const std::vector<uint8_t> expected = dsttest::FrameBytes(audio, 0);
    EXPECT_EQ(expected, out);
    // Where the code bits start.
    const size_t sideBytes = size_t((state->frameBits - state->codeBitCount) / 8);
    ASSERT_GT(sideBytes, 200u);
    // Cut in its side information or in its code bits, a frame no longer
    // holds what its decoding reads: 1, and the frame is idle pattern. The
    // last two bytes may hold no more than the encoder's flush of its
    // register, which the decoder reads as zeros past the end.
    for (size_t length = 0; length + 2 < frame.bytes.size(); ++length)
    {
        const std::vector<uint8_t> cut(frame.bytes.begin(), frame.bytes.begin() + long(length));
        ASSERT_EQ(1, Decode(state.Get(), cut, out)) << length << (length < sideBytes ? " (side information)" : "");
        ASSERT_TRUE(AllAre(out, 0x55)) << length;
    }
    // The whole frame still decodes after them.
    ASSERT_EQ(0, Decode(state.Get(), frame.bytes, out));
    EXPECT_EQ(expected, out);
}

TEST(DstCore, DamagedFramesFailCleanly)
{
    std::mt19937 random(77);
    for (int channels : {1, 2, 6})
    {
        StateHolder state(channels, kRate64);
        const CDsdAudio audio = dsttest::Audio(channels, kDsd64Rate, 2);
        for (const char* text : {"", "segments=4,table-segments=9,table-map=shared,orders=8,filter-coding=2",
                                 "segments=2,segments-per-channel,uneven,filter-map=per-channel,table-map=per-channel,"
                                 "half,lengths=1:64,table-coding=1"})
        {
            CDstForm form;
            ASSERT_TRUE(CDstForm::Parse(text, form)) << text;
            const std::vector<CDstEncodedFrame> frames = CDstDffWriter(audio, form).EncodeFrames();
            ASSERT_EQ(2u, frames.size());
            for (int trial = 0; trial < 40; ++trial)
            {
                std::vector<uint8_t> damaged = frames[size_t(trial % 2)].bytes;
                const int flips = 1 + trial % 4;
                for (int f = 0; f < flips; ++f)
                {
                    // Mostly in the side information, where the structure is.
                    const size_t at = size_t(random()) % std::min<size_t>(damaged.size(), trial % 3 ? 400 : damaged.size());
                    damaged[at] = uint8_t(damaged[at] ^ (1u << (random() % 8)));
                }
                std::vector<uint8_t> out;
                const int rc = Decode(state.Get(), damaged, out);
                EXPECT_GE(rc, 0);
                EXPECT_LE(rc, 15);
                if (rc != 0)
                {
                    EXPECT_TRUE(AllAre(out, 0x55)) << rc;
                }
            }
        }
    }
}
