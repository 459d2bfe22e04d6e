// The date-time helper and the fixed date texts.
#include "DateTestSupport.h"

#include "runtime/CDateTimeHelper.h"
#include "runtime/KvDate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

using namespace datetest;

// --- the helper ------------------------------------------------------------------

TEST(DateTimeHelper, MonthFromName)
{
    // The environment outlives the helper reference taken from it, so it has to be the first local
    // of the test. Judging by the calls below, its arguments are the zone, the locale, the clock's
    // start in seconds, a short date and a switch for numeric month abbreviations.
    CDateEnvironment env("UTC");
    CDateTimeHelper& h = env.Helper();
    struct Case
    {
        const wchar_t* text;
        int month;
    } cases[] = {
        {L"nov", 11}, {L"NOVEMBER", 11}, {L"Nove", 11}, {L"Sept", 9}, {L"may", 5}, {L"Dec", 12},
        {L"No", 0},   {L"Novembers", 0}, {L"", 0},      {L"Frid", 0}, {L"GMT", 0}, {L"2007", 0},
    };
    // A text matches when it is a beginning of a month name, at least three letters long, in
    // either case. "Nove" gives 11, while "No" is too short and "Novembers" runs past the name, so
    // both give 0. Day names, zone names and numbers give 0 as well.
    for (const Case& c : cases)
        EXPECT_EQ(c.month, h.GetMonthFromName(c.text)) << Utf8(c.text);
    // Null is answered like an unknown name, so a caller can test for 0 without checking the
    // pointer first.
    EXPECT_EQ(0, h.GetMonthFromName(nullptr));
}

// With a German locale both languages are understood: "Dezem" is found among the German names and
// "October" among the English ones. "MÄRZ" shows that ignoring case has to cover letters outside
// ASCII too.
TEST(DateTimeHelper, LocalMonthNamesComeFirst)
{
    CDateEnvironment env("UTC", "de_DE.UTF-8");
    CDateTimeHelper& h = env.Helper();
    struct Case
    {
        const wchar_t* text;
        int month;
    } cases[] = {
        {L"März", 3}, {L"MÄRZ", 3}, {L"mär", 3}, {L"Mai", 5}, {L"Dezem", 12}, {L"Oktober", 10},
        {L"October", 10}, {L"Oct", 10}, {L"Sept", 9}, {L"Mär", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.month, h.GetMonthFromName(c.text)) << Utf8(c.text);
}

TEST(DateTimeHelper, NamesByIndex)
{
    CDateEnvironment env("UTC", "de_DE.UTF-8");
    CDateTimeHelper& h = env.Helper();
    // Days count from 1 for Sunday to 7 for Saturday, so a zero-based weekday such as tm_wday
    // needs one added. The flag picks the language: false gives English, true the name in the
    // current locale.
    EXPECT_STREQ(L"Sunday", h.GetDayName(1, false));
    EXPECT_STREQ(L"Saturday", h.GetDayName(7, false));
    EXPECT_STREQ(L"Sonntag", h.GetDayName(1, true));
    EXPECT_STREQ(L"Mittwoch", h.GetDayName(4, true));
    EXPECT_STREQ(L"Sun", h.GetDayAbbreviation(1, false));
    EXPECT_STREQ(L"So", h.GetDayAbbreviation(1, true));
    // A day index out of range gives an empty text, which can be printed or compared without a
    // check. Months behave differently, as the null results further down show.
    EXPECT_STREQ(L"", h.GetDayName(8, false));
    EXPECT_STREQ(L"", h.GetDayName(0, true));
    EXPECT_STREQ(L"", h.GetDayAbbreviation(-1, false));

    EXPECT_STREQ(L"January", h.GetMonthName(1, false));
    EXPECT_STREQ(L"März", h.GetMonthName(3, true));
    EXPECT_STREQ(L"Dec", h.GetMonthAbbreviation(12, false));
    EXPECT_STREQ(L"Mär", h.GetMonthAbbreviation(3, true));
    // A month index out of range gives null and not an empty text, so callers must test the
    // pointer before they use the name.
    EXPECT_EQ(nullptr, h.GetMonthName(0, false));
    EXPECT_EQ(nullptr, h.GetMonthName(13, true));
    EXPECT_EQ(nullptr, h.GetMonthAbbreviation(0, true));

    // The argument is the hour of the day from 0 to 23. Noon, hour 12, is already PM, and
    // midnight, hour 0, is AM.
    EXPECT_STREQ(L"PM", h.GetAMPM(12, false));
    EXPECT_STREQ(L"AM", h.GetAMPM(11, false));
    EXPECT_STREQ(L"AM", h.GetAMPM(0, true));  // no translation service: the text itself
    EXPECT_STREQ(L"P", h.GetAMPMLetter(23, false));
    EXPECT_STREQ(L"A", h.GetAMPMLetter(3, true));
    EXPECT_STREQ(L" ago", h.GetAgoText());

    // Every name of all twelve months and seven days is there, in both forms.
    for (int month = 1; month <= 12; ++month)
    {
        EXPECT_STRNE(L"", h.GetMonthName(month, true));
        EXPECT_STRNE(L"", h.GetMonthAbbreviation(month, true));
        // The names are fed back into the parser. This also catches a null name: null differs from
        // the empty text and would pass the two checks above, but GetMonthFromName answers 0 for
        // it, which equals no month.
        EXPECT_EQ(month, h.GetMonthFromName(h.GetMonthName(month, true)));
        EXPECT_EQ(month, h.GetMonthFromName(h.GetMonthAbbreviation(month, true)));
        EXPECT_EQ(month, h.GetMonthFromName(h.GetMonthName(month, false)));
    }
}

// When the locale's abbreviations are numbers, the full local name takes their place, because a
// bare "3" could not be told from a day. The English abbreviation is not affected and stays "Mar".
TEST(DateTimeHelper, NumericMonthAbbreviationsGiveFullNames)
{
    CDateEnvironment env("UTC", "C", 0, "", true);
    CDateTimeHelper& h = env.Helper();
    EXPECT_STREQ(L"Monat3", h.GetMonthName(3, true));
    EXPECT_STREQ(L"Monat3", h.GetMonthAbbreviation(3, true));
    EXPECT_STREQ(L"Mar", h.GetMonthAbbreviation(3, false));
}

TEST(DateTimeHelper, NamesAndOffsetsAreSharedByAllThreads)
{
    CDateEnvironment env("Europe/Berlin");
    CDateTimeHelper& h = env.Helper();
    // Both vectors get their full size before the first thread starts. Each thread then writes
    // just its own element, so no lock is needed and no reallocation can move the elements under a
    // running thread.
    std::vector<const wchar_t*> seen(8, nullptr);
    std::vector<double> offsets(8, 0.0);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
    {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs. The vectors are captured by reference and must outlive the threads, which the
        // joins below ensure.
        threads.emplace_back([&h, &seen, &offsets, i] {
            seen[i] = h.GetMonthName(5, true);
            offsets[i] = h.GetUTCOffsetInJanuary();
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < 8; ++i)
    {
        // This compares the pointers, not the letters: the eight threads must get the same stored
        // name, not equal copies of it.
        EXPECT_EQ(seen[0], seen[i]);
        EXPECT_NEAR(1.0 / 24, offsets[i], kTolerance);
    }
    EXPECT_STREQ(L"May", seen[0]);
}

// The three results are the positions of the fields in the locale's short date for 7 January 2007.
// "07.01.2007" gives day 0, month 1, year 2. A text that can't be read this way falls back to
// month, day, year with a slash.
TEST(DateTimeHelper, DateOrderFromTheLocaleShortDate)
{
    struct Case
    {
        const char* shortDate;
        int day, month, year;
        wchar_t separator;
    } cases[] = {
        {"01/07/2007", 1, 0, 2, L'/'},
        {"07.01.2007", 0, 1, 2, L'.'},
        {"2007-01-07", 2, 1, 0, L'-'},
        {"1/7/2007", 1, 0, 2, L'/'},
        {"2007/1/7", 2, 1, 0, L'/'},
        {"7.1.2007", 0, 1, 2, L'.'},
        {"01/07/07", 1, 0, 2, L'/'},     // two-digit year: defaults
        {"07 Jan 2007", 1, 0, 2, L'/'},  // no marks between the fields
        {"01/07-2007", 1, 0, 2, L'/'},   // different marks
        {"07/07/2007", 0, 1, 2, L'/'},   // day and month look alike: the first is the day
        {"2007", 1, 0, 2, L'/'},
    };
    for (const Case& c : cases)
    {
        CDateEnvironment env("UTC", "C", 0, c.shortDate);
        // No position can be -1, so an output that GetDateOrder leaves unset fails the comparison.
        int day = -1, month = -1, year = -1;
        env.Helper().GetDateOrder(&day, &month, &year);
        EXPECT_EQ(c.day, day) << c.shortDate;
        EXPECT_EQ(c.month, month) << c.shortDate;
        EXPECT_EQ(c.year, year) << c.shortDate;
        EXPECT_EQ(c.separator, env.Helper().GetDateSeparator()) << c.shortDate;
    }
    // The real locales.
    struct LocaleCase
    {
        const char* locale;
        int day, month, year;
        wchar_t separator;
    } locales[] = {
        {"C", 1, 0, 2, L'/'},
        {"en_US.UTF-8", 1, 0, 2, L'/'},
        {"de_DE.UTF-8", 0, 1, 2, L'.'},
    };
    for (const LocaleCase& c : locales)
    {
        CDateEnvironment env("UTC", c.locale);
        int day = -1, month = -1, year = -1;
        env.Helper().GetDateOrder(&day, &month, &year);
        EXPECT_EQ(c.day, day) << c.locale;
        EXPECT_EQ(c.month, month) << c.locale;
        EXPECT_EQ(c.year, year) << c.locale;
        EXPECT_EQ(c.separator, env.Helper().GetDateSeparator()) << c.locale;
    }
}

TEST(DateTimeHelper, ZoneTable)
{
    CDateEnvironment env("UTC");
    CDateTimeHelper& h = env.Helper();
    // The count is fixed here, so adding or removing a zone in the table means changing this
    // number as well.
    EXPECT_EQ(76, h.GetZoneCount());
    struct Case
    {
        const wchar_t* name;
        int minutes;
    } cases[] = {
        {L"y", -720},   {L"HAST", -600}, {L"akdt", -540}, {L"PST", -480}, {L"pdt", -420}, {L"CST", -360},
        {L"EST", -300}, {L"edt", -240},  {L"NST", -210},  {L"ndt", -150}, {L"GMT", 0},    {L"utc", 0},
        {L"Z", 0},      {L"ist", 60},    {L"MEZ", 60},    {L"wedt", 60},  {L"CEST", 120}, {L"mesz", 120},
        {L"EEST", 180}, {L"cxt", 420},   {L"AWST", 480},  {L"acst", 570}, {L"AEST", 600}, {L"acdt", 630},
        {L"aedt", 660}, {L"nft", 690},   {L"M", 720},     {L"a", 60},     {L"n", -60},
    };
    // Offsets are minutes east of UTC and case is ignored. Half hours occur: "NST" is -210, three
    // and a half hours west. Some abbreviations are used by several regions and the table settles
    // on one meaning, so "ist" is 60 here and not India's 330.
    for (const Case& c : cases)
    {
        int minutes = 12345;
        EXPECT_TRUE(h.LookupZone(c.name, &minutes)) << Utf8(c.name);
        EXPECT_EQ(c.minutes, minutes) << Utf8(c.name);
    }
    int minutes = 12345;
    EXPECT_FALSE(h.LookupZone(L"j", &minutes));  // no military J
    // The whole text must match a table entry. A known zone with something after it, such as
    // "cet2", is not found.
    EXPECT_FALSE(h.LookupZone(L"cet2", &minutes));
    EXPECT_FALSE(h.LookupZone(L"", &minutes));
    EXPECT_FALSE(h.LookupZone(nullptr, &minutes));
    // The four failed lookups must leave the output alone, so a caller can put a default there
    // beforehand. The odd start value equals no offset a zone could have.
    EXPECT_EQ(12345, minutes);
}

TEST(DateTimeHelper, OffsetsAreStandardTime)
{
    struct Case
    {
        const char* zone;
        double january, july;
    } cases[] = {
        {"UTC", 0, 0},
        {"Europe/Berlin", 1.0 / 24, 1.0 / 24},
        {"America/New_York", -5.0 / 24, -5.0 / 24},
        {"Australia/Sydney", 10.0 / 24, 10.0 / 24},
        {"Asia/Kolkata", 5.5 / 24, 5.5 / 24},
        {"CET-1", 1.0 / 24, 1.0 / 24},
    };
    for (const Case& c : cases)
    {
        // The clock stands at noon UTC on 15 June 2025, when Berlin and New York are on summer
        // time. In "CET-1" the sign follows the POSIX rule, where a minus means east of Greenwich,
        // so it is one hour ahead.
        CDateEnvironment env(c.zone, "C", 1749988800);
        EXPECT_NEAR(c.january, env.Helper().GetUTCOffsetInJanuary(), kTolerance) << c.zone;
        EXPECT_NEAR(c.july, env.Helper().GetUTCOffsetInJuly(), kTolerance) << c.zone;
        // The current offset must leave summer time out even in June: New York gives -5/24 of a
        // day, though its clocks are then four hours behind UTC. Sydney likewise gives 10/24 for
        // January, when its clocks are eleven hours ahead.
        EXPECT_NEAR(c.january, env.Helper().GetUTCOffset(), kTolerance) << c.zone;
    }
}

TEST(DateTimeHelper, OffsetsAreCachedForFiveSeconds)
{
    CDateEnvironment env("UTC");
    CDateTimeHelper& h = env.Helper();
    EXPECT_EQ(0.0, h.GetUTCOffset());  // the first call computes
    EXPECT_EQ(0.0, h.GetUTCOffsetInJanuary());

    // The zone changes under a live helper, so an old answer shows that the cached value was used.
    // tzset makes the C library read TZ again; without it the new zone might not be noticed.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    env.Clock().wallMs += 4900;
    EXPECT_EQ(0.0, h.GetUTCOffset());  // still fresh
    EXPECT_EQ(0.0, h.GetUTCOffsetInJanuary());
    env.Clock().wallMs += 200;  // 5.1 s after the computation
    EXPECT_NEAR(1.0 / 24, h.GetUTCOffset(), kTolerance);
    EXPECT_NEAR(1.0 / 24, h.GetUTCOffsetInJanuary(), kTolerance);
    EXPECT_NEAR(1.0 / 24, h.GetUTCOffsetInJuly(), kTolerance);  // never asked before: computed now

    // The recomputation restarted the timer.
    setenv("TZ", "UTC", 1);
    tzset();
    // The clock is now 8.1 s past the first computation but just 3 s past the second. Berlin's
    // offset is still returned, so the five seconds count from the latest computation.
    env.Clock().wallMs += 3000;
    EXPECT_NEAR(1.0 / 24, h.GetUTCOffset(), kTolerance);
}

// --- fixed texts -------------------------------------------------------------------

TEST(DateText, ISO8601)
{
    // The zone is an hour off UTC on purpose. The expected hours equal those of the value, so the
    // trailing Z is merely appended and nothing is converted.
    CDateEnvironment env("Europe/Berlin");
    const double march5 = D(2008, 3, 5);
    struct Case
    {
        double value;
        // With dateOnly set, a value at midnight is written without its time, and midnight on 1
        // January shrinks to the year alone. The marker constants added to a value prevent this:
        // one keeps the time, the other keeps month and day.
        bool appendZ, dateOnly;
        const wchar_t* expected;
    } cases[] = {
        {march5, true, true, L"2008-03-05"},
        {march5 + KvDateMidnightMarker, true, true, L"2008-03-05T00:00:00Z"},
        {D(2008, 3, 5, 11), true, true, L"2008-03-05T11:00:00Z"},
        {D(2008, 3, 5, 11), false, false, L"2008-03-05T11:00:00"},
        {D(2008, 1, 1), true, true, L"2008"},
        {D(2008, 1, 1) + KvDateDayMarker, true, true, L"2008-01-01"},
        {D(2008, 1, 1), false, false, L"2008-01-01T00:00:00"},
        {march5 + 86399.6 / 86400, false, false, L"2008-03-05T24:00:00"},
        {D(812, 7, 4, 1, 2, 3), false, false, L"0812-07-04T01:02:03"},
        {0, true, true, L""},
    };
    // Seconds are rounded within the day: 86399.6 of them become 24:00:00 and the date stays 5
    // March. The year is filled up to four digits, and the value 0 stands for no date and gives an
    // empty text.
    for (const Case& c : cases)
        EXPECT_STREQ(c.expected, KvDate(c.value).GetISO8601Text(c.appendZ, c.dateOnly).GetString()) << c.value;
}

TEST(DateText, HTTPDates)
{
    struct Case
    {
        const char* zone;
        double local;
        const wchar_t* expected;
    } cases[] = {
        {"UTC", D(2008, 3, 5, 11), L"Wed, 5 Mar 2008 11:00:00 GMT"},
        {"CET-1", D(2008, 3, 5, 12), L"Wed, 5 Mar 2008 11:00:00 GMT"},
        {"Europe/Berlin", D(2008, 3, 5, 12), L"Wed, 5 Mar 2008 11:00:00 GMT"},
        {"Europe/Berlin", D(2007, 6, 30, 12, 0, 9), L"Sat, 30 Jun 2007 10:00:09 GMT"},
        {"Europe/Berlin", D(2007, 1, 1, 0, 30), L"Sun, 31 Dec 2006 23:30:00 GMT"},
        {"America/New_York", D(2007, 11, 30, 19, 5), L"Sat, 1 Dec 2007 00:05:00 GMT"},
        {"Australia/Sydney", D(2008, 3, 5, 12), L"Wed, 5 Mar 2008 01:00:00 GMT"},
        {"Australia/Sydney", D(2008, 7, 5, 12), L"Sat, 5 Jul 2008 02:00:00 GMT"},
    };
    for (const Case& c : cases)
    {
        CDateEnvironment env(c.zone, "de_DE.UTF-8");  // English names whatever the locale
        // Unlike GetUTCOffset, this conversion counts summer time: 12:00:09 in Berlin on 30 June
        // becomes 10:00:09, two hours less. The day, month and year can change as well, as 00:30
        // on 1 January 2007 in Berlin is 23:30 on 31 December 2006 in UTC.
        EXPECT_STREQ(c.expected, KvDate(c.local).GetHTTPDateText().GetString()) << c.zone;
        // And back: read as UTC and made local.
        KvDate back;
        ASSERT_TRUE(back.SetFromText(KvDate(c.local).GetHTTPDateText(), true)) << c.zone;
        EXPECT_NEAR(c.local, back.GetValue(), kTolerance) << c.zone;
    }
    CDateEnvironment env("UTC");
    EXPECT_STREQ(L"", KvDate().GetHTTPDateText().GetString());
    // The year is not filled up here: 812 stays three digits, while the ISO text above gives
    // "0812".
    EXPECT_STREQ(L"Wed, 4 Jul 812 01:02:03 GMT", KvDate(D(812, 7, 4, 1, 2, 3)).GetHTTPDateText().GetString());
    // Without the date-time service: the same English names.
    KvSetDateTimeHelper(nullptr);
    EXPECT_STREQ(L"Wed, 5 Mar 2008 11:00:00 GMT", KvDate(D(2008, 3, 5, 11)).GetHTTPDateText().GetString());
}

TEST(DateText, CurrentHTTPDate)
{
    for (const char* zone : kZones)
    {
        // The third argument sets the clock in seconds since 1970, which don't depend on the zone.
        // So one expected text serves for the whole list of zones, and the German locale must not
        // show in it.
        CDateEnvironment env(zone, "de_DE.UTF-8", 1200000000);  // 2008-01-10 21:20:00 UTC
        EXPECT_STREQ(L"Thu, 10 Jan 2008 21:20:00 GMT", KvDate::GetCurrentHTTPDateText().GetString()) << zone;
        KvSetDateTimeHelper(nullptr);  // needs no helper
        EXPECT_STREQ(L"Thu, 10 Jan 2008 21:20:00 GMT", KvDate::GetCurrentHTTPDateText().GetString()) << zone;
    }
}

// A local copy is current when its date is not earlier than the reply's
// Last-Modified instant; both sides are compared in UTC.
TEST(DateText, NotModifiedComparesInOneTimeBase)
{
    struct Case
    {
        const char* zone;
        double localCopy;
        const wchar_t* lastModified;
        bool current;
    } cases[] = {
        // 12:00 in Berlin is 11:00 UTC: a reply from 11:30 UTC is newer.
        {"Europe/Berlin", D(2007, 11, 30, 12), L"Fri, 30 Nov 2007 11:30:00 GMT", false},
        {"Europe/Berlin", D(2007, 11, 30, 12), L"Fri, 30 Nov 2007 11:00:00 GMT", true},
        {"Europe/Berlin", D(2007, 11, 30, 12), L"Fri, 30 Nov 2007 10:59:59 GMT", true},
        {"Europe/Berlin", D(2007, 6, 30, 12), L"Sat, 30 Jun 2007 10:00:01 GMT", false},
        {"Europe/Berlin", D(2007, 6, 30, 12), L"Sat, 30 Jun 2007 10:00:00 GMT", true},
        // 00:30 in Berlin is 23:30 UTC the day before; midnight UTC is later.
        {"Europe/Berlin", D(2007, 11, 30, 0, 30), L"Fri, 30 Nov 2007 00:00:00 GMT", false},
        // 06:00 in New York is 11:00 UTC: an older reply is not newer.
        {"America/New_York", D(2007, 11, 30, 6), L"Fri, 30 Nov 2007 09:00:00 GMT", true},
        {"America/New_York", D(2007, 11, 30, 6), L"Fri, 30 Nov 2007 11:00:01 GMT", false},
        {"Australia/Sydney", D(2007, 11, 30, 6), L"Thu, 29 Nov 2007 19:00:00 GMT", true},
        {"Australia/Sydney", D(2007, 11, 30, 6), L"Thu, 29 Nov 2007 19:00:01 GMT", false},
        {"UTC", D(2007, 11, 30, 6), L"Fri, 30 Nov 2007 06:00:00 GMT", true},
        {"UTC", D(2007, 11, 30, 6), L"not a date", false},
        {"UTC", D(2007, 11, 30, 6), L"", false},
        {"UTC", 0, L"Fri, 30 Nov 2007 06:00:00 GMT", false},
    };
    for (const Case& c : cases)
    {
        CDateEnvironment env(c.zone);
        // A reply date that can't be read, an empty one and a local copy without a date all give
        // false, so in doubt the copy counts as outdated.
        EXPECT_EQ(c.current, KvDate(c.localCopy).IsNotEarlierThanHTTPDate(c.lastModified))
            << c.zone << ": " << Utf8(c.lastModified);
    }
    // The text sent as If-Modified-Since always says "not modified" for the same date.
    for (const char* zone : kZones)
    {
        CDateEnvironment env(zone);
        // The times lie close to midnight or carry odd seconds, so a conversion that slips by a
        // second or onto a neighbouring day shows up.
        for (double local : {D(2007, 11, 30, 12, 34, 56), D(2008, 7, 1, 0, 0, 1), D(2009, 3, 15, 23, 59, 59)})
        {
            KvDate date(local);
            EXPECT_TRUE(date.IsNotEarlierThanHTTPDate(date.GetHTTPDateText())) << zone << " " << local;
            // One second is 1/86400 of a day. The comparison has to tolerate the rounding of day
            // fractions for equal dates above, yet still tell dates one second apart.
            KvDate later(local + 1.0 / 86400);
            EXPECT_FALSE(date.IsNotEarlierThanHTTPDate(later.GetHTTPDateText())) << zone << " " << local;
        }
    }
}

TEST(DateText, NumberAndTimeTTexts)
{
    for (const char* zone : kZones)
    {
        CDateEnvironment env(zone);
        KvDate expected;
        expected.SetFromTimeT(1200000000, 0, true, true);
        EXPECT_STREQ(expected.GetNumberText().GetString(), NumberTextFromTimeTText(L"1200000000").GetString())
            << zone;
        // Going there and back must return the same seconds in each zone, so both directions have
        // to apply the same offset.
        EXPECT_STREQ(L"1200000000",
                     TimeTTextFromNumberText(NumberTextFromTimeTText(L"1200000000")).GetString())
            << zone;
        // "0" seconds and the empty number text both stand for no date and are turned into each
        // other, not into 1 January 1970.
        EXPECT_STREQ(L"", NumberTextFromTimeTText(L"0").GetString()) << zone;
        EXPECT_STREQ(L"0", TimeTTextFromNumberText(L"").GetString()) << zone;
    }
    CDateEnvironment env("UTC");
    // The number text counts days from 30 December 1899, on which scale 1 January 1970 is 25569.
    // 1199188800 / 86400 is 13879.5, and adding 25569 gives 39448.5, noon on 1 January 2008.
    EXPECT_STREQ(L"39448.5", NumberTextFromTimeTText(L"1199188800").GetString());
    EXPECT_STREQ(L"1199188800", TimeTTextFromNumberText(L"39448.5").GetString());
}

TEST(DateText, PartsAndNames)
{
    CDateEnvironment env("UTC", "de_DE.UTF-8");
    KvDate date(D(2008, 3, 5, 14, 7, 9));
    EXPECT_STREQ(L"5", date.GetDayNumberText().GetString());
    EXPECT_STREQ(L"2008", date.GetYearText().GetString());
    // The first flag asks for the short form and the second for English. That is the reverse of
    // the helper, where true means the local name, so the flag can't be passed on unchanged.
    EXPECT_STREQ(L"Wednesday", date.GetDayName(false, true).GetString());
    EXPECT_STREQ(L"Wed", date.GetDayName(true, true).GetString());
    EXPECT_STREQ(L"Mittwoch", date.GetDayName(false, false).GetString());
    EXPECT_STREQ(L"March", date.GetMonthName(false, true, false).GetString());
    EXPECT_STREQ(L"Mär", date.GetMonthName(true, false, false).GetString());
    EXPECT_STREQ(L"PM", date.GetAMPMText(false, true).GetString());
    EXPECT_STREQ(L"P", date.GetAMPMText(true, true).GetString());
    EXPECT_STREQ(L"AM", KvDate(D(2008, 3, 5, 11, 59, 59)).GetAMPMText(false, true).GetString());

    // Midnight on 1 January stands for a year without month or day, so the month name is empty.
    // Setting the third flag gives "January" all the same, and so does adding KvDateDayMarker to
    // the value.
    KvDate bareYear(D(2008, 1, 1));
    EXPECT_STREQ(L"", bareYear.GetMonthName(false, true, false).GetString());
    EXPECT_STREQ(L"January", bareYear.GetMonthName(false, true, true).GetString());
    EXPECT_STREQ(L"January", KvDate(D(2008, 1, 1) + KvDateDayMarker).GetMonthName(false, true, false).GetString());

    // An empty date gives "0" as its day number but an empty year text, so the two can't be tested
    // in the same way.
    EXPECT_STREQ(L"0", KvDate().GetDayNumberText().GetString());
    EXPECT_STREQ(L"", KvDate().GetYearText().GetString());

    EXPECT_STREQ(L"Sunday", GetWeekdayName(1, false, true).GetString());
    EXPECT_STREQ(L"Sat", GetWeekdayName(7, true, true).GetString());
    EXPECT_STREQ(L"Sonntag", GetWeekdayName(1, false, false).GetString());
    EXPECT_STREQ(L"", GetWeekdayName(8, false, true).GetString());
    EXPECT_STREQ(L"", GetWeekdayName(0, false, true).GetString());

    // Without a helper these names come back empty, unlike the HTTP date text, which has its own
    // English names. The date object was made earlier and keeps working, so the helper is looked
    // up at the call.
    KvSetDateTimeHelper(nullptr);
    EXPECT_STREQ(L"", date.GetDayName(false, true).GetString());
    EXPECT_STREQ(L"", date.GetMonthName(false, true, true).GetString());
    EXPECT_STREQ(L"", date.GetAMPMText(false, true).GetString());
    EXPECT_STREQ(L"", GetWeekdayName(1, false, true).GetString());
}
