// The windowless control: its life, showing and hiding (native windows
// below follow), moves and layout passes, invalidation through the parent,
// fonts and who deletes them, what the parent lends, and the tooltip seam.
#include <gtest/gtest.h>

#include "CompositeTestSupport.h"

using kvtest::Describe;
using kvtest::EventLog;
using kvtest::FakeNativeSide;
using kvtest::FakeNativeT;
using kvtest::HostWnd;
using kvtest::TestControl;

namespace {

// A host at (100, 100) on the screen with x at (10, 20, 60, 50).
class ControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.rect = KvRect(100, 100, 300, 200);
        host.Create();
        x.In(&host, KvRect(10, 20, 60, 50));
        host.invalidated.clear();
        log.clear();
    }

    FakeNativeSide native;
    EventLog log;
    HostWnd host;
    TestControl x{"x", &log};
};

TEST_F(ControlTest, LifeAndState)
{
    TestControl fresh("fresh", &log);
    EXPECT_EQ(KV_WND_NOT_CREATED, fresh.GetState());
    EXPECT_FALSE(fresh.IsWindow());
    EXPECT_TRUE(fresh.IsWindowEnabled(false));
    EXPECT_TRUE(fresh.IsWindowVisible(false, false));
    EXPECT_EQ(uint32_t(KV_WS_CONTROL_DEFAULT), fresh.GetStyle());
    EXPECT_FALSE(fresh.IsTabStop());
    EXPECT_EQ(nullptr, fresh.GetControlFont());
    EXPECT_TRUE(fresh.DestroyWindow());  // not created: nothing to end
    EXPECT_TRUE(log.empty());

    // Creating again ends the first creation before initialising anew.
    EXPECT_TRUE(fresh.Create(KvWndPtr(&host)));
    EXPECT_TRUE(fresh.Create(KvWndPtr(&host)));
    EXPECT_EQ((EventLog{"fresh initialize state 1", "fresh terminate state 3", "fresh initialize state 1"}), log);
    EXPECT_EQ(KV_WND_CREATED, fresh.GetState());
    EXPECT_TRUE(fresh.IsWindow());
    EXPECT_TRUE(fresh.IsCurrentThread());
    EXPECT_TRUE(fresh.IsCurrentProcess());
    EXPECT_TRUE(fresh.DestroyWindow());
    EXPECT_EQ(KV_WND_DESTROYED, fresh.GetState());
    EXPECT_FALSE(fresh.IsWindow());

    EXPECT_TRUE(x.ModifyStyle(KV_WS_VISIBLE, 0x1));
    EXPECT_EQ(uint32_t(KV_WS_CHILD | 0x1), x.GetStyle());

    EXPECT_EQ(Describe(KvRect(110, 120, 160, 150)), Describe(x.GetWindowRect()));
    EXPECT_EQ(Describe(KvRect(0, 0, 50, 30)), Describe(x.GetClientRect()));
    EXPECT_EQ(Describe(KvRect(10, 20, 60, 50)), Describe(x.GetRect()));
    TestControl orphan;
    orphan.SetWindowPos(5, 6, 7, 8, 0, nullptr);
    EXPECT_EQ(Describe(KvRect(5, 6, 7, 8)), Describe(orphan.GetWindowRect()));
}

TEST_F(ControlTest, ShowingAndEnabling)
{
    EXPECT_TRUE(x.ShowWindow(1));  // no show command of ours: nothing changes
    EXPECT_TRUE(x.ShowWindow(KV_SW_SHOW));  // visible already
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(host.invalidated.empty());

    EXPECT_TRUE(x.ShowWindow(KV_SW_HIDE));
    EXPECT_FALSE(x.IsWindowVisible(false, false));
    EXPECT_TRUE(x.ShowWindow(1));
    EXPECT_FALSE(x.IsWindowVisible(false, false));
    EXPECT_TRUE(x.ShowWindow(KV_SW_SHOWNOACTIVATE));
    EXPECT_EQ((EventLog{"x hidden", "x shown"}), log);
    ASSERT_EQ(1u, host.invalidated.size());  // hidden, it invalidates nothing
    EXPECT_EQ(Describe(KvRect(10, 20, 60, 50)), Describe(host.invalidated[0]));

    host.invalidated.clear();
    x.EnableWindow(false);
    x.EnableWindow(false);
    EXPECT_EQ(1u, host.invalidated.size());
    EXPECT_FALSE(x.IsWindowEnabled(false));

    TestControl inner("inner");
    inner.In(&x, KvRect(0, 0, 10, 10));
    x.EnableWindow(true);
    EXPECT_TRUE(inner.IsWindowEnabled(true));
    host.enabled = false;
    EXPECT_TRUE(inner.IsWindowEnabled(false));
    EXPECT_FALSE(inner.IsWindowEnabled(true));  // an ancestor is disabled
}

// Answers to "KvBasicWnd", as the native windows will.
class NativeChild : public FakeNativeT<KvCallbackWnd>
{
public:
    bool topLevel = false;
    const char* GetClassName() const override { return "KvBasicWnd"; }
    bool IsKindOf(const char* name) const override
    {
        return KvIsClassName(name, "KvBasicWnd") || KvCallbackWnd::IsKindOf(name);
    }
    bool IsTopLevel() const override { return topLevel; }
};

TEST_F(ControlTest, ShowingReachesTheNativeWindowsBelow)
{
    NativeChild direct, topLevel, nested;
    topLevel.topLevel = true;
    TestControl inner("inner", &log);
    inner.In(&x, KvRect(0, 0, 10, 10));
    for (NativeChild* n : {&direct, &topLevel})
    {
        KvTypedWndPtr<KvControlWnd> handle{KvWndPtr(n)};  // the child table holds any window
        x.AddControl(&handle, 0);
    }
    KvTypedWndPtr<KvControlWnd> nestedHandle{KvWndPtr(&nested)};
    inner.AddControl(&nestedHandle, 0);
    log.clear();

    x.Hide();
    EXPECT_FALSE(direct.IsWindowVisible(false, false));
    EXPECT_FALSE(nested.IsWindowVisible(false, false));
    EXPECT_TRUE(topLevel.IsWindowVisible(false, false));  // a top-level window goes its own way
    EXPECT_TRUE(inner.IsWindowVisible(false, false));     // windowless controls keep their own flag
    EXPECT_EQ((EventLog{"x hidden"}), log);
    x.Show(true);
    EXPECT_TRUE(direct.IsWindowVisible(false, false));
    EXPECT_TRUE(nested.IsWindowVisible(false, false));
}

TEST_F(ControlTest, MovesAndLayoutPasses)
{
    const int moves = x.GetMoveCount(), passes = x.GetLayoutCount();
    EXPECT_EQ(1, passes);  // the first move into a 50 x 30 rectangle laid it out
    x.SetWindowPos(10, 20, 60, 50, 0, nullptr);  // the same rectangle
    EXPECT_EQ(passes, x.GetLayoutCount());
    EXPECT_EQ(moves + 1, x.GetMoveCount());
    x.RequestLayout();
    x.SetWindowPos(10, 20, 60, 50, 0, nullptr);
    EXPECT_EQ(passes + 1, x.GetLayoutCount());
    x.SetWindowPos(10, 20, 61, 50, 0, nullptr);
    EXPECT_EQ(passes + 2, x.GetLayoutCount());
    EXPECT_EQ(moves + 3, x.GetMoveCount());

    x.SetWindowPos(10, 20, 61, 50, KV_SWP_HIDEWINDOW, nullptr);
    EXPECT_FALSE(x.IsWindowVisible(false, false));
    x.SetWindowPos(10, 20, 61, 50, KV_SWP_SHOWWINDOW | KV_SWP_HIDEWINDOW, nullptr);  // show wins
    EXPECT_TRUE(x.IsWindowVisible(false, false));
}

TEST_F(ControlTest, InvalidationIsClippedAndTranslated)
{
    struct Case
    {
        const char* what;
        bool whole;
        KvRect asked;
        KvRect seen;     // by OnInvalidate
        bool reachesParent;
        KvRect inParent;
    } cases[] = {
        {"all of it", true, KvRect(), KvRect(0, 0, 50, 30), true, KvRect(10, 20, 60, 50)},
        {"partly outside", false, KvRect(40, 20, 100, 100), KvRect(40, 20, 50, 30), true, KvRect(50, 40, 60, 50)},
        {"wholly outside", false, KvRect(100, 100, 120, 120), KvRect(), false, KvRect()},
    };
    for (const Case& c : cases)
    {
        x.invalidations.clear();
        host.invalidated.clear();
        x.InvalidateRect(false, c.whole ? nullptr : &c.asked, 0);
        ASSERT_EQ(1u, x.invalidations.size()) << c.what;
        EXPECT_EQ(Describe(c.seen), Describe(x.invalidations[0])) << c.what;
        ASSERT_EQ(c.reachesParent ? 1u : 0u, host.invalidated.size()) << c.what;
        if (c.reachesParent)
        {
            EXPECT_EQ(Describe(c.inParent), Describe(host.invalidated[0])) << c.what;
        }
    }

    // Hidden, of no size, or no window: nothing at all.
    x.invalidations.clear();
    host.invalidated.clear();
    x.Hide();
    x.InvalidateRect(false, nullptr, 0);
    x.Show(true);
    x.invalidations.clear();
    host.invalidated.clear();
    x.SetWindowPos(10, 20, 10, 50, 0, nullptr);
    x.InvalidateRect(false, nullptr, 0);
    TestControl uncreated;
    uncreated.SetWindowPos(0, 0, 10, 10, 0, nullptr);
    uncreated.InvalidateRect(false, nullptr, 0);
    EXPECT_TRUE(x.invalidations.empty());
    EXPECT_TRUE(uncreated.invalidations.empty());
    EXPECT_TRUE(host.invalidated.empty());

    // Animated invalidation: an empty rectangle is all of it, in the parent's terms.
    x.SetWindowPos(10, 20, 60, 50, 0, nullptr);
    EXPECT_TRUE(x.InvalidateAnimated(300, 0, 0, 0, 0));
    EXPECT_TRUE(x.InvalidateAnimated(300, 5, 5, 10, 10));
    ASSERT_EQ(2u, host.animated.size());
    EXPECT_EQ(Describe(KvRect(10, 20, 60, 50)), Describe(host.animated[0]));
    EXPECT_EQ(Describe(KvRect(15, 25, 20, 30)), Describe(host.animated[1]));
    x.UpdateWindow();
    EXPECT_EQ(1, host.updates);
}

class TestFont : public IKvFont
{
public:
    explicit TestFont(int* deleted) : m_deleted(deleted) {}
    ~TestFont() override { ++*m_deleted; }
    int GetAverageCharWidth() override { return 6; }
    int GetLineHeight() override { return 14; }
    int GetFamilyName(wchar_t* buffer, int size) override
    {
        if (size > 0)
            buffer[0] = 0;
        return 0;
    }
    bool GetRecord(KvFontRecord*) override { return false; }

private:
    int* m_deleted;
};

TEST_F(ControlTest, FontsAreDeletedOnlyWhenOwned)
{
    int deleted = 0;
    TestFont borrowed(&deleted);
    x.SetFont(&borrowed, false, false);
    x.SetFont(nullptr, false, false);
    EXPECT_EQ(0, deleted);  // never the control's

    auto* first = new TestFont(&deleted);
    x.SetFont(first, true, true);
    EXPECT_TRUE(x.IsFontOwned());
    EXPECT_EQ(1u, host.invalidated.size());  // redraw
    x.SetFont(first, false, true);  // the same font again is kept
    EXPECT_EQ(0, deleted);
    x.SetFont(new TestFont(&deleted), false, true);
    EXPECT_EQ(1, deleted);  // the owned one it replaced

    // The holder gets the font without owning it, after freeing its own.
    KvOwnedPtr<IKvFont> holder(new TestFont(&deleted));
    x.GetFont(&holder);
    EXPECT_EQ(2, deleted);
    EXPECT_EQ(x.GetControlFont(), holder.Get());
    EXPECT_FALSE(holder.IsOwned());
    holder.Reset();
    EXPECT_EQ(2, deleted);

    // Without the font service the font becomes the default (null), and the
    // owned one goes.
    x.SetFontBySize(100, 175, false);
    EXPECT_EQ(3, deleted);
    EXPECT_EQ(nullptr, x.GetControlFont());

    {
        TestControl dying;
        dying.SetFont(new TestFont(&deleted), false, true);
    }
    EXPECT_EQ(4, deleted);
}

TEST_F(ControlTest, TheFontEventAnswersTheControlsOwnFont)
{
    // Whoever measures or draws a control's text asks the event interface.
    KvWndEvents* events = &x;
    EXPECT_EQ(nullptr, events->GetFont()) << "none of its own: the default font";
    int deleted = 0;
    TestFont lent(&deleted);
    x.SetFont(&lent, false, false);
    EXPECT_EQ(&lent, events->GetFont());
    auto* owned = new TestFont(&deleted);
    x.SetFont(owned, false, true);
    EXPECT_EQ(owned, events->GetFont());
    x.SetFont(nullptr, false, false);
    EXPECT_EQ(nullptr, events->GetFont());
    EXPECT_EQ(1, deleted);
}

TEST_F(ControlTest, WithoutAParentNothingIsLent)
{
    TestControl orphan;
    orphan.Create(KvWndPtr());
    orphan.SetWindowPos(0, 0, 10, 10, 0, nullptr);
    orphan.SetTimer(1, 10);
    orphan.KillTimer(1);
    orphan.SetCapture();
    EXPECT_FALSE(orphan.HasCapture());
    orphan.ReleaseCapture();
    orphan.UpdateWindow();
    orphan.StopAnimation();
    EXPECT_FALSE(orphan.InvalidateAnimated(10, 0, 0, 0, 0));
    orphan.invalidations.clear();
    orphan.InvalidateRect(false, nullptr, 0);
    EXPECT_EQ(1u, orphan.invalidations.size());  // its own hook still sees it

    // A tab stop takes the focus while it is a window, enabled, visible and of some size.
    EXPECT_FALSE(orphan.CanTakeFocus());
    orphan.SetTabStop(true);
    EXPECT_TRUE(orphan.CanTakeFocus());
    orphan.EnableWindow(false);
    EXPECT_FALSE(orphan.CanTakeFocus());
}

// The tooltip windows the menus module will make, recorded.
struct TipLog
{
    static std::vector<std::string> events;
    static int open;
};
std::vector<std::string> TipLog::events;
int TipLog::open = 0;

class TestTip : public IKvTooltipWindow
{
public:
    explicit TestTip(const KvTooltipHelper& helper)
    {
        ++TipLog::open;
        TipLog::events.push_back("open " + std::to_string(helper.GetText().GetLength()) + " chars, delay " +
                                 std::to_string(helper.GetDelay()) + ", at " + std::to_string(helper.GetPosition().x));
    }
    ~TestTip() override
    {
        --TipLog::open;
        TipLog::events.push_back("close");
    }
    void SetText(const KvString& text) override { TipLog::events.push_back("text " + std::to_string(text.GetLength())); }
    void Track(const KvPoint& p) override
    {
        TipLog::events.push_back("track " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
};

TEST_F(ControlTest, TooltipsOpenThroughTheSeam)
{
    TipLog::events.clear();
    KvPoint p(15, 25);  // in the host: x's (5, 5)
    host.OnMouseMoveRaw(&p);
    EXPECT_TRUE(TipLog::events.empty());  // no text: no tooltip window

    KvSetTooltipWindowFactory([](KvWnd*, const KvTooltipHelper& h) -> IKvTooltipWindow* { return new TestTip(h); });
    x.SetTooltipText(L"Hello");
    x.SetTooltipDelay(400);
    x.SetTooltipPosition(-1, -1);
    EXPECT_EQ(KvString(L"Hello"), x.GetTooltipText());
    p = KvPoint(16, 25);
    host.OnMouseMoveRaw(&p);
    p = KvPoint(17, 26);
    host.OnMouseMoveRaw(&p);
    x.SetTooltipText(L"Hello");  // the same text: nothing
    x.SetTooltipText(L"Hi");
    EXPECT_TRUE(x.GetTooltip().IsOpen());
    x.OnMouseLeave();
    EXPECT_FALSE(x.GetTooltip().IsOpen());
    EXPECT_EQ(KvString(L"Hi"), x.GetTooltipText());  // the text stays
    p = KvPoint(18, 26);
    host.OnMouseMoveRaw(&p);
    x.HideTooltip();
    EXPECT_EQ((std::vector<std::string>{"open 5 chars, delay 400, at -1", "track 6,5", "track 7,6", "text 2", "close",
                                        "open 2 chars, delay 400, at -1", "track 8,6", "close"}),
              TipLog::events);
    EXPECT_EQ(0, TipLog::open);

    // A control deleted with its tooltip open closes it.
    host.OnMouseMoveRaw(&p);
    p = KvPoint(19, 26);
    host.OnMouseMoveRaw(&p);
    EXPECT_EQ(1, TipLog::open);
    KvSetTooltipWindowFactory(nullptr);
    {
        TestControl dying;
        dying.SetTooltipText(L"x");
        dying.Create(KvWndPtr(&host));
        dying.SetWindowPos(0, 0, 10, 10, 0, nullptr);
        KvSetTooltipWindowFactory([](KvWnd*, const KvTooltipHelper& h) -> IKvTooltipWindow* { return new TestTip(h); });
        KvPoint q(1, 1);
        dying.OnMouseMoveRaw(&q);
        EXPECT_EQ(2, TipLog::open);
        KvSetTooltipWindowFactory(nullptr);
    }
    EXPECT_EQ(1, TipLog::open);
    x.HideTooltip();
    EXPECT_EQ(0, TipLog::open);
}

}  // namespace
