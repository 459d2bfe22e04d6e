// The reader of free date text: the text is cut into tokens, patterns are
// replaced by typed tokens in two passes, and the typed tokens and the bare
// numbers left over are collected into the fields of the date.
//
// A token is a view of the text or, when a pass made it, a number whose text
// is its decimal form; nothing is copied or allocated for a text of up to
// kInlineTokens tokens.
#include "runtime/CDateTimeHelper.h"

#include "core/KvFormatArg.h"
#include "core/KvStringGlobals.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <memory>
#include <utility>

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
    KindAmPmMarker = 10,
    KindCount
};

const int kUnset = -1;
const int kZoneUnset = -300000;
const int kInlineTokens = 48;
// The passes look at most three tokens past one that exists; that many empty
// tokens (kind 0) always follow the last, so those looks need no bounds test.
// (Numbers and texts are only read from tokens whose kind was tested.)
const int kLookAhead = 4;
// Room for the decimal text of any int.
const int kNumberTextSize = 16;

// The integer at the start of a token's text, as KvString::ToInt reads the
// token on its own: one sign, then digits (other scripts' too) up to the end
// of the view, saturating at 2147483647.
int ViewToInt(const wchar_t* text, int length)
{
    int i = 0;
    const bool negative = length > 0 && text[0] == L'-';
    if (length > 0 && (text[0] == L'-' || text[0] == L'+'))
        ++i;
    int value = 0;
    for (; i < length; ++i)
    {
        const wchar_t c = text[i];
        const int d = (c >= L'0' && c <= L'9') ? c - L'0' : (c > L'z' ? GetUnicodeDigitValue(c) : -1);
        if (d < 0)
            break;
        if (value < 214748364 || (value == 214748364 && d <= 7))
        {
            value = value * 10 + d;
        }
        else
        {
            value = 2147483647;
            break;
        }
    }
    return negative ? -value : value;
}

// The decimal text of value into out (kNumberTextSize); its length.
int IntToText(int value, wchar_t* out)
{
    wchar_t digits[kNumberTextSize];
    int n = 0;
    unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
    do
    {
        digits[n++] = wchar_t(L'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int length = 0;
    if (value < 0)
        out[length++] = L'-';
    while (n > 0)
        out[length++] = digits[--n];
    return length;
}

struct Token
{
    int kind;
    const wchar_t* text;  // null for a token a pass made
    int length;
    int value;  // the number of the text, or the made token's number
};

// A token's text: its view, or the decimal form of a made token's number.
struct TokenText
{
    const wchar_t* text;
    int length;
    wchar_t buffer[kNumberTextSize];

    // Never copied: text may point into the object's own buffer.
    TokenText(const TokenText&) = delete;
    TokenText& operator=(const TokenText&) = delete;

    explicit TokenText(const Token& token)
    {
        if (token.text)
        {
            text = token.text;
            length = token.length;
        }
        else
        {
            length = IntToText(token.value, buffer);
            text = buffer;
        }
    }
    bool operator==(const TokenText& other) const
    {
        return length == other.length && wmemcmp(text, other.text, size_t(length)) == 0;
    }
    // Equal to the literal ignoring case, as KvString::CompareNoCase compares.
    bool EqualsNoCase(const wchar_t* literal) const
    {
        const KvStringGlobals* g = KvStringGlobals::GetInstance();
        for (int i = 0; i < length; ++i)
        {
            if (!literal[i] || g->LowerOf(text[i]) != g->LowerOf(literal[i]))
                return false;
        }
        return literal[length] == 0;
    }
};

class CDateTokens
{
public:
    explicit CDateTokens(const wchar_t* text) { Cut(text); }

    int Count() const { return m_count; }
    bool Exists(int i) const { return i >= 0 && i < m_count; }
    // i from 0 to the count plus kLookAhead.
    int Kind(int i) const { return m_items[i].kind; }
    bool Is(int i, int kind) const { return Kind(i) == kind; }
    const Token& At(int i) const { return m_items[i]; }
    TokenText Text(int i) const { return TokenText(m_items[i]); }
    // The length of a token's text.
    int Length(int i) const { return m_items[i].text ? m_items[i].length : TokenText(m_items[i]).length; }
    // Marks are always one character of the text.
    bool IsMark(int i, wchar_t mark) const { return Is(i, KindMark) && m_items[i].text[0] == mark; }
    int Int(int i) const { return m_items[i].value; }
    bool Any(int kind) const { return m_kindCounts[kind] > 0; }

    // A new kind; the text stays.
    void Set(int i, int kind)
    {
        --m_kindCounts[m_items[i].kind];
        m_items[i].kind = kind;
        ++m_kindCounts[kind];
    }
    // A new kind with the decimal text of value.
    void Set(int i, int kind, int value)
    {
        Set(i, kind);
        m_items[i].text = nullptr;
        m_items[i].length = 0;
        m_items[i].value = value;
    }
    // The token's text and number with another kind at i.
    void Replace(int i, const Token& token, int kind)
    {
        Token& slot = m_items[i];
        --m_kindCounts[slot.kind];
        slot.kind = kind;
        slot.text = token.text;
        slot.length = token.length;
        slot.value = token.value;
        ++m_kindCounts[kind];
    }
    void Remove(int i, int count = 1);

private:
    // Kept out of line: inside the passes' large function its loop
    // variables would live on the stack.
    [[gnu::noinline]] void Cut(const wchar_t* text);
    void Grow();
    // Only the kind of an empty token is ever read.
    void ClearAfter(int first, int count)
    {
        for (int k = first; k < first + count; ++k)
            m_items[k].kind = 0;
    }
    // Moves count tokens; most moves are a few tokens, not worth a call.
    static void Move(Token* to, const Token* from, int count)
    {
        if (count > 8)
        {
            memmove(to, from, sizeof(Token) * size_t(count));
        }
        else if (to < from)
        {
            for (int k = 0; k < count; ++k)
                to[k] = from[k];
        }
        else
        {
            for (int k = count - 1; k >= 0; --k)
                to[k] = from[k];
        }
    }

    Token m_inline[kInlineTokens];
    std::unique_ptr<Token[]> m_heap;
    Token* m_items = m_inline;
    int m_count = 0;
    int m_capacity = kInlineTokens;
    int m_kindCounts[KindCount] = {};
};

// The string manager's classes of c: its table below 256, the C library's
// tests above.
inline int ClassBits(const KvStringGlobals* g, wchar_t c)
{
    if (uint32_t(c) < 256)
        return g->ClassOf(c);
    return (g->IsSpace(c) ? KvStringGlobals::ClassSpace : 0) | (g->IsAlpha(c) ? KvStringGlobals::ClassAlpha : 0) |
           (g->IsDigit(c) ? KvStringGlobals::ClassDigit : 0);
}

// Cut as KvString::SplitIntoWords cuts with white space dropped and the
// letters-only reader: letter runs are words, digit runs numbers, any other
// character alone a mark. A token's number is read as it is cut.
void CDateTokens::Cut(const wchar_t* text)
{
    const KvStringGlobals* g = KvStringGlobals::GetInstance();
    const int length = int(wcslen(text));
    // In locals while cutting: stores through the token pointer could
    // otherwise change the members, which would be read again each time.
    Token* items = m_items;
    int count = 0;
    int words = 0, numbers = 0, marks = 0;
    int i = 0;
    while (i < length)
    {
        const int start = i;
        const wchar_t c = text[i];
        const int bits = ClassBits(g, c);
        if (bits & KvStringGlobals::ClassSpace)
        {
            ++i;
            while (i < length && (ClassBits(g, text[i]) & KvStringGlobals::ClassSpace))
                ++i;
            continue;
        }
        int kind;
        int value = 0;
        if (bits & KvStringGlobals::ClassAlpha)
        {
            ++i;
            while (i < length && (ClassBits(g, text[i]) & KvStringGlobals::ClassAlpha))
                ++i;
            kind = KindWord;
            ++words;
            // A word of letters up to 'z' reads as 0; others may begin with
            // another script's digits.
            if (c > L'z')
                value = ViewToInt(text + start, i - start);
        }
        else if (bits & KvStringGlobals::ClassDigit)
        {
            bool ascii = true;
            while (i < length && (ClassBits(g, text[i]) & KvStringGlobals::ClassDigit))
            {
                const wchar_t d = text[i];
                if (d < L'0' || d > L'9')
                    ascii = false;
                else if (value < 214748364 || (value == 214748364 && d <= L'7'))
                    value = value * 10 + (d - L'0');
                else
                    value = 2147483647;
                ++i;
            }
            kind = KindNumber;
            ++numbers;
            if (!ascii)
                value = ViewToInt(text + start, i - start);
        }
        else
        {
            ++i;
            kind = KindMark;
            ++marks;
            if (c > L'z')
                value = ViewToInt(text + start, 1);
        }
        if (count + kLookAhead >= m_capacity)
        {
            m_count = count;
            Grow();
            items = m_items;
        }
        // Field by field: a whole temporary token copied in stalls the store.
        Token& token = items[count++];
        token.kind = kind;
        token.text = text + start;
        token.length = i - start;
        token.value = value;
    }
    m_count = count;
    m_kindCounts[KindWord] = words;
    m_kindCounts[KindNumber] = numbers;
    m_kindCounts[KindMark] = marks;
    ClearAfter(m_count, kLookAhead);
}

void CDateTokens::Grow()
{
    const int capacity = m_capacity * 2;
    std::unique_ptr<Token[]> grown(new Token[capacity]);
    memcpy(grown.get(), m_items, sizeof(Token) * size_t(m_count));
    m_heap = std::move(grown);
    m_items = m_heap.get();
    m_capacity = capacity;
}

void CDateTokens::Remove(int i, int count)
{
    if (count <= 0)
        return;
    for (int k = i; k < i + count; ++k)
        --m_kindCounts[m_items[k].kind];
    Move(m_items + i, m_items + i + count, m_count - i - count);
    m_count -= count;
    // The tokens freed at the end become the empty ones that follow the last.
    ClearAfter(m_count, std::min(count, kLookAhead));
}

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

// A time in seconds kept inside int: huge numbers saturate instead of
// wrapping into a plausible time.
int SaturatedSeconds(int64_t s)
{
    return s > INT32_MAX ? INT32_MAX : int(s);
}

// The locale's short date: where day, month and year stand, and its separator.
struct DateOrder
{
    int dayPosition;
    int monthPosition;
    int yearPosition;
    wchar_t separator;
};

// A time of day at p (h:m, then :s, then a fraction that is dropped) becomes
// one token in place of the ones read. False when none starts there.
bool ReadTimeOfDay(CDateTokens& t, int p)
{
    if (!(t.Is(p, KindNumber) && t.IsMark(p + 1, L':') && t.Is(p + 2, KindNumber)))
        return false;
    int64_t s = int64_t(t.Int(p)) * 3600 + int64_t(t.Int(p + 2)) * 60;
    int end = p + 3;  // past what the time takes
    if (t.IsMark(end, L':') && t.Is(end + 1, KindNumber))
    {
        s += t.Int(end + 1);
        end += 2;
    }
    if (t.IsMark(end, L'.') && t.Is(end + 1, KindNumber))
        end += 2;
    t.Set(p, KindTimeOfDay, SaturatedSeconds(s));
    t.Remove(p + 1, end - p - 1);
    return true;
}

// The words AM and PM go, noted in the flags (true: the token went); the
// letters A and P become markers that the later steps still look at.
bool ReadAmPmWord(CDateTokens& t, int p, const TokenText& word, ParseFlags& flags)
{
    if (word.length == 2 && word.EqualsNoCase(L"AM"))
    {
        t.Remove(p);
        flags.am = true;
        return true;
    }
    if (word.length == 2 && word.EqualsNoCase(L"PM"))
    {
        t.Remove(p);
        flags.pm = true;
        return true;
    }
    if (word.length == 1 && word.EqualsNoCase(L"A"))
        t.Set(p, KindAmPmMarker, 0);
    else if (word.length == 1 && word.EqualsNoCase(L"P"))
        t.Set(p, KindAmPmMarker, 1);
    return false;
}

// A separated numeric date at p (n s n s n, one separator twice), in the
// locale's order unless the first number can only be a year: year, month
// and day, as written, in place of the five tokens. False when none is there.
bool ReadSeparatedDate(CDateTokens& t, int p, const DateOrder& order)
{
    if (!(t.Is(p, KindNumber) && t.Is(p + 2, KindNumber) && t.Is(p + 4, KindNumber) &&
          t.Text(p + 1) == t.Text(p + 3)))
        return false;
    const TokenText separator = t.Text(p + 1);
    const wchar_t c = separator.text[0];
    if (!(separator.length == 1 && (c == order.separator || c == L'-' || c == L'.' || c == L'/')))
        return false;
    int yearIndex, monthIndex, dayIndex;
    if (t.Int(p) > 31 && order.yearPosition != 0)
    {
        yearIndex = p;
        monthIndex = p + 2;
        dayIndex = p + 4;
    }
    else
    {
        monthIndex = p + 2 * order.monthPosition;
        dayIndex = p + 2 * order.dayPosition;
        yearIndex = p + 2 * order.yearPosition;
    }
    if (!(IsDayNumber(t.Int(dayIndex)) && IsMonthNumber(t.Int(monthIndex)) && t.Int(yearIndex) != 0))
        return false;
    const Token yearToken = t.At(yearIndex);
    const Token monthToken = t.At(monthIndex);
    const Token dayToken = t.At(dayIndex);
    t.Replace(p, yearToken, KindYear);
    t.Replace(p + 1, monthToken, KindMonth);
    t.Replace(p + 2, dayToken, KindDay);
    t.Remove(p + 3, 2);
    return true;
}

// Year, month and day as three numbers in a row ("2007 11 30").
bool ReadYearMonthDay(CDateTokens& t, int p)
{
    if (!(t.Is(p, KindNumber) && t.Is(p + 1, KindNumber) && t.Is(p + 2, KindNumber) && t.Length(p) == 4 &&
          IsMonthNumber(t.Int(p + 1)) && IsDayNumber(t.Int(p + 2))))
        return false;
    t.Set(p, KindYear);
    t.Set(p + 1, KindMonth);
    t.Set(p + 2, KindDay);
    return true;
}

// Year and month ("1978 05"), while neither was read.
bool ReadYearMonth(CDateTokens& t, int p)
{
    if (!(t.Is(p, KindNumber) && t.Is(p + 1, KindNumber) && !t.Any(KindYear) && !t.Any(KindMonth) &&
          t.Length(p) == 4 && t.Length(p + 1) == 2 && IsMonthNumber(t.Int(p + 1))))
        return false;
    t.Set(p, KindYear);
    t.Set(p + 1, KindMonth);
    return true;
}

// Two numbers with a one-character separator at p, while no year or month
// was read: the separator says which is the month and whether the first
// may be a year; the separator goes.
void ReadTwoNumbers(CDateTokens& t, int p, const DateOrder& order)
{
    if (!(t.Is(p, KindNumber) && t.Is(p + 2, KindNumber) && !t.Any(KindYear) && !t.Any(KindMonth) &&
          t.Length(p + 1) == 1))
        return;
    const wchar_t c = t.Text(p + 1).text[0];
    bool monthFirst;
    bool firstMayBeYear;
    if (c == order.separator)
    {
        monthFirst = order.monthPosition < order.dayPosition;
        firstMayBeYear = order.monthPosition >= order.yearPosition;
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
        return;
    }
    const int first = t.Int(p);
    const int second = t.Int(p + 2);
    if (firstMayBeYear && first >= 32)
    {
        t.Set(p, KindYear);
        t.Set(p + 2, KindMonth);
    }
    else if (!firstMayBeYear && second > 31)
    {
        t.Set(p, KindMonth);
        t.Set(p + 2, KindYear);
    }
    else if (monthFirst)
    {
        t.Set(p, KindMonth);
        t.Set(p + 2, KindDay);
    }
    else
    {
        t.Set(p, KindDay);
        t.Set(p + 2, KindMonth);
    }
    t.Remove(p + 1);
}

// The first pass: times of day, month names, AM and PM, and the numeric
// date patterns become typed tokens. monthOf(text, length) gives a month
// name's number, 0 for another text.
template <class MonthOf>
void ReadPatterns(CDateTokens& t, ParseFlags& flags, const DateOrder& order, MonthOf monthOf)
{
    int p = 0;
    while (p < t.Count())
    {
        if (ReadTimeOfDay(t, p))
        {
            ++p;
            continue;
        }
        const TokenText word = t.Text(p);
        const int month = monthOf(word.text, word.length);
        if (month >= 1)
        {
            t.Set(p, KindMonth, month);
            ++p;
            continue;
        }
        if (ReadAmPmWord(t, p, word, flags))
            continue;
        const bool anyYearMonthDay = t.Any(KindYear) || t.Any(KindMonth) || t.Any(KindDay);
        if (!anyYearMonthDay && ReadSeparatedDate(t, p, order))
        {
            flags.numericDate = true;
            p += 3;
            continue;
        }
        if (!anyYearMonthDay && ReadYearMonthDay(t, p))
        {
            p += 3;
            continue;
        }
        if (ReadYearMonth(t, p))
        {
            p += 2;
            continue;
        }
        if (t.Exists(p + 2))
            ReadTwoNumbers(t, p, order);
        ++p;
    }
}

// An AM/PM marker after a time or a bare number ("9p") goes into the
// flags; the bare number becomes a time.
void ReadAmPmMarker(CDateTokens& t, int i, ParseFlags& flags)
{
    if (!((t.Is(i, KindTimeOfDay) || t.Is(i, KindNumber)) && t.Is(i + 1, KindAmPmMarker)))
        return;
    const TokenText marker = t.Text(i + 1);
    flags.am = marker.length == 1 && marker.text[0] == L'0';
    flags.pm = marker.length == 1 && marker.text[0] == L'1';
    t.Remove(i + 1);
    if (t.Is(i, KindNumber))
        t.Set(i, KindTimeOfDay, SaturatedSeconds(int64_t(t.Int(i)) * 3600));
}

// After the time at i, the 4-digit numbers and the later times ("+01:00")
// read as zone offsets; gives how many numbers were read.
int ReadZoneNumbers(CDateTokens& t, int i)
{
    int converted = 0;
    for (int j = i + 1; j < t.Count(); ++j)
    {
        if (t.Is(j, KindNumber) && t.Length(j) == 4)
        {
            const Token& digits = t.At(j);
            t.Set(j, KindZoneOffset, ViewToInt(digits.text, 2) * 60 + ViewToInt(digits.text + digits.length - 2, 2));
            ++converted;
        }
    }
    for (int j = i + 2 * converted + 1; j < t.Count(); ++j)
    {
        if (t.Is(j, KindTimeOfDay))
            t.Set(j, KindZoneOffset, t.Int(j) / 60);
    }
    return converted;
}

// A written date around the month at i ("November 30, 2007" or
// "30 November 2007"); false when there is none.
bool ReadWrittenDate(CDateTokens& t, int i)
{
    if (t.Is(i + 1, KindNumber) && t.IsMark(i + 2, L',') && t.Is(i + 3, KindNumber))
    {
        t.Set(i + 1, KindDay);
        t.Set(i + 3, KindYear);
        t.Remove(i + 2);
        return true;
    }
    if (i > 0 && t.Is(i - 1, KindNumber) && t.Is(i + 1, KindNumber))
    {
        t.Set(i - 1, KindDay);
        t.Set(i + 1, KindYear);
        return true;
    }
    return false;
}

// Day-month-year with dashes at i ("30-Nov-2007").
void ReadDashedDate(CDateTokens& t, int i)
{
    if (!(t.Is(i, KindNumber) && t.IsMark(i + 1, L'-') && t.Is(i + 2, KindMonth) && t.IsMark(i + 3, L'-') &&
          t.Is(i + 4, KindNumber)))
        return;
    t.Remove(i + 3);
    t.Remove(i + 1);
    t.Set(i, KindDay);
    t.Set(i + 2, KindYear);
}

// The second pass: AM/PM markers, zones after times, written and dashed
// dates. zoneOf(text, length, &minutes) reads a zone abbreviation.
template <class ZoneOf>
void ReadZonesAndDates(CDateTokens& t, ParseFlags& flags, ZoneOf zoneOf)
{
    int i = 0;
    while (i < t.Count())
    {
        ReadAmPmMarker(t, i, flags);
        // Zone after a time: an abbreviation, else numbers read as offsets.
        if (t.Is(i, KindTimeOfDay))
        {
            int minutes = 0;
            if (t.Exists(i + 1))
            {
                const TokenText zone = t.Text(i + 1);
                if (zoneOf(zone.text, zone.length, &minutes))
                {
                    t.Set(i + 1, KindZoneOffset, minutes);
                    i += 2;
                    continue;
                }
            }
            i += 2 * ReadZoneNumbers(t, i);
            if (i >= t.Count())
                break;
        }
        // Written dates, unless a numeric date was read.
        if (!flags.numericDate && t.Is(i, KindMonth) && ReadWrittenDate(t, i))
        {
            ++i;
            continue;
        }
        ReadDashedDate(t, i);
        ++i;
    }
}

// A sign mark before a zone offset goes into the offset.
void SignOffsets(CDateTokens& t)
{
    for (int j = 1; j < t.Count(); ++j)
    {
        if (!t.Is(j, KindZoneOffset))
            continue;
        if (t.IsMark(j - 1, L'+'))
        {
            t.Remove(j - 1);
            --j;
        }
        else if (t.IsMark(j - 1, L'-'))
        {
            const int minutes = t.Int(j);
            t.Remove(j - 1);
            --j;
            t.Set(j, KindZoneOffset, -minutes);
        }
    }
}

// The fields collected from the tokens; kUnset (kZoneUnset) where none was read.
struct DateFields
{
    int hour = kUnset, minute = kUnset, second = kUnset;
    int year = kUnset, month = kUnset, day = kUnset;
    int zone = kZoneUnset;
};

// Each typed token is taken once (taking one needs no removal: only the
// numbers are walked again); false when a kind comes twice.
bool TakeTypedTokens(const CDateTokens& t, DateFields& f)
{
    bool haveTime = false, haveMonth = false, haveZone = false, haveYear = false, haveDay = false;
    for (int j = 0; j < t.Count(); ++j)
    {
        const int kind = t.Kind(j);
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
            continue;
        if (*taken)
            return false;
        *taken = true;
        const int v = t.Int(j);
        switch (kind)
        {
        case KindTimeOfDay:
            f.hour = v / 3600;
            f.minute = v / 60 - f.hour * 60;
            f.second = v % 60;
            break;
        case KindMonth: f.month = v; break;
        case KindZoneOffset: f.zone = v; break;
        case KindYear: f.year = v; break;
        case KindDay: f.day = v; break;
        default: break;
        }
    }
    return true;
}

// The numbers left fill the fields still unset, in order.
void TakeBareNumbers(const CDateTokens& t, DateFields& f)
{
    for (int j = 0; j < t.Count(); ++j)
    {
        if (!t.Is(j, KindNumber))
            continue;
        const int v = t.Int(j);
        if (v > 0 && f.day == kUnset && v <= 31)
            f.day = v;
        else if (v > 0 && f.month == kUnset && v <= 12)
            f.month = v;
        else if (f.year == kUnset)
            f.year = v;
        else if (f.hour == kUnset && v <= 24)
            f.hour = v;
        else if (f.minute == kUnset)
        {
            if (v <= 60)
                f.minute = v;
            else if (f.zone == kZoneUnset)
                f.zone = v;
        }
        else if (f.second == kUnset)
        {
            if (v <= 60)
                f.second = v;
            else if (f.zone == kZoneUnset)
                f.zone = v;
        }
        else if (f.zone == kZoneUnset)
            f.zone = v;
    }
}

// The year of a month and day without one: the nearest within eight weeks,
// else this year.
int NearestYear(int month, int day)
{
    KvDate now = KvDate::GetCurrentDate();
    KvDateFields nowFields;
    nowFields.SetFromDate(now.GetValue(), false, true);
    const int thisYear = nowFields.GetYear();
    double distance[3];
    for (int k = 0; k < 3; ++k)
    {
        KvDate candidate;
        candidate.Set(thisYear - 1 + k, month, day, 0, 0, 0);
        double d = candidate.GetValue() - now.GetValue();
        distance[k] = d < 0 ? -d : d;
    }
    if (distance[0] < distance[1] && distance[0] < distance[2] && distance[0] < 56)
        return thisYear - 1;
    if (distance[2] < distance[1] && distance[2] < distance[0] && distance[2] < 56)
        return thisYear + 1;
    return thisYear;
}

// Year, month and day made whole (a bare year is 1 January, a month its
// first day); false when the fields make no date.
bool CompleteDate(DateFields& f)
{
    if (f.month != kUnset && f.year == kUnset)
    {
        if (f.day == kUnset)
            return false;
        f.year = NearestYear(f.month, f.day);
    }
    if (f.year == kUnset)
        return false;
    if (f.month == kUnset && f.day == kUnset)
    {
        f.month = 1;
        f.day = 1;
    }
    else if (f.month == kUnset)
        return false;
    else if (f.day == kUnset)
        f.day = 1;
    return true;
}

// The hour on the 24-hour clock after AM or PM; 24 is midnight.
void ApplyAmPm(DateFields& f, const ParseFlags& flags)
{
    if (flags.pm)
    {
        if (f.hour != kUnset && f.hour <= 11)
            f.hour += 12;
        else if (f.hour == 24)
            f.hour = 0;
    }
    else if (flags.am)
    {
        if (f.hour >= 12)
            f.hour = 0;
    }
    else if (f.hour == 24)
        f.hour = 0;
}

// The date of the complete fields, marked for a known midnight or a real
// 1 January, moved by its zone and made local when asked; 0 for no date.
double DateValue(DateFields f, const ParseFlags& flags, bool toLocal)
{
    ApplyAmPm(f, flags);
    if (f.day <= 12 && f.month > 12)
        std::swap(f.day, f.month);

    const bool textHadTime = f.hour > 0 || f.minute > 0 || f.second > 0 || flags.am || flags.pm;
    if (f.hour == kUnset)
    {
        f.hour = 0;
        f.minute = 0;
        f.second = 0;
    }
    else
    {
        if (f.minute == kUnset)
            f.minute = 0;
        if (f.second == kUnset)
            f.second = 0;
    }

    KvDate value;
    value.Set(f.year, f.month, f.day, f.hour, f.minute, f.second);
    if (value.IsEmpty())
        return 0.0;

    if (textHadTime && !value.HasTime())
        value = KvDate(value.GetDatePart().GetValue() + KvDateMidnightMarker);
    // Only 1 January can read as a bare year: a day up to 31 never carries
    // another month into January.
    else if (flags.numericDate && f.month == 1 && f.day == 1 && !value.HasDay())
        value = KvDate(value.GetDatePart().GetValue() + KvDateDayMarker);

    if (value.HasTime())
    {
        if (f.zone != kZoneUnset)
            value = KvDate(value.GetValue() - f.zone / 1440.0);
        if (toLocal)
            value.UTCToLocal();
    }
    return value.GetValue();
}

}  // namespace

double CDateTimeHelper::ParseDate(const wchar_t* text, bool toLocal)
{
    if (!text || !*text)
        return 0.0;

    CDateTokens t(text);
    ParseFlags flags;
    const DateOrder order = {m_dayPosition, m_monthPosition, m_yearPosition, m_separator};
    ReadPatterns(t, flags, order, [this](const wchar_t* s, int n) { return MonthFromText(s, n); });
    ReadZonesAndDates(t, flags, [this](const wchar_t* s, int n, int* minutes) { return ZoneFromText(s, n, minutes); });
    SignOffsets(t);

    DateFields fields;
    if (!TakeTypedTokens(t, fields))
        return 0.0;
    TakeBareNumbers(t, fields);
    if (!CompleteDate(fields))
        return 0.0;
    return DateValue(fields, flags, toLocal);
}
