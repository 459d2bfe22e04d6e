// Writing a 500 MB MP4 file whose boxes were read from another: the media
// data goes through CGeneralReader::CopyFrom into a new file, against "cp"
// of the same file, the two taking turns in the same run. Prints the min and
// median of each and their ratio (cp time / our time: above 1 means ours is
// faster).
#include "mp4/CAtom.h"
#include "mp4/CGeneralReader.h"
#include "mp4/MP4Exception.h"

#include "tests/common/KvStringTestSupport.h"
#include "tests/common/KvTestSupport.h"

#include "bench/KvBenchRounds.h"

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

// One copy into target, timed; -1 when it failed or the file came out with
// another size. The target is gone before and after.
double TimeOne(bool ours, const Fixture& f, const std::string& target, int64_t size)
{
    unlink(target.c_str());
    const auto start = std::chrono::steady_clock::now();
    const bool done = ours ? CopyBoxes(f.source, target) : kvtest::RunQuiet({"cp", f.source, target}) == 0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool complete = done && f.SizeOf(target) == size;
    unlink(target.c_str());
    return complete ? seconds : -1;
}

} // namespace

int main()
{
    Fixture& f = GetFixture();
    if (!f.ok)
    {
        std::fprintf(stderr, "mp4copy_bench: no source file\n");
        return 1;
    }
    const int64_t size = f.SizeOf(f.source);
    const std::string target = f.dir.File("copy.m4a");
    // Both start from a warm page cache.
    kvtest::RunQuiet({"cat", f.source});
    std::printf("MP4 copy of %.0f MB, CGeneralReader::CopyFrom against cp; ratio = cp time / our time (> 1 faster)\n",
                double(size) / (1024.0 * 1024.0));
    const int rounds = 7;
    std::vector<double> ours, cp;
    for (int round = 0; round < rounds; ++round)
    {
        // The order turns every round, so neither side always meets the
        // other's dirty pages.
        for (int k = 0; k < 2; ++k)
        {
            const bool mine = (k + round) % 2 == 0;
            const double t = TimeOne(mine, f, target, size);
            if (t < 0)
            {
                std::fprintf(stderr, "mp4copy_bench: %s failed\n", mine ? "the box copy" : "cp");
                return 1;
            }
            (mine ? ours : cp).push_back(t);
        }
    }
    const KvBenchFigures a = KvBenchSummary(ours);
    const KvBenchFigures b = KvBenchSummary(cp);
    const double mb = double(size) / (1024.0 * 1024.0);
    std::printf("  %-22s min %10s  median %10s  (%.0f MB/s at the median)\n", "CopyFrom", KvBenchTime(a.min).c_str(),
                KvBenchTime(a.median).c_str(), mb / a.median);
    std::printf("  %-22s min %10s  median %10s  (%.0f MB/s at the median)\n", "cp", KvBenchTime(b.min).c_str(),
                KvBenchTime(b.median).c_str(), mb / b.median);
    std::printf("  ratio cp / CopyFrom: %.2f (min)  %.2f (median)  over %d rounds\n", b.min / a.min, b.median / a.median,
                rounds);
    return 0;
}
