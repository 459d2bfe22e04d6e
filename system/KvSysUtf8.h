// Private helpers of the system services: wide text to the 8-bit UTF-8 form
// that POSIX names and argument vectors need, and back. Thin wrappers over the
// core converters, which encode every code point and turn bad input into
// U+FFFD. Not part of any public API.
#pragma once

#include "core/KvTextConvert.h"

#include <cstring>
#include <string>

// A null text gives "".
inline std::string KvSysToUtf8(const wchar_t* text, int count = -1)
{
    std::string out;
    if (!text)
        return out;
    int n = GetUTF8Length(text, false, count);
    if (n <= 0)
        return out;
    out.resize(static_cast<size_t>(n));
    WideToUTF8(text, &out[0], false, count);
    return out;
}

inline std::wstring KvSysFromUtf8(const char* bytes, int byteCount = -1)
{
    std::wstring out;
    if (!bytes)
        return out;
    if (byteCount < 0)
        byteCount = static_cast<int>(std::strlen(bytes));
    if (byteCount == 0)
        return out;
    // Never more characters than bytes.
    out.resize(static_cast<size_t>(byteCount));
    int n = UTF8ToWide(bytes, byteCount, &out[0]);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}
