// Throughput of the date code against the C library on the same instants
// and texts. After the runs it prints the C library's time / ours (> 1
// faster) of each pair; main is at the end of the file.
#include "bench/KvBenchRatio.h"
#include "runtime/KvDate.h"

#include <benchmark/benchmark.h>

#include <ctime>

// Splitting day counts into fields, against the C library's gmtime_r on the
// same instants.
static void BM_DateFieldsSplit(benchmark::State& state)
{
    double v = 39089.25;
    for (auto _ : state)
    {
        KvDateFields fields;
        fields.SetFromDate(v, true, true);
        benchmark::DoNotOptimize(fields);
        v += 1.37;
        if (v > 60000)
            v = 39089.25;
    }
}
BENCHMARK(BM_DateFieldsSplit);

static void BM_GmtimeSplit(benchmark::State& state)
{
    time_t t = 1168171200;
    for (auto _ : state)
    {
        struct tm fields;
        gmtime_r(&t, &fields);
        benchmark::DoNotOptimize(fields);
        t += 118368;
        if (t > 3000000000)
            t = 1168171200;
    }
}
BENCHMARK(BM_GmtimeSplit);

// The current date between re-bases, called for every log line.
static void BM_CurrentDate(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(KvDate::GetCurrentDate());
}
BENCHMARK(BM_CurrentDate);

// --- date texts: parsing and formatting the common forms, against strptime
// and strftime on the same texts.
#include "runtime/CDateTimeHelper.h"
#include "runtime/KvClock.h"

#include <cstring>

static CDateTimeHelper& BenchDateHelper()
{
    static CDateTimeHelper* helper = [] {
        CDateTimeHelper* h = new CDateTimeHelper;
        KvSetDateTimeHelper(h);
        return h;
    }();
    return *helper;
}

static void ParseBench(benchmark::State& state, const wchar_t* text, bool toLocal)
{
    CDateTimeHelper& helper = BenchDateHelper();
    for (auto _ : state)
        benchmark::DoNotOptimize(helper.ParseDate(text, toLocal));
}

static void StrptimeBench(benchmark::State& state, const char* text, const char* format)
{
    for (auto _ : state)
    {
        struct tm fields;
        memset(&fields, 0, sizeof(fields));
        strptime(text, format, &fields);
        benchmark::DoNotOptimize(timegm(&fields));
    }
}

static void BM_ParseHTTPDate(benchmark::State& state)
{
    ParseBench(state, L"Fri, 30 Nov 2007 10:11:12 GMT", true);
}
BENCHMARK(BM_ParseHTTPDate);

static void BM_StrptimeHTTPDate(benchmark::State& state)
{
    StrptimeBench(state, "Fri, 30 Nov 2007 10:11:12 GMT", "%a, %d %b %Y %H:%M:%S GMT");
}
BENCHMARK(BM_StrptimeHTTPDate);

static void BM_ParseISO8601(benchmark::State& state)
{
    ParseBench(state, L"2008-03-05T11:00:00Z", false);
}
BENCHMARK(BM_ParseISO8601);

static void BM_StrptimeISO8601(benchmark::State& state)
{
    StrptimeBench(state, "2008-03-05T11:00:00Z", "%Y-%m-%dT%H:%M:%SZ");
}
BENCHMARK(BM_StrptimeISO8601);

static void BM_ParseWrittenDate(benchmark::State& state)
{
    ParseBench(state, L"November 30, 2007", false);
}
BENCHMARK(BM_ParseWrittenDate);

static void BM_StrptimeWrittenDate(benchmark::State& state)
{
    StrptimeBench(state, "November 30, 2007", "%B %d, %Y");
}
BENCHMARK(BM_StrptimeWrittenDate);

static void BM_ParseShortDate(benchmark::State& state)
{
    ParseBench(state, L"11/30/2007", false);
}
BENCHMARK(BM_ParseShortDate);

static void BM_StrptimeShortDate(benchmark::State& state)
{
    StrptimeBench(state, "11/30/2007", "%m/%d/%Y");
}
BENCHMARK(BM_StrptimeShortDate);

static void BM_FormatHTTPDate(benchmark::State& state)
{
    BenchDateHelper();
    KvDate date(39416.42444444444);
    for (auto _ : state)
        benchmark::DoNotOptimize(date.GetHTTPDateText());
}
BENCHMARK(BM_FormatHTTPDate);

static void BM_StrftimeHTTPDate(benchmark::State& state)
{
    time_t t = 1196417472;
    for (auto _ : state)
    {
        struct tm fields;
        gmtime_r(&t, &fields);
        char buffer[64];
        benchmark::DoNotOptimize(strftime(buffer, sizeof(buffer), "%a, %d %b %Y %H:%M:%S GMT", &fields));
    }
}
BENCHMARK(BM_StrftimeHTTPDate);

static void BM_FormatPattern(benchmark::State& state)
{
    BenchDateHelper();
    KvDate date(39416.42444444444);
    for (auto _ : state)
        benchmark::DoNotOptimize(date.Format(L"yyyy-MM-dd HH:mm:ss"));
}
BENCHMARK(BM_FormatPattern);

static void BM_FormatPercentCodes(benchmark::State& state)
{
    BenchDateHelper();
    KvDate date(39416.42444444444);
    for (auto _ : state)
        benchmark::DoNotOptimize(date.Format(L"%Y-%m-%d %H:%M:%S"));
}
BENCHMARK(BM_FormatPercentCodes);

static void BM_StrftimePattern(benchmark::State& state)
{
    time_t t = 1196417472;
    for (auto _ : state)
    {
        struct tm fields;
        gmtime_r(&t, &fields);
        char buffer[64];
        benchmark::DoNotOptimize(strftime(buffer, sizeof(buffer), "%Y-%m-%d %H:%M:%S", &fields));
    }
}
BENCHMARK(BM_StrftimePattern);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    KvBenchRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.PrintRatio("split into fields:", "gmtime_r / ours", "BM_DateFieldsSplit", "BM_GmtimeSplit");
    reporter.PrintRatio("parse an HTTP date:", "strptime / ours", "BM_ParseHTTPDate", "BM_StrptimeHTTPDate");
    reporter.PrintRatio("parse an ISO 8601 date:", "strptime / ours", "BM_ParseISO8601", "BM_StrptimeISO8601");
    reporter.PrintRatio("parse a written date:", "strptime / ours", "BM_ParseWrittenDate", "BM_StrptimeWrittenDate");
    reporter.PrintRatio("parse a short date:", "strptime / ours", "BM_ParseShortDate", "BM_StrptimeShortDate");
    reporter.PrintRatio("format an HTTP date:", "strftime / ours", "BM_FormatHTTPDate", "BM_StrftimeHTTPDate");
    reporter.PrintRatio("format a pattern:", "strftime / ours", "BM_FormatPattern", "BM_StrftimePattern");
    reporter.PrintRatio("format percent codes:", "strftime / ours", "BM_FormatPercentCodes", "BM_StrftimePattern");
    return 0;
}
