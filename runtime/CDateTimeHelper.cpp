// The date-time service object: names, date order, zone table and offsets.
#include "runtime/CDateTimeHelper.h"

#include "core/KvArray.h"
#include "runtime/KvClock.h"
#include "system/KvSharedTools.h"

namespace
{

const double kNotComputed = -999.0;
// Offsets are recomputed when older than this.
const double kOffsetMaxAgeSeconds = 5.0;
// 10 January 2008 and 2 July 2008, 00:00 UTC plus a little.
const int64_t kJanuaryInstant = 1200000000;
const int64_t kJulyInstant = 1215000000;

struct ZoneGroup
{
    int minutes;
    const wchar_t* names[8];
};

const ZoneGroup kZoneGroups[] = {
    {-720, {L"y"}},
    {-660, {L"x"}},
    {-600, {L"hast", L"w"}},
    {-540, {L"akdt", L"hadt", L"hny", L"v"}},
    {-480, {L"hay", L"hnp", L"pst", L"u"}},
    {-420, {L"hap", L"hnr", L"mst", L"pdt", L"t"}},
    {-360, {L"cst", L"har", L"hnc", L"mdt", L"s"}},
    {-300, {L"cdt", L"est", L"hac", L"hne", L"r"}},
    {-240, {L"ast", L"edt", L"hae", L"hna", L"q"}},
    {-210, {L"hnt", L"nst"}},
    {-180, {L"adt", L"haa", L"p"}},
    {-150, {L"hat", L"ndt"}},
    {-120, {L"o"}},
    {-60, {L"n"}},
    {0, {L"gmt", L"utc", L"wet", L"z"}},
    {60, {L"a", L"bst", L"cet", L"ist", L"mez", L"wedt", L"west"}},
    {120, {L"b", L"cedt", L"cest", L"mesz"}},
    {180, {L"c", L"eedt", L"eest"}},
    {240, {L"d"}},
    {300, {L"e"}},
    {360, {L"f"}},
    {420, {L"cxt", L"g"}},
    {480, {L"awst", L"h", L"wst"}},
    {540, {L"i"}},
    {570, {L"acst"}},
    {600, {L"aest", L"k"}},
    {630, {L"acdt"}},
    {660, {L"aedt", L"l"}},
    {690, {L"nft"}},
    {720, {L"m"}},
};

// strftime of one conversion for a local date, decoded from UTF-8.
KvString LocalText(const char* format, const KvDate& date)
{
    KvDateFields fields;
    fields.SetFromDate(date.GetValue());
    char buffer[256];
    size_t n = KvGetClock()->FormatLocalText(buffer, sizeof(buffer), format, &fields.GetTm());
    KvString text;
    if (n > 0 && n < sizeof(buffer))
    {
        buffer[n] = 0;
        text.SetUTF8(buffer, int(n));
    }
    return text;
}

const wchar_t* EntryOrEmpty(const KvStringArray& list, int index)
{
    if (index < 0 || index >= list.GetCount())
        return L"";
    return list[index].GetString();
}

const wchar_t* EntryOrNull(const KvStringArray& list, int index)
{
    if (index < 0 || index >= list.GetCount())
        return nullptr;
    return list[index].GetString();
}

}  // namespace

CDateTimeHelper::CDateTimeHelper()
    : m_dayPosition(1), m_monthPosition(0), m_yearPosition(2), m_separator(L'/'), m_names(nullptr)
{
    double now = KvGetClock()->GetWallClockMs();
    for (OffsetCache* cache : {&m_offsetNow, &m_offsetJanuary, &m_offsetJuly})
    {
        cache->value.store(kNotComputed);
        cache->startMs.store(now);
    }
    FillZoneTable();
    DetectDateOrder();
}

CDateTimeHelper::~CDateTimeHelper()
{
    delete m_names.load();
}

void CDateTimeHelper::FillZoneTable()
{
    for (const ZoneGroup& group : kZoneGroups)
    {
        for (const wchar_t* name : group.names)
        {
            if (!name)
                break;
            m_zones.SetAt(name, group.minutes);
        }
    }
}

bool CDateTimeHelper::LookupZone(const wchar_t* abbreviation, int* minutes) const
{
    if (!abbreviation || !*abbreviation)
        return false;
    const int* found = m_zones.Find(abbreviation);
    if (!found)
        return false;
    if (minutes)
        *minutes = *found;
    return true;
}

void CDateTimeHelper::DetectDateOrder()
{
    KvDate sample;
    sample.Set(2007, 1, 7, 0, 0, 0);
    KvString text = sample.GetDisplayText(false, L"");

    KvStringArray tokens;
    KvNumberArray<int> kinds;
    KvString::SplitIntoWords(text, tokens, kinds, true, KvString::WordReaderLetters);
    if (tokens.GetCount() < 5)
        return;
    if (kinds[1] != KvString::WordKindOther || kinds[3] != KvString::WordKindOther ||
        tokens[1].GetLength() != 1 || tokens[1] != tokens[3])
        return;
    for (int i = 0; i <= 4; i += 2)
    {
        if (kinds[i] != KvString::WordKindWord && kinds[i] != KvString::WordKindDigits)
            return;
    }

    int year = -1;
    int day = -1;
    for (int position = 0; position < 3; ++position)
    {
        const KvString& token = tokens[position * 2];
        if (year < 0 && token == L"2007")
            year = position;
        if (day < 0 && (token == L"7" || token == L"07"))
            day = position;
    }
    if (year < 0 || day < 0 || year == day)
        return;
    m_dayPosition = day;
    m_yearPosition = year;
    m_monthPosition = 3 - day - year;
    m_separator = tokens[1][0];
}

DateTimeNames* CDateTimeHelper::BuildNames()
{
    DateTimeNames* names = new DateTimeNames;
    names->englishDays.Split(L"Sunday,Monday,Tuesday,Wednesday,Thursday,Friday,Saturday", L",");
    names->englishDayAbbreviations.Split(L"Sun,Mon,Tue,Wed,Thu,Fri,Sat", L",");
    names->englishMonths.Split(
        L"January,February,March,April,May,June,July,August,September,October,November,December", L",");
    names->englishMonthAbbreviations.Split(L"Jan,Feb,Mar,Apr,May,Jun,Jul,Aug,Sep,Oct,Nov,Dec", L",");

    KvDate sunday;
    sunday.Set(2007, 1, 7, 0, 0, 0);
    for (int i = 0; i < 7; ++i)
    {
        KvDate day(sunday.GetValue() + i);
        names->localDays.Add(LocalText("%A", day));
        names->localDayAbbreviations.Add(LocalText("%a", day));
    }
    for (int i = 0; i < 12; ++i)
    {
        // 7 January plus 30 days at a time falls once in every month.
        KvDate day(sunday.GetValue() + 30.0 * i);
        KvString full = LocalText("%B", day);
        KvString abbreviation = LocalText("%b", day);
        // Some locales abbreviate months as numbers; the full name reads better.
        if (abbreviation.ConsistsOf(false, true, L",.", 1, 32))
            abbreviation = full;
        names->localMonths.Add(full);
        names->localMonthAbbreviations.Add(abbreviation);
    }

    names->englishAMPM.Add(L"AM");
    names->englishAMPM.Add(L"PM");
    names->localAMPM.Add(Translate(L"AM"));
    names->localAMPM.Add(Translate(L"PM"));
    names->englishAMPMLetters.Add(L"A");
    names->englishAMPMLetters.Add(L"P");
    for (int i = 0; i < 2; ++i)
        names->localAMPMLetters.Add(names->localAMPM[i].Left(1));
    names->agoText = Translate(L" ago");
    return names;
}

const DateTimeNames& CDateTimeHelper::GetNames()
{
    DateTimeNames* names = m_names.load(std::memory_order_acquire);
    if (names)
        return *names;
    KvMutexLock lock(m_lock);
    names = m_names.load(std::memory_order_relaxed);
    if (!names)
    {
        names = BuildNames();
        m_names.store(names, std::memory_order_release);
    }
    return *names;
}

int CDateTimeHelper::GetMonthFromName(const wchar_t* text)
{
    const DateTimeNames& names = GetNames();
    if (!text || !*text)
        return 0;
    const KvStringArray* wholeLists[] = {&names.localMonths, &names.localMonthAbbreviations, &names.englishMonths,
                                         &names.englishMonthAbbreviations};
    for (const KvStringArray* list : wholeLists)
    {
        int index = list->Find(text, false, true);
        if (index >= 0)
            return index + 1;
    }
    int length = 0;
    while (text[length] && length < 4)
        ++length;
    if (length < 4)
        return 0;
    for (const KvStringArray* list : {&names.localMonths, &names.englishMonths})
    {
        int index = list->FindEx(text, false, false, true);
        if (index >= 0)
            return index + 1;
    }
    return 0;
}

const wchar_t* CDateTimeHelper::GetDayName(int day, bool localized)
{
    const DateTimeNames& names = GetNames();
    return EntryOrEmpty(localized ? names.localDays : names.englishDays, day - 1);
}

const wchar_t* CDateTimeHelper::GetDayAbbreviation(int day, bool localized)
{
    const DateTimeNames& names = GetNames();
    return EntryOrEmpty(localized ? names.localDayAbbreviations : names.englishDayAbbreviations, day - 1);
}

const wchar_t* CDateTimeHelper::GetMonthName(int month, bool localized)
{
    const DateTimeNames& names = GetNames();
    return EntryOrNull(localized ? names.localMonths : names.englishMonths, month - 1);
}

const wchar_t* CDateTimeHelper::GetMonthAbbreviation(int month, bool localized)
{
    const DateTimeNames& names = GetNames();
    return EntryOrNull(localized ? names.localMonthAbbreviations : names.englishMonthAbbreviations, month - 1);
}

const wchar_t* CDateTimeHelper::GetAMPM(int hour, bool localized)
{
    const DateTimeNames& names = GetNames();
    return EntryOrEmpty(localized ? names.localAMPM : names.englishAMPM, hour > 11 ? 1 : 0);
}

const wchar_t* CDateTimeHelper::GetAMPMLetter(int hour, bool localized)
{
    const DateTimeNames& names = GetNames();
    return EntryOrEmpty(localized ? names.localAMPMLetters : names.englishAMPMLetters, hour > 11 ? 1 : 0);
}

const wchar_t* CDateTimeHelper::GetAgoText()
{
    return GetNames().agoText.GetString();
}

void CDateTimeHelper::GetDateOrder(int* dayPosition, int* monthPosition, int* yearPosition)
{
    if (dayPosition)
        *dayPosition = m_dayPosition;
    if (monthPosition)
        *monthPosition = m_monthPosition;
    if (yearPosition)
        *yearPosition = m_yearPosition;
}

double CDateTimeHelper::GetCachedOffset(OffsetCache& cache, int64_t fixedInstant)
{
    IKvClock* clock = KvGetClock();
    // Start first, then the value: a fresh start guarantees the value stored
    // with it (see the order of the stores below).
    double start = cache.startMs.load(std::memory_order_acquire);
    double value = cache.value.load(std::memory_order_acquire);
    if (value != kNotComputed && (clock->GetWallClockMs() - start) / 1000.0 <= kOffsetMaxAgeSeconds)
        return value;

    KvMutexLock lock(m_lock);
    int64_t seconds = fixedInstant ? fixedInstant : clock->GetTimeT();
    struct tm local = {};
    struct tm utc = {};
    double result = 0.0;
    if (clock->GetLocalTime(seconds, &local) && clock->GetUTCTime(seconds, &utc))
    {
        // Both read back as local time; the UTC copy claims no daylight
        // saving, so the difference is the zone's standard offset.
        utc.tm_isdst = 0;
        int64_t localSeconds = clock->MakeLocalTime(&local);
        int64_t utcSeconds = clock->MakeLocalTime(&utc);
        result = double(localSeconds - utcSeconds) / 86400.0;
    }
    cache.value.store(result, std::memory_order_release);
    cache.startMs.store(clock->GetWallClockMs(), std::memory_order_release);
    return result;
}

double CDateTimeHelper::GetUTCOffset()
{
    return GetCachedOffset(m_offsetNow, 0);
}

double CDateTimeHelper::GetUTCOffsetInJanuary()
{
    return GetCachedOffset(m_offsetJanuary, kJanuaryInstant);
}

double CDateTimeHelper::GetUTCOffsetInJuly()
{
    return GetCachedOffset(m_offsetJuly, kJulyInstant);
}

// --- date texts that are not members ---------------------------------------------

KvString GetWeekdayName(int weekday, bool abbreviated, bool english)
{
    if (weekday < 1 || weekday > 7)
        return KvString();
    KvDate date;
    date.Set(2007, 1, weekday + 6, 0, 0, 0);
    return date.GetDayName(abbreviated, english);
}
