// Local time and UTC, the system's time forms, file dates and the current time.
#include "runtime/CDateTimeHelper.h"
#include "runtime/KvClock.h"
#include "runtime/KvFileDates.h"
#include "runtime/KvTimeZone.h"
#include "system/KvFile.h"
#include "system/KvFileInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// Sets TZ for the lifetime of the object.
class ScopedZone
{
public:
    // TZ belongs to the whole process, so create this before starting threads and before a
    // ZoneClock, which reads the zone when it is built.
    explicit ScopedZone(const char* zone)
    {
        const char* old = getenv("TZ");
        // An unset TZ and an empty one mean different things to the C library, so this flag is
        // kept apart from the text. The text is copied before setenv, which may invalidate the
        // pointer from getenv.
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedZone()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library keeps the zone it has parsed; tzset makes it take up the restored value.
        tzset();
    }

private:
    bool m_had;
    std::string m_old;
};

// The standard offset of the process's zone at 2008-01-10, found as the
// date-time helper finds it: local and UTC fields of one instant, both read
// back with mktime, the UTC copy marked as standard time.
double StandardOffsetDays()
{
    const time_t instant = 1200000000;
    struct tm local, utc;
    localtime_r(&instant, &local);
    gmtime_r(&instant, &utc);
    // The zero makes mktime apply the standard offset even where January is summer. In Sydney the
    // UTC fields 21:20 are read at +10 hours and give an instant ten hours before the real one,
    // hence 10/24; summer time would give eleven.
    utc.tm_isdst = 0;
    return static_cast<double>(mktime(&local) - mktime(&utc)) / 86400.0;
}

// Each clock starts its wall clock far beyond the previous one, so the
// process-wide caches of the current time always re-base on its first use.
double NextWallBase()
{
    static double s_next = 1.0e13;
    // The step is 1.0e8 ms, more than a day, while the caches re-base after one second.
    s_next += 1.0e8;
    return s_next;
}

// The process's zone (TZ) with a clock that moves only when told, and the
// zone's standard offset in place of the date-time helper.
class ZoneClock : public CKvSystemClock
{
public:
    // The offset is worked out once, here, so the wanted zone must already be set; a later change
    // of TZ does not reach it.
    ZoneClock() : wallMs(NextWallBase()), offset(StandardOffsetDays()) {}
    int64_t now = 1215000000;  // 2008-07-02 12:00 UTC
    double wallMs;
    double offset;
    // The two counters let a test show that a cached read did no zone work.
    int localTimeCalls = 0;
    int offsetCalls = 0;
    int64_t GetTimeT() override { return now; }
    double GetWallClockMs() override { return wallMs; }
    bool GetLocalTime(int64_t seconds, struct tm* out) override
    {
        ++localTimeCalls;
        // Only the count is added; the real zone rules of the C library still apply.
        return CKvSystemClock::GetLocalTime(seconds, out);
    }
    double GetUTCOffsetInJanuary() override
    {
        ++offsetCalls;
        return offset;
    }
};

// Takes the fields as they stand, with no zone applied. Whether the result means local time or UTC
// is up to the caller.
KvDate MakeDate(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    KvDate date;
    date.Set(y, mo, d, h, mi, s);
    return date;
}

// Covers no offset, offsets east and west of UTC, and a southern zone whose summer time spans the
// new year.
const char* const s_zones[] = {"UTC", "Europe/Berlin", "America/New_York", "Australia/Sydney"};

}  // namespace

// The dates are the changeover Sundays of 2009, tested a minute apart. Summer time starts at 2:00,
// and at the end 1:00 is still inside but 1:01 is not. March 8 at noon is summer time under the
// American rule but not yet under the European one. Unknown rule numbers and an empty date give
// false.
TEST(TimeZone, FixedRulesOfDaylightSaving)
{
    struct Case
    {
        KvDate date;
        int rule;
        bool inForce;
    } cases[] = {
        {MakeDate(2009, 3, 8, 1, 59, 0), KvDaylightSavingUnitedStates, false},
        {MakeDate(2009, 3, 8, 2, 0, 0), KvDaylightSavingUnitedStates, true},
        {MakeDate(2009, 11, 1, 1, 0, 0), KvDaylightSavingUnitedStates, true},
        {MakeDate(2009, 11, 1, 1, 1, 0), KvDaylightSavingUnitedStates, false},
        {MakeDate(2009, 7, 4, 12, 0, 0), KvDaylightSavingUnitedStates, true},
        {MakeDate(2009, 1, 4, 12, 0, 0), KvDaylightSavingUnitedStates, false},
        {MakeDate(2009, 3, 29, 1, 59, 0), KvDaylightSavingEuropeanUnion, false},
        {MakeDate(2009, 3, 29, 2, 0, 0), KvDaylightSavingEuropeanUnion, true},
        {MakeDate(2009, 10, 25, 1, 0, 0), KvDaylightSavingEuropeanUnion, true},
        {MakeDate(2009, 10, 25, 1, 1, 0), KvDaylightSavingEuropeanUnion, false},
        {MakeDate(2009, 3, 8, 12, 0, 0), KvDaylightSavingEuropeanUnion, false},
        {MakeDate(2009, 7, 4, 12, 0, 0), 3, false},
        {MakeDate(2009, 7, 4, 12, 0, 0), -1, false},
        {KvDate(), KvDaylightSavingUnitedStates, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inForce, c.date.IsDaylightSaving(c.rule)) << c.date.GetValue() << " rule " << c.rule;
}

TEST(TimeZone, UTCToLocalMatchesTheCLibrary)
{
    for (const char* zone : s_zones)
    {
        ScopedZone tz(zone);
        ZoneClock clock;
        KvScopedClock scoped(&clock);
        // Every hour (and a few odd minutes) of 2008 to 2010.
        for (int64_t t = 1199145600; t < 1293840000; t += 3600 + 60)
        {
            // The 61-minute step moves one minute further into the hour each time, so changes are
            // met at varying minutes.
            const time_t instant = static_cast<time_t>(t);
            struct tm local;
            localtime_r(&instant, &local);
            // struct tm counts years from 1900 and months from 0, while Set takes the calendar
            // numbers.
            const double expected = MakeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                             local.tm_hour, local.tm_min, local.tm_sec);
            KvDate d;
            d.SetFromTimeT(t, 0, true, true);
            // The tolerance of 1e-7 days is under 9 ms, so an error of a single second, about
            // 1.2e-5 days, fails.
            ASSERT_NEAR(expected, d.GetValue(), 1e-7) << zone << " " << t;

            // Back to UTC gives the instant, except within the hour before a
            // change of daylight saving.
            KvDate utc = d;
            utc.LocalToUTC();
            struct tm later;
            // Looks one hour ahead for a change. In Berlin on 2009-10-25, 00:30 and 01:30 UTC are
            // both 02:30 local time, so the local value alone cannot name the instant and such
            // hours are skipped.
            const time_t next = instant + 3600;
            localtime_r(&next, &later);
            if (later.tm_isdst == local.tm_isdst)
            {
                ASSERT_EQ(t, utc.GetTimeT(0, false)) << zone << " " << t;
                // Asks d and not utc, because the local rule needs local fields and only the copy
                // was converted.
                ASSERT_EQ(local.tm_isdst > 0, d.IsDaylightSaving(KvDaylightSavingLocal)) << zone << " " << t;
            }
        }
    }
}

TEST(TimeZone, ProcessZoneExamples)
{
    {
        ScopedZone tz("Europe/Berlin");
        ZoneClock clock;
        KvScopedClock scoped(&clock);
        EXPECT_NEAR(1.0 / 24, GetJanuaryUTCOffset(), 1e-12);

        KvDate d;
        EXPECT_TRUE(d.SetFromTimeT(0, 0, false, false));
        // Day 25569 is 1970-01-01, the zero of time_t, and a day counts as 1.0.
        EXPECT_DOUBLE_EQ(25569, d.GetValue());
        d.SetFromTimeT(0, 0, true, false);
        EXPECT_NEAR(25569 + 1.0 / 24, d.GetValue(), 1e-12);
        // With the last flag set, time 0 becomes an empty date instead of 1970, and the call still
        // reports success.
        EXPECT_TRUE(d.SetFromTimeT(0, 0, true, true));
        EXPECT_TRUE(d.IsEmpty());
        // The second argument is subtracted first: 87400 - 1000 is 86400 seconds, exactly one day
        // after 25569.
        d.SetFromTimeT(1000 + 86400, 1000, false, true);
        EXPECT_DOUBLE_EQ(25570, d.GetValue());

        const KvDate summerNoon = MakeDate(2009, 7, 1, 12, 0, 0);
        EXPECT_TRUE(summerNoon.IsDaylightSaving(KvDaylightSavingLocal));
        EXPECT_FALSE(MakeDate(2009, 1, 15, 12, 0, 0).IsDaylightSaving(KvDaylightSavingLocal));
        EXPECT_EQ(1246442400, summerNoon.GetTimeT(0, true));  // 10:00 UTC
        struct timeval tv;
        EXPECT_TRUE(summerNoon.GetTimeval(&tv));
        EXPECT_EQ(1246442400, tv.tv_sec);
        EXPECT_EQ(0, tv.tv_usec);
        EXPECT_FALSE(summerNoon.GetTimeval(nullptr));

        KvDate winter = MakeDate(2009, 1, 15, 12, 0, 0);
        // January has only the standard hour, so 12:00 becomes 11:00; the July value that follows
        // moves by two hours.
        winter.LocalToUTC();
        EXPECT_NEAR(MakeDate(2009, 1, 15, 11, 0, 0), winter.GetValue(), 1e-9);
        KvDate summer = MakeDate(2009, 7, 1, 10, 0, 0);
        summer.UTCToLocal();
        EXPECT_NEAR(summerNoon, summer.GetValue(), 1e-9);

        KvDate value = MakeDate(2009, 7, 1, 12, 0, 0);
        // With true, the summer hour is taken off along with the standard offset, so 12:00 goes
        // back to 10:00.
        SubtractUTCOffset(value, true);
        EXPECT_NEAR(MakeDate(2009, 7, 1, 10, 0, 0), value.GetValue(), 1e-9);

        // The empty value stays empty through every conversion.
        KvDate empty;
        empty.UTCToLocal();
        EXPECT_TRUE(empty.IsEmpty());
        empty.LocalToUTC();
        EXPECT_TRUE(empty.IsEmpty());
        SubtractUTCOffset(empty, true);
        EXPECT_TRUE(empty.IsEmpty());
        EXPECT_EQ(0, empty.GetTimeT(0, true));
    }
    {
        ScopedZone tz("Australia/Sydney");
        ZoneClock clock;
        KvScopedClock scoped(&clock);
        EXPECT_NEAR(10.0 / 24, GetJanuaryUTCOffset(), 1e-12);  // the standard offset, even in summer
        // The seasons are reversed here: code that took January for winter would fail both of
        // these checks.
        EXPECT_TRUE(MakeDate(2009, 1, 15, 12, 0, 0).IsDaylightSaving(KvDaylightSavingLocal));
        EXPECT_FALSE(MakeDate(2009, 7, 15, 12, 0, 0).IsDaylightSaving(KvDaylightSavingLocal));
    }
    {
        ScopedZone tz("America/New_York");
        ZoneClock clock;
        KvScopedClock scoped(&clock);
        EXPECT_NEAR(-5.0 / 24, GetJanuaryUTCOffset(), 1e-12);
        KvDate noon = MakeDate(2009, 1, 15, 12, 0, 0);
        // West of UTC the conversion adds hours: noon at -5 is 17:00.
        EXPECT_EQ(1232038800, noon.GetTimeT(0, true));  // 17:00 UTC
    }
}

TEST(TimeZone, SecondsAndFileTimes)
{
    ScopedZone tz("UTC");
    ZoneClock clock;
    KvScopedClock scoped(&clock);
    // The cases cover the limits of the conversion. A date before 1970 gives 0, not a negative
    // number; the empty date gives 0 and ignores the addend; 0.6 s rounds up to 1; a value too
    // large for int64_t stops at INT64_MAX.
    struct Case
    {
        double value;
        int64_t addend;
        int64_t seconds;
    } cases[] = {
        {25569.5, 0, 43200}, {25569, 0, 0},  {25568, 0, 0},     {25569, 100, 100},
        {25570, -86400, 0},  {0, 100, 0},    {25569 + 0.6 / 86400, 0, 1},
        {1e300, 0, INT64_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.seconds, KvDate(c.value).GetTimeT(c.addend, false)) << c.value << " " << c.addend;

    uint64_t fileTime = 1;
    EXPECT_TRUE(KvDate(25569).GetFileTime(&fileTime));
    // File times count 100 ns units from 1601, so 1970 is 11644473600 seconds times 10000000.
    EXPECT_EQ(116444736000000000ULL, fileTime);
    EXPECT_TRUE(MakeDate(2008, 3, 5, 11, 0, 0).GetFileTime(&fileTime));
    EXPECT_EQ((1204714800ULL + 11644473600ULL) * 10000000ULL, fileTime);
    EXPECT_FALSE(KvDate().GetFileTime(&fileTime));
    // The failed call also clears the output, which still held the 2008 value.
    EXPECT_EQ(0u, fileTime);
    EXPECT_TRUE(KvDate(1e300).GetFileTime(&fileTime));  // saturates instead of wrapping
    EXPECT_EQ(UINT64_MAX, fileTime);
}

TEST(TimeZone, WithoutTheHelperThereIsNoOffset)
{
    ScopedZone tz("Europe/Berlin");
    KvSetDateTimeHelper(nullptr);
    ASSERT_EQ(nullptr, KvGetDateTimeHelper());  // the tool library is not loaded here
    EXPECT_DOUBLE_EQ(0.0, KvGetClock()->GetUTCOffsetInJanuary());
    // Only the daylight-saving hour moves a value then.
    KvDate summer = MakeDate(2009, 7, 1, 10, 0, 0);
    // Berlin's standard hour is missing without the helper, so 10:00 becomes 11:00 and not 12:00.
    summer.UTCToLocal();
    EXPECT_NEAR(MakeDate(2009, 7, 1, 11, 0, 0), summer.GetValue(), 1e-9);
}

TEST(TimeZone, TheHelperGivesOffsetAndMonthNames)
{
    ScopedZone tz("Europe/Berlin");
    CDateTimeHelper helper;
    KvSetDateTimeHelper(&helper);
    // The system clock (none installed) asks the helper.
    EXPECT_NEAR(1.0 / 24, GetJanuaryUTCOffset(), 1e-12);
    EXPECT_EQ(11, MonthNumberFromName(L"November"));
    KvDate d = MakeDate(2008, 3, 5);
    EXPECT_TRUE(d.SetMonthFromText(L"Nov", false));
    // Only the month changes; the year and the day, 5, are kept, and the short name is enough.
    EXPECT_DOUBLE_EQ(MakeDate(2008, 11, 5).GetValue(), d.GetValue());
    // The helper is a local object, so it is taken out of the global before it goes out of scope.
    // Month names are then unknown and give 0.
    KvSetDateTimeHelper(nullptr);
    EXPECT_EQ(0, MonthNumberFromName(L"November"));
    EXPECT_DOUBLE_EQ(0.0, GetJanuaryUTCOffset());
}

TEST(TimeZone, InstallingAClock)
{
    ZoneClock a, b;
    // KvSetClock returns the clock installed before, or null if there was none. The first check
    // therefore needs every earlier test to have removed its clock, which KvScopedClock does.
    EXPECT_EQ(nullptr, KvSetClock(&a));
    EXPECT_EQ(&a, KvGetClock());
    EXPECT_NE(nullptr, g_pfnKvDecimalMark);  // number texts follow the installed clock
    EXPECT_EQ(&a, KvSetClock(&b));
    EXPECT_EQ(&b, KvSetClock(nullptr));
    EXPECT_EQ(nullptr, g_pfnKvDecimalMark);
    IKvClock* system = KvGetClock();
    EXPECT_NE(&a, system);
    EXPECT_NE(&b, system);
    {
        KvScopedClock scoped(&a);
        EXPECT_EQ(&a, KvGetClock());
    }
    EXPECT_EQ(system, KvGetClock());
}

TEST(CurrentTime, CurrentDateRebasesAtMostOnceASecond)
{
    ScopedZone tz("Europe/Berlin");
    ZoneClock clock;
    KvScopedClock scoped(&clock);

    KvDate expected;
    expected.SetFromTimeT(clock.now, 0, true, true);
    // The new clock is far ahead of the cache, so this first read takes a fresh base from
    // clock.now.
    const double base = KvDate::GetCurrentDate();
    EXPECT_DOUBLE_EQ(expected.GetValue(), base);

    // Between re-bases: only the wall clock is read, no zone work.
    clock.localTimeCalls = 0;
    clock.offsetCalls = 0;
    clock.wallMs += 300;
    EXPECT_NEAR(base + 300 / 86400000.0, KvDate::GetCurrentDate().GetValue(), 1e-12);
    clock.wallMs += 700;  // exactly one second: still the same base
    EXPECT_NEAR(base + 1000 / 86400000.0, KvDate::GetCurrentDate().GetValue(), 1e-12);
    EXPECT_EQ(0, clock.localTimeCalls);
    EXPECT_EQ(0, clock.offsetCalls);

    // 1.5 s after the re-base: a new base from the system's seconds.
    clock.wallMs += 500;
    // The system seconds move by 2 while the wall clock is 1.5 s past the base. Getting exactly 2
    // shows that the base was read anew and not carried forward.
    clock.now += 2;
    expected.SetFromTimeT(clock.now, 0, true, true);
    EXPECT_DOUBLE_EQ(expected.GetValue(), KvDate::GetCurrentDate().GetValue());

    // A wall clock set back is followed at once.
    clock.wallMs -= 5000;
    // clock.now has not moved, so a new base would give expected itself. The result is instead the
    // present base less five seconds.
    EXPECT_NEAR(expected.GetValue() - 5000 / 86400000.0, KvDate::GetCurrentDate().GetValue(), 1e-12);
}

TEST(CurrentTime, CurrentSecondsRebaseAtMostOnceASecond)
{
    ScopedZone tz("America/New_York");
    ZoneClock clock;
    KvScopedClock scoped(&clock);
    EXPECT_EQ(clock.now, GetCurrentTimeT());
    const int64_t base = clock.now;
    clock.now += 100;  // not read again until a re-base
    clock.wallMs += 400;
    EXPECT_EQ(base, GetCurrentTimeT());
    clock.wallMs += 100;  // 0.5 s rounds away from zero
    EXPECT_EQ(base + 1, GetCurrentTimeT());
    // At exactly 1000 ms the old base still holds and gives base + 1. One millisecond more
    // re-reads clock.now, and the result jumps to base + 100.
    clock.wallMs += 500;
    EXPECT_EQ(base + 1, GetCurrentTimeT());
    clock.wallMs += 1;
    EXPECT_EQ(base + 100, GetCurrentTimeT());
}

TEST(CurrentTime, CurrentSecondsAreTheSystemSecondsAroundAChange)
{
    // 2009-10-25 00:30 UTC is 02:30 summer time in Berlin, in the hour before
    // the change back; a round trip through local time would be an hour off.
    ScopedZone tz("Europe/Berlin");
    ZoneClock clock;
    clock.now = 1256430600;
    KvScopedClock scoped(&clock);
    // 02:30 occurs twice that night; read back as standard time it would be 01:30 UTC, 3600
    // seconds too late.
    EXPECT_EQ(1256430600, GetCurrentTimeT());
}

TEST(CurrentTime, ComparisonsWithNow)
{
    ScopedZone tz("UTC");
    ZoneClock clock;
    KvScopedClock scoped(&clock);
    const double now = KvDate::GetCurrentDate();
    ASSERT_NEAR(25569 + clock.now / 86400.0, now, 1e-9);

    EXPECT_TRUE(KvDate(now + 1).IsInFuture());
    EXPECT_FALSE(KvDate(now - 1).IsInFuture());
    EXPECT_TRUE(KvDate(now - 1).IsInPast());
    EXPECT_FALSE(KvDate(now + 1).IsInPast());
    // Both comparisons are strict, so the present moment is neither past nor future. This can be
    // tested exactly because the manual clock stands still.
    EXPECT_FALSE(KvDate(now).IsInPast());
    EXPECT_FALSE(KvDate(now).IsInFuture());

    KvDate old(now - 5);
    old.RaiseToNow();
    EXPECT_DOUBLE_EQ(now, old.GetValue());
    KvDate later(now + 5);
    // RaiseToNow only moves a date forward; one already in the future keeps its value.
    later.RaiseToNow();
    EXPECT_DOUBLE_EQ(now + 5, later.GetValue());

    EXPECT_NEAR(2.0, KvDate(now - 2).GetAge(41666.666666666664), 1e-9);
    EXPECT_NEAR(3.0, KvDate(now + 3).GetDaysUntil(0), 1e-9);
    // The argument is the answer for an empty date; the two dated values above ignore it.
    EXPECT_DOUBLE_EQ(5.0, KvDate().GetAge(5.0));
    EXPECT_DOUBLE_EQ(11.574074074074074, KvDate().GetDaysUntil(11.574074074074074));

    KvDate d;
    d.SetToNow();
    EXPECT_DOUBLE_EQ(25569 + clock.now / 86400.0, d.GetValue());
}

TEST(CurrentTime, ManyThreadsReadTheSystemTime)
{
    ScopedZone tz("Europe/Berlin");
    // The real clocks, moved far ahead together so that the cache left by
    // the manual clocks of other tests re-bases at once.
    struct RealClock : ZoneClock
    {
        // The two shifts are the same length, 1e11 seconds and 1e14 ms, which keeps the seconds
        // and the wall clock in step.
        int64_t GetTimeT() override { return CKvSystemClock::GetTimeT() + 100000000000LL; }
        double GetWallClockMs() override { return CKvSystemClock::GetWallClockMs() + 1.0e14; }
    } clock;
    KvScopedClock scoped(&clock);

    KvDate before;
    before.SetToNow();
    std::atomic<int> outside{0};
    std::vector<std::thread> threads;
    // Sized before the threads start, so the vector never moves and each thread writes only its
    // own element.
    std::vector<double> last(4, 0.0);
    for (int i = 0; i < 4; ++i)
    {
        threads.emplace_back([&, i] {
            for (int k = 0; k < 3000; ++k)
            {
                const double now = KvDate::GetCurrentDate();
                last[i] = now;
                // The system seconds are whole and the cached base may be up to a second old, so a
                // reading may differ slightly from before; two seconds of slack allow for that.
                if (now < before.GetValue() - 2.0 / 86400)
                    ++outside;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    KvDate after;
    after.SetToNow();
    EXPECT_EQ(0, outside.load());
    for (double v : last)
        EXPECT_LE(v, after.GetValue() + 2.0 / 86400);
}

TEST(FileDates, SetAndReadModificationDates)
{
    ScopedZone tz("Europe/Berlin");
    ZoneClock clock;
    KvScopedClock scoped(&clock);

    char folder[] = "/tmp/kvdatesXXXXXX";
    // mkdtemp writes the real name over the X characters, so folder has to be a writable array and
    // not a pointer to a literal.
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string path = std::string(folder) + "/file.txt";
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(nullptr, f);
    fputs("x", f);
    fclose(f);

    KvString widePath;
    widePath.SetUTF8(path.c_str());
    const KvFilename name(widePath);
    KvFile file;
    file.SetFilename(name);

    const KvDate date = MakeDate(2009, 7, 1, 12, 0, 0);
    ASSERT_TRUE(SetFileDate(file, date));
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    // The date is local: noon in Berlin in July is stored as 10:00 UTC. The access time is set to
    // the same instant.
    EXPECT_EQ(1246442400, st.st_mtime);
    EXPECT_EQ(1246442400, st.st_atime);

    // Created after the date was set, so it cannot hold the earlier one. Both ways of reading must
    // turn the stored UTC time back into local noon.
    KvFileInfo info(name);
    EXPECT_NEAR(date.GetValue(), GetModifiedDate(info).GetValue(), 1e-9);
    EXPECT_NEAR(date.GetValue(), GetFileModifiedDate(name).GetValue(), 1e-9);

    // An empty date does not set the file back to 1970.
    EXPECT_FALSE(SetFileDate(file, KvDate()));
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(1246442400, st.st_mtime);

    KvString missing;
    missing.SetUTF8((std::string(folder) + "/missing").c_str());
    // A file that does not exist gives an empty date, not 1970.
    EXPECT_TRUE(GetFileModifiedDate(KvFilename(missing)).IsEmpty());
    EXPECT_TRUE(GetModifiedDate(KvFileInfo(KvFilename(missing))).IsEmpty());

    // The file goes first, because rmdir removes only an empty folder.
    unlink(path.c_str());
    rmdir(folder);
}
