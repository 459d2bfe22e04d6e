// DSD-to-PCM conversion of a 5-minute stereo DSD64 DSF written by
// tools/dsd-gen's library: our decimator and the "Safe" low-pass (eighth
// order at 24 kHz) over the file's block groups, against
// "ffmpeg -i x.dsf -c:a pcm_s24le -f null -" on the same file. Prints
// ffmpeg's time / ours (> 1 faster), and the same for the decimator alone
// (ffmpeg runs no low-pass after its decimation).
#include "bench/DsdBenchSupport.h"
#include "plugins/dsd/CConvertToPCMContextPool.h"
#include "tests/common/KvTestSupport.h"
#include "tools/dsd-gen/lib/CDsdModulator.h"
#include "tools/dsd-gen/lib/CDsfWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const double kSeconds = 300.0;
const int kChannels = 2;

std::unique_ptr<kvtest::TempDir> g_work;
std::string g_file;
double g_oursSeconds = 0;
double g_decimatorSeconds = 0;
double g_ffmpegSeconds = 0;
double g_checksum = 0;

bool Prepare()
{
    g_work.reset(new kvtest::TempDir("kvdsd-bench"));
    if (g_work->Path().empty())
        return false;
    g_file = g_work->File("five-minutes.dsf");
    CDsdSignal signals[2];
    CDsdSignal::Parse("sine:1000:0.5", signals[0]);
    CDsdSignal::Parse("sine:3000:0.4", signals[1]);
    const CDsdAudio audio = MakeDsdAudio(signals, 2, kChannels, kDsd64Rate, uint64_t(kSeconds * kDsd64Rate / 8), 1);
    return CDsfWriter(audio).WriteFile(g_file);
}

// Reads the file one block group at a time and converts each channel's
// block in place into interleaved doubles, then filters the pair, as the
// DSD reader does.
bool ConvertFile(bool filtered)
{
    FILE* f = std::fopen(g_file.c_str(), "rb");
    if (!f)
        return false;
    CConvertToPCMContextPool& pool = CConvertToPCMContextPool::GetPool();
    CConvertToPCMContextPool::Context* context = pool.Acquire(kChannels, kDsd64Rate / 8, 0);
    const size_t block = CDsfWriter::DefaultBlockSize;
    std::vector<unsigned char> group(block * kChannels);
    std::vector<double> pcm(block * kChannels);
    bool ok = std::fseek(f, long(CDsfWriter::DataOffset()), SEEK_SET) == 0;
    double sum = 0;
    while (ok && std::fread(group.data(), 1, group.size(), f) == group.size())
    {
        for (int c = 0; c < kChannels; ++c)
            dsd2pcm_ctx_decimate(context->GetDecimator(c), block, group.data() + size_t(c) * block, 1, 1,
                                 pcm.data() + c, kChannels);
        // The two channels' filters side by side, as the reader runs them.
        if (filtered)
            CIIRFilter::ProcessPair(*context->GetFilter(0), *context->GetFilter(1), pcm.data(), block, kChannels);
        sum += pcm[0];
    }
    std::fclose(f);
    pool.Release(context);
    g_checksum = sum;
    return ok;
}

void BM_DecimateAndFilter(benchmark::State& state)
{
    dsdbench::TimeOnce(state, g_oursSeconds, "the file could not be read", g_checksum, [] { return ConvertFile(true); });
}
BENCHMARK(BM_DecimateAndFilter)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DecimateOnly(benchmark::State& state)
{
    dsdbench::TimeOnce(state, g_decimatorSeconds, "the file could not be read", g_checksum, [] { return ConvertFile(false); });
}
BENCHMARK(BM_DecimateOnly)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FfmpegToPCM24(benchmark::State& state)
{
    dsdbench::TimeOnce(state, g_ffmpegSeconds, "ffmpeg failed", g_checksum, [] {
        return kvtest::RunQuiet({"ffmpeg", "-v", "error", "-i", g_file, "-c:a", "pcm_s24le", "-f", "null", "-"}) == 0;
    });
}
BENCHMARK(BM_FfmpegToPCM24)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!Prepare())
    {
        std::fprintf(stderr, "dsd_bench: could not write the DSF file\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_oursSeconds > 0 && g_decimatorSeconds > 0 && g_ffmpegSeconds > 0)
        std::printf("ffmpeg to 24-bit PCM / decimator + Safe low-pass time (> 1 faster): %.2f\n"
                    "ffmpeg to 24-bit PCM / decimator alone time (> 1 faster): %.2f\n",
                    g_ffmpegSeconds / g_oursSeconds, g_ffmpegSeconds / g_decimatorSeconds);
    g_work.reset();
    return 0;
}
