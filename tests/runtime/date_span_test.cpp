// Span and clock texts, range comparisons and the stopwatches.
#include "runtime/KvClock.h"
#include "runtime/KvDateSpan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

namespace
{

// Wall and monotonic clocks that move only when told; a settable decimal mark.
class ManualClock : public CKvSystemClock
{
public:
    double wallMs = 1.0e12;
    // The two readings are separate fields, so a test can set the wall clock back while monotonic
    // time runs on.
    double monotonicMs = 5000.0;
    wchar_t mark = L'.';
    double GetWallClockMs() override { return wallMs; }
    double GetMonotonicMs() override { return monotonicMs; }
    wchar_t GetDecimalMark() override { return mark; }
    double GetUTCOffsetInJanuary() override { return 0.0; }
};

// The std::string is built while the temporary KvUTF8Text still exists, so the result does not
// point into it.
std::string Utf8(const KvString& s)
{
    return KvUTF8Text(s).GetText();
}

}  // namespace

TEST(FormatDuration, ClockTexts)
{
    ManualClock clock;  // "." as the decimal mark whatever the machine's locale
    // Declared after the clock, so it is destroyed first and never outlives the object it points
    // to.
    KvScopedClock scoped(&clock);
    struct Case
    {
        double seconds;
        // hoursFrom is the hour count from which an hours part appears: with 2, 7199 s is 119 * 60
        // + 59 and stays "119:59", while 7200 s becomes "2:00:00". 0 shows hours even when they
        // are zero, and -1 never shows them. A decimals value of -1 writes a fraction only as long
        // as needed, as in "05.5".
        int hoursFrom, decimals;
        bool twoDigitHours;
        const char* expected;
    } cases[] = {
        {3725.5, 1, -1, false, "1:02:05.5"},
        {3725, 1, 0, true, "01:02:05"},
        {3725, -1, 0, false, "62:05"},
        {65, 0, 0, false, "0:01:05"},
        {-65, 1, 0, false, "-1:05"},
        {-3725, 1, 0, false, "-1:02:05"},
        {5, 1, 2, false, "0:05.00"},
        {-0.5, 1, -1, false, "0:00.5"},  // a whole part of 0 has no minus
        {0, 1, 0, false, "0:00"},
        {59, 1, 0, false, "0:59"},
        {3599, 1, 0, false, "59:59"},
        {3600, 1, 0, false, "1:00:00"},
        {7200, 2, 0, false, "2:00:00"},
        {7199, 2, 0, false, "119:59"},
        {360000, 1, 0, false, "100:00:00"},
        {5.26, 1, 1, false, "0:05.3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Utf8(FormatDuration(c.seconds, c.hoursFrom, c.decimals, c.twoDigitHours, 0)))
            << c.seconds << " " << c.hoursFrom << " " << c.decimals;

    EXPECT_EQ("1:02:05", Utf8(FormatDurationSeconds(3725, 1, false)));
    EXPECT_EQ("62:05", Utf8(FormatDurationSeconds(3725, -1, false)));
    // NaN gives the text of zero. For 1e300, far beyond any 64-bit count, only a non-empty text is
    // required.
    EXPECT_EQ("0:00", Utf8(FormatDuration(NAN, 1, 0, false, 0)));
    EXPECT_FALSE(FormatDuration(1e300, 1, 0, false, 0).IsEmpty());
}

TEST(FormatDuration, DecimalMarkOfTheLocale)
{
    ManualClock clock;
    clock.mark = L',';
    KvScopedClock scoped(&clock);
    EXPECT_EQ("1:02:05,5", Utf8(FormatDuration(3725.5, 1, -1, false, 0)));
    // The flag in the last argument forces a point, although the clock still reports a comma.
    EXPECT_EQ("1:02:05.5", Utf8(FormatDuration(3725.5, 1, -1, false, KvString::DoublePointMark)));
}

TEST(FormatTimeSpan, Styles)
{
    ManualClock clock;
    KvScopedClock scoped(&clock);
    struct Case
    {
        int64_t seconds;
        // Styles 0 and 7 give clock text below 86400 s, then hours, days and years; 200000 / 86400
        // = 2.31 gives "2.3 days". Style 1 uses a single unit and keeps its plural for 1. Style 2
        // rounds to whole minutes first: 3570 s is 59.5 minutes, rounds to 60 and reads "1 hour".
        // Style 4 drops a single leftover minute but keeps seven. Style 3 drops a zero decimal, so
        // 2.05 hours reads "2 hours".
        unsigned style;
        const char* expected;
    } cases[] = {
        {65, 0, "1:05"},
        {3725, 0, "1:02:05"},
        {-65, 0, "-1:05"},
        {-100000, 0, "-27:46:40"},
        {86399, 0, "23:59:59"},
        {86400, 0, "24.0 hours"},
        {172799, 0, "48.0 hours"},
        {172800, 0, "2.0 days"},
        {200000, 0, "2.3 days"},
        {31536000, 0, "1.00 years"},
        {40000000, 0, "1.27 years"},
        {45, 1, "45 seconds"},
        {1, 1, "1 seconds"},
        {-5, 1, "-5 seconds"},
        {600, 1, "10 minutes"},
        {7199, 1, "120 minutes"},
        {7200, 1, "2.0 hours"},
        {29, 2, "29 seconds"},
        {1, 2, "1 second"},
        {0, 2, "0 seconds"},
        {30, 2, "1 minute"},
        {90, 2, "2 minutes"},
        {3570, 2, "1 hour"},
        {5400, 2, "1 hour 30 minutes"},
        {3630, 2, "1 hour 1 minute"},
        {-29, 2, "-29 seconds"},
        {-90, 2, "-90 seconds"},  // negative minutes fall back to seconds
        {3630, 4, "1 hour"},
        {4020, 4, "1 hour 7 minutes"},
        {7200, 4, "2 hours"},
        {7380, 3, "2 hours"},
        {7440, 3, "2.1 hours"},
        {9000, 3, "2.5 hours"},
        {600, 3, "10 minutes"},
        {65, 7, "1:05"},
        {86400, 7, "24.0 hours"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Utf8(FormatTimeSpan(c.seconds, c.style))) << c.seconds << " style " << c.style;
    // The 64-bit ends do not wrap the rounding of minutes.
    EXPECT_FALSE(FormatTimeSpan(INT64_MAX, 2).IsEmpty());
    EXPECT_FALSE(FormatTimeSpan(INT64_MIN, 2).IsEmpty());
}

TEST(ParseClockText, Pieces)
{
    struct Case
    {
        const wchar_t* text;
        // Pieces are weighted by position, and a fourth one is ignored: "1:2:3:4" is 3600 + 120 +
        // 3. A sign belongs to its own piece only, so "-1:30" is -60 + 30 = -30. Empty leading
        // pieces count as zero, and either decimal mark is read.
        double seconds;
    } cases[] = {
        {L"1:02:03.5", 3723.5}, {L"2:30", 150},     {L"45", 45},       {L"1:2:3:4", 3723},
        {L"", 0},               {L"1:02,5", 62.5},  {L" 1 : 30 ", 90}, {L"-1:30", -30},
        {L"+2:00", 120},        {L"abc", 0},        {L"::5", 5},       {L"1:", 1},  // a trailing delimiter adds no piece
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.seconds, ParseClockText(c.text)) << Utf8(KvString(c.text));
    EXPECT_DOUBLE_EQ(0, ParseClockText(nullptr));

    // Halves round away from zero: 59.5 becomes 60 and -0.5 becomes -1. Results too large for 32
    // bits stop at INT32_MAX instead of wrapping.
    EXPECT_EQ(60, ParseClockSeconds(L"0:59.5"));
    EXPECT_EQ(59, ParseClockSeconds(L"0:59.4"));
    EXPECT_EQ(-1, ParseClockSeconds(L"-0.5"));
    EXPECT_EQ(0, ParseClockSeconds(L""));
    EXPECT_EQ(INT32_MAX, ParseClockSeconds(L"99999999999:00:00"));
}

TEST(DateRanges, KindsAndOverlaps)
{
    struct Case
    {
        double sb, eb, tolerance;
        // Range A is 10..20 throughout. Kind 1 is B before A, 2 is after it, 3 reaches into A from
        // before, 5 lies inside, and 4 runs to the end of A or past it. The tolerance is in
        // seconds while dates are in days: 9.95 leaves a gap of 4320 s, more than 3600, so it
        // stays kind 1, but 9.99 leaves 864 s and becomes kind 3.
        int kind;
        // Kind 3 measures from the start of A to the end of B, 15 - 10 = 5. Kind 4 measures from
        // the start of B to the end of A, so 5..25 gives 20 - 5 = 15.
        double overlapDays;
    } cases[] = {
        {21, 22, 0, 2, 0},
        {5, 9, 0, 1, 0},
        {12, 15, 0, 5, 3},
        {5, 15, 0, 3, 5},
        {15, 25, 0, 4, 5},
        {5, 25, 0, 4, 15},   // enclosing A counts as reaching past its end
        {20, 22, 0, 2, 0},   // touching at the end
        {5, 10, 0, 1, 0},    // touching at the start
        {10, 20, 0, 4, 10},  // equal ranges: the end is not before end A
        {20, 22, 3600, 4, 0},
        {10, 20, 3600, 5, 10},
        {5, 9.95, 3600, 1, 0},
        {5, 9.99, 3600, 3, -0.01},  // within the tolerance before A: a negative overlap
    };
    for (const Case& c : cases)
    {
        // Starting from -1 shows that kinds 1 and 2 also write their 0 instead of leaving the
        // caller's variable alone.
        double overlap = -1;
        EXPECT_EQ(c.kind, CompareDateRanges(10, 20, c.sb, c.eb, &overlap, c.tolerance)) << c.sb << ".." << c.eb;
        EXPECT_NEAR(c.overlapDays * 86400, overlap, 1e-6) << c.sb << ".." << c.eb;
        // The overlap pointer is optional, and leaving it out must not change the kind.
        EXPECT_EQ(c.kind, CompareDateRanges(10, 20, c.sb, c.eb, nullptr, c.tolerance));
    }

    // Both ends are excluded without a tolerance. One second of tolerance takes them in, but a
    // date two seconds past the end stays out.
    EXPECT_TRUE(IsDateInRange(10, 20, 15));
    EXPECT_FALSE(IsDateInRange(10, 20, 20));
    EXPECT_FALSE(IsDateInRange(10, 20, 10));
    EXPECT_TRUE(IsDateInRange(10, 20, 20, 1.0));
    EXPECT_TRUE(IsDateInRange(10, 20, 10, 1.0));
    EXPECT_FALSE(IsDateInRange(10, 20, 20 + 2.0 / 86400, 1.0));

    double overlap = 0;
    // The result is 1 for a range inside A, 0 for none, and the caller's last argument, here 7,
    // for a partial overlap at either end.
    EXPECT_EQ(1, GetRangeOverlap(10, 20, 12, 15, &overlap, 0, 7));
    EXPECT_EQ(7, GetRangeOverlap(10, 20, 5, 15, &overlap, 0, 7));
    EXPECT_EQ(7, GetRangeOverlap(10, 20, 15, 25, &overlap, 0, 7));
    EXPECT_EQ(0, GetRangeOverlap(10, 20, 21, 22, &overlap, 0, 7));
    EXPECT_EQ(0, GetRangeOverlap(10, 20, 5, 9, nullptr, 0, 7));
}

TEST(Timers, LowPrecisionFollowsTheWallClock)
{
    ManualClock clock;
    KvScopedClock scoped(&clock);
    KvTimerLowPrecision timer;  // started by its constructor
    EXPECT_DOUBLE_EQ(0, timer.GetElapsed(false));
    // Quarters of a millisecond are exact in a double of this size, so the differences come out
    // without rounding.
    clock.wallMs += 100.25;
    EXPECT_DOUBLE_EQ(100.25, timer.GetElapsed(false));
    clock.wallMs += 50;
    EXPECT_DOUBLE_EQ(150.25, timer.GetElapsed(true));  // restarts from this reading
    EXPECT_DOUBLE_EQ(0, timer.GetElapsed(false));
    clock.wallMs -= 3600000;  // the system time is set back
    // A clock set back gives a negative elapsed time; it is not clamped to zero.
    EXPECT_DOUBLE_EQ(-3600000, timer.GetElapsed(false));
    clock.wallMs += 10;
    EXPECT_EQ(&timer, &timer.Start());
    EXPECT_DOUBLE_EQ(clock.wallMs, timer.GetStartTime());
}

TEST(Timers, MonotonicTimerIgnoresWallClockChanges)
{
    ManualClock clock;
    KvScopedClock scoped(&clock);
    KvTimer timer;
    // Calls through the base reference must reach the monotonic versions. If they did not, the
    // wall clock step below would show up as an hour of negative time.
    KvTimerLowPrecision& base = timer;  // the operations are virtual
    clock.wallMs -= 3600000;
    clock.monotonicMs += 40;
    EXPECT_DOUBLE_EQ(40, base.GetElapsed(false));
    // The earlier reading with false left the start alone, so this one still sees the full 40
    // before it restarts.
    EXPECT_DOUBLE_EQ(40, base.GetElapsed(true));
    clock.monotonicMs += 5;
    EXPECT_DOUBLE_EQ(5, base.GetElapsed(false));
    base.Start();
    EXPECT_DOUBLE_EQ(0, base.GetElapsed(false));
}

TEST(Timers, SystemClocksCountMilliseconds)
{
    KvTimerLowPrecision wall;
    KvTimer monotonic;
    usleep(100 * 1000);
    // Only lower bounds: the units must be milliseconds.
    EXPECT_GE(wall.GetElapsed(false), 95.0);
    // A timer counting seconds would read about 0.1 and fail here. One counting microseconds would
    // read at least 100000 and fail the upper bound below.
    EXPECT_GE(monotonic.GetElapsed(false), 99.0);
    EXPECT_LT(monotonic.GetElapsed(false), 60000.0);
}
