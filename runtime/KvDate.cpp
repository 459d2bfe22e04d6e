// Date values and the calendar: splitting a day count into fields and back,
// the single-field setters and the free calendar functions.
#include "runtime/KvDate.h"

#include "core/KvStringGlobals.h"
#include "runtime/CDateTimeHelper.h"
#include "runtime/KvClock.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <cwctype>

namespace
{

// Both tables hold a common year. Code that reads them adds the leap day itself: for a date from
// March on, or for the length of February.
const int s_daysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
const int s_daysOfMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The whole-day part, truncated toward zero.
double WholeDays(double value)
{
    return std::trunc(value);
}

// The signed fraction: negative for values before 1899-12-30.
double DayFraction(double value)
{
    // The fraction's size is the time of day on either side of day 0: -1.25 is day -1 (1899-12-29)
    // at 06:00, with the fraction -0.25.
    return value - std::trunc(value);
}

// The two markers lie 0.1 s apart and the tolerance is 0.01 s, so a stored marker still matches
// after floating-point rounding and is not taken for the other one.
bool IsNearMarker(double f, double marker)
{
    return std::fabs(f - marker) <= KvDateTolerance;
}

// Rounds half away from zero.
int64_t RoundAway(double value)
{
    // The cast drops the decimals toward zero, so the half must carry the value's sign: 2.5 gives
    // 3 and -2.5 gives -3.
    return static_cast<int64_t>(value < 0 ? value - 0.5 : value + 0.5);
}

// Values this far out are no day count (and would not fit the integer
// arithmetic below).
const double s_maxSplitMagnitude = 1.0e13;

// Day counts of the proleptic Gregorian calendar in closed form, counted
// from 1970-01-01 (the era arithmetic of H. Hinnant's chrono algorithms):
// the same dates the year, decade and month steps of the calendar give,
// without walking them.
const int64_t s_daysFrom0000To1970 = 719468;  // from 0000-03-01, the start of an era
const int64_t s_daysOfEra = 146097;           // 400 Gregorian years

// Takes a month in 1..12 and counts years from March, which puts the leap day last. For 1900-01-01
// the year becomes 1899, so era 4, year of era 299 and day of year 306. That gives 584388 + 109513
// - 719468 = -25567, the value of s_day1900.
int64_t DaysFromCivil(int64_t year, int month, int day)
{
    year -= month <= 2;
    // Integer division truncates toward zero, so negative years are shifted first to get the
    // floor. Year -1 falls in era -1 as its year 399, and yearOfEra stays in 0..399.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // (153 * m + 2) / 5 gives the days before month m counted from March: 0, 31, 61, 92 and so on.
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * s_daysOfEra + dayOfEra - s_daysFrom0000To1970;
}

// The inverse of DaysFromCivil, with the same floor division for days before the first era.
void CivilFromDays(int64_t days, int64_t* year, int* month, int* day)
{
    days += s_daysFrom0000To1970;
    const int64_t era = (days >= 0 ? days : days - (s_daysOfEra - 1)) / s_daysOfEra;
    const int64_t dayOfEra = days - era * s_daysOfEra;
    // Takes out the leap days passed so far, so that dividing by 365 gives the year. The last term
    // matters on the final day of an era: 146096 - 100 + 4 - 1 = 145999, which is still year 399
    // and not 400.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shifted = (5 * dayOfYear + 2) / 153;  // 0 = March
    *day = int(dayOfYear - (153 * shifted + 2) / 5 + 1);
    *month = int(shifted < 10 ? shifted + 3 : shifted - 9);
    *year = yearOfEra + era * 400 + (*month <= 2);
}

// 1900-01-01 from 1970-01-01.
const int64_t s_day1900 = -25567;

}  // namespace

// --- KvDateFields ------------------------------------------------------------------

void KvDateFields::Clear()
{
    // A cleared record still reads as year 1900 and month 1 through the getters, because they add
    // their offsets to 0. Callers that need the date must test IsValid first.
    m_valid = false;
    memset(&m_tm, 0, sizeof(m_tm));
}

void KvDateFields::SetFromDate(double value, bool wantTime, bool wantDate)
{
    Clear();
    // 0 stands for the empty value, so 1899-12-30 00:00 itself cannot be split. Infinities and NaN
    // must go before the integer casts below.
    if (value == 0.0 || !std::isfinite(value) || std::fabs(value) >= s_maxSplitMagnitude)
        return;
    m_valid = true;

    if (wantTime)
    {
        // The size alone gives the clock time, also before day 0. A fraction of 0.25 becomes
        // 21600000 ms, which is 6:00:00.
        double f = std::fabs(DayFraction(value));
        // At most a day of milliseconds: 32 bits hold it, and their
        // divisions are the cheaper ones.
        const uint32_t ms = static_cast<uint32_t>(((static_cast<int64_t>(86400.0 * f * 1000.0 + 0.5) + 500) / 1000) * 1000);
        m_tm.tm_hour = static_cast<int>(ms / 3600000);
        m_tm.tm_min = static_cast<int>((ms % 3600000) / 60000);
        m_tm.tm_sec = static_cast<int>((ms % 60000) / 1000);
    }

    if (wantDate)
    {
        const int64_t n = static_cast<int64_t>(WholeDays(value)) - 1;  // 1900-01-01 = 1
        // Years are counted from 1900 in 16 bits' worth of 400-year blocks.
        const int64_t q = n / 146097;
        // Lets q run from -86 to 77, which also keeps the year well inside an int.
        if (q != 0 && (400 * q + 34668 < 0 || 400 * q + 34668 > 65535))
        {
            // The time fields may be filled by now. Clearing again makes a rejected value invalid
            // as a whole.
            Clear();
            return;
        }
        int64_t year;
        int m, day;
        CivilFromDays(n - 1 + s_day1900, &year, &m, &day);
        m_tm.tm_year = static_cast<int>(year - 1900);
        m_tm.tm_mon = m - 1;
        m_tm.tm_mday = day;
        // From year 0 on the weekday rule is the calendar's: day 1 was a Sunday.
        m_tm.tm_wday = year >= 0 ? static_cast<int>(((n % 7) + 7) % 7) : DayOfWeek(static_cast<int>(year), m, day) - 1;
        m_tm.tm_yday = DayOfYear(static_cast<int>(year), m, day);
    }
}

// Checks nothing and leaves the weekday and the day of year at 0. Out-of-range fields still count
// as valid here and are turned down in GetDate.
void KvDateFields::Set(int year, int month, int day, int hour, int minute, int second)
{
    Clear();
    m_valid = true;
    m_tm.tm_year = year - 1900;
    m_tm.tm_mon = month - 1;
    m_tm.tm_mday = day;
    m_tm.tm_hour = hour;
    m_tm.tm_min = minute;
    m_tm.tm_sec = second;
}

KvDate KvDateFields::GetDate() const
{
    const int a = m_tm.tm_year;
    // Admits years -9999 to 9999. The month test also guards the table index below.
    if (a < -11899 || a >= 8100 || m_tm.tm_mon < 0 || m_tm.tm_mon > 11 || m_tm.tm_mday < 1 ||
        m_tm.tm_mday > 31 || m_tm.tm_hour > 23 || m_tm.tm_min >= 60 || m_tm.tm_sec >= 60)
        return KvDate();
    const int year = 1900 + a;
    // Days from 1900-01-01 to the first of the month.
    int64_t days = DaysFromCivil(year, 1, 1) - s_day1900 + s_daysBeforeMonth[m_tm.tm_mon];
    // The month table is that of a common year, so dates from March on in a leap year need one day
    // more.
    if (m_tm.tm_mon >= 2 && IsLeapYear(year))
        ++days;
    // The 2 is the day count of 1900-01-01. For 1970-01-01 the sum is 0 + 25567 + 2 = 25569, equal
    // to KvDateUnixEpoch.
    const double g = static_cast<double>(m_tm.tm_mday - 1 + days + 2);
    const double t = m_tm.tm_hour / 24.0 + m_tm.tm_min / 1440.0 + m_tm.tm_sec / 86400.0;
    // Before day 0 the time moves the value away from zero, as SetFromDate expects: day -1 at
    // 06:00 is -1.25, not -0.75.
    return KvDate(g >= 0 ? g + t : g - t);
}

// --- KvDate: construction and parts --------------------------------------------------

void KvDate::SetSpan(int days, int hours, int minutes, int seconds)
{
    m_date = days + hours / 24.0 + minutes / 1440.0 + seconds / 86400.0;
}

bool KvDate::Set(int year, int month, int day, int hour, int minute, int second)
{
    KvDateFields fields;
    fields.Set(ExpandTwoDigitYear(year), month, day, hour, minute, second);
    m_date = fields.GetDate();
    return true;
}

// Drops the markers along with the time, so a marked 1 January becomes a bare year.
KvDate KvDate::GetDatePart() const
{
    return KvDate(WholeDays(m_date));
}

void KvDate::TruncateToDate()
{
    m_date = WholeDays(m_date);
}

void KvDate::SetTimeOfDay(int hours, int minutes, int seconds)
{
    // Replaces the old fraction, markers included. With 0, 0, 0 no marker is left and HasTime is
    // false afterwards; SetTimeFraction with KvDateMidnightMarker records a known midnight.
    m_date = WholeDays(m_date) + (hours * 3600.0 + minutes * 60.0 + seconds) / 86400.0;
}

void KvDate::SetTimeFraction(double fraction)
{
    m_date = WholeDays(m_date) + fraction;
}

void KvDate::RoundToMinute()
{
    const double a = m_date * 1440.0;
    const double b = std::trunc(a);
    m_date = (a >= b + 0.5) ? (b + 1) / 1440.0 : b / 1440.0;
}

// Keeps the sign of the fraction: -1.25 gives -21600. In the last half second of a day the result
// reaches 86400.
int KvDate::GetSecondOfDay() const
{
    return static_cast<int>(RoundAway(DayFraction(m_date) * 86400.0));
}

double KvDate::GetDayNumberSince1900() const
{
    return m_date == 0.0 ? 0.0 : m_date - 1.0;
}

double KvDate::GetDayNumberSince1970() const
{
    return m_date == 0.0 ? 0.0 : m_date - 25568.0;
}

int KvDate::GetMonth(bool force) const
{
    KvDateFields fields;
    fields.SetFromDate(m_date, false, true);
    // Must come before the HasDay test, which answers true for a value that cannot be split.
    if (!fields.IsValid())
        return 0;
    if (!force && !HasDay())
        return 0;
    return fields.GetMonth();
}

int KvDate::GetDayOfYear() const
{
    KvDateFields fields;
    fields.SetFromDate(m_date, false, true);
    return fields.IsValid() ? fields.GetDayOfYear() : -1;
}

// Wednesday at 12:00 gives 3.5.
double KvDate::GetWeekdayAndTime() const
{
    KvDateFields fields;
    fields.SetFromDate(m_date, false, true);
    const int weekday = fields.IsValid() ? fields.GetWeekday() : -2;
    return weekday + DayFraction(m_date);
}

void KvDate::MoveToWeekStart()
{
    KvDateFields fields;
    fields.SetFromDate(m_date, false, true);
    const int weekday = fields.IsValid() ? fields.GetWeekday() : -2;
    m_date -= weekday;
}

int KvDate::GetWeekOfYear(bool mondayFirst) const
{
    KvDateFields fields;
    fields.SetFromDate(m_date, false, true);
    if (!fields.IsValid())
        return 0;
    // Week 1 starts at the year's first Sunday or Monday, and the days before it are week 0. For
    // 2008-03-05 with weeks from Sunday, the first is 6 January, 59 days earlier, and 59 / 7 + 1
    // truncates to week 9.
    const KvDate first = NthWeekdayOfMonth(fields.GetYear(), 1, mondayFirst ? 2 : 1, 1);
    const double d = m_date - first.m_date;
    if (d < 0)
        return 0;
    return static_cast<int>(d / 7.0 + 1.0);
}

// --- KvDate: tests ---------------------------------------------------------------------

bool KvDate::HasTime() const
{
    const double f = DayFraction(m_date);
    // The day marker does not count as a time: it says that the day is known, not the hour.
    return f != 0.0 && (f > KvDateOneSecond || IsNearMarker(f, KvDateMidnightMarker));
}

bool KvDate::HasDay() const
{
    // Only 1 January without a time or marker is a bare year; the fraction
    // decides most values before any split.
    const double f = DayFraction(m_date);
    if (f != 0.0 && (f > KvDateOneSecond || IsNearMarker(f, KvDateMidnightMarker) ||
                     IsNearMarker(f, KvDateDayMarker)))
        return true;
    KvDateFields fields;
    fields.SetFromDate(m_date, false, true);
    // An empty or unsplittable value also answers true, so callers that care test for empty first.
    return !fields.IsValid() || fields.m_tm.tm_mon != 0 || fields.m_tm.tm_mday != 1;
}

bool KvDate::IsSameDay(const KvDate& other) const
{
    return WholeDays(m_date) == WholeDays(other.m_date);
}

// Compares the rounded whole seconds, so both markers equal midnight, and so does an empty value,
// whose fields are all 0.
bool KvDate::IsSameTimeOfDay(const KvDate& other) const
{
    KvDateFields a, b;
    a.SetFromDate(m_date, true, false);
    b.SetFromDate(other.m_date, true, false);
    return a.GetHour() == b.GetHour() && a.GetMinute() == b.GetMinute() &&
           a.GetSecond() == b.GetSecond();
}

// An empty value is no weekend, which makes IsWeekday true for it.
bool KvDate::IsWeekend() const
{
    KvDateFields fields;
    fields.SetFromDate(m_date, false, true);
    return fields.IsValid() && (fields.GetWeekday() == 0 || fields.GetWeekday() == 6);
}

// --- KvDate: setters of one field ---------------------------------------------------------

bool KvDate::SetYear(int year, bool bareYear)
{
    // Year 0 empties the value, which counts as success only when the caller asked for a bare
    // year.
    if (year == 0)
    {
        m_date = 0.0;
        return bareYear;
    }
    // A value with a known day keeps its month, day and time. As GetDate does not check the day
    // against the month, 2008-02-29 set to 2009 becomes 1 March 2009.
    if (!bareYear && m_date != 0.0 && HasDay())
    {
        KvDateFields fields;
        fields.SetFromDate(m_date, true, true);
        return Set(year, fields.GetMonth(), fields.GetDay(), fields.GetHour(), fields.GetMinute(),
                   fields.GetSecond());
    }
    return Set(year, 1, 1, 0, 0, 0);
}

namespace
{

// The common part of KvDate::SetMonth and KvDate::SetDay.
bool SetMonthOrDay(KvDate& date, int month, int day, bool settingMonth, bool noMarker)
{
    KvDateFields fields;
    fields.SetFromDate(date, true, true);
    // Month or day 0 means unknown and reduces the date to its bare year.
    if ((settingMonth ? month : day) == 0)
    {
        // An empty (or unsplittable) value has no year to keep.
        return date.SetYear(fields.IsValid() ? fields.GetYear() : 0, true);
    }
    int year = 0, hour = 0, minute = 0, second = 0;
    // Three cases: a full date keeps its other fields, a bare year keeps only the year, and an
    // empty value takes the current year. In the last two the field not being set stays at the 1
    // its caller passed.
    if (!date.IsEmpty() && date.HasDay())
    {
        if (settingMonth)
            day = fields.GetDay();
        else
            month = fields.GetMonth();
        year = fields.GetYear();
        if (date.HasTime())
        {
            hour = fields.GetHour();
            minute = fields.GetMinute();
            second = fields.GetSecond();
        }
    }
    else if (!date.IsEmpty())
    {
        year = fields.GetYear();
    }
    else
    {
        KvDateFields now;
        now.SetFromDate(KvDate::GetCurrentDate(), false, true);
        year = now.GetYear();
    }
    // Set reports no failure: a month of 13 leaves the date empty, and this function still returns
    // true.
    date.Set(year, month, day, hour, minute, second);
    // A result of 1 January at midnight would read as a bare year, so the marker records that the
    // day is real. Setting month 1 on the bare year 2008 gives 39448 plus the marker.
    if (!noMarker && !date.IsEmpty() && !date.HasDay())
        date = KvDate(std::trunc(date.GetValue()) + KvDateDayMarker);
    return true;
}

}  // namespace

bool KvDate::SetMonth(int month, bool noMarker)
{
    return SetMonthOrDay(*this, month, 1, true, noMarker);
}

bool KvDate::SetDay(int day, bool noMarker)
{
    return SetMonthOrDay(*this, 1, day, false, noMarker);
}

bool KvDate::SetYearFromText(const wchar_t* text, bool bareYear)
{
    return SetYear(YearFromText(text), bareYear);
}

bool KvDate::SetMonthFromText(const wchar_t* text, bool noMarker)
{
    // A month name is tried first, then a number. If both give 0, SetMonth reduces the date to its
    // bare year.
    int month = MonthNumberFromName(text);
    if (month == 0 && text)
        month = KvString(text).ToInt();
    return SetMonth(month, noMarker);
}

// --- the stored number form ------------------------------------------------------------------

KvString KvDate::GetNumberText() const
{
    KvString text;
    if (m_date != 0.0)
        text.SetDouble(m_date, -1, false, 0, KvString::DoublePointMark);
    return text;
}

bool KvDate::SetFromNumberText(const wchar_t* text)
{
    m_date = 0.0;
    if (!text || !*text)
        return false;
    double value = KvString::ParseDouble(text, nullptr, true);
    if (!std::isfinite(value))
        return false;
    m_date = value;
    // The text "0" is a number but also the empty value, so it returns false too.
    return m_date != 0.0;
}

// --- free calendar functions -------------------------------------------------------------------

int ExpandTwoDigitYear(int year)
{
    if (year == 0 || year > 99)
        return year;
    // 25 becomes 2025 and 26 becomes 1926.
    return (2000 + year < 2026) ? 2000 + year : 1900 + year;
}

int YearFromText(const wchar_t* text)
{
    if (!text)
        return 0;
    const size_t length = wcslen(text);
    // "08" and "0008" both give 2008. "00" gives 0, the same answer as unreadable text.
    if (length != 2 && length != 4)
        return 0;
    KvStringGlobals* globals = KvStringGlobals::GetInstance();
    for (size_t i = 0; i < length; ++i)
    {
        const wchar_t c = text[i];
        // The class table is asked only for codes below 256. The unsigned cast sends a negative
        // wchar_t to iswdigit instead of using it as an index.
        const bool digit = ((uint32_t)c < 256) ? (globals->ClassOf(c) & KvStringGlobals::ClassDigit) != 0
                                               : iswdigit(static_cast<wint_t>(c)) != 0;
        if (!digit)
            return 0;
    }
    return ExpandTwoDigitYear(WideTextToInt(text));
}

int MonthNumberFromName(const wchar_t* text)
{
    CDateTimeHelper* helper = KvGetDateTimeHelper();
    return helper ? helper->GetMonthFromName(text) : 0;
}

bool IsLeapYear(int year)
{
    if (year % 4 != 0)
        return false;
    if (year % 100 != 0)
        return true;
    return year % 400 == 0;
}

int CountLeapYears(int first, int last)
{
    // Moves first up to a leap year, so that counting in steps of four starts on one. Both ends of
    // the range are included.
    while (!IsLeapYear(first) && first <= last)
        ++first;
    if (last - first < 0)
        return 0;
    // Counts every fourth year; the loop below then takes out the centuries that are not leap
    // years. For 1896 to 1904 that is 8 / 4 + 1 = 3, less 1900, so 2.
    int count = (last - first) / 4 + 1;
    // The first multiple of 100 at or after first (rounded up also for
    // negative years).
    int century = (first >= 0) ? (first + 99) / 100 * 100 : -((-first) / 100 * 100);
    for (; century <= last; century += 100)
    {
        if (!IsLeapYear(century))
            --count;
    }
    return count;
}

int DaysInYear(int year)
{
    return IsLeapYear(year) ? 366 : 365;
}

int DaysInYears(int first, int last)
{
    return CountLeapYears(first, last) + (last - first + 1) * 365;
}

int DaysInDecade(int year)
{
    // 2008 gives 2000 to 2009, with three leap years: 3653 days.
    const int d = year / 10 * 10;
    return DaysInYears(d, d + 9);
}

int DaysInMonth(int month, int year)
{
    if (month < 1 || month > 12)
        return 0;
    if (month == 2 && IsLeapYear(year))
        return 29;
    return s_daysOfMonth[month - 1];
}

int LongestMonthRun(int n)
{
    if (n <= 0)
        return 0;
    // Whole years add 366 days each whichever month starts; only the rest of
    // the run depends on the start.
    const int64_t years = n / 12;
    const int rest = n % 12;
    int best = 0;
    // Tries each start month, wrapping past December. A run of 2 gives 62 (July and August), and
    // 13 gives 366 + 31 = 397.
    for (int start = 0; start < 12; ++start)
    {
        int sum = 0;
        for (int i = 0; i < rest; ++i)
        {
            const int m = (start + i) % 12;
            sum += (m == 1) ? 29 : s_daysOfMonth[m];
        }
        if (sum > best)
            best = sum;
    }
    const int64_t total = years * 366 + best;
    // A large n exceeds an int, so the sum is made in 64 bits and capped.
    return total > INT_MAX ? INT_MAX : static_cast<int>(total);
}

int DayOfYear(int year, int month, int day)
{
    if (month < 1 || month > 12)
        return day;
    int result = day + s_daysBeforeMonth[month - 1];
    if (month >= 3 && IsLeapYear(year))
        ++result;
    return result;
}

// Finds the weekday of the last day of February from the century code and the year, then steps to
// the date. For 2008-03-05: 2 + 8 + 2 = 12, modulo 7 is 5, a Friday (29 February). The date is day
// 65, 5 days later, and (5 + 5) % 7 + 1 = 4, Wednesday.
int DayOfWeek(int year, int month, int day)
{
    const int c = year / 100;
    const int r = c % 4;
    int code;
    if (r == 3)
        code = 3;
    else if (c % 4 == 0)
        code = 2;
    else if (r == 1)
        code = 0;
    else if (r == 2)
        code = 5;
    else
        code = 0;
    const int y2 = year % 100;
    const int s1 = (code + y2 + y2 / 4) % 7;
    const int k = IsLeapYear(year) ? 60 : 59;
    int s2 = (DayOfYear(year, month, day) - k) % 7;
    // Dates before the end of February give a negative remainder, which is brought back into 0..6.
    if (s2 < 0)
        s2 += 7;
    return (s1 + s2) % 7 + 1;
}

KvDate NthWeekdayOfMonth(int year, int month, int weekday, int n)
{
    if (n < 1)
        return KvDate();
    const int w1 = DayOfWeek(year, month, 1);
    // The first such weekday of the month. March 2008 starts on a Saturday (7), so for Sunday d =
    // 1 - 7 + 1 = -5, and a week more gives the 2nd.
    int d = weekday - w1 + 1;
    if (d <= 0)
        d += 7;
    int64_t day = d + 7 * (static_cast<int64_t>(n) - 1);
    const int length = DaysInMonth(month, year);
    // Steps back by whole weeks to the last one that fits. The 6th Sunday of March 2008 would be
    // day 37, and (37 - 31 + 6) / 7 * 7 = 7 brings it to the 30th.
    if (day > length)
        day -= (day - length + 6) / 7 * 7;
    KvDate date;
    date.Set(year, month, static_cast<int>(day), 0, 0, 0);
    return date;
}

KvDate LastWeekdayOfMonth(int year, int month, int weekday)
{
    // n = 5 already gives the last one, because NthWeekdayOfMonth steps back when the month has
    // only four. A month outside 1..12 is empty on every pass and ends at the empty value below.
    for (int n = 5; n >= 1; --n)
    {
        KvDate date = NthWeekdayOfMonth(year, month, weekday, n);
        if (!date.IsEmpty())
            return date;
    }
    return KvDate();
}
