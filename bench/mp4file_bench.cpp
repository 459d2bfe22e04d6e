// Opening a one-hour ALAC file made by ffmpeg: CMP4File's open, scan and
// validation and a walk over every audio sample with GetAudioSampleInfo,
// against libavformat opening the same file (avformat_open_input,
// avformat_find_stream_info) and walking its index entries, in the same
// run. Reports both times and their ratio time_ratio (libavformat time /
// ours, > 1 faster).
#include "mp4/CMOOVAtom.h"
#include "mp4/CMP4File.h"

#include "tests/common/KvStringTestSupport.h"
#include "tests/common/KvTestSupport.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

struct Fixture
{
    Fixture()
    {
        setenv("QUORVANE_INSTALL_DIR", KV_READER_LIB_DIR, 1);
        path = dir.File("hour.m4a");
        ok = kvtest::RunQuiet({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                               "sine=frequency=440:duration=3600:sample_rate=44100", "-ac", "2", "-c:a", "alac",
                               path}) == 0;
    }
    kvtest::TempDir dir{"kvmp4-bench"};
    std::string path;
    bool ok = false;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

// The samples found and their total size; 0 samples on failure.
struct Walk
{
    uint64_t samples = 0;
    uint64_t bytes = 0;
};

Walk WalkWithTheLibrary(const std::string& path)
{
    Walk walk;
    CMP4File file;
    if (!file.Open(kvtest::FromUTF8(path)) || !file.ReadTopLevelAtoms() || !file.Validate())
        return walk;
    CMOOVAtom* movie = file.GetMovie();
    const uint32_t count = movie->GetAudioSampleCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        uint64_t offset = 0;
        uint32_t size = 0, duration = 0;
        if (!movie->GetAudioSampleInfo(i, offset, size, duration))
            return Walk();
        walk.bytes += size;
    }
    walk.samples = count;
    return walk;
}

Walk WalkWithLibAVFormat(const std::string& path)
{
    Walk walk;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) != 0)
        return walk;
    if (avformat_find_stream_info(context, nullptr) >= 0 && context->nb_streams > 0)
    {
        AVStream* stream = context->streams[0];
        const int count = avformat_index_get_entries_count(stream);
        for (int i = 0; i < count; ++i)
        {
            const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
            if (!entry)
                break;
            walk.bytes += uint64_t(entry->size);
            ++walk.samples;
        }
    }
    avformat_close_input(&context);
    return walk;
}

void BM_OpenAndWalkAgainstLibAVFormat(benchmark::State& state)
{
    Fixture& f = GetFixture();
    if (!f.ok)
    {
        state.SkipWithError("ffmpeg could not make the file");
        return;
    }
    av_log_set_level(AV_LOG_ERROR);
    // Both start from a warm page cache.
    kvtest::RunQuiet({"cat", f.path});
    double ourSeconds = 0, theirSeconds = 0;
    Walk ours, theirs;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        ours = WalkWithTheLibrary(f.path);
        ourSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        start = std::chrono::steady_clock::now();
        theirs = WalkWithLibAVFormat(f.path);
        theirSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
        // Both must have walked the same samples.
        if (ours.samples == 0 || ours.samples != theirs.samples || ours.bytes != theirs.bytes)
        {
            state.SkipWithError("the walks disagree");
            return;
        }
    }
    const double n = double(state.iterations());
    state.counters["samples"] = double(ours.samples);
    state.counters["ours_ms"] = ourSeconds / n * 1000;
    state.counters["libavformat_ms"] = theirSeconds / n * 1000;
    state.counters["time_ratio"] = theirSeconds / ourSeconds;
}
BENCHMARK(BM_OpenAndWalkAgainstLibAVFormat)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
