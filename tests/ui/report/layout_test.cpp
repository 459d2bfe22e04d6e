// The report layout: the client area divided into border, margins, header
// band, scroll bars and item area; items placed in rows, indented, spaced,
// as tiles and in grids; order numbers, content size and display indexes.
#include "LayoutTestSupport.h"

#include "ui/edit/KvSuggestionWnd.h"

#include <gtest/gtest.h>

using namespace kvtest;

namespace {

// Walks the tree in order from GetNextItem(nullptr) and writes the ideal width into each row. The
// static_cast is unchecked, so the items in data must be LayoutRow objects. Writing the field
// reports no change, which is why the tests call this before the first query or before a
// RecalcLayout.
void SetIdeal(KvReportCtrlData& data, int ideal)
{
    for (KvReportCtrlItem* item = data.GetNextItem(nullptr, true, true, 0); item;
         item = data.GetNextItem(item, true, true, 0))
        static_cast<LayoutRow*>(item)->ideal = ideal;
}

// Builds the tree text that Build reads: Rows(3) gives "r0 r1 r2", top-level rows without
// children, and Rows(0) gives an empty tree.
std::string Rows(int count, const std::string& prefix = "r")
{
    std::string tree;
    for (int i = 0; i < count; ++i)
        tree += (i ? " " : "") + prefix + std::to_string(i);
    return tree;
}

// GetItemArea carries out a pending layout before it answers, so this is more than a getter.
// Fields such as verticalRect are current only after such a query.
std::string AreaOf(TestLayout& layout)
{
    return Describe(layout.GetItemArea());
}

}  // namespace

// Each case gets a fresh layout, and its expected rectangles follow from taking the parts off the
// client in turn. With border 1, margins 2, header 10 and bars of 16, the area's left is 1 + 2 =
// 3, its top 1 + 2 + 10 = 13, its right 200 - 1 - 2 - 16 = 181 and its bottom 100 - 1 - 2 - 16 =
// 81.
TEST(ReportLayout, ClientAreaSplitsIntoBorderMarginsHeaderBarsAndItems)
{
    struct Case
    {
        const char* what;
        int width, height;
        bool border;
        // In the order left, top, right, bottom. The values differ in the margins case, so two
        // swapped sides would show.
        KvRect margins;
        int header;
        int bar;       // both bars' thickness
        int rows;      // rows of 19 pixels
        // Compared with the width left beside the vertical bar to decide on the horizontal bar:
        // 300 does not fit into 184, 50 does.
        int ideal;     // every row's ideal width
        bool noVertical;
        // Rectangles are written as (left,top,right,bottom). For a bar, (0,0,0,0) means it is not
        // shown.
        const char* area;
        const char* vertical;
        const char* horizontal;
        // Filled only in the cases where both bars are shown, as it is the square between their
        // ends.
        const char* corner;
    } cases[] = {
        {"plain", 200, 100, false, {}, 0, 0, 3, 50, false, "(0,0,200,100)", "(0,0,0,0)", "(0,0,0,0)", "(0,0,0,0)"},
        {"border and margins", 200, 100, true, {2, 3, 4, 5}, 0, 0, 3, 50, false, "(3,4,195,94)", "(0,0,0,0)",
         "(0,0,0,0)", "(0,0,0,0)"},
        {"header band", 200, 100, true, {}, 20, 0, 3, 50, false, "(1,21,199,99)", "(0,0,0,0)", "(0,0,0,0)",
         "(0,0,0,0)"},
        {"bars that are not needed are given back", 200, 100, false, {}, 0, 16, 3, 50, false, "(0,0,200,100)",
         "(0,0,0,0)", "(0,0,0,0)", "(0,0,0,0)"},
        {"tall content keeps the vertical bar only", 200, 100, false, {}, 0, 16, 10, 50, false, "(0,0,184,100)",
         "(184,0,200,100)", "(0,0,0,0)", "(0,0,0,0)"},
        {"tall and wide content keeps both and the corner", 200, 100, false, {}, 0, 16, 10, 300, false,
         "(0,0,184,84)", "(184,0,200,84)", "(0,84,184,100)", "(184,84,200,100)"},
        {"wide content only", 200, 100, false, {}, 0, 16, 3, 300, false, "(0,0,200,84)", "(0,0,0,0)",
         "(0,84,200,100)", "(0,0,0,0)"},
        {"bars inside border, margins and header", 200, 100, true, {2, 2, 2, 2}, 10, 16, 10, 300, false,
         "(3,13,181,81)", "(181,13,197,81)", "(3,81,181,97)", "(181,81,197,97)"},
        {"a client 39 high never gets a horizontal bar", 200, 39, false, {}, 0, 16, 10, 300, false,
         "(0,0,184,39)", "(184,0,200,39)", "(0,0,0,0)", "(0,0,0,0)"},
        {"a client 40 high may", 200, 40, false, {}, 0, 16, 10, 300, false, "(0,0,184,24)", "(184,0,200,24)",
         "(0,24,184,40)", "(184,24,200,40)"},
        {"a client 39 wide never gets a vertical bar", 39, 100, false, {}, 0, 16, 10, 300, false, "(0,0,39,84)",
         "(0,0,0,0)", "(0,84,39,100)", "(0,0,0,0)"},
        {"no vertical scrolling, no vertical bar", 200, 100, false, {}, 0, 16, 10, 50, true, "(0,0,200,100)",
         "(0,0,0,0)", "(0,0,0,0)", "(0,0,0,0)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestLayout layout;
        layout.SetClient(c.width, c.height);
        layout.SetBorder(c.border);
        layout.SetMargins(c.margins.left, c.margins.top, c.margins.right, c.margins.bottom);
        layout.header = c.header;
        layout.verticalBar = layout.horizontalBar = c.bar;
        layout.scrollY = !c.noVertical;
        Build(layout, Rows(c.rows));
        // The rows must exist before their ideal width can be set, and the width must be set
        // before AreaOf runs the layout that reads it.
        SetIdeal(layout, c.ideal);
        // This check has to come first: the query in AreaOf runs the layout, while the bar and
        // corner rectangles below are plain fields that the layout fills in.
        EXPECT_EQ(c.area, AreaOf(layout));
        EXPECT_EQ(c.vertical, Describe(layout.verticalRect));
        EXPECT_EQ(c.horizontal, Describe(layout.horizontalRect));
        EXPECT_EQ(c.corner, Describe(layout.cornerRect));
        EXPECT_EQ(Describe(KvRect(0, 0, c.width, c.height)), Describe(layout.GetClientRect()));
        // The border is one pixel wide on each side. The frame rectangle leaves out the border
        // alone; margins, header and bars still lie inside it.
        const int frame = c.border ? 1 : 0;
        EXPECT_EQ(Describe(KvRect(frame, frame, c.width - frame, c.height - frame)),
                  Describe(layout.GetFrameRect()));
        // The rows fill the item area's width.
        EXPECT_EQ(layout.GetItemArea().Width(), At(layout, "r0")->rect.Width());
    }
}

// Both bars start with their room reserved. Ten rows of 19 need 190 of 100 pixels, so the vertical
// bar stays; a width of 50 fits into 184, so the horizontal one goes and the items are laid out a
// second time with the full height.
TEST(ReportLayout, ABarGivenBackStartsTheLayoutOver)
{
    TestLayout layout;
    layout.verticalBar = layout.horizontalBar = 16;
    Build(layout, Rows(10));
    SetIdeal(layout, 50);
    // Building may have logged calls already; clearing leaves just those of the one RecalcLayout
    // below.
    layout.log.clear();
    layout.RecalcLayout(false);
    // The order matters as much as the calls: the final position step comes once, after the
    // repeated pass, so the bars are never positioned from the sizes of the abandoned pass.
    const std::vector<std::string> expected = {
        "before", "header (0,0,200,0)", "items", "bars",
        // The horizontal bar is not needed: its room goes back to the items.
        "bars", "header (0,0,200,0)", "items", "bars",
        // The vertical bar is needed: placed, then done.
        "position", "after"};
    EXPECT_EQ(expected, layout.log);
    EXPECT_EQ("(0,0,184,100)", AreaOf(layout));
}

TEST(ReportLayout, LaysOutOnlyWhenAChangeAsksForIt)
{
    TestLayout layout;
    // In the tree text, parentheses hold an item's children. Here a starts collapsed, so b has no
    // place until it is expanded at the end.
    Build(layout, "a(b) c");
    // Settles the layout left pending by Build, so that the count taken next is a steady starting
    // point.
    layout.GetItemArea();
    const int passes = layout.itemLayouts;
    // Queries alone never lay out again.
    layout.GetItemByIndex(1);
    layout.GetItemRect(At(layout, "c"), true, true, false);
    layout.GetFirstItemInView();
    EXPECT_EQ(passes, layout.itemLayouts);
    // Pairs single change flags with whether they make a layout necessary. A flag moved to the
    // other group either costs needless layouts or leaves stale rectangles.
    struct Flag
    {
        uint32_t flag;
        bool relayout;
    } flags[] = {{0x1, false},  {0x2, false},  {0x4, true},   {0x8, true},   {0x10, true},  {0x20, true},
                 {0x40, false}, {0x80, false}, {0x200, false}, {0x400, true}, {0x800, true}, {0x1000, false}};
    for (const Flag& f : flags)
    {
        // Clears what the previous flag left pending; otherwise one flag that needs a layout would
        // make the following ones look as if they did too.
        layout.RecalcLayout(false);
        layout.MarkChanged(f.flag);
        // The two checks are separate on purpose: a change that needs no layout is still recorded
        // as pending.
        EXPECT_EQ(f.relayout, layout.IsLayoutNeeded()) << std::hex << f.flag;
        EXPECT_TRUE(layout.IsChangePending(f.flag));
    }
    // Expanding is a change that lays out again; the child gets its place.
    layout.RecalcLayout(false);
    EXPECT_TRUE(At(layout, "a/b")->rect.IsEmpty());
    // Expanding only marks the layout as needed. The GetItemRect call that follows carries it out
    // and finds b one row down, at 19, and indented by 14.
    layout.ExpandItem(At(layout, "a"), 1, false);
    EXPECT_EQ("(14,19,200,38)", Describe(layout.GetItemRect(At(layout, "a/b"), false, false, false)));
}

// The log tells which parts were redone. Rows with an ideal width of 400 in a frame 198 wide, and
// 190 pixels of rows below a header of 20, leave room to scroll both ways.
TEST(ReportLayout, TheHeaderFollowsHorizontalScrollingAndTheBarsThePosition)
{
    TestLayout layout;
    layout.SetBorder(true);
    layout.header = 20;
    Build(layout, Rows(10));
    SetIdeal(layout, 400);
    layout.GetItemArea();
    const std::vector<std::string> none;
    layout.log.clear();
    // Scrolling sideways lays out the header over the frame rectangle and
    // updates the bars at the next query, without laying out the items.
    layout.SetScrollPosition(30, -1);
    layout.GetItemArea();
    // The extra parentheses keep the comma between the two list elements from splitting the
    // macro's arguments.
    EXPECT_EQ((std::vector<std::string>{"header (1,1,199,21)", "bars"}), layout.log);
    layout.log.clear();
    // The -1 leaves the horizontal position at 30. Were it taken as a position, the header would
    // be laid out again and appear in the log.
    layout.SetScrollPosition(-1, 40);
    layout.GetItemArea();
    EXPECT_EQ(std::vector<std::string>{"bars"}, layout.log);
    layout.log.clear();
    // Unlike the scroll calls above, this one lays out the header at once: the log is checked with
    // no query in between, and the later query finds nothing left to do.
    layout.SetHeaderLayoutNeeded(true, true);
    EXPECT_EQ(std::vector<std::string>{"header (1,1,199,21)"}, layout.log);
    layout.log.clear();
    layout.GetItemArea();
    EXPECT_EQ(none, layout.log);
}

// Each case changes one rule on a small tree. Without extra spaces a row is 19 high, so tops and
// bottoms are running sums of 19 plus whatever the case adds.
TEST(ReportLayout, RowsAreIndentedSpacedAndSkipped)
{
    struct Case
    {
        const char* what;
        const char* tree;
        // Runs after Build, since it reaches rows by path, and before the layout whose results are
        // checked.
        std::function<void(TestLayout&)> setUp;
        // Only the paths listed are checked, so a case can name just the rows its rule affects.
        std::vector<std::pair<const char*, const char*>> rects;  // path, content rectangle
        int contentHeight;
    } cases[] = {
        {"children indented 14 per level", "a(b(c)) d",
         [](TestLayout& l) { l.ExpandAll(1); },
         {{"a", "(0,0,200,19)"}, {"a/b", "(14,19,200,38)"}, {"a/b/c", "(28,38,200,57)"}, {"d", "(0,57,200,76)"}},
         76},
        {"compact indent under top-level rows", "a(b(c)) d",
         [](TestLayout& l) {
             l.ExpandAll(1);
             l.SetCompactIndent(true, false);
         },
         {{"a/b", "(4,19,200,38)"}, {"a/b/c", "(18,38,200,57)"}}, 76},
        {"compact indent deeper down", "a(b(c)) d",
         [](TestLayout& l) {
             // Here c ends up at 18 as 14 + 4, in the case above as 4 + 14. The position of b, 14
             // against 4, is what tells the two options apart.
             l.ExpandAll(1);
             l.SetCompactIndent(false, true);
         },
         {{"a/b", "(14,19,200,38)"}, {"a/b/c", "(18,38,200,57)"}}, 76},
        {"collapsed children stay unplaced", "a(b(c)) d", [](TestLayout&) {},
         {{"a", "(0,0,200,19)"}, {"a/b", "(0,0,0,0)"}, {"d", "(0,19,200,38)"}}, 38},
        {"space before, after the children and after the item", "a(b) c",
         [](TestLayout& l) {
             // The row a ends at 19, so b starts at 19 + 5 = 24 and ends at 43; then 7 after the
             // children and 3 after the item put c at 43 + 7 + 3 = 53.
             l.ExpandAll(1);
             Row(l, "a")->spaceBefore = 5;
             Row(l, "a")->spaceAfterChildren = 7;
             Row(l, "a")->spaceAfter = 3;
         },
         {{"a", "(0,0,200,19)"}, {"a/b", "(14,24,200,43)"}, {"c", "(0,53,200,72)"}}, 72},
        {"space above a row (a suggestion category's header)", "a b(c) d",
         [](TestLayout& l) {
             // This space lies above the row and outside its rectangle: a starts at 4, and b at 23
             // + 4 = 27. It applies whether or not the row has children.
             l.ExpandAll(1);
             Row(l, "a")->spaceAboveRow = 4;
             Row(l, "b")->spaceAboveRow = 4;
         },
         {{"a", "(0,4,200,23)"}, {"b", "(0,27,200,46)"}, {"b/c", "(14,46,200,65)"}, {"d", "(0,65,200,84)"}}, 84},
        {"a collapsed item keeps only its space after", "a(b) c",
         [](TestLayout& l) {
             // The spaces 5 and 7 belong to the children and vanish with them, so c starts at 19 +
             // 3 = 22.
             Row(l, "a")->spaceBefore = 5;
             Row(l, "a")->spaceAfterChildren = 7;
             Row(l, "a")->spaceAfter = 3;
         },
         {{"a", "(0,0,200,19)"}, {"c", "(0,22,200,41)"}}, 41},
        {"a Hidden row has no height and hides its children", "a b(c) d",
         [](TestLayout& l) {
             // The expanded b still gets a position, 19, but zero height, while its child is not
             // placed at all. The 9 pixels after the children are dropped as well, so d starts at
             // 19.
             l.ExpandAll(1);
             At(l, "b")->ModifyFlags(0, KvReportItemFlags::Hidden);
             Row(l, "b")->spaceAfterChildren = 9;
         },
         {{"a", "(0,0,200,19)"}, {"b", "(0,19,200,19)"}, {"b/c", "(0,0,0,0)"}, {"d", "(0,19,200,38)"}}, 38},
        {"a spanning row reaches down over its children", "a(b c) d",
         [](TestLayout& l) {
             // Its own 19 pixels plus two children make 57. The children keep their usual places
             // and lie over the parent's rectangle, so the next row does not move.
             l.ExpandAll(1);
             Row(l, "a")->spans = true;
         },
         {{"a", "(0,0,200,57)"}, {"a/c", "(14,38,200,57)"}, {"d", "(0,57,200,76)"}}, 76},
        {"a minimum width wider than the area", "a(b)",
         [](TestLayout& l) {
             // The minimum counts from the indented left edge, so b reaches 14 + 250 = 264,
             // further right than its parent.
             l.ExpandAll(1);
             l.minItemWidth = 250;
         },
         {{"a", "(0,0,250,19)"}, {"a/b", "(14,19,264,38)"}}, 38},
        {"page mode: every selectable item a page, header rows as they are", "!h a b",
         [](TestLayout& l) { l.SetPageMode(true); },
         {{"h", "(0,0,200,19)"}, {"a", "(0,19,200,119)"}, {"b", "(0,119,200,219)"}}, 219},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestLayout layout;
        Build(layout, c.tree);
        c.setUp(layout);
        // The setups write row fields directly, and the rectangles are read as fields below, so a
        // layout has to be forced here and finished before the checks.
        layout.SetLayoutOption(true, true);
        for (const auto& r : c.rects)
            EXPECT_EQ(r.second, Describe(At(layout, r.first)->rect)) << r.first << "\n" << Rects(layout);
        // The height ends at the last placed row with its spaces. In page mode that is 19 for the
        // header row plus two pages of 100, the client's height: 219.
        EXPECT_EQ(c.contentHeight, layout.GetContentHeight());
    }
}

// Tiles next to each other share one row number and count columns from 0, and expanded children
// hang below the whole row.
TEST(ReportLayout, TilesShareALayoutRow)
{
    TestLayout layout;
    Build(layout, "x t1(c1) t2(c2) t3(c3) y");
    for (const char* tile : {"t1", "t2", "t3"})
        Row(layout, tile)->tile = true;
    layout.SetLayoutOption(true, true);
    struct Expect
    {
        const char* path;
        const char* rect;
        int row, column;
    } expected[] = {
        {"x", "(0,0,200,19)", 0, 0},
        // Each a third of the area; the last reaches the right edge.
        {"t1", "(0,19,66,38)", 1, 0},
        {"t2", "(66,19,132,38)", 1, 1},
        {"t3", "(132,19,200,38)", 1, 2},
        {"y", "(0,38,200,57)", 2, 0},
    };
    for (const Expect& e : expected)
    {
        KvReportCtrlItem* item = At(layout, e.path);
        EXPECT_EQ(e.rect, Describe(item->rect)) << e.path;
        EXPECT_EQ(e.row, item->row) << e.path;
        EXPECT_EQ(e.column, item->column) << e.path;
    }
    // This is the highest column index, not a number of columns: three tiles give 2.
    EXPECT_EQ(2, layout.GetMaxColumn());

    // The children of the expanded tile come below the row.
    layout.ExpandItem(At(layout, "t2"), 1, false);
    EXPECT_EQ("(14,38,200,57)", Describe(layout.GetItemRect(At(layout, "t2/c2"), false, false, false)));
    EXPECT_EQ("(0,57,200,76)", Describe(At(layout, "y")->rect));
    // Expanding another tile of the row collapses the first.
    layout.ExpandItem(At(layout, "t3"), 1, false);
    // One tile per row can be open, because the children of each would need the same place below
    // the row.
    EXPECT_EQ("t3", Expanded(layout));
    layout.ExpandItem(At(layout, "t1"), 1, false);
    EXPECT_EQ("t1", Expanded(layout));
    EXPECT_EQ("(14,38,200,57)", Describe(layout.GetItemRect(At(layout, "t1/c1"), false, false, false)));
    EXPECT_TRUE(layout.GetItemRect(At(layout, "t3/c3"), false, false, false).IsEmpty());

    // Tile spacing comes between the columns.
    for (const char* tile : {"t1", "t2", "t3"})
        Row(layout, tile)->tileSpacing = 5;
    // Spacing is taken off before dividing: (200 - 2 * 5) / 3 = 63. The tiles start at 0, 68 and
    // 136, and the last takes the remaining 64 pixels up to the edge.
    layout.SetLayoutOption(true, true);
    EXPECT_EQ("(0,19,63,38)", Describe(At(layout, "t1")->rect));
    EXPECT_EQ("(68,19,131,38)", Describe(At(layout, "t2")->rect));
    EXPECT_EQ("(136,19,200,38)", Describe(At(layout, "t3")->rect));
}

// A width of 202 does not divide by 4, which shows where the rest goes: columns of 50, the fourth
// running from 150 to 202.
TEST(ReportLayout, SeveralItemsPerRowMakeAGrid)
{
    TestLayout layout;
    layout.SetClient(202, 100);
    Build(layout, Rows(10));
    layout.SetItemsPerRow(4);
    layout.GetItemArea();
    for (int i = 0; i < 10; ++i)
    {
        KvReportCtrlItem* item = At(layout, "r" + std::to_string(i));
        // For example r9 is in column 1 of row 2, at (50,38,100,57). The unfinished last row is
        // not stretched to the edge.
        const int column = i % 4, row = i / 4;
        // Quarter widths; the last column of a full row reaches the edge.
        const int right = column == 3 ? 202 : 50 * column + 50;
        EXPECT_EQ(Describe(KvRect(50 * column, 19 * row, right, 19 * row + 19)), Describe(item->rect)) << i;
        EXPECT_EQ(row, item->row) << i;
        EXPECT_EQ(column, item->column) << i;
    }
    // Ten items at four per row take three rows of 19.
    EXPECT_EQ(57, layout.GetContentHeight());

    // A full row stands alone; the grid goes on after it.
    Row(layout, "r2")->fullRow = true;
    layout.SetItemsPerRow(2);
    // The rectangles below are read as fields, so the new count and the fullRow change have to be
    // laid out first.
    layout.RecalcLayout(false);
    EXPECT_EQ("(0,0,101,19)", Describe(At(layout, "r0")->rect));
    EXPECT_EQ("(101,0,202,19)", Describe(At(layout, "r1")->rect));
    EXPECT_EQ("(0,19,202,38)", Describe(At(layout, "r2")->rect));
    EXPECT_EQ("(0,38,101,57)", Describe(At(layout, "r3")->rect));
    // The full row r2 takes row 1 for itself, so r3 starts row 2 even though r2 is a single item.
    EXPECT_EQ(2, At(layout, "r3")->row);

    // Beyond itemsPerRow a row takes the tiles that follow: r3 and the
    // tiles r4 to r6 share a row of four columns.
    for (const char* tile : {"r4", "r5", "r6"})
        Row(layout, tile)->tile = true;
    layout.SetLayoutOption(true, true);
    EXPECT_EQ(2, At(layout, "r6")->row);
    EXPECT_EQ(3, At(layout, "r6")->column);
    EXPECT_EQ("(150,38,202,57)", Describe(At(layout, "r6")->rect));
    // The item r7 is no tile, so it cannot join the row that is already past its two items, and
    // starts the next one.
    EXPECT_EQ(3, At(layout, "r7")->row);
    EXPECT_EQ(0, At(layout, "r7")->column);
}

// Order numbers run through the whole tree, collapsed children included. Items marked with ! are
// not selectable: they get -1 and use up no number, so d follows b with 2.
TEST(ReportLayout, OrderNumbersCountSelectableItemsInFullTreeOrder)
{
    TestLayout layout;
    Build(layout, "a(b !c d) !e(g h) f");
    layout.GetItemArea();
    struct Expect
    {
        const char* path;
        int order;
    } expected[] = {{"a", 0},   {"a/b", 1}, {"a/c", -1}, {"a/d", 2},
                    {"e", -1},  {"e/g", 3}, {"e/h", 4},  {"f", 5}};
    for (const Expect& e : expected)
    {
        EXPECT_EQ(e.order, At(layout, e.path)->order) << e.path;
        // Item to index and index to item have to agree; the lookup below checks the way back.
        EXPECT_EQ(e.order, layout.GetItemIndex(At(layout, e.path))) << e.path;
        if (e.order >= 0)
        {
            // Also the children of the header row e, which has no number.
            EXPECT_EQ(e.path, PathOf(layout, layout.GetItemByIndex(e.order)));
        }
    }
    // Collapsed children keep their numbers (a is collapsed here).
    EXPECT_TRUE(At(layout, "a/b")->rect.IsEmpty());
    EXPECT_EQ(nullptr, layout.GetItemByIndex(-1));
    // The item count (8) bounds the indexes; 6 and 7 belong to nobody.
    EXPECT_EQ(8, layout.GetItemCount());
    // The count includes the two header rows, so it is larger than the highest order number plus
    // one. An index below the count can therefore still give null.
    EXPECT_EQ(nullptr, layout.GetItemByIndex(layout.GetItemCount()));
    EXPECT_EQ(nullptr, layout.GetItemByIndex(6));
    EXPECT_EQ(-1, layout.GetItemIndex(nullptr));
}

// The footer variant adds the fixed parts around the item area to the content height, which gives
// the client height needed to show everything.
TEST(ReportLayout, ContentSizeWithAndWithoutTheFooter)
{
    TestLayout layout;
    EXPECT_EQ(-1, layout.GetContentSize(false).cx);  // nothing laid out yet
    layout.header = 10;
    layout.horizontalBar = 16;
    layout.SetMargins(0, 2, 0, 3);
    Build(layout, "a(b) c(d)");
    SetIdeal(layout, 300);
    // Without expansion b and d would have no place, and the sizes below would count two rows of
    // width 300 instead of four with the widest at 14 + 300.
    layout.ExpandAll(1);
    // The widest right edge: an indented child's ideal width.
    EXPECT_EQ(314, layout.GetContentSize(false).cx);
    EXPECT_EQ(76, layout.GetContentSize(false).cy);
    // The footer: the area's top (margin and header) and what lies below it
    // (bar and margin).
    EXPECT_EQ("(0,12,200,81)", AreaOf(layout));
    // The 12 is margin 2 plus header 10; the 19 is bar 16 plus margin 3, equal to a row's height
    // only by coincidence.
    EXPECT_EQ(76 + 12 + 19, layout.GetContentSize(true).cy);
    // The last item inside a Hidden parent has no place: the parent's bottom counts.
    At(layout, "c")->ModifyFlags(0, KvReportItemFlags::Hidden);
    layout.SetLayoutOption(true, false);
    // Rows a and b end at 38, and the hidden c has zero height there. Taking the unplaced d as the
    // last item would give a height of 0.
    EXPECT_EQ(38, layout.GetContentSize(false).cy);
}

// The header item is made directly and never put into the tree, since just its spacing answers are
// asked for.
TEST(ReportLayout, SuggestionCategoriesKeepTheirGapAboveTheirHeaders)
{
    TestLayout layout;
    KvSuggestionReportCtrlHeaderItem header(&layout, false);
    // The cast compares plain numbers and hands the macro a temporary instead of the class's
    // constant.
    EXPECT_EQ(int(KvSuggestionReportCtrlHeaderItem::SpaceBetweenCategories), header.GetSpaceBeforeItem());
    EXPECT_EQ(0, header.GetSpaceAfterChildren());
}
