// printf-like formatting of KvString from typed argument records.
#include "core/KvString.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Width and precision beyond this only make absurd texts.
const int kMaxField = 1 << 16;

struct Spec
{
    bool left = false;
    bool plus = false;
    bool space = false;
    bool zero = false;
    bool alt = false;
    int width = 0;
    int precision = -1;
    int lengthBits = 0;   // 8 or 16 for hh/h, 64 for ll/I64/q/j, 0 default
    wchar_t conversion = 0;
};

const wchar_t* StringOf(const KvString* s)
{
    return static_cast<const wchar_t*>(*s);
}

void Pad(std::wstring& out, int count, wchar_t c)
{
    if (count > 0)
        out.append(static_cast<size_t>(count), c);
}

// Puts body into out, padded with blanks to the width on the chosen side.
void Justify(std::wstring& out, const Spec& spec, const std::wstring& body)
{
    const int fill = spec.width - static_cast<int>(body.size());
    if (!spec.left)
        Pad(out, fill, L' ');
    out += body;
    if (spec.left)
        Pad(out, fill, L' ');
}

void AppendText(std::wstring& out, const Spec& spec, const wchar_t* text, size_t length)
{
    if (spec.precision >= 0 && static_cast<size_t>(spec.precision) < length)
        length = static_cast<size_t>(spec.precision);
    Justify(out, spec, std::wstring(text, length));
}

void AppendNarrow(std::wstring& out, const Spec& spec, const char* text)
{
    if (!text)
    {
        AppendText(out, spec, L"(null)", 6);
        return;
    }
    std::wstring wide;
    for (const char* p = text; *p; ++p)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    AppendText(out, spec, wide.c_str(), wide.size());
}

void AppendWide(std::wstring& out, const Spec& spec, const wchar_t* text)
{
    if (!text)
        text = L"(null)";
    AppendText(out, spec, text, std::wcslen(text));
}

// Text records, or the four characters of a code carried as an integer.
void ConvertString(std::wstring& out, const Spec& spec, const KvFormatArg& arg)
{
    switch (arg.type)
    {
    case KvFormatArg::WideText:
        AppendWide(out, spec, arg.value.text);
        break;
    case KvFormatArg::StringPtr:
        AppendWide(out, spec, arg.value.str ? StringOf(arg.value.str) : nullptr);
        break;
    case KvFormatArg::NarrowText:
        AppendNarrow(out, spec, arg.value.narrow);
        break;
    case KvFormatArg::Int64:
    {
        if (spec.conversion == L'S')
            break;  // never read a number as an address
        const uint32_t code = static_cast<uint32_t>(arg.value.i64);
        std::wstring chars;
        for (int shift = 24; shift >= 0; shift -= 8)
        {
            const wchar_t c = static_cast<wchar_t>((code >> shift) & 0xFF);
            if (c)
                chars += c;
        }
        AppendText(out, spec, chars.c_str(), chars.size());
        break;
    }
    default:
        break;
    }
}

bool IntegerOf(const KvFormatArg& arg, int64_t* value)
{
    if (arg.type == KvFormatArg::Int64)
    {
        *value = arg.value.i64;
        return true;
    }
    if (arg.type == KvFormatArg::Double)
    {
        const double d = arg.value.dbl;
        if (!(d == d))
            *value = 0;
        else if (d >= 9223372036854775807.0)
            *value = INT64_MAX;
        else if (d <= -9223372036854775808.0)
            *value = INT64_MIN;
        else
            *value = static_cast<int64_t>(d);
        return true;
    }
    return false;
}

void ConvertInteger(std::wstring& out, const Spec& spec, const KvFormatArg& arg)
{
    int64_t v = 0;
    if (!IntegerOf(arg, &v))
        return;
    const wchar_t conv = spec.conversion;
    const bool isSigned = conv == L'd' || conv == L'i';
    bool negative = false;
    uint64_t magnitude = 0;
    if (isSigned)
    {
        if (spec.lengthBits == 16)
            v = static_cast<int16_t>(v);
        else if (spec.lengthBits == 8)
            v = static_cast<int8_t>(v);
        negative = v < 0;
        magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    }
    else
    {
        magnitude = static_cast<uint64_t>(v);
        if (spec.lengthBits == 16)
            magnitude &= 0xFFFF;
        else if (spec.lengthBits == 8)
            magnitude &= 0xFF;
        else if (spec.lengthBits != 64 && v < 0 && v >= INT32_MIN)
            magnitude &= 0xFFFFFFFFu;  // a negative 32-bit value keeps its 32-bit form
    }
    unsigned base = 10;
    const wchar_t* set = L"0123456789abcdef";
    if (conv == L'x' || conv == L'X')
        base = 16;
    else if (conv == L'o')
        base = 8;
    if (conv == L'X')
        set = L"0123456789ABCDEF";

    std::wstring digits;
    for (uint64_t m = magnitude; m != 0; m /= base)
        digits.insert(digits.begin(), set[m % base]);
    if (spec.precision < 0 && digits.empty())
        digits = L"0";
    if (spec.precision > static_cast<int>(digits.size()))
        digits.insert(0, static_cast<size_t>(spec.precision) - digits.size(), L'0');

    std::wstring prefix;
    if (negative)
        prefix = L"-";
    else if (isSigned && spec.plus)
        prefix = L"+";
    else if (isSigned && spec.space)
        prefix = L" ";
    if (spec.alt && magnitude != 0 && base == 16)
        prefix += conv == L'X' ? L"0X" : L"0x";
    if (spec.alt && base == 8 && (digits.empty() || digits[0] != L'0'))
        digits.insert(digits.begin(), L'0');

    std::wstring body = prefix;
    if (spec.zero && !spec.left && spec.precision < 0)
        Pad(body, spec.width - static_cast<int>(prefix.size() + digits.size()), L'0');
    body += digits;
    Justify(out, spec, body);
}

void ConvertPointer(std::wstring& out, const Spec& spec, const KvFormatArg& arg)
{
    int64_t v = 0;
    if (arg.type != KvFormatArg::Int64 || !IntegerOf(arg, &v))
        return;
    KvString text;
    text.FormatPointer(reinterpret_cast<const void*>(static_cast<uintptr_t>(v)));
    Justify(out, spec, std::wstring(StringOf(&text)));
}

void ConvertChar(std::wstring& out, const Spec& spec, const KvFormatArg& arg)
{
    if (arg.type != KvFormatArg::Int64)
        return;
    const int64_t v = arg.value.i64;
    std::wstring body;
    if (v != 0)
    {
        const bool valid = v > 0 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF);
        body += valid ? static_cast<wchar_t>(v) : static_cast<wchar_t>(0xFFFD);
    }
    Justify(out, spec, body);
}

void ConvertDouble(std::wstring& out, const Spec& spec, const KvFormatArg& arg)
{
    double d = 0;
    if (arg.type == KvFormatArg::Double)
        d = arg.value.dbl;
    else if (arg.type == KvFormatArg::Int64)
        d = static_cast<double>(arg.value.i64);
    else
        return;
    // The C library writes the number, so the decimal mark is the locale's.
    char format[32];
    char* f = format;
    *f++ = '%';
    if (spec.left) *f++ = '-';
    if (spec.plus) *f++ = '+';
    if (spec.space) *f++ = ' ';
    if (spec.zero) *f++ = '0';
    if (spec.alt) *f++ = '#';
    *f++ = '*';
    *f++ = '.';
    *f++ = '*';
    *f++ = static_cast<char>(spec.conversion);
    *f = 0;
    const int precision = spec.precision < 0 ? 6 : spec.precision;
    const int needed = std::snprintf(nullptr, 0, format, spec.width, precision, d);
    if (needed <= 0)
        return;
    std::vector<char> text(static_cast<size_t>(needed) + 1);
    std::snprintf(text.data(), text.size(), format, spec.width, precision, d);
    for (int i = 0; i < needed; ++i)
        out += static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
}

// Reads a decimal field (clamped).
int ReadNumber(const wchar_t*& p)
{
    int64_t n = 0;
    while (*p >= L'0' && *p <= L'9')
    {
        if (n <= kMaxField)
            n = n * 10 + (*p - L'0');
        ++p;
    }
    return n > kMaxField ? kMaxField : static_cast<int>(n);
}

void FormatInto(std::wstring& out, const wchar_t* format, const KvFormatArg* const* args, int count)
{
    if (!format)
        return;
    if (count < 0 || !args)
        count = 0;
    int next = 0;
    // The next record, or null past the count.
    auto take = [&]() -> const KvFormatArg* {
        if (next >= count)
        {
            ++next;
            return nullptr;
        }
        return args[next++];
    };

    const wchar_t* p = format;
    while (*p)
    {
        if (*p != L'%')
        {
            out += *p++;
            continue;
        }
        const wchar_t* start = p++;
        if (*p == L'%')
        {
            out += L'%';
            ++p;
            continue;
        }
        Spec spec;
        for (;; ++p)
        {
            if (*p == L'-') spec.left = true;
            else if (*p == L'+') spec.plus = true;
            else if (*p == L' ') spec.space = true;
            else if (*p == L'0') spec.zero = true;
            else if (*p == L'#') spec.alt = true;
            else break;
        }
        if (*p == L'*')
        {
            ++p;
            const KvFormatArg* a = take();
            int64_t w = 0;
            if (a && IntegerOf(*a, &w))
            {
                if (w < 0)
                {
                    spec.left = true;
                    w = w < -kMaxField ? kMaxField : -w;
                }
                spec.width = w > kMaxField ? kMaxField : static_cast<int>(w);
            }
        }
        else
        {
            spec.width = ReadNumber(p);
        }
        if (*p == L'.')
        {
            ++p;
            if (*p == L'*')
            {
                ++p;
                const KvFormatArg* a = take();
                int64_t w = 0;
                spec.precision = 0;
                if (a && IntegerOf(*a, &w))
                    spec.precision = w < 0 ? -1 : (w > kMaxField ? kMaxField : static_cast<int>(w));
            }
            else
            {
                spec.precision = ReadNumber(p);
            }
        }
        // Size modifiers: records are 64-bit already, so these only narrow.
        for (bool more = true; more;)
        {
            switch (*p)
            {
            case L'h':
                spec.lengthBits = spec.lengthBits == 16 ? 8 : 16;
                ++p;
                break;
            case L'l':
                if (p[1] == L'l')
                {
                    spec.lengthBits = 64;
                    ++p;
                }
                ++p;
                break;
            case L'q':
            case L'j':
            case L'L':
                spec.lengthBits = 64;
                ++p;
                break;
            case L'z':
            case L't':
                ++p;
                break;
            case L'I':
                if (p[1] == L'6' && p[2] == L'4')
                {
                    spec.lengthBits = 64;
                    p += 3;
                }
                else if (p[1] == L'3' && p[2] == L'2')
                {
                    p += 3;
                }
                else
                {
                    ++p;
                }
                break;
            default:
                more = false;
                break;
            }
        }
        spec.conversion = *p;
        if (!*p)
        {
            out.append(start);  // an unfinished conversion stays as written
            break;
        }
        ++p;
        void (*convert)(std::wstring&, const Spec&, const KvFormatArg&) = nullptr;
        switch (spec.conversion)
        {
        case L's':
        case L'S':
            convert = ConvertString;
            break;
        case L'c':
        case L'C':
            convert = ConvertChar;
            break;
        case L'd':
        case L'i':
        case L'u':
        case L'x':
        case L'X':
        case L'o':
            convert = ConvertInteger;
            break;
        case L'p':
            convert = ConvertPointer;
            break;
        case L'f':
        case L'F':
        case L'e':
        case L'E':
        case L'g':
        case L'G':
        case L'a':
        case L'A':
            convert = ConvertDouble;
            break;
        case L'n':
            take();  // never writes through a record
            continue;
        default:
            out.append(start, p);  // unknown conversions stay as written
            continue;
        }
        const KvFormatArg* arg = take();
        if (arg)
            convert(out, spec, *arg);
    }
}

// The leading records that are present.
int CollectArgs(const KvFormatArg* const* in, int n, const KvFormatArg** out)
{
    int count = 0;
    while (count < n && in[count]->type != KvFormatArg::None)
    {
        out[count] = in[count];
        ++count;
    }
    return count;
}

}  // namespace

void KvString::FormatArgs(const wchar_t* format, const KvFormatArg* const* args, int count)
{
    std::wstring out;
    FormatInto(out, format, args, count);
    *this = KvString(out.c_str(), static_cast<int>(out.size()));
}

void KvString::AppendFormatArgs(const wchar_t* format, const KvFormatArg* const* args, int count)
{
    std::wstring out;
    FormatInto(out, format, args, count);
    if (!out.empty())
        *this += KvString(out.c_str(), static_cast<int>(out.size()));
}

void KvString::Format(const wchar_t* format, const KvFormatArg& a1, const KvFormatArg& a2,
                      const KvFormatArg& a3, const KvFormatArg& a4)
{
    const KvFormatArg* in[] = {&a1, &a2, &a3, &a4};
    const KvFormatArg* args[4];
    FormatArgs(format, args, CollectArgs(in, 4, args));
}

void KvString::AppendFormat(const wchar_t* format, const KvFormatArg& a1, const KvFormatArg& a2,
                            const KvFormatArg& a3, const KvFormatArg& a4)
{
    const KvFormatArg* in[] = {&a1, &a2, &a3, &a4};
    const KvFormatArg* args[4];
    AppendFormatArgs(format, args, CollectArgs(in, 4, args));
}

KvString KvString::MakeFormatted(const wchar_t* format, const KvFormatArg& a1,
                                 const KvFormatArg& a2, const KvFormatArg& a3,
                                 const KvFormatArg& a4)
{
    KvString s;
    s.Format(format, a1, a2, a3, a4);
    return s;
}

void KvString::FormatMany(const wchar_t* format, const KvFormatArg& a1, const KvFormatArg& a2,
                          const KvFormatArg& a3, const KvFormatArg& a4, const KvFormatArg& a5,
                          const KvFormatArg& a6, const KvFormatArg& a7, const KvFormatArg& a8,
                          const KvFormatArg& a9, const KvFormatArg& a10, const KvFormatArg& a11,
                          const KvFormatArg& a12, const KvFormatArg& a13, const KvFormatArg& a14,
                          const KvFormatArg& a15, const KvFormatArg& a16, const KvFormatArg& a17,
                          const KvFormatArg& a18, const KvFormatArg& a19, const KvFormatArg& a20)
{
    const KvFormatArg* in[] = {&a1,  &a2,  &a3,  &a4,  &a5,  &a6,  &a7,  &a8,  &a9,  &a10,
                               &a11, &a12, &a13, &a14, &a15, &a16, &a17, &a18, &a19, &a20};
    const KvFormatArg* args[20];
    FormatArgs(format, args, CollectArgs(in, 20, args));
}

KvString KvString::MakeFormattedMany(
    const wchar_t* format, const KvFormatArg& a1, const KvFormatArg& a2, const KvFormatArg& a3,
    const KvFormatArg& a4, const KvFormatArg& a5, const KvFormatArg& a6, const KvFormatArg& a7,
    const KvFormatArg& a8, const KvFormatArg& a9, const KvFormatArg& a10, const KvFormatArg& a11,
    const KvFormatArg& a12, const KvFormatArg& a13, const KvFormatArg& a14,
    const KvFormatArg& a15, const KvFormatArg& a16, const KvFormatArg& a17,
    const KvFormatArg& a18, const KvFormatArg& a19, const KvFormatArg& a20)
{
    KvString s;
    s.FormatMany(format, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16,
                 a17, a18, a19, a20);
    return s;
}
