// Reading free date text.
#include "DateTestSupport.h"

#include "runtime/CDateTimeHelper.h"
#include "runtime/KvDate.h"

#include <gtest/gtest.h>

#include <string>

using namespace datetest;

namespace
{

struct ParseCase
{
    const wchar_t* text;
    double expected;  // 0: the parse fails
};

}  // namespace

// Every written form read as it is (no conversion): the result must not
// depend on the zone the process runs in.
TEST(DateParse, FormsInEveryZone)
{
    const double nov30 = D(2007, 11, 30);
    const ParseCase cases[] = {
        // written dates
        {L"November 30, 2007", nov30},
        {L"Friday, November 30, 2007", nov30},
        {L"30 November 2007", nov30},
        {L"Fri, 30 Nov 2007 00:00:00 GMT", nov30},  // 00:00:00 without AM/PM is no time
        {L"Frid, 30 Nove 2007 00:00:00 GMT", nov30},
        {L"30-Nov-07", nov30},
        {L"30-Nov-2007", nov30},
        {L"NOVEMBER 30 2007", nov30},
        // numeric dates in month/day/year order
        {L"11/30/2007", nov30},
        {L"09/30/2007", D(2007, 9, 30)},
        {L"9/30/2007", D(2007, 9, 30)},
        {L"30/11/2007", nov30},  // month 30 and day 11 are swapped
        {L"30.11.2007", nov30},  // "." reads day first
        {L"2007-11-30", nov30},
        {L"2007 11 30", nov30},
        {L"2007-02-30", D(2007, 3, 2)},  // carried into March, not rejected
        // times of day, AM/PM words and letters
        {L"2007-11-30 9p", 39416.875},
        {L"30 Nov 2007 12:31:24 AM", 39416.02180555555},
        {L"30 Nov 2007 12:31:24 PM", 39416.52180555555},
        {L"30 Nov 2007 12:00:00 AM", 39416.00000231482},  // midnight with the 0.2 s marker
        {L"30 Nov 2007 12:00:00 PM", 39416.5},
        {L"30 Nov 2007 1:31:24 AM", 39416.063472222224},
        {L"30 Nov 2007 1:31:24 PM", 39416.563472222224},
        {L"Dec 1 2008 11:30 p", D(2008, 12, 1, 23, 30)},
        {L"Dec 1 2008 11:30 a", D(2008, 12, 1, 11, 30)},
        {L"Nov 30 2007 24:00", nov30},  // hour 24 is midnight, no marker
        {L"Nov 30 2007 PM", nov30 + KvDateMidnightMarker},
        {L"Nov 30 2007 10:15:30.75", D(2007, 11, 30, 10, 15, 30)},  // fractions dropped
        // zones and offsets
        {L"2008-03-05T11:00:00+00:00", D(2008, 3, 5, 11)},
        {L"2008-03-05T11:00:00Z", D(2008, 3, 5, 11)},
        {L"05 Mar 2008 11:00:00 GMT", D(2008, 3, 5, 11)},
        {L"2008-03-05T11:00:00.250Z", D(2008, 3, 5, 11)},
        {L"2008-03-05T11:00:00+01:00", D(2008, 3, 5, 10)},
        {L"2008-03-05T11:00:00-05:30", D(2008, 3, 5, 16, 30)},
        {L"Nov 30 2007 10:00 EST", D(2007, 11, 30, 15)},
        {L"Nov 30 2007 10:00 -0500", D(2007, 11, 30, 15)},
        {L"Nov 30 2007 10:00 +0130", D(2007, 11, 30, 8, 30)},
        {L"Nov 30 2007 10:00 akdt", D(2007, 11, 30, 19)},
        {L"Nov 30 2007 10:00 MESZ", D(2007, 11, 30, 8)},
        {L"Nov 30 2007 EST", nov30},  // no time: not shifted
        {L"Nov 2007 10:00 11:00", D(2007, 10, 31, 23)},  // the second time is an offset
        // partial dates and markers
        {L"November 2007", D(2007, 11, 1)},
        {L"Nov 2007", D(2007, 11, 1)},
        {L"1978 05", D(1978, 5, 1)},
        {L"1/1/2008", D(2008, 1, 1) + KvDateDayMarker},
        {L"January 1, 2008", D(2008, 1, 1)},
        {L"2008", D(2008, 1, 1)},
        // failures
        {L"Nov 30 2007 Dec", 0},
        {L"Nov 30 2007 10:00 EST 11:00", 0},
        {L"30 2007", 0},
        {L"Nov 30 2007 25:00", 0},
        {L"Nov 30 2007 10:60", D(2007, 11, 30, 11)},  // times of day are not range-checked
        {L"Nov", 0},
        {L"hello", 0},
        {L"", 0},
        {L"99999999999:99", 0},
    };
    for (const char* zone : kZones)
    {
        CDateEnvironment env(zone);
        for (const ParseCase& c : cases)
        {
            double value = env.Helper().ParseDate(c.text, false);
            EXPECT_NEAR(c.expected, value, kTolerance) << zone << ": '" << KvUTF8Text(c.text).GetText() << "'";
        }
        EXPECT_EQ(0.0, env.Helper().ParseDate(nullptr, false));
    }
}

TEST(DateParse, MarkersAreExact)
{
    CDateEnvironment env("UTC");
    CDateTimeHelper& h = env.Helper();
    KvDate midnight(h.ParseDate(L"30 Nov 2007 12:00:00 AM", false));
    EXPECT_TRUE(midnight.HasTime());
    EXPECT_DOUBLE_EQ(39416.0 + KvDateMidnightMarker, midnight.GetValue());

    KvDate newYear(h.ParseDate(L"1/1/2008", false));
    EXPECT_TRUE(newYear.HasDay());
    EXPECT_FALSE(newYear.HasTime());

    KvDate bareYear(h.ParseDate(L"2008", false));
    EXPECT_FALSE(bareYear.HasDay());
    EXPECT_EQ(bareYear.GetValue(), h.ParseDate(L"January 1, 2008", false));

    EXPECT_EQ(39416.0, h.ParseDate(L"Fri, 30 Nov 2007 00:00:00 GMT", false));
}

// Month and day without a year take the nearest year within eight weeks.
TEST(DateParse, YearFromTheCalendar)
{
    struct Case
    {
        int64_t now;
        const wchar_t* text;
        double expected;
    } cases[] = {
        {kMidJune2025, L"November 7", D(2025, 11, 7)},
        {kMidJune2025, L"7-Nov", D(2025, 11, 7)},
        {kMidJune2025, L"Nov-7", D(2025, 11, 7)},
        {kMidJune2025, L"November-7", D(2025, 11, 7)},
        {kMidJune2025, L"11/7", D(2025, 11, 7)},
        {kMidJune2025, L"Dec 30", D(2025, 12, 30)},
        {kMidJune2025, L"Jan 2", D(2025, 1, 2)},
        {1735819200, L"Dec 30", D(2024, 12, 30)},  // now 2 January 2025
        {1767096000, L"Jan 2", D(2026, 1, 2)},     // now 30 December 2025
        {1767096000, L"Feb 27", D(2025, 2, 27)},   // 58.5 days ahead: too far
        {1767096000, L"Feb 20", D(2026, 2, 20)},
    };
    for (const Case& c : cases)
    {
        CDateEnvironment env("UTC", "C", c.now);
        EXPECT_NEAR(c.expected, env.Helper().ParseDate(c.text, false), kTolerance)
            << KvUTF8Text(c.text).GetText();
    }
}

// With toLocal a text with a time is UTC and becomes local time; one without
// a time stays as it is.
TEST(DateParse, ToLocalInSeveralZones)
{
    struct Case
    {
        const char* zone;
        double httpWinter;  // "Fri, 30 Nov 2007 10:11:12 GMT"
        double httpSummer;  // "Sat, 30 Jun 2007 10:00:00 GMT"
    } cases[] = {
        {"UTC", D(2007, 11, 30, 10, 11, 12), D(2007, 6, 30, 10)},
        {"Europe/Berlin", D(2007, 11, 30, 11, 11, 12), D(2007, 6, 30, 12)},
        {"America/New_York", D(2007, 11, 30, 5, 11, 12), D(2007, 6, 30, 6)},
        {"Australia/Sydney", D(2007, 11, 30, 21, 11, 12), D(2007, 6, 30, 20)},
    };
    for (const Case& c : cases)
    {
        CDateEnvironment env(c.zone);
        CDateTimeHelper& h = env.Helper();
        EXPECT_NEAR(c.httpWinter, h.ParseDate(L"Fri, 30 Nov 2007 10:11:12 GMT", true), kTolerance) << c.zone;
        EXPECT_NEAR(c.httpSummer, h.ParseDate(L"Sat, 30 Jun 2007 10:00:00 GMT", true), kTolerance) << c.zone;
        EXPECT_EQ(D(2007, 11, 30), h.ParseDate(L"Nov 30 2007 EST", true)) << c.zone;
        EXPECT_EQ(D(2007, 11, 30), h.ParseDate(L"Nov 30 2007", true)) << c.zone;
    }
}

// Numeric dates follow the locale's order and separator.
TEST(DateParse, LocaleDateOrder)
{
    struct Case
    {
        const char* locale;
        const wchar_t* text;
        double expected;
    } cases[] = {
        {"C", L"01.02.2008", D(2008, 1, 2)},
        {"C", L"02/01/2008", D(2008, 2, 1)},
        {"en_US.UTF-8", L"02/01/2008", D(2008, 2, 1)},
        {"de_DE.UTF-8", L"01.02.2008", D(2008, 2, 1)},
        {"de_DE.UTF-8", L"02/01/2008", D(2008, 1, 2)},
        {"de_DE.UTF-8", L"30.11.2007", D(2007, 11, 30)},
        {"de_DE.UTF-8", L"1.1.2008", D(2008, 1, 1) + KvDateDayMarker},
        {"de_DE.UTF-8", L"2008-03-05", D(2008, 3, 5)},
        {"de_DE.UTF-8", L"30.11.", D(2025, 11, 30)},
        // local month names and abbreviations, English ones still read
        {"de_DE.UTF-8", L"1. März 2008", D(2008, 3, 1)},
        {"de_DE.UTF-8", L"5. Mär 2008", D(2008, 3, 5)},
        {"de_DE.UTF-8", L"Dezember 2007", D(2007, 12, 1)},
        {"de_DE.UTF-8", L"Mittwoch, 5. MÄRZ 2008 14:07", D(2008, 3, 5, 14, 7)},
        {"de_DE.UTF-8", L"December 24, 2007", D(2007, 12, 24)},
    };
    for (const Case& c : cases)
    {
        CDateEnvironment env("UTC", c.locale, kMidJune2025);
        EXPECT_NEAR(c.expected, env.Helper().ParseDate(c.text, false), kTolerance)
            << c.locale << ": '" << KvUTF8Text(c.text).GetText() << "'";
    }
}

TEST(DateParse, SetFromText)
{
    KvDate date(12.5);
    KvSetDateTimeHelper(nullptr);
    EXPECT_FALSE(date.SetFromText(L"Nov 30 2007", false));  // no helper
    EXPECT_TRUE(date.IsEmpty());

    CDateEnvironment env("Europe/Berlin");
    date = KvDate(12.5);
    EXPECT_FALSE(date.SetFromText(L"", false));
    EXPECT_TRUE(date.IsEmpty());
    date = KvDate(12.5);
    EXPECT_FALSE(date.SetFromText(nullptr, true));
    EXPECT_TRUE(date.IsEmpty());
    EXPECT_FALSE(date.SetFromText(L"no date here", false));
    EXPECT_TRUE(date.SetFromText(L"Fri, 30 Nov 2007 10:00:00 GMT", true));
    EXPECT_NEAR(D(2007, 11, 30, 11), date.GetValue(), kTolerance);
}
