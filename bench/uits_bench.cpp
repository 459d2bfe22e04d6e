// The UITS media hash of a 500 MB file against sha256sum over the same file.
#include "audioinfo/CUITSPayload.h"
#include "system/IKvReader.h"
#include "system/KvSharedTools.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const size_t kFileSize = size_t(500) << 20;

// Made once; removed at exit.
const std::string& BigFile()
{
    static std::string path = [] {
        char name[] = "/tmp/kvuits-bench-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            return std::string();
        std::vector<unsigned char> block(1 << 20);
        uint32_t x = 99;
        for (size_t written = 0; written < kFileSize; written += block.size())
        {
            for (unsigned char& b : block)
            {
                x = x * 1664525u + 1013904223u;
                b = (unsigned char)(x >> 24);
            }
            if (write(fd, block.data(), block.size()) != ssize_t(block.size()))
                break;
        }
        close(fd);
        static std::string keep = name;
        std::atexit([] { unlink(keep.c_str()); });
        return std::string(name);
    }();
    return path;
}

void BM_UITSMediaHash(benchmark::State& state)
{
    const std::string& path = BigFile();
    const std::wstring wide(path.begin(), path.end());
    for (auto _ : state)
    {
        std::unique_ptr<IKvReader> reader(CreateLocalReaderDLL(wide.c_str()));
        if (!reader || !reader->Open())
        {
            state.SkipWithError("the reader library is not there (set QUORVANE_INSTALL_DIR)");
            break;
        }
        const KvString hash = CalculateUITSMediaHash(reader.get(), L"");
        benchmark::DoNotOptimize(hash.GetLength());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}

void BM_Sha256sum(benchmark::State& state)
{
    const std::string& path = BigFile();
    for (auto _ : state)
    {
        std::vector<char*> argv = {const_cast<char*>("sha256sum"), const_cast<char*>(path.c_str()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        {
            posix_spawn_file_actions_destroy(&actions);
            state.SkipWithError("sha256sum did not start");
            break;
        }
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}

BENCHMARK(BM_UITSMediaHash)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sha256sum)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
