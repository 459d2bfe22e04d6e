// Rounding half away from zero and the linear mapping between ranges that
// sliders and scroll bars compute with.
#include <gtest/gtest.h>

#include "core/KvNumeric.h"

#include <climits>
#include <cmath>

namespace {

TEST(KvNumeric, RoundsHalvesAwayFromZero)
{
    struct Case
    {
        double value;
        int rounded;
    } const cases[] = {
        {2.5, 3}, {-2.5, -3}, {2.4999, 2}, {-2.4999, -2}, {0.0, 0}, {-0.5, -1}, {0.5, 1},
        {10.44, 10}, {-7.83, -8}, {1e12, INT_MAX}, {-1e12, INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rounded, KvRoundHalfAway(c.value)) << c.value;
}

TEST(KvNumeric, MapToRangeClampsMapsAndHandlesAnEmptySource)
{
    struct Case
    {
        const char* what;
        float value, from0, from1, to0, to1, expected;
    } const cases[] = {
        {"middle", 50, 0, 100, 0, 200, 100},
        {"below the source", -20, 0, 100, 10, 20, 10},
        {"above the source", 500, 0, 100, 10, 20, 20},
        {"onto a reversed target", 25, 0, 100, 200, 0, 150},
        {"from a reversed source", 75, 100, 0, 0, 10, 2.5f},
        {"a reversed source clamps too", 120, 100, 0, 0, 10, 0},
        {"empty source gives to0", 7, 5, 5, 3, 9, 3},
        {"empty source below it as well", -100, 5, 5, 3, 9, 3},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.expected, MapToRange(c.value, c.from0, c.from1, c.to0, c.to1)) << c.what;
}

TEST(KvNumeric, MapToRangeWorksInSinglePrecision)
{
    // A third of 0..1 onto 0..3 is 1 in exact arithmetic; in single
    // precision the division and product give the float nearest to it, and
    // a value that a double keeps apart collapses to the float's.
    const double fine = 0.1234567890123;
    EXPECT_EQ(float(fine), MapToRange(float(fine), 0.0f, 1.0f, 0.0f, 1.0f));
    const float third = MapToRange(1.0f, 0.0f, 3.0f, 0.0f, 1.0f);
    EXPECT_EQ(1.0f / 3.0f, third);
    EXPECT_NE(1.0 / 3.0, double(third));
}

}  // namespace
