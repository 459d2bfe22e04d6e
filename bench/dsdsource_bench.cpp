// A 5-minute stereo DSD64 DSF (written by tools/dsd-gen's library) read as
// PCM through dsdsource.so as the host loads it (input source, 65,536-byte
// reads, the "Safe" low-pass of the default settings), against
// "ffmpeg -i x.dsf -c:a pcm_s24le -f null -" on the same file in the same
// run. Prints ffmpeg's time / the plug-in's (> 1 faster).
#include "PluginBenchSupport.h"
#include "bench/DsdBenchSupport.h"
#include "tools/dsd-gen/lib/CDsdModulator.h"
#include "tools/dsd-gen/lib/CDsfWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

const double kSeconds = 300.0;
const int kChannels = 2;
// Every frame of the sound data (the last blocks' padding is not audio):
// a 64-bit sample per channel at an eighth of the DSD rate.
const int64_t kPCMBytes = int64_t(kSeconds * kDsd64Rate / 8) * kChannels * 8;

std::string g_work;
std::string g_file;
std::string g_plugin;
double g_pluginSeconds = 0;
double g_ffmpegSeconds = 0;
double g_unused = 0;

bool Prepare()
{
    g_work = pluginbench::PrepareTree("kvdsdsource-bench", "dsdsource.so", g_plugin);
    if (g_work.empty())
        return false;
    g_file = g_work + "five-minutes.dsf";
    CDsdSignal signals[2];
    CDsdSignal::Parse("sine:1000:0.5", signals[0]);
    CDsdSignal::Parse("sine:3000:0.4", signals[1]);
    const CDsdAudio audio =
        MakeDsdAudio(signals, 2, kChannels, kDsd64Rate, uint64_t(kSeconds * kDsd64Rate / 8), 1);
    return CDsfWriter(audio).WriteFile(g_file);
}

void BM_PluginToPCM(benchmark::State& state)
{
    KvLibrary plugin;
    if (!LoadPluginLibrary(plugin, KvString::FromUTF8(g_plugin.c_str())))
    {
        state.SkipWithError("the host did not load dsdsource.so");
        return;
    }
    dsdbench::TimeOnce(state, g_pluginSeconds, "the plug-in did not deliver the whole file", g_unused,
                       [&] { return pluginbench::TimePluginRead(plugin, g_file, kPCMBytes) > 0; });
    state.SetBytesProcessed(kPCMBytes);
}
BENCHMARK(BM_PluginToPCM)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FfmpegToPCM24(benchmark::State& state)
{
    dsdbench::TimeOnce(state, g_ffmpegSeconds, "ffmpeg failed", g_unused, [] {
        return pluginbench::RunQuietly({"ffmpeg", "-v", "error", "-i", g_file, "-c:a", "pcm_s24le", "-f", "null",
                                        "-"}) == 0;
    });
}
BENCHMARK(BM_FfmpegToPCM24)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!Prepare())
    {
        std::fprintf(stderr, "dsdsource_bench: could not prepare (dsdsource.so, the libraries or the file)\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_pluginSeconds > 0 && g_ffmpegSeconds > 0)
        std::printf("ffmpeg to 24-bit PCM / dsdsource (Safe low-pass) time (> 1 faster): %.2f\n",
                    g_ffmpegSeconds / g_pluginSeconds);
    std::error_code ignored;
    std::filesystem::remove_all(g_work, ignored);
    return 0;
}
