// Lengths of time: clock and span texts, reading "h:m:s" text, comparing
// date ranges, and the millisecond stopwatches.
#pragma once

#include "core/KvString.h"
#include "runtime/KvDate.h"

// Millisecond stopwatch on the wall clock (gettimeofday through the current
// clock): a change of the system time moves it by the same amount. Timers
// are members or static objects; no virtual destructor.
class KvTimerLowPrecision
{
public:
    // Starts the timer.
    KvTimerLowPrecision();

    // start = now; gives the timer.
    virtual KvTimerLowPrecision& Start();
    // now - start in milliseconds with the fraction; with restart the timer
    // starts again from the same reading.
    virtual double GetElapsed(bool restart = false);

    // The start in milliseconds of the timer's clock.
    double GetStartTime() const { return m_start; }

protected:
    double m_start;
};

// The same stopwatch on the monotonic clock, for code that must not see
// changes of the system time.
class KvTimer : public KvTimerLowPrecision
{
public:
    KvTimer();

    KvTimerLowPrecision& Start() override;
    double GetElapsed(bool restart = false) override;
};

// Clock text of a duration: hours from hoursFrom on (-1 never, 0 always),
// else the minutes may exceed 59; seconds with decimals (-1 as many as
// needed) and the locale's decimal mark unless flags say otherwise
// (KvString::SetDouble). '1:02:05', '62:05', '0:05.00', '-1:05'.
KvString FormatDuration(double seconds, int hoursFrom = 1, int decimals = 0, bool twoDigitHours = false,
                        int flags = 0);
KvString FormatDurationSeconds(int64_t seconds, int hoursFrom = 1, bool twoDigitHours = false);

// Span text of a number of seconds. Styles: 1 the approximate unit text
// ('2.3 days'); 2 hours and minutes in words; 3 whole or decimal hours;
// 4 hours, and minutes only from 6 on; any other the clock text below one
// day and for negative spans, else the approximate unit text.
KvString FormatTimeSpan(int64_t seconds, unsigned int style = 0);

// Seconds of "h:m:s", "m:s" or "s" text (decimal fractions with "." or ",");
// 0 for a missing or empty text. ParseClockSeconds rounds half away from zero.
double ParseClockText(const wchar_t* text);
int ParseClockSeconds(const wchar_t* text);

// How range B lies against range A, with a tolerance in seconds:
// 1 B ends before A starts, 2 B starts after A ends, 5 B inside A,
// 3 B overlaps the start of A, 4 B reaches past the end of A (also when it
// encloses A). The overlap in seconds is written when asked for.
int CompareDateRanges(const KvDate& startA, const KvDate& endA, const KvDate& startB, const KvDate& endB,
                      double* overlapSeconds = nullptr, double toleranceSeconds = 0.0);
// start - t < date < end + t.
bool IsDateInRange(const KvDate& start, const KvDate& end, const KvDate& date, double toleranceSeconds = 0.0);
// 1 for B inside A, partial for the kinds 3 and 4, 0 when apart.
int GetRangeOverlap(const KvDate& startA, const KvDate& endA, const KvDate& startB, const KvDate& endB,
                    double* overlapSeconds, double toleranceSeconds, int partial);
