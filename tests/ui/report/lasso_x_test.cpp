// The report's pointer gestures in a real window: right-button lassos,
// left-button item drags, the lasso's auto-scroll on the lasso timer over
// the stepped clock, and how far the lasso is drawn. The buttons are held
// with xdotool, so the pointer state the report reads is the X server's.
#include "ReportWindowTestSupport.h"

#include "ui/report/KvReportCtrlEx.h"
#include "system/IKvImage.h"
#include "ui/window/CGDIBuffer.h"

using namespace kvtest;
using rpttest::At;
using rpttest::Selected;
using rpttest::TextOf;

namespace {

class GestureReport : public KvReportCtrlEx
{
public:
    std::vector<std::string> log;  // "drag <items>", "click <item>"

    int BeginDragItems(const KvReportItemArray& items, const KvPoint& point) override
    {
        std::string line = "drag";
        for (int i = 0; i < items.GetCount(); ++i)
            line += " " + TextOf(items.GetAt(i));
        log.push_back(line);
        return KvReportCtrlEx::BeginDragItems(items, point);
    }
    bool OnItemClick(KvReportCtrlItem* item, const KvPoint& point) override
    {
        log.push_back("click " + TextOf(item));
        return KvReportCtrlEx::OnItemClick(item, point);
    }
};

class LassoTest : public rpttest::ReportXTest
{
protected:
    void TearDown() override
    {
        // No button stays held for the next test.
        if (HaveXdotool())
        {
            Xdotool({"mouseup", "1"});
            Xdotool({"mouseup", "3"});
        }
        rpttest::ReportXTest::TearDown();
    }
    GestureReport* MakeReport(const std::string& tree, bool lasso, const KvRect& r = KvRect(10, 10, 210, 130))
    {
        GestureReport* report = Place(new GestureReport(), tree, r, std::function<void(GestureReport*)>(), false);
        report->lassoEnabled = lasso;
        return report;
    }
    void MoveTo(KvReportCtrl* r, KvPoint p)
    {
        r->ClientToScreen(&p);
        ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y)}));
        ASSERT_TRUE(Sentinel(w));
    }
    // The lasso timer's tick: the band follows the pointer.
    void Tick()
    {
        clock.Advance(40);
        ASSERT_TRUE(Sentinel(w));
    }
    void Button(const char* action, const std::string& button)
    {
        ASSERT_EQ(0, Xdotool({action, button}));
        ASSERT_TRUE(Sentinel(w));
    }
    static KvPoint Text(KvReportCtrl* r, const char* item) { return TextPoint(r, At(*r, item)); }
};

TEST_F(LassoTest, TheButtonAndTheOptionDecideBetweenLassoAndItemDrag)
{
    const struct
    {
        bool lasso;
        const char* button;
        bool fromSelected;  // the press on the selected item b, else on empty space
        bool lassoes;
        const char* drag;
    } cases[] = {
        {false, "1", true, false, "drag b"},
        {false, "3", true, false, "drag b"},
        {true, "1", true, false, "drag b"},
        {true, "1", false, false, nullptr},
        {true, "3", true, true, nullptr},
        {true, "3", false, true, nullptr},
    };
    for (const auto& c : cases)
    {
        GestureReport* r = MakeReport("a b c", c.lasso);
        r->SelectItem(At(*r, "b"), false, 1, false, 0);
        const KvPoint from = c.fromSelected ? Text(r, "b") : KvPoint(100, 110);
        MoveTo(r, from);
        Button("mousedown", c.button);
        // Within the pressed cell nothing starts.
        MoveTo(r, KvPoint(from.x + 3, from.y));
        EXPECT_FALSE(r->IsLassoActive());
        EXPECT_TRUE(r->log.empty());
        MoveTo(r, KvPoint(from.x + 5, c.fromSelected ? from.y + 40 : from.y - 80));
        EXPECT_EQ(c.lassoes, r->IsLassoActive()) << c.lasso << c.button << c.fromSelected;
        const std::string drags = r->log.empty() ? std::string() : r->log[0];
        EXPECT_EQ(c.drag ? c.drag : "", drags) << c.lasso << c.button << c.fromSelected;
        Button("mouseup", c.button);
        EXPECT_FALSE(r->IsLassoActive());
        KvWndPtr handle(r);
        w->DeleteControl(&handle);
        ASSERT_TRUE(Sentinel(w));
    }
}

TEST_F(LassoTest, TheLassoSelectsWhatItTouchesAndItsReleaseIsNoClick)
{
    GestureReport* r = MakeReport("a b c d e", true);
    MoveTo(r, Text(r, "a"));
    Button("mousedown", "3");
    MoveTo(r, KvPoint(Text(r, "c").x + 20, Text(r, "c").y));
    ASSERT_TRUE(r->IsLassoActive());
    // It starts at the press; the timer's tick brings the end to the pointer.
    EXPECT_EQ("", Selected(*r));
    Tick();
    EXPECT_EQ("a b c", Selected(*r));
    // Back up: the selection is exactly what the band touches now.
    MoveTo(r, KvPoint(Text(r, "b").x + 20, Text(r, "b").y));
    EXPECT_EQ("a b", Selected(*r));
    Button("mouseup", "3");
    EXPECT_FALSE(r->IsLassoActive());
    EXPECT_TRUE(r->log.empty());
    // With Shift the band adds to the selection.
    r->SelectItem(At(*r, "e"), false, 1, false, 0);
    MoveTo(r, KvPoint(Text(r, "c").x + 30, Text(r, "c").y));
    ASSERT_EQ(0, Xdotool({"keydown", "shift"}));
    Button("mousedown", "3");
    MoveTo(r, KvPoint(Text(r, "d").x + 40, Text(r, "d").y));
    ASSERT_EQ(0, Xdotool({"keyup", "shift"}));
    Tick();
    EXPECT_EQ("c d e", Selected(*r));
    Button("mouseup", "3");
}

TEST_F(LassoTest, HoldingThePointerBelowTheEdgeScrollsOnEveryTick)
{
    std::string tree;
    for (int i = 0; i < 60; ++i)
        tree += "r" + std::to_string(i) + " ";
    GestureReport* r = MakeReport(tree, true);
    MoveTo(r, Text(r, "r0"));
    Button("mousedown", "3");
    // Below the control, in the host window.
    MoveTo(r, KvPoint(60, static_cast<KvReportCtrlLayout*>(r)->GetClientRect().bottom + 30));
    ASSERT_TRUE(r->IsLassoActive());
    Tick();
    int lastScroll = r->GetScrollY();
    int lastEnd = r->lassoEndY;
    EXPECT_GT(lastScroll, 0);
    for (int tick = 0; tick < 3; ++tick)
    {
        Tick();
        EXPECT_GT(r->GetScrollY(), lastScroll) << tick;
        // The end stays under the pointer, in content coordinates.
        EXPECT_EQ(r->lassoEndY - lastEnd, r->GetScrollY() - lastScroll) << tick;
        lastScroll = r->GetScrollY();
        lastEnd = r->lassoEndY;
    }
    Button("mouseup", "3");
    EXPECT_FALSE(r->IsLassoActive());
    const int stopped = r->GetScrollY();
    clock.Advance(200);
    ASSERT_TRUE(Sentinel(w));
    EXPECT_EQ(stopped, r->GetScrollY());
}

TEST_F(LassoTest, TheDragImageShowsTheDraggedItemsOnly)
{
    GestureReport* r = MakeReport("a b c", false);
    KvOwnedPtr<IKvImage> holder;
    // Nothing to drag: the holder stays empty.
    r->GetDragImage(&holder);
    EXPECT_EQ(nullptr, holder.Get());
    r->SelectItem(At(*r, "b"), false, 1, false, 0);
    MoveTo(r, Text(r, "b"));
    Button("mousedown", "1");
    MoveTo(r, KvPoint(Text(r, "b").x + 5, Text(r, "b").y + 40));
    Button("mouseup", "1");
    ASSERT_EQ(1, r->dragItems.GetCount());
    r->GetDragImage(&holder);
    ASSERT_NE(nullptr, holder.Get());
    const KvRect client = r->KvControlWnd::GetClientRect();
    EXPECT_EQ(client.Width(), holder->GetWidth());
    EXPECT_EQ(client.Height(), holder->GetHeight());
    // Pixels where b's row lies, none where a's and c's do.
    auto painted = [&](const char* item) {
        const KvRect row = r->GetItemRect(At(*r, item), true, true, false);
        for (int y = row.top; y < row.bottom; ++y)
            for (int x = row.left; x < row.right; ++x)
                if (holder->GetPixel(x, y) >> 24)
                    return true;
        return false;
    };
    EXPECT_TRUE(painted("b"));
    EXPECT_FALSE(painted("a"));
    EXPECT_FALSE(painted("c"));
    // An item deleted since the drag began leaves the drag.
    KvReportCtrlItem* b = At(*r, "b");
    r->DeleteItem(b);
    KvOwnedPtr<IKvImage> after;
    r->GetDragImage(&after);
    EXPECT_EQ(nullptr, after.Get());
    EXPECT_EQ(0, r->dragItems.GetCount());
}

TEST_F(LassoTest, AHugeLassoIsDrawnOnlyJustBeyondThePaintedArea)
{
    GestureReport* r = MakeReport("a b c", true);
    r->lassoActive = true;
    r->lassoStartX = -50000;
    r->lassoStartY = -50000;
    r->lassoEndX = 50000;
    r->lassoEndY = 50000;
    // A paint of a part of the control, as an expose of that part asks.
    CGDIBuffer buffer;
    const KvRect client = r->KvControlWnd::GetClientRect();
    ASSERT_TRUE(buffer.Create(client.Width(), client.Height(), nullptr, 0, nullptr, false, false) && buffer.IsReady());
    const KvRect part(30, 20, 120, 70);
    buffer.SetClipBox(&part);
    KvPoint cursor(-1000, -1000);
    r->OnDraw(&buffer, 0, 0, client.Width(), client.Height(), &cursor);
    EXPECT_EQ(KvRect(14, 4, 136, 86), r->GetLastLassoDrawRect());
    // A band inside the area is drawn as it is.
    r->lassoStartX = 40;
    r->lassoStartY = 30;
    r->lassoEndX = 60;
    r->lassoEndY = 50;
    r->OnDraw(&buffer, 0, 0, client.Width(), client.Height(), &cursor);
    EXPECT_EQ(r->ContentToWindowRect(KvRect(40, 30, 60, 50), true, true), r->GetLastLassoDrawRect());
    r->lassoActive = false;
}

}  // namespace
