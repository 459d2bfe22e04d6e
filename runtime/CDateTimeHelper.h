// The date-time service: English and local names of days, months and AM/PM,
// the locale's date order, the time-zone abbreviations, the offset of local
// time from UTC and the reader of free date text.
#pragma once

#include "core/KvMap.h"
#include "core/KvString.h"
#include "core/KvStringArray.h"
#include "core/KvThread.h"
#include "runtime/KvDate.h"

#include <atomic>

// Reached through the tool library's GetDateTimeHelper; texts stay owned by
// the service. Day 1 = Sunday .. 7, month 1 = January .. 12; localized false
// gives the English form.
class IDateTimeHelper
{
public:
    // The day count of free date text, 0 when it cannot be read; with
    // toLocal a text that has a time is taken as UTC and made local.
    virtual double ParseDate(const wchar_t* text, bool toLocal) = 0;
    // 1..12 for a month name or a prefix of at least four letters, else 0.
    virtual int GetMonthFromName(const wchar_t* text) = 0;
    // Empty text outside 1..7.
    virtual const wchar_t* GetDayName(int day, bool localized) = 0;
    virtual const wchar_t* GetDayAbbreviation(int day, bool localized) = 0;
    // Null outside 1..12.
    virtual const wchar_t* GetMonthName(int month, bool localized) = 0;
    virtual const wchar_t* GetMonthAbbreviation(int month, bool localized) = 0;
    // PM from hour 12 on.
    virtual const wchar_t* GetAMPM(int hour, bool localized) = 0;
    virtual const wchar_t* GetAMPMLetter(int hour, bool localized) = 0;
    // The translated " ago".
    virtual const wchar_t* GetAgoText() = 0;
    // Positions 0..2 of the fields in the locale's short date.
    virtual void GetDateOrder(int* dayPosition, int* monthPosition, int* yearPosition) = 0;
    // Standard offset of local time from UTC in days (positive east): now,
    // in January 2008 and in July 2008. At most five seconds old.
    virtual double GetUTCOffset() = 0;
    virtual double GetUTCOffsetInJanuary() = 0;
    virtual double GetUTCOffsetInJuly() = 0;

protected:
    ~IDateTimeHelper() = default;
};

// Names built once from the English lists and the locale's strftime texts.
struct DateTimeNames
{
    KvStringArray englishDays;
    KvStringArray localDays;
    KvStringArray englishDayAbbreviations;
    KvStringArray localDayAbbreviations;
    KvStringArray englishMonths;
    KvStringArray localMonths;
    KvStringArray englishMonthAbbreviations;
    KvStringArray localMonthAbbreviations;
    KvStringArray englishAMPM;
    KvStringArray localAMPM;
    KvStringArray englishAMPMLetters;
    KvStringArray localAMPMLetters;
    KvString agoText;
};

class CDateTimeHelper final : public IDateTimeHelper
{
public:
    CDateTimeHelper();
    ~CDateTimeHelper();

    CDateTimeHelper(const CDateTimeHelper&) = delete;
    CDateTimeHelper& operator=(const CDateTimeHelper&) = delete;

    double ParseDate(const wchar_t* text, bool toLocal) override;
    int GetMonthFromName(const wchar_t* text) override;
    const wchar_t* GetDayName(int day, bool localized) override;
    const wchar_t* GetDayAbbreviation(int day, bool localized) override;
    const wchar_t* GetMonthName(int month, bool localized) override;
    const wchar_t* GetMonthAbbreviation(int month, bool localized) override;
    const wchar_t* GetAMPM(int hour, bool localized) override;
    const wchar_t* GetAMPMLetter(int hour, bool localized) override;
    const wchar_t* GetAgoText() override;
    void GetDateOrder(int* dayPosition, int* monthPosition, int* yearPosition) override;
    double GetUTCOffset() override;
    double GetUTCOffsetInJanuary() override;
    double GetUTCOffsetInJuly() override;

    // Minutes east of UTC of a zone abbreviation (any case); false when the
    // table does not know it.
    bool LookupZone(const wchar_t* abbreviation, int* minutes) const;
    int GetZoneCount() const { return m_zones.GetCount(); }
    // The separator of the locale's short date ("/" until detected).
    wchar_t GetDateSeparator() const { return m_separator; }
    // The names record, built on first use.
    const DateTimeNames& GetNames();

private:
    struct OffsetCache
    {
        // Days; -999.0 until computed.
        std::atomic<double> value;
        // Wall-clock milliseconds of the last computation.
        std::atomic<double> startMs;
    };

    void FillZoneTable();
    void DetectDateOrder();
    DateTimeNames* BuildNames();
    double GetCachedOffset(OffsetCache& cache, int64_t fixedInstant);

    KvMutex m_lock;
    KvStringMap<KvString, false, int, int, true> m_zones;
    int m_dayPosition;
    int m_monthPosition;
    int m_yearPosition;
    wchar_t m_separator;
    std::atomic<DateTimeNames*> m_names;
    OffsetCache m_offsetNow;
    OffsetCache m_offsetJanuary;
    OffsetCache m_offsetJuly;
};

// Date texts that are not members of KvDate.
// Seconds since 1970 as decimal text to the stored number form of the local date.
KvString NumberTextFromTimeTText(const wchar_t* text);
// The stored number form of a local date to seconds since 1970 (UTC).
KvString TimeTTextFromNumberText(const wchar_t* text);
// The day name of weekday 1 = Sunday .. 7; empty outside that range.
KvString GetWeekdayName(int weekday, bool abbreviated, bool english);
