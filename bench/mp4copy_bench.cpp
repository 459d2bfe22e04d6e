// Writing a 500 MB MP4 file whose boxes were read from another: the media
// data goes through CGeneralReader::CopyFrom and the write-behind bufferer
// into a new file, against "cp" of the same file in the same run. Reports
// both throughputs and their ratio throughput_ratio (cp time / copy time,
// > 1 faster; aim: 0.9 or more).
#include "mp4/CAtom.h"
#include "mp4/CGeneralReader.h"
#include "mp4/MP4Exception.h"

#include "tests/common/KvStringTestSupport.h"
#include "tests/common/KvTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const int64_t MediaBytes = 500LL * 1024 * 1024;

std::string BE32(uint32_t v)
{
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

struct Fixture
{
    Fixture()
    {
        setenv("QUORVANE_INSTALL_DIR", KV_READER_LIB_DIR, 1);
        source = dir.File("big.m4a");
        FILE* out = std::fopen(source.c_str(), "wb");
        if (!out)
            return;
        const std::string ftyp = BE32(20) + "ftypM4A " + BE32(0) + "M4A ";
        const std::string mdat = BE32(uint32_t(8 + MediaBytes)) + "mdat";
        std::fwrite(ftyp.data(), 1, ftyp.size(), out);
        std::fwrite(mdat.data(), 1, mdat.size(), out);
        std::vector<unsigned char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = (unsigned char)(i % 251);
        for (int64_t done = 0; done < MediaBytes; done += (int64_t)block.size())
            std::fwrite(block.data(), 1, block.size(), out);
        ok = std::fclose(out) == 0;
    }
    int64_t SizeOf(const std::string& path) const
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
    }
    kvtest::TempDir dir{"kvmp4-bench"};
    std::string source;
    bool ok = false;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

// Reads the boxes, sizes them and writes them into target; true when every
// byte arrived.
bool CopyBoxes(const std::string& source, const std::string& target)
{
    CGeneralReader in;
    if (!in.Open(kvtest::FromUTF8(source), false))
        return false;
    std::vector<std::unique_ptr<CAtom>> atoms;
    CGeneralReader out;
    if (!out.Open(kvtest::FromUTF8(target), true))
        return false;
    try
    {
        while (CAtom* atom = CAtom::Read(in, nullptr, UINT64_MAX))
            atoms.emplace_back(atom);
        for (std::unique_ptr<CAtom>& atom : atoms)
            atom->RecomputeSize();
        for (std::unique_ptr<CAtom>& atom : atoms)
            atom->Write(out);
    }
    catch (Exception* e)
    {
        delete e;
        return false;
    }
    out.Close(true);
    return out.GetWriteResult();
}

void BM_CopyFromAgainstCp(benchmark::State& state)
{
    Fixture& f = GetFixture();
    if (!f.ok)
    {
        state.SkipWithError("no source file");
        return;
    }
    const std::string ours = f.dir.File("copy.m4a");
    const std::string theirs = f.dir.File("cp.m4a");
    const int64_t size = f.SizeOf(f.source);
    // Both start from a warm page cache.
    kvtest::RunQuiet({"cat", f.source});
    double copySeconds = 0;
    double cpSeconds = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        const bool copied = CopyBoxes(f.source, ours);
        copySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!copied || f.SizeOf(ours) != size)
        {
            state.SkipWithError("box copy failed");
            return;
        }
        state.PauseTiming();
        unlink(ours.c_str());
        start = std::chrono::steady_clock::now();
        const int status = kvtest::RunQuiet({"cp", f.source, theirs});
        cpSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        unlink(theirs.c_str());
        if (status != 0)
        {
            state.SkipWithError("cp failed");
            return;
        }
        state.ResumeTiming();
    }
    const double mb = (double)size / (1024.0 * 1024.0) * (double)state.iterations();
    state.SetBytesProcessed(size * state.iterations());
    state.counters["copyfrom_MBps"] = mb / copySeconds;
    state.counters["cp_MBps"] = mb / cpSeconds;
    state.counters["throughput_ratio"] = cpSeconds / copySeconds;
}
BENCHMARK(BM_CopyFromAgainstCp)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
