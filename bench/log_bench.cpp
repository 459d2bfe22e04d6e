// Debug log lines per second with the file on, and write-behind throughput
// against plain writes of the same data.
#include "runtime/CFileBufferer.h"
#include "runtime/CLogManager.h"
#include "runtime/KvLog.h"

#include "system/KvFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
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

void BM_LogLineToFile(benchmark::State& state)
{
    BenchHome();
    g_settings.mask = KV_LOG_ALL_TYPES;
    CLogManager::SetSettingsStore(&g_settings);
    CLogManager manager;
    KvString name(L"track 07.flac");
    int i = 0;
    for (auto _ : state)
        LogFormat(KV_LOG_STORE, KvString(L"CDownload::Run"), L"Downloaded %s (%d bytes)", name, ++i);
    state.SetItemsProcessed(state.iterations());
    CLogManager::SetSettingsStore(nullptr);
}
BENCHMARK(BM_LogLineToFile)->UseRealTime();

// A type outside the mask with no custom output: the call returns at once.
void BM_LogLineFilteredOut(benchmark::State& state)
{
    BenchHome();
    g_settings.mask = KV_LOG_GENERAL;
    CLogManager::SetSettingsStore(&g_settings);
    CLogManager manager;
    int i = 0;
    for (auto _ : state)
        LogFormat(KV_LOG_STORE, KvString(L"CDownload::Run"), L"never %d", ++i);
    state.SetItemsProcessed(state.iterations());
    CLogManager::SetSettingsStore(nullptr);
}
BENCHMARK(BM_LogLineFilteredOut)->UseRealTime();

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
void BM_WriteBehind(benchmark::State& state)
{
    const std::vector<KvByte>& data = Data();
    for (auto _ : state) {
        KvFile file;
        if (!OpenOut(file)) {
            state.SkipWithError("cannot open the output file");
            return;
        }
        CFileBufferer bufferer(0, &file, false);
        for (int at = 0; at < kTotal; at += kPiece)
            bufferer.Write(data.data() + at, kPiece);
        if (!FinishBufferer(&bufferer))
            state.SkipWithError("write-behind failed");
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)kTotal);
}
BENCHMARK(BM_WriteBehind)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_PlainWrite(benchmark::State& state)
{
    const std::vector<KvByte>& data = Data();
    for (auto _ : state) {
        KvFile file;
        if (!OpenOut(file)) {
            state.SkipWithError("cannot open the output file");
            return;
        }
        for (int at = 0; at < kTotal; at += kPiece)
            if (!file.WriteAll(data.data() + at, kPiece))
                state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)kTotal);
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Keeps the real time per iteration of every run for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Ratio(const char* label, const std::string& own, const std::string& ref, const char* what) const
    {
        auto a = times.find(own), b = times.find(ref);
        if (a != times.end() && b != times.end() && b->second > 0)
            printf("%-40s %s = %.2f\n", label, what, a->second / b->second);
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.Ratio("64 MiB in 4 KiB pieces:", "BM_WriteBehind/iterations:5/real_time",
                   "BM_PlainWrite/iterations:5/real_time", "write-behind/plain time");
    reporter.Ratio("log line, file on vs filtered out:", "BM_LogLineToFile/real_time",
                   "BM_LogLineFilteredOut/real_time", "time ratio");
    auto line = reporter.times.find("BM_LogLineToFile/real_time");
    if (line != reporter.times.end() && line->second > 0)
        printf("%-40s %.0f lines per second\n", "log lines to the file:", 1e9 / line->second);
    if (!BenchHome().empty()) {
        std::string cmd = "rm -rf '" + BenchHome() + "'";
        if (system(cmd.c_str()) != 0)
            fprintf(stderr, "could not remove %s\n", BenchHome().c_str());
    }
    return 0;
}
