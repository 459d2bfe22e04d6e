// What the fuzz targets share beyond the reader: a throw-away HOME (and
// install folder) made when a target starts, settings that are never read or
// written, an input cut at its first zero byte into two files' bytes, and the
// check that ends a run on a broken promise.
#pragma once

#include "settings/KvOptionsKey.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace fuzzing {

// No settings file: every value keeps its default and nothing is written.
inline CSettingsFileOptionsHelper* NoSettings(const wchar_t*, bool)
{
    return nullptr;
}

// A promise of the code under test that does not hold: the fuzzer reports
// it with the input that broke it.
inline void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// Makes "/tmp/<prefix>XXXXXX" for the life of the process, makes it HOME
// (and, with install, the install folder) and turns settings off. The
// folder's path with a trailing "/".
inline std::string StartInThrowAwayHome(const char* prefix, bool install)
{
    std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
    Check(mkdtemp(&pattern[0]) != nullptr);
    setenv("HOME", pattern.c_str(), 1);
    if (install)
        setenv("QUORVANE_INSTALL_DIR", pattern.c_str(), 1);
    KvSetOptionsHelperFactory(&NoSettings);
    return pattern + "/";
}

// The bytes before the first zero byte, and those after it (empty without one).
struct CInputParts
{
    std::string first;
    std::string second;
    bool split = false;
};

inline CInputParts SplitAtZero(const uint8_t* data, size_t size)
{
    CInputParts parts;
    const char* text = reinterpret_cast<const char*>(data);
    const char* zero = size ? static_cast<const char*>(std::memchr(text, 0, size)) : nullptr;
    const size_t firstLength = zero ? size_t(zero - text) : size;
    parts.first.assign(text, firstLength);
    if (zero)
    {
        parts.second.assign(zero + 1, size - firstLength - 1);
        parts.split = true;
    }
    return parts;
}

} // namespace fuzzing
