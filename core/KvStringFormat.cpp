// printf-like formatting of KvString from typed argument records.
#include "core/KvString.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

#include <langinfo.h>

namespace
{

// Width and precision beyond this only make absurd texts.
const int kMaxField = 1 << 16;

// One conversion as FormatInto parsed it. The defaults describe a bare "%d": no flags, no padding,
// no precision given.
struct Spec
{
    bool left = false;
    bool plus = false;
    bool space = false;
    bool zero = false;
    bool alt = false;
    int width = 0;
    // -1 means that no precision was given, which is not the same as 0. Without one a text prints
    // whole and an integer 0 prints "0"; with ".0" the text is cut to nothing and the integer 0
    // prints no digits.
    int precision = -1;
    int lengthBits = 0;   // 8 or 16 for hh/h, 64 for ll/I64/q/j, 0 default
    wchar_t conversion = 0;
};

const wchar_t* StringOf(const KvString* s)
{
    return static_cast<const wchar_t*>(*s);
}

// Writes straight into a string's own block (GetBuffer), doubling it when
// it fills; Finish sets the length. When memory runs out the text stops
// where it was.
class FormatSink
{
public:
    // With keepText the new text goes behind the present one; without it writing starts at index 0
    // and the old text is given up. The reserve is only a first guess, since Grow enlarges the
    // block later.
    FormatSink(KvString& target, bool keepText, size_t reserve)
        : m_target(target), m_length(keepText ? (size_t)target.GetLength() : 0)
    {
        m_buffer = target.GetBuffer((int)(m_length + reserve), false, keepText);
        m_capacity = m_buffer ? (size_t)target.GetCapacity() : 0;
    }
    FormatSink(const FormatSink&) = delete;
    FormatSink& operator=(const FormatSink&) = delete;

    void Put(wchar_t c)
    {
        if (m_length < m_capacity || Grow(1))
            m_buffer[m_length++] = c;
    }
    void Put(const wchar_t* text, size_t count)
    {
        // Room is tested by subtraction, and Grow runs only when the whole piece does not fit, so
        // a piece goes in complete or not at all.
        if (count == 0 || (m_capacity - m_length < count && !Grow(count)))
            return;
        wchar_t* to = m_buffer + m_length;
        if (count <= 8)
            for (size_t i = 0; i < count; ++i)
                to[i] = text[i];
        else
            wmemcpy(to, text, count);
        m_length += count;
    }
    // 8-bit text, each byte one character.
    void PutBytes(const char* text, size_t count)
    {
        if (count == 0 || (m_capacity - m_length < count && !Grow(count)))
            return;
        // The step through unsigned char matters where char is signed: byte 0xE9 must become
        // character 0xE9, not a sign-extended value.
        for (size_t i = 0; i < count; ++i)
            m_buffer[m_length + i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
        m_length += count;
    }
    void Fill(wchar_t c, int count)
    {
        // A count of zero or less is normal here: Justify and the zero padding pass width minus
        // length without testing the sign.
        if (count <= 0 || (m_capacity - m_length < (size_t)count && !Grow((size_t)count)))
            return;
        for (int i = 0; i < count; ++i)
            m_buffer[m_length + (size_t)i] = c;
        m_length += (size_t)count;
    }
    // Hands the length to the string, which does not know it while the sink is writing. The sink
    // has no destructor that does this, so whoever creates one must call Finish. Clearing m_buffer
    // makes a second call do nothing.
    void Finish()
    {
        if (!m_buffer)
            return;
        m_target.ReleaseBuffer((int)m_length);
        m_buffer = nullptr;
        if (m_length == 0)
            m_target.Empty();
    }

private:
    // Makes room for more characters behind m_length. The block may move, so a pointer taken from
    // m_buffer before this call must not be used after it.
    bool Grow(size_t more)
    {
        if (!m_buffer)
            return false;
        const size_t need = m_length + more;
        // The string's longest text; past it the output is cut.
        if (need > (size_t)(INT_MAX / 2))
            return false;
        // The length has to be set before the next GetBuffer, as that call is asked to keep the
        // text and must know how much there is.
        m_target.ReleaseBuffer((int)m_length);
        // With capacity 100, length 90 and 30 more, need is 120 and 200 is requested. Callers come
        // here only when the capacity is below need, and need is at most INT_MAX / 2, so the
        // doubled value still fits an int. If doubling fails, the exact need is tried.
        m_buffer = m_target.GetBuffer((int)(need > 2 * m_capacity ? need : 2 * m_capacity), false, true);
        if (!m_buffer)
            m_buffer = m_target.GetBuffer((int)need, true, true);
        m_capacity = m_buffer ? (size_t)m_target.GetCapacity() : 0;
        return m_buffer != nullptr;
    }

    // Held by reference, so the string must outlive the sink. Between construction and Finish
    // nothing else may change it, because m_buffer points into its block.
    KvString& m_target;
    wchar_t* m_buffer;
    // Characters written so far, kept text included; also the index where the next one goes.
    size_t m_length;
    size_t m_capacity;
};

// Puts a body of the given length, padded with blanks to the width on the
// chosen side; put writes the body.
template <class PutBody>
void Justify(FormatSink& out, const Spec& spec, size_t length, PutBody put)
{
    // Negative when the body is longer than the width; Fill then writes nothing, so a width never
    // cuts. The length must equal what put really writes, or the column comes out wrong.
    const int fill = spec.width - static_cast<int>(length);
    if (!spec.left)
        out.Fill(L' ', fill);
    put();
    if (spec.left)
        out.Fill(L' ', fill);
}

void AppendText(FormatSink& out, const Spec& spec, const wchar_t* text, size_t length)
{
    // For text the precision is an upper limit: "%5.3s" with L"kettle" cuts to "ket" and then pads
    // to "  ket".
    if (spec.precision >= 0 && static_cast<size_t>(spec.precision) < length)
        length = static_cast<size_t>(spec.precision);
    Justify(out, spec, length, [&] { out.Put(text, length); });
}

void AppendNarrow(FormatSink& out, const Spec& spec, const char* text)
{
    // The replacement text obeys width and precision like any other, so "%.3s" with a null pointer
    // prints "(nu".
    if (!text)
    {
        AppendText(out, spec, L"(null)", 6);
        return;
    }
    // The whole text is measured before the precision is applied, so it needs its terminating zero
    // even when a precision would limit the output.
    size_t length = std::strlen(text);
    if (spec.precision >= 0 && static_cast<size_t>(spec.precision) < length)
        length = static_cast<size_t>(spec.precision);
    Justify(out, spec, length, [&] { out.PutBytes(text, length); });
}

void AppendWide(FormatSink& out, const Spec& spec, const wchar_t* text)
{
    if (!text)
        text = L"(null)";
    AppendText(out, spec, text, std::wcslen(text));
}

// Text records, or the four characters of a code carried as an integer.
void ConvertString(FormatSink& out, const Spec& spec, const KvFormatArg& arg)
{
    // The record's type decides how it is read, not the letter in the format. A type without a
    // case here, such as Double, writes nothing, not even padding.
    switch (arg.type)
    {
    case KvFormatArg::WideText:
        AppendWide(out, spec, arg.value.text);
        break;
    case KvFormatArg::StringPtr:
        // Up to the first zero, as for a wide text.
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
        wchar_t chars[4];
        size_t count = 0;
        // Takes the bytes from the highest down and drops the zero ones: 0x52494646 gives "RIFF",
        // 0x00414243 gives "ABC", and 0 gives an empty text that is still padded to the width.
        for (int shift = 24; shift >= 0; shift -= 8)
        {
            const wchar_t c = static_cast<wchar_t>((code >> shift) & 0xFF);
            if (c)
                chars[count++] = c;
        }
        AppendText(out, spec, chars, count);
        break;
    }
    default:
        break;
    }
}

// Reads a number record as a 64-bit integer. For other types it returns false and leaves *value
// alone, which is why callers set it to 0 first.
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
        // Only NaN differs from itself. NaN and values out of range are sorted out before the
        // cast, because converting them to int64_t is undefined. As a double,
        // 9223372036854775807.0 rounds to 2^63, hence ">=" for the upper limit. What remains is
        // cut toward zero, so -2.9 gives -2.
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

void ConvertInteger(FormatSink& out, const Spec& spec, const KvFormatArg& arg)
{
    // The value is narrowed first, then its digits are built from the right, and last come prefix
    // and zeros, whose number depends on the digit count.
    int64_t v = 0;
    if (!IntegerOf(arg, &v))
        return;
    const wchar_t conv = spec.conversion;
    const bool isSigned = conv == L'd' || conv == L'i';
    bool negative = false;
    uint64_t magnitude = 0;
    if (isSigned)
    {
        // The casts wrap as a C short or char would: "%hhd" with 200 prints -56. Without h the
        // full 64 bits print, so "%d" with 5000000000 is not cut.
        if (spec.lengthBits == 16)
            v = static_cast<int16_t>(v);
        else if (spec.lengthBits == 8)
            v = static_cast<int8_t>(v);
        negative = v < 0;
        // INT64_MIN has no positive counterpart in int64_t; subtracting in unsigned arithmetic
        // gives its magnitude 2^63 without overflow.
        magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    }
    else
    {
        magnitude = static_cast<uint64_t>(v);
        // "%x" with -1 prints ffffffff and "%llx" prints ffffffffffffffff. Negative values below
        // INT32_MIN and large positive ones keep all their digits without a modifier too.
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

    // Digits from the right end of a stack buffer (22 octal digits at most,
    // one more for the alternate form's 0).
    wchar_t digitBuffer[24];
    wchar_t* const digitEnd = digitBuffer + 24;
    wchar_t* digits = digitEnd;
    // Constant divisors, so no digit costs a division instruction.
    if (base == 10)
    {
        // The two digits of a number n below 100 stand at 2 * n and 2 * n + 1.
        static const char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                     "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                     "8081828384858687888990919293949596979899";
        // Peels off single digits until the rest fits 32 bits, which takes ten rounds at most for
        // a 64-bit value.
        uint64_t m = magnitude;
        for (; m > 0xFFFFFFFFu; m /= 10)
            *--digits = static_cast<wchar_t>(L'0' + m % 10);
        // Below 2^32 the narrower arithmetic is cheaper, two digits a step.
        uint32_t n = static_cast<uint32_t>(m);
        // Pairs are stored last digit first because the buffer fills from the right: 1234 writes
        // "34" here and leaves 12 for the step below.
        for (; n >= 100; n /= 100)
        {
            const char* pair = kPairs + 2 * (n % 100);
            *--digits = static_cast<wchar_t>(pair[1]);
            *--digits = static_cast<wchar_t>(pair[0]);
        }
        // One or two leading digits are left. A value of 0 writes nothing, so the precision can
        // decide below whether it shows.
        if (n >= 10)
        {
            *--digits = static_cast<wchar_t>(kPairs[2 * n + 1]);
            *--digits = static_cast<wchar_t>(kPairs[2 * n]);
        }
        else if (n != 0)
        {
            *--digits = static_cast<wchar_t>(L'0' + n);
        }
    }
    else if (base == 16)
        for (uint64_t m = magnitude; m != 0; m >>= 4)
            *--digits = set[m & 15];
    else
        for (uint64_t m = magnitude; m != 0; m >>= 3)
            *--digits = set[m & 7];
    // Zero prints as "0" only when no precision was given. "%.0d" prints no digit for it, and
    // "%.3d" gets its three zeros from precisionZeros.
    if (spec.precision < 0 && digits == digitEnd)
        *--digits = L'0';
    int digitCount = static_cast<int>(digitEnd - digits);
    // Leading zeros the precision asks for.
    int precisionZeros = spec.precision > digitCount ? spec.precision - digitCount : 0;

    // Two places are the most in use: a sign belongs to the decimal conversions, "0x" to the
    // hexadecimal ones, and no conversion gets both.
    wchar_t prefix[3];
    int prefixLength = 0;
    if (negative)
        prefix[prefixLength++] = L'-';
    else if (isSigned && spec.plus)
        prefix[prefixLength++] = L'+';
    else if (isSigned && spec.space)
        prefix[prefixLength++] = L' ';
    // As in C, a zero value gets no "0x".
    if (spec.alt && magnitude != 0 && base == 16)
    {
        prefix[prefixLength++] = L'0';
        prefix[prefixLength++] = conv == L'X' ? L'X' : L'x';
    }
    // Adds a 0 only if the text would not start with one anyway: "%#o" with 8 prints 010, "%#.4o"
    // prints 0010 without an extra digit, and "%#.0o" with 0 prints 0.
    if (spec.alt && base == 8 && precisionZeros == 0 && (digitCount == 0 || digits[0] != L'0'))
    {
        *--digits = L'0';
        ++digitCount;
    }

    int padZeros = 0;
    // A left-aligned field or a given precision switches the 0 flag off. "%08d" with -42 has one
    // sign and two digits, so five zeros make -0000042; "%08.3d" with 42 is padded with blanks to
    // "     042".
    if (spec.zero && !spec.left && spec.precision < 0)
        padZeros = spec.width - prefixLength - digitCount;
    if (padZeros < 0)
        padZeros = 0;
    // The zeros count as part of the body, so after zero padding Justify finds no blanks to add.
    const size_t length = static_cast<size_t>(prefixLength + padZeros + precisionZeros + digitCount);
    Justify(out, spec, length, [&] {
        out.Put(prefix, static_cast<size_t>(prefixLength));
        out.Fill(L'0', padZeros + precisionZeros);
        out.Put(digits, static_cast<size_t>(digitCount));
    });
}

void ConvertPointer(FormatSink& out, const Spec& spec, const KvFormatArg& arg)
{
    int64_t v = 0;
    // Only integer records are accepted; a double is not turned into an address. Of the spec, only
    // width and left alignment matter here.
    if (arg.type != KvFormatArg::Int64 || !IntegerOf(arg, &v))
        return;
    // The FormatPointer form: every hexadecimal digit of a pointer, upper case.
    wchar_t text[2 * sizeof(uintptr_t)];
    uintptr_t p = static_cast<uintptr_t>(v);
    const size_t n = sizeof(text) / sizeof(text[0]);
    // The test comes before the decrement takes effect, so the unsigned index ends after 0 without
    // wrapping into the body.
    for (size_t i = n; i-- > 0;)
    {
        text[i] = L"0123456789ABCDEF"[p & 0xF];
        p >>= 4;
    }
    Justify(out, spec, n, [&] { out.Put(text, n); });
}

void ConvertChar(FormatSink& out, const Spec& spec, const KvFormatArg& arg)
{
    if (arg.type != KvFormatArg::Int64)
        return;
    const int64_t v = arg.value.i64;
    wchar_t c = 0;
    size_t length = 0;
    // Code 0 writes no character but still fills the width: "%3c" gives three blanks.
    if (v != 0)
    {
        // Negative values, surrogates and anything above 0x10FFFF are no characters and print as
        // U+FFFD.
        const bool valid = v > 0 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF);
        c = valid ? static_cast<wchar_t>(v) : static_cast<wchar_t>(0xFFFD);
        length = 1;
    }
    Justify(out, spec, length, [&] { out.Put(&c, length); });
}

// "%.Nf" for the common cases, digit for digit what the C library writes:
// the exact binary value times 10^N, rounded to nearest with ties to even,
// then the decimal mark of the locale. False (nothing written) for what it
// does not cover: more than 9 decimals, values of 10^19 / 10^N or more,
// infinities and NaN, and another rounding mode.
bool FixedFast(FormatSink& out, const Spec& spec, int precision, double d)
{
    static const uint64_t kPow10[] = {1,      10,      100,      1000,      10000,
                                      100000, 1000000, 10000000, 100000000, 1000000000};
    // The precision is tested first because it indexes the table; it must not be negative. The
    // limit keeps the scaled value within 64 bits: with two decimals d stays below 10^17, and d *
    // 100 below 10^19, which is less than 2^64.
    if (precision > 9 || !std::isfinite(d) || std::fabs(d) >= 1e19 / static_cast<double>(kPow10[precision]) ||
        std::fegetround() != FE_TONEAREST)
        return false;
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof(bits));
    const bool negative = (bits >> 63) != 0;
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    uint64_t mantissa = bits & ((uint64_t(1) << 52) - 1);
    int shift;  // value = mantissa * 2^-shift
    // Exponent 0 marks zero and the subnormals, which lack the implied top bit. For 1.5 the
    // exponent field is 1023, so shift is 52 and mantissa is 3 * 2^51.
    if (exponent == 0)
        shift = 1074;
    else
    {
        mantissa |= uint64_t(1) << 52;
        shift = 1075 - exponent;
    }
    typedef unsigned __int128 Wide;
    uint64_t scaled;  // the value times 10^N, rounded
    // From 2^52 on a double is a whole number, so scaling is exact and nothing needs rounding.
    if (shift <= 0)
    {
        scaled = static_cast<uint64_t>((static_cast<Wide>(mantissa) << -shift) * kPow10[precision]);
    }
    else
    {
        const Wide product = static_cast<Wide>(mantissa) * kPow10[precision];  // below 2^83
        // This test also keeps the shifts below in range: tiny values have a shift of up to 1074,
        // and shifting a 128-bit number by 128 or more is undefined.
        if (shift > 84)
        {
            scaled = 0;  // below one half
        }
        else
        {
            const Wide one = static_cast<Wide>(1) << shift;
            scaled = static_cast<uint64_t>(product >> shift);
            const Wide rest = product & (one - 1);
            const Wide half = one >> 1;
            // 0.125 with two decimals scales to 12.5: the rest equals half and 12 is even, so it
            // prints 0.12. 0.375 scales to 37.5 and goes up to 38, printing 0.38.
            if (rest > half || (rest == half && (scaled & 1)))
                ++scaled;
        }
    }
    // Digits, at least one before the mark.
    char digits[24];
    // The lowest digit comes first, so index precision is the units digit. The zeros fill up small
    // values: 0.05 with two decimals scales to 5 and is stored as '5', '0', '0'.
    int count = 0;
    for (uint64_t v = scaled; v != 0; v /= 10)
        digits[count++] = static_cast<char>('0' + v % 10);
    while (count < precision + 1)
        digits[count++] = '0';
    const char* mark = nl_langinfo(RADIXCHAR);
    // Without decimals the mark appears only with the # flag.
    const size_t markLength = (precision > 0 || spec.alt) ? std::strlen(mark) : 0;
    char sign = 0;
    // Taken from the sign bit and not from a comparison, so -0.0 and values that round to zero
    // keep their minus: -0.001 with "%.2f" prints -0.00.
    if (negative)
        sign = '-';
    else if (spec.plus)
        sign = '+';
    else if (spec.space)
        sign = ' ';
    // The width counts bytes, as the C library does.
    const int length = (sign ? 1 : 0) + count + static_cast<int>(markLength);
    const int fill = spec.width - length;
    // Blanks go before the sign and zeros behind it: "%08.2f" with -1.5 prints -0001.50. Left
    // alignment overrides the 0 flag.
    if (!spec.left && !spec.zero)
        out.Fill(L' ', fill);
    if (sign)
        out.Put(static_cast<wchar_t>(sign));
    if (!spec.left && spec.zero)
        out.Fill(L'0', fill);
    for (int i = count - 1; i >= precision; --i)
        out.Put(static_cast<wchar_t>(digits[i]));
    out.PutBytes(mark, markLength);
    for (int i = precision - 1; i >= 0; --i)
        out.Put(static_cast<wchar_t>(digits[i]));
    if (spec.left)
        out.Fill(L' ', fill);
    return true;
}

void ConvertDouble(FormatSink& out, const Spec& spec, const KvFormatArg& arg)
{
    // Integer records are accepted too, so "%f" with 3 prints 3.000000. Text records write
    // nothing.
    double d = 0;
    if (arg.type == KvFormatArg::Double)
        d = arg.value.dbl;
    else if (arg.type == KvFormatArg::Int64)
        d = static_cast<double>(arg.value.i64);
    else
        return;
    // The C library writes the number, so the decimal mark is the locale's.
    char format[32];
    // Rebuilds the conversion for snprintf with width and precision as arguments, so "%-8.2f"
    // becomes "%-*.*f". Size modifiers are left out because the argument is always a double. The
    // longest result, all five flags set, takes 11 of the 32 bytes.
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
    // The default must be in place before FixedFast, which uses the precision as a table index.
    const int precision = spec.precision < 0 ? 6 : spec.precision;
    if ((spec.conversion == L'f' || spec.conversion == L'F') && FixedFast(out, spec, precision, d))
        return;
    // One call into a stack buffer; a second one only for a longer text.
    char small[128];
    // The return value is the full length without the terminating zero, even if the text was cut.
    // 127 characters therefore fit and 128 do not.
    const int needed = std::snprintf(small, sizeof(small), format, spec.width, precision, d);
    if (needed <= 0)
        return;
    if (static_cast<size_t>(needed) < sizeof(small))
    {
        out.PutBytes(small, static_cast<size_t>(needed));
        return;
    }
    std::vector<char> text(static_cast<size_t>(needed) + 1);
    std::snprintf(text.data(), text.size(), format, spec.width, precision, d);
    out.PutBytes(text.data(), static_cast<size_t>(needed));
}

// Reads a decimal field (clamped).
int ReadNumber(const wchar_t*& p)
{
    // Moves the caller's pointer past the digits; with no digits it returns 0, so "%.f" means
    // precision 0. Once n is above the limit further digits are skipped but not added, so a long
    // row cannot overflow: "99999999999" stops at 99999 and returns 65536.
    int64_t n = 0;
    while (*p >= L'0' && *p <= L'9')
    {
        if (n <= kMaxField)
            n = n * 10 + (*p - L'0');
        ++p;
    }
    return n > kMaxField ? kMaxField : static_cast<int>(n);
}

// The first "%" or the terminating 0 from p on.
const wchar_t* FindConversion(const wchar_t* p)
{
    while (*p && *p != L'%')
        ++p;
    return p;
}

void FormatInto(FormatSink& out, const wchar_t* format, const KvFormatArg* const* args, int count)
{
    if (!format)
        return;
    if (count < 0 || !args)
        count = 0;
    // Records are used strictly from left to right: a "*" width first, then a "*" precision, then
    // the value. "%*.*f" takes three.
    int next = 0;
    // The next record, or null past the count.
    auto take = [&]() -> const KvFormatArg* {
        // A conversion without a record prints nothing, not even its padding, while the text
        // around it still appears.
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
            // Plain text up to the next conversion, in one piece.
            const wchar_t* run = p;
            p = FindConversion(p);
            out.Put(run, static_cast<size_t>(p - run));
            continue;
        }
        // Kept so that an unknown or unfinished conversion can be copied out exactly as written.
        const wchar_t* start = p++;
        if (*p == L'%')
        {
            out.Put(L'%');
            ++p;
            continue;
        }
        Spec spec;
        // Flags may come in any order and may repeat. Leading zeros are used up here, so "%05d"
        // gives the 0 flag and width 5.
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
                // As in C, a negative width means left alignment: -5 becomes width 5 with left
                // set. The limit is checked before negating because -INT64_MIN would overflow.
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
                // A missing or non-numeric record leaves the precision at 0; a negative one counts
                // as not given.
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
            // A second h narrows from 16 to 8 bits. A single l, z and t are read over and leave
            // the default in place.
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
            out.Put(start, std::wcslen(start));  // an unfinished conversion stays as written
            break;
        }
        ++p;
        // The converters share one signature, so the switch only picks one and the record is taken
        // in a single place below.
        void (*convert)(FormatSink&, const Spec&, const KvFormatArg&) = nullptr;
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
            // The record is still used up, so the conversions after it keep their own records.
            take();  // never writes through a record
            continue;
        default:
            // No value record is taken: "%y %d" with the single record 7 prints "%y 7". A "%"
            // after flags, as in "%-%", also ends here.
            out.Put(start, static_cast<size_t>(p - start));  // unknown conversions stay as written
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
    // A None record ends the list, and records behind it are ignored even if they hold values. The
    // entries of in must not be null, and out needs room for n pointers. Only pointers are copied,
    // so the records must live until formatting is done.
    int count = 0;
    while (count < n && in[count]->type != KvFormatArg::None)
    {
        out[count] = in[count];
        ++count;
    }
    return count;
}

}  // namespace

namespace
{

// Whether writing into s could change what the format or a record reads:
// the format or a wide text inside its block, or the string itself as a record.
bool ReadsFrom(const KvString& s, const wchar_t* format, const KvFormatArg* const* args, int count)
{
    const wchar_t* begin = s.GetString();
    const wchar_t* end = begin + s.GetCapacity();
    // The end itself counts as inside, since a pointer to the terminating zero of a full block is
    // still a pointer into it.
    auto inside = [&](const wchar_t* p) { return p && p >= begin && p <= end; };
    if (inside(format))
        return true;
    for (int i = 0; args && i < count; ++i)
    {
        const KvFormatArg* a = args[i];
        if (!a)
            continue;
        // Compared by address: the string's block is overwritten during formatting, so its text
        // cannot be read as a record at the same time.
        if (a->type == KvFormatArg::StringPtr && a->value.str == &s)
            return true;
        if (a->type == KvFormatArg::WideText && inside(a->value.text))
            return true;
    }
    return false;
}

// Room for the format's own characters and a little more for each record.
size_t ReserveFor(const wchar_t* format, int count)
{
    // Only an estimate: "%d items" with one record reserves 8 + 16 + 8 = 32 characters.
    return (format ? std::wcslen(format) : 0) + 16 + 8 * static_cast<size_t>(count > 0 ? count : 0);
}

void FormatIntoString(KvString& target, bool append, const wchar_t* format, const KvFormatArg* const* args,
                      int count)
{
    // Appending where a good deal of room is left (a reused block), the
    // format need not be measured first: the sink grows when it must.
    const bool roomy = append && target.GetCapacity() - target.GetLength() >= 256;
    // The sink works directly in target, so callers must have ruled out with ReadsFrom that the
    // format or a record reads from it. The target has its final length only after Finish.
    FormatSink out(target, append, roomy ? 0 : ReserveFor(format, count));
    FormatInto(out, format, args, count);
    out.Finish();
}

}  // namespace

void KvString::FormatArgs(const wchar_t* format, const KvFormatArg* const* args, int count)
{
    if (!ReadsFrom(*this, format, args, count))
    {
        FormatIntoString(*this, false, format, args, count);
        return;
    }
    // The format or a record reads this string, so the text is built apart and moved in only when
    // complete. Writing in place would overwrite characters not yet read.
    KvString result;
    FormatIntoString(result, false, format, args, count);
    *this = static_cast<KvString&&>(result);
}

void KvString::AppendFormatArgs(const wchar_t* format, const KvFormatArg* const* args, int count)
{
    // When a record is this string itself, holding "ab", appending "-%s" must give "ab-ab"; the
    // path below keeps the old text readable until the end.
    if (!ReadsFrom(*this, format, args, count))
    {
        FormatIntoString(*this, true, format, args, count);
        return;
    }
    // The copy shares the block, so the writing goes to a new one and the
    // records keep reading the old text.
    KvString result(*this);
    FormatIntoString(result, true, format, args, count);
    *this = static_cast<KvString&&>(result);
}

void KvString::Format(const wchar_t* format, const KvFormatArg& a1, const KvFormatArg& a2,
                      const KvFormatArg& a3, const KvFormatArg& a4)
{
    // The array sizes and the count given to CollectArgs must agree. The pointers refer to the
    // caller's records, which live until this call returns.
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
    // The order here decides which conversion gets which record. A further parameter needs a new
    // entry here, a larger args array and a higher count below.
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
    // The records are passed on in the same order, unused None ones included; FormatMany finds
    // where the list ends.
    s.FormatMany(format, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16,
                 a17, a18, a19, a20);
    return s;
}
