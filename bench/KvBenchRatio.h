// Ratios after a Google Benchmark run: a console reporter that keeps the
// real time per iteration of every run by its name, so that the program can
// print the peer's time over ours (> 1 faster) once all have run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class KvBenchRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            m_times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // "label  peer / ours time (> 1 faster): x" when both runs are there;
    // sides names the two as the line shows them ("std / own").
    void PrintRatio(const char* label, const char* sides, const std::string& ours, const std::string& peer) const
    {
        auto a = m_times.find(ours), b = m_times.find(peer);
        if (a != m_times.end() && b != m_times.end() && a->second > 0)
            printf("%-34s %s time (> 1 faster): %.2f\n", label, sides, b->second / a->second);
    }

private:
    std::map<std::string, double> m_times;
};
