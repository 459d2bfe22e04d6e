// The Apple Lossless decoder on hand-made cookies and packets: what Init
// accepts and refuses, each element kind, the output layouts of the four bit
// depths, silence for channels a packet lacks, and the refusals that keep
// every write inside the caller's buffer and every shift defined.
#include "plugins/mp4/AlacFrameDecoder.h"
#include "plugins/mp4/AlacSampleWriter.h"
#include "AlacTestPackets.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace alactest;

struct Result
{
    int status = 0;
    uint32_t decoded = 0;
    std::string out;
};

// Decodes one packet from an exact-size copy, into an output buffer of
// outBytes (0: samples for every channel) filled with 0xAB first.
Result Decode(const std::string& cookie, const std::string& packet, uint32_t samples, uint32_t channels,
              size_t outBytes = 0)
{
    Result r;
    AlacFrameDecoder decoder;
    r.status = decoder.Init(reinterpret_cast<const uint8_t*>(cookie.data()), cookie.size());
    if (r.status != 0)
        return r;
    const unsigned bytes = AlacSampleWriter::BytesPerSample(decoder.GetConfig().bitDepth);
    if (outBytes == 0)
        outBytes = size_t(samples) * channels * bytes;
    std::unique_ptr<uint8_t[]> copy(new uint8_t[packet.size() + 1]);
    std::copy(packet.begin(), packet.end(), copy.get());
    AlacBitCursor bits(copy.get(), packet.size());
    std::unique_ptr<uint8_t[]> out(new uint8_t[outBytes]);
    std::fill(out.get(), out.get() + outBytes, 0xAB);
    r.decoded = 12345;
    r.status = decoder.Decode(bits, out.get(), outBytes, samples, channels, &r.decoded);
    r.out.assign(reinterpret_cast<const char*>(out.get()), outBytes);
    return r;
}

// Little-endian samples of width bytes, interleaved as given.
std::string LE(const std::vector<int64_t>& samples, unsigned bytes)
{
    std::string out;
    for (int64_t s : samples)
        for (unsigned b = 0; b < bytes; ++b)
            out += char(uint64_t(s) >> (8 * b));
    return out;
}

CookieFields Fields(uint32_t frameLength, unsigned bitDepth, unsigned channels)
{
    CookieFields f;
    f.frameLength = frameLength;
    f.bitDepth = bitDepth;
    f.channels = channels;
    return f;
}

std::vector<int32_t> Ramp(int n, int32_t start, int32_t step)
{
    std::vector<int32_t> v;
    for (int i = 0; i < n; ++i)
        v.push_back(start + i * step);
    return v;
}

TEST(AlacInit, CookieFormsAndRefusals)
{
    const std::string bare = Cookie(CookieFields());
    auto with = [](void (*edit)(CookieFields&)) {
        CookieFields f;
        edit(f);
        return Cookie(f);
    };
    struct Case
    {
        const char* what;
        std::string cookie;
        int expected;
    } cases[] = {
        {"bare configuration", bare, 0},
        {"behind an alac box header", BoxHeader("alac", 36) + bare, 0},
        {"behind frma and alac", BoxHeader("frma", 12) + BoxHeader("alac", 36) + bare, 0},
        {"behind frma alone", BoxHeader("frma", 12) + bare, 0},
        {"channel layout after the configuration", bare + std::string(24, '\x01'), 0},
        {"11 bytes", bare.substr(0, 11), AlacParamError},
        {"frma and 11 bytes", BoxHeader("frma", 12) + bare.substr(0, 11), AlacParamError},
        {"alac box and 23 bytes", BoxHeader("alac", 36) + bare.substr(0, 23), AlacParamError},
        {"23 bytes", bare.substr(0, 23), AlacParamError},
        {"version 1", with([](CookieFields& f) { f.version = 1; }), AlacParamError},
        {"9 channels", with([](CookieFields& f) { f.channels = 9; }), AlacMemoryError},
        {"0 channels", with([](CookieFields& f) { f.channels = 0; }), AlacMemoryError},
        {"8 channels", with([](CookieFields& f) { f.channels = 8; }), 0},
        {"frame length 0", with([](CookieFields& f) { f.frameLength = 0; }), AlacParamError},
        {"frame length 1 << 20", with([](CookieFields& f) { f.frameLength = 1u << 20; }), 0},
        {"frame length (1 << 20) + 1", with([](CookieFields& f) { f.frameLength = (1u << 20) + 1; }), AlacParamError},
        {"frame length 0xFFFFFFFF", with([](CookieFields& f) { f.frameLength = 0xFFFFFFFF; }), AlacParamError},
        {"8 bits", with([](CookieFields& f) { f.bitDepth = 8; }), AlacParamError},
        {"12 bits", with([](CookieFields& f) { f.bitDepth = 12; }), AlacParamError},
        {"20 bits", with([](CookieFields& f) { f.bitDepth = 20; }), 0},
        {"32 bits", with([](CookieFields& f) { f.bitDepth = 32; }), 0},
        {"33 bits", with([](CookieFields& f) { f.bitDepth = 33; }), AlacParamError},
        {"Rice limit 31", with([](CookieFields& f) { f.kb = 31; }), 0},
        {"Rice limit 32", with([](CookieFields& f) { f.kb = 32; }), AlacParamError},
        {"Rice limit 255", with([](CookieFields& f) { f.kb = 255; }), AlacParamError},
    };
    for (const Case& c : cases)
    {
        AlacFrameDecoder decoder;
        EXPECT_EQ(decoder.Init(reinterpret_cast<const uint8_t*>(c.cookie.data()), c.cookie.size()), c.expected)
            << c.what;
        EXPECT_EQ(decoder.IsReady(), c.expected == 0) << c.what;
        if (c.expected == 0)
        {
            // Read from the right place: the fields after the edited ones.
            const AlacCookieConfig& got = decoder.GetConfig();
            EXPECT_EQ(got.mb, 200) << c.what;
            EXPECT_EQ(got.maxRun, 255) << c.what;
            EXPECT_EQ(got.sampleRate, 44100u) << c.what;
        }
    }
    AlacFrameDecoder none;
    EXPECT_EQ(none.Init(nullptr, 24), AlacParamError);
}

TEST(AlacInit, ARefusedCookieLeavesNoDecoderBehind)
{
    // A second Init that fails takes back the first one: no packet decodes
    // with the configuration of a cookie the track no longer has.
    const std::string good = Cookie(Fields(16, 16, 1));
    CookieFields f = Fields(16, 16, 1);
    f.version = 1;
    const std::string bad = Cookie(f);
    AlacFrameDecoder decoder;
    ASSERT_EQ(decoder.Init(reinterpret_cast<const uint8_t*>(good.data()), good.size()), 0);
    EXPECT_EQ(decoder.Init(reinterpret_cast<const uint8_t*>(bad.data()), bad.size()), AlacParamError);
    BitWriter w;
    Uncompressed(w, SCE, Ramp(16, 0, 1), {}, 16);
    const std::string packet = EndPacket(w);
    AlacBitCursor bits(reinterpret_cast<const uint8_t*>(packet.data()), packet.size());
    uint8_t out[64];
    uint32_t decoded = 0;
    EXPECT_EQ(decoder.Decode(bits, out, sizeof(out), 16, 1, &decoded), AlacParamError);
}

TEST(AlacDecode, UncompressedElementsInEveryBitDepth)
{
    // 16-bit words; 20-bit moved up by 4 in 3 bytes; 24-bit in 3 bytes;
    // 32-bit words. Negative values show the sign extension.
    struct Case
    {
        unsigned depth;
        int32_t u0, v0;
        int64_t left0, right0; // the first output frame as written
    } cases[] = {
        {16, -2, 3, -2, 3},
        {20, -0x80000, 0x7FFFF, -0x80000 * 16, 0x7FFFF * 16},
        {24, -0x800000, 0x123456, -0x800000, 0x123456},
        {32, INT32_MIN, 0x12345678, INT32_MIN, 0x12345678},
    };
    for (const Case& c : cases)
    {
        const unsigned bytes = AlacSampleWriter::BytesPerSample(c.depth);
        std::vector<int32_t> u = {c.u0, 1, -1, 0}, v = {c.v0, 7, -7, 0};
        BitWriter w;
        Uncompressed(w, CPE, u, v, c.depth);
        const Result r = Decode(Cookie(Fields(4, c.depth, 2)), EndPacket(w), 4, 2);
        ASSERT_EQ(r.status, 0) << c.depth;
        EXPECT_EQ(r.decoded, 4u) << c.depth;
        const int64_t scale = c.depth == 20 ? 16 : 1;
        EXPECT_EQ(r.out, LE({c.left0, c.right0, scale, 7 * scale, -scale, -7 * scale, 0, 0}, bytes)) << c.depth;
    }
}

TEST(AlacDecode, ChannelsThePacketLacksAreSilent)
{
    struct Case
    {
        const char* what;
        unsigned depth;
        unsigned streamChannels;
        uint32_t outChannels;
        std::vector<int64_t> expected; // per frame: every output channel
    } cases[] = {
        // A stereo packet for a 3-channel output: the third is zero.
        {"stereo into 3 channels", 16, 2, 3, {1, 5, 0, 2, 6, 0}},
        {"stereo into 3 channels at 20 bits", 20, 2, 3, {16, 80, 0, 32, 96, 0}},
        {"stereo into 3 channels at 24 bits", 24, 2, 3, {1, 5, 0, 2, 6, 0}},
        {"stereo into 3 channels at 32 bits", 32, 2, 3, {1, 5, 0, 2, 6, 0}},
        // A pair that does not fit ends the packet with silence.
        {"stereo into mono", 16, 2, 1, {0, 0}},
        // A mono packet that ends before the second channel.
        {"mono into stereo", 16, 1, 2, {1, 0, 2, 0}},
        {"mono into stereo at 20 bits", 20, 1, 2, {16, 0, 32, 0}},
    };
    for (const Case& c : cases)
    {
        BitWriter w;
        Uncompressed(w, c.streamChannels == 2 ? CPE : SCE, {1, 2}, {5, 6}, c.depth);
        const Result r = Decode(Cookie(Fields(2, c.depth, c.streamChannels)), EndPacket(w), 2, c.outChannels);
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.decoded, 2u) << c.what;
        EXPECT_EQ(r.out, LE(c.expected, AlacSampleWriter::BytesPerSample(c.depth))) << c.what;
    }
}

TEST(AlacDecode, PacketsThatEndBeforeAnyAudioDeliverNothing)
{
    const std::string cookie = Cookie(Fields(16, 16, 2));
    BitWriter endOnly;
    BitWriter fillThenEnd;
    fillThenEnd.Put(FIL, 3).Put(2, 4).Put(0xBEEF, 16);
    BitWriter streamThenEnd;
    streamThenEnd.Put(DSE, 3).Put(0, 4).Put(1, 1).Put(3, 8);
    streamThenEnd.Align();
    streamThenEnd.Put(0xABCDEF, 24);
    for (BitWriter* w : {&endOnly, &fillThenEnd, &streamThenEnd})
    {
        const Result r = Decode(cookie, EndPacket(*w), 16, 2);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.decoded, 0u);
        EXPECT_EQ(r.out, std::string(64, '\xAB')) << "nothing written";
    }
}

TEST(AlacDecode, SkippedElementsBeforeTheAudio)
{
    // A fill of 15 + 255 - 1 bytes and a data stream of 255 + 10 bytes, then
    // the pair.
    BitWriter w;
    w.Put(FIL, 3).Put(15, 4).Put(255, 8);
    for (int i = 0; i < 269; ++i)
        w.Put(0x5A, 8);
    w.Put(DSE, 3).Put(0, 4).Put(0, 1).Put(255, 8).Put(10, 8);
    for (int i = 0; i < 265; ++i)
        w.Put(0xA5, 8);
    Uncompressed(w, CPE, {1, 2}, {3, 4}, 16);
    const Result r = Decode(Cookie(Fields(2, 16, 2)), EndPacket(w), 2, 2);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, LE({1, 3, 2, 4}, 2));
}

TEST(AlacDecode, PartialPackets)
{
    const std::string cookie = Cookie(Fields(4096, 16, 2));
    BitWriter w;
    Uncompressed(w, CPE, Ramp(100, -50, 1), Ramp(100, 50, -1), 16, 100);
    const std::string packet = EndPacket(w);
    const Result r = Decode(cookie, packet, 4096, 2);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.decoded, 100u);
    EXPECT_EQ(r.out.substr(0, 4), LE({-50, 50}, 2));
    EXPECT_EQ(r.out.substr(396, 4), LE({49, -49}, 2));
    EXPECT_EQ(r.out.substr(400, 4), std::string(4, '\xAB')) << "nothing after the packet's samples";

    // The MP4 source asks for the sample's duration; the packet may say less
    // but never more.
    EXPECT_EQ(Decode(cookie, packet, 100, 2).status, 0);
    EXPECT_EQ(Decode(cookie, packet, 99, 2).status, AlacParamError);
}

TEST(AlacDecode, RequestsBeyondTheFrameOrTheOutputAreRefused)
{
    const std::string cookie = Cookie(Fields(16, 16, 2));
    BitWriter w;
    Uncompressed(w, CPE, Ramp(16, 0, 1), Ramp(16, 0, 2), 16);
    const std::string packet = EndPacket(w);
    struct Case
    {
        const char* what;
        uint32_t samples;
        uint32_t channels;
        size_t outBytes;
        int expected;
    } cases[] = {
        {"the frame", 16, 2, 64, 0},
        {"one sample past the frame", 17, 2, 68, AlacParamError},
        {"a sample duration from a damaged file", 0x40000000, 2, 64, AlacParamError},
        {"one byte short", 16, 2, 63, AlacParamError},
        {"three channels into two channels' room", 16, 3, 64, AlacParamError},
        {"no channels", 16, 0, 64, AlacParamError},
    };
    for (const Case& c : cases)
    {
        const Result r = Decode(cookie, packet, c.samples, c.channels, c.outBytes);
        EXPECT_EQ(r.status, c.expected) << c.what;
    }

    // A partial count above the frame length is caught by the requested one.
    BitWriter big;
    Uncompressed(big, CPE, Ramp(16, 0, 1), Ramp(16, 0, 2), 16, 0x7FFFFFFF);
    EXPECT_EQ(Decode(cookie, EndPacket(big), 16, 2).status, AlacParamError);
}

TEST(AlacDecode, MalformedPackets)
{
    const std::string cookie = Cookie(Fields(4, 24, 2));
    auto head = [](unsigned tag, unsigned shifted, bool escaped, unsigned unused) {
        BitWriter w;
        w.Put(tag, 3).Put(0, 4).Put(unused, 12).Put(0, 1).Put(shifted, 2).Put(escaped ? 1 : 0, 1);
        return w;
    };
    BitWriter coupling;
    coupling.Put(CCE, 3);
    BitWriter program;
    program.Put(PCE, 3);
    BitWriter unused = head(CPE, 0, true, 1);
    BitWriter threeBytes = head(CPE, 3, true, 0);
    // An uncompressed 24-bit pair must hold 2 x 24 x n bits.
    BitWriter shortPair;
    Uncompressed(shortPair, CPE, {1, 2, 3, 4}, {1, 2, 3, 4}, 24);
    std::string cut = shortPair.Bytes().substr(0, shortPair.Bytes().size() - 1);
    BitWriter fillPastEnd;
    fillPastEnd.Put(FIL, 3).Put(5, 4).Put(0, 16);
    BitWriter streamPastEnd;
    streamPastEnd.Put(DSE, 3).Put(0, 4).Put(0, 1).Put(9, 8).Put(0, 16);
    BitWriter noEnd;
    noEnd.Put(FIL, 3).Put(0, 4);
    noEnd.Align();
    struct Case
    {
        const char* what;
        std::string packet;
    } cases[] = {
        {"coupling channel", EndPacket(coupling)},
        {"program configuration", EndPacket(program)},
        {"unused header bits set", EndPacket(unused)},
        {"three shifted bytes", EndPacket(threeBytes)},
        {"short uncompressed 24-bit pair", cut},
        {"fill past the end", fillPastEnd.Bytes()},
        {"data stream past the end", streamPastEnd.Bytes()},
        {"no end element", noEnd.Bytes()},
        {"empty packet", std::string()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(cookie, c.packet, 4, 2).status, AlacParamError) << c.what;
}

// A mono cookie whose history stays at 200 (the residual code of the
// builders); frame length 8.
std::string ResidualCookie(unsigned depth, unsigned mb = 200)
{
    CookieFields f = Fields(8, depth, 1);
    f.mb = mb;
    return Cookie(f);
}

TEST(AlacDecode, CompressedMonoWithoutPrediction)
{
    ChannelCode c;
    c.residuals = {0, 1, -1, 4, -5, 300, -300, 7};
    BitWriter w;
    Compressed(w, SCE, 0, 0, {c}, 16);
    const Result r = Decode(ResidualCookie(16), EndPacket(w), 8, 1);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out, LE({0, 1, -1, 4, -5, 300, -300, 7}, 2));
}

TEST(AlacDecode, APredictionShiftOfZeroHasNoRoundingTerm)
{
    // One coefficient of 1 and shift 0, worked by hand:
    //   out0 = 5, out1 = 5 + 1 (warm-up);
    //   i = 2: top 5, sum 1 * (6 - 5) = 1, out = 5 + 1 + 2 = 8; the residual
    //          is positive and e = 5 - 6 < 0, so the coefficient becomes 2;
    //   i = 3: top 6, sum 2 * (8 - 6) = 4, out = 10; residual 0, no change;
    //   i = 4: top 8, sum 2 * (10 - 8) = 4, out = 8 + 4 - 1 = 11.
    // Halving the sum (a shift of 1) would give 5, 6, 7, 8, 8 instead.
    ChannelCode c;
    c.coefs = {1};
    c.residuals = {5, 1, 2, 0, -1};
    BitWriter w;
    Compressed(w, SCE, 0, 0, {c}, 16, 0, {}, 5);
    const Result r = Decode(ResidualCookie(16), EndPacket(w), 8, 1);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.decoded, 5u);
    EXPECT_EQ(r.out.substr(0, 10), LE({5, 6, 8, 10, 11}, 2));
}

TEST(AlacDecode, PredictionModeIntegratesFirst)
{
    // Mode 1 with no coefficients: a running sum of the residuals.
    ChannelCode c;
    c.mode = 1;
    c.residuals = {3, 1, 1, -2, 0, 0, 4, -7};
    BitWriter w;
    Compressed(w, SCE, 0, 0, {c}, 16);
    const Result r = Decode(ResidualCookie(16), EndPacket(w), 8, 1);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out, LE({3, 4, 5, 3, 3, 3, 7, 0}, 2));
}

TEST(AlacDecode, PredictorOrdersAboveTheFrameStayInside)
{
    // 30 coefficients over a 4-sample frame: the warm-up integrates the four
    // samples there are and writes nothing past the frame's buffers.
    CookieFields f = Fields(4, 16, 1);
    ChannelCode c;
    c.coefs.assign(30, 1);
    c.residuals = {2, 3, -1, 4};
    BitWriter w;
    Compressed(w, SCE, 0, 0, {c}, 16);
    const Result r = Decode(Cookie(f), EndPacket(w), 4, 1);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out, LE({2, 5, 4, 8}, 2));
}

TEST(AlacDecode, PairsAreUnmixed)
{
    // Mix factor 1, mix shift 1: left = V + U - (V >> 1), right = left - V.
    ChannelCode u, v;
    u.residuals = {10, -4, 0, 1, 2, 3, 4, 5};
    v.residuals = {6, -3, 0, 1, -2, -3, 0, 0};
    CookieFields f = Fields(8, 16, 2);
    f.mb = 200;
    BitWriter w;
    Compressed(w, CPE, 1, 1, {u, v}, 17);
    const Result r = Decode(Cookie(f), EndPacket(w), 8, 2);
    ASSERT_EQ(r.status, 0);
    std::vector<int64_t> expected;
    for (size_t i = 0; i < 8; ++i)
    {
        const int64_t left = v.residuals[i] + u.residuals[i] - (v.residuals[i] >> 1);
        expected.push_back(left);
        expected.push_back(left - v.residuals[i]);
    }
    EXPECT_EQ(r.out, LE(expected, 2));

    // A mix shift the 32-bit un-mixing cannot take.
    BitWriter wide;
    Compressed(wide, CPE, 32, 1, {u, v}, 17);
    EXPECT_EQ(Decode(Cookie(f), EndPacket(wide), 8, 2).status, AlacParamError);
}

TEST(AlacDecode, ShiftedLowBytes)
{
    // 24 bits with one shifted byte: 16-bit residuals, each moved up a byte
    // and given its low byte; 32 bits with two: 16 and 16.
    struct Case
    {
        unsigned depth;
        unsigned shiftedBytes;
        std::vector<uint32_t> low;
        std::vector<int64_t> expected;
    } cases[] = {
        {24, 1, {0x12, 0xFF, 0, 1}, {0x0112, -2 * 256 + 0xFF, 3 * 256, -4 * 256 + 1}},
        {32, 2, {0x1234, 0xFFFF, 0, 1}, {0x11234, -2 * 65536 + 0xFFFF, 3 * 65536, -4 * 65536 + 1}},
    };
    for (const Case& c : cases)
    {
        ChannelCode ch;
        ch.residuals = {1, -2, 3, -4};
        BitWriter w;
        Compressed(w, SCE, 0, 0, {ch}, c.depth - 8 * c.shiftedBytes, c.shiftedBytes, c.low, 4);
        const Result r = Decode(ResidualCookie(c.depth), EndPacket(w), 8, 1);
        ASSERT_EQ(r.status, 0) << c.depth;
        EXPECT_EQ(r.out.substr(0, 4 * AlacSampleWriter::BytesPerSample(c.depth)),
                  LE(c.expected, AlacSampleWriter::BytesPerSample(c.depth)))
            << c.depth;
    }
}

TEST(AlacDecode, ResidualCodesThatDoNotFit)
{
    // A history of 0 asks for a run of zeros after the first value: a run of
    // 7 fills the rest of an 8-sample frame, a run of 8 is one too many.
    auto runPacket = [](uint32_t run) {
        BitWriter w;
        ElementHead(w, SCE, 0, false);
        w.Put(0, 8).Put(0, 8).Put(0, 8).Put(0, 8); // no mixing; mode 0, shift 0; factor 0, no coefficients
        w.Put(0, 1);                              // the value 0 (k = 1)
        w.Put(0, 1).Put(run + 1, 8);              // run: no prefix, 8 bits of run + 1
        return EndPacket(w);
    };
    const std::string cookie = ResidualCookie(16, 0);
    Result r = Decode(cookie, runPacket(7), 8, 1);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(16, '\0'));
    EXPECT_EQ(Decode(cookie, runPacket(8), 8, 1).status, AlacParamError);

    // Residuals cut off by the end of the packet.
    ChannelCode c;
    c.residuals = {1, 2, 3, 4, 5, 6, 7, 8};
    BitWriter w;
    Compressed(w, SCE, 0, 0, {c}, 16);
    const std::string whole = EndPacket(w);
    EXPECT_EQ(Decode(ResidualCookie(16), whole.substr(0, whole.size() - 3), 8, 1).status, AlacParamError);

    // A 32-bit pair without shifted bytes would need 33-bit channels.
    CookieFields f = Fields(8, 32, 2);
    f.mb = 200;
    BitWriter pair;
    Compressed(pair, CPE, 0, 0, {c, c}, 32);
    EXPECT_EQ(Decode(Cookie(f), EndPacket(pair), 8, 2).status, AlacParamError);
}

TEST(AlacBitCursor, ReadsNeverTouchBytesPastTheEnd)
{
    // Exact-size storage: a read past it shows under the address sanitizer.
    for (size_t size : {0, 1, 3, 8, 9, 17})
    {
        std::unique_ptr<uint8_t[]> data(new uint8_t[size ? size : 1]);
        for (size_t i = 0; i < size; ++i)
            data[i] = uint8_t(0xF0 + i);
        AlacBitCursor bits(data.get(), size);
        for (uint64_t at = 0; at < size * 8 + 80; ++at)
        {
            const uint64_t word = bits.PeekAt(at);
            // Bit i of the word is packet bit at + i, or 0 past the end.
            for (unsigned i = 0; i < 64; ++i)
            {
                const uint64_t p = at + i;
                const unsigned want = p < size * 8 ? (data[p / 8] >> (7 - p % 8)) & 1 : 0;
                ASSERT_EQ(unsigned(word >> (63 - i)) & 1, want) << size << " " << at << " " << i;
            }
        }
        bits.Advance(size * 8 + 5);
        EXPECT_EQ(bits.BitsLeft(), -5);
        EXPECT_TRUE(bits.AtEnd());
        EXPECT_EQ(bits.Read(32), 0u);
    }
    const uint8_t two[2] = {0xA5, 0x3C};
    AlacBitCursor bits(two, 2);
    EXPECT_EQ(bits.ReadOne(), 1u);
    EXPECT_EQ(bits.ReadSmall(3), 2u);
    bits.ByteAlign();
    EXPECT_EQ(bits.Position(), 8u);
    EXPECT_EQ(bits.Read(16), 0x3C00u);
}

} // namespace
