// The layout rectangle: placing at the edges, centring, columns, splits,
// edge operations and measuring, as a table of cases over fresh helpers.
#include <gtest/gtest.h>

#include "CompositeTestSupport.h"
#include "ui/window/CLayoutHelper.h"

#include <climits>
#include <functional>

using kvtest::Describe;

namespace {

// Each row runs on its own helper, so no row depends on an earlier one. Rows whose operation only
// changes the helper return an empty KvRect, and for those the remaining rectangle is the real
// check.
struct Case
{
    const char* what;
    KvRect start;  // full and remaining rectangle of the helper
    int gap;       // the helper's gap
    // Takes the helper by reference because the operation changes it, and the changed helper is
    // read after the call.
    std::function<KvRect(CLayoutHelper&)> run;
    KvRect result;
    KvRect remaining;
};

const KvRect R100x50(0, 0, 100, 50);

// The last row starts 5 below INT_MAX and asks for a height of 10 with overflow allowed. The sum
// would pass the range of int, so the bottom edge and the new top both stop at INT_MAX, and the
// gap of 8 adds nothing more.
TEST(LayoutHelper, Operations)
{
    // In the four edge calls -1 takes the whole remaining extent and INT_MAX takes the helper's
    // gap; the flags are centre, advance and overflow, in that order. PlaceTop and PlaceBottom
    // take the height before the width. Columns share what the gaps leave: (100 - 2 * 10) / 3 =
    // 26, so they start at 0, 36 and 72, and the last one is 28 wide because it runs to the edge.
    // A centred 20 x 10 with inset 2 shrinks on each side, from (40,45,60,55) to (42,47,58,53).
    const Case cases[] = {
        {"PlaceLeft of all, the helper's gap", R100x50, 8,
         [](CLayoutHelper& h) { return h.PlaceLeft(-1, -1, INT_MAX, false, true, false); }, R100x50,
         KvRect(108, 0, 100, 50)},
        {"PlaceLeft without advance", R100x50, 8,
         [](CLayoutHelper& h) { return h.PlaceLeft(30, 20, INT_MAX, false, false, false); }, KvRect(0, 0, 30, 20),
         R100x50},
        {"PlaceLeft centred across", R100x50, 0,
         [](CLayoutHelper& h) { return h.PlaceLeft(30, 10, 4, true, true, false); }, KvRect(0, 20, 30, 30),
         KvRect(34, 0, 100, 50)},
        {"PlaceLeft cut to what remains", R100x50, 0,
         [](CLayoutHelper& h) { return h.PlaceLeft(150, 80, 0, false, true, false); }, R100x50,
         KvRect(100, 0, 100, 50)},
        {"PlaceLeft overflowing leaves an inverted rest", R100x50, 0,
         [](CLayoutHelper& h) { return h.PlaceLeft(150, 80, 5, false, true, true); }, KvRect(0, 0, 150, 80),
         KvRect(155, 0, 100, 50)},
        {"PlaceRight", R100x50, 0,
         [](CLayoutHelper& h) { return h.PlaceRight(30, -1, 5, false, true, false); }, KvRect(70, 0, 100, 50),
         KvRect(0, 0, 65, 50)},
        {"PlaceTop centred, width 30 in 100", KvRect(5, 0, 105, 50), 0,
         [](CLayoutHelper& h) { return h.PlaceTop(10, 30, 0, true, false, false); }, KvRect(40, 0, 70, 10),
         KvRect(5, 0, 105, 50)},
        {"PlaceTop takes the height first", R100x50, 8,
         [](CLayoutHelper& h) { return h.PlaceTop(10, -1, INT_MAX, false, true, false); }, KvRect(0, 0, 100, 10),
         KvRect(0, 18, 100, 50)},
        {"PlaceBottom", R100x50, 0,
         [](CLayoutHelper& h) { return h.PlaceBottom(10, 40, 4, false, true, false); }, KvRect(0, 40, 40, 50),
         KvRect(0, 0, 100, 36)},
        {"PlaceColumn first", R100x50, 0,
         [](CLayoutHelper& h) { return h.PlaceColumn(0, 3, 20, 10, false); }, KvRect(0, 0, 26, 20), R100x50},
        {"PlaceColumn second", R100x50, 0,
         [](CLayoutHelper& h) { return h.PlaceColumn(1, 3, 20, 10, false); }, KvRect(36, 0, 62, 20), R100x50},
        {"PlaceColumn last takes the rest", R100x50, 0,
         [](CLayoutHelper& h) { return h.PlaceColumn(2, 3, 20, 10, false); }, KvRect(72, 0, 100, 20), R100x50},
        {"PlaceColumn with the helper's gap", R100x50, 10,
         [](CLayoutHelper& h) { return h.PlaceColumn(1, 3, 20, INT_MAX, false); }, KvRect(36, 0, 62, 20), R100x50},
        {"PlaceColumn index 3 of 3", R100x50, 0,
         [](CLayoutHelper& h) { return h.PlaceColumn(3, 3, 20, 10, false); }, KvRect(), R100x50},
        {"PlaceColumn of no columns", R100x50, 0,
         [](CLayoutHelper& h) { return h.PlaceColumn(0, 0, 20, 10, false); }, KvRect(), R100x50},
        {"PlaceCenter with inset", KvRect(0, 0, 100, 100), 0,
         [](CLayoutHelper& h) { return h.PlaceCenter(20, 10, 2, false, false); }, KvRect(42, 47, 58, 53),
         KvRect(0, 0, 100, 100)},
        {"PlaceCenter too large, cut", KvRect(0, 0, 100, 100), 0,
         [](CLayoutHelper& h) { return h.PlaceCenter(200, 100, 0, false, false); }, KvRect(0, 0, 100, 100),
         KvRect(0, 0, 100, 100)},
        {"PlaceCenter too large, fitted keeping the aspect", KvRect(0, 0, 100, 100), 0,
         [](CLayoutHelper& h) { return h.PlaceCenter(200, 100, 0, false, true); }, KvRect(0, 25, 100, 75),
         KvRect(0, 0, 100, 100)},
        {"PlaceCenter overflowing", KvRect(0, 0, 100, 100), 0,
         [](CLayoutHelper& h) { return h.PlaceCenter(200, 100, 0, true, true); }, KvRect(-50, 0, 150, 100),
         KvRect(0, 0, 100, 100)},
        {"PlaceCenter halves toward zero", KvRect(-5, -5, 0, 0), 0,
         [](CLayoutHelper& h) { return h.PlaceCenter(2, 2, 0, false, false); }, KvRect(-3, -3, -1, -1),
         KvRect(-5, -5, 0, 0)},
        {"GetRemainingRect", KvRect(3, 4, 50, 61), 0, [](CLayoutHelper& h) { return h.GetRemainingRect(); },
         KvRect(3, 4, 50, 61), KvRect(3, 4, 50, 61)},
        {"CenterWidth 61 of 100", R100x50, 0,
         [](CLayoutHelper& h) {
             // The margin is (100 - 61) / 2 = 19 after truncation, so the rectangle runs from 19
             // to 80 and the odd pixel ends up on the right.
             h.CenterWidth(61);
             return KvRect();
         },
         KvRect(), KvRect(19, 0, 80, 50)},
        {"CenterWidth wider than what remains", R100x50, 0,
         [](CLayoutHelper& h) {
             // A width above the remaining 100 must leave the rectangle alone; centring it would
             // give negative margins of 10 on each side.
             h.CenterWidth(120);
             return KvRect();
         },
         KvRect(), R100x50},
        {"BalanceHorizontalMargins 4 and 10", R100x50, 0,
         [](CLayoutHelper& h) {
             // Margins are measured against the full rectangle, and the larger one wins: 4 and 10
             // become 10 and 10, which leaves 10 to 90.
             h.IndentLeft(4).IndentRight(10).BalanceHorizontalMargins();
             return KvRect();
         },
         KvRect(), KvRect(10, 0, 90, 50)},
        {"BalanceHorizontalMargins already equal", R100x50, 0,
         [](CLayoutHelper& h) {
             h.DeflateHorizontal(5).BalanceHorizontalMargins();
             return KvRect();
         },
         KvRect(), KvRect(5, 0, 95, 50)},
        {"DeflateRect and DeflateVertical", R100x50, 0,
         [](CLayoutHelper& h) {
             // The calls chain on one helper, so the amounts add up: (1,2,97,46), then
             // (1,7,97,41), then (2,8,96,40), and the last two indents give top 9 and bottom 39.
             h.DeflateRect(1, 2, 3, 4).DeflateVertical(5).Deflate(1).IndentTop(1).IndentBottom(1);
             return KvRect();
         },
         KvRect(), KvRect(2, 9, 96, 39)},
        {"DeflateByFraction truncates toward zero", KvRect(0, 0, 10, 7), 0,
         [](CLayoutHelper& h) {
             // Each fraction is of the full width 10 or height 7 and is truncated by itself: -2.5
             // gives -2, 0.7 gives 0, 3.33 gives 3 and 3.5 gives 3. A negative fraction moves the
             // edge outwards.
             h.DeflateByFraction(-0.25, 0.1, 0.333, 0.5);
             return KvRect();
         },
         KvRect(), KvRect(-2, 0, 7, 4)},
        {"Edges far apart do not overflow", KvRect(0, INT_MAX - 5, 100, INT_MAX), 8,
         [](CLayoutHelper& h) { return h.PlaceTop(10, -1, INT_MAX, false, true, true); },
         KvRect(0, INT_MAX - 5, 100, INT_MAX), KvRect(0, INT_MAX, 100, INT_MAX)},
    };
    for (const Case& c : cases)
    {
        CLayoutHelper helper(c.start.left, c.start.top, c.start.right, c.start.bottom);
        helper.SetGap(c.gap);
        const KvRect result = c.run(helper);
        // The rectangles are compared as text, edge by edge, so inverted ones count as they are
        // and a failure prints the edges.
        EXPECT_EQ(Describe(c.result), Describe(result)) << c.what;
        EXPECT_EQ(Describe(c.remaining), Describe(helper.GetRemaining())) << c.what;
        EXPECT_EQ(Describe(c.start), Describe(helper.GetFullRect())) << c.what << ": the full rect never changes";
    }
}

// A split returns a second helper. Its remaining rectangle is the band, while its full rectangle
// and gap are those of the helper it was split from.
TEST(LayoutHelper, SplitsGiveABandAndKeepTheirSizesAsTheyAre)
{
    struct Split
    {
        const char* what;
        std::function<CLayoutHelper(CLayoutHelper&)> run;
        // The band is read from the returned helper, the remaining rectangle from the source. For
        // "right", the band starts at 100 - 30 = 70 and the gap of 2 leaves the source ending at
        // 68. A width of -10 is not raised to 0, so the source then starts at -10 and has grown.
        KvRect band, remaining;
    } cases[] = {
        {"left", [](CLayoutHelper& h) { return h.SplitLeft(30, INT_MAX, true); }, KvRect(0, 0, 30, 50),
         KvRect(38, 0, 100, 50)},
        {"right", [](CLayoutHelper& h) { return h.SplitRight(30, 2, true); }, KvRect(70, 0, 100, 50),
         KvRect(0, 0, 68, 50)},
        {"top", [](CLayoutHelper& h) { return h.SplitTop(20, INT_MAX, true); }, KvRect(0, 0, 100, 20),
         KvRect(0, 28, 100, 50)},
        {"bottom without advance", [](CLayoutHelper& h) { return h.SplitBottom(20, INT_MAX, false); },
         KvRect(0, 30, 100, 50), R100x50},
        {"a negative width stays negative", [](CLayoutHelper& h) { return h.SplitLeft(-10, 0, true); },
         KvRect(0, 0, -10, 50), KvRect(-10, 0, 100, 50)},
        {"a negative height stays negative", [](CLayoutHelper& h) { return h.SplitTop(-5, 0, true); },
         KvRect(0, 0, 100, -5), KvRect(0, -5, 100, 50)},
    };
    for (const Split& c : cases)
    {
        CLayoutHelper helper(0, 0, 100, 50);
        // The rows that pass INT_MAX depend on this gap: a band of 30 on the left leaves the
        // source starting at 38.
        helper.SetGap(8);
        CLayoutHelper band = c.run(helper);
        EXPECT_EQ(Describe(c.band), Describe(band.GetRemaining())) << c.what;
        EXPECT_EQ(Describe(R100x50), Describe(band.GetFullRect())) << c.what;
        EXPECT_EQ(8, band.GetGap()) << c.what;
        EXPECT_EQ(Describe(c.remaining), Describe(helper.GetRemaining())) << c.what;
    }
}

TEST(LayoutHelper, Measuring)
{
    // The odd width makes the rounding visible: half of 101 is 50.5, which must give 50.
    CLayoutHelper helper(0, 0, 101, 60);
    helper.SetGap(8);
    EXPECT_EQ(50, helper.GetWidth(0.5));
    EXPECT_EQ(-50, helper.GetWidth(-0.5));  // truncated toward zero
    // 0.34 of 60 is 20.4. The flag chooses the base: false measures the full rectangle, true what
    // remains.
    EXPECT_EQ(20, helper.GetHeight(0.34, false));
    // Height 10 and the helper's gap of 8 move the top to 18; the next call takes 5 with no gap
    // and moves the bottom to 55. The heights below rest on both.
    helper.PlaceTop(10, -1, INT_MAX, false, true, false);
    helper.PlaceBottom(5, -1, 0, false, true, false);
    EXPECT_EQ(18, helper.GetUsedHeight(false));
    // With true the 5 taken at the bottom counts too: 18 + 5 = 23, which leaves the 37 checked
    // next.
    EXPECT_EQ(23, helper.GetUsedHeight(true));
    EXPECT_EQ(37, helper.GetHeight(1.0, true));
    EXPECT_EQ(60, helper.GetHeight(1.0, false));

    helper.IndentLeft(10);
    // What remains, (10,18,101,55), is moved to the origin and becomes the full rectangle as well,
    // 91 x 37. The gap drops to 0, so a caller that still needs one has to set it again.
    EXPECT_TRUE(helper.Normalize());
    EXPECT_EQ(Describe(KvRect(0, 0, 91, 37)), Describe(helper.GetFullRect()));
    EXPECT_EQ(Describe(KvRect(0, 0, 91, 37)), Describe(helper.GetRemaining()));
    EXPECT_EQ(0, helper.GetGap());

    // Made over a rectangle under a parent: the parent's gap.
    CLayoutHelper child(KvRect(1, 2, 3, 4), CLayoutHelper(0, 0, 10, 10));
    // A helper that was never given a gap has 0, and the child takes that over.
    EXPECT_EQ(0, child.GetGap());
    CLayoutHelper parent(10, 10);
    parent.SetGap(6);
    CLayoutHelper inner(KvRect(1, 2, 3, 4), parent);
    EXPECT_EQ(6, inner.GetGap());
    // Reset replaces the rectangle and the gap together, so nothing of the parent's 6 is left.
    inner.Reset(KvRect(5, 5, 9, 9), 2);
    EXPECT_EQ(Describe(KvRect(5, 5, 9, 9)), Describe(inner.GetFullRect()));
    EXPECT_EQ(2, inner.GetGap());
}

}  // namespace
