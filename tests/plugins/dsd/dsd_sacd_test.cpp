// Super Audio CD images of plain DSD, built by sacd_image.py from
// tools/dsd-gen's DSDIFF files: the tables (both sector sizes, one or two
// areas, UTF-8 texts), every track to its last frame, the track that the
// file name numbers, seeks, damaged packet streams and tables that do not
// fit the image. The DST images are in dsd_sacd_dst_thread_test.cpp.
#include "SacdTestSupport.h"

#include "common/KvStringTestSupport.h"

namespace {

using namespace sacdtest;
using dsdfile::OpenedFile;
using dsdfile::ReadAll;

// GoogleTest makes a new fixture object for each test, so each test gets its own temporary folder.
// That is why names such as s.dff can be reused from one test to the next.
class SacdTest : public DSDSettingsHomeTest
{
protected:
    kvtest::TempDir m_dir{"kvsacd"};
};

// The index counts from 0 over the whole image, while the number in a file name counts from 1. The
// result is narrowed so that it can be compared with the UTF-8 literals the images are built from.
std::string Name(const CSacdIso& image, int track)
{
    return kvtest::Narrow(image.GetTrack(track).name);
}

// The byte offset of a sector's data in the image.
size_t DataAt(int sectorSize, uint64_t sector)
{
    // A raw 2064-byte sector has 12 bytes in front of its data, a 2048-byte sector has none.
    // Sector 510 gives 510 * 2048 = 1044480 in the one layout and 510 * 2064 + 12 = 1052652 in the
    // other. The product is formed in 64 bits.
    return size_t(sector * uint64_t(sectorSize) + (sectorSize == 2064 ? 12 : 0));
}

TEST_F(SacdTest, ImagesListTheirTracksWithNamesAndPlayEachToItsLastFrame)
{
    // The frame count of each source has to equal the sum of the frames its tracks take: 2 + 1 + 4
    // = 7 here, and 3 + 4 = 7 where the same file is split into A and B.
    const std::string stereo = PlainDff(m_dir, "stereo.dff", 2, 7);
    const std::string five = PlainDff(m_dir, "five.dff", 5, 4, 11);
    const std::string six = PlainDff(m_dir, "six.dff", 6, 3, 12);
    const std::vector<Track> stereoTracks = {{"Première ✓", 2}, {"日本語のタイトル", 1}, {"Above the plane 🎵", 4}};
    const std::string many = PlainDff(m_dir, "many.dff", 2, 20, 13);
    std::vector<Track> manyTracks;
    // The letters alone come to 20 * 150 = 3000 bytes, more than the 2048 data bytes of one
    // sector, so the texts must run on into another. Each title has its own number and letter, so
    // a mix-up between tracks shows.
    for (int k = 0; k < 20; ++k)
        manyTracks.push_back({"Track " + std::to_string(k + 1) + " " + std::string(150, char('a' + k)), 1});
    struct Case
    {
        const char* what;
        int sectorSize;
        std::vector<Area> areas;
    } cases[] = {
        {"stereo, 2048-byte sectors", 2048, {{"stereo", stereo, false, stereoTracks}}},
        {"stereo, raw 2064-byte sectors", 2064, {{"stereo", stereo, false, stereoTracks}}},
        {"two areas in small packets beside supplementary data, with genre and access lists",
         2064,
         {{"stereo", stereo, false, {{"A", 3}, {"B", 4}}, true, true, false, true, 300},
          {"multichannel", five, false, {{"C", 1}, {"D", 3}}, true, true, false, true, 1000}}},
        {"multichannel only", 2048, {{"multichannel", six, false, {{"Only", 1}, {"Tracks", 2}}}}},
        {"twenty tracks whose texts take more than one sector", 2048, {{"stereo", many, false, manyTracks}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Spec spec;
        spec.sectorSize = c.sectorSize;
        spec.discTitle = "Ünïcode disc 🎶";
        spec.discArtist = "Ensemble «Sept»";
        spec.areas = c.areas;
        const Image built = Build(spec, m_dir, "disc.iso");
        ASSERT_TRUE(built.built);
        const std::string bytes = kvtest::ReadFile(built.path);
        kvtest::MemoryReader reader(bytes);
        CSacdIso image;
        ASSERT_TRUE(image.Open(&reader));
        EXPECT_EQ(c.sectorSize, image.GetSectorSize());
        if (c.sectorSize == 2064)
        {
            // The Master TOC was looked for in 2048-byte sectors first.
            const std::vector<int64_t> seeks = reader.Seeks();
            // The count is asserted first because the next two lines index the list; with fewer
            // seeks the test stops here instead of reading past its end.
            ASSERT_GE(seeks.size(), size_t(2));
            EXPECT_EQ(510 * 2048, seeks[0]);
            EXPECT_EQ(510 * 2064 + 12, seeks[1]);
        }
        EXPECT_EQ(spec.discTitle, kvtest::Narrow(image.GetDiscTitle()));
        EXPECT_EQ(spec.discArtist, kvtest::Narrow(image.GetDiscArtist()));

        // The number is not reset between areas: it is the index over the whole disc. In the
        // two-area case A and B are 0 and 1, and C, the first track of the second area, is 2.
        int number = 0;
        for (size_t a = 0; a < c.areas.size(); ++a)
        {
            const BuiltArea& area = built.areas[a];
            const std::string sound = DffSoundData(c.areas[a].source);
            for (size_t k = 0; k < area.tracks.size(); ++k, ++number)
            {
                SCOPED_TRACE(number);
                ASSERT_LT(number, image.GetTrackCount());
                const CSacdIso::CTrack& track = image.GetTrack(number);
                EXPECT_EQ(c.areas[a].tracks[k].title, Name(image, number));
                EXPECT_EQ(area.tracks[k].start, track.startSector);
                EXPECT_EQ(area.tracks[k].end, track.endSector);
                EXPECT_EQ(area.channels, track.channels);
                // A second holds 75 frames, so a track of 3 frames lasts 0.04 seconds.
                EXPECT_DOUBLE_EQ(area.tracks[k].frames / 75.0, track.duration);
                // The expected bytes are cut from the DSDIFF source and not from the image, so an
                // error in the image's packets can't hide by appearing on both sides of the
                // comparison.
                const std::string expected = TrackBytes(sound, area, int(k));

                ASSERT_TRUE(image.SelectTrack(&reader, number));
                EXPECT_TRUE(ReadTrack(image, reader) == expected);
                // In pieces that end inside frames, and again after the
                // end has been reached.
                ASSERT_TRUE(image.SelectTrack(&reader, number));
                // The track is selected again because the read above left it at its end. A stereo
                // frame is 2 * 4704 = 9408 bytes, so the third piece of 4001 bytes crosses the end
                // of the first frame.
                EXPECT_TRUE(ReadTrack(image, reader, 4001) == expected);

                // Through the DSD reader, by the track's number from 1.
                OpenedFile f(bytes, TrackName(m_dir.File(number % 2 ? "disc.sacd" : "disc.ISO"), number + 1),
                             CDSDFile::OutputNativeDSD);
                ASSERT_TRUE(f.opened);
                EXPECT_TRUE(f.file.IsSacdImage());
                EXPECT_EQ(area.channels, f.file.GetSourceFormat().channels);
                EXPECT_EQ(2822400u, f.file.GetSourceFormat().sampleRate);
                // Start and length are byte positions in the image and count whole sectors,
                // including the 12 extra bytes of raw ones: ten raw sectors are 20640 bytes, not
                // 20480.
                EXPECT_EQ(int64_t(track.startSector) * c.sectorSize, f.file.GetDataStart());
                EXPECT_EQ(int64_t(track.endSector - track.startSector) * c.sectorSize, f.file.GetDataLength());
                EXPECT_DOUBLE_EQ(1000.0 * track.duration, f.file.GetDuration());
                EXPECT_EQ(0, f.file.GetTotalSamples());
                EXPECT_FALSE(f.file.IsLSBFirst());
                if (area.channels != 5)
                {
                    // The DSD reader must deliver the same bytes as the image class did above.
                    // This holds only when the channel count is left as it is, which is why five
                    // channels are handled apart.
                    EXPECT_TRUE(ReadAll(f.file, 13) == expected);
                }
                else
                {
                    // Five channels come out as six, the sixth idle.
                    EXPECT_EQ(expected.size() / 5 * 6, ReadAll(f.file).size());
                }
            }
        }
        // After the loops the number equals the sum of all tracks of all areas, so this catches
        // tracks the image lists beyond those that were built.
        EXPECT_EQ(number, image.GetTrackCount());
    }
}

TEST_F(SacdTest, TheFileNameNumbersTheTrackThroughBothAreasFromOne)
{
    const std::string stereo = PlainDff(m_dir, "stereo.dff", 2, 3);
    const std::string five = PlainDff(m_dir, "five.dff", 5, 3, 11);
    Spec spec;
    spec.areas = {{"stereo", stereo, false, {{"S1", 1}, {"S2", 2}}},
                  {"multichannel", five, false, {{"M1", 2}, {"M2", 1}}}};
    const Image built = Build(spec, m_dir, "two.iso");
    ASSERT_TRUE(built.built);
    const std::string bytes = kvtest::ReadFile(built.path);
    // 3: the first track of the multichannel area.
    OpenedFile third(bytes, TrackName("/music/two.iso", 3), CDSDFile::OutputNativeDSD);
    ASSERT_TRUE(third.opened);
    EXPECT_EQ(5, third.file.GetSourceFormat().channels);
    // The mask has five bits set, one for each channel of the source, although the output has six
    // channels.
    EXPECT_EQ(0x607u, third.file.GetSourceFormat().channelMask);
    // Track 3 of the file name is index 2 in the list: S1, S2, then M1.
    EXPECT_EQ("M1", kvtest::Narrow(third.file.GetSacdImage()->GetTrack(2).name));
    // GetDuration gives milliseconds, the track table seconds: 2 frames are 2000 / 75, about 26.67
    // ms.
    EXPECT_DOUBLE_EQ(2000.0 / 75.0, third.file.GetDuration());
    OpenedFile second(bytes, TrackName("/music/two.sacd", 2), CDSDFile::OutputNativeDSD);
    ASSERT_TRUE(second.opened);
    EXPECT_EQ(0x3u, second.file.GetSourceFormat().channelMask);
    EXPECT_TRUE(ReadAll(second.file) == TrackBytes(DffSoundData(stereo), built.areas[0], 1));

    // No number, 0, or one past the list.
    for (const std::string& name : {std::string("/music/two.iso"), TrackName("/music/two.iso", 0),
                                    TrackName("/music/two.iso", 5), TrackName("/music/two.iso", -1),
                                    TrackName("/music/two.dff", 1)})
    {
        // The disc has four tracks, so 5 is the first number past the list. The .dff name carries
        // a valid number, but the same bytes are not taken as a disc image under that extension.
        OpenedFile f(bytes, name);
        EXPECT_FALSE(f.opened) << name;
        std::vector<char> out(64);
        // A reader whose open failed can still be asked for bytes and must answer 0.
        EXPECT_EQ(0, f.file.ReadBytes(out.data(), 64));
    }

    // A disc with only a multichannel area counts from its first track.
    Spec only;
    only.areas = {{"multichannel", five, false, {{"First", 1}, {"Second", 2}}}};
    const Image multichannel = Build(only, m_dir, "multi.iso");
    ASSERT_TRUE(multichannel.built);
    const std::string multiBytes = kvtest::ReadFile(multichannel.path);
    // Five channels come out as six, as those of the DSDIFF twin do.
    OpenedFile twin(kvtest::ReadFile(five), "five.dff", CDSDFile::OutputNativeDSD);
    ASSERT_TRUE(twin.opened);
    // The whole twin is read once in its six-channel form; each track of the image is then
    // compared with a slice of it.
    const std::string twinSix = ReadAll(twin.file);
    for (int n : {1, 2})
    {
        OpenedFile f(multiBytes, TrackName("m.iso", n), CDSDFile::OutputNativeDSD);
        ASSERT_TRUE(f.opened) << n;
        const BuiltTrack& t = multichannel.areas[0].tracks[size_t(n - 1)];
        EXPECT_EQ(int64_t(t.start) * 2048, f.file.GetDataStart());
        EXPECT_EQ(6, f.file.GetOutputFormat().channels);
        // One channel's frame is 2822400 / 75 / 8 = 4704 bytes, so six channels take 28224. The
        // second track starts at frame 1 and has 2 frames: offset 28224, length 56448.
        EXPECT_TRUE(ReadAll(f.file) == twinSix.substr(size_t(t.firstFrame) * 6 * 4704, size_t(t.frames) * 6 * 4704));
    }
    OpenedFile none(multiBytes, TrackName("m.iso", 3));
    EXPECT_FALSE(none.opened);
}

TEST_F(SacdTest, SeeksLandOnTheSectorOfTheTimeAndPlayFromTheNextFrameStart)
{
    const std::string stereo = PlainDff(m_dir, "stereo.dff", 2, 10);
    Spec spec;
    spec.sectorSize = 2064;
    // Frames over many sectors, so that a seek lands inside one.
    spec.areas = {{"stereo", stereo, false, {{"Lead", 2}, {"Seek here", 8}}}};
    // A stereo frame of 9408 bytes needs at least 14 packets of up to 700 bytes.
    spec.areas[0].maxPacket = 700;
    const Image built = Build(spec, m_dir, "seek.iso");
    ASSERT_TRUE(built.built);
    const std::string bytes = kvtest::ReadFile(built.path);
    const BuiltArea& area = built.areas[0];
    const BuiltTrack& t = area.tracks[1];
    const std::string sound = DffSoundData(stereo);
    kvtest::MemoryReader reader(bytes);
    CSacdIso image;
    ASSERT_TRUE(image.Open(&reader));
    // The whole disc has no duration to seek in.
    EXPECT_FALSE(image.SeekTime(&reader, 0));
    // Both calls come before SelectTrack and must fail, with a reader or without one.
    EXPECT_FALSE(image.SeekTime(nullptr, 0));
    ASSERT_TRUE(image.SelectTrack(&reader, 1));
    const double duration = 8 / 75.0;
    for (double ms : {0.0, -30.0, 13.0, 40.0, 55.5, 90.0})
    {
        SCOPED_TRACE(ms);
        // Time is mapped to sectors linearly over the track, not by looking for frames. If the 8
        // frames, 106.67 ms, filled 80 sectors, that would be 0.75 sectors per millisecond, and 40
        // ms would land 30 sectors after the start.
        double target = std::round(double(t.start) + double(t.end - t.start) / duration / 1000.0 * ms);
        // The negative time computes a sector before the track, which would belong to the track
        // Lead; it is held at the track's first sector.
        if (target < double(t.start))
            target = double(t.start);
        int first = t.firstFrame;
        // Finds the first frame that begins at or after the target sector. If frames began at
        // sectors 600, 610 and 620, a target of 612 would give the one at 620, since the rest of a
        // frame entered in its middle can't be played.
        while (first < t.firstFrame + t.frames && area.frames[size_t(first)].first < uint64_t(target))
            ++first;
        const std::string expected = Frames(sound, area, first, t.firstFrame + t.frames);
        // These checks keep the comparison meaningful: the expected sound must not be empty, and
        // the seek must skip at least one frame. At 13 ms the target is still inside the first
        // frame; at 90 ms one whole frame is left.
        if (ms > 0)
        {
            ASSERT_LT(first, t.firstFrame + t.frames);
            EXPECT_GT(first, t.firstFrame) << "the seek passes over frames";
        }
        KvBuffer part;
        ASSERT_TRUE(image.SeekTime(&reader, 0));
        // Reading 100 of a frame's 9408 bytes leaves the frame partly delivered. The seek that
        // follows must drop the remainder, or it would come out ahead of the sound at the new
        // position.
        ASSERT_TRUE(image.Read(&reader, 100, part));
        ASSERT_TRUE(image.SeekTime(&reader, ms));
        EXPECT_TRUE(ReadTrack(image, reader) == expected);

        OpenedFile f(bytes, TrackName("seek.iso", 2), CDSDFile::OutputNativeDSD);
        ASSERT_TRUE(f.opened);
        std::vector<char> some(100);
        ASSERT_EQ(100, f.file.ReadBytes(some.data(), 100));
        // The same seek through the DSD reader, again after a partial read, so that bytes held
        // from the old position would show up in the result.
        ASSERT_TRUE(f.file.Seek(ms));
        EXPECT_TRUE(ReadAll(f.file) == expected);
    }
    // Past the duration: the end sector, and nothing more to read.
    for (double ms : {duration * 1000.0 + 0.5, 1e9, 1e300})
    {
        // The seek itself succeeds; only the read after it reports the end. A time of 1e300 gives
        // a position no integer sector can hold, so the limit has to be applied before any
        // conversion to an integer.
        ASSERT_TRUE(image.SeekTime(&reader, ms));
        KvBuffer out;
        EXPECT_FALSE(image.Read(&reader, 4096, out));
        EXPECT_TRUE(out.IsEmpty());
        OpenedFile f(bytes, TrackName("seek.iso", 2), CDSDFile::OutputNativeDSD);
        ASSERT_TRUE(f.file.Seek(ms));
        std::vector<char> some(100);
        EXPECT_EQ(0, f.file.ReadBytes(some.data(), 100)) << ms;
    }
}

TEST_F(SacdTest, ReadsNeedASelectedTrack)
{
    Spec spec;
    spec.areas = {{"stereo", PlainDff(m_dir, "s.dff", 2, 2), false, {{"One", 1}, {"Two", 1}}}};
    const Image built = Build(spec, m_dir, "r.iso");
    ASSERT_TRUE(built.built);
    kvtest::MemoryReader reader(kvtest::ReadFile(built.path));
    CSacdIso image;
    KvBuffer out;
    EXPECT_FALSE(image.Read(&reader, 100, out)) << "not open";
    EXPECT_FALSE(image.Open(nullptr));
    ASSERT_TRUE(image.Open(&reader));
    // The whole disc is selected, with no channels.
    EXPECT_EQ(built.areas[0].tracks[0].start, image.GetStartSector());
    EXPECT_EQ(built.areas[0].tracks[1].end, image.GetEndSector());
    // With the whole disc selected there is no channel count, and the reads below fail until a
    // track is chosen.
    EXPECT_EQ(0, image.GetChannels());
    // The buffer is filled beforehand to show that a failed read empties it, so a caller can't
    // mistake old bytes for new sound.
    out.SetData("old", 3);
    EXPECT_FALSE(image.Read(&reader, 100, out));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_FALSE(image.SelectTrack(&reader, -1));
    EXPECT_FALSE(image.SelectTrack(&reader, 2));
    ASSERT_TRUE(image.SelectTrack(&reader, 1));
    // Asking for zero or fewer bytes succeeds with nothing delivered, but a null reader is a
    // failure.
    EXPECT_TRUE(image.Read(&reader, 0, out));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_TRUE(image.Read(&reader, -5, out));
    EXPECT_FALSE(image.Read(nullptr, 100, out));
    ASSERT_TRUE(image.Read(&reader, 100, out));
    EXPECT_EQ(100, out.GetLength());
    // Most of the first frame has not been delivered yet, but a read must still fail once the
    // reader is closed.
    reader.open = false;
    EXPECT_FALSE(image.Read(&reader, 100, out));
}

TEST_F(SacdTest, TrackTextsWithoutTheirNulOrWithoutARecordLeaveTheNameEmpty)
{
    const std::string stereo = PlainDff(m_dir, "s.dff", 2, 3);
    Spec spec;
    // The second track is built without a text record, and the flag below leaves the last title
    // without its NUL. Both must give an empty name and must not disturb the first track's.
    spec.areas = {{"stereo", stereo, false, {{"Kept", 1}, {"", 1, false}, {"Runs to the end", 1}}}};
    spec.areas[0].unterminatedTitle = true;
    spec.discTitle = "";
    const Image built = Build(spec, m_dir, "t.iso");
    ASSERT_TRUE(built.built);
    const std::string bytes = kvtest::ReadFile(built.path);
    kvtest::MemoryReader reader(bytes);
    CSacdIso image;
    ASSERT_TRUE(image.Open(&reader));
    EXPECT_EQ("", kvtest::Narrow(image.GetDiscTitle()));
    // This test sets no artist, so the text is the default of Spec. It shows that an empty title
    // does not take the artist with it.
    EXPECT_EQ("Disc artist", kvtest::Narrow(image.GetDiscArtist()));
    ASSERT_EQ(3, image.GetTrackCount());
    EXPECT_EQ("Kept", Name(image, 0));
    EXPECT_EQ("", Name(image, 1));
    EXPECT_EQ("", Name(image, 2));
    // The track plays all the same.
    ASSERT_TRUE(image.SelectTrack(&reader, 2));
    EXPECT_TRUE(ReadTrack(image, reader) == TrackBytes(DffSoundData(stereo), built.areas[0], 2));

    // A disc text whose string has no NUL before the sector's end is empty.
    std::string edited = bytes;
    const size_t text = DataAt(2048, 511);
    // Makes sure that the bytes about to be overwritten really are the disc text sector, in case
    // the layout of the built image changes.
    ASSERT_EQ("SACDText", edited.substr(text, 8));
    // The first 48 bytes of the sector are kept and the other 2000 lose every NUL, so a string
    // that starts there has no end within the sector.
    for (size_t i = 48; i < 2048; ++i)
        edited[text + i] = 'x';
    kvtest::MemoryReader editedReader(edited);
    CSacdIso noNul;
    ASSERT_TRUE(noNul.Open(&editedReader));
    EXPECT_EQ("", kvtest::Narrow(noNul.GetDiscArtist()));
}

TEST_F(SacdTest, ADamagedSectorEndsTheReadEarlyAndTheNextReadGoesOnAfterIt)
{
    const std::string stereo = PlainDff(m_dir, "s.dff", 2, 8);
    const std::string sound = DffSoundData(stereo);
    Spec clean;
    clean.areas = {{"stereo", stereo, false, {{"Damaged", 8}}}};
    clean.areas[0].maxPacket = 900;
    // The undamaged image is built first only to learn where each frame lies. The damaged one
    // comes from the same Spec, so its sectors are taken to be in the same places.
    const Image layout = Build(clean, m_dir, "clean.iso");
    ASSERT_TRUE(layout.built);
    const BuiltArea& area = layout.areas[0];
    // A sector in the middle of frame 3, and one where frame 5 begins.
    for (uint64_t damaged : {(area.frames[3].first + area.frames[3].second) / 2, area.frames[5].first})
    {
        SCOPED_TRACE(damaged);
        Spec spec = clean;
        // The damage is placed by its distance from the area's first audio sector, not by its
        // sector number in the image.
        spec.damage = {{0, "packet-overrun", int(damaged - area.firstAudio)}};
        const Image built = Build(spec, m_dir, "damaged.iso");
        ASSERT_TRUE(built.built);
        // Before: the frames whose next frame began before the damage.
        // After: the frames that begin after it.
        std::string before;
        std::string after;
        for (int f = 0; f < 8; ++f)
        {
            // A frame is known to be complete only when the next one begins. With the damage
            // inside frame 3, frames 0 to 2 come before it and 4 to 7 after it. With the damage
            // where frame 5 begins, frame 4 is lost as well: 0 to 3, then 6 and 7.
            if (f + 1 < 8 && area.frames[size_t(f + 1)].first < damaged)
                before += Frames(sound, area, f, f + 1);
            if (area.frames[size_t(f)].first > damaged)
                after += Frames(sound, area, f, f + 1);
        }
        ASSERT_FALSE(before.empty());
        ASSERT_FALSE(after.empty());
        kvtest::MemoryReader reader(kvtest::ReadFile(built.path));
        CSacdIso image;
        ASSERT_TRUE(image.Open(&reader));
        ASSERT_TRUE(image.SelectTrack(&reader, 0));
        KvBuffer out;
        // All 8 frames, 75264 bytes, are asked for at once. The read still succeeds, with only the
        // frames before the damage, and the next call picks up behind it.
        ASSERT_TRUE(image.Read(&reader, int64_t(sound.size()), out));
        EXPECT_TRUE(std::string(reinterpret_cast<const char*>(out.GetData()), size_t(out.GetLength())) == before);
        EXPECT_TRUE(ReadTrack(image, reader) == after);

        // The DSD reader's reads carry on over the damage.
        OpenedFile f(kvtest::ReadFile(built.path), TrackName("d.iso", 1), CDSDFile::OutputNativeDSD);
        ASSERT_TRUE(f.opened);
        EXPECT_TRUE(ReadAll(f.file) == before + after);
    }
}

TEST_F(SacdTest, AFrameThatGrowsPastAPlainFrameIsDropped)
{
    // Frame 4 lost its frame-start flag: frame 3 would grow by all of it.
    const std::string stereo = PlainDff(m_dir, "s.dff", 2, 8);
    const std::string sound = DffSoundData(stereo);
    Spec spec;
    spec.areas = {{"stereo", stereo, false, {{"Grows", 8}}}};
    // For this kind of damage the last value is a frame number, where the packet overrun takes a
    // sector distance.
    spec.damage = {{0, "no-frame-start", 4}};
    const Image built = Build(spec, m_dir, "grow.iso");
    ASSERT_TRUE(built.built);
    const BuiltArea& area = built.areas[0];
    OpenedFile f(kvtest::ReadFile(built.path), TrackName("g.iso", 1), CDSDFile::OutputNativeDSD);
    ASSERT_TRUE(f.opened);
    // The cap for two channels is 9408 bytes. Frame 3 with all of frame 4 added would reach 18816.
    EXPECT_EQ(2 * 4704 + 0, f.file.GetSacdImage()->GetFrameCap(false));
    // Both frames are lost: 3 because it outgrew the cap, and 4 because nothing marks where it
    // begins. Sound resumes with frame 5, whose start flag is intact.
    EXPECT_TRUE(ReadAll(f.file) == Frames(sound, area, 0, 3) + Frames(sound, area, 5, 8));
}

TEST_F(SacdTest, TablesThatDoNotFitTheImageAreRefusedBeforeTheyAreRead)
{
    const std::string stereo = PlainDff(m_dir, "s.dff", 2, 3);
    Spec good;
    good.areas = {{"stereo", stereo, false, {{"One", 1}, {"Two", 2}}}};
    const Image built = Build(good, m_dir, "good.iso");
    ASSERT_TRUE(built.built);
    const std::string bytes = kvtest::ReadFile(built.path);
    // Each call changes a copy of the good Spec. The images all go to the same file, so the bytes
    // are returned and not the path, which the next call overwrites.
    auto with = [&](void (*change)(Spec&)) {
        Spec spec = good;
        change(spec);
        const Image image = Build(spec, m_dir, "bad.iso");
        EXPECT_TRUE(image.built);
        return kvtest::ReadFile(image.path);
    };
    // Replaces as many bytes as it writes, so the image keeps its size and only the signature at
    // the start of that sector is wrong.
    auto overwrite = [&](uint64_t sector, const std::string& what) {
        std::string edited = bytes;
        edited.replace(DataAt(2048, sector), what.size(), what);
        return edited;
    };
    const uint64_t toc = 520;
    struct Case
    {
        const char* what;
        std::string image;
    } cases[] = {
        {"an area TOC longer than the image", with([](Spec& s) { s.areas[0].tocLength = 65535; })},
        {"an area of 0 channels", with([](Spec& s) { s.areas[0].declaredChannels = 0; })},
        {"an area of 33 channels", with([](Spec& s) { s.areas[0].declaredChannels = 33; })},
        {"a Master TOC of version 2", with([](Spec& s) { s.major = 2; })},
        {"a Master TOC of version 1.21", with([](Spec& s) { s.minor = 21; })},
        {"no Master TOC", overwrite(510, "SACDMTOX")},
        {"a missing disc text sector", overwrite(515, "SACDTexx")},
        {"no manufacturer sector", overwrite(519, "SACD_Mam")},
        {"an area TOC of another kind", overwrite(toc, "TWOCHTOX")},
        {"an image that ends inside the Master TOC", bytes.substr(0, DataAt(2048, 510) + 100)},
        {"an image that ends inside the area TOC", bytes.substr(0, DataAt(2048, toc + 2))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        kvtest::MemoryReader reader(c.image);
        CSacdIso image;
        // A declared area TOC of 65535 sectors would be 134215680 bytes, so its length must be
        // held against the image's size before it is read.
        EXPECT_FALSE(image.Open(&reader));
        // No more than the fixed sectors and the TOC were asked for.
        EXPECT_LE(reader.Reads().size(), size_t(20));
        OpenedFile f(c.image, TrackName("bad.iso", 1));
        EXPECT_FALSE(f.opened);
        EXPECT_EQ(nullptr, f.file.GetSacdImage()) << "the image reader of a failed open goes";
    }
    {
        // 32 channels are accepted.
        kvtest::MemoryReader reader(with([](Spec& s) { s.areas[0].declaredChannels = 32; }));
        CSacdIso image;
        ASSERT_TRUE(image.Open(&reader));
        // The list repeats the declared count, although the sound in the image is stereo; 33 was
        // refused above, so 32 is the highest count taken.
        EXPECT_EQ(32, image.GetTrack(0).channels);
    }
    {
        // A track that starts far past the image is cut to it and plays
        // nothing; the track before it ends with the image.
        kvtest::MemoryReader reader(with([](Spec& s) { s.areas[0].trackListStarts = {0, 4000000000u}; }));
        CSacdIso image;
        ASSERT_TRUE(image.Open(&reader));
        const uint64_t sectors = uint64_t(reader.GetSize()) / 2048;
        ASSERT_TRUE(image.SelectTrack(&reader, 1));
        // Start and end are both held at the image's sector count. The range is empty, so
        // selecting the track succeeds and only reading it fails.
        EXPECT_EQ(sectors, image.GetStartSector());
        EXPECT_EQ(sectors, image.GetEndSector());
        KvBuffer out;
        EXPECT_FALSE(image.Read(&reader, 100, out));
        ASSERT_TRUE(image.SelectTrack(&reader, 0));
        EXPECT_EQ(sectors, image.GetEndSector());
        // The first track now runs to the end of the image, so it plays all three frames, 28224
        // bytes, and not just its own one.
        EXPECT_EQ(size_t(3 * 2 * 4704), ReadTrack(image, reader).size());
    }
    {
        // An image cut inside its last track: the track ends with the image
        // and plays what is there, its whole first frame at least.
        const uint64_t end = built.areas[0].frames[1].second + 1;
        kvtest::MemoryReader reader(bytes.substr(0, DataAt(2048, end)));
        CSacdIso image;
        ASSERT_TRUE(image.Open(&reader));
        ASSERT_TRUE(image.SelectTrack(&reader, 1));
        EXPECT_EQ(end, image.GetEndSector());
        const std::string sound = DffSoundData(stereo);
        const std::string played = ReadTrack(image, reader);
        const std::string track = Frames(sound, built.areas[0], 1, 3);
        EXPECT_GE(played.size(), size_t(2 * 4704));
        EXPECT_LT(played.size(), track.size());
        // Checks that what was played is a prefix of the track. The exact length is left open
        // between one frame, 9408 bytes, and just under two, 18816.
        EXPECT_EQ(0, track.compare(0, played.size(), played));
    }
}

} // namespace
