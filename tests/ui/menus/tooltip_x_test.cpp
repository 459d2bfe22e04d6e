// Tooltips as the user meets them: xdotool rests the pointer on a label, the
// stepped clock runs the delays, and the tooltip's X window is read back from
// the server (map state, geometry). Also the provider-driven window with its
// layout, placement, key changes and a fetch on the worker.
#include "TooltipTestSupport.h"

using namespace tooltiptest;

namespace {

class ControlTooltipTest : public TooltipXTest
{
protected:
    void SetUp() override
    {
        TooltipXTest::SetUp();
        if (Stopped() || IsSkipped())
            return;
        label->SetTooltipText(L"What the label means");
    }
};

TEST_F(ControlTooltipTest, RestingForTheDelayShowsAndAMovingPointerNever)
{
    MoveTo(OverLabel());
    ASSERT_TRUE(label->GetTooltip().IsOpen()) << "the first move opens the tooltip object";
    const Window tip = OnlyTooltip();
    ASSERT_NE(0u, tip) << "the X window exists from the first arrival";
    EXPECT_FALSE(IsMapped(tip));
    // Every move restarts the delay.
    for (int i = 1; i <= 4; ++i)
    {
        Advance(500);
        EXPECT_FALSE(IsMapped(tip)) << "move " << i;
        MoveTo(OverLabel().x + 3 * i, OverLabel().y);
    }
    Advance(749);
    EXPECT_FALSE(IsMapped(tip)) << "1 ms before the delay is over";
    Advance(1);
    ASSERT_TRUE(IsMapped(tip)) << "rested for 750 ms";
    KvTooltipWnd* w = ObjectOf(tip);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ("What the label means", kvtest::Narrow(w->GetFetchedText()));
    EXPECT_FALSE(w->AcceptsFocus());
    EXPECT_TRUE(w->IsKindOf("KvTooltipWnd") && w->IsKindOf("KvDrawWnd") && w->IsKindOf("KvSystemWnd"));
    EXPECT_STREQ("KvTooltipWnd", w->GetClassName());
    // Placed below the pointer's anchor (y + 20), moved up by the frame's
    // margin, where the server has it.
    const KvPoint rest(OverLabel().x + 12, OverLabel().y);
    EXPECT_EQ(Text(w->GetWindowRectComputed()), Text(ServerRect(tip)));
    EXPECT_EQ(rest.y + 20 - KV_IMAGE_FRAME_TOP, ServerRect(tip).top);
    EXPECT_EQ(Text(KvRect(rest.x - 60, rest.y - 60, rest.x + 60, rest.y + 60)), Text(w->GetTrackRect()));

    // Inside the 120-pixel square it stays; the first move out hides it.
    MoveTo(rest.x + 59, rest.y + 5);
    EXPECT_TRUE(IsMapped(tip));
    MoveTo(rest.x + 60, rest.y + 5);
    EXPECT_FALSE(IsMapped(tip)) << "the square's right edge lies outside";
    // Its X window goes one second after hiding.
    Advance(999);
    EXPECT_EQ(tip, OnlyTooltip());
    Advance(1);
    EXPECT_EQ(0u, OnlyTooltip()) << "destroyed 1 s after hiding";
    EXPECT_TRUE(label->GetTooltip().IsOpen()) << "the tooltip object stays while the pointer is on the label";
}

TEST_F(ControlTooltipTest, AnArrivalWithinTheSecondKeepsTheXWindow)
{
    MoveTo(OverLabel());
    Advance(750);
    const Window tip = OnlyTooltip();
    ASSERT_TRUE(IsMapped(tip));
    MoveTo(OverLabel().x + 70, OverLabel().y);
    ASSERT_FALSE(IsMapped(tip));
    Advance(600);
    MoveTo(OverLabel().x + 72, OverLabel().y);  // a new arrival: the delay runs again
    Advance(600);
    EXPECT_EQ(tip, OnlyTooltip()) << "1200 ms after hiding, kept by the arrival";
    EXPECT_FALSE(IsMapped(tip));
    Advance(150);
    EXPECT_TRUE(IsMapped(tip)) << "shown again in the same X window";
}

TEST_F(ControlTooltipTest, ItHidesAfterThirtySecondsOfRest)
{
    MoveTo(OverLabel());
    Advance(750);
    const Window tip = OnlyTooltip();
    ASSERT_TRUE(IsMapped(tip));
    for (int i = 0; i < 29; ++i)
        Advance(1000);
    Advance(999);
    EXPECT_TRUE(IsMapped(tip)) << "29.999 s";
    Advance(1);
    EXPECT_FALSE(IsMapped(tip)) << "30 s";
}

TEST_F(ControlTooltipTest, APressOrAKeyHidesIt)
{
    for (const char* what : {"click", "key"})
    {
        SCOPED_TRACE(what);
        MoveTo(OverLabel().x + (what[0] == 'k' ? 4 : 0), OverLabel().y);
        Advance(750);
        const Window tip = OnlyTooltip();
        ASSERT_TRUE(IsMapped(tip));
        if (what[0] == 'c')
            ASSERT_EQ(0, Xdotool({"click", "1"}));
        else
            ASSERT_EQ(0, Xdotool({"key", "shift"}));
        Advance(0);
        EXPECT_FALSE(IsMapped(tip));
        Advance(1000);
    }
}

TEST_F(ControlTooltipTest, LeavingTheControlClosesItAndANewTextShowsAtOnce)
{
    MoveTo(OverLabel());
    Advance(750);
    const Window tip = OnlyTooltip();
    ASSERT_TRUE(IsMapped(tip));
    KvTooltipWnd* w = ObjectOf(tip);
    ASSERT_NE(nullptr, w);
    // A new text while it shows: the shown content changes, no new delay.
    label->SetTooltipText(L"Another text");
    EXPECT_EQ("Another text", kvtest::Narrow(w->GetFetchedText()));
    EXPECT_TRUE(IsMapped(tip));
    // Leaving the label for the rest of the host: the control's leave poll
    // (every 50 ms) notices and closes it.
    MoveTo(HostRect().left + 250, HostRect().top + 200);
    Advance(50);
    EXPECT_FALSE(label->GetTooltip().IsOpen());
    EXPECT_EQ(0u, OnlyTooltip()) << "the tooltip object and its X window are gone";
    EXPECT_EQ("Another text", kvtest::Narrow(label->GetTooltipText())) << "the text stays";
}

TEST_F(ControlTooltipTest, APinnedTooltipPutsItsTextAtThePinPoint)
{
    label->SetTooltipPosition(300, 200);
    MoveTo(OverLabel());
    Advance(750);
    const Window tip = OnlyTooltip();
    ASSERT_TRUE(IsMapped(tip));
    // The corner lies 6 above and left of the pin, less the frame's margin,
    // so the text (6 inside the inner area) starts at the pin.
    const KvRect r = ServerRect(tip);
    EXPECT_EQ(300 - 6 - KV_IMAGE_FRAME_LEFT, r.left);
    EXPECT_EQ(200 - 6 - KV_IMAGE_FRAME_TOP, r.top);
}

class NoServicesTest : public TooltipXTest
{
protected:
    bool RegistersServices() const override { return false; }
};

TEST_F(NoServicesTest, WithoutTheMenuServicesTheTextIsKeptAndNoWindowOpens)
{
    KvSetTooltipWindowFactory(nullptr);
    label->SetTooltipText(L"Kept");
    MoveTo(OverLabel());
    Advance(800);
    EXPECT_FALSE(label->GetTooltip().IsOpen());
    EXPECT_TRUE(TooltipWindows().empty());
    EXPECT_EQ("Kept", kvtest::Narrow(label->GetTooltipText()));
    // Registered, the same label opens one.
    KvRegisterMenuServices();
    MoveTo(OverLabel().x + 1, OverLabel().y);
    Advance(750);
    EXPECT_TRUE(IsMapped(OnlyTooltip()));
}

// ---- the window with a provider of the test's ----

class ProvidedTooltipTest : public TooltipXTest
{
protected:
    void SetUp() override
    {
        TooltipXTest::SetUp();
        if (Stopped() || IsSkipped())
            return;
        tip.reset(new KvTooltipWnd());
        tip->SetOwner(KvWndPtr(label.Get()));
    }
    void TearDown() override
    {
        tip.reset();
        TooltipXTest::TearDown();
    }
    // The pointer to the point, the provider current, the delay over.
    void ShowAt(const KvPoint& p)
    {
        MoveTo(p);
        tip->SetInfoProvider(&provider);
        Advance(750);
    }

    TestProvider provider;
    std::unique_ptr<KvTooltipWnd> tip;
};

TEST_F(ProvidedTooltipTest, ContentFollowsTheTextLinesAndTheImage)
{
    const int line = LineHeight();
    struct Case
    {
        const char* what;
        const wchar_t* text;
        KvSize image;
        bool shown;
        int lines;
        KvSize drawn;     // the image's drawn size
        int textHeight;   // -1: not checked
    };
    const Case cases[] = {
        {"three lines", L"a\nb\nc", {}, true, 3, {}, 3 * line},
        {"one line", L"abc", {}, true, 1, {}, line},
        {"an empty text without image", L"", {}, false, 0, {}, -1},
        {"an image alone keeps its size", L"", {40, 20}, true, 0, {40, 20}, -1},
        {"a wide image beside text: aspect 2 at the text's height", L"x", {400, 100}, true, 1, {2 * line, line}, line},
        // 223 high at most (240 - 12 - the margins), 22 wide at aspect 0.1, and
        // the height again from the width.
        {"a tall image alone fits half the screen less the margins", L"", {100, 1000}, true, 0, {22, 220}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        provider.shown = c.text;
        provider.imageSize = c.image;
        tip->Reset();
        ShowAt(OverLabel());
        EXPECT_EQ(c.shown, tip->IsShown());
        if (!c.shown)
        {
            EXPECT_EQ(nullptr, tip->GetContent());
            continue;
        }
        EXPECT_EQ(c.lines, tip->GetLineCount());
        EXPECT_EQ(c.drawn.cx, tip->GetImageDrawnSize().cx);
        EXPECT_EQ(c.drawn.cy, tip->GetImageDrawnSize().cy);
        if (c.textHeight >= 0)
        {
            EXPECT_EQ(c.textHeight, tip->GetTextSize().cy);
        }
        // The window: content (text and image side by side, 6 around and
        // between) plus the frame's margins.
        const KvSize text = tip->GetTextSize();
        const KvSize drawn = tip->GetImageDrawnSize();
        const int gap = text.cx > 0 && drawn.cx > 0 ? 6 : 0;
        const KvRect r = tip->GetWindowRectComputed();
        EXPECT_EQ(drawn.cx + text.cx + 12 + gap + KV_IMAGE_FRAME_LEFT + KV_IMAGE_FRAME_RIGHT, r.Width());
        EXPECT_EQ(std::max(drawn.cy, text.cy) + 12 + KV_IMAGE_FRAME_TOP + KV_IMAGE_FRAME_BOTTOM, r.Height());
        EXPECT_EQ(Text(r), Text(ServerRect(OnlyTooltip())));
        if (drawn.cx > 0)
        {
            // The picture (red) fills its drawn rectangle at the left of the
            // inner area, 6 in, centred down.
            IKvImage* content = tip->GetContent();
            ASSERT_NE(nullptr, content);
            const int left = KV_IMAGE_FRAME_LEFT + 6;
            const int inner = r.Height() - KV_IMAGE_FRAME_TOP - KV_IMAGE_FRAME_BOTTOM - 12;
            const int top = KV_IMAGE_FRAME_TOP + 6 + (inner - drawn.cy) / 2;
            for (const KvPoint& p : {KvPoint(left + 1, top + 1), KvPoint(left + drawn.cx - 2, top + drawn.cy - 2)})
                EXPECT_EQ(0xFFFF0000u, content->GetPixel(p.x, p.y)) << p.x << ", " << p.y;
            EXPECT_NE(0xFFFF0000u, content->GetPixel(left + drawn.cx + 1, top + 1)) << "right of the picture";
        }
    }
}

TEST_F(ProvidedTooltipTest, TheShadedFrameIsAGradientWithABorderLaidAtOpacity180)
{
    // Skin colours 0x00BBGGRR: a grey background, a red border.
    tip->backColor = 0x808080;
    tip->borderColor = 0x0000FF;
    provider.shown = L"Shaded";
    ShowAt(OverLabel());
    ASSERT_TRUE(tip->IsShown());
    IKvImage* content = tip->GetContent();
    ASSERT_NE(nullptr, content);
    const KvRect inner(KV_IMAGE_FRAME_LEFT, KV_IMAGE_FRAME_TOP, content->GetWidth() - KV_IMAGE_FRAME_RIGHT,
                       content->GetHeight() - KV_IMAGE_FRAME_BOTTOM);
    // Each channel within 1 of the value (the stored pixels are premultiplied).
    const auto near = [](uint32_t pixel, uint32_t expected) {
        for (int shift : {0, 8, 16, 24})
        {
            const int a = int(pixel >> shift & 0xFF), b = int(expected >> shift & 0xFF);
            if (a - b > 1 || b - a > 1)
                return false;
        }
        return true;
    };
    // The gradient runs from 0x80 + 30 at the top-left to 0x80 - 30 at the
    // bottom-right, 0x80 at the two other corners; the border covers its
    // outer pixels.
    const auto grey = [&](int x, int y) {
        const double u = double(x) / (inner.Width() - 1), v = double(y) / (inner.Height() - 1);
        const long g = std::lround(158 * (1 - u) * (1 - v) + 128 * u * (1 - v) + 128 * (1 - u) * v + 98 * u * v);
        return 0xB4000000u | uint32_t(g) << 16 | uint32_t(g) << 8 | uint32_t(g);
    };
    const struct
    {
        const char* what;
        KvPoint at;
        uint32_t argb;
    } pixels[] = {
        {"the border", KvPoint(inner.left, inner.top), 0xB4FF0000u},
        {"the border, bottom right", KvPoint(inner.right - 1, inner.bottom - 1), 0xB4FF0000u},
        {"near the lightened corner", KvPoint(inner.left + 1, inner.top + 1), grey(1, 1)},
        {"near the darkened corner", KvPoint(inner.right - 2, inner.bottom - 2),
         grey(inner.Width() - 2, inner.Height() - 2)},
    };
    for (const auto& p : pixels)
        EXPECT_TRUE(near(content->GetPixel(p.at.x, p.at.y), p.argb))
            << p.what << ": " << std::hex << content->GetPixel(p.at.x, p.at.y);
    EXPECT_GT(content->GetPixel(inner.right + 1, inner.top + 5) >> 24, 0u) << "the shadow in the right margin";
    EXPECT_EQ(0u, content->GetPixel(0, inner.top + 5) >> 24) << "no shadow to the left";

    // Without the shaded frame: plain white.
    tip->Reset();
    tip->shadedFrame = false;
    ShowAt(OverLabel());
    ASSERT_TRUE(tip->IsShown());
    EXPECT_EQ(0xFFFFFFFFu, tip->GetContent()->GetPixel(inner.left + 1, inner.top + 1));
}

TEST_F(ProvidedTooltipTest, NearTheRightAndBottomEdgesItIsMovedOntoTheScreen)
{
    // A host in the bottom-right corner with the label under the pointer.
    popuptest::OwnerWnd corner;
    ASSERT_TRUE(MakeOwner(&corner, KvRect(440, 400, 640, 480)));
    KvTypedWndPtr<KvStatic> edge = corner.AddStatic(L"Edge");
    edge->SetWindowPos(0, 0, 200, 80, 0, nullptr);
    tip->SetOwner(KvWndPtr(edge.Get()));
    provider.shown = L"A tooltip text long enough to reach past the right edge of the screen";
    for (const KvPoint& p : {KvPoint(630, 410), KvPoint(450, 470), KvPoint(635, 475)})
    {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        tip->Reset();
        ShowAt(p);
        ASSERT_TRUE(tip->IsShown());
        const KvRect r = ServerRect(OnlyTooltip());
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, 640);
        EXPECT_LE(r.bottom, 480);
        EXPECT_EQ(Text(tip->GetWindowRectComputed()), Text(r));
    }
    tip->Reset();
    corner.DestroyWindow();
}

TEST_F(ProvidedTooltipTest, WithHideOnKeyChangeAnotherItemHidesAndWaitsItsOwnDelay)
{
    const KvPoint left = InLabel(40, 15), right = InLabel(80, 15);
    provider.splitX = InLabel(60, 0).x;
    struct Case
    {
        bool hideOnKeyChange;
        bool shownAfterMove;
    };
    for (const Case c : {Case{true, false}, Case{false, true}})
    {
        SCOPED_TRACE(c.hideOnKeyChange ? "hide on key change" : "refresh on key change");
        tip->Reset();
        tip->hideOnKeyChange = c.hideOnKeyChange;
        ShowAt(left);
        ASSERT_TRUE(tip->IsShown());
        EXPECT_EQ(1, tip->GetCurrentKey().item);
        MoveTo(right);
        tip->PointerMoved();
        EXPECT_EQ(c.shownAfterMove, tip->IsShown());
        if (c.shownAfterMove)
        {
            EXPECT_EQ(2, tip->GetCurrentKey().item) << "refreshed at once";
            continue;
        }
        Advance(749);
        EXPECT_FALSE(tip->IsShown());
        Advance(1);
        EXPECT_TRUE(tip->IsShown()) << "the new item's own delay";
        EXPECT_EQ(2, tip->GetCurrentKey().item);
    }
}

TEST_F(ProvidedTooltipTest, AFetchOnTheWorkerShowsWhenItsMessageArrivesOrIsDropped)
{
    provider.later = true;
    provider.fetchSleepMs = 200;
    ShowAt(OverLabel());
    EXPECT_TRUE(tip->IsFetching());
    EXPECT_FALSE(tip->IsShown()) << "nothing shows before the fetch is back";
    ASSERT_TRUE(PumpReal([&] { return !tip->IsFetching(); }));
    EXPECT_TRUE(tip->IsShown());
    EXPECT_EQ("Fetched", kvtest::Narrow(tip->GetFetchedText()));
    EXPECT_EQ(1, provider.fetches.load());
    EXPECT_FALSE(provider.fetchOnUIThread.load()) << "FetchInfo runs on the worker";

    // The pointer leaves while the worker fetches: the result is dropped.
    tip->Reset();
    provider.fetched = L"Too late";
    provider.fetchReturned = false;
    ShowAt(OverLabel());
    ASSERT_TRUE(tip->IsFetching());
    MoveTo(HostRect().left + 300, HostRect().top + 250);
    ASSERT_TRUE(PumpReal([&] { return !tip->IsFetching() && provider.fetchReturned.load(); }));
    EXPECT_FALSE(tip->IsShown());
    EXPECT_EQ(nullptr, tip->GetContent());
}

}  // namespace
