// encodermain's "Apple Lossless Audio Codec (ALAC)" through the encoder
// host: WAVs made with sox become .m4a files that the MP4 library
// validates, python3-mutagen reads as ALAC and ffmpeg decodes to the WAV's
// PCM. Formats it does not take are refused with a reason; an aborted
// encode and one whose writes a file-size limit cuts short (in a child
// process, so that it also holds for root) leave no file and no stray.
#include "EncoderTestSupport.h"

#include "downloader/CEncoderHost.h"
#include "mp4/CMDATAtom.h"
#include "mp4/CMOOVAtom.h"
#include "mp4/CMP4File.h"
#include "system/KvLibrary.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace encodertest;

namespace {

const wchar_t kAlac[] = L"Apple Lossless Audio Codec (ALAC)";

// What mutagen makes of the file.
const char kMutagenInfo[] = R"(
import sys
from mutagen.mp4 import MP4
i = MP4(sys.argv[1]).info
print(i.codec, i.bits_per_sample, i.channels, i.sample_rate)
)";

// Others({}) is the check for leftovers: an empty result means the work folder holds nothing at
// all, so a test that uses it has to delete its own inputs first.
class EncoderAlacTest : public EncoderMainTest
{
protected:
    // Files in the work folder other than the ones named.
    std::vector<std::string> Others(const std::vector<std::string>& keep)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_work))
        {
            const std::string name = entry.path().filename().string();
            if (std::find(keep.begin(), keep.end(), name) == keep.end())
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // PCM as ffmpeg decodes the file, in the sample width given.
    std::string DecodedMd5(const std::string& file, int bits)
    {
        const std::string raw = file + ".raw";
        // Raw output has no header, so the hash covers the samples alone. On failure the text
        // returned cannot equal an MD5, and the caller's comparison fails with a readable message.
        if (RunQuiet({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", file, "-f",
                      bits == 24 ? "s24le" : "s16le", raw}) != 0)
            return "ffmpeg failed";
        return Md5(raw);
    }
};

TEST_F(EncoderAlacTest, AWavEncodedThroughTheHostDecodesToTheSamePCM)
{
    if (RunQuiet({"/usr/bin/python3", "-c", "import mutagen"}) != 0)
        GTEST_SKIP() << "python3-mutagen is not installed (tools/install-deps.sh)";
    struct Case
    {
        int rate;
        int bits;
        int channels;
    } cases[] = {{44100, 16, 2}, {96000, 24, 2}, {48000, 16, 6}};
    for (const Case& c : cases)
    {
        const std::string tag = std::to_string(c.rate) + "-" + std::to_string(c.bits) + "-" + std::to_string(c.channels);
        const std::string source = m_work + "src-" + tag + ".wav";
        ASSERT_TRUE(MakeWav(source, c.rate, c.bits, c.channels, 2.5));
        RecordingOwner owner;
        CEncoderPlugin plugin(kAlac, L"File Conversion");
        ASSERT_TRUE(plugin.Load(&owner, true));
        // The destination carries no extension; the encoder adds its own, so track-44100-16-2
        // becomes track-44100-16-2.m4a. A result of 0 means only that the encoding has started.
        ASSERT_EQ(0, plugin.EncodeFile(Wide(source), Wide(m_work + "track-" + tag), false)) << tag;
        // The end is reported to the owner while events are pumped. owner is declared before
        // plugin and so is destroyed after it, which keeps the pointer given to Load valid for as
        // long as the plug-in lives.
        ASSERT_TRUE(PumpUntil([&] { return owner.Ended(); }));
        EXPECT_EQ(std::vector<std::string>{"finished"}, owner.events) << tag;
        const std::string m4a = m_work + "track-" + tag + ".m4a";

        {
            CMP4File file(false);
            ASSERT_TRUE(file.Open(Wide(m4a)) && file.ReadTopLevelAtoms() && file.Validate())
                << tag << ": " << Utf8(file.GetErrorText());
            EXPECT_EQ(file.GetCodecType(), 0xFEu);
            EXPECT_EQ(file.GetChannels(), uint32_t(c.channels));
            EXPECT_EQ(file.GetBitsPerSample(), uint32_t(c.bits));
            EXPECT_EQ(file.GetSampleRate(), uint32_t(c.rate));
            // 2.5 seconds of frames, in the movie's own time scale.
            EXPECT_EQ(file.GetMovie()->GetDuration(), uint64_t(c.rate) * 5 / 2) << tag;
            // With a time scale equal to the sample rate one unit is one frame, so 2.5 seconds at
            // 44100 Hz last 44100 * 5 / 2 = 110250 units. Dividing last keeps the integer result
            // exact.
            EXPECT_EQ(file.GetMovie()->GetTimeScale(), uint32_t(c.rate));
        }
        const std::string out = m_work + "mutagen.txt";
        ASSERT_EQ(0, RunQuiet({"/usr/bin/python3", "-c", kMutagenInfo, m4a}, out)) << tag;
        EXPECT_EQ(ReadFile(out), "alac " + std::to_string(c.bits) + " " + std::to_string(c.channels) + " " +
                                     std::to_string(c.rate) + "\n");

        const std::string expected = DataMd5(source);
        // An MD5 in hex has 32 digits; anything else means the source was not hashed and the
        // comparison below would say nothing.
        ASSERT_EQ(32u, expected.size());
        EXPECT_EQ(expected, DecodedMd5(m4a, c.bits)) << tag;
    }
    for (const std::string& name : Others({}))
        EXPECT_TRUE(name.find(".part-") == std::string::npos && name.find("TempMp4") == std::string::npos) << name;
}

TEST_F(EncoderAlacTest, SamplesOfOtherDepthsBecomeItsOwn)
{
    // 8 bits held whole in 16; floats and 32-bit integers rounded to 24.
    struct Case
    {
        const char* name;
        int bits;
        const char* encoding;
        int held;
    } cases[] = {
        {"8-bit", 8, "unsigned-integer", 16},
        {"float", 32, "floating-point", 24},
        {"32-bit", 32, "signed-integer", 24},
    };
    for (const Case& c : cases)
    {
        const std::string source = m_work + c.name + ".wav";
        ASSERT_TRUE(MakeWav(source, 44100, c.bits, 2, 0.3, c.encoding)) << c.name;
        RecordingOwner owner;
        CEncoderPlugin plugin(kAlac, L"File Conversion");
        ASSERT_TRUE(plugin.Load(&owner, true));
        ASSERT_EQ(0, plugin.EncodeFile(Wide(source), Wide(m_work + c.name), false)) << c.name;
        ASSERT_TRUE(PumpUntil([&] { return owner.Ended(); }));
        EXPECT_EQ(std::vector<std::string>{"finished"}, owner.events) << c.name;
        const std::string m4a = m_work + c.name + ".m4a";
        CMP4File file(false);
        ASSERT_TRUE(file.Open(Wide(m4a)) && file.ReadTopLevelAtoms() && file.Validate()) << c.name;
        EXPECT_EQ(file.GetBitsPerSample(), uint32_t(c.held)) << c.name;
        // The other cases are rounded, so only here can the PCM be compared exactly. Both decodes
        // ask for 16 bits: the unsigned sample 255 has to become (255 - 128) * 256 = 32512 in
        // each.
        if (c.bits == 8)
        {
            // Every 8-bit sample, 8 bits up.
            const std::string a = m_work + "a.raw";
            const std::string b = m_work + "b.raw";
            ASSERT_EQ(0, RunQuiet({"ffmpeg", "-v", "error", "-y", "-i", source, "-f", "s16le", a}));
            ASSERT_EQ(0, RunQuiet({"ffmpeg", "-v", "error", "-y", "-i", m4a, "-f", "s16le", b}));
            EXPECT_EQ(Md5(a), Md5(b));
        }
    }
}

TEST_F(EncoderAlacTest, FormatsItDoesNotTakeAreRefusedWithAReason)
{
    struct Case
    {
        const char* name;
        int bits;
        int channels;
        const char* encoding;
        const wchar_t* reason;
    } cases[] = {
        {"nine channels", 16, 9, "signed-integer", L"1 to 8 channels"},
    };
    for (const Case& c : cases)
    {
        const std::string source = m_work + c.name + ".wav";
        ASSERT_TRUE(MakeWav(source, 44100, c.bits, c.channels, 0.3, c.encoding)) << c.name;
        RecordingOwner owner;
        CEncoderPlugin plugin(kAlac);
        ASSERT_TRUE(plugin.Load(&owner, true));
        EXPECT_EQ(-1, plugin.EncodeFile(Wide(source), Wide(m_work + "out"), false)) << c.name;
        EXPECT_NE(std::wstring::npos, std::wstring(plugin.GetProperty(L"Last Error")).find(c.reason))
            << c.name << ": " << Utf8(plugin.GetProperty(L"Last Error"));
        EXPECT_TRUE(owner.events.empty());
        // Deleting the input lets the check after the loop demand an empty folder, which also
        // rules out an out.m4a.
        kvtest::RemoveTree(source);
    }
    EXPECT_EQ(Others({}), std::vector<std::string>{});
}

TEST_F(EncoderAlacTest, AnAbortedOrIncompleteEncodeLeavesNoFile)
{
    const std::string target = m_work + "part.m4a";
    // No wave format is given below, so the CD audio default applies, with 2 channels of 16 bits
    // and 4 bytes a frame: 40000 bytes are 10000 frames, half of the 80000 bytes announced.
    const std::string pcm(40000, '\x05');
    CEncoderPlugin plugin(kAlac);
    ASSERT_TRUE(plugin.Load(nullptr, true));
    // Aborted after some frames.
    ASSERT_EQ(0, plugin.BeginBufferEncoding(Wide(target), true, nullptr, 80000, false));
    ASSERT_EQ(0, plugin.Write(pcm.data(), int32_t(pcm.size())));
    plugin.Abort();
    EXPECT_EQ(Others({}), std::vector<std::string>{});
    // Ending inside a sample frame.
    ASSERT_EQ(0, plugin.BeginBufferEncoding(Wide(target), true, nullptr, 80000, false));
    // These are three of a frame's 4 bytes. Write accepts them, and the missing byte is reported
    // only by Finish.
    ASSERT_EQ(0, plugin.Write(pcm.data(), 3));
    EXPECT_FALSE(plugin.Finish());
    EXPECT_EQ(Others({}), std::vector<std::string>{});
    // A frame split between two writes is joined, and the encoder serves
    // a second file after the failures.
    ASSERT_EQ(0, plugin.BeginBufferEncoding(Wide(target), true, nullptr, 80000, false));
    ASSERT_EQ(0, plugin.Write(pcm.data(), 3));
    // 3 + 39997 = 40000 bytes, so this write begins with the last byte of the first frame. Finish
    // accepts the result although 80000 bytes were announced.
    ASSERT_EQ(0, plugin.Write(pcm.data(), 39997));
    EXPECT_TRUE(plugin.Finish()) << Utf8(plugin.GetProperty(L"Last Error"));
    EXPECT_EQ(Others({}), std::vector<std::string>{"part.m4a"});
    CMP4File file(false);
    ASSERT_TRUE(file.Open(Wide(target)) && file.ReadTopLevelAtoms() && file.Validate());
    // 40000 / 4 = 10000 frames. Had the first 3 bytes been dropped, 39997 bytes would hold only
    // 9999 whole frames.
    EXPECT_EQ(file.GetMovie()->GetDuration(), 10000u);
}

// Deterministic noise, which Apple Lossless cannot make much smaller.
std::string Noise(size_t bytes)
{
    std::string out(bytes, '\0');
    // A fixed start value gives the same bytes on each run, so the sizes measured in the unlimited
    // encode also serve for the limited ones.
    uint32_t state = 12345;
    for (char& b : out)
    {
        state = state * 1103515245u + 12345u;
        b = char(state >> 24);
    }
    return out;
}

TEST_F(EncoderAlacTest, WritesCutShortByAFileSizeLimitLeaveNoFile)
{
    // The size has to be a multiple of 40000, because each write below takes that many bytes
    // without looking at what is left: 2000000 / 40000 = 50 writes.
    const std::string pcm = Noise(2000000);
    const std::string target = m_work + "limited.m4a";
    // Tells whether the whole encode succeeded. The error text is set only once Finish has been
    // reached, so a failure in Load, BeginBufferEncoding or Write leaves it empty. The forked
    // child runs this too and reports by exit code, hence plain returns instead of assertions.
    auto encode = [&](std::wstring* error) {
        CEncoderPlugin plugin(kAlac);
        if (!plugin.Load(nullptr, true) || plugin.BeginBufferEncoding(Wide(target), true, nullptr, 0, false) != 0)
            return false;
        for (size_t at = 0; at < pcm.size(); at += 40000)
        {
            if (plugin.Write(pcm.data() + at, 40000) != 0)
                return false;
        }
        const bool done = plugin.Finish();
        if (error)
            *error = std::wstring(plugin.GetProperty(L"Last Error"));
        return done;
    };
    // Unlimited first: the sizes of the frames alone and of the whole file.
    ASSERT_TRUE(encode(nullptr));
    const uint64_t whole = std::filesystem::file_size(target);
    uint64_t frames = 0;
    {
        CMP4File file(false);
        ASSERT_TRUE(file.Open(Wide(target)) && file.ReadTopLevelAtoms() && file.Validate());
        frames = file.GetMediaData()[0]->GetDataSize();
    }
    // The second limit below lies halfway between these two sizes; a gap of more than 1000 bytes
    // leaves room on both sides of it.
    ASSERT_LT(frames + 1000, whole);
    std::filesystem::remove(target);

    struct Case
    {
        const char* name;
        // The largest file the child may write, in bytes. With frames at 1900000 and whole at
        // 1910000, say, the limits would be 950000, which stops the frames, and 1905000, which
        // lets them through but not the finished file.
        uint64_t limit;
        const wchar_t* reason;
    } cases[] = {
        {"the frames", frames / 2, L"Not every frame reached the new file"},
        {"the finished copy", frames + (whole - frames) / 2, L"The new file was not written completely"},
    };
    for (const Case& c : cases)
    {
        // The limit belongs to a process, and its hard part cannot be raised again without
        // privilege. Each case therefore gets a child of its own, and the test process stays
        // unlimited.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // The write past the limit fails instead of ending the process.
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {rlim_t(c.limit), rlim_t(c.limit)};
            setrlimit(RLIMIT_FSIZE, &limit);
            std::wstring error;
            const bool done = encode(&error);
            // 0 is the expected failure with its reason, 1 an encode that succeeded despite the
            // limit, 2 a failure with another text. _exit skips the exit handlers and stream
            // buffers copied from the parent, which would otherwise take effect twice.
            _exit(done ? 1 : error.find(c.reason) != std::wstring::npos ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << c.name;
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.name;
        EXPECT_EQ(Others({}), std::vector<std::string>{}) << c.name;
    }
}

} // namespace
