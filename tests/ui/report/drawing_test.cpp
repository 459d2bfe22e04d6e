// The report's drawing layer, headless, with the tool library's colour
// table, fonts and small icons, the test skin and the built image library:
// colour choices, the three passes and who draws in them, a paint whose
// clip misses the rows, check-box icons, the draw-item cache with its
// budget and animation clock, and the report font.
#include "ReportCtrlTestSupport.h"

#include "ui/controls/KvFontDescriptor.h"
#include "ui/skin/KvSmallIconHelper.h"

using namespace rpttest;
using kvtest::At;

namespace {

// Adds nothing to the base fixture but a suite name for these tests, and a base for the draw-item
// fixture further down.
class ReportDrawTest : public ReportCtrlTest
{
};

// --- colours -------------------------------------------------------------------------------

TEST_F(ReportDrawTest, TextColoursOfTheRowAndOfTheScheme)
{
    RecordingReport* r = Make("a b");
    // A reference into the control, so the assignments below take effect in the rows' own
    // GetTextColor(), which is handed the report.
    KvReportCtrlColors& c = r->GetColors();
    c.textColor = 0xFF000000;  // black, with a byte the row's colour drops
    c.backColor = 0x00FFFFFF;  // white
    c.selectedTextColor = 0xAA112233;
    c.overTextColor = 0xBB445566;
    c.hotTextColor = 0x778899;
    c.hotSelectedTextColor = 0xAABBCC;
    KvReportCtrlItem* a = At(*r, "a");
    KvReportCtrlItem* b = At(*r, "b");
    // The flag stays on b for the whole table, which is why b's case expects the dimmed colour
    // although it passes dimmed as false.
    b->ModifyFlags(0, KvReportItemFlags::Disabled);

    struct Case
    {
        const char* what;
        KvReportCtrlItem* row;
        bool selected, hot, dimmed;
        uint32_t expected;
    };
    // Dimmed is decided first, then selected, then hot. A row answers hot with overTextColor, not
    // hotTextColor, and clears the top byte: 0xAA112233 comes back as 0x112233. Dimming moves each
    // channel a little under three fifths of the way to the back colour: from 0 towards 255 that
    // is 152, or 0x98.
    const Case rows[] = {
        {"dimmed black on white", a, false, false, true, 0x989898},
        {"dimmed wins over selected", a, true, true, true, 0x989898},
        {"a disabled row is dimmed", b, true, false, false, 0x989898},
        {"selected", a, true, true, false, 0x112233},
        {"hot", a, false, true, false, 0x445566},
        {"plain", a, false, false, false, 0x000000},
    };
    for (const Case& t : rows)
        EXPECT_EQ(t.expected, t.row->GetTextColor(r, t.selected, t.hot, t.dimmed))
            << t.what;

    KvReportRowState hot;
    hot.hot = true;
    struct SchemeCase
    {
        const char* what;
        const KvReportRowState* row;
        bool selected, over, dimmed;
        uint32_t expected;
    };
    // The scheme's own function keeps the top byte, except that a dimmed colour gets 0xFF there. A
    // row state that is hot comes before the selected and over arguments, and together with
    // selected it has a colour of its own. Without a row state selected wins over over.
    const SchemeCase scheme[] = {
        {"dimmed, opaque", nullptr, false, false, true, 0xFF989898},
        {"hot and selected", &hot, true, false, false, 0xAABBCC},
        {"hot", &hot, false, true, false, 0x778899},
        {"selected", nullptr, true, true, false, 0xAA112233},
        {"over", nullptr, false, true, false, 0xBB445566},
        {"plain", nullptr, false, false, false, 0xFF000000},
    };
    for (const SchemeCase& t : scheme)
        EXPECT_EQ(t.expected, c.GetTextColor(t.row, t.selected, t.over, t.dimmed)) << t.what;

    // Each channel on its own, the negative steps truncated toward zero:
    // 150 - 89, 100 - 59, 10 + 113.
    c.textColor = 0x000A6496;
    c.backColor = 0x00C80000;
    // The lowest channel shows the rounding: 150 - 89 = 61, or 0x3D. Rounding the negative step
    // down would subtract 90 and give 0x3C.
    EXPECT_EQ(0xFF7B293Du, c.GetTextColor(nullptr, false, false, true));
    EXPECT_EQ(0x7B293Du, a->GetTextColor(r, false, false, true));
}

TEST_F(ReportDrawTest, BackColoursBlendAndFallBack)
{
    RecordingReport* r = Make("a");
    // A copy this time: the control's own colours stay as the skin loaded them, and the checks at
    // the end of the test rely on that.
    KvReportCtrlColors c = r->GetColors();
    c.backColor = 0x10203040;
    c.selectedBackColor = 0x50607080;
    c.alternateBackColor = 0x00AAAAAA;
    c.overBackColor = 0x00BBBBBB;
    c.hotBackColor = 0x00CCCCCC;
    c.disabledBackColor = 0x00DDDDDD;

    // Only the fields that matter to a case are set. The odd state keeps the default for
    // fullSelection, and its selected case expects the unblended colour.
    KvReportRowState odd, even, hot, partial;
    odd.order = 3;
    even.order = 4;
    hot.hot = true;
    partial.fullSelection = false;
    struct Case
    {
        const char* what;
        bool alternate;
        const KvReportRowState* row;
        bool selected, over, dimmed;
        uint32_t expected;
    };
    // The cases go down the order of precedence: dimmed, hot, over, selected, then the alternate
    // colour for odd rows. The first one sets everything at once and must still give the disabled
    // colour; the third is an odd row whose over colour beats the alternate one.
    const Case cases[] = {
        {"dimmed", false, &hot, true, true, true, 0x00DDDDDD},
        {"hot", false, &hot, false, true, false, 0x00CCCCCC},
        {"over", true, &odd, false, true, false, 0x00BBBBBB},
        {"odd row with alternate rows", true, &odd, false, false, false, 0x00AAAAAA},
        {"odd row without them", false, &odd, false, false, false, 0x10203040},
        {"even row", true, &even, false, false, false, 0x10203040},
        {"no row state", true, nullptr, false, false, false, 0x10203040},
        {"selected without a row state", false, nullptr, true, false, false, 0x50607080},
        {"selected, full selection", false, &odd, true, false, false, 0x50607080},
        // Every byte, alpha too, 127/256 of the way: 0x40 * 127 / 256 = 31.
        {"selected, partial selection", false, &partial, true, false, false, 0x2F3F4F5F},
    };
    for (const Case& t : cases)
    {
        // All cases share c, so the switch is set anew for each one.
        c.alternateRows = t.alternate;
        EXPECT_EQ(t.expected, c.GetBackColor(t.row, t.selected, t.over, t.dimmed)) << t.what;
    }
    c.alternateRows = true;
    EXPECT_EQ(0x00AAAAAAu, c.GetRowBackColor(1));
    // Row -1 takes the plain back colour even though the number is odd. In C++ -1 % 2 is -1, so a
    // test for "not 0" would pick the alternate colour here.
    EXPECT_EQ(0x10203040u, c.GetRowBackColor(-1));
    EXPECT_EQ(0x10203040u, c.GetRowBackColor(2));
    c.backColor = 0;
    c.selectedBackColor = 0xFFFFFFFF;
    // The widest step in all four bytes: 255 * 127 / 256 = 126, or 0x7E. A carry from one byte
    // into the next, or a top byte treated as signed, would show up here.
    EXPECT_EQ(0x7E7E7E7Eu, c.GetBackColor(&partial, true, false, false));

    // The test skin gives "List" a back and a selected back only: the other
    // entries take the colour table's fallbacks.
    const KvReportCtrlColors& loaded = r->GetColors();
    // The top byte is masked off, so these two lines check the colour channels alone. The
    // comparisons after them take the whole value.
    EXPECT_EQ(0x000000u, loaded.backColor & 0xFFFFFF);
    EXPECT_EQ(0xFFFFFFu, loaded.selectedBackColor & 0xFFFFFF);
    EXPECT_EQ(loaded.backColor, loaded.hotBackColor);
    EXPECT_EQ(loaded.textColor, loaded.overTextColor);
    EXPECT_EQ(loaded.selectedTextColor, loaded.hotSelectedTextColor);
    EXPECT_EQ(uint32_t(GetSkinColor(9)), loaded.overBackColor);
}

// --- the passes ----------------------------------------------------------------------------

TEST_F(ReportDrawTest, CallingThreadRowsComeFirstInEveryPassAndRowsDrawThemselves)
{
    RecordingReport* r = Make("a b c d");
    // Names the rows to be drawn on the calling thread. Row c is third in the tree, so its place
    // at the front of each pass can only come from this.
    r->serial = {"c"};
    EXPECT_EQ(1, r->GetDrawThreadCount());
    EXPECT_EQ(nullptr, r->FindDrawItem(At(*r, "a")));
    Paint();
    // Each entry is the pass and the row. A pass runs through all four rows before the next one
    // starts, giving 3 * 4 = 12 entries.
    const std::vector<std::string> expected = {"0 c", "0 a", "0 b", "0 d", "1 c", "1 a", "1 b", "1 d",
                                               "2 c", "2 a", "2 b", "2 d"};
    EXPECT_EQ(expected, r->items);
    // Without a draw-item factory every row draws itself in every pass, all
    // on the UI thread.
    EXPECT_EQ(expected, r->rows);
}

TEST_F(ReportDrawTest, RowsOutsideTheClipAreSkippedAndTheRowAboveTheViewIsDrawn)
{
    std::string tree;
    for (int i = 0; i < 30; ++i)
        tree += "r" + std::to_string(i) + " ";
    RecordingReport* r = Make(tree);
    // Measured rather than assumed, because it depends on the font. The check below rules out 0,
    // with which the scrolling would not move anything.
    const int rowHeight = r->GetItemRect(At(*r, "r0"), true, true, false).Height();
    ASSERT_GT(rowHeight, 0);
    // Half a row scrolled away: r2 is partly above the view.
    r->SetScrollPosition(-1, rowHeight * 5 / 2, false);
    Paint();
    ASSERT_FALSE(r->items.empty());
    // With rows 20 high the offset is 50: r0 and r1 end at 40 and are gone, while r2 runs from 40
    // to 60 and still shows its lower half, so it has to come first.
    EXPECT_EQ("0 r2", r->items.front());

    // A clip over one row draws that row only (and the one reaching into it).
    r->items.clear();
    KvReportCtrlItem* r4 = At(*r, "r4");
    KvRect row = r->GetItemRect(r4, true, true, false);
    CGDIBuffer buffer;
    const KvRect client = r->KvControlWnd::GetClientRect();
    ASSERT_TRUE(MakeBuffer(buffer, client.Width(), client.Height()));
    // Two pixels short of the row at top and bottom, so that the clip does not touch r3 or r5.
    const KvRect inside(row.left, row.top + 2, row.right, row.bottom - 2);
    buffer.SetClipBox(&inside);
    // Far outside the control, so that no row is drawn as hot.
    KvPoint cursor(-1000, -1000);
    r->OnDraw(&buffer, 0, 0, client.Width(), client.Height(), &cursor);
    EXPECT_EQ((std::vector<std::string>{"0 r4", "1 r4", "2 r4"}), r->items);
}

TEST_F(ReportDrawTest, AClipThatMissesTheItemAreaDrawsBorderAndChildrenButNoRows)
{
    RecordingReport* r = Make("a b", KvRect(10, 10, 210, 130), [](RecordingReport* report) { report->SetBorder(true); });
    // The child covers x 50 to 90 from y 0 down, so it lies across the border's top line as well
    // as the item area.
    kvtest::TestControl* child = (new kvtest::TestControl("child"))->In(r, KvRect(50, 0, 90, 12), true);
    child->colour = 0x00FF00;
    const KvRect client = r->KvControlWnd::GetClientRect();
    const KvRect area = r->GetItemArea(true);
    ASSERT_GE(area.top, 1) << "the border lies outside the item area";

    CGDIBuffer buffer;
    ASSERT_TRUE(MakeBuffer(buffer, client.Width(), client.Height()));
    // One pixel high: it takes in the border's top line but ends where the item area can begin at
    // the earliest, as just asserted.
    const KvRect topRow(0, 0, client.Width(), 1);
    buffer.SetClipBox(&topRow);
    KvPoint cursor(-1000, -1000);
    // Called by hand ahead of OnDraw(), since this test paints into a buffer with a clip of its
    // own instead of using Paint().
    r->UpdateVisualState(&cursor);
    EXPECT_TRUE(r->OnDraw(&buffer, 0, 0, client.Width(), client.Height(), &cursor));
    EXPECT_TRUE(r->items.empty());
    // x 10 is clear of the child, so the border shows there. At x 60, further down, the child's
    // colour is expected, so the child is drawn over the border.
    EXPECT_EQ(Pixel(r->GetColors().textColor), buffer.GetImage()->GetPixel(10, 0)) << "border";
    EXPECT_EQ(Pixel(r->GetColors().textColor), buffer.GetImage()->GetPixel(client.Width() - 1, 0)) << "right edge";
    EXPECT_EQ(1u, child->draws.size());
    EXPECT_EQ(Pixel(0x00FF00), buffer.GetImage()->GetPixel(60, 0)) << "child control";

    // The same paint over everything draws the rows.
    buffer.SetClipBox(nullptr);
    r->OnDraw(&buffer, 0, 0, client.Width(), client.Height(), &cursor);
    // Two rows in three passes. It also shows that the empty list before was the clip's doing and
    // not a report without rows.
    EXPECT_EQ(6u, r->items.size());
}

TEST_F(ReportDrawTest, CheckStatesDrawTheirIcons)
{
    // Three different flat colours, so that the one pixel in the middle of an icon tells which
    // icon was drawn.
    const uint32_t colours[3] = {0xFF102030, 0xFF405060, 0xFF708090};  // unchecked, checked, grayed
    ASSERT_TRUE(UseFlatCheckIcons(colours));
    RecordingReport* r = Make("s0 s1 s2 s3", KvRect(10, 10, 210, 130),
                              [](RecordingReport* report) { report->SetHasCheckboxes(true); });
    for (int state = 0; state < 4; ++state)
        ASSERT_TRUE(r->SetCheckState(At(*r, "s" + std::to_string(state)), state));
    const KvRect client = r->KvControlWnd::GetClientRect();
    CGDIBuffer buffer;
    ASSERT_TRUE(MakeBuffer(buffer, client.Width(), client.Height()));
    KvPoint cursor(-1000, -1000);
    r->UpdateVisualState(&cursor);
    r->OnDraw(&buffer, 0, 0, client.Width(), client.Height(), &cursor);

    // State 3 (fixed) has no icon of its own: it draws "Unchecked".
    const uint32_t expected[4] = {colours[0], colours[1], colours[2], colours[0]};
    for (int state = 0; state < 4; ++state)
    {
        KvReportCtrlItem* row = At(*r, "s" + std::to_string(state));
        KvRect rect, button, image, text, background, check;
        // Gives all the parts of a row at once; only the check rectangle is used here. It must not
        // be empty, or its middle would be a point outside any icon.
        ASSERT_TRUE(row->GetRects(r, &rect, &button, &image, &text, &background, &check));
        ASSERT_FALSE(check.IsEmpty()) << state;
        EXPECT_EQ(expected[state], buffer.GetImage()->GetPixel(check.left + check.Width() / 2,
                                                               check.top + check.Height() / 2))
            << "state " << state;
    }
}

// --- draw items ----------------------------------------------------------------------------

class DrawItemTest : public ReportDrawTest
{
protected:
    // Makes a flat list r0, r1 and so on whose rows get draw items from the test factory, which
    // notes what it makes and draws in record. The tests paint once before they look at the cache.
    RecordingReport* MakeList(int rows)
    {
        std::string tree;
        for (int i = 0; i < rows; ++i)
            tree += "r" + std::to_string(i) + " ";
        RecordingReport* r = Make(tree);
        factory = new TestDrawItemFactory(&record);
        EXPECT_TRUE(r->SetDrawItemFactory(factory, true));
        r->EnableDrawItems(true);
        return r;
    }
    DrawItemRecord record;
    TestDrawItemFactory* factory = nullptr;
};

TEST_F(DrawItemTest, DrawItemsStandForTheRowsInViewAndDrawInPassOne)
{
    RecordingReport* r = MakeList(30);
    r->SelectItem(At(*r, "r1"), false, 1, false, 0);
    Paint();
    int columns = 0, perPage = 0, first = 0, last = 0;
    ASSERT_TRUE(r->GetGridMetrics(&columns, &perPage, &first, &last));
    EXPECT_EQ(0, first);
    // Both ends of the range are included, hence the + 1: rows 0 to 9 would need ten draw items.
    EXPECT_EQ(last - first + 1, r->GetDrawItemCount());
    EXPECT_EQ(1, factory->updates);
    // The rows with a draw item no longer draw themselves; their draw items
    // draw once, in pass 1, in the row's selected state.
    EXPECT_TRUE(r->rows.empty() || r->rows.front().find("r0") == std::string::npos);
    ASSERT_GE(record.draws.size(), 2u);
    // An entry is the row's place in the list, followed by its state if it has one. There is one
    // entry per row, not one per pass, so the second entry is already r1.
    EXPECT_EQ("0", record.draws[0]);
    EXPECT_EQ("1 selected", record.draws[1]);
    auto* item = static_cast<TestDrawItem*>(r->FindDrawItem(At(*r, "r3")));
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(3, item->Order());
}

TEST_F(DrawItemTest, AListKeepsNoSpareDrawItems)
{
    RecordingReport* r = MakeList(60);
    Paint();
    const int inView = r->GetDrawItemCount();
    ASSERT_GT(inView, 0);
    EXPECT_EQ(0, r->GetMaxColumn());
    const int rowHeight = r->GetItemRect(At(*r, "r0"), true, true, false).Height();
    const int updates = r->GetCacheUpdateCount();

    // Three rows on: the rows that left give up their draw items, the rows
    // that came take them, and the budget of an ordinary list (0) deletes
    // whatever is left over.
    r->SetScrollPosition(-1, rowHeight * 3, false);
    Paint();
    // One paint brings the cache up to date once, however many rows came into view.
    EXPECT_EQ(updates + 1, r->GetCacheUpdateCount());
    EXPECT_EQ(0, r->GetSpareDrawItemCount());
    // Made less deleted is the number of draw items still alive. As it equals the number in use,
    // none is left that the cache has lost track of: with 12 made and 2 deleted, 10 must belong to
    // rows.
    EXPECT_EQ(record.made - record.deleted, r->GetDrawItemCount());
    EXPECT_EQ(nullptr, r->FindDrawItem(At(*r, "r0")));

    // All the way down: every spare is deleted.
    r->SetScrollPosition(-1, r->GetMaxScrollY(), false);
    Paint();
    EXPECT_EQ(0, r->GetSpareDrawItemCount());
    EXPECT_EQ(record.made - record.deleted, r->GetDrawItemCount());
    EXPECT_GT(record.deleted, 0);

    // Draw items off: the cache is emptied.
    r->EnableDrawItems(false);
    EXPECT_EQ(0, r->GetDrawItemCount());
    // Equal totals mean that every draw item ever made has been deleted, those of the rows still
    // in view included.
    EXPECT_EQ(record.made, record.deleted);
}

TEST_F(DrawItemTest, AnAnimationTickPassesAtMostOneSecond)
{
    RecordingReport* r = MakeList(5);
    Paint();
    ASSERT_EQ(5, r->GetDrawItemCount());
    // A minute passes before the first tick, but the animation advances by 1000 only. The rest is
    // dropped and not carried over, since the second tick, 40 ms later, passes exactly 40.
    clock.Advance(60000);
    r->OnTimer(KvReportCtrlDraw::DrawItemTimer);
    clock.Advance(40);
    r->OnTimer(KvReportCtrlDraw::DrawItemTimer);
    EXPECT_EQ(std::vector<int>(5, 1000), std::vector<int>(record.steps.begin(), record.steps.begin() + 5));
    // Running to the end of the list also proves that there are no more than ten steps, one for
    // each of the five draw items per tick.
    EXPECT_EQ(std::vector<int>(5, 40), std::vector<int>(record.steps.begin() + 5, record.steps.end()));
}

// --- font ------------------------------------------------------------------------------------

TEST_F(ReportDrawTest, GetFontAnswersTheFontSetReportFontGave)
{
    RecordingReport* r = Make("a");
    KvFontDescriptor wanted;
    ASSERT_TRUE(wanted.FromFont(GetFontManager()->GetDefaultFont()));
    // Height and weight are moved away from the default font, so that a query which simply
    // answered the default could not pass.
    wanted.Height = wanted.Height * 2;
    wanted.Weight = 700;
    IKvFont* font = wanted.CreateFont();
    ASSERT_NE(nullptr, font);
    r->SetReportFont(font, false);

    // A copy of its own, answered by every font query of the control.
    IKvFont* own = r->GetFont();
    ASSERT_NE(nullptr, own);
    // The control must not hand back the caller's font, because this test deletes that one below
    // while the report lives on.
    EXPECT_NE(font, own);
    KvFontDescriptor got;
    ASSERT_TRUE(got.FromFont(own));
    EXPECT_EQ(wanted.Height, got.Height);
    EXPECT_EQ(700, got.Weight);
    // The same font is asked for through the event interface and then through the window class,
    // which fills a holder. Comparing pointers shows that all the ways lead to one object, not to
    // equal copies.
    EXPECT_EQ(own, static_cast<KvWndEvents*>(r)->GetFont());
    KvOwnedPtr<IKvFont> holder;
    r->KvControlWnd::GetFont(&holder);
    EXPECT_EQ(own, holder.Get());
    EXPECT_EQ(own->GetLineHeight(), r->GetFontHeight());
    EXPECT_EQ(own->GetAverageCharWidth(), r->GetAverageCharWidth());
    EXPECT_EQ(r->GetFontHeight(), r->GetTextHeight());
    delete font;

    // Without a font the service's default comes back.
    r->SetReportFont(nullptr, false);
    // The descriptor is filled again from the current font; otherwise the doubled height from
    // before would be compared.
    ASSERT_TRUE(got.FromFont(r->GetFont()));
    KvFontDescriptor standard;
    ASSERT_TRUE(standard.FromFont(GetFontManager()->GetDefaultFont()));
    EXPECT_EQ(standard.Height, got.Height);
}

}  // namespace
