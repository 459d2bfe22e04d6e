// printf-like formatting of KvString from typed argument records.
#include "core/KvString.h"

#include "common/KvStringTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

using kvtest::W;

class FormatTest : public ::testing::Test
{
protected:
    // The locale belongs to the whole process, and FixedDecimalsMatchTheCLibrary can leave a comma
    // locale behind, so each test of the fixture starts by setting it again.
    void SetUp() override { std::setlocale(LC_NUMERIC, "C"); }
};

// The record's own type decides how much is printed: a 64-bit value under a bare %d comes out
// whole, and an int of -1 under %u gives 4294967295. The h prefix does cut, so 65537 (0x10001)
// prints 1. An integer under %s is read as four characters, highest byte first: 6D 6F 6F 76 is
// moov. Numbers also convert between kinds, as 2 does under %.1f and 2.9 under %d.
TEST_F(FormatTest, EveryConversion)
{
    const KvString name(L"Title");
    // These three nulls differ in static type, so each row builds its record from another kind of
    // pointer. All are expected to print (null).
    const wchar_t* nullText = nullptr;
    const KvString* nullString = nullptr;
    const char* nullNarrow = nullptr;
    struct Case
    {
        const wchar_t* format;
        KvFormatArg arg;
        const wchar_t* expected;
    } cases[] = {
        {L"%s", L"wide", L"wide"},
        {L"%s", name, L"Title"},
        {L"[%s]", nullText, L"[(null)]"},
        {L"[%s]", nullString, L"[(null)]"},
        {L"%S", "narrow \xE9", L"narrow \u00E9"},
        {L"%s", "8-bit", L"8-bit"},
        {L"[%S]", nullNarrow, L"[(null)]"},
        {L"%s", 0x6D6F6F76, L"moov"},
        {L"%.3s", L"abcdef", L"abc"},
        {L"%5s|", L"ab", L"   ab|"},
        {L"%-5s|", L"ab", L"ab   |"},
        {L"%d", 42, L"42"},
        {L"%i", -42, L"-42"},
        {L"%d", int64_t(1) << 40, L"1099511627776"},
        {L"%I64d", INT64_MIN, L"-9223372036854775808"},
        {L"%lld", int64_t(-5), L"-5"},
        {L"%ld", 123456789012LL, L"123456789012"},
        {L"%02d", 7, L"07"},
        {L"%04d", -7, L"-007"},
        {L"%5d|", 42, L"   42|"},
        {L"%-5d|", 42, L"42   |"},
        {L"%+d", 5, L"+5"},
        {L"%.3d", 5, L"005"},
        {L"%u", -1, L"4294967295"},
        {L"%u", 3000000000u, L"3000000000"},
        {L"%I64u", int64_t(-1), L"18446744073709551615"},
        {L"%llu", uint64_t(1) << 63, L"9223372036854775808"},
        {L"%x", 255, L"ff"},
        {L"%X", 255, L"FF"},
        {L"%08X", 255, L"000000FF"},
        {L"%#x", 255, L"0xff"},
        {L"%x", -1, L"ffffffff"},
        {L"%I64X", int64_t(-1), L"FFFFFFFFFFFFFFFF"},
        {L"%o", 8, L"10"},
        {L"%hd", 65537, L"1"},
        {L"%c", L'A', L"A"},
        {L"%c", 0x1F600, L"\U0001F600"},
        {L"%c", 0xD800, L"\uFFFD"},
        {L"%3c", 'x', L"  x"},
        {L"%p", KvFormatArg::Pointer(reinterpret_cast<const void*>(uintptr_t(0xBEEF))),
         L"000000000000BEEF"},
        {L"%.0f", 2.4, L"2"},
        {L"%.1f", 2.26, L"2.3"},
        {L"%.2f", 3.14159, L"3.14"},
        {L"%f", 1.5, L"1.500000"},
        {L"%8.2f|", 3.14159, L"    3.14|"},
        {L"%e", 12345.678, L"1.234568e+04"},
        {L"%g", 0.0001, L"0.0001"},
        {L"%.1f", 2, L"2.0"},
        {L"%d", 2.9, L"2"},
        {L" %.0f%%", 45.0, L" 45%"},
        {L"100%%", KvFormatArg(), L"100%"},
    };
    for (const Case& c : cases)
    {
        // Starts from a non-empty string to show that Format replaces the old text instead of
        // adding to it.
        KvString s(L"previous");
        s.Format(c.format, c.arg);
        EXPECT_EQ(W(s), c.expected) << c.format;
    }
}

TEST_F(FormatTest, RecordsInOrderAndPastTheCount)
{
    KvString s;
    s.Format(L"%s (%d)", L"name", int64_t(12345678901LL));
    EXPECT_EQ(W(s), L"name (12345678901)");

    s.Format(L"%c%c%c%c", 'm', 'o', 'o', 'v');
    EXPECT_EQ(W(s), L"moov");

    // Conversions past the records take nothing and write nothing.
    s.Format(L"a%sb%dc%.2fd", L"X");
    EXPECT_EQ(W(s), L"aXbcd");

    const KvFormatArg one(1);
    const KvFormatArg two(2);
    const KvFormatArg* records[] = {&one, &two};
    // The array holds two records but the count says one, so the second conversion must write
    // nothing even though a record lies there.
    s.FormatArgs(L"<%d,%d>", records, 1);
    EXPECT_EQ(W(s), L"<1,>");
    s.FormatArgs(L"<%d,%d>", records, 2);
    EXPECT_EQ(W(s), L"<1,2>");
    s.FormatArgs(L"plain %d", nullptr, 0);
    EXPECT_EQ(W(s), L"plain ");
    // A null entry writes nothing yet still uses up its place: the second conversion gets the
    // second record, not the first one left over.
    const KvFormatArg* holes[] = {nullptr, &two};
    s.FormatArgs(L"<%d,%d>", holes, 2);
    EXPECT_EQ(W(s), L"<,2>");

    // A width from a record uses it up.
    s.Format(L"[%*d]", 4, 7);
    EXPECT_EQ(W(s), L"[   7]");
}

TEST_F(FormatTest, OddFormatsStayAsWritten)
{
    KvString s;
    // An unknown conversion is copied as text and takes no record, which leaves the 5 for %d.
    s.Format(L"%y %d", 5);
    EXPECT_EQ(W(s), L"%y 5");
    s.Format(L"end %");
    EXPECT_EQ(W(s), L"end %");
    s.Format(L"end %5");
    EXPECT_EQ(W(s), L"end %5");
    int64_t untouched = 99;
    // %n takes its record, so 3 still reaches %d, but nothing is stored through the pointer.
    s.Format(L"a%nb%d", KvFormatArg::Pointer(&untouched), 3);
    EXPECT_EQ(W(s), L"ab3");
    EXPECT_EQ(untouched, 99);
    s.Format(nullptr, 1);
    EXPECT_EQ(s.GetLength(), 0);
    // The field width is capped at 65536; with the bar after it the length is 65537. An absurd
    // width in a format therefore cannot ask for unbounded memory.
    s.Format(L"%999999999999d|", 1);
    EXPECT_EQ(s.GetLength(), (1 << 16) + 1);
}

// Fixed decimals are mostly written without the C library; the text must
// still be the C library's, digit for digit: ties, signs of zero, huge and
// tiny values, flags, and the locale's decimal mark.
TEST_F(FormatTest, FixedDecimalsMatchTheCLibrary)
{
    std::vector<double> values = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 2.26, -0.04,
                                  1e-320, 5e-324, 0.05, 123456789.987654321, 1e18, 9.999999e18,
                                  1e19, 1e300, 4503599627370496.5, 9007199254740993.0,
                                  DBL_MAX, DBL_MIN, INFINITY, -INFINITY, NAN};
    uint64_t x = 77;
    // A small generator with a fixed seed gives the same numbers on every run, so a failure can be
    // repeated. The unsigned product wraps by definition, and the shift keeps the upper 53 bits.
    auto next = [&x] {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        return x >> 11;
    };
    for (int i = 0; i < 4000; ++i)
    {
        const double sign = (next() & 1) ? -1.0 : 1.0;
        // A whole number divided by a power of two up to 2^13 is exact in a double, so real
        // halfway cases occur: 5 / 2 is 2.5, a tie for %.0f. The other branch spreads values over
        // many magnitudes instead.
        if (i % 2)  // exact binary fractions: the ties of every precision
            values.push_back(sign * std::ldexp((double)(next() % 100000), -(int)(next() % 14)));
        else
            values.push_back(sign * std::ldexp((double)(next() >> 11) / 9007199254740992.0,
                                               (int)(next() % 140) - 70));
    }
    const char* formats[] = {"%.0f", "%.1f", "%.2f", "%f",      "%.9f",      "%.10f",  "%8.2f|",
                             "%-8.2f|", "%+.1f", "% .1f", "%08.2f", "%#.0f", "%-+09.3f|", "%F"};
    for (const char* locale : {"C", "de_DE.UTF-8"})
    {
        // A system without this locale returns null here, and its round is skipped rather than
        // failed.
        if (!std::setlocale(LC_NUMERIC, locale))
            continue;
        for (const char* format : formats)
        {
            const std::wstring wide(format, format + std::strlen(format));
            for (double d : values)
            {
                // The longest text comes from DBL_MAX: 309 integer digits plus a sign, a mark and
                // ten decimals at most, well within 512.
                char expected[512];
                std::snprintf(expected, sizeof(expected), format, d);
                KvString s;
                s.Format(wide.c_str(), d);
                ASSERT_EQ(W(s), std::wstring(expected, expected + std::strlen(expected)))
                    << locale << " " << format << " " << d;
            }
        }
    }
}

TEST_F(FormatTest, AppendMakeAndMany)
{
    KvString s(L"x=");
    s.AppendFormat(L"%d;", 5);
    s.AppendFormat(L"%s", L"done");
    EXPECT_EQ(W(s), L"x=5;done");

    EXPECT_EQ(W(KvString::MakeFormatted(L"%s-%s-%s-%s", L"a", L"b", L"c", L"d")), L"a-b-c-d");

    s.FormatMany(L"%I64u %I64u %u %u %u %u", int64_t(-1), 2, 3, 4, 5, 6);
    EXPECT_EQ(W(s), L"18446744073709551615 2 3 4 5 6");
    // Twenty arguments give twenty digits, which checks that a long list keeps its order to the
    // last record.
    KvString many = KvString::MakeFormattedMany(
        L"%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d", 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4,
        5, 6, 7, 8, 9, 0);
    EXPECT_EQ(W(many), L"12345678901234567890");

    // The string itself may be an argument.
    s = KvString(L"me");
    // Here the string is both target and argument, so the new text has to be complete before the
    // old one is dropped. Clearing first would give empty brackets.
    s.Format(L"<%s>", s);
    EXPECT_EQ(W(s), L"<me>");
    s.AppendFormat(L"%s", s);
    EXPECT_EQ(W(s), L"<me><me>");
}

}  // namespace
