// The gapless-playback tag "iTunSMPB" of MP4 files: a text of hexadecimal
// numbers separated by blanks, whose second and third give the encoder's
// delay and the padding at the end, in samples per channel.
#pragma once

#include <cstdint>

struct KvGaplessInfo
{
    int64_t delay = 0;
    int64_t padding = 0;
};

// The delay and padding of an "iTunSMPB" text (empty pieces dropped); both
// 0 unless the text has at least three pieces. Each piece reads as
// KvParseHexNumber reads it.
KvGaplessInfo KvParseGaplessInfo(const wchar_t* text);
// A hexadecimal number: leading white space skipped, an optional sign,
// digits and letters a to f in either case up to the first other
// character; 0 without digits, -1 when the value does not fit 64 bits.
int64_t KvParseHexNumber(const wchar_t* text);
