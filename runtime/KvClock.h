// The outside facts that dates depend on: the clocks, the local zone and the
// locale. Everything in the dates code reads them through the current clock,
// so tests can give fixed answers instead of the machine's.
#pragma once

#include "core/KvTypes.h"

#include <cstddef>
#include <cstdint>
#include <ctime>

class CDateTimeHelper;

class IKvClock
{
public:
    // Seconds since 1970-01-01 UTC (time).
    virtual int64_t GetTimeT() = 0;
    // Milliseconds of the wall clock with the fraction (gettimeofday).
    virtual double GetWallClockMs() = 0;
    // Milliseconds of the monotonic clock (clock_gettime, CLOCK_MONOTONIC).
    virtual double GetMonotonicMs() = 0;
    // Broken-down local time of an instant (localtime_r); false when it
    // cannot be converted.
    virtual bool GetLocalTime(int64_t seconds, struct tm* out) = 0;
    // Broken-down UTC of an instant (gmtime_r).
    virtual bool GetUTCTime(int64_t seconds, struct tm* out) = 0;
    // Seconds of a broken-down local time (mktime, which may normalise the
    // record); -1 when it cannot be converted.
    virtual int64_t MakeLocalTime(struct tm* local) = 0;
    // strftime in the current locale; the bytes written without the zero.
    virtual size_t FormatLocalText(char* buffer, size_t size, const char* format,
                                   const struct tm* fields) = 0;
    // The locale's decimal mark, "." or ",".
    virtual wchar_t GetDecimalMark() = 0;
    // The standard offset of local time from UTC in days, positive east:
    // the date-time helper's January offset, 0 without the helper.
    virtual double GetUTCOffsetInJanuary() = 0;

protected:
    ~IKvClock() = default;
};

// The machine's own answers through the C library (the process's TZ and
// locale). Tests derive from it and replace what they need.
class CKvSystemClock : public IKvClock
{
public:
    int64_t GetTimeT() override;
    double GetWallClockMs() override;
    double GetMonotonicMs() override;
    bool GetLocalTime(int64_t seconds, struct tm* out) override;
    bool GetUTCTime(int64_t seconds, struct tm* out) override;
    int64_t MakeLocalTime(struct tm* local) override;
    size_t FormatLocalText(char* buffer, size_t size, const char* format,
                           const struct tm* fields) override;
    wchar_t GetDecimalMark() override;
    double GetUTCOffsetInJanuary() override;
};

// The current clock: the one set, else the system clock.
IKvClock* KvGetClock();
// Installs a clock (null: the system clock again) and gives the previous one
// (null when it was the system clock). The caller keeps ownership and must
// keep the clock alive while it is installed. While a clock is installed,
// number texts take their decimal mark from it too.
IKvClock* KvSetClock(IKvClock* clock);

// Milliseconds of the current clock's wall clock as an unsigned 32-bit value
// that wraps about every 49.7 days; take differences unsigned.
uint32_t GetTickCount();

// The date-time helper the dates code uses: the one set here, else the tool
// library's (null while it is not loaded). Tests set their own.
CDateTimeHelper* KvGetDateTimeHelper();
void KvSetDateTimeHelper(CDateTimeHelper* helper);

// Installs a clock for the lifetime of the object and puts back the previous one.
class KvScopedClock
{
public:
    explicit KvScopedClock(IKvClock* clock) : m_previous(KvSetClock(clock)) {}
    ~KvScopedClock() { KvSetClock(m_previous); }

private:
    KvScopedClock(const KvScopedClock&) = delete;
    KvScopedClock& operator=(const KvScopedClock&) = delete;

    IKvClock* m_previous;
};
