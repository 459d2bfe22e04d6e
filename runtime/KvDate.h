// The one date-and-time value: a double count of days from 1899-12-30 00:00
// (day 0) whose fraction is the time of day. 0 means empty. Values are local
// time unless an operation says otherwise.
//
// The calendar lives in KvDate.cpp, the zone and clock operations in
// KvTimeZone.cpp, the texts and reading in KvDateText.cpp and the patterns
// in KvDateFormat.cpp.
#pragma once

#include "core/KvString.h"

#include <ctime>
#include <sys/time.h>

class KvDate;

// Day fractions that tell how much of a date is known.
const double KvDateOneSecond = 1.1574074074074073e-05;       // 1/86400
const double KvDateTolerance = 1.1574074074074073e-07;       // 0.01 s
const double KvDateMidnightMarker = 2.3148148148148148e-06;  // 0.2 s: the time is known, midnight
const double KvDateDayMarker = 1.1574074074074074e-06;       // 0.1 s: a real 1 January, no bare year
const double KvDateOneHour = 0.041666666666666664;           // 1/24
const double KvDateTwoHours = 0.08333333333333333;
// 1970-01-01 00:00 as a day count.
const double KvDateUnixEpoch = 25569.0;
// Seconds from 1601-01-01 to 1970-01-01 (file times).
const int64_t KvDateFileTimeEpochSeconds = 11644473600LL;

// The broken-down form of a value. m_tm is the platform's own record, so it
// can be handed to strftime as it is: tm_mon 0..11, tm_year - 1900,
// tm_wday 0 = Sunday, tm_yday counted from 1 (1..366), tm_isdst, tm_gmtoff
// and tm_zone always 0.
class KvDateFields
{
public:
    KvDateFields() { Clear(); }

    // valid false, every member 0.
    void Clear();
    // The fields of a value; the time is rounded to whole seconds, with no
    // carry into the date (23:59:59.6 gives 24:00:00). An empty value, or
    // one too far from 1900, leaves the record cleared and invalid.
    void SetFromDate(double value, bool wantTime = true, bool wantDate = true);
    // Clears, then valid with month 1..12 and the other fields as given.
    void Set(int year, int month, int day, int hour, int minute, int second);
    // The value of the fields, 0 when a field is out of range. The day is
    // not checked against the month (30 February is 2 March).
    KvDate GetDate() const;

    bool IsValid() const { return m_valid; }
    int GetYear() const { return m_tm.tm_year + 1900; }
    int GetMonth() const { return m_tm.tm_mon + 1; }  // 1..12
    int GetDay() const { return m_tm.tm_mday; }
    int GetHour() const { return m_tm.tm_hour; }
    int GetMinute() const { return m_tm.tm_min; }
    int GetSecond() const { return m_tm.tm_sec; }
    int GetWeekday() const { return m_tm.tm_wday; }    // 0 = Sunday
    int GetDayOfYear() const { return m_tm.tm_yday; }  // from 1
    const struct tm& GetTm() const { return m_tm; }

    bool m_valid;
    struct tm m_tm;
};

class KvDate
{
public:
    KvDate() : m_date(0.0) {}
    KvDate(double value) : m_date(value) {}
    operator double() const { return m_date; }
    double GetValue() const { return m_date; }
    bool IsEmpty() const { return m_date == 0.0; }
    void Empty() { m_date = 0.0; }

    // --- construction and parts ------------------------------------------------
    // days + hours/24 + minutes/1440 + seconds/86400 (negative parts allowed).
    void SetSpan(int days, int hours, int minutes, int seconds);
    // Year through ExpandTwoDigitYear, month 1..12. Always true; rejected
    // fields give the empty value.
    bool Set(int year, int month, int day, int hour, int minute, int second);
    // The whole-day part, truncated toward zero.
    KvDate GetDatePart() const;
    void TruncateToDate();
    void SetTimeOfDay(int hours, int minutes, int seconds);
    void SetTimeFraction(double fraction);
    void RoundToMinute();
    // The time of day in seconds, rounded half away from zero.
    int GetSecondOfDay() const;
    // 1900-01-01 is day 1 / 1970-01-01 is day 1; 0 for the empty value.
    double GetDayNumberSince1900() const;
    double GetDayNumberSince1970() const;
    // 1..12; 0 for a bare year unless force.
    int GetMonth(bool force = false) const;
    // 1..366; -1 when the value cannot be split.
    int GetDayOfYear() const;
    // Weekday 0..6 plus the day fraction; -2 plus the fraction when the value
    // cannot be split.
    double GetWeekdayAndTime() const;
    // Back to the Sunday of the week, keeping the time.
    void MoveToWeekStart();
    // Week number as strftime's %U (weeks from Sunday) or %W (from Monday).
    int GetWeekOfYear(bool mondayFirst) const;

    // --- tests -----------------------------------------------------------------
    bool HasTime() const;
    // False only for a bare year: 1 January at midnight without the day marker.
    bool HasDay() const;
    bool IsSameDay(const KvDate& other) const;
    bool IsSameTimeOfDay(const KvDate& other) const;
    bool IsWeekend() const;
    bool IsWeekday() const { return !IsWeekend(); }

    // --- setters of one field (they keep what the value already has) --------------
    bool SetYear(int year, bool bareYear = false);
    bool SetMonth(int month, bool noMarker = false);
    bool SetDay(int day, bool noMarker = false);
    bool SetYearFromText(const wchar_t* text, bool bareYear = false);
    bool SetMonthFromText(const wchar_t* text, bool noMarker = false);

    // --- the stored number form ---------------------------------------------------
    // The day count as number text with as many decimals as it needs
    // (at most 16); empty for the empty value. Always "." as the decimal
    // mark, so that settings written under any locale read back.
    KvString GetNumberText() const;
    // Reads a number text as written by GetNumberText, or by older versions
    // under a comma locale ("." and "," both accepted). Empty or no number
    // gives the empty value and false.
    bool SetFromNumberText(const wchar_t* text);

    // --- time zones and the current time (KvTimeZone.cpp) ---------------------------
    // UTC to local: + the January offset, + one hour when daylight saving
    // (the process's zone) is in force for the result.
    void UTCToLocal();
    void LocalToUTC();
    // Rule 0 the process's zone, 1 United States, 2 European Union, other never.
    bool IsDaylightSaving(int rule = 0) const;
    // (seconds - base)/86400 + 25569 as UTC, made local with toLocal; 0
    // seconds give the empty value with zeroIsEmpty. Always true.
    bool SetFromTimeT(int64_t seconds, int64_t base = 0, bool toLocal = true, bool zeroIsEmpty = true);
    // The current local time in whole seconds.
    void SetToNow();
    // The current local date and time in millisecond steps, re-based from
    // the system clock at most once a second.
    static KvDate GetCurrentDate();
    // Seconds since 1970 plus addend (from UTC when toUTC); 0 for the empty
    // value and whenever the total is not positive.
    int64_t GetTimeT(int64_t addend = 0, bool toUTC = true) const;
    // UTC seconds for utimes; the microseconds are 0. Always true.
    bool GetTimeval(struct timeval* out) const;
    // 100-ns steps since 1601-01-01 UTC; 0 and false for the empty value.
    bool GetFileTime(uint64_t* out) const;
    bool IsInFuture() const;
    bool IsInPast() const;
    void RaiseToNow();
    // now - value (value - now) in days; the default for the empty value.
    double GetAge(double defaultDays) const;
    double GetDaysUntil(double defaultDays) const;

    // --- reading text (KvDateText.cpp) ---------------------------------------
    // Reads free date text through the date-time helper; with toLocal a text
    // with a time is taken as UTC and made local. An empty or unreadable text,
    // or no helper, gives the empty value and false.
    bool SetFromText(const wchar_t* text, bool toLocal);
    // True when this local date is not earlier than the instant an HTTP date
    // text names (both are compared as UTC seconds); false for an empty
    // value or a text that cannot be read.
    bool IsNotEarlierThanHTTPDate(const wchar_t* httpDate) const;

    // --- fixed texts (KvDateText.cpp) -----------------------------------------
    // "2008-03-05T11:00:00Z" (Z with appendZ); with dateOnly a value without a
    // time gives "2008-03-05", a bare year "2008". Empty for the empty value.
    KvString GetISO8601Text(bool appendZ, bool dateOnly) const;
    // "Wed, 5 Mar 2008 11:00:00 GMT" of the value converted to UTC.
    KvString GetHTTPDateText() const;
    // The same of the current time, with fixed English names.
    static KvString GetCurrentHTTPDateText();
    // Day of month without leading zero ("0" for the empty value).
    KvString GetDayNumberText() const;
    // The year; empty for the empty value.
    KvString GetYearText() const;
    // Names through the date-time helper; empty without it.
    KvString GetDayName(bool abbreviated, bool english) const;
    // Empty for a bare year unless force.
    KvString GetMonthName(bool abbreviated, bool english, bool force) const;
    KvString GetAMPMText(bool letter, bool english) const;

    // --- patterns and locale forms (KvDateFormat.cpp) --------------------------
    enum
    {
        FormatNoLetterCodes = 0x1,
        FormatNoPercentCodes = 0x2,
        FormatNoKeywords = 0x4,
        FormatEnglishNames = 0x8
    };
    // Quoted literals, keywords, letter codes (d M y h H m s t) and percent
    // codes; the empty value gives emptyText.
    void FormatInto(KvString& out, const wchar_t* pattern, unsigned int flags = 0,
                    const wchar_t* emptyText = L"") const;
    KvString Format(const wchar_t* pattern, unsigned int flags = 0, const wchar_t* emptyText = L"") const;
    // "7 Jan", "Jan 7 2008" ... by the locale's order; with withTime and a
    // time, " " and the clock text follow.
    KvString GetShortDateText(bool withTime) const;
    // The locale's date ("%x"), with its time ("%r", lower-case am/pm) when
    // asked and present; a bare year as the year; emptyText for the empty value.
    KvString GetDisplayText(bool withTime, const wchar_t* emptyText = L"") const;
    // The locale's time ("%r").
    KvString GetTimeText(bool lowerAmPm) const;
    // Translated "Noon" / "Midnight", else the locale's time.
    KvString GetClockText() const;
    // strftime "%x" / "%r" of a record in the current locale (256 bytes).
    static KvString GetLocaleDateText(const KvDateFields& fields);
    static KvString GetLocaleTimeText(const KvDateFields& fields, bool lowerAmPm);

private:
    double m_date;
};

static_assert(sizeof(KvDate) == sizeof(double), "a date is one double");

// --- calendar ----------------------------------------------------------------------
// 0 stays 0; a year up to 99 (negatives too) becomes 2000 + year below 2026,
// else 1900 + year; larger years are unchanged.
int ExpandTwoDigitYear(int year);
// Exactly 2 or 4 digits give ExpandTwoDigitYear of the number, else 0.
int YearFromText(const wchar_t* text);
// 1..12 from a month name through the date-time helper; 0 without it.
int MonthNumberFromName(const wchar_t* text);
bool IsLeapYear(int year);
int CountLeapYears(int first, int last);
int DaysInYear(int year);
int DaysInYears(int first, int last);
int DaysInDecade(int year);
// 0 for a month outside 1..12.
int DaysInMonth(int month, int year);
// The most days in n consecutive months (February counted as 29).
int LongestMonthRun(int n);
int DayOfYear(int year, int month, int day);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(int year, int month, int day);
// The n-th weekday (1 = Sunday .. 7) of the month at 00:00; the last one
// when the month has fewer; empty for n < 1.
KvDate NthWeekdayOfMonth(int year, int month, int weekday, int n);
KvDate LastWeekdayOfMonth(int year, int month, int weekday);

// --- zones and the current time (KvTimeZone.cpp) ---------------------------------------
// The standard offset of the local zone from UTC in days (positive east),
// as the date-time helper gives it for January; 0 without the helper.
double GetJanuaryUTCOffset();
// value -= the January offset, and one hour more with extraHour.
void SubtractUTCOffset(KvDate& value, bool extraHour);
// The current seconds since 1970 (UTC), re-based at most once a second.
int64_t GetCurrentTimeT();
