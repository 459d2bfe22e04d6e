// The composite window's layout side: attached labels with their widths and
// alignment groups across controls, hiding what a pass did not place,
// pending layouts, and the factory operations over the control makers.
#include <gtest/gtest.h>

#include "CompositeTestSupport.h"

#include <memory>

using kvtest::AsStatic;
using kvtest::Describe;
using kvtest::FakeNativeSide;
using kvtest::HostWnd;
using kvtest::TestControl;
using kvtest::TestMakers;
using kvtest::TestStatic;

namespace {

// Runs a real composite window over fake native and control-maker objects and checks the geometry
// and records that come out. Each test starts from a 300 x 200 host with five plain controls; a
// test that lays out stores a callback in host.layout, and RecalcLayout calls it with the helper
// that the LayoutTop calls share. Labels and factory controls come from makers registered per
// kind, so what the host asked for can be read back from the spec in the resulting static. The
// tests build on adding order: label groups, label indexes and the tables compared by position all
// follow it.
class CompositeLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.rect = KvRect(0, 0, 300, 200);
        host.Create();
        // The 1 x 1 rectangle is only a placeholder that a layout pass replaces. The ideal size of
        // 100 x 20 is what the expected rectangles and ideal sizes below are computed from.
        for (TestControl* c : {&c1, &c2, &c3, &c4, &c5})
        {
            c->In(&host, KvRect(1, 1, 2, 2));
            c->ideal = KvSize(100, 20);
        }
    }

    KvWndPtr H(TestControl& c) { return KvWndPtr(&c); }

    FakeNativeSide native;
    // Has to be alive before a test adds a label or a factory control: a kind without a maker
    // yields an empty handle.
    TestMakers makers;
    HostWnd host;
    // Declared after the host, so they are destroyed before it. They are added without the owned
    // flag, since the host must not delete members of the fixture.
    TestControl c1{"c1"}, c2{"c2"}, c3{"c3"}, c4{"c4"}, c5{"c5"};
};

TEST_F(CompositeLayoutTest, AttachedLabelsAlignAcrossControls)
{
    // Static widths are 7 px a character, 15 px high.
    KvWndPtr name = host.AddAttachedLabel(H(c1), L"Name", KV_LABEL_LEFT);              // 28
    KvWndPtr address = host.AddAttachedLabel(H(c2), L"Address", KV_LABEL_LEFT);        // 49
    // Starts a second alignment group, which the next plain left label, "Postcode", joins. "Name"
    // and "Address" stay a group of their own.
    KvWndPtr zip = host.AddAttachedLabel(H(c3), L"Zip", KV_LABEL_LEFT_NEW_GROUP);      // 21
    KvWndPtr postcode = host.AddAttachedLabel(H(c4), L"Postcode", KV_LABEL_LEFT);      // 56
    KvWndPtr top = host.AddAttachedLabel(H(c5), L"Top", KV_LABEL_ABOVE);
    KvWndPtr end = host.AddAttachedLabel(H(c5), L"End", KV_LABEL_RIGHT);
    KvWndPtr free = host.AddAttachedLabel(H(c5), L"Free", KV_LABEL_LEFT_UNALIGNED);
    ASSERT_TRUE(name.IsValid() && free.IsValid());
    // Indexes count per control in adding order: for c5, 0 is "Top", 1 is "End" and 2 is "Free".
    EXPECT_EQ(3, host.GetAttachedLabelCount(H(c5)));

    // The calls stack the controls downwards from the same helper, 8 px apart: c1 ends at 20, c2
    // starts at 28.
    host.layout = [&](CLayoutHelper* h) {
        for (TestControl* c : {&c1, &c2, &c3, &c4, &c5})
            host.LayoutTop(KvWndPtr(c), h);
    };
    host.RecalcLayout(true);

    // Worked for c1: the group is 49 wide and the gap is 8, so the control starts at 57 although
    // "Name" itself takes only 28. The label's top is (20 - 15) / 2 = 2. For c5, "Top" takes 112
    // to 127 and a gap of 3 puts the control at 130; "End" starts at 300 - 21 = 279 and the
    // control stops 8 before it, at 271.
    struct Placed
    {
        const char* what;
        KvWndPtr window;
        KvRect rect;
    } placed[] = {
        // The first group is as wide as "Address", the second as "Postcode";
        // beside a one-line control a label is centred vertically.
        {"Name", name, KvRect(0, 2, 28, 17)},       {"c1", H(c1), KvRect(57, 0, 300, 20)},
        {"Address", address, KvRect(0, 30, 49, 45)}, {"c2", H(c2), KvRect(57, 28, 300, 48)},
        {"Zip", zip, KvRect(0, 58, 21, 73)},         {"c3", H(c3), KvRect(64, 56, 300, 76)},
        {"Postcode", postcode, KvRect(0, 86, 56, 101)}, {"c4", H(c4), KvRect(64, 84, 300, 104)},
        {"Top", top, KvRect(0, 112, 300, 127)},      {"End", end, KvRect(279, 130, 300, 150)},
        {"Free", free, KvRect(0, 132, 28, 147)},     {"c5", H(c5), KvRect(36, 130, 271, 150)},
    };
    for (const Placed& p : placed)
        EXPECT_EQ(Describe(p.rect), Describe(p.window->GetRect())) << p.what;

    // c1 is placed first, yet its label already has the width of "Address" on c2. The group width
    // therefore has to be known before the first control of the group is placed.
    EXPECT_EQ(49, host.GetAttachedLabelInfo(H(c1), 0)->alignedWidth);
    EXPECT_EQ(49, host.GetAttachedLabelInfo(H(c2), 0)->alignedWidth);
    EXPECT_EQ(56, host.GetAttachedLabelInfo(H(c3), 0)->alignedWidth);
    EXPECT_EQ(-1, host.GetAttachedLabelInfo(H(c5), 2)->alignedWidth);  // not grouped
    // The label's own text width stays 28 beside the aligned 49. An index past the last label
    // answers 0 here and an empty handle below, not an error.
    EXPECT_EQ(28, host.GetAttachedLabelWidth(H(c1), 0));
    EXPECT_EQ(0, host.GetAttachedLabelWidth(H(c1), 1));
    EXPECT_FALSE(host.GetAttachedLabel(H(c1), 1).IsValid());

    // Ideal sizes include the labels: widths beside, heights above.
    EXPECT_EQ(100 + 8 + 49, host.GetChildIdealWidth(H(c1)));
    // Only "End" and "Free" add width, 29 and 36 with their gaps. "Top" lies above and adds to the
    // height instead.
    EXPECT_EQ(100 + (21 + 8) + (28 + 8), host.GetChildIdealWidth(H(c5)));
    EXPECT_EQ(20 + 15 + 3, host.GetChildIdealHeight(H(c5), 300));
    // The control is asked for its height at the width left after its side labels, 300 - 29 - 36 =
    // 235, not at the full 300. That matters for a control whose height depends on its width.
    EXPECT_EQ(300 - (21 + 8) - (28 + 8), c5.heightWidths.back());  // the control's own share
    EXPECT_EQ(300 - 8 - 49, c1.heightWidths.front());
}

TEST_F(CompositeLayoutTest, LabelStaticsAndEnabling)
{
    // The modifier bits in flags are combined with a kind. They may change the text flags or
    // options of the static, but the kind stored in the label record has them masked off.
    struct Case
    {
        int flags;
        int textFlags, options;
    } cases[] = {
        {KV_LABEL_LEFT, KV_STATIC_TEXT_VCENTER, 0},
        {KV_LABEL_ABOVE | KV_LABEL_NO_VCENTER, 0, 0},
        {KV_LABEL_LEFT | KV_LABEL_BOLD, KV_STATIC_TEXT_VCENTER, 0},
        {KV_LABEL_LEFT | KV_LABEL_BOLD_OPTION_C, KV_STATIC_TEXT_VCENTER, KV_STATIC_OPTION_C},
        {KV_LABEL_RIGHT | KV_LABEL_SMALL, KV_STATIC_TEXT_VCENTER, 0},
    };
    for (const Case& c : cases)
    {
        KvWndPtr label = host.AddAttachedLabel(H(c1), L"x", c.flags);
        const TestStatic* s = AsStatic(label);
        ASSERT_NE(nullptr, s) << c.flags;
        EXPECT_EQ(KV_CONTROL_STATIC, s->spec.kind);
        EXPECT_EQ(c.textFlags, s->spec.textFlags) << c.flags;
        EXPECT_EQ(c.options, s->spec.options) << c.flags;
        // All the cases attach to c1, so its labels pile up and the newest is at count - 1.
        EXPECT_EQ(c.flags & KV_LABEL_KIND_MASK, host.GetAttachedLabelInfo(H(c1), host.GetAttachedLabelCount(H(c1)) - 1)->kind);
        EXPECT_TRUE(host.HasControl(label));  // an owned child of the composite
    }

    // A label of a label is enabled with it.
    KvWndPtr first = host.GetAttachedLabel(H(c1), 0);
    TestControl extra("extra");
    extra.In(&host, KvRect(0, 0, 5, 5));
    // Makes a chain of c1, its first label and extra. extra is no label of c1, so it can only be
    // reached by following the labels of labels.
    host.AttachLabel(first, KvWndPtr(&extra), KV_LABEL_RIGHT);
    host.EnableControlAndLabels(H(c1), false);
    EXPECT_FALSE(c1.IsWindowEnabled(false));
    EXPECT_FALSE(first->IsWindowEnabled(false));
    EXPECT_FALSE(extra.IsWindowEnabled(false));
    EXPECT_TRUE(c2.IsWindowEnabled(false));
    host.EnableControlAndLabels(H(c1), true);
    EXPECT_TRUE(extra.IsWindowEnabled(false));

    // Without a maker no label is made, and nothing is attached.
    KvScopedControlMaker none(KV_CONTROL_STATIC, nullptr);
    EXPECT_FALSE(host.AddAttachedLabel(H(c2), L"y", KV_LABEL_LEFT).IsValid());
    EXPECT_EQ(0, host.GetAttachedLabelCount(H(c2)));
}

TEST_F(CompositeLayoutTest, APassHidesTheChildrenItDidNotPlace)
{
    host.layout = [&](CLayoutHelper* h) { host.LayoutTop(H(c1), h); };
    host.RecalcLayout(true);
    for (TestControl* c : {&c1, &c2})
        EXPECT_TRUE(c->IsWindowVisible(false, false)) << c->name;  // off by default

    host.SetHideUnplacedControls(true);
    // c1 gets the same rectangle as in the pass before and must still count as placed. Comparing
    // old and new rectangles would wrongly hide it.
    host.RecalcLayout(true);
    EXPECT_TRUE(c1.IsWindowVisible(false, false));
    for (TestControl* c : {&c2, &c3, &c4, &c5})
        EXPECT_FALSE(c->IsWindowVisible(false, false)) << c->name;
    // -1 is the value outside a pass, the same as in a newly added record. Every child must be
    // back at it, placed or hidden.
    for (int i = 0; i < host.GetControlCount(); ++i)
        EXPECT_EQ(-1, host.GetControlRecord(i)->savedMoveCount);

    // Measuring hides nothing; a pass that places a child shows it again.
    c2.Show(true);
    // c2 is not in the layout callback, so a measurement that hid unplaced children would hide it
    // again here.
    host.MeasureLayout(nullptr, -1);
    EXPECT_TRUE(c2.IsWindowVisible(false, false));
    host.layout = [&](CLayoutHelper* h) {
        host.LayoutTop(H(c1), h);
        host.LayoutTop(H(c3), h);
    };
    host.RecalcLayout(true);
    EXPECT_TRUE(c3.IsWindowVisible(false, false));
    EXPECT_FALSE(c2.IsWindowVisible(false, false));
}

TEST_F(CompositeLayoutTest, APendingChildMakesTheCompositePending)
{
    c3.SetWindowPos(0, 0, 50, 20, 0, nullptr);  // a new rectangle runs its first pass
    EXPECT_EQ(1, c3.GetLayoutCount());
    EXPECT_FALSE(host.IsLayoutPending());
    // Only marks the child; no pass runs yet. The count stays at 1 until the next move takes it to
    // 2.
    c3.RequestLayout();
    EXPECT_TRUE(host.IsLayoutPending());
    // The child's next move runs its pass, even to the same place.
    c3.SetWindowPos(0, 0, 50, 20, 0, nullptr);
    EXPECT_EQ(2, c3.GetLayoutCount());
    EXPECT_FALSE(c3.IsLayoutPending());
    // The host was never laid out in this test, so its pending state follows the child's and ends
    // with it.
    EXPECT_FALSE(host.IsLayoutPending());
}

TEST_F(CompositeLayoutTest, FactoryOperationsComposeTheirSettings)
{
    const int before = host.GetControlCount();
    // Elements of a braced list are evaluated left to right, so made[i] belongs to expected[i] and
    // the fixed indexes 1, 7 and 9 further down. A new operation must go into both tables at the
    // same position.
    KvWndPtr made[] = {
        host.AddButton(L"OK"),
        host.AddSkinButton(L"Toolbar", L"Play", L"Go"),
        host.AddStaticEx(L"t", true, true, true),
        host.AddStatic(L"plain"),
        host.AddBoldStatic(L"b", true),
        host.AddSmallStatic(L"s"),
        host.AddEmptyStatic(),
        host.AddLinkStatic(L"l", L"https://example.org/"),
        host.AddSelfLinkStatic(L"self", true),
        host.AddImageStatic(nullptr, false, 5),
    };
    struct Expect
    {
        int kind;
        const wchar_t* text;
        int textFlags, options, type;
    } expected[] = {
        {KV_CONTROL_BUTTON, L"OK", 0, 0, 0},
        {KV_CONTROL_BUTTON, L"Go", 0, 0, 0},
        {KV_CONTROL_STATIC, L"t", KV_STATIC_TEXT_CENTER, KV_STATIC_OPTION_B | KV_STATIC_OPTION_C, 0},
        {KV_CONTROL_STATIC, L"plain", 0, 0, 0},
        {KV_CONTROL_STATIC, L"b", 0, KV_STATIC_OPTION_C, 0},
        {KV_CONTROL_STATIC, L"s", 0, 0, 0},
        {KV_CONTROL_STATIC, L"", 0, KV_STATIC_OPTION_C, 0},
        {KV_CONTROL_STATIC, L"l", 0, 0, KV_STATIC_TYPE_LINK},
        {KV_CONTROL_STATIC, L"self", KV_STATIC_TEXT_VCENTER, 0x90, KV_STATIC_TYPE_SELF_LINK},
        {KV_CONTROL_IMAGE_STATIC, L"", 0, 0, 0},
    };
    for (size_t i = 0; i < sizeof(made) / sizeof(made[0]); ++i)
    {
        const TestStatic* s = AsStatic(made[i]);
        ASSERT_NE(nullptr, s) << i;
        EXPECT_EQ(expected[i].kind, s->spec.kind) << i;
        EXPECT_EQ(KvString(expected[i].text), s->spec.text) << i;
        EXPECT_EQ(expected[i].textFlags, s->spec.textFlags) << i;
        EXPECT_EQ(expected[i].options, s->spec.options) << i;
        EXPECT_EQ(expected[i].type, s->spec.staticType) << i;
        // Created as a child of the composite and held as an owned child.
        EXPECT_EQ(KV_WND_CREATED, s->GetState()) << i;
        EXPECT_EQ(&host, made[i]->GetParent().Get()) << i;
        const int index = host.IndexOfControl(made[i]);
        // New children are appended behind the five of the fixture.
        ASSERT_GE(index, before) << i;
        EXPECT_TRUE(host.GetControlRecord(index)->owned) << i;
    }
    EXPECT_EQ(KvString(L"Toolbar"), AsStatic(made[1])->spec.section);
    EXPECT_EQ(KvString(L"Play"), AsStatic(made[1])->spec.element);
    EXPECT_EQ(KvString(L"https://example.org/"), AsStatic(made[7])->spec.linkTarget);
    EXPECT_EQ(5, AsStatic(made[9])->spec.value);

    // Kinds whose module registered no maker make nothing.
    const int count = host.GetControlCount();
    EXPECT_FALSE(host.AddRadio(1, L"r", 1).IsValid());
    EXPECT_FALSE(host.AddSlider(0, 10, 5, true).IsValid());
    KvTypedWndPtr<KvListManageWnd> list;
    EXPECT_FALSE(host.AddListManageWnd(&list, nullptr).IsValid());
    EXPECT_FALSE(host.AddTabCtrl(0, 1, 2).IsValid());
    EXPECT_EQ(count, host.GetControlCount());
}

TEST_F(CompositeLayoutTest, FactorySpecsOfTheOtherKinds)
{
    // One maker records every control record it is given.
    static std::vector<KvControlSpec> specs;
    specs.clear();
    KvControlMaker record = [](KvCompositeWnd* parent, const KvControlSpec& spec) -> KvControlWnd* {
        specs.push_back(spec);
        // Hands back a working control whatever the kind, so each operation runs to its end.
        return TestStatic::Make(parent, spec);
    };
    // Same order as the calls below, because specs[i] is compared with kinds[i] and the later
    // checks use fixed indexes.
    const int kinds[] = {KV_CONTROL_RADIO, KV_CONTROL_SPIN_BUTTON, KV_CONTROL_CHECKBOX, KV_CONTROL_GROUP_BOX,
                         KV_CONTROL_COMBO_BOX, KV_CONTROL_DROP_DOWN_LIST, KV_CONTROL_IMAGE_STATIC_FILE,
                         KV_CONTROL_IMAGE_STATIC_NAME, KV_CONTROL_IMAGE_STATIC_SKIN, KV_CONTROL_EDIT,
                         KV_CONTROL_SLIDER, KV_CONTROL_LIST_MANAGE, KV_CONTROL_OPTIONS_REPORT,
                         KV_CONTROL_LIST_REPORT, KV_CONTROL_FILENAME, KV_CONTROL_PROGRESS, KV_CONTROL_TAB};
    // Kept in a vector outside the loop so that the registrations last through all the calls.
    std::vector<std::unique_ptr<KvScopedControlMaker>> scoped;
    for (int kind : kinds)
        scoped.emplace_back(new KvScopedControlMaker(kind, record));

    KvTypedWndPtr<KvListManageWnd> list;
    int settings = 0;
    host.AddRadio(3, L"r", 1);
    host.AddSpinButton(2);
    host.AddCheckbox(L"c", 2);
    host.AddGroupBox(L"g");
    host.AddComboBox(7);
    host.AddDropDownList();
    host.AddImageStaticFromFile(L"/x.png");
    host.AddImageStaticFromName(L"image:Logo");
    host.AddSkinImageStatic(L"Main", L"Logo");
    host.AddEditCtrl(L"e");
    host.AddSlider(1, 9, 4, true);
    host.AddListManageWnd(&list, &settings);
    host.AddOptionsReportCtrl();
    host.AddListReportCtrl();
    host.AddFilenameWnd(2, 0x30, L"f");
    host.AddProgressCtrl(5, 0, 10);
    host.AddTabCtrl(1, 40, 50);
    ASSERT_EQ(sizeof(kinds) / sizeof(kinds[0]), specs.size());
    for (size_t i = 0; i < specs.size(); ++i)
        EXPECT_EQ(kinds[i], specs[i].kind) << i;
    EXPECT_EQ(3, specs[0].group);
    EXPECT_EQ(1, specs[0].check);
    EXPECT_EQ(2, specs[1].style);
    EXPECT_EQ(2, specs[2].check);
    EXPECT_EQ(7, specs[4].style);
    // The drop-down list takes no argument; the operation itself supplies style 1.
    EXPECT_EQ(1, specs[5].style);
    EXPECT_EQ(KvString(L"/x.png"), specs[6].text);
    EXPECT_EQ(KvString(L"image:Logo"), specs[7].text);
    EXPECT_EQ(KvString(L"Main"), specs[8].section);
    EXPECT_EQ(KvString(L"Logo"), specs[8].element);
    // The final true of AddSlider(1, 9, 4, true) arrives as style 3, while the numbers go to
    // minimum, maximum and position.
    EXPECT_EQ(3, specs[10].style);
    EXPECT_EQ(1, specs[10].minimum);
    EXPECT_EQ(9, specs[10].maximum);
    EXPECT_EQ(4, specs[10].position);
    // Both pointers must reach the maker as the caller passed them, so addresses are compared and
    // not contents.
    EXPECT_EQ(static_cast<KvWndPtr*>(&list), specs[11].outHandle);
    EXPECT_EQ(&settings, specs[11].settings);
    EXPECT_EQ(2, specs[14].style);
    EXPECT_EQ(0x30, specs[14].flags);
    EXPECT_EQ(5, specs[15].position);
    EXPECT_EQ(10, specs[15].maximum);
    EXPECT_EQ(1, specs[16].style);
    EXPECT_EQ(40, specs[16].layoutA);
    EXPECT_EQ(50, specs[16].layoutB);
    // The file-name picker's filter travels beside its mode and starting name.
    EXPECT_TRUE(specs[14].filter.IsEmpty());
    host.AddFilenameWnd(3, 0, L"/downloads/", L"*.flac");
    // One more than the 17 kinds: the second file-name picker is recorded at the back.
    ASSERT_EQ(sizeof(kinds) / sizeof(kinds[0]) + 1, specs.size());
    EXPECT_EQ(KV_CONTROL_FILENAME, specs.back().kind);
    EXPECT_EQ(3, specs.back().style);
    EXPECT_EQ(KvString(L"/downloads/"), specs.back().text);
    EXPECT_EQ(KvString(L"*.flac"), specs.back().filter);
}

}  // namespace
