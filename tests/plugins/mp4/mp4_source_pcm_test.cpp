// mp4source's PCM as the host reads it: AAC files of ffmpeg's encoder equal
// what faad writes for them (the same decoding library, narrowed to float),
// 5.1 arrives in wave order, and Apple Lossless files equal ffmpeg's own
// decode bit for bit, also after a seek.
#include "MP4SourceTestFiles.h"

using namespace plugintest;
using namespace mp4sourcetest;

namespace {

class MP4SourcePcmTest : public PluginTest
{
protected:
    // The PCM of a file through the loaded plug-in; info gets GetInfo 8, 9, 10.
    std::string PluginPcm(const std::string& path, std::string* info = nullptr, int piece = 65536)
    {
        std::unique_ptr<IKvAudioInput> input = Plugin("m4a").Input();
        if (!input || input->Open(Wide(path)) != 0)
            return "<not opened>";
        if (info)
            *info = Info(*input, 8) + "/" + Info(*input, 9) + "/" + Info(*input, 10);
        return ReadAll(*input, piece);
    }
};

TEST_F(MP4SourcePcmTest, AacEqualsWhatFaadWrites)
{
    struct Case
    {
        const char* what;
        std::string source;
        const char* info;
    } cases[] = {
        // FAAD2 hands mono out as two equal channels (it cannot know there
        // is no parametric stereo), and so does faad; the plug-in keeps one.
        {"mono", "sine=frequency=440:duration=1", "44100/1/64"},
        {"stereo", "aevalsrc=0.4*sin(2*PI*300*t)|0.4*sin(2*PI*3000*t):s=48000:d=1.2", "48000/2/64"},
        {"5.1", SixTones(), "44100/6/64"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = File("aac.m4a");
        ASSERT_TRUE(MakeAac(path, c.source));
        std::string info;
        const std::vector<float> ours = NarrowedDoubles(PluginPcm(path, &info, 7777));
        EXPECT_EQ(c.info, info);
        std::vector<float> faad = FaadFloats(path, File("faad.raw"));
        ASSERT_FALSE(faad.empty());
        if (std::string(c.what) == "mono")
        {
            std::vector<float> left;
            for (size_t i = 0; i + 1 < faad.size(); i += 2)
            {
                EXPECT_EQ(faad[i], faad[i + 1]);
                left.push_back(faad[i]);
            }
            faad.swap(left);
        }
        EXPECT_EQ(faad.size(), ours.size());
        EXPECT_EQ(-1, FirstDifference(faad, ours));
    }
}

TEST_F(MP4SourcePcmTest, SurroundComesInWaveOrder)
{
    const std::string path = File("tones.m4a");
    ASSERT_TRUE(MakeAac(path, SixTones()));
    const std::vector<float> pcm = NarrowedDoubles(PluginPcm(path));
    ASSERT_FALSE(pcm.empty());
    // L, R, C, LFE, Ls, Rs as the tones were made.
    const double tones[6] = {300, 500, 700, 60, 1100, 1300};
    for (int c = 0; c < 6; ++c)
        EXPECT_NEAR(tones[c], ToneOf(pcm, 6, c, 4096, 22050, 44100), tones[c] * 0.02) << "channel " << c;
}

TEST_F(MP4SourcePcmTest, AppleLosslessEqualsFfmpegBitForBit)
{
    struct Case
    {
        const char* what;
        const char* exprs;
        int bits;
        const char* info;
    } cases[] = {
        {"16-bit mono", "0.7*sin(2*PI*440*t)", 16, "44100/1/16"},
        {"16-bit stereo", "0.5*sin(2*PI*300*t)|0.5*random(0)-0.25", 16, "44100/2/16"},
        {"24-bit stereo", "0.9*sin(2*PI*1000*t)|0.3*sin(2*PI*50*t)", 24, "44100/2/24"},
        // The stream carries C L R Ls Rs LFE; ffmpeg and the plug-in both
        // hand out L R C LFE Ls Rs.
        {"24-bit 5.1",
         "0.5*sin(2*PI*300*t)|0.5*sin(2*PI*500*t)|0.5*sin(2*PI*700*t)|0.5*sin(2*PI*60*t)|0.5*sin(2*PI*1100*t)|"
         "0.5*sin(2*PI*1300*t)",
         24, "44100/6/24"},
    };
    kvtest::TempDir scratch("alac-ref");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = File("alac.m4a");
        ASSERT_TRUE(alactest::MakeAlacFile(path, c.exprs, 44100, 1.3, c.bits));
        std::string info;
        const std::string ours = PluginPcm(path, &info, 10000);
        EXPECT_EQ(c.info, info);
        const std::string reference = alactest::FfmpegPcm(path, c.bits, scratch);
        ASSERT_FALSE(reference.empty());
        EXPECT_EQ(reference.size(), ours.size());
        EXPECT_TRUE(reference == ours);
    }
}

TEST_F(MP4SourcePcmTest, AppleLosslessSeekContinuesAtThePacket)
{
    const std::string path = File("seek.m4a");
    ASSERT_TRUE(alactest::MakeAlacFile(path, "0.6*sin(2*PI*440*t)|0.6*sin(2*PI*660*t)", 44100, 10, 16));
    kvtest::TempDir scratch("alac-seek");
    const std::string reference = alactest::FfmpegPcm(path, 16, scratch);
    std::unique_ptr<IKvAudioInput> input = Plugin("m4a").Input();
    ASSERT_TRUE(input && input->Open(Wide(path)) == 0);
    // 108 packets of 4096 frames (the last one partial, counted whole):
    // half the duration is packet 54.
    ASSERT_EQ("442368", Info(*input, 12));
    const long long duration = std::stoll(Info(*input, 1));
    ASSERT_EQ(0, input->SetValue(3, Wide(std::to_string(duration / 2)).GetString()));
    const std::string after = ReadAll(*input);
    const size_t from = size_t(54) * 4096 * 4;
    ASSERT_GT(reference.size(), from);
    EXPECT_TRUE(after == reference.substr(from));
    // Back to the start: every sample again.
    ASSERT_EQ(0, input->SetValue(3, L"0"));
    EXPECT_TRUE(ReadAll(*input) == reference);
}

} // namespace
