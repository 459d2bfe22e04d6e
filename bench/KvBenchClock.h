/* Timing pieces shared by the benchmarks and their C peers: milliseconds of
 * the monotonic clock, the median of a set of times, a number generator
 * both sides can draw the same sequence from, and (C++ only) the figures a
 * peer prints as "name value" lines. */
#pragma once

#include <stdlib.h>
#include <time.h>

static inline double KvBenchNowMs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static inline int KvBenchCompareDoubles(const void* a, const void* b)
{
    const double x = *(const double*)a;
    const double y = *(const double*)b;
    return x < y ? -1 : (x > y ? 1 : 0);
}

/* Sorts the values; 0 for none. */
static inline double KvBenchMedian(double* values, int count)
{
    if (count <= 0)
        return 0;
    qsort(values, (size_t)count, sizeof(double), KvBenchCompareDoubles);
    return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

/* The next number of a linear congruential sequence (mod 2^32), so that a
 * benchmark and its peer visit the same places in the same order. */
static inline unsigned KvBenchNextPlace(unsigned x)
{
    return x * 1664525u + 1013904223u;
}

#ifdef __cplusplus
#include <cstdio>
#include <map>
#include <string>
#include <vector>

inline double KvBenchMedian(std::vector<double> values)
{
    return KvBenchMedian(values.data(), int(values.size()));
}

// "name value" lines of a peer's output, by name.
inline std::map<std::string, double> KvBenchPeerFigures(const std::string& output)
{
    std::map<std::string, double> figures;
    for (size_t at = 0; at < output.size();)
    {
        size_t end = output.find('\n', at);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(at, end - at);
        char name[64];
        double value = 0;
        if (sscanf(line.c_str(), "%63s %lf", name, &value) == 2)
            figures[name] = value;
        at = end + 1;
    }
    return figures;
}
#endif
