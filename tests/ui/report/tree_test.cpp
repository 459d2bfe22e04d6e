// The item tree of the report data: linking at every kind of position,
// appending, moving, navigation in tree order, deleting (with the selection
// passed on, the counters and every reference the data keeps) and deleting
// everything.
#include "ReportTestSupport.h"

using kvtest::At;
using kvtest::Build;
using kvtest::Consistent;
using kvtest::Dump;
using kvtest::FromUTF8;
using kvtest::Selected;
using kvtest::TestData;
using kvtest::TextOf;

namespace {

typedef KvReportChangeFlags F;

// Each insert stops at the first sibling with a greater text, so an equal text lands behind those
// already there. The list grows as "a b c", "a b bb c", "a b b bb c" and "a b b B bb c".
TEST(ReportTree, SortedInsertPutsEachTextBeforeTheFirstGreaterOne)
{
    TestData data;
    Build(data, "b c");
    // The pointer is taken while there is only one "b", because the path alone cannot tell the
    // later ones apart.
    KvReportCtrlItem* firstB = At(data, "b");
    KvReportCtrlItem* a = data.InsertItem(nullptr, L"a", -1, 1, KvReportCtrlData::InsertSorted);
    KvReportCtrlItem* bb = data.InsertItem(nullptr, L"bb", -1, 2, KvReportCtrlData::InsertSorted);
    KvReportCtrlItem* secondB = data.InsertItem(nullptr, L"b", -1, 3, KvReportCtrlData::InsertSorted);
    // Case is folded: "B" sorts with the b's, after them.
    KvReportCtrlItem* capitalB = data.InsertItem(nullptr, L"B", -1, 4, KvReportCtrlData::InsertSorted);
    EXPECT_EQ("a b b B bb c", Dump(data));
    // Dump shows texts only, so the two rows named "b" could be swapped unnoticed; comparing the
    // pointers settles which is which.
    EXPECT_EQ(a, data.GetChild(nullptr, 0));
    EXPECT_EQ(firstB, data.GetChild(nullptr, 1));
    EXPECT_EQ(secondB, data.GetChild(nullptr, 2));
    EXPECT_EQ(capitalB, data.GetChild(nullptr, 3));
    EXPECT_EQ(bb, data.GetChild(nullptr, 4));
    EXPECT_TRUE(Consistent(data));
}

TEST(ReportTree, PositionsOfLinkItem)
{
    // x is always inserted under q, whose children are b and c. The item p belongs to o, so it
    // marks no place among them and x goes to the end.
    struct Case
    {
        const char* what;
        intptr_t position;
        const char* after;  // a path: insert after that item instead
        const char* expected;
    } cases[] = {
        {"at the end", KvReportCtrlData::InsertLast, nullptr, "b c x"},
        {"at the end (-3)", KvReportCtrlData::InsertLastToo, nullptr, "b c x"},
        {"at the front", KvReportCtrlData::InsertFirst, nullptr, "x b c"},
        {"after the first sibling", 0, "q/b", "b x c"},
        {"after the last sibling", 0, "q/c", "b c x"},
        {"after an item of another parent", 0, "o/p", "b c x"},
    };
    for (const Case& c : cases)
    {
        TestData data;
        Build(data, "o(p) q(b c)");
        KvReportCtrlItem* parent = At(data, "q");
        // After turns an item into a position value, so the position in the table counts only
        // where no path is given.
        const intptr_t position = c.after ? KvReportCtrlData::After(At(data, c.after)) : c.position;
        // Build has inserted items itself; without clearing, its flags would mix with those of the
        // one insert being checked.
        data.ClearChangeFlags();
        KvReportCtrlItem* x = data.InsertItem(parent, L"x", 7, 42, position);
        ASSERT_NE(nullptr, x) << c.what;
        EXPECT_EQ(c.expected, Dump(data, parent)) << c.what;
        EXPECT_EQ(F::ContentChanged | F::ItemsAdded, data.GetChangeFlags()) << c.what;
        EXPECT_EQ(parent, x->GetParent()) << c.what;
        EXPECT_EQ(7, data.GetItemImage(x)) << c.what;
        EXPECT_EQ(42, data.GetItemData(x)) << c.what;
        EXPECT_EQ(1, data.GetLevel(x)) << c.what;
        EXPECT_TRUE(Consistent(data)) << c.what;
    }
}

TEST(ReportTree, LinkingCountsItemsAndRefusesWhatWouldBreakTheTree)
{
    TestData data;
    Build(data, "!h a(b)");
    // The row marked with ! counts as an item as well as an unselectable one, hence 3 and 1.
    EXPECT_EQ(3, data.GetItemCount());
    EXPECT_EQ(1, data.GetUnselectableCount());

    // Linked twice, under itself, into its own subtree: nothing changes.
    EXPECT_EQ(nullptr, data.LinkItem(At(data, "a/b"), nullptr, KvReportCtrlData::InsertLast, true));
    // An item made this way hangs under no parent until it is linked, so it can be offered as its
    // own parent here and used for a separate subtree below.
    KvReportCtrlItem* loose = data.CreateItem(nullptr);
    EXPECT_EQ(nullptr, data.LinkItem(loose, loose, KvReportCtrlData::InsertLast, false));
    // a is an ancestor of the target a/b; linking it there would close a loop cut off from the
    // root.
    EXPECT_EQ(nullptr, data.LinkItem(At(data, "a"), At(data, "a/b"), KvReportCtrlData::InsertLast, false));
    EXPECT_EQ("h a(b)", Dump(data));
    EXPECT_TRUE(Consistent(data));

    // A subtree built apart joins the counters as a whole when its top is linked.
    loose->SetText(L"n", 0);
    KvReportCtrlItem* inner = data.CreateItem(loose);
    inner->SetText(L"m", 0);
    // The parent is not in the tree yet, so the count stays at 3 and inner is not in the tree
    // either, although it has a parent.
    data.LinkItem(inner, loose, KvReportCtrlData::InsertLast, true);
    EXPECT_EQ(3, data.GetItemCount());
    EXPECT_FALSE(data.IsInTree(inner));
    // Linking the top brings in both loose and inner: 3 + 2 = 5.
    data.LinkItem(loose, At(data, "a"), KvReportCtrlData::InsertLast, true);
    EXPECT_EQ(5, data.GetItemCount());
    EXPECT_TRUE(data.IsInTree(inner));
    EXPECT_EQ("a/n/m", data.Path(inner));
    EXPECT_TRUE(Consistent(data));
}

TEST(ReportTree, AppendItemsLinksInArrayOrderAndSkipsNulls)
{
    TestData data;
    Build(data, "a(b)");
    KvReportItemArray items;
    for (const wchar_t* name : {L"c", L"d", L"e"})
    {
        KvReportCtrlItem* item = data.CreateItem(nullptr);
        item->SetText(name, 0);
        // The null is added right after c, so the array is c, null, d, e and the items behind the
        // gap must still be linked.
        items.Add(item);
        if (name[0] == L'c')
            items.Add(nullptr);
    }
    data.ClearChangeFlags();
    EXPECT_TRUE(data.AppendItems(items, At(data, "a")));
    EXPECT_EQ("a(b c d e)", Dump(data));
    EXPECT_EQ(F::ContentChanged | F::ItemsAdded, data.GetChangeFlags());
    EXPECT_EQ(5, data.GetItemCount());
    EXPECT_TRUE(Consistent(data));
    // An empty array gives false, whereas an array holding nothing new to link, as below, still
    // gives true.
    EXPECT_FALSE(data.AppendItems(KvReportItemArray(), nullptr));
    // Items that are linked already are passed over.
    EXPECT_TRUE(data.AppendItems(items, At(data, "a")));
    EXPECT_EQ("a(b c d e)", Dump(data));
    EXPECT_TRUE(Consistent(data));
}

TEST(ReportTree, MoveItemHoldsTheIndexToTheSiblings)
{
    // The target is held to 0..3 for four siblings: 10 becomes 3 and -5 becomes 0. With byDelta
    // the number is added to the current place first, so b at 1 moves to 2, while a at 0 would
    // reach -1, is held to 0 and has not moved.
    struct Case
    {
        const char* what;
        const char* item;
        int index;
        bool byDelta;
        bool moved;
        const char* expected;
    } cases[] = {
        {"past the end goes last", "a", 10, false, true, "b c d a"},
        {"onto its own place", "b", 1, false, false, "a b c d"},
        {"to the front", "d", 0, false, true, "d a b c"},
        {"below the front", "c", -5, false, true, "c a b d"},
        {"one down", "b", 1, true, true, "a c b d"},
        {"one up from the front", "a", -1, true, false, "a b c d"},
    };
    for (const Case& c : cases)
    {
        TestData data;
        Build(data, "a b c d");
        data.ClearChangeFlags();
        KvReportCtrlItem* item = At(data, c.item);
        const bool moved = c.byDelta ? data.MoveItemBy(item, c.index, true) : data.MoveItem(item, c.index, true);
        EXPECT_EQ(c.moved, moved) << c.what;
        EXPECT_EQ(c.expected, Dump(data)) << c.what;
        // A move sets exactly these two flags and asks once for the item to be made visible. A
        // call that moves nothing must leave both the flags and the log untouched, so that no
        // needless update follows.
        if (c.moved)
        {
            EXPECT_EQ(F::ContentChanged | F::OrderChanged, data.GetChangeFlags()) << c.what;
            EXPECT_EQ(std::vector<std::string>{"visible " + std::string(c.item) + " 0"}, data.log) << c.what;
        }
        else
        {
            EXPECT_EQ(0u, data.GetChangeFlags()) << c.what;
            EXPECT_TRUE(data.log.empty()) << c.what;
        }
        EXPECT_TRUE(Consistent(data)) << c.what;
    }
    // An only child has no other place to go, so index 0 is its own place and the move is refused,
    // as is one for a null item.
    TestData single;
    Build(single, "a(b)");
    EXPECT_FALSE(single.MoveItem(At(single, "a/b"), 0, false));
    EXPECT_FALSE(single.MoveItem(nullptr, 0, false));
}

TEST(ReportTree, TreeOrderForwardBackwardAndByOffset)
{
    TestData data;
    Build(data, "a(b c(d)) e(f)");
    // Only a is expanded. The unforced walks therefore see a, b, c and e, while d under c and f
    // under e appear only in the forced ones.
    data.ExpandItem(At(data, "a"), 1, false);
    // A null start means the first item going forward and the last going backward. Going forward
    // the walk ends at null, but going backward it ends at the root, so the loop needs both tests
    // or it would add the root and go on.
    auto walk = [&](bool forward, bool forced) {
        std::string out;
        for (KvReportCtrlItem* item = forward ? data.GetNextItem(nullptr, forced, true, 0)
                                              : data.GetPreviousItem(nullptr, forced, true, 0);
             item && !data.IsRoot(item);
             item = forward ? data.GetNextItem(item, forced, true, 0) : data.GetPreviousItem(item, forced, true, 0))
            out += TextOf(item);
        return out;
    };
    EXPECT_EQ("abce", walk(true, false));
    EXPECT_EQ("abcdef", walk(true, true));
    EXPECT_EQ("ecba", walk(false, false));
    EXPECT_EQ("fedcba", walk(false, true));
    EXPECT_EQ("e", TextOf(data.GetLastItem(false)));
    EXPECT_EQ("f", TextOf(data.GetLastItem(true)));
    EXPECT_EQ("e", TextOf(data.GetLastTopLevelItem()));
    // Stepping back from the first item reaches the root.
    EXPECT_TRUE(data.IsRoot(data.GetPreviousItem(At(data, "a"), false, true, 0)));

    // Offsets count displayed items, here a b c e, so 2 from a is c. An offset of 9 runs off the
    // end: it gives null, or the last item reached when the fifth argument is true. Going back
    // from e stops at a, not at the root, and offset 0 gives null even then.
    KvReportCtrlItem* a = At(data, "a");
    EXPECT_EQ("c", TextOf(data.GetItemByOffset(a, 2, false, true, false, 0)));
    EXPECT_EQ(nullptr, data.GetItemByOffset(a, 9, false, true, false, 0));
    EXPECT_EQ("e", TextOf(data.GetItemByOffset(a, 9, false, true, true, 0)));
    EXPECT_EQ("a", TextOf(data.GetItemByOffset(At(data, "e"), -9, false, true, true, 0)));
    EXPECT_EQ(nullptr, data.GetItemByOffset(a, 0, false, true, true, 0));

    // Filtered steps pass over what is not navigable; nothing is before a layout.
    EXPECT_EQ(nullptr, data.GetNextItem(nullptr, false, false, 0));
    // The third argument decides the filtering: true steps to every item, false only to navigable
    // ones, and those exist only once a layout has been calculated. b is made unselectable, so the
    // steps between a and c pass over it both ways.
    data.layout = true;
    At(data, "a/b")->ModifyFlags(0, KvReportItemFlags::Unselectable);
    data.RecalcLayout(true);
    EXPECT_EQ("c", TextOf(data.GetNextItem(a, false, false, 0)));
    EXPECT_EQ("a", TextOf(data.GetPreviousItem(At(data, "a/c"), false, false, 0)));
    EXPECT_EQ("c", TextOf(data.GetNextNavigableItem(a, false)));
    EXPECT_EQ("a", TextOf(data.GetNextNavigableItem(nullptr, true)));
}

TEST(ReportTree, RelationsBetweenItems)
{
    TestData data;
    Build(data, "a(b c(d)) e");
    KvReportCtrlItem* a = At(data, "a");
    KvReportCtrlItem* d = At(data, "a/c/d");
    // Levels count from the root at -1, so top-level items are at 0 and d, under a and c, is at 2.
    EXPECT_EQ(0, data.GetLevel(a));
    EXPECT_EQ(2, data.GetLevel(d));
    EXPECT_EQ(-1, data.GetLevel(data.GetRoot()));
    EXPECT_TRUE(data.IsTopLevel(a));
    EXPECT_FALSE(data.IsTopLevel(d));
    // With true an ancestor at any depth counts; with false only the direct parent does, and d's
    // parent is c. A null parent stands for the root.
    EXPECT_TRUE(data.IsChildOf(d, a, true));
    EXPECT_FALSE(data.IsChildOf(d, a, false));
    EXPECT_TRUE(data.IsChildOf(a, nullptr, false));
    // The number is how many steps to climb from d: 1 is c, 2 is a, 3 is the root, and 4 goes past
    // it and gives null.
    EXPECT_EQ(a, data.GetAncestor(d, 2));
    EXPECT_TRUE(data.IsRoot(data.GetAncestor(d, 3)));
    EXPECT_EQ(nullptr, data.GetAncestor(d, 4));
    EXPECT_EQ(1, data.GetSiblingIndex(At(data, "a/c")));
    EXPECT_EQ(-1, data.GetSiblingIndex(nullptr));
    EXPECT_EQ("c", TextOf(data.GetLastChild(a)));
    EXPECT_EQ(2, data.GetChildCount(nullptr));
    data.ExpandItem(At(data, "a/c"), 1, false);
    // c is expanded itself, but its parent a is still collapsed. The second argument true also
    // asks for the ancestors to be expanded, which holds only after a is expanded below.
    EXPECT_TRUE(data.IsExpanded(At(data, "a/c"), false));
    EXPECT_FALSE(data.IsExpanded(At(data, "a/c"), true));
    data.ExpandItem(a, 1, false);
    EXPECT_TRUE(data.IsExpanded(At(data, "a/c"), true));
    // Siblings in one layout row.
    At(data, "a/b")->row = At(data, "a/c")->row = 4;
    // The row numbers are set by hand, since no layout has run; c follows b directly, so only the
    // differing row makes the second query give null.
    EXPECT_EQ(At(data, "a/c"), data.GetNextSiblingInRow(At(data, "a/b")));
    At(data, "a/c")->row = 5;
    EXPECT_EQ(nullptr, data.GetNextSiblingInRow(At(data, "a/b")));
}

TEST(ReportTree, DeletingTheSelectedItemPassesTheSelectionOn)
{
    // The cases fix the order of preference: the next sibling, then the previous one, then the
    // parent. A lone top-level item has only the root above it, which is not selected.
    struct Case
    {
        const char* what;
        const char* tree;
        const char* deleted;
        bool selectNext;
        const char* selected;
    } cases[] = {
        {"to the next sibling", "a(b c d) e", "a/c", true, "a/d"},
        {"to the previous one when it was last", "a(b c d) e", "a/d", true, "a/c"},
        {"to the parent when it had no sibling", "a(b) e", "a/b", true, "a"},
        {"to nothing visible for a lone top-level item", "a", "a", true, ""},
        {"nowhere when the option is off", "a(b c d) e", "a/c", false, ""},
    };
    for (const Case& c : cases)
    {
        TestData data;
        Build(data, c.tree);
        // With this off, selecting a/c leaves a collapsed, so the selection is passed to a sibling
        // that is not displayed.
        data.SetAutoExpandOnSelect(false);
        data.SetSelectNextAfterDelete(c.selectNext);
        KvReportCtrlItem* item = At(data, c.deleted);
        data.SelectItem(item, false, 1, false, 0);
        ASSERT_EQ(c.deleted, Selected(data)) << c.what;
        data.ClearChangeFlags();
        EXPECT_TRUE(data.DeleteItem(item)) << c.what;
        // DeleteItem takes the pointer by reference and clears it, so the caller is not left
        // holding a deleted item.
        EXPECT_EQ(nullptr, item) << c.what;
        EXPECT_EQ(c.selected, Selected(data)) << c.what;
        EXPECT_TRUE(data.IsChangePending(F::ItemsRemoved)) << c.what;
        EXPECT_TRUE(data.IsChangePending(F::ContentChanged)) << c.what;
        EXPECT_TRUE(Consistent(data)) << c.what;
    }
}

TEST(ReportTree, CountersFollowWholeSubtrees)
{
    TestData data;
    Build(data, "a(b(c !d) e) f(!g h)");
    // The tree has eight items, of which d and g are unselectable.
    ASSERT_EQ(8, data.GetItemCount());
    ASSERT_EQ(2, data.GetUnselectableCount());

    KvReportCtrlItem* a = At(data, "a");
    // Deleting a takes a, b, c, d and e along, and with them the unselectable d: 8 - 5 = 3 items
    // and 2 - 1 = 1 unselectable remain.
    EXPECT_TRUE(data.DeleteItem(a));
    EXPECT_EQ("f(g h)", Dump(data));
    EXPECT_EQ(3, data.GetItemCount());
    EXPECT_EQ(1, data.GetUnselectableCount());
    // With nothing selected: the selectable items.
    EXPECT_EQ(2, data.GetSelectedCount(true));
    EXPECT_EQ(0, data.GetSelectedCount(false));
    EXPECT_TRUE(Consistent(data));

    EXPECT_TRUE(data.DeleteChildren(At(data, "f")));
    EXPECT_EQ("f", Dump(data));
    EXPECT_EQ(1, data.GetItemCount());
    EXPECT_EQ(0, data.GetUnselectableCount());
    // The child array itself is gone, not just empty, so callers must be ready for null. Deleting
    // the children of an item that has none still succeeds; only a null item is refused.
    EXPECT_EQ(nullptr, At(data, "f")->GetChildren(false, 0));
    EXPECT_TRUE(data.DeleteChildren(At(data, "f")));
    EXPECT_FALSE(data.DeleteChildren(nullptr));
    EXPECT_TRUE(Consistent(data));

    // A flag set after linking is not counted, and deleting the row does
    // not take it off either.
    Build(data, "x");
    At(data, "x")->ModifyFlags(0, KvReportItemFlags::Unselectable);
    KvReportCtrlItem* x = At(data, "x");
    data.DeleteItem(x);
    // The counter must stay at 0. If deletion went by the current flag instead of what was counted
    // at linking, it would drop to -1.
    EXPECT_EQ(0, data.GetUnselectableCount());
    EXPECT_EQ(1, data.GetItemCount());
}

TEST(ReportTree, DeletingAnItemDropsEveryReferenceToIt)
{
    TestData data;
    data.layout = true;
    Build(data, "a b c d");
    // Passing the selection on would select another item after each deletion, and selecting moves
    // the anchor, which would hide whether the old references were dropped.
    data.SetSelectNextAfterDelete(false);
    data.RecalcLayout(true);
    data.SelectItem(At(data, "b"), false, 1, false, 0);
    // The selection made just before puts the anchor on b, so the range runs from b to c. The
    // focus then goes to d, so that each of the three references has an item of its own.
    data.SelectRange(At(data, "c"), false);
    data.SetFocusItem(At(data, "d"), false, false);
    ASSERT_EQ(At(data, "b"), data.GetAnchorItem());
    ASSERT_EQ(At(data, "c"), data.GetRangeEndItem());
    ASSERT_EQ(At(data, "d"), data.GetFocusItem());

    // The items are fetched into variables first because DeleteItem needs a pointer it can clear.
    KvReportCtrlItem* anchor = At(data, "b");
    KvReportCtrlItem* end = At(data, "c");
    KvReportCtrlItem* focus = At(data, "d");
    data.DeleteItem(anchor);
    EXPECT_EQ(nullptr, data.GetAnchorItem());
    data.DeleteItem(end);
    EXPECT_EQ(nullptr, data.GetRangeEndItem());
    // The log is emptied here so that it holds only what deleting the focus item reports.
    data.log.clear();
    data.DeleteItem(focus);
    EXPECT_EQ(nullptr, data.GetFocusItem());
    EXPECT_EQ(std::vector<std::string>{"focus deleted"}, data.log);

    // Without an anchor a range is the item alone.
    data.RecalcLayout(true);
    data.SelectRange(At(data, "a"), false);
    EXPECT_EQ("a", Selected(data));
    EXPECT_EQ(At(data, "a"), data.GetAnchorItem());
}

TEST(ReportTree, StaleItemsAreRecognisedWithoutBeingTouched)
{
    TestData data;
    Build(data, "a(b) c");
    KvReportCtrlItem* b = At(data, "a/b");
    // DeleteItem clears only the variable it is given; the copy still holds the old address and
    // plays the forgotten reference.
    KvReportCtrlItem* copy = b;
    ASSERT_TRUE(data.DeleteItem(b));
    // The address is only compared, never followed (the sanitizer run shows it).
    EXPECT_FALSE(data.IsItemValid(copy));
    EXPECT_EQ(nullptr, copy);
    KvReportCtrlItem* again = At(data, "c");
    KvReportCtrlItem* stale = again;
    data.DeleteItem(again);
    // A second deletion through an old address is refused and clears that pointer too, so calling
    // it twice does no harm to the tree.
    EXPECT_FALSE(data.DeleteItem(stale));
    EXPECT_EQ(nullptr, stale);
    KvReportItemArray items;
    items.Add(At(data, "a"));
    // This address belongs to no item, so following it would crash; pruning has to look it up
    // among the items of the tree. The null is dropped as well, which leaves a alone.
    items.Add(reinterpret_cast<KvReportCtrlItem*>(0x1234560));
    items.Add(nullptr);
    data.PruneItemArray(items);
    ASSERT_EQ(1, items.GetCount());
    EXPECT_EQ(At(data, "a"), items[0]);
}

TEST(ReportTree, AnItemDeletedOnItsOwnLeavesItsParentConsistent)
{
    TestData data;
    Build(data, "a(b c d) e");
    // The item is deleted through its own method, not through the data, yet it must still leave
    // its parent's child array and lower the count from 5 to 4.
    At(data, "a/c")->Delete();
    EXPECT_EQ("a(b d) e", Dump(data));
    EXPECT_EQ(4, data.GetItemCount());
    EXPECT_TRUE(Consistent(data));
    // The index is the current place among the children: after c has gone, 1 is d. Once d is gone
    // too, 1 is out of range and the same call gives false.
    At(data, "a")->DeleteChild(1);
    EXPECT_EQ("a(b) e", Dump(data));
    EXPECT_FALSE(At(data, "a")->DeleteChild(1));
    At(data, "a")->DeleteChild(0);
    // Taking away the last child by index also drops the child array, just as DeleteChildren does.
    EXPECT_EQ(nullptr, At(data, "a")->GetChildren(false, 0));
    EXPECT_EQ(0, At(data, "a")->GetChildCount());
    EXPECT_TRUE(Consistent(data));
}

TEST(ReportTree, DeleteAllItemsStartsAfresh)
{
    TestData data;
    // A tree without items has nothing to delete, so the call gives false.
    EXPECT_FALSE(data.DeleteAllItems());
    Build(data, "a(b(c)) d");
    data.SetFocusItem(At(data, "d"), false, false);
    // Expanding on selection is left on here, so selecting c opens a and a/b and records a path
    // for each; the checks after the deletion rely on these two.
    data.SelectItem(At(data, "a/b/c"), false, 1, false, 0);
    ASSERT_EQ("a a/b", kvtest::Expanded(data));
    ASSERT_EQ(2, data.GetAutoExpandedPaths().GetCount());
    data.log.clear();
    data.ClearChangeFlags();
    EXPECT_TRUE(data.DeleteAllItems());
    // The focus item is reported before the general notice, and the single items get no entries of
    // their own.
    EXPECT_EQ((std::vector<std::string>{"focus deleted", "all deleted"}), data.log);
    // A root must exist again at once, and be expanded, or items added later would hang under a
    // collapsed parent and not be displayed.
    EXPECT_NE(nullptr, data.GetRoot());
    EXPECT_TRUE(data.GetRoot()->IsExpandedFlag());
    EXPECT_EQ(0, data.GetItemCount());
    EXPECT_EQ(nullptr, data.GetFocusItem());
    EXPECT_EQ(nullptr, data.GetAnchorItem());
    EXPECT_EQ(nullptr, data.GetFirstItem());
    EXPECT_TRUE(data.IsChangePending(F::ItemsRemoved));
    // The paths expanded for the selection outlive the items.
    EXPECT_EQ(2, data.GetAutoExpandedPaths().GetCount());
    // Building again shows that the new root takes items and that the count starts from 0, not
    // from the old 4.
    Build(data, "x");
    EXPECT_EQ(1, data.GetItemCount());
    EXPECT_TRUE(Consistent(data));
}

}  // namespace
