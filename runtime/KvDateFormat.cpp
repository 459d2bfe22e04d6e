// Texts of a date by pattern and in the locale's own forms.
#include "runtime/CDateTimeHelper.h"
#include "runtime/KvClock.h"
#include "runtime/KvDate.h"
#include "runtime/KvDateSpan.h"

#include "core/KvStringGlobals.h"
#include "system/KvSharedTools.h"

#include <cstdarg>
#include <cstdint>
#include <cwchar>
#include <cwctype>

namespace
{

void AppendInt(KvString& out, int value, int minDigits = 0)
{
    KvString text;
    text.SetInt(value, minDigits);
    out += text;
}

void AppendPrintf(KvString& out, const wchar_t* format, ...)
{
    wchar_t buffer[64];
    va_list args;
    va_start(args, format);
    int n = vswprintf(buffer, sizeof(buffer) / sizeof(buffer[0]), format, args);
    va_end(args);
    if (n > 0)
        out.AppendChars(buffer, n);
}

KvString LocaleText(const char* format, const KvDateFields& fields)
{
    char buffer[256];
    size_t n = KvGetClock()->FormatLocalText(buffer, sizeof(buffer), format, &fields.GetTm());
    KvString text;
    if (n > 0 && n < sizeof(buffer))
        text.SetUTF8(buffer, int(n));
    return text;
}

KvDateFields Split(double value, bool wantTime = true, bool wantDate = true)
{
    KvDateFields fields;
    fields.SetFromDate(value, wantTime, wantDate);
    return fields;
}

int HourOn12HourClock(int hour)
{
    if (hour == 0)
        return 12;
    return hour > 12 ? hour - 12 : hour;
}

// Seconds from the value to now, kept inside the signed 32-bit range.
int64_t ElapsedSeconds(double value)
{
    double seconds = (KvDate::GetCurrentDate().GetValue() - value) * 86400.0;
    if (seconds >= 2147483647.0)
        return INT32_MAX;
    if (seconds <= -2147483648.0)
        return INT32_MIN;
    return int64_t(int32_t(seconds));
}

enum Keyword
{
    KwYear,
    KwMonth,
    KwDayOrdinal,
    KwDayName,
    KwDay,
    KwHour,
    KwMinute,
    KwSecond,
    KwFilename,
    KwElapsedAgo,
    KwElapsed,
    KwShortDateTime,
    KwShortDate,
    KwDateTime,
    KwDate,
    KwTime,
    KwDecade
};

struct KeywordEntry
{
    const wchar_t* text;
    int length;
    Keyword keyword;
};

// Tried in this order: longer keywords before those they begin with.
const KeywordEntry kKeywords[] = {
    {L"year", 4, KwYear},
    {L"month", 5, KwMonth},
    {L"dayordinal", 10, KwDayOrdinal},
    {L"dayname", 7, KwDayName},
    {L"day", 3, KwDay},
    {L"hour", 4, KwHour},
    {L"minute", 6, KwMinute},
    {L"second", 6, KwSecond},
    {L"filename", 8, KwFilename},
    {L"elapsedago", 10, KwElapsedAgo},
    {L"elapsed", 7, KwElapsed},
    {L"shortdatetime", 13, KwShortDateTime},
    {L"shortdate", 9, KwShortDate},
    {L"datetime", 8, KwDateTime},
    {L"date", 4, KwDate},
    {L"time", 4, KwTime},
    {L"decade", 6, KwDecade},
};

void WriteKeyword(const KvDate& date, Keyword keyword, bool english, KvString& out)
{
    double value = date.GetValue();
    switch (keyword)
    {
    case KwYear:
        AppendInt(out, Split(value, false, true).GetYear());
        break;
    case KwMonth:
        out += date.GetMonthName(false, english, false);
        break;
    case KwDayOrdinal:
    {
        int day = Split(value, false, true).GetDay();
        AppendInt(out, day);
        // Chosen by the last digit alone, so 11 gives "11st".
        int last = day % 10;
        out += last == 1 ? L"st" : last == 2 ? L"nd" : last == 3 ? L"rd" : L"th";
        break;
    }
    case KwDayName:
        out += date.GetDayName(false, english);
        break;
    case KwDay:
        out += date.GetDayNumberText();
        break;
    case KwHour:
        AppendInt(out, Split(value, true, false).GetHour());
        break;
    case KwMinute:
        AppendInt(out, Split(value, true, false).GetMinute());
        break;
    case KwSecond:
        AppendInt(out, Split(value, true, false).GetSecond());
        break;
    case KwFilename:
    {
        KvDateFields f = Split(value);
        AppendPrintf(out, L"%04d%02d%02d-%02d%02d%02d", f.GetYear(), date.GetMonth(true), f.GetDay(), f.GetHour(),
                     f.GetMinute(), f.GetSecond());
        break;
    }
    case KwElapsedAgo:
    case KwElapsed:
    {
        out += FormatTimeSpan(ElapsedSeconds(value), 0);
        if (keyword == KwElapsedAgo)
        {
            CDateTimeHelper* helper = KvGetDateTimeHelper();
            if (helper)
                out += helper->GetAgoText();
        }
        break;
    }
    case KwShortDateTime:
        out += date.GetShortDateText(true);
        break;
    case KwShortDate:
        out += date.GetShortDateText(false);
        break;
    case KwDateTime:
        out += date.GetDisplayText(true, L"");
        break;
    case KwDate:
        out += date.GetDisplayText(false, L"");
        break;
    case KwTime:
        out += date.GetTimeText(true);
        break;
    case KwDecade:
    {
        int year = Split(value, false, true).GetYear();
        if (year > 0)
            AppendPrintf(out, L"%d's", year / 10 * 10);
        break;
    }
    }
}

// The length of the letter code starting with c in a run of count letters.
int LetterCodeLength(wchar_t c, int count)
{
    switch (c)
    {
    case L'd':
    case L'M':
        return count > 4 ? 4 : count;
    case L'y':
        return count >= 4 ? 4 : count >= 2 ? 2 : 1;
    default:
        return count > 2 ? 2 : count;
    }
}

void WriteLetterCode(const KvDate& date, wchar_t c, int length, bool english, KvString& out)
{
    double value = date.GetValue();
    switch (c)
    {
    case L'd':
        if (length <= 2)
            AppendInt(out, Split(value, false, true).GetDay(), length);
        else
            out += date.GetDayName(length == 3, english);
        break;
    case L'M':
        if (length <= 2)
            AppendInt(out, Split(value, false, true).GetMonth(), length);
        else
            out += date.GetMonthName(length == 3, english, false);
        break;
    case L'y':
    {
        KvString year;
        year.SetInt(Split(value, false, true).GetYear());
        out += length == 4 ? year : year.Right(length);
        break;
    }
    case L'h':
        AppendInt(out, HourOn12HourClock(Split(value, true, false).GetHour()), length);
        break;
    case L'H':
        AppendInt(out, Split(value, true, false).GetHour(), length);
        break;
    case L'm':
        AppendInt(out, Split(value, true, false).GetMinute(), length);
        break;
    case L's':
        AppendInt(out, Split(value, true, false).GetSecond(), length);
        break;
    case L't':
        out += date.GetAMPMText(length == 1, english);
        break;
    default:
        break;
    }
}

void WritePercentCode(const KvDate& date, wchar_t c, bool english, KvString& out)
{
    double value = date.GetValue();
    switch (c)
    {
    case L'%': out += L'%'; break;
    case L'A': out += date.GetDayName(false, english); break;
    case L'a': out += date.GetDayName(true, english); break;
    case L'B': out += date.GetMonthName(false, english, false); break;
    case L'b': out += date.GetMonthName(true, english, false); break;
    case L'c': out += date.GetDisplayText(true, L""); break;
    case L'd': AppendInt(out, Split(value, false, true).GetDay(), 2); break;
    case L'H': AppendInt(out, Split(value, true, false).GetHour(), 2); break;
    case L'I': AppendInt(out, HourOn12HourClock(Split(value, true, false).GetHour()), 2); break;
    case L'j': AppendInt(out, date.GetDayOfYear(), 3); break;
    case L'M': AppendInt(out, Split(value, true, false).GetMinute(), 2); break;
    case L'm': AppendInt(out, date.GetMonth(true), 2); break;
    case L'p': out += date.GetAMPMText(false, english); break;
    case L'S': AppendInt(out, Split(value, true, false).GetSecond(), 2); break;
    case L'U': AppendInt(out, date.GetWeekOfYear(false), 2); break;
    case L'W': AppendInt(out, date.GetWeekOfYear(true), 2); break;
    case L'w':
    {
        KvDateFields f = Split(value, false, true);
        AppendInt(out, f.IsValid() ? f.GetWeekday() : -2);
        break;
    }
    case L'X': out += date.GetTimeText(true); break;
    case L'x': out += date.GetDisplayText(false, L""); break;
    case L'Y': AppendInt(out, Split(value, false, true).GetYear(), 4); break;
    case L'y': AppendInt(out, Split(value, false, true).GetYear() % 100, 2); break;
    default:
        out += L'%';
        // A "%" at the very end writes itself alone.
        if (c)
            out += c;
        break;
    }
}

}  // namespace

void KvDate::FormatInto(KvString& out, const wchar_t* pattern, unsigned int flags, const wchar_t* emptyText) const
{
    if (IsEmpty())
    {
        out = emptyText ? emptyText : L"";
        return;
    }
    out.Empty();
    if (!pattern)
        return;
    bool english = (flags & FormatEnglishNames) != 0;
    int length = int(wcslen(pattern));
    int i = 0;
    while (i < length)
    {
        wchar_t c = pattern[i];
        if (c == L'"')
        {
            if (pattern[i + 1] == L'"')
            {
                out += L'"';
                i += 2;
                continue;
            }
            int end = i + 1;
            while (end < length && pattern[end] != L'"')
                ++end;
            out.AppendChars(pattern + i + 1, end - i - 1);
            i = end < length ? end + 1 : end;
            continue;
        }

        // Every keyword starts with one of these letters.
        if (!(flags & FormatNoKeywords) && wcschr(L"ymdhsfetYMDHSFET", c))
        {
            const KeywordEntry* match = nullptr;
            for (const KeywordEntry& entry : kKeywords)
            {
                if (KvStringGlobals::CompareNoCaseN(pattern + i, entry.text, entry.length) == 0)
                {
                    match = &entry;
                    break;
                }
            }
            if (match)
            {
                WriteKeyword(*this, match->keyword, english, out);
                i += match->length;
                continue;
            }
        }

        if (!(flags & FormatNoLetterCodes) && wcschr(L"dMyhHmst", c))
        {
            int run = 1;
            while (i + run < length && pattern[i + run] == c)
                ++run;
            int codeLength = LetterCodeLength(c, run);
            WriteLetterCode(*this, c, codeLength, english, out);
            i += codeLength;
            continue;
        }

        if (!(flags & FormatNoPercentCodes) && c == L'%')
        {
            WritePercentCode(*this, pattern[i + 1], english, out);
            i += 2;
            continue;
        }

        out += c;
        ++i;
    }
}

KvString KvDate::Format(const wchar_t* pattern, unsigned int flags, const wchar_t* emptyText) const
{
    KvString text;
    FormatInto(text, pattern, flags, emptyText);
    return text;
}

KvString KvDate::GetShortDateText(bool withTime) const
{
    if (IsEmpty())
        return KvString();
    if (!HasDay())
        return GetYearText();

    int day = 1, month = 0, year = 2;
    CDateTimeHelper* helper = KvGetDateTimeHelper();
    if (helper)
        helper->GetDateOrder(&day, &month, &year);
    int thisYear = Split(GetCurrentDate().GetValue(), false, true).GetYear();
    bool sameYear = Split(m_date, false, true).GetYear() == thisYear;

    const wchar_t* pattern;
    if (day == 0 && month == 1 && year == 2)
        pattern = sameYear ? L"d MMM" : L"d MMM yyyy";
    else if (day == 2 && month == 1 && year == 0)
        pattern = sameYear ? L"MMM d" : L"yyyy MMM d";
    else
        pattern = sameYear ? L"MMM d" : L"MMM d yyyy";

    KvString text = Format(pattern, 0, L"");
    if (withTime && HasTime())
    {
        text += L" ";
        text += GetClockText();
    }
    return text;
}

KvString KvDate::GetDisplayText(bool withTime, const wchar_t* emptyText) const
{
    if (IsEmpty())
        return KvString(emptyText ? emptyText : L"");
    if (!HasDay())
        return GetYearText();
    KvDateFields fields = Split(m_date);
    KvString text = GetLocaleDateText(fields);
    if (withTime && HasTime())
    {
        text += L" ";
        text += GetLocaleTimeText(fields, true);
    }
    return text;
}

KvString KvDate::GetTimeText(bool lowerAmPm) const
{
    return GetLocaleTimeText(Split(m_date), lowerAmPm);
}

KvString KvDate::GetClockText() const
{
    KvDateFields fields = Split(m_date, true, false);
    if (fields.GetMinute() == 0 && fields.GetSecond() == 0)
    {
        if (fields.GetHour() == 12)
            return Translate(L"Noon");
        if (fields.GetHour() == 0)
            return Translate(L"Midnight");
    }
    return GetLocaleTimeText(fields, true);
}

KvString KvDate::GetLocaleDateText(const KvDateFields& fields)
{
    return LocaleText("%x", fields);
}

KvString KvDate::GetLocaleTimeText(const KvDateFields& fields, bool lowerAmPm)
{
    KvString text = LocaleText("%r", fields);
    if (lowerAmPm)
    {
        text.Replace(L"AM", L"am");
        text.Replace(L"PM", L"pm");
    }
    return text;
}
