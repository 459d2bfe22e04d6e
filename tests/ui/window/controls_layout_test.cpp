// The controls dialog's layout helpers on a dialog of test controls: the
// fixed-size layout's recorded height, the group box around what is laid
// out inside it, and the section with its caption and indent. Spacing is
// 8 px (no scaling); the group box borders come through the control skin
// hooks as (3, 12, 4, 5) so that each one shows in the numbers.
#include <gtest/gtest.h>

#include "CompositeTestSupport.h"
#include "ui/window/KvCompositeWnd.h"
#include "ui/window/KvControlMetrics.h"
#include "ui/window/KvControlsWndLayouts.h"

using kvtest::AsStatic;
using kvtest::Describe;
using kvtest::HostWnd;
using kvtest::TestControl;
using kvtest::TestStatic;

namespace {

const int S = 8;  // one spacing
const KvRect kBorders(3, 12, 4, 5);

bool Borders(KvRect* borders)
{
    *borders = kBorders;
    return true;
}

class ControlsLayoutTest : public ::testing::Test
{
protected:
    ControlsLayoutTest()
    {
        KvControlSkinHooks hooks;
        hooks.getGroupboxBorders = &Borders;
        KvSetControlSkinHooks(hooks);
        host.Create();
        box.In(&host, KvRect());
        first.In(&host, KvRect());
        second.In(&host, KvRect());
        first.ideal = KvSize(-1, 20);
        second.ideal = KvSize(-1, 30);
        helper.SetGap(S);
    }
    ~ControlsLayoutTest() override { KvSetControlSkinHooks(KvControlSkinHooks()); }

    KvTypedWndPtr<KvGroupBox> Box() { return KvTypedWndPtr<KvGroupBox>(KvWndPtr(&box)); }

    kvtest::FakeNativeSide native;
    kvtest::TestMakers makers;
    HostWnd host;
    TestControl box{"box"}, first{"first"}, second{"second"};
    CLayoutHelper helper{0, 0, 200, 1000};
};

TEST_F(ControlsLayoutTest, AnEmptyGroupBoxCoversItsBordersAndOneSpacing)
{
    {
        KvControlsWndGroupboxLayout layout(&host, &helper, Box());
        EXPECT_EQ(Describe(KvRect(S + 3, S + 12, 200 - S - 4, 1000)), Describe(helper.GetRemaining()));
    }
    // From the saved top to the top border plus one spacing plus the bottom border.
    EXPECT_EQ(Describe(KvRect(0, 0, 200, S + 12 + 5)), Describe(box.GetRect()));
    // What follows starts two spacings below the deflated top; the sides are back.
    EXPECT_EQ(Describe(KvRect(0, S + 12 + 2 * S, 200, 1000 - 5)), Describe(helper.GetRemaining()));
}

TEST_F(ControlsLayoutTest, AGroupBoxReachesJustBelowItsLastControl)
{
    helper.IndentTop(40);
    {
        KvControlsWndGroupboxLayout layout(&host, &helper, Box());
        host.LayoutTop(KvWndPtr(&first), &helper);
        host.LayoutTop(KvWndPtr(&second), &helper);
    }
    const int firstTop = 40 + S + 12;
    EXPECT_EQ(Describe(KvRect(S + 3, firstTop, 200 - S - 4, firstTop + 20)), Describe(first.GetRect()));
    const int below = firstTop + 20 + S + 30 + S;  // the remaining top after the inner controls
    EXPECT_EQ(Describe(KvRect(0, 40, 200, below + 5)), Describe(box.GetRect()));
    EXPECT_EQ(below + 2 * S, helper.GetRemaining().top);
    EXPECT_EQ(0, helper.GetRemaining().left);
    EXPECT_EQ(200, helper.GetRemaining().right);
}

TEST_F(ControlsLayoutTest, WhileTheLayoutIsMeasuredTheGroupBoxStaysWhereItIs)
{
    box.SetWindowPos(1, 2, 3, 4, 0, nullptr);
    const int moves = box.GetMoveCount();
    host.layout = [&](CLayoutHelper* layout) {
        KvControlsWndGroupboxLayout group(&host, layout, Box());
        host.LayoutTop(KvWndPtr(&first), layout);
    };
    const KvSize measured = host.MeasureLayout(nullptr);
    EXPECT_EQ(S + 12 + 20 + S + 2 * S + 5 - S, measured.cy);  // the bottom border stays given away
    EXPECT_EQ(moves, box.GetMoveCount());
    EXPECT_EQ(Describe(KvRect(1, 2, 3, 4)), Describe(box.GetRect()));
}

TEST_F(ControlsLayoutTest, ASectionIndentsItsBlockBelowTheCaption)
{
    struct Case
    {
        const char* what;
        int indent;
        int left;  // of the block
    } cases[] = {
        {"a negative indent is two spacings", -1, 2 * S},
        {"an indent of 0 leaves the block flush", 0, 0},
        {"an indent as given", 5, 5},
    };
    for (const Case& c : cases)
    {
        CLayoutHelper layout(0, 0, 200, 1000);
        layout.SetGap(S);
        const int made = TestStatic::made;
        KvWndPtr caption;
        {
            KvControlsWndSectionLayout section(&host, &layout, L"Output", c.indent);
            caption = section.GetCaption();
            EXPECT_EQ(c.left, layout.GetRemaining().left) << c.what;
            host.LayoutTop(KvWndPtr(&first), &layout);
        }
        EXPECT_EQ(made + 1, TestStatic::made) << c.what;
        const TestStatic* stat = AsStatic(caption);
        ASSERT_NE(nullptr, stat) << c.what;
        EXPECT_EQ(L"Output", stat->spec.text) << c.what;
        EXPECT_TRUE(stat->spec.options & KV_STATIC_OPTION_C) << c.what;
        EXPECT_EQ(Describe(KvRect(0, 0, 200, TestStatic::LineHeight)), Describe(caption->GetRect())) << c.what;
        const int blockTop = TestStatic::LineHeight + S;
        EXPECT_EQ(Describe(KvRect(c.left, blockTop, 200, blockTop + 20)), Describe(first.GetRect())) << c.what;
        // The indent goes and one spacing follows.
        EXPECT_EQ(Describe(KvRect(0, blockTop + 20 + S + S, 200, 1000)), Describe(layout.GetRemaining()))
            << c.what;
    }
}

TEST_F(ControlsLayoutTest, ASectionCanTakeAnExistingCaption)
{
    const int made = TestStatic::made;
    second.ideal = KvSize(-1, 17);
    {
        KvControlsWndSectionLayout section(&host, &helper, KvTypedWndPtr<KvStatic>(KvWndPtr(&second)), -1);
        EXPECT_EQ(&second, section.GetCaption().KvWndPtr::Get());
        EXPECT_EQ(2 * S, section.GetIndent());
    }
    EXPECT_EQ(made, TestStatic::made);
    EXPECT_EQ(Describe(KvRect(0, 0, 200, 17)), Describe(second.GetRect()));
    EXPECT_EQ(17 + S + S, helper.GetRemaining().top);
}

TEST_F(ControlsLayoutTest, AFixedSizeDialogRecordsExactlyTheHeightItUsed)
{
    ASSERT_EQ(-1, host.GetFixedIdealHeight());
    auto run = [&](bool widthIsClient) {
        KvControlsWndFixedSizeLayout layout(&host, 300, widthIsClient);
        host.LayoutTop(KvWndPtr(&first), &layout);
        host.LayoutTop(KvWndPtr(&second), &layout);
    };
    run(true);
    const int used = 20 + S + 30;  // without the trailing gap
    EXPECT_EQ(used, host.GetFixedIdealHeight());
    EXPECT_EQ(300, host.GetFixedIdealWidth());
    EXPECT_EQ(Describe(KvRect(0, 20 + S, 300, used)), Describe(second.GetRect()));
    // A dialog that lays out twice accumulates.
    run(false);
    EXPECT_EQ(2 * used, host.GetFixedIdealHeight());
    EXPECT_EQ(Describe(KvRect(S, S + 20 + S, 300 + S, S + used)), Describe(second.GetRect()));
}

}  // namespace
