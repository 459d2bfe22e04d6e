// Four-character codes of MP4 boxes: 32-bit numbers whose most significant
// byte is the first character, compared as numbers.
#pragma once

#include "core/KvString.h"

#include <cstdint>

// The code of a four-character literal: KvFourCC("moov") is 0x6D6F6F76.
// A leading 0xA9 byte is written as an escape; split the literal where a hex
// digit follows it ("\xA9" "ART"), or the escape swallows that digit.
constexpr uint32_t KvFourCC(const char (&text)[5])
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

// The code's four bytes as characters, first byte first.
inline char KvFourCCChar(uint32_t code, int index)
{
    return char(uint8_t(code >> (24 - 8 * index)));
}

// The four bytes as four text characters (0xA9 becomes U+00A9), for messages.
inline KvString KvFourCCText(uint32_t code)
{
    const wchar_t text[4] = {wchar_t(uint8_t(code >> 24)), wchar_t(uint8_t(code >> 16)), wchar_t(uint8_t(code >> 8)),
                             wchar_t(uint8_t(code))};
    return KvString(text, 4);
}
