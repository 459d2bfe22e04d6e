// Version numbers: texts read into four 16-bit parts and written back, and
// the order the 64-bit values give.
#include "system/KvVersionNumber.h"

#include <gtest/gtest.h>

#include <string>

namespace {

uint64_t V(unsigned major, unsigned minor, unsigned build, unsigned revision)
{
    return (uint64_t(major) << 48) | (uint64_t(minor) << 32) | (uint64_t(build) << 16) | revision;
}

TEST(VersionNumber, TextsReadIntoFourParts)
{
    struct Case
    {
        const wchar_t* text;
        uint64_t version;
    } cases[] = {
        {L"1.2.5", V(1, 2, 5, 0)},
        {L"10.0.123.7", V(10, 0, 123, 7)},
        {L"1", V(1, 0, 0, 0)},
        {L"", 0},
        {L"1.2.3.4.5", V(1, 2, 3, 4)},          // a fifth part is ignored
        {L"1,2,3", V(1, 2, 3, 0)},               // commas when there is no dot
        {L"1.2,3", V(1, 2, 0, 0)},               // with a dot, a comma is part of a part
        {L" 2. +3.  4", V(2, 3, 4, 0)},          // blanks and a sign before the digits
        {L"1.2.5-1", V(1, 2, 5, 0)},             // a Debian revision ends the number
        {L"\u0661.\u0662.\u0663", V(1, 2, 3, 0)}, // Arabic-Indic digits
        {L"\uff14.\uff10", V(4, 0, 0, 0)},       // full-width digits
        {L"65536.65537", V(0, 1, 0, 0)},         // kept to 16 bits
        {L"-1.0", V(0xFFFF, 0, 0, 0)},
        {L"x.2", V(0, 2, 0, 0)},
        {L"1..3", V(1, 0, 3, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseVersionNumber(c.text), c.version) << std::wstring(c.text).size() << " chars";
    EXPECT_EQ(ParseVersionNumber(nullptr), 0u);
}

TEST(VersionNumber, TextFormShowsTheRevisionOnlyWhenSet)
{
    EXPECT_STREQ(GetVersionNumberText(V(1, 2, 5, 0)).GetString(), L"1.2.5");
    EXPECT_STREQ(GetVersionNumberText(V(10, 0, 123, 7)).GetString(), L"10.0.123.7");
    EXPECT_STREQ(GetVersionNumberText(0).GetString(), L"0.0.0");
    EXPECT_STREQ(GetVersionNumberText(V(65535, 65535, 65535, 65535)).GetString(), L"65535.65535.65535.65535");
    for (const wchar_t* text : {L"3.1.4", L"3.1.4.1", L"0.0.1"})
        EXPECT_STREQ(GetVersionNumberText(ParseVersionNumber(text)).GetString(), text);
}

TEST(VersionNumber, ValuesCompareFromTheMajorPart)
{
    const wchar_t* ascending[] = {L"0.9.999.65535", L"1.0", L"1.0.0.1", L"1.0.1", L"1.1", L"2"};
    for (size_t i = 1; i < sizeof ascending / sizeof ascending[0]; ++i)
        EXPECT_LT(ParseVersionNumber(ascending[i - 1]), ParseVersionNumber(ascending[i])) << i;
}

} // namespace
