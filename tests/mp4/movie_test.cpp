// The movie box: media kinds, the current audio track, the stream
// questions with and without tracks, the frame rate, failed verification
// and copies.
#include "MovieSupport.h"

#include "mp4/CMOOVAtom.h"
#include "mp4/CMVHDAtom.h"
#include "mp4/CTRAKAtom.h"

using namespace mp4test;

namespace {

// Each helper call gives the track id, then the sample offsets and sizes, so this track has two
// samples: 10 bytes at 100 and 20 bytes at 200. The tests below join these strings behind a movie
// header, and the order of joining becomes the order of the tracks.
const std::string kAudio = AudioTrack(1, {100, 200}, {10, 20});
const std::string kVideo = VideoTrack(2, {300}, {30});
// Another codec: an "alac" entry with its cookie (mono, 24 bits, 48 kHz).
std::string AlacTrack(uint32_t id)
{
    // The count of 6 is needed because the literal starts with a zero byte; built without a
    // length, the string would stop there and be empty.
    const std::string cookie = BE32(4096) + std::string("\0\x18\x28\x0a\x0e\x01", 6) + BE16(255) + BE32(0) +
                               BE32(0) + BE32(48000);
    // The rate is a 16.16 fixed-point number, written as 48000 in the whole half and 0 in the
    // fraction. The cookie sits in a full box that is again named "alac", inside the entry of the
    // same name.
    const std::string stsd =
        FullBox("stsd", 0, 0,
                BE32(1) + Box("alac", Zeros(6) + BE16(1) + Zeros(8) + BE16(1) + BE16(24) + Zeros(4) + BE16(48000) +
                                          BE16(0) + FullBox("alac", 0, 0, cookie)));
    // One chunk at offset 400 holding one sample of 40 bytes, values that no other track here
    // uses, so an answer taken from the wrong track shows.
    return Track(id, 1, 48000, "soun", Smhd(), ChunkTables(stsd, {400}, {40}));
}

// Parsing and verification happen when a Movie is made: the tests read moov, and error is empty
// when verification passed.
typedef VerifiedMovie Movie;

TEST(MovieBox, MediaKindAndTracks)
{
    // tracksInAll counts hint tracks too, while audio counts sound tracks only, so "sound and
    // hint" expects 2 and 1.
    struct Case
    {
        const char* what;
        std::string tracks;
        char kind;
        int tracksInAll, audio;
    };
    // A video track decides the kind wherever it stands, sound decides it when there is no video,
    // and 'o' is left for a movie with neither, including one with no track at all.
    const Case cases[] = {
        {"sound and video", kAudio + kVideo, 'v', 2, 1},
        {"video first", kVideo + kAudio, 'v', 2, 1},
        {"sound", kAudio, 'a', 1, 1},
        {"hint", HintTrack(3), 'o', 1, 0},
        {"no track", "", 'o', 0, 0},
        {"sound and hint", HintTrack(3) + kAudio, 'a', 2, 1},
    };
    for (const Case& c : cases)
    {
        Movie movie(Mvhd(1000, 1) + c.tracks);
        // The lines below dereference moov, so a failed parse has to end the test here.
        ASSERT_NE(movie.moov, nullptr) << c.what << movie.tree->error;
        EXPECT_EQ(movie.error, "") << c.what;
        EXPECT_EQ(movie.moov->GetMediaKind(), c.kind) << c.what;
        EXPECT_EQ(movie.moov->GetTrackCount(), c.tracksInAll) << c.what;
        EXPECT_EQ(movie.moov->GetAudioTrackCount(), c.audio) << c.what;
    }
}

TEST(MovieBox, TheCurrentAudioTrackAnswers)
{
    // Two sound tracks with different codecs, rates and sample counts, so each answer below shows
    // which track gave it. The movie's own scale of 600 stays apart from the tracks' rates.
    Movie movie(Mvhd(600, 1200) + kAudio + AlacTrack(2));
    ASSERT_EQ(movie.error, "");
    CMOOVAtom& moov = *movie.moov;
    EXPECT_EQ(moov.GetTimeScale(), 600u);
    EXPECT_EQ(moov.GetDuration(), 1200u);
    EXPECT_EQ(moov.GetAudioTrackCount(), 2);
    // Without any selection the first audio track is the current one.
    EXPECT_EQ(moov.GetAudioTrack(), moov.GetTrack(0));
    EXPECT_EQ(moov.GetSampleRate(), 44100u);
    EXPECT_EQ(moov.GetAudioSampleCount(), 2u);
    // The codec question takes an audio track index and leaves the selection alone. An index past
    // the end or below zero answers 0, the same value as a movie without tracks gives.
    EXPECT_EQ(moov.GetAudioTrackCodecType(1), 0xFEu);
    EXPECT_EQ(moov.GetAudioTrackCodecType(2), 0u);
    EXPECT_EQ(moov.GetAudioTrackCodecType(-1), 0u);

    // From here the questions without an index are answered by the second track.
    moov.SelectAudioTrack(1);
    EXPECT_EQ(moov.GetAudioTrack(), moov.GetTrack(1));
    EXPECT_EQ(moov.GetCodecType(), 0xFEu);
    EXPECT_EQ(moov.GetChannels(), 1u);
    EXPECT_EQ(moov.GetBitsPerSample(), 24u);
    EXPECT_EQ(moov.GetSampleRate(), 48000u);
    uint64_t offset = 0;
    uint32_t size = 0, duration = 0;
    ASSERT_TRUE(moov.GetAudioSampleInfo(0, offset, size, duration));
    EXPECT_EQ(offset, 400u);
    EXPECT_EQ(size, 40u);
    // The second track has a single sample, so index 1 is already outside, though it would be
    // valid in the first track.
    EXPECT_FALSE(moov.GetAudioSampleInfo(1, offset, size, duration));
    // 2 is the first index past the end and -1 lies below the range; both leave the earlier
    // choice, track 1, in place.
    for (int outside : {2, -1})
    {
        moov.SelectAudioTrack(outside);
        EXPECT_EQ(moov.GetAudioTrack(), moov.GetTrack(1)) << outside;
    }
    moov.SelectAudioTrack(0);
    EXPECT_EQ(moov.GetCodecType(), moov.GetAudioTrackCodecType(0));
}

TEST(MovieBox, WithoutTracksEveryQuestionAnswersZero)
{
    // The header claims 5000 units at 1000 a second, so the zero video duration below shows that
    // the five seconds are not borrowed from the header.
    Movie movie(Mvhd(1000, 5000));
    ASSERT_EQ(movie.error, "");
    const CMOOVAtom& moov = *movie.moov;
    uint64_t offset = 0;
    uint32_t size = 0, duration = 0;
    KvBuffer config;
    EXPECT_FALSE(moov.GetAudioSampleInfo(0, offset, size, duration));
    EXPECT_FALSE(moov.GetDecoderConfig(config));
    // One sum checks eleven answers at once; when it fails, each has to be looked at alone to find
    // the one that is not zero.
    EXPECT_EQ(moov.GetAudioSampleCount() + moov.GetChannels() + moov.GetBitsPerSample() + moov.GetSampleRate() +
                  moov.GetCodecType() + moov.GetAverageBitrate() + moov.GetMaxBitrate() + moov.GetVideoSampleCount() +
                  moov.GetVideoWidth() + moov.GetVideoHeight() + moov.GetVideoCodecType(),
              0u);
    EXPECT_EQ(moov.GetVideoDurationSeconds(), 0u);
    EXPECT_EQ(moov.GetFrameRate(), 0.0);
}

TEST(MovieBox, TheVideoTrack)
{
    // 250 samples over a track duration of 10000 at a movie time scale of 1000.
    const std::vector<uint32_t> sizes(250, 4);
    std::vector<uint32_t> offsets;
    for (uint32_t i = 0; i < 250; ++i)
        offsets.push_back(1000 + 4 * i);
    // The 512 is the length of each sample in media units: 250 * 512 / 12800 = 10 seconds, which
    // agrees with the track's 10000 movie units at 1000 a second. The rate is then 250 / 10 = 25.
    const std::string video = Track(1, 10000, 12800, "vide", Vmhd(), ChunkTables(VideoStsd(), offsets, sizes, 512));
    Movie movie(Mvhd(1000, 10000) + video);
    ASSERT_EQ(movie.error, "");
    EXPECT_EQ(movie.moov->GetVideoSampleCount(), 250u);
    EXPECT_DOUBLE_EQ(movie.moov->GetFrameRate(), 25.0);
    EXPECT_EQ(movie.moov->GetVideoDurationSeconds(), 10u);
    EXPECT_EQ(movie.moov->GetVideoWidth(), 64u);
    EXPECT_EQ(movie.moov->GetVideoHeight(), 48u);
    EXPECT_EQ(movie.moov->GetVideoCodecType(), 0xFF00u);

    // A movie time scale of zero would be a divisor in both answers, so they have to come out as
    // zero.
    Movie noScale(Mvhd(0, 10000) + video);
    EXPECT_EQ(noScale.moov->GetVideoDurationSeconds(), 0u);
    EXPECT_EQ(noScale.moov->GetFrameRate(), 0.0);
    // A single picture with no duration also has to give a rate of zero, not an infinite one.
    Movie still(Mvhd(1000, 0) + Track(1, 0, 12800, "vide", Vmhd(), ChunkTables(VideoStsd(), {8}, {1}, 512)));
    EXPECT_EQ(still.moov->GetFrameRate(), 0.0);
}

TEST(MovieBox, AFailedVerifyKeepsTheTracksSortedBeforeIt)
{
    // The second movie header alone causes this error; the track after it is complete.
    Movie twoHeaders(Mvhd(1000, 1) + Mvhd(1000, 1) + kAudio);
    EXPECT_EQ(twoHeaders.error, "moov atom has wrong number of mvhd atoms");
    // The middle track has a header but no mdia box, so verification stops there. The total of 2
    // is the sound track and the broken one; the video track behind them is not reached, which is
    // why the kind is 'a' and not 'v'.
    Movie broken(Mvhd(1000, 1) + kAudio + Box("trak", Tkhd(2, 1)) + kVideo);
    EXPECT_EQ(broken.error, "trak atom has wrong number of mdia atoms");
    EXPECT_EQ(broken.moov->GetAudioTrackCount(), 1);
    EXPECT_EQ(broken.moov->GetTrackCount(), 2);
    EXPECT_EQ(broken.moov->GetMediaKind(), 'a');
}

TEST(MovieBox, ACopyHasListsOfItsOwn)
{
    Movie movie(Mvhd(1000, 1) + kAudio + kVideo);
    ASSERT_EQ(movie.error, "");
    std::unique_ptr<CAtom> copy(movie.moov->Clone(nullptr));
    // Clone hands back the base type, and the movie questions need the derived one.
    CMOOVAtom* twin = dynamic_cast<CMOOVAtom*>(copy.get());
    ASSERT_NE(twin, nullptr);
    ASSERT_EQ(twin->GetTrackCount(), 2);
    // Child 0 is the movie header, so the first track is child 1. Comparing pointers shows that
    // the copy's lists lead to its own children; lists pointing into the original would dangle
    // once that is gone.
    EXPECT_EQ(twin->GetTrack(0), twin->GetChild(1));
    EXPECT_EQ(twin->GetAudioTrack(), twin->GetTrack(0));
    EXPECT_EQ(twin->GetVideoTrack(), twin->GetTrack(1));
    // The way back from a track must lead to the copy as well.
    EXPECT_EQ(twin->GetTrack(0)->GetMovie(), twin);
    EXPECT_NE(twin->GetMovieHeader(), movie.moov->GetMovieHeader());
    EXPECT_EQ(twin->GetMediaKind(), 'v');
    // Different objects, but the same bytes when written.
    EXPECT_EQ(Hex(WriteOne(*twin)), Hex(WriteOne(*movie.moov)));

    // A new movie box counts what is added to it.
    CMOOVAtom made;
    made.AddChild(new CMVHDAtom(&made, 0));
    made.AddChild(new CTRAKAtom(&made));
    // 8 bytes for the movie box's own header, 108 for a version 0 movie header box and 8 for a
    // track box with nothing in it: 124.
    EXPECT_EQ(made.GetSize(), 8u + 108 + 8);
    EXPECT_EQ(Printed(made, 0).substr(0, 5), "MOOV\n");
}

} // namespace
