// Check boxes: setting, toggling, propagation to children and the states
// of parents worked out from their children.
#include "ReportTestSupport.h"

using kvtest::At;
using kvtest::Build;
using kvtest::Selected;
using kvtest::TestData;

namespace {

// Builds small item trees from text and runs the check calls of the report's data class on them.
// Tests find items by path, then compare one item's state or the States string of the whole tree.
// With propagation on, checking a parent sets the childless items below it, and parents get their
// state when UpdateCheckStates runs, so the order of those two calls matters. Change flags stay
// until cleared, so a test clears them before the step it measures.
typedef KvReportChangeFlags F;
typedef KvReportCheckState S;

// "path=state" of every item in full tree order.
std::string States(KvReportCtrlData& data)
{
    std::string out;
    // A null item starts the walk and each answer is fed back in until null ends it; an empty tree
    // gives an empty string.
    for (KvReportCtrlItem* item = data.GetNextItem(nullptr, true, true, 0); item;
         item = data.GetNextItem(item, true, true, 0))
        out += (out.empty() ? "" : " ") + kvtest::PathOf(data, item) + "=" + std::to_string(item->GetCheckBits());
    return out;
}

TEST(ReportChecks, ToggleCheckOnEveryState)
{
    struct Case
    {
        int before;
        bool toggled;
        int after;
    } cases[] = {
        {S::Unchecked, true, S::Checked},
        {S::Checked, true, S::Unchecked},
        {S::Mixed, true, S::Checked},
        {S::Fixed, false, S::Fixed},
    };
    for (const Case& c : cases)
    {
        TestData data;
        Build(data, "a");
        KvReportCtrlItem* a = At(data, "a");
        a->SetCheckBits(c.before);
        // Building the tree and setting the bits may already have raised flags; once they are
        // cleared, the exact comparison below sees those of the toggle alone.
        data.ClearChangeFlags();
        EXPECT_EQ(c.toggled, data.ToggleCheck(a)) << c.before;
        EXPECT_EQ(c.after, data.GetCheckState(a, nullptr)) << c.before;
        EXPECT_EQ(c.toggled ? F::ContentChanged | F::ChecksChanged : 0u, data.GetChangeFlags()) << c.before;
        // The other flag bits are left alone.
        EXPECT_EQ(0u, a->GetFlags() & ~uint32_t(KvReportItemFlags::CheckMask)) << c.before;
    }
    TestData data;
    EXPECT_FALSE(data.ToggleCheck(nullptr));
    EXPECT_FALSE(data.SetCheck(nullptr, 1));
    EXPECT_FALSE(data.SetCheckState(nullptr, 1));
}

TEST(ReportChecks, SetCheckKeepsTwoBitsAndMaySelect)
{
    TestData data;
    data.SetAutoExpandOnSelect(false);
    Build(data, "a b");
    // 5 is binary 101; the low two bits keep 01, so the state becomes 1.
    EXPECT_TRUE(data.SetCheck(At(data, "a"), 5));
    EXPECT_EQ(1, data.GetCheckState(At(data, "a"), nullptr));
    EXPECT_EQ("", Selected(data));
    data.SetSelectOnCheck(true);
    data.SelectItem(At(data, "a"), false, 1, false, 0);
    EXPECT_TRUE(data.SetCheck(At(data, "b"), S::Mixed));
    EXPECT_EQ("b", Selected(data));
    // Starts as true, so the false expected below must have been written by the call.
    bool propagate = true;
    EXPECT_EQ(S::Mixed, data.GetCheckState(At(data, "b"), &propagate));
    EXPECT_FALSE(propagate);
}

TEST(ReportChecks, PropagationSetsChildrenAndUpdateComputesParents)
{
    TestData data;
    data.SetPropagateChecks(true);
    Build(data, "a(b(c d) e) f");
    bool propagate = false;
    data.GetCheckState(At(data, "a"), &propagate);
    EXPECT_TRUE(propagate);

    // Checking a parent checks its descendants; the parent waits for the update.
    EXPECT_TRUE(data.SetCheck(At(data, "a"), S::Checked));
    // b has children of its own and waits at 0 like a; c, d and e take the state at once.
    EXPECT_EQ("a=0 a/b=0 a/b/c=1 a/b/d=1 a/e=1 f=0", States(data));
    data.UpdateCheckStates();
    EXPECT_EQ("a=1 a/b=1 a/b/c=1 a/b/d=1 a/e=1 f=0", States(data));

    // One child off: its parent and grandparent are mixed; childless f stays.
    data.SetCheck(At(data, "a/b/d"), S::Unchecked);
    data.ClearChangeFlags();
    data.UpdateCheckStates();
    EXPECT_EQ("a=2 a/b=2 a/b/c=1 a/b/d=0 a/e=1 f=0", States(data));
    EXPECT_EQ(F::ContentChanged, data.GetChangeFlags());
    // A fixed child counts as a state of its own.
    data.SetCheck(At(data, "a/b/d"), S::Checked);
    data.SetCheck(At(data, "a/e"), S::Fixed);
    data.UpdateCheckStates();
    // c and d are both 1, so b is 1; a has 1 beside 3, which differ, so a is 2.
    EXPECT_EQ("a=2 a/b=1 a/b/c=1 a/b/d=1 a/e=3 f=0", States(data));

    // Without propagation every item keeps its own state.
    data.SetPropagateChecks(false);
    data.SetCheck(At(data, "a/b"), S::Unchecked);
    data.UpdateCheckStates();
    EXPECT_EQ("a=2 a/b=0 a/b/c=1 a/b/d=1 a/e=3 f=0", States(data));
}

TEST(ReportChecks, CheckAllAndChildren)
{
    TestData data;
    Build(data, "a(b(c)) d");
    EXPECT_TRUE(data.CheckAll(S::Checked));
    EXPECT_EQ("a=1 a/b=1 a/b/c=1 d=1", States(data));
    // Without the last argument only the direct child b changes; with it, c follows. The parent a
    // keeps its state in both calls.
    EXPECT_TRUE(data.SetChildrenCheck(At(data, "a"), S::Unchecked, false));
    EXPECT_EQ("a=1 a/b=0 a/b/c=1 d=1", States(data));
    EXPECT_TRUE(data.SetChildrenCheck(At(data, "a"), S::Mixed, true));
    EXPECT_EQ("a=1 a/b=2 a/b/c=2 d=1", States(data));
    // A null parent stands for the whole tree, top-level items included.
    EXPECT_TRUE(data.SetChildrenCheck(nullptr, S::Unchecked, true));
    EXPECT_EQ("a=0 a/b=0 a/b/c=0 d=0", States(data));
    EXPECT_TRUE(data.IsChangePending(F::ChecksChanged));
}

}  // namespace
