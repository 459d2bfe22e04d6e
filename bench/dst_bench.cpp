// DST decoding plus decimation (low-pass mode 3, "Off": ffmpeg runs no
// low-pass either) of a 2-minute stereo DSD64 DST DSDIFF written by
// tools/dsd-gen, with 1, 2 and 4 decoder workers, against
// "ffmpeg -i x.dff -f null -" on the same file, whose DST decoder also
// decimates. Prints frames per second of each and ffmpeg's time / ours (> 1
// faster).
#include "bench/DsdBenchSupport.h"
#include "plugins/dsd/CConvertToPCMContextPool.h"
#include "plugins/dsd/CDstDecoder.h"
#include "plugins/dsd/KvDSDSettings.h"
#include "settings/KvOptionsKey.h"
#include "tests/common/KvTestSupport.h"
#include "tools/dsd-gen/lib/CDsdModulator.h"
#include "tools/dsd-gen/lib/CDstDffWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const double kSeconds = 120.0;
const int kChannels = 2;
const int kLowPassOff = 3;
// Its three entries are indexed together with g_ours, the DenseRange(0, 2) registration and the
// loop in main; adding a count means changing all of them.
const int kWorkerCounts[] = {1, 2, 4};

std::unique_ptr<kvtest::TempDir> g_work;
std::string g_file;
// Filled once by ReadFrames, so our timed runs decode from memory, while ffmpeg reads the file
// itself.
std::vector<std::vector<uint8_t>> g_frames;
int g_codedFrames = 0;
double g_ours[3] = {0, 0, 0};
double g_ffmpegSeconds = 0;
double g_checksum = 0;

// Reads a big-endian number: the bytes 00 00 12 60 give 4704. The cast to uint8_t stops a negative
// char from spreading its sign bits. The caller must make sure that width bytes exist at that
// position.
uint64_t BE(const std::string& b, size_t at, int width)
{
    uint64_t v = 0;
    for (int i = 0; i < width; ++i)
        v = (v << 8) | uint8_t(b[at + size_t(i)]);
    return v;
}

// The DSTF frames of the file, as the DSD reader walks the sound chunk.
bool ReadFrames()
{
    const std::string b = kvtest::ReadFile(g_file);
    // Skips the file header: 4 bytes of FRM8, an 8-byte size and a 4-byte form type. Chunks
    // follow, each with a 12-byte header, and an odd size is followed by a pad byte, so 5 bytes of
    // data advance by 18.
    size_t at = 16;
    while (at + 12 <= b.size() && b.compare(at, 4, "DST ") != 0)
        at += 12 + size_t(BE(b, at + 4, 8)) + (BE(b, at + 4, 8) & 1);
    if (at + 12 > b.size())
        return false;
    // Limited to the file's real length, so a chunk size that is too large cannot lead the walk
    // past the buffer.
    const size_t end = std::min(b.size(), at + 12 + size_t(BE(b, at + 4, 8)));
    for (at += 12; at + 12 <= end;)
    {
        const uint64_t size = BE(b, at + 4, 8);
        const bool frame = b.compare(at, 4, "DSTF") == 0;
        // A frame that would run over the end of the sound chunk is left out.
        if (frame && at + 12 + size <= end)
            g_frames.emplace_back(b.begin() + long(at + 12), b.begin() + long(at + 12 + size));
        // A DSTF frame of 101 bytes advances by 12 + 101 + 1 = 114.
        at += 12 + size + (frame ? size & 1 : 0);
    }
    return !g_frames.empty();
}

bool Prepare()
{
    g_work.reset(new kvtest::TempDir("kvdst-bench"));
    if (g_work->Path().empty())
        return false;
    // The worker count is a setting: a private HOME holds it.
    setenv("HOME", g_work->Path().c_str(), 1);
    setenv("QUORVANE_INSTALL_DIR", g_work->File("install").c_str(), 1);
    // Has to be installed before DecodeFile stores the worker count through the settings; main
    // takes it out again.
    KvSetOptionsHelperFactory(&KvCreateDirectOptionsHelper);
    g_file = g_work->File("two-minutes.dff");
    CDsdSignal signals[2];
    CDsdSignal::Parse("sine:1000:0.5", signals[0]);
    CDsdSignal::Parse("sine:3000:0.4", signals[1]);
    // The length is in bytes per channel: 120 s at 2,822,400 bits per second is 42,336,000 bytes,
    // exactly 9000 frames of 4704.
    const CDsdAudio audio = MakeDsdAudio(signals, 2, kChannels, kDsd64Rate, uint64_t(kSeconds * kDsd64Rate / 8), 1);
    CDstForm form;
    CDstForm::Parse("orders=64,lengths=32,half", form);
    CDstDffWriter writer(audio, form);
    const std::vector<CDstEncodedFrame> frames = writer.EncodeFrames();
    // The encoder can leave a frame uncoded; main prints this count to show how much real DST work
    // the file holds.
    for (const CDstEncodedFrame& f : frames)
        g_codedFrames += f.coded ? 1 : 0;
    return writer.WriteFramesFile(g_file, frames) && ReadFrames();
}

// Turns interleaved DSD bytes into interleaved doubles, one sample per byte: 9408 bytes give 4704
// samples for each of two channels. The 0 selects most significant bit first, the order in DSDIFF.
// It empties decoded for the next Collect, so callers must take its length beforehand.
void Decimate(CConvertToPCMContextPool::Context* context, KvBuffer& decoded, std::vector<double>& pcm)
{
    const size_t frames = size_t(decoded.GetLength()) / kChannels;
    pcm.resize(frames * kChannels);
    for (int c = 0; c < kChannels; ++c)
        dsd2pcm_ctx_decimate(context->GetDecimator(c), frames, decoded.GetData() + c, kChannels, 0, pcm.data() + c,
                             kChannels);
    // Nothing may have been ready to collect, in which case there is no first sample.
    if (!pcm.empty())
        g_checksum += pcm[0];
    decoded.Empty();
}

// Submits every frame, collecting and decimating what is ready after each,
// as the DSD reader does.
bool DecodeFile(int workers)
{
    // The decoder's constructor takes no worker count, so the setting is stored before the decoder
    // is made.
    SetDSTDecodingThreads(workers);
    CConvertToPCMContextPool& pool = CConvertToPCMContextPool::GetPool();
    // One context serves the whole file, so the decimators' history carries over from one frame to
    // the next.
    CConvertToPCMContextPool::Context* context = pool.Acquire(kChannels, kDsd64Rate / 8, kLowPassOff);
    CDstDecoder decoder(kChannels, int(kDsd64Rate));
    KvBuffer frame;
    KvBuffer decoded;
    std::vector<double> pcm;
    int64_t total = 0;
    for (const std::vector<uint8_t>& f : g_frames)
    {
        frame.SetData(f.data(), int64_t(f.size()));
        decoder.Submit(frame);
        decoder.Collect(decoded, false);
        total += decoded.GetLength();
        Decimate(context, decoded, pcm);
    }
    // The final call, with true, fetches the frames still in the workers; without it the total
    // below would fall short.
    decoder.Collect(decoded, true);
    total += decoded.GetLength();
    Decimate(context, decoded, pcm);
    pool.Release(context);
    // A frame lasts 1/75 s, so it holds rate / 8 / 75 = rate / 600 = 4704 bytes per channel. For
    // 9000 stereo frames the total must be 84,672,000 bytes.
    return total == int64_t(g_frames.size()) * kChannels * int64_t(kDsd64Rate / 600);
}

void BM_DstDecodeAndDecimate(benchmark::State& state)
{
    // The benchmark argument is an index, not a worker count: 2 means four workers and the third
    // slot of g_ours.
    const int index = int(state.range(0));
    dsdbench::TimeOnce(state, g_ours[index], "the frames did not decode", g_checksum,
                       [index] { return DecodeFile(kWorkerCounts[index]); });
    state.SetLabel(std::to_string(kWorkerCounts[index]) + " workers");
}
BENCHMARK(BM_DstDecodeAndDecimate)->DenseRange(0, 2)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// This time includes starting the process and reading the file.
void BM_FfmpegDst(benchmark::State& state)
{
    dsdbench::TimeOnce(state, g_ffmpegSeconds, "ffmpeg failed", g_checksum, [] {
        return kvtest::RunQuiet({"ffmpeg", "-v", "error", "-i", g_file, "-f", "null", "-"}) == 0;
    });
}
BENCHMARK(BM_FfmpegDst)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!Prepare())
    {
        std::fprintf(stderr, "dst_bench: could not write the DST file\n");
        return 1;
    }
    std::printf("%zu frames, %d DST-coded, %ld bytes\n", g_frames.size(), g_codedFrames,
                long(kvtest::ReadFile(g_file).size()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double frames = double(g_frames.size());
    for (int i = 0; i < 3; ++i)
    {
        // A benchmark filter on the command line can leave a time at zero; such a line is skipped
        // instead of dividing by it. With 9000 frames, 1.5 s for ours and 3 s for ffmpeg, it
        // prints 6000 frames/s and 2.00.
        if (g_ours[i] > 0 && g_ffmpegSeconds > 0)
            std::printf("%d workers: %.0f frames/s, ffmpeg's time / ours (> 1 faster): %.2f\n", kWorkerCounts[i],
                        frames / g_ours[i], g_ffmpegSeconds / g_ours[i]);
    }
    if (g_ffmpegSeconds > 0)
        std::printf("ffmpeg: %.0f frames/s\n", frames / g_ffmpegSeconds);
    // The settings are released before g_work removes the directory that HOME points to.
    KvSetOptionsHelperFactory(nullptr);
    KvResetDirectOptionsHelpers();
    g_work.reset();
    return 0;
}
