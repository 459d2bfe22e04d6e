// Sizes a native window sees on Xvfb: under a system scale of 2 creation,
// GetClientRect, size reports and pointer points are all in toolkit units
// (X pixels times the scale); sizes and positions beyond X's 16 bits are
// clamped instead of wrapped.
#include "UITestSupport.h"

namespace {

using kvtest::LogWnd;
using kvtest::Owned;

class UnitsTest : public kvtest::UIXTest
{
protected:
    void TearDown() override
    {
        if (m_ui)
            m_ui->GetScaler(true)->SetSystemScale(1.0);
        UIXTest::TearDown();
    }

    XWindowAttributes XGeometry(LogWnd* w)
    {
        XWindowAttributes a = {};
        XSync(m_display, False);
        XGetWindowAttributes(m_display, w->GetHandle(), &a);
        return a;
    }
};

TEST_F(UnitsTest, EverySizeAWindowSeesIsInToolkitUnitsUnderScaleTwo)
{
    if (Stopped())
        return;
    ASSERT_TRUE(m_ui->GetScaler(true)->SetSystemScale(2.0));
    Owned<LogWnd> w(MakeShownWindow(KvRect(20, 40, 420, 240)));
    XWindowAttributes a = XGeometry(w.get());
    EXPECT_EQ(200, a.width);
    EXPECT_EQ(100, a.height);
    EXPECT_EQ(KvRect(0, 0, 400, 200), w->GetClientRect());

    // Another client resizes it: the report and the client rect agree.
    Display* other = Connect();
    w->log->clear();
    XResizeWindow(other, w->GetHandle(), 150, 60);
    XSync(other, False);
    ASSERT_TRUE(Sentinel(w.get()));
    EXPECT_TRUE(w->Has("size 300x120")) << w->Joined();
    EXPECT_EQ(KvRect(0, 0, 300, 120), w->GetClientRect());

    // And SetWindowPos in toolkit units.
    w->log->clear();
    ASSERT_TRUE(w->SetWindowPos(0, 0, 500, 300, KV_SWP_NOMOVE | KV_SWP_NOZORDER | KV_SWP_NOACTIVATE, nullptr));
    ASSERT_TRUE(Sentinel(w.get()));
    a = XGeometry(w.get());
    EXPECT_EQ(250, a.width);
    EXPECT_EQ(150, a.height);
    EXPECT_TRUE(w->Has("size 500x300")) << w->Joined();

    // Pointer points too.
    if (HaveXdotool())
    {
        w->log->clear();
        ASSERT_EQ(0, Xdotool({"mousemove", "--window", Hex(w->GetHandle()), "10", "20"}));
        ASSERT_TRUE(Sentinel(w.get()));
        EXPECT_TRUE(w->Has("move 20,40")) << w->Joined();
    }
}

TEST_F(UnitsTest, SizesBeyondXAreClampedNotWrapped)
{
    if (Stopped())
        return;
    // Unmapped, so that the server needs no memory for its pixels.
    Owned<LogWnd> w(MakeWindow(0, KV_WS_CAPTION, KvRect(0, 0, 70000, 65536 + 100)));
    XWindowAttributes a = XGeometry(w.get());
    EXPECT_EQ(65535, a.width);
    EXPECT_EQ(65535, a.height);

    ASSERT_TRUE(w->SetWindowPos(40000, -40000, 40000 + 100, -40000 + 80000, KV_SWP_NOZORDER | KV_SWP_NOACTIVATE,
                                nullptr));
    a = XGeometry(w.get());
    EXPECT_EQ(32767, a.x);
    EXPECT_EQ(-32768, a.y);
    EXPECT_EQ(100, a.width);
    EXPECT_EQ(65535, a.height);

    // Scale 2 halves first: 100000 toolkit units are 50000 X pixels.
    ASSERT_TRUE(m_ui->GetScaler(true)->SetSystemScale(2.0));
    ASSERT_TRUE(w->SetWindowPos(0, 0, 100000, 200000, KV_SWP_NOZORDER | KV_SWP_NOACTIVATE, nullptr));
    a = XGeometry(w.get());
    EXPECT_EQ(50000, a.width);
    EXPECT_EQ(65535, a.height);
}

}  // namespace
