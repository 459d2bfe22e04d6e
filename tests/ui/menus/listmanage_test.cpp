// The list-management window over an owner that records what it is asked:
// the commands and their enabled states, the move and nest rules of the
// entry tree, removing, the button column against the "Commands..." menu,
// the disabled window, keys, check boxes, dragging and the maker behind the
// composite's AddListManageWnd.
#include "ui/report/ReportCtrlTestSupport.h"

#include "ui/menus/KvListManageWnd.h"
#include "ui/menus/KvMenu.h"
#include "ui/menus/KvMenuManager.h"
#include "ui/menus/KvReportControls.h"

#include <algorithm>
#include <sstream>

using kvtest::FromUTF8;
using kvtest::Narrow;

namespace {

// One row of the owner's flat list. The tree is held by order and level alone: an entry's subtree
// is the run of deeper entries right after it, so moving or removing an entry has to take that
// whole run along.
struct Entry
{
    std::string text;
    int level = 0;
    int check = 0;
};

// "a b. c.. d" style trees: each dot is one level.
std::vector<Entry> Tree(const std::string& spec)
{
    std::vector<Entry> out;
    std::istringstream in(spec);
    std::string word;
    while (in >> word)
    {
        Entry e;
        // Trailing dots are taken off one by one, so "cc.." becomes the text "cc" at level 2. The
        // empty check has to come first, because back() on an empty string is undefined and a word
        // made of dots alone runs out of characters.
        while (!word.empty() && word.back() == '.')
        {
            ++e.level;
            word.pop_back();
        }
        e.text = word;
        out.push_back(e);
    }
    return out;
}

// An owner keeping a tree of entries: moves take subtrees, nesting changes
// levels; every call is logged.
class Owner : public IKvListManageCallback
{
public:
    std::vector<Entry> entries;
    std::vector<std::string> calls;
    // NestItem gives this answer both to a query and to a real request; when false it also leaves
    // the levels as they are.
    bool allowNest = true;     // NestItem's answer
    bool logQueries = false;   // log NestItem's queries too
    // The window reads -1 as no opinion and falls back on its own rules; 0 switches the command
    // off.
    int enabledAnswer = -1;    // IsCommandEnabled's answer for "Custom"
    bool handleCustom = false;
    int selectionChanges = 0;
    // Runs once, inside the next GetItemCount call, so a test can look at the state at the moment
    // the window first asks its owner something.
    std::function<void()> onFirstCount;

    // Writes the entries in the notation Tree reads, so a whole tree can be compared as one string
    // such as "a b. c".
    std::string Texts() const
    {
        std::string out;
        for (const Entry& e : entries)
            out += (out.empty() ? "" : " ") + e.text + std::string(size_t(e.level), '.');
        return out;
    }
    // Counts the entries after index that are deeper than it and stops at the first that is not.
    // In "p c. c2. cc.. s" entry 0 gives 3 and entry 2 gives 1. The index must be that of an
    // existing entry; nothing here checks it.
    int Descendants(int index) const
    {
        int n = 0;
        while (index + 1 + n < int(entries.size()) && entries[size_t(index + 1 + n)].level > entries[size_t(index)].level)
            ++n;
        return n;
    }

    int GetItemCount(KvListManageWnd*) override
    {
        if (onFirstCount)
        {
            // The hook is copied and cleared before it runs, so a GetItemCount call made from
            // inside it does not start it again, and the running function is not the member being
            // cleared.
            auto once = onFirstCount;
            onFirstCount = nullptr;
            once();
        }
        return int(entries.size());
    }
    KvString GetItemText(KvListManageWnd*, int index) override { return FromUTF8(entries.at(size_t(index)).text); }
    int GetItemLevel(KvListManageWnd*, int index) override { return entries.at(size_t(index)).level; }
    int GetItemCheck(KvListManageWnd*, int index) override { return entries.at(size_t(index)).check; }
    void OnItemCheckChanged(KvListManageWnd*, int index, int state) override
    {
        // Logged before the range check, so a call with a wrong index still shows up in the log.
        calls.push_back("check " + std::to_string(index) + "=" + std::to_string(state));
        if (index >= 0 && index < int(entries.size()))
            entries[size_t(index)].check = state;
    }
    // Puts a top-level "new" entry at insertIndex, which may equal the number of entries to
    // append. The index handed back through selectIndex is the row the tests then expect to be
    // selected.
    bool AddItem(KvListManageWnd*, int insertIndex, int, int, int, int, int* selectIndex) override
    {
        calls.push_back("add " + std::to_string(insertIndex));
        Entry e;
        e.text = "new";
        entries.insert(entries.begin() + insertIndex, e);
        *selectIndex = insertIndex;
        return true;
    }
    bool EditItem(KvListManageWnd*, int index, int, int, int, int) override
    {
        calls.push_back("edit " + std::to_string(index));
        entries.at(size_t(index)).text += "*";
        return true;
    }
    bool RemoveItem(KvListManageWnd*, int index, int, int, int, int) override
    {
        calls.push_back("remove " + std::to_string(index));
        // Erases the entry with its subtree. The length is worked out from the levels before
        // anything is erased.
        entries.erase(entries.begin() + index, entries.begin() + index + 1 + Descendants(index));
        return true;
    }
    // Moves an entry with its subtree past the sibling at index to, where to is that sibling's
    // index before the move and not the place where the entry ends up. A negative target is logged
    // and refused.
    bool MoveItem(KvListManageWnd*, int from, int to) override
    {
        calls.push_back("move " + std::to_string(from) + "->" + std::to_string(to));
        if (to < 0)
            return false;
        const int size = 1 + Descendants(from);
        // A copy is needed because a vector's insert may not take its source range from the same
        // vector.
        std::vector<Entry> moving(entries.begin() + from, entries.begin() + from + size);
        if (to > from)
        {
            // Moving down inserts first and erases second, so from still points at the old
            // subtree. For "p c. s s1. s2. x" with from 0 and to 2, size is 2 and end is 2 + 1 + 2
            // = 5; the copy goes in before x, the first two entries go, and p ends up at 3.
            const int end = to + 1 + Descendants(to);  // past the sibling's subtree
            entries.insert(entries.begin() + end, moving.begin(), moving.end());
            entries.erase(entries.begin() + from, entries.begin() + from + size);
        }
        else
        {
            // Moving up erases first. The target lies before the erased range, so its index still
            // holds for the insert.
            entries.erase(entries.begin() + from, entries.begin() + from + size);
            entries.insert(entries.begin() + to, moving.begin(), moving.end());
        }
        return true;
    }
    // Nesting changes levels and leaves the order alone. A query changes nothing and is logged
    // just when logQueries is set; a real request is logged even when it is refused. The number in
    // brackets is what selectIndex held when the call came in.
    bool NestItem(KvListManageWnd*, bool queryOnly, int index, int newParent, int* selectIndex) override
    {
        if (!queryOnly || logQueries)
            calls.push_back(std::string(queryOnly ? "may nest " : "nest ") + std::to_string(index) + " under " +
                            std::to_string(newParent) + " (" + std::to_string(*selectIndex) + ")");
        if (queryOnly || !allowNest)
            return allowNest;
        // The new level is one below the new parent, or 0 without one. The same difference is
        // added to the whole subtree, which keeps its shape: d at level 2 going under b at level 0
        // gets 0 + 1 - 2 = -1.
        const int delta = (newParent < 0 ? 0 : entries.at(size_t(newParent)).level + 1) - entries.at(size_t(index)).level;
        // Taken once before the loop, since Descendants compares levels and the loop is changing
        // them.
        const int size = 1 + Descendants(index);
        for (int i = index; i < index + size; ++i)
            entries[size_t(i)].level += delta;
        return true;
    }
    // Returning true claims the command for the owner. Anything but "Custom" gets false and leaves
    // no log entry, so the built-in commands appear in the log through their own callbacks.
    bool HandleCommand(KvListManageWnd*, int selected, const KvString& text, int, int, int, int) override
    {
        if (Narrow(text) == "Custom")
            calls.push_back("custom " + std::to_string(selected));
        return handleCustom && Narrow(text) == "Custom";
    }
    int IsCommandEnabled(KvListManageWnd*, int, const KvString& text) override
    {
        return Narrow(text) == "Custom" ? enabledAnswer : -1;
    }
    void OnSelectionChanged(KvListManageWnd*, int) override { ++selectionChanges; }
};

// Builds the window inside the base fixture's host with an Owner behind it. Tests drive it through
// Select and Run, then compare the owner's tree and log with what the window shows.
class ListManageTest : public rpttest::ReportCtrlTest
{
protected:
    void SetUp() override
    {
        ReportCtrlTest::SetUp();
        if (Stopped())
            return;
        // AddListManageWnd depends on a registered maker; without one it returns an invalid
        // handle.
        KvInstallReportMakers();
    }
    void TearDown() override
    {
        wnd = KvTypedWndPtr<KvListManageWnd>();
        ReportCtrlTest::TearDown();
        // The registration lives outside the fixture, so it is taken back here and does not carry
        // over into later tests; SetUp installs it again.
        KvRegisterControlMaker(KV_CONTROL_LIST_MANAGE, nullptr);
    }

    // Replaces the owner's tree and makes a window over it, laid out and filled. Returns null when
    // no window was made, which stops a test that wraps the call in ASSERT_TRUE.
    KvListManageWnd* Make(const std::string& tree, const KvRect& r = KvRect(10, 10, 390, 290),
                          bool nest = true, bool reorder = true)
    {
        // The entries go in before the window exists, because the window already reads its owner
        // while it is being made.
        owner.entries = Tree(tree);
        KvTypedWndPtr<KvListManageWnd> made = host.AddListManageWnd(&wnd, &owner);
        // EXPECT and not ASSERT, since GoogleTest's ASSERT macros return without a value and do
        // not compile in a function that returns one; the null return below takes over that job.
        EXPECT_TRUE(made.IsValid());
        EXPECT_EQ(made.Get(), wnd.Get());
        if (!made.IsValid())
            return nullptr;
        // The two flags are set before the buttons and rows are built. With nest false the
        // finished window has no "Nest" or "Unnest" button at all, not just disabled ones.
        made->allowNest = nest;
        made->allowReorder = reorder;
        made->SetButtons(true, true, true, true, true, true);
        Place(made, r);
        made->RecalcLayout(true);
        made->Refill(true, -2);
        return made.Get();
    }
    // Finds a button by its exact text, dots included, whether or not it is in the column. Null
    // means the window has no such command.
    KvListManageButtonInfo* Button(const char* text)
    {
        for (int i = 0; i < wnd->GetButtons().GetCount(); ++i)
        {
            if (Narrow(wnd->GetButtons()[i]->text) == text)
                return wnd->GetButtons()[i];
        }
        return nullptr;
    }
    // The enabled commands of the column, in order.
    std::string Enabled()
    {
        std::string out;
        for (int i = 0; i < wnd->GetButtons().GetCount(); ++i)
        {
            const KvListManageButtonInfo* info = wnd->GetButtons()[i];
            if (info->inColumn && info->button->IsWindowEnabled(false))
                out += (out.empty() ? "" : ",") + Narrow(info->text);
        }
        return out;
    }
    // Selects through a full refill, which rebuilds the rows, so item pointers have to be fetched
    // after this call and not before it.
    void Select(int index) { wnd->Refill(true, index); }
    // Goes straight to the command by its text, past the button and its enabled state, so the
    // window's own checks are what stops a command that does not apply.
    void Run(const char* command) { wnd->ExecuteCommand(FromUTF8(command), 0, 0, 0, 0); }
    // The list's rows as shown: "text" with the indent, "|" between rows.
    std::string Rows()
    {
        std::string out;
        KvListManageList* list = wnd->GetList();
        for (int i = 0; i < list->GetItemCount(); ++i)
            out += (i ? "|" : "") + Narrow(list->GetItemTextByIndex(i, 0));
        return out;
    }
    int Selected() { return wnd->GetSelectedIndex(); }

    // Tests may change this object directly, but the window shows such a change after its next
    // refill and not before.
    Owner owner;
    KvTypedWndPtr<KvListManageWnd> wnd;
};

TEST_F(ListManageTest, AnEmptyListEnablesOnlyAddAndAddsAtTheStart)
{
    ASSERT_TRUE(Make(""));
    wnd->AddButton(L"Custom", 1, true, true);
    EXPECT_EQ(Enabled(), "Add...,Preset,Custom");
    // The new answer reaches the button at the refill, when the enabled states are worked out
    // again.
    owner.enabledAnswer = 0;
    wnd->Refill(true, -1);
    EXPECT_EQ(Enabled(), "Add...,Preset");
    EXPECT_EQ(Selected(), -1);

    // The button itself, clicked.
    KvButton* add = Button("Add...")->button.Get();
    ASSERT_TRUE(add->IsWindowVisible(false, false));
    const KvRect r = add->GetClientRect();
    Click(add, KvPoint(r.right / 2, r.bottom / 2));
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"add 0"}));
    EXPECT_EQ(owner.Texts(), "new");
    EXPECT_EQ(Rows(), "new");
    EXPECT_EQ(Selected(), 0);
    // A single entry has no sibling to pass and nothing above it to nest under, so the move and
    // nest commands stay off. "Custom" is still off because the owner keeps answering 0.
    EXPECT_EQ(Enabled(), "Add...,Edit...,Remove,Preset");
}

TEST_F(ListManageTest, CommandsActOnTheSelectedEntry)
{
    ASSERT_TRUE(Make("a b. c d"));
    EXPECT_EQ(Rows(), "a|    b|c|d");
    Select(1);
    // With b at 1 selected the new entry goes in at 2 and becomes the selection, which is why the
    // edit that follows changes "new" and not b.
    Run("Add...");
    Run("Edit...");
    EXPECT_EQ(owner.Texts(), "a b. new* c d");
    EXPECT_EQ(Selected(), 2);
    owner.calls.clear();

    // The owner's own command is asked first and rebuilds on true.
    wnd->AddButton(L"Custom", 0, true, true);
    // The first run is declined by the owner and the second accepted; both are logged and neither
    // moves the selection.
    Run("Custom");
    owner.handleCustom = true;
    Run("Custom");
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"custom 2", "custom 2"}));
    EXPECT_EQ(Selected(), 2);

    // No selection: the commands that need one do nothing.
    owner.calls.clear();
    wnd->GetList()->DeselectAll();
    for (const char* command : {"Edit...", "Remove", "Move Up", "Move Down", "Nest", "Unnest", "Preset"})
        Run(command);
    EXPECT_TRUE(owner.calls.empty());
    // Without a selection the entry is appended: there are five entries by now, so the insert
    // index is 5.
    Run("Add...");
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"add 5"}));
    EXPECT_EQ(Selected(), 5);
}

TEST_F(ListManageTest, TreeRules)
{
    ASSERT_TRUE(Make("p c. c2. cc.. s t. t2. u"));
    // The fields up and down hold the index of the sibling to pass, and the two "lands" fields the
    // entry's own index afterwards; -1 stands for no move. Going down, the landing index is the
    // sibling plus its descendants minus the entry's own, so s past u gives 7 + 0 - 2 = 5. Going
    // up, it is the sibling's index.
    struct Case
    {
        int index;
        int descendants;
        int parent;
        int up;
        int upLands;
        int down;
        int downLands;
    };
    // p(0) c(1) c2(2) cc(3) s(4) t(5) t2(6) u(7)
    const Case cases[] = {
        {0, 3, -1, -1, -1, 4, 3},   // a parent of three past a sibling of two: 4 + 2 - 3
        {1, 0, 0, -1, -1, 2, 3},    // c past c2 and its child
        {2, 1, 0, 1, 1, -1, -1},    // the last child stays inside its parent
        {3, 0, 2, -1, -1, -1, -1},  // an only child
        {4, 2, -1, 0, 0, 7, 5},
        {7, 0, -1, 4, 4, -1, -1},   // the last top-level entry
        {8, 0, -1, -1, -1, -1, -1}, // out of range
        {-1, 0, -1, -1, -1, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(wnd->GetDescendantCount(c.index), c.descendants);
        EXPECT_EQ(wnd->GetParentIndex(c.index), c.parent);
        // No case expects 99, so the upward check fails if FindMoveTarget leaves the value
        // unwritten when it finds no sibling.
        int lands = 99;
        EXPECT_EQ(wnd->FindMoveTarget(c.index, -1, &lands), c.up);
        EXPECT_EQ(lands, c.upLands);
        EXPECT_EQ(wnd->FindMoveTarget(c.index, 1, &lands), c.down);
        EXPECT_EQ(lands, c.downLands);
    }
}

TEST_F(ListManageTest, MovingTakesTheSubtreePastTheSibling)
{
    struct Case
    {
        const char* what;
        const char* tree;
        int select;
        const char* command;
        const char* result;
        int selected;
        // Which of the two move buttons are enabled once the command has run.
        const char* enabledAfter;
    };
    const Case cases[] = {
        {"a parent of one past a sibling of two lands at sibling + 2 - 1", "p c. s s1. s2. x", 0, "Move Down",
         "s s1. s2. p c. x", 3, "Move Up,Move Down"},
        {"up past a sibling with children", "a a1. a2. b", 3, "Move Up", "b a a1. a2.", 0, "Move Down"},
        {"a child moves among its siblings", "p c1. c2. c3. q", 3, "Move Up", "p c1. c3. c2. q", 2,
         "Move Up,Move Down"},
        {"the first child does not leave its parent", "p c1. c2. q", 1, "Move Up", "p c1. c2. q", 1, "Move Down"},
        {"the last child does not leave its parent", "p c1. c2. q", 2, "Move Down", "p c1. c2. q", 2, "Move Up"},
        {"the first top-level entry stays first", "a b c", 0, "Move Up", "a b c", 0, "Move Down"},
        {"the last top-level entry stays last", "a b. c", 2, "Move Down", "a b. c", 2, "Move Up"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (wnd.IsValid())
        {
            // The previous case's window is deleted before Make fills the same handle again. A
            // separate KvWndPtr is used because DeleteControl takes a pointer to one.
            KvWndPtr old(wnd);
            host.DeleteControl(&old, true);
        }
        ASSERT_TRUE(Make(c.tree));
        Select(c.select);
        Run(c.command);
        EXPECT_EQ(owner.Texts(), c.result);
        // The selection follows the moved entry to its new row, which differs from the index the
        // owner was given: in the first case the owner is told 2 and the entry is selected at 3.
        EXPECT_EQ(Selected(), c.selected);
        std::string moves;
        for (const char* command : {"Move Up", "Move Down"})
        {
            // Read from the buttons themselves, so this also shows that they were updated after
            // the command.
            if (Button(command)->button->IsWindowEnabled(false))
                moves += (moves.empty() ? "" : ",") + std::string(command);
        }
        EXPECT_EQ(moves, c.enabledAfter);
    }
}

TEST_F(ListManageTest, NestRules)
{
    ASSERT_TRUE(Make("a b c. d.. e"));
    owner.logQueries = true;
    // The window applies its own tree rules before it asks the owner. An empty query string means
    // both commands were ruled out without a question, as for the first entry, which has nothing
    // above it.
    struct Case
    {
        int index;
        bool nest;
        bool unnest;
        const char* asked;  // the owner's queries, in order
    };
    // a(0) b(1) c(2, child of b) d(3, child of c) e(4)
    const Case cases[] = {
        {0, false, false, ""},
        {1, true, false, "may nest 1 under 0 (-1)"},           // below a level-0 sibling
        {2, false, true, "may nest 2 under -1 (0)"},           // directly below its parent; unnest to the top
        {3, false, true, "may nest 3 under 1 (0)"},            // unnest under the grandparent
        {4, true, false, "may nest 4 under 1 (-1)"},           // below a deeper entry of a sibling
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        Select(c.index);
        // Dropped after Select, so that whatever the refill asked does not mix with the two direct
        // checks below.
        owner.calls.clear();
        EXPECT_EQ(wnd->IsCommandEnabled(L"Nest", c.index), c.nest);
        EXPECT_EQ(wnd->IsCommandEnabled(L"Unnest", c.index), c.unnest);
        std::string asked;
        for (const std::string& call : owner.calls)
            asked += (asked.empty() ? "" : ", ") + call;
        EXPECT_EQ(asked, c.asked);
    }
    // The owner's refusal disables the command.
    owner.allowNest = false;
    // Entry 1 could be nested under 0 in the cases above, so the owner's answer is the one thing
    // that changed.
    EXPECT_FALSE(wnd->IsCommandEnabled(L"Nest", 1));
    owner.allowNest = true;

    Select(4);
    // With queries out of the log, the one line expected below is the real request.
    owner.logQueries = false;
    owner.calls.clear();
    Run("Nest");
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"nest 4 under 1 (4)"}));
    EXPECT_EQ(owner.Texts(), "a b c. d.. e.");
    EXPECT_EQ(Rows(), "a|b|    c|        d|    e");
    EXPECT_EQ(Selected(), 4);
    Select(3);
    Run("Unnest");
    // d goes from level 2 to level 1 and becomes a sibling of c; its row stays where it was.
    EXPECT_EQ(owner.Texts(), "a b c. d. e.");

    // Without nesting there are no such commands.
    KvWndPtr old(wnd);
    host.DeleteControl(&old, true);
    ASSERT_TRUE(Make("a b", KvRect(10, 10, 390, 290), false));
    EXPECT_EQ(Button("Nest"), nullptr);
    EXPECT_EQ(Button("Unnest"), nullptr);
}

TEST_F(ListManageTest, RemovingTheLastSelectsTheNewLast)
{
    ASSERT_TRUE(Make("a b c"));
    Select(2);
    Run("Remove");
    EXPECT_EQ(owner.Texts(), "a b");
    // Row 2 is gone, so the selection drops to the new last row. Further down, removing row 0
    // leaves 0 selected while an entry remains, and -1 once the list is empty.
    EXPECT_EQ(Selected(), 1);
    Select(0);
    Run("Remove");
    EXPECT_EQ(Selected(), 0);
    Run("Remove");
    EXPECT_EQ(owner.Texts(), "");
    EXPECT_EQ(Rows(), "");
    EXPECT_EQ(Selected(), -1);
    EXPECT_EQ(Enabled(), "Add...,Preset");
}

TEST_F(ListManageTest, ShortHeightGivesTheCommandsMenu)
{
    ASSERT_TRUE(Make("a b. c"));
    wnd->AddButton(L"Custom", 1, true, true);
    owner.enabledAnswer = 0;
    Select(1);
    const int needed = wnd->GetButtonColumnHeight();
    // Nine commands are in the column, "Preset" and "Custom" among them, with eight gaps of 2
    // between them.
    EXPECT_EQ(needed, 9 * wnd->GetDefaultControlHeight() + 8 * 2);

    // Tall enough: the column, "Commands..." hidden.
    Place(wnd, KvRect(10, 10, 390, 10 + needed + 20));
    wnd->RecalcLayout(true);
    EXPECT_FALSE(wnd->GetCommandsButton()->IsWindowVisible(false, false));
    const KvRect listRect = wnd->GetList()->GetRect();
    // Top to bottom: the top group in order, then the bottom group in order.
    std::vector<std::pair<int, std::string>> placed;
    std::string expected;
    for (int group : {1, 0})
    {
        for (int i = 0; i < wnd->GetButtons().GetCount(); ++i)
        {
            const KvListManageButtonInfo* info = wnd->GetButtons()[i];
            if (info->topGroup == group && info->inColumn)
                expected += Narrow(info->text) + ",";
        }
    }
    for (int i = 0; i < wnd->GetButtons().GetCount(); ++i)
    {
        const KvListManageButtonInfo* info = wnd->GetButtons()[i];
        EXPECT_EQ(info->button->IsWindowVisible(false, false), info->inColumn) << Narrow(info->text);
        if (!info->inColumn)
            continue;
        const KvRect r = info->button->GetRect();
        EXPECT_GE(r.left, listRect.right + wnd->GetSpacing(1)) << Narrow(info->text);
        placed.push_back({r.top, Narrow(info->text)});
    }
    // The pairs sort by their top edge first, which turns the button positions into a reading
    // order that can be compared with the groups.
    std::sort(placed.begin(), placed.end());
    std::string order;
    for (const auto& p : placed)
        order += p.second + ",";
    EXPECT_EQ(order, expected);

    // Too short: only "Commands...", beside the list.
    Place(wnd, KvRect(10, 10, 390, 10 + needed / 2));
    wnd->RecalcLayout(true);
    EXPECT_TRUE(wnd->GetCommandsButton()->IsWindowVisible(false, false));
    for (int i = 0; i < wnd->GetButtons().GetCount(); ++i)
        EXPECT_FALSE(wnd->GetButtons()[i]->button->IsWindowVisible(false, false));
    EXPECT_GE(wnd->GetCommandsButton()->GetRect().left, wnd->GetList()->GetRect().right);

    KvMenuManager manager;
    KvMenu* root = manager.Init(KvWndPtr(wnd->GetList()), nullptr);
    // The selected b is an only child directly below its parent, so it can neither move nor nest,
    // but it can be unnested.
    wnd->GetList()->FillCommandsMenu(root);
    std::string menu;
    for (int i = 0; i < root->GetItems().GetCount(); ++i)
    {
        const KvMenuItem* item = root->GetItems()[i];
        std::string line = (item->flags & KVMF_SEPARATOR) ? "-" : Narrow(item->text);
        if (item->flags & KVMF_GRAYED)
            line += " (off)";
        if (!(item->flags & KVMF_SEPARATOR))
            line += " #" + std::to_string(item->id);
        menu += (menu.empty() ? "" : "|") + line;
    }
    // In the order of the commands, "Preset" (not in the menu) and the
    // owner's later command included, enabled as the buttons are.
    EXPECT_EQ(menu,
              "Add... #1000|Edit... #1000|Remove #1000|-|Move Up (off) #1000|Move Down (off) #1000|-|"
              "Nest (off) #1000|Unnest #1000|Custom (off) #1000|-|Drag items to reorder list (off) #0");
    for (int i = 0; i < root->GetItems().GetCount(); ++i)
    {
        const KvMenuItem* item = root->GetItems()[i];
        // The command items share one id and are told apart by their text. Separators and the drag
        // hint have another id and no button to compare with.
        if (item->id != KvListManageWnd::CommandMenuId)
            continue;
        KvListManageButtonInfo* info = Button(Narrow(item->text).c_str());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ((item->flags & KVMF_GRAYED) == 0, info->button->IsWindowEnabled(false)) << Narrow(item->text);
    }
}

TEST_F(ListManageTest, ADisabledWindowHidesAndDisablesItsButtons)
{
    ASSERT_TRUE(Make("a b c"));
    Select(1);
    wnd->EnableWindow(false);
    // The layout is run again after each EnableWindow, before the test looks at which buttons are
    // visible.
    wnd->RecalcLayout(true);
    for (int i = 0; i < wnd->GetButtons().GetCount(); ++i)
    {
        const KvListManageButtonInfo* info = wnd->GetButtons()[i];
        EXPECT_FALSE(info->button->IsWindowVisible(false, false)) << Narrow(info->text);
        EXPECT_FALSE(info->button->IsWindowEnabled(false)) << Narrow(info->text);
    }
    EXPECT_FALSE(wnd->GetList()->IsWindowEnabled(false));
    wnd->EnableWindow(true);
    wnd->RecalcLayout(true);
    EXPECT_TRUE(Button("Remove")->button->IsWindowVisible(false, false));
    // Row 1 is still selected after the round trip. b has siblings on both sides and a above it,
    // so moving and nesting are on, while "Unnest" is off at the top level.
    EXPECT_EQ(Enabled(), "Add...,Edit...,Remove,Preset,Move Up,Move Down,Nest");
}

TEST_F(ListManageTest, OnlyTheDeleteKeyRemoves)
{
    ASSERT_TRUE(Make("a b c"));
    Select(1);
    KvListManageList* list = wnd->GetList();
    // The dot has the code 46 in ASCII, so both calls pass the same number; the second argument is
    // what separates a typed character from a key press.
    list->HandleKey('.', true);
    list->HandleKey(46, true);  // a typed character with the key's number
    EXPECT_EQ(owner.Texts(), "a b c");
    EXPECT_TRUE(list->HandleKey(KvListManageList::DeleteKey, false));
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"remove 1"}));
    EXPECT_EQ(owner.Texts(), "a c");
    // Index 1 still exists after the removal, so the selection stays there and is now on c.
    EXPECT_EQ(Selected(), 1);

    // With "Remove" disabled the key goes to the report.
    owner.calls.clear();
    wnd->GetList()->DeselectAll();
    list->HandleKey(KvListManageList::DeleteKey, false);
    EXPECT_TRUE(owner.calls.empty());
}

TEST_F(ListManageTest, CheckBoxesComeFromAndGoToTheOwner)
{
    // The window is made without Make because check boxes have to be switched on before the refill
    // that builds the rows under test.
    owner.entries = Tree("a b c");
    owner.entries[1].check = 1;
    owner.entries[2].check = 6;  // only the low two bits count
    KvTypedWndPtr<KvListManageWnd> made = host.AddListManageWnd(&wnd, &owner);
    ASSERT_TRUE(made.IsValid());
    made->showCheckBoxes = true;
    made->Refill(true, -2);
    KvListManageList* list = wnd->GetList();
    ASSERT_TRUE(list->GetHasCheckboxes());
    EXPECT_EQ(list->GetItemByIndex(0)->GetCheckBits(), 0);
    EXPECT_EQ(list->GetItemByIndex(1)->GetCheckBits(), 1);
    // 6 is 110 in binary and its low two bits are 10, which gives 2.
    EXPECT_EQ(list->GetItemByIndex(2)->GetCheckBits(), 2);
    // Filling the rows from the owner must not be reported back to it as changes.
    EXPECT_TRUE(owner.calls.empty());

    wnd->CheckAll(true);
    // Each row is reported, including b, which was already checked.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"check 0=1", "check 1=1", "check 2=1"}));
    owner.calls.clear();
    list->SetCheck(list->GetItemByIndex(1), 0);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"check 1=0"}));
    // Toggling a check box selects its row.
    EXPECT_EQ(Selected(), 1);

    // An update in place keeps the rows and takes the owner's texts and checks.
    owner.entries[0].text = "A";
    owner.entries[0].check = 2;
    // Kept across the refill to show that the row object itself survives, not just its text.
    KvReportCtrlItem* first = list->GetItemByIndex(0);
    wnd->Refill(false, -1);
    EXPECT_EQ(list->GetItemByIndex(0), first);
    EXPECT_EQ(Narrow(list->GetItemTextByIndex(0, 0)), "A");
    EXPECT_EQ(first->GetCheckBits(), 2);
}

TEST_F(ListManageTest, DraggingStepsOneSiblingAtATime)
{
    ASSERT_TRUE(Make("a b c. d e"));
    KvListManageList* list = wnd->GetList();
    // The middle of a row, in the list's coordinates.
    auto rowPoint = [&](int index) {
        // The rectangle is read at each call, since every step of a drag changes which entry sits
        // on a row.
        const KvRect r = list->GetItemRect(list->GetItemByIndex(index), true, true, false);
        return KvPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    auto drag = [&](int from, KvPoint to) {
        KvReportItemArray items;
        items.Add(list->GetItemByIndex(from));
        return list->BeginDragItems(items, to);
    };
    Select(0);
    // Over the next row but one: one step, past b and its child.
    EXPECT_EQ(drag(0, rowPoint(4)), 1);
    EXPECT_EQ(owner.Texts(), "b c. a d e");
    EXPECT_EQ(Selected(), 2);
    // The drag goes on from the entry's new row.
    ASSERT_EQ(list->dragItems.GetCount(), 1);
    // The move refilled the list, so the dragged item has to be the one on the entry's new row for
    // the next pointer move to carry on from there.
    EXPECT_EQ(list->GetItemIndex(list->dragItems[0]), 2);
    EXPECT_EQ(list->GetPressItem(), list->GetItemByIndex(2));
    EXPECT_TRUE(list->IsButtonDown());

    // A step that would pass the pointer's row is not taken: above b's
    // subtree a would land on row 0, above the pointer on c.
    owner.calls.clear();
    EXPECT_EQ(drag(2, rowPoint(1)), 1);
    EXPECT_TRUE(owner.calls.empty());
    // Above the list: towards the first row.
    EXPECT_EQ(drag(2, KvPoint(5, -10)), 1);
    EXPECT_EQ(owner.Texts(), "a b c. d e");
    EXPECT_EQ(Selected(), 0);
    // A child stays inside its parent.
    owner.calls.clear();
    // c is the only child of b, so there is no sibling to step past however far down the pointer
    // goes.
    EXPECT_EQ(drag(2, rowPoint(4)), 1);
    EXPECT_TRUE(owner.calls.empty());

    wnd->allowReorder = false;
    EXPECT_EQ(drag(0, rowPoint(4)), 0);
    EXPECT_EQ(owner.Texts(), "a b c. d e");
}

TEST_F(ListManageTest, TheMakerSetsTheHandleBeforeTheOwnerIsAsked)
{
    owner.entries = Tree("a");
    bool handleSet = false;
    // Called from inside AddListManageWnd, at the window's first question to its owner. The handle
    // passed in has to be filled by then, so that owner code using it in a callback finds the
    // window.
    owner.onFirstCount = [&] { handleSet = wnd.IsValid(); };
    KvTypedWndPtr<KvListManageWnd> made = host.AddListManageWnd(&wnd, &owner);
    ASSERT_TRUE(made.IsValid());
    EXPECT_TRUE(handleSet);
    EXPECT_EQ(made->GetCallback(), &owner);
    EXPECT_TRUE(made->IsKindOf("KvControlWnd"));
    EXPECT_TRUE(made->GetList()->IsKindOf("KvListReportCtrl"));
    EXPECT_EQ(Rows(), "a");
    // Refill started with the first row selected.
    EXPECT_EQ(Selected(), 0);

    // Without the maker nothing is made.
    KvRegisterControlMaker(KV_CONTROL_LIST_MANAGE, nullptr);
    KvTypedWndPtr<KvListManageWnd> none;
    EXPECT_FALSE(host.AddListManageWnd(&none, &owner).IsValid());
    EXPECT_FALSE(none.IsValid());
}

}  // namespace
