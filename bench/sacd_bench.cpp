// A 3-minute stereo track of a Super Audio CD image (tests/plugins/dsd/
// sacd_image.py over tools/dsd-gen's audio), plain and DST, read as PCM
// through dsdsource.so as the host loads it (input source, 65,536-byte reads,
// the "Safe" low-pass of the default settings), against
// "ffmpeg -i twin.dff -c:a pcm_s24le -f null -" on the image's DSDIFF twin,
// which holds the same bits (no packaged tool reads disc images), all in the
// same run. Prints ffmpeg's time / the plug-in's (> 1 faster) for both.
#include "PluginBenchSupport.h"
#include "bench/DsdBenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

const int kSeconds = 180;
const int kFrames = kSeconds * 75;
const int kChannels = 2;
// Every frame as 64-bit samples at an eighth of the DSD rate.
const int64_t kPCMBytes = int64_t(kFrames) * 4704 * kChannels * 8;

std::string g_work;
std::string g_plugin;
std::string g_plainImage;
std::string g_dstImage;
double g_plainPlugin = 0;
double g_plainFfmpeg = 0;
double g_dstPlugin = 0;
double g_dstFfmpeg = 0;
double g_unused = 0;

// The image of one stereo track over the source (a DSDIFF file or a folder
// of DST frames), written by the builder; false when it failed.
bool BuildImage(const std::string& name, const char* sourceKey, const std::string& source)
{
    const std::string spec = g_work + name + ".json";
    {
        std::ofstream out(spec);
        out << "{\"out\": \"" << g_work << name << "\", \"manifest\": \"" << g_work << name
            << ".txt\", \"areas\": [{\"kind\": \"stereo\", \"" << sourceKey << "\": \"" << source
            << "\", \"tracks\": [{\"title\": \"Three minutes\", \"frames\": " << kFrames << "}]}]}";
        if (!out)
            return false;
    }
    return pluginbench::RunQuietly({"python3", KV_SACD_BUILDER, spec}) == 0;
}

// The file name of the image's track 1.
std::string FirstTrack(const std::string& path)
{
    return "<XMLFN Path=\"" + path + "\"><Property Name=\"PostExtensionData\" Value=\"1\"/></XMLFN>";
}

bool Prepare()
{
    g_work = pluginbench::PrepareTree("kvsacd-bench", "dsdsource.so", g_plugin);
    if (g_work.empty())
        return false;
    const std::vector<std::string> audio = {"--seconds", std::to_string(kSeconds), "--signal", "sine:1000:0.5",
                                            "--signal", "sine:3000:0.4"};
    std::vector<std::string> plain = {KV_DSD_GEN, "--out", g_work + "plain.dff"};
    plain.insert(plain.end(), audio.begin(), audio.end());
    std::vector<std::string> dst = {KV_DSD_GEN, "--out", g_work + "dst.dff", "--dst", "", "--dst-frames",
                                    g_work + "frames"};
    dst.insert(dst.end(), audio.begin(), audio.end());
    std::error_code error;
    std::filesystem::create_directories(g_work + "frames", error);
    if (error || pluginbench::RunQuietly(plain) != 0 || pluginbench::RunQuietly(dst) != 0 ||
        !BuildImage("plain.iso", "dff", g_work + "plain.dff") ||
        !BuildImage("dst.iso", "dst_frames", g_work + "frames"))
        return false;
    // The frames are in the image now.
    std::filesystem::remove_all(g_work + "frames", error);
    g_plainImage = FirstTrack(g_work + "plain.iso");
    g_dstImage = FirstTrack(g_work + "dst.iso");
    return true;
}

void PluginToPCM(benchmark::State& state, const std::string& image, double& seconds)
{
    KvLibrary plugin;
    if (!LoadPluginLibrary(plugin, KvString::FromUTF8(g_plugin.c_str())))
    {
        state.SkipWithError("the host did not load dsdsource.so");
        return;
    }
    dsdbench::TimeOnce(state, seconds, "the plug-in did not deliver the whole track", g_unused,
                       [&] { return pluginbench::TimePluginRead(plugin, image, kPCMBytes) > 0; });
    state.SetBytesProcessed(kPCMBytes);
}

void FfmpegToPCM24(benchmark::State& state, const std::string& twin, double& seconds)
{
    dsdbench::TimeOnce(state, seconds, "ffmpeg failed", g_unused, [&] {
        return pluginbench::RunQuietly({"ffmpeg", "-v", "error", "-i", g_work + twin, "-c:a", "pcm_s24le", "-f",
                                        "null", "-"}) == 0;
    });
}

void BM_PlainImageTrackToPCM(benchmark::State& state)
{
    PluginToPCM(state, g_plainImage, g_plainPlugin);
}
BENCHMARK(BM_PlainImageTrackToPCM)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FfmpegPlainTwinToPCM24(benchmark::State& state)
{
    FfmpegToPCM24(state, "plain.dff", g_plainFfmpeg);
}
BENCHMARK(BM_FfmpegPlainTwinToPCM24)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DSTImageTrackToPCM(benchmark::State& state)
{
    PluginToPCM(state, g_dstImage, g_dstPlugin);
}
BENCHMARK(BM_DSTImageTrackToPCM)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FfmpegDSTTwinToPCM24(benchmark::State& state)
{
    FfmpegToPCM24(state, "dst.dff", g_dstFfmpeg);
}
BENCHMARK(BM_FfmpegDSTTwinToPCM24)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!Prepare())
    {
        std::fprintf(stderr, "sacd_bench: could not prepare (dsdsource.so, the libraries, dsd-gen or the images)\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_plainPlugin > 0 && g_plainFfmpeg > 0)
        std::printf("ffmpeg on the DSDIFF twin / dsdsource on a plain image track, to 24-bit PCM time (> 1 faster): "
                    "%.2f\n",
                    g_plainFfmpeg / g_plainPlugin);
    if (g_dstPlugin > 0 && g_dstFfmpeg > 0)
        std::printf("ffmpeg on the DST DSDIFF twin / dsdsource on a DST image track, to 24-bit PCM time (> 1 faster): "
                    "%.2f\n",
                    g_dstFfmpeg / g_dstPlugin);
    std::error_code ignored;
    std::filesystem::remove_all(g_work, ignored);
    return 0;
}
