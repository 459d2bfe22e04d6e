// The reader of free date text: the text is cut into tokens, patterns are
// replaced by typed tokens in two passes, and the typed tokens and the bare
// numbers left over are collected into the fields of the date.
#include "runtime/CDateTimeHelper.h"

#include "core/KvArray.h"

namespace
{

enum TokenKind
{
    KindWord = 2,
    KindNumber = 3,
    KindMark = 4,
    KindTimeOfDay = 5,
    KindMonth = 6,
    KindZoneOffset = 7,
    KindYear = 8,
    KindDay = 9,
    KindAmPmMarker = 10
};

const int kUnset = -1;
const int kZoneUnset = -300000;

class CDateTokens
{
public:
    explicit CDateTokens(const wchar_t* text)
    {
        KvString::SplitIntoWords(text, m_texts, m_kinds, true, KvString::WordReaderLetters);
    }

    int Count() const { return m_texts.GetCount(); }
    bool Exists(int i) const { return i >= 0 && i < Count(); }
    int Kind(int i) const { return Exists(i) ? m_kinds[i] : 0; }
    bool Is(int i, int kind) const { return Kind(i) == kind; }
    const KvString& Text(int i) const { return m_texts[i]; }
    bool IsMark(int i, const wchar_t* mark) const { return Is(i, KindMark) && m_texts[i] == mark; }
    int Int(int i) const { return Exists(i) ? m_texts[i].ToInt() : 0; }
    bool Any(int kind) const
    {
        for (int i = 0; i < Count(); ++i)
            if (m_kinds[i] == kind)
                return true;
        return false;
    }

    void Set(int i, int kind)
    {
        m_kinds[i] = kind;
    }
    void Set(int i, int kind, int value)
    {
        KvString text;
        text.SetInt(value);
        m_texts[i] = text;
        m_kinds[i] = kind;
    }
    void Insert(int i, int kind, int value)
    {
        KvString text;
        text.SetInt(value);
        m_texts.InsertAt(i, text);
        m_kinds.InsertAt(i, kind);
    }
    void InsertText(int i, int kind, const KvString& text)
    {
        m_texts.InsertAt(i, text);
        m_kinds.InsertAt(i, kind);
    }
    void Remove(int i, int count = 1)
    {
        m_texts.RemoveAt(i, count);
        m_kinds.RemoveAt(i, count);
    }

private:
    KvStringArray m_texts;
    KvNumberArray<int> m_kinds;
};

struct ParseFlags
{
    bool am = false;
    bool pm = false;
    bool numericDate = false;
};

// 1 <= v <= 31, 1 <= v <= 12.
bool IsDayNumber(int v)
{
    return v >= 1 && v <= 31;
}
bool IsMonthNumber(int v)
{
    return v >= 1 && v <= 12;
}

}  // namespace

double CDateTimeHelper::ParseDate(const wchar_t* text, bool toLocal)
{
    if (!text || !*text)
        return 0.0;

    CDateTokens t(text);
    ParseFlags flags;

    // --- first pass ---------------------------------------------------------------
    int p = 0;
    while (p < t.Count())
    {
        // Time of day: h:m, then :s, then a fraction that is dropped.
        if (t.Is(p, KindNumber) && t.IsMark(p + 1, L":") && t.Is(p + 2, KindNumber))
        {
            int64_t s = int64_t(t.Int(p)) * 3600 + int64_t(t.Int(p + 2)) * 60;
            t.Remove(p, 3);
            if (t.Exists(p + 1) && t.IsMark(p, L":") && t.Is(p + 1, KindNumber))
            {
                s += t.Int(p + 1);
                t.Remove(p, 2);
            }
            if (t.Exists(p + 1) && t.IsMark(p, L".") && t.Is(p + 1, KindNumber))
                t.Remove(p, 2);
            // Huge numbers saturate instead of wrapping into a plausible time.
            if (s > INT32_MAX)
                s = INT32_MAX;
            t.Insert(p, KindTimeOfDay, int(s));
            ++p;
            continue;
        }

        // Month name.
        int month = GetMonthFromName(t.Text(p));
        if (month >= 1)
        {
            t.Set(p, KindMonth, month);
            ++p;
            continue;
        }

        // AM and PM words.
        if (t.Text(p).CompareNoCase(L"AM") == 0)
        {
            t.Remove(p);
            flags.am = true;
            continue;
        }
        if (t.Text(p).CompareNoCase(L"PM") == 0)
        {
            t.Remove(p);
            flags.pm = true;
            continue;
        }

        // AM and PM letters; the later steps still look at this position.
        if (t.Text(p).CompareNoCase(L"A") == 0)
        {
            t.Set(p, KindAmPmMarker, 0);
        }
        else if (t.Text(p).CompareNoCase(L"P") == 0)
        {
            t.Set(p, KindAmPmMarker, 1);
        }

        bool anyYearMonthDay = t.Any(KindYear) || t.Any(KindMonth) || t.Any(KindDay);

        // Separated numeric date: n s n s n.
        if (t.Is(p, KindNumber) && t.Is(p + 2, KindNumber) && t.Is(p + 4, KindNumber) &&
            t.Text(p + 1) == t.Text(p + 3) && !anyYearMonthDay)
        {
            const KvString& separator = t.Text(p + 1);
            wchar_t c = separator[0];
            if (separator.GetLength() == 1 && (c == m_separator || c == L'-' || c == L'.' || c == L'/'))
            {
                int yearIndex, monthIndex, dayIndex;
                if (t.Int(p) > 31 && m_yearPosition != 0)
                {
                    yearIndex = p;
                    monthIndex = p + 2;
                    dayIndex = p + 4;
                }
                else
                {
                    monthIndex = p + 2 * m_monthPosition;
                    dayIndex = p + 2 * m_dayPosition;
                    yearIndex = p + 2 * m_yearPosition;
                }
                int day = t.Int(dayIndex);
                int monthNumber = t.Int(monthIndex);
                int year = t.Int(yearIndex);
                if (IsDayNumber(day) && IsMonthNumber(monthNumber) && year != 0)
                {
                    KvString yearText = t.Text(yearIndex);
                    KvString monthText = t.Text(monthIndex);
                    KvString dayText = t.Text(dayIndex);
                    t.Remove(p, 5);
                    t.InsertText(p, KindDay, dayText);
                    t.InsertText(p, KindMonth, monthText);
                    t.InsertText(p, KindYear, yearText);
                    flags.numericDate = true;
                    p += 3;
                    continue;
                }
            }
        }

        // Unseparated year, month, day.
        if (t.Is(p, KindNumber) && t.Is(p + 1, KindNumber) && t.Is(p + 2, KindNumber) && !anyYearMonthDay &&
            t.Text(p).GetLength() == 4 && IsMonthNumber(t.Int(p + 1)) && IsDayNumber(t.Int(p + 2)))
        {
            t.Set(p, KindYear);
            t.Set(p + 1, KindMonth);
            t.Set(p + 2, KindDay);
            p += 3;
            continue;
        }

        // Year and month ("1978 05").
        if (t.Is(p, KindNumber) && t.Is(p + 1, KindNumber) && !t.Any(KindYear) && !t.Any(KindMonth) &&
            t.Text(p).GetLength() == 4 && t.Text(p + 1).GetLength() == 2 && IsMonthNumber(t.Int(p + 1)))
        {
            t.Set(p, KindYear);
            t.Set(p + 1, KindMonth);
            p += 2;
            continue;
        }

        // Two numbers with a separator.
        if (!t.Exists(p + 2))
        {
            ++p;
            continue;
        }
        int old = p;
        ++p;
        if (t.Is(old, KindNumber) && t.Is(old + 2, KindNumber) && !t.Any(KindYear) && !t.Any(KindMonth) &&
            t.Text(old + 1).GetLength() == 1)
        {
            wchar_t c = t.Text(old + 1)[0];
            bool known = true;
            bool monthFirst = false;
            bool firstMayBeYear = false;
            if (c == m_separator)
            {
                monthFirst = m_monthPosition < m_dayPosition;
                firstMayBeYear = m_monthPosition >= m_yearPosition;
            }
            else if (c == L'.')
            {
                monthFirst = false;
                firstMayBeYear = false;
            }
            else if (c == L'-')
            {
                monthFirst = true;
                firstMayBeYear = true;
            }
            else if (c == L'/')
            {
                monthFirst = true;
                firstMayBeYear = false;
            }
            else
            {
                known = false;
            }
            if (known)
            {
                int first = t.Int(old);
                int second = t.Int(old + 2);
                if (firstMayBeYear && first >= 32)
                {
                    t.Set(old, KindYear);
                    t.Set(old + 2, KindMonth);
                }
                else if (!firstMayBeYear && second > 31)
                {
                    t.Set(old, KindMonth);
                    t.Set(old + 2, KindYear);
                }
                else if (monthFirst)
                {
                    t.Set(old, KindMonth);
                    t.Set(old + 2, KindDay);
                }
                else
                {
                    t.Set(old, KindDay);
                    t.Set(old + 2, KindMonth);
                }
                t.Remove(old + 1);
            }
        }
    }

    // --- second pass --------------------------------------------------------------
    int i = 0;
    while (i < t.Count())
    {
        // AM/PM markers after a time or a bare number ("9p").
        if ((t.Is(i, KindTimeOfDay) || t.Is(i, KindNumber)) && t.Is(i + 1, KindAmPmMarker))
        {
            flags.am = t.Text(i + 1) == L"0";
            flags.pm = t.Text(i + 1) == L"1";
            t.Remove(i + 1);
            if (t.Is(i, KindNumber))
            {
                int64_t s = int64_t(t.Int(i)) * 3600;
                t.Set(i, KindTimeOfDay, s > INT32_MAX ? INT32_MAX : int(s));
            }
        }

        // Zone after a time: an abbreviation, else 4-digit numbers and later
        // times ("+01:00") read as offsets.
        if (t.Is(i, KindTimeOfDay))
        {
            int minutes = 0;
            if (t.Exists(i + 1) && LookupZone(t.Text(i + 1), &minutes))
            {
                t.Set(i + 1, KindZoneOffset, minutes);
                i += 2;
                continue;
            }
            int converted = 0;
            for (int j = i + 1; j < t.Count(); ++j)
            {
                if (t.Is(j, KindNumber) && t.Text(j).GetLength() == 4)
                {
                    const KvString& digits = t.Text(j);
                    t.Set(j, KindZoneOffset, digits.Left(2).ToInt() * 60 + digits.Right(2).ToInt());
                    ++converted;
                }
            }
            for (int j = i + 2 * converted + 1; j < t.Count(); ++j)
            {
                if (t.Is(j, KindTimeOfDay))
                    t.Set(j, KindZoneOffset, t.Int(j) / 60);
            }
            i += 2 * converted;
            if (i >= t.Count())
                break;
        }

        // Written dates, unless a numeric date was read.
        if (!flags.numericDate && t.Is(i, KindMonth))
        {
            if (t.Is(i + 1, KindNumber) && t.IsMark(i + 2, L",") && t.Is(i + 3, KindNumber))
            {
                t.Set(i + 1, KindDay);
                t.Set(i + 3, KindYear);
                t.Remove(i + 2);
                ++i;
                continue;
            }
            if (i > 0 && t.Is(i - 1, KindNumber) && t.Is(i + 1, KindNumber))
            {
                t.Set(i - 1, KindDay);
                t.Set(i + 1, KindYear);
                ++i;
                continue;
            }
        }

        // Day-month-year with dashes ("30-Nov-2007").
        if (t.Is(i, KindNumber) && t.IsMark(i + 1, L"-") && t.Is(i + 2, KindMonth) && t.IsMark(i + 3, L"-") &&
            t.Is(i + 4, KindNumber))
        {
            t.Remove(i + 3);
            t.Remove(i + 1);
            t.Set(i, KindDay);
            t.Set(i + 2, KindYear);
        }
        ++i;
    }

    // --- signs of offsets ---------------------------------------------------------
    for (int j = 1; j < t.Count(); ++j)
    {
        if (!t.Is(j, KindZoneOffset))
            continue;
        if (t.IsMark(j - 1, L"+"))
        {
            t.Remove(j - 1);
            --j;
        }
        else if (t.IsMark(j - 1, L"-"))
        {
            int minutes = t.Int(j);
            t.Remove(j - 1);
            --j;
            t.Set(j, KindZoneOffset, -minutes);
        }
    }

    // --- collection -----------------------------------------------------------------
    int hour = kUnset, minute = kUnset, second = kUnset;
    int year = kUnset, month = kUnset, day = kUnset;
    int zone = kZoneUnset;
    bool haveTime = false, haveMonth = false, haveZone = false, haveYear = false, haveDay = false;
    for (int j = 0; j < t.Count();)
    {
        int kind = t.Kind(j);
        bool* taken = nullptr;
        switch (kind)
        {
        case KindTimeOfDay: taken = &haveTime; break;
        case KindMonth: taken = &haveMonth; break;
        case KindZoneOffset: taken = &haveZone; break;
        case KindYear: taken = &haveYear; break;
        case KindDay: taken = &haveDay; break;
        default: break;
        }
        if (!taken)
        {
            ++j;
            continue;
        }
        if (*taken)
            return 0.0;
        *taken = true;
        int v = t.Int(j);
        switch (kind)
        {
        case KindTimeOfDay:
            hour = v / 3600;
            minute = v / 60 - hour * 60;
            second = v % 60;
            break;
        case KindMonth: month = v; break;
        case KindZoneOffset: zone = v; break;
        case KindYear: year = v; break;
        case KindDay: day = v; break;
        default: break;
        }
        t.Remove(j);
    }

    for (int j = 0; j < t.Count(); ++j)
    {
        if (!t.Is(j, KindNumber))
            continue;
        int v = t.Int(j);
        if (v > 0 && day == kUnset && v <= 31)
            day = v;
        else if (v > 0 && month == kUnset && v <= 12)
            month = v;
        else if (year == kUnset)
            year = v;
        else if (hour == kUnset && v <= 24)
            hour = v;
        else if (minute == kUnset)
        {
            if (v <= 60)
                minute = v;
            else if (zone == kZoneUnset)
                zone = v;
        }
        else if (second == kUnset)
        {
            if (v <= 60)
                second = v;
            else if (zone == kZoneUnset)
                zone = v;
        }
        else if (zone == kZoneUnset)
            zone = v;
    }

    // A month and day without a year: the nearest year within eight weeks,
    // else this year.
    if (month != kUnset && year == kUnset)
    {
        if (day == kUnset)
            return 0.0;
        KvDate now = KvDate::GetCurrentDate();
        KvDateFields nowFields;
        nowFields.SetFromDate(now.GetValue(), false, true);
        int thisYear = nowFields.GetYear();
        double distance[3];
        for (int k = 0; k < 3; ++k)
        {
            KvDate candidate;
            candidate.Set(thisYear - 1 + k, month, day, 0, 0, 0);
            double d = candidate.GetValue() - now.GetValue();
            distance[k] = d < 0 ? -d : d;
        }
        if (distance[0] < distance[1] && distance[0] < distance[2] && distance[0] < 56)
            year = thisYear - 1;
        else if (distance[2] < distance[1] && distance[2] < distance[0] && distance[2] < 56)
            year = thisYear + 1;
        else
            year = thisYear;
    }
    if (year == kUnset)
        return 0.0;
    if (month == kUnset && day == kUnset)
    {
        month = 1;
        day = 1;
    }
    else if (month == kUnset)
        return 0.0;
    else if (day == kUnset)
        day = 1;

    if (flags.pm)
    {
        if (hour != kUnset && hour <= 11)
            hour += 12;
        else if (hour == 24)
            hour = 0;
    }
    else if (flags.am)
    {
        if (hour >= 12)
            hour = 0;
    }
    else if (hour == 24)
        hour = 0;

    if (day <= 12 && month > 12)
    {
        int swap = day;
        day = month;
        month = swap;
    }

    bool textHadTime = hour > 0 || minute > 0 || second > 0 || flags.am || flags.pm;
    if (hour == kUnset)
    {
        hour = 0;
        minute = 0;
        second = 0;
    }
    else
    {
        if (minute == kUnset)
            minute = 0;
        if (second == kUnset)
            second = 0;
    }

    KvDate value;
    value.Set(year, month, day, hour, minute, second);
    if (value.IsEmpty())
        return 0.0;

    if (textHadTime && !value.HasTime())
        value = KvDate(value.GetDatePart().GetValue() + KvDateMidnightMarker);
    else if (flags.numericDate && !value.HasDay())
        value = KvDate(value.GetDatePart().GetValue() + KvDateDayMarker);

    if (value.HasTime())
    {
        if (zone != kZoneUnset)
            value = KvDate(value.GetValue() - zone / 1440.0);
        if (toLocal)
            value.UTCToLocal();
    }
    return value.GetValue();
}
