// Texts of the metadata items: UTF-8 bytes with the 255-byte limit of the
// item texts, and the text of a UTF-8 value that may hold a zero byte.
#pragma once

#include "core/KvBuffer.h"
#include "core/KvString.h"

#include <cstdint>

// The longest text a name, mean, data or limited item text stores.
const int kMP4ItemTextLimit = 255;

// The bytes of a UTF-8 text that fit in limit bytes, cut after the last
// whole character so that no character is split.
int64_t KvUTF8WholeLength(const KvByte* bytes, int64_t length, int64_t limit);

// Appends the text as UTF-8 without a terminator, cut at kMP4ItemTextLimit
// bytes (after a whole character) when limited. Throws "Out of memory".
void KvAppendItemText(KvBuffer& out, const wchar_t* text, bool limited);

// The UTF-8 bytes decoded up to the first zero byte or their end.
KvString KvItemTextOf(const KvByte* bytes, int64_t length);

// Equal when compared without regard to case (KvString::CompareNoCase).
inline bool KvSameTextNoCase(const KvString& a, const wchar_t* b)
{
    return a.CompareNoCase(b) == 0;
}
