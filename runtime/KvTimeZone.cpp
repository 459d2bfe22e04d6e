// Local time and UTC, the operating system's time forms and the current time.
#include "runtime/KvTimeZone.h"

#include "runtime/KvClock.h"
#include "runtime/KvDateSpan.h"

#include <cmath>
#include <cstdint>
#include <mutex>

double GetJanuaryUTCOffset()
{
    return KvGetClock()->GetUTCOffsetInJanuary();
}

void SubtractUTCOffset(KvDate& value, bool extraHour)
{
    // An empty value stays empty rather than turning into a date near 1899.
    if (value.IsEmpty())
        return;
    // Dates count in days, so an offset of one hour east is 1/24, and going from local time to UTC
    // subtracts it.
    double v = value.GetValue() - GetJanuaryUTCOffset();
    if (extraHour)
        v -= KvDateOneHour;
    value = KvDate(v);
}

namespace
{

// Whether the process's zone keeps daylight saving at the local value, read
// as local standard time (offset: the January offset, read once by the caller).
bool IsLocalDaylightSaving(const KvDate& value, double offset)
{
    // GetTimeT without conversion counts the local reading as if it were UTC; taking off the
    // offset gives the true UTC second. At an offset of 1/24, local 12:00 becomes 11:00 UTC.
    // Rounding keeps 1/24 * 86400 from being cut to 3599.
    const int64_t seconds = value.GetTimeT(0, false) - static_cast<int64_t>(std::llround(offset * 86400.0));
    struct tm local;
    if (!KvGetClock()->GetLocalTime(seconds, &local))
        return false;
    // A negative tm_isdst means the zone information is unknown and counts as no daylight saving.
    return local.tm_isdst > 0;
}

}  // namespace

void KvDate::UTCToLocal()
{
    if (m_date == 0.0)
        return;
    const double offset = GetJanuaryUTCOffset();
    // The January offset goes on first, since the daylight-saving test expects local standard
    // time.
    m_date += offset;
    if (IsLocalDaylightSaving(*this, offset))
        m_date += KvDateOneHour;
}

void KvDate::LocalToUTC()
{
    if (m_date == 0.0)
        return;
    const double offset = GetJanuaryUTCOffset();
    // Must be asked before the offset comes off, while m_date still holds the local reading.
    const bool dst = IsLocalDaylightSaving(*this, offset);
    m_date -= offset;
    if (dst)
        m_date -= KvDateOneHour;
}

bool KvDate::IsDaylightSaving(int rule) const
{
    if (rule == KvDaylightSavingUnitedStates || rule == KvDaylightSavingEuropeanUnion)
    {
        KvDateFields fields;
        fields.SetFromDate(m_date, false, true);
        const int year = fields.GetYear();
        double start, end;
        if (rule == KvDaylightSavingUnitedStates)
        {
            // Weekday 1 is Sunday, so 3, 1, 2 selects the second Sunday of March.
            start = NthWeekdayOfMonth(year, 3, 1, 2) + KvDateTwoHours;
            end = NthWeekdayOfMonth(year, 11, 1, 1) + KvDateOneHour;
        }
        else
        {
            start = LastWeekdayOfMonth(year, 3, 1) + KvDateTwoHours;
            end = LastWeekdayOfMonth(year, 10, 1) + KvDateOneHour;
        }
        if (start <= end)
            return start <= m_date && m_date <= end;
        return m_date >= start || m_date <= end;
    }
    if (rule == KvDaylightSavingLocal)
        return IsLocalDaylightSaving(*this, GetJanuaryUTCOffset());
    return false;
}

bool KvDate::SetFromTimeT(int64_t seconds, int64_t base, bool toLocal, bool zeroIsEmpty)
{
    // Tests the raw seconds before base is applied; a difference of zero between seconds and base
    // is still a real date.
    if (zeroIsEmpty && seconds == 0)
    {
        m_date = 0.0;
        return true;
    }
    // Each operand becomes a double before the subtraction, which therefore cannot overflow
    // int64_t. For example, 86400 seconds with base 0 give the day after the epoch.
    m_date = (static_cast<double>(seconds) - static_cast<double>(base)) / 86400.0 + KvDateUnixEpoch;
    if (toLocal)
        UTCToLocal();
    return true;
}

void KvDate::SetToNow()
{
    SetFromTimeT(KvGetClock()->GetTimeT(), 0, true, true);
}

namespace
{

// Base and timer start of a cache belong together: both are read and
// replaced under one lock. The zone work of a re-base runs outside it.
struct CurrentTimeCache
{
    std::mutex lock;
    double startMs = 0.0;
    // 0.0 means the cache has not been filled yet.
    double base = 0.0;
};

CurrentTimeCache& GetDateCache()
{
    static CurrentTimeCache* cache = new CurrentTimeCache;  // lives until the process ends
    return *cache;
}

CurrentTimeCache& GetSecondsCache()
{
    static CurrentTimeCache* cache = new CurrentTimeCache;
    return *cache;
}

}  // namespace

// Extrapolates from a cached base for up to one second, then reads the clock and zone again. With
// startMs 5000 and a reading of 5400, the answer is base plus 400 / 86400000 of a day.
KvDate KvDate::GetCurrentDate()
{
    IKvClock* clock = KvGetClock();
    CurrentTimeCache& cache = GetDateCache();
    const double now = clock->GetWallClockMs();
    {
        std::lock_guard<std::mutex> hold(cache.lock);
        // The reading was taken before the lock, so another thread may have re-based meanwhile and
        // elapsed can be slightly negative; the sum still fits this reading.
        const double elapsed = now - cache.startMs;
        if (cache.base != 0.0 && elapsed <= 1000.0)
            return KvDate(cache.base + elapsed / 86400000.0);
    }
    KvDate base;
    base.SetToNow();
    const double start = clock->GetWallClockMs();
    // Two threads may both get here after expiry; the later one overwrites base and start as a
    // pair.
    std::lock_guard<std::mutex> hold(cache.lock);
    cache.base = base.m_date;
    cache.startMs = start;
    return base;
}

int64_t GetCurrentTimeT()
{
    IKvClock* clock = KvGetClock();
    CurrentTimeCache& cache = GetSecondsCache();
    const double now = clock->GetWallClockMs();
    {
        std::lock_guard<std::mutex> hold(cache.lock);
        const double elapsed = now - cache.startMs;
        // Elapsed time is rounded, not cut: 499 ms after the base gives the same second, 500 ms
        // the next.
        if (cache.base != 0.0 && elapsed <= 1000.0)
            return static_cast<int64_t>(cache.base) + std::llround(elapsed / 1000.0);
    }
    // The system's seconds as they are: a round trip through local time would
    // be an hour off in the hour before a daylight-saving change.
    const int64_t base = clock->GetTimeT();
    const double start = clock->GetWallClockMs();
    std::lock_guard<std::mutex> hold(cache.lock);
    cache.base = static_cast<double>(base);
    cache.startMs = start;
    return base;
}

int64_t KvDate::GetTimeT(int64_t addend, bool toUTC) const
{
    if (m_date == 0.0)
        return 0;
    KvDate v(m_date);
    if (toUTC)
        v.LocalToUTC();
    const double total = static_cast<double>(addend) + (v.m_date - KvDateUnixEpoch) * 86400.0;
    // Written as a negation so that NaN also gives 0, along with dates at or before the epoch.
    if (!(total > 0.0))
        return 0;
    // Converting a double beyond the int64_t range is undefined, so huge values stop at the
    // maximum.
    if (total >= 9.2e18)
        return INT64_MAX;
    // Day fractions are seldom exact in binary; adding a half turns 3599.9999 into 3600 rather
    // than 3599.
    return static_cast<int64_t>(total + 0.5);
}

bool KvDate::GetTimeval(struct timeval* out) const
{
    if (!out)
        return false;
    out->tv_sec = static_cast<time_t>(GetTimeT(0, true));
    out->tv_usec = 0;
    return true;
}

bool KvDate::GetFileTime(uint64_t* out) const
{
    if (m_date == 0.0)
    {
        if (out)
            *out = 0;
        return false;
    }
    const uint64_t seconds = static_cast<uint64_t>(GetTimeT(0, true)) + KvDateFileTimeEpochSeconds;
    // The largest number of seconds that still fits in 100-nanosecond units; later dates give the
    // maximum rather than wrapping round.
    const uint64_t limit = UINT64_MAX / 10000000ULL;
    if (out)
        *out = seconds > limit ? UINT64_MAX : seconds * 10000000ULL;
    return true;
}

bool KvDate::IsInFuture() const
{
    return m_date > GetCurrentDate().m_date;
}

bool KvDate::IsInPast() const
{
    // An empty date is 0.0 and so counts as past.
    return GetCurrentDate().m_date > m_date;
}

void KvDate::RaiseToNow()
{
    // Read once, so the value compared is the value stored. An empty date becomes the present.
    const double now = GetCurrentDate().m_date;
    if (now > m_date)
        m_date = now;
}

double KvDate::GetAge(double defaultDays) const
{
    if (m_date == 0.0)
        return defaultDays;
    return GetCurrentDate().m_date - m_date;
}

double KvDate::GetDaysUntil(double defaultDays) const
{
    if (m_date == 0.0)
        return defaultDays;
    return m_date - GetCurrentDate().m_date;
}
