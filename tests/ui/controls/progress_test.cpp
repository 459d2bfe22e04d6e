// The progress bar: the filled part's width from the position's share of
// the range (rounded half away from zero, held to the bar when the position
// lies outside the range), the range's clamping of the position, which
// changes repaint, the two skin items painted where the rectangles say, and
// the maker.
#include "ControlsTestSupport.h"

#include "ui/controls/KvProgressCtrl.h"

using namespace ctltest;

namespace {

const uint32_t kMagenta = 0xFFFF00FF;

class ProgressTest : public DisplayControlsTest
{
protected:

    // A bar created in the host at the rectangle.
    KvProgressCtrl* Make(const KvRect& r)
    {
        auto* bar = new KvProgressCtrl();
        bar->Create(KvWndPtr(&host));
        host.AddControl(bar, true);
        bar->SetWindowPos(r.left, r.top, r.right, r.bottom, 0, nullptr);
        return bar;
    }
};

TEST_F(ProgressTest, TheFrontIsThePositionsShareOfTheWidth)
{
    const struct Case
    {
        const char* what;
        int minimum, maximum, position, width;
        int front;  // its width
    } cases[] = {
        {"half of 201 rounds up", 0, 100, 50, 201, 101},
        {"a third of 100", 0, 90, 30, 100, 33},
        {"at the minimum", 10, 20, 10, 100, 0},
        {"at the maximum", 10, 20, 20, 100, 100},
        {"an empty range fills nothing", 50, 50, 50, 100, 0},
        {"beyond the maximum the bar is full", 0, 100, 150, 100, 100},
        {"below the minimum it is empty", 0, 100, -5, 100, 0},
        {"a negative range", -200, -100, -150, 99, 50},
    };
    KvProgressCtrl bar;
    for (const Case& c : cases)
    {
        bar.SetRange(c.minimum, c.maximum);
        bar.SetPos(c.position);
        EXPECT_EQ(c.position, bar.GetPos()) << c.what << ": SetPos keeps what it is given";
        KvRect back, front;
        bar.GetBarRects(7, 3, 7 + c.width, 23, &back, &front);
        EXPECT_EQ(Describe(KvRect(7, 3, 7 + c.width, 23)), Describe(back)) << c.what;
        EXPECT_EQ(Describe(KvRect(7, 3, 7 + c.front, 23)), Describe(front)) << c.what;
    }
    bar.SetRange(0, 100);
    bar.SetPos(150);
    EXPECT_DOUBLE_EQ(1.5, bar.GetFraction()) << "the fraction itself is not held";
    bar.SetRange(5, 5);
    EXPECT_DOUBLE_EQ(0.0, bar.GetFraction());
}

TEST_F(ProgressTest, TheRangeHoldsThePositionAndAlwaysRepaints)
{
    const struct Case
    {
        int position, minimum, maximum, after;
    } cases[] = {
        {50, 10, 20, 20}, {5, 10, 20, 10}, {15, 10, 20, 15}, {50, 20, 10, 20}, {0, 20, 10, 20},
    };
    KvProgressCtrl* bar = Make(KvRect(10, 10, 210, 30));
    for (const Case& c : cases)
    {
        bar->SetRange(0, 100);
        bar->SetPos(c.position);
        host.invalidated.clear();
        bar->SetRange(c.minimum, c.maximum);
        EXPECT_EQ(c.after, bar->GetPos()) << c.position << " in " << c.minimum << " .. " << c.maximum;
        EXPECT_EQ(1u, host.invalidated.size());
    }
    // The same range again still repaints; the same position does not.
    host.invalidated.clear();
    bar->SetRange(20, 10);
    EXPECT_EQ(1u, host.invalidated.size());
    bar->SetPos(bar->GetPos());
    EXPECT_EQ(1u, host.invalidated.size());
    bar->SetPos(bar->GetPos() + 1);
    ASSERT_EQ(2u, host.invalidated.size());
    EXPECT_EQ(Describe(KvRect(10, 10, 210, 30)), Describe(host.invalidated.back())) << "the whole bar";
}

TEST_F(ProgressTest, TheBackAndTheFrontArePaintedWhereTheRectanglesSay)
{
    KvProgressCtrl* bar = Make(KvRect(10, 10, 211, 30));
    bar->SetRange(0, 100);
    bar->SetPos(50);
    std::unique_ptr<CGDIBuffer> shot = Paint();
    for (int y : {10, 20, 29})
    {
        EXPECT_EQ(DisplayPalette::progressFront, PixelAt(shot, 10, y));
        EXPECT_EQ(DisplayPalette::progressFront, PixelAt(shot, 110, y)) << "101 px filled";
        EXPECT_EQ(DisplayPalette::progressBack, PixelAt(shot, 111, y));
        EXPECT_EQ(DisplayPalette::progressBack, PixelAt(shot, 210, y));
    }
    EXPECT_EQ(kMagenta, PixelAt(shot, 211, 20));
    EXPECT_EQ(kMagenta, PixelAt(shot, 100, 30));

    // An empty range paints the back only.
    bar->SetRange(40, 40);
    shot = Paint();
    EXPECT_EQ(DisplayPalette::progressBack, PixelAt(shot, 10, 20));
    EXPECT_EQ(DisplayPalette::progressBack, PixelAt(shot, 110, 20));

    // Without the skin's items nothing at all is painted.
    ASSERT_TRUE(LoadTestSkin(SkinOptions()));
    shot = Paint();
    EXPECT_EQ(kMagenta, PixelAt(shot, 10, 20));
    EXPECT_EQ(kMagenta, PixelAt(shot, 150, 20));
}

TEST_F(ProgressTest, TheMakerSetsTheRangeThenThePosition)
{
    KvTypedWndPtr<KvProgressCtrl> bar = host.AddProgressCtrl(30, 0, 50);
    ASSERT_TRUE(bar.IsValid());
    EXPECT_TRUE(host.HasControl(bar));
    EXPECT_EQ(0, bar->GetMin());
    EXPECT_EQ(50, bar->GetMax());
    EXPECT_EQ(30, bar->GetPos());
    EXPECT_STREQ("KvControlWnd", bar->GetClassName());
    // The position is stored after the range, as it is given.
    KvTypedWndPtr<KvProgressCtrl> outside = host.AddProgressCtrl(80, 0, 50);
    EXPECT_EQ(80, outside->GetPos());
    const KvSize ideal = bar->GetIdealSize(nullptr);
    EXPECT_EQ(-1, ideal.cx);
    EXPECT_EQ(host.GetDefaultControlHeight(), ideal.cy);
    EXPECT_GT(ideal.cy, 0);
}

}  // namespace
