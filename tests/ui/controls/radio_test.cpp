// Radio buttons and their groups: exclusive checks and the one notification
// they give, the arrow keys with wrap-around and focus (also with nothing
// checked, for groups of one to four), values found without regard to case,
// descriptions with their attached controls, the column layout, the image
// per state and the header line.
#include "ControlsTestSupport.h"

using namespace ctltest;

namespace {

const uint32_t kMagenta = 0xFFFF00FF;
const uint32_t kShadow = 0xFF808080;  // the test skin's "Shadow3DColor"

class RadioTest : public SkinnedControlsTest
{
protected:
    // A group of count radios with values "v0", "v1", ... and a log of which
    // radio fired 70.
    void MakeGroup(int count, bool descriptions = false)
    {
        group.reset(new KvRadioArray(&host));
        for (int i = 0; i < count; ++i)
        {
            const std::wstring n = std::to_wstring(i);
            KvTypedWndPtr<KvRadio> radio = group->AddRadio((L"Choice " + n).c_str(), (L"v" + n).c_str(),
                                                           descriptions ? (L"About " + n).c_str() : L"");
            ASSERT_TRUE(radio.IsValid());
            Place(radio, KvRect(10, 10 + 30 * i, 200, 30 + 30 * i));
            KvCallbackHandlers h;
            h.plain = [this, i] { fired.push_back(i); };
            radio->AddNotificationCallback(nullptr, KV_NOTIFY_CLICK, h);
        }
    }
    KvRadio* R(int i) { return group->GetRadio(i).Get(); }

    std::unique_ptr<KvRadioArray> group;
    std::vector<int> fired;
};

TEST_F(RadioTest, CheckingOneUnchecksTheOthersWithOneNotification)
{
    MakeGroup(3);
    // The group's checks fire from the radio checked, after the others are
    // unchecked: a handler sees exactly one checked radio.
    std::vector<int> checkedSeen;
    KvCallbackHandlers h;
    h.plain = [&] { checkedSeen.push_back(group->GetCheckedIndex()); };
    R(1)->AddNotificationCallback(nullptr, KV_NOTIFY_CLICK, h);
    R(0)->SetCheck(true);
    fired.clear();
    Click(R(1), KvPoint(5, 5));
    EXPECT_EQ(std::vector<int>{1}, fired);
    EXPECT_EQ(std::vector<int>{1}, checkedSeen);
    EXPECT_FALSE(R(0)->IsChecked());
    EXPECT_TRUE(R(1)->IsChecked());
    EXPECT_FALSE(R(2)->IsChecked());
    // A click on the checked radio gives nothing; unchecking never does.
    Advance(1000);
    Click(R(1), KvPoint(5, 5));
    R(1)->SetCheck(false);
    EXPECT_EQ(std::vector<int>{1}, fired);
    EXPECT_EQ(-1, group->GetCheckedIndex());
    // The group start is the first radio's alone.
    EXPECT_TRUE(R(0)->GetStyle() & KV_STYLE_GROUP_START);
    EXPECT_FALSE(R(1)->GetStyle() & KV_STYLE_GROUP_START);
}

TEST_F(RadioTest, UpAndDownMoveTheCheckAndTheFocusWithWrapAround)
{
    struct Case
    {
        int count;
        int checked;  // -1: none
        int key;      // 38 Up, 40 Down
        int expected;
    } cases[] = {
        {3, 2, 40, 0}, {3, 0, 38, 2}, {3, 1, 40, 2}, {3, 1, 38, 0},
        // With none checked: Down the first, Up the second to last (the
        // first in a group of one or two).
        {1, -1, 40, 0}, {1, -1, 38, 0}, {2, -1, 40, 0}, {2, -1, 38, 0},
        {3, -1, 40, 0}, {3, -1, 38, 1}, {4, -1, 38, 2},
    };
    for (const Case& c : cases)
    {
        host.DeleteAllControls();
        MakeGroup(c.count);
        if (c.checked >= 0)
            R(c.checked)->SetCheck(true);
        native.focus = R(std::max(0, c.checked));
        fired.clear();
        Key(c.key);
        const std::string what = std::to_string(c.count) + " radios, " + std::to_string(c.checked) + " checked, key " +
                                 std::to_string(c.key);
        EXPECT_EQ(c.expected, group->GetCheckedIndex()) << what;
        EXPECT_EQ(R(c.expected), native.focus.Get()) << what;
        EXPECT_EQ(std::vector<int>{c.expected}, fired) << what;
    }
    // One radio already checked: the key finds itself and nothing happens.
    host.DeleteAllControls();
    MakeGroup(1);
    R(0)->SetCheck(true);
    native.focus = R(0);
    fired.clear();
    Key(40);
    EXPECT_TRUE(fired.empty());
    EXPECT_TRUE(R(0)->WantsKey(38));
    EXPECT_TRUE(R(0)->WantsKey(40));
    EXPECT_TRUE(R(0)->WantsKey(32));
    EXPECT_FALSE(R(0)->WantsKey(37));
}

TEST_F(RadioTest, ARadioWithoutAGroupChecksOnceAndIgnoresTheArrows)
{
    KvTypedWndPtr<KvRadio> alone = host.AddRadio(0, L"Alone", 0);
    ASSERT_TRUE(alone.IsValid());
    Place(alone, KvRect(10, 10, 100, 30));
    Notifications events;
    events.Listen(alone.Get(), this, {70});
    Click(alone.Get(), KvPoint(3, 3));
    Advance(1000);
    Click(alone.Get(), KvPoint(3, 3));
    EXPECT_EQ(1, events.Count(70));
    EXPECT_TRUE(alone->IsChecked());
    native.focus = alone.Get();
    Key(40);
    EXPECT_TRUE(alone->IsChecked());
    EXPECT_EQ(nullptr, alone->GetGroup());
    // A group that is gone leaves its radios alone.
    MakeGroup(2);
    KvTypedWndPtr<KvRadio> orphan = group->GetRadio(1);
    group.reset();
    EXPECT_EQ(nullptr, orphan->GetGroup());
    orphan->SetCheck(true);
    EXPECT_TRUE(orphan->IsChecked());
}

TEST_F(RadioTest, ValuesTextsAndIndicesFindTheirRadios)
{
    MakeGroup(3);
    EXPECT_TRUE(group->GetCheckedValue().IsEmpty());
    EXPECT_TRUE(group->CheckByValue(L"V2"));
    EXPECT_EQ(2, group->GetCheckedIndex());
    EXPECT_STREQ(L"v2", group->GetCheckedValue().GetString());
    EXPECT_EQ(R(1), group->GetRadioByValue(L"v1").Get());
    EXPECT_EQ(1, group->FindValue(L"V1"));
    EXPECT_EQ(-1, group->FindValue(L"v"));
    // A value not there unchecks all.
    EXPECT_FALSE(group->CheckByValue(L"other"));
    EXPECT_EQ(-1, group->GetCheckedIndex());
    // Captions match exactly.
    EXPECT_FALSE(group->CheckByText(L"choice 1"));
    EXPECT_TRUE(group->CheckByText(L"Choice 1"));
    EXPECT_EQ(1, group->GetCheckedIndex());
    EXPECT_TRUE(group->CheckLast());
    EXPECT_EQ(2, group->GetCheckedIndex());
    EXPECT_TRUE(group->CheckFirst());
    EXPECT_EQ(0, group->GetCheckedIndex());
    EXPECT_FALSE(group->SetCheckedIndex(3));
    EXPECT_EQ(-1, group->GetCheckedIndex());
    EXPECT_FALSE(group->GetRadio(-1).IsValid());
    EXPECT_FALSE(group->GetRadio(3).IsValid());
    // The handler of the group reaches every radio it has.
    int clicks = 0;
    KvCallbackHandlers h;
    h.plain = [&] { ++clicks; };
    group->AddCallback(nullptr, h);
    group->SetCheckedIndex(1);
    group->SetCheckedIndex(2);
    EXPECT_EQ(2, clicks);
    group->EnableAll(false);
    EXPECT_FALSE(R(0)->IsWindowEnabled(false));
    EXPECT_FALSE(R(2)->IsWindowEnabled(false));
    group->Clear();
    EXPECT_EQ(0, group->GetCount());
    EXPECT_TRUE(host.GetControlCount() >= 3) << "the radios stay in the window";
}

TEST_F(RadioTest, DescriptionsFollowTheCheckWithTheControlsAttachedToThem)
{
    MakeGroup(3, true);
    // A control attached to the second description.
    KvTypedWndPtr<KvStatic> extra = host.AddStatic(L"More");
    host.AttachLabel(group->GetDescription(1), extra, KV_LABEL_RIGHT);
    group->CheckByValue(L"v1");
    group->UpdateDescriptions();
    EXPECT_FALSE(group->GetDescription(0)->IsWindowEnabled(false));
    EXPECT_TRUE(group->GetDescription(1)->IsWindowEnabled(false));
    EXPECT_TRUE(extra->IsWindowEnabled(false));
    EXPECT_FALSE(group->GetDescription(2)->IsWindowEnabled(false));
    group->CheckByValue(L"v2");
    group->UpdateDescriptions();
    EXPECT_FALSE(group->GetDescription(1)->IsWindowEnabled(false));
    EXPECT_FALSE(extra->IsWindowEnabled(false));
    EXPECT_TRUE(group->GetDescription(2)->IsWindowEnabled(false));
    // The radios themselves stay as they were.
    EXPECT_TRUE(R(0)->IsWindowEnabled(false));
}

TEST_F(RadioTest, TheColumnPutsEachDescriptionUnderItsRadioIndented)
{
    MakeGroup(2, true);
    CLayoutHelper layout(0, 0, 300, 400);
    layout.SetGap(8);
    group->LayoutAll(&layout);
    const KvRect r0 = R(0)->GetRect(), d0 = group->GetDescription(0)->GetRect(), r1 = R(1)->GetRect();
    EXPECT_EQ(KvRect(0, 0, 300, r0.bottom), r0);
    EXPECT_EQ(20, d0.left);
    EXPECT_EQ(r0.bottom + 8, d0.top);
    EXPECT_EQ(300, d0.right);
    EXPECT_EQ(0, r1.left) << "the indent is taken back";
    EXPECT_EQ(d0.bottom + 8, r1.top);
    EXPECT_EQ(R(0)->GetIdealSize(nullptr).cy, r0.Height());
    EXPECT_EQ(std::max(host.GetChildIdealWidth(group->GetRadio(0)), host.GetChildIdealWidth(group->GetRadio(1))),
              group->GetMaxIdealWidth());
    EXPECT_EQ(0, KvRadioArray(&host).GetMaxIdealWidth());
}

TEST_F(RadioTest, TheImageShowsTheStateAndTheCheck)
{
    MakeGroup(2);
    Place(group->GetRadio(0), KvRect(10, 10, 200, 30));
    const KvPoint off(300, 250);
    struct Case
    {
        const char* what;
        std::function<void()> set;
        KvPoint cursor;
        uint32_t pixel;
    } cases[] = {
        {"unchecked", [] {}, off, Palette::radio[0]},
        {"checked", [&] { R(0)->SetCheck(true); }, off, Palette::radio[1]},
        {"checked under the pointer", [] {}, KvPoint(20, 20), Palette::radio[3]},
        {"checked and pressed", [&] { R(0)->SetPressedLook(true); }, off, Palette::radio[5]},
        {"disabled", [&] { R(0)->EnableWindow(false); }, off, Palette::radio[7]},
    };
    for (const Case& c : cases)
    {
        c.set();
        EXPECT_EQ(c.pixel, PixelAt(Paint(c.cursor), 17, 20)) << c.what;
    }
    // The box and caption of the last paint, to the end of the text.
    const int text = GetFontManager()->MeasureText(L"Choice 0", nullptr, KV_TEXT_MARKUP, KV_TEXT_NO_LIMIT).cx;
    EXPECT_EQ(KvRect(0, 0, 14 + 4 + text, 20), R(0)->GetLayoutRect());
}

TEST_F(RadioTest, TheHeaderLineRunsFromTheCaptionToTheRightEdge)
{
    MakeGroup(2);
    group->SetHeaderLines(true);
    KvTypedWndPtr<KvRadio> empty = group->AddRadio(L"", L"none");
    ASSERT_TRUE(empty->HasHeaderLine());
    Place(empty, KvRect(10, 100, 200, 120));
    R(0)->SetHeaderLine(true);
    Place(group->GetRadio(0), KvRect(10, 10, 200, 30));
    std::unique_ptr<CGDIBuffer> shown = Paint();
    // An empty caption: the line starts where the caption would (box 14 + 4).
    const int y = 100 + 20 / 2 - 1;
    EXPECT_EQ(kShadow, PixelAt(shown, 10 + 18, y));
    EXPECT_EQ(kShadow, PixelAt(shown, 198, y));
    EXPECT_EQ(kMagenta, PixelAt(shown, 10 + 17, y + 5));
    // With a caption the line starts 8 after the text.
    const int textRight = 10 + 18 + GetFontManager()->MeasureText(L"Choice 0", nullptr, KV_TEXT_MARKUP, 172).cx;
    const int lineY = 10 + 20 / 2 - 1;
    EXPECT_NE(kShadow, PixelAt(shown, textRight + 7, lineY));
    EXPECT_EQ(kShadow, PixelAt(shown, textRight + 8, lineY));
    EXPECT_EQ(kShadow, PixelAt(shown, 198, lineY));
    EXPECT_EQ(0xFFFFFFFFu, PixelAt(shown, 198, lineY + 1)) << "the highlight below it";
}

}  // namespace
