// A download-list-like list in a real window on a private Xvfb: the
// composite's AddListReportCtrl makes it, two InsertColumn calls add the
// status and size columns, and three rows show a progress bar in their
// status cell, advanced from a timer. Captures check the bar's front part
// against the cell layout; xdotool drags a header border and a title and
// clicks a title.
#include "ListTestSupport.h"
#include "ReportWindowTestSupport.h"

#include "system/IKvImage.h"
#include "ui/menus/KvReportControls.h"
#include "ui/report/KvListReportCtrl.h"
#include "ui/window/KvControlFactory.h"
#include "ui/window/KvControlsWnd.h"

using namespace kvtest;

namespace {

typedef ctltest::DisplayPalette D;

// The status column: a text and, for the first three rows, a progress bar.
class DownloadList : public KvListReportCtrl
{
public:
    enum
    {
        StatusColumn = 1,
        ProgressTimer = 77,
        ProgressIntervalMs = 100,
    };
    int progress[3] = {10, 35, 60};
    int ticks = 0;

    bool GetCellInfo(KvListCellInfo& info) override
    {
        if (info.column != StatusColumn || info.row < 0)
            return true;
        info.useText = true;
        if (info.row < 3)
        {
            info.text = KvString(L"Downloading");
            info.progress = progress[info.row];
        }
        else
            info.text = KvString(L"Waiting");
        return true;
    }
    intptr_t OnTimer(unsigned id) override
    {
        if (id != ProgressTimer)
            return KvListReportCtrl::OnTimer(id);
        ++ticks;
        for (int i = 0; i < 3; ++i)
        {
            progress[i] = std::min(100, progress[i] + 5);
            RedrawItem(GetItemByIndex(i), false, StatusColumn);
        }
        return 1;
    }
};

// The module's list maker, making the download list.
KvControlWnd* MakeDownloadList(KvCompositeWnd* parent, const KvControlSpec& /*spec*/)
{
    DownloadList* list = new DownloadList();
    list->showHeader = false;
    list->Create(KvWndPtr(parent), 0, 0, 0, 0);
    list->InsertColumn(0, KvString(), 0, -1);
    return list;
}

class DownloadListTest : public rpttest::ReportXTest
{
protected:
    void SetUp() override
    {
        rpttest::ReportXTest::SetUp();
        if (Stopped() || IsSkipped())
            return;
        ctltest::SkinOptions options;
        ctltest::AddDisplayControlsSkin(options);
        options.listEntries = R"(<Entry Name="HeaderBar" TextColor="FF0000"/>)";
        const std::string folder = m_dir.File("progress-skin") + "/";
        ASSERT_TRUE(ctltest::WriteTestSkin(folder, options));
        ASSERT_TRUE(GetSkinning(true)->LoadSkinFolder(FromUTF8(folder).GetString()));

        // A dialog paints its controls into its X window, for the captures.
        ASSERT_TRUE(CreateControlsWindow(&dialog, KvWndPtr(), L"Downloads", L"KvListTest",
                                         KV_WS_CAPTION | KV_WS_VISIBLE, 40, 40, 440, 340));
        ASSERT_TRUE(PumpUntil([&] { return dialog.IsWindowVisible(false, true); }));
        KvScopedControlMaker maker(KV_CONTROL_LIST_REPORT, &MakeDownloadList);
        KvTypedWndPtr<KvListReportCtrl> made = dialog.AddListReportCtrl();
        ASSERT_TRUE(made.IsValid());
        list = static_cast<DownloadList*>(made.Get());
        list->showHeader = true;
        list->SetColumnName(0, KvString(L"Title"));
        list->SetColumnWidth(0, 150);
        EXPECT_EQ(1, list->InsertColumn(1, KvString(L"Status"), 0, 160));
        EXPECT_EQ(2, list->InsertColumn(99, KvString(L"Size"), 0, 70));
        list->SetNoScrollAnimation(true);
        dialog.SetChildRect(made, 10, 10, 390, 280, false);
        for (int i = 0; i < 200; ++i)
            list->InsertItemAt(i, KvString((L"Track " + std::to_wstring(i)).c_str()), -1);
        for (int i = 0; i < 200; ++i)
            list->SetItemText(i, 2, KvString((std::to_wstring(3 + i % 7) + L" MB").c_str()));
        static_cast<KvReportCtrlData*>(list)->RecalcLayout(true);
        list->ReloadLook();
        dialog.InvalidateRect(false, nullptr, 0);
        ASSERT_TRUE(Sentinel(w));
    }
    void TearDown() override
    {
        if (HaveXdotool())
            Xdotool({"mouseup", "1"});
        dialog.DestroyWindow();
        rpttest::ReportXTest::TearDown();
    }
    XCapture Shot()
    {
        dialog.InvalidateRect(false, nullptr, 0);
        dialog.UpdateWindow();
        EXPECT_TRUE(Sentinel(w));
        return CaptureWindow(m_display, Window(dialog.GetXWindow()));
    }
    // The front and back pixels along the middle line of the row's bar,
    // and the bar the cell layout gives (window coordinates of the list).
    void Bar(const XCapture& shot, int row, int* front, int* back, KvRect* bar)
    {
        KvListCellInfo info(list, row, DownloadList::StatusColumn);
        info.rect = list->GetCellRect(list->GetItemByIndex(row), DownloadList::StatusColumn);
        list->GetCellInfo(info);
        KvRect text;
        info.GetRects(0, nullptr, nullptr, &text);
        const int textWidth =
            GetFontManager()->MeasureText(L"Downloading", list->GetFont(), KV_TEXT_SINGLE_LINE, KV_TEXT_NO_LIMIT).cx;
        info.GetProgressRects(text.left + textWidth, bar, nullptr);
        const KvPoint origin = list->GetRect().TopLeft();
        const int y = origin.y + (bar->top + bar->bottom) / 2;
        *front = *back = 0;
        for (int x = origin.x + bar->left; x < origin.x + bar->right; ++x)
        {
            const uint32_t p = shot.At(x, y) | 0xFF000000u;
            *front += p == D::progressFront;
            *back += p == D::progressBack;
        }
    }
    void Drag(KvPoint from, KvPoint to)
    {
        KvWnd* header = list->GetHeader(false);
        header->ClientToScreen(&from);
        header->ClientToScreen(&to);
        ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(from.x), std::to_string(from.y)}));
        ASSERT_TRUE(Sentinel(w));
        ASSERT_EQ(0, Xdotool({"mousedown", "1"}));
        ASSERT_TRUE(Sentinel(w));
        // In steps, as a hand moves.
        for (int i = 1; i <= 4; ++i)
        {
            const int x = from.x + (to.x - from.x) * i / 4, y = from.y + (to.y - from.y) * i / 4;
            ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(x), std::to_string(y)}));
            ASSERT_TRUE(Sentinel(w));
        }
        ASSERT_EQ(0, Xdotool({"mouseup", "1"}));
        ASSERT_TRUE(Sentinel(w));
    }
    std::vector<int> Order() { return rpttest::ColumnOrder(list); }

    KvControlsWnd dialog;
    DownloadList* list = nullptr;
};

TEST_F(DownloadListTest, ProgressFrontFollowsTheCellLayoutAndTheTimer)
{
    ASSERT_EQ(200, list->GetItemCount());
    EXPECT_EQ(3, list->GetColumnCount());
    XCapture shot = Shot();
    ASSERT_FALSE(shot.IsEmpty());
    for (int row = 0; row < 3; ++row)
    {
        int front = 0, back = 0;
        KvRect bar;
        Bar(shot, row, &front, &back, &bar);
        ASSERT_GT(bar.Width(), 10) << row;
        const int expected = int(float(bar.Width()) * float(list->progress[row]) / 100.0f);
        EXPECT_NEAR(expected, front, 1) << "row " << row;
        EXPECT_NEAR(bar.Width() - expected, back, 1) << "row " << row;
    }
    // A waiting row has no bar.
    {
        int front = 0, back = 0;
        KvRect bar;
        Bar(shot, 3, &front, &back, &bar);
        EXPECT_EQ(0, front + back);
    }
    // Ten ticks a second for a second.
    list->SetTimer(DownloadList::ProgressTimer, DownloadList::ProgressIntervalMs);
    Advance(1000);
    list->KillTimer(DownloadList::ProgressTimer);
    EXPECT_GE(list->ticks, 9);
    EXPECT_EQ(std::min(100, 35 + 5 * list->ticks), list->progress[1]);
    shot = Shot();
    for (int row = 0; row < 3; ++row)
    {
        int front = 0, back = 0;
        KvRect bar;
        Bar(shot, row, &front, &back, &bar);
        const int expected = int(float(bar.Width()) * float(list->progress[row]) / 100.0f);
        EXPECT_NEAR(expected, front, 1) << "row " << row << " after the timer";
    }
}

TEST_F(DownloadListTest, HeaderBorderAndTitleDrags)
{
    const int band = KvColumnReportCtrl::GetHeaderHeight();
    // The border between Title and Status, 60 px to the right.
    Drag(KvPoint(149, band / 2), KvPoint(209, band / 2));
    EXPECT_EQ(210, list->GetColumnWidth(0));
    // Far to the left: held at 16.
    Drag(KvPoint(209, band / 2), KvPoint(-50, band / 2));
    EXPECT_EQ(16, list->GetColumnWidth(0));
    list->SetColumnWidth(0, 150);
    static_cast<KvReportCtrlData*>(list)->RecalcLayout(false);
    // Size's title dragged over the left half of Title: it is shown first.
    Drag(KvPoint(340, band / 2), KvPoint(30, band / 2));
    EXPECT_EQ((std::vector<int>{2, 0, 1}), Order());
    EXPECT_EQ(-1, list->GetSortColumn()) << "a move is no click";
    // The cells follow the order.
    EXPECT_EQ(70, list->GetCellRect(list->GetItemByIndex(0), 0).left);
}

TEST_F(DownloadListTest, ClickingATitleSortsAndDrawsTheArrow)
{
    const int band = KvColumnReportCtrl::GetHeaderHeight();
    const KvRect status = list->GetColumnRect(1, true, true);
    auto inkAtRight = [&](const XCapture& shot) {
        // The header's red ink over the black list background.
        int n = 0;
        const KvPoint origin = list->GetRect().TopLeft();
        for (int y = origin.y; y < origin.y + band; ++y)
            for (int x = origin.x + status.right - 20; x < origin.x + status.right - 3; ++x)
            {
                const uint32_t p = shot.At(x, y);
                n += (p >> 16 & 0xFF) > 60 && (p >> 8 & 0xFF) < 40 && (p & 0xFF) < 40;
            }
        return n;
    };
    const int before = inkAtRight(Shot());
    KvPoint p(status.left + 40, band / 2);
    list->GetHeader(false)->ClientToScreen(&p);
    ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y)}));
    ASSERT_EQ(0, Xdotool({"click", "1"}));
    ASSERT_TRUE(Sentinel(w));
    EXPECT_EQ(1, list->GetSortColumn());
    EXPECT_TRUE(list->GetSortAscending());
    // The pointer leaves the header, so the capture shows the plain look.
    ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y + 150)}));
    ASSERT_TRUE(Sentinel(w));
    const int after = inkAtRight(Shot());
    EXPECT_GT(after, before + 4) << "the sort arrow is drawn at the title's right";
    Advance(600);
    ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y)}));
    ASSERT_EQ(0, Xdotool({"click", "1"}));
    ASSERT_TRUE(Sentinel(w));
    EXPECT_FALSE(list->GetSortAscending());
}

}  // namespace
