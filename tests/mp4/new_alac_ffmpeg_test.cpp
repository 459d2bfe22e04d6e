// New ALAC files from real frames: the frames and the cookie of ffmpeg's
// Apple Lossless files, taken through the library's own sample access, are
// written again as a new file. ffmpeg decodes it to the same audio, ffprobe
// gives the same duration, and python3-mutagen reads it as ALAC with the
// tags set before the finish.
#include "FFprobeSupport.h"
#include "NewFileSupport.h"

#include "settings/KvPropertyMap.h"

using namespace mp4test;

namespace {

// What mutagen makes of a file: codec, format and the tags set here.
const char kMutagenInfo[] = R"(
import sys
from mutagen.mp4 import MP4
m = MP4(sys.argv[1])
i = m.info
print(i.codec, i.bits_per_sample, i.channels, i.sample_rate)
for key in ('\xa9nam', '\xa9ART', '\xa9alb'):
    print(m.tags[key][0] if m.tags and key in m.tags else '-')
)";

// Skips the tests when a tool they need is not installed, instead of failing them.
class NewALACFromFFmpeg : public FFmpegTest
{
protected:
    void SetUp() override
    {
        FFmpegTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked for here
        // before going on.
        if (IsSkipped())
            return;
        if (!HaveMutagen(File("probe.txt")))
            GTEST_SKIP() << "python3-mutagen is not installed (tools/install-deps.sh)";
    }
};

TEST_F(NewALACFromFFmpeg, RebuiltFilesDecodeToTheSameAudio)
{
    struct Made
    {
        const char* name;
        int channels;
        uint32_t rate;
        // The 24-bit rows use s32p, the 32-bit sample format in which ffmpeg's ALAC encoder takes
        // 24-bit audio; bits is the depth expected in the file.
        const char* sampleFormat;
        uint32_t bits;
    } files[] = {
        {"mono-44100-16", 1, 44100, "s16p", 16},
        {"stereo-48000-16", 2, 48000, "s16p", 16},
        {"stereo-96000-24", 2, 96000, "s32p", 24},
        {"mono-44100-24", 1, 44100, "s32p", 24},
    };
    for (const Made& m : files)
    {
        // The noise source below has a fixed seed (s=7), so each run encodes the same audio.
        const std::string source = File(std::string("ffmpeg-") + m.name + ".m4a");
        // Noise, so that 24-bit files use their low bits; the length leaves a
        // short last frame.
        ASSERT_TRUE(FFmpeg({"-f", "lavfi", "-i",
                            "anoisesrc=d=2.3:c=pink:a=0.4:s=7:r=" + std::to_string(m.rate), "-ac",
                            std::to_string(m.channels), "-c:a", "alac", "-sample_fmt", m.sampleFormat, source}))
            << m.name;

        // Frames and cookie are copied out of the block below, so the source file's object is gone
        // before the new file is written.
        std::vector<Frame> frames;
        CALACCookie cookie;
        {
            OpenedFile original(source);
            ASSERT_TRUE(original.ok) << m.name << ": " << original.error;
            const std::string cookieBytes = CookieOf(original.file);
            // The cookie is copied over a fixed-size struct, so its length must match exactly
            // before the memcpy.
            ASSERT_EQ(cookieBytes.size(), sizeof(cookie)) << m.name;
            std::memcpy(&cookie, cookieBytes.data(), sizeof(cookie));
            // Sample offsets count from the start of the file, so they index this string directly.
            const std::string bytes = ReadFile(source);
            CMOOVAtom* movie = original.file.GetMovie();
            for (uint32_t i = 0; i < movie->GetAudioSampleCount(); ++i)
            {
                uint64_t offset = 0;
                uint32_t size = 0, duration = 0;
                ASSERT_TRUE(movie->GetAudioSampleInfo(i, offset, size, duration));
                // Each frame keeps its own duration. With the short last frame written as a full
                // one, the new file's duration would no longer match.
                frames.push_back({bytes.substr(size_t(offset), size), duration});
            }
            EXPECT_EQ(original.file.GetBitsPerSample(), m.bits);
        }
        // Guards against comparing next to nothing: 2.3 seconds at 44100 Hz are 101430 samples, or
        // 25 frames of 4096 with the last one short.
        ASSERT_GT(frames.size(), 10u) << m.name;

        const std::string rebuilt = File(std::string("new-") + m.name + ".m4a");
        CMP4File file(false);
        // The callback sets the tags before the file is finished, so they are part of the first
        // complete layout.
        ASSERT_TRUE(WriteNewFile(file, rebuilt, PCMFormat(uint16_t(m.channels), m.rate, uint16_t(m.bits)), frames,
                                 cookie, [](CMP4File& f) {
                                     EXPECT_TRUE(f.SetProperty(L"Name", L"Rebuilt \u00e9"));
                                     EXPECT_TRUE(f.SetProperty(L"Artist", L"The Frames"));
                                     EXPECT_TRUE(f.SetProperty(L"Album", L"Chunks of Five"));
                                 }))
            << m.name << ": " << U(file.GetErrorText());

        const std::string expected = AudioMD5(source, File("md5-a.txt"));
        // Without this, two failed ffmpeg runs with the same output would count as equal audio.
        ASSERT_NE(expected.find("MD5="), std::string::npos) << expected;
        EXPECT_EQ(AudioMD5(rebuilt, File("md5-b.txt")), expected) << m.name;

        // duration_ts is in time scale units, so it shows a difference of a single sample that the
        // rounded seconds could hide.
        const std::vector<std::string> what = {"-show_entries", "format=duration:stream=duration_ts,sample_rate,channels"};
        const Fields before = Probe(source, "a", what, File("probe-a.txt"));
        const Fields after = Probe(rebuilt, "a", what, File("probe-b.txt"));
        for (const char* key : {"format.duration", "streams.stream.0.duration_ts", "streams.stream.0.sample_rate",
                                "streams.stream.0.channels"})
        {
            ASSERT_TRUE(before.count(key)) << key;
            // A key missing from the new file is shown as "-" instead of making at() throw.
            EXPECT_EQ(after.count(key) ? after.at(key) : "-", before.at(key)) << m.name << " " << key;
        }

        const std::string out = File("mutagen.txt");
        ASSERT_EQ(Python(kMutagenInfo, {rebuilt}, out), 0) << m.name;
        // One line for the format, then one for each tag; a tag that mutagen does not find would
        // be printed as "-". The accented letter checks that the text survives as UTF-8.
        EXPECT_EQ(ReadFile(out), "alac " + std::to_string(m.bits) + " " + std::to_string(m.channels) + " " +
                                     std::to_string(m.rate) + "\nRebuilt \u00e9\nThe Frames\nChunks of Five\n")
            << m.name;
    }
}

} // namespace
