// What the report layout answers about its view: coordinate conversions,
// item rectangles, visibility classes, the items in view with the row and
// grid metrics over them, hit tests, the width percentile, the lasso's
// selection and moving along layout rows.
#include "LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

using namespace kvtest;

namespace {

void Fill(TestLayout& layout, int count, int ideal = 50)
{
    for (int i = 0; i < count; ++i)
    {
        Build(layout, "r" + std::to_string(i));
        static_cast<LayoutRow*>(At(layout, "r" + std::to_string(i)))->ideal = ideal;
    }
}

std::string InView(TestLayout& layout)
{
    std::string out;
    for (KvReportCtrlItem* item = layout.GetFirstItemInView(); item; item = layout.GetNextItemInView(item))
        out += (out.empty() ? "" : " ") + PathOf(layout, item);
    return out;
}

}  // namespace

TEST(ReportView, ContentWindowAndScreenCoordinates)
{
    TestLayout layout;  // on the screen at (100, 50), 200 x 100
    layout.SetBorder(true);
    layout.SetMargins(2, 3, 0, 0);
    layout.header = 10;
    Fill(layout, 20, 300);
    EXPECT_EQ("(3,14,199,99)", Describe(layout.GetItemArea()));
    layout.SetScrollPosition(5, 30);
    const KvRect content(10, 40, 60, 60);
    EXPECT_EQ("(8,24,58,44)", Describe(layout.ContentToWindowRect(content)));
    EXPECT_EQ("(5,10,55,30)", Describe(layout.ContentToWindowRect(content, true, false)));
    EXPECT_EQ("(13,54,63,74)", Describe(layout.ContentToWindowRect(content, false, true)));
    EXPECT_EQ(Describe(content), Describe(layout.WindowToContentRect(layout.ContentToWindowRect(content))));
    EXPECT_EQ("(108,74,158,94)", Describe(layout.ContentToScreenRect(content)));
    EXPECT_EQ(24, layout.ContentToWindowY(40, true, true));
    EXPECT_EQ(54, layout.ContentToWindowY(40, false, true));
    EXPECT_EQ(10, layout.ContentToWindowY(40, true, false));
    // Without an owner window there is no screen and no client area.
    KvReportCtrlLayout bare;
    EXPECT_EQ("(0,0,0,0)", Describe(bare.ContentToScreenRect(content)));
    EXPECT_TRUE(bare.GetItemArea().IsEmpty());
}

TEST(ReportView, ItemRectanglesScrolledExtendedAndFullWidth)
{
    TestLayout layout;
    layout.header = 10;  // the item area is (0,10,200,100): 90 high
    Fill(layout, 12, 300);
    Row(layout, "r2")->spaceAfter = 6;
    layout.SetScrollPosition(5, 30);
    KvReportCtrlItem* r2 = At(layout, "r2");  // content (0,38,200,57)
    struct Case
    {
        bool scrolled, inWindow, extend;
        const char* rect;
    } cases[] = {
        {false, false, false, "(0,38,200,57)"},
        {true, false, false, "(-5,8,195,27)"},
        {false, true, false, "(0,48,200,67)"},
        {true, true, false, "(-5,18,195,37)"},
        // Down to the next item's top, past r2's space after it.
        {true, true, true, "(-5,18,195,43)"},
        {false, false, true, "(0,38,200,63)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rect, Describe(layout.GetItemRect(r2, c.scrolled, c.inWindow, c.extend)))
            << c.scrolled << c.inWindow << c.extend;
    // The last item in view (r5, 101..120 against the view 30..120)
    // reaches the item area's bottom.
    EXPECT_EQ("r1 r2 r3 r4 r5", InView(layout));
    EXPECT_EQ(100, layout.GetItemRect(At(layout, "r5"), true, true, true).bottom);
    EXPECT_EQ(120, layout.GetItemRect(At(layout, "r5"), false, false, true).bottom);
    EXPECT_EQ("(0,0,0,0)", Describe(layout.GetItemRect(nullptr, true, true, true)));
    // Full-width rows are as wide as the content.
    layout.SetFullWidthRows(true);
    EXPECT_EQ("(-5,18,295,37)", Describe(layout.GetItemRect(r2, true, true, false)));
}

TEST(ReportView, VisibilityClassesAndTheItemsInView)
{
    TestLayout layout;  // 100 high: rows k at 19k .. 19k + 19
    Fill(layout, 10);
    Build(layout, "z(c)");  // c unplaced: z is collapsed
    struct Case
    {
        int scroll;
        const char* inView;
        const char* classes;  // r0 .. r9
        int top;
    } cases[] = {
        {0, "r0 r1 r2 r3 r4 r5", "3333332222", 0},
        {19, "r1 r2 r3 r4 r5 r6", "1333333222", 1},  // r0 ends at the view's top
        {30, "r1 r2 r3 r4 r5 r6", "1333333222", 1},
        {33, "r1 r2 r3 r4 r5 r6", "1333333222", 1},  // r7 starts at the view's bottom
        {34, "r1 r2 r3 r4 r5 r6 r7", "1333333322", 1},
        {110, "r5 r6 r7 r8 r9 z", "1111133333", 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scroll);
        layout.SetScrollPosition(0, c.scroll);
        EXPECT_EQ(c.inView, InView(layout));
        std::string classes;
        for (int i = 0; i < 10; ++i)
            classes += char('0' + layout.GetItemVisibility(At(layout, "r" + std::to_string(i))));
        EXPECT_EQ(c.classes, classes);
        EXPECT_EQ(c.top, layout.GetTopIndex());
    }
    EXPECT_EQ(0, layout.GetItemVisibility(At(layout, "z/c")));
    EXPECT_EQ(0, layout.GetItemVisibility(nullptr));

    layout.SetScrollPosition(0, 30);
    struct Flags
    {
        const char* path;
        bool aboveFails, belowFails, inView;
    } flags[] = {
        {"r0", false, false, true}, {"r0", true, false, false}, {"r0", false, true, true},
        {"r3", true, true, true},   {"r9", false, true, false}, {"r9", true, false, true},
        {"z/c", false, false, false},
    };
    for (const Flags& f : flags)
        EXPECT_EQ(f.inView, layout.IsItemInView(At(layout, f.path), f.aboveFails, f.belowFails)) << f.path;

    int count = 0, first = 0, last = 0;
    layout.GetVisibleRows(&count, &first, &last);
    EXPECT_EQ(6, count);
    EXPECT_EQ(1, first);
    EXPECT_EQ(6, last);
    EXPECT_EQ(5, layout.GetRowsPerPage());
    int columns = -1, rows = -1, firstIndex = -1, lastIndex = -1;
    EXPECT_TRUE(layout.GetGridMetrics(&columns, &rows, &firstIndex, &lastIndex));
    EXPECT_EQ(1, columns);  // at least 1
    EXPECT_EQ(5, rows);
    EXPECT_EQ(1, firstIndex);
    EXPECT_EQ(6, lastIndex);
}

TEST(ReportView, RowAndGridMetricsOverTilesAndSpanningRows)
{
    TestLayout layout;
    Fill(layout, 10);
    layout.SetItemsPerRow(4);  // rows of 4, 4 and 2, all in view
    int columns = 0, rows = 0, firstIndex = 0, lastIndex = 0;
    EXPECT_TRUE(layout.GetGridMetrics(&columns, &rows, &firstIndex, &lastIndex));
    EXPECT_EQ(3, columns);
    EXPECT_EQ(2, rows);
    EXPECT_EQ(0, firstIndex);
    EXPECT_EQ(9, lastIndex);
    EXPECT_EQ(2, layout.GetRowsPerPage());

    // A spanning row with children counts, but not in the row range.
    TestLayout spans;
    Build(spans, "!h p(c1 c2) q");
    spans.ExpandAll(1);
    Row(spans, "p")->spans = true;
    spans.SetLayoutOption(true, false);
    int count = 0, first = 0, last = 0;
    spans.GetVisibleRows(&count, &first, &last);
    EXPECT_EQ(5, count);
    EXPECT_EQ(0, first);
    EXPECT_EQ(4, last);
    EXPECT_EQ("(0,19,200,76)", Describe(At(spans, "p")->rect));
    // The header row has no display index: the first index in view is p's.
    EXPECT_TRUE(spans.GetGridMetrics(&columns, &rows, &firstIndex, &lastIndex));
    EXPECT_EQ(0, firstIndex);
    EXPECT_EQ(3, lastIndex);

    // Nothing selectable: no metrics.
    TestLayout headers;
    Build(headers, "!a !b");
    columns = rows = firstIndex = lastIndex = 7;
    EXPECT_FALSE(headers.GetGridMetrics(&columns, &rows, &firstIndex, &lastIndex));
    EXPECT_EQ(0, columns + rows + firstIndex + lastIndex);
    TestLayout empty;
    empty.GetVisibleRows(&count, &first, &last);
    EXPECT_EQ(0, count);
    EXPECT_EQ(INT_MAX, first);
    EXPECT_EQ(0, last);
    EXPECT_EQ(nullptr, empty.GetFirstItemInView());
}

TEST(ReportView, HitTestsPreferTheDeepestRowThatDoesNotSpan)
{
    TestLayout layout;
    layout.header = 20;  // item area (0,20,200,100)
    Build(layout, "p(c1 c2(g)) q r s t u");
    layout.ExpandAll(1);
    Row(layout, "p")->spans = true;
    Row(layout, "p")->spaceAfterChildren = 10;  // p's frame: 0..86
    Row(layout, "p/c2")->spans = true;
    layout.SetLayoutOption(true, false);
    layout.SetScrollPosition(0, 10);
    // Content y = window y - 20 + 10.
    struct Probe
    {
        int x, y;
        bool anyItem;
        const char* hit;
    } probes[] = {
        {5, 25, false, "p"},       // p's own row (content 15)
        {30, 35, false, "p/c1"},   // content 25
        {5, 35, false, "p"},       // left of c1's indentation: p's frame
        {30, 50, false, "p/c2"},   // c2's row
        {30, 70, false, "p/c2/g"}, // content 60: inside both frames, g wins
        {20, 70, false, "p/c2"},   // left of g: c2's frame
        {5, 90, false, "p"},       // content 80: p's frame below its children
        {5, 97, false, "q"},       // content 87
        {5, 10, false, "(null)"},  // over the header
        {5, 10, true, "p"},        // any item: p's row lies under the header
        {250, 50, true, "(null)"}, // outside every item
    };
    for (const Probe& p : probes)
    {
        int column = 9;
        KvReportCtrlItem* hit = layout.GetItemAtPoint(KvPoint(p.x, p.y), &column, p.anyItem);
        EXPECT_EQ(p.hit, PathOf(layout, hit)) << p.x << "," << p.y;
        EXPECT_EQ(0, column);
    }
}

TEST(ReportView, WidthPercentileSamplesTheTree)
{
    TestLayout layout;
    Build(layout, "a b c d");
    const int ideal[] = {10, 40, 20, 30};
    const char* names[] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i)
        Row(layout, names[i])->ideal = ideal[i];
    struct Case
    {
        int samples;
        double fraction;
        int width;
    } cases[] = {
        {4, 0.85, 20},   // every 2nd item: 10, 20
        {10, 0.5, 30},   // every item: 10, 20, 30, 40
        {10, 0.0, 10},
        {10, 1.0, 40},   // held to the last
        {0, 0.99, 10},   // at least one sample: 4 / 1, every 5th item, so a alone
        {1, 0.5, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.width, layout.GetWidthPercentile(c.samples, c.fraction)) << c.samples << " " << c.fraction;
    // The left edge counts: an indented child.
    Build(layout, "e(f)");
    Row(layout, "e")->ideal = 5;
    Row(layout, "e/f")->ideal = 100;
    layout.ExpandAll(1);
    EXPECT_EQ(114, layout.GetWidthPercentile(100, 1.0));
    TestLayout empty;
    EXPECT_EQ(0, empty.GetWidthPercentile(4, 0.5));
}

TEST(ReportView, TheLassoSelectsWhatItsRectangleTouches)
{
    TestLayout layout;
    Fill(layout, 10);
    Build(layout, "z(c)");
    struct Case
    {
        KvRect rect;
        bool add;
        const char* selected;
    } cases[] = {
        {{10, 30, 50, 60}, false, "r1 r2 r3"},
        {{50, 60, 10, 30}, false, "r1 r2 r3"},  // normalised
        {{0, 150, 10, 160}, true, "r1 r2 r3 r7 r8"},
        {{0, 38, 10, 39}, false, "r2"},  // the top edge belongs to r2 only
        {{0, 38, 10, 38}, false, ""},    // no height touches nothing
        {{0, 190, 10, 220}, false, "z"}, // c is collapsed
    };
    for (const Case& c : cases)
    {
        layout.SelectInRect(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, c.add, 1);
        EXPECT_EQ(c.selected, Selected(layout)) << Describe(c.rect);
    }
    // In a grid a narrow rectangle takes one column.
    TestLayout grid;
    Fill(grid, 10);
    grid.SetItemsPerRow(4);
    grid.SelectInRect(60, 0, 70, 100, false, 1);
    EXPECT_EQ("r1 r5 r9", Selected(grid));
}

TEST(ReportView, MovingAlongLayoutRows)
{
    TestLayout grid;
    Fill(grid, 10);
    grid.SetItemsPerRow(4);
    struct Case
    {
        const char* from;
        int rows;
        const char* to;
    } cases[] = {
        {"r1", 1, "r5"}, {"r1", 2, "r9"}, {"r1", 3, "r9"},  // runs out: the last counted
        {"r9", -1, "r5"}, {"r9", -5, "r1"}, {"r3", 1, "r7"},
        {"r3", 2, "r7"},  // the last row has no fourth column
        {"r0", 0, "(null)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.to, PathOf(grid, grid.GetItemInRowOffset(At(grid, c.from), c.rows, false, 0)))
            << c.from << " " << c.rows;
    EXPECT_EQ(nullptr, grid.GetItemInRowOffset(nullptr, 1, false, 0));

    TestLayout list;
    Build(list, "a(b) c !h d");
    list.ExpandAll(1);
    EXPECT_EQ("c", PathOf(list, list.GetItemInRowOffset(At(list, "a"), 2, true, 0)));
    // Filtered, the header row is passed over.
    EXPECT_EQ("d", PathOf(list, list.GetItemInRowOffset(At(list, "c"), 1, false, 0)));
    EXPECT_EQ("h", PathOf(list, list.GetItemInRowOffset(At(list, "c"), 1, true, 0)));
    EXPECT_EQ("d", PathOf(list, list.GetItemInRowOffset(At(list, "c"), 9, false, 0)));
}
