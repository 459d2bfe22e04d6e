// The selection model: requests with add and state, validation under
// single selection, what the hooks are asked, the anchor and ranges, the
// separate focus item, expanding along the selection and collapsing again,
// and the queries.
#include "ReportTestSupport.h"

using kvtest::At;
using kvtest::Build;
using kvtest::Expanded;
using kvtest::Items;
using kvtest::Selected;
using kvtest::TestData;
using kvtest::TextOf;

namespace {

typedef KvReportChangeFlags F;
typedef std::vector<std::string> Log;

// A flat list a..e and a header row f, with a and c selected, nothing
// expanded along the way.
void Prepare(TestData& data)
{
    data.SetAutoExpandOnSelect(false);
    Build(data, "a b c d e !f");
    data.SetSelection(Items(data, {"a", "c"}), false, 1, false, 0);
    ASSERT_EQ("a c", Selected(data));
    data.log.clear();
    data.selectionChanges = 0;
}

class ReportSelection : public ::testing::Test
{
protected:
    void SetUp() override { Prepare(data); }
    TestData data;
};

TEST(ReportSelectionList, RequestsByAddAndState)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> items;
        bool add;
        int state;
        bool changed;
        const char* selected;
    } cases[] = {
        {"select alone", {"b"}, false, 1, true, "b"},
        {"select added", {"b"}, true, 1, true, "a b c"},
        {"select several alone", {"b", "d"}, false, 1, true, "b d"},
        {"deselect added", {"a"}, true, 0, true, "c"},
        // State 0 without add deselects everything else: the listed items keep their state.
        {"state 0 without add", {"a", "b"}, false, 0, true, "a"},
        // Toggling never deselects outside the request, even without add.
        {"toggle without add", {"a", "b"}, false, -1, true, "b c"},
        {"toggle added", {"c", "d"}, true, -1, true, "a d"},
        {"a header row is never selected", {"f"}, true, 1, false, "a c"},
        {"toggling a header row", {"f"}, false, -1, false, "a c"},
        {"nothing requested, alone", {}, false, 1, true, ""},
        {"nothing requested, added", {}, true, 1, false, "a c"},
        {"already so", {"a", "c"}, true, 1, false, "a c"},
    };
    for (const Case& c : cases)
    {
        TestData data;
        Prepare(data);
        data.ClearChangeFlags();
        EXPECT_EQ(c.changed, data.SetSelection(Items(data, c.items), c.add, c.state, false, 0)) << c.what;
        EXPECT_EQ(c.selected, Selected(data)) << c.what;
        EXPECT_EQ(c.changed ? 1 : 0, data.selectionChanges) << c.what;
        EXPECT_TRUE(data.IsChangePending(F::ContentChanged)) << c.what;
        EXPECT_EQ(c.changed, data.IsChangePending(F::SelectionChanged)) << c.what;
    }
}

TEST_F(ReportSelection, DeselectItemDeselectsThatItemOnly)
{
    EXPECT_TRUE(data.DeselectItem(At(data, "a")));
    EXPECT_EQ("c", Selected(data));
    EXPECT_FALSE(data.DeselectItem(At(data, "b")));
    EXPECT_EQ("c", Selected(data));
    EXPECT_TRUE(data.ToggleSelection(At(data, "b"), true));
    EXPECT_EQ("b c", Selected(data));
    EXPECT_TRUE(data.ToggleSelection(At(data, "b"), false));
    EXPECT_EQ("c", Selected(data));
}

TEST_F(ReportSelection, SingleSelectionRefusesASecondItem)
{
    data.SetSingleSelection(true);
    EXPECT_FALSE(data.SelectItem(At(data, "b"), true, 1, false, 0));
    EXPECT_EQ("a c", Selected(data));
    EXPECT_FALSE(data.SetSelection(Items(data, {"b", "d"}), false, 1, false, 0));
    EXPECT_TRUE(data.SelectItem(At(data, "b"), false, 1, false, 0));
    EXPECT_EQ("b", Selected(data));
    EXPECT_EQ(At(data, "b"), data.GetAnchorItem());
    // One item twice is one item; a refusal leaves the anchor.
    EXPECT_TRUE(data.SetSelection(Items(data, {"d", "d"}), false, 1, false, 0));
    EXPECT_EQ("d", Selected(data));
    EXPECT_FALSE(data.SelectItem(At(data, "e"), true, 1, false, 0));
    EXPECT_EQ("d", Selected(data));
    // Deselecting is never refused.
    EXPECT_TRUE(data.SetSelection(Items(data, {"d", "e"}), true, 0, false, 0));
    EXPECT_EQ("", Selected(data));
}

TEST_F(ReportSelection, SelectingTheSelectedItemAgain)
{
    // Alone and without add: the others go, the anchor moves, the item
    // itself is not asked.
    EXPECT_TRUE(data.SelectItem(At(data, "c"), false, 1, false, 0));
    EXPECT_EQ("c", Selected(data));
    EXPECT_EQ(Log{"select a 0 0"}, data.log);
    EXPECT_EQ(At(data, "c"), data.GetAnchorItem());
    EXPECT_EQ(At(data, "c"), data.GetRangeEndItem());
    data.log.clear();
    EXPECT_FALSE(data.SelectItem(At(data, "c"), false, 1, false, 0));
    EXPECT_TRUE(data.log.empty());
    // With Reselect it is announced again, with notify flag 2 added.
    At(data, "c")->ModifyFlags(0, KvReportItemFlags::Reselect);
    EXPECT_TRUE(data.SelectItem(At(data, "c"), false, 1, false, 1));
    EXPECT_EQ(Log{"select c 1 3"}, data.log);
    EXPECT_EQ("c", Selected(data));
}

TEST_F(ReportSelection, HooksVetoAndEndRequests)
{
    data.vetoSelect.insert("b");
    EXPECT_FALSE(data.SelectItem(At(data, "b"), true, 1, false, 7));
    EXPECT_EQ(Log{"select b 1 7"}, data.log);
    EXPECT_EQ("a c", Selected(data));
    // A veto of a deselection keeps that item.
    data.vetoSelect = {"a"};
    EXPECT_TRUE(data.SelectItem(At(data, "d"), false, 1, false, 0));
    EXPECT_EQ("a d", Selected(data));

    // A request made inside a request is refused.
    data.vetoSelect.clear();
    bool nested = true;
    data.onCanSelect = [&](KvReportCtrlItem*, bool) { nested = data.SelectItem(At(data, "e"), false, 1, false, 0); };
    EXPECT_TRUE(data.SelectItem(At(data, "b"), true, 1, false, 0));
    EXPECT_FALSE(nested);
    EXPECT_EQ("a b d", Selected(data));

    // A hook that deletes the item being selected ends the request cleanly.
    data.onCanSelect = [&](KvReportCtrlItem* item, bool) {
        if (TextOf(item) == "c")
            item->Delete();
    };
    EXPECT_FALSE(data.SetSelection(Items(data, {"c", "e"}), true, 1, false, 0));
    EXPECT_EQ("a b d", Selected(data));
    EXPECT_EQ(nullptr, At(data, "c"));
    EXPECT_TRUE(kvtest::Consistent(data));
    data.onCanSelect = nullptr;
    EXPECT_TRUE(data.SelectItem(At(data, "e"), true, 1, false, 0));
}

TEST_F(ReportSelection, SelectAllInvertAndDeselectAll)
{
    EXPECT_TRUE(data.InvertSelection());
    EXPECT_EQ("b d e", Selected(data));
    EXPECT_TRUE(data.SelectAll(1));
    EXPECT_EQ("a b c d e", Selected(data));
    EXPECT_EQ(5, data.GetSelectedCount(false));
    EXPECT_TRUE(data.DeselectAll());
    EXPECT_EQ("", Selected(data));
    EXPECT_EQ(0, data.GetSelectedCount(false));
    // Nothing selected: the selectable rows (the header row not counted).
    EXPECT_EQ(5, data.GetSelectedCount(true));
    EXPECT_FALSE(data.DeselectAll());
}

TEST_F(ReportSelection, Queries)
{
    EXPECT_EQ("a", TextOf(data.GetSelectedItem(false)));
    EXPECT_EQ(nullptr, data.GetSelectedItem(true));
    EXPECT_EQ("c", TextOf(data.GetNextSelectedItem(At(data, "a"), false)));
    EXPECT_EQ("a", kvtest::Narrow(data.GetSelectedItemText(0)));
    KvReportItemArray items;
    items.Add(At(data, "e"));
    data.GetSelectedItems(items);
    ASSERT_EQ(2, items.GetCount());
    EXPECT_EQ("c", TextOf(items[1]));
    EXPECT_FALSE(data.IsOnlySelected(At(data, "a")));
    data.SelectItem(At(data, "a"), false, 1, false, 0);
    EXPECT_TRUE(data.IsOnlySelected(At(data, "a")));
    EXPECT_EQ("a", TextOf(data.GetSelectedItem(true)));
    // Display indexes come with the layout.
    EXPECT_EQ(-1, data.GetSelectedIndex(false));
    data.layout = true;
    EXPECT_EQ(0, data.GetSelectedIndex(true));
}

TEST(ReportSelectionTree, QueriesSeeCollapsedItemsOnlyWhenForced)
{
    TestData data;
    data.SetAutoExpandOnSelect(false);
    Build(data, "a(b(c)) d");
    data.SelectItem(At(data, "a/b/c"), false, 1, false, 0);
    EXPECT_EQ(nullptr, data.GetSelectedItem(false));
    EXPECT_EQ("a/b/c", data.Path(data.GetNextSelectedItem(nullptr, true)));
    EXPECT_EQ(1, data.GetSelectedCount(false));
    EXPECT_TRUE(data.HasSelection(At(data, "a"), true));
    EXPECT_FALSE(data.HasSelection(At(data, "a"), false));
    EXPECT_FALSE(data.HasSelection(At(data, "d"), true));
    data.ExpandAll(1);
    EXPECT_EQ("a/b/c", data.Path(data.GetSelectedItem(true)));
}

TEST(ReportSelectionTree, AutoExpandThenCollapseExceptSharedAncestors)
{
    TestData data;
    Build(data, "a(b(c) d(e)) f(g)");
    EXPECT_TRUE(data.SelectItem(At(data, "a/b/c"), false, 1, false, 0));
    EXPECT_EQ("a a/b", Expanded(data));
    ASSERT_EQ(2, data.GetAutoExpandedPaths().GetCount());
    EXPECT_EQ("a\\b", kvtest::Narrow(data.GetAutoExpandedPaths().GetAt(0)->Join(L"\\")));

    // Another branch under the same top-level item: a stays, b goes.
    EXPECT_TRUE(data.SelectItem(At(data, "a/d/e"), false, 1, false, 0));
    EXPECT_EQ("a a/d", Expanded(data));
    // Another top-level branch: everything expanded for the selection goes.
    EXPECT_TRUE(data.SelectItem(At(data, "f/g"), false, 1, false, 0));
    EXPECT_EQ("f", Expanded(data));
    EXPECT_EQ(1, data.GetAutoExpandedPaths().GetCount());

    // Items the user expanded stay; without AutoCollapse nothing collapses.
    data.ExpandItem(At(data, "a"), 1, false);
    data.SelectItem(At(data, "a/b/c"), false, 1, false, 0);
    EXPECT_EQ("a a/b", Expanded(data));
    data.SetAutoCollapse(false);
    data.SelectItem(At(data, "f/g"), false, 1, false, 0);
    EXPECT_EQ("a a/b f", Expanded(data));

    // Selecting a parent expands it too; CanAutoExpand can say no.
    struct NoAuto : TestData
    {
        bool CanAutoExpand(KvReportCtrlItem* item) override { return Path(item) != "a"; }
    } vetoed;
    Build(vetoed, "a(b(c))");
    vetoed.SelectItem(At(vetoed, "a/b"), false, 1, false, 0);
    EXPECT_EQ("a/b", Expanded(vetoed));
}

TEST(ReportSelectionTree, SelectByPathExpandsOnTheWay)
{
    TestData data;
    data.SetAutoExpandOnSelect(false);
    Build(data, "a(b(c))");
    EXPECT_TRUE(data.SelectItemByPathText(L"a\\b\\c", false, 1, true, true));
    EXPECT_EQ("a/b/c", Selected(data));
    EXPECT_EQ((Log{"expanding a 1", "expanding a/b 1", "select a/b/c 1 0", "visible a/b/c 1"}), data.log);
    EXPECT_FALSE(data.SelectItemByPathText(L"a\\x", false, 1, true, true));
    KvStringArray path;
    path.Add(L"A");
    EXPECT_FALSE(data.SelectItemByPath(path, false, 1, false, true));
    EXPECT_TRUE(data.SelectItemByPath(path, false, 1, false, false));
    EXPECT_EQ("a", Selected(data));
}

TEST(ReportSelectionTree, RangesRunFromTheAnchorEitherWay)
{
    for (bool layout : {true, false})
    {
        TestData data;
        data.layout = layout;
        data.SetAutoExpandOnSelect(false);
        Build(data, "a(b c) d(e) f g");
        data.ExpandItem(At(data, "a"), 1, false);
        // No anchor yet: the item alone.
        EXPECT_TRUE(data.SelectRange(At(data, "d"), false));
        EXPECT_EQ("d", Selected(data)) << layout;
        EXPECT_EQ(At(data, "d"), data.GetAnchorItem()) << layout;
        // Down from the anchor (through expanded items only), then up.
        EXPECT_TRUE(data.SelectRange(At(data, "g"), false));
        EXPECT_EQ("d f g", Selected(data)) << layout;
        EXPECT_EQ(At(data, "d"), data.GetAnchorItem()) << layout;
        EXPECT_EQ(At(data, "g"), data.GetRangeEndItem()) << layout;
        EXPECT_TRUE(data.SelectRange(At(data, "a/b"), false));
        EXPECT_EQ("a/b a/c d", Selected(data)) << layout;
        EXPECT_EQ(At(data, "d"), data.GetAnchorItem()) << layout;
        EXPECT_EQ(At(data, "a/b"), data.GetRangeEndItem()) << layout;
        // Added to what is selected.
        data.SelectItem(At(data, "g"), true, 1, false, 0);
        EXPECT_TRUE(data.SelectRange(At(data, "f"), true));
        EXPECT_EQ("a/b a/c d f g", Selected(data)) << layout;
        EXPECT_FALSE(data.SelectRange(nullptr, false));
    }
}

TEST(ReportSelectionTree, FocusItemApartFromTheSelection)
{
    TestData data;
    data.SetAutoExpandOnSelect(false);
    Build(data, "a b c");
    data.SelectItem(At(data, "a"), false, 1, false, 0);
    data.log.clear();
    data.ClearChangeFlags();
    EXPECT_TRUE(data.SetFocusItem(At(data, "b"), false, true));
    EXPECT_EQ(At(data, "b"), data.GetFocusItem());
    EXPECT_EQ("a", Selected(data));
    EXPECT_EQ(Log{"visible b 0"}, data.log);
    EXPECT_EQ(F::ContentChanged | F::SelectionChanged, data.GetChangeFlags());
    data.ClearChangeFlags();
    EXPECT_TRUE(data.SetFocusItem(At(data, "b"), false, true));
    EXPECT_EQ(0u, data.GetChangeFlags());
    EXPECT_TRUE(data.SetFocusItem(nullptr, false, true));
    EXPECT_EQ(nullptr, data.GetFocusItem());

    // Without a separate focus the item is selected instead.
    data.SetSeparateFocus(false);
    EXPECT_TRUE(data.SetFocusItem(At(data, "c"), true, false));
    EXPECT_EQ(nullptr, data.GetFocusItem());
    EXPECT_EQ("a c", Selected(data));
    EXPECT_TRUE(data.SetFocusItem(At(data, "b"), false, false));
    EXPECT_EQ("b", Selected(data));
}

TEST(ReportSelectionTree, KeyboardStyleMovesNeedTheLayout)
{
    TestData data;
    data.SetAutoExpandOnSelect(false);
    Build(data, "!h a b c");
    // Without rectangles nothing is navigable: the first item is taken,
    // and a header row is not selected.
    EXPECT_FALSE(data.SelectTopItem(true));
    EXPECT_EQ("", Selected(data));
    data.layout = true;
    data.RecalcLayout(true);
    EXPECT_TRUE(data.SelectTopItem(true));
    EXPECT_EQ("a", Selected(data));
    EXPECT_TRUE(data.MoveSelection(2));
    EXPECT_EQ("c", Selected(data));
    EXPECT_FALSE(data.MoveSelection(5));  // stops at the end, where it is
    EXPECT_EQ("c", Selected(data));
    EXPECT_TRUE(data.MoveSelection(-9));  // the header row is passed over
    EXPECT_EQ("a", Selected(data));
    EXPECT_TRUE(data.SelectItemByIndex(1, true));
    EXPECT_EQ("b", Selected(data));
    // Deselecting by index or at the top deselects that item, nothing else.
    data.SelectItem(At(data, "c"), true, 1, false, 0);
    EXPECT_TRUE(data.SelectItemByIndex(1, false));
    EXPECT_EQ("c", Selected(data));
    data.SelectItem(At(data, "a"), true, 1, false, 0);
    EXPECT_TRUE(data.SelectTopItem(false));
    EXPECT_EQ("c", Selected(data));
    data.DeselectAll();
    EXPECT_TRUE(data.MoveSelection(1));  // nothing selected: the first navigable item
    EXPECT_EQ("a", Selected(data));
}

}  // namespace
