// A debug log line written to the file against the stdio logger a program
// would write instead (fprintf of the same line, then fflush), alternating
// round by round; write-behind throughput against plain writes of the same
// data as a further figure.
// Prints the peer's time / ours (> 1 faster; KvBenchRounds.h).
#include "bench/KvBenchRounds.h"
#include "runtime/CFileBufferer.h"
#include "runtime/CLogManager.h"
#include "runtime/KvLog.h"

#include "system/KvFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

class BenchSettings : public ILogSettingsStore
{
public:
    int mask = KV_LOG_ALL_TYPES;
    bool OpenDebugSection() override { return true; }
    int ReadInt(const wchar_t* name, int defaultValue) override
    {
        std::wstring n(name);
        if (n == L"File")
            return 1;
        if (n == L"Type")
            return mask;
        return defaultValue;
    }
    void WriteInt(const wchar_t*, int) override {}
};

// A private HOME for the whole run, removed at exit.
const std::string& BenchHome()
{
    static std::string home;
    if (home.empty()) {
        char pattern[] = "/tmp/kvlogbench-XXXXXX";
        if (mkdtemp(pattern))
            home = pattern;
        setenv("HOME", home.c_str(), 1);
    }
    return home;
}

BenchSettings g_settings;

int64_t MonotonicMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

void CompareLines()
{
    BenchHome();
    g_settings.mask = KV_LOG_ALL_TYPES;
    CLogManager::SetSettingsStore(&g_settings);
    CLogManager manager;
    const KvString function(L"CDownload::Run");
    const KvString name(L"track 07.flac");
    int i = 0;
    KvBenchSide ours{"CLogManager", [&] {
                         LogFormat(KV_LOG_STORE, function, L"Downloaded %s (%d bytes)", name, ++i);
                     }};
    // The same line, stamp and thread included, through stdio.
    FILE* out = fopen((BenchHome() + "/.tavrin/Generic/stdio.txt").c_str(), "a");
    const int64_t start = MonotonicMs();
    KvBenchSide stdio{"fprintf + fflush", [&] {
                          fprintf(out, "%07lld: %llu: %s: %s: Downloaded %s (%d bytes)\r\n",
                                  (long long)(MonotonicMs() - start), (unsigned long long)pthread_self(), "Store",
                                  "CDownload::Run", "track 07.flac", ++i);
                          fflush(out);
                      }};
    KvBenchRun("one log line to the file", ours, stdio);

    // A type outside the mask with no custom output returns at once.
    g_settings.mask = KV_LOG_GENERAL;
    manager.SetSettings(KV_LOG_GENERAL, false, true);
    KvBenchRun("further figure: a line nobody receives against one to stdio",
               {"CLogManager (filtered out)",
                [&] { LogFormat(KV_LOG_STORE, function, L"never %d", ++i); }},
               stdio);
    fclose(out);
    CLogManager::SetSettingsStore(nullptr);
}

const int kTotal = 64 << 20;
const int kPiece = 4096;

const std::vector<KvByte>& Data()
{
    static std::vector<KvByte> data;
    if (data.empty()) {
        data.resize(kTotal);
        uint32_t x = 12345;
        for (auto& b : data) {
            x = x * 1664525u + 1013904223u;
            b = (KvByte)(x >> 24);
        }
    }
    return data;
}

bool OpenOut(KvFile& file)
{
    KvFilename name;
    name.Set(KvString::FromUTF8((BenchHome() + "/out.bin").c_str()), 0, KvFilename::ParsePlain);
    return file.Open(name, KvFile::AccessWrite, KvFile::ShareRead, KvFile::CreateAlways);
}

// Writes of kPiece bytes: the producer only copies, the thread writes.
bool WriteBehind()
{
    const std::vector<KvByte>& data = Data();
    KvFile file;
    if (!OpenOut(file))
        return false;
    CFileBufferer bufferer(0, &file, false);
    for (int at = 0; at < kTotal; at += kPiece)
        bufferer.Write(data.data() + at, kPiece);
    return FinishBufferer(&bufferer);
}

bool PlainWrite()
{
    const std::vector<KvByte>& data = Data();
    KvFile file;
    if (!OpenOut(file))
        return false;
    bool ok = true;
    for (int at = 0; at < kTotal; at += kPiece)
        ok = file.WriteAll(data.data() + at, kPiece) && ok;
    return ok;
}

} // namespace

int main()
{
    CompareLines();
    bool failed = false;
    KvBenchRun("further figure: 64 MiB in 4 KiB pieces",
               {"write-behind", [&] { failed |= !WriteBehind(); }}, {"plain writes", [&] { failed |= !PlainWrite(); }},
               5, 1);
    if (!BenchHome().empty()) {
        std::string cmd = "rm -rf '" + BenchHome() + "'";
        if (system(cmd.c_str()) != 0)
            fprintf(stderr, "could not remove %s\n", BenchHome().c_str());
    }
    return failed ? 1 : 0;
}
