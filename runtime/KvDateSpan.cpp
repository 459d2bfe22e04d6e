// Span and clock texts, range comparisons and the stopwatches.
#include "runtime/KvDateSpan.h"

#include "core/KvStringArray.h"
#include "runtime/KvClock.h"
#include "system/KvPath.h"
#include "system/KvSharedTools.h"

#include <cmath>

// --- stopwatches ----------------------------------------------------------------------

KvTimerLowPrecision::KvTimerLowPrecision() : m_start(KvGetClock()->GetWallClockMs())
{
}

KvTimerLowPrecision& KvTimerLowPrecision::Start()
{
    m_start = KvGetClock()->GetWallClockMs();
    return *this;
}

double KvTimerLowPrecision::GetElapsed(bool restart)
{
    const double now = KvGetClock()->GetWallClockMs();
    // The wall clock can be set back between the two readings, so the result can be negative.
    const double elapsed = now - m_start;
    // The reading behind elapsed becomes the new start, so successive laps add up to the whole
    // time with no gap between them.
    if (restart)
        m_start = now;
    return elapsed;
}

KvTimer::KvTimer()
{
    // The base constructor has already stored a wall clock reading; it is replaced because
    // GetElapsed subtracts the start from a monotonic one.
    m_start = KvGetClock()->GetMonotonicMs();
}

KvTimerLowPrecision& KvTimer::Start()
{
    m_start = KvGetClock()->GetMonotonicMs();
    return *this;
}

double KvTimer::GetElapsed(bool restart)
{
    const double now = KvGetClock()->GetMonotonicMs();
    const double elapsed = now - m_start;
    if (restart)
        m_start = now;
    return elapsed;
}

// --- clock and span texts --------------------------------------------------------------------

KvString FormatDuration(double seconds, int hoursFrom, int decimals, bool twoDigitHours, int flags)
{
    // NaN and infinity are shown as zero, since converting them to an integer is undefined.
    if (!std::isfinite(seconds))
        seconds = 0.0;
    // Beyond this the whole seconds no longer fit in 64 bits.
    const double limit = 9.0e18;
    if (seconds > limit)
        seconds = limit;
    else if (seconds < -limit)
        seconds = -limit;

    const int64_t whole = static_cast<int64_t>(std::trunc(seconds));
    const bool negative = whole < 0;
    // The integer s yields hours and minutes while rest keeps the fraction for the seconds, so
    // both are reduced in step. The limit above also keeps this negation in range.
    int64_t s = negative ? -whole : whole;
    double rest = std::fabs(seconds);

    KvString hoursText;
    bool hasHours = false;
    // With hoursFrom 1, 3725 seconds give h = 1 and leave 125, so m = 2, rest = 5 and the text is
    // 1:02:05. With hoursFrom 2 the hour stays in the minutes: 62:05.
    if (hoursFrom >= 0 && s / 3600 >= hoursFrom)
    {
        const int64_t h = s / 3600;
        hoursText.Format(twoDigitHours ? L"%02lld:" : L"%lld:", KvFormatArg(static_cast<long long>(h)));
        s -= h * 3600;
        rest -= static_cast<double>(h) * 3600.0;
        hasHours = true;
    }
    const int64_t m = s / 60;
    rest -= static_cast<double>(m) * 60.0;
    // For very large spans the products are rounded as doubles and can exceed rest, which would
    // put a second minus sign inside the text.
    if (rest < 0)
        rest = 0;

    KvString secondsText;
    secondsText.SetDouble(rest, decimals, decimals != -1, 2, flags);

    KvString text;
    const long long minutes = static_cast<long long>(m);
    // All parts are magnitudes, so the sign is written once in front. Minutes are padded only
    // behind hours, and hoursText brings its own colon.
    if (!hasHours)
        text.Format(negative ? L"-%lld:%s" : L"%lld:%s", KvFormatArg(minutes), KvFormatArg(secondsText));
    else
        text.Format(negative ? L"-%s%02lld:%s" : L"%s%02lld:%s", KvFormatArg(hoursText), KvFormatArg(minutes),
                    KvFormatArg(secondsText));
    return text;
}

KvString FormatDurationSeconds(int64_t seconds, int hoursFrom, bool twoDigitHours)
{
    return FormatDuration(static_cast<double>(seconds), hoursFrom, 0, twoDigitHours, 0);
}

namespace
{

// The whole pattern goes through Translate, so a translation has to keep a placeholder that fits
// arg.
KvString FormatTranslated(const wchar_t* format, const KvFormatArg& arg)
{
    KvString translated = Translate(format);
    KvString text;
    text.Format(translated, arg);
    return text;
}

// Saturates, as a plain cast of a huge span would wrap to an unrelated count.
int ClampToInt(int64_t value)
{
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(value);
}

}  // namespace

KvString FormatTimeSpan(int64_t seconds, unsigned int style)
{
    if (style != 2 && style != 3 && style != 4)
    {
        // 86399 is the last value written as clock text here; 86400 goes on and becomes 24.0
        // hours.
        if (style != 1 && (seconds < 0 || seconds <= 86399))
            return FormatDurationSeconds(seconds, 1, false);
        const double s = static_cast<double>(seconds);
        if (seconds < 0 || seconds <= 59)
            return FormatTranslated(L"%d seconds", KvFormatArg(static_cast<long long>(seconds)));
        // Minutes and hours each run on until two of the next unit are full: 5400 seconds read as
        // 90 minutes, 7200 as 2.0 hours. Days run up to a year of 365 days.
        if (seconds <= 7199)
            return FormatTranslated(L"%.0f minutes", KvFormatArg(s / 60.0));
        if (seconds <= 172799)
            return FormatTranslated(L"%.1f hours", KvFormatArg(s / 3600.0));
        if (seconds <= 31535999)
            return FormatTranslated(L"%.1f days", KvFormatArg(s / 86400.0));
        return FormatTranslated(L"%.2f years", KvFormatArg(s / 31536000.0));
    }

    // Minutes rounded half away from zero (no overflow near the 64-bit ends).
    const int64_t m = seconds >= 0 ? seconds / 60 + (seconds % 60 >= 30 ? 1 : 0)
                                   : seconds / 60 - (-(seconds % 60) >= 30 ? 1 : 0);
    // Negative spans of whatever size end here too, so the code below sees only positive minutes.
    // 29 seconds stay seconds, 30 already count as one minute.
    if (m <= 0)
        return FormatCount(ClampToInt(seconds), L"second", L"s");
    if (m <= 59)
        return FormatCount(static_cast<int>(m), L"minute", L"s");
    // Splitting the rounded minutes keeps r below 60: 7170 seconds round to 120 minutes, hence 2
    // hours and r = 0.
    const int64_t h = m / 60;
    const int r = static_cast<int>(m % 60);
    if (style == 3)
    {
        // Up to 3 leftover minutes are dropped, which one decimal would show as .0 or .1; 4
        // minutes past one hour give 1.1 hours.
        if (r / 60.0 <= 0.05)
            return FormatCount(ClampToInt(h), L"hour", L"s");
        return FormatTranslated(L"%.1f hours", KvFormatArg(static_cast<double>(h) + r / 60.0));
    }
    KvString text = FormatCount(ClampToInt(h), L"hour", L"s");
    // 3900 seconds are 1 hour and r = 5: style 2 adds the 5 minutes, style 4 leaves them out.
    if (style == 4 ? r >= 6 : r > 0)
    {
        text += L" ";
        text += FormatCount(r, L"minute", L"s");
    }
    return text;
}

double ParseClockText(const wchar_t* text)
{
    if (!text || !*text)
        return 0.0;
    KvStringArray pieces;
    pieces.Split(text, L":");
    const int count = pieces.GetCount();
    double total = 0.0;
    int k = 0;
    // The number of pieces decides what the first one means, and k moves past each piece used.
    // 1:02:05 gives 3600 + 120 + 5 = 3725; pieces after the third are ignored.
    if (count > 2)
    {
        total = KvString::ParseDouble(pieces[0], nullptr, true) * 3600.0;
        k = 1;
    }
    if (count >= 2)
    {
        total += KvString::ParseDouble(pieces[k], nullptr, true) * 60.0;
        k += 1;
    }
    if (k < count)
        total += KvString::ParseDouble(pieces[k], nullptr, true);
    return total;
}

int ParseClockSeconds(const wchar_t* text)
{
    const double seconds = ParseClockText(text);
    // Only NaN differs from itself; it would slip through both range tests below into an undefined
    // cast.
    if (!(seconds == seconds))
        return 0;
    // The cast truncates toward zero, so half is added away from zero first: -2.5 becomes -3.0 and
    // then -3.
    const double rounded = seconds < 0 ? seconds - 0.5 : seconds + 0.5;
    if (rounded >= 2147483647.0)
        return INT32_MAX;
    if (rounded <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int>(rounded);
}

// --- ranges ----------------------------------------------------------------------------------

int CompareDateRanges(const KvDate& startA, const KvDate& endA, const KvDate& startB, const KvDate& endB,
                      double* overlapSeconds, double toleranceSeconds)
{
    // Dates are compared as day counts, so the tolerance is turned into days.
    const double t = toleranceSeconds / 86400.0;
    const double sa = startA, ea = endA, sb = startB, eb = endB;
    int kind;
    double overlap;
    // The order of the tests matters, as later branches rely on the ranges not being apart. Ranges
    // that merely touch count as apart at zero tolerance. For A = 10 to 20 and B = 5 to 12 the
    // result is kind 3 with 2 days, written as 172800 seconds.
    if (eb <= sa - t)
    {
        kind = 1;
        overlap = 0.0;
    }
    else if (sb >= ea + t)
    {
        kind = 2;
        overlap = 0.0;
    }
    else if (eb < ea + t && sb > sa - t)
    {
        kind = 5;
        overlap = eb - sb;
    }
    else if (eb < ea + t)
    {
        kind = 3;
        overlap = eb - sa;
    }
    else
    {
        kind = 4;
        overlap = ea - sb;
    }
    if (overlapSeconds)
        *overlapSeconds = overlap * 86400.0;
    return kind;
}

bool IsDateInRange(const KvDate& start, const KvDate& end, const KvDate& date, double toleranceSeconds)
{
    // The date is passed as a range of zero length, which is kind 5 exactly when it lies strictly
    // between the widened ends.
    return CompareDateRanges(start, end, date, date, nullptr, toleranceSeconds) == 5;
}

int GetRangeOverlap(const KvDate& startA, const KvDate& endA, const KvDate& startB, const KvDate& endB,
                    double* overlapSeconds, double toleranceSeconds, int partial)
{
    // overlapSeconds is filled by the call whatever is returned here, also for ranges that are
    // apart.
    switch (CompareDateRanges(startA, endA, startB, endB, overlapSeconds, toleranceSeconds))
    {
    case 5:
        return 1;
    case 3:
    case 4:
        return partial;
    default:
        return 0;
    }
}
