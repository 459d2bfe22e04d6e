// Option reads and writes through KvOptionsKey over a settings file that holds
// 1,000 or 10,000 values: the cost of one read and of one write.
#include "settings/CSettingsFile.h"
#include "settings/KvOptionsKey.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

// A private HOME for the whole run, removed at exit.
const std::string& BenchHome()
{
    static std::string home;
    if (home.empty())
    {
        char pattern[] = "/tmp/kvsettings-bench-XXXXXX";
        if (!mkdtemp(pattern))
            abort();
        home = pattern;
        setenv("HOME", home.c_str(), 1);
        atexit([] {
            std::string cmd = "rm -rf '" + BenchHome() + "'";
            if (system(cmd.c_str()) != 0)
                return;
        });
    }
    return home;
}

// Starts a fresh user settings file holding count values, 50 to a key.
void Fill(int count)
{
    BenchHome();
    KvSetOptionsHelperFactory(&KvCreateDirectOptionsHelper);
    KvResetDirectOptionsHelpers();
    std::string cmd = "rm -rf '" + BenchHome() + "/.tavrin/Generic/Settings'";
    if (system(cmd.c_str()) != 0)
        abort();
    CSettingsFile* file = KvGetDirectSettingsFile(false);
    file->SetAutoSave(false);
    for (int i = 0; i < count; ++i)
    {
        KvString key = KvString::MakeFormatted(L"Bench\\Key %d", i / 50);
        KvString name = KvString::MakeFormatted(L"Value %d", i % 50);
        file->SetValue(key, name, KvString::MakeFormatted(L"text of value %d", i), CSettingsFile::TypeString);
    }
    file->SetAutoSave(true);
}

void BM_ReadString(benchmark::State& state)
{
    Fill((int)state.range(0));
    KvOptionsKey key(L"Bench\\Key 3");
    int i = 0;
    for (auto _ : state)
    {
        KvString text = key.ReadString(KvString::MakeFormatted(L"Value %d", i++ % 50), L"");
        benchmark::DoNotOptimize(text.GetLength());
    }
    state.SetLabel("per read");
}

void BM_ReadInt(benchmark::State& state)
{
    Fill((int)state.range(0));
    KvOptionsKey key(L"Bench\\Key 3");
    key.WriteInt(L"Counter", 7);
    for (auto _ : state)
        benchmark::DoNotOptimize(key.ReadInt(L"Counter", 0));
    state.SetLabel("per read");
}

void BM_WriteString(benchmark::State& state)
{
    Fill((int)state.range(0));
    KvOptionsKey key(L"Bench\\Key 3");
    int i = 0;
    for (auto _ : state)
    {
        // Every write changes the stored text, so each one reaches the file.
        bool ok = key.WriteString(L"Value 7", KvString::MakeFormatted(L"changed %d", i++ % 1000));
        benchmark::DoNotOptimize(ok);
    }
    state.SetLabel("per write");
}

} // namespace

BENCHMARK(BM_ReadString)->Arg(1000)->Arg(10000)->Iterations(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadInt)->Arg(1000)->Arg(10000)->Iterations(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteString)->Arg(1000)->Arg(10000)->Iterations(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
