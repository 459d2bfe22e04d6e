// Super Audio CD images of DST-coded audio, decoded on the DST decoder's
// worker threads: each track gives the bytes of the plain DSDIFF twin of the
// same audio to its last frame (also beside a plain area, in small packets,
// and with frames sent uncoded), seeks start a new decoder, a damaged
// sector loses only its frames, and the rules of the DST decoder hold as
// for DSDIFF files: more than six channels are refused, a stored thread
// count outside the settings window's choices starts the automatic count,
// and a decoder that starts no worker fails the open.
#include "SacdTestSupport.h"

#include "plugins/dsd/CDstDecoder.h"
#include "plugins/dsd/KvCpuInfo.h"

namespace {

using namespace sacdtest;
using dsdfile::OpenedFile;
using dsdfile::ReadAll;

// Builds disc images from a Spec of areas and compares what is read from them with slices of the
// plain sound data kept in m_twins. DstArea and PlainArea each append one twin, and the tests look
// twins up by area index, so areas must enter the Spec in the order they were made. Tracks are
// read through CSacdIso directly, through CDSDFile under a track name, or both. The later tests
// cover opens that must fail and the number of workers started.
class SacdDstTest : public DSDSettingsHomeTest
{
protected:
    // A DST area of the audio and the plain DSDIFF twin of the same audio.
    Area DstArea(const std::string& kind, const std::string& name, int channels, int frames,
                 const std::vector<Track>& tracks, const std::string& form = "")
    {
        Area area;
        area.kind = kind;
        area.dst = true;
        area.source = DstFrames(m_dir, name + ".dff", channels, frames, 7, form);
        area.tracks = tracks;
        // The twin takes the same channels, frames and final 7 as the DST source above; changing
        // one call alone would leave other audio to compare with. The form is not passed on, since
        // it concerns only the coded file.
        m_twins.push_back(DffSoundData(PlainDff(m_dir, name + "-twin.dff", channels, frames, 7)));
        return area;
    }
    Area PlainArea(const std::string& kind, const std::string& name, int channels, int frames,
                   const std::vector<Track>& tracks)
    {
        Area area;
        area.kind = kind;
        area.source = PlainDff(m_dir, name + ".dff", channels, frames, 9);
        area.tracks = tracks;
        // A plain area is its own twin: the sound data of its source is what its tracks must give.
        m_twins.push_back(DffSoundData(area.source));
        return area;
    }

    kvtest::TempDir m_dir{"kvsacd-dst"};
    // The plain audio of each area, in the order the areas were made.
    std::vector<std::string> m_twins;
};

TEST_F(SacdDstTest, EveryTrackPlaysAsThePlainTwinToItsLastFrame)
{
    struct Case
    {
        const char* what;
        int sectorSize;
        int threads;
        std::vector<std::string> areas;
    } cases[] = {
        {"stereo", 2048, 0, {"dst stereo"}},
        {"stereo in small packets beside supplementary data, raw sectors", 2064, 1, {"dst stereo small"}},
        {"a plain stereo area and a six-channel DST area", 2048, 3, {"plain stereo", "dst six"}},
        {"five channels of frames sent uncoded", 2064, 2, {"dst five uncoded"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetDSTDecodingThreads(c.threads);
        // Twins of the case before would shift the indexes, and m_twins[a] would belong to another
        // image's area.
        m_twins.clear();
        Spec spec;
        spec.sectorSize = c.sectorSize;
        for (const std::string& a : c.areas)
        {
            if (a == "dst stereo")
                spec.areas.push_back(DstArea("stereo", "s", 2, 9, {{"One", 2}, {"Two", 3}, {"Three", 4}}));
            else if (a == "dst stereo small")
            {
                spec.areas.push_back(DstArea("stereo", "s", 2, 6, {{"One", 1}, {"Two", 5}}));
                spec.areas.back().maxPacket = 333;
                spec.areas.back().extraPackets = true;
            }
            else if (a == "plain stereo")
                spec.areas.push_back(PlainArea("stereo", "p", 2, 3, {{"P", 3}}));
            else if (a == "dst six")
                spec.areas.push_back(DstArea("multichannel", "m", 6, 5, {{"M1", 2}, {"M2", 3}}, "segments=2"));
            else
                spec.areas.push_back(DstArea("multichannel", "u", 5, 3, {{"U", 3}}, "plain"));
        }
        const Image built = Build(spec, m_dir, "dst.iso");
        ASSERT_TRUE(built.built);
        const std::string bytes = kvtest::ReadFile(built.path);
        kvtest::MemoryReader reader(bytes);
        CSacdIso image;
        ASSERT_TRUE(image.Open(&reader));
        // Counts tracks across all areas from 0, as SelectTrack takes them, while TrackName counts
        // from 1. In the third case P is 0 and M1 is 1, so M1 opens as track 2.
        int number = 0;
        for (size_t a = 0; a < built.areas.size(); ++a)
        {
            const BuiltArea& area = built.areas[a];
            EXPECT_EQ(c.areas[a].compare(0, 3, "dst") == 0, area.dst);
            for (size_t k = 0; k < area.tracks.size(); ++k, ++number)
            {
                SCOPED_TRACE(number);
                const std::string expected = TrackBytes(m_twins[a], area, int(k));
                ASSERT_TRUE(image.SelectTrack(&reader, number));
                ASSERT_TRUE(image.StartDecoder(&reader));
                EXPECT_EQ(area.dst, image.GetDstDecoder() != nullptr);
                // First the image class alone, with SelectTrack before StartDecoder before
                // reading; the loop below then plays the same track through the whole file reader.
                EXPECT_TRUE(ReadTrack(image, reader, 7000) == expected);

                // Single bytes, a middling size and a piece larger than a stereo frame's 9,408
                // bytes, so that reads end both inside frames and across them.
                for (int64_t piece : {1, 4096, 65536})
                {
                    OpenedFile f(bytes, TrackName("dst.iso", number + 1), CDSDFile::OutputNativeDSD);
                    ASSERT_TRUE(f.opened);
                    ASSERT_EQ(area.dst, f.file.GetDstDecoder() != nullptr);
                    const std::string out = ReadAll(f.file, piece);
                    // Native output widens five channels to six, so the bytes cannot equal the
                    // twin's and only the length is compared: 3 frames of 5 x 4,704 bytes are
                    // 70,560, which become 84,672.
                    if (area.channels == 5)
                        EXPECT_EQ(expected.size() / 5 * 6, out.size());
                    else
                        EXPECT_TRUE(out == expected) << piece;
                }
            }
        }
    }
}

TEST_F(SacdDstTest, SeeksDropTheDecoderAndPlayFromTheNextFrameStart)
{
    Spec spec;
    spec.sectorSize = 2064;
    spec.areas = {DstArea("stereo", "s", 2, 10, {{"Lead", 2}, {"Seek here", 8}})};
    spec.areas[0].maxPacket = 600;
    const Image built = Build(spec, m_dir, "seek.iso");
    ASSERT_TRUE(built.built);
    const BuiltArea& area = built.areas[0];
    const BuiltTrack& t = area.tracks[1];
    const std::string bytes = kvtest::ReadFile(built.path);
    for (double ms : {0.0, 30.0, 70.0})
    {
        SCOPED_TRACE(ms);
        // The track's 8 frames last 8 / 75 s, about 107 ms, and the time is scaled onto its
        // sectors: 30 ms is 0.28125 of them, 70 ms is 0.65625.
        const double target = std::round(double(t.start) + double(t.end - t.start) * 75.0 / 8.0 / 1000.0 * ms);
        // Playback resumes with the first frame that starts in or after the target sector. A frame
        // that starts earlier is skipped even when it reaches past the target, because its
        // beginning would be missing.
        int first = t.firstFrame;
        while (first < t.firstFrame + t.frames && area.frames[size_t(first)].first < uint64_t(target))
            ++first;
        OpenedFile f(bytes, TrackName("seek.iso", 2), CDSDFile::OutputNativeDSD);
        ASSERT_TRUE(f.opened);
        std::vector<char> some(5000);
        // Stops inside the first frame, 5,000 of its 9,408 bytes, so that the seek has a running
        // decoder and a partly delivered frame to drop.
        ASSERT_EQ(5000, f.file.ReadBytes(some.data(), 5000));
        ASSERT_TRUE(f.file.Seek(ms));
        // A new decoder comes with the next DST frame.
        EXPECT_EQ(nullptr, f.file.GetDstDecoder());
        EXPECT_TRUE(ReadAll(f.file) == Frames(m_twins[0], area, first, t.firstFrame + t.frames));
        EXPECT_NE(nullptr, f.file.GetDstDecoder());
        // 1,000 seconds is far beyond the track: the seek succeeds and the next read reports the
        // end.
        ASSERT_TRUE(f.file.Seek(1e6));
        EXPECT_EQ(0, f.file.ReadBytes(some.data(), 100));
    }
}

TEST_F(SacdDstTest, ADamagedSectorLosesOnlyItsFrames)
{
    Spec spec;
    spec.areas = {DstArea("stereo", "s", 2, 8, {{"Damaged", 8}})};
    spec.areas[0].maxPacket = 500;
    // An undamaged build comes first, only to learn which sectors each frame occupies; the damaged
    // image is then built from the same Spec.
    const Image layout = Build(spec, m_dir, "clean.iso");
    ASSERT_TRUE(layout.built);
    const BuiltArea& area = layout.areas[0];
    // The second sector of frame 4. The check below makes sure that the frame reaches that far, as
    // the small packets should make it do.
    const uint64_t damaged = area.frames[4].first + 1;
    ASSERT_LE(damaged, area.frames[4].second);
    // The damage is placed by its distance from the area's first audio sector, not by its sector
    // number on the disc.
    spec.damage = {{0, "packet-overrun", int(damaged - area.firstAudio)}};
    const Image built = Build(spec, m_dir, "damaged.iso");
    ASSERT_TRUE(built.built);
    std::string expected;
    for (int f = 0; f < 8; ++f)
    {
        // A frame survives if the next one starts before the damaged sector, so that it has ended
        // by then, or if it starts after that sector itself. The last frame has no successor, so
        // only the second condition can keep it.
        const bool before = f + 1 < 8 && area.frames[size_t(f + 1)].first < damaged;
        if (before || area.frames[size_t(f)].first > damaged)
            expected += Frames(m_twins[0], area, f, f + 1);
    }
    OpenedFile f(kvtest::ReadFile(built.path), TrackName("d.iso", 1), CDSDFile::OutputNativeDSD);
    ASSERT_TRUE(f.opened);
    EXPECT_TRUE(ReadAll(f.file) == expected);
}

TEST_F(SacdDstTest, ADSTAreaOfMoreThanSixChannelsIsRefused)
{
    Spec spec;
    spec.areas = {DstArea("multichannel", "m", 6, 2, {{"Seven", 2}})};
    // The audio still has six channels; only the declared count says seven. The image therefore
    // opens and its track can be selected, and the refusal comes when the decoder is to start.
    spec.areas[0].declaredChannels = 7;
    const Image built = Build(spec, m_dir, "seven.iso");
    ASSERT_TRUE(built.built);
    const std::string bytes = kvtest::ReadFile(built.path);
    OpenedFile f(bytes, TrackName("seven.iso", 1), CDSDFile::OutputNativeDSD);
    EXPECT_FALSE(f.opened);
    kvtest::MemoryReader reader(bytes);
    CSacdIso image;
    ASSERT_TRUE(image.Open(&reader));
    ASSERT_TRUE(image.SelectTrack(&reader, 0));
    EXPECT_FALSE(image.StartDecoder(&reader));
    KvBuffer out;
    // Reading without a started decoder must fail as well, and must not leave one behind.
    EXPECT_FALSE(image.Read(&reader, 1 << 20, out));
    EXPECT_EQ(nullptr, image.GetDstDecoder());
}

TEST_F(SacdDstTest, AStoredThreadCountOutsideTheWindowsChoicesStartsTheAutomaticCount)
{
    Spec spec;
    spec.areas = {PlainArea("stereo", "p", 2, 1, {{"Plain", 1}}), DstArea("multichannel", "m", 3, 2, {{"DST", 2}})};
    const Image built = Build(spec, m_dir, "threads.iso");
    ASSERT_TRUE(built.built);
    const std::string bytes = kvtest::ReadFile(built.path);
    // Computed from this machine's processor count, so that the expectation holds whatever
    // hardware runs the test.
    const int automatic = CDstDecoder::AutomaticWorkerCount(GetProcessorCount());
    // 0 asks for the automatic count itself; the other three must end up with the same number of
    // workers.
    for (int stored : {1000, -1, 5, 0})
    {
        SetDSTDecodingThreads(stored);
        OpenedFile f(bytes, TrackName("t.iso", 2));
        ASSERT_TRUE(f.opened);
        ASSERT_NE(nullptr, f.file.GetDstDecoder());
        EXPECT_EQ(automatic, f.file.GetDstDecoder()->GetWorkerCount()) << stored;
    }
    // A count that the window does offer is used as it is, and a plain track gets no decoder
    // whatever is stored.
    SetDSTDecodingThreads(2);
    OpenedFile two(bytes, TrackName("t.iso", 2));
    ASSERT_TRUE(two.opened);
    EXPECT_EQ(2, two.file.GetDstDecoder()->GetWorkerCount());
    OpenedFile plain(bytes, TrackName("t.iso", 1));
    ASSERT_TRUE(plain.opened);
    EXPECT_EQ(nullptr, plain.file.GetDstDecoder());
}

// Track 1 of the image is plain, track 2 DST.
int OpenImageWithoutWorkers(const std::string& bytes)
{
    // Runs in a forked child, where a failed expectation would not reach the parent's test result.
    // Each step therefore returns its own number, which the parent compares with 0.
    OpenedFile dst(bytes, TrackName("x.iso", 2), CDSDFile::OutputNativeDSD);
    if (dst.opened)
        return 10;
    OpenedFile plain(bytes, TrackName("x.iso", 1), CDSDFile::OutputNativeDSD);
    // One stereo frame: 2,822,400 bits a second / 8 / 75 frames are 4,704 bytes for each channel.
    // Plain tracks need no worker, so this one must still play in full.
    if (!plain.opened || ReadAll(plain.file).size() != size_t(2 * 4704))
        return 11;
    // Reading the DST track anyway ends at once instead of waiting for
    // frames that no worker decodes.
    kvtest::MemoryReader reader(bytes);
    CSacdIso image;
    if (!image.Open(&reader) || !image.SelectTrack(&reader, 1))
        return 12;
    KvBuffer out;
    if (image.Read(&reader, 1 << 20, out) || image.GetDstDecoder())
        return 13;
    return 0;
}

TEST_F(SacdDstTest, ADecoderWithoutWorkersFailsTheOpenOfADSTTrack)
{
    Spec spec;
    spec.areas = {PlainArea("stereo", "p", 2, 1, {{"Plain", 1}}), DstArea("multichannel", "m", 2, 2, {{"DST", 2}})};
    const Image built = Build(spec, m_dir, "x.iso");
    ASSERT_TRUE(built.built);
    const std::string bytes = kvtest::ReadFile(built.path);
    // The child is forked while this process runs no thread of its own.
    EXPECT_EQ(0, dsttest::WithoutThreads(&OpenImageWithoutWorkers, bytes));
    // The same image opened in the parent shows that the child's refusal came from the lack of
    // threads and not from the image.
    OpenedFile f(bytes, TrackName("x.iso", 2));
    EXPECT_TRUE(f.opened) << "the track opens where threads can start";
}

} // namespace
