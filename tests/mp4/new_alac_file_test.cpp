// New Apple Lossless files built from frames: the chunks of five and their
// tables, the frames at their offsets, the durations of the movie, media and
// track headers (exactly compared, long ones in version 1 headers), the
// average bit rate in the cookie, the file-type brands, and the failures:
// a target that cannot be opened, frames the file system refused (a
// file-size limit in a child process) and a layout past 4 GiB, none of which
// leaves a copy behind.
#include "NewFileSupport.h"

#include "mp4/CFTYPAtom.h"
#include "mp4/CMDATAtom.h"
#include "mp4/CMDHDAtom.h"
#include "mp4/CMDIAAtom.h"
#include "mp4/CMVHDAtom.h"
#include "mp4/CSTSZAtom.h"
#include "mp4/CTKHDAtom.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mp4test;

namespace {

class NewALACFile : public MP4Test
{
protected:
    std::vector<std::string> Listing() const { return kvtest::ListFolder(m_home.Path()); }
};

uint32_t BE32At(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

TEST_F(NewALACFile, FramesGoInChunksOfFiveAndLieAtTheirOffsets)
{
    struct Case
    {
        const char* name;
        std::vector<Frame> frames;
        Runs stsc;
        Runs stts;
        uint32_t chunks;
    };
    std::vector<Frame> thirteen = FramesOf(std::vector<uint32_t>(12, 300), 4096);
    thirteen.push_back({SampleBytes(12, 77), 1000});
    const Case cases[] = {
        {"12 x 4096 and 1 x 1000", thirteen, {{1, 5, 1}, {3, 3, 1}}, {{12, 4096}, {1, 1000}}, 3},
        {"10 frames", FramesOf({10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 4096), {{1, 5, 1}}, {{10, 4096}}, 2},
        {"one frame", FramesOf({999}, 352), {{1, 1, 1}}, {{1, 352}}, 1},
    };
    for (const Case& c : cases)
    {
        const std::string path = File(std::string(c.name) + ".m4a");
        ASSERT_TRUE(WriteNewFile(path, PCMFormat(2, 44100, 16), c.frames)) << c.name;
        OpenedFile f(path);
        ASSERT_TRUE(f.ok) << c.name << ": " << f.error;
        CSTBLAtom* stbl = f.file.GetMovie()->GetAudioTrack()->GetSampleTable();
        EXPECT_EQ(StscRuns(*stbl->GetSTSC()), c.stsc) << c.name;
        EXPECT_EQ(SttsRuns(*stbl->GetSTTS()), c.stts) << c.name;
        EXPECT_EQ(stbl->GetChunkCount(), c.chunks) << c.name;
        EXPECT_EQ(stbl->GetChunkOffsets()->GetCode(), KvFourCC("stco")) << c.name;
        // Every frame's bytes where the tables place it.
        const std::string bytes = ReadFile(path);
        ASSERT_EQ(f.file.GetMovie()->GetAudioSampleCount(), c.frames.size()) << c.name;
        for (uint32_t i = 0; i < c.frames.size(); ++i)
        {
            uint64_t offset = 0;
            uint32_t size = 0, duration = 0;
            ASSERT_TRUE(f.file.GetMovie()->GetAudioSampleInfo(i, offset, size, duration));
            EXPECT_EQ(bytes.substr(size_t(offset), size), c.frames[i].bytes) << c.name << " frame " << i;
            EXPECT_EQ(duration, c.frames[i].duration);
        }
        // Nothing but the file in its folder.
        EXPECT_EQ(Listing(), std::vector<std::string>{std::string(c.name) + ".m4a"}) << c.name;
        kvtest::RemoveTree(path);
    }
}

TEST_F(NewALACFile, TheFileStartsWithTheM4ABrandsAndHoldsOneALACTrack)
{
    const std::string path = File("brands.m4a");
    ASSERT_TRUE(WriteNewFile(path, PCMFormat(1, 32000, 24), FramesOf({40, 41}, 4096)));
    const std::string bytes = ReadFile(path);
    EXPECT_EQ(Hex(bytes.substr(0, 32)), Hex(Box("ftyp", "M4A " + BE32(0) + "M4A mp42isom" + BE32(0))));
    OpenedFile f(path);
    ASSERT_TRUE(f.ok) << f.error;
    // ftyp, moov, mdat: the save's order.
    ASSERT_EQ(f.file.GetTopLevelCount(), 3);
    EXPECT_EQ(f.file.GetTopLevelAtom(1)->GetCode(), KvFourCC("moov"));
    EXPECT_EQ(f.file.GetTopLevelAtom(2)->GetCode(), KvFourCC("mdat"));
    EXPECT_EQ(f.file.GetCodecType(), uint32_t(kMP4CodecALAC));
    EXPECT_EQ(f.file.GetChannels(), 1u);
    EXPECT_EQ(f.file.GetBitsPerSample(), 24u);
    EXPECT_EQ(f.file.GetSampleRate(), 32000u);
    EXPECT_EQ(f.file.GetMovie()->GetTrack(0)->GetTrackHeader()->GetTrackId(), 1u);
    EXPECT_EQ(f.file.GetMovie()->GetMovieHeader()->GetNextTrackId(), 2u);
}

TEST_F(NewALACFile, TheMovieTakesTheMediaDurationAndTimeScaleWhenTheTrackIsLonger)
{
    struct Case
    {
        uint32_t rate;
        std::vector<Frame> frames;
        uint64_t duration;
    } cases[] = {
        // Ten seconds at 44100 Hz.
        {44100, FramesOf(std::vector<uint32_t>(100, 8), 4410), 441000},
        // Under a second at 48000 Hz: no longer duration 0 at 44100.
        {48000, FramesOf({8, 8, 8, 8, 8}, 4410), 22050},
        // Durations that need 64-bit fields.
        {44100, {{"ab", 0xFFFFFFFFu}, {"cd", 0xFFFFFFFFu}}, 0x1FFFFFFFEull},
    };
    for (const Case& c : cases)
    {
        const std::string path = File("d" + std::to_string(c.duration) + ".m4a");
        ASSERT_TRUE(WriteNewFile(path, PCMFormat(2, c.rate, 16), c.frames));
        OpenedFile f(path);
        ASSERT_TRUE(f.ok) << f.error;
        const CMVHDAtom* mvhd = f.file.GetMovie()->GetMovieHeader();
        const CTRAKAtom* track = f.file.GetMovie()->GetAudioTrack();
        const CMDHDAtom* mdhd = track->GetMedia()->GetMediaHeader();
        EXPECT_EQ(mvhd->GetDuration(), c.duration) << c.duration;
        EXPECT_EQ(mvhd->GetTimeScale(), c.rate) << c.duration;
        EXPECT_EQ(mdhd->GetDuration(), c.duration);
        EXPECT_EQ(mdhd->GetTimeScale(), c.rate);
        EXPECT_EQ(track->GetTrackHeader()->GetDuration(), c.duration);
        const uint8_t version = c.duration > UINT32_MAX ? 1 : 0;
        EXPECT_EQ(mvhd->GetVersion(), version) << c.duration;
        EXPECT_EQ(mdhd->GetVersion(), version);
        EXPECT_EQ(track->GetTrackHeader()->GetVersion(), version);
    }
}

TEST_F(NewALACFile, TheCookieCarriesTheAverageBitRate)
{
    struct Case
    {
        const char* name;
        std::vector<Frame> frames;
        uint32_t bitRate;
    } cases[] = {
        // 1,000,000 bytes over 441000 samples at 44100 Hz.
        {"ten seconds", {{std::string(400000, 'x'), 176400}, {std::string(600000, 'y'), 264600}}, 800000},
        {"no frame", {}, 0},
    };
    for (const Case& c : cases)
    {
        const std::string path = File(std::string(c.name) + ".m4a");
        CALACCookie cookie = KvNewALACCookie(16, 2, 44100);
        cookie.maxFrameBytes[3] = 0x7F;
        CMP4File file(false);
        ASSERT_TRUE(WriteNewFile(file, path, PCMFormat(2, 44100, 16), c.frames, cookie)) << U(file.GetErrorText());
        OpenedFile f(path);
        ASSERT_TRUE(f.ok) << c.name << ": " << f.error;
        const std::string stored = CookieOf(f.file);
        ASSERT_EQ(stored.size(), sizeof(CALACCookie)) << c.name;
        EXPECT_EQ(BE32At(stored, 16), c.bitRate) << c.name;
        // The rest is the caller's cookie.
        CALACCookie expected = cookie;
        std::memcpy(expected.averageBitrate, stored.data() + 16, 4);
        EXPECT_EQ(Hex(stored), Hex(std::string(reinterpret_cast<const char*>(&expected), sizeof(expected)))) << c.name;
    }
}

TEST_F(NewALACFile, SamplesWithoutBytesAreNotAdded)
{
    const std::string path = File("empty-frames.m4a");
    CMP4File file(false);
    ASSERT_TRUE(file.CreateALACFile(K(path), PCMFormat(2, 44100, 16)));
    file.AddSample("abc", 0, 4096);
    file.AddSample(nullptr, 3, 4096);
    file.AddSample("abc", 3, 4096);
    ASSERT_TRUE(file.FinishALACFile(KvNewALACCookie(16, 2, 44100), 3));
    // Nothing reaches a file object after its finish.
    file.AddSample("abc", 3, 4096);
    EXPECT_FALSE(file.FinishALACFile(KvNewALACCookie(16, 2, 44100), 3));
    OpenedFile f(path);
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(f.file.GetMovie()->GetAudioSampleCount(), 1u);
    EXPECT_EQ(f.file.GetMovie()->GetDuration(), 4096u);
}

TEST_F(NewALACFile, AnUnfinishedFileHoldsTheRawFramesOnly)
{
    const std::string path = File("raw.m4a");
    {
        CMP4File file(false);
        ASSERT_TRUE(file.CreateALACFile(K(path), PCMFormat(2, 44100, 16)));
        file.AddSample("frame one ", 10, 4096);
        file.AddSample("frame two", 9, 4096);
    }
    EXPECT_EQ(ReadFile(path), "frame one frame two");
}

TEST_F(NewALACFile, ATargetThatCannotBeOpenedIsRefused)
{
    // The target's folder would have to be a file.
    WriteFile(File("plain"), "x");
    CMP4File file(false);
    EXPECT_FALSE(file.CreateALACFile(K(File("plain/new.m4a")), PCMFormat(2, 44100, 16)));
    file.AddSample("abc", 3, 4096);
    EXPECT_FALSE(file.FinishALACFile(KvNewALACCookie(16, 2, 44100), 3));
    // The tree stays in memory.
    ASSERT_NE(file.GetMovie(), nullptr);
    EXPECT_EQ(file.GetTopLevelCount(), 2);
    EXPECT_EQ(Listing(), std::vector<std::string>{"plain"});
}

TEST_F(NewALACFile, FramesThatDidNotReachTheTargetFailTheFinish)
{
    const std::string path = File("limited.m4a");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The writes past the limit fail instead of ending the process.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {rlim_t(100000), rlim_t(100000)};
        setrlimit(RLIMIT_FSIZE, &limit);
        CMP4File file(false);
        const bool done =
            WriteNewFile(file, path, PCMFormat(2, 44100, 16), FramesOf(std::vector<uint32_t>(50, 4000), 4096),
                         KvNewALACCookie(16, 2, 44100));
        const bool told = U(file.GetErrorText()) == "Not every frame reached the new file";
        _exit(done ? 1 : told ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The raw frames the limit let through, and no copy.
    EXPECT_EQ(Listing(), std::vector<std::string>{"limited.m4a"});
    EXPECT_EQ(ReadFile(path).size(), 100000u);
}

TEST_F(NewALACFile, ALayoutWithChunksPast4GiBIsRefused)
{
    // A movie box grown past 4 GiB (its size only computed: a media-data box
    // whose header claims 5 GiB over a few bytes in memory) puts the frames'
    // chunk offsets beyond what stco holds.
    std::unique_ptr<Tree> big = ReadTree(Box64Sized(uint64_t(5) << 30, "mdat", "xyz"));
    ASSERT_EQ(big->Count(), 1);
    const std::string path = File("huge.m4a");
    CMP4File file(false);
    const bool done =
        WriteNewFile(file, path, PCMFormat(2, 44100, 16), FramesOf({10, 20, 30}, 4096), KvNewALACCookie(16, 2, 44100),
                     [&](CMP4File& f) { f.GetMovie()->CContainerAtom::AddChild(big->atoms[0]->Clone(f.GetMovie())); });
    EXPECT_FALSE(done);
    EXPECT_EQ(U(file.GetErrorText()), "The new layout puts an stco chunk offset at 4 GiB or beyond");
    // Nothing was written beside the raw frames.
    EXPECT_EQ(Listing(), std::vector<std::string>{"huge.m4a"});
    EXPECT_EQ(ReadFile(path), SampleBytes(0, 10) + SampleBytes(1, 20) + SampleBytes(2, 30));
}

} // namespace
