// The list-management window in a real window, driven with xdotool: an
// entry dragged with the left button held follows the pointer one sibling
// step per row (the rows are rebuilt under the pointer at every step), the
// Delete key removes and a typed "." does not, a double click edits the
// entry under the pointer, and a click on a button runs its command.
#include "ui/report/ReportWindowTestSupport.h"

#include "ui/controls/KvButton.h"
#include "ui/menus/KvListManageWnd.h"
#include "ui/menus/KvReportControls.h"

using namespace kvtest;

namespace {

// A flat owner list; moves, removals and edits logged.
class FlatOwner : public IKvListManageCallback
{
public:
    std::vector<std::string> entries;
    std::vector<std::string> calls;

    std::string Texts() const
    {
        std::string out;
        for (const std::string& e : entries)
            out += (out.empty() ? "" : " ") + e;
        return out;
    }
    int GetItemCount(KvListManageWnd*) override { return int(entries.size()); }
    KvString GetItemText(KvListManageWnd*, int index) override { return FromUTF8(entries.at(size_t(index))); }
    bool MoveItem(KvListManageWnd*, int from, int to) override
    {
        calls.push_back("move " + std::to_string(from) + "->" + std::to_string(to));
        std::swap(entries.at(size_t(from)), entries.at(size_t(to)));
        return true;
    }
    bool RemoveItem(KvListManageWnd*, int index, int, int, int, int) override
    {
        calls.push_back("remove " + std::to_string(index));
        entries.erase(entries.begin() + index);
        return true;
    }
    bool EditItem(KvListManageWnd*, int index, int, int, int, int) override
    {
        calls.push_back("edit " + std::to_string(index));
        return false;
    }
    bool AddItem(KvListManageWnd*, int insertIndex, int, int, int, int, int*) override
    {
        calls.push_back("add " + std::to_string(insertIndex));
        return false;
    }
};

class ListManageXTest : public rpttest::ReportXTest
{
protected:
    void SetUp() override
    {
        ReportXTest::SetUp();
        if (Stopped())
            return;
        KvInstallReportMakers();
    }
    void TearDown() override
    {
        if (HaveXdotool())
            Xdotool({"mouseup", "1"});
        handle = KvTypedWndPtr<KvListManageWnd>();
        ReportXTest::TearDown();
        KvRegisterControlMaker(KV_CONTROL_LIST_MANAGE, nullptr);
        KvRegisterControlMaker(KV_CONTROL_LIST_REPORT, nullptr);
    }
    KvListManageWnd* Make(const std::vector<std::string>& entries)
    {
        owner.entries = entries;
        KvTypedWndPtr<KvListManageWnd> made = w->AddListManageWnd(&handle, &owner);
        EXPECT_TRUE(made.IsValid());
        if (!made.IsValid())
            return nullptr;
        made->SetButtons(true, true, true, false, true, true);
        made->SetWindowPos(10, 10, 390, 280, 0, nullptr);
        made->RecalcLayout(true);
        made->Refill(true, 0);
        list = made->GetList();
        static_cast<KvReportCtrlData*>(list)->RecalcLayout(true);
        // A press within 10 ms of the report's making counts as the one
        // that closed a context menu.
        clock.Advance(1000);
        Focus(w);
        list->SetFocus();
        EXPECT_TRUE(Sentinel(w));
        return made.Get();
    }
    KvPoint Row(int index)
    {
        const KvRect r = list->GetItemRect(list->GetItemByIndex(index), true, true, false);
        return KvPoint(r.left + 30, (r.top + r.bottom) / 2);
    }
    void MoveTo(KvWnd* wnd, KvPoint p)
    {
        wnd->ClientToScreen(&p);
        ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y)}));
        ASSERT_TRUE(Sentinel(w));
    }
    void Button(const char* action)
    {
        ASSERT_EQ(0, Xdotool({action, "1"}));
        ASSERT_TRUE(Sentinel(w));
    }

    FlatOwner owner;
    KvTypedWndPtr<KvListManageWnd> handle;
    KvListManageList* list = nullptr;
};

TEST_F(ListManageXTest, ADraggedEntryFollowsThePointerRowByRow)
{
    KvListManageWnd* wnd = Make({"a", "b", "c", "d"});
    ASSERT_TRUE(wnd);
    MoveTo(list, Row(0));
    Button("mousedown");
    for (int row = 1; row <= 3; ++row)
    {
        SCOPED_TRACE(row);
        MoveTo(list, Row(row));
        EXPECT_EQ(wnd->GetSelectedIndex(), row);
    }
    Button("mouseup");
    EXPECT_EQ(owner.Texts(), "b c d a");
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"move 0->1", "move 1->2", "move 2->3"}));
    // And back up two rows.
    owner.calls.clear();
    MoveTo(list, Row(3));
    Button("mousedown");
    MoveTo(list, Row(2));
    MoveTo(list, Row(1));
    Button("mouseup");
    EXPECT_EQ(owner.Texts(), "b a c d");
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"move 3->2", "move 2->1"}));
}

TEST_F(ListManageXTest, KeysClicksAndButtons)
{
    KvListManageWnd* wnd = Make({"a", "b", "c"});
    ASSERT_TRUE(wnd);
    list->SetFocus();
    wnd->Refill(true, 1);
    ASSERT_TRUE(Sentinel(w));
    Key("period");
    EXPECT_EQ(owner.Texts(), "a b c");
    Key("Delete");
    EXPECT_EQ(owner.Texts(), "a c");
    EXPECT_EQ(wnd->GetSelectedIndex(), 1);

    // A double click on a row edits it.
    owner.calls.clear();
    MoveTo(list, Row(0));
    ASSERT_EQ(0, Xdotool({"click", "--repeat", "2", "--delay", "50", "1"}));
    ASSERT_TRUE(Sentinel(w));
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"edit 0"}));

    // The "Remove" button, clicked.
    owner.calls.clear();
    KvButton* remove = nullptr;
    for (int i = 0; i < wnd->GetButtons().GetCount(); ++i)
    {
        if (Narrow(wnd->GetButtons()[i]->text) == "Remove")
            remove = wnd->GetButtons()[i]->button.Get();
    }
    ASSERT_NE(remove, nullptr);
    const KvRect r = remove->GetClientRect();
    MoveTo(remove, KvPoint(r.right / 2, r.bottom / 2));
    Button("click");
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"remove 0"}));
    EXPECT_EQ(owner.Texts(), "c");
}

}  // namespace
