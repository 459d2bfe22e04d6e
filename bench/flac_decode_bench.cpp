// A 10-minute 24-bit 96 kHz stereo FLAC through flacsource.so as the host
// loads it: the PCM decode (input source, 65,536-byte reads) against
// `flac -d -c` writing to /dev/null, and the UITS byte range (a full decode
// by the file information) against `flac -t` on the same file. Prints both
// time ratios, flac / plug-in (> 1 faster).
#include "PluginBenchSupport.h"

#include "settings/KvDllString.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Times four full passes over one generated FLAC file, two through the plug-in and two through the
// flac program, as Google Benchmark cases that measure their own seconds. Prepare must run before
// the benchmarks, since they read the paths it leaves in the globals. Each case goes through
// TimeEach, which also copies its seconds into a global, and main divides those figures once all
// cases have run.
const int64_t kPcmBytes = int64_t(600) * 96000 * 6;

std::string g_work;
std::string g_source;
std::string g_plugin;
double g_decodeSeconds = 0;
double g_flacDecodeSeconds = 0;
double g_rangeSeconds = 0;
double g_flacTestSeconds = 0;

bool Prepare()
{
    g_work = pluginbench::PrepareTree("kvflac-bench", "flacsource.so", g_plugin);
    if (g_work.empty())
        return false;
    const std::string wave = g_work + "source.wav";
    g_source = g_work + "source.flac";
    // The && keeps flac from starting when sox failed, and the WAV is deleted either way because
    // the cases read only the FLAC.
    const bool made = pluginbench::RunQuietly({"sox", "-R", "-r", "96000", "-c", "2", "-n", "-b", "24", wave, "synth",
                                               "600", "sine", "440", "sine", "660", "vol", "0.5"}) == 0 &&
                      pluginbench::RunQuietly({"flac", "-s", "-f", wave, "-o", g_source}) == 0;
    unlink(wave.c_str());
    return made;
}

// Runs fn once per iteration: it gives the seconds of one run, or -1.
template <class F>
void TimeEach(benchmark::State& state, double& keep, const char* failure, F fn)
{
    for (auto _ : state)
    {
        const double seconds = fn();
        // A negative time marks failure. Returning here leaves keep at its initial 0, which main
        // takes as "no figure".
        if (seconds < 0)
        {
            state.SkipWithError(failure);
            return;
        }
        // The cases are registered with UseManualTime, so this value is what the library reports;
        // work outside fn, such as loading the plug-in, is not counted.
        state.SetIterationTime(seconds);
        keep = seconds;
    }
}

void BM_PluginDecode(benchmark::State& state)
{
    KvLibrary plugin;
    if (!LoadPluginLibrary(plugin, KvString::FromUTF8(g_plugin.c_str())))
    {
        state.SkipWithError("the host did not load flacsource.so");
        return;
    }
    // The expected size is 600 s x 96,000 frames x 6 bytes (two channels of 3 bytes), or
    // 345,600,000 bytes.
    TimeEach(state, g_decodeSeconds, "the plug-in did not deliver the whole file",
             [&]() { return pluginbench::TimePluginRead(plugin, g_source, kPcmBytes); });
    // This is the size of a single pass, which is right only with Iterations(1); more iterations
    // would need it multiplied by their number.
    state.SetBytesProcessed(kPcmBytes);
}
BENCHMARK(BM_PluginDecode)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FlacDecode(benchmark::State& state)
{
    TimeEach(state, g_flacDecodeSeconds, "flac -d failed",
             []() { return pluginbench::TimeProgram({"flac", "-s", "-d", "-c", g_source}); });
}
BENCHMARK(BM_FlacDecode)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PluginByteRange(benchmark::State& state)
{
    KvLibrary plugin;
    if (!LoadPluginLibrary(plugin, KvString::FromUTF8(g_plugin.c_str())))
    {
        state.SkipWithError("the host did not load flacsource.so");
        return;
    }
    TimeEach(state, g_rangeSeconds, "the plug-in found no byte range", [&]() {
        const auto start = std::chrono::steady_clock::now();
        // Owned inside the lambda, so the object is destroyed while the plug-in library declared
        // outside is still there. Creating and opening it fall within the measured time.
        std::unique_ptr<IKvAudioFileInfo> info(GetPluginFileInfo(plugin));
        if (!info || info->Open(KvString::FromUTF8(g_source.c_str())) != 1)
            return -1.0;
        KvString range;
        KvDllString out(range);
        // A range of "0-0" counts as not found, like a missing field, so such a quick answer never
        // enters the ratio.
        if (!info->GetField(L"UITS Media Hash Byte Range", out) || range == L"0-0")
            return -1.0;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
}
BENCHMARK(BM_PluginByteRange)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FlacTest(benchmark::State& state)
{
    TimeEach(state, g_flacTestSeconds, "flac -t failed",
             []() { return pluginbench::TimeProgram({"flac", "-s", "-t", g_source}); });
}
BENCHMARK(BM_FlacTest)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!Prepare())
    {
        std::fprintf(stderr, "flac_decode_bench: could not prepare (sox, flac, flacsource.so or the libraries missing)\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Both figures must be positive: a case that failed or was filtered out on the command line
    // leaves 0, and the line is then omitted instead of dividing by zero. With 4 s for flac and 2
    // s for the plug-in it prints 2.00.
    if (g_decodeSeconds > 0 && g_flacDecodeSeconds > 0)
        std::printf("decode, flac -d / plug-in time (> 1 faster): %.2f\n", g_flacDecodeSeconds / g_decodeSeconds);
    if (g_rangeSeconds > 0 && g_flacTestSeconds > 0)
        std::printf("byte range, flac -t / plug-in time (> 1 faster): %.2f\n", g_flacTestSeconds / g_rangeSeconds);
    std::error_code ignored;
    std::filesystem::remove_all(g_work, ignored);
    return 0;
}
