// Transparent popups on Xvfb: the stored rectangle, coalesced redraws, the
// fade out on a stepped clock with the focus going back to the parent, the
// focus kept when a popup opens, popups without a window, a hosted control,
// and the setting that picks the transparency mode. The fade value itself
// is checked without a display.
#include "DrawTestSupport.h"

#include "system/KvSystemInformation.h"
#include "ui/window/CTransparentPopupWnd.h"
#include "ui/window/KvFadeValue.h"
#include "ui/window/KvXProperties.h"

using namespace kvtest;

namespace {

typedef PaintWndT<CTransparentPopupWnd> Popup;
typedef PaintWndT<CTransparentWindowHostWnd> Host;
const uint32_t kVisible = KV_WS_CAPTION | KV_WS_VISIBLE;

class TransparentPopupTest : public DrawXTest
{
protected:
    // A shown parent window and a transparent popup under it.
    void MakePair()
    {
        parent.reset(Make<PaintWnd>(kVisible, KvRect(10, 10, 310, 260)));
        popup.reset(new Popup());
        ASSERT_TRUE(CTransparentPopupWnd::Create(popup.get(), KvWndPtr(parent.get()), false));
        // This must follow Create, which clears the flag. With the flag set, hiding becomes a fade
        // instead of happening at once.
        popup->SetTransparent(true);
    }
    // Pumps until the popup's fade has ended.
    bool FadeEnds() { return PumpUntil([&] { return !popup->GetFade().IsRunning(); }); }

    std::unique_ptr<PaintWnd> parent;
    // Declared after parent, so the popup is destroyed first, while its parent window object still
    // exists.
    std::unique_ptr<Popup> popup;
};

TEST(FadeValueTest, MovesAtRateTimesStepPerMillisecondAndStopsAtTheTarget)
{
    KvFadeValue fade;
    EXPECT_FALSE(fade.IsRunning());
    // The arguments are target, rate and step: 10 x 0.1 is 1 per millisecond, so 100 ms give 100.
    // The 500 ms further down would reach 600 but stop at 255.
    fade.SetTarget(255, 10, 0.1f);
    EXPECT_TRUE(fade.IsRunning());
    fade.Advance(100);
    EXPECT_FLOAT_EQ(100.0f, fade.GetValue());
    fade.Advance(-50);  // time never runs backwards
    EXPECT_FLOAT_EQ(100.0f, fade.GetValue());
    fade.Advance(500);
    EXPECT_FLOAT_EQ(255.0f, fade.GetValue());
    EXPECT_FALSE(fade.IsRunning());

    // A new target during a fade starts from the current value.
    fade.SetTarget(0, 4, 0.1f);
    // 4 x 0.1 x 100 ms takes 40 off 255. The next target, 235, lies above that 215, so the fade
    // turns round and 10 ms bring it to 225.
    fade.Advance(100);
    EXPECT_FLOAT_EQ(215.0f, fade.GetValue());
    fade.SetTarget(235, 10, 0.1f);
    fade.Advance(10);
    EXPECT_FLOAT_EQ(225.0f, fade.GetValue());
    fade.SetTarget(900, 0, 0.1f);  // held to 255; no rate: at once
    EXPECT_FLOAT_EQ(255.0f, fade.GetValue());
    EXPECT_FALSE(fade.IsRunning());
    fade.SetValue(0.5f);
    EXPECT_EQ(1, fade.GetRounded());  // half away from zero
    fade.SetValue(0.49f);
    EXPECT_EQ(0, fade.GetRounded());
}

TEST(PopupTransparencySettingTest, DefaultFollowsThePlatformVersion)
{
    const struct
    {
        int version;
        // The values sit on both sides of each boundary: mode 0 holds from 1008 to 1999, and mode
        // 1 below and above, including version 0.
        int mode;
    } cases[] = {{0, 1}, {1007, 1}, {1008, 0}, {1500, 0}, {1999, 0}, {2000, 1}, {6001, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.mode, GetDefaultPopupTransparencyMode(c.version)) << c.version;
}

TEST_F(TransparentPopupTest, TheSettingReadsTheRecordUnlessAValueIsStored)
{
    if (Stopped())
        return;
    // This loop must run before a mode is stored, because a stored value takes precedence over the
    // record's version.
    for (int version : {1007, 1008, 1999, 2000})
    {
        SystemInformationRecord record;
        record.platformVersion = version;
        SetSystemInformationRecordForTesting(&record);
        EXPECT_EQ(GetDefaultPopupTransparencyMode(version), GetPopupTransparencyMode()) << version;
    }
    EXPECT_TRUE(SetPopupTransparencyMode(1));
    EXPECT_EQ(1, GetPopupTransparencyMode());  // stored: the record no longer matters
    SetSystemInformationRecordForTesting(nullptr);
}

TEST_F(TransparentPopupTest, TheStoredRectangleReadsBackWhileHiddenAndGoesAtTerminate)
{
    if (Stopped())
        return;
    MakePair();
    EXPECT_EQ(KvRect(), popup->GetWindowRect());
    // Opacity 0 on a popup that was never shown succeeds and still stores the rectangle, without
    // showing the window.
    EXPECT_TRUE(CTransparentPopupWnd::ShowOrMove(popup.get(), 50, 60, 250, 160, 0));
    EXPECT_FALSE(popup->IsWindowVisible(false, false));
    EXPECT_EQ(KvRect(50, 60, 250, 160), popup->GetWindowRect());
    // The client rectangle has the same size moved to the origin: 250 - 50 = 200 and 160 - 60 =
    // 100.
    EXPECT_EQ(KvRect(0, 0, 200, 100), popup->GetClientRect());
    EXPECT_TRUE(popup->DestroyWindow());
    EXPECT_EQ(KvRect(), popup->GetWindowRect());
}

TEST_F(TransparentPopupTest, ItFadesInAndManyInvalidationsGiveOneRedraw)
{
    if (Stopped())
        return;
    MakePair();
    ASSERT_TRUE(CTransparentPopupWnd::ShowOrMove(popup.get(), 40, 40, 140, 90, 255));
    ASSERT_TRUE(FadeEnds());
    EXPECT_EQ(255, popup->GetLastOpacity());
    // The end of the fade does not imply that the window has drawn yet, so drawing is awaited
    // separately.
    ASSERT_TRUE(PumpUntil([&] { return popup->IsWindowVisible(false, false) && popup->draws > 0; }));
    // Opaque in the end: no opacity property left on the X window.
    EXPECT_TRUE(KvGetCardinals(m_display, popup->GetHandle(), "_NET_WM_WINDOW_OPACITY", "CARDINAL").empty());

    const int before = popup->GetRedrawCount();
    for (int i = 0; i < 5; ++i)
        popup->InvalidateRect(false, nullptr, 0);
    EXPECT_EQ(before, popup->GetRedrawCount());  // nothing yet: timer 2 comes
    ASSERT_TRUE(PumpUntil([&] { return popup->GetRedrawCount() > before; }));
    // The condition is never true, so this pumps for the full 60 ms and gives a wrongly queued
    // second redraw time to show up.
    KvPumpUntil([] { return false; }, 60);
    EXPECT_EQ(before + 1, popup->GetRedrawCount());
    popup->InvalidateRect(true, nullptr, 0);  // at once
    // Nothing is pumped between the call and this check, so the redraw must happen inside
    // InvalidateRect itself.
    EXPECT_EQ(before + 2, popup->GetRedrawCount());
}

TEST_F(TransparentPopupTest, AFadeOutHidesOnlyAtRoundedZeroAndGivesTheFocusBack)
{
    if (Stopped())
        return;
    MakePair();
    ASSERT_TRUE(CTransparentPopupWnd::ShowOrMove(popup.get(), 40, 40, 140, 90, 255));
    ASSERT_TRUE(FadeEnds());
    ASSERT_TRUE(PumpUntil([&] { return popup->IsWindowVisible(false, false); }));
    popup->SetFocus();
    ASSERT_TRUE(popup->HasFocus(false, false));

    // The fade in has to be over before the stepped clock takes over; from here the test decides
    // how much time each timer pass sees.
    SteppedClock clock;
    ASSERT_TRUE(CTransparentPopupWnd::ShowOrMove(popup.get(), 40, 40, 140, 90, 0));
    // 255 down at 4 x 0.1 per millisecond.
    clock.Advance(300);
    clock.RunTimers();
    // 255 - 300 x 0.4 = 135.
    EXPECT_EQ(135, popup->GetLastOpacity());
    std::vector<long> opacity = KvGetCardinals(m_display, popup->GetHandle(), "_NET_WM_WINDOW_OPACITY", "CARDINAL");
    ASSERT_EQ(1u, opacity.size());
    // The property is a 32-bit fraction with 0xFFFFFFFF for opaque. It arrives in a long, so the
    // mask removes a possible sign extension before the division.
    EXPECT_NEAR(135.0 / 255.0, double((unsigned long)opacity[0] & 0xFFFFFFFFul) / 4294967295.0, 1e-6);
    // 135 - 336 x 0.4 = 0.6. The value is below 1 but rounds up to it, so the popup must still be
    // visible and keep the focus.
    clock.Advance(336);  // 0.6 left: rounds to 1
    clock.RunTimers();
    EXPECT_EQ(1, popup->GetLastOpacity());
    EXPECT_TRUE(popup->IsWindowVisible(false, false));
    EXPECT_TRUE(popup->HasFocus(false, false));
    // 30 ms would take off 12, far more than the 0.6 left, so the fade stops at 0. Hiding and
    // handing the focus to the parent belong to this same step.
    clock.Advance(30);
    clock.RunTimers();
    EXPECT_EQ(0, popup->GetLastOpacity());
    EXPECT_FALSE(popup->IsWindowVisible(false, false));
    EXPECT_FALSE(popup->GetFade().IsRunning());
    EXPECT_TRUE(parent->HasFocus(false, false));
}

TEST_F(TransparentPopupTest, OpeningAPopupKeepsTheFocusWhereItWas)
{
    if (Stopped())
        return;
    parent.reset(Make<PaintWnd>(kVisible, KvRect(10, 10, 310, 260)));
    parent->SetFocus();
    ASSERT_TRUE(parent->HasFocus(false, false));
    // MakePair is not used here because it sets the transparent flag, and this test needs a popup
    // as creation leaves it.
    Popup other;
    ASSERT_TRUE(CTransparentPopupWnd::Create(&other, KvWndPtr(parent.get()), false));
    EXPECT_FALSE(other.IsTransparent());  // creation clears the flag
    EXPECT_EQ(uint32_t(CTransparentPopupWnd::BackgroundColour), other.GetBackground().GetColor());
    EXPECT_TRUE(CTransparentPopupWnd::ShowOrMove(&other, 20, 20, 80, 60, 255));
    // Showing a window can bring focus events later, so the queue is pumped for 60 ms before the
    // focus is checked.
    KvPumpUntil([] { return false; }, 60);
    EXPECT_TRUE(other.IsWindowVisible(false, false));
    EXPECT_TRUE(parent->HasFocus(false, false));
    EXPECT_EQ(parent.get(), GetFocusWindow(false).Get());
    // Without the flag a popup hides at once.
    EXPECT_TRUE(CTransparentPopupWnd::ShowOrMove(&other, 20, 20, 80, 60, 0));
    EXPECT_FALSE(other.IsWindowVisible(false, false));
}

TEST_F(TransparentPopupTest, APopupWithoutAWindowHidesButDoesNotShow)
{
    if (Stopped())
        return;
    Popup never;
    // Hiding what has no window counts as done, even for a null popup, while any opacity above 0
    // fails, since ShowOrMove does not create a window.
    EXPECT_TRUE(CTransparentPopupWnd::ShowOrMove(&never, 0, 0, 10, 10, 0));
    EXPECT_FALSE(CTransparentPopupWnd::ShowOrMove(&never, 0, 0, 10, 10, 1));
    EXPECT_FALSE(CTransparentPopupWnd::ShowOrMove(&never, 0, 0, 10, 10, 255));
    EXPECT_TRUE(CTransparentPopupWnd::ShowOrMove(nullptr, 0, 0, 10, 10, 0));
    MakePair();
    ASSERT_TRUE(popup->DestroyWindow());
    // A destroyed popup behaves like one never created, although the object itself lives on.
    EXPECT_TRUE(CTransparentPopupWnd::ShowOrMove(popup.get(), 0, 0, 10, 10, 0));
    EXPECT_FALSE(CTransparentPopupWnd::ShowOrMove(popup.get(), 0, 0, 10, 10, 200));
}

TEST_F(TransparentPopupTest, AHostBorrowsAControlAndGivesItBack)
{
    if (Stopped())
        return;
    parent.reset(Make<PaintWnd>(kVisible, KvRect(10, 10, 310, 260)));
    TestControl* control = (new TestControl("hosted"))->In(parent.get(), KvRect(5, 5, 50, 30), true);
    Host host;
    // An empty control handle is refused, and so is giving back when nothing is hosted. Neither
    // refusal spoils the host for the real call below.
    EXPECT_FALSE(CTransparentWindowHostWnd::HostControl(&host, KvWndPtr(), parent.get()));
    EXPECT_FALSE(CTransparentWindowHostWnd::GiveControlBack(&host, parent.get()));
    ASSERT_TRUE(CTransparentWindowHostWnd::HostControl(&host, KvWndPtr(control), parent.get()));
    // The host was never created by the test: HostControl makes its window as well as moving the
    // control into it.
    EXPECT_TRUE(host.IsWindow());
    EXPECT_EQ(&host, control->GetParent().Get());
    EXPECT_EQ(control, host.GetHostedControl().Get());
    // The host lays the control over its whole area.
    host.SetTransparent(true);
    ASSERT_TRUE(CTransparentPopupWnd::ShowOrMove(&host, 30, 40, 150, 90, 255));
    // The control's rectangle is relative to the host: 150 - 30 = 120 wide and 90 - 40 = 50 high,
    // replacing the one it had in the parent.
    EXPECT_EQ(KvRect(0, 0, 120, 50), control->GetRect());

    ASSERT_TRUE(CTransparentWindowHostWnd::GiveControlBack(&host, parent.get()));
    EXPECT_EQ(parent.get(), control->GetParent().Get());
    // Giving back also destroys the host's window, so the second call finds nothing to return and
    // is refused.
    EXPECT_FALSE(host.IsWindow());
    EXPECT_FALSE(CTransparentWindowHostWnd::GiveControlBack(&host, parent.get()));
}

}  // namespace
