// The UITS media hash of a 500 MB file against "sha256sum" and
// "openssl dgst -sha256" over the same file, alternating round by round
// (the file is in the page cache for every side after the warm-up).
// Prints the peer's time / ours (> 1 faster; KvBenchRounds.h).
#include "audioinfo/CUITSPayload.h"
#include "bench/KvBenchRounds.h"
#include "system/IKvReader.h"
#include "system/KvSharedTools.h"
#include "tests/common/KvTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// 500 * 1,048,576 = 524,288,000 bytes, a whole number of the 1 MiB blocks BigFile writes, so its
// loop ends exactly at this size after 500 blocks.
const size_t kFileSize = size_t(500) << 20;

// Made once; removed at exit.
const std::string& BigFile()
{
    // The lambda runs on the first call only; later calls return the same path. An empty path
    // means the temporary file could not be created, which main checks for.
    static std::string path = [] {
        char name[] = "/tmp/kvuits-bench-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            return std::string();
        std::vector<unsigned char> block(1 << 20);
        // A fixed seed gives the same bytes in every run, and x carries on from block to block, so
        // the blocks are not copies of each other.
        uint32_t x = 99;
        for (size_t written = 0; written < kFileSize; written += block.size())
        {
            for (unsigned char& b : block)
            {
                x = x * 1664525u + 1013904223u;
                // The top byte is taken because the low bits of such a generator repeat quickly:
                // with an odd factor and an odd addend, the lowest bit merely alternates.
                b = (unsigned char)(x >> 24);
            }
            if (write(fd, block.data(), block.size()) != ssize_t(block.size()))
                break;
        }
        close(fd);
        // atexit takes a plain function, so the lambda cannot capture the name and reads it from a
        // static. Being constructed before the handler is registered, the string is still alive
        // when the handler runs.
        static std::string keep = name;
        std::atexit([] { unlink(keep.c_str()); });
        return std::string(name);
    }();
    return path;
}

// The timed callbacks return nothing, so a failure in one is noted here and main reports it after
// both comparisons.
bool g_failed = false;

void OurHash(const std::string& path)
{
    // Widening byte by byte is right only for ASCII paths, such as the one BigFile makes.
    const std::wstring wide(path.begin(), path.end());
    std::unique_ptr<IKvReader> reader(CreateLocalReaderDLL(wide.c_str()));
    if (!reader || !reader->Open())
    {
        g_failed = true;
        return;
    }
    const KvString hash = CalculateUITSMediaHash(reader.get(), L"");
    benchmark::DoNotOptimize(hash.GetLength());
}

void RunTool(const std::vector<std::string>& args)
{
    if (kvtest::RunQuiet(args) != 0)
        g_failed = true;
}

} // namespace

int main()
{
    // The reader library is in <build>/lib/, beside <build>/bench/.
    char self[4096] = {};
    // readlink adds no terminator, so the length comes from its result. Two cuts at the last slash
    // then turn /b/bench/uits_bench into /b and the library folder into /b/lib/.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string lib(self, n > 0 ? size_t(n) : 0);
    lib = lib.substr(0, lib.rfind('/'));
    lib = lib.substr(0, lib.rfind('/')) + "/lib/";
    // The final 0 leaves a value already set in the environment in force.
    setenv("QUORVANE_INSTALL_DIR", lib.c_str(), 0);
    const std::string& path = BigFile();
    if (path.empty())
    {
        fprintf(stderr, "uits_bench: cannot write the test file\n");
        return 1;
    }
    KvBenchSide ours{"UITS media hash", [&] { OurHash(path); }};
    KvBenchSide sha256sum{"sha256sum", [&] { RunTool({"sha256sum", path}); }};
    KvBenchSide openssl{"openssl dgst -sha256", [&] { RunTool({"openssl", "dgst", "-sha256", path}); }};
    // Our side is run again for the second peer, so each ratio rests on rounds alternated with
    // that peer. The throughput line uses our median from the first pairing.
    const KvBenchResult a = KvBenchRun("SHA-256 of 500 MB", ours, sha256sum, 5, 1);
    const KvBenchResult b = KvBenchRun("SHA-256 of 500 MB", ours, openssl, 5, 1);
    if (g_failed)
    {
        fprintf(stderr, "uits_bench: a side failed (is QUORVANE_INSTALL_DIR set for the reader library?)\n");
        return 1;
    }
    const double mb = (double)kFileSize / (1024.0 * 1024.0);
    printf("  throughput (medians): ours %.0f MB/s, sha256sum %.0f MB/s, openssl %.0f MB/s\n",
           mb / a.ours.median, mb / a.peer.median, mb / b.peer.median);
    return 0;
}
