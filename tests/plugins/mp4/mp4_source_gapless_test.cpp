// mp4source's packet arithmetic: the gapless delay and padding of
// "iTunSMPB" (doubled for HE-AAC), the packet length from the
// AudioSpecificConfig, the seek to a packet, the sample counts of Apple
// Lossless packets against what the sample table claims, channel counts the
// format record cannot hold, and the answers to GetInfo and Command.
#include "MP4SourceTestFiles.h"

using namespace plugintest;
using namespace mp4sourcetest;

namespace {

// AudioSpecificConfigs: AAC-LC 44.1 kHz stereo, the same with 960-sample
// frames, and HE-AAC signalled explicitly (SBR over a 22.05 kHz core,
// 44.1 kHz out).
const std::string kLcConfig("\x12\x10", 2);
const std::string kLc960Config("\x12\x14", 2);
const std::string kHeConfig("\x2B\x92\x08\x00", 4);

const wchar_t kSmpb[] = L" 00000000 00000840 000001C4 0000000000015800 00000000 00000000";

class MP4SourceGaplessTest : public PluginTest
{
protected:
    CAudioInputPluginOwner m_owner;

    // A hand-made AAC file of count copies of a packet, with an "iTunSMPB"
    // item when smpb is given.
    std::string HandMadeAac(const std::string& config, const wchar_t* smpb, size_t count = 10)
    {
        const std::string path = File("made.m4a");
        WriteFile(path, HandMadeM4a(AacStsd(config), std::vector<std::string>(count, std::string(20, '\x5A')), 1024));
        if (smpb && !SetTagWithLibrary(path, L"iTunSMPB", smpb))
            return std::string();
        return path;
    }
    // ffmpeg's AAC of a stereo tone pair.
    std::string RealAac(const std::string& name, double seconds)
    {
        const std::string path = File(name);
        if (!MakeAac(path, "aevalsrc=0.4*sin(2*PI*440*t)|0.4*sin(2*PI*550*t):s=44100:d=" + std::to_string(seconds)))
            return std::string();
        return path;
    }
};

TEST_F(MP4SourceGaplessTest, PacketLengthAndGaplessValuesFromConfigAndTag)
{
    struct Case
    {
        const char* what;
        std::string config;
        const wchar_t* smpb;
        int64_t frameLength, delay, padding;
        int32_t startSkip, endTrim;
    } cases[] = {
        {"AAC-LC", kLcConfig, kSmpb, 1024, 2112, 452, 1088, 452},
        {"HE-AAC doubles all", kHeConfig, kSmpb, 2048, 4224, 904, 2176, 904},
        {"960-sample frames", kLc960Config, kSmpb, 960, 2112, 452, 1152, 452},
        {"no tag", kLcConfig, nullptr, 1024, 0, 0, 0, 0},
        {"two pieces are not enough", kLcConfig, L"0 840", 1024, 0, 0, 0, 0},
        {"a delay below one packet skips nothing", kLcConfig, L"0 200 10", 1024, 512, 16, 0, 16},
        {"blanks, signs, case and trailing letters", kHeConfig, L"\t0   +3Ffz  -1 ", 2048, 2046, -2, 0, -2},
        {"a value past 64 bits", kLcConfig, L"0 1ffffffffffffffff 5", 1024, -1, 5, 0, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = HandMadeAac(c.config, c.smpb);
        ASSERT_FALSE(path.empty());
        SourceView source(&m_owner);
        ASSERT_EQ(0, source.Open(Wide(path)));
        EXPECT_EQ(CMP4InputSource::KindMP4AAC, source.GetStreamKind());
        EXPECT_EQ(c.frameLength, source.FrameLength());
        EXPECT_EQ(c.delay, source.Gapless().delay);
        EXPECT_EQ(c.padding, source.Gapless().padding);
        EXPECT_EQ(c.startSkip, source.StartSkip());
        EXPECT_EQ(c.endTrim, source.EndTrim());
        EXPECT_EQ(10, source.SampleCount());
        EXPECT_EQ(10 * c.frameLength, source.TotalSamples());
    }
}

TEST_F(MP4SourceGaplessTest, DelayAndPaddingAreDroppedFromARealFile)
{
    const std::string path = RealAac("gapless.m4a", 2);
    ASSERT_FALSE(path.empty());
    const int64_t frame = 2 * sizeof(double);
    ASSERT_TRUE(SetTagWithLibrary(path, L"iTunSMPB", kSmpb));

    SourceView source(&m_owner);
    ASSERT_EQ(0, source.Open(Wide(path)));
    ASSERT_EQ(1088, source.StartSkip());
    // The decoder's first packet gives nothing; the next one is dropped
    // whole, the third loses what is left of the delay.
    const int32_t left[] = {1088, 64, 0};
    for (int32_t expected : left)
    {
        ASSERT_EQ(0, source.FillBuffer());
        EXPECT_EQ(expected, source.StartSkip());
    }
    EXPECT_EQ((1024 - 64) * frame, source.BufferFill());
    EXPECT_EQ(452, source.EndTrim());
}

TEST_F(MP4SourceGaplessTest, TrimmedSamplesAreExactlyTheDelayAndThePadding)
{
    const std::string path = RealAac("counts.m4a", 2);
    ASSERT_FALSE(path.empty());
    std::string whole;
    {
        std::unique_ptr<IKvAudioInput> input = Plugin("m4a").Input();
        ASSERT_TRUE(input && input->Open(Wide(path)) == 0);
        whole = ReadAll(*input);
    }
    ASSERT_TRUE(SetTagWithLibrary(path, L"iTunSMPB", kSmpb));
    std::unique_ptr<IKvAudioInput> input = Plugin("m4a").Input();
    ASSERT_TRUE(input && input->Open(Wide(path)) == 0);
    const std::string trimmed = ReadAll(*input, 5000);
    const size_t frame = 2 * sizeof(double);
    ASSERT_EQ(whole.size() - (1088 + 452) * frame, trimmed.size());
    EXPECT_TRUE(trimmed == whole.substr(1088 * frame, trimmed.size()));
}

TEST_F(MP4SourceGaplessTest, SeekToHalfOfAThousandPacketsContinuesAtPacket500)
{
    const std::string real = RealAac("long.m4a", 24);
    ASSERT_FALSE(real.empty());
    alactest::AlacTrack track;
    ASSERT_TRUE(alactest::LoadAlacTrack(real, track));
    ASSERT_GE(track.packets.size(), 1000u);
    track.packets.resize(1000);
    const std::string path = File("thousand.m4a");
    WriteFile(path, HandMadeM4a(AacStsd(track.cookie), track.packets, 1024));

    SourceView source(&m_owner);
    ASSERT_EQ(0, source.Open(Wide(path)));
    const std::string whole = ReadAll(source);
    const size_t frame = 2 * sizeof(double);
    // The decoder's first packet gives nothing.
    ASSERT_EQ(size_t(999) * 1024 * frame, whole.size());
    const long long duration = std::stoll(Info(source, 1));
    ASSERT_EQ(0, source.SetValue(3, Wide(std::to_string(duration / 2)).GetString()));
    EXPECT_EQ(500, source.SampleIndex());
    const std::string after = ReadAll(source);
    // Packet 500 on; the decoder settles within a packet after its reset,
    // then gives what the straight decode gave for the same packets.
    ASSERT_EQ(size_t(500) * 1024 * frame, after.size());
    const size_t settled = 2 * 1024 * frame;
    EXPECT_TRUE(after.substr(settled) == whole.substr(whole.size() - after.size() + settled));
    EXPECT_EQ(1000, source.SampleIndex());
    // Before the start is the first packet, past the end the end.
    ASSERT_EQ(0, source.SetValue(3, L"-5000"));
    EXPECT_EQ(0, source.SampleIndex());
    ASSERT_EQ(0, source.SetValue(3, L"99999999"));
    EXPECT_EQ(1000, source.SampleIndex());
    EXPECT_EQ("", ReadAll(source));
}

TEST_F(MP4SourceGaplessTest, AppleLosslessDecodesNoMoreThanItsFrameHolds)
{
    const std::string real = File("alac.m4a");
    ASSERT_TRUE(alactest::MakeAlacFile(real, "0.6*sin(2*PI*440*t)|0.5*sin(2*PI*220*t)", 44100, 1.5, 16));
    kvtest::TempDir scratch("alac-long");
    const std::string reference = alactest::FfmpegPcm(real, 16, scratch);
    ASSERT_FALSE(reference.empty());
    alactest::AlacTrack track;
    ASSERT_TRUE(alactest::LoadAlacTrack(real, track));
    const uint32_t count = uint32_t(track.packets.size());
    ASSERT_GT(count, 2u);
    const std::string stsd = AlacStsd(track.cookie, 2, 16, 44100);

    // The table claims far more samples for every packet after the first
    // than a packet or the buffer holds: each decodes what it carries.
    const std::string path = File("claims.m4a");
    WriteFile(path, HandMadeM4a(stsd, track.packets, 4096, 44100, 0, 0, {{1, 4096}, {count - 1, 1u << 20}}));
    std::unique_ptr<IKvAudioInput> input = Plugin("m4a").Input();
    ASSERT_TRUE(input && input->Open(Wide(path)) == 0);
    const std::string pcm = ReadAll(*input, 3000);
    EXPECT_EQ(reference.size(), pcm.size());
    EXPECT_TRUE(reference == pcm);

    // Packets of no length: the file opens with nothing to count, play or
    // seek in, and the bit rate stays as it was.
    const std::string empty = File("zero.m4a");
    WriteFile(empty, HandMadeM4a(stsd, track.packets, 0));
    SourceView source(&m_owner);
    ASSERT_EQ(0, source.Open(Wide(empty)));
    EXPECT_EQ("-1", Info(source, 1));
    EXPECT_EQ("-1", Info(source, 12));
    const std::string bitrate = Info(source, 0);
    EXPECT_EQ(-1, source.SetValue(3, L"100"));
    EXPECT_EQ("", ReadAll(source));
    EXPECT_EQ(bitrate, Info(source, 0));
}

TEST_F(MP4SourceGaplessTest, ACountTheFileCannotHoldEndsAtTheFileNotAtTheCount)
{
    // Ten 20-byte packets in the media data, then the movie box; the
    // tables claim 2^32 - 1 packets of 20 bytes in one chunk.
    const std::string ftyp = mp4test::Ftyp();
    const uint32_t first = uint32_t(ftyp.size() + 8);
    const std::string mdat = mp4test::Box("mdat", std::string(200, '\x5A'));
    const auto fileOf = [&](const std::string& stsc) {
        const std::string tables = AacStsd(kLcConfig) + mp4test::Stts({{UINT32_MAX, 1024}}) + stsc +
                                   mp4test::Stsz(20, UINT32_MAX) + mp4test::StcoOf({first});
        return ftyp + mdat +
               mp4test::Box("moov", mp4test::Mvhd(44100, 1024) +
                                        mp4test::Track(1, 1024, 44100, "soun", mp4test::Smhd(), tables));
    };
    struct Case
    {
        const char* what;
        std::string file;
        // The packets passed over before the end: those that lie in the file.
        int64_t inFile;
    };
    const std::string counted = fileOf(mp4test::Stsc({{1, UINT32_MAX, 1}}));
    const Case cases[] = {
        {"packets past the end of the file", counted, int64_t((counted.size() - first) / 20)},
        // Runs that do not follow each other make the chunk table unusable:
        // no packet has a place.
        {"packets without a place", fileOf(mp4test::Stsc({{1, UINT32_MAX, 1}, {1, UINT32_MAX, 1}})), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = File("claims-billions.m4a");
        WriteFile(path, c.file);
        SourceView source(&m_owner);
        ASSERT_EQ(0, source.Open(Wide(path)));
        EXPECT_EQ(int64_t(UINT32_MAX), source.SampleCount());
        int fills = 0;
        while (!source.EndOfStream() && fills < 100000)
        {
            EXPECT_EQ(0, source.FillBuffer());
            ++fills;
        }
        EXPECT_TRUE(source.EndOfStream());
        EXPECT_EQ(c.inFile, source.SampleIndex());
        EXPECT_EQ("", ReadAll(source));
        // The source stays usable: a seek to the start plays the same again.
        EXPECT_EQ(0, source.SetValue(3, L"0"));
        EXPECT_EQ(0, source.SampleIndex());
        EXPECT_FALSE(source.EndOfStream());
        EXPECT_EQ(0, source.FillBuffer());
        EXPECT_EQ(c.inFile > 0 ? 1 : 0, source.SampleIndex());
    }
}

TEST_F(MP4SourceGaplessTest, ChannelCountsTheFormatRecordCannotHoldFail)
{
    SourceView source(&m_owner);
    EXPECT_FALSE(source.SetOutputFormat(64, 44100, 0));
    EXPECT_FALSE(source.SetOutputFormat(64, 44100, 33));
    EXPECT_TRUE(source.SetOutputFormat(64, 44100, 32));
    EXPECT_EQ(32 * 8u, source.GetOutputFormat().blockAlign);

    const std::string real = File("alac.m4a");
    ASSERT_TRUE(alactest::MakeAlacFile(real, "0.6*sin(2*PI*440*t)", 44100, 0.5, 16));
    alactest::AlacTrack track;
    ASSERT_TRUE(alactest::LoadAlacTrack(real, track));
    for (unsigned channels : {0u, 33u, 255u})
    {
        SCOPED_TRACE(channels);
        // The channel count of the configuration, byte 9 of its 24, and of
        // the sample entry alike.
        std::string cookie = track.cookie;
        cookie[cookie.size() - 24 + 9] = char(channels);
        const std::string path = File("channels.m4a");
        WriteFile(path, HandMadeM4a(AlacStsd(cookie, channels, 16, 44100), track.packets, 4096));
        SourceView opened(&m_owner);
        EXPECT_EQ(-1, opened.Open(Wide(path)));
    }
}

TEST_F(MP4SourceGaplessTest, InfoAndCommandAnswers)
{
    const std::string aac = RealAac("aac.m4a", 0.5);
    ASSERT_FALSE(aac.empty());
    const std::string alac = File("alac.m4a");
    ASSERT_TRUE(alactest::MakeAlacFile(alac, "0.6*sin(2*PI*440*t)", 44100, 0.5, 16));
    struct Case
    {
        std::string path;
        const char* info29;
    } cases[] = {{aac, "1"}, {alac, "0"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        std::unique_ptr<IKvAudioInput> input = Plugin("m4a").Input();
        ASSERT_TRUE(input && input->Open(Wide(c.path)) == 0);
        EXPECT_EQ(c.info29, Info(*input, 29));
        EXPECT_EQ("<-1>", Info(*input, 30));
        EXPECT_EQ("1", Info(*input, 27));
        EXPECT_EQ("MP4 & AAC input plug-in", Info(*input, 2));
        // Neither ICY text without a stream.
        EXPECT_EQ("<-1>", Info(*input, 5));
        EXPECT_EQ("<-1>", Info(*input, 7));
        EXPECT_EQ(-1, input->Command(1, 0, 0));
        EXPECT_EQ(0, input->Command(4, 0, 0));
        EXPECT_EQ(-1, input->Command(3, 0, 0));
        EXPECT_EQ(-1, input->SetValue(5, L"1"));
    }
    std::unique_ptr<IKvAudioInput> input = Plugin("m4a").Input();
    EXPECT_EQ("M4A; Apple AAC / ALAC Audio File (*.m4a);MP4; Apple AAC / ALAC Audio File (*.mp4);"
              "AAC; AAC Audio File (*.aac);3GA; 3GA Audio File (*.3ga)",
              Info(*input, 4));
}

} // namespace
