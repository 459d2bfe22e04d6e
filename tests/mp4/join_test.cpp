// Joining files: Append merges the other file's file-type and movie boxes
// box by box (free space and media data skipped, anything else ends the
// merge), the movie box sends tracks to its own track of their media kind,
// AdoptAtoms takes copies of every top-level box and validates. Hand-made
// trees show the outcomes; ffmpeg's files end where their boxes cannot
// merge. The files on disk never change.
#include "FFprobeSupport.h"
#include "TagTestSupport.h"

#include "mp4/CMDATAtom.h"
#include "mp4/CMDHDAtom.h"
#include "mp4/CMDIAAtom.h"
#include "mp4/CMVHDAtom.h"
#include "mp4/CSTBLAtom.h"
#include "mp4/CSTCOAtom.h"
#include "mp4/CSTSCAtom.h"
#include "mp4/CSTSZAtom.h"
#include "mp4/CSTTSAtom.h"
#include "mp4/CTKHDAtom.h"
#include "mp4/CTRAKAtom.h"

using namespace mp4test;

namespace {

// Chunk offsets that accept a merge (the library's cannot be merged), so
// that the track merges can run to their end.
class CMergeableSTCO : public CSTCOAtom
{
public:
    using CSTCOAtom::CSTCOAtom;
    void AppendRoot(CAtom*) override {}
};

std::string Mdat(const std::string& payload)
{
    return Box("mdat", payload);
}

// A file of the movie children given, after a media-data box of 400 bytes
// that holds every chunk offset of the hand-made tracks.
std::string FileOf(const std::string& movieChildren)
{
    return Ftyp() + Mdat(std::string(400, 'm')) + Box("moov", movieChildren);
}
// The top level in the order given: file type, movie, then the rest.
std::string MovieFirst(const std::string& movieChildren, const std::string& rest)
{
    return Ftyp() + Box("moov", movieChildren) + rest;
}
std::string Audio(uint32_t id, size_t samples)
{
    return AudioTrack(id, std::vector<uint32_t>(samples, 200), std::vector<uint32_t>(samples, 10));
}
std::string Video(uint32_t id, size_t samples)
{
    return VideoTrack(id, std::vector<uint32_t>(samples, 300), std::vector<uint32_t>(samples, 10));
}

class Join : public MP4Test
{
protected:
    // Writes the bytes and opens them as a validated file.
    std::unique_ptr<OpenedFile> Opened(const std::string& name, const std::string& bytes)
    {
        const std::string path = File(name);
        WriteFile(path, bytes);
        m_written[path] = bytes;
        std::unique_ptr<OpenedFile> f(new OpenedFile(path));
        EXPECT_TRUE(f->ok) << name << ": " << f->error;
        return f;
    }
    // Every file written is still as it was.
    void ExpectFilesUnchanged()
    {
        for (const auto& file : m_written)
            EXPECT_EQ(ReadFile(file.first), file.second) << file.first;
    }
    std::map<std::string, std::string> m_written;
};

uint64_t TrackDuration(const CTRAKAtom* track)
{
    return track ? track->GetTrackHeader()->GetDuration() : 0;
}

TEST_F(Join, TopLevelBoxesMergeAreSkippedOrEndTheMerge)
{
    struct Case
    {
        const char* name;
        std::string other;
        const char* error;
    } cases[] = {
        {"ftyp moov free mdat", MovieFirst(Mvhd(44100, 2048), Box("free", "spare") + Mdat("abc")), ""},
        {"a uuid after the movie", MovieFirst(Mvhd(44100, 2048), UITSBox() + Mdat("abc")),
         "Error: cannot merge uuid atom"},
        {"an unknown box", MovieFirst(Mvhd(44100, 2048), Mdat("abc") + Box("junk", "1")),
         "Error: cannot merge junk atom"},
        {"two user-data boxes", MovieFirst(Mvhd(44100, 2048) + Box("udta", "") + Box("udta", ""), Mdat("abc")),
         "MOOVAtom Append not finished udta"},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<OpenedFile> mine =
            Opened("mine.m4a", MovieFirst(Mvhd(44100, 3072) + Box("udta", ""), Mdat(std::string(400, 'm'))));
        std::unique_ptr<OpenedFile> theirs = Opened("theirs.m4a", c.other);
        mine->file.Append(theirs->file);
        EXPECT_EQ(U(mine->file.GetErrorText()), c.error) << c.name;
        // The movie headers merged before anything ended the merge.
        EXPECT_EQ(mine->file.GetMovie()->GetMovieHeader()->GetDuration(), 3072u + 2048u) << c.name;
        // Nothing of the other file's top level came over.
        EXPECT_EQ(mine->file.GetTopLevelCount(), 3) << c.name;
        ASSERT_EQ(mine->file.GetMediaData().GetCount(), 1);
        EXPECT_EQ(mine->file.GetMediaData()[0]->GetSpanCount(), 1) << c.name;
        EXPECT_EQ(mine->file.GetMediaData()[0]->GetDataSize(), 400u) << c.name;
        mine.reset();
        theirs.reset();
        ExpectFilesUnchanged();
    }
}

TEST_F(Join, TracksMergeIntoTheTrackOfTheirMediaKind)
{
    ExtraRows rows({CAtomRow("stco", "stbl", &KvReadAtom<CMergeableSTCO>)});
    struct Case
    {
        const char* name;
        std::string mine;
        std::string theirs;
        uint64_t audioDuration; // of this file's current audio track afterwards
        uint64_t videoDuration;
        uint32_t audioSamples; // in its sample-size box
    } cases[] = {
        // One track each side: merged as a pair.
        {"audio with audio", Audio(1, 3), Audio(1, 2), 1024 * 5, 0, 5},
        // Two tracks each side: both audio tracks go to the current one.
        {"audio and video with two audio", Audio(1, 3) + Video(2, 4), Audio(1, 2) + Audio(2, 1), 1024 * 6, 512 * 4, 6},
        // Video to the video track; a hint track has no track to go to.
        {"audio and video with video, audio and hint", Audio(1, 3) + Video(2, 4),
         Video(1, 2) + Audio(2, 1) + HintTrack(3), 1024 * 4, 512 * 6, 4},
        // No video track here: the other's video is left out.
        {"audio with video and audio", Audio(1, 3), Video(1, 2) + Audio(2, 2), 1024 * 5, 0, 5},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<OpenedFile> mine = Opened("mine.m4a", FileOf(Mvhd(44100, 1) + c.mine));
        std::unique_ptr<OpenedFile> theirs = Opened("theirs.m4a", FileOf(Mvhd(44100, 1) + c.theirs));
        mine->file.Append(theirs->file);
        EXPECT_EQ(U(mine->file.GetErrorText()), "") << c.name;
        CMOOVAtom* movie = mine->file.GetMovie();
        EXPECT_EQ(TrackDuration(movie->GetAudioTrack()), c.audioDuration) << c.name;
        EXPECT_EQ(TrackDuration(movie->GetVideoTrack()), c.videoDuration) << c.name;
        CSTBLAtom* stbl = movie->GetAudioTrack()->GetSampleTable();
        EXPECT_EQ(stbl->GetSTSZ()->GetSampleCount(), c.audioSamples) << c.name;
        EXPECT_EQ(stbl->GetSTTS()->GetSampleCount(), c.audioSamples) << c.name;
        EXPECT_EQ(movie->GetAudioTrack()->GetMedia()->GetMediaHeader()->GetDuration(), c.audioDuration) << c.name;
        // The other file's track count is not this file's.
        int traks = 0;
        movie->FindChild(KvFourCC("trak"), traks);
        EXPECT_EQ(traks, movie->GetTrackCount()) << c.name;
        mine.reset();
        theirs.reset();
        ExpectFilesUnchanged();
    }
}

TEST_F(Join, AFailedMergeLeavesATreeThatIsNotSaved)
{
    const SmallM4A made(true);
    std::unique_ptr<OpenedFile> mine = Opened("mine.m4a", made.bytes);
    std::unique_ptr<OpenedFile> theirs = Opened("theirs.m4a", SmallM4A(true, "", "", {10, 20}).bytes);
    mine->file.Append(theirs->file);
    // The tracks merged up to their chunk offsets.
    EXPECT_EQ(U(mine->file.GetErrorText()), "AppendRoot not implemented");
    EXPECT_EQ(mine->file.GetMovie()->GetAudioTrack()->GetSampleTable()->GetSTSZ()->GetSampleCount(), 5u);
    EXPECT_TRUE(mine->file.SetProperty(L"Album", L"joined"));
    EXPECT_FALSE(mine->file.Save());
    EXPECT_EQ(U(mine->file.GetErrorText()), "The file did not validate and is not saved");
    mine.reset();
    theirs.reset();
    ExpectFilesUnchanged();
}

TEST_F(Join, AdoptedBoxesAreCopiesAndValidateWithTheFile)
{
    const SmallM4A made(true);
    std::unique_ptr<OpenedFile> theirs = Opened("theirs.m4a", made.bytes);
    {
        // Into a file that has its own: two file-type boxes.
        std::unique_ptr<OpenedFile> mine = Opened("mine.m4a", SmallM4A(false).bytes);
        mine->file.AdoptAtoms(theirs->file);
        EXPECT_EQ(U(mine->file.GetErrorText()), "Too many FTYP atoms in file");
        EXPECT_EQ(mine->file.GetTopLevelCount(), 6);
    }
    // Into an empty object: the copies are a valid file whose samples are
    // read from the other file's stream.
    CMP4File empty(false);
    empty.AdoptAtoms(theirs->file);
    EXPECT_EQ(U(empty.GetErrorText()), "");
    ASSERT_NE(empty.GetMovie(), nullptr);
    EXPECT_NE(empty.GetMovie(), theirs->file.GetMovie());
    ASSERT_EQ(empty.GetMovie()->GetAudioSampleCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        uint64_t offset = 0, theirOffset = 0;
        uint32_t size = 0, duration = 0, theirSize = 0;
        ASSERT_TRUE(empty.GetMovie()->GetAudioSampleInfo(i, offset, size, duration));
        ASSERT_TRUE(theirs->file.GetMovie()->GetAudioSampleInfo(i, theirOffset, theirSize, duration));
        EXPECT_EQ(offset, theirOffset);
        EXPECT_EQ(size, theirSize);
    }
    EXPECT_EQ(empty.GetMediaData()[0]->GetSpanSource(0), &theirs->file.GetStream());
    theirs.reset();
    ExpectFilesUnchanged();
}

class JoinFFmpeg : public FFmpegTest
{
};

TEST_F(JoinFFmpeg, RealFilesEndWhereTheirBoxesCannotMerge)
{
    struct Case
    {
        const char* codec;
        const char* error; // the start of the message
    } cases[] = {
        // The tables merge up to the chunk offsets.
        {"alac", "AppendRoot not implemented"},
        // ffmpeg's AAC tracks start at media time 1024.
        {"aac", "ELST boxes are too complex to merge."},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> paths;
        for (const char* name : {"first", "second"})
        {
            paths.push_back(File(std::string(name) + "-" + c.codec + ".m4a"));
            ASSERT_TRUE(FFmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", c.codec, paths.back()}));
        }
        const std::string first = ReadFile(paths[0]), second = ReadFile(paths[1]);
        {
            OpenedFile mine(paths[0]), theirs(paths[1]);
            ASSERT_TRUE(mine.ok && theirs.ok) << mine.error << theirs.error;
            mine.file.Append(theirs.file);
            EXPECT_EQ(U(mine.file.GetErrorText()).substr(0, std::strlen(c.error)), c.error) << c.codec;
        }
        EXPECT_EQ(ReadFile(paths[0]), first) << c.codec;
        EXPECT_EQ(ReadFile(paths[1]), second) << c.codec;
    }
}

} // namespace
