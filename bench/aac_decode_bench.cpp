// A 10-minute stereo AAC file (ffmpeg's encoder) through mp4source.so as the
// host loads it, reads of 65,536 bytes of 64-bit samples, against `faad -q
// -b 4 -f 2 -w` on the same file with its output dropped. Both decode with
// FAAD2; the ratio is what the plug-in's packet reads, trimming and copying
// cost. Prints faad's time / the plug-in's (> 1 faster).
#include "PluginBenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

std::string g_work;
std::string g_source;
std::string g_plugin;
int64_t g_pcmBytes = 0;
double g_pluginSeconds = 0;
double g_faadSeconds = 0;

bool Prepare()
{
    g_work = pluginbench::PrepareTree("kvaac-bench", "mp4source.so", g_plugin);
    if (g_work.empty())
        return false;
    g_source = g_work + "source.m4a";
    if (pluginbench::RunQuietly({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                 "aevalsrc=0.4*sin(2*PI*440*t)+0.1*random(0)|0.4*sin(2*PI*660*t):s=44100:d=600",
                                 "-c:a", "aac", "-b:a", "192k", g_source}) != 0)
        return false;
    // The plug-in hands out doubles where faad writes floats of the same
    // samples.
    const std::string floats = g_work + "faad.raw";
    if (pluginbench::RunQuietly({"faad", "-q", "-b", "4", "-f", "2", "-o", floats, g_source}) != 0)
        return false;
    std::error_code error;
    g_pcmBytes = int64_t(std::filesystem::file_size(floats, error)) * 2;
    std::filesystem::remove(floats, error);
    return g_pcmBytes > 0;
}

void BM_PluginDecode(benchmark::State& state)
{
    KvLibrary plugin;
    if (!LoadPluginLibrary(plugin, KvString::FromUTF8(g_plugin.c_str())))
    {
        state.SkipWithError("the host did not load mp4source.so");
        return;
    }
    for (auto _ : state)
    {
        const double seconds = pluginbench::TimePluginRead(plugin, g_source, g_pcmBytes);
        if (seconds < 0)
        {
            state.SkipWithError("the plug-in did not deliver the whole file");
            return;
        }
        state.SetIterationTime(seconds);
        g_pluginSeconds = seconds;
    }
    state.SetBytesProcessed(g_pcmBytes);
}
BENCHMARK(BM_PluginDecode)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FaadDecode(benchmark::State& state)
{
    for (auto _ : state)
    {
        const double seconds = pluginbench::TimeProgram({"faad", "-q", "-b", "4", "-f", "2", "-w", g_source});
        if (seconds < 0)
        {
            state.SkipWithError("faad failed");
            return;
        }
        state.SetIterationTime(seconds);
        g_faadSeconds = seconds;
    }
}
BENCHMARK(BM_FaadDecode)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!Prepare())
    {
        std::fprintf(stderr, "aac_decode_bench: could not prepare (ffmpeg, faad, mp4source.so or the libraries missing)\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_pluginSeconds > 0 && g_faadSeconds > 0)
        std::printf("AAC decode, faad / plug-in time (> 1 faster): %.2f\n", g_faadSeconds / g_pluginSeconds);
    std::error_code ignored;
    std::filesystem::remove_all(g_work, ignored);
    return 0;
}
