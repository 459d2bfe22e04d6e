// The report control in a real window on a private Xvfb, with the tool
// library's skin manager, colour table, fonts and small icons, the test
// skin and the built image library. Keys, clicks, the middle button and
// the wheels come from xdotool through the event loop; the timers (the
// deferred context menu, type-ahead) run on the command manager over a
// stepped manual clock. The loop never waits for xdotool (it would wait on
// the standing clock): xdotool's events are queued for the window when it
// ends, and a posted sentinel after them pumps until all are dispatched.
#include "ReportWindowTestSupport.h"

using namespace kvtest;
using rpttest::TextOf;
using rpttest::ReportHost;

namespace {

// What the focus goes to when a tooltip takes it.
class KvTooltipWnd : public KvSystemWnd
{
public:
    KV_DECLARE_WND_CLASS(KvTooltipWnd, KvSystemWnd)
};

// A report that logs its item clicks, activations and context menus.
class WindowReport : public rpttest::RecordingReport
{
public:
    std::vector<std::string> log;
    std::function<void()> onCallOut;  // runs inside activation and the context menu (may delete the report)
    bool* gone = nullptr;
    ~WindowReport() override
    {
        if (gone)
            *gone = true;
    }

    bool OnItemClick(KvReportCtrlItem* item, const KvPoint& point) override
    {
        log.push_back("click " + TextOf(item));
        return KvReportCtrl::OnItemClick(item, point);
    }
    bool OnItemActivate(KvReportCtrlItem* item, const KvPoint& point, bool byKeyboard) override
    {
        log.push_back("activate " + TextOf(item) + (byKeyboard ? " by key" : ""));
        if (onCallOut)
        {
            onCallOut();
            return true;
        }
        return KvReportCtrl::OnItemActivate(item, point, byKeyboard);
    }
    using KvReportCtrl::OnContextMenu;
    bool OnContextMenu(const KvReportItemArray& items, const KvPoint& /*screenPoint*/) override
    {
        std::string line = "menu";
        for (int i = 0; i < items.GetCount(); ++i)
            line += " " + TextOf(items.GetAt(i));
        log.push_back(line);
        if (onCallOut)
            onCallOut();
        return true;
    }
};

class ReportWindowTest : public rpttest::ReportXTest
{
protected:
    // A report of the window at the rectangle, with the tree, focused.
    WindowReport* Make(const std::string& tree, const KvRect& r = KvRect(10, 10, 210, 130),
                       const std::function<void(WindowReport*)>& configure = {}, bool focus = true)
    {
        return Place(new WindowReport(), tree, r, configure, focus);
    }
};

// --- keys --------------------------------------------------------------------------------------

TEST_F(ReportWindowTest, AnEmptyReportTakesItsKeysAndSelectsNothing)
{
    WindowReport* r = Make("");
    for (int key : {KvReportCtrl::KeyUp, KvReportCtrl::KeyDown, KvReportCtrl::KeyLeft, KvReportCtrl::KeyRight,
                    KvReportCtrl::KeyPageUp, KvReportCtrl::KeyPageDown, KvReportCtrl::KeyHome, KvReportCtrl::KeyEnd,
                    KvReportCtrl::KeyReturn})
        EXPECT_TRUE(r->HandleKey(key, false)) << key;
    EXPECT_FALSE(r->HandleKey(KvReportCtrl::KeySpace, false));
    for (const char* key : {"Down", "Up", "Next", "Prior", "Home", "End", "Return", "space", "Left", "Right"})
        Key(key);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(nullptr, r->GetSelectedItem(false));
    // A running type-ahead takes the space.
    Key("x");
    EXPECT_TRUE(r->HandleKey(KvReportCtrl::KeySpace, false));
    EXPECT_EQ("x ", Narrow(r->GetTypeAheadText()));
}

TEST_F(ReportWindowTest, TypeAheadJoinsLettersWithinThePauseAndStartsAgainAfterIt)
{
    // The focus selects zulu; a search starts after the selected row.
    WindowReport* r = Make("zulu apple banana abc cherry");
    ASSERT_EQ("zulu", TextOf(r->GetSelectedItem(false)));
    Key("a");
    EXPECT_EQ("apple", TextOf(r->GetSelectedItem(false)));
    Advance(1200);
    EXPECT_EQ(1200, r->GetTypeAheadElapsed());
    Key("b");
    EXPECT_EQ("ab", Narrow(r->GetTypeAheadText()));
    EXPECT_EQ("abc", TextOf(r->GetSelectedItem(false)));
    // 1250 ms without a character: the next one starts a new search.
    Advance(1250);
    EXPECT_EQ(-1, r->GetTypeAheadElapsed());
    Key("c");
    EXPECT_EQ("c", Narrow(r->GetTypeAheadText()));
    EXPECT_EQ("cherry", TextOf(r->GetSelectedItem(false)));
    // Ctrl with a letter is no type-ahead.
    Advance(1250);
    Key("ctrl+b");
    EXPECT_EQ(-1, r->GetTypeAheadElapsed());
    EXPECT_EQ("cherry", TextOf(r->GetSelectedItem(false)));
}

TEST_F(ReportWindowTest, SpaceDuringTypeAheadTogglesTheCheckBoxOnlyWithCheckBoxes)
{
    WindowReport* r = Make("x ab ac", KvRect(10, 10, 210, 130), [](WindowReport* report) { report->SetHasCheckboxes(true); });
    Key("a");
    ASSERT_EQ("ab", TextOf(r->GetSelectedItem(false)));
    Key("space");
    EXPECT_EQ(1, r->GetCheckState(At(*r, "ab"), nullptr)) << "checked";
    EXPECT_EQ("a", Narrow(r->GetTypeAheadText()));

    WindowReport* plain = Make("x a b", KvRect(220, 10, 390, 130));
    Key("a");
    Key("space");
    Key("b");
    EXPECT_EQ("a b", Narrow(plain->GetTypeAheadText()));
    EXPECT_EQ("a", TextOf(plain->GetSelectedItem(false)));
    EXPECT_EQ(0, plain->GetCheckState(At(*plain, "a"), nullptr));
}

TEST_F(ReportWindowTest, NavigationKeysFireSelectionChangesAndReturnActivates)
{
    WindowReport* r = Make(Rows(40));
    EXPECT_EQ("r0", TextOf(r->GetSelectedItem(false))) << "the focus selects the first row";
    EXPECT_EQ(1, Notes(30));
    Key("Down");
    EXPECT_EQ("r1", TextOf(r->GetSelectedItem(false)));
    const int before = Notes(30);
    EXPECT_EQ(2, before);
    int count = 0, lowest = 0, highest = 0;
    r->GetVisibleRows(&count, &lowest, &highest);
    Key("Next");
    EXPECT_EQ("r" + std::to_string(1 + std::max(1, highest - lowest)), TextOf(r->GetSelectedItem(false)));
    EXPECT_GT(highest - lowest, 1);
    EXPECT_EQ(before + 1, Notes(30));
    Key("End");
    EXPECT_EQ("r39", TextOf(r->GetSelectedItem(false)));
    EXPECT_LE(r->GetItemRect(At(*r, "r39"), true, true, false).bottom, r->GetItemArea(true).bottom)
        << "the last row scrolled into view";
    EXPECT_GT(r->GetScrollY(), 0);
    Key("Home");
    EXPECT_EQ("r0", TextOf(r->GetSelectedItem(false)));
    EXPECT_EQ(0, r->GetScrollY());
    EXPECT_EQ(before + 3, Notes(30));
    EXPECT_EQ(0, Notes(31));
    Key("Return");
    EXPECT_EQ(1, Notes(31));
    ASSERT_FALSE(r->log.empty());
    EXPECT_EQ("activate r0 by key", r->log.back());
    // Space on a selected row adds the anchor again: no change, no notice.
    Key("space");
    EXPECT_EQ(before + 3, Notes(30));
    EXPECT_EQ("r0", TextOf(r->GetSelectedItem(false)));
}

TEST_F(ReportWindowTest, LeftAndRightCollapseExpandAndGoToTheParent)
{
    WindowReport* r = Make("a(b c) d");
    r->SelectItem(At(*r, "a"), false, 1, false, 0);
    Key("Right");
    EXPECT_EQ("a", Expanded(*r));
    Key("Down");
    EXPECT_EQ("a/b", Selected(*r));
    Key("Left");
    EXPECT_EQ("a", Selected(*r)) << "to the parent";
    Key("Left");
    EXPECT_EQ("", Expanded(*r)) << "collapsed";
    Key("space");
    EXPECT_EQ("a", Expanded(*r)) << "space toggles a row with children";
}

// --- clicks ------------------------------------------------------------------------------------

TEST_F(ReportWindowTest, ClickingASelectedRowTogglesItAndTheExpanderNeverReachesTheClick)
{
    // Selecting expands nothing of itself here, so that only the clicks do.
    WindowReport* r = Make("a(b c) d", KvRect(10, 10, 210, 130),
                           [](WindowReport* report) { report->SetAutoExpandOnSelect(false); }, false);
    KvReportCtrlItem* a = At(*r, "a");
    ClickAt(r, TextPoint(r, a));
    EXPECT_EQ("a", Selected(*r));
    EXPECT_EQ("", Expanded(*r));
    EXPECT_EQ(1, Notes(30));
    clock.Advance(1000);  // no double click
    ClickAt(r, TextPoint(r, a));
    EXPECT_EQ("a", Selected(*r));
    EXPECT_EQ("a", Expanded(*r)) << "a click on the selected row expands it";
    EXPECT_EQ((std::vector<std::string>{"click a", "click a"}), r->log);

    r->log.clear();
    clock.Advance(1000);
    ClickAt(r, ButtonPoint(r, a));
    EXPECT_EQ("", Expanded(*r)) << "the expander collapses";
    EXPECT_TRUE(r->log.empty());
    EXPECT_EQ("a", Selected(*r));
}

TEST_F(ReportWindowTest, CtrlClickKeepsTheOnlySelectedRowUnlessEmptySelectionIsAllowed)
{
    WindowReport* r = Make("a b c", KvRect(10, 10, 210, 130), {}, false);
    ClickAt(r, TextPoint(r, At(*r, "a")));
    clock.Advance(1000);
    ClickAt(r, TextPoint(r, At(*r, "c")), "1", "ctrl");
    EXPECT_EQ("a c", Selected(*r));
    clock.Advance(1000);
    ClickAt(r, TextPoint(r, At(*r, "a")), "1", "ctrl");
    EXPECT_EQ("c", Selected(*r));
    clock.Advance(1000);
    ClickAt(r, TextPoint(r, At(*r, "c")), "1", "ctrl");
    EXPECT_EQ("c", Selected(*r)) << "the only selected row stays";
    clock.Advance(1000);
    ClickAt(r, KvPoint(20, 110));
    EXPECT_EQ("c", Selected(*r)) << "a click below the rows keeps it";

    r->SetAllowEmptySelection(true);
    clock.Advance(1000);
    ClickAt(r, TextPoint(r, At(*r, "c")), "1", "ctrl");
    EXPECT_EQ("", Selected(*r));
    r->SelectItem(At(*r, "b"), false, 1, false, 0);
    clock.Advance(1000);
    ClickAt(r, KvPoint(20, 110));
    EXPECT_EQ("", Selected(*r)) << "a click below the rows clears it";
    clock.Advance(1000);
    ClickAt(r, TextPoint(r, At(*r, "a")));
    ClickAt(r, TextPoint(r, At(*r, "c")), "1", "shift");
    EXPECT_EQ("a b c", Selected(*r));
}

TEST_F(ReportWindowTest, ADoubleClickActivatesThePressedRow)
{
    WindowReport* r = Make("a b");
    KvPoint p = TextPoint(r, At(*r, "b"));
    r->ClientToScreen(&p);
    ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y)}));
    ASSERT_EQ(0, Xdotool({"click", "--repeat", "2", "--delay", "30", "1"}));
    ASSERT_TRUE(Sentinel(w));
    EXPECT_EQ(1, Notes(31));
    ASSERT_FALSE(r->log.empty());
    EXPECT_EQ("activate b", r->log.back());
}

TEST_F(ReportWindowTest, ThePressThatClosesAContextMenuSelectsNothing)
{
    WindowReport* r = Make("a b c");
    r->SelectItem(At(*r, "a"), false, 1, false, 0);
    ClickAt(r, TextPoint(r, At(*r, "b")), "3");
    EXPECT_TRUE(r->log.empty()) << "the menu waits for its timer";
    Advance(1);
    ASSERT_EQ((std::vector<std::string>{"menu b"}), r->log);
    EXPECT_FALSE(r->IsContextMenuOpen());
    EXPECT_EQ("a", Selected(*r)) << "a separate focus leaves the selection";
    // At once (the clock stands): the press closed the menu.
    ClickAt(r, TextPoint(r, At(*r, "c")));
    EXPECT_EQ("a", Selected(*r));
    clock.Advance(1000);
    ClickAt(r, TextPoint(r, At(*r, "c")));
    EXPECT_EQ("c", Selected(*r));
}

TEST_F(ReportWindowTest, ARightClickHandsTheSelectionOrTheRowAlone)
{
    WindowReport* r = Make("a b c");
    r->SelectItem(At(*r, "a"), false, 1, false, 0);
    r->SelectItem(At(*r, "c"), true, 1, false, 0);
    ClickAt(r, TextPoint(r, At(*r, "c")), "3");
    Advance(20);
    ClickAt(r, TextPoint(r, At(*r, "b")), "3");
    Advance(20);
    EXPECT_EQ((std::vector<std::string>{"menu a c", "menu b"}), r->log);
    EXPECT_EQ("a c", Selected(*r));

    // Without a separate focus the row becomes the selection first.
    r->log.clear();
    r->SetSeparateFocus(false);
    ClickAt(r, TextPoint(r, At(*r, "b")), "3");
    Advance(20);
    EXPECT_EQ((std::vector<std::string>{"menu b"}), r->log);
    EXPECT_EQ("b", Selected(*r));
}

TEST_F(ReportWindowTest, AReportDeletedByItsActivationOrItsMenuIsNotTouchedAgain)
{
    for (const char* how : {"Return", "menu", "double click"})
    {
        WindowReport* r = Make("a b");
        bool gone = false;
        r->gone = &gone;
        r->onCallOut = [this, r] {
            KvWndPtr control(r);
            w->DeleteControl(&control, true);
        };
        if (std::string(how) == "Return")
        {
            Key("Return");
        }
        else if (std::string(how) == "menu")
        {
            ClickAt(r, TextPoint(r, At(*r, "b")), "3");
            Advance(20);
        }
        else
        {
            KvPoint p = TextPoint(r, At(*r, "b"));
            r->ClientToScreen(&p);
            ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y)}));
            ASSERT_EQ(0, Xdotool({"click", "--repeat", "2", "--delay", "30", "1"}));
            ASSERT_TRUE(Sentinel(w));
        }
        EXPECT_TRUE(gone) << how;
        if (!gone)
            r->onCallOut = nullptr;
        // The window goes on: keys and clicks reach what is left.
        Key("Down");
        ASSERT_TRUE(Sentinel(w));
    }
}

// --- focus -------------------------------------------------------------------------------------

TEST_F(ReportWindowTest, FocusLostToATooltipOrAChildFiresNothing)
{
    WindowReport* r = Make("a b");
    KvTooltipWnd* tip = new KvTooltipWnd();
    ASSERT_TRUE(CreateSystemWindow(Params(tip, 0, KV_WS_VISIBLE, KvRect(300, 300, 340, 320))));
    std::unique_ptr<KvTooltipWnd> ownedTip(tip);
    r->SetFocus();
    tip->SetFocus();
    EXPECT_EQ(0, Notes(1002)) << "a tooltip";
    r->SetFocus();
    TestControl* child = (new TestControl("child"))->In(r, KvRect(150, 80, 190, 100), true);
    child->SetFocus();
    EXPECT_EQ(0, Notes(1002)) << "a child of the report";
    r->SetFocus();
    LogWnd* other = MakeWindow(0, KV_WS_VISIBLE, KvRect(300, 200, 340, 220));
    Owned<LogWnd> ownedOther(other);
    other->SetFocus();
    EXPECT_EQ(1, Notes(1002)) << "another window";
}

TEST_F(ReportWindowTest, FocusSelectsTheFirstRowButNotWhenAClickBringsIt)
{
    WindowReport* r = Make("a b", KvRect(10, 10, 210, 130), {}, false);
    TestControl* other = (new TestControl("other"))->In(w, KvRect(250, 10, 300, 30), true);
    other->SetTabStop(true);
    other->SetFocus();
    ASSERT_FALSE(r->HasFocus(false, true));
    ClickAt(r, KvPoint(20, 110));
    EXPECT_TRUE(r->HasFocus(false, true)) << "the press focuses";
    EXPECT_EQ("", Selected(*r));
    other->SetFocus();
    r->SetFocus();
    EXPECT_EQ("a", Selected(*r)) << "focus without a click";
}

// --- middle button and wheels --------------------------------------------------------------------

TEST_F(ReportWindowTest, TheMiddleButtonScrollsOnlyInModeZeroWithABar)
{
    WindowReport* r = Make(Rows(60), KvRect(10, 10, 210, 130), {}, false);
    ASSERT_GT(r->GetMaxScrollY(), 0);
    KvPoint p = TextPoint(r, At(*r, "r1"));
    r->ClientToScreen(&p);
    ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y)}));
    ASSERT_EQ(0, Xdotool({"mousedown", "2"}));
    ASSERT_TRUE(Sentinel(w));
    CMiddleScrollHelper* helper = CMiddleScrollHelper::GetActive();
    ASSERT_NE(nullptr, helper);
    EXPECT_EQ(int(CMiddleScrollHelper::ModeVertical), helper->GetMode());
    ASSERT_EQ(0, Xdotool({"mouseup", "2"}));
    ASSERT_EQ(0, Xdotool({"click", "1"}));
    ASSERT_TRUE(PumpUntil([] { return CMiddleScrollHelper::GetActive() == nullptr; }));
    EXPECT_EQ("", Selected(*r)) << "mode 0 selects nothing";

    // The scroll window moves the bars, and the rows follow them.
    r->OnMiddleScroll(0, 45);
    EXPECT_EQ(45, r->GetScrollbars().GetVertical()->GetPos());
    EXPECT_EQ(45, r->GetScrollY());

    // Mode 1: a middle click selects the row and scrolls nothing.
    r->SetMiddleButtonMode(1);
    clock.Advance(1000);
    ClickAt(r, TextPoint(r, At(*r, "r4")), "2");
    EXPECT_EQ(nullptr, CMiddleScrollHelper::GetActive());
    EXPECT_EQ("r4", Selected(*r));

    // Mode 0 without a bar: nothing to scroll, no scroll window.
    WindowReport* small = Make("x y", KvRect(220, 10, 390, 130));
    clock.Advance(1000);
    ClickAt(small, TextPoint(small, At(*small, "x")), "2");
    EXPECT_EQ(nullptr, CMiddleScrollHelper::GetActive());
}

TEST_F(ReportWindowTest, TheWheelScrollsTheBarThatIsNeededOrReachesTheChild)
{
    WindowReport* tall = Make(Rows(60));
    ClickAt(tall, TextPoint(tall, At(*tall, "r1")), "5");
    EXPECT_GT(tall->GetScrollY(), 0) << "down";
    EXPECT_EQ(tall->GetScrollbars().GetVertical()->GetPos(), tall->GetScrollY());

    // Only too wide: the wheel scrolls sideways, and so does the horizontal wheel.
    WindowReport* wide = Make("a_row_whose_text_is_far_wider_than_the_report_itself b", KvRect(220, 10, 300, 130));
    ASSERT_LE(wide->GetMaxScrollY(), 0);
    ASSERT_GT(wide->GetMaxScrollX(), 0);
    // A point that stays inside the report as it scrolls.
    const KvPoint over(20, TextPoint(wide, At(*wide, "b")).y);
    ClickAt(wide, over, "5");
    const int x = wide->GetScrollX();
    EXPECT_GT(x, 0);
    EXPECT_EQ(wide->GetScrollbars().GetHorizontal()->GetPos(), x);
    ClickAt(wide, over, "6");
    EXPECT_LT(wide->GetScrollX(), x) << "button 6 scrolls left";
    ClickAt(wide, over, "7");
    EXPECT_EQ(x, wide->GetScrollX());

    // Nothing to scroll: the child under the pointer has the wheel.
    WindowReport* fits = Make("a b", KvRect(310, 10, 390, 130));
    EventLog childLog;
    TestControl* child = (new TestControl("child", &childLog))->In(fits, KvRect(10, 80, 60, 100), true);
    ASSERT_NE(nullptr, child);
    ClickAt(fits, KvPoint(20, 90), "5");
    EXPECT_NE(std::find_if(childLog.begin(), childLog.end(),
                           [](const std::string& line) { return line.find("wheel") != std::string::npos; }),
              childLog.end());
}

}  // namespace
