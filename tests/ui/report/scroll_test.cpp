// The report layout's scroll position: its limits, the saved view state,
// scrolling rectangles and items into view, the anchor that keeps its place
// across a layout, page mode and the animated position stepped by the clock.
#include "LayoutTestSupport.h"

#include <gtest/gtest.h>

using namespace kvtest;

namespace {

// count rows of 19 pixels, each ideal wide.
void Fill(TestLayout& layout, int count, int ideal)
{
    KvReportItemArray items;
    for (int i = 0; i < count; ++i)
    {
        LayoutRow* row = static_cast<LayoutRow*>(layout.CreateItem(nullptr));
        row->SetText(KvString(L"r") + KvStringFromInt(i), 0);
        row->ideal = ideal;
        items.Add(row);
    }
    layout.AppendItems(items, nullptr);
}

std::string Shown(TestLayout& layout)
{
    const KvPoint p = layout.GetScrollPosition();
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

KvStringArray Texts(const std::vector<const wchar_t*>& texts)
{
    KvStringArray array;
    for (const wchar_t* t : texts)
        array.Add(t);
    return array;
}

}  // namespace

TEST(ReportScroll, PositionsAreHeldToTheContent)
{
    TestLayout layout;  // 200 x 100
    Fill(layout, 10, 250);  // 190 high, 250 wide
    EXPECT_EQ(50, layout.GetMaxScrollX());
    // The overflow (90) and 20 more.
    EXPECT_EQ(110, layout.GetMaxScrollY());

    struct Case
    {
        int x, y;
        const char* shown;
        bool changed;
    } cases[] = {
        {0, 500, "0,110", true},  // held to the maximum
        {-1, 50, "0,50", true},   // -1 keeps x
        {30, -1, "30,50", true},  // and y
        {30, 50, "30,50", false}, // no change
        {999, -5, "50,0", true},  // both held
        {-1, -1, "50,0", false},
    };
    for (const Case& c : cases)
    {
        layout.ClearChangeFlags();
        EXPECT_EQ(c.changed, layout.SetScrollPosition(c.x, c.y, false)) << c.x << "," << c.y;
        EXPECT_EQ(c.shown, Shown(layout)) << c.x << "," << c.y;
        EXPECT_EQ(c.changed, layout.IsChangePending(KvReportChangeFlags::ContentChanged));
    }
    layout.SetScrollPosition(10, 20);
    layout.ClearChangeFlags();
    layout.SetScrollPosition(-1, 30);
    EXPECT_EQ(uint32_t(KvReportChangeFlags::ScrollYChanged | KvReportChangeFlags::ContentChanged),
              layout.GetChangeFlags());

    // A direction that cannot scroll keeps its position.
    layout.scrollY = false;
    layout.SetScrollPosition(40, 0);
    EXPECT_EQ("40,30", Shown(layout));

    // Content that fits: a negative maximum, the position stays 0.
    TestLayout small;
    Fill(small, 3, 50);
    EXPECT_EQ(57 - 100, small.GetMaxScrollY());
    EXPECT_EQ(50 - 200, small.GetMaxScrollX());
    EXPECT_FALSE(small.SetScrollPosition(30, 30));
    EXPECT_EQ("0,0", Shown(small));

    // Every layout holds the targets to the new content.
    layout.scrollY = true;
    layout.SetScrollPosition(-1, 110);
    for (int i = 0; i < 5; ++i)
    {
        KvReportCtrlItem* last = layout.GetLastTopLevelItem();
        layout.DeleteItem(last);
    }
    EXPECT_LT(layout.GetMaxScrollY(), 0);
    EXPECT_EQ("40,0", Shown(layout));
}

TEST(ReportScroll, SavedStateRestoresPathsAndPosition)
{
    TestLayout layout;
    Build(layout, "a(b(c) d) e(f) g");
    for (int i = 0; i < 20; ++i)
        Build(layout, "x" + std::to_string(i));
    for (KvReportCtrlItem* item = layout.GetNextItem(nullptr, true, true, 0); item;
         item = layout.GetNextItem(item, true, true, 0))
        static_cast<LayoutRow*>(item)->ideal = 300;
    layout.ExpandItem(At(layout, "a"), 1, false);
    layout.ExpandItem(At(layout, "a/b"), 1, false);
    layout.SetScrollPosition(12, 40);
    KvStringArray state;
    layout.SaveState(state, true);
    EXPECT_EQ(4, state.GetCount());
    EXPECT_EQ(L"12", std::wstring(state.GetAt(0)));
    EXPECT_EQ(L"40", std::wstring(state.GetAt(1)));
    EXPECT_EQ(L"a", std::wstring(state.GetAt(2)));
    EXPECT_EQ(L"a\\b", std::wstring(state.GetAt(3)));

    layout.CollapseAll();
    layout.SetScrollPosition(0, 0);
    layout.RestoreState(state, true, true, true);
    EXPECT_EQ("a a/b", Expanded(layout));
    EXPECT_EQ("12,40", Shown(layout));

    // The numbers: leading blanks and a sign, digits up to the first other
    // character, missing texts as 0, overflow held at the largest integer.
    struct Case
    {
        std::vector<const wchar_t*> texts;
        const char* shown;
    } cases[] = {
        {{L"12", L"x"}, "12,0"},
        {{L"  +7px", L"\u0663\u0660"}, "7,30"},  // Arabic-Indic digits 3 and 0
        {{L"-5"}, "0,0"},
        {{}, "0,0"},
        {{L"99999999999", L"99999999999"}, "128,414"},  // the maxima
    };
    for (const Case& c : cases)
    {
        layout.SetScrollPosition(50, 50);
        EXPECT_TRUE(layout.RestoreState(Texts(c.texts), true, false, true));
        EXPECT_EQ(c.shown, Shown(layout));
    }
    // Without restoreScroll the position stays; without restorePaths the tree.
    layout.RestoreState(Texts({L"1", L"2"}), true, false, false);
    EXPECT_EQ("128,414", Shown(layout));
    EXPECT_EQ("a a/b", Expanded(layout));
}

TEST(ReportScroll, RectanglesComeIntoViewByMode)
{
    struct Case
    {
        const char* what;
        int startX, startY;
        KvRect rect;
        int mode, margin;
        const char* shown;
    } cases[] = {
        {"mode 2: the top-left", 0, 0, {30, 40, 60, 60}, 2, 5, "30,40"},
        {"mode 1: centred both ways", 0, 0, {100, 500, 140, 520}, 1, 0, "20,460"},
        {"mode 4: centred vertically only", 10, 0, {100, 500, 140, 520}, 4, 0, "10,460"},
        {"mode 0: already in view", 0, 100, {10, 120, 50, 140}, 0, 1, "0,100"},
        {"mode 0: below, to the bottom edge with the margin", 0, 0, {10, 300, 50, 319}, 0, 1, "0,220"},
        {"mode 0: above, to the top edge with the margin", 0, 500, {10, 300, 50, 319}, 0, 2, "0,298"},
        {"mode 0: right of the view", 0, 0, {250, 0, 300, 19}, 0, 0, "100,0"},
        {"mode 0: left of the view", 150, 0, {100, 0, 140, 19}, 0, 0, "100,0"},
        {"mode 0: wider than the view keeps x", 50, 0, {0, 0, 300, 19}, 0, 0, "50,0"},
        {"mode 3: wider than the view shows its left", 50, 0, {0, 0, 300, 19}, 3, 0, "0,0"},
        {"mode 0: taller than the view and outside it is centred", 0, 0, {0, 300, 50, 450}, 0, 0, "0,325"},
        {"mode 0: taller than the view and meeting it stays", 0, 320, {0, 300, 50, 450}, 0, 0, "0,320"},
        {"mode 3: taller than the view shows its top", 0, 320, {0, 300, 50, 450}, 3, 0, "0,300"},
        {"mode 3: shorter and below", 0, 0, {0, 300, 50, 319}, 3, 0, "0,219"},
        {"another mode changes nothing", 20, 30, {0, 600, 50, 619}, 7, 0, "20,30"},
        {"an all-zero rectangle changes nothing", 20, 30, {0, 0, 0, 0}, 1, 0, "20,30"},
        {"positions held to 0 and the maximum", 0, 0, {0, 940, 50, 950}, 1, 0, "0,870"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestLayout layout;  // 200 x 100
        Fill(layout, 50, 400);  // 950 high, 400 wide: maxima 200 and 870
        layout.SetScrollPosition(c.startX, c.startY);
        const std::string before = Shown(layout);
        const bool changed =
            layout.ScrollRectIntoView(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, c.mode, c.margin, false);
        EXPECT_EQ(c.shown, Shown(layout));
        EXPECT_EQ(before != c.shown, changed);
    }
}

TEST(ReportScroll, EnsureVisibleExpandsAncestorsAndScrolls)
{
    TestLayout layout;  // 200 x 100: five rows
    Build(layout, "a(b(c d)) " + std::string("x0 x1 x2 x3 x4 x5 x6 x7 x8 x9 z(y)"));
    layout.SetScrollPosition(0, 0);
    EXPECT_TRUE(layout.EnsureVisible(At(layout, "z/y"), false, 0, 1));
    EXPECT_EQ("z", Expanded(layout));
    EXPECT_TRUE(layout.IsItemInView(At(layout, "z/y"), true, true));
    // y's bottom (13 rows of 19) plus the margin, at the view's bottom.
    EXPECT_EQ(13 * 19 + 1 - 100, layout.GetScrollY());

    // Deep inside collapsed parents: both are expanded first.
    EXPECT_TRUE(layout.EnsureVisible(At(layout, "a/b/d"), false, 0, 1));
    EXPECT_EQ("a a/b z", Expanded(layout));
    EXPECT_EQ(3 * 19 - 1, layout.GetScrollY());
    EXPECT_TRUE(layout.IsItemInView(At(layout, "a/b/d"), true, true));

    // With showChildren the end of the item's subtree comes into view too.
    layout.SetScrollPosition(0, 0);
    layout.CollapseAll();
    EXPECT_TRUE(layout.EnsureVisible(At(layout, "z"), true, 0, 1));
    layout.ExpandItem(At(layout, "z"), 1, true);
    EXPECT_TRUE(layout.IsItemInView(At(layout, "z/y"), true, true));

    // No item, or no room to show it.
    EXPECT_FALSE(layout.EnsureVisible(nullptr, false, 0, 1));
    layout.SetClient(0, 0);
    EXPECT_FALSE(layout.EnsureVisible(At(layout, "x0"), false, 0, 1));
}

TEST(ReportScroll, AnAnchorKeepsItsPlaceOnScreenAcrossALayout)
{
    struct Case
    {
        const char* what;
        bool select;
    } cases[] = {{"the selected item in view", true}, {"the item under the centre", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestLayout layout;
        Fill(layout, 20, 50);
        layout.SetScrollPosition(0, 100);
        // Row 8 is in view near the top, row 7 under the centre (y 150).
        KvReportCtrlItem* anchor = At(layout, c.select ? "r6" : "r7");
        if (c.select)
            layout.SelectItem(anchor, false, 1, false, 0);
        const int before = layout.GetItemRect(anchor, true, true, false).top;
        // Three rows inserted above move it down by 57 in the content.
        Build(layout, "n0 n1 n2");
        for (const char* name : {"n0", "n1", "n2"})
        {
            KvReportCtrlItem* row = At(layout, name);
            layout.MoveItem(row, 0, false);
        }
        EXPECT_EQ(before, layout.GetItemRect(anchor, true, true, false).top);
        EXPECT_EQ(157, layout.GetTargetScrollY());
    }
}

TEST(ReportScroll, AnItemScrollsToAPoint)
{
    TestLayout layout;
    layout.header = 20;  // the item area starts at 20
    Fill(layout, 30, 400);
    KvReportCtrlItem* row = At(layout, "r10");  // content 190..209, centre 199
    // Its centre (window coordinates without scrolling: 219) lands on y 60.
    EXPECT_TRUE(layout.ScrollItemToPoint(row, KvPoint(0, 60), false, true));
    EXPECT_EQ("0,159", Shown(layout));
    EXPECT_EQ(60 + 0, layout.GetItemRect(row, true, true, false).Center().y);
    EXPECT_TRUE(layout.ScrollItemToPoint(row, KvPoint(20, 60), true, false));
    EXPECT_EQ("80,159", Shown(layout));  // centre x 100 in the window
    // A tall item (a third of the view or more) is centred instead.
    static_cast<LayoutRow*>(row)->height = 40;
    layout.SetLayoutOption(true, false);
    EXPECT_TRUE(layout.ScrollItemToPoint(row, KvPoint(0, 0), false, true));
    // Mode 4 with margin 1 centres 190..230 in the 80 high view.
    EXPECT_EQ(170, layout.GetScrollY());
    EXPECT_FALSE(layout.ScrollItemToPoint(nullptr, KvPoint(0, 0), false, true));
}

TEST(ReportScroll, PageModeSnapsToTheMiddlePageAndSelectsIt)
{
    TestLayout layout;  // every page 200 x 100
    Build(layout, "p0 p1 p2 p3 p4");
    layout.SetPageMode(true);
    struct Case
    {
        int y;
        int shown;
        const char* selected;
    } cases[] = {
        {130, 100, "p1"},  // the middle (180) lies on p1
        {260, 300, "p3"},  // 310 on p3
        {300, 300, "p3"},  // no change of the target: nothing happens
        {10, 0, "p0"},
    };
    for (const Case& c : cases)
    {
        layout.SetScrollPosition(-1, c.y);
        EXPECT_EQ(c.shown, layout.GetScrollY()) << c.y;
        EXPECT_EQ(c.selected, Selected(layout)) << c.y;
    }
}

TEST(ReportScroll, TheAnimationFollowsTheClock)
{
    ManualClock clock;
    KvScopedClock scoped(&clock);
    TestLayout layout;
    Fill(layout, 50, 50);  // maximum 870
    layout.AnimateTo(0, 300);
    EXPECT_TRUE(layout.IsAnimating());
    EXPECT_EQ(300, layout.GetTargetScrollY());
    EXPECT_EQ(0, layout.GetScrollY());
    // No time, no movement.
    EXPECT_FALSE(layout.StepScrollAnimation());
    int last = 0;
    for (int step = 1; step <= 5; ++step)
    {
        clock.Advance(100);
        layout.ClearChangeFlags();
        EXPECT_TRUE(layout.StepScrollAnimation()) << step;
        EXPECT_GT(layout.GetScrollY(), last) << step;
        EXPECT_TRUE(layout.IsChangePending(KvReportChangeFlags::ScrollYChanged));
        EXPECT_TRUE(layout.IsChangePending(KvReportChangeFlags::ContentChanged));
        EXPECT_FALSE(layout.IsChangePending(KvReportChangeFlags::ScrollXChanged));
        last = layout.GetScrollY();
        EXPECT_EQ(step == 5 ? 1 : 0, layout.animationsDone) << step;
    }
    // 500 ms in: at the target, and over.
    EXPECT_EQ(300, layout.GetScrollY());
    EXPECT_FALSE(layout.IsAnimating());
    clock.Advance(100);
    EXPECT_FALSE(layout.StepScrollAnimation());
    EXPECT_EQ(1, layout.animationsDone);

    // A long pause finishes at once.
    layout.AnimateTo(0, 600);
    clock.Advance(60000);
    EXPECT_TRUE(layout.StepScrollAnimation());
    EXPECT_EQ(600, layout.GetScrollY());
    EXPECT_EQ(2, layout.animationsDone);

    // Setting the position stops a running animation at the new target; it
    // ends with the next step.
    layout.AnimateTo(0, 100);
    clock.Advance(100);
    layout.StepScrollAnimation();
    EXPECT_GT(layout.GetScrollY(), 100);
    layout.SetScrollPosition(-1, 50);
    EXPECT_EQ(50, layout.GetScrollY());
    EXPECT_TRUE(layout.IsAnimating());
    clock.Advance(100);
    EXPECT_FALSE(layout.StepScrollAnimation());
    EXPECT_FALSE(layout.IsAnimating());
    EXPECT_EQ(3, layout.animationsDone);

    // Without animation the target is shown at once.
    layout.SetNoScrollAnimation(true);
    layout.AnimateTo(0, 500);
    EXPECT_EQ(500, layout.GetScrollY());
    clock.Advance(100);
    EXPECT_FALSE(layout.StepScrollAnimation());
    EXPECT_EQ(500, layout.GetScrollY());
}
