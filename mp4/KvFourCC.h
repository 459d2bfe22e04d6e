// Four-character codes of MP4 boxes: 32-bit numbers whose most significant
// byte is the first character, compared as numbers.
#pragma once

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

// The same byte as a text character (0xA9 becomes U+00A9), for messages.
inline wchar_t KvFourCCWideChar(uint32_t code, int index)
{
    return wchar_t(uint8_t(KvFourCCChar(code, index)));
}
