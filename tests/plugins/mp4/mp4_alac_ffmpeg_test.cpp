// Apple Lossless files made by ffmpeg, their packets taken through the MP4
// library as the MP4 source takes them, decode to exactly the PCM that ffmpeg
// itself decodes from them: 16 and 24 bits, mono, stereo and 5.1, each with
// tones, noise, digital silence (runs of zeros), a burst of full-scale noise
// (packets the encoder stores uncompressed) and a partial last packet.
#include "plugins/mp4/AlacFrameDecoder.h"
#include "plugins/mp4/AlacSampleWriter.h"
#include "AlacTestTracks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

namespace {

using alactest::AlacTrack;

// ffmpeg hands out 5.1 in its own channel order (L R C LFE Ls Rs); an ALAC
// stream carries C L R Ls Rs LFE. Entry i: the ffmpeg channel of stream channel i.
const int FfmpegChannelOf6[6] = {2, 0, 1, 4, 5, 3};

std::string ChannelExpressions(int channels)
{
    std::ostringstream exprs;
    exprs << "'";
    for (int k = 0; k < channels; ++k)
    {
        if (k)
            exprs << "|";
        // Silence from 0.4 s to 0.7 s, full-scale noise from 0.9 s to 1.0 s,
        // else a tone with some noise.
        exprs << "if(between(t,0.4,0.7),0,if(between(t,0.9,1.0),0.98*(2*random(" << k << ")-1),0.45*sin(2*PI*"
              << 220 + 110 * k << "*t)+0.1*(random(" << k + 8 << ")-0.5)))";
    }
    exprs << "'";
    return exprs.str();
}

// Decodes every packet of the track as the MP4 source does: the packet's
// duration is the sample count asked for.
std::string DecodeTrack(const AlacTrack& track, const std::string& cookie, int* failures)
{
    AlacFrameDecoder decoder;
    if (decoder.Init(reinterpret_cast<const uint8_t*>(cookie.data()), cookie.size()) != 0)
        return "init failed";
    const AlacCookieConfig& config = decoder.GetConfig();
    const size_t frameBytes = size_t(config.numChannels) * AlacSampleWriter::BytesPerSample(config.bitDepth);
    std::string pcm;
    std::string out(size_t(config.frameLength) * frameBytes, '\0');
    for (size_t i = 0; i < track.packets.size(); ++i)
    {
        AlacBitCursor bits(reinterpret_cast<const uint8_t*>(track.packets[i].data()), track.packets[i].size());
        uint32_t decoded = 0;
        const int status = decoder.Decode(bits, reinterpret_cast<uint8_t*>(&out[0]), out.size(), track.durations[i],
                                          config.numChannels, &decoded);
        if (status != 0)
            ++*failures;
        pcm.append(out, 0, size_t(decoded) * frameBytes);
    }
    return pcm;
}

// ffmpeg's PCM in the stream's channel order.
std::string InStreamOrder(const std::string& pcm, int channels, int bytes)
{
    if (channels != 6)
        return pcm;
    std::string out(pcm.size(), '\0');
    const size_t frame = size_t(channels) * bytes;
    for (size_t f = 0; f + frame <= pcm.size(); f += frame)
        for (int c = 0; c < channels; ++c)
            out.replace(f + size_t(c) * bytes, bytes, pcm, f + size_t(FfmpegChannelOf6[c]) * bytes, bytes);
    return out;
}

struct Case
{
    const char* what;
    int channels;
    int bits;
    int rate;
};

class AlacFfmpegTest : public ::testing::TestWithParam<Case>
{
};

TEST_P(AlacFfmpegTest, DecodesBitExactlyLikeFfmpeg)
{
    const Case& c = GetParam();
    kvtest::TempDir dir("alac-ffmpeg");
    const std::string file = dir.File("in.m4a");
    ASSERT_TRUE(alactest::MakeAlacFile(file, ChannelExpressions(c.channels), c.rate, 1.3, c.bits)) << c.what;
    AlacTrack track;
    ASSERT_TRUE(alactest::LoadAlacTrack(file, track)) << c.what;
    const std::string reference = alactest::FfmpegPcm(file, c.bits, dir);
    ASSERT_FALSE(reference.empty()) << c.what;

    // The MP4 library's packets are ffprobe's; its cookie is the "alac" box
    // ffprobe prints, behind a "frma" header.
    AlacTrack probed;
    ASSERT_TRUE(alactest::ProbeAlacTrack(file, probed)) << c.what;
    EXPECT_TRUE(track.packets == probed.packets) << c.what;
    EXPECT_EQ(track.durations, probed.durations) << c.what;
    ASSERT_EQ(track.cookie.size(), 48u) << c.what;
    EXPECT_EQ(track.cookie.substr(4, 8), "frmaalac") << c.what;
    EXPECT_TRUE(track.cookie.substr(12) == probed.cookie) << c.what;

    // The last packet is partial: 1.3 s is no whole number of packets.
    ASSERT_GT(track.packets.size(), 2u);
    EXPECT_LT(track.durations.back(), track.durations.front()) << c.what;

    int failures = 0;
    const std::string pcm = DecodeTrack(track, track.cookie, &failures);
    EXPECT_EQ(failures, 0) << c.what;
    const std::string expected = InStreamOrder(reference, c.channels, c.bits / 8);
    ASSERT_EQ(pcm.size(), expected.size()) << c.what;
    EXPECT_TRUE(pcm == expected) << c.what << ": first difference at byte "
                                 << std::mismatch(pcm.begin(), pcm.end(), expected.begin()).first - pcm.begin();

    // The same stream through the cookie's other two forms: behind the
    // "alac" box header alone, and the bare configuration.
    for (const std::string& cookie : {track.cookie.substr(12), track.cookie.substr(24)})
    {
        failures = 0;
        EXPECT_TRUE(DecodeTrack(track, cookie, &failures) == pcm) << c.what;
        EXPECT_EQ(failures, 0) << c.what;
    }
}

// Cuts and many single-bit flips of real packets: the decoder answers 0
// or -50, never reports more than it was asked for, and (exact-size copies
// under the address sanitizer) never reads or writes outside.
TEST(AlacDamagedPackets, CutsAndFlipsStayInside)
{
    kvtest::TempDir dir("alac-damage");
    for (const Case& c : {Case{"16-bit stereo", 2, 16, 44100}, Case{"24-bit 5.1", 6, 24, 48000}})
    {
        const std::string file = dir.File("in.m4a");
        ASSERT_TRUE(alactest::MakeAlacFile(file, ChannelExpressions(c.channels), c.rate, 1.3, c.bits));
        AlacTrack track;
        ASSERT_TRUE(alactest::LoadAlacTrack(file, track));
        AlacFrameDecoder decoder;
        ASSERT_EQ(decoder.Init(reinterpret_cast<const uint8_t*>(track.cookie.data()), track.cookie.size()), 0);
        const AlacCookieConfig& config = decoder.GetConfig();
        const size_t outBytes =
            size_t(config.frameLength) * config.numChannels * AlacSampleWriter::BytesPerSample(config.bitDepth);
        std::unique_ptr<uint8_t[]> out(new uint8_t[outBytes]);
        // The first packet, one with the noise burst and the partial last one.
        for (size_t index : {size_t(0), track.packets.size() * 19 / 20 - 3, track.packets.size() - 1})
        {
            const std::string& packet = track.packets[index];
            const uint32_t asked = track.durations[index];
            auto check = [&](const std::string& bytes, const char* how, size_t at) {
                std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() + 1]);
                std::copy(bytes.begin(), bytes.end(), copy.get());
                AlacBitCursor bits(copy.get(), bytes.size());
                uint32_t decoded = 0;
                const int status = decoder.Decode(bits, out.get(), outBytes, asked, config.numChannels, &decoded);
                ASSERT_TRUE(status == 0 || status == AlacParamError) << c.what << " " << how << " " << at;
                if (status == 0)
                {
                    ASSERT_LE(decoded, asked) << c.what << " " << how << " " << at;
                }
            };
            // Every cut through the element headers and the first codes, then
            // cuts spread over the rest (a cut costs as much as its length).
            for (size_t cut = 0; cut < packet.size(); cut += cut < 512 ? 1 : 1 + packet.size() / 300)
                check(packet.substr(0, cut), "cut at", cut);
            uint32_t seed = 12345;
            for (int flip = 0; flip < 400; ++flip)
            {
                seed = seed * 1103515245u + 12345u;
                const size_t bit = (seed >> 8) % (packet.size() * 8);
                std::string damaged = packet;
                damaged[bit / 8] = char(damaged[bit / 8] ^ (0x80 >> (bit % 8)));
                check(damaged, "bit flipped", bit);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, AlacFfmpegTest,
                         ::testing::Values(Case{"16-bit mono", 1, 16, 44100}, Case{"16-bit stereo", 2, 16, 44100},
                                           Case{"16-bit 5.1", 6, 16, 48000}, Case{"24-bit mono", 1, 24, 96000},
                                           Case{"24-bit stereo", 2, 24, 44100}, Case{"24-bit 5.1", 6, 24, 48000}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.what;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

} // namespace
