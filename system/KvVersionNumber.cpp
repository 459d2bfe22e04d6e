/*
 * Converts between a packed 64-bit version and its text by shifting 16-bit parts. Text made here
 * parses back to the same value, since a revision left out reads as 0.
 */
#include "system/KvVersionNumber.h"

#include "core/KvFormatArg.h"

#include <cwchar>

KvString GetVersionNumberText(uint64_t version)
{
    const unsigned major = unsigned(version >> 48) & 0xFFFF;
    const unsigned minor = unsigned(version >> 32) & 0xFFFF;
    const unsigned build = unsigned(version >> 16) & 0xFFFF;
    const unsigned revision = unsigned(version) & 0xFFFF;
    if (revision != 0)
        return KvString::MakeFormatted(L"%d.%d.%d.%d", major, minor, build, revision);
    return KvString::MakeFormatted(L"%d.%d.%d", major, minor, build);
}

uint64_t ParseVersionNumber(const wchar_t* text)
{
    if (!text)
        return 0;
    // One separator serves the whole text, chosen before splitting.
    const wchar_t separator = wcschr(text, L'.') ? L'.' : L',';
    uint64_t version = 0;
    const wchar_t* part = text;
    for (int index = 0; index < 4; ++index)
    {
        uint64_t value = 0;
        if (part)
        {
            const wchar_t* end = wcschr(part, separator);
            const KvString digits = end ? KvString(part).Left(int(end - part)) : KvString(part);
            // A negative part keeps its low 16 bits like any other.
            value = uint64_t(uint16_t(WideTextToInt(digits)));
            part = end ? end + 1 : nullptr;
        }
        // The shifts run 48, 32, 16, 0, so "1.2" gives 0x0001000200000000; once part is null the
        // remaining parts add 0.
        version |= value << (48 - 16 * index);
    }
    return version;
}
