// The composite window's factory operations once the controls module has
// registered its makers: each makes the control of its class with the
// settings the operation stands for, owned by the window; attached labels
// and the controls dialog's section captions are real statics.
#include "ui/controls/ControlsTestSupport.h"

#include "ui/window/KvControlsWndLayouts.h"

using namespace ctltest;

namespace {

// The fixture adds nothing of its own; host and Place come from outside this class. Each test
// calls a factory operation on host and reads the settings back from the control it returns.
class MakersTest : public SkinnedControlsTest
{
};

TEST_F(MakersTest, ButtonsCheckBoxesRadiosAndSpinButtons)
{
    KvTypedWndPtr<KvButton> button = host.AddButton(L"OK");
    ASSERT_TRUE(button.IsValid());
    EXPECT_STREQ(L"OK", button->GetWindowText().GetString());
    EXPECT_TRUE(button->IsTabStop());
    EXPECT_TRUE(button->IsStandardFrame());
    // The button shares the font manager's default font, so it must not count as its owner. The
    // bold and small labels in TheStaticFamily are the opposite case: they own theirs.
    EXPECT_EQ(GetFontManager()->GetDefaultFont(), button->GetFont());
    EXPECT_FALSE(button->IsFontOwned());
    EXPECT_EQ(KV_WND_CREATED, button->GetState());
    EXPECT_TRUE(host.HasControl(button));
    EXPECT_TRUE(host.GetControlRecord(host.IndexOfControl(button))->owned);

    // The first two strings come back as the skin section and the skin name. Unlike the text
    // button above, a skin button is left out of the tab order and has no standard frame.
    KvTypedWndPtr<KvButton> image = host.AddSkinButton(L"Test", L"Close", L"x");
    EXPECT_STREQ(L"Test", image->GetSkinSection().GetString());
    EXPECT_STREQ(L"Close", image->GetSkinName().GetString());
    EXPECT_FALSE(image->IsTabStop());
    EXPECT_FALSE(image->IsStandardFrame());

    KvTypedWndPtr<KvCheckbox> box = host.AddCheckbox(L"Mixed", KV_CHECK_INDETERMINATE);
    EXPECT_EQ(KV_CHECK_INDETERMINATE, box->GetCheck());

    KvRadioArray group(&host);
    // AddRadio is given only the group's id, yet the radio must end up pointing at this very
    // object, so the group has to exist before the call.
    KvTypedWndPtr<KvRadio> first = host.AddRadio(group.GetGroupId(), L"One", 1);
    EXPECT_TRUE(first->IsChecked());
    EXPECT_EQ(&group, first->GetGroup());
    EXPECT_EQ(0, group.GetCount()) << "AddRadio does not enter the radio in the group's lists";

    KvTypedWndPtr<KvSpinButton> spin = host.AddSpinButton(KV_SPIN_DOWN);
    EXPECT_EQ(KV_SPIN_DOWN, spin->GetDirection());
    EXPECT_TRUE(spin->GetWindowText().IsEmpty());
}

TEST_F(MakersTest, TheStaticFamily)
{
    IKvFontManager* fonts = GetFontManager();
    // The initialiser itself runs the factory calls, so all these controls exist on host before
    // the loop checks the first one. Keep the row order: the measurements after the loop pick the
    // heading and the small label by index, 3 and 4.
    const struct Case
    {
        const char* what;
        KvTypedWndPtr<KvStatic> label;
        uint32_t textFlags, options;
        int type;
        const wchar_t* target;
        bool ownFont;
    } cases[] = {
        {"plain", host.AddStatic(L"a"), 0, 0, KV_STATIC_TYPE_PLAIN, L"", false},
        {"centred", host.AddStaticEx(L"a", true, false, false), KV_TEXT_CENTER, 0, KV_STATIC_TYPE_PLAIN, L"", false},
        {"framed", host.AddStaticEx(L"a", false, true, false), 0, KV_STATIC_FRAMED, KV_STATIC_TYPE_PLAIN, L"", false},
        {"heading with a rule", host.AddBoldStatic(L"a", true), 0, KV_STATIC_SEPARATOR, KV_STATIC_TYPE_PLAIN, L"",
         true},
        {"small", host.AddSmallStatic(L"a"), 0, 0, KV_STATIC_TYPE_PLAIN, L"", true},
        {"separator alone", host.AddEmptyStatic(), 0, KV_STATIC_SEPARATOR, KV_STATIC_TYPE_PLAIN, L"", false},
        {"link", host.AddLinkStatic(L"a", L"example.com"), 0, 0, KV_STATIC_TYPE_LINK, L"example.com", false},
        {"command", host.AddSelfLinkStatic(L"a"), 0, 0, KV_STATIC_TYPE_SELF_LINK, L"", false},
        {"drop-down command", host.AddSelfLinkStatic(L"a", true), KV_TEXT_VCENTER,
         KV_STATIC_UNDERLINE_OVER_ONLY | KV_STATIC_DROP_ARROW, KV_STATIC_TYPE_SELF_LINK, L"", false},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(c.label.IsValid()) << c.what;
        EXPECT_STREQ("KvStatic", c.label->GetClassName()) << c.what;
        // Both flag words are compared whole, so a stray extra flag fails just as a missing one
        // does. Centring belongs in textFlags; frame, rule, underline and arrow belong in options.
        EXPECT_EQ(c.textFlags, c.label->textFlags) << c.what;
        EXPECT_EQ(c.options, c.label->options) << c.what;
        EXPECT_EQ(c.type, c.label->type) << c.what;
        EXPECT_STREQ(c.target, c.label->linkTarget.GetString()) << c.what;
        EXPECT_EQ(c.ownFont, c.label->IsFontOwned()) << c.what;
        Place(c.label, KvRect(0, 0, 50, 20));
        // Focus follows the type alone: the link and the two commands can take it, while a plain
        // static cannot, even with a frame or a rule.
        EXPECT_EQ(c.type != KV_STATIC_TYPE_PLAIN, c.label->CanTakeFocus()) << c.what;
    }
    // The heading measures in its bold font, the small label in its small one.
    const KvSize normal = fonts->MeasureText(L"a", nullptr, KV_TEXT_MARKUP, KV_TEXT_NO_LIMIT);
    // Bold is compared by width and small by height, against the same single letter in normal.
    // Both comparisons are strict, so an equal size fails.
    EXPECT_GT(cases[3].label->GetIdealSize(nullptr).cx, normal.cx);
    EXPECT_LT(cases[4].label->GetIdealSize(nullptr).cy, normal.cy);
}

TEST_F(MakersTest, AttachedLabelsAndSectionCaptionsAreStatics)
{
    KvTypedWndPtr<KvCheckbox> box = host.AddCheckbox(L"Option", 0);
    KvTypedWndPtr<KvStatic> label = host.AddAttachedLabel(box, L"Label:", KV_LABEL_LEFT);
    ASSERT_TRUE(label.IsValid());
    EXPECT_STREQ("KvStatic", label->GetClassName());
    EXPECT_EQ(uint32_t(KV_TEXT_VCENTER), label->textFlags);
    // Vertical centring is the default for an attached label, as the left one shows;
    // KV_LABEL_NO_VCENTER takes it away and leaves no text flag at all.
    KvTypedWndPtr<KvStatic> top = host.AddAttachedLabel(box, L"Above", KV_LABEL_ABOVE | KV_LABEL_NO_VCENTER);
    EXPECT_EQ(0u, top->textFlags);
    // The measured width of the label counts in the control's.
    const int alone = box->GetIdealSize(nullptr).cx;
    // Strictly greater, so the bare sum is not enough: with a box 60 wide and a label 40 wide, the
    // result must be above 100.
    EXPECT_GT(host.GetChildIdealWidth(box), alone + label->GetIdealSize(nullptr).cx);

    CLayoutHelper layout(0, 0, 300, 200);
    // Constructing the section is what makes the caption. It has the same two traits as the
    // "heading with a rule" row above: the separator option and a font of its own.
    KvControlsWndSectionLayout section(&host, &layout, L"Output", -1);
    ASSERT_TRUE(section.GetCaption().IsValid());
    EXPECT_STREQ("KvStatic", section.GetCaption()->GetClassName());
    EXPECT_TRUE(section.GetCaption()->options & KV_STATIC_SEPARATOR);
    EXPECT_TRUE(section.GetCaption()->IsFontOwned());
}

}  // namespace
