// KvString against std::wstring for the common operations: copy, append,
// find and case-insensitive comparison. Prints the time ratios at the end.
#include "core/KvString.h"
#include "core/KvStringGlobals.h"

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <cwctype>
#include <map>
#include <string>

namespace
{

const std::wstring kText = std::wstring(200, L'x') + L"needle" + std::wstring(50, L'y');

void KvCopy(benchmark::State& state)
{
    KvString source(kText.c_str());
    for (auto _ : state) {
        KvString copy(source);
        benchmark::DoNotOptimize(copy.GetString());
    }
}

void StdCopy(benchmark::State& state)
{
    std::wstring source(kText);
    for (auto _ : state) {
        std::wstring copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
}

void KvAppend(benchmark::State& state)
{
    for (auto _ : state) {
        KvString s;
        for (int i = 0; i < 100; ++i)
            s += L"piece ";
        benchmark::DoNotOptimize(s.GetString());
    }
}

void StdAppend(benchmark::State& state)
{
    for (auto _ : state) {
        std::wstring s;
        for (int i = 0; i < 100; ++i)
            s += L"piece ";
        benchmark::DoNotOptimize(s.data());
    }
}

void KvFind(benchmark::State& state)
{
    KvString s(kText.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(s.Find(L"needle"));
}

void StdFind(benchmark::State& state)
{
    std::wstring s(kText);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.find(L"needle"));
}

void KvCompareNoCase(benchmark::State& state)
{
    KvString a(kText.c_str());
    std::wstring upper(kText);
    for (auto& c : upper)
        c = (wchar_t)towupper((wint_t)c);
    for (auto _ : state)
        benchmark::DoNotOptimize(a.CompareNoCase(upper.c_str()));
}

void StdCompareNoCase(benchmark::State& state)
{
    std::wstring a(kText);
    std::wstring upper(kText);
    for (auto& c : upper)
        c = (wchar_t)towupper((wint_t)c);
    for (auto _ : state) {
        int r = 0;
        for (size_t i = 0; i < a.size() && i < upper.size(); ++i) {
            r = (int)towlower((wint_t)a[i]) - (int)towlower((wint_t)upper[i]);
            if (r)
                break;
        }
        benchmark::DoNotOptimize(r);
    }
}

// Keeps each run's time per iteration so the ratios can be printed last.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    setlocale(LC_ALL, "C.UTF-8");
    KvStringGlobals::GetInstance()->BuildCharacterTable(false);
    const char* names[] = {"Copy", "Append", "Find", "CompareNoCase"};
    void (*kv[])(benchmark::State&) = {KvCopy, KvAppend, KvFind, KvCompareNoCase};
    void (*std_[])(benchmark::State&) = {StdCopy, StdAppend, StdFind, StdCompareNoCase};
    for (int i = 0; i < 4; ++i) {
        benchmark::RegisterBenchmark((std::string("Kv") + names[i]).c_str(), kv[i]);
        benchmark::RegisterBenchmark((std::string("Std") + names[i]).c_str(), std_[i]);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* n : names) {
        auto k = reporter.times.find(std::string("Kv") + n);
        auto s = reporter.times.find(std::string("Std") + n);
        if (k != reporter.times.end() && s != reporter.times.end() && s->second > 0)
            std::printf("ratio %-14s KvString / std::wstring = %.2f\n", n, k->second / s->second);
    }
    benchmark::Shutdown();
    return 0;
}
