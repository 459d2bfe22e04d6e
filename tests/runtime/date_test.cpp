// Date values and the calendar.
#include "runtime/KvClock.h"
#include "runtime/KvDate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>

namespace
{

// A clock with a fixed "now" and a settable decimal mark; zone and names stay
// the process's (the calendar does not depend on them).
class FixedClock : public CKvSystemClock
{
public:
    int64_t now = 1200000000;  // 2008-01-10 21:20 UTC
    wchar_t mark = L'.';
    int64_t GetTimeT() override { return now; }
    // Both time sources derive from now, so they agree unless a test sets wallExtraMs to move the
    // wall clock alone.
    double GetWallClockMs() override { return now * 1000.0 + wallExtraMs; }
    wchar_t GetDecimalMark() override { return mark; }
    double GetUTCOffsetInJanuary() override { return 0.0; }
    double wallExtraMs = 0.0;
};

// Days from 1899-12-30 to a proleptic Gregorian date (floor arithmetic, an
// independent reference for the calendar).
int64_t ReferenceDays(int64_t y, int m, int d)
{
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at the very end.
    y -= m <= 2;
    // C++ division truncates towards zero, so negative years are shifted first to get a floor: -1
    // becomes -400 / 400 = -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: April
    // gives 155 / 5 = 31.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // The year of the era stays within 0..399, so no term for the 400-year rule is needed; that
    // leap day is part of the 146097 days of an era.
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 25569;  // 1970-01-01 is 25569
}

void ReferenceDate(int64_t days, int64_t* year, int* month, int* day)
{
    const int64_t z = days - 25569 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The small terms take out the leap days before dividing by 365. The last one matters only on
    // the final day of an era: 146096 - 100 + 4 would divide to year 400, and subtracting 1 more
    // keeps it at 399.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverts the month formula, again with March as 0. The month has to be stored before the
    // year, because January and February add one to the year.
    const int64_t mp = (5 * doy + 2) / 153;
    *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = yoe + era * 400 + (*month <= 2);
}

KvDate MakeDate(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    KvDate date;
    date.Set(y, mo, d, h, mi, s);
    return date;
}

}  // namespace

TEST(DateSet, FieldsToDayCounts)
{
    struct Case
    {
        int y, mo, d, h, mi, s;
        // Set checks the day only against 1..31, so 30 February runs on into March while day 32
        // gives the empty value. Before day 0 the time of day is counted away from zero: 29
        // December 1899 at 06:00 is day -1 with a quarter added to its size, -1.25, not -0.75.
        double expected;
    } cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},   // day 0 is the empty value
        {1899, 12, 30, 12, 0, 0, 0.5},
        {2007, 1, 7, 0, 0, 0, 39089},
        {1970, 1, 1, 0, 0, 0, 25569},
        {1900, 1, 1, 0, 0, 0, 2},
        {1900, 3, 1, 0, 0, 0, 61},      // 1900 is no leap year
        {5, 6, 7, 0, 0, 0, 38510},      // two-digit years: 2005
        {25, 1, 1, 0, 0, 0, 45658},     // 2025
        {26, 6, 7, 0, 0, 0, 9655},      // 1926
        {2009, 2, 30, 0, 0, 0, 39874},  // 30 February is 2 March
        {2009, 2, 32, 0, 0, 0, 0},
        {2009, 13, 1, 0, 0, 0, 0},
        {2009, 0, 1, 0, 0, 0, 0},
        {2009, 1, 0, 0, 0, 0, 0},
        {2009, 1, 1, 24, 0, 0, 0},
        {2009, 1, 1, 0, 60, 0, 0},
        {2009, 1, 1, 0, 0, 60, 0},
        {1899, 12, 29, 6, 0, 0, -1.25},
        {1889, 12, 31, 0, 0, 0, -3651},
        {1, 1, 1, 0, 0, 0, 36892},      // year 1 is expanded to 2001
        {9999, 12, 31, 0, 0, 0, 2958465},
        {10000, 1, 1, 0, 0, 0, 0},      // beyond the accepted years
        {1600, 2, 29, 0, 0, 0, -109512},
    };
    for (const Case& c : cases)
    {
        KvDate date;
        // Set returns true for the rejected rows as well, so a caller can recognise them only by
        // the empty value.
        EXPECT_TRUE(date.Set(c.y, c.mo, c.d, c.h, c.mi, c.s));
        EXPECT_DOUBLE_EQ(c.expected, date.GetValue()) << c.y << "-" << c.mo << "-" << c.d;
    }
    EXPECT_NEAR(39089 + 13.5 / 24, MakeDate(2007, 1, 7, 13, 30, 0).GetValue(), 1e-9);
}

TEST(DateSet, YearZeroIsNotExpanded)
{
    KvDateFields fields;
    // The second argument asks for the time fields and the third for the date fields. KvDate::Set
    // expands years 1 to 99, but 0 is kept as it is.
    fields.SetFromDate(MakeDate(0, 6, 7), false, true);
    ASSERT_TRUE(fields.IsValid());
    EXPECT_EQ(0, fields.GetYear());
    EXPECT_EQ(6, fields.GetMonth());
    EXPECT_EQ(7, fields.GetDay());
}

TEST(DateFields, SplitMatchesProlepticCalendar)
{
    // Every split must give the reference calendar date, and joining the
    // fields again must give the same day (years -9999 to 9999, so before
    // year 0 as well).
    const int64_t first = ReferenceDays(-9999, 1, 1);
    const int64_t last = ReferenceDays(9999, 12, 31);
    // The step of 997 is not a multiple of 7, so successive samples fall on different weekdays.
    // The range gives about 7300 samples.
    for (int64_t n = first; n <= last; n += 997)
    {
        // Day 0 is the empty value and does not split.
        if (n == 0)
            continue;
        KvDateFields fields;
        fields.SetFromDate(static_cast<double>(n), false, true);
        ASSERT_TRUE(fields.IsValid()) << n;
        int64_t y;
        int m, d;
        ReferenceDate(n, &y, &m, &d);
        ASSERT_EQ(y, fields.GetYear()) << n;
        ASSERT_EQ(m, fields.GetMonth()) << n;
        ASSERT_EQ(d, fields.GetDay()) << n;
        ASSERT_EQ(static_cast<int>(n - ReferenceDays(y, 1, 1) + 1), fields.GetDayOfYear()) << n;
        if (y >= 0)  // the weekday rule holds from year 0 on
        {
            // The second + 7 and % 7 keep the remainder in 0..6 for days before 1899-12-30, where
            // C++ gives a negative one.
            const int weekday = static_cast<int>(((n - 1) % 7 + 7) % 7);  // day 1 was a Sunday
            ASSERT_EQ(weekday, fields.GetWeekday()) << n;
        }
        KvDateFields again;
        // KvDateFields::Set has to take years as they stand. If it expanded two-digit years as
        // KvDate::Set does, samples from years 1 to 99 would come back as 19xx or 20xx.
        again.Set(fields.GetYear(), fields.GetMonth(), fields.GetDay(), 0, 0, 0);
        ASSERT_DOUBLE_EQ(static_cast<double>(n), again.GetDate().GetValue()) << n;
    }
}

TEST(DateFields, TimeRoundsToSecondsWithoutCarry)
{
    KvDateFields fields;
    // This is 23:59:59.6 on 1 January 1900. The time rounds up to 86400 s and shows as hour 24,
    // while the date stays on the same day, so callers must be ready for an hour of 24.
    fields.SetFromDate(2 + 86399.6 / 86400, true, true);
    EXPECT_EQ(1900, fields.GetYear());
    EXPECT_EQ(1, fields.GetMonth());
    EXPECT_EQ(1, fields.GetDay());
    EXPECT_EQ(24, fields.GetHour());
    EXPECT_EQ(0, fields.GetMinute());
    EXPECT_EQ(0, fields.GetSecond());

    // The whole part -1 names 29 December and the fraction 0.25 is 06:00, as in the table of
    // DateSet.
    fields.SetFromDate(-1.25, true, true);
    EXPECT_EQ(1899, fields.GetYear());
    EXPECT_EQ(12, fields.GetMonth());
    EXPECT_EQ(29, fields.GetDay());
    EXPECT_EQ(6, fields.GetHour());
    EXPECT_EQ(0, fields.GetMinute());

    fields.SetFromDate(MakeDate(1889, 12, 31), true, true);
    EXPECT_EQ(1889, fields.GetYear());
    EXPECT_EQ(12, fields.GetMonth());
    EXPECT_EQ(31, fields.GetDay());

    fields.SetFromDate(39089 + (13 * 3600 + 14 * 60 + 15.4) / 86400, true, false);
    EXPECT_EQ(13, fields.GetHour());
    EXPECT_EQ(14, fields.GetMinute());
    EXPECT_EQ(15, fields.GetSecond());
    EXPECT_EQ(0, fields.GetDay());  // no date asked for
    EXPECT_EQ(0, fields.GetTm().tm_isdst);
}

TEST(DateFields, ValuesThatCannotBeSplit)
{
    // 78 and -87 blocks of 146097 days (400 years each) are values just outside the range that
    // splits; the rest are the empty value, huge numbers and non-finite ones.
    const double values[] = {0.0, 78.0 * 146097 + 2, -87.0 * 146097, 1e300, -1e300, NAN, INFINITY};
    for (double v : values)
    {
        KvDateFields fields;
        fields.SetFromDate(v, true, true);
        EXPECT_FALSE(fields.IsValid()) << v;
        // A failed split leaves zeros in the record, so a day of month of 0 never passes for a
        // date.
        EXPECT_EQ(0, fields.GetTm().tm_mday) << v;
        EXPECT_EQ(0, fields.GetTm().tm_year) << v;
    }
    KvDateFields fields;
    // Day 2 is 1 January 1900, so 77 whole blocks later is 1 January of 1900 + 30800 = 32700.
    fields.SetFromDate(77.0 * 146097 + 2, false, true);  // the last 400-year block that splits
    EXPECT_TRUE(fields.IsValid());
    EXPECT_EQ(1900 + 77 * 400, fields.GetYear());

    KvDate far(1e300);
    // Each query has its own answer for a value that does not split: -1 for the day of year, -2
    // for the weekday, false for the weekend. HasDay is true, because only a value that reads as a
    // bare year lacks a day.
    EXPECT_EQ(-1, far.GetDayOfYear());
    EXPECT_FALSE(far.IsWeekend());
    EXPECT_TRUE(far.HasDay());
    EXPECT_DOUBLE_EQ(-2.0, KvDate(1e13 + 0.0).GetWeekdayAndTime());
}

TEST(DateTests, HasTimeAndHasDay)
{
    // Midnight on 1 January stands for a year with no known month or day. The two marker constants
    // are small fractions that tell a real 1 January, or a known midnight, from that bare year.
    // Ordinary noise must not do the same: 0.3 s counts as no time, while 2 s does.
    const double jan1 = 39448;  // 2008-01-01
    struct Case
    {
        double value;
        bool hasTime, hasDay;
    } cases[] = {
        {0.0, false, true},
        {jan1, false, false},                            // a bare year
        {jan1 + KvDateDayMarker, false, true},           // a real 1 January
        {jan1 + KvDateMidnightMarker, true, true},       // a known midnight
        {jan1 + 0.3 / 86400, false, false},              // a stray part of a second
        {jan1 + 0.5, true, true},
        {jan1 + 1, false, true},
        {jan1 + 1 + 0.3 / 86400, false, true},
        {jan1 + 2.0 / 86400, true, true},
        {MakeDate(1899, 1, 1).GetValue() - 0.5, false, false},  // before 1899-12-30: negative fraction
        {MakeDate(1899, 1, 2).GetValue() - 0.5, false, true},
    };
    for (const Case& c : cases)
    {
        KvDate date(c.value);
        EXPECT_EQ(c.hasTime, date.HasTime()) << c.value;
        EXPECT_EQ(c.hasDay, date.HasDay()) << c.value;
    }
}

TEST(DateParts, ConstructionAndParts)
{
    KvDate span;
    // A span is a plain signed count of days, so -6 hours is -6 / 24 = -0.25.
    span.SetSpan(0, -6, 0, 0);
    EXPECT_DOUBLE_EQ(-0.25, span.GetValue());
    span.SetSpan(1, 12, 30, 30);
    EXPECT_DOUBLE_EQ(1 + 12 / 24.0 + 30 / 1440.0 + 30 / 86400.0, span.GetValue());

    KvDate d(39089.75);
    EXPECT_DOUBLE_EQ(39089, d.GetDatePart().GetValue());
    // The date part is cut towards zero; a floor would give -2 and name the wrong day.
    EXPECT_DOUBLE_EQ(-1, KvDate(-1.25).GetDatePart().GetValue());
    // The old time is replaced, not added to: .75 is dropped and 6.5 / 24 takes its place.
    d.SetTimeOfDay(6, 30, 0);
    EXPECT_DOUBLE_EQ(39089 + 6.5 / 24, d.GetValue());
    d.SetTimeFraction(0.5);
    EXPECT_DOUBLE_EQ(39089.5, d.GetValue());
    d.TruncateToDate();
    EXPECT_DOUBLE_EQ(39089, d.GetValue());

    KvDate r(39089 + 30.0 / 86400);  // half a minute rounds up
    r.RoundToMinute();
    EXPECT_NEAR(39089 + 1.0 / 1440, r.GetValue(), 1e-12);
    r = KvDate(39089 + 29.0 / 86400);
    r.RoundToMinute();
    EXPECT_NEAR(39089, r.GetValue(), 1e-12);

    EXPECT_EQ(43200, KvDate(39089.5).GetSecondOfDay());
    EXPECT_EQ(1, KvDate(39089 + 0.6 / 86400).GetSecondOfDay());
    // The second of the day keeps the sign of the value: -0.25 * 86400 = -21600.
    EXPECT_EQ(-21600, KvDate(-1.25).GetSecondOfDay());

    // Both day numbers start at 1 on the first day of their year, so 1 January 1900, day 2, gives
    // 1. Empty values give 0 instead of a shifted count.
    EXPECT_DOUBLE_EQ(1, MakeDate(1900, 1, 1).GetDayNumberSince1900());
    EXPECT_DOUBLE_EQ(1, MakeDate(1970, 1, 1).GetDayNumberSince1970());
    EXPECT_DOUBLE_EQ(0, KvDate().GetDayNumberSince1900());
    EXPECT_DOUBLE_EQ(0, KvDate().GetDayNumberSince1970());
}

TEST(DateParts, MonthDayOfYearAndWeekday)
{
    const KvDate bare(39448);  // the bare year 2008
    // With false, a bare year reports month 0, meaning not known; with true it counts as January.
    // The day marker makes January known in both cases.
    EXPECT_EQ(0, bare.GetMonth(false));
    EXPECT_EQ(1, bare.GetMonth(true));
    EXPECT_EQ(1, KvDate(39448 + KvDateDayMarker).GetMonth(false));
    EXPECT_EQ(3, MakeDate(2008, 3, 5).GetMonth(false));

    EXPECT_EQ(61, MakeDate(2008, 3, 1).GetDayOfYear());
    EXPECT_EQ(366, MakeDate(2008, 12, 31).GetDayOfYear());
    EXPECT_EQ(-1, KvDate().GetDayOfYear());

    // The whole part is the weekday with Sunday as 0 and the fraction is the time of day, so
    // Wednesday 06:00 is 3.25.
    EXPECT_DOUBLE_EQ(0.5, KvDate(39089.5).GetWeekdayAndTime());    // a Sunday
    EXPECT_DOUBLE_EQ(3.25, KvDate(39092.25).GetWeekdayAndTime());  // Wednesday
    EXPECT_DOUBLE_EQ(-2.0, KvDate().GetWeekdayAndTime());

    KvDate w(39092.25);
    w.MoveToWeekStart();
    // Three days are taken off for a Wednesday, and the time of day is kept.
    EXPECT_DOUBLE_EQ(39089.25, w.GetValue());
    KvDate sunday(39089.5);
    sunday.MoveToWeekStart();
    EXPECT_DOUBLE_EQ(39089.5, sunday.GetValue());
    KvDate empty;
    empty.MoveToWeekStart();  // an unsplittable value counts as weekday -2
    // Taking off a weekday of -2 adds two days, so an empty value becomes day 2.
    EXPECT_DOUBLE_EQ(2.0, empty.GetValue());
}

TEST(DateTests, SameDaySameTimeWeekend)
{
    EXPECT_TRUE(KvDate(39089.1).IsSameDay(KvDate(39089.9)));
    EXPECT_FALSE(KvDate(39089.9).IsSameDay(KvDate(39090.1)));
    // Both values have the whole part -1. Rounding to the nearest day would separate them.
    EXPECT_TRUE(KvDate(-1.25).IsSameDay(KvDate(-1.75)));

    // Times are compared in whole seconds whatever the day: 0.4 s of difference disappears, a full
    // second does not.
    EXPECT_TRUE(KvDate(39089.5).IsSameTimeOfDay(KvDate(40000.5 + 0.4 / 86400)));
    EXPECT_FALSE(KvDate(39089.5).IsSameTimeOfDay(KvDate(40000.5 + 1.0 / 86400)));

    // 2007-01-06 Saturday .. 2007-01-12 Friday
    const bool weekend[] = {true, true, false, false, false, false, false};
    for (int i = 0; i < 7; ++i)
    {
        KvDate day(39088.0 + i);
        EXPECT_EQ(weekend[i], day.IsWeekend()) << i;
        EXPECT_EQ(!weekend[i], day.IsWeekday()) << i;
    }
    EXPECT_FALSE(KvDate().IsWeekend());
}

TEST(DateSetters, YearMonthDay)
{
    KvDate d = MakeDate(2008, 2, 29, 14, 0, 0);
    // With false the month, day and time are kept, so 29 February 1999, which does not exist, runs
    // on to 1 March. With true they are all dropped and a bare year is left.
    EXPECT_TRUE(d.SetYear(1999, false));  // the day is carried into March
    EXPECT_DOUBLE_EQ(MakeDate(1999, 3, 1, 14, 0, 0).GetValue(), d.GetValue());

    d = MakeDate(2008, 5, 6, 7, 8, 9);
    EXPECT_TRUE(d.SetYear(2010, true));
    EXPECT_DOUBLE_EQ(MakeDate(2010, 1, 1).GetValue(), d.GetValue());
    EXPECT_FALSE(d.HasDay());

    EXPECT_TRUE(d.SetYear(0, true));
    EXPECT_TRUE(d.IsEmpty());
    d = KvDate(39448.5);
    // Year 0 empties the date in both modes, but only the call that was to keep the other fields
    // reports false.
    EXPECT_FALSE(d.SetYear(0, false));
    EXPECT_TRUE(d.IsEmpty());

    // A bare year keeps being a bare year when its year changes.
    d = KvDate(39448);
    d.SetYear(2009, false);
    EXPECT_DOUBLE_EQ(MakeDate(2009, 1, 1).GetValue(), d.GetValue());

    KvDate bare(39448);
    // A bare year has no day, so the new month starts at day 1. 1 March cannot be mistaken for a
    // bare year and needs no marker.
    EXPECT_TRUE(bare.SetMonth(3, false));
    EXPECT_DOUBLE_EQ(MakeDate(2008, 3, 1).GetValue(), bare.GetValue());
    EXPECT_TRUE(bare.HasDay());

    bare = KvDate(39448);
    bare.SetMonth(1, false);
    // January of a bare year would give the same number as the bare year itself. The marker is
    // added so that the chosen month is not lost, and it must not count as a time either.
    EXPECT_DOUBLE_EQ(39448 + KvDateDayMarker, bare.GetValue());
    EXPECT_TRUE(bare.HasDay());
    EXPECT_FALSE(bare.HasTime());

    bare = KvDate(39448);
    // With true no marker is added, so the value still reads as a bare year.
    bare.SetMonth(1, true);
    EXPECT_DOUBLE_EQ(39448, bare.GetValue());

    d = MakeDate(2008, 3, 31, 10, 20, 30);
    d.SetMonth(4, false);  // 31 April is 1 May
    EXPECT_DOUBLE_EQ(MakeDate(2008, 5, 1, 10, 20, 30).GetValue(), d.GetValue());
    d = MakeDate(2008, 3, 31, 10, 20, 30);
    // Month 0 means not known: month, day and time go, and the bare year 2008 remains. Day 0 does
    // the same further down, even for a date in March.
    d.SetMonth(0, false);
    EXPECT_DOUBLE_EQ(39448, d.GetValue());

    d = MakeDate(2008, 3, 5, 10, 0, 0);
    EXPECT_TRUE(d.SetDay(20, false));
    EXPECT_DOUBLE_EQ(MakeDate(2008, 3, 20, 10, 0, 0).GetValue(), d.GetValue());
    d = KvDate(39448);
    // Choosing day 1 needs the marker just as choosing January does; day 15 is distinct without
    // one.
    d.SetDay(1, false);
    EXPECT_DOUBLE_EQ(39448 + KvDateDayMarker, d.GetValue());
    d = KvDate(39448);
    d.SetDay(15, false);
    EXPECT_DOUBLE_EQ(MakeDate(2008, 1, 15).GetValue(), d.GetValue());
    d = MakeDate(2008, 3, 5);
    d.SetDay(0, false);
    EXPECT_DOUBLE_EQ(39448, d.GetValue());
}

TEST(DateSetters, EmptyValueTakesTheCurrentYear)
{
    FixedClock clock;
    clock.now = 1215000000;  // 2008-07-02
    clock.wallExtraMs = 1.0e14;  // far beyond any earlier cache base: re-bases at once
    KvScopedClock scoped(&clock);

    // An empty date has no year of its own, so the setters take 2008 from the clock. SetMonth then
    // fills in day 1 and SetDay fills in January.
    KvDate d;
    d.SetMonth(4, false);
    EXPECT_DOUBLE_EQ(MakeDate(2008, 4, 1).GetValue(), d.GetValue());
    d.Empty();
    d.SetDay(9, false);
    EXPECT_DOUBLE_EQ(MakeDate(2008, 1, 9).GetValue(), d.GetValue());
    d.Empty();
    d.SetMonth(0, false);  // no year to keep
    EXPECT_TRUE(d.IsEmpty());
}

TEST(DateSetters, FromText)
{
    KvDate d = MakeDate(2008, 3, 5);
    // Two digits are expanded to 2007, and the rest of the date stays.
    EXPECT_TRUE(d.SetYearFromText(L"07", false));
    EXPECT_DOUBLE_EQ(MakeDate(2007, 3, 5).GetValue(), d.GetValue());
    // Three digits are not a year. The text reads as year 0, and that empties the date.
    d.SetYearFromText(L"199", false);
    EXPECT_TRUE(d.IsEmpty());

    d = MakeDate(2008, 3, 5);
    // Only the leading number is read; the words after it are ignored.
    EXPECT_TRUE(d.SetMonthFromText(L"11 is November", false));
    EXPECT_DOUBLE_EQ(MakeDate(2008, 11, 5).GetValue(), d.GetValue());
}

TEST(Calendar, ExpandAndReadYears)
{
    // Years 1 to 25 go to the 2000s and 26 to 99 to the 1900s. 0 and years from 100 up are
    // unchanged. Negative years are added to 2000, so -5 gives 1995.
    const int expand[][2] = {{0, 0},      {5, 2005},    {25, 2025}, {26, 1926}, {99, 1999},
                             {100, 100},  {-5, 1995},   {2008, 2008}, {-500, 1500}};
    for (const auto& c : expand)
        EXPECT_EQ(c[1], ExpandTwoDigitYear(c[0])) << c[0];

    struct
    {
        const wchar_t* text;
        // Only texts of exactly two or four ASCII digits are years, so signs, spaces and digits of
        // other scripts are refused. Refusal gives 0, which "0000" gives as well, so the two
        // cannot be told apart.
        int year;
    } texts[] = {{L"07", 2007}, {L"1999", 1999}, {L"199", 0}, {L"07a", 0}, {L"", 0},
                 {L"99", 1999}, {L"0000", 0},    {L"+7", 0},  {L" 07", 0}, {L"\u0667\u0660", 0}};
    for (const auto& c : texts)
        EXPECT_EQ(c.year, YearFromText(c.text)) << KvUTF8Text(c.text).GetText();
    EXPECT_EQ(0, YearFromText(nullptr));
}

TEST(Calendar, LeapYearsAndLengths)
{
    // The 4, 100 and 400 rules also hold at and below year 0, so 0 and -400 are leap years while
    // -100 is not.
    const int leap[] = {1600, 2000, 2004, 2008, 2400, 0, -4, -400};
    const int common[] = {1900, 2007, 2100, 2200, 1, -100, -200};
    for (int y : leap)
    {
        EXPECT_TRUE(IsLeapYear(y)) << y;
        EXPECT_EQ(366, DaysInYear(y)) << y;
    }
    for (int y : common)
    {
        EXPECT_FALSE(IsLeapYear(y)) << y;
        EXPECT_EQ(365, DaysInYear(y)) << y;
    }

    // Counting agrees with testing each year, also across year 0.
    for (int first = -450; first <= 2450; first += 37)
    {
        // The first length is negative, so the last year lies before the first, and such a range
        // must count 0.
        for (int length = -3; length <= 520; length += 23)
        {
            const int last = first + length;
            int expected = 0;
            for (int y = first; y <= last; ++y)
                expected += IsLeapYear(y) ? 1 : 0;
            ASSERT_EQ(expected, CountLeapYears(first, last)) << first << ".." << last;
        }
    }
    // Both ends are included: 1904 to 2000 in steps of four are 25 leap years, and 1900 is not
    // one.
    EXPECT_EQ(25, CountLeapYears(1900, 2000));
    EXPECT_EQ(36524, DaysInYears(1900, 1999));
    // The decade is the one that holds the year, not the ten years from it: 2000 to 2009 has three
    // leap years, 3650 + 3 days. 1900 to 1909 has only 1904 and 1908.
    EXPECT_EQ(3653, DaysInDecade(2005));
    EXPECT_EQ(3652, DaysInDecade(1900));

    const int lengths2007[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(lengths2007[m - 1], DaysInMonth(m, 2007)) << m;
    EXPECT_EQ(29, DaysInMonth(2, 2000));
    EXPECT_EQ(28, DaysInMonth(2, 1900));
    // A month outside 1..12 has length 0.
    EXPECT_EQ(0, DaysInMonth(0, 2007));
    EXPECT_EQ(0, DaysInMonth(13, 2007));
}

TEST(Calendar, LongestMonthRun)
{
    // The expected value is found by trying all twelve starting months, with February at its leap
    // length. The index wraps past December, so a run such as December and January, 31 + 31 = 62,
    // is included.
    const int lengths[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Going up to 40 covers more than three whole years, so full years and remainders are tested
    // together.
    for (int n = 1; n <= 40; ++n)
    {
        int best = 0;
        for (int start = 0; start < 12; ++start)
        {
            int sum = 0;
            for (int i = 0; i < n; ++i)
                sum += lengths[(start + i) % 12];
            best = std::max(best, sum);
        }
        EXPECT_EQ(best, LongestMonthRun(n)) << n;
    }
    EXPECT_EQ(31, LongestMonthRun(1));
    EXPECT_EQ(62, LongestMonthRun(2));
    EXPECT_EQ(366, LongestMonthRun(12));
    EXPECT_EQ(0, LongestMonthRun(0));
    EXPECT_EQ(0, LongestMonthRun(-3));
    // At about 30.5 days a month the true total is near 65 billion, more than a 32-bit int holds.
    // Only the sign of the result is fixed here.
    EXPECT_GT(LongestMonthRun(2147483647), 0);  // no overflow into negative counts
}

TEST(Calendar, DayOfYearAndDayOfWeek)
{
    EXPECT_EQ(61, DayOfYear(2008, 3, 1));
    EXPECT_EQ(60, DayOfYear(2007, 3, 1));
    EXPECT_EQ(365, DayOfYear(2007, 12, 31));
    EXPECT_EQ(60, DayOfYear(2008, 2, 29));
    EXPECT_EQ(5, DayOfYear(2008, 13, 5));  // a month outside adds nothing
    EXPECT_EQ(5, DayOfYear(2008, 0, 5));

    // DayOfWeek counts from 1 for Sunday to 7 for Saturday, one more than
    // KvDateFields::GetWeekday.
    EXPECT_EQ(1, DayOfWeek(2007, 1, 7));   // Sunday
    EXPECT_EQ(7, DayOfWeek(2007, 1, 6));   // Saturday
    EXPECT_EQ(2, DayOfWeek(1900, 1, 1));   // Monday
    EXPECT_EQ(7, DayOfWeek(2000, 1, 1));
    EXPECT_EQ(3, DayOfWeek(1600, 2, 29));
    for (int64_t n = ReferenceDays(0, 1, 1); n < ReferenceDays(3000, 1, 1); n += 101)
    {
        int64_t y;
        int m, d;
        ReferenceDate(n, &y, &m, &d);
        const int expected = static_cast<int>(((n - 1) % 7 + 7) % 7) + 1;
        // The samples begin at year 0, so years below 100 must be taken literally here, without
        // the expansion that KvDate::Set applies.
        ASSERT_EQ(expected, DayOfWeek(static_cast<int>(y), m, d)) << y << "-" << m << "-" << d;
    }
}

TEST(Calendar, NthAndLastWeekdayOfMonth)
{
    struct Case
    {
        // Weekdays use the numbering of DayOfWeek, with 1 for Sunday. 1 March 2009 is a Sunday,
        // day 39873, so the second one is 39873 + 7 = 39880. An n below 1 gives an empty date.
        int y, m, weekday, n;
        double expected;
    } cases[] = {
        {2015, 2, 1, 5, 42057},  // February 2015 has four Sundays: the last one
        {2009, 3, 1, 2, 39880},  // second Sunday of March 2009
        {2009, 3, 1, 0, 0},
        {2009, 3, 1, -1, 0},
        {2009, 11, 1, 1, 40118},
        {2009, 3, 1, 2000000000, 39901},  // far too many: the last one
        {2009, 3, 1, 1, 39873},
        {2009, 3, 2, 1, 39874},           // first Monday: 2 March
        {2009, 3, 7, 1, 39879},           // first Saturday: 7 March
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.expected, NthWeekdayOfMonth(c.y, c.m, c.weekday, c.n).GetValue())
            << c.y << "-" << c.m << " " << c.weekday << " " << c.n;
    EXPECT_DOUBLE_EQ(39901, LastWeekdayOfMonth(2009, 3, 1).GetValue());
    EXPECT_DOUBLE_EQ(40111, LastWeekdayOfMonth(2009, 10, 1).GetValue());
    EXPECT_TRUE(NthWeekdayOfMonth(2009, 13, 1, 1).IsEmpty());
}

TEST(Calendar, WeekOfYearMatchesStrftime)
{
    // KvDate converts to double, so the loop steps through seven years of days as plain numbers,
    // with the leap year 2008 among them.
    for (double v = MakeDate(2005, 1, 1); v < MakeDate(2012, 1, 1); v += 1)
    {
        KvDateFields fields;
        fields.SetFromDate(v, true, true);
        struct tm t = fields.GetTm();
        t.tm_yday -= 1;  // strftime counts the day of year from 0
        char u[8], w[8];
        strftime(u, sizeof(u), "%U", &t);
        strftime(w, sizeof(w), "%W", &t);
        // %U counts weeks from Sunday and %W from Monday, and days before the first such weekday
        // are week 0. Half a day is added on our side because the time of day must not move the
        // week.
        ASSERT_EQ(atoi(u), KvDate(v + 0.5).GetWeekOfYear(false)) << v;
        ASSERT_EQ(atoi(w), KvDate(v + 0.5).GetWeekOfYear(true)) << v;
    }
    EXPECT_EQ(0, KvDate().GetWeekOfYear(false));
}

TEST(DateFields, BrokenDownRecordGoesToStrftime)
{
    KvDateFields fields;
    fields.SetFromDate(MakeDate(2008, 3, 5, 11, 2, 3), true, true);
    char text[64];
    // The record follows the C conventions for year and month, while GetYear and GetMonth give
    // calendar numbers. The weekday has to be filled in too, since %a reads it.
    struct tm t = fields.GetTm();
    ASSERT_GT(strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S %a %b", &t), 0u);
    EXPECT_STREQ("2008-03-05 11:02:03 Wed Mar", text);
}

TEST(DateNumberText, AlwaysWritesAPointAndReadsBoth)
{
    FixedClock clock;
    clock.mark = L',';
    KvScopedClock scoped(&clock);

    // The locale's mark really is a comma for ordinary number texts here.
    KvString plain;
    // Without this check the test could pass simply because the comma never took effect.
    plain.SetDouble(39448.5);
    EXPECT_EQ(KvString(L"39448,5"), plain);

    EXPECT_EQ(KvString(L"39448.5"), KvDate(39448.5).GetNumberText());
    EXPECT_EQ(KvString(L"39448"), KvDate(39448).GetNumberText());
    EXPECT_EQ(KvString(L"-1.25"), KvDate(-1.25).GetNumberText());
    EXPECT_EQ(KvString(L""), KvDate().GetNumberText());

    struct
    {
        const wchar_t* text;
        double value;
        // "0" is a readable number but still gives false, because 0 is the empty value.
        bool ok;
    } reads[] = {{L"39448.5", 39448.5, true}, {L"39448,5", 39448.5, true}, {L" 39448", 39448, true},
                 {L"-1,25", -1.25, true},    {L"", 0, false},             {L"abc", 0, false},
                 {L"0", 0, false}};
    for (const auto& r : reads)
    {
        // Starting from a non-zero date shows that a failed read empties it instead of keeping the
        // old value.
        KvDate d(123.0);
        EXPECT_EQ(r.ok, d.SetFromNumberText(r.text)) << KvUTF8Text(r.text).GetText();
        EXPECT_DOUBLE_EQ(r.value, d.GetValue()) << KvUTF8Text(r.text).GetText();
    }
    KvDate d(5.0);
    EXPECT_FALSE(d.SetFromNumberText(nullptr));
    EXPECT_TRUE(d.IsEmpty());

    // A value written under one mark reads back under the other, exactly.
    const double samples[] = {39448.5, 39416.02180555555, 0.5, 2958465.999988426, -1.25};
    for (double v : samples)
    {
        clock.mark = L',';
        KvString text = KvDate(v).GetNumberText();
        clock.mark = L'.';
        KvDate back;
        ASSERT_TRUE(back.SetFromNumberText(text));
        // EXPECT_EQ asks for the identical double, so the text must carry enough digits to restore
        // every bit. EXPECT_DOUBLE_EQ would let a small loss through.
        EXPECT_EQ(v, back.GetValue()) << KvUTF8Text(text).GetText();
    }
}
