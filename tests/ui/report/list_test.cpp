// The list report control: rows by display index, the cell description and
// its layout, progress bars, link cells, find highlighting, virtual and tile
// modes, the image table and the rows' block store.
#include "ListTestSupport.h"

#include "system/IKvImage.h"
#include "ui/menus/KvReportControls.h"
#include "ui/window/KvControlFactory.h"
#include "ui/window/KvSystemWnd.h"

using namespace rpttest;

namespace {

// Reads column 0 in display order. Display indexes come from the layout, so the tests call Layout
// after a change before they use this.
std::vector<std::string> Texts(TestList* list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list->GetItemCount(); ++i)
        out.push_back(kvtest::Narrow(list->GetItemTextByIndex(i, 0)));
    return out;
}

// The cases build on one another in a single list, so each expected row order includes the
// insertions before it and the cases cannot be reordered.
TEST_F(ListTest, InsertItemAtPlacesByDisplayIndex)
{
    TestList* list = MakeList({{L"A", 100}});
    const struct
    {
        // An index equal to the row count or beyond it appends, as 3 and 99 do; a negative one
        // inserts at the front.
        int index;
        const wchar_t* text;
        std::vector<std::string> rows;
    } cases[] = {
        {0, L"a", {"a"}},
        {0, L"b", {"b", "a"}},
        {1, L"c", {"b", "c", "a"}},
        {3, L"d", {"b", "c", "a", "d"}},
        {99, L"e", {"b", "c", "a", "d", "e"}},
        {-4, L"f", {"f", "b", "c", "a", "d", "e"}},
    };
    for (const auto& c : cases)
    {
        EXPECT_NE(nullptr, list->InsertItemAt(c.index, KvString(c.text), -1));
        // Display indexes are renewed by the layout; without it the texts would be read through
        // the old numbering.
        Layout(list);
        EXPECT_EQ(c.rows, Texts(list)) << kvtest::Narrow(KvString(c.text));
    }
}

// The first half calls every accessor with an index that has no row and expects a neutral answer;
// the second half repeats most of them on real rows, so that the neutral answers cannot pass by
// accident.
TEST_F(ListTest, IndexOperationsOnMissingRowsDoNothing)
{
    TestList* list = MakeList({{L"A", 100}, {L"B", 100}});
    AddRows(list, 2);
    EXPECT_FALSE(list->DeleteItemAt(5));
    EXPECT_FALSE(list->SetItemText(5, 0, KvString(L"x")));
    EXPECT_EQ(0, list->GetItemDataByIndex(5));
    EXPECT_FALSE(list->SetItemDataByIndex(-1, 3));
    // A missing row's image is -1, not 0, because 0 is a valid image index.
    EXPECT_EQ(-1, list->GetItemImageByIndex(7));
    EXPECT_EQ(0, list->GetItemState(7, 2));
    EXPECT_EQ(0, list->GetItemCheckState(7));
    EXPECT_FALSE(list->EnsureVisible(7));
    // Starts non-empty, so that finding it empty afterwards proves the failed call reset it.
    KvRect r(1, 1, 2, 2);
    EXPECT_FALSE(list->GetItemRectByIndex(7, &r, 0));
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_EQ(2, list->GetItemCount());

    EXPECT_TRUE(list->SetItemText(1, 1, KvString(L"second")));
    EXPECT_EQ(KvString(L"second"), list->GetItemTextByIndex(1, 1));
    EXPECT_TRUE(list->SetItemDataByIndex(1, 77));
    EXPECT_EQ(77, list->GetItemDataByIndex(1));
    // The last argument is a mask. Only bit 2 is written here, so asking for bit 1 still gives 0.
    EXPECT_TRUE(list->SetItemState(1, 2, 2));
    EXPECT_EQ(2, list->GetItemState(1, 2));
    EXPECT_EQ(0, list->GetItemState(1, 1));
    // For states, -1 means every row, whereas SetItemDataByIndex above refuses it. Row 0 gains the
    // bit here, and row 1 loses it with the next call.
    EXPECT_TRUE(list->SetItemState(-1, 2, 2));
    EXPECT_EQ(2, list->GetItemState(0, 2));
    EXPECT_TRUE(list->SetItemState(-1, 0, 2));
    EXPECT_EQ(0, list->GetItemState(1, 2));
    EXPECT_EQ(1, list->SetItemCheck(0, 1));
    EXPECT_EQ(1, list->GetItemCheckState(0));
    // Part 1 of a row is a square one, its side 2 pixels less than the row's height.
    EXPECT_TRUE(list->GetItemRectByIndex(1, &r, 1));
    EXPECT_EQ(r.Height() - 2, r.Width());
    EXPECT_TRUE(list->DeleteItemAt(0));
    Layout(list);
    // Row 1 has moved up to index 0 and kept its text.
    EXPECT_EQ((std::vector<std::string>{"1"}), Texts(list));
}

// The bar takes the room right of the text, less 5 pixels on each side: a cell of 200 with the
// text ending at 170 leaves 30 - 10 = 20.
TEST_F(ListTest, ProgressBarRectangles)
{
    const struct
    {
        int cellWidth;
        int textRight;  // from the cell's left
        int progress;
        int barWidth;   // 0: no bar
        // The filled part is rounded down: 33 percent of 90 is 29.7 and gives 29, half of 11 gives
        // 5.
        int frontWidth;
    } cases[] = {
        {200, 170, 50, 20, 10},   // 30 px after the text: a 20 px bar
        {200, 190, 50, 0, 0},     // 10 px: none
        {200, 179, 50, 11, 5},    // 11 px is enough
        {200, 100, 150, 90, 90},  // held to 100
        {200, 100, 0, 90, 0},
        {200, 100, 33, 90, 29},
    };
    for (const auto& c : cases)
    {
        // The rectangles come from the fields of the info alone, so no list is needed.
        KvListCellInfo info(nullptr, 0, 1);
        // The cell does not start at the origin, so a result that forgot the cell's left or top
        // would be wrong by 10 or 20.
        info.rect = KvRect(10, 20, 10 + c.cellWidth, 40);
        info.progress = c.progress;
        KvRect bar, front;
        info.GetProgressRects(10 + c.textRight, &bar, &front);
        EXPECT_EQ(c.barWidth, bar.Width()) << c.textRight << " " << c.progress;
        EXPECT_EQ(c.frontWidth, front.Width()) << c.textRight << " " << c.progress;
        // Without a bar the position means nothing, so only a shown bar is checked for its 5 pixel
        // gap and its 2 pixel inset at top and bottom.
        if (c.barWidth)
        {
            EXPECT_EQ(10 + c.textRight + 5, bar.left);
            EXPECT_EQ(22, bar.top);
            EXPECT_EQ(38, bar.bottom);
        }
    }
    // A tall cell: a 24 px bar in its middle.
    KvListCellInfo tall(nullptr, 0, 0);
    // The inset alone would make this bar 56 high. It is limited to 24 and centred: (60 - 24) / 2
    // = 18 to 42.
    tall.rect = KvRect(0, 0, 200, 60);
    tall.progress = 10;
    KvRect bar;
    // The front rectangle is optional; null leaves it out.
    tall.GetProgressRects(50, &bar, nullptr);
    EXPECT_EQ(KvRect(55, 18, 195, 42), bar);
}

// Adds a skin with known bar colours to the list fixture, so that the painted pixels can be
// compared with exact values.
class ProgressPaintTest : public ListTest
{
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so the derived one
        // has to check before it goes on.
        if (Stopped())
            return;
        ctltest::SkinOptions options;
        ctltest::AddDisplayControlsSkin(options);
        ASSERT_TRUE(LoadTestSkin(options));
    }
};

// The bar is 100 pixels wide, so one pixel stands for one percent and the number of front pixels
// is the progress itself, held to 0 and 100.
TEST_F(ProgressPaintTest, FrontIsHeldToTheBar)
{
    typedef ctltest::DisplayPalette D;
    const struct
    {
        int progress;
        int frontPixels;
    } cases[] = {{150, 100}, {-5, 0}, {0, 0}, {40, 40}, {100, 100}};
    for (const auto& c : cases)
    {
        CGDIBuffer buffer;
        ASSERT_TRUE(MakeBuffer(buffer, 120, 20));
        // Leaves the buffer fully transparent, which the last check needs: a pixel outside the bar
        // still has alpha 0 if nothing was painted there.
        buffer.GetImage()->Clear(nullptr);
        KvListCellInfo::DrawProgressBar(buffer.GetImage(), KvRect(10, 2, 110, 18), c.progress);
        int front = 0, back = 0;
        for (int x = 10; x < 110; ++x)
        {
            const uint32_t p = buffer.GetImage()->GetPixel(x, 10);
            // Each comparison adds 0 or 1. As the two counts must add up to 100, a pixel of some
            // third colour on this line fails the test as well.
            front += p == D::progressFront;
            back += p == D::progressBack;
        }
        EXPECT_EQ(c.frontPixels, front) << c.progress;
        EXPECT_EQ(100 - c.frontPixels, back) << c.progress;
        EXPECT_EQ(0u, buffer.GetImage()->GetPixel(5, 10) >> 24) << "nothing outside the bar";
    }
}

// The expected widths are sums: 10 pixels of padding, the text, and 80 for a progress bar. A cell
// with neither text, bar nor image answers -1, which differs from a width of 0.
TEST_F(ListTest, MeasureCellWidth)
{
    TestList* list = MakeList({{L"A", 100}, {L"B", 100}});
    AddRows(list, 4);
    IKvFontManager* fonts = GetFontManager();
    ASSERT_NE(nullptr, fonts);
    IKvFont* font = list->GetFont();
    // Measured with the list's own font, so the expected numbers hold whatever font the machine
    // provides.
    const int w = fonts->MeasureText(L"Loading", font, KV_TEXT_SINGLE_LINE, KV_TEXT_NO_LIMIT).cx;
    // The keys are {row, column}. The specs cover text with a bar, nothing, text alone and a bar
    // alone.
    list->cells[{0, 1}] = CellSpec{L"Loading", true, 40};
    list->cells[{1, 1}] = CellSpec{L"", true};
    list->cells[{2, 1}] = CellSpec{L"Loading", true};
    list->cells[{3, 1}] = CellSpec{L"", true, 5};
    const struct
    {
        int row;
        int width;
    } cases[] = {{0, w + 90}, {1, -1}, {2, w + 10}, {3, 90}};
    for (const auto& c : cases)
        EXPECT_EQ(c.width, list->MeasureCellWidth(1, list->GetItemByIndex(c.row), font)) << c.row;
    // An image alone: its width and gap.
    list->cells[{1, 1}].imageIndex = 0;
    EXPECT_EQ(16 + 4 + 10, list->MeasureCellWidth(1, list->GetItemByIndex(1), font));
}

// Turns a horizontal point in the cell into a value. With step 0 it is a proportion of the range
// from low to high; otherwise it counts whole steps from low.
TEST_F(ListTest, PositionValues)
{
    const struct
    {
        int left, right;
        bool hasPoint;
        int x;
        // With left 10, x 35, step 10 and low 1 the result is (35 - 10) / 10 = 2 whole steps, plus
        // 1, so 3. At x 105 it would be 10, above high, and counts as outside.
        int step, low, high, margin;
        int value;
    } cases[] = {
        {0, 0, false, 5, 0, 0, 10, 0, -2},       // no point
        {10, 110, true, 5, 0, 0, 100, 0, -1},    // left of the cell
        {10, 110, true, 60, 0, 0, 100, 0, 50},
        {10, 110, true, 60, 0, 0, 100, 10, 50},  // (60 - 10 - 10) / 80
        {10, 110, true, 35, 10, 1, 5, 0, 3},     // by steps
        {10, 110, true, 105, 10, 1, 5, 0, -1},   // beyond high
        {10, 30, true, 20, 0, 0, 100, 10, -1},   // no wider than twice the margin
        {10, 29, true, 20, 0, 0, 100, 10, -1},
    };
    for (const auto& c : cases)
    {
        KvListCellInfo info(nullptr, 0, 0);
        info.rect = KvRect(c.left, 0, c.right, 20);
        // This flag decides, not the point: the first case sets coordinates as well and still
        // counts as having no point.
        info.hasPoint = c.hasPoint;
        info.point = KvPoint(c.x, 10);
        // The last two arguments are the answers for outside and for no point. Different numbers
        // keep the two apart. Where twice the margin uses up the cell there is no range left to
        // divide by, and the answer is outside.
        EXPECT_EQ(c.value, info.GetPositionValue(c.step, c.low, c.high, c.margin, -1, -2)) << c.x << " " << c.margin;
    }
}

// The skin value has red in its lowest byte, while markup writes red first, so the bytes are
// swapped: 0x123456 becomes 563412.
TEST_F(ListTest, MarkupColoursHaveSixDigitsInTheReadersOrder)
{
    const struct
    {
        // The value 0xFF000001 shows both ends of the rule: the top byte is dropped, and the
        // leading zeros that make up six digits are kept.
        uint32_t skin;
        const char* text;
    } cases[] = {{0xFF0000, "0000FF"}, {0x0000FF, "FF0000"}, {0x00FF00, "00FF00"}, {0x000000, "000000"},
                 {0x123456, "563412"}, {0xFF000001, "010000"}};
    for (const auto& c : cases)
        EXPECT_EQ(c.text, kvtest::Narrow(KvMarkupColour(c.skin))) << std::hex << c.skin;
}

// Matching ignores case and keeps the text's own letters, and two matches side by side get a tag
// each. A "<" followed by a space cannot open a tag and stays as it is.
TEST_F(ListTest, FindWordsAreHighlightedOverThePlainText)
{
    KvStringArray words;
    words.Add(KvString(L"ab"));
    // A word that begins like a tag, to check that the search runs over the plain text and not
    // over text already changed for markup.
    words.Add(KvString(L"<f"));
    // The colours passed in are 0xFF0000 and 0x00FF00; the first appears as 0000FF because of the
    // swapped byte order.
    const std::wstring open = L"<font color=\"#0000FF\" bgcolor=\"#00FF00\">";
    // A zero-width space. Placed after the "<", it keeps the reader from taking the text for a tag
    // and adds nothing visible.
    const std::wstring brk(1, wchar_t(0x200B));
    const struct
    {
        const wchar_t* text;
        std::wstring marked;
    } cases[] = {
        {L"xaby", L"x" + open + L"ab</font>y"},
        {L"ABab", open + L"AB</font>" + open + L"ab</font>"},
        {L"a & b < c > d", L"a & b < c > d"},
        // Store data that reads as markup stays text, and a find word inside it still matches.
        {L"<font color=\"#FF0000\">x</font>", open + L"<" + brk + L"f</font>ont color=\"#FF0000\">x<" + brk + L"/font>"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.marked, std::wstring(KvHighlightFindWords(KvString(c.text), words, 0xFF0000, 0x00FF00).GetString()))
            << kvtest::Narrow(KvString(c.text));
}

// Markup needs three things at once: the find bar shown, a find word, and a match in this cell.
// With "zzz" the first two hold, yet the text stays plain.
TEST_F(ListTest, MarkupOnlyWithTheFindBarShownAndAFindText)
{
    TestList* list = MakeList({{L"A", 200}});
    list->InsertItemAt(0, KvString(L"Abbey Road"), -1);
    Layout(list);
    const struct
    {
        bool shown;
        const wchar_t* words;
        bool markup;
    } cases[] = {{false, L"Road", false}, {true, L"", false}, {true, L"Road", true}, {true, L"zzz", false}};
    for (const auto& c : cases)
    {
        list->findBarShown = c.shown;
        list->findWords.RemoveAll();
        // An empty text adds no word at all, so this case tests an empty word list, not a list
        // holding an empty word.
        if (*c.words)
            list->findWords.Add(KvString(c.words));
        KvListCellInfo info(list, 0, 0);
        // Bit 0x200 is set beforehand so that its removal can be seen. Markup replaces it with
        // 0x10000; without markup it has to survive.
        info.textFormat = 260 | 0x200;
        int format = 0;
        const KvString text = info.GetDrawnText(&format);
        EXPECT_EQ(c.markup, (format & 0x10000) != 0) << c.shown << kvtest::Narrow(KvString(c.words));
        EXPECT_EQ(c.markup, text.Find(L"<font") >= 0);
        EXPECT_EQ(!c.markup, (format & 0x200) != 0);
    }
    list->findBarShown = false;
}

// Changing the count keeps the rows that both counts share and only builds or drops at the end.
// The hook has 50 texts, enough for every count used here.
TEST_F(ListTest, VirtualModeTakesTextsFromTheHookAndKeepsItsRows)
{
    TestList* list = MakeList({{L"A", 200}});
    for (int i = 0; i < 50; ++i)
        list->virtualTexts.push_back(L"row " + std::to_wstring(i));
    list->SetItemCount(40);
    Layout(list);
    EXPECT_EQ(40, list->GetItemCount());
    // The counter rises by one for each row built, so it can show below that setting the same
    // count again builds nothing.
    EXPECT_EQ(40, list->GetRebuildCount());
    EXPECT_EQ(KvString(L"row 17"), list->GetItemTextByIndex(17, 0));
    KvReportCtrlItem* row = list->GetItemByIndex(10);
    list->SetItemCount(40);
    EXPECT_EQ(40, list->GetRebuildCount()) << "the same count builds nothing";
    EXPECT_EQ(row, list->GetItemByIndex(10));
    list->SetItemCount(12);
    Layout(list);
    EXPECT_EQ(12, list->GetItemCount());
    // The same object, not just an equal row: shrinking must leave the rows before the new end
    // where they are.
    EXPECT_EQ(row, list->GetItemByIndex(10));
    // The last row kept must have no sibling after it, or a walk through the rows would run into
    // the dropped ones.
    EXPECT_EQ(nullptr, list->GetNextSibling(list->GetItemByIndex(11)));
    list->SetItemCount(45);
    Layout(list);
    EXPECT_EQ(45, list->GetItemCount());
    EXPECT_EQ(KvString(L"row 44"), list->GetItemTextByIndex(44, 0));
    // The count is right at once here, without a layout in between.
    list->SetItemCount(0);
    EXPECT_EQ(0, list->GetItemCount());
}

// Rows come from a store of fixed blocks, not from single allocations. That shows in their 16 byte
// alignment and in the reuse of a freed block.
TEST_F(ListTest, RowsLiveInTheBlockStore)
{
    TestList* list = MakeList({{L"A", 200}});
    AddRows(list, 30);
    for (int i = 0; i < list->GetItemCount(); ++i)
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(list->GetItemByIndex(i)) % 16) << i;
    // After the deletion this serves as an address to compare with; nothing is read through it any
    // more.
    KvReportCtrlItem* victim = list->GetItemByIndex(7);
    EXPECT_NE(nullptr, dynamic_cast<KvListReportCtrlItem*>(victim));
    ASSERT_TRUE(list->DeleteItemAt(7));
    Layout(list);
    // The freed memory is the store's again: the next row takes it.
    KvReportCtrlItem* next = list->InsertItemAt(0, KvString(L"new"), -1);
    EXPECT_EQ(victim, next);
    Layout(list);
    EXPECT_EQ(30, list->GetItemCount());
    EXPECT_EQ(KvString(L"new"), list->GetItemTextByIndex(0, 0));
}

// The hand belongs to the text of a link, not to its whole cell, so one cell is probed at two
// points and a cell without a link at a third.
TEST_F(ListTest, LinkCellsShowTheHandOverTheirText)
{
    TestList* list = MakeList({{L"A", 150}, {L"B", 150}});
    AddRows(list, 2);
    list->cells[{1, 1}] = CellSpec{L"Open", true, -1, true};
    KvRect cell = list->GetCellRect(list->GetItemByIndex(1), 1);
    // Text starts 5 pixels into a cell, so 7 lies just inside the first letter. The other point, 4
    // from the right edge, is far past a word as short as this.
    const KvPoint overText(cell.left + 7, (cell.top + cell.bottom) / 2);
    const KvPoint pastText(cell.right - 4, (cell.top + cell.bottom) / 2);
    KvPoint p = overText;
    EXPECT_EQ(int(KV_CURSOR_HAND), list->GetCursor(&p));
    EXPECT_TRUE(list->IsHotPart(list->GetItemByIndex(1), 1, overText));
    p = pastText;
    EXPECT_NE(int(KV_CURSOR_HAND), list->GetCursor(&p));
    EXPECT_FALSE(list->IsHotPart(list->GetItemByIndex(1), 1, pastText));
    KvRect other = list->GetCellRect(list->GetItemByIndex(0), 1);
    p = KvPoint(other.left + 7, (other.top + other.bottom) / 2);
    EXPECT_NE(int(KV_CURSOR_HAND), list->GetCursor(&p));
    // The link's hot look: the underline format.
    KvListCellInfo info(list, 1, 1);
    // Rectangle and point must be set before GetCellInfo, which works out from them whether the
    // link is under the pointer.
    info.rect = cell;
    info.hasPoint = true;
    info.point = overText;
    list->GetCellInfo(info);
    EXPECT_TRUE(info.linkHot);
    EXPECT_EQ(260 | 0x400000, info.textFormat);
}

// Text keeps 5 pixels from the left and 3 from the right: 105 to 197 in a cell from 100 to 200. A
// 16 pixel image on the left moves the text to 116 + 4 + 5 = 125; on the right it ends the text at
// 182 - 4 = 178.
TEST_F(ListTest, CellLayout)
{
    TestList* list = MakeList({{L"A", 200}, {L"B", 200}});
    AddRows(list, 1);
    const struct
    {
        int column;
        int imageIndex;
        // 0 puts the image left, 1 in the middle, 2 right. A centred image takes no room from the
        // text, whose rectangle stays as without an image.
        int align;
        bool noIcons;
        KvRect image;
        KvRect text;
    } cases[] = {
        {1, -1, 0, false, KvRect(), KvRect(105, 0, 197, 20)},
        {1, 0, 0, false, KvRect(100, 2, 116, 18), KvRect(125, 0, 197, 20)},
        {1, 0, 2, false, KvRect(182, 2, 198, 18), KvRect(105, 0, 178, 20)},
        {1, 0, 1, false, KvRect(142, 2, 158, 18), KvRect(105, 0, 197, 20)},
        {1, 0, 0, true, KvRect(), KvRect(105, 0, 197, 20)},
    };
    ASSERT_TRUE(UseFlatCheckIcons({0xFF102030, 0xFF203040, 0xFF304050}));
    list->UseSmallIcons();
    for (const auto& c : cases)
    {
        KvListCellInfo info(list, 0, c.column);
        // The rectangle is set by hand, so the result does not depend on the column widths of the
        // list.
        info.rect = KvRect(100, 0, 200, 20);
        info.imageIndex = c.imageIndex;
        info.imageAlign = c.align;
        info.noIcons = c.noIcons;
        KvRect icon, image, text;
        info.GetRects(0, &icon, &image, &text);
        // Only column 0 has the row icon, so column 1 must leave this empty even though small
        // icons are in use.
        EXPECT_TRUE(icon.IsEmpty());
        EXPECT_EQ(c.image, image) << c.imageIndex << " align " << c.align;
        EXPECT_EQ(c.text, text) << c.imageIndex << " align " << c.align;
    }
    // Column 0 with the small icons: the row's square, then 3 px.
    KvListCellInfo first(list, 0, 0);
    first.rect = KvRect(0, 0, 100, 20);
    KvRect icon, text;
    first.GetRects(0, &icon, nullptr, &text);
    EXPECT_EQ(KvRect(0, 1, 18, 19), icon);
    EXPECT_EQ(0 + 18 + 3 + 5, text.left);
    // No text room: an empty text rectangle.
    KvListCellInfo narrow(list, 0, 1);
    // In 7 pixels the text would run from 5 to 4. The result has to be an empty rectangle, not one
    // turned inside out.
    narrow.rect = KvRect(0, 0, 7, 20);
    narrow.GetRects(0, nullptr, nullptr, &text);
    EXPECT_TRUE(text.IsEmpty());
}

// The number of tiles per line is the width beside the vertical bar divided by tile width plus
// gap, and at least 1. So 1000 gives 1 instead of 0, and a sum of 0 gives 1 without a division.
TEST_F(ListTest, TileModeRowsPerLine)
{
    const struct
    {
        int width, gap;
        // A value of -1 stands for "calculate it", since the thickness of the scroll bar is only
        // known at run time.
        int perRow;
    } cases[] = {{0, 0, 1}, {100, 0, -1}, {90, 10, -1}, {1000, 0, 1}, {0, 50, -1}};
    for (const auto& c : cases)
    {
        TestList* list = MakeList({{L"A", 100}});
        list->tileMode = true;
        list->tileWidth = c.width;
        list->tileHorizontalGap = c.gap;
        list->tileHeight = 40;
        list->tileVerticalGap = 4;
        AddRows(list, 9);
        Layout(list);
        int vertical = 0, horizontal = 0;
        list->GetScrollbarThickness(&vertical, &horizontal);
        EXPECT_EQ(0, horizontal);
        // With a bar of 16, for example, a tile of 100 gives 384 / 100 = 3. A tile of 90 with a
        // gap of 10 must give the same.
        const int expected = c.perRow > 0 ? c.perRow : (400 - vertical) / (c.width + c.gap);
        EXPECT_EQ(expected, list->GetItemsPerRow()) << c.width << "+" << c.gap;
        EXPECT_FALSE(list->ShowsColumns());
        EXPECT_TRUE(list->GetHeader(false)->GetRect().IsEmpty());
        // The row's height is the tile's alone; the vertical gap of 4 is not part of it.
        EXPECT_EQ(40, list->GetItemByIndex(0)->GetHeight());
    }
}

// Images are kept by number. The list makes the check box image itself under 2 and the small icons
// under 1, and takes images from callers under numbers of their choice.
TEST_F(ListTest, ImageTable)
{
    TestList* list = MakeList({{L"A", 100}});
    EXPECT_EQ(nullptr, list->GetImageById(2));
    list->SetCheckBoxes(1);
    IKvImage* checks = list->GetImageById(2);
    ASSERT_NE(nullptr, checks);
    EXPECT_EQ(48, checks->GetWidth());
    EXPECT_EQ(16, checks->GetHeight());
    EXPECT_TRUE(list->GetHasCheckboxes());
    list->SetCheckBoxes(1);
    // Comparing the pointers shows that a second call does not make the image anew.
    EXPECT_EQ(checks, list->GetImageById(2)) << "kept while it exists";
    list->SetCheckBoxes(0);
    EXPECT_EQ(nullptr, list->GetImageById(2));

    std::unique_ptr<IKvImage> mine(CreateImage());
    ASSERT_TRUE(mine->Create(4, 2, nullptr, 0, nullptr, true));
    mine->Erase(0x0000FF, 255);
    // Cleared so that the check after SetImage sees the notification of this call and not of an
    // earlier one.
    list->imagesChanged = false;
    list->SetImage(mine.get(), 9);
    EXPECT_TRUE(list->imagesChanged);
    IKvImage* copy = list->GetImageById(9);
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(mine.get(), copy);
    EXPECT_EQ(mine->GetPixel(1, 1), copy->GetPixel(1, 1));
    // The list holds its own copy, so the caller keeps ownership and may destroy the original; the
    // width read next comes from the copy.
    mine.reset();
    EXPECT_EQ(4, list->GetImageById(9)->GetWidth());
    // A null image removes the entry under that number.
    list->SetImage(nullptr, 9);
    EXPECT_EQ(nullptr, list->GetImageById(9));
    ASSERT_TRUE(UseFlatCheckIcons({0xFF102030, 0xFF203040, 0xFF304050}));
    list->UseSmallIcons();
    EXPECT_NE(nullptr, list->GetImageById(1));
}

// IsKindOf answers for the class itself and the bases it names. KvColumnReportCtrl is used as a
// class further down, yet the list says no to that name.
TEST_F(ListTest, ClassNames)
{
    TestList* list = MakeList({});
    EXPECT_STREQ("KvListReportCtrl", list->GetClassName());
    for (const char* name : {"KvListReportCtrl", "KvReportCtrl", "KvControlWnd", "KvCompositeWnd", "KvLayoutWnd",
                             "KvCoreWnd", "KvWnd"})
        EXPECT_TRUE(list->IsKindOf(name)) << name;
    for (const char* name : {"KvColumnReportCtrl", "KvReportCtrlEx", "KvButton"})
        EXPECT_FALSE(list->IsKindOf(name)) << name;
}

// The rest is what lies below the last row, down to the client's bottom. In an empty list it
// begins under the header band, and a height of 16 stands in for the missing row.
TEST_F(ListTest, BlankAreas)
{
    TestList* list = MakeList({{L"A", 100}});
    KvRect gap, rest;
    int height = 0;
    ASSERT_TRUE(list->GetBlankAreas(&gap, &rest, &height));
    const int band = KvColumnReportCtrl::GetHeaderHeight();
    EXPECT_TRUE(gap.IsEmpty());
    EXPECT_EQ(KvRect(0, band, 400, 200), rest);
    EXPECT_EQ(16, height);
    AddRows(list, 3);
    ASSERT_TRUE(list->GetBlankAreas(&gap, &rest, &height));
    const KvRect last = list->GetItemRect(list->GetItemByIndex(2), true, true, false);
    EXPECT_EQ(KvRect(0, last.bottom, 400, 200), rest);
    // With rows present the height follows the last one, so the blank area can be continued in the
    // same measure.
    EXPECT_EQ(last.Height(), height);
    EXPECT_EQ(0, gap.Height());
}

TEST_F(ListTest, TheFactoryMakesAOneColumnListWithoutHeader)
{
    // The makers have to be installed before the host is asked for a list; without one the host
    // returns an invalid pointer, as the last check shows.
    KvInstallReportMakers();
    KvTypedWndPtr<KvListReportCtrl> list = host.AddListReportCtrl();
    ASSERT_TRUE(list.IsValid());
    EXPECT_TRUE(list->IsKindOf("KvListReportCtrl"));
    EXPECT_EQ(1, list->GetColumnCount());
    EXPECT_FALSE(list->showHeader);
    // The width of 250 reaches the single column through the layout forced next: the column takes
    // everything the vertical bar leaves.
    host.SetChildRect(list, 0, 0, 250, 120, false);
    static_cast<KvReportCtrlData*>(list.Get())->RecalcLayout(true);
    int vertical = 0, horizontal = 0;
    list->GetScrollbarThickness(&vertical, &horizontal);
    EXPECT_EQ(250 - vertical, list->GetColumnWidth(0));
    // A null maker removes the registration, so a test that needs the list maker after this one
    // has to install it again.
    KvRegisterControlMaker(KV_CONTROL_LIST_REPORT, nullptr);
    EXPECT_FALSE(host.AddListReportCtrl().IsValid());
}

}  // namespace

namespace {

// The row's pixels of one paint, as ARGB values by x, at the text's middle line.
std::vector<uint32_t> RowLine(const std::unique_ptr<CGDIBuffer>& buffer, int y, int width)
{
    std::vector<uint32_t> line;
    for (int x = 0; x < width; ++x)
        line.push_back(buffer->GetImage()->GetPixel(x, y));
    return line;
}

// Paints the same row twice, without and with the highlight, and compares pixels. Up to the word
// both must agree, which fails if the tags in the text are read as markup or shift anything.
TEST_F(ListTest, FindHighlightShowsAndLeavesTheRestOfTheTextAsItIs)
{
    TestList* list = MakeList({{L"A", 380}});
    const KvString text(L"a<b & c <font color=\"#FF0000\">R</font> Road");
    list->InsertItemAt(0, text, -1);
    Layout(list);
    const KvRect row = list->GetItemRect(list->GetItemByIndex(0), true, true, false);
    const int y = (row.top + row.bottom) / 2;
    const int width = 400;

    // Marks everything as changed so that the paint draws the whole row; the second paint needs it
    // again because find fields were written directly.
    list->SetDirty(~0u);
    const auto plain = RowLine(Paint(), y, width);
    list->findBarShown = true;
    list->findWords.Add(KvString(L"Road"));
    list->SetDirty(~0u);
    // The buffer is kept, unlike that of the first paint, because further lines of the row are
    // read from it below.
    std::unique_ptr<CGDIBuffer> buffer = Paint();
    const auto marked = RowLine(buffer, y, width);

    IKvFontManager* fonts = GetFontManager();
    ASSERT_NE(nullptr, fonts);
    const KvString before(L"a<b & c <font color=\"#FF0000\">R</font> ");
    // The word starts after the 5 pixel text inset and the measured width of everything before it.
    // The comparison stops one pixel earlier, as a letter's edge may reach over that line.
    const int wordLeft = 5 + fonts->MeasureText(before.GetString(), list->GetFont(), KV_TEXT_SINGLE_LINE,
                                                 KV_TEXT_NO_LIMIT).cx;
    // Everything before the word, the store's tags included, is drawn as without the highlight.
    for (int x = 0; x < wordLeft - 1; ++x)
        ASSERT_EQ(plain[size_t(x)], marked[size_t(x)]) << "x " << x;
    // The word itself is drawn on the highlight's background.
    const uint32_t back = 0xFF000000u | ctltest::PixelToSkin(uint32_t(GetSkinColor(29)) & 0xFFFFFF);
    int highlighted = 0;
    for (int yy = row.top; yy < row.bottom; ++yy)
    {
        const auto a = RowLine(buffer, yy, width);
        for (int x = wordLeft; x < width; ++x)
            highlighted += a[size_t(x)] == back && plain[size_t(x)] != back;
    }
    // A low limit, not an exact number: the letters cover part of the background, and how much
    // depends on the font.
    EXPECT_GT(highlighted, 60);
    // No red: the text's own tag never became markup.
    for (int x = 0; x < width; ++x)
        EXPECT_NE(0xFFFF0000u, marked[size_t(x)]) << x;
}

}  // namespace
