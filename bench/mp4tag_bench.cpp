// One tag changed in a 200 MB .m4a made by ffmpeg (ALAC, moov first and
// moov last): CMP4File's SetProperty and Close, which writes the whole file
// anew beside it, against python3-mutagen's save and ffmpeg's stream copy
// with -metadata, each on a fresh copy of the same file, the three taking
// turns in the same run. Prints the times, the time ratios (the peer's
// time / ours, > 1 faster) and the bytes each wrote.
#include "mp4/CMP4File.h"

#include "bench/KvBenchRounds.h"
#include "tests/common/KvStringTestSupport.h"
#include "tests/common/KvTestSupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const int kRounds = 3;
const char* const kPython = "/usr/bin/python3";
// mutagen's save, then the bytes this process wrote (its own count).
const char* const kMutagenSave = R"(
import sys
from mutagen.mp4 import MP4
f = MP4(sys.argv[1])
f['\xa9nam'] = ['bench title']
f.save()
for line in open('/proc/self/io'):
    if line.startswith('wchar:'):
        print(line.split()[1])
)";

int64_t SizeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// The bytes this process has written so far.
int64_t WrittenByThisProcess()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
    {
        if (key == "wchar:")
            return value;
    }
    return -1;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Side
{
    const char* name;
    std::vector<double> times;
    int64_t written = 0;
};

// One change of the title on a fresh copy; the seconds it took, -1 on failure.
double Ours(const std::string& copy, int64_t& written)
{
    const int64_t before = WrittenByThisProcess();
    const auto start = std::chrono::steady_clock::now();
    CMP4File file(false);
    if (!file.Open(kvtest::FromUTF8(copy)) || !file.ReadTopLevelAtoms() || !file.Validate() ||
        !file.SetProperty(L"Name", L"bench title") || !file.Close())
        return -1;
    const double seconds = Seconds(start);
    written = WrittenByThisProcess() - before;
    return seconds;
}

double Mutagen(const std::string& copy, const std::string& scratch, int64_t& written)
{
    const auto start = std::chrono::steady_clock::now();
    if (kvtest::RunQuiet({kPython, "-c", kMutagenSave, copy}, scratch) != 0)
        return -1;
    const double seconds = Seconds(start);
    written = std::atoll(kvtest::ReadFile(scratch).c_str());
    return seconds;
}

double FFmpeg(const std::string& copy, const std::string& out, int64_t& written)
{
    unlink(out.c_str());
    const auto start = std::chrono::steady_clock::now();
    if (kvtest::RunQuiet({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", copy, "-map", "0",
                          "-c", "copy", "-metadata", "title=bench title", out}) != 0)
        return -1;
    const double seconds = Seconds(start);
    written = SizeOf(out);
    return seconds;
}

bool Run(const char* label, const std::string& source, kvtest::TempDir& dir)
{
    Side sides[3] = {{"CMP4File save", {}}, {"mutagen save", {}}, {"ffmpeg -c copy", {}}};
    const std::string copy = dir.File("work.m4a");
    for (int round = 0; round < kRounds; ++round)
    {
        for (int k = 0; k < 3; ++k)
        {
            // The order turns every round, so no side always meets a warm cache.
            const int side = (k + round) % 3;
            if (kvtest::RunQuiet({"cp", source, copy}) != 0)
                return false;
            kvtest::RunQuiet({"cat", copy});
            int64_t written = 0;
            const double t = side == 0   ? Ours(copy, written)
                             : side == 1 ? Mutagen(copy, dir.File("mutagen.txt"), written)
                                         : FFmpeg(copy, dir.File("ffmpeg.m4a"), written);
            if (t < 0)
            {
                std::fprintf(stderr, "%s: %s failed\n", label, sides[side].name);
                return false;
            }
            sides[side].times.push_back(t);
            sides[side].written = written;
        }
    }
    const KvBenchFigures ours = KvBenchSummary(sides[0].times);
    std::printf("%s, %.1f MB (%d rounds)\n", label, double(SizeOf(source)) / 1e6, kRounds);
    for (const Side& side : sides)
    {
        const KvBenchFigures f = KvBenchSummary(side.times);
        std::printf("  %-16s min %10s  median %10s  wrote %10lld bytes  time / ours (> 1 faster) %.2f (median)\n",
                    side.name, KvBenchTime(f.min).c_str(), KvBenchTime(f.median).c_str(), (long long)side.written,
                    f.median / ours.median);
    }
    std::fflush(stdout);
    return true;
}

} // namespace

int main()
{
    setenv("QUORVANE_INSTALL_DIR", KV_READER_LIB_DIR, 1);
    kvtest::TempDir dir("kvmp4-tag-bench");
    setenv("HOME", dir.Path().c_str(), 1);
    // About 19 minutes of stereo noise, which ALAC hardly compresses: 200 MB.
    const std::string last = dir.File("moov-last.m4a");
    const std::string first = dir.File("moov-first.m4a");
    if (kvtest::RunQuiet({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                          "anoisesrc=duration=1140:sample_rate=44100:amplitude=0.5", "-ac", "2", "-c:a", "alac",
                          "-metadata", "title=old", last}) != 0 ||
        kvtest::RunQuiet({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", last, "-c", "copy",
                          "-movflags", "+faststart", first}) != 0)
    {
        std::fprintf(stderr, "ffmpeg could not make the file\n");
        return 1;
    }
    if (kvtest::RunQuiet({kPython, "-c", "import mutagen"}) != 0)
    {
        std::fprintf(stderr, "python3-mutagen is not installed (tools/install-deps.sh)\n");
        return 1;
    }
    const bool ok = Run("moov first", first, dir) && Run("moov last", last, dir);
    return ok ? 0 : 1;
}
