// KvQSort against std::sort on a million strings, and KvArray appends
// against std::vector. Prints the standard library's time / ours (> 1
// faster).
#include "bench/KvBenchRatio.h"
#include "core/CStringHelper.h"
#include "core/KvArray.h"
#include "core/KvQSort.h"
#include "core/KvString.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// The sort timings rest on this count, and the label "sort 1e6 strings" in main repeats it by
// hand.
const int kStrings = 1000000;

const std::vector<KvString>& Strings()
{
    // Filled on the first call and then only copied, so both sorts start from the same order. The
    // fixed seed makes each run produce the same strings; it must not be zero, as these xor shifts
    // would then yield zero forever.
    static std::vector<KvString> v;
    if (v.empty()) {
        v.reserve(kStrings);
        uint32_t x = 2463534242u;
        wchar_t buf[16];
        for (int i = 0; i < kStrings; ++i) {
            for (int k = 0; k < 12; ++k) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                // Bit 5 picks the case and the remainder the letter: x = 32 gives 'a' + 6 = 'g', x
                // = 6 gives 'G'.
                buf[k] = wchar_t((x & 32 ? L'a' : L'A') + x % 26);
            }
            buf[12] = 0;
            v.push_back(KvString(buf));
        }
    }
    return v;
}

// Both sorts compare through this function, so the ratio reflects the sorting and not the
// comparison.
int NoCase(const KvString& a, const KvString& b)
{
    return CStringHelper::GetCurrent()->Compare(a.GetString(), b.GetString(), CStringHelper::CompareFoldCase);
}

struct NoCaseCompare : IKvQSortCompare<KvString>
{
    int Compare(const KvString* a, const KvString* b) override { return NoCase(*a, *b); }
};

void BM_KvQSortStrings(benchmark::State& state)
{
    NoCaseCompare cmp;
    KvQSort<KvString> sorter;
    for (auto _ : state) {
        state.PauseTiming();
        // Sorting is in place, so each iteration needs a fresh unsorted copy, made while the clock
        // is stopped.
        std::vector<KvString> v = Strings();
        state.ResumeTiming();
        // The second pointer is the last element itself, not one past it, so the vector must not
        // be empty.
        sorter.Sort(&cmp, v.data(), v.data() + v.size() - 1);
        benchmark::DoNotOptimize(v.data());
        state.PauseTiming();
        v.clear();
        state.ResumeTiming();
    }
}

void BM_StdSortStrings(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<KvString> v = Strings();
        state.ResumeTiming();
        std::sort(v.begin(), v.end(), [](const KvString& a, const KvString& b) { return NoCase(a, b) < 0; });
        benchmark::DoNotOptimize(v.data());
        state.PauseTiming();
        v.clear();
        state.ResumeTiming();
    }
}

void BM_KvArrayAppend(benchmark::State& state)
{
    // No capacity is set beforehand, so the time includes growing the array from empty.
    const int n = int(state.range(0));
    for (auto _ : state) {
        KvNumberArray<int> a;
        for (int i = 0; i < n; ++i)
            a.Add(i);
        benchmark::DoNotOptimize(a.GetData());
    }
}

void BM_VectorAppend(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        std::vector<int> v;
        for (int i = 0; i < n; ++i)
            v.push_back(i);
        benchmark::DoNotOptimize(v.data());
    }
}

} // namespace

// Iterations, Arg and UseRealTime become part of the benchmark's name, which main spells out in
// PrintRatio; change both together.
BENCHMARK(BM_KvQSortStrings)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_StdSortStrings)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_KvArrayAppend)->Arg(1000)->Arg(1000000)->UseRealTime();
BENCHMARK(BM_VectorAppend)->Arg(1000)->Arg(1000000)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    KvBenchRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.PrintRatio("sort 1e6 strings, no case:", "std / own", "BM_KvQSortStrings/iterations:3/real_time",
                        "BM_StdSortStrings/iterations:3/real_time");
    reporter.PrintRatio("append 1000 ints:", "std / own", "BM_KvArrayAppend/1000/real_time",
                        "BM_VectorAppend/1000/real_time");
    reporter.PrintRatio("append 1e6 ints:", "std / own", "BM_KvArrayAppend/1000000/real_time",
                        "BM_VectorAppend/1000000/real_time");
    return 0;
}
