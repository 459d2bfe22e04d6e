// Integer and double texts of KvString, and number parsing.
#include "core/KvString.h"

#include "common/KvStringTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <string>

namespace
{

using kvtest::W;

// Has the signature of the decimal mark hook, which CommaLocale points here.
wchar_t CommaMark()
{
    return L',';
}

// Puts a comma locale's decimal mark in place for one test.
struct CommaLocale
{
    // Replaces the global hook instead of the C locale, so the tests do not need a comma locale
    // installed on the system.
    CommaLocale() { g_pfnKvDecimalMark = CommaMark; }
    // Runs on a failed ASSERT too, since that returns from the test. Otherwise the comma would
    // leak into later tests. A null hook brings back the default lookup.
    ~CommaLocale() { g_pfnKvDecimalMark = nullptr; }
};

// The minimum counts digits alone: -42 with 5 gives -00042, and 255 with 4 and a hex prefix gives
// 0x00FF. A forced plus is left out for zero. INT64_MIN matters because its magnitude does not fit
// a signed 64-bit integer.
TEST(FormatIntDigits, WritesSignPrefixPaddingAndDigits)
{
    struct Case
    {
        int64_t value;
        int minDigits;
        int base;
        int flags;
        const wchar_t* expected;
    } cases[] = {
        {0, 0, 10, 0, L"0"},
        {1234567, 7, 10, 0, L"1234567"},
        {42, 7, 10, 0, L"0000042"},
        {-42, 5, 10, 0, L"-00042"},
        {255, 0, 16, 0, L"FF"},
        {255, 0, 16, KvString::IntLowerCase, L"ff"},
        {255, 4, 16, KvString::IntHexPrefix, L"0x00FF"},
        {5, 0, 10, KvString::IntForcePlus, L"+5"},
        {0, 0, 10, KvString::IntForcePlus, L"0"},
        {35, 0, 36, 0, L"Z"},
        {5, 0, 2, 0, L"101"},
        {INT64_MIN, 0, 10, 0, L"-9223372036854775808"},
        {INT64_MAX, 0, 16, 0, L"7FFFFFFFFFFFFFFF"},
    };
    for (const Case& c : cases)
    {
        wchar_t buffer[80];
        // Starting at 3 instead of 0 shows that writing begins at the given position and that the
        // position moves past the last character. The text is then read by that length and not up
        // to a terminator.
        int position = 3;
        ASSERT_TRUE(KvString::FormatIntDigits(buffer, 80, &position, c.value, c.minDigits, c.base,
                                              c.flags))
            << c.expected;
        EXPECT_EQ(std::wstring(buffer + 3, static_cast<size_t>(position - 3)), c.expected);
    }
}

// A failed call must change neither the buffer nor the position. At least 8 free cells are
// required, even for a single digit. In base 2, INT64_MIN takes a sign, a one and 63 zeros, 65
// cells in all, so a capacity of 64 fails.
TEST(FormatIntDigits, NeverWritesPastTheCapacity)
{
    struct Case
    {
        int capacity;
        int position;
        int64_t value;
        int minDigits;
        int base;
    } cases[] = {
        {7, 0, 1, 0, 10},            // fewer than 8 cells free
        {20, 13, 1, 0, 10},          // 7 free
        {64, 0, INT64_MIN, 0, 2},    // needs 65 cells
        {64, 0, -1, 64, 2},          // "-" and 64 digits
        {32, 0, 5, 100, 10},         // large minimum
        {32, 0, 5, 0x7FFFFFFF, 10},  // absurd minimum
        {32, 40, 5, 0, 10},          // position beyond the capacity
    };
    for (const Case& c : cases)
    {
        // Larger than each capacity in the table, so a write past the stated limit lands inside
        // the array and shows up as a changed mark.
        wchar_t buffer[256];
        for (wchar_t& w : buffer)
            w = L'#';
        int position = c.position;
        EXPECT_FALSE(KvString::FormatIntDigits(buffer, c.capacity, &position, c.value, c.minDigits,
                                               c.base, 0));
        EXPECT_EQ(position, c.position);
        for (wchar_t w : buffer)
            ASSERT_EQ(w, L'#');
    }
    // Exactly enough room is enough.
    wchar_t buffer[65];
    int position = 0;
    EXPECT_TRUE(KvString::FormatIntDigits(buffer, 65, &position, INT64_MIN, 0, 2, 0));
    EXPECT_EQ(position, 65);
    // Bases 1 and 37 lie just outside the range 2 to 36. The assignment inside the argument resets
    // the position and passes its address.
    EXPECT_FALSE(KvString::FormatIntDigits(buffer, 80, &(position = 0), 1, 0, 1, 0));
    EXPECT_FALSE(KvString::FormatIntDigits(buffer, 80, &(position = 0), 1, 0, 37, 0));
}

TEST(FormatPointer, SixteenUpperCaseDigits)
{
    KvString s;
    s.FormatPointer(nullptr);
    EXPECT_EQ(W(s), L"0000000000000000");
    s.FormatPointer(reinterpret_cast<const void*>(uintptr_t(0xABCDEF12)));
    EXPECT_EQ(W(s), L"00000000ABCDEF12");
    // All bits set gives sixteen digits, so this expectation assumes 64-bit pointers.
    s.FormatPointer(reinterpret_cast<const void*>(~uintptr_t(0)));
    EXPECT_EQ(W(s), L"FFFFFFFFFFFFFFFF");
    // Reads back through HexToUInt64.
    int local = 0;
    s.FormatPointer(&local);
    EXPECT_EQ(s.HexToUInt64(), reinterpret_cast<uintptr_t>(&local));
}

// Zero padding is applied before grouping, so 12 with six digits reads 000,012. The largest digit
// in base 36 is Z, and 35 * 36 + 35 = 1295 gives ZZ.
TEST(SetInt, RadixPaddingAndFlags)
{
    struct Case
    {
        int64_t value;
        int minDigits;
        int radix;
        int flags;
        const wchar_t* expected;
    } cases[] = {
        {5, 3, 10, 0, L"005"},
        {-5, 3, 10, 0, L"-005"},
        {255, 0, 16, 0, L"FF"},
        {255, 0, 16, KvString::IntHexPrefix, L"0xFF"},
        {255, 0, 16, KvString::IntLowerCase, L"ff"},
        {7, 0, 10, KvString::IntForcePlus, L"+7"},
        {-1, 0, 10, 0, L"-1"},
        {1234567, 0, 10, KvString::IntThousands, L"1,234,567"},
        {123, 0, 10, KvString::IntThousands, L"123"},
        {1000, 0, 10, KvString::IntThousands, L"1,000"},
        {-1234, 0, 10, KvString::IntThousands, L"-1,234"},
        {12, 6, 10, KvString::IntThousands, L"000,012"},
        {INT64_MIN, 0, 10, 0, L"-9223372036854775808"},
        {1295, 0, 36, 0, L"ZZ"},
    };
    for (const Case& c : cases)
    {
        KvString s;
        EXPECT_TRUE(s.SetInt64(c.value, c.minDigits, c.radix, c.flags));
        EXPECT_EQ(W(s), c.expected);
    }
    // Starts with text to show that a rejected radix empties the string as well as returning
    // false.
    KvString s(L"old");
    EXPECT_FALSE(s.SetInt(5, 0, 1, 0));
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_FALSE(s.SetInt64(5, 0, 37, 0));
    EXPECT_TRUE(s.SetInt(-42));
    EXPECT_EQ(W(s), L"-42");
}

// The suffix depends on the last digit alone: 1, 2 and 3 have their own, the others take th. The
// sign plays no part, so -2 ends like 2.
TEST(SetInt, OrdinalSuffixByTheLastDigit)
{
    struct Case
    {
        int value;
        const wchar_t* expected;
    } cases[] = {
        {0, L"0th"},   {1, L"1st"},   {2, L"2nd"},   {3, L"3rd"},     {4, L"4th"},
        {11, L"11st"}, {12, L"12nd"}, {13, L"13rd"}, {21, L"21st"},   {100, L"100th"},
        {-2, L"-2nd"}, {111, L"111st"},
    };
    for (const Case& c : cases)
    {
        KvString s;
        s.SetInt(c.value, 0, 10, KvString::IntOrdinal);
        EXPECT_EQ(W(s), c.expected);
    }
}

// The two marks must differ, or a grouped number could be read as a fraction. With a comma as the
// decimal mark, groups are split by points.
TEST(SetInt, ThousandsSeparatorFollowsTheDecimalMark)
{
    CommaLocale comma;
    KvString s;
    s.SetInt(1234567, 0, 10, KvString::IntThousands);
    EXPECT_EQ(W(s), L"1.234.567");
}

struct DoubleCase
{
    // One table serves both SetDouble tests, with expectations written with a point. Decimals of
    // -1 ask for as many as the value needs; fixed keeps trailing zeros up to the given count;
    // minIntDigits pads the integer part and leaves out the sign.
    double value;
    int decimals;
    bool fixed;
    int minIntDigits;
    int flags;
    const wchar_t* expected;
};

// Some edges in these rows: 99.996 carries into the integer part and gives 100.00; -0.0001 rounds
// to zero and loses its sign; one third stops after 16 decimals even when 20 fixed ones are asked
// for; 1e-20 with free decimals becomes 0.
const DoubleCase kDoubleCases[] = {
    {1.0, 1, true, 0, 0, L"1.0"},
    {0.1, -1, false, 0, 0, L"0.1"},
    {3.0, -1, false, 0, 0, L"3"},
    {-2.5, -1, false, 0, 0, L"-2.5"},
    {123456.789, -1, false, 0, 0, L"123456.789"},
    {1.0 / 3.0, -1, false, 0, 0, L"0.3333333333333333"},
    {1e-20, -1, false, 0, 0, L"0"},
    {1e20, -1, false, 0, 0, L"100000000000000000000"},
    {1.23456, 2, false, 0, 0, L"1.23"},
    {1.26, 1, false, 0, 0, L"1.3"},
    {1.5, 2, true, 0, 0, L"1.50"},
    {1.5, 2, false, 0, 0, L"1.5"},
    {2.0, 2, false, 0, 0, L"2"},
    {-1.5, 1, true, 0, 0, L"-1.5"},
    {-0.0001, 2, true, 0, 0, L"0.00"},
    {3.25, 2, true, 3, 0, L"003.25"},
    {-3.25, 2, true, 3, 0, L"-003.25"},
    {1.0 / 3.0, 20, true, 0, 0, L"0.3333333333333333"},
    {99.996, 2, true, 0, 0, L"100.00"},
};

TEST(SetDouble, CLocale)
{
    // The expected points hold only in the C numeric locale, so the test stops here if it cannot
    // be set.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
    EXPECT_EQ(KvGetDecimalMark(), L'.');
    for (const DoubleCase& c : kDoubleCases)
    {
        KvString s;
        s.SetDouble(c.value, c.decimals, c.fixed, c.minIntDigits, c.flags);
        EXPECT_EQ(W(s), c.expected) << c.value << " " << c.decimals;
    }
    KvString s;
    s.SetNumber(2.0, -1, false, 0);
    EXPECT_EQ(W(s), L"2");
    s.SetNumber(2.0, 1, true, 0);
    EXPECT_EQ(W(s), L"2.0");
}

TEST(SetDouble, CommaLocaleUnlessThePointFlagIsSet)
{
    CommaLocale comma;
    for (const DoubleCase& c : kDoubleCases)
    {
        // Derives the comma text from the shared table. The table has no thousands separators, so
        // each point in it is a decimal mark and can be swapped.
        std::wstring expected = c.expected;
        for (wchar_t& ch : expected)
            if (ch == L'.')
                ch = L',';
        KvString s;
        s.SetDouble(c.value, c.decimals, c.fixed, c.minIntDigits, c.flags);
        EXPECT_EQ(W(s), expected);
        // Passes the point flag in place of the row's flags, which are 0 in all rows, so no other
        // option is lost. The hook is still active, and the flag must override it.
        s.SetDouble(c.value, c.decimals, c.fixed, c.minIntDigits, KvString::DoublePointMark);
        EXPECT_EQ(W(s), c.expected);
    }
}

// The end is the index after the last character used: two spaces and +2.5 give 6. An exponent
// without digits is handed back, so 1.5e ends at 3. With acceptComma either mark works, but just
// one per number, and 1.5,5 stops before the comma. U+2012 counts as a minus sign. A length limits
// the reading, so 12345 with 3 gives 123.
TEST(ParseDouble, MarksExponentsAndEnd)
{
    struct Case
    {
        const wchar_t* text;
        bool acceptComma;
        int length;
        double expected;
        int end;
    } cases[] = {
        {L"3.5", false, -1, 3.5, 3},
        {L"  +2.5 dB", false, -1, 2.5, 6},
        {L"-1.5e3", false, -1, -1500.0, 6},
        {L"2E-2x", false, -1, 0.02, 4},
        {L"1e+2", false, -1, 100.0, 4},
        {L"1.5e", false, -1, 1.5, 3},
        {L"1.5e+", false, -1, 1.5, 3},
        {L"1,5", false, -1, 1.0, 1},
        {L"1,5", true, -1, 1.5, 3},
        {L"1.5", true, -1, 1.5, 3},
        {L"1.5,5", true, -1, 1.5, 3},
        {L"1.2.3", false, -1, 1.2, 3},
        {L".5", false, -1, 0.5, 2},
        {L"\u20124", false, -1, -4.0, 2},
        {L"12345", false, 3, 123.0, 3},
        {L"abc", false, -1, 0.0, 0},
        {L"", false, -1, 0.0, 0},
        {L".", false, -1, 0.0, 0},
        {L"-", false, -1, 0.0, 0},
    };
    for (const Case& c : cases)
    {
        // A value no parse can return, so an end that was not written would be noticed, also where
        // the expected end is 0.
        int end = -5;
        EXPECT_DOUBLE_EQ(KvString::ParseDouble(c.text, &end, c.acceptComma, c.length), c.expected)
            << c.text;
        EXPECT_EQ(end, c.end) << c.text;
    }
    EXPECT_EQ(KvString::ParseDouble(nullptr), 0.0);
    // Too large an exponent gives infinity and too small a one gives zero.
    EXPECT_TRUE(std::isinf(KvString::ParseDouble(L"1e400")));
    EXPECT_EQ(KvString::ParseDouble(L"1e-400"), 0.0);
}

TEST(ParseDouble, ReadsWhatSetDoubleWrites)
{
    const double values[] = {0.1, -123.456, 1e-7, 98765.4321, 1.0 / 7.0};
    for (double v : values)
    {
        KvString s;
        // The point flag keeps the text readable for ParseDouble, which by default takes a comma
        // as the end of the number.
        s.SetDouble(v, -1, false, 0, KvString::DoublePointMark);
        EXPECT_DOUBLE_EQ(KvString::ParseDouble(s), v) << v;
    }
}

// Values are clamped to 2147483647 on both sides of zero. Reading stops before the digit that
// would overflow: 2147483648 has used nine digits when the 8 no longer fits, so consumed is 9, and
// the minus sign makes it 10 in the negative row.
TEST(ToInt, DecimalPrefixWithSaturation)
{
    struct Case
    {
        const wchar_t* text;
        int expected;
        int consumed;
    } cases[] = {
        {L"  42abc", 42, 4},
        {L"-17", -17, 3},
        {L"+8", 8, 2},
        {L"75%", 75, 2},
        {L"12a3", 12, 2},
        {L"2147483647", 2147483647, 10},
        {L"2147483648", 2147483647, 9},
        {L"-2147483648", -2147483647, 10},
        {L"99999999999", 2147483647, 9},
        {L"abc", 0, 0},
        {L"", 0, 0},
        {L"\t\n 5", 5, 4},
        {L"\u0661\u0662", 12, 2},    // Arabic-Indic
        {L"\uFF13\uFF14", 34, 2},    // fullwidth
        {L"\u0BE7", 0, 0},           // Tamil is not in the list
    };
    for (const Case& c : cases)
    {
        // Set to -1 so that a count the function failed to write cannot pass for 0.
        int consumed = -1;
        EXPECT_EQ(WideTextToInt64(c.text, &consumed), c.expected) << c.text;
        EXPECT_EQ(consumed, c.consumed) << c.text;
        EXPECT_EQ(KvString(c.text).ToInt(), c.expected);
        EXPECT_EQ(WideTextToInt(c.text), c.expected);
    }
    int consumed = -1;
    EXPECT_EQ(WideTextToInt64(nullptr, &consumed), 0);
    EXPECT_EQ(consumed, 0);

    // White space above 255 is the C library's, so it follows the locale.
    const char* saved = std::setlocale(LC_CTYPE, nullptr);
    // Copied because a later setlocale call may overwrite the string that the returned pointer
    // refers to.
    const std::string restore = saved ? saved : "C";
    if (std::setlocale(LC_CTYPE, "C.UTF-8"))
    {
        // The ideographic space and the digit are one character each, so two are consumed. If the
        // locale is missing, this check is skipped.
        EXPECT_EQ(WideTextToInt64(L"\u3000" L"7", &consumed), 7);
        EXPECT_EQ(consumed, 2);
    }
    // Puts the character locale back, since it is shared by all tests in the process.
    std::setlocale(LC_CTYPE, restore.c_str());
}

// In contrast to ToInt, the negative limit here is the true minimum, INT64_MIN, and numbers beyond
// either end are clamped to it.
TEST(ToInt64, FullRange)
{
    struct Case
    {
        const wchar_t* text;
        int64_t expected;
    } cases[] = {
        {L"123456789012", 123456789012LL},
        {L" -42x", -42},
        {L"9223372036854775807", INT64_MAX},
        {L"-9223372036854775808", INT64_MIN},
        {L"99999999999999999999", INT64_MAX},
        {L"-99999999999999999999", INT64_MIN},
        {L"x1", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KvString(c.text).ToInt64(), c.expected) << c.text;
}

// A minus sign negates modulo the width, so -1 sets every bit in both sizes. Otherwise a value too
// large for the width is clamped: nine F digits fill 32 bits but are kept exactly in 64. It is the
// value that counts and not the digit count, so twenty digits that are all zeros but the last give
// 1.
TEST(HexToUInt, PrefixSignAndSaturation)
{
    struct Case
    {
        const wchar_t* text;
        uint32_t expected32;
        uint64_t expected64;
    } cases[] = {
        {L"0xFF", 0xFF, 0xFF},
        {L"ff", 0xFF, 0xFF},
        {L"  1aG", 0x1A, 0x1A},
        {L"xyz", 0, 0},
        {L"", 0, 0},
        {L"0x", 0, 0},
        {L"-1", 0xFFFFFFFFu, ~uint64_t(0)},
        {L"FFFFFFFFF", 0xFFFFFFFFu, 0xFFFFFFFFFULL},
        {L"0x00007FFF12345678", 0xFFFFFFFFu, 0x00007FFF12345678ULL},
        {L"00000000000000000001", 1, 1},
        {L"1FFFFFFFFFFFFFFFF", 0xFFFFFFFFu, ~uint64_t(0)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(KvString::HexToUInt(c.text), c.expected32) << c.text;
        EXPECT_EQ(KvString(c.text).HexToUInt64(), c.expected64) << c.text;
    }
}

}  // namespace
