// The layout window: when the pass runs, measuring without moving children,
// fixed-width dialogs, growing to fit, the placing operations and the
// scaled sizes (at factor 1.0 and 1.5, with and without a skin's sizes).
#include <gtest/gtest.h>

#include "CompositeTestSupport.h"
#include "ui/window/KvControlMetrics.h"

#include <climits>

using kvtest::Describe;
using kvtest::FakeLayoutWnd;
using kvtest::FakeNativeSide;
using kvtest::TestControl;

namespace {

// A position that no row or pass in these tests places a child at, so a child still found here was
// not moved.
const KvRect Unplaced(1, 1, 2, 2);

// A layout window with two controls a (50 x 20) and b (70 x 30).
class LayoutWindowTest : public ::testing::Test
{
protected:
    // The rectangle is set before Create, and the children are created with the window as their
    // parent. No layout pass has run when a test begins, which the first test relies on.
    void SetUp() override
    {
        window.rect = KvRect(0, 0, 200, 100);
        window.Create();
        for (TestControl* c : {&a, &b})
        {
            c->Create(KvWndPtr(&window));
            // The third and fourth arguments are the right and bottom edges, not a width and
            // height as in the Win32 call of that name.
            c->SetWindowPos(Unplaced.left, Unplaced.top, Unplaced.right, Unplaced.bottom, 0, nullptr);
        }
        a.ideal = KvSize(50, 20);
        b.ideal = KvSize(70, 30);
    }

    // Members are built in this order and destroyed in reverse, so the native side is there before
    // the window and the controls and outlives them.
    FakeNativeSide native;
    FakeLayoutWnd window;
    TestControl a{"a"}, b{"b"};
};

// Until a first pass has run, a size that is too small holds the layout back; later even a height
// of 1 is laid out. The steps share one window and build on its pass count, so their order
// matters.
TEST_F(LayoutWindowTest, PassWaitsForAUsableSizeOnlyTheFirstTime)
{
    std::vector<std::string> seen;
    window.layout = [&](CLayoutHelper* h) {
        seen.push_back(Describe(h->GetFullRect()) + " gap " + std::to_string(h->GetGap()));
    };
    FakeLayoutWnd fresh;  // not created: no pass
    fresh.RecalcLayout(false);
    EXPECT_TRUE(fresh.passes.empty());

    window.rect = KvRect(0, 0, 200, 1);
    window.RecalcLayout(false);
    EXPECT_TRUE(window.passes.empty());
    EXPECT_EQ(0, window.GetLayoutCount());

    // The window sits at (10,10), but the pass must see a rectangle at the origin: 200 x 50 from
    // (0,0).
    window.rect = KvRect(10, 10, 210, 60);
    window.RequestLayout();
    EXPECT_TRUE(window.IsLayoutPending());
    // Emptied so that the count below holds only what the pass itself invalidates, which is the
    // whole client area, once.
    window.invalidated.clear();
    window.RecalcLayout(false);
    EXPECT_EQ((std::vector<std::string>{"before", "layout", "after"}), window.passes);
    EXPECT_EQ((std::vector<std::string>{"(0,0,200,50) gap 8"}), seen);
    EXPECT_EQ(1, window.GetLayoutCount());
    EXPECT_FALSE(window.IsLayoutPending());
    ASSERT_EQ(1u, window.invalidated.size());
    EXPECT_EQ(Describe(KvRect(0, 0, 200, 50)), Describe(window.invalidated[0]));

    // After the first pass any size is laid out.
    window.rect = KvRect(0, 0, 200, 1);
    window.RecalcLayout(false);
    EXPECT_EQ(2, window.GetLayoutCount());

    window.canLayout = false;
    window.RecalcLayout(false);
    EXPECT_EQ(2, window.GetLayoutCount());
    window.RecalcLayout(true);  // forced: runs whatever the state
    EXPECT_EQ(3, window.GetLayoutCount());
}

// Measuring runs the same layout callback as a real pass but with applying to children switched
// off, so the callback needs no code of its own for it.
TEST_F(LayoutWindowTest, MeasureLayoutMovesNothingAndRestoresTheApplyFlag)
{
    bool stopEarly = false;
    std::vector<bool> applying;
    window.layout = [&](CLayoutHelper* h) {
        // Recorded before the early return, so the run that places nothing is checked too.
        applying.push_back(window.IsApplyingToChildren());
        if (stopEarly)
            return;
        window.LayoutTop(KvWndPtr(&a), h);
        window.LayoutTop(KvWndPtr(&b), h);
    };
    const int movesBefore = a.GetMoveCount();
    // Without a bound the width is INT_MAX. Two LayoutTop calls use 20 + 8 + 30 + 8 = 66, and -1
    // takes the last spacing off, giving 58; the next call passes 0 and keeps it.
    EXPECT_EQ(KvSize(INT_MAX, 20 + 8 + 30), window.MeasureLayout(nullptr, -1));
    const KvSize bounded(300, 0);
    EXPECT_EQ(KvSize(300, 20 + 8 + 30 + 8), window.MeasureLayout(&bounded, 0));
    EXPECT_EQ(Describe(Unplaced), Describe(a.GetRect()));
    EXPECT_EQ(Describe(Unplaced), Describe(b.GetRect()));
    // The rectangles alone would not show a child that was moved and put back; the move count
    // does.
    EXPECT_EQ(movesBefore, a.GetMoveCount());
    EXPECT_TRUE(window.IsApplyingToChildren());
    EXPECT_EQ(INT_MAX, a.heightWidths.front());  // asked for an unbounded width

    stopEarly = true;
    // The callback returns without placing anything, and the flag must still be on again
    // afterwards. If it stayed off, the real pass below would move no child.
    window.MeasureLayout(nullptr, 0);
    EXPECT_TRUE(window.IsApplyingToChildren());
    EXPECT_EQ((std::vector<bool>{false, false, false}), applying);

    // A real pass places them.
    stopEarly = false;
    window.RecalcLayout(true);
    EXPECT_EQ(Describe(KvRect(0, 0, 200, 20)), Describe(a.GetRect()));
    EXPECT_EQ(Describe(KvRect(0, 28, 200, 58)), Describe(b.GetRect()));
}

// The flag says whether the layout is for the client area alone or leaves a spacing around it.
// Each call also raises the window's fixed ideal width when it needs more than before.
TEST_F(LayoutWindowTest, FixedWidthLayoutBothWays)
{
    CLayoutHelper client = window.GetFixedWidthLayout(300, true);
    EXPECT_EQ(Describe(KvRect(0, 0, 300, 65536)), Describe(client.GetRemaining()));
    EXPECT_EQ(8, client.GetGap());
    EXPECT_EQ(300, window.GetFixedIdealWidth());
    EXPECT_EQ(KvSize(300, -1), window.GetIdealSize(nullptr));

    window.borders = KvRect(2, 20, 2, 2);
    CLayoutHelper outer = window.GetFixedWidthLayout(300, false);
    // Only the spacing of 8 shifts the rectangle. The borders are not part of it and show up in
    // the ideal width: 300 + (2 + 2) + (8 + 8) = 320.
    EXPECT_EQ(Describe(KvRect(8, 8, 308, 8 + 65536)), Describe(outer.GetRemaining()));
    EXPECT_EQ(8, outer.GetGap());
    EXPECT_EQ(300 + 4 + 16, window.GetFixedIdealWidth());  // borders and a spacing each side

    window.GetFixedWidthLayout(100, true);  // only ever raised
    EXPECT_EQ(320, window.GetFixedIdealWidth());
}

// The layout is 50 short: 150 used of 100. The answer adds the top and bottom borders, 150 + 5 + 1
// = 156, but the bottom moves only by the shortfall, from 110 to 160. At scale 1.5 both are
// scaled: the answer is 225 and the bottom moves by 75 to 185.
TEST_F(LayoutWindowTest, GrowToFitLowersTheBottomByTheDifference)
{
    struct Case
    {
        double scale;
        KvRect borders;
        int needed;       // the answer
        int newBottom;    // of the window rect; 110 when it did not move
    } cases[] = {
        {1.0, KvRect(), 150, 160},
        {1.0, KvRect(1, 5, 1, 1), 156, 160},
        {1.5, KvRect(), 225, 185},
    };
    for (const Case& c : cases)
    {
        native.scaleFactor = c.scale;
        window.borders = c.borders;
        for (bool grow : {false, true})
        {
            // Set again for each call, because a growing call changes it.
            window.rect = KvRect(10, 10, 210, 110);
            CLayoutHelper layout(0, 0, 200, 100);
            // The last flag allows overflow. Without it the height would be cut to the 100
            // available and there would be no shortfall to grow by.
            layout.PlaceTop(150, -1, 0, false, true, true);
            EXPECT_EQ(c.needed, window.GrowToFitLayout(&layout, grow)) << c.scale;
            EXPECT_EQ(grow ? c.newBottom : 110, window.rect.bottom) << c.scale << " grow " << grow;
            EXPECT_EQ(10, window.rect.top);
        }
    }
    // Enough room already: nothing moves.
    window.rect = KvRect(10, 10, 210, 110);
    CLayoutHelper small(0, 0, 200, 100);
    // Only 40 of 100 are used, and the window must not shrink to fit.
    small.PlaceTop(40, -1, 0, false, true, false);
    window.GrowToFitLayout(&small, true);
    EXPECT_EQ(110, window.rect.bottom);
}

// Each row calls one placing operation on a helper of 200 x 100 and checks both children and what
// is left. A child the operation does not use must keep its unplaced position.
TEST_F(LayoutWindowTest, PlacingChildren)
{
    struct Case
    {
        const char* what;
        // Only a varies; b keeps the 70 x 30 from SetUp. A height of 0 gives an empty rectangle
        // and uses no gap, while -1 means no preference and falls back to the default height of
        // 23.
        KvSize aIdeal;
        std::function<void(KvLayoutWnd&, CLayoutHelper*, const KvWndPtr&, const KvWndPtr&)> run;
        // In "row" the taller child sets the height of 30, so a is centred at (30 - 20) / 2 = 5,
        // and b starts after the width of 60 and a spacing of 8. In "heading and rule" the rule is
        // 2 high and centred on the heading's 20, from 9 to 11. The pairs keep 2 between the two
        // children and 8 beyond them.
        KvRect aRect, bRect, remaining;
    } cases[] = {
        {"fill", KvSize(50, 20), [](KvLayoutWnd& w, CLayoutHelper* h, const KvWndPtr& x, const KvWndPtr&) { w.LayoutFill(x, h); },
         KvRect(0, 0, 200, 100), Unplaced, KvRect(0, 0, 200, 100)},
        {"top", KvSize(50, 20), [](KvLayoutWnd& w, CLayoutHelper* h, const KvWndPtr& x, const KvWndPtr&) { w.LayoutTop(x, h); },
         KvRect(0, 0, 200, 20), Unplaced, KvRect(0, 28, 200, 100)},
        {"top left", KvSize(50, 20), [](KvLayoutWnd& w, CLayoutHelper* h, const KvWndPtr& x, const KvWndPtr&) { w.LayoutTopLeft(x, h); },
         KvRect(0, 0, 50, 20), Unplaced, KvRect(0, 28, 200, 100)},
        {"top centred", KvSize(50, 20), [](KvLayoutWnd& w, CLayoutHelper* h, const KvWndPtr& x, const KvWndPtr&) { w.LayoutTop(x, h, 0, 2); },
         KvRect(75, 0, 125, 20), Unplaced, KvRect(0, 20, 200, 100)},
        {"top with an ideal height of 0", KvSize(50, 0),
         [](KvLayoutWnd& w, CLayoutHelper* h, const KvWndPtr& x, const KvWndPtr&) { w.LayoutTop(x, h); }, KvRect(),
         Unplaced, KvRect(0, 0, 200, 100)},
        {"top without a preference gets the default height", KvSize(-1, -1),
         [](KvLayoutWnd& w, CLayoutHelper* h, const KvWndPtr& x, const KvWndPtr&) { w.LayoutTop(x, h, 0, 1); },
         KvRect(0, 0, 200, 23), Unplaced, KvRect(0, 23, 200, 100)},
        {"bottom", KvSize(50, 20), [](KvLayoutWnd& w, CLayoutHelper* h, const KvWndPtr& x, const KvWndPtr&) { w.LayoutBottom(x, h, 4); },
         KvRect(0, 80, 200, 100), Unplaced, KvRect(0, 0, 200, 76)},
        {"left", KvSize(50, 20), [](KvLayoutWnd& w, CLayoutHelper* h, const KvWndPtr& x, const KvWndPtr&) { w.LayoutLeft(x, h); },
         KvRect(0, 0, 50, 100), Unplaced, KvRect(58, 0, 200, 100)},
        {"left top", KvSize(50, 20), [](KvLayoutWnd& w, CLayoutHelper* h, const KvWndPtr& x, const KvWndPtr&) { w.LayoutLeftTop(x, h); },
         KvRect(0, 0, 50, 20), Unplaced, KvRect(58, 0, 200, 100)},
        {"left centred", KvSize(50, 20), [](KvLayoutWnd& w, CLayoutHelper* h, const KvWndPtr& x, const KvWndPtr&) { w.LayoutLeft(x, h, -1, 2); },
         KvRect(0, 40, 50, 60), Unplaced, KvRect(58, 0, 200, 100)},
        {"left wider than what remains", KvSize(500, 20),
         [](KvLayoutWnd& w, CLayoutHelper* h, const KvWndPtr& x, const KvWndPtr&) { w.LayoutLeft(x, h, 0); },
         KvRect(0, 0, 200, 100), Unplaced, KvRect(200, 0, 200, 100)},
        {"right", KvSize(50, 20), [](KvLayoutWnd& w, CLayoutHelper* h, const KvWndPtr& x, const KvWndPtr&) { w.LayoutRight(x, h, 2); },
         KvRect(150, 0, 200, 100), Unplaced, KvRect(0, 0, 148, 100)},
        {"right top", KvSize(50, 20), [](KvLayoutWnd& w, CLayoutHelper* h, const KvWndPtr& x, const KvWndPtr&) { w.LayoutRightTop(x, h); },
         KvRect(150, 0, 200, 20), Unplaced, KvRect(0, 0, 142, 100)},
        {"top right", KvSize(50, 20), [](KvLayoutWnd& w, CLayoutHelper* h, const KvWndPtr& x, const KvWndPtr&) { w.LayoutTopRight(x, h); },
         KvRect(150, 0, 200, 20), Unplaced, KvRect(0, 28, 200, 100)},
        {"top pair", KvSize(50, 20),
         [](KvLayoutWnd& w, CLayoutHelper* h, const KvWndPtr& x, const KvWndPtr& y) { w.LayoutTopPair(x, y, h); },
         KvRect(0, 0, 200, 20), KvRect(0, 22, 200, 52), KvRect(0, 60, 200, 100)},
        {"bottom pair: the second below", KvSize(50, 20),
         [](KvLayoutWnd& w, CLayoutHelper* h, const KvWndPtr& x, const KvWndPtr& y) { w.LayoutBottomPair(x, y, h); },
         KvRect(0, 48, 200, 68), KvRect(0, 70, 200, 100), KvRect(0, 0, 200, 40)},
        {"row", KvSize(50, 20),
         [](KvLayoutWnd& w, CLayoutHelper* h, const KvWndPtr& x, const KvWndPtr& y) { w.LayoutRow(x, y, h, -1, 60); },
         KvRect(0, 5, 60, 25), KvRect(68, 0, 200, 30), KvRect(0, 38, 200, 100)},
        {"heading and rule", KvSize(50, 20),
         [](KvLayoutWnd& w, CLayoutHelper* h, const KvWndPtr& x, const KvWndPtr& y) { w.LayoutHeading(x, y, h); },
         KvRect(0, 0, 50, 20), KvRect(58, 9, 200, 11), KvRect(0, 28, 200, 100)},
        // Without a skin only the top border is there: a line (0 high without
        // the image library) and 2.
        {"group box", KvSize(50, 20),
         [](KvLayoutWnd& w, CLayoutHelper* h, const KvWndPtr& x, const KvWndPtr&) { w.LayoutGroupbox(x, h); },
         KvRect(0, 0, 200, 100), Unplaced, KvRect(8, 10, 192, 92)},
    };
    for (const Case& c : cases)
    {
        a.ideal = c.aIdeal;
        // The controls are shared by all rows, so both go back first; otherwise a position from
        // the row before could pass for an untouched child.
        for (TestControl* t : {&a, &b})
            t->SetWindowPos(Unplaced.left, Unplaced.top, Unplaced.right, Unplaced.bottom, 0, nullptr);
        CLayoutHelper helper(0, 0, 200, 100);
        // This helper does not come from a pass, which would have handed it a gap of 8, so the gap
        // is set by hand.
        helper.SetGap(8);
        c.run(window, &helper, KvWndPtr(&a), KvWndPtr(&b));
        EXPECT_EQ(Describe(c.aRect), Describe(a.GetRect())) << c.what;
        EXPECT_EQ(Describe(c.bRect), Describe(b.GetRect())) << c.what;
        EXPECT_EQ(Describe(c.remaining), Describe(helper.GetRemaining())) << c.what;
    }

    // Skin borders of the group box come off as well.
    KvControlSkinHooks hooks;
    // The rectangle carries four border widths rather than a position: 2 left, 15 top, 3 right and
    // 4 bottom.
    hooks.getGroupboxBorders = [](KvRect* r) {
        *r = KvRect(2, 15, 3, 4);
        return true;
    };
    KvSetControlSkinHooks(hooks);
    // No gap is set here, yet a spacing of 8 comes off each side, so it comes from the window and
    // not from the helper: 2 + 8 = 10, 15 + 8 = 23, 200 - 3 - 8 = 189 and 100 - 4 - 8 = 88.
    CLayoutHelper helper(0, 0, 200, 100);
    window.LayoutGroupbox(KvWndPtr(&a), &helper);
    EXPECT_EQ(Describe(KvRect(10, 23, 189, 88)), Describe(helper.GetRemaining()));
    EXPECT_EQ(15 + 4 + 16, window.GetGroupboxExtraHeight());
    // The hooks are not tied to this window or test. Left in place, they would change the sizes in
    // later tests that expect no skin.
    KvSetControlSkinHooks(KvControlSkinHooks());
}

TEST_F(LayoutWindowTest, ChildrenThatAreGoneOrHidden)
{
    // Declared outside the block so that it outlives the control it points to; it does not keep
    // the control alive.
    KvWndPtr gone;
    {
        TestControl temporary;
        gone = &temporary;
    }
    EXPECT_EQ(23, window.GetChildIdealHeight(gone, 100));  // the default control height
    // For a width there is no default: -1 says that the child has no preference.
    EXPECT_EQ(-1, window.GetChildIdealWidth(gone));
    CLayoutHelper helper(0, 0, 200, 100);
    window.LayoutTop(gone, &helper);  // skipped, but its default height is given away
    EXPECT_EQ(23 + 8, helper.GetRemaining().top);

    // Placing shows a hidden child.
    a.Hide();
    window.SetChildRect(KvWndPtr(&a), 0, 0, 10, 10, true);
    EXPECT_TRUE(a.IsWindowVisible(false, false));
    EXPECT_EQ(Describe(KvRect(0, 0, 10, 10)), Describe(a.GetRect()));
}

// Scaling rounds halves away from zero, so at 1.5 the rectangle (1,2,3,-4) becomes (2,3,5,-6).
// Each value is scaled by itself.
TEST_F(LayoutWindowTest, SizesScaleThroughTheScaler)
{
    struct Case
    {
        double factor;
        int scale3, spacing1, spacing2;
        KvRect scaledRect;
        // Content and spacing are scaled but the borders are not: at 1.5 the width is 150 + (1 +
        // 3) + 2 * 12 = 178 and the height 75 + (2 + 4) + 2 * 12 = 105.
        KvSize windowSize;  // CalcWindowSize((100, 50), spacing, scaled) with borders (1, 2, 3, 4)
    } cases[] = {
        {1.0, 3, 8, 16, KvRect(1, 2, 3, -4), KvSize(100 + 4 + 16, 50 + 6 + 16)},
        {1.5, 5, 12, 24, KvRect(2, 3, 5, -6), KvSize(150 + 4 + 24, 75 + 6 + 24)},
    };
    window.borders = KvRect(1, 2, 3, 4);
    for (const Case& c : cases)
    {
        native.scaleFactor = c.factor;
        EXPECT_EQ(c.scale3, window.Scale(3)) << c.factor;  // 4.5 rounds away from zero
        EXPECT_EQ(c.spacing1, window.GetSpacing(1)) << c.factor;
        EXPECT_EQ(c.spacing2, window.GetSpacing(2)) << c.factor;
        EXPECT_EQ(Describe(c.scaledRect), Describe(window.ScaleRect(1, 2, 3, -4))) << c.factor;
        KvSize size(100, 50);
        EXPECT_EQ(c.windowSize, window.CalcWindowSize(&size, true, true)) << c.factor;
        // The size passed in is overwritten with the result, which is why each call gets a fresh
        // one.
        EXPECT_EQ(c.windowSize, size) << c.factor;
        KvSize unscaled(100, 50);
        // With both flags off only the borders are added, whatever the factor: 100 + 4 and 50 + 6.
        EXPECT_EQ(KvSize(104, 56), window.CalcWindowSize(&unscaled, false, false)) << c.factor;
    }
    // Without a scaler nothing changes.
    KvWndHooks none;
    // The fake side still has factor 1.5 from the last row, so the plain 8 and 3 below show that
    // it is no longer asked. The hooks come back when this object goes out of scope.
    KvScopedWndHooks unscaled(none);
    EXPECT_EQ(8, window.GetSpacing(1));
    EXPECT_EQ(3, window.Scale(3));
}

TEST_F(LayoutWindowTest, ControlSizesWithoutAndWithASkin)
{
    // No skin and no image library: the built-in minimum.
    EXPECT_EQ(23, window.GetDefaultControlHeight());
    EXPECT_EQ(75, window.GetDefaultControlWidth(L"OK"));
    EXPECT_EQ(18, window.GetSmallControlHeight());  // 18.4
    EXPECT_EQ(2 + 16, window.GetGroupboxExtraHeight());
    EXPECT_EQ(KvSize(0, 0), GetSkinnedControlSize(KvString(), false, L"Frame", L"Window"));
    // The gap counts only between items: 30 + 8 = 38 for three. One item has no gap, and none
    // gives 0 rather than -4.
    EXPECT_EQ(3 * 10 + 2 * 4, window.GetTotalSize(3, 10, 4));
    EXPECT_EQ(10, window.GetTotalSize(1, 10, 4));
    EXPECT_EQ(0, window.GetTotalSize(0, 10, 4));

    // A skin whose frame is larger than the minimum.
    static std::vector<std::wstring> asked;
    // The list is static, so that the lambda can reach it without a capture, and it would keep its
    // entries if the test ran again in the same process.
    asked.clear();
    KvControlSkinHooks hooks;
    hooks.getElementSize = [](const wchar_t* section, const wchar_t* element, KvSize* size) {
        asked.push_back(std::wstring(section) + L"/" + element);
        *size = KvSize(60, 30);
        return true;
    };
    KvSetControlSkinHooks(hooks);
    // The larger of the skin's size and the minimum wins, separately for each direction: height 30
    // beats 23, but width 60 loses to 75.
    EXPECT_EQ(30, window.GetDefaultControlHeight());
    EXPECT_EQ(75, window.GetDefaultControlWidth(KvString()));
    // The small height follows the default height at four fifths: 30 gives 24, as 23 gave 18.4.
    EXPECT_EQ(24, window.GetSmallControlHeight());
    EXPECT_EQ(KvSize(60, 30), GetSkinnedControlSize(KvString(), false, L"Frame", L"Window"));
    // The hook gets the section first and the element second, the reverse of the last two
    // arguments of GetSkinnedControlSize. The first entry comes from the default height query
    // above.
    EXPECT_EQ(L"Window/Frame", asked.front());
    KvSetControlSkinHooks(KvControlSkinHooks());
}

}  // namespace
