// The fixed text forms of a date: ISO 8601, HTTP dates, names of its parts,
// and the reading of text through the date-time helper.
#include "runtime/CDateTimeHelper.h"
#include "runtime/KvClock.h"
#include "runtime/KvDate.h"
#include "runtime/KvDateWriter.h"

#include <cmath>
#include <cwchar>

namespace
{

// Indexed by the weekday from 0 for Sunday, and the months by month - 1; callers check the range
// first.
const wchar_t* const kHTTPDays[] = {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"};
const wchar_t* const kHTTPMonths[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                      L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};

// "%s, %d %s %d %02d:%02d:%02d GMT" of the fields and the two names.
KvString HTTPDateText(const KvDateFields& fields, const wchar_t* day, const wchar_t* month)
{
    KvString text;
    CDateTextWriter out(text);
    // A null name is skipped by the writer, so a missing name leaves a gap but no failure.
    out.Text(day);
    out.Chars(L", ", 2);
    out.PaddedInt(fields.GetDay(), 0);
    out.Char(L' ');
    out.Text(month);
    out.Char(L' ');
    out.PaddedInt(fields.IsValid() ? fields.GetYear() : 0, 0);
    out.Char(L' ');
    out.PaddedInt(fields.GetHour(), 2);
    out.Char(L':');
    out.PaddedInt(fields.GetMinute(), 2);
    out.Char(L':');
    out.PaddedInt(fields.GetSecond(), 2);
    out.Chars(L" GMT", 4);
    // The flush has to come before the return: the writer's destructor runs only after the return
    // value has been formed, which could then lack the buffered characters.
    out.Flush();
    return text;
}

// UTC seconds of a UTC day count, rounded to whole seconds.
int64_t UTCSeconds(double utcValue)
{
    // A second is not an exact binary fraction of a day, so the product can land just below a
    // whole number; truncating would then lose a second.
    return int64_t(std::llround((utcValue - KvDateUnixEpoch) * 86400.0));
}

}  // namespace

bool KvDate::SetFromText(const wchar_t* text, bool toLocal)
{
    // Cleared first, so each failure path leaves an empty date and not the previous value.
    m_date = 0.0;
    if (!text || !*text)
        return false;
    CDateTimeHelper* helper = KvGetDateTimeHelper();
    if (!helper)
        return false;
    m_date = helper->ParseDate(text, toLocal);
    // The helper's result is judged by its value alone: an empty date means the text was not read.
    return !IsEmpty();
}

// False also stands for "cannot tell": an empty date or a header that does not parse never counts
// as not earlier.
bool KvDate::IsNotEarlierThanHTTPDate(const wchar_t* httpDate) const
{
    if (IsEmpty())
        return false;
    // The header is read as written (UTC), and this local date is taken to
    // UTC the same way the If-Modified-Since text was made from it, so both
    // sides are in one time base.
    KvDate remote;
    if (!remote.SetFromText(httpDate, false))
        return false;
    // The conversion changes the object it is called on, so it works on a copy and this date stays
    // local.
    KvDate local(m_date);
    local.LocalToUTC();
    // Equal seconds count as not earlier. HTTP dates carry no fraction, so both sides are compared
    // as whole seconds.
    return UTCSeconds(local.GetValue()) >= UTCSeconds(remote.GetValue());
}

KvString KvDate::GetISO8601Text(bool appendZ, bool dateOnly) const
{
    if (IsEmpty())
        return KvString();
    KvDateFields fields;
    fields.SetFromDate(m_date);
    // A value that cannot be split is written with zeros for year and month.
    int year = fields.IsValid() ? fields.GetYear() : 0;
    int month = fields.IsValid() ? fields.GetMonth() : 0;
    KvString text;
    CDateTextWriter out(text);
    // A value with neither a day nor a time is written as the bare year, unpadded, but only when
    // dateOnly is set.
    if (dateOnly && !HasTime() && !HasDay())
    {
        out.PaddedInt(year, 0);
        out.Flush();
        return text;
    }
    // "%04d-%02d-%02d", then "T%02d:%02d:%02d" and "Z" unless only the date is asked for.
    out.PaddedInt(year, 4);
    out.Char(L'-');
    out.PaddedInt(month, 2);
    out.Char(L'-');
    out.PaddedInt(fields.GetDay(), 2);
    // dateOnly drops the time only from a value that has none; a value with a time keeps it.
    if (!dateOnly || HasTime())
    {
        out.Char(L'T');
        out.PaddedInt(fields.GetHour(), 2);
        out.Char(L':');
        out.PaddedInt(fields.GetMinute(), 2);
        out.Char(L':');
        out.PaddedInt(fields.GetSecond(), 2);
        // Nothing here converts the value, so the Z is correct only if the caller's date is
        // already in UTC.
        if (appendZ)
            out.Char(L'Z');
    }
    out.Flush();
    return text;
}

KvString KvDate::GetHTTPDateText() const
{
    if (IsEmpty())
        return KvString();
    // The text ends in GMT, so a copy is taken to UTC before the split; weekday and day can
    // therefore differ from the local ones.
    KvDate utc(m_date);
    utc.LocalToUTC();
    KvDateFields fields;
    fields.SetFromDate(utc.GetValue());
    // The helper's names are the English ones; without a helper the same
    // fixed names serve, so an HTTP date never depends on the service.
    CDateTimeHelper* helper = KvGetDateTimeHelper();
    // The helper counts days and months from 1 and the tables from 0. Sunday is weekday 0, thus 1
    // for the helper and kHTTPDays[0]. The range tests turn an unusable field into an empty name.
    const int weekday = fields.GetWeekday();
    const int month = fields.GetMonth() - 1;
    const wchar_t* dayName = helper ? helper->GetDayAbbreviation(weekday + 1, false)
                                    : (weekday >= 0 && weekday < 7) ? kHTTPDays[weekday] : L"";
    const wchar_t* monthName = helper ? helper->GetMonthAbbreviation(month + 1, false)
                                      : (month >= 0 && month < 12) ? kHTTPMonths[month] : L"";
    return HTTPDateText(fields, dayName, monthName);
}

KvString KvDate::GetCurrentHTTPDateText()
{
    // The current date is local time and has to be shifted before the text may say GMT.
    KvDate utc = GetCurrentDate();
    utc.LocalToUTC();
    KvDateFields fields;
    fields.SetFromDate(utc.GetValue());
    int weekday = fields.GetWeekday();
    int month = fields.GetMonth() - 1;
    // Names come from the fixed tables alone; the helper is not asked, unlike in GetHTTPDateText.
    return HTTPDateText(fields, (weekday >= 0 && weekday < 7) ? kHTTPDays[weekday] : L"",
                        (month >= 0 && month < 12) ? kHTTPMonths[month] : L"");
}

KvString KvDate::GetDayNumberText() const
{
    KvDateFields fields;
    // The last two arguments choose the parts to split, time and then date; only the date is
    // needed here.
    fields.SetFromDate(m_date, false, true);
    KvString text;
    text.SetInt(fields.GetDay());
    return text;
}

KvString KvDate::GetYearText() const
{
    // An empty date gives an empty text, while a value that is set but cannot be split gives 0.
    if (IsEmpty())
        return KvString();
    KvDateFields fields;
    fields.SetFromDate(m_date, false, true);
    KvString text;
    text.SetInt(fields.IsValid() ? fields.GetYear() : 0);
    return text;
}

KvString KvDate::GetDayName(bool abbreviated, bool english) const
{
    CDateTimeHelper* helper = KvGetDateTimeHelper();
    // There is no fallback table here, so without a helper the name is empty even when English is
    // asked for.
    if (!helper)
        return KvString();
    KvDateFields fields;
    fields.SetFromDate(m_date, false, true);
    // Days are passed counting from 1, with -1 for a value that cannot be split.
    int day = fields.IsValid() ? fields.GetWeekday() + 1 : -1;
    return KvString(abbreviated ? helper->GetDayAbbreviation(day, !english) : helper->GetDayName(day, !english));
}

KvString KvDate::GetMonthName(bool abbreviated, bool english, bool force) const
{
    CDateTimeHelper* helper = KvGetDateTimeHelper();
    if (!helper)
        return KvString();
    // A date without a day yields no month name unless force is set.
    if (!force && !HasDay())
        return KvString();
    KvDateFields fields;
    fields.SetFromDate(m_date, false, true);
    int month = fields.IsValid() ? fields.GetMonth() : 0;
    const wchar_t* name =
        abbreviated ? helper->GetMonthAbbreviation(month, !english) : helper->GetMonthName(month, !english);
    // The helper may have no name for the month, such as the 0 passed for invalid fields; null
    // becomes an empty text.
    return KvString(name ? name : L"");
}

KvString KvDate::GetAMPMText(bool letter, bool english) const
{
    CDateTimeHelper* helper = KvGetDateTimeHelper();
    if (!helper)
        return KvString();
    KvDateFields fields;
    // Only the time part is split, as the hour alone selects the text.
    fields.SetFromDate(m_date, true, false);
    int hour = fields.GetHour();
    return KvString(letter ? helper->GetAMPMLetter(hour, !english) : helper->GetAMPM(hour, !english));
}

KvString NumberTextFromTimeTText(const wchar_t* text)
{
    KvDate date;
    // The seconds are read as a 64-bit number, so times after January 2038 fit.
    date.SetFromTimeT(KvString(text).ToInt64(), 0, true, true);
    return date.GetNumberText();
}

KvString TimeTTextFromNumberText(const wchar_t* text)
{
    KvDate date;
    date.SetFromNumberText(text);
    // Written through the 64-bit setter for the same range as NumberTextFromTimeTText reads.
    KvString result;
    result.SetInt64(date.GetTimeT(0, true));
    return result;
}
