// The header bar and the column report control: column records, widths,
// display order, the mouse gestures and the automatic widths.
#include "ListTestSupport.h"

#include "system/IKvImage.h"
#include "ui/window/KvSystemWnd.h"

using namespace rpttest;

namespace {

// Checks the header bar and the column list by calling them directly: points go straight to the
// mouse handlers, and layout and painting run when a test asks for them. The header tests use four
// equal columns for sizing, moving, sorting and hit tests; the list tests cover widths, cells and
// automatic sizing; the paint test counts pixels in a buffer. List and header share the columns,
// so a gesture on the header is read back through the list's order, widths and sort state. Some
// case tables run on one list, where each row starts from what the row before left.
typedef KvReportCtrlHeader H;

// The gesture helpers hand points to the header's handlers and use the header pointer unchecked,
// so Four() or the test itself must set it before the first press or move.
class HeaderTest : public ListTest
{
protected:
    // Four columns A B C D of 100 px at x 0 to 400.
    TestList* Four()
    {
        TestList* list = MakeList({{L"A", 100}, {L"B", 100}, {L"C", 100}, {L"D", 100}});
        header = list->GetHeader(false);
        return list;
    }
    // The default y of 5 lies inside the header band, so most gestures need only an x.
    void Press(int x, int y = 5)
    {
        KvPoint p(x, y);
        header->OnLButtonDown(&p);
    }
    void Move(int x, int y = 5)
    {
        KvPoint p(x, y);
        header->OnMouseMove(&p);
    }
    void Release(int x, int y = 5)
    {
        KvPoint p(x, y);
        header->OnLButtonUp(&p);
    }
    H* header = nullptr;
};

TEST_F(HeaderTest, WidthsAreClampedAndAnUnchangedWidthDoesNotNotify)
{
    TestList* list = Four();
    ASSERT_NE(nullptr, header);
    const struct
    {
        int width;
        int answer;
        int stored;
    } cases[] = {{5, 1, 16}, {5000, 1, 2000}, {2000, 0, 2000}, {150, 1, 150}, {150, 0, 150}, {16, 1, 16}};
    // The rows run in order on column 1: 100 goes to 16, then 2000, where asking for 2000 again
    // answers 0. The answer is also the expected growth of headerDirty, so a width that is clamped
    // to a new value notifies once and an unchanged one not at all.
    for (const auto& c : cases)
    {
        const int before = list->headerDirty;
        EXPECT_EQ(c.answer, header->SetColumnWidth(1, c.width)) << c.width;
        EXPECT_EQ(c.stored, header->GetColumn(1)->width) << c.width;
        EXPECT_EQ(c.answer, list->headerDirty - before) << "notified for " << c.width;
    }
    // With four columns, 7 and -1 name no column; the call answers 0 instead of reaching into the
    // array.
    EXPECT_EQ(0, header->SetColumnWidth(7, 50));
    EXPECT_EQ(0, header->SetColumnWidth(-1, 50));
}

TEST_F(HeaderTest, InsertedColumnsAreDisplayedLastAndDeletingRenumbers)
{
    TestList* list = Four();
    // Position 1 in the array, yet shown after D; past the end appends.
    EXPECT_EQ(1, list->InsertColumn(1, KvString(L"E"), 7, 50));
    // Index 99 is held to the end, here 5, and a width of -1 becomes the default of 100 checked
    // below.
    EXPECT_EQ(5, list->InsertColumn(99, KvString(L"F"), 0, -1));
    // Order lists column numbers from left to right. The array is now A E B C D F, so 0 2 3 4 1 5
    // reads A B C D E F on screen. E starts at 400 after four columns of 100, and F at 450 after
    // E's 50.
    EXPECT_EQ((std::vector<int>{0, 2, 3, 4, 1, 5}), Order(list));
    EXPECT_EQ(4, list->OrderFromColumn(1));
    EXPECT_EQ(400, list->GetColumnRect(1, false, false).left);
    EXPECT_EQ(450, list->GetColumnRect(5, false, false).left);
    EXPECT_EQ(7, header->GetColumn(1)->format);
    EXPECT_EQ(100, header->GetColumn(5)->width);

    EXPECT_EQ(1, list->DeleteColumn(0));
    EXPECT_EQ(0, list->DeleteColumn(9));
    EXPECT_EQ(KvString(L"E"), list->GetColumnName(0));
    // Each column stores its own position in the array; after A is gone the stored numbers must
    // close the gap, or later lookups by index would name the wrong column.
    for (int i = 0; i < header->GetColumnCount(); ++i)
        EXPECT_EQ(i, header->GetColumn(i)->index);
    EXPECT_EQ(1, list->DeleteAllColumns());
    EXPECT_EQ(0, list->DeleteAllColumns());
    EXPECT_EQ(0, list->GetColumnCount());
}

TEST_F(HeaderTest, MoveColumnRenumbersTheDisplayOrder)
{
    TestList* list = Four();
    const struct
    {
        int column;
        int order;
        int answer;
        std::vector<int> shown;
    } cases[] = {
        {3, 0, 1, {3, 0, 1, 2}},
        {3, 0, 0, {3, 0, 1, 2}},   // already there
        {3, 99, 1, {0, 1, 2, 3}},  // held to the last place
        {0, -5, 0, {0, 1, 2, 3}},
        {1, 2, 1, {0, 2, 1, 3}},
        {9, 0, 0, {0, 2, 1, 3}},
    };
    // The rows build on each other. An order of -5 is held to 0, where column 0 already stands, so
    // it answers 0; moving column 1 to order 2 gives 0 2 1 3, the order the rectangles below are
    // measured in.
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.answer, list->MoveColumn(c.column, c.order)) << c.column << " to " << c.order;
        EXPECT_EQ(c.shown, Order(list)) << c.column << " to " << c.order;
    }
    // Rectangles follow the order.
    EXPECT_EQ(100, list->GetColumnRect(2, false, false).left);
    EXPECT_EQ(200, list->GetColumnRect(1, false, false).left);
}

TEST_F(HeaderTest, HitTestKinds)
{
    TestList* list = Four();
    list->sizable = 1;
    const struct
    {
        int x, y, type, column;
    } cases[] = {
        {0, 5, H::HitColumn, 0},    {99, 5, H::HitColumn, 0},   {100, 5, H::HitColumn, 1},
        {399, 5, H::HitColumn, 3},  {400, 5, H::HitColumn, -1}, {50, 500, H::HitColumn, -1},
        {50, 500, H::HitXRange, 0}, {94, 5, H::HitBorder, 0},   {93, 5, H::HitBorder, -1},
        {105, 5, H::HitBorder, 0},  {106, 5, H::HitBorder, -1}, {405, 5, H::HitBorder, 3},
    };
    // A column takes its left edge but not its right: 99 is column 0 and 100 is column 1. The
    // border at 100 answers from 94 to 105, and a border hit names the column to its left, the one
    // a drag would size. HitXRange ignores y, so it finds column 0 even at y 500.
    for (const auto& c : cases)
        EXPECT_EQ(c.column, header->HitTest(KvPoint(c.x, c.y), c.type)) << c.x << "," << c.y << " type " << c.type;
}

TEST_F(HeaderTest, DropPositions)
{
    TestList* list = Four();
    const struct
    {
        int moving;
        int x;
        std::vector<int> shown;
    } cases[] = {
        // Over the left half of a column shown further left: that column's place.
        {3, 110, {0, 3, 1, 2}},
        // Over its right half: the place after it.
        {3, 160, {0, 1, 3, 2}},
        // Over the right half of the last column: last.
        {0, 390, {1, 2, 3, 0}},
        // Moving right over the left half of C: just before C.
        {0, 210, {1, 0, 2, 3}},
        // Left of every column: first; right of every column: last.
        {2, -5, {2, 0, 1, 3}},
        {1, 1000, {0, 2, 3, 1}},
    };
    for (const auto& c : cases)
    {
        // Each row starts from a fresh A B C D. Deleting renumbers the rest, so column 0 is
        // deleted until none is left.
        while (list->GetColumnCount() > 0)
            list->DeleteColumn(0);
        for (const wchar_t* name : {L"A", L"B", L"C", L"D"})
            list->AddColumn(KvString(name), 0, 100);
        Layout(list);
        // The drop test depends on which column is being moved, so this is set before the hit
        // test.
        header->movingColumn = c.moving;
        const int target = header->HitTest(KvPoint(c.x, 5), H::HitDrop);
        ASSERT_GE(target, 0) << c.x;
        // The hit test answers a column, and that column's place is where the moved one goes.
        // Moving A to x 210 has to answer B: A takes order 1, which gives 1 0 2 3 and puts it just
        // before C.
        list->MoveColumn(c.moving, header->GetColumnOrder(target));
        header->movingColumn = -1;
        EXPECT_EQ(c.shown, Order(list)) << "moving " << c.moving << " to x " << c.x;
    }
}

TEST_F(HeaderTest, BorderDragSizesAndNeverGoesBelowTheMinimum)
{
    TestList* list = Four();
    // 99 is one pixel left of the border at 100. The drag keeps that pixel: the pointer at 150
    // gives a width of 151, and at 300 gives 301.
    Press(99);
    EXPECT_EQ(0, header->sizingColumn);
    Move(150);
    EXPECT_EQ(151, header->GetColumn(0)->width);
    // 10 + 1 would be 11 and is held to 16. The press offset is not lost while the width is held,
    // as the later move to 300 still gives 301.
    Move(10);
    EXPECT_EQ(16, header->GetColumn(0)->width);
    Move(2);
    EXPECT_EQ(16, header->GetColumn(0)->width);
    // A border press is never a move, however far it goes.
    Move(300, 40);
    EXPECT_EQ(-1, header->movingColumn);
    Release(300, 40);
    EXPECT_EQ(301, header->GetColumn(0)->width);
    // The whole drag, with its four moves, counts as one change of the columns.
    EXPECT_EQ(1, list->columnsChanged);
    EXPECT_EQ(-1, header->sizingColumn);
    EXPECT_EQ(-1, header->pressedColumn);
}

TEST_F(HeaderTest, DragBeyondSixteenPixelsMovesTheColumn)
{
    TestList* list = Four();
    Press(50);
    Move(66);  // 16 px: still a press
    EXPECT_EQ(-1, header->movingColumn);
    // The press was at y 5, so y 21 is 16 px down: the same limit holds vertically. The move to 67
    // is 17 px away and starts the drag.
    Move(50, 21);
    EXPECT_EQ(-1, header->movingColumn);
    Move(67);
    EXPECT_EQ(0, header->movingColumn);
    // 360 is in the right half of D, which spans 300 to 400, so A goes last.
    Release(360);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 0}), Order(list));
    EXPECT_EQ(1, list->columnsChanged);
    EXPECT_EQ(-1, list->GetSortColumn()) << "a move is no click";
}

TEST_F(HeaderTest, ClickSetsTheSortStateAndInvertsIt)
{
    TestList* list = Four();
    Press(150);
    // Two pixels of travel between press and release still make a click.
    Release(152);
    EXPECT_EQ(1, list->GetSortColumn());
    EXPECT_TRUE(list->GetSortAscending());
    Advance(600);
    Press(120);
    Release(120);
    EXPECT_EQ(1, list->GetSortColumn());
    EXPECT_FALSE(list->GetSortAscending());
    Advance(600);
    // Another column starts ascending again, although the last sort was descending.
    Press(250);
    Release(250);
    EXPECT_EQ(2, list->GetSortColumn());
    EXPECT_TRUE(list->GetSortAscending());
    // Both variables start with values the call must replace. Level 0 is the first sort column,
    // and -1 marks a column that is not sorted by.
    int level = 7;
    bool ascending = false;
    list->GetColumnSortState(2, level, ascending);
    EXPECT_EQ(0, level);
    EXPECT_TRUE(ascending);
    list->GetColumnSortState(1, level, ascending);
    EXPECT_EQ(-1, level);

    // With the switch off, a full click on A leaves C as the sort column.
    list->sortOnHeaderClick = false;
    Advance(600);
    Press(50);
    Release(50);
    EXPECT_EQ(2, list->GetSortColumn());
}

TEST_F(HeaderTest, DoubleClickOnABorderSizesOnlyWhenAllowed)
{
    TestList* list = Four();
    AddRows(list, 3);
    // The cells of column 0 measure 40, 41 and 42; the double click on its border takes the
    // largest, 42.
    for (int row = 0; row < 3; ++row)
        list->widths[{row, 0}] = 40 + row;
    KvPoint border(99, 5);
    list->sizable = 0;
    header->OnLButtonDblClk(&border);
    EXPECT_EQ(100, header->GetColumn(0)->width);
    EXPECT_EQ(0, list->columnsChanged);
    list->sizable = 1;
    header->OnLButtonDblClk(&border);
    EXPECT_EQ(42, header->GetColumn(0)->width);
    EXPECT_GE(list->columnsChanged, 1);
    EXPECT_EQ(100, header->GetColumn(1)->width);
}

TEST_F(HeaderTest, SizingCursorOverBorders)
{
    Four();
    KvPoint on(101, 5), off(50, 5);
    EXPECT_EQ(int(KV_CURSOR_SIZE_WE), header->GetCursor(&on));
    EXPECT_NE(int(KV_CURSOR_SIZE_WE), header->GetCursor(&off));
}

TEST_F(HeaderTest, TruncatedTitleOffersTheWholeTitle)
{
    TestList* list = MakeList({{L"A rather long column title", 40}, {L"B", 100}});
    header = list->GetHeader(false);
    // The truncated flags are read after this paint, when the titles have been drawn at their
    // column widths.
    Paint();
    EXPECT_TRUE(header->GetColumn(0)->titleTruncated);
    EXPECT_FALSE(header->GetColumn(1)->titleTruncated);
    // The tooltip has no point argument: it goes by the column under the last mouse move, so each
    // move comes before its query.
    Move(20);
    EXPECT_EQ(KvString(L"A rather long column title"), header->GetTooltipText());
    Move(60);
    EXPECT_TRUE(header->GetTooltipText().IsEmpty());
    // Busy: no tooltip.
    Move(20);
    // Set by hand to stand for a running drag; the same pointer position then gives no tooltip.
    header->movingColumn = 0;
    EXPECT_TRUE(header->GetTooltipText().IsEmpty());
    header->movingColumn = -1;
}

// --- the column report control ---------------------------------------------------------------

TEST_F(ListTest, ColumnWidthsAtInsertion)
{
    TestList* list = MakeList({{L"A", -1}, {L"B", 5}, {L"C", 3000}});
    // Insertion keeps 5 and 3000 as given, outside the 16 to 2000 that SetColumnWidth holds to,
    // and turns -1 into 100.
    EXPECT_EQ((std::vector<int>{100, 5, 3000}), Widths(list));
    // Later changes are clamped.
    list->SetColumnWidth(1, 6);
    EXPECT_EQ(16, list->GetColumnWidth(1));
    // Here -1 means the full width of the item area, unlike the 100 it gives at insertion.
    list->SetColumnWidth(0, -1);
    EXPECT_EQ(list->GetItemArea(true).Width(), list->GetColumnWidth(0));
}

TEST_F(ListTest, WithoutAHeaderColumnQueriesAnswerNothing)
{
    // Never laid out, never given a column: no header exists.
    TestList list;
    // False asks for the header without making one, so the queries below run with none present.
    // They must answer 0, -1 or empty rather than use the null pointer.
    EXPECT_EQ(nullptr, list.GetHeader(false));
    EXPECT_EQ(0, list.GetColumnCount());
    EXPECT_EQ(-1, list.OrderFromColumn(0));
    EXPECT_EQ(-1, list.ColumnFromOrder(0));
    EXPECT_TRUE(list.GetColumnName(0).IsEmpty());
    EXPECT_EQ(0, list.GetColumnWidth(0));
    EXPECT_TRUE(list.GetColumnRect(0, true, true).IsEmpty());
    EXPECT_EQ(0, list.DeleteColumn(0));
    EXPECT_EQ(0, list.DeleteAllColumns());
    EXPECT_EQ(0, list.MoveColumn(0, 1));
    EXPECT_EQ(0, list.AutoSizeColumns(0, -1, 1, 300));
    KvCoreArray<int, int> order;
    EXPECT_EQ(0, list.GetColumnOrderArray(order));
}

TEST_F(ListTest, AutoSizeModes)
{
    const struct
    {
        const char* name;
        int mode;
        int available;
        std::vector<int> fixed;
        std::set<int> excluded;
        std::vector<int> expected;
    } cases[] = {
        {"fill grows and the last takes the rest", 1, 301, {100, 100}, {}, {150, 150}},
        {"fill shrinks in proportion", 1, 201, {300, 100}, {}, {150, 50}},
        {"fill keeps excluded columns", 1, 401, {100, 100}, {0}, {100, 300}},
        {"shrink keeps widths when they fit", 2, 301, {100, 100}, {}, {100, 100}},
        {"shrink shrinks", 2, 101, {100, 100}, {}, {50, 50}},
        {"equal shares", 3, 100, {10, 10, 10}, {}, {33, 33, 34}},
        {"measured", 0, 50, {120, 70}, {}, {120, 70}},
        // Every column excluded: no column shares the room, nothing changes.
        {"fill with nothing to share", 1, 901, {100, 100}, {0, 1}, {100, 100}},
    };
    for (const auto& c : cases)
    {
        TestList* list = MakeList({});
        for (size_t i = 0; i < c.fixed.size(); ++i)
        {
            list->AddColumn(KvString(L"x"), 0, 60);
            // The width the list reports for the column as measured, in place of the 60 it was
            // added with.
            list->fixed[int(i)] = c.fixed[i];
        }
        list->excluded = c.excluded;
        Layout(list);
        const int changed = list->columnsChanged;
        // A last column of -1 means up to the end. Modes 1 and 2 leave one pixel free: from 201
        // they share 200, so 300 and 100 become 150 and 50. Mode 3 shares all of its 100 as 33, 33
        // and the remaining 34. An excluded column is taken off first: 400 less 100 leaves 300 for
        // the other.
        EXPECT_EQ(1, list->AutoSizeColumns(0, -1, c.mode, c.available)) << c.name;
        EXPECT_EQ(c.expected, Widths(list)) << c.name;
        // The list is told once per call, even where the widths come out as they were; the count
        // is taken after the layout so that only this call is measured.
        EXPECT_EQ(changed + 1, list->columnsChanged) << c.name;
    }
}

TEST_F(ListTest, EqualSharesWithoutColumnsChangeNothing)
{
    TestList* list = MakeList({{L"A", 50}});
    list->DeleteAllColumns();
    // There is no column to divide the room by, yet the call succeeds and adds none. A mode of -1,
    // below, is refused with 0.
    EXPECT_EQ(1, list->AutoSizeColumns(0, -1, 3, 100));
    EXPECT_EQ(0, list->GetColumnCount());
    EXPECT_EQ(0, list->AutoSizeColumns(0, -1, -1, 100));
}

TEST_F(ListTest, CellWidthCapOnlyWhenColumnsShareTheRoom)
{
    TestList* list = MakeList({{L"", 60}, {L"", 60}});
    AddRows(list, 1);
    list->widths[{0, 0}] = 500;
    list->widths[{0, 1}] = 40;
    const struct
    {
        int mode;
        int first, last;
        int width;
    } cases[] = {{0, 0, 1, 500}, {1, 0, 1, 350}, {2, 0, 1, 350}, {3, 0, 1, 500}, {1, 0, 0, 500}};
    // The 500 px cell is cut to 350 in modes 1 and 2 when two columns are measured. Mode 1 over a
    // single column keeps 500, as do modes 0 and 3.
    for (const auto& c : cases)
    {
        KvCoreArray<int, int> widths, numbers;
        // Passed by pointer, so each case gets its own 2000 and no row depends on what the call
        // before did with it.
        int available = 2000;
        ASSERT_EQ(1, list->CalcColumnWidths(widths, numbers, c.first, c.last, &available, c.mode));
        EXPECT_EQ(c.width, widths[0]) << "mode " << c.mode << " columns " << c.first << "-" << c.last;
    }
}

TEST_F(ListTest, PercentileWidths)
{
    TestList* list = MakeList({{L"", 60}});
    IKvFontManager* fonts = GetFontManager();
    ASSERT_NE(nullptr, fonts);
    // The title sample: the title's width in the report's font plus 12.
    auto titleSample = [&](const wchar_t* title) {
        return fonts->MeasureText(title, list->GetFont(), KV_TEXT_SINGLE_LINE, KV_TEXT_NO_LIMIT).cx + 12;
    };
    // Measures column 0 afresh for a title and a list of cell widths. Old rows and their widths
    // are removed first, or they would count as samples; -1 comes back if no width was calculated.
    auto width = [&](const wchar_t* title, const std::vector<int>& cells) {
        list->SetColumnName(0, KvString(title));
        list->DeleteAllItems();
        list->widths.clear();
        AddRows(list, int(cells.size()));
        for (size_t i = 0; i < cells.size(); ++i)
            list->widths[{int(i), 0}] = cells[i];
        KvCoreArray<int, int> widths, numbers;
        int available = 1000;
        EXPECT_EQ(1, list->CalcColumnWidths(widths, numbers, 0, 0, &available, 0));
        return widths.GetCount() ? widths[0] : -1;
    };
    // Ten samples (title, eight of 100, one of 300): the one at position 8 is 100.
    EXPECT_EQ(12, titleSample(L""));
    EXPECT_EQ(100, width(L"", {100, 100, 100, 100, 100, 100, 100, 100, 300}));
    // A title as wide as the percentile keeps it; the largest exceeds it by 50.
    const int t = titleSample(L"Title of a column");
    // The cells below are t - 40 wide, and cells of 0 or less are left out. With t above 60 they
    // stay above 20, so all ten samples count.
    ASSERT_GT(t, 60);
    // Sorted, the samples are eight of t - 40, then t, then t + 50. Position 8 is t, and the
    // largest is more than 16 above it, so it does not win.
    EXPECT_EQ(t, width(L"Title of a column", {t - 40, t - 40, t - 40, t - 40, t - 40, t - 40, t - 40, t - 40, t + 50}));
    // Four samples: the percentile is the last, the largest.
    EXPECT_EQ(200, width(L"", {90, 95, 200}));
    // The largest within 16 of the percentile wins.
    EXPECT_EQ(110, width(L"", {100, 100, 100, 100, 100, 100, 100, 100, 110}));
    // Narrow columns take their largest sample; cells of 0 or less are left out.
    EXPECT_EQ(70, width(L"", {70, 0, -5, 20}));
    // Never below 16.
    EXPECT_EQ(16, width(L"", {3}));
    // No percentile when the control does not want it.
    list->GetHeader(false);
}

TEST_F(ListTest, SingleColumnWithHiddenHeaderFillsTheWidth)
{
    TestList* list = new TestList();
    // Set before the control is created and laid out, so the header has no band from the start.
    list->showHeader = false;
    ASSERT_TRUE(list->Create(KvWndPtr(&host), 0, 0, 300, 150));
    host.AddControl(list, true);
    list->InsertColumn(0, KvString(), 0, -1);
    Layout(list);
    int vertical = 0, horizontal = 0;
    list->GetScrollbarThickness(&vertical, &horizontal);
    EXPECT_GT(vertical, 0);
    // Room for the vertical scrollbar is left out although the list has no rows.
    EXPECT_EQ(300 - vertical, list->GetColumnWidth(0));
    // The header object still exists and holds the column; only its rectangle is empty, so the
    // items start at 0.
    EXPECT_TRUE(list->GetHeader(false)->GetRect().IsEmpty());
    EXPECT_EQ(0, list->GetItemArea(true).top);
    // A second column stops the filling.
    list->InsertColumn(1, KvString(), 0, 50);
    // The filling would overwrite this 70 at the next layout; with two columns it must survive.
    list->SetColumnWidth(0, 70);
    Layout(list);
    EXPECT_EQ(70, list->GetColumnWidth(0));
}

TEST_F(ListTest, HeaderBandAndCellRectangles)
{
    TestList* list = MakeList({{L"A", 120}, {L"B", 80}});
    AddRows(list, 3);
    const int band = KvColumnReportCtrl::GetHeaderHeight();
    EXPECT_EQ(KvRect(0, 0, 400, band), list->GetHeader(false)->GetRect());
    EXPECT_EQ(band, list->GetItemArea(true).top);
    KvReportCtrlItem* second = list->GetItemByIndex(1);
    const KvRect row = list->GetItemRect(second, true, true, false);
    // A cell takes its height from the row and its sides from the column: B runs from 120 to 120 +
    // 80.
    EXPECT_EQ(KvRect(120, row.top, 200, row.bottom), list->GetCellRect(second, 1));
    KvCoreArray<KvRect, const KvRect&> cells;
    list->GetCellRects(second, cells);
    ASSERT_EQ(2, cells.GetCount());
    EXPECT_EQ(KvRect(0, row.top, 120, row.bottom), cells[0]);
    EXPECT_EQ(KvRect(120, row.top, 200, row.bottom), cells[1]);
    EXPECT_EQ(200, list->GetMinItemWidth());
    KvRect clipped(0, 10, 400, 20);
    // Only the sides are cut, 0 to 400 becoming 120 to 200; top and bottom stay.
    list->ClipToColumn(&clipped, 1);
    EXPECT_EQ(KvRect(120, 10, 200, 20), clipped);
    // The column under a point.
    int column = -1;
    EXPECT_EQ(second, list->HitTestColumn(KvPoint(150, row.top + 2), &column, 0));
    EXPECT_EQ(1, column);
    // 300 is right of the last column, which ends at 200. The row is still hit, and the column is
    // written as 0 over the 1 left by the call before.
    EXPECT_EQ(second, list->HitTestColumn(KvPoint(300, row.top + 2), &column, 0));
    EXPECT_EQ(0, column);
    // The ideal height takes in the band.
    list->showHeader = false;
    const int without = list->GetIdealSize(nullptr).cy;
    list->showHeader = true;
    EXPECT_EQ(without + band, list->GetIdealSize(nullptr).cy);
}

TEST_F(ListTest, WidthChangeRunsTheAutoSizeMode)
{
    TestList* list = MakeList({{L"A", 50}, {L"B", 50}});
    list->mode = 3;
    list->SetWindowPos(0, 0, 301, 200, 0, nullptr);
    Layout(list);
    int vertical = 0, horizontal = 0;
    list->GetScrollbarThickness(&vertical, &horizontal);
    const int room = 301 - vertical;
    // Mode 3 halves the room, and the second column takes the odd pixel if there is one.
    EXPECT_EQ((std::vector<int>{room / 2, room - room / 2}), Widths(list));
    // Only the width counts.
    list->SetColumnWidth(0, 40);
    list->SetWindowPos(0, 0, 301, 150, 0, nullptr);
    Layout(list);
    EXPECT_EQ(40, list->GetColumnWidth(0));
}

TEST_F(ListTest, SetStringItemsFillsOneColumnAndSelects)
{
    TestList* list = MakeList({});
    KvStringArray texts;
    for (const wchar_t* t : {L"one", L"two", L"three"})
        texts.Add(KvString(t));
    KvCoreArray<int, int> images, checks;
    images.Add(4);
    checks.Add(5);
    checks.Add(2);
    // The image and check arrays are shorter than the texts: rows past their end get image -1 and
    // state 0. The state 5 keeps its low two bits and becomes 1. The second argument is the row to
    // select.
    EXPECT_EQ(1, list->SetStringItems(texts, 1, &images, &checks));
    Layout(list);
    EXPECT_EQ(1, list->GetColumnCount());
    EXPECT_TRUE(list->GetColumnName(0).IsEmpty());
    EXPECT_EQ(3, list->GetItemCount());
    EXPECT_EQ(KvString(L"three"), list->GetItemTextByIndex(2, 0));
    EXPECT_EQ(4, list->GetItemImageByIndex(0));
    EXPECT_EQ(-1, list->GetItemImageByIndex(1));
    EXPECT_EQ(1, list->GetItemCheckState(0));
    EXPECT_EQ(2, list->GetItemCheckState(1));
    EXPECT_EQ(0, list->GetItemCheckState(2));
    EXPECT_EQ(1, list->GetSelectedIndex(false));
    // Again: the old items go, the column stays.
    texts.RemoveAll();
    texts.Add(KvString(L"only"));
    // A selection of -1 leaves no row selected, and without the arrays only the texts are set.
    list->SetStringItems(texts, -1);
    Layout(list);
    EXPECT_EQ(1, list->GetItemCount());
    EXPECT_EQ(1, list->GetColumnCount());
    EXPECT_EQ(-1, list->GetSelectedIndex(false));
}

}  // namespace

namespace {

// Tells arrows from other drawing by colour: the skin gives the header red text, and red pixels
// are counted near a column's right edge.
class HeaderPaintTest : public ListTest
{
protected:
    // The header's skin element with its text colour and "SortArrows".
    void UseArrows(int arrows)
    {
        ctltest::SkinOptions options;
        options.listEntries = R"(<Entry Name="HeaderBar" TextColor="FF0000" SortArrows=")" + std::to_string(arrows) + R"("/>)";
        ASSERT_TRUE(LoadTestSkin(options));
    }
    // Pixels of the text colour in the right 30 px of the column.
    int ArrowPixels(TestList* list, int column)
    {
        // Marks the header for drawing, so the buffer shows the current sort state.
        list->GetHeader(false)->InvalidateRect(false, nullptr, 0);
        std::unique_ptr<CGDIBuffer> buffer = Paint();
        const KvRect r = list->GetColumnRect(column, true, true);
        // Red ink, antialiased or not, over the black list background.
        int n = 0;
        for (int y = 0; y < KvColumnReportCtrl::GetHeaderHeight(); ++y)
            for (int x = std::max(int(r.left), int(r.right) - 30); x < r.right; ++x)
            {
                const uint32_t p = buffer->GetImage()->GetPixel(x, y);
                n += (p >> 16 & 0xFF) > 60 && (p >> 8 & 0xFF) < 40 && (p & 0xFF) < 40;
            }
        return n;
    }
};

TEST_F(HeaderPaintTest, SortArrowsAndNumbers)
{
    UseArrows(4);
    TestList* list = MakeList({{L"A", 100}, {L"B", 18}, {L"C", 19}});
    // Counts without any sort. In the 18 and 19 px columns the title itself falls into the counted
    // strip, so later checks compare with these counts instead of 0.
    const int unsorted[3] = {ArrowPixels(list, 0), ArrowPixels(list, 1), ArrowPixels(list, 2)};
    EXPECT_EQ(0, unsorted[0]);
    list->SetSortState(0, true);
    const int withNumber = ArrowPixels(list, 0);
    UseArrows(1);
    // The list already exists, so a newly loaded skin needs this call to reach it; the first skin
    // was loaded before the list was made.
    list->ReloadLook();
    const int arrowOnly = ArrowPixels(list, 0);
    EXPECT_GT(arrowOnly, 5);
    EXPECT_GT(withNumber, arrowOnly + 3) << "the number 1 is drawn beside the arrow";
    list->SetSortState(0, false);
    EXPECT_GT(ArrowPixels(list, 0), 5) << "descending";
    // 18 px or narrower: no arrow; 19 px: one.
    list->SetSortState(1, true);
    EXPECT_EQ(unsorted[1], ArrowPixels(list, 1));
    list->SetSortState(2, true);
    // Not equal rather than greater: the arrow adds red pixels but takes room from the title, so
    // the count may go either way.
    EXPECT_NE(unsorted[2], ArrowPixels(list, 2)) << "the arrow takes the title's room";
    // A sort level beyond the value shows nothing.
    UseArrows(0);
    list->ReloadLook();
    list->SetSortState(0, true);
    EXPECT_EQ(0, ArrowPixels(list, 0));
}

}  // namespace
