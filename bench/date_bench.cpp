// Throughput of the date code against the C library in the same run, round
// by round: parsing the common forms against strptime with the format given
// (and timegm, so both end in a day count), formatting by pattern, by
// percent codes and as an HTTP date against gmtime_r and strftime, and the
// split of a day count into fields against gmtime_r and the current date
// against gettimeofday as further figures.
// Each line gives peer time / our time (> 1 faster).
#include "bench/KvBenchRounds.h"
#include "runtime/CDateTimeHelper.h"
#include "runtime/KvClock.h"
#include "runtime/KvDate.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/time.h>

namespace {

CDateTimeHelper& BenchDateHelper()
{
    static CDateTimeHelper* helper = [] {
        CDateTimeHelper* h = new CDateTimeHelper;
        KvSetDateTimeHelper(h);
        return h;
    }();
    return *helper;
}

volatile double g_sink;

void CompareParse(const char* label, const wchar_t* text, bool toLocal, const char* narrow, const char* format)
{
    CDateTimeHelper& helper = BenchDateHelper();
    KvBenchRun(label, {"ParseDate", [&] { g_sink = helper.ParseDate(text, toLocal); }},
               {"strptime + timegm", [&] {
                    struct tm fields;
                    memset(&fields, 0, sizeof(fields));
                    strptime(narrow, format, &fields);
                    g_sink = double(timegm(&fields));
                }});
}

void CompareFormat(const char* label, const char* ours, const std::function<void()>& run, const char* format)
{
    time_t t = 1196417472;  // 30 November 2007 10:11:12 UTC
    KvBenchRun(label, {ours, run}, {"gmtime_r + strftime", [&] {
                                        struct tm fields;
                                        gmtime_r(&t, &fields);
                                        char buffer[64];
                                        g_sink = double(strftime(buffer, sizeof(buffer), format, &fields));
                                    }});
}

}  // namespace

int main()
{
    printf("date texts against the C library; speed ratio = peer time / our time (> 1: ours faster)\n\n");
    BenchDateHelper();

    CompareParse("parse ISO 8601 \"2008-03-05T11:00:00Z\"", L"2008-03-05T11:00:00Z", false, "2008-03-05T11:00:00Z",
                 "%Y-%m-%dT%H:%M:%SZ");
    CompareParse("parse short \"11/30/2007\"", L"11/30/2007", false, "11/30/2007", "%m/%d/%Y");
    CompareParse("parse written \"November 30, 2007\"", L"November 30, 2007", false, "November 30, 2007",
                 "%B %d, %Y");
    CompareParse("parse HTTP \"Fri, 30 Nov 2007 10:11:12 GMT\" (made local)", L"Fri, 30 Nov 2007 10:11:12 GMT",
                 true, "Fri, 30 Nov 2007 10:11:12 GMT", "%a, %d %b %Y %H:%M:%S GMT");

    const KvDate date(39416.42444444444);
    CompareFormat("format by pattern \"yyyy-MM-dd HH:mm:ss\"", "KvDate::Format",
                  [&] { KvString text = date.Format(L"yyyy-MM-dd HH:mm:ss"); g_sink = text.GetLength(); },
                  "%Y-%m-%d %H:%M:%S");
    CompareFormat("format by percent codes \"%Y-%m-%d %H:%M:%S\"", "KvDate::Format",
                  [&] { KvString text = date.Format(L"%Y-%m-%d %H:%M:%S"); g_sink = text.GetLength(); },
                  "%Y-%m-%d %H:%M:%S");
    CompareFormat("format HTTP date (from local time)", "KvDate::GetHTTPDateText",
                  [&] { KvString text = date.GetHTTPDateText(); g_sink = text.GetLength(); },
                  "%a, %d %b %Y %H:%M:%S GMT");

    double v = 39089.25;
    time_t t = 1168171200;
    KvBenchRun("further figure: splitting a day count into fields",
               {"KvDateFields::SetFromDate", [&] {
                    KvDateFields fields;
                    fields.SetFromDate(v, true, true);
                    g_sink = fields.GetDay();
                    v = v > 60000 ? 39089.25 : v + 1.37;
                }},
               {"gmtime_r", [&] {
                    struct tm fields;
                    gmtime_r(&t, &fields);
                    g_sink = fields.tm_mday;
                    t = t > 3000000000 ? 1168171200 : t + 118368;
                }});
    KvBenchRun("further figure: the current local date (re-based at most once a second)",
               {"KvDate::GetCurrentDate", [&] { g_sink = KvDate::GetCurrentDate().GetValue(); }},
               {"gettimeofday", [&] {
                    struct timeval tv;
                    gettimeofday(&tv, nullptr);
                    g_sink = double(tv.tv_sec) / 86400.0 + 25569.0;
                }});
    return 0;
}
