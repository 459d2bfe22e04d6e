// Middle-button auto-scroll: the speed rules as a table, mode 0, and on
// Xvfb the popup at the click point that scrolls its owner on the timer
// and deletes itself after the click that ends it (pointer moves and
// clicks through xdotool).
#include "UITestSupport.h"

#include "ui/window/CMiddleScrollHelper.h"
#include "ui/window/KvWndTrace.h"

using namespace kvtest;

namespace {

struct Scrolls : IMiddleScrollOwner
{
    void OnMiddleScroll(int dx, int dy) override { steps.push_back(KvPoint(dx, dy)); }
    std::vector<KvPoint> steps;
};

std::vector<std::wstring> g_traces;

TEST(MiddleScrollSpeedTest, DeadZoneDivisorAndDirections)
{
    struct Case
    {
        const char* what;
        int mode, dx, dy, divisor;
        int x, y;
        bool moved;
    };
    const Case cases[] = {
        {"16 px: dead zone", 1, 0, 16, 20, 0, 0, false},
        {"17 px, divisor 20: one step", 1, 0, 17, 20, 0, 1, false},
        {"upwards", 1, 0, -17, 20, 0, -1, false},
        {"45 px: two steps", 1, 3, 45, 20, 0, 2, false},
        {"sideways 40 px: moved, no scroll", 1, 40, 0, 20, 0, 0, true},
        {"sideways 16 px: not moved", 1, -16, 0, 20, 0, 0, false},
        {"horizontal", 2, -60, 5, 20, -3, 0, false},
        {"horizontal, off across", 2, 10, -17, 20, 0, 0, true},
        {"both axes", 3, 17, -80, 20, 1, -4, false},
        {"both, only x outside", 3, 50, 3, 20, 2, 0, false},
        {"both, inside", 3, 16, -16, 20, 0, 0, false},
        {"none", 0, 99, 99, 20, 0, 0, false},
        {"divisor 0 counts as 1", 1, 0, 30, 0, 0, 30, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const KvMiddleScrollSpeed s = CMiddleScrollHelper::ComputeSpeed(c.mode, c.dx, c.dy, c.divisor);
        EXPECT_EQ(c.x, s.x);
        EXPECT_EQ(c.y, s.y);
        EXPECT_EQ(c.moved, s.moved);
    }
}

class MiddleScrollTest : public UIXTest
{
protected:
    void SetUp() override
    {
        UIXTest::SetUp();
        g_traces.clear();
        m_previous = KvSetWndTraceSink([](const wchar_t* line) { g_traces.push_back(line); });
    }
    void TearDown() override
    {
        KvSetWndTraceSink(m_previous);
        UIXTest::TearDown();
    }
    void MovePointer(int x, int y)
    {
        ASSERT_EQ(0, Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)}));
    }
    // The X geometry of a window: root position and size.
    KvRect XGeometry(unsigned long id)
    {
        XWindowAttributes a;
        if (!XGetWindowAttributes(m_display, id, &a))
            return KvRect();
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(m_display, id, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
        return KvRect(x, y, x + a.width, y + a.height);
    }

    KvWndTraceSink m_previous = nullptr;
};

TEST_F(MiddleScrollTest, ModeZeroOpensNoWindow)
{
    if (Stopped())
        return;
    Owned<LogWnd> w(MakeShownWindow());
    Scrolls owner;
    EXPECT_EQ(nullptr, CMiddleScrollHelper::Begin(&owner, KvWndPtr(w.get()), KvPoint(60, 60), 20, 10, 0));
    EXPECT_EQ(nullptr, CMiddleScrollHelper::GetActive());
    ASSERT_FALSE(g_traces.empty());
    EXPECT_EQ(L"CMiddleScrollHelper::CMiddleScrollHelper - No scrolling allowed or needed\n", g_traces.back());
}

TEST_F(MiddleScrollTest, ThePopupOpensAtTheClickScrollsOnTheTimerAndGoesAfterTheEndingClick)
{
    if (Stopped())
        return;
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    Owned<LogWnd> w(MakeShownWindow(KvRect(20, 20, 320, 270)));
    MovePointer(150, 150);
    Scrolls owner;
    CMiddleScrollHelper* helper =
        CMiddleScrollHelper::Begin(&owner, KvWndPtr(w.get()), KvPoint(150, 150), 20, 10, CMiddleScrollHelper::ModeBoth);
    ASSERT_NE(nullptr, helper);
    EXPECT_EQ(helper, CMiddleScrollHelper::GetActive());
    const unsigned long popup = helper->GetHandle();
    XSync(m_display, False);
    EXPECT_EQ(KvRect(133, 133, 169, 169), XGeometry(popup));
    EXPECT_EQ(0, helper->GetSpeedX());
    EXPECT_EQ(0, helper->GetSpeedY());

    // At the start point nothing scrolls.
    KvPumpUntil([] { return false; }, 80);
    EXPECT_TRUE(owner.steps.empty());

    // 30 px down (outside the small window: the grab brings the move): one step per tick.
    MovePointer(150, 180);
    ASSERT_TRUE(PumpUntil([&] { return owner.steps.size() >= 3; }));
    EXPECT_EQ(KvPoint(0, 1), owner.steps.back());
    MovePointer(210, 90);  // 60 right, 60 up: three steps each way
    ASSERT_TRUE(PumpUntil([&] { return owner.steps.back() == KvPoint(3, -3); }));

    ASSERT_EQ(0, Xdotool({"click", "1"}));
    ASSERT_TRUE(PumpUntil([] { return CMiddleScrollHelper::GetActive() == nullptr; }));
    XSync(m_display, False);
    const size_t steps = owner.steps.size();
    KvPumpUntil([] { return false; }, 60);
    EXPECT_EQ(steps, owner.steps.size());
    // The X window went with it, and the pointer is free again.
    EXPECT_EQ(KvRect(), XGeometry(popup));
    EXPECT_EQ(GrabSuccess, XGrabPointer(m_display, DefaultRootWindow(m_display), False, ButtonPressMask,
                                        GrabModeAsync, GrabModeAsync, None, None, CurrentTime));
    XUngrabPointer(m_display, CurrentTime);
}

TEST_F(MiddleScrollTest, AClickWithoutMovingLeavesItOnAndASidewaysDragEndsAtTheRelease)
{
    if (Stopped())
        return;
    Owned<LogWnd> w(MakeShownWindow(KvRect(20, 20, 320, 270)));
    // The first speeds come from where the pointer is: at the start point.
    XWarpPointer(m_display, None, DefaultRootWindow(m_display), 0, 0, 0, 0, 150, 150);
    XSync(m_display, False);
    Scrolls owner;
    CMiddleScrollHelper* helper = CMiddleScrollHelper::Begin(&owner, KvWndPtr(w.get()), KvPoint(150, 150), 20, 10,
                                                             CMiddleScrollHelper::ModeVertical);
    ASSERT_NE(nullptr, helper);
    // A release before any move: still scrolling.
    KvPoint here(18, 18);
    helper->OnLButtonUp(&here);
    ASSERT_EQ(helper, CMiddleScrollHelper::GetActive());
    // 40 px sideways in mode 1: moved, but no scroll.
    KvPoint side(18 + 40, 18);
    helper->OnMouseMove(&side);
    EXPECT_TRUE(helper->HasMoved());
    EXPECT_EQ(0, helper->GetSpeedY());
    KvPumpUntil([] { return false; }, 60);
    EXPECT_TRUE(owner.steps.empty());
    helper->OnRButtonUp(&side);
    EXPECT_EQ(nullptr, CMiddleScrollHelper::GetActive());
}

}  // namespace
