// The button base as every clickable control has it, on a push button in a
// host window: which event sequences click (a table of presses, releases,
// double clicks and held buttons against the notifications they give, on a
// stepped clock), keys, hover mode, the visual state with its fades, the
// caption painter and the class identity of every control.
#include "ControlsTestSupport.h"

using namespace ctltest;

namespace {

class ButtonBaseTest : public SkinnedControlsTest
{
protected:
    void SetUp() override
    {
        SkinnedControlsTest::SetUp();
        if (Stopped())
            return;
        button = host.AddButton(L"OK");
        ASSERT_TRUE(button.IsValid());
        Place(button, KvRect(20, 20, 120, 43));
        events.Listen(button.Get(), this);
        StartTiming();
    }

    KvTypedWndPtr<KvButton> button;
    Notifications events;
};

TEST_F(ButtonBaseTest, EventSequencesAndTheNotificationsTheyGive)
{
    const KvPoint inside(5, 5), outside(200, 5);
    struct Case
    {
        const char* what;
        int firstDelay, interval;  // auto-repeat
        std::function<void()> run;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"press and release inside", -1, -1, [&] { Click(button.Get(), inside); }, {"70@0"}},
        {"release outside", -1, -1,
         [&] {
             Press(button.Get(), inside);
             Release(button.Get(), outside);
         },
         {}},
        {"a second click in time is a double click", -1, -1,
         [&] {
             Click(button.Get(), inside);
             Advance(100);
             Click(button.Get(), inside);
         },
         {"70@0", "73@100"}},
        {"a third click does nothing", -1, -1,
         [&] {
             Click(button.Get(), inside);
             Click(button.Get(), inside);
             Click(button.Get(), inside);
         },
         {"70@0", "73@0"}},
        {"a late second click is a click", -1, -1,
         [&] {
             Click(button.Get(), inside);
             Advance(600);
             Click(button.Get(), inside);
         },
         {"70@0", "70@600"}},
        {"a second click too far away is a click", -1, -1,
         [&] {
             Click(button.Get(), inside);
             Click(button.Get(), KvPoint(inside.x + 7, inside.y));
         },
         {"70@0", "70@0"}},
        {"held 500 ms with 300/80", 300, 80,
         [&] {
             Press(button.Get(), inside);
             Advance(500);
             Release(button.Get(), inside);
         },
         {"71@300", "71@380", "71@460", "71@500"}},
        {"held 1 s with 300/-1", 300, -1,
         [&] {
             Press(button.Get(), inside);
             Advance(1000);
             Release(button.Get(), inside);
         },
         {"71@300", "71@1000"}},
        {"steps go on outside the button", 300, 80,
         [&] {
             Press(button.Get(), inside);
             MoveTo(button.Get(), outside);
             Advance(400);
             Release(button.Get(), outside);
         },
         {"71@300", "71@380", "71@400"}},
        {"released before the first step", 300, 80,
         [&] {
             Press(button.Get(), inside);
             Advance(200);
             Release(button.Get(), inside);
         },
         {"70@200"}},
        {"a cancelled press ends without a last step", 300, 80,
         [&] {
             Press(button.Get(), inside);
             Advance(320);
             button->CancelPress();
             EXPECT_FALSE(button->HasCapture());
             Advance(500);
         },
         {"71@300"}},
    };
    for (const Case& c : cases)
    {
        events.log.clear();
        button->SetAutoRepeat(c.firstDelay, c.interval);
        Advance(1000);  // no click sequence carries over
        StartTiming();
        c.run();
        EXPECT_EQ(c.expected, events.log) << c.what;
        EXPECT_FALSE(button->IsMousePressed()) << c.what;
        EXPECT_FALSE(button->HasCapture()) << c.what;
        EXPECT_FALSE(host.HasTimer(KV_TIMER_CONTROL_FIRST) && button->GetRepeatSteps() != 0) << c.what;
        EXPECT_EQ(0, button->GetRepeatSteps()) << c.what;
    }
}

TEST_F(ButtonBaseTest, APressTakesTheFocusAndTheStateFollowsIt)
{
    Press(button.Get(), KvPoint(5, 5));
    EXPECT_EQ(button.Get(), native.focus.Get());
    EXPECT_TRUE(button->HasCapture());
    Paint(KvPoint(25, 25));
    EXPECT_EQ(KV_BUTTON_PRESSED, button->GetVisualState());
    // Dragged away and released: no click, and the focus keeps it hot.
    Release(button.Get(), KvPoint(250, 5));
    Paint(KvPoint(270, 25));
    EXPECT_EQ(KV_BUTTON_HOT, button->GetVisualState());
    EXPECT_TRUE(events.log.empty());
}

TEST_F(ButtonBaseTest, SpaceAndEnterClickOnKeyDown)
{
    native.focus = button.Get();
    Key(32);
    Key(13);
    Key(32);  // the keyboard's own repeat clicks again
    host.OnKeyUp(32, 1, 0);
    Key(65);
    EXPECT_EQ(3, events.Count(70));
    EXPECT_TRUE(button->WantsKey(32));
    EXPECT_TRUE(button->WantsKey(13));
    EXPECT_FALSE(button->WantsKey(27));
    // A plain label is not clickable: it leaves the keys to the host.
    KvTypedWndPtr<KvStatic> label = host.AddStatic(L"Label");
    EXPECT_FALSE(label->WantsKey(13));
    EXPECT_FALSE(label->WantsKey(32));
}

TEST_F(ButtonBaseTest, HoverModeFires72AndNever70)
{
    Notifications hovers;
    KvCallbackHandlers h;
    h.plain = [&] { hovers.codes.push_back(72); };
    button->AddHoverCallback(nullptr, h);
    ASSERT_TRUE(button->IsHoverMode());

    // Resting on the button.
    MoveTo(button.Get(), KvPoint(10, 10));
    Advance(199);
    EXPECT_EQ(0, hovers.Count(72));
    Advance(1);
    EXPECT_EQ(1, hovers.Count(72));
    // A click.
    Click(button.Get(), KvPoint(11, 10));
    Advance(10);
    EXPECT_EQ(2, hovers.Count(72));
    // Space and Enter.
    native.focus = button.Get();
    Key(32);
    Advance(10);
    Key(13);
    Advance(10);
    EXPECT_EQ(4, hovers.Count(72));
    EXPECT_EQ(0, events.Count(70));
    // Off the button nothing is a hover item.
    KvPoint away(200, 200);
    EXPECT_EQ(nullptr, button->GetHoverItem(&away));
}

TEST_F(ButtonBaseTest, TheVisualStateCrossFadesWhenItChanges)
{
    const KvPoint over(30, 30), off(300, 200);
    struct Step
    {
        const char* what;
        std::function<void()> change;
        KvPoint cursor;
        int state;
        uint32_t pixel;  // at the button's corner
        int fade;        // ms, 0: none asked for
    };
    const Step steps[] = {
        {"normal", [] {}, off, KV_BUTTON_NORMAL, Palette::button[0], 0},
        {"under the pointer", [] {}, over, KV_BUTTON_HOT, Palette::button[1], 150},
        {"unchanged: no fade", [] {}, over, KV_BUTTON_HOT, Palette::button[1], 0},
        {"pressed look", [&] { button->SetPressedLook(true); }, off, KV_BUTTON_PRESSED, Palette::button[2], 150},
        {"back to normal", [&] { button->SetPressedLook(false); }, off, KV_BUTTON_NORMAL, Palette::button[0], 250},
        {"hot look", [&] { button->SetHotLook(true); }, off, KV_BUTTON_HOT, Palette::button[1], 150},
        {"disabled, whatever the pointer does", [&] { button->EnableWindow(false); }, over, KV_BUTTON_DISABLED,
         Palette::button[3], 150},
        {"enabled, no look", [&] {
             button->EnableWindow(true);
             button->SetHotLook(false);
         },
         off, KV_BUTTON_NORMAL, Palette::button[0], 250},
        {"focused without the pointer", [&] { native.focus = button.Get(); }, off, KV_BUTTON_HOT, Palette::button[1],
         150},
    };
    for (const Step& s : steps)
    {
        s.change();
        host.fades.clear();
        std::unique_ptr<CGDIBuffer> shown = Paint(s.cursor);
        EXPECT_EQ(s.state, button->GetVisualState()) << s.what;
        EXPECT_EQ(s.pixel, PixelAt(shown, 21, 21)) << s.what;
        EXPECT_EQ(s.fade ? std::vector<int>{s.fade} : std::vector<int>{}, host.fades) << s.what;
    }
}

TEST_F(ButtonBaseTest, TheCaptionPainterShowsDoubledAmpersandsOnceAndUnderlinesNothing)
{
    // "A&&B" paints exactly what "A&B" paints: the text "A&B" in the
    // caption rectangle, in the state's colour, as the drawing context draws it.
    button->SetWindowText(L"A&&B");
    std::unique_ptr<CGDIBuffer> doubled = Paint();
    button->SetWindowText(L"A&B");
    std::unique_ptr<CGDIBuffer> single = Paint();
    // The reference: the button with no caption, then the text drawn over it.
    button->SetWindowText(L"");
    std::unique_ptr<CGDIBuffer> expected = Paint();
    {
        KvRect caption = button->GetCaptionRect(button->GetRect(), KV_BUTTON_NORMAL);
        expected->GetImage()->DrawText(L"A&B", &caption, Palette::buttonText[0], GetFontManager()->GetDefaultFont(),
                                       KV_TEXT_MARKUP | KV_TEXT_SINGLE_LINE | KV_TEXT_VCENTER | KV_TEXT_CENTER, -1,
                                       -1);
    }
    int differ = 0, differFromExpected = 0, inked = 0;
    for (int y = 20; y < 43; ++y)
        for (int x = 20; x < 120; ++x)
        {
            differ += PixelAt(doubled, x, y) != PixelAt(single, x, y);
            differFromExpected += PixelAt(single, x, y) != PixelAt(expected, x, y);
            inked += PixelAt(single, x, y) != Palette::button[0];
        }
    EXPECT_EQ(0, differ);
    EXPECT_EQ(0, differFromExpected);
    EXPECT_GT(inked, 20);

    // The disabled caption takes "DisabledTextColor".
    EXPECT_EQ(Palette::buttonText[3], button->GetTextColor(KV_BUTTON_DISABLED, L"Frame::Button"));
    EXPECT_EQ(Palette::buttonText[1], button->GetTextColor(KV_BUTTON_HOT, L"Frame::Button"));
    EXPECT_EQ(Palette::buttonText[2], button->GetTextColor(KV_BUTTON_PRESSED, L"Frame::Button"));
    // An element without state colours falls back to its "TextColor".
    EXPECT_EQ(0x101010u, button->GetTextColor(KV_BUTTON_HOT, L"Frame::CheckBox"));
}

TEST_F(ButtonBaseTest, TheSameCaptionNeitherRelaysOutNorRepaints)
{
    button->SetWindowText(L"OK");
    host.invalidated.clear();
    button->SetWindowText(L"OK");
    EXPECT_TRUE(host.invalidated.empty());
    EXPECT_FALSE(button->IsLayoutPending());
    button->SetWindowText(L"Cancel");
    EXPECT_FALSE(host.invalidated.empty());
    EXPECT_TRUE(button->IsLayoutPending());
    EXPECT_STREQ(L"Cancel", button->GetWindowText().GetString());
}

TEST_F(ButtonBaseTest, ClassIdentityNamesOnlyTheClassAndTheControlChain)
{
    KvRadioArray group(&host);
    KvWnd* controls[] = {button.Get(), host.AddCheckbox(L"c", 0).Get(), host.AddSpinButton(0).Get(),
                         group.AddRadio(L"r").Get(), host.AddStatic(L"s").Get()};
    const char* own[] = {"KvButton", "KvCheckbox", "KvSpinButton", "KvRadio", "KvStatic"};
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_NE(nullptr, controls[i]) << own[i];
        EXPECT_STREQ(own[i], controls[i]->GetClassName());
        for (const char* name : {own[i], "KvControlWnd", "KvCompositeWnd", "KvLayoutWnd", "KvCoreWnd", "KvWnd"})
            EXPECT_TRUE(controls[i]->IsKindOf(name)) << own[i] << " " << name;
        for (const char* name : {"KvCallbackWnd", "KvButtonBase", "KvButto", "kvbutton", ""})
            EXPECT_FALSE(controls[i]->IsKindOf(name)) << own[i] << " " << name;
        EXPECT_FALSE(controls[i]->IsKindOf(nullptr));
    }
    KvButtonBase base;
    EXPECT_TRUE(base.IsKindOf("KvButtonBase"));
    EXPECT_FALSE(base.IsKindOf("KvCallbackWnd"));
    EXPECT_TRUE(base.IsKindOf("KvControlWnd"));
}

TEST_F(ButtonBaseTest, TheCursorIsTheHandOnlyOverALink)
{
    KvTypedWndPtr<KvStatic> link = host.AddLinkStatic(L"Open", L"example.com");
    Place(link, KvRect(20, 100, 300, 120));
    Paint();
    native.cursor = KvPoint(22, 105);
    KvPoint any;
    EXPECT_EQ(KvButtonBase::HandCursor, link->GetCursor(&any));
    native.cursor = KvPoint(290, 105);  // beside the text
    EXPECT_EQ(KvButtonBase::ArrowCursor, link->GetCursor(&any));
    native.cursor = KvPoint(30, 30);
    EXPECT_EQ(KvButtonBase::ArrowCursor, button->GetCursor(&any));
}

}  // namespace
