// Report rows' tooltips in a real window: a report subclass answers which
// cells have tooltips and which are cut off, xdotool rests the pointer on
// rows and empty space, the stepped clock runs the delays, and the tooltip
// windows' map state and geometry are read back from the X server.
#include "ui/controls/TooltipTestSupport.h"

#include "ui/report/KvTooltipReportCtrl.h"
#include "ui/report/ReportTestSupport.h"

#include <set>

using namespace tooltiptest;
using kvtest::TextOf;

namespace {

class TipReport : public KvTooltipReportCtrl
{
public:
    std::set<std::string> truncated;  // rows whose first cell is cut off
    bool editing = false;
    bool suppress = false;
    bool tracking = false;
    std::vector<std::string> asked;   // "<row> <column>" of each GetTooltipInfo
    std::function<void()> inMenu;     // runs while the context menu is open
    static const int kCellIndent = 20;

    bool IsTextTruncated(KvReportCtrlItem* item, int column, KvRect* rect) override
    {
        if (!item || !truncated.count(TextOf(item)))
            return false;
        if (rect)
        {
            // The cell's text starts a little inside the row.
            KvRect r = GetItemRect(item, true, true, false);
            r.left += kCellIndent;
            ClientToScreen(&r);
            *rect = r;
        }
        (void)column;
        return true;
    }
    bool GetTooltipInfo(KvReportCtrlItem* item, int column, intptr_t, intptr_t, KvString* text,
                        std::unique_ptr<IKvImage>*, bool*) override
    {
        asked.push_back(TextOf(item) + " " + std::to_string(column));
        *text = item ? kvtest::FromUTF8("Tip " + TextOf(item)) : KvString(L"Empty space");
        return true;
    }
    bool IsEditing(bool) override { return editing; }
    bool SuppressesPopups() override { return suppress; }
    bool IsTrackingMouse() override { return tracking; }
    using KvReportCtrl::OnContextMenu;
    bool OnContextMenu(const KvReportItemArray&, const KvPoint&) override
    {
        if (inMenu)
            inMenu();
        return true;
    }
};

class ReportTooltipTest : public TooltipXTest
{
protected:
    void SetUp() override
    {
        TooltipXTest::SetUp();
        if (Stopped() || IsSkipped())
            return;
        report = new TipReport();
        ASSERT_TRUE(report->Create(KvWndPtr(&host), 10, 60, 310, 260));
        host.AddControl(report, true);
        report->SetNoScrollAnimation(true);
        kvtest::Build(*report, "a b c");
        static_cast<KvReportCtrlData*>(report)->RecalcLayout(true);
        report->UpdateScrollbars();
        ASSERT_NE(nullptr, report->GetMainTooltip());
    }
    void TearDown() override
    {
        report = nullptr;
        TooltipXTest::TearDown();
    }

    KvReportCtrlItem* Row(const std::string& text)
    {
        for (KvReportCtrlItem* item = report->GetFirstItem(); item; item = report->GetNextItem(item, true, true, 0))
            if (TextOf(item) == text)
                return item;
        ADD_FAILURE() << "no row " << text;
        return nullptr;
    }
    // A screen point over the row, x pixels from its left edge.
    KvPoint OverRow(const std::string& text, int x = 10)
    {
        KvRect r = report->GetItemRect(Row(text), true, true, false);
        report->ClientToScreen(&r);
        return KvPoint(r.left + x, (r.top + r.bottom) / 2);
    }
    KvTooltipWnd& Main() { return report->GetMainTooltip()->window; }
    bool MainShown() { return Main().IsWindow() && IsMapped(Main().GetHandle()); }

    TipReport* report = nullptr;  // owned by the host
};

TEST_F(ReportTooltipTest, OverEmptySpaceTheMainTooltipAsksWithoutAnItem)
{
    report->EnableTruncationTooltip(true);
    KvRect area = report->GetItemArea(true);
    KvPoint below(area.left + 30, area.bottom - 10);
    report->ClientToScreen(&below);
    ASSERT_EQ(nullptr, report->GetItemAtPoint(KvPoint(area.left + 30, area.bottom - 10), nullptr, false));
    MoveTo(below);
    EXPECT_EQ(0, report->GetMainTooltip()->GetKey(below).item);
    EXPECT_EQ(0, report->GetMainTooltip()->GetKey(below).column);
    Advance(750);
    EXPECT_EQ(std::vector<std::string>{"(null) 0"}, report->asked);
    EXPECT_TRUE(MainShown());
    EXPECT_EQ("Empty space", kvtest::Narrow(Main().GetFetchedText()));
    EXPECT_FALSE(report->GetTruncationTooltip()->window.IsShown()) << "the truncation tooltip shows nothing there";
}

TEST_F(ReportTooltipTest, AnotherRowHidesTheTooltipAndWaitsItsOwnDelay)
{
    MoveTo(OverRow("a"));
    Advance(750);
    ASSERT_TRUE(MainShown());
    EXPECT_EQ("Tip a", kvtest::Narrow(Main().GetFetchedText()));
    EXPECT_EQ(reinterpret_cast<intptr_t>(Row("a")), Main().GetCurrentKey().item);
    MoveTo(OverRow("b"));
    EXPECT_FALSE(MainShown()) << "a new row hides the old tooltip at once";
    Advance(749);
    EXPECT_FALSE(MainShown());
    Advance(1);
    ASSERT_TRUE(MainShown());
    EXPECT_EQ("Tip b", kvtest::Narrow(Main().GetFetchedText()));
    // A change of the rows (flag 1) hides it as well.
    report->SetDirty(1u);
    EXPECT_FALSE(MainShown());
}

TEST_F(ReportTooltipTest, NoTooltipWhileEditingSuppressingOrTracking)
{
    struct Case
    {
        const char* what;
        std::function<void(bool)> set;
    };
    const Case cases[] = {
        {"an in-place editor", [&](bool on) { report->editing = on; }},
        {"popups suppressed", [&](bool on) { report->suppress = on; }},
        {"the lasso", [&](bool on) { report->tracking = on; }},
    };
    int step = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Shown first, then the state comes: the next move hides it.
        MoveTo(OverRow("a", 10 + step));
        Advance(750);
        ASSERT_TRUE(MainShown());
        c.set(true);
        MoveTo(OverRow("a", 12 + step));
        EXPECT_FALSE(MainShown());
        // Resting while it lasts shows nothing.
        MoveTo(OverRow("b", 10 + step));
        Advance(800);
        EXPECT_FALSE(MainShown());
        c.set(false);
        step += 5;
    }
}

TEST_F(ReportTooltipTest, NoTooltipWhileTheContextMenuIsOpen)
{
    MoveTo(OverRow("a"));
    Advance(750);
    ASSERT_TRUE(MainShown());
    bool open = false;
    bool shownInMenu = true;
    report->inMenu = [&] {
        open = report->IsContextMenuOpen();
        KvPoint p = OverRow("a", 14);
        report->ScreenToClient(&p);
        report->OnMouseMove(&p);
        shownInMenu = MainShown();
    };
    ASSERT_EQ(0, Xdotool({"click", "3"}));
    Advance(0);  // the release schedules the menu 1 ms ahead
    Advance(1);
    ASSERT_TRUE(open) << "the menu ran";
    EXPECT_FALSE(shownInMenu);
}

TEST_F(ReportTooltipTest, ACutOffCellWithALineBreakGetsNoMainTooltip)
{
    Row("b")->SetText(L"first line\nsecond line", 0);
    report->truncated = {"first line\nsecond line", "c"};
    MoveTo(OverRow("first line\nsecond line"));
    Advance(800);
    EXPECT_FALSE(MainShown());
    EXPECT_TRUE(report->asked.empty()) << "the report is not asked";
    // Cut off without a line break: the main tooltip is asked as usual.
    MoveTo(OverRow("c"));
    Advance(750);
    EXPECT_TRUE(MainShown());
    EXPECT_EQ(std::vector<std::string>{"c 0"}, report->asked);
}

TEST_F(ReportTooltipTest, ANarrowRowAnchorsTheTooltipAndAWideOneThePointer)
{
    // A child row is indented, so narrower than the view; a top-level row
    // spans the whole view.
    kvtest::Build(*report, "x", Row("a"));
    report->ExpandItem(Row("a"), 1, false);
    static_cast<KvReportCtrlData*>(report)->RecalcLayout(true);
    KvReportCtrlTooltip* tip = report->GetMainTooltip();
    const KvRect area = report->GetItemArea(true);
    const KvRect child = report->GetItemRect(Row("x"), true, true, false);
    ASSERT_FALSE(child.IsEmpty());
    ASSERT_LT(child.Width(), area.Width());
    const KvPoint p = OverRow("x");
    KvRect onScreen = child;
    report->ClientToScreen(&onScreen);
    EXPECT_EQ(Text(onScreen), Text(tip->GetAnchorRect(tip->GetKey(p), p)));

    ASSERT_EQ(area.Width(), report->GetItemRect(Row("b"), true, true, false).Width());
    const KvPoint q = OverRow("b");
    EXPECT_EQ(Text(KvRect(q.x - 5, q.y - 10, q.x + 5, q.y + 20)), Text(tip->GetAnchorRect(tip->GetKey(q), q)));
    // No row: the pointer's rectangle too.
    EXPECT_EQ(Text(KvRect(95, 190, 105, 220)), Text(tip->GetAnchorRect(KvTooltipKey(0, 0, -1, 0), KvPoint(100, 200))));

    // Shown over the child row, the tooltip sits below the row.
    MoveTo(p);
    Advance(750);
    ASSERT_TRUE(MainShown());
    EXPECT_EQ(onScreen.bottom - KV_IMAGE_FRAME_TOP, ServerRect(Main().GetHandle()).top);
}

TEST_F(ReportTooltipTest, TheTruncationTooltipLiesExactlyOverTheCellTextAfter50Ms)
{
    report->EnableMainTooltip(false);
    report->EnableTruncationTooltip(true);
    report->truncated = {"b"};
    KvTooltipWnd& tip = report->GetTruncationTooltip()->window;
    // Not cut off: nothing.
    MoveTo(OverRow("a"));
    Advance(100);
    EXPECT_FALSE(tip.IsShown());
    MoveTo(OverRow("b"));
    Advance(49);
    EXPECT_FALSE(tip.IsShown());
    Advance(1);
    ASSERT_TRUE(tip.IsShown()) << "50 ms";
    EXPECT_EQ("b", kvtest::Narrow(tip.GetFetchedText()));
    KvRect cell;
    ASSERT_TRUE(report->IsTextTruncated(Row("b"), 0, &cell));
    const KvRect server = ServerRect(tip.GetHandle());
    // No frame: the text, 6 inside the window, starts at the cell's text.
    EXPECT_EQ(cell.left - 6, server.left);
    EXPECT_EQ(cell.top - 6, server.top);
    EXPECT_EQ(tip.GetTextSize().cx + 12, server.Width());
    EXPECT_EQ(tip.GetTextSize().cy + 12, server.Height());
}

}  // namespace
