// Number texts of KvString: integers in any radix, doubles, parsing.
#include "core/KvString.h"

#include "core/KvStringGlobals.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

// Turns numbers into text and text into numbers for KvString. Integer output runs through
// FormatIntDigits, which fills a caller's buffer, and SetInt64 then adds separators and ordinal
// endings. Doubles go through std::to_chars and std::from_chars, which ignore the locale, so
// SetDouble puts in the decimal mark itself. The integer and hexadecimal parsers share
// SkipSpaceAndSign, stop at the first character that is no digit, and saturate instead of
// wrapping. The hook declared here, when set, replaces the C locale as the source of the decimal
// mark.
wchar_t (*g_pfnKvDecimalMark)() = nullptr;

namespace
{

// The string manager's space class below 256, iswspace above.
bool IsSpaceChar(wchar_t c)
{
    return KvIsSpaceChar(c);
}

const wchar_t kUpperDigits[] = L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const wchar_t kLowerDigits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";

// Digits of the magnitude, most significant first, into out (no padding).
int MagnitudeDigits(uint64_t magnitude, int base, bool lower, wchar_t* out)
{
    const wchar_t* set = lower ? kLowerDigits : kUpperDigits;
    // 64 places are enough for the longest case, a 64-bit magnitude in base 2.
    wchar_t reversed[64];
    int n = 0;
    // The body runs once even for zero, so 0 gives "0" and the count is at least 1. Digits come
    // out lowest first: 254 in base 16 stores E, then F, and the copy below turns them into "FE".
    do
    {
        reversed[n++] = set[magnitude % static_cast<unsigned>(base)];
        magnitude /= static_cast<unsigned>(base);
    } while (magnitude != 0);
    for (int i = 0; i < n; ++i)
        out[i] = reversed[n - 1 - i];
    return n;
}

// Past leading white space and one sign; negative when that sign is '-'.
const wchar_t* SkipSpaceAndSign(const wchar_t* p, bool& negative)
{
    while (*p && IsSpaceChar(*p))
        ++p;
    negative = *p == L'-';
    if (*p == L'-' || *p == L'+')
        ++p;
    return p;
}

// Hexadecimal digits after white space, a sign and "0x"; saturates at max.
uint64_t ParseHex(const wchar_t* text, uint64_t max)
{
    if (!text)
        return 0;
    bool negative = false;
    const wchar_t* p = SkipSpaceAndSign(text, negative);
    // The prefix is skipped only when a hexadecimal digit follows it. In "0xg" the leading 0 is
    // read as the number and parsing stops at the x.
    if (p[0] == L'0' && (p[1] == L'x' || p[1] == L'X') && KvHexDigitValue(p[2]) >= 0)
        p += 2;
    uint64_t value = 0;
    bool saturated = false;
    for (int d; (d = KvHexDigitValue(*p)) >= 0; ++p)
    {
        // One more digit shifts the value by four bits, which fits only up to max >> 4. With a max
        // of 0xFFFFFFFF, 0x0FFFFFFF may still take a digit and 0x10000000 may not. Leading zeros
        // never trigger this.
        if (value > (max >> 4))
        {
            saturated = true;
            break;
        }
        value = (value << 4) | static_cast<uint64_t>(d);
    }
    if (saturated)
        return max;
    // A minus gives the two's complement within the width of max, so "-1" becomes 0xFFFFFFFF for
    // 32 bits. A saturated value has already returned, whatever its sign.
    if (negative)
        value = (0 - value) & max;
    return value;
}

// Leading decimal integer in 64 bits, saturating at the int64 range.
int64_t ParseInt64(const wchar_t* text)
{
    if (!text)
        return 0;
    bool negative = false;
    const wchar_t* p = SkipSpaceAndSign(text, negative);
    // The negative range reaches one further than the positive one, so the limit depends on the
    // sign.
    const uint64_t limit = negative ? (uint64_t(1) << 63) : uint64_t(INT64_MAX);
    uint64_t value = 0;
    for (;; ++p)
    {
        int d = GetUnicodeDigitValue(*p);
        if (d < 0)
            break;
        // Tests value * 10 + d > limit without computing it, as that could overflow. For INT64_MAX
        // and d = 8 the bound is 922337203685477579, so 922337203685477580 followed by 8
        // saturates, while followed by 7 it fits exactly.
        if (value > (limit - static_cast<uint64_t>(d)) / 10)
        {
            value = limit;
            break;
        }
        value = value * 10 + static_cast<uint64_t>(d);
    }
    // 2^63 has no positive int64_t form, so it is mapped to INT64_MIN directly rather than cast
    // and negated.
    if (negative)
        return value == (uint64_t(1) << 63) ? INT64_MIN : -static_cast<int64_t>(value);
    return static_cast<int64_t>(value);
}

}  // namespace

// --- free helpers -------------------------------------------------------------

int GetUnicodeDigitValue(wchar_t c)
{
    // Each entry is the zero of ten consecutive digits, so the distance from it is the value:
    // 0x665 - 0x660 = 5. The terminating zero matches no run and gives -1, which ends ParseInt64's
    // loop.
    static const uint32_t kZeros[] = {0x30,  0x660, 0x6F0, 0x966,  0x9E6,  0xA66,
                                      0xAE6, 0xB66, 0xC66, 0xCE6,  0xD66,  0xE50,
                                      0xED0, 0xF20, 0x1040, 0x17E0, 0x1810, 0xFF10};
    uint32_t u = static_cast<uint32_t>(c);
    for (uint32_t zero : kZeros)
    {
        if (u >= zero && u < zero + 10)
            return static_cast<int>(u - zero);
    }
    return -1;
}

// Despite the name, the result is a 32-bit int, held between -2147483647 and 2147483647.
int WideTextToInt64(const wchar_t* text, int* consumed)
{
    if (!text)
    {
        if (consumed)
            *consumed = 0;
        return 0;
    }
    bool negative = false;
    const wchar_t* p = SkipSpaceAndSign(text, negative);
    int value = 0;
    for (;; ++p)
    {
        // Above 'z' other scripts' digits count; letters and the rest end it.
        int d = (*p >= L'0' && *p <= L'9') ? *p - L'0' : (*p > L'z' ? GetUnicodeDigitValue(*p) : -1);
        if (d < 0)
            break;
        // 2147483647 is the largest value, so 214748364 may take one more digit only up to 7.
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
    // Counts skipped white space and the sign even when no digit followed. After clamping, p still
    // stands on the digit that did not fit, so "9999999999" reports 9.
    if (consumed)
        *consumed = static_cast<int>(p - text);
    return negative ? -value : value;
}

int WideTextToInt(const wchar_t* text)
{
    return WideTextToInt64(text, nullptr);
}

wchar_t KvGetDecimalMark()
{
    wchar_t c = L'.';
    if (g_pfnKvDecimalMark)
    {
        c = g_pfnKvDecimalMark();
    }
    else
    {
        const struct lconv* lc = localeconv();
        if (lc && lc->decimal_point)
            c = static_cast<unsigned char>(lc->decimal_point[0]);
    }
    // Whatever the hook or the locale gives, callers see only a comma or a point; any other mark
    // becomes a point.
    return c == L',' ? L',' : L'.';
}

// --- integers -----------------------------------------------------------------

bool KvString::FormatIntDigits(wchar_t* buffer, int capacity, int* position, int64_t value,
                               int minDigits, int base, int flags)
{
    if (!buffer || !position || base < 2 || base > 36)
        return false;
    const int pos = *position;
    // At least 8 free places are demanded even for a short text, so a buffer with 7 left fails for
    // the value 1.
    if (pos < 0 || capacity < pos || capacity - pos < 8)
        return false;

    // Negating as unsigned is defined for INT64_MIN too, giving 2^63, where negating the signed
    // value would overflow.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    wchar_t digits[64];
    const int count = MagnitudeDigits(magnitude, base, (flags & IntLowerCase) != 0, digits);
    // The minimum counts digits only; sign and prefix come on top. -255 in base 16 with four
    // digits and the prefix gives "-0x00FF", a total of 7. The sums are 64-bit so that a minimum
    // near INT_MAX cannot overflow them.
    const int64_t padded = minDigits > count ? minDigits : count;
    const bool sign = value < 0 || (value > 0 && (flags & IntForcePlus));
    const bool prefix = base == 16 && (flags & IntHexPrefix);
    // Check the room for the whole text: 64 binary digits or a large minimum
    // would otherwise run past the buffer.
    const int64_t total = padded + (sign ? 1 : 0) + (prefix ? 2 : 0);
    if (total > capacity - pos)
        return false;

    // Nothing is written before this point, so a failed call leaves buffer and position as they
    // were. No terminating zero is added; the caller takes the end from position.
    wchar_t* out = buffer + pos;
    if (sign)
        *out++ = value < 0 ? L'-' : L'+';
    if (prefix)
    {
        *out++ = L'0';
        *out++ = L'x';
    }
    for (int64_t i = count; i < padded; ++i)
        *out++ = L'0';
    for (int i = 0; i < count; ++i)
        *out++ = digits[i];
    *position = pos + static_cast<int>(total);
    return true;
}

void KvString::FormatPointer(const void* pointer)
{
    // Two digits for each byte, always zero-padded to full width. There is no room for a
    // terminator, so the length is passed on.
    wchar_t text[2 * sizeof(uintptr_t)];
    uintptr_t v = reinterpret_cast<uintptr_t>(pointer);
    const int n = static_cast<int>(sizeof(text) / sizeof(text[0]));
    for (int i = n - 1; i >= 0; --i)
    {
        text[i] = kUpperDigits[v & 0xF];
        v >>= 4;
    }
    *this = KvString(text, n);
}

bool KvString::SetInt(int value, int minDigits, int radix, int flags)
{
    return SetInt64(value, minDigits, radix, flags);
}

bool KvString::SetInt64(int64_t value, int minDigits, int radix, int flags)
{
    if (radix < 2 || radix > 36)
    {
        Empty();
        return false;
    }
    // A huge minimum would only make an absurd text.
    if (minDigits > 4096)
        minDigits = 4096;
    // The 80 extra places cover 64 binary digits, a sign and a prefix, and also meet the 8 free
    // places FormatIntDigits insists on.
    std::vector<wchar_t> buffer(static_cast<size_t>(minDigits > 0 ? minDigits : 0) + 80);
    int end = 0;
    if (!FormatIntDigits(buffer.data(), static_cast<int>(buffer.size()), &end, value, minDigits,
                         radix, flags & (IntLowerCase | IntForcePlus | IntHexPrefix)))
    {
        Empty();
        return false;
    }
    std::wstring text(buffer.data(), static_cast<size_t>(end));
    if (flags & IntThousands)
    {
        // Sign and prefix are stepped over so that they are not counted as digits when grouping.
        size_t first = 0;
        while (first < text.size() && (text[first] == L'-' || text[first] == L'+'))
            ++first;
        if (text.compare(first, 2, L"0x") == 0)
            first += 2;
        const size_t digits = text.size() - first;
        if (digits > 3)
        {
            // The separator is the opposite of the decimal mark, so the two can't be confused.
            const wchar_t separator = KvGetDecimalMark() == L',' ? L'.' : L',';
            std::wstring grouped = text.substr(0, first);
            for (size_t i = 0; i < digits; ++i)
            {
                // Separators are placed by the number of digits still to come. For 1234567 they
                // fall at i = 1 (6 left) and i = 4 (3 left), giving "1,234,567". Padding zeros are
                // grouped as well.
                if (i > 0 && (digits - i) % 3 == 0)
                    grouped += separator;
                grouped += text[first + i];
            }
            text.swap(grouped);
        }
    }
    if (flags & IntOrdinal)
    {
        // Chosen by the last digit alone, so 11 gives "11st" as stored texts expect.
        switch (text.back())
        {
        case L'1': text += L"st"; break;
        case L'2': text += L"nd"; break;
        case L'3': text += L"rd"; break;
        default: text += L"th"; break;
        }
    }
    *this = KvString(text.c_str(), static_cast<int>(text.size()));
    return true;
}

// --- doubles --------------------------------------------------------------------

void KvString::SetDouble(double value, int decimals, bool fixed, int minIntDigits, int flags)
{
    const wchar_t mark = (flags & DoublePointMark) ? L'.' : KvGetDecimalMark();
    if (std::isnan(value))
    {
        *this = KvString(L"nan");
        return;
    }
    if (std::isinf(value))
    {
        *this = KvString(value < 0 ? L"-inf" : L"inf");
        return;
    }
    bool automatic = decimals < 0;
    if (decimals > 16)
        decimals = 16;

    // Fixed notation without locale: at most 309 integer digits and 16 decimals.
    char text[400];
    std::to_chars_result r;
    if (automatic)
    {
        // The shortest text that reads back as the same value.
        r = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed);
        const char* point = static_cast<const char*>(std::memchr(text, '.', r.ptr - text));
        // More than 16 decimals are formatted again with 16, which rounds: 1e-20 becomes all zeros
        // and is trimmed to "0" below.
        if (r.ec == std::errc() && point && (r.ptr - point - 1) > 16)
            r = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 16);
        fixed = false;
    }
    else
    {
        r = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, decimals);
    }
    if (r.ec != std::errc())
    {
        Empty();
        return;
    }
    std::string s(text, r.ptr);
    size_t point = s.find('.');
    // Zeros are trimmed only behind a point, so 100 keeps its own. "2.50" becomes "2.5", and
    // "3.00" loses its point as well.
    if (!fixed && point != std::string::npos)
    {
        size_t last = s.find_last_not_of('0');
        s.erase(last + 1);
        if (s.back() == '.')
            s.pop_back();
        point = s.find('.');
    }
    // The minus is taken off here and put back before the padding, so -7.5 with three integer
    // digits gives "-007.5".
    bool negative = !s.empty() && s[0] == '-';
    if (negative)
        s.erase(0, 1);
    // A value that rounds to zero carries no sign.
    if (s.find_first_not_of("0.") == std::string::npos)
        negative = false;
    // The point is searched again because removing the minus moved it by one.
    const size_t intDigits = point == std::string::npos ? s.size() : s.find('.');
    if (minIntDigits > 1024)
        minIntDigits = 1024;
    std::wstring out;
    if (negative)
        out += L'-';
    for (size_t i = intDigits; static_cast<int64_t>(i) < minIntDigits; ++i)
        out += L'0';
    for (char c : s)
        out += c == '.' ? mark : static_cast<wchar_t>(c);
    *this = KvString(out.c_str(), static_cast<int>(out.size()));
}

void KvString::SetNumber(double value, int decimals, bool fixed, int flags)
{
    SetDouble(value, decimals, fixed, 0, flags);
}

double KvString::ParseDouble(const wchar_t* text, int* end, bool acceptComma, int length)
{
    // Set first, so that a null text or one without digits reports 0 characters read.
    if (end)
        *end = 0;
    if (!text)
        return 0.0;
    int n = 0;
    if (length < 0)
    {
        while (text[n])
            ++n;
    }
    else
    {
        // The length is tested before the character, so a text with a given length needs no
        // terminator.
        while (n < length && text[n])
            ++n;
    }
    int i = 0;
    bool negative = false;
    // Spaces, tabs and signs may come in any mix, and a single minus anywhere among them makes the
    // number negative: "--5" is -5.
    while (i < n && (text[i] == L' ' || text[i] == L'\t' || text[i] == L'+' || text[i] == L'-' ||
                     text[i] == 0x2012))
    {
        if (text[i] == L'-' || text[i] == 0x2012)
            negative = true;
        ++i;
    }
    // The number is rebuilt in plain ASCII because std::from_chars reads char text, with a point
    // as its only decimal mark.
    std::string number;
    int mantissaDigits = 0;
    bool point = false;
    for (; i < n; ++i)
    {
        const wchar_t c = text[i];
        if (c >= L'0' && c <= L'9')
        {
            number += static_cast<char>(c);
            ++mantissaDigits;
        }
        else if (!point && (c == L'.' || (acceptComma && c == L',')))
        {
            number += '.';
            point = true;
        }
        else
        {
            break;
        }
    }
    if (mantissaDigits == 0)
        return 0.0;
    bool negativeExponent = false;
    if (i < n && (text[i] == L'e' || text[i] == L'E'))
    {
        int j = i + 1;
        std::string exponent;
        if (j < n && (text[j] == L'+' || text[j] == L'-'))
        {
            negativeExponent = text[j] == L'-';
            exponent += static_cast<char>(text[j]);
            ++j;
        }
        const int firstDigit = j;
        while (j < n && text[j] >= L'0' && text[j] <= L'9')
            exponent += static_cast<char>(text[j++]);
        // An exponent counts only if it has a digit. "2em" gives 2, and end stays at the e.
        if (j > firstDigit)
        {
            number += 'e';
            number += exponent;
            i = j;
        }
    }
    if (end)
        *end = i;
    double value = 0.0;
    const char* first = number.c_str();
    std::from_chars_result r = std::from_chars(first, first + number.size(), value);
    // std::from_chars leaves value unchanged when out of range, so the exponent's sign picks the
    // result: 1e-999 gives 0, 1e999 gives HUGE_VAL.
    if (r.ec == std::errc::result_out_of_range)
        value = negativeExponent ? 0.0 : HUGE_VAL;
    return negative ? -value : value;
}

int KvString::ToInt() const
{
    return WideTextToInt64(static_cast<const wchar_t*>(*this), nullptr);
}

int64_t KvString::ToInt64() const
{
    return ParseInt64(static_cast<const wchar_t*>(*this));
}

uint32_t KvString::HexToUInt() const
{
    return HexToUInt(static_cast<const wchar_t*>(*this));
}

uint64_t KvString::HexToUInt64() const
{
    return HexToUInt64(static_cast<const wchar_t*>(*this));
}

uint32_t KvString::HexToUInt(const wchar_t* text)
{
    // The cast loses nothing, since ParseHex never returns more than the max it is given.
    return static_cast<uint32_t>(ParseHex(text, 0xFFFFFFFFu));
}

uint64_t KvString::HexToUInt64(const wchar_t* text)
{
    return ParseHex(text, ~uint64_t(0));
}
