// What the DSD benchmarks share: one timed run of a step as a benchmark's
// single iteration, its time kept for the ratios printed at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace dsdbench {

// Runs step once as the benchmark's iteration and keeps its time in result;
// checksum is kept from being optimised away.
template <class Step>
void TimeOnce(benchmark::State& state, double& result, const char* failure, const double& checksum, Step step)
{
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        if (!step())
        {
            state.SkipWithError(failure);
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        result = seconds;
    }
    benchmark::DoNotOptimize(checksum);
}

} // namespace dsdbench
