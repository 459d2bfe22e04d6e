// Writing a 10-minute ALAC .m4a from frames that are ready: CMP4File's
// CreateALACFile, AddSample for every frame and FinishALACFile (the frames
// to the target, then the whole file written anew beside it) against
// ffmpeg's stream copy of the same frames (-c copy), taking turns in the
// same run.
// Prints the peer's time / ours (> 1 faster; KvBenchRounds.h).
#include "mp4/CALACDesc.h"
#include "mp4/CMOOVAtom.h"
#include "mp4/CMP4File.h"

#include "bench/KvBenchRounds.h"
#include "tests/common/KvStringTestSupport.h"
#include "tests/common/KvTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Prepare runs first and fills the globals that both sides draw on: the source path, the frames
// held in memory, the cookie, the format and the byte total. Ours then writes those frames
// straight from memory, while StreamCopy starts an ffmpeg process that reads the source file
// itself, so its time includes process start and demuxing. Neither returns a result: a failure
// sets g_failed, which main turns into the exit status once the rounds are over.
struct Frame
{
    std::string bytes;
    uint32_t duration;
};

std::string g_work;
std::string g_source;
std::vector<Frame> g_frames;
CALACCookie g_cookie;
KvPCMFormatRecord g_format;
// Sum of the frame sizes alone, without the container's boxes; FinishALACFile receives it along
// with the cookie.
uint64_t g_total = 0;
bool g_failed = false;

bool FFmpeg(std::vector<std::string> args)
{
    // With -y each round may overwrite the output of the one before, and -nostdin keeps ffmpeg
    // from waiting on the terminal.
    args.insert(args.begin(), {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"});
    return kvtest::RunQuiet(args) == 0;
}

// The source made by ffmpeg, and its frames and cookie read through the library.
bool Prepare()
{
    char pattern[] = "/tmp/kvmp4alac-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    g_work = std::string(pattern) + "/";
    setenv("HOME", pattern, 1);
    setenv("QUORVANE_INSTALL_DIR", KV_READER_LIB_DIR, 1);
    g_source = g_work + "source.m4a";
    if (!FFmpeg({"-f", "lavfi", "-i", "anoisesrc=d=600:c=pink:a=0.3:s=3:r=44100", "-ac", "2", "-c:a", "alac",
                 "-sample_fmt", "s16p", g_source}))
        return false;
    CMP4File file(false);
    if (!file.Open(kvtest::FromUTF8(g_source)) || !file.ReadTopLevelAtoms() || !file.Validate())
        return false;
    CMOOVAtom* movie = file.GetMovie();
    KvBuffer config;
    // Only a config of exactly prefix plus cookie is accepted, because the copy below skips the
    // prefix and takes what follows as the cookie.
    if (!movie->GetDecoderConfig(config) || config.GetLength() != CALACDesc::PrefixBytes + CALACDesc::CookieBytes)
        return false;
    std::memcpy(&g_cookie, config.GetData() + CALACDesc::PrefixBytes, sizeof(g_cookie));
    g_format = {1, uint16_t(movie->GetChannels()), movie->GetSampleRate(), 0, 0, uint16_t(movie->GetBitsPerSample())};
    const std::string bytes = kvtest::ReadFile(g_source);
    for (uint32_t i = 0; i < movie->GetAudioSampleCount(); ++i)
    {
        uint64_t offset = 0;
        uint32_t size = 0, duration = 0;
        // substr would silently shorten a frame that runs past the end: in a 1000-byte file,
        // offset 900 with size 200 gives 1100 and is refused here.
        if (!movie->GetAudioSampleInfo(i, offset, size, duration) || offset + size > bytes.size())
            return false;
        g_frames.push_back({bytes.substr(size_t(offset), size), duration});
        g_total += size;
    }
    return !g_frames.empty();
}

void Ours()
{
    const std::string target = g_work + "ours.m4a";
    CMP4File file(false);
    if (!file.CreateALACFile(kvtest::FromUTF8(target), g_format))
    {
        g_failed = true;
        return;
    }
    for (const Frame& frame : g_frames)
        file.AddSample(frame.bytes.data(), uint32_t(frame.bytes.size()), frame.duration);
    if (!file.FinishALACFile(g_cookie, g_total))
        g_failed = true;
}

void StreamCopy()
{
    if (!FFmpeg({"-i", g_source, "-c", "copy", g_work + "ffmpeg.m4a"}))
        g_failed = true;
}

} // namespace

int main()
{
    if (!Prepare())
    {
        std::fprintf(stderr, "mp4alac_bench: could not prepare (ffmpeg or libKvReader.so missing)\n");
        return 1;
    }
    std::printf("%zu frames, %llu bytes\n", g_frames.size(), (unsigned long long)g_total);
    KvBenchRun("a 10-minute ALAC .m4a from ready frames", {"CreateALACFile", [] { Ours(); }},
               {"ffmpeg -c copy", [] { StreamCopy(); }}, 5, 1);
    std::printf("  file sizes: ours %llu, ffmpeg %llu\n",
                (unsigned long long)std::filesystem::file_size(g_work + "ours.m4a"),
                (unsigned long long)std::filesystem::file_size(g_work + "ffmpeg.m4a"));
    std::error_code ignored;
    // Runs before g_failed is tested, so failed writes are cleaned up too; the error_code overload
    // keeps a failed removal from throwing.
    std::filesystem::remove_all(g_work, ignored);
    if (g_failed)
    {
        std::fprintf(stderr, "mp4alac_bench: a write failed\n");
        return 1;
    }
    return 0;
}
