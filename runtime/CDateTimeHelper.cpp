// The date-time service object: names, date order, zone table and offsets.
#include "runtime/CDateTimeHelper.h"

#include "core/KvArray.h"
#include "core/KvStringGlobals.h"
#include "runtime/KvClock.h"
#include "system/KvSharedTools.h"

#include <algorithm>
#include <climits>
#include <cwchar>

namespace
{

// Marks an offset cache that was never filled. Real offsets are fractions of a day, so none can
// equal it.
const double kNotComputed = -999.0;
// Offsets are recomputed when older than this.
const double kOffsetMaxAgeSeconds = 5.0;
// 10 January 2008 and 2 July 2008, 00:00 UTC plus a little.
const int64_t kJanuaryInstant = 1200000000;
// Neither instant may be 0, which GetCachedOffset takes to mean the present time.
const int64_t kJulyInstant = 1215000000;

// Zone abbreviations that share one offset from UTC in minutes, positive to the east. Unused
// places in names are null, and FillZoneTable stops at the first of them.
struct ZoneGroup
{
    int minutes;
    const wchar_t* names[8];
};

// A name may stand in one group only, since a lookup returns the first slot that holds its key.
// Names need one to four letters, or ZoneKey refuses them, and all of them together must leave
// free slots in the table.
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

// Four letters of five bits take 20 bits, which fit the 32-bit key with room to spare.
const int kLongestZoneName = 4;
// A shorter text names a month only as a whole name.
const int kShortestMonthPrefix = 4;

// strftime of one conversion for a local date, decoded from UTF-8.
KvString LocalText(const char* format, const KvDate& date)
{
    KvDateFields fields;
    fields.SetFromDate(date.GetValue());
    char buffer[256];
    size_t n = KvGetClock()->FormatLocalText(buffer, sizeof(buffer), format, &fields.GetTm());
    KvString text;
    // Nothing formatted, or a result that leaves no room for the final zero, gives an empty text.
    if (n > 0 && n < sizeof(buffer))
    {
        buffer[n] = 0;
        text.SetUTF8(buffer, int(n));
    }
    return text;
}

// Every abbreviation is one to four letters a to z: folded, they pack into
// one number, five bits a letter. False for any other text.
bool ZoneKey(const wchar_t* text, int length, uint32_t* key)
{
    if (length < 1 || length > kLongestZoneName)
        return false;
    uint32_t packed = 0;
    for (int i = 0; i < length; ++i)
    {
        const wchar_t c = KvFoldChar(text[i]);
        if (c < L'a' || c > L'z')
            return false;
        // Letters count from 1, not 0, so "a" (1) and "aa" (33) differ and no key is 0, the mark
        // of a free slot. "est" packs to 5 * 1024 + 19 * 32 + 20 = 5748.
        packed = packed * 32 + uint32_t(c - L'a' + 1);
    }
    *key = packed;
    return true;
}

// Used for day names and AM/PM: an index outside the list gives an empty text, so callers need no
// null check. The pointer belongs to the list and lives as long as its string.
const wchar_t* EntryOrEmpty(const KvStringArray& list, int index)
{
    if (index < 0 || index >= list.GetCount())
        return L"";
    return list[index].GetString();
}

// Used for month names: here an index outside the list gives null, which callers have to expect.
const wchar_t* EntryOrNull(const KvStringArray& list, int index)
{
    if (index < 0 || index >= list.GetCount())
        return nullptr;
    return list[index].GetString();
}

}  // namespace

// --- month names by hash ---------------------------------------------------------

uint32_t CMonthNameIndex::Hash(const wchar_t* folded, int length)
{
    // FNV-1a, fed with whole characters instead of bytes. The text must be folded already, or the
    // same name in another case would hash differently.
    uint32_t h = 2166136261u;
    for (int i = 0; i < length; ++i)
        h = (h ^ uint32_t(folded[i])) * 16777619u;
    return h;
}

// Linear probing: returns the slot that holds the text, or the free slot where it belongs. The
// mask needs a table size that is a power of two, and the loop ends for an unknown text only at a
// free slot. Grow and the fill limit in Add keep both true once a first text was added.
int CMonthNameIndex::Probe(const wchar_t* folded, int length, uint32_t hash) const
{
    const int mask = int(m_slots.size()) - 1;
    for (int i = int(hash) & mask;; i = (i + 1) & mask)
    {
        const Slot& slot = m_slots[i];
        if (slot.offset < 0 ||
            (slot.hash == hash && slot.length == length && wmemcmp(&m_chars[slot.offset], folded, length) == 0))
            return i;
    }
}

// Starts with 64 slots and doubles from there. Each entry is placed anew because its slot depends
// on the table size; the stored hash is reused, and the characters stay where they are in m_chars.
void CMonthNameIndex::Grow()
{
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.assign(old.empty() ? 64 : old.size() * 2, Slot{0, -1, 0, 0});
    for (const Slot& slot : old)
    {
        if (slot.offset >= 0)
            m_slots[Probe(&m_chars[slot.offset], slot.length, slot.hash)] = slot;
    }
}

void CMonthNameIndex::Add(const wchar_t* text, int length, int month)
{
    if (!text || length <= 0)
        return;
    // Keeps the table at most half full: the 33rd text finds 66 > 64 and grows it to 128 slots.
    // This has to happen before a slot is referenced below, as Grow replaces the array.
    if ((m_count + 1) * 2 > int(m_slots.size()))
        Grow();
    // The folded text goes straight to the end of m_chars, where a new entry keeps it; for a known
    // text the resize below takes it off again.
    const int offset = int(m_chars.size());
    for (int i = 0; i < length; ++i)
        m_chars.push_back(KvFoldChar(text[i]));
    const uint32_t hash = Hash(&m_chars[offset], length);
    Slot& slot = m_slots[Probe(&m_chars[offset], length, hash)];
    if (slot.offset >= 0)
    {
        m_chars.resize(offset);  // known already: the first month stays
        return;
    }
    slot = Slot{hash, offset, length, month};
    ++m_count;
    // Records which first characters occur, one bit for each below 256: "j" (106) sets bit 42 of
    // word 1. A folded text whose first character is not recorded cannot be in the index.
    const uint32_t first = uint32_t(m_chars[offset]);
    if (first < 256)
        m_firstChars[first / 64] |= uint64_t(1) << (first % 64);
    else
        m_firstCharAbove255 = true;
    if (length > m_longest)
        m_longest = length;
}

// Folds the text itself, despite the name, and returns the month from 1 to 12, or 0 when the text
// is unknown. LowerOf has to agree with KvFoldChar, which folded the stored texts.
int CMonthNameIndex::FindFolded(const wchar_t* text, int length) const
{
    // Texts of up to 32 characters are folded on the stack, without an allocation.
    wchar_t stackFolded[32];
    std::vector<wchar_t> heapFolded;
    wchar_t* folded = stackFolded;
    if (length > 32)
    {
        heapFolded.resize(length);
        folded = heapFolded.data();
    }
    const KvStringGlobals* g = KvStringGlobals::GetInstance();
    for (int i = 0; i < length; ++i)
        folded[i] = g->LowerOf(text[i]);
    const Slot& slot = m_slots[Probe(folded, length, Hash(folded, length))];
    return slot.offset >= 0 ? slot.month : 0;
}

// --- the service -------------------------------------------------------------------

CDateTimeHelper::CDateTimeHelper()
    : m_dayPosition(1), m_monthPosition(0), m_yearPosition(2), m_separator(L'/'), m_names(nullptr)
{
    double now = KvGetClock()->GetWallClockMs();
    for (OffsetCache* cache : {&m_offsetNow, &m_offsetJanuary, &m_offsetJuly})
    {
        // With this value the first request computes the offset, however recent the start time is.
        cache->value.store(kNotComputed);
        cache->startMs.store(now);
    }
    FillZoneTable();
    DetectDateOrder();
}

CDateTimeHelper::~CDateTimeHelper()
{
    // Every name pointer handed out by the getters ends with this object.
    delete m_names.load();
}

void CDateTimeHelper::FillZoneTable()
{
    // Key 0 marks a free slot; ZoneKey never produces it for a valid name.
    for (auto& slot : m_zones)
        slot = std::make_pair(0u, 0);
    for (const ZoneGroup& group : kZoneGroups)
    {
        for (const wchar_t* name : group.names)
        {
            if (!name)
                break;
            uint32_t key = 0;
            ZoneKey(name, int(wcslen(name)), &key);
            int i = ZoneSlot(key);
            // A taken slot sends the name on to the next one, wrapping at the end of the table.
            while (m_zones[i].first != 0)
                i = (i + 1) % kZoneSlots;
            m_zones[i] = std::make_pair(key, group.minutes);
            ++m_zoneCount;
        }
    }
}

// The slot a zone key hashes to: the top 7 bits of a multiplicative hash.
int CDateTimeHelper::ZoneSlot(uint32_t key)
{
    static_assert(kZoneSlots == 128, "seven bits of hash");
    return int((key * 2654435761u) >> 25);
}

bool CDateTimeHelper::ZoneFromText(const wchar_t* text, int length, int* minutes) const
{
    uint32_t key = 0;
    if (!ZoneKey(text, length, &key))
        return false;
    // Walks the slots in the order FillZoneTable tried them, so the first free slot proves that
    // the name is missing. In a full table an unknown name would never end this loop.
    for (int i = ZoneSlot(key); m_zones[i].first != 0; i = (i + 1) % kZoneSlots)
    {
        if (m_zones[i].first == key)
        {
            if (minutes)
                *minutes = m_zones[i].second;
            return true;
        }
    }
    return false;
}

bool CDateTimeHelper::LookupZone(const wchar_t* abbreviation, int* minutes) const
{
    if (!abbreviation || !*abbreviation)
        return false;
    return ZoneFromText(abbreviation, int(wcslen(abbreviation)), minutes);
}

// Formats 7 January 2007 the way dates are displayed and looks where day and year land.
// "07.01.2007" gives day 0, month 1, year 2 and the separator "."; "1/7/2007" gives month 0, day
// 1, year 2. Each early return keeps the constructor's order of month, day, year with "/".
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
    // Both separators must be the same single character, because only one is stored.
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
        // Only a four-digit year is recognised. A display such as "1/7/07" yields no year, so the
        // defaults stay.
        if (year < 0 && token == L"2007")
            year = position;
        if (day < 0 && (token == L"7" || token == L"07"))
            day = position;
    }
    if (year < 0 || day < 0 || year == day)
        return;
    m_dayPosition = day;
    m_yearPosition = year;
    // The three positions are 0, 1 and 2 and add up to 3, so the month takes what is left; its own
    // text, number or name, is not examined.
    m_monthPosition = 3 - day - year;
    m_separator = tokens[1][0];
}

// Creates the full set of English and local names. GetNames calls it with the lock held and keeps
// the result, which the destructor deletes.
DateTimeNames* CDateTimeHelper::BuildNames()
{
    DateTimeNames* names = new DateTimeNames;
    names->englishDays.Split(L"Sunday,Monday,Tuesday,Wednesday,Thursday,Friday,Saturday", L",");
    names->englishDayAbbreviations.Split(L"Sun,Mon,Tue,Wed,Thu,Fri,Sat", L",");
    names->englishMonths.Split(
        L"January,February,March,April,May,June,July,August,September,October,November,December", L",");
    names->englishMonthAbbreviations.Split(L"Jan,Feb,Mar,Apr,May,Jun,Jul,Aug,Sep,Oct,Nov,Dec", L",");

    // 7 January 2007 was a Sunday, so the local lists start with Sunday like the English ones and
    // one index serves both.
    KvDate sunday;
    sunday.Set(2007, 1, 7, 0, 0, 0);
    for (int i = 0; i < 7; ++i)
    {
        KvDate day(sunday.GetValue() + i);
        names->localDays.Add(LocalText("%A", day));
        names->localDayAbbreviations.Add(LocalText("%a", day));
    }
    // For example, i = 1 gives 6 February, i = 2 gives 8 March and i = 11 gives 3 December.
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
    // Needs the month lists complete, so it comes after they are filled.
    IndexMonthNames(*names);
    return names;
}

void CDateTimeHelper::IndexMonthNames(DateTimeNames& names)
{
    // Whole names first, in the order they are tried; a text found in an
    // earlier list keeps that list's month.
    for (const KvStringArray* list : {&names.localMonths, &names.localMonthAbbreviations, &names.englishMonths,
                                      &names.englishMonthAbbreviations})
    {
        // Months are stored from 1, which leaves 0 as the answer for an unknown text.
        for (int i = 0; i < list->GetCount(); ++i)
            names.monthIndex.Add((*list)[i].GetString(), (*list)[i].GetLength(), i + 1);
    }
    // Then every prefix of four characters and more of the full names.
    for (const KvStringArray* list : {&names.localMonths, &names.englishMonths})
    {
        for (int i = 0; i < list->GetCount(); ++i)
        {
            const KvString& name = (*list)[i];
            // Stops short of the whole name, which is indexed already. "September" adds "sept" up
            // to "septembe", while "May" and "June" add nothing.
            for (int length = kShortestMonthPrefix; length < name.GetLength(); ++length)
                names.monthIndex.Add(name.GetString(), length, i + 1);
        }
    }
}

// Builds the names on first use. The acquire load pairs with the release store, so a thread that
// sees the pointer also sees the finished lists without taking the lock. The set is never
// replaced, so references stay valid until the destructor runs.
const DateTimeNames& CDateTimeHelper::GetNames()
{
    DateTimeNames* names = m_names.load(std::memory_order_acquire);
    if (names)
        return *names;
    KvMutexLock lock(m_lock);
    // Looked up again because another thread may have built the names while this one waited; the
    // lock already gives the ordering, so a relaxed load is enough.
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
    if (!text || !*text)
    {
        // An empty text still builds the names, so later calls find them ready.
        GetNames();
        return 0;
    }
    return MonthFromText(text, int(wcslen(text)));
}

// Days run from 1 for Sunday to 7 for Saturday; any other number gives an empty text.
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

// Months run from 1 to 12; any other number gives null, unlike the day names.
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

// Hours 0 to 11 give AM and 12 onwards PM, so midnight is AM and noon is PM.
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

// Positions count from 0, and a caller passes null for those it does not need.
void CDateTimeHelper::GetDateOrder(int* dayPosition, int* monthPosition, int* yearPosition)
{
    if (dayPosition)
        *dayPosition = m_dayPosition;
    if (monthPosition)
        *monthPosition = m_monthPosition;
    if (yearPosition)
        *yearPosition = m_yearPosition;
}

// Returns an offset from UTC in days, +1:00 being 1/24 or about 0.0417. A fixedInstant of 0 asks
// for the present time. A value up to five seconds old is returned without the lock; after that
// even the fixed instants are computed again.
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
    // Stays 0 when the clock cannot convert the time, and is cached like any other result.
    double result = 0.0;
    if (clock->GetLocalTime(seconds, &local) && clock->GetUTCTime(seconds, &utc))
    {
        // Both read back as local time; the UTC copy claims no daylight
        // saving, so the difference is the zone's standard offset.
        utc.tm_isdst = 0;
        // In a zone at +1:00 with daylight saving, noon UTC in July is 14:00 local. That reads
        // back as 12:00 UTC, while the UTC copy, taken as standard time, reads back as 11:00 UTC:
        // 3600 seconds, or 1/24 day.
        int64_t localSeconds = clock->MakeLocalTime(&local);
        int64_t utcSeconds = clock->MakeLocalTime(&utc);
        result = double(localSeconds - utcSeconds) / 86400.0;
    }
    // In the reverse order a reader without the lock could pair the fresh start with the outdated
    // value and accept it.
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
    // Weekdays count from 1 for Sunday to 7 for Saturday; others give an empty text.
    if (weekday < 1 || weekday > 7)
        return KvString();
    KvDate date;
    // Weekday 1 becomes 7 January 2007, a Sunday, and weekday 7 becomes 13 January, a Saturday.
    date.Set(2007, 1, weekday + 6, 0, 0, 0);
    return date.GetDayName(abbreviated, english);
}
