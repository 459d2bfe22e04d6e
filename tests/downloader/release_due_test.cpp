// When a background update check is due: the channel's interval against the
// hours since the last check, the beta channel's short interval in its
// weekday window (UTC - 6 hours, 1 more under United States daylight saving
// time), and the hour a failed check waits. The clock and the zone are the
// test's (KvScopedClock through the date environment); the last check's
// date is written as an HTTP date text computed here with gmtime.
#include "downloader/CReleaseChannels.h"
#include "settings/KvOptionsKey.h"
#include "settings/KvSettingsDefaults.h"

#include "common/KvTestSupport.h"
#include "runtime/DateTestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

// Seconds of a UTC date and time.
int64_t UTC(int year, int month, int day, int hour, int minute)
{
    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    return int64_t(timegm(&fields));
}

// "Tue, 4 Mar 2025 23:30:00 GMT"
std::wstring HTTPDate(int64_t seconds)
{
    const time_t t = time_t(seconds);
    struct tm fields;
    gmtime_r(&t, &fields);
    char day[8], rest[64];
    strftime(day, sizeof day, "%a", &fields);
    strftime(rest, sizeof rest, "%b %Y %H:%M:%S GMT", &fields);
    const std::string text = std::string(day) + ", " + std::to_string(fields.tm_mday) + " " + rest;
    return std::wstring(text.begin(), text.end());
}

const int kMinute = 60;
const int kHour = 3600;
const int kNoDate = -1;
const int kUnreadable = -2;

class ReleaseDueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("HOME", m_home.Path().c_str(), 1);
        KvResetDirectOptionsHelpers();
        KvSetOptionsHelperFactory(&KvCreateDirectOptionsHelper);
    }
    void TearDown() override
    {
        KvSetOptionsHelperFactory(nullptr);
        KvResetDirectOptionsHelpers();
    }

    kvtest::TempDir m_home;
};

TEST_F(ReleaseDueTest, TheIntervalOfTheChannelAgainstTheLastCheck)
{
    // Shifted times (UTC - 6 h) are noted; the instants are UTC.
    const int64_t tuesday1730 = UTC(2025, 3, 4, 23, 30);  // Tue 17:30 shifted, no US daylight saving
    const int64_t saturday1730 = UTC(2025, 3, 8, 23, 30); // Sat 17:30 shifted
    const int64_t tuesday1530 = UTC(2025, 3, 4, 21, 30);  // Tue 15:30 shifted: before the window
    const int64_t tuesday1900 = UTC(2025, 3, 5, 1, 0);    // Tue 19:00 shifted: after it
    struct Case
    {
        const char* what;
        const char* zone;
        int64_t now;
        int channel;
        const wchar_t* password;
        int ago; // seconds since the last check, or kNoDate, kUnreadable
        int success; // -1: not stored
        bool allow;
        bool due;
    } cases[] = {
        {"never checked", "Europe/Berlin", tuesday1530, 0, L"", kNoDate, -1, true, true},
        {"an unreadable date", "Europe/Berlin", tuesday1530, 0, L"", kUnreadable, 1, true, true},
        {"background checks off", "Europe/Berlin", tuesday1530, 0, L"", kNoDate, -1, false, false},
        {"stable after 47 hours", "Europe/Berlin", tuesday1530, 0, L"", 47 * kHour, 1, true, false},
        {"stable after 48 hours", "Europe/Berlin", tuesday1530, 0, L"", 48 * kHour, 1, true, true},
        {"stable after 48 hours, New York", "America/New_York", tuesday1530, 0, L"", 48 * kHour, 1, true, true},
        {"latest after 3 h 59", "UTC", tuesday1530, 1, L"", 4 * kHour - kMinute, 1, true, false},
        {"latest after 4 hours", "UTC", tuesday1530, 1, L"", 4 * kHour, 1, true, true},
        {"an unknown channel after 23 h", "UTC", tuesday1530, 7, L"", 23 * kHour, 1, true, false},
        {"an unknown channel after 24 h", "UTC", tuesday1530, 7, L"", 24 * kHour, 1, true, true},
        // Berlin is already Wednesday 00:30 here; the shifted time decides.
        {"beta in the window after 6 min", "Europe/Berlin", tuesday1730, 2, L"Pass1234", 6 * kMinute, 1, true, true},
        {"beta in the window after 4 min", "Europe/Berlin", tuesday1730, 2, L"Pass1234", 4 * kMinute, 1, true, false},
        {"beta in the window, Los Angeles", "America/Los_Angeles", tuesday1730, 2, L"Pass1234", 6 * kMinute, 1,
         true, true},
        {"beta in the window, UTC", "UTC", tuesday1730, 2, L"Pass1234", 6 * kMinute, 1, true, true},
        {"beta on Saturday after 30 min", "Europe/Berlin", saturday1730, 2, L"Pass1234", 30 * kMinute, 1, true,
         false},
        {"beta on Saturday after 61 min", "Europe/Berlin", saturday1730, 2, L"Pass1234", 61 * kMinute, 1, true,
         true},
        {"beta before the window", "UTC", tuesday1530, 2, L"Pass1234", 30 * kMinute, 1, true, false},
        {"beta after the window", "UTC", tuesday1900, 2, L"Pass1234", 30 * kMinute, 1, true, false},
        // An invalid password checks the latest channel, with its interval.
        {"beta with a bad password", "UTC", tuesday1730, 2, L"x", 30 * kMinute, 1, true, false},
        // A failed check waits an hour even where the interval is shorter.
        {"failed 10 min ago", "Europe/Berlin", tuesday1730, 2, L"Pass1234", 10 * kMinute, 0, true, false},
        {"failed 61 min ago", "Europe/Berlin", tuesday1730, 2, L"Pass1234", 61 * kMinute, 0, true, true},
        {"failed long ago on stable", "Europe/Berlin", tuesday1530, 0, L"", 49 * kHour, 0, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        datetest::CDateEnvironment environment(c.zone, "C", c.now);
        KvOptionsKey key(L"Installer");
        key.DeleteAllValues();
        CReleaseChannelSettings settings;
        settings.Channel = c.channel;
        settings.Password = c.password;
        settings.AllowBackgroundUpdate = c.allow;
        settings.Save();
        if (c.ago == kUnreadable)
            key.WriteString(L"Release Channel - Last Check For Updates Date", L"the other day");
        else if (c.ago != kNoDate)
            key.WriteString(L"Release Channel - Last Check For Updates Date", HTTPDate(c.now - c.ago).c_str());
        if (c.success >= 0)
            key.WriteInt(L"Release Channel - Last Check For Updates Success", c.success);
        EXPECT_EQ(CReleaseChannels::IsBackgroundCheckDue(), c.due);
    }
}

TEST_F(ReleaseDueTest, TheBetaWindowMovesWithUnitedStatesDaylightSaving)
{
    // 2025: daylight saving from Sunday 9 March 02:00 to Sunday 2 November
    // 01:00 of the shifted time. At 15:30 shifted it puts the time in the
    // window (16:30); at 18:30 it moves it out (19:30).
    struct Case
    {
        const char* what;
        int64_t now;
        bool shortInterval;
    } cases[] = {
        {"Friday before the start, 15:30", UTC(2025, 3, 7, 21, 30), false},
        {"Friday before the start, 18:30", UTC(2025, 3, 8, 0, 30), true},
        {"Monday after the start, 15:30", UTC(2025, 3, 10, 21, 30), true},
        {"Monday after the start, 18:30", UTC(2025, 3, 11, 0, 30), false},
        {"Friday before the end, 15:30", UTC(2025, 10, 31, 21, 30), true},
        {"Friday before the end, 18:30", UTC(2025, 11, 1, 0, 30), false},
        {"Monday after the end, 15:30", UTC(2025, 11, 3, 21, 30), false},
        {"Monday after the end, 18:30", UTC(2025, 11, 4, 0, 30), true},
    };
    for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York"})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(zone) + ": " + c.what);
            datetest::CDateEnvironment environment(zone, "C", c.now);
            EXPECT_EQ(CReleaseChannels::GetBackgroundIntervalHours(CReleaseChannels::ChannelBeta),
                      c.shortInterval ? 1.0 / 12.0 : 1.0);
        }
    }
}

} // namespace
