// Apple Lossless decoding of a 10-minute 16-bit stereo file made by ffmpeg:
// the plug-in's decoder over every packet of the track (taken through the MP4
// library and held in memory; the MP4 source hands them over one at a time)
// against
// `ffmpeg -i in.m4a -c:a pcm_s16le -f s16le -y /dev/null` in the same run.
// Prints ffmpeg time / decoder time (> 1 faster), as wall time and as
// processor time:
// ffmpeg decodes ALAC on several threads, the decoder on its caller's one.
#include "plugins/mp4/AlacFrameDecoder.h"
#include "plugins/mp4/AlacSampleWriter.h"
// From tests/: the test files and their packets.
#include "plugins/mp4/AlacTestTracks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <time.h>

namespace {

const int Seconds = 600;
const int Rate = 44100;

std::unique_ptr<kvtest::TempDir> g_dir;
std::string g_file;
alactest::AlacTrack g_track;
double g_decoderSeconds = 0;
double g_ffmpegSeconds = 0;
double g_decoderCpu = 0;
double g_ffmpegCpu = 0;

double ProcessCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// User and system time of the finished child processes.
double ChildrenCpuSeconds()
{
    rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool Prepare()
{
    g_dir.reset(new kvtest::TempDir("alac-bench"));
    g_file = g_dir->File("in.m4a");
    // Two tones with some noise: a typical mix of short and long codes.
    const std::string exprs = "'0.4*sin(2*PI*440*t)+0.05*(random(0)-0.5)|0.4*sin(2*PI*660*t)+0.05*(random(1)-0.5)'";
    return alactest::MakeAlacFile(g_file, exprs, Rate, Seconds, 16) && alactest::LoadAlacTrack(g_file, g_track);
}

void BM_DecoderDecode(benchmark::State& state)
{
    AlacFrameDecoder decoder;
    if (decoder.Init(reinterpret_cast<const uint8_t*>(g_track.cookie.data()), g_track.cookie.size()) != 0)
    {
        state.SkipWithError("the cookie was refused");
        return;
    }
    const AlacCookieConfig& config = decoder.GetConfig();
    std::string out(size_t(config.frameLength) * config.numChannels * 2, '\0');
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessCpuSeconds();
        int64_t samples = 0;
        for (size_t i = 0; i < g_track.packets.size(); ++i)
        {
            const std::string& packet = g_track.packets[i];
            AlacBitCursor bits(reinterpret_cast<const uint8_t*>(packet.data()), packet.size());
            uint32_t decoded = 0;
            if (decoder.Decode(bits, reinterpret_cast<uint8_t*>(&out[0]), out.size(), g_track.durations[i],
                               config.numChannels, &decoded) != 0)
            {
                state.SkipWithError("a packet did not decode");
                return;
            }
            samples += decoded;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(out.data());
        if (samples != int64_t(Seconds) * Rate)
        {
            state.SkipWithError("the track did not decode whole");
            return;
        }
        state.SetIterationTime(seconds);
        state.SetBytesProcessed(samples * 4);
        g_decoderSeconds = seconds;
        g_decoderCpu = ProcessCpuSeconds() - cpuStart;
    }
}
BENCHMARK(BM_DecoderDecode)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FfmpegDecode(benchmark::State& state)
{
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ChildrenCpuSeconds();
        if (kvtest::RunQuiet({"ffmpeg", "-v", "error", "-i", g_file, "-c:a", "pcm_s16le", "-f", "s16le", "-y",
                              "/dev/null"}) != 0)
        {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        g_ffmpegSeconds = seconds;
        g_ffmpegCpu = ChildrenCpuSeconds() - cpuStart;
    }
}
BENCHMARK(BM_FfmpegDecode)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!Prepare())
    {
        std::fprintf(stderr, "alac_decode_bench: could not make or read the ALAC file (ffmpeg, ffprobe missing?)\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_decoderSeconds > 0 && g_ffmpegSeconds > 0)
        std::printf("ffmpeg / decoder time (> 1 faster): %.2f (processor time: %.2f)\n",
                    g_ffmpegSeconds / g_decoderSeconds, g_decoderCpu > 0 ? g_ffmpegCpu / g_decoderCpu : 0.0);
    g_dir.reset();
    return 0;
}
