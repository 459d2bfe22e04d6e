// Date texts by pattern and in the locale's forms.
#include "DateTestSupport.h"

#include "runtime/KvDate.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

using namespace datetest;

namespace
{

// The whole part counts days and the fraction is the time of day: 14:07:09 is 50829 s, and 50829 /
// 86400 = 0.588298611.
const double kMarch5 = 39512.588298611112;  // 2008-03-05 14:07:09

}  // namespace

TEST(DateFormat, PatternsWithEnglishNames)
{
    // The German locale makes the flag count: without FormatEnglishNames the same date gives
    // Mittwoch and März, as the next test shows.
    CDateEnvironment env("UTC", "de_DE.UTF-8", kMidJune2025);
    ASSERT_NEAR(D(2008, 3, 5, 14, 7, 9), kMarch5, 1e-9);
    // Runs of a code letter are cut from the left into the longest known code, and the rest is
    // read again. ddddd is dddd then d, giving Wednesday5; MMMMM is MMMM then M, giving March3;
    // yyyyy is yyyy then y, where y gives 8 for 2008, so the result is 20088.
    struct Case
    {
        const wchar_t* pattern;
        const wchar_t* expected;
    } cases[] = {
        {L"dddd, MMMM d, yyyy", L"Wednesday, March 5, 2008"},
        {L"ddd dd MMM yy", L"Wed 05 Mar 08"},
        {L"h:mm:ss tt", L"2:07:09 PM"},
        {L"hh:m:s t", L"02:7:9 P"},
        {L"H HH M MM", L"14 14 3 03"},
        {L"HH\"h\"mm", L"14h07"},
        {L"HHhmm", L"14207"},  // the unquoted h is the 12-hour code
        {L"yyy", L"088"},      // yy then y
        {L"yyyyy", L"20088"},
        {L"ddddd", L"Wednesday5"},
        {L"MMMMM", L"March3"},
        {L"%Y-%m-%d %H:%M:%S", L"2008-03-05 14:07:09"},
        {L"%j", L"065"},
        {L"%w", L"3"},
        {L"%I %p %a %A %b %B %y", L"02 PM Wed Wednesday Mar March 08"},
        {L"%U %W", L"09 09"},
        {L"filename", L"20080305-140709"},
        {L"\"Year\" year", L"Year 2008"},
        {L"YEAR Month DAYNAME", L"2008 March Wednesday"},
        {L"Hour", L"14"},
        {L"Day", L"5"},
        {L"hour:minute:second", L"14:7:9"},
        {L"dayordinal", L"5th"},
        {L"decade", L"2000's"},
        {L"%%", L"%"},
        {L"%Q", L"%Q"},
        {L"100%", L"100%"},
        {L"\"\"", L"\""},
        {L"\"abc", L"abc"},
        {L"\"a\"\"b\"", L"ab"},  // a doubled quote inside a run ends it and starts another
        {L"da", L"5a"},          // a pattern that ends inside a keyword does not match it
        {L"yea", L"8ea"},
        {L"", L""},
        {L"d. MMMM → yyyy", L"5. March → 2008"},
    };
    // Text that matches no code is copied: %Q and the lone % after 100 come out as written.
    // Keywords match in upper or lower case and win over letter codes, so YEAR gives 2008, while
    // the cut-off yea falls back to y plus the letters ea.
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.expected, KvDate(kMarch5).Format(c.pattern, KvDate::FormatEnglishNames).GetString())
            << Utf8(c.pattern);
    }
}

TEST(DateFormat, FlagsAndLocalNames)
{
    CDateEnvironment env("UTC", "de_DE.UTF-8", kMidJune2025);
    KvDate date(kMarch5);
    EXPECT_STREQ(L"d", date.Format(L"d", KvDate::FormatNoLetterCodes).GetString());
    // Without keywords the y is read as a letter code, 8 for 2008, and ear is copied.
    EXPECT_STREQ(L"8ear", date.Format(L"year", KvDate::FormatNoKeywords).GetString());
    // The % is plain text here, but the d after it is still a letter code and gives the day.
    EXPECT_STREQ(L"%5", date.Format(L"%d", KvDate::FormatNoPercentCodes).GetString());
    EXPECT_STREQ(L"%d year", date.Format(L"%d year", KvDate::FormatNoPercentCodes | KvDate::FormatNoLetterCodes |
                                                          KvDate::FormatNoKeywords)
                                  .GetString());
    // Local names without the English flag.
    EXPECT_STREQ(L"Mittwoch, 5. März 2008", date.Format(L"dddd, d. MMMM yyyy").GetString());
    EXPECT_STREQ(L"Mi Mär März Mittwoch", date.Format(L"%a %b %B dayname").GetString());

    // FormatInto replaces what the string held; the empty value gives the empty text.
    KvString out(L"old");
    date.FormatInto(out, L"yyyy");
    EXPECT_STREQ(L"2008", out.GetString());
    // The last argument is the text for an empty date. The string still holds 2008 from the call
    // before, so the old text must be overwritten on this path too.
    KvDate().FormatInto(out, L"yyyy", 0, L"never");
    EXPECT_STREQ(L"never", out.GetString());
    EXPECT_STREQ(L"", KvDate().Format(L"yyyy").GetString());
}

TEST(DateFormat, DayOrdinalsAndDecades)
{
    CDateEnvironment env("UTC");
    struct Case
    {
        int day;
        const wchar_t* expected;
    } ordinals[] = {{1, L"1st"},  {2, L"2nd"},  {3, L"3rd"},  {5, L"5th"}, {11, L"11st"},
                    {12, L"12nd"}, {13, L"13rd"}, {22, L"22nd"}, {30, L"30th"}};
    for (const Case& c : ordinals)
        EXPECT_STREQ(c.expected, KvDate(D(2008, 3, c.day)).Format(L"dayordinal").GetString()) << c.day;
    EXPECT_STREQ(L"1980's", KvDate(D(1987, 6, 1)).Format(L"decade").GetString());
    EXPECT_STREQ(L"1900's", KvDate(D(1900, 6, 1)).Format(L"decade").GetString());
    EXPECT_STREQ(L"", KvDate(D(0, 6, 1)).Format(L"decade").GetString());  // year 0 is not positive
}

TEST(DateFormat, BareYear)
{
    CDateEnvironment env("UTC");
    // Midnight on 1 January without a marker stands for the year alone. Month names then come out
    // empty, while numeric codes still give 01.
    KvDate year(D(2008, 1, 1));
    EXPECT_STREQ(L" 2008", year.Format(L"MMMM yyyy", KvDate::FormatEnglishNames).GetString());
    EXPECT_STREQ(L"01/2008", year.Format(L"MM/yyyy").GetString());
    EXPECT_STREQ(L"", year.Format(L"%B").GetString());
    EXPECT_STREQ(L"", year.Format(L"month").GetString());
    EXPECT_STREQ(L"01", year.Format(L"%m").GetString());
    // A real 1 January has its month.
    EXPECT_STREQ(L"January 2008",
                 KvDate(D(2008, 1, 1) + KvDateDayMarker).Format(L"MMMM yyyy", KvDate::FormatEnglishNames).GetString());
}

// The percent codes that strftime also has give its text, in the "C" locale.
TEST(DateFormat, PercentCodesAgreeWithStrftime)
{
    CDateEnvironment env("UTC");
    const wchar_t* pattern = L"%a %A %b %B %d %H %I %j %m %M %p %S %U %w %W %y %Y";
    const char* format = "%a %A %b %B %d %H %I %j %m %M %p %S %U %w %W %y %Y";
    // Every day of four years, at a time that moves through the day (never
    // midnight: 1 January at midnight is a bare year, whose month is unnamed).
    double first = D(2007, 1, 1);
    // 1464 days from 1 January 2007 run past the end of 2010, so the leap day of 2008 and every
    // year change between are covered.
    for (int i = 0; i < 4 * 366; ++i)
    {
        // The remainder lies in 0 to 86398, so adding 1 gives second 1 to 86399 of the day and
        // never midnight. The first day is tested at 00:00:01.
        double value = first + i + ((i * 7919) % 86399 + 1) / 86400.0;
        KvDateFields fields;
        fields.SetFromDate(value);
        struct tm tm = fields.GetTm();
        // Besides %j, the week numbers %U and %W are computed from this field, so 1 January has to
        // be 0.
        tm.tm_yday -= 1;  // strftime counts from 0
        char expected[256];
        strftime(expected, sizeof(expected), format, &tm);
        ASSERT_EQ(std::string(expected), Utf8(KvDate(value).Format(pattern, KvDate::FormatEnglishNames)))
            << value;
    }
}

TEST(DateFormat, ElapsedKeywords)
{
    CDateEnvironment env("UTC", "C", kMidJune2025);
    double now = KvDate::GetCurrentDate().GetValue();
    // The extra half second keeps rounding in the day fraction from turning 65 s into 64: 65.5 s
    // is cut to 1:05 either way.
    EXPECT_STREQ(L"1:05", KvDate(now - 65.5 / 86400).Format(L"elapsed").GetString());
    EXPECT_STREQ(L"1:05 ago", KvDate(now - 65.5 / 86400).Format(L"elapsedago").GetString());
    EXPECT_STREQ(L"2.3 days ago", KvDate(now - 200000.5 / 86400).Format(L"elapsedago").GetString());
    EXPECT_STREQ(L"-1:05", KvDate(now + 65.5 / 86400).Format(L"elapsed").GetString());
    // More than 68 years stay positive instead of wrapping around.
    EXPECT_STREQ(L"68.10 years", KvDate(D(1901, 1, 1)).Format(L"elapsed").GetString());
    // With no helper set, the ago suffix is missing. This comes last because the elapsedago checks
    // above need the helper.
    KvSetDateTimeHelper(nullptr);
    EXPECT_STREQ(L"1:05", KvDate(now - 65.5 / 86400).Format(L"elapsedago").GetString());
}

TEST(DateFormat, ShortDates)
{
    struct Case
    {
        const char* locale;
        // A short date handed to the environment; 2007-01-07 puts the year first, so 5 March 2008
        // becomes 2008 Mar 5.
        const char* shortDate;
        // The clock is fixed in June 2025, so a date in 2025 leaves its year out and one in 2008
        // shows it.
        double value;
        // Asks for the time, which appears only if the value has one. Exact midnight counts as no
        // time; KvDateMidnightMarker makes it a real midnight, written Midnight, and 12:00:00 is
        // written Noon.
        bool withTime;
        const wchar_t* expected;
    } cases[] = {
        {"C", "", D(2025, 3, 5, 14, 7, 9), false, L"Mar 5"},
        {"C", "", D(2008, 3, 5, 14, 7, 9), false, L"Mar 5 2008"},
        {"C", "", D(2008, 3, 5, 14, 7, 9), true, L"Mar 5 2008 02:07:09 pm"},
        {"C", "", D(2008, 3, 5, 12), true, L"Mar 5 2008 Noon"},
        {"C", "", D(2008, 3, 5), true, L"Mar 5 2008"},  // no time
        {"C", "", D(2008, 3, 5) + KvDateMidnightMarker, true, L"Mar 5 2008 Midnight"},
        {"C", "", D(2007, 1, 1), true, L"2007"},
        {"de_DE.UTF-8", "", D(2025, 1, 7), false, L"7 Jan"},
        {"de_DE.UTF-8", "", D(2007, 1, 7), false, L"7 Jan 2007"},
        {"de_DE.UTF-8", "", D(2008, 3, 5), false, L"5 Mär 2008"},
        {"de_DE.UTF-8", "", D(2007, 1, 1), false, L"2007"},
        {"C", "2007-01-07", D(2008, 3, 5), false, L"2008 Mar 5"},
        {"C", "2007-01-07", D(2025, 3, 5), false, L"Mar 5"},
    };
    for (const Case& c : cases)
    {
        CDateEnvironment env("UTC", c.locale, kMidJune2025, c.shortDate);
        EXPECT_STREQ(c.expected, KvDate(c.value).GetShortDateText(c.withTime).GetString())
            << c.locale << " " << c.shortDate << " " << c.value;
    }
    CDateEnvironment env("UTC");
    EXPECT_STREQ(L"", KvDate().GetShortDateText(true).GetString());
}

TEST(DateFormat, LocaleForms)
{
    {
        CDateEnvironment env("UTC");
        EXPECT_STREQ(L"never", KvDate().GetDisplayText(true, L"never").GetString());
        EXPECT_STREQ(L"2007", KvDate(D(2007, 1, 1)).GetDisplayText(true, L"never").GetString());
        EXPECT_STREQ(L"01/07/07", KvDate(D(2007, 1, 7)).GetDisplayText(false, L"").GetString());
        EXPECT_STREQ(L"01/07/07", KvDate(D(2007, 1, 7)).GetDisplayText(true, L"").GetString());
        EXPECT_STREQ(L"03/05/08 02:07:09 pm", KvDate(kMarch5).GetDisplayText(true, L"").GetString());
        EXPECT_STREQ(L"03/05/08", KvDate(kMarch5).Format(L"date").GetString());
        EXPECT_STREQ(L"03/05/08 02:07:09 pm", KvDate(kMarch5).Format(L"datetime").GetString());
        EXPECT_STREQ(L"03/05/08 02:07:09 pm", KvDate(kMarch5).Format(L"%c").GetString());
        EXPECT_STREQ(L"03/05/08", KvDate(kMarch5).Format(L"%x").GetString());
        EXPECT_STREQ(L"02:07:09 pm", KvDate(kMarch5).Format(L"time").GetString());
        EXPECT_STREQ(L"02:07:09 pm", KvDate(kMarch5).Format(L"%X").GetString());
        EXPECT_STREQ(L"02:07:09 PM", KvDate(kMarch5).GetTimeText(false).GetString());
        EXPECT_STREQ(L"Noon", KvDate(D(2008, 3, 5, 12)).GetClockText().GetString());
        EXPECT_STREQ(L"Midnight", KvDate(D(2008, 3, 5) + KvDateMidnightMarker).GetClockText().GetString());
        // One second past twelve is an ordinary time; the word Noon needs 12:00:00 exactly.
        EXPECT_STREQ(L"12:00:01 pm", KvDate(D(2008, 3, 5, 12, 0, 1)).GetClockText().GetString());
    }
    {
        // Each block ends its environment before the next one sets another locale.
        CDateEnvironment env("UTC", "en_US.UTF-8");
        EXPECT_STREQ(L"03/05/2008 02:07:09 pm", KvDate(kMarch5).GetDisplayText(true, L"").GetString());
    }
    {
        CDateEnvironment env("UTC", "de_DE.UTF-8");
        EXPECT_STREQ(L"05.03.2008", KvDate(kMarch5).GetDisplayText(false, L"").GetString());
    }
}
