// Environment of the date tests: a clock with a settable "now", the zone (TZ)
// and locale of a test with its own date-time helper, and small date helpers.
#pragma once

#include "core/KvStringGlobals.h"
#include "runtime/CDateTimeHelper.h"
#include "runtime/KvClock.h"
#include "runtime/KvDate.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace datetest {

// A clock with a settable "now" and a wall clock that only moves when told
// (each new clock starts far after the previous one, so the current-date
// cache is re-based). Zone and locale are the process's.
class CTestClock : public CKvSystemClock
{
public:
    CTestClock()
    {
        static int generation = 0;
        wallMs = 1.0e12 + (++generation) * 1.0e7;
    }
    int64_t now = 0;  // 0: the real time
    CDateTimeHelper* helper = nullptr;
    double wallMs;

    // When set, "%x" gives this text instead of the locale's.
    std::string shortDate;
    // When set, "%b" gives the month number, "%B" "Monat" and the number.
    bool numericMonths = false;

    int64_t GetTimeT() override { return now ? now : CKvSystemClock::GetTimeT(); }
    double GetWallClockMs() override { return wallMs; }
    size_t FormatLocalText(char* buffer, size_t size, const char* format, const struct tm* fields) override
    {
        std::string text;
        if (!shortDate.empty() && std::string(format) == "%x")
            text = shortDate;
        else if (numericMonths && std::string(format) == "%b")
            text = std::to_string(fields->tm_mon + 1) + ".";
        else if (numericMonths && std::string(format) == "%B")
            text = "Monat" + std::to_string(fields->tm_mon + 1);
        else
            return CKvSystemClock::FormatLocalText(buffer, size, format, fields);
        snprintf(buffer, size, "%s", text.c_str());
        return text.size() < size ? text.size() : 0;
    }
    double GetUTCOffsetInJanuary() override { return helper ? helper->GetUTCOffsetInJanuary() : 0.0; }
};

// Zone (TZ), locale and "now" of a test, with its own date-time helper.
class CDateEnvironment
{
public:
    explicit CDateEnvironment(const char* zone, const char* localeName = "C", int64_t now = 0,
                              const char* shortDate = "", bool numericMonths = false)
    {
        m_clock.shortDate = shortDate;
        m_clock.numericMonths = numericMonths;
        const char* oldZone = getenv("TZ");
        m_hadZone = oldZone != nullptr;
        if (oldZone)
            m_oldZone = oldZone;
        setenv("TZ", zone, 1);
        tzset();
        UseLocale(localeName);
        m_clock.now = now;
        m_previous = KvSetClock(&m_clock);
        m_helper = new CDateTimeHelper;
        m_clock.helper = m_helper;
        KvSetDateTimeHelper(m_helper);
    }
    ~CDateEnvironment()
    {
        KvSetDateTimeHelper(nullptr);
        m_clock.helper = nullptr;
        delete m_helper;
        KvSetClock(m_previous);
        UseLocale("C");
        if (m_hadZone)
            setenv("TZ", m_oldZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    CDateTimeHelper& Helper() { return *m_helper; }
    CTestClock& Clock() { return m_clock; }

private:
    // The names and the letter classes of the strings follow the process's locale.
    static void UseLocale(const char* name)
    {
        if (!setlocale(LC_ALL, name))
            ADD_FAILURE() << "locale " << name << " is not installed";
        KvStringGlobals::GetInstance()->BuildCharacterTable(false);
    }

    CTestClock m_clock;
    IKvClock* m_previous;
    CDateTimeHelper* m_helper;
    bool m_hadZone;
    std::string m_oldZone;
};

const char* const kZones[] = {"UTC", "Europe/Berlin", "America/New_York", "Australia/Sydney"};
// 2025-06-15 12:00:00 UTC.
const int64_t kMidJune2025 = 1749988800;

inline double D(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    KvDate date;
    date.Set(y, mo, d, h, mi, s);
    return date.GetValue();
}

// In days: about 0.1 ms.
const double kTolerance = 1e-9;

inline std::string Utf8(const wchar_t* text)
{
    return text ? std::string(KvUTF8Text(text).GetText()) : std::string("(null)");
}

inline std::string Utf8(const KvString& text)
{
    return std::string(KvUTF8Text(text).GetText());
}

}  // namespace datetest
