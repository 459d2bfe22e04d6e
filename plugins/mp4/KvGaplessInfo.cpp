/*
 * Reads the encoder delay and end padding out of a tag text: KvParseGaplessInfo cuts off up to
 * three pieces and hands the second and third to KvParseHexNumber, which takes digits through
 * HexDigit until one is refused.
 */
#include "plugins/mp4/KvGaplessInfo.h"

#include "core/KvString.h"

#include <cwctype>

namespace {

int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return int(c - L'0');
    if (c >= L'a' && c <= L'f')
        return int(c - L'a') + 10;
    if (c >= L'A' && c <= L'F')
        return int(c - L'A') + 10;
    return -1;
}

} // namespace

int64_t KvParseHexNumber(const wchar_t* text)
{
    if (!text)
        return 0;
    while (*text && std::iswspace(wint_t(*text)))
        ++text;
    bool negative = false;
    if (*text == L'+' || *text == L'-')
        negative = *text++ == L'-';
    uint64_t value = 0;
    for (int digit; (digit = HexDigit(*text)) >= 0; ++text)
    {
        // Tested before the shift, so no high bits are lost: 7FFFFFFFFFFFFFFF still passes,
        // 8000000000000000 gives -1.
        if (value > (uint64_t(INT64_MAX) >> 4))
            return -1;
        value = (value << 4) | uint64_t(digit);
    }
    if (value > uint64_t(INT64_MAX))
        return -1;
    return negative ? -int64_t(value) : int64_t(value);
}

KvGaplessInfo KvParseGaplessInfo(const wchar_t* text)
{
    KvGaplessInfo info;
    const KvString all(text ? text : L"");
    KvString pieces[3];
    int count = 0;
    int position = 0;
    while (count < 3 && position >= 0)
    {
        const KvString piece = all.Tokenize(L" \t\r\n", position);
        if (!piece.IsEmpty())
            pieces[count++] = piece;
    }
    if (count < 3)
        return info;
    // A text "00000000 00000840 000001CA" gives a delay of 2112 and a padding of 458.
    info.delay = KvParseHexNumber(pieces[1].GetString());
    info.padding = KvParseHexNumber(pieces[2].GetString());
    return info;
}
