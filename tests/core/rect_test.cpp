/*
 * Checks the integer rectangle: emptiness, containment, intersection, union, translation, fitting
 * one rectangle into another and moving one inside bounds. Right and bottom lie outside the area,
 * so edges that only meet share nothing. Translated returns a new rectangle, while FitRect and
 * MoveInside change the one they are called on, so the table tests run them on a copy and compare
 * it with the expected edges.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "core/KvRect.h"

// Lets GoogleTest print the edges when an expectation fails. It stands outside the unnamed
// namespace so that argument-dependent lookup finds it for KvRect.
std::ostream& operator<<(std::ostream& out, const KvRect& r)
{
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

TEST(KvRect, EmptinessIntersectionAndUnion)
{
    EXPECT_TRUE(KvRect().IsEmpty());
    EXPECT_TRUE(KvRect(5, 0, 5, 10).IsEmpty());   // no width
    EXPECT_TRUE(KvRect(0, 7, 10, 3).IsEmpty());   // bottom above top
    EXPECT_FALSE(KvRect(0, 0, 1, 1).IsEmpty());

    // Right and bottom are outside.
    const KvRect r(10, 20, 30, 40);
    EXPECT_TRUE(r.Contains(10, 20));
    EXPECT_TRUE(r.Contains(29, 39));
    EXPECT_FALSE(r.Contains(30, 39));
    EXPECT_FALSE(r.Contains(29, 40));

    KvRect common;
    // The larger left and top and the smaller right and bottom remain: 25, 20, 30, 25.
    EXPECT_TRUE(common.Intersect(r, KvRect(25, 0, 100, 25)));
    EXPECT_EQ(KvRect(25, 20, 30, 25), common);
    // Rectangles that only touch share nothing; the result is all zero.
    EXPECT_FALSE(common.Intersect(r, KvRect(30, 20, 40, 40)));
    EXPECT_EQ(KvRect(), common);

    KvRect both;
    EXPECT_TRUE(both.Union(r, KvRect(0, 0, 15, 25)));
    EXPECT_EQ(KvRect(0, 0, 30, 40), both);
    EXPECT_TRUE(both.Union(KvRect(3, 3, 3, 9), r));  // an empty one adds nothing
    EXPECT_EQ(r, both);

    EXPECT_EQ(KvRect(13, 16, 33, 36), r.Translated(3, -4));
}

TEST(KvRect, FitRect)
{
    struct Case
    {
        const char* what;
        KvRect destination, source;
        // Mode 0 centres, 4 goes to the left and 5 to the right. A 3 by 4 source in 10 by 10
        // leaves 7 and 6 spare, so it starts at 4 (3.5 rounded up) and 3.
        int mode;
        // False only forbids growing; a larger source still shrinks. For 400 by 100 into 100 by 50
        // the ratios are 0.25 and 0.5, and the smaller gives 100 by 25.
        bool enlarge;
        KvRect expected;
    } cases[] = {
        {"empty destination is left alone", {5, 5, 5, 20}, {0, 0, 10, 10}, 0, true, {5, 5, 5, 20}},
        {"empty source leaves the destination", {0, 0, 100, 50}, {0, 0, 0, 10}, 0, true, {0, 0, 100, 50}},
        {"inverted source counts as empty", {0, 0, 100, 50}, {10, 0, 5, 10}, 0, true, {0, 0, 100, 50}},
        {"small source not enlarged, spare halves rounded up", {0, 0, 10, 10}, {0, 0, 3, 4}, 0, false, {4, 3, 7, 7}},
        {"enlarging by the smaller ratio", {0, 0, 100, 50}, {0, 0, 10, 10}, 0, true, {25, 0, 75, 50}},
        {"large source shrinks by the smaller ratio", {10, 20, 110, 70}, {0, 0, 400, 100}, 0, false,
         {10, 33, 110, 58}},
        {"scaled sizes round to the nearest pixel", {0, 0, 10, 10}, {0, 0, 3, 2}, 0, true, {0, 2, 10, 9}},
        {"only the source's size counts", {0, 0, 10, 10}, {500, -700, 503, -696}, 0, false, {4, 3, 7, 7}},
        {"mode 4 sits at the left, centred vertically", {0, 0, 100, 20}, {0, 0, 16, 16}, 4, false, {0, 2, 16, 18}},
        {"mode 5 sits at the right, centred vertically", {0, 0, 100, 20}, {0, 0, 16, 16}, 5, false, {84, 2, 100, 18}},
        {"mode 4 shrinking", {10, 0, 50, 10}, {0, 0, 20, 20}, 4, false, {10, 0, 20, 10}},
        {"mode 5 enlarging", {0, 0, 100, 30}, {0, 0, 2, 1}, 5, true, {40, 0, 100, 30}},
        {"negative coordinates", {-50, -50, -10, -30}, {0, 0, 4, 2}, 0, true, {-50, -50, -10, -30}},
        {"a destination wider than 32 bits can count", {-2000000000, 0, 2000000000, 10}, {0, 0, 1, 1}, 0, true,
         {-5, 0, 5, 10}},
    };
    for (const Case& c : cases)
    {
        KvRect r = c.destination;
        // The call returns the rectangle itself, so it can be chained. In the last row the width
        // is 4000000000, more than a 32-bit int holds, and the result must still be 10 by 10
        // around x = 0.
        KvRect& back = r.FitRect(c.source, c.mode, c.enlarge);
        EXPECT_EQ(&r, &back) << c.what;
        EXPECT_EQ(c.expected, r) << c.what;
    }
}

TEST(KvRect, MoveInside)
{
    const KvRect bounds(0, 0, 100, 100);
    struct Case
    {
        const char* what;
        KvRect rect;
        bool moves;
        KvRect expected;
    } cases[] = {
        {"inside", {10, 10, 20, 20}, false, {10, 10, 20, 20}},
        {"touching the far edges is inside", {90, 90, 100, 100}, false, {90, 90, 100, 100}},
        {"out on the right", {95, 10, 105, 20}, true, {90, 10, 100, 20}},
        {"out on the left", {-5, 10, 5, 20}, true, {0, 10, 10, 20}},
        {"out at the top", {10, -3, 20, 7}, true, {10, 0, 20, 10}},
        {"out at the bottom", {10, 95, 20, 110}, true, {10, 85, 20, 100}},
        {"out at a corner", {-10, -10, 0, 0}, true, {0, 0, 10, 10}},
        {"wider than the bounds keeps the left edge on theirs", {-20, 10, 130, 20}, true, {0, 10, 150, 20}},
        {"taller than the bounds keeps the top edge on theirs", {10, 50, 20, 250}, true, {10, 0, 20, 200}},
        {"far away on both axes", {1000, -1000, 1010, -990}, true, {90, 0, 100, 10}},
    };
    // A rectangle that sticks out is shifted just far enough: 95 to 110 becomes 85 to 100. If it
    // is larger than the bounds, left and top take precedence, so -20 to 130 becomes 0 to 150 and
    // hangs over on the right.
    for (const Case& c : cases)
    {
        KvRect r = c.rect;
        EXPECT_EQ(c.moves, r.MoveInside(bounds)) << c.what;
        EXPECT_EQ(c.expected, r) << c.what;
        EXPECT_EQ(c.rect.Width(), r.Width()) << c.what << ": never resized";
    }
}

}  // namespace
