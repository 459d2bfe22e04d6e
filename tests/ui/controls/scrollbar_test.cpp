// The scroll bar inside a scrolling owner, headless: scroll records and
// their normalisation, the position's limits and notification 90, the
// thumb's length and place, wheel and arrow steps, track paging toward the
// pointer with its repeat, arrow repeat, thumb drags with and without Shift,
// a disabled owner, the need test, focus around a click, a handler that
// deletes the owner, and the enlarge-on-hover thickness.
#include "ControlsTestSupport.h"

#include "ui/controls/KvControlScrollbars.h"

#include <functional>
#include <map>

using namespace ctltest;

namespace {

// A scrolling owner: lays its bars out over its whole area (gap 0) and logs
// the positions notification 90 reports, as "v 10" or "h 3".
class ScrollView : public KvControlWnd
{
public:
    explicit ScrollView(IKvSkinning* skin) : bars(skin) {}

    void Update(int verticalExtent, int verticalPosition, int verticalPage, int lineSize, bool pageStep,
                int verticalMode = KvScrollbar::ModeAutomatic, int horizontalMode = KvScrollbar::ModeNever,
                int horizontalExtent = 0, int horizontalPage = 0)
    {
        const bool first = !bars.IsCreated();
        // As scrolling controls do: the layout places the bars, then the
        // records decide which are shown.
        for (int pass = 0; pass < 2; ++pass)
        {
            bars.Update(this, horizontalMode, horizontalExtent, 0, horizontalPage, 1, verticalMode, verticalExtent,
                        verticalPosition, verticalPage, lineSize, pageStep);
            if (pass == 0)
                RecalcLayout(true);
        }
        if (first)
        {
            Listen(bars.GetVertical(), "v");
            Listen(bars.GetHorizontal(), "h");
        }
    }
    // The control timers the bars ask for, as this view runs them.
    void SetControlTimer(KvControlWnd* control, unsigned id, unsigned milliseconds) override
    {
        timers[id] = milliseconds;
        KvControlWnd::SetControlTimer(control, id, milliseconds);
    }
    bool KillControlTimer(KvControlWnd* control, unsigned id) override
    {
        timers.erase(id);
        return KvControlWnd::KillControlTimer(control, id);
    }
    std::map<unsigned, unsigned> timers;  // the bars' timer ids and intervals
    void OnLayout(CLayoutHelper* layout) override
    {
        KvControlWnd::OnLayout(layout);
        ++layouts;
        bars.Layout(layout, 0);
    }

    KvControlScrollbars bars;
    std::vector<std::string> log;
    std::function<void()> onNotify;  // runs inside the handler (may delete this view)
    int layouts = 0;

private:
    void Listen(KvScrollbar* bar, const std::string& name)
    {
        KvCallbackHandlers handlers;
        handlers.withParams = [this, bar, name](KvCallbackParams* params) {
            log.push_back(name + " " + std::to_string(params->value));
            EXPECT_EQ(params->value, bar->GetPos()) << "the position is stored before the notification";
            EXPECT_FALSE(params->flag);
            // A copy: the handler may delete this view, and the function
            // held in it with it.
            if (std::function<void()> notify = onNotify)
                notify();
        };
        bar->AddNotificationCallback(this, KvScrollbar::NotifyPositionChanged, handlers);
    }
};

// The view at (10, 20) of the host, 200 x 100: with the horizontal bar in
// mode 3 the vertical bar is (184, 0, 200, 100) of the view, 100 pixels long
// and 16 thick, at (194, 20) of the host and the screen.
class ScrollbarTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        if (HasFatalFailure())
            return;
        view = new ScrollView(UseSkin() ? &skin : nullptr);
        view->Create(KvWndPtr(&host));
        host.AddControl(view, true);
        view->SetWindowPos(10, 20, 210, 120, KV_SWP_SHOWWINDOW, nullptr);
    }
    virtual bool UseSkin() const { return false; }

    KvScrollbar* V() const { return view->bars.GetVertical(); }
    KvScrollbar* H() const { return view->bars.GetHorizontal(); }

    // Paints the bar into a buffer of its size (the thumb rectangle is
    // stored by painting); the buffer stays for reading pixels.
    void Paint(KvScrollbar* bar, KvPoint pointer = KvPoint(-1, -1))
    {
        const KvRect r = bar->GetClientRect();
        ASSERT_TRUE(MakeBuffer(m_buffer, r.Width(), r.Height()));
        bar->OnDraw(&m_buffer, 0, 0, r.Width(), r.Height(), &pointer);
    }
    uint32_t PixelAt(int x, int y) const { return m_buffer.GetImage()->GetPixel(x, y); }

    // Pointer events through the host, at points of the vertical bar.
    void Press(int y)
    {
        KvPoint p(194 + 8, 20 + y);
        native.cursor = p;
        host.OnLButtonDown(&p);
    }
    void Move(int x, int y)
    {
        KvPoint p(194 + x, 20 + y);
        native.cursor = p;
        host.OnMouseMoveRaw(&p);
    }
    void Release()
    {
        KvPoint p = native.cursor;
        host.OnLButtonUp(&p);
    }

    // The bar's repeat timer (0 when none runs) and its interval.
    unsigned RepeatTimer() const
    {
        for (unsigned id : {unsigned(KvScrollbar::TrackRepeatTimer), unsigned(KvScrollbar::ArrowRepeatTimer)})
            if (view->timers.count(id))
                return id;
        return 0;
    }
    unsigned RepeatInterval() const { return RepeatTimer() ? view->timers.at(RepeatTimer()) : 0; }
    // The clock moves by the interval and the view runs the timer, as the
    // command manager and the composite would.
    void FireRepeat()
    {
        const unsigned id = RepeatTimer();
        ASSERT_NE(0u, id) << "no repeat runs";
        clock.Advance(view->timers.at(id));
        V()->OnTimer(id);
    }

    ScrollView* view = nullptr;
    CGDIBuffer m_buffer;
};

TEST_F(ScrollbarTest, RecordsThatCannotScrollAreStoredAsZeros)
{
    view->Update(0, 0, 0, 1, false);
    KvScrollbar* bar = V();
    ASSERT_NE(nullptr, bar);
    struct Case
    {
        const char* what;
        KvScrollInfo in;
        KvScrollInfo stored;
    };
    const auto R = [](int minimum, int maximum, uint32_t page, int position) {
        KvScrollInfo info;
        info.size = 28;
        info.mask = 23;
        info.minimum = minimum;
        info.maximum = maximum;
        info.page = page;
        info.position = position;
        return info;
    };
    const KvScrollInfo zeros;
    const Case cases[] = {
        {"page 0 and maximum 100 count as empty", R(0, 100, 0, 5), zeros},
        {"page 0 with another maximum gets page 1", R(0, 50, 0, 5), R(0, 50, 1, 5)},
        {"page 0 and no positive maximum", R(-10, 0, 0, 0), zeros},
        {"page 0 over an empty span", R(50, 50, 0, 0), zeros},
        {"a page wider than the span", R(0, 99, 100, 0), zeros},
        {"a page that is negative as a signed value", R(0, 99, 0x80000000u, 0), zeros},
        {"a page of the whole span", R(0, 99, 99, 0), R(0, 99, 99, 0)},
        {"the position is not limited", R(0, 99, 10, 500), R(0, 99, 10, 500)},
    };
    for (const Case& c : cases)
    {
        KvScrollInfo in = c.in;
        bar->SetScrollInfo(&in);
        EXPECT_EQ(0u, in.mask) << c.what << ": the caller's mask is cleared";
        KvScrollInfo want = c.stored;
        want.mask = 0;
        const KvScrollInfo& got = bar->GetScrollInfo();
        EXPECT_EQ(0, memcmp(&want, &got, sizeof want))
            << c.what << ": " << got.minimum << ".." << got.maximum << " page " << got.page << " at " << got.position;
    }
    // True only when the stored record changed; null is a record of zeros.
    KvScrollInfo same = R(0, 99, 10, 500);
    EXPECT_FALSE(bar->SetScrollInfo(&same));
    EXPECT_TRUE(bar->SetScrollInfo(nullptr));
    EXPECT_FALSE(bar->SetScrollInfo(nullptr));
    EXPECT_TRUE(view->log.empty()) << "storing a record never notifies";
}

TEST_F(ScrollbarTest, TheSetKeepsItsBarsRecordsAndVisibility)
{
    // Extent 89 over a page of 10: range 0 .. 99, the largest position 90.
    view->Update(89, 7, 10, 1, false);
    const KvScrollInfo& info = V()->GetScrollInfo();
    EXPECT_EQ(28u, info.size);
    EXPECT_EQ(0u, info.mask);
    EXPECT_EQ(0, info.minimum);
    EXPECT_EQ(99, info.maximum);
    EXPECT_EQ(10u, info.page);
    EXPECT_EQ(7, info.position);
    EXPECT_TRUE(V()->IsWindowVisible(false, false));
    EXPECT_FALSE(H()->IsWindowVisible(false, false)) << "mode 3 stays hidden";
    EXPECT_FALSE(view->bars.Create(view)) << "the set is made once";
    // Nothing beyond the page: hidden in mode 1, shown (and drawn disabled) in mode 2.
    view->Update(0, 0, 100, 1, false);
    EXPECT_EQ(0, V()->GetScrollInfo().maximum);
    EXPECT_FALSE(V()->IsWindowVisible(false, false));
    view->Update(0, 0, 100, 1, false, KvScrollbar::ModeAlways);
    EXPECT_TRUE(V()->IsWindowVisible(false, false));
    EXPECT_TRUE(V()->IsNeeded(nullptr, false));
    EXPECT_FALSE(V()->IsNeeded(nullptr, true));
    // A null owner or one that is no window changes nothing.
    KvControlScrollbars unused(nullptr);
    EXPECT_TRUE(unused.Update(nullptr, 1, 10, 0, 10, 1, 1, 10, 0, 10, 1, false));
    EXPECT_FALSE(unused.IsCreated());
    EXPECT_FALSE(unused.Layout(nullptr, 0));
}

TEST_F(ScrollbarTest, SetPosLimitsAndNotifiesEveryChange)
{
    view->Update(89, 0, 10, 1, false);
    EXPECT_TRUE(V()->SetPos(95, true));
    EXPECT_EQ(90, V()->GetPos()) << "maximum - page + 1";
    EXPECT_FALSE(V()->SetPos(200, true));
    EXPECT_EQ(90, V()->GetPos());
    EXPECT_TRUE(V()->SetPos(-5, false));
    EXPECT_EQ(0, V()->GetPos());
    EXPECT_FALSE(V()->SetPos(0, true));
    EXPECT_EQ((std::vector<std::string>{"v 90", "v 0"}), view->log);
}

TEST_F(ScrollbarTest, TheThumbTakesThePagesShareAndAtLeastSixteenPixels)
{
    struct Case
    {
        const char* what;
        int extent, page, position;
        KvRect thumb;
    } const cases[] = {
        // 100 px, T = 16, half the span: (100 - 32) x 0.5 rounds to 34.
        {"half a page at the start", 49, 50, 0, KvRect(0, 16, 16, 50)},
        {"half a page at the end", 49, 50, 50, KvRect(0, 50, 16, 84)},
        {"a tenth of the span, grown to 16", 89, 10, 45, KvRect(0, 42, 16, 58)},
        {"a huge range", 100000000, 10, 0, KvRect(0, 16, 16, 32)},
    };
    for (const Case& c : cases)
    {
        view->Update(c.extent, c.position, c.page, 1, false);
        Paint(V());
        EXPECT_EQ(Describe(c.thumb), Describe(V()->GetThumbRect())) << c.what;
    }
    // Horizontal too: a 200 px bar of the same share.
    view->Update(0, 0, 0, 1, false, KvScrollbar::ModeNever, KvScrollbar::ModeAutomatic, 100, 100);
    ASSERT_EQ(200, H()->GetClientRect().Width());
    Paint(H());
    EXPECT_EQ(Describe(KvRect(16, 0, 100, 16)), Describe(H()->GetThumbRect())) << "(200 - 32) x 0.5 = 84";
}

TEST_F(ScrollbarTest, WheelNotchesMoveThreeLinesOrAPage)
{
    view->Update(899, 500, 100, 1, false);
    EXPECT_TRUE(V()->ScrollByWheel(240));
    EXPECT_EQ(494, V()->GetPos()) << "two notches away from the user: 6 toward the start";
    EXPECT_TRUE(V()->ScrollByWheel(-60));
    EXPECT_EQ(496, V()->GetPos()) << "half a notch: 1.5 rounded away from zero";
    EXPECT_FALSE(V()->ScrollByWheel(0)) << "a delta of 0 is a step of 0";
    // Through the event: the low 16 bits are the signed delta.
    KvPoint p(5, 5);
    EXPECT_EQ(1, V()->OnMouseWheel(int(0x7FFF0000u | uint16_t(-120)), &p));
    EXPECT_EQ(499, V()->GetPos());
    view->Update(899, 499, 100, 7, true);
    EXPECT_TRUE(V()->ScrollByWheel(120));
    EXPECT_EQ(399, V()->GetPos()) << "with page step a notch is a page";
    EXPECT_EQ(KvScrollbar::ActionNone, V()->GetAction());
    EXPECT_EQ((std::vector<std::string>{"v 494", "v 496", "v 499", "v 399"}), view->log);
}

TEST_F(ScrollbarTest, AnArrowPressStepsAndRepeatsWhereverThePointerGoes)
{
    view->Update(89, 0, 10, 1, false);
    Paint(V());
    Press(95);  // the down arrow
    EXPECT_EQ(3, V()->GetPos()) << "one press: three line units";
    EXPECT_TRUE(V()->IsPressed());
    EXPECT_EQ(KvScrollbar::ActionLineForth, V()->GetAction());
    EXPECT_EQ(350u, RepeatInterval()) << "the first repeat after 350 ms";
    // The pointer leaves the arrow and the bar; the repeat goes on.
    Move(-150, 40);
    FireRepeat();
    EXPECT_EQ(6, V()->GetPos());
    EXPECT_EQ(25u, RepeatInterval()) << "then every 25 ms";
    FireRepeat();
    FireRepeat();
    EXPECT_EQ(12, V()->GetPos());
    Release();
    EXPECT_EQ(0u, RepeatTimer()) << "the release ends the repeat";
    EXPECT_FALSE(V()->IsPressed());
    EXPECT_EQ(KvScrollbar::ActionNone, V()->GetAction());
    // The up arrow, with page step: exactly one page.
    view->Update(89, 50, 10, 1, true);
    Press(3);
    EXPECT_EQ(40, V()->GetPos());
    Release();
    EXPECT_EQ((std::vector<std::string>{"v 3", "v 6", "v 9", "v 12", "v 40"}), view->log);
}

TEST_F(ScrollbarTest, ATrackPressPagesTowardThePointerAndStopsThere)
{
    // 0 .. 99, page 10: the thumb is 16 long, 52 pixels of travel for 90
    // positions. A press at 50 aims the thumb's centre there: position 45.
    view->Update(89, 0, 10, 1, false);
    Paint(V());
    Press(50);
    EXPECT_EQ(KvScrollbar::ActionPage, V()->GetAction());
    EXPECT_EQ(10, V()->GetPos()) << "one page per step";
    EXPECT_EQ(500u, RepeatInterval()) << "the first repeat after 500 ms";
    FireRepeat();
    EXPECT_EQ(20, V()->GetPos());
    EXPECT_EQ(50u, RepeatInterval()) << "then every 50 ms";
    for (int i = 0; i < 5; ++i)
        FireRepeat();
    EXPECT_EQ(45, V()->GetPos()) << "the steps stop where the thumb's centre meets the pointer";
    // The repeat follows the pointer where it has moved: back up to 30.
    native.cursor = KvPoint(194 + 8, 20 + 30);
    FireRepeat();
    EXPECT_EQ(35, V()->GetPos());
    FireRepeat();
    // (30 - 8 - 16) / 52 x 90 = 10.4: the target is 10, a page below 35 is 25.
    EXPECT_EQ(25, V()->GetPos());
    Release();
    EXPECT_EQ((std::vector<std::string>{"v 10", "v 20", "v 30", "v 40", "v 45", "v 35", "v 25"}), view->log);
}

TEST_F(ScrollbarTest, TheThumbFollowsADragAndJumpsToThePointerWithShift)
{
    view->Update(89, 0, 10, 1, false);
    Paint(V());
    ASSERT_EQ(Describe(KvRect(0, 16, 16, 32)), Describe(V()->GetThumbRect()));
    Press(20);  // 4 pixels into the thumb
    EXPECT_EQ(KvScrollbar::ActionDrag, V()->GetAction());
    EXPECT_EQ(0, V()->GetPos()) << "the press itself moves nothing";
    Move(8, 46);  // 26 further: half the travel
    EXPECT_EQ(45, V()->GetPos());
    Move(8, 500);
    EXPECT_EQ(90, V()->GetPos()) << "held to the range";
    Release();
    Move(8, 20);
    EXPECT_EQ(90, V()->GetPos()) << "no drag after the release";

    // Shift: a press on the track puts the thumb's centre at the pointer at once.
    view->Update(89, 0, 10, 1, false);
    Paint(V());
    native.keysDown.insert(KV_VK_SHIFT);
    Press(50);
    EXPECT_EQ(KvScrollbar::ActionDrag, V()->GetAction());
    EXPECT_EQ(45, V()->GetPos());
    EXPECT_EQ(0u, RepeatTimer()) << "a drag repeats nothing";
    Release();
    Paint(V());
    const KvRect thumb = V()->GetThumbRect();
    EXPECT_EQ(50, (thumb.top + thumb.bottom) / 2) << Describe(thumb);
}

TEST_F(ScrollbarTest, ADisabledOwnerDoesNotScroll)
{
    view->Update(89, 40, 10, 1, false);
    // By the style bit and by the enabled state: the bar itself stays enabled.
    for (int way = 0; way < 2; ++way)
    {
        if (way == 0)
            view->ModifyStyle(0, 0x08000000);
        else
            view->EnableWindow(false);
        EXPECT_FALSE(V()->ScrollByWheel(120)) << way;
        EXPECT_FALSE(V()->SetPos(40, true));
        KvPoint arrow(8, 95);
        V()->OnLButtonDown(&arrow);
        V()->OnLButtonUp(&arrow);
        EXPECT_EQ(40, V()->GetPos()) << way;
        view->ModifyStyle(0x08000000, 0);
        view->EnableWindow(true);
    }
    EXPECT_TRUE(V()->ScrollByWheel(120));
    EXPECT_EQ(37, V()->GetPos());
    // Mode 3 is inert as well.
    view->Update(89, 37, 10, 1, false, KvScrollbar::ModeNever);
    EXPECT_FALSE(V()->ScrollByWheel(120));
}

TEST_F(ScrollbarTest, ABarNeedsRoomForItsTwoArrows)
{
    view->Update(89, 0, 10, 1, false);
    struct Case
    {
        int width;
        unsigned mode;
        bool needed, forced;
    } const cases[] = {
        {32, KvScrollbar::ModeAutomatic, false, false},  // not wider than twice the thickness
        {33, KvScrollbar::ModeAutomatic, true, true},
        {32, KvScrollbar::ModeAlways, true, false},
        {33, KvScrollbar::ModeNever, false, true},
        {33, 7, true, true},  // any other mode is automatic
    };
    for (const Case& c : cases)
    {
        V()->SetMode(c.mode);
        const KvRect owner(0, 0, c.width, 500);
        EXPECT_EQ(c.needed, V()->IsNeeded(&owner, false)) << c.width << " mode " << c.mode;
        EXPECT_EQ(c.forced, V()->IsNeeded(nullptr, true)) << c.width << " mode " << c.mode;
    }
    EXPECT_FALSE(V()->SetMode(7));
    EXPECT_TRUE(V()->SetMode(1));
}

TEST_F(ScrollbarTest, AClickLendsTheFocusToTheBarAndGivesItBack)
{
    view->Update(89, 0, 10, 1, false);
    Paint(V());
    native.focus = KvWndPtr(view);
    Press(95);
    EXPECT_EQ(V(), native.focus.Get()) << "the owner had the focus: the bar takes it";
    Release();
    EXPECT_EQ(view, native.focus.Get()) << "and gives it back";
    // A focus outside the owner stays where it is.
    native.focus = KvWndPtr(&host);
    Press(95);
    Release();
    EXPECT_EQ(&host, native.focus.Get());
}

TEST_F(ScrollbarTest, AHandlerMayDeleteTheOwnerDuringARepeat)
{
    view->Update(89, 0, 10, 1, false);
    Paint(V());
    Press(95);
    ASSERT_EQ(1u, view->log.size());
    bool gone = false;
    KvWndDeleteProbe probe(view);
    view->onNotify = [&] {
        KvWndPtr handle(view);
        host.DeleteControl(&handle, true);
        gone = true;
    };
    FireRepeat();
    EXPECT_TRUE(gone);
    EXPECT_TRUE(probe.IsDeleted());
    view = nullptr;
    EXPECT_EQ(0, host.GetControlCount());
}

TEST_F(ScrollbarTest, AnEnlargingBarDoublesWhileThePointerIsOverIt)
{
    view->Update(89, 0, 10, 1, false);
    V()->SetEnlargeOnHover(true);
    EXPECT_EQ(16, V()->GetThickness());
    const int before = view->layouts;
    Move(8, 50);
    EXPECT_TRUE(V()->IsHovered());
    EXPECT_EQ(32, V()->GetThickness());
    EXPECT_EQ(before + 1, view->layouts) << "the owner lays its bars out again";
    EXPECT_EQ(Describe(KvRect(168, 0, 200, 100)), Describe(V()->GetRect()));
    V()->OnMouseLeave();
    EXPECT_FALSE(V()->IsHovered());
    EXPECT_EQ(16, V()->GetThickness());
    EXPECT_EQ(Describe(KvRect(184, 0, 200, 100)), Describe(V()->GetRect()));
    // Without the flag the pointer changes nothing.
    V()->SetEnlargeOnHover(false);
    Move(8, 60);
    EXPECT_FALSE(V()->IsHovered());
    EXPECT_EQ(16, V()->GetThickness());
    KvPoint p(5, 5);
    EXPECT_EQ(32512, V()->GetCursor(&p));
}

TEST_F(ScrollbarTest, TheSetLaysOutBothBarsAndTheCorner)
{
    view->Update(89, 0, 10, 1, false, KvScrollbar::ModeAutomatic, KvScrollbar::ModeAutomatic, 100, 100);
    EXPECT_EQ(Describe(KvRect(184, 0, 200, 84)), Describe(V()->GetRect()));
    EXPECT_EQ(Describe(KvRect(0, 84, 184, 100)), Describe(H()->GetRect()));
    EXPECT_EQ(Describe(KvRect(184, 84, 200, 100)), Describe(view->bars.GetCorner()->GetRect()));
    EXPECT_TRUE(view->bars.GetCorner()->IsWindowVisible(false, false));
    // A gap around each bar.
    CLayoutHelper layout(0, 0, 200, 100);
    ASSERT_TRUE(view->bars.Layout(&layout, 2));
    EXPECT_EQ(Describe(KvRect(182, 2, 198, 82)), Describe(V()->GetRect()));
    EXPECT_EQ(Describe(KvRect(2, 82, 182, 98)), Describe(H()->GetRect()));
    EXPECT_EQ(Describe(KvRect(182, 82, 198, 98)), Describe(view->bars.GetCorner()->GetRect()));
    EXPECT_EQ(Describe(KvRect(0, 0, 180, 80)), Describe(layout.GetRemaining())) << "the rest is the content's";
    // Too little room below 40 pixels: no horizontal bar, no corner.
    CLayoutHelper low(0, 0, 200, 39);
    ASSERT_TRUE(view->bars.Layout(&low, 0));
    EXPECT_EQ(Describe(KvRect(184, 0, 200, 39)), Describe(V()->GetRect()));
    EXPECT_FALSE(H()->IsWindowVisible(false, false));
    EXPECT_FALSE(view->bars.GetCorner()->IsWindowVisible(false, false));
    // A vertical bar in mode 3 takes no room either.
    view->Update(89, 0, 10, 1, false, KvScrollbar::ModeNever, KvScrollbar::ModeAutomatic, 100, 100);
    EXPECT_FALSE(V()->IsWindowVisible(false, false));
    EXPECT_EQ(Describe(KvRect(0, 84, 200, 100)), Describe(H()->GetRect()));
}

TEST(ScrollIntoView, OffsetsThatShowAnItem)
{
    const KvRect view(0, 0, 30, 100);
    struct Case
    {
        const char* what;
        int current, start, end, margin;
        bool centre, allowNegative;
        float fraction;
        int expected;
    } const cases[] = {
        {"below the view", 0, 150, 170, 0, false, false, 0.5f, 70},
        {"already in view", 0, 20, 40, 0, false, false, 0.5f, 0},
        {"longer than the view: from its start", 50, 0, 300, 0, false, false, 0.5f, 0},
        {"an offset that shows it stays", 35, 60, 80, 0, false, false, 0.5f, 35},
        {"the margin", 0, 150, 170, 5, false, false, 0.5f, 75},
        {"above the view", 100, 20, 40, 0, false, false, 0.5f, 20},
        {"centred", 0, 150, 170, 0, true, false, 0.5f, 110},
        {"a third of the room above", 0, 150, 170, 0, true, false, 0.25f, 130},
        {"no negative offset", 0, 10, 20, 0, true, false, 0.5f, 0},
        {"unless allowed", 0, 10, 20, 0, true, true, 0.5f, -35},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, CalcScrollIntoViewY(view, c.current, c.start, c.end, c.margin, c.centre,
                                                  c.allowNegative, c.fraction))
            << c.what;
        const KvRect across(0, 0, 100, 30);
        EXPECT_EQ(c.expected, CalcScrollIntoViewX(across, c.current, c.start, c.end, c.margin, c.centre,
                                                  c.allowNegative, c.fraction))
            << c.what << " (horizontal)";
    }
}

}  // namespace
