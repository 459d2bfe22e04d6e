// Side-by-side timing of our code and a peer in one run: the two alternate
// round by round (the order swaps every round, so neither always runs on a
// warm or a cold cache), and the minimum and median of the rounds are
// printed with their ratios.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct KvBenchSide
{
    std::string name;
    std::function<void()> run;   // one call is one unit of work
};

struct KvBenchFigures
{
    double min = 0;      // seconds per call
    double median = 0;
};

struct KvBenchResult
{
    KvBenchFigures ours;
    KvBenchFigures peer;
    int rounds = 0;
    long callsPerRound = 0;
};

inline double KvBenchSeconds(const std::function<void()>& fn, long calls)
{
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i)
        fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Calls per round so that the slower side's round lasts about roundSeconds.
inline long KvBenchCalibrate(const KvBenchSide& a, const KvBenchSide& b, double roundSeconds)
{
    long calls = 1;
    for (;;) {
        const double t = std::max(KvBenchSeconds(a.run, calls), KvBenchSeconds(b.run, calls));
        if (t >= roundSeconds / 4 || calls >= (1L << 30))
            return std::max(1L, (long)((double)calls * roundSeconds / std::max(t, 1e-9)));
        calls *= 4;
    }
}

inline KvBenchFigures KvBenchSummary(std::vector<double> perCall)
{
    KvBenchFigures f;
    std::sort(perCall.begin(), perCall.end());
    f.min = perCall.front();
    const size_t n = perCall.size();
    f.median = n % 2 ? perCall[n / 2] : (perCall[n / 2 - 1] + perCall[n / 2]) / 2;
    return f;
}

// Runs both sides for the rounds (at least 5); calls 0 calibrates the calls
// per round to roundSeconds. Work done once before (a warm-up call each)
// is not counted.
inline KvBenchResult KvBenchCompare(const KvBenchSide& ours, const KvBenchSide& peer, int rounds = 7,
                                    long calls = 0, double roundSeconds = 0.2)
{
    rounds = std::max(rounds, 5);
    ours.run();
    peer.run();
    if (calls <= 0)
        calls = KvBenchCalibrate(ours, peer, roundSeconds);
    std::vector<double> a, b;
    for (int r = 0; r < rounds; ++r) {
        if (r % 2 == 0) {
            a.push_back(KvBenchSeconds(ours.run, calls) / (double)calls);
            b.push_back(KvBenchSeconds(peer.run, calls) / (double)calls);
        } else {
            b.push_back(KvBenchSeconds(peer.run, calls) / (double)calls);
            a.push_back(KvBenchSeconds(ours.run, calls) / (double)calls);
        }
    }
    KvBenchResult result;
    result.ours = KvBenchSummary(a);
    result.peer = KvBenchSummary(b);
    result.rounds = rounds;
    result.callsPerRound = calls;
    return result;
}

// A time in a readable unit.
inline std::string KvBenchTime(double seconds)
{
    char text[32];
    if (seconds >= 1)
        snprintf(text, sizeof(text), "%.3f s", seconds);
    else if (seconds >= 1e-3)
        snprintf(text, sizeof(text), "%.2f ms", seconds * 1e3);
    else if (seconds >= 1e-6)
        snprintf(text, sizeof(text), "%.2f us", seconds * 1e6);
    else
        snprintf(text, sizeof(text), "%.1f ns", seconds * 1e9);
    return text;
}

// Prints both sides and the ratio of the peer's time over ours (> 1 faster)
// from the minimums and from the medians.
inline void KvBenchPrint(const char* label, const KvBenchSide& ours, const KvBenchSide& peer,
                         const KvBenchResult& r)
{
    printf("%s (%d rounds of %ld calls)\n", label, r.rounds, r.callsPerRound);
    printf("  %-28s min %12s  median %12s\n", ours.name.c_str(), KvBenchTime(r.ours.min).c_str(),
           KvBenchTime(r.ours.median).c_str());
    printf("  %-28s min %12s  median %12s\n", peer.name.c_str(), KvBenchTime(r.peer.min).c_str(),
           KvBenchTime(r.peer.median).c_str());
    printf("  %s time / %s time (> 1 faster): %.2f (min)  %.2f (median)\n", peer.name.c_str(), ours.name.c_str(),
           r.peer.min / r.ours.min, r.peer.median / r.ours.median);
    fflush(stdout);
}

// Compare and print in one step.
inline KvBenchResult KvBenchRun(const char* label, const KvBenchSide& ours, const KvBenchSide& peer,
                                int rounds = 7, long calls = 0, double roundSeconds = 0.2)
{
    KvBenchResult r = KvBenchCompare(ours, peer, rounds, calls, roundSeconds);
    KvBenchPrint(label, ours, peer, r);
    return r;
}
