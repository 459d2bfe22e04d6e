// MP4 and M4A files made by ffmpeg (AAC and ALAC audio, mpeg4 and H.264
// video with AAC) open, scan and validate through CMP4File with the overlap
// check; their file information and every audio packet agree with ffprobe.
// A moov-last file cut inside its moov scans but does not validate.
#include "FFprobeSupport.h"

#include "mp4/CMDATAtom.h"
#include "mp4/CMOOVAtom.h"
#include "mp4/CMP4File.h"
#include "mp4/CTRAKAtom.h"
#include "settings/KvPropertyMap.h"

#include <sys/stat.h>

using namespace mp4test;

namespace {

// One file to make and the answers expected of it. The arguments leave out the output path, which
// Make adds; kind is compared with the movie's media kind, and compression with the text in the
// file information.
struct Made
{
    const char* name;
    std::vector<std::string> args;
    char kind;
    const char* compression;
    // An encoder the file needs, when ffmpeg may lack it.
    const char* encoder = nullptr;
};

const std::string kSine = "sine=frequency=440:duration=2.5:sample_rate=";
const std::string kPicture = "testsrc=size=176x144:rate=25:duration=2";

// The order matters: the cut test below takes entry 0 and the long header test takes entry 3. Both
// need a file made without +faststart, so new entries belong at the end.
std::vector<Made> Files()
{
    return {
        {"aac-stereo-44100.m4a", {"-f", "lavfi", "-i", kSine + "44100", "-ac", "2", "-c:a", "aac"}, 'a', "MP4 AAC"},
        {"aac-mono-48000-faststart.m4a",
         {"-f", "lavfi", "-i", kSine + "48000", "-ac", "1", "-c:a", "aac", "-movflags", "+faststart"},
         'a',
         "MP4 AAC"},
        {"aac-audio-only.mp4", {"-f", "lavfi", "-i", kSine + "44100", "-ac", "2", "-c:a", "aac"}, 'a', "MP4 AAC"},
        {"alac-stereo-44100-16.m4a", {"-f", "lavfi", "-i", kSine + "44100", "-ac", "2", "-c:a", "alac"}, 'a', "ALAC"},
        {"alac-51-48000-16.m4a", {"-f", "lavfi", "-i", kSine + "48000", "-ac", "6", "-c:a", "alac"}, 'a', "ALAC"},
        {"alac-stereo-96000-24.m4a",
         {"-f", "lavfi", "-i", kSine + "96000", "-ac", "2", "-c:a", "alac", "-sample_fmt", "s32p"},
         'a',
         "ALAC"},
        {"mpeg4-aac.mp4",
         {"-f", "lavfi", "-i", kPicture, "-f", "lavfi", "-i", kSine + "44100", "-c:v", "mpeg4", "-c:a", "aac",
          "-shortest"},
         'v',
         "mp4 video (video: mp4v, audio: MP4 AAC)"},
        {"h264-aac.mp4",
         {"-f", "lavfi", "-i", kPicture, "-f", "lavfi", "-i", kSine + "48000", "-c:v", "libx264", "-pix_fmt",
          "yuv420p", "-c:a", "aac", "-shortest"},
         'v',
         "mp4 video (video: AVC1, audio: MP4 AAC)",
         "libx264"},
    };
}

bool HaveEncoder(const std::string& name, const std::string& scratch)
{
    if (kvtest::RunQuiet({"ffmpeg", "-hide_banner", "-encoders"}, scratch) != 0)
        return false;
    // The spaces on both sides keep a longer name from matching: "libx264" is not found in
    // "libx264rgb".
    return ReadFile(scratch).find(" " + name + " ") != std::string::npos;
}

std::string Property(const KvPropertyMap& map, const wchar_t* name)
{
    // A missing property reads as "(none)", so a test can tell it from an empty one; the sound
    // files are checked this way for having no Width.
    return kvtest::Narrow(map.GetProperty(name, L"(none)"));
}

uint64_t FileSize(const std::string& path)
{
    struct stat st;
    // Gives 0 when the file cannot be examined.
    return stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

class FFmpegFiles : public FFmpegTest
{
protected:
    // Makes the file; false (with the test failed) when ffmpeg refuses.
    bool Make(const Made& f, std::string& path)
    {
        path = File(f.name);
        std::vector<std::string> args = f.args;
        args.push_back(path);
        return FFmpeg(args);
    }
};

TEST_F(FFmpegFiles, OpenValidateAndAnswerAsFFprobeDoes)
{
    for (const Made& f : Files())
    {
        // Only this file is passed over. Skipping through the test framework would leave the whole
        // test and lose the files after it.
        if (f.encoder && !HaveEncoder(f.encoder, File("encoders.txt")))
        {
            std::printf("skipped %s: ffmpeg has no %s\n", f.name, f.encoder);
            continue;
        }
        std::string path;
        ASSERT_TRUE(Make(f, path)) << f.name;
        SCOPED_TRACE(f.name);

        // The argument turns on the overlap check, which goes through the samples during
        // validation.
        CMP4File file(true);
        ASSERT_TRUE(file.Open(kvtest::FromUTF8(path)));
        ASSERT_TRUE(file.ReadTopLevelAtoms()) << kvtest::Narrow(file.GetErrorText());
        // A true result from the scan is not enough: it also returns true for a file cut short and
        // leaves the reason in the error text, as the cut test below shows.
        EXPECT_EQ(kvtest::Narrow(file.GetErrorText()), "");
        ASSERT_TRUE(file.Validate()) << kvtest::Narrow(file.GetErrorText());
        // The movie is asked for only after Validate has succeeded; after a failed one it is null.
        CMOOVAtom* movie = file.GetMovie();
        ASSERT_NE(movie, nullptr);
        EXPECT_EQ(movie->GetMediaKind(), f.kind);
        EXPECT_EQ(file.GetTrackCount(), f.kind == 'v' ? 2 : 1);
        EXPECT_EQ(file.GetAudioTrackCount(), 1);
        // The overlap check walked both tracks to their ends.
        EXPECT_FALSE(movie->GetAudioTrack()->HasMoreSamples());

        // The last argument is the file that takes ffprobe's output, a different one for each
        // question about the same media file.
        const Fields format = Probe(path, "", {"-show_format"}, path + ".format");
        const Fields audio = Probe(path, "a", {"-show_streams"}, path + ".audio");
        ASSERT_FALSE(format.empty());
        ASSERT_FALSE(audio.empty());
        // The stream number counts within the streams that were selected, so the audio stream is 0
        // even in a file that also has video; the same prefix serves for video below.
        const std::string a = "streams.stream.0.";
        const double duration = std::stod(format.at("format.duration"));
        // ffprobe prints six decimals, so half a millionth is the rounding error allowed.
        EXPECT_NEAR(file.GetDurationSeconds(), duration, 0.0000005);

        KvPropertyMap info;
        ASSERT_TRUE(file.GetFileInfo(info)) << kvtest::Narrow(file.GetErrorText());
        const std::string name = f.name;
        // The expected type is the extension without its dot: "aac-audio-only.mp4" gives "mp4",
        // although it holds only sound.
        EXPECT_EQ(Property(info, L"File Type"), name.substr(name.rfind('.') + 1));
        EXPECT_EQ(Property(info, L"File Size"), std::to_string(FileSize(path)));
        EXPECT_NEAR(std::stod(Property(info, L"Duration")), duration, 0.0000005);
        EXPECT_EQ(Property(info, L"Sample Rate"), audio.at(a + "sample_rate"));
        EXPECT_EQ(Property(info, L"Channels"), audio.at(a + "channels"));
        EXPECT_EQ(Property(info, L"Compression"), f.compression);
        const bool alac = std::string(f.compression) == "ALAC";
        // AAC has no sample size of its own: the sample entry's 16 bits stand.
        EXPECT_EQ(Property(info, L"Bit Depth"), alac ? audio.at(a + "bits_per_raw_sample") : "16");
        if (f.kind == 'a')
        {
            EXPECT_EQ(Property(info, L"Media Type"), "Audio");
            // Whole kilobits, with the rest cut off and not rounded: 128900 would be expected as
            // 128.
            EXPECT_EQ(Property(info, L"Bitrate"), std::to_string(std::stoull(audio.at(a + "bit_rate")) / 1000));
            EXPECT_EQ(Property(info, L"Width"), "(none)");
        }
        else
        {
            // Asked only for files with video; the fields of a sound file would have no width or
            // height to look up.
            const Fields video = Probe(path, "v", {"-show_streams"}, path + ".video");
            const std::string v = "streams.stream.0.";
            EXPECT_EQ(Property(info, L"Media Type"), "Video");
            EXPECT_EQ(Property(info, L"Width"), video.at(v + "width"));
            EXPECT_EQ(Property(info, L"Height"), video.at(v + "height"));
            EXPECT_EQ(Property(info, L"FPS"), "25");
            // All media data over the duration: near the format's rate,
            // which counts the whole file.
            const double kbps = std::stod(format.at("format.bit_rate")) / 1000;
            // The format's rate includes the boxes around the media data, so a tenth either way is
            // allowed.
            EXPECT_NEAR(std::stod(Property(info, L"Bitrate")), kbps, kbps * 0.1);
        }

        const std::vector<Packet> packets = ProbePackets(path, "a", path + ".packets");
        // Guards the loop below, which would pass without checking anything if ffprobe had listed
        // no packets.
        EXPECT_GT(packets.size(), 20u);
        EXPECT_EQ(movie->GetAudioSampleCount(), packets.size());
        for (uint32_t i = 0; i < packets.size(); ++i)
        {
            uint64_t offset = 0;
            uint32_t size = 0, sampleDuration = 0;
            ASSERT_TRUE(movie->GetAudioSampleInfo(i, offset, size, sampleDuration)) << i;
            // The packet fields are kept as text, so the numbers are turned into text for the
            // comparison.
            EXPECT_EQ(std::to_string(offset), packets[i].pos) << i;
            EXPECT_EQ(std::to_string(size), packets[i].size) << i;
            // ffprobe cuts the last packet where the edit list ends (the
            // -shortest files); the sample table keeps the whole frame.
            if (i + 1 == packets.size() && f.kind == 'v')
            {
                EXPECT_GE(sampleDuration, std::stoul(packets[i].duration));
            }
            else
            {
                EXPECT_EQ(std::to_string(sampleDuration), packets[i].duration) << i;
            }
        }
        // The index just past the last packet must be refused.
        uint64_t offset = 0;
        uint32_t size = 0, sampleDuration = 0;
        EXPECT_FALSE(movie->GetAudioSampleInfo(uint32_t(packets.size()), offset, size, sampleDuration));
    }
}

TEST_F(FFmpegFiles, AMoovLastFileCutInsideItsMoovScansButHasNoMovie)
{
    std::string path;
    // Entry 0 is made without +faststart, so the movie box comes after the media data and can be
    // cut without touching it.
    ASSERT_TRUE(Make(Files()[0], path));
    uint64_t moovStart = 0, moovSize = 0;
    int before = 0;
    {
        // The inner block ends the use of the whole file before it is truncated.
        CMP4File whole;
        ASSERT_TRUE(whole.Open(kvtest::FromUTF8(path)));
        ASSERT_TRUE(whole.ReadTopLevelAtoms());
        for (int i = 0; i < whole.GetTopLevelCount(); ++i)
        {
            if (whole.GetTopLevelAtom(i)->GetCode() == KvFourCC("moov"))
            {
                moovStart = whole.GetTopLevelAtom(i)->GetPosition();
                moovSize = whole.GetTopLevelAtom(i)->GetSize();
                // The index of the movie box is also the number of boxes before it, which is the
                // count the scan of the cut file should reach.
                before = i;
            }
        }
    }
    ASSERT_GT(moovStart, 0u) << "ffmpeg wrote the moov first";
    // Half of the movie box stays, so its header can still be read but its stated size runs past
    // the end. For a box of 2000 bytes at 50000 the file is cut to 51000.
    ASSERT_EQ(kvtest::RunQuiet({"truncate", "-s", std::to_string(moovStart + moovSize / 2), path}), 0);

    CMP4File file;
    ASSERT_TRUE(file.Open(kvtest::FromUTF8(path)));
    // The scan reports success with the error noted beside it: the boxes before the cut are kept
    // and the broken movie box is not added to them.
    EXPECT_TRUE(file.ReadTopLevelAtoms());
    EXPECT_EQ(kvtest::Narrow(file.GetErrorText()), "Read past EOF");
    EXPECT_EQ(file.GetTopLevelCount(), before);
    EXPECT_FALSE(file.Validate());
    // Validation puts its own message in place of the one from the scan.
    EXPECT_EQ(kvtest::Narrow(file.GetErrorText()), "Missing MOOV Atom");
    EXPECT_EQ(file.GetMovie(), nullptr);
    // Without a movie the duration is -1, which sets it apart from a movie of zero length.
    EXPECT_EQ(file.GetDurationSeconds(), -1.0);
}

TEST_F(FFmpegFiles, ARangeAfterALongMediaDataHeader)
{
    // ffmpeg writes ftyp, free (8 bytes), mdat: the free box and the mdat
    // header become one 16-byte mdat header, and the media data stays put.
    std::string path;
    ASSERT_TRUE(Make(Files()[3], path));
    uint64_t freeAt = 0, mdatSize = 0, start = 0, end = 0;
    {
        CMP4File file;
        ASSERT_TRUE(file.Open(kvtest::FromUTF8(path)));
        ASSERT_TRUE(file.ReadTopLevelAtoms());
        ASSERT_TRUE(file.Validate());
        // The rewrite below covers exactly these 8 bytes and the 8-byte header after them, so any
        // other layout has to stop the test.
        ASSERT_EQ(file.GetTopLevelAtom(1)->GetCode(), KvFourCC("free"));
        ASSERT_EQ(file.GetTopLevelAtom(1)->GetSize(), 8u);
        freeAt = file.GetTopLevelAtom(1)->GetPosition();
        mdatSize = file.GetTopLevelAtom(2)->GetSize();
        ASSERT_TRUE(file.GetMediaDataRange(start, end));
        // The media data starts after the free box and the short mdat header, 8 + 8 bytes on, and
        // ends where the mdat box does.
        EXPECT_EQ(start, freeAt + 16);
        EXPECT_EQ(end, freeAt + 8 + mdatSize);
    }
    std::string bytes = ReadFile(path);
    // A 32-bit size of 1 says that a 64-bit size follows the box code. The new box starts 8 bytes
    // earlier, so its size grows by 8 and its end stays: a box of 1000 bytes at 36 becomes one of
    // 1008 at 28, and both end at 1036. Sixteen bytes replace sixteen, so the offsets in the movie
    // box still hold.
    bytes.replace(size_t(freeAt), 16, BE32(1) + "mdat" + BE64(mdatSize + 8));
    const std::string copy = File("long-header.m4a");
    WriteFile(copy, bytes);

    CMP4File file(true);
    ASSERT_TRUE(file.Open(kvtest::FromUTF8(copy)));
    ASSERT_TRUE(file.ReadTopLevelAtoms());
    ASSERT_TRUE(file.Validate()) << kvtest::Narrow(file.GetErrorText());
    ASSERT_EQ(file.GetMediaData().GetCount(), 1);
    // The box now begins where the free box was, while the range below must come out unchanged;
    // taking the header as 8 bytes would start it 8 too early.
    EXPECT_EQ(file.GetMediaData()[0]->GetPosition(), freeAt);
    uint64_t longStart = 0, longEnd = 0;
    ASSERT_TRUE(file.GetMediaDataRange(longStart, longEnd));
    EXPECT_EQ(longStart, start);
    EXPECT_EQ(longEnd, end);
    // The samples are still found where they were.
    uint64_t offset = 0;
    uint32_t size = 0, duration = 0;
    // The first audio sample lies at the very start of the media data, so its offset ties the
    // movie box's tables to the range found from the new header.
    ASSERT_TRUE(file.GetMovie()->GetAudioSampleInfo(0, offset, size, duration));
    EXPECT_EQ(offset, start);
}

} // namespace
