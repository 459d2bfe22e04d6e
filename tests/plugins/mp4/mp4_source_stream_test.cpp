// Raw ADTS streams through mp4source: from a file and over HTTP from the
// test server (ICY metadata interleaved, titles through GetInfo 7), with
// and without the buffering reader, the resync over damaged bytes, and the
// streams and files that do not open.
#include "MP4SourceTestFiles.h"

#include "platform/reader/ReaderTestSupport.h"

using namespace plugintest;
using namespace mp4sourcetest;

namespace {

class MP4SourceStreamTest : public PluginTest
{
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        kvtest::UnsetProxies();
    }

    // An ADTS stream of ffmpeg's encoder: stereo tones, long enough for the
    // sync search.
    std::string MakeAdts(const std::string& name, double seconds = 6)
    {
        const std::string path = File(name);
        const std::string source = "aevalsrc=0.4*sin(2*PI*440*t)|0.4*sin(2*PI*660*t):s=44100:d=" + std::to_string(seconds);
        if (!MakeAac(path, source, {"-f", "adts"}))
            return std::string();
        return path;
    }
    // The PCM of a path or URL through the loaded plug-in; "<not opened>"
    // when Open refused. title gets GetInfo 7 after Open and at the end.
    std::string PluginPcm(const std::string& where, std::string* title = nullptr)
    {
        std::unique_ptr<IKvAudioInput> input = Plugin("aac").Input();
        if (!input || input->Open(Wide(where)) != 0)
            return "<not opened>";
        if (title)
            *title = Info(*input, 7);
        std::string pcm = ReadAll(*input, 30000);
        if (title)
            *title += "/" + Info(*input, 7);
        return pcm;
    }
    std::string Url(const readertest::TestServer& server, const std::string& query)
    {
        return Utf8(KvString(server.Url("/stream?" + query).c_str()));
    }
    // Whole ADTS frames of a stream: each one's offset.
    static std::vector<size_t> FrameStarts(const std::string& adts)
    {
        std::vector<size_t> starts;
        for (size_t at = 0; at + 7 <= adts.size();)
        {
            const unsigned char* b = reinterpret_cast<const unsigned char*>(adts.data() + at);
            if (b[0] != 0xFF || (b[1] & 0xF0) != 0xF0)
                break;
            const size_t length = (size_t(b[3] & 3) << 11) | (size_t(b[4]) << 3) | (b[5] >> 5);
            if (length < 7)
                break;
            starts.push_back(at);
            at += length;
        }
        return starts;
    }
};

TEST_F(MP4SourceStreamTest, AdtsFromAFileEqualsWhatFaadWrites)
{
    const std::string path = MakeAdts("tones.aac");
    ASSERT_FALSE(path.empty());
    std::unique_ptr<IKvAudioInput> input = Plugin("aac").Input();
    ASSERT_TRUE(input && input->Open(Wide(path)) == 0);
    EXPECT_EQ("44100/2/64", Info(*input, 8) + "/" + Info(*input, 9) + "/" + Info(*input, 10));
    // A raw stream has no length and cannot seek.
    EXPECT_EQ("-1", Info(*input, 12));
    EXPECT_EQ(-1, input->SetValue(3, L"1000"));
    std::vector<char> first(200000);
    ASSERT_EQ(int(first.size()), input->Read(first.data(), int(first.size())));
    // The running bit rate, of the latest frame: ffmpeg's default is 128
    // kbit/s.
    const int bitrate = std::stoi(Info(*input, 0));
    EXPECT_GT(bitrate, 60);
    EXPECT_LT(bitrate, 250);
    const std::vector<float> ours = NarrowedDoubles(std::string(first.data(), first.size()) + ReadAll(*input, 7777));
    const std::vector<float> faad = FaadFloats(path, File("faad.raw"));
    ASSERT_FALSE(faad.empty());
    EXPECT_EQ(faad.size(), ours.size());
    EXPECT_EQ(-1, FirstDifference(faad, ours));
}

TEST_F(MP4SourceStreamTest, IcyStreamOverHttpPlaysAndNamesItsTitles)
{
    const std::string path = MakeAdts("radio.aac");
    ASSERT_FALSE(path.empty());
    const std::string local = PluginPcm(path);
    ASSERT_GT(local.size(), 100000u);
    readertest::TestServer server;
    ASSERT_TRUE(server.Start());
    struct Case
    {
        const char* interval;
        const char* titles; // after Open, at the end
    } cases[] = {
        // Open's sync search reads past the first block.
        {"8000", "First Song/Second Song"},
        // The station name until a title arrives.
        {"70000", "Kv Radio/First Song"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.interval);
        std::string titles;
        const std::string remote = PluginPcm(Url(server, "file=" + path + "&icy=" + c.interval +
                                                             "&icyname=Kv%20Radio&icytitle=First%20Song"
                                                             "&icytitle=Second%20Song"),
                                             &titles);
        EXPECT_EQ(c.titles, titles);
        EXPECT_EQ(local.size(), remote.size());
        EXPECT_TRUE(local == remote) << "the metadata blocks are no part of the audio";
    }
    // A stream without metadata plays the same.
    EXPECT_TRUE(PluginPcm(Url(server, "file=" + path)) == local);
}

TEST_F(MP4SourceStreamTest, ALibraryServerIsReadWithoutTheBufferingReader)
{
    const std::string path = MakeAdts("library.aac");
    ASSERT_FALSE(path.empty());
    readertest::TestServer server;
    ASSERT_TRUE(server.Start());
    CAudioInputPluginOwner owner;
    struct Case
    {
        const char* header;
        bool buffered;
    } cases[] = {
        {"", true},
        {"&header=X-Tavrin-Library-Server:0", true},
        {"&header=X-Tavrin-Library-Server:1", false},
        {"&header=X-Tavrin-Library-Server:12", false},
    };
    std::string first;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.header);
        SourceView source(&owner);
        ASSERT_EQ(0, source.Open(Wide(Url(server, "file=" + path + c.header))));
        EXPECT_EQ(c.buffered, source.IsRemoteBuffered());
        EXPECT_EQ(CMP4InputSource::KindRawAAC, source.GetStreamKind());
        const std::string pcm = ReadAll(source, 20000);
        EXPECT_GT(pcm.size(), 100000u);
        if (first.empty())
            first = pcm;
        EXPECT_TRUE(pcm == first);
    }
    // A local file is never wrapped.
    SourceView local(&owner);
    ASSERT_EQ(0, local.Open(Wide(path)));
    EXPECT_FALSE(local.IsRemoteBuffered());
}

TEST_F(MP4SourceStreamTest, DamagedBytesAreSkippedToTheNextFrame)
{
    const std::string path = MakeAdts("clean.aac");
    ASSERT_FALSE(path.empty());
    const std::string clean = ReadFile(path);
    const std::vector<size_t> frames = FrameStarts(clean);
    ASSERT_GT(frames.size(), 200u);
    const size_t cut = frames[150];
    const std::string whole = PluginPcm(path);
    ASSERT_GT(whole.size(), 0u);
    const size_t frameBytes = 1024 * 2 * sizeof(double);

    // 3,000 zero bytes between two frames: the search steps over them and
    // every frame still plays.
    const std::string damaged = File("damaged.aac");
    WriteFile(damaged, clean.substr(0, cut) + std::string(3000, '\0') + clean.substr(cut));
    const std::string resynced = PluginPcm(damaged);
    EXPECT_EQ(whole.size(), resynced.size());
    EXPECT_TRUE(resynced.substr(0, 149 * frameBytes) == whole.substr(0, 149 * frameBytes));

    // More than 65,536 bytes without a frame end the stream there.
    const std::string ruined = File("ruined.aac");
    WriteFile(ruined, clean.substr(0, cut) + std::string(70000, '\x11') + clean.substr(cut));
    const std::string ended = PluginPcm(ruined);
    EXPECT_LT(ended.size(), 151 * frameBytes);
    EXPECT_GE(ended.size(), 148 * frameBytes);
    EXPECT_TRUE(ended.substr(0, 148 * frameBytes) == whole.substr(0, 148 * frameBytes));
}

TEST_F(MP4SourceStreamTest, StreamsAndFilesThatDoNotOpen)
{
    const std::string adts = MakeAdts("short.aac");
    ASSERT_FALSE(adts.empty());
    const std::string bytes = ReadFile(adts);
    ASSERT_GT(bytes.size(), 65536u);
    const std::string mp3 = File("mpeg1.mp4");
    ASSERT_TRUE(FFmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "libmp3lame", mp3}));
    struct Case
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"7 bytes", bytes.substr(0, 7)},
        {"an ADTS stream one byte short of the sync search", bytes.substr(0, 65535)},
        {"64 KiB without a frame header", std::string(70000, '\x42')},
        {"an MP4 of MPEG-1 audio only", ReadFile(mp3)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = File("refused.aac");
        WriteFile(path, c.bytes);
        EXPECT_EQ("<not opened>", PluginPcm(path));
    }
    // 65,536 bytes are enough.
    const std::string enough = File("enough.aac");
    WriteFile(enough, bytes.substr(0, 65536));
    EXPECT_NE("<not opened>", PluginPcm(enough));
}

TEST_F(MP4SourceStreamTest, AnMP4NamedAacOpensAsMP4)
{
    const std::string m4a = File("song.m4a");
    ASSERT_TRUE(MakeAac(m4a, "sine=frequency=523:duration=1.5"));
    const std::string named = File("song.aac");
    WriteFile(named, ReadFile(m4a));
    std::unique_ptr<IKvAudioFileInfo> info = Plugin("aac").FileInfo();
    ASSERT_TRUE(info && info->Open(Wide(named)) == 1);
    EXPECT_EQ("MP4 AAC", Field(*info, L"Compression"));
    info.reset();
    const std::string pcm = PluginPcm(named);
    EXPECT_GT(pcm.size(), 0u);
    EXPECT_TRUE(pcm == PluginPcm(m4a));
}

} // namespace
