// The date-time service: English and local names of days, months and AM/PM,
// the locale's date order, the time-zone abbreviations, the offset of local
// time from UTC and the reader of free date text.
#pragma once

#include "core/KvMap.h"
#include "core/KvString.h"
#include "core/KvStringArray.h"
#include "core/KvStringGlobals.h"
#include "core/KvThread.h"
#include "runtime/KvDate.h"

#include <atomic>
#include <cstdint>
#include <vector>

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

// Month names folded once (KvFoldChar) and found by hash, so a token of date
// text is looked up without a string or a compare per name. Each text keeps
// the first month added for it.
class CMonthNameIndex
{
public:
    void Add(const wchar_t* text, int length, int month);
    // The month of the folded text, 0 when absent.
    int Find(const wchar_t* text, int length) const
    {
        // Most tokens (numbers, marks, other words) are turned away by their
        // length or their first character alone.
        if (!text || length <= 0 || length > m_longest)
            return 0;
        const uint32_t first = uint32_t(KvFoldChar(text[0]));
        if (first < 256 ? !((m_firstChars[first / 64] >> (first % 64)) & 1) : !m_firstCharAbove255)
            return 0;
        return FindFolded(text, length);
    }

private:
    struct Slot
    {
        uint32_t hash;
        int offset;  // into m_chars; -1 for an empty slot
        int length;
        int month;
    };
    int FindFolded(const wchar_t* text, int length) const;
    static uint32_t Hash(const wchar_t* folded, int length);
    void Grow();
    // The slot of the folded text, or the empty slot where it belongs.
    int Probe(const wchar_t* folded, int length, uint32_t hash) const;

    std::vector<Slot> m_slots;
    std::vector<wchar_t> m_chars;
    int m_count = 0;
    int m_longest = 0;
    // The folded first characters of the names.
    uint64_t m_firstChars[4] = {};
    bool m_firstCharAbove255 = false;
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
    // What GetMonthFromName answers: the whole names in the order of its
    // lists, then the prefixes of four and more characters of the full names.
    CMonthNameIndex monthIndex;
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
    int GetZoneCount() const { return m_zoneCount; }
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
    static void IndexMonthNames(DateTimeNames& names);
    // GetMonthFromName and LookupZone of a text that need not end in a zero.
    int MonthFromText(const wchar_t* text, int length)
    {
        const DateTimeNames* names = m_names.load(std::memory_order_acquire);
        return (names ? *names : GetNames()).monthIndex.Find(text, length);
    }
    bool ZoneFromText(const wchar_t* text, int length, int* minutes) const;
    static int ZoneSlot(uint32_t key);
    void DetectDateOrder();
    DateTimeNames* BuildNames();
    double GetCachedOffset(OffsetCache& cache, int64_t fixedInstant);

    KvMutex m_lock;
    // Abbreviations packed five bits a letter (never 0) with their minutes,
    // hashed into room for more than twice the 76 names.
    static constexpr int kZoneSlots = 128;
    std::pair<uint32_t, int> m_zones[kZoneSlots];
    int m_zoneCount = 0;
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
