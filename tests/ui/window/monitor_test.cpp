// Monitors on a 1280 x 1024 Xvfb screen: the one monitor, its selection,
// and where popups go next to their anchors.
#include "UITestSupport.h"

#include "ui/window/KvMonitor.h"
#include "ui/window/KvWndTrace.h"

using namespace kvtest;

namespace {

std::vector<std::wstring> g_traces;

class MonitorTest : public UIXTest
{
protected:
    XvfbOptions ServerOptions() const override
    {
        XvfbOptions options;
        options.width = 1280;
        options.height = 1024;
        return options;
    }
};

TEST_F(MonitorTest, OneMonitorTheDefaultScreen)
{
    if (Stopped())
        return;
    KvMonitor monitor;
    EXPECT_EQ(1, monitor.GetCount());
    EXPECT_EQ(KvRect(0, 0, 1280, 1024), monitor.GetMonitorRect());
    EXPECT_EQ(monitor.GetMonitorRect(), monitor.GetWorkArea());
    EXPECT_EQ(1024.0f, monitor.GetMonitorHeight());
    EXPECT_EQ(0, monitor.GetScreenNumber());
    for (int index : {1, -1, 2, 100})
    {
        EXPECT_FALSE(monitor.Select(index)) << index;
        EXPECT_EQ(0, monitor.GetSelected());
    }
    EXPECT_TRUE(monitor.Select(0));
    EXPECT_TRUE(monitor.SelectScreen(0));
    EXPECT_FALSE(monitor.SelectScreen(1));
    KvMonitor other(3);  // not in the list: 0
    EXPECT_EQ(0, other.GetSelected());
    EXPECT_EQ(0, other.GetMonitorOfPoint(KvPoint(5, 5)));

    g_traces.clear();
    KvWndTraceSink previous = KvSetWndTraceSink([](const wchar_t* line) { g_traces.push_back(line); });
    EXPECT_EQ(KvSize(1280, 1024), monitor.GetAllMonitorsSize());
    KvSetWndTraceSink(previous);
    ASSERT_EQ(1u, g_traces.size());
    EXPECT_EQ(L" Size =  1280,1024", g_traces[0]);
}

TEST_F(MonitorTest, TheMonitorOfARectangle)
{
    if (Stopped())
        return;
    struct Case
    {
        KvRect rect;
        int flags;
        bool selected;
    };
    const Case cases[] = {
        {KvRect(100, 100, 300, 200), KV_MONITOR_DEFAULTTONULL, true},
        {KvRect(-50, -50, 10, 10), KV_MONITOR_DEFAULTTONULL, true},  // partly on it
        {KvRect(5000, 5000, 5100, 5100), KV_MONITOR_DEFAULTTONULL, false},
        {KvRect(5000, 5000, 5100, 5100), KV_MONITOR_DEFAULTTOPRIMARY, true},
        {KvRect(5000, 5000, 5100, 5100), KV_MONITOR_DEFAULTTONEAREST, true},
        {KvRect(-900, 0, -800, 10), KV_MONITOR_DEFAULTTONEAREST, true},
    };
    for (const Case& c : cases)
    {
        KvMonitor monitor;
        EXPECT_EQ(c.selected, monitor.SelectMonitorFromRect(c.rect, c.flags))
            << c.rect.left << "," << c.rect.top << " flags " << c.flags;
        EXPECT_EQ(0, monitor.GetSelected());
        EXPECT_EQ(KvRect(0, 0, 1280, 1024), monitor.GetMonitorRect());
    }
}

TEST_F(MonitorTest, PopupsFitTheScreenNextToTheirAnchors)
{
    if (Stopped())
        return;
    struct Case
    {
        const char* what;
        KvRect anchor;
        KvSize size;
        KvRect expected;
    };
    const Case cases[] = {
        {"taller than half the screen: cut to half", {100, 100, 200, 120}, {150, 700}, {100, 120, 250, 632}},
        {"a menu that fits opens below", {100, 300, 180, 320}, {120, 200}, {100, 320, 220, 520}},
        {"near the bottom it opens above", {100, 900, 180, 920}, {120, 300}, {100, 600, 220, 900}},
        {"wider than the screen starts at its left edge", {300, 10, 350, 30}, {1500, 100}, {0, 30, 1280, 130}},
        {"near the right edge it opens leftwards", {1200, 10, 1250, 30}, {300, 100}, {950, 30, 1250, 130}},
        {"too wide for either side: pushed in from the right", {500, 10, 600, 30}, {1000, 10}, {280, 30, 1280, 40}},
    };
    KvMonitor monitor;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, monitor.FitRect(c.anchor, c.size));
    }
}

TEST(MonitorPlacementTest, VerticalAndHorizontalRules)
{
    // No flip: the popup moves up by what overflows.
    KvVerticalPlacement v = KvPlaceVertically(0, 1024, 400, 420, 700, 0, 0, 0, false);
    EXPECT_EQ(324, v.top);
    EXPECT_EQ(700, v.height);
    // A maximum height, and a flip that runs into the top edge.
    v = KvPlaceVertically(0, 1024, 900, 920, 1000, 0, 250, 0, true);
    EXPECT_EQ(650, v.top);
    EXPECT_EQ(250, v.height);
    v = KvPlaceVertically(0, 600, 200, 500, 400, 0, 0, 0, true);
    EXPECT_EQ(0, v.top);
    EXPECT_EQ(400, v.height);

    // Asked to open leftwards with more room right: rightwards after all.
    KvHorizontalPlacement h = KvPlaceHorizontally(0, 1280, 100, 150, 200, -1);
    EXPECT_EQ(1, h.direction);
    EXPECT_EQ(100, h.left);
    h = KvPlaceHorizontally(0, 1280, 1100, 1180, 300, 1);
    EXPECT_EQ(-1, h.direction);
    EXPECT_EQ(880, h.left);
}

}  // namespace
