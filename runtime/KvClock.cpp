// The system clock and the switch between it and an installed one.
#include "runtime/KvClock.h"

#include "runtime/CDateTimeHelper.h"
#include "system/KvSharedTools.h"

#include <atomic>
#include <clocale>
#include <sys/time.h>

namespace
{

CKvSystemClock s_systemClock;
std::atomic<IKvClock*> s_clock{nullptr};
std::atomic<CDateTimeHelper*> s_helper{nullptr};

wchar_t ClockDecimalMark()
{
    return KvGetClock()->GetDecimalMark();
}

}  // namespace

uint32_t GetTickCount()
{
    const double ms = KvGetClock()->GetWallClockMs();
    // Wrap modulo 2^32 the way a 32-bit millisecond counter does.
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(ms)));
}

int64_t CKvSystemClock::GetTimeT()
{
    return static_cast<int64_t>(time(nullptr));
}

double CKvSystemClock::GetWallClockMs()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec) * 1000.0 + static_cast<double>(tv.tv_usec) / 1000.0;
}

double CKvSystemClock::GetMonotonicMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1000000.0;
}

bool CKvSystemClock::GetLocalTime(int64_t seconds, struct tm* out)
{
    time_t t = static_cast<time_t>(seconds);
    return out && localtime_r(&t, out) != nullptr;
}

bool CKvSystemClock::GetUTCTime(int64_t seconds, struct tm* out)
{
    time_t t = static_cast<time_t>(seconds);
    return out && gmtime_r(&t, out) != nullptr;
}

int64_t CKvSystemClock::MakeLocalTime(struct tm* local)
{
    if (!local)
        return -1;
    return static_cast<int64_t>(mktime(local));
}

size_t CKvSystemClock::FormatLocalText(char* buffer, size_t size, const char* format,
                                       const struct tm* fields)
{
    if (!buffer || size == 0 || !format || !fields)
        return 0;
    size_t n = strftime(buffer, size, format, fields);
    if (n == 0)
        buffer[0] = 0;
    return n;
}

wchar_t CKvSystemClock::GetDecimalMark()
{
    const struct lconv* lc = localeconv();
    if (lc && lc->decimal_point && lc->decimal_point[0] == ',')
        return L',';
    return L'.';
}

double CKvSystemClock::GetUTCOffsetInJanuary()
{
    CDateTimeHelper* helper = KvGetDateTimeHelper();
    return helper ? helper->GetUTCOffsetInJanuary() : 0.0;
}

IKvClock* KvGetClock()
{
    IKvClock* clock = s_clock.load(std::memory_order_acquire);
    return clock ? clock : &s_systemClock;
}

IKvClock* KvSetClock(IKvClock* clock)
{
    if (clock == &s_systemClock)
        clock = nullptr;
    IKvClock* previous = s_clock.exchange(clock, std::memory_order_acq_rel);
    g_pfnKvDecimalMark = clock ? &ClockDecimalMark : nullptr;
    return previous;
}

CDateTimeHelper* KvGetDateTimeHelper()
{
    CDateTimeHelper* helper = s_helper.load(std::memory_order_acquire);
    return helper ? helper : GetDateTimeHelper(true);
}

void KvSetDateTimeHelper(CDateTimeHelper* helper)
{
    s_helper.store(helper, std::memory_order_release);
}
