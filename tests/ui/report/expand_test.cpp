// Expanding and collapsing: the edge cases, the hooks and their vetoes, the
// change flags, one content-size notice per change, and the collapse of
// the other tiles of a layout row.
#include "ReportTestSupport.h"

using kvtest::At;
using kvtest::Build;
using kvtest::Expanded;
using kvtest::Selected;
using kvtest::TestData;

namespace {

typedef KvReportChangeFlags F;
typedef std::vector<std::string> Log;

TEST(ReportExpand, EdgeCasesOfExpandItem)
{
    struct Case
    {
        const char* what;
        bool expandable;  // the item a gets Expandable, its children none
        bool fill;        // the expanding hook adds a child
        bool veto;
        int state;
        bool changed;
        const char* expanded;
        bool stillExpandable;
        uint32_t flags;
        Log log;
    } cases[] = {
        {"childless, not expandable", false, false, false, 1, false, "", false, 0, {}},
        {"expandable, the hook adds nothing", true, false, false, 1, false, "", false,
         F::ExpansionChanged | F::ExpandableChanged, {"expanding a 1", "expanded a 1"}},
        {"expandable, filled on demand", true, true, false, 1, true, "a", true, F::ExpansionChanged,
         {"expanding a 1", "expanded a 1"}},
        {"toggled, filled on demand", true, true, false, -1, true, "a", true, F::ExpansionChanged,
         {"expanding a 1", "expanded a 1"}},
        {"vetoed", true, true, true, 1, false, "", true, 0, {"expanding a 1"}},
        {"already collapsed", true, false, false, 0, false, "", true, 0, {}},
    };
    for (const Case& c : cases)
    {
        TestData data;
        Build(data, "a b");
        KvReportCtrlItem* a = At(data, "a");
        if (c.expandable)
            data.SetExpandable(a, true);
        if (c.fill)
            data.onExpanding = [&](KvReportCtrlItem* item, bool) { Build(data, "x", item); };
        if (c.veto)
            data.vetoExpand.insert("a");
        data.ClearChangeFlags();
        EXPECT_EQ(c.changed, data.ExpandItem(a, c.state, false)) << c.what;
        EXPECT_EQ(c.expanded, Expanded(data)) << c.what;
        EXPECT_EQ(c.stillExpandable, a->HasFlag(KvReportItemFlags::Expandable)) << c.what;
        // What the fill adds is not counted here.
        EXPECT_EQ(c.flags, data.GetChangeFlags() & ~(F::ItemsAdded | F::ContentChanged)) << c.what;
        EXPECT_EQ(c.log, data.log) << c.what;
    }
}

TEST(ReportExpand, CollapsingAndEnsureVisible)
{
    TestData data;
    Build(data, "a(b) c");
    KvReportCtrlItem* a = At(data, "a");
    EXPECT_TRUE(data.ExpandItem(a, 1, true));
    EXPECT_EQ((Log{"expanding a 1", "expanded a 1", "visible a 1"}), data.log);
    data.log.clear();
    EXPECT_FALSE(data.ExpandItem(a, 1, true));
    EXPECT_TRUE(data.log.empty());
    EXPECT_TRUE(data.ExpandItem(a, -1, true));
    EXPECT_EQ((Log{"expanding a 0", "expanded a 0"}), data.log);
    EXPECT_EQ("", Expanded(data));
    EXPECT_TRUE(data.ToggleExpand(a, false));
    EXPECT_TRUE(data.CollapseItem(a));
    EXPECT_FALSE(data.CollapseItem(a));
    // The invisible root stays expanded.
    EXPECT_FALSE(data.ExpandItem(data.GetRoot(), 0, false));
    EXPECT_TRUE(data.GetRoot()->IsExpandedFlag());
    EXPECT_FALSE(data.ExpandItem(nullptr, 1, false));
}

TEST(ReportExpand, ContentSizeChangesAreReportedOnce)
{
    TestData data;
    Build(data, "a(b(c) d) e(f)");
    data.ClearChangeFlags();
    // One notice per single change...
    data.ExpandItem(At(data, "a"), 1, false);
    EXPECT_EQ(1, data.scrollChanges);
    // ...none while a repaint is pending anyway...
    data.MarkChanged(F::ContentChanged);
    data.ExpandItem(At(data, "e"), 1, false);
    EXPECT_EQ(1, data.scrollChanges);
    data.ClearChangeFlags();
    // ...one for all the changes of a bulk operation.
    data.scrollChanges = 0;
    EXPECT_TRUE(data.ExpandAll(1));
    EXPECT_EQ("a a/b e", Expanded(data));
    EXPECT_EQ(1, data.scrollChanges);
    EXPECT_FALSE(data.ExpandAll(1));
    EXPECT_EQ(1, data.scrollChanges);
    data.scrollChanges = 0;
    EXPECT_TRUE(data.ExpandChildren(At(data, "a"), 0, false));
    EXPECT_EQ("a e", Expanded(data));
    EXPECT_EQ(1, data.scrollChanges);
    data.scrollChanges = 0;
    EXPECT_TRUE(data.ExpandChildren(nullptr, 0, true));
    EXPECT_EQ("", Expanded(data));
    EXPECT_EQ(1, data.scrollChanges);
    EXPECT_TRUE(data.ExpandChildren(nullptr, 1, false));
    EXPECT_EQ("a e", Expanded(data));
    EXPECT_TRUE(data.CollapseAll());
    EXPECT_EQ("", Expanded(data));
}

TEST(ReportExpand, ExpandingATileCollapsesTheOthersOfItsRow)
{
    TestData data;
    data.SetAutoExpandOnSelect(false);
    Build(data, "a(x) b(y) c(z)");
    // Laid out as a grid: a and b share a row, c has the next one.
    At(data, "a")->row = At(data, "b")->row = 0;
    At(data, "c")->row = 1;
    data.ExpandItem(At(data, "a"), 1, false);
    data.ExpandItem(At(data, "c"), 1, false);
    data.ExpandItem(At(data, "b"), 1, false);
    EXPECT_EQ("b c", Expanded(data));
    EXPECT_EQ("", Selected(data));

    // A collapsed tile that held the selection passes it to the new one.
    data.SelectItem(At(data, "b/y"), false, 1, false, 0);
    data.ExpandItem(At(data, "a"), 1, false);
    EXPECT_EQ("a c", Expanded(data));
    EXPECT_EQ("a", Selected(data));

    // Rows not laid out (-1) are not a row.
    At(data, "a")->row = At(data, "b")->row = -1;
    data.ExpandItem(At(data, "b"), 1, false);
    EXPECT_EQ("a b c", Expanded(data));
}

}  // namespace
