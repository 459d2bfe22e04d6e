// PCM read of a 10-minute 24-bit 96 kHz stereo AIFF: through wavesource.so
// as the host loads it (input source, 65,536-byte reads) against
// `sox in.aiff -t raw -` writing to /dev/null. Prints sox time / plug-in time
// (> 1 faster).
#include "PluginBenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string g_work;
std::string g_source;
std::string g_plugin;
double g_pluginSeconds = 0;
double g_soxSeconds = 0;

// An install tree with the tool and reader libraries and the plug-in, as
// the program has it.
bool Prepare()
{
    g_work = pluginbench::PrepareTree("kvwave-bench", "wavesource.so", g_plugin);
    if (g_work.empty())
        return false;
    g_source = g_work + "source.aiff";
    return pluginbench::RunQuietly({"sox", "-R", "-r", "96000", "-c", "2", "-n", "-b", "24", g_source, "synth", "600",
                                    "sine", "440", "sine", "660", "vol", "0.5"}) == 0;
}

void BM_PluginRead(benchmark::State& state)
{
    KvLibrary plugin;
    if (!LoadPluginLibrary(plugin, KvString::FromUTF8(g_plugin.c_str())))
    {
        state.SkipWithError("the host did not load wavesource.so");
        return;
    }
    const int64_t total = int64_t(600) * 96000 * 6;
    for (auto _ : state)
    {
        const double seconds = pluginbench::TimePluginRead(plugin, g_source, total);
        if (seconds < 0)
        {
            state.SkipWithError("the plug-in did not deliver the whole file");
            return;
        }
        state.SetIterationTime(seconds);
        state.SetBytesProcessed(total);
        g_pluginSeconds = seconds;
    }
}
BENCHMARK(BM_PluginRead)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SoxRaw(benchmark::State& state)
{
    for (auto _ : state)
    {
        const double seconds = pluginbench::TimeProgram({"sox", g_source, "-t", "raw", "-"});
        if (seconds < 0)
        {
            state.SkipWithError("sox failed");
            return;
        }
        state.SetIterationTime(seconds);
        g_soxSeconds = seconds;
    }
}
BENCHMARK(BM_SoxRaw)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!Prepare())
    {
        std::fprintf(stderr, "wave_read_bench: could not prepare (sox, wavesource.so or the libraries missing)\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_pluginSeconds > 0 && g_soxSeconds > 0)
        std::printf("sox / plug-in time (> 1 faster): %.2f\n", g_soxSeconds / g_pluginSeconds);
    std::error_code ignored;
    std::filesystem::remove_all(g_work, ignored);
    return 0;
}
