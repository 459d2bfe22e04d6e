// Reading a 100 MB gzip file through the gzip reader against `gzip -dc`
// (started with an argument vector, output to /dev/null). The file is made
// in a temporary folder when the benchmark starts. Prints gzip's time / the
// reader's (> 1 faster).
#include "bench/KvBenchRatio.h"
#include "core/KvString.h"
#include "web/CZLib.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// 104,857,600 bytes, which is 100 of the 1 MiB chunks GzipSample writes; the reader's total is
// checked against it.
const size_t DataSize = 100u << 20;

// Runs a program with its standard output sent to a file and returns its exit code, or -1 if the
// fork or the wait fails or a signal ends the child. The child itself exits with 126 when the
// output cannot be set up and 127 when the program cannot be started.
int RunProgramArgs(const std::vector<std::string>& args, const std::string& out)
{
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
    {
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, 1) < 0)
            _exit(126);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only if execvp fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent, which must not run or be flushed twice.
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Owns the temporary folder: the constructor leaves only the compressed file in it, and the
// destructor removes the folder with its contents.
struct GzipSample
{
    std::string folder, gz;
    GzipSample()
    {
        char tmpl[] = "/tmp/kvzlibbenchXXXXXX";
        if (!mkdtemp(tmpl))
            abort();
        folder = tmpl;
        std::string plain = folder + "/data";
        FILE* f = fopen(plain.c_str(), "wb");
        if (!f)
            abort();
        // Text-like data that compresses about as well as a page or a catalogue.
        std::string chunk;
        // The seed is fixed, so each run gets the same data, and must not be zero, since the
        // shifts and XORs below would then yield zero forever.
        uint32_t x = 2463534242u;
        const char* words[] = {"track ", "album ", "artist ", "<item>", "</item>\n", "2024-01-01 ", "flac "};
        while (chunk.size() < (1u << 20))
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            // Two remainders in three add a word; the third adds one character from '0' to 'z', as
            // 48 + 74 = 122.
            if (x % 3)
                chunk += words[x % 7];
            else
                chunk += static_cast<char>('0' + (x >> 8) % 75);
        }
        // The last word may overshoot 1 MiB; the cut makes 100 writes add up to DataSize exactly.
        chunk.resize(1u << 20);
        for (size_t done = 0; done < DataSize; done += chunk.size())
        {
            // Flips one bit per pass so that successive chunks differ: the offsets run 0, 729, 461
            // and so on, and earlier flips stay in place.
            chunk[done % 997] ^= 1;
            fwrite(chunk.data(), 1, chunk.size(), f);
        }
        fclose(f);
        gz = folder + "/data.gz";
        if (RunProgramArgs({"gzip", "-c", plain}, gz) != 0)
            abort();
        // With -c gzip keeps its input, so the plain copy is deleted here.
        unlink(plain.c_str());
    }
    ~GzipSample() { std::filesystem::remove_all(folder); }
};

// The sample is built on the first call and destroyed at normal program exit, so both benchmarks
// read the same file.
GzipSample& Sample()
{
    static GzipSample sample;
    return sample;
}

void BM_GzipReader(benchmark::State& state)
{
    CZLib zlib;
    KvString path;
    path.SetUTF8(Sample().gz.c_str());
    // Allocated once, outside the timed loop, and reused for every 64 KiB read.
    std::vector<KvByte> piece(1 << 16);
    for (auto _ : state)
    {
        std::unique_ptr<IZLibFile> file(zlib.OpenGzipFile(path));
        if (!file)
        {
            state.SkipWithError("cannot open the gzip file");
            break;
        }
        int64_t total = 0;
        int n;
        // Zero and negative results both end the loop; the comparison with DataSize then tells a
        // full read from one cut short.
        while ((n = file->Read(piece.data(), static_cast<int>(piece.size()))) > 0)
            total += n;
        if (total != static_cast<int64_t>(DataSize))
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(DataSize));
}

void BM_GzipCommand(benchmark::State& state)
{
    const std::string gz = Sample().gz;
    for (auto _ : state)
    {
        if (RunProgramArgs({"gzip", "-dc", gz}, "/dev/null") != 0)
        {
            state.SkipWithError("gzip -dc failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(DataSize));
}

// Real time is needed because gzip works in a child process, whose CPU time is not the benchmark
// thread's. The iteration count and real time also become part of the benchmark names, so a change
// here must be repeated in the names main gives to PrintRatio.
BENCHMARK(BM_GzipReader)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_GzipCommand)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Builds the sample before any benchmark starts.
    Sample();
    KvBenchRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.PrintRatio("inflate 100 MB gzip file:", "gzip -dc / reader", "BM_GzipReader/iterations:3/real_time",
                        "BM_GzipCommand/iterations:3/real_time");
    return 0;
}
