// The channels mp4source hands out, against ffmpeg's decode of the same file
// channel by channel: every count from 1 to 8 in the codecs' default layouts,
// Apple Lossless bit for bit and AAC within what two decoders may differ by;
// a mono AAC stream as one channel; and an Apple Lossless configuration that
// does not describe the stream its sample entry names.
#include "MP4SourceTestFiles.h"

#include "common/KvChannelCompare.h"

#include <cmath>

using namespace plugintest;
using namespace mp4sourcetest;
using kvtest::BestOffset;
using kvtest::ChannelDifference;

namespace {

struct LayoutCase
{
    int channels;
    // ffmpeg's name of the layout the file is made in.
    const char* layout;
    // The LFE channel of that layout (-1: none), which gets a low tone.
    int lfe;
};

// The codecs' default layouts as ffmpeg names them, in its channel order.
const LayoutCase kAlacLayouts[] = {
    {1, "mono", -1}, {2, "stereo", -1},     {3, "3.0", -1},           {4, "4.0", -1},
    {5, "5.0", -1},  {6, "5.1", 3},         {7, "6.1(back)", 3},      {8, "7.1(wide)", 3},
};
// Seven AAC channels come with a program config element (ffmpeg's 6.1);
// eight are configuration 7, which ffmpeg reads as 7.1.
const LayoutCase kAacLayouts[] = {
    {1, "mono", -1}, {2, "stereo", -1}, {3, "3.0", -1}, {4, "4.0", -1},
    {5, "5.0", -1},  {6, "5.1", 3},     {7, "6.1", 3},  {8, "7.1", 3},
};

// A different tone in every channel (60 Hz in the LFE channel, which AAC
// keeps only below its cut-off), as an aevalsrc source in that layout.
std::string Tones(const LayoutCase& c, int rate, double seconds)
{
    std::string exprs;
    for (int i = 0; i < c.channels; ++i)
    {
        const int hertz = i == c.lfe ? 60 : 300 + 200 * i;
        exprs += (i ? "|" : "") + std::string("0.4*sin(2*PI*") + std::to_string(hertz) + "*t)";
    }
    return "aevalsrc=exprs=" + exprs + ":s=" + std::to_string(rate) + ":d=" + std::to_string(seconds) +
           ":c=" + c.layout;
}

// Interleaved little-endian samples of a width (2, 3 or 4 bytes, signed, or
// 8 for doubles) as numbers.
std::vector<double> Numbers(const std::string& pcm, int width)
{
    std::vector<double> out(pcm.size() / size_t(width));
    for (size_t i = 0; i < out.size(); ++i)
    {
        const char* at = pcm.data() + i * size_t(width);
        if (width == 8)
        {
            std::memcpy(&out[i], at, 8);
            continue;
        }
        uint32_t v = 0;
        for (int b = 0; b < width; ++b)
            v |= uint32_t(uint8_t(at[b])) << (8 * b);
        out[i] = double(int32_t(v << (32 - 8 * width)) >> (32 - 8 * width));
    }
    return out;
}

class MP4SourceChannelsTest : public PluginTest
{
protected:
    std::string PluginPcm(const std::string& path, std::string* info = nullptr)
    {
        std::unique_ptr<IKvAudioInput> input = Plugin("m4a").Input();
        if (!input || input->Open(Wide(path)) != 0)
            return "<not opened>";
        if (info)
            *info = Info(*input, 8) + "/" + Info(*input, 9) + "/" + Info(*input, 10);
        return ReadAll(*input, 10000);
    }
    // What ffmpeg decodes, in its own channel order, in a raw format.
    std::string FfmpegRaw(const std::string& path, const char* format)
    {
        const std::string out = File("ffmpeg.raw");
        if (!FFmpeg({"-i", path, "-f", format, out}))
            return std::string();
        return ReadFile(out);
    }
};

TEST_F(MP4SourceChannelsTest, AppleLosslessChannelsEqualFfmpegsOneByOne)
{
    for (const LayoutCase& c : kAlacLayouts)
    {
        SCOPED_TRACE(c.layout);
        const std::string path = File("alac" + std::to_string(c.channels) + ".m4a");
        ASSERT_TRUE(FFmpeg({"-f", "lavfi", "-i", Tones(c, 44100, 0.3), "-c:a", "alac", "-sample_fmt", "s16p", path}));
        std::string info;
        const std::vector<double> ours = Numbers(PluginPcm(path, &info), 2);
        EXPECT_EQ("44100/" + std::to_string(c.channels) + "/16", info);
        const std::vector<double> reference = Numbers(FfmpegRaw(path, "s16le"), 2);
        ASSERT_FALSE(reference.empty());
        ASSERT_EQ(reference.size(), ours.size());
        for (int channel = 0; channel < c.channels; ++channel)
            EXPECT_EQ(0, ChannelDifference(reference, ours, c.channels, channel, 0)) << "channel " << channel;
    }
}

TEST_F(MP4SourceChannelsTest, AacChannelsMatchFfmpegsOneByOne)
{
    for (const LayoutCase& c : kAacLayouts)
    {
        SCOPED_TRACE(c.layout);
        const std::string path = File("aac" + std::to_string(c.channels) + ".m4a");
        // Without noise substitution, whose noise is each decoder's own.
        ASSERT_TRUE(
            FFmpeg({"-f", "lavfi", "-i", Tones(c, 44100, 0.5), "-c:a", "aac", "-aac_pns", "0", "-b:a", "384k", path}));
        std::string info;
        const std::vector<double> ours = Numbers(PluginPcm(path, &info), 8);
        // Mono is one channel, although FAAD2 decodes it as two.
        EXPECT_EQ("44100/" + std::to_string(c.channels) + "/64", info);
        const std::vector<double> reference = Numbers(FfmpegRaw(path, "f64le"), 8);
        ASSERT_FALSE(reference.empty());
        ASSERT_GT(ours.size(), reference.size() / 2);
        const long offset = BestOffset(reference, ours, c.channels);
        // Another channel's tone would differ by the full amplitude.
        for (int channel = 0; channel < c.channels; ++channel)
            EXPECT_LT(ChannelDifference(reference, ours, c.channels, channel, offset), 1e-4) << "channel " << channel;
    }
}

TEST_F(MP4SourceChannelsTest, AnAacStreamOfOneChannelIsOneChannelAlsoRaw)
{
    const std::string m4a = File("mono.m4a");
    const std::string adts = File("mono.aac");
    ASSERT_TRUE(MakeAac(m4a, "sine=frequency=440:duration=1.5", {"-aac_pns", "0"}));
    // A raw stream opens with 65,536 bytes at hand.
    ASSERT_TRUE(MakeAac(adts, "sine=frequency=440:duration=4", {"-aac_pns", "0", "-b:a", "192k", "-f", "adts"}));
    for (const std::string& path : {m4a, adts})
    {
        SCOPED_TRACE(path);
        std::string info;
        const std::vector<double> ours = Numbers(PluginPcm(path, &info), 8);
        EXPECT_EQ("44100/1/64", info);
        const std::vector<double> reference = Numbers(FfmpegRaw(path, "f64le"), 8);
        ASSERT_FALSE(reference.empty());
        const long offset = BestOffset(reference, ours, 1);
        EXPECT_LT(ChannelDifference(reference, ours, 1, 0, offset), 1e-4);
        // About as many samples as ffmpeg decodes, not twice as many.
        EXPECT_LT(std::fabs(double(ours.size()) - double(reference.size())), 2048.0 * 2);
    }
}

TEST_F(MP4SourceChannelsTest, AnAppleLosslessConfigurationMustDescribeTheSampleEntrysStream)
{
    const std::string real = File("alac.m4a");
    ASSERT_TRUE(alactest::MakeAlacFile(real, "0.6*sin(2*PI*440*t)", 44100, 0.5, 16));
    alactest::AlacTrack track;
    ASSERT_TRUE(alactest::LoadAlacTrack(real, track));
    struct Case
    {
        const char* what;
        unsigned channels, bits, rate;
        int opened;
    } cases[] = {
        {"the entry says what the configuration says", 1, 16, 44100, 0},
        {"the entry says 2 channels", 2, 16, 44100, -1},
        {"the entry says 24 bits", 1, 24, 44100, -1},
        {"the entry says 48000 Hz", 1, 16, 48000, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = File("entry.m4a");
        WriteFile(path, HandMadeM4a(AlacStsd(track.cookie, c.channels, c.bits, c.rate), track.packets, 4096));
        std::unique_ptr<IKvAudioInput> input = Plugin("m4a").Input();
        ASSERT_TRUE(input);
        EXPECT_EQ(c.opened, input->Open(Wide(path)));
    }
}

TEST_F(MP4SourceChannelsTest, AnAppleLosslessRateAboveTheEntrysFieldOpens)
{
    // The entry's rate field cannot hold 96000 Hz: ffmpeg writes 0 there.
    const std::string path = File("hires.m4a");
    ASSERT_TRUE(alactest::MakeAlacFile(path, "0.6*sin(2*PI*440*t)|0.3*sin(2*PI*880*t)", 96000, 0.3, 24));
    std::string info;
    const std::string ours = PluginPcm(path, &info);
    EXPECT_EQ("96000/2/24", info);
    kvtest::TempDir scratch("alac-hires");
    EXPECT_TRUE(ours == alactest::FfmpegPcm(path, 24, scratch));
}

} // namespace
