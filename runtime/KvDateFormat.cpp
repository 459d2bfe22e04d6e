// Texts of a date by pattern and in the locale's own forms.
#include "runtime/CDateTimeHelper.h"
#include "runtime/KvClock.h"
#include "runtime/KvDate.h"
#include "runtime/KvDateSpan.h"
#include "runtime/KvDateWriter.h"

#include "core/KvStringGlobals.h"
#include "system/KvSharedTools.h"

#include <cstdint>
#include <cwchar>
#include <cwctype>

namespace
{

// Fills a fixed buffer through the clock's formatter. A length of 0, or one that reaches the
// buffer's size, yields an empty string rather than cut or leftover bytes.
KvString LocaleText(const char* format, const KvDateFields& fields)
{
    char buffer[256];
    size_t n = KvGetClock()->FormatLocalText(buffer, sizeof(buffer), format, &fields.GetTm());
    KvString text;
    if (n > 0 && n < sizeof(buffer))
        text.SetUTF8(buffer, int(n));
    return text;
}

// A caller that needs one half of the value passes false for the other, as GetShortDateText does
// to read a year and GetClockText to read a clock time. It must then read only the fields it asked
// for.
KvDateFields Split(double value, bool wantTime = true, bool wantDate = true)
{
    KvDateFields fields;
    fields.SetFromDate(value, wantTime, wantDate);
    return fields;
}

// Maps 0 to 12, keeps 1 to 12 and takes 12 from the rest, so 0 and 12 both give 12 and 13 gives 1.
// Only an AM/PM code in the same pattern tells the halves of the day apart.
int HourOn12HourClock(int hour)
{
    if (hour == 0)
        return 12;
    return hour > 12 ? hour - 12 : hour;
}

// KvDate::GetMonth (true) of split fields: 0 when the value cannot be split.
int MonthOf(const KvDateFields& fields)
{
    return fields.IsValid() ? fields.GetMonth() : 0;
}

// Seconds from the value to now, kept inside the signed 32-bit range.
int64_t ElapsedSeconds(double value)
{
    // Values count days, so the difference times 86400 is seconds: half a day ago gives 43200. A
    // value in the future gives a negative number.
    double seconds = (KvDate::GetCurrentDate().GetValue() - value) * 86400.0;
    // The limits are tested on the double because converting one outside the int range is
    // undefined behaviour. What passes is truncated toward zero.
    if (seconds >= 2147483647.0)
        return INT32_MAX;
    if (seconds <= -2147483648.0)
        return INT32_MIN;
    return int64_t(int32_t(seconds));
}

// These values tie an entry of kKeywords to its case in WriteKeyword and do not index the table,
// whose order differs. A new keyword needs an entry, a case, a matching range in FindKeyword and
// its first letter in StartsKeyword.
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
    // Must equal the number of characters in text and be at least 2: FindKeyword compares length -
    // 2 characters after the first two, and FormatInto moves on by this length.
    int length;
    Keyword keyword;
};

// Grouped by first letter; within a group in the order they are tried,
// longer keywords before those they begin with (the order of the whole
// list: year, month, dayordinal, dayname, day, hour, minute, second,
// filename, elapsedago, elapsed, shortdatetime, shortdate, datetime, date,
// time, decade).
const KeywordEntry kKeywords[] = {
    {L"year", 4, KwYear},
    {L"month", 5, KwMonth},
    {L"minute", 6, KwMinute},
    {L"dayordinal", 10, KwDayOrdinal},
    {L"dayname", 7, KwDayName},
    {L"day", 3, KwDay},
    {L"datetime", 8, KwDateTime},
    {L"date", 4, KwDate},
    {L"decade", 6, KwDecade},
    {L"hour", 4, KwHour},
    {L"second", 6, KwSecond},
    {L"shortdatetime", 13, KwShortDateTime},
    {L"shortdate", 9, KwShortDate},
    {L"filename", 8, KwFilename},
    {L"elapsedago", 10, KwElapsedAgo},
    {L"elapsed", 7, KwElapsed},
    {L"time", 4, KwTime},
};

// y, m, d, h, s, f, e or t in either case.
bool StartsKeyword(wchar_t c)
{
    switch (c | 0x20)
    {
    case L'y': case L'm': case L'd': case L'h': case L's': case L'f': case L'e': case L't':
        return c < 0x80;
    default:
        return false;
    }
}

// Case matters here, unlike for keywords: "M" is the month and "m" the minute, "H" the 24-hour
// clock and "h" the 12-hour one.
bool StartsLetterCode(wchar_t c)
{
    switch (c)
    {
    case L'd': case L'M': case L'y': case L'h': case L'H': case L'm': case L's': case L't':
        return true;
    default:
        return false;
    }
}

// The keyword at the pattern position, or null. Keywords are lower case and
// start with a letter a pattern's character (either case) must fold to, so
// only the group of that letter is compared, and the second folded
// character turns most letter codes away before a whole comparison.
const KeywordEntry* FindKeyword(const wchar_t* pattern)
{
    // Each case gives the index of a group's first entry in kKeywords and the group's size, so
    // inserting, removing or moving an entry means correcting these numbers. For "d" they are 3
    // and 6, from "dayordinal" to "decade".
    int first, count;
    switch (pattern[0] < 0x80 ? pattern[0] | 0x20 : 0)
    {
    case L'y': first = 0, count = 1; break;
    case L'm': first = 1, count = 2; break;
    case L'd': first = 3, count = 6; break;
    case L'h': first = 9, count = 1; break;
    case L's': first = 10, count = 3; break;
    case L'f': first = 13, count = 1; break;
    case L'e': first = 14, count = 2; break;
    case L't': first = 16, count = 1; break;
    default: return nullptr;
    }
    // The first character is a letter by now, so reading the next one reaches the terminator at
    // worst.
    const wchar_t second = KvFoldChar(pattern[1]);
    for (const KeywordEntry* entry = kKeywords + first; entry < kKeywords + first + count; ++entry)
    {
        // No word boundary is asked for after a match: "daylight" matches "day", and FormatInto
        // then reads "light" as further pattern text. For "dd" the second character rules out the
        // whole group, which leaves it to the letter codes.
        if (entry->text[1] == second &&
            KvStringGlobals::CompareNoCaseN(pattern + 2, entry->text + 2, entry->length - 2) == 0)
            return entry;
    }
    return nullptr;
}

const wchar_t* DayNameOf(const KvDateFields& fields, bool abbreviated, bool english)
{
    CDateTimeHelper* helper = KvGetDateTimeHelper();
    if (!helper)
        return nullptr;
    // The helper is given the weekday plus one, or -1 for fields that could not be split.
    int day = fields.IsValid() ? fields.GetWeekday() + 1 : -1;
    return abbreviated ? helper->GetDayAbbreviation(day, !english) : helper->GetDayName(day, !english);
}

// The single letter serves the code "t"; "tt" and "%p" take the longer form. The hour is handed
// over on the 24-hour clock, since the 12-hour form has lost the half of the day.
const wchar_t* AmPmOf(const KvDateFields& fields, bool letter, bool english)
{
    CDateTimeHelper* helper = KvGetDateTimeHelper();
    if (!helper)
        return nullptr;
    int hour = fields.GetHour();
    return letter ? helper->GetAMPMLetter(hour, !english) : helper->GetAMPM(hour, !english);
}

// Number keywords read the shared split, while names and whole date or time forms go back to the
// KvDate's own methods. The short date keywords thereby reach Format, and so FormatInto, a second
// time.
void WriteKeyword(const KvDate& date, Keyword keyword, bool english, CDateSplit& split, CDateTextWriter& out)
{
    double value = date.GetValue();
    switch (keyword)
    {
    case KwYear:
        out.Int(split.Get().GetYear());
        break;
    case KwMonth:
        out.Text(date.GetMonthName(false, english, false));
        break;
    case KwDayOrdinal:
    {
        int day = split.Get().GetDay();
        out.Int(day);
        // Chosen by the last digit alone, so 11 gives "11st".
        int last = day % 10;
        out.Text(last == 1 ? L"st" : last == 2 ? L"nd" : last == 3 ? L"rd" : L"th");
        break;
    }
    case KwDayName:
        out.Text(DayNameOf(split.Get(), false, english));
        break;
    case KwDay:
        out.Int(split.Get().GetDay());
        break;
    case KwHour:
        out.Int(split.Get().GetHour());
        break;
    case KwMinute:
        out.Int(split.Get().GetMinute());
        break;
    case KwSecond:
        out.Int(split.Get().GetSecond());
        break;
    case KwFilename:
    {
        const KvDateFields& f = split.Get();
        out.PaddedInt(f.GetYear(), 4);
        out.PaddedInt(MonthOf(f), 2);
        out.PaddedInt(f.GetDay(), 2);
        out.Char(L'-');
        out.PaddedInt(f.GetHour(), 2);
        out.PaddedInt(f.GetMinute(), 2);
        out.PaddedInt(f.GetSecond(), 2);
        break;
    }
    case KwElapsedAgo:
    case KwElapsed:
    {
        out.Text(FormatTimeSpan(ElapsedSeconds(value), 0));
        if (keyword == KwElapsedAgo)
        {
            // Without a helper the span is still written, just with no "ago" text after it.
            CDateTimeHelper* helper = KvGetDateTimeHelper();
            if (helper)
                out.Text(helper->GetAgoText());
        }
        break;
    }
    case KwShortDateTime:
        out.Text(date.GetShortDateText(true));
        break;
    case KwShortDate:
        out.Text(date.GetShortDateText(false));
        break;
    case KwDateTime:
        out.Text(date.GetDisplayText(true, L""));
        break;
    case KwDate:
        out.Text(date.GetDisplayText(false, L""));
        break;
    case KwTime:
        out.Text(date.GetTimeText(true));
        break;
    case KwDecade:
    {
        int year = split.Get().GetYear();
        if (year > 0)
        {
            // Integer division drops the last digit, so 1978 becomes 197, then 1970, written as
            // "1970's". A year of 0 or less writes nothing.
            out.Int(year / 10 * 10);
            out.Chars(L"'s", 2);
        }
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

// Expects a length from LetterCodeLength. For "d" and "M", lengths 1 and 2 write the number, 3 the
// abbreviated name and 4 the full name; for the other numbers except the year, the length goes to
// the writer with the value.
void WriteLetterCode(const KvDate& date, wchar_t c, int length, bool english, CDateSplit& split,
                     CDateTextWriter& out)
{
    switch (c)
    {
    case L'd':
        if (length <= 2)
            out.Int(split.Get().GetDay(), length);
        else
            out.Text(DayNameOf(split.Get(), length == 3, english));
        break;
    case L'M':
        if (length <= 2)
            out.Int(split.Get().GetMonth(), length);
        else
            out.Text(date.GetMonthName(length == 3, english, false));
        break;
    case L'y':
    {
        // The last one or two characters of the year's text, or all of it.
        wchar_t year[CDateTextWriter::kIntRoom];
        const int end = CDateTextWriter::IntText(split.Get().GetYear(), 0, year);
        // For 2007 the text has 4 characters: length 2 keeps "07", length 1 keeps "7" and length 4
        // keeps all. A text shorter than the length is kept whole, so year 5 under "yy" gives "5"
        // and the start pointer never falls before the buffer.
        const int keep = length == 4 || end < length ? end : length;
        out.Chars(year + end - keep, keep);
        break;
    }
    case L'h':
        out.Int(HourOn12HourClock(split.Get().GetHour()), length);
        break;
    case L'H':
        out.Int(split.Get().GetHour(), length);
        break;
    case L'm':
        out.Int(split.Get().GetMinute(), length);
        break;
    case L's':
        out.Int(split.Get().GetSecond(), length);
        break;
    case L't':
        out.Text(AmPmOf(split.Get(), length == 1, english));
        break;
    default:
        break;
    }
}

// The letters follow strftime, so "%M" is the minute and "%m" the month, the reverse of the bare
// letter codes. An unknown letter is written back with its percent sign.
void WritePercentCode(const KvDate& date, wchar_t c, bool english, CDateSplit& split, CDateTextWriter& out)
{
    switch (c)
    {
    case L'%': out.Char(L'%'); break;
    case L'A': out.Text(DayNameOf(split.Get(), false, english)); break;
    case L'a': out.Text(DayNameOf(split.Get(), true, english)); break;
    case L'B': out.Text(date.GetMonthName(false, english, false)); break;
    case L'b': out.Text(date.GetMonthName(true, english, false)); break;
    case L'c': out.Text(date.GetDisplayText(true, L"")); break;
    case L'd': out.Int(split.Get().GetDay(), 2); break;
    case L'H': out.Int(split.Get().GetHour(), 2); break;
    case L'I': out.Int(HourOn12HourClock(split.Get().GetHour()), 2); break;
    // Fields that could not be split write -1 here and -2 for "%w" instead of reading a day from
    // them.
    case L'j': out.Int(split.Get().IsValid() ? split.Get().GetDayOfYear() : -1, 3); break;
    case L'M': out.Int(split.Get().GetMinute(), 2); break;
    case L'm': out.Int(MonthOf(split.Get()), 2); break;
    case L'p': out.Text(AmPmOf(split.Get(), false, english)); break;
    case L'S': out.Int(split.Get().GetSecond(), 2); break;
    case L'U': out.Int(date.GetWeekOfYear(false), 2); break;
    case L'W': out.Int(date.GetWeekOfYear(true), 2); break;
    case L'w': out.Int(split.Get().IsValid() ? split.Get().GetWeekday() : -2); break;
    case L'X': out.Text(date.GetTimeText(true)); break;
    case L'x': out.Text(date.GetDisplayText(false, L"")); break;
    case L'Y': out.Int(split.Get().GetYear(), 4); break;
    case L'y': out.Int(split.Get().GetYear() % 100, 2); break;
    default:
        out.Char(L'%');
        // A "%" at the very end writes itself alone.
        if (c)
            out.Char(c);
        break;
    }
}

}  // namespace

// At each position the readings are tried in a fixed order: quoted text, keyword, letter code,
// percent code, plain character. Keywords must precede letter codes, or "day" would be taken as
// the code "d" followed by "ay". The flags can switch off the last three kinds of code but not
// quoting. The pattern must not point into out, which is emptied and written while the pattern is
// still being read.
void KvDate::FormatInto(KvString& out, const wchar_t* pattern, unsigned int flags, const wchar_t* emptyText) const
{
    // An empty date gives the empty text whatever the pattern, even a null one.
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
    CDateSplit split(m_date);
    CDateTextWriter writer(out);
    int i = 0;
    while (i < length)
    {
        wchar_t c = pattern[i];
        if (c == L'"')
        {
            // A doubled quote outside quoted text writes one quote mark. Inside quoted text the
            // first quote met ends it.
            if (pattern[i + 1] == L'"')
            {
                writer.Char(L'"');
                i += 2;
                continue;
            }
            int end = i + 1;
            while (end < length && pattern[end] != L'"')
                ++end;
            writer.Chars(pattern + i + 1, end - i - 1);
            // Steps over the closing quote; with none, the quoted text runs to the end of the
            // pattern.
            i = end < length ? end + 1 : end;
            continue;
        }

        // Every keyword starts with one of these letters.
        if (!(flags & FormatNoKeywords) && StartsKeyword(c))
        {
            if (const KeywordEntry* match = FindKeyword(pattern + i))
            {
                WriteKeyword(*this, match->keyword, english, split, writer);
                i += match->length;
                continue;
            }
        }

        if (!(flags & FormatNoLetterCodes) && StartsLetterCode(c))
        {
            int run = 1;
            while (i + run < length && pattern[i + run] == c)
                ++run;
            int codeLength = LetterCodeLength(c, run);
            WriteLetterCode(*this, c, codeLength, english, split, writer);
            // Moves on by what the code used, not by the whole run. For 30 November 2007,
            // "yyyyMMdd" is read as codes of 4, 2 and 2 letters and gives "20071130".
            i += codeLength;
            continue;
        }

        if (!(flags & FormatNoPercentCodes) && c == L'%')
        {
            WritePercentCode(*this, pattern[i + 1], english, split, writer);
            // After a lone "%" at the end this lands one past the length, which the loop's "less
            // than" test still stops.
            i += 2;
            continue;
        }

        writer.Char(c);
        ++i;
    }
}

KvString KvDate::Format(const wchar_t* pattern, unsigned int flags, const wchar_t* emptyText) const
{
    KvString text;
    FormatInto(text, pattern, flags, emptyText);
    return text;
}

// The year is left out when it is the current one, so the text for the same date changes as years
// pass and should not be stored as lasting.
KvString KvDate::GetShortDateText(bool withTime) const
{
    if (IsEmpty())
        return KvString();
    // A value without a day stands for a bare year, so no month or day is made up for it.
    if (!HasDay())
        return GetYearText();

    // Positions count from 0. Without a helper these defaults mean month, day, year and lead to
    // the last branch below.
    int day = 1, month = 0, year = 2;
    CDateTimeHelper* helper = KvGetDateTimeHelper();
    if (helper)
        helper->GetDateOrder(&day, &month, &year);
    int thisYear = Split(GetCurrentDate().GetValue(), false, true).GetYear();
    bool sameYear = Split(m_date, false, true).GetYear() == thisYear;

    // With day, month, year order, 30 November 2007 reads "30 Nov" during 2007 and "30 Nov 2007"
    // in other years, given English names. Orders other than the two tested fall back to month
    // first.
    const wchar_t* pattern;
    if (day == 0 && month == 1 && year == 2)
        pattern = sameYear ? L"d MMM" : L"d MMM yyyy";
    else if (day == 2 && month == 1 && year == 0)
        pattern = sameYear ? L"MMM d" : L"yyyy MMM d";
    else
        pattern = sameYear ? L"MMM d" : L"MMM d yyyy";

    // Flags of 0 leave keywords on, so these patterns must never contain a short date keyword: it
    // would call this method again without end.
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
    // One split with both halves serves the date and the time text.
    KvDateFields fields = Split(m_date);
    KvString text = GetLocaleDateText(fields);
    if (withTime && HasTime())
    {
        text += L" ";
        text += GetLocaleTimeText(fields, true);
    }
    return text;
}

// Tests neither IsEmpty nor HasTime, so a caller that wants no time for a plain date must check
// first, as GetDisplayText does.
KvString KvDate::GetTimeText(bool lowerAmPm) const
{
    return GetLocaleTimeText(Split(m_date), lowerAmPm);
}

KvString KvDate::GetClockText() const
{
    KvDateFields fields = Split(m_date, true, false);
    // The words stand for the exact second only: 12:00:00 is "Noon", while 12:00:30 takes the
    // locale's form.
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
    // "%x" is the strftime code for the locale's own date form.
    return LocaleText("%x", fields);
}

KvString KvDate::GetLocaleTimeText(const KvDateFields& fields, bool lowerAmPm)
{
    // "%r" is the strftime code for the locale's 12-hour clock time.
    KvString text = LocaleText("%r", fields);
    if (lowerAmPm)
    {
        // Replaces just these two Latin marks; a locale that writes others keeps them as they are.
        text.Replace(L"AM", L"am");
        text.Replace(L"PM", L"pm");
    }
    return text;
}
