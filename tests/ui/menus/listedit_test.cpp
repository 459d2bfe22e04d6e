// The list-edit window without a display: values and choices in and the
// KVLD text out, adding typed values, rows that map to their values (an
// empty value has no row), renaming, check boxes, dragging, the context
// menu's entries and commands. (Under Xvfb: listedit_x_test.cpp.)
#include "ui/report/ListEditTestSupport.h"
#include "ui/report/ReportCtrlTestSupport.h"

#include "ui/menus/KvComboBox.h"
#include "ui/menus/KvListEditWnd.h"
#include "ui/menus/KvMenu.h"
#include "ui/menus/KvMenuManager.h"
#include "ui/window/KvMenuGlobalState.h"

using kvtest::FromUTF8;
using kvtest::Narrow;
using listedittest::Kvld;
using listedittest::Strings;

namespace {

class ListEditTest : public rpttest::ReportCtrlTest
{
protected:
    void SetUp() override
    {
        ReportCtrlTest::SetUp();
        if (Stopped())
            return;
        GetMenuGlobalState().recentValues.RemoveAll();
        wnd = new KvListEditWnd();
        ASSERT_TRUE(wnd->Create(KvWndPtr(&host)));
        host.AddControl(wnd, true);
        wnd->SetWindowPos(10, 10, 310, 290, 0, nullptr);
        wnd->RecalcLayout(true);
        list = wnd->GetList();
        for (int code : {1000, 1001, 1002})
        {
            KvCallbackHandlers h;
            h.plain = [this, code] { notes.push_back(code); };
            wnd->AddNotificationCallback(nullptr, code, h);
        }
    }
    void TearDown() override
    {
        GetMenuGlobalState().recentValues.RemoveAll();
        ReportCtrlTest::TearDown();
    }

    // "text:check" per row, the check bits of the row.
    std::string Rows()
    {
        std::string out;
        for (int i = 0; i < list->GetItemCount(); ++i)
        {
            KvReportCtrlItem* item = list->GetItemByIndex(i);
            out += (i ? " " : "") + Narrow(list->GetItemTextByIndex(i, 0)) + ":" + std::to_string(item->GetCheckBits());
        }
        return out;
    }
    std::string Values() { return listedittest::States(wnd->GetData()); }
    std::string SelectedText()
    {
        const int s = list->GetSelectedIndex(false);
        return s < 0 ? "-" : Narrow(list->GetItemTextByIndex(s, 0));
    }
    // The menu of the row as "text [off] #id/data" lines.
    std::string Menu(int row)
    {
        KvMenuManager manager;
        KvMenu* root = manager.Init(KvWndPtr(list), nullptr);
        list->FillContextMenu(root, row);
        std::string out;
        for (int i = 0; i < root->GetItems().GetCount(); ++i)
        {
            const KvMenuItem* item = root->GetItems()[i];
            std::string line;
            if (item->flags & KVMF_SEPARATOR)
                line = "-";
            else
                line = Narrow(item->text) + ((item->flags & KVMF_GRAYED) ? " [off]" : "") + " #" +
                       std::to_string(item->id) + "/" + std::to_string(int(item->data));
            out += (out.empty() ? "" : "|") + line;
        }
        return out;
    }

    KvListEditWnd* wnd = nullptr;
    KvListEditList* list = nullptr;
    std::vector<int> notes;
};

TEST_F(ListEditTest, ValuesAndChoicesInKvldOut)
{
    const KvStringArray choices = Strings({"Rock", "jazz", "Blues"});
    wnd->SetValues(Kvld({{"Rock", 1}, {"Ambient", 2}, {"", 1}}), &choices);
    // Choices kept sorted; each one not held yet becomes an unchecked value.
    EXPECT_EQ(Narrow(wnd->GetChoices().Join(L",")), "Blues,jazz,Rock");
    // The Add box offers them, with an empty input.
    ASSERT_NE(wnd->GetCombo(), nullptr);
    KvStringArray offered;
    wnd->GetCombo()->GetItemTexts(offered);
    EXPECT_EQ(Narrow(offered.Join(L",")), "Blues,jazz,Rock");
    EXPECT_EQ(Narrow(wnd->GetCombo()->GetSelectionText()), "");
    EXPECT_EQ(Narrow(wnd->GetCombo()->cueText), "Add");
    EXPECT_EQ(Values(), "Rock:1 Ambient:2 :1 Blues:0 jazz:0");
    // The empty value has no row.
    EXPECT_EQ(Rows(), "Rock:1 Ambient:2 Blues:0 jazz:0");
    EXPECT_EQ(wnd->GetKvldText(), Kvld({{"Rock", 1}, {"Ambient", 2}, {"", 1}, {"Blues", 0}, {"jazz", 0}}));

    // Text that is no KVLD text leaves no values.
    wnd->SetValues(L"Rock; Jazz", nullptr);
    EXPECT_EQ(Rows(), "");
    EXPECT_EQ(Narrow(wnd->GetKvldText()), "(4:KVLD)(1:1)(1:1)");
}

TEST_F(ListEditTest, FiftyChoicesShowAsRowsFiftyOneDoNot)
{
    struct Case
    {
        int choices;
        int values;
        int rows;
    };
    // Half the values are choices: 50 choices and 50 values give 25 more rows.
    const Case cases[] = {{50, 50, 75}, {51, 50, 50}, {1, 0, 1}, {50, 51, 51}, {0, 3, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.choices) + " choices, " + std::to_string(c.values) + " values");
        std::vector<std::string> names;
        for (int i = 0; i < c.choices; ++i)
            names.push_back("c" + std::to_string(100 + i));
        KvListEditData data;
        // Every other value is one of the choices.
        for (int i = 0; i < c.values; ++i)
            data.Append(FromUTF8(i % 2 ? "c" + std::to_string(100 + i) : "v" + std::to_string(i)), 1);
        const KvStringArray choices = Strings(names);
        wnd->SetValues(data.ToKvldText(), &choices);
        EXPECT_EQ(list->GetItemCount(), c.rows);
    }
}

TEST_F(ListEditTest, TypedValuesAreAddedChecked)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, int>> values;
        bool ordered;
        const char* typed;
        const char* result;
        const char* selected;
    };
    const std::vector<Case> cases = {
        {"two values at once, checked", {{"b", 0}}, true, "a;c", "a:1 b:0 c:1", "c"},
        {"another letter case checks the value held", {{"Rock", 0}, {"Jazz", 1}}, false, "rock", "Rock:1 Jazz:1",
         "Rock"},
        {"one value into sorted place", {{"a", 1}, {"c", 1}}, true, "b", "a:1 b:1 c:1", "b"},
        {"several into an empty list keep their order", {}, true, "z; y ;x", "z:1 y:1 x:1", "x"},
        {"an unsorted list takes them at the end", {{"c", 1}, {"a", 1}}, true, "b", "c:1 a:1 b:1", "b"},
        {"blanks and empty pieces are skipped", {}, true, " ; ;; ", "", "-"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        wnd->SetValues(Kvld(c.values, c.ordered), nullptr);
        wnd->AddValues(FromUTF8(c.typed), true);
        EXPECT_EQ(Values(), c.result);
        EXPECT_EQ(SelectedText(), c.selected);
    }
    // What was added is remembered, newest first, once each.
    EXPECT_EQ(Narrow(GetRecentValues().Join(L",")), "b,x,y,z,rock,c,a");
}

TEST_F(ListEditTest, RowsKeepTheirValuesPastEmptyOnes)
{
    wnd->SetValues(Kvld({{"a", 1}, {"", 1}, {"b", 0}, {"c", 1}}), nullptr);
    EXPECT_EQ(Rows(), "a:1 b:0 c:1");
    // Renaming the row of b (row 1, value 2).
    KvReportItemArray items;
    items.Add(list->GetItemByIndex(1));
    EXPECT_TRUE(list->SetEditText(items, 0, L"B"));
    EXPECT_EQ(Values(), "a:1 :1 B:0 c:1");
    EXPECT_EQ(SelectedText(), "B");
    // Checking c's row checks c.
    list->SetCheck(list->GetItemByIndex(2), 0);
    EXPECT_EQ(Values(), "a:1 :1 B:0 c:0");
    // "Move Up" on c's row puts c above B, not above the empty value.
    list->RunCommand(KvListEditList::CommandMove, -1, KvString(), 2);
    EXPECT_EQ(Values(), "a:1 :1 c:0 B:0");
    EXPECT_EQ(SelectedText(), "c");
    // A value renamed to empty goes from the rows at the refill; the rows
    // after it still act on their own values.
    items.RemoveAll();
    items.Add(list->GetItemByIndex(0));
    list->SetEditText(items, 0, KvString());
    EXPECT_EQ(Rows(), "c:0 B:0");
    list->SetCheck(list->GetItemByIndex(1), 1);
    EXPECT_EQ(Values(), ":1 :1 c:0 B:1");
    items.RemoveAll();
    items.Add(list->GetItemByIndex(0));
    list->SetEditText(items, 0, L"C");
    EXPECT_EQ(Values(), ":1 :1 C:0 B:1");
    EXPECT_EQ(wnd->GetKvldText(), Kvld({{"", 1}, {"", 1}, {"C", 0}, {"B", 1}}));
}

TEST_F(ListEditTest, CheckingARowWithoutAValueAddsIt)
{
    wnd->SetValues(Kvld({{"a", 1}}), nullptr);
    // A row put in by hand stands for no value.
    KvReportCtrlItem* extra = list->InsertItem(nullptr, KvReportCtrlData::InsertLast, L"extra", -1, 99);
    ASSERT_NE(extra, nullptr);
    list->SetCheck(extra, 0);
    EXPECT_EQ(Values(), "a:1");
    list->SetCheck(extra, 1);
    EXPECT_EQ(Values(), "a:1 extra:1");
    // The row stays and now stands for its value.
    EXPECT_TRUE(list->IsItemValid(extra));
    EXPECT_EQ(list->GetRowValue(1), 1);
    list->SetCheck(extra, 0);
    EXPECT_EQ(Values(), "a:1 extra:0");
}

TEST_F(ListEditTest, MoveCommandsAtTheEnds)
{
    wnd->SetValues(Kvld({{"a", 1}, {"b", 1}, {"c", 1}}), nullptr);
    list->RunCommand(KvListEditList::CommandMove, -1, KvString(), 0);
    EXPECT_EQ(Values(), "a:1 b:1 c:1");
    EXPECT_EQ(SelectedText(), "-");
    list->RunCommand(KvListEditList::CommandMove, 1, KvString(), 2);
    EXPECT_EQ(Values(), "a:1 b:1 c:1");
    EXPECT_EQ(SelectedText(), "-");
    list->RunCommand(KvListEditList::CommandMove, 1, KvString(), 0);
    EXPECT_EQ(Values(), "b:1 a:1 c:1");
    EXPECT_EQ(SelectedText(), "a");
    // No row: nothing.
    list->RunCommand(KvListEditList::CommandMove, 1, KvString(), -1);
    EXPECT_EQ(Values(), "b:1 a:1 c:1");

    list->RunCommand(KvListEditList::CommandSort, 0, KvString(), 0);
    EXPECT_EQ(Values(), "a:1 b:1 c:1");
    list->RunCommand(KvListEditList::CommandCheck, 0, KvString(), -1);
    EXPECT_EQ(Values(), "a:0 b:0 c:0");
    list->RunCommand(KvListEditList::CommandCheck, 1, KvString(), -1);
    EXPECT_EQ(Values(), "a:1 b:1 c:1");
}

TEST_F(ListEditTest, DraggingJumpsToTheRowUnderThePointer)
{
    wnd->SetValues(Kvld({{"a", 1}, {"", 1}, {"b", 1}, {"c", 1}, {"d", 1}}), nullptr);
    auto rowPoint = [&](int index) {
        const KvRect r = list->GetItemRect(list->GetItemByIndex(index), true, true, false);
        return KvPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    KvReportItemArray items;
    items.Add(list->GetItemByIndex(0));
    EXPECT_EQ(list->BeginDragItems(items, rowPoint(3)), 1);
    EXPECT_EQ(Rows(), "b:1 c:1 d:1 a:1");
    EXPECT_EQ(list->GetPressItem(), list->GetItemByIndex(3));
    EXPECT_TRUE(list->IsButtonDown());
    items.RemoveAll();
    items.Add(list->GetItemByIndex(3));
    list->BeginDragItems(items, rowPoint(1));
    EXPECT_EQ(Rows(), "b:1 a:1 c:1 d:1");

    // Unordered values are not dragged.
    wnd->SetValues(Kvld({{"a", 1}, {"b", 1}}, false), nullptr);
    items.RemoveAll();
    items.Add(list->GetItemByIndex(0));
    EXPECT_EQ(list->BeginDragItems(items, rowPoint(1)), 0);
    EXPECT_EQ(Rows(), "a:1 b:1");
}

TEST_F(ListEditTest, ContextMenuEntries)
{
    const KvStringArray choices = Strings({"x", "y", "z", "w", "q"});
    wnd->SetValues(Kvld({{"x", 1}, {"q", 0}}), &choices);
    for (const char* recent : {"other", "w", "z", "y", "x"})
        AddRecentValue(FromUTF8(recent));
    EXPECT_EQ(Menu(0),
              "Add: x [already added] [off] #6000/0|Add: y #6000/0|Add: z #6000/0|-|"
              "Move Up #1000/-1|Move Down #1000/1|(drag items to reorder list) [off] #0/0|-|Rename #2000/0|-|"
              "Sort All #5000/0|Check All #3000/1|Uncheck All #3000/0|-|"
              "Copy All To Clipboard #7000/0|Paste All From Clipboard #7001/0|-|Edit All With Text Editor... #4000/0");
    // Without a row, and without recent values among the choices.
    GetMenuGlobalState().recentValues.RemoveAll();
    AddRecentValue(L"other");
    EXPECT_EQ(Menu(-1),
              "Sort All #5000/0|Check All #3000/1|Uncheck All #3000/0|-|"
              "Copy All To Clipboard #7000/0|Paste All From Clipboard #7001/0|-|Edit All With Text Editor... #4000/0");

    // Values merged from objects in different orders: no ordering commands.
    wnd->SetValues(Kvld({{"a", 1}, {"b", 2}}, false), nullptr);
    EXPECT_EQ(Menu(0),
              "Move Up [off] #1000/-1|Move Down [off] #1000/1|(ordering disabled for multiple selections) [off] #0/0|-|"
              "Rename #2000/0|-|Sort All [off] #5000/0|Check All #3000/1|Uncheck All #3000/0|-|"
              "Copy All To Clipboard #7000/0|Paste All From Clipboard #7001/0|-|Edit All With Text Editor... #4000/0");

    // A quick-add entry adds its value.
    wnd->SetValues(Kvld({{"x", 1}}), &choices);
    list->RunCommand(KvListEditList::CommandQuickAdd, 0, L"z", -1);
    EXPECT_EQ(Values(), "x:1 q:0 w:0 y:0 z:1");
}

TEST_F(ListEditTest, KeysAcceptAndCancel)
{
    wnd->SetValues(Kvld({{"a", 1}}), nullptr);
    EXPECT_TRUE(list->HandleKey(KvListEditList::EnterKey, false));
    EXPECT_TRUE(list->HandleKey(KvListEditList::EscapeKey, false));
    EXPECT_EQ(notes, (std::vector<int>{1000, 1001}));
}

TEST_F(ListEditTest, PlainTextKeepsUnorderedValuesSorted)
{
    wnd->SetValues(Kvld({{"b", 1}, {"a", 2}}, false), nullptr);
    wnd->SetPlainText(L"d\r\nc;e");
    EXPECT_EQ(Values(), "c:1 d:1 e:1");
    EXPECT_FALSE(wnd->GetData().ordered);
    wnd->SetValues(Kvld({{"b", 1}}), nullptr);
    wnd->SetPlainText(L"d\r\nc;e");
    EXPECT_EQ(Values(), "d:1 c:1 e:1");
}

}  // namespace
