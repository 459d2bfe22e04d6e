// The keys a desktop user reaches for in a dialog, on a private Xvfb with
// xdotool: Return presses the default button from a one-line field (not
// from a multi-line one, not over a focused button), Escape answers Cancel,
// both in the OK/Cancel popups and in the message box; the default button
// and the keyboard focus are drawn so that they show; Tab follows the
// layout (the slider included) however the controls were made; and the
// owner of a modal dialog takes no clicks while the dialog runs.
#include "PopupCaptureSupport.h"

#include "system/KvSysUtf8.h"
#include "ui/controls/KvButton.h"
#include "ui/controls/KvCheckbox.h"
#include "ui/controls/KvComboBox.h"
#include "ui/controls/KvControlSkin.h"
#include "ui/controls/KvRadio.h"
#include "ui/controls/KvSlider.h"
#include "ui/menus/KvMessageBox.h"
#include "ui/menus/KvMessageBoxInfo.h"

using namespace popuptest;

namespace {

std::string Utf8(const KvString& text)
{
    return KvSysToUtf8(text.GetString());
}

// A fixed-size dialog whose controls are made in one order and laid out in
// another: the check box is made first but stands last.
class FieldDialog : public KvFixedSizeOkCancelPopupWnd
{
public:
    bool multiLine = false;
    KvTypedWndPtr<KvCheckbox> check;
    KvTypedWndPtr<KvComboBox> combo;
    KvTypedWndPtr<KvSlider> slider;
    KvTypedWndPtr<KvRadio> radio;
    KvTypedWndPtr<KvEditCtrl> field;

    KvString GetTitle() override { return L"Fields"; }
    void BuildLayout(KvControlsWndFixedSizeLayout& layout) override
    {
        check = AddCheckbox(L"Open the folder", KV_CHECK_UNCHECKED);
        combo = AddComboBox(1);
        combo->AddItem(L"1", L"1");
        combo->AddItem(L"2", L"2");
        slider = AddSlider(0, 100, 50, false);
        radio = AddRadio(1, L"Choice", 0);
        field = AddEditCtrl(L"text");
        field->multiLine = multiLine;
        LayoutTop(field, &layout, multiLine ? 60 : -1);
        LayoutTop(slider, &layout, 20);
        LayoutTop(combo, &layout);
        LayoutTop(radio, &layout);
        LayoutTop(check, &layout);
    }
};

class DialogKeysTest : public PopupCaptureXTest
{
protected:
    void SetUp() override
    {
        PopupCaptureXTest::SetUp();
        if (Stopped())
            return;
        if (!HaveXdotool())
            GTEST_SKIP() << "xdotool is not installed";
    }

    // Runs the popup modally; the steps start once it shows, and whatever
    // they did the run ends (with 99) after a while. The timers outlive a
    // dialog that ended early: they touch it only while its run lasts, so a
    // later case's dialog (perhaps at the same address) is never ended by them.
    int RunShown(KvPopupWnd& p, std::function<void()> whenShown, const KvWndPtr& owner = KvWndPtr())
    {
        const auto running = std::make_shared<bool>(true);
        Later(30, [this, &p, whenShown, running] {
            if (!*running)
                return;
            if (WaitShown(&p) && whenShown)
                whenShown();
            Later(1500, [&p, running] {
                if (*running && p.IsWindow())
                    p.EndDialog(99, false);
            });
        });
        const int result = p.DoModal(owner, KvSize(0, 0));
        *running = false;
        return result;
    }

    void Focus(const KvWndPtr& control)
    {
        control->SetFocus();
        EXPECT_TRUE(PumpUntil([&] { return IsSameWindow(GetFocusWindow(false), control); }));
    }

    // Pixels of the colour (0x00RRGGBB) inside the rectangle of the capture.
    static int PixelsOf(const XCapture& shot, const KvRect& r, uint32_t rgb)
    {
        int count = 0;
        for (int y = std::max(0, int(r.top)); y < std::min(shot.height, int(r.bottom)); ++y)
            for (int x = std::max(0, int(r.left)); x < std::min(shot.width, int(r.right)); ++x)
                count += shot.At(x, y) == rgb;
        return count;
    }
    // A 0x00BBGGRR colour as the capture reads it.
    static uint32_t Rgb(uint32_t bgr) { return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF); }
};

TEST_F(DialogKeysTest, ReturnPressesTheDefaultButtonAndEscapeCancels)
{
    struct Case
    {
        const char* name;
        bool multiLine;
        bool doneOnly;
        const char* key;
        bool focusCancel;
        int expected;
        bool owned = false;
    } cases[] = {
        {"Return in a one-line field presses OK", false, false, "Return", false, 1},
        {"Escape in a one-line field cancels", false, false, "Escape", false, 2},
        {"Return in a multi-line field breaks the line", true, false, "Return", false, 99},
        {"Escape in a multi-line field cancels", true, false, "Escape", false, 2},
        {"Return on the focused Cancel presses Cancel", false, false, "Return", true, 2},
        {"Escape in an OK-only dialog answers as closing it", false, true, "Escape", false, 1},
        {"Return in an OK-only dialog presses Done", false, true, "Return", false, 1},
        // The owner is disabled while the dialog runs; the dialog's own
        // buttons are not.
        {"Return in a dialog over its owner presses OK", false, false, "Return", false, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KvControlsWnd owner;
        if (c.owned)
        {
            ASSERT_TRUE(CreateControlsWindow(&owner, KvWndPtr(), L"Owner", L"KvTestOwner",
                                             KV_WS_CAPTION | KV_WS_VISIBLE, 40, 40, 360, 240));
            ASSERT_TRUE(PumpUntil([&] { return owner.IsWindowVisible(false, true); }));
        }
        FieldDialog p;
        p.multiLine = c.multiLine;
        p.doneOnly = c.doneOnly;
        std::string text;
        const int result = RunShown(p, [&] {
            Focus(c.focusCancel ? KvWndPtr(p.cancelButton) : KvWndPtr(p.field));
            EXPECT_EQ(0, XdotoolPumping({"key", c.key}));
            if (p.field.IsValid())
                text = Utf8(p.field->GetText(false, 1));
        }, c.owned ? KvWndPtr(&owner) : KvWndPtr());
        EXPECT_EQ(c.expected, result);
        if (c.owned)
            owner.DestroyWindow();
        if (c.multiLine && c.expected == 99)
        {
            EXPECT_NE(std::string::npos, text.find('\n')) << text;
        }
    }
}

TEST_F(DialogKeysTest, DefaultButtonAndFocusAreDrawn)
{
    FieldDialog p;
    ASSERT_TRUE(p.Create(KvWndPtr(), KvSize(0, 0), false, true));
    ASSERT_TRUE(p.okButton->HasDefaultLook());
    EXPECT_FALSE(p.cancelButton->HasDefaultLook());
    const uint32_t ring = Rgb(KV_DEFAULT_RING_COLOUR);
    const uint32_t focus = Rgb(KV_FOCUS_RING_COLOUR);
    struct Control
    {
        const char* name;
        KvWndPtr control;
    } controls[] = {{"OK", KvWndPtr(p.okButton)},   {"Cancel", KvWndPtr(p.cancelButton)},
                    {"check box", KvWndPtr(p.check)}, {"radio", KvWndPtr(p.radio)},
                    {"slider", KvWndPtr(p.slider)}};
    for (const Control& c : controls)
    {
        SCOPED_TRACE(c.name);
        Focus(c.control);
        const XCapture shot = CaptureShown(p);
        ASSERT_FALSE(shot.IsEmpty());
        const KvRect r = InDialog(c.control);
        // A ring all round: at least the two long sides.
        EXPECT_GE(PixelsOf(shot, r, focus), 2 * (r.Height() - 8)) << "focused";
        for (const Control& other : controls)
            if (other.control != c.control)
            {
                EXPECT_EQ(0, PixelsOf(shot, InDialog(other.control), focus)) << other.name << " unfocused";
            }
        EXPECT_GE(PixelsOf(shot, InDialog(p.okButton), ring), 2 * (InDialog(p.okButton).Width() - 4));
        EXPECT_EQ(0, PixelsOf(shot, InDialog(p.cancelButton), ring));
    }
    p.DestroyWindow();
}

TEST_F(DialogKeysTest, TabFollowsTheLayout)
{
    FieldDialog p;
    ASSERT_TRUE(p.Create(KvWndPtr(), KvSize(0, 0), false, true));
    ASSERT_TRUE(WaitShown(&p));
    KvTypedWndPtrArray<KvWnd> stops;
    p.CollectTabStops(stops);
    std::vector<KvWnd*> order;
    for (int i = 0; i < stops.GetCount(); ++i)
        order.push_back(stops.GetWindow(i));
    const std::vector<KvWnd*> expected = {p.field.Get(),   p.slider.Get(),   p.combo.Get(),       p.radio.Get(),
                                          p.check.Get(),   p.okButton.Get(), p.cancelButton.Get()};
    EXPECT_EQ(expected, order);
    // And so does the key: from the field through the slider to the combo box.
    Focus(KvWndPtr(p.field));
    EXPECT_EQ(0, XdotoolPumping({"key", "Tab"}));
    EXPECT_TRUE(PumpUntil([&] { return IsSameWindow(GetFocusWindow(false), KvWndPtr(p.slider)); }));
    EXPECT_EQ(0, XdotoolPumping({"key", "Tab"}));
    EXPECT_TRUE(PumpUntil([&] { return IsSameWindow(GetFocusWindow(false), KvWndPtr(p.combo)); }));
    p.DestroyWindow();
}

TEST_F(DialogKeysTest, MessageBoxAnswersReturnAndEscapeAndTabsByLayout)
{
    struct Case
    {
        const char* name;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Return on the check box answers the default", "Return", "Yes"},
        {"Escape answers the cancel answer", "Escape", "No"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KvMessageBoxInfo info;
        KvMessageBoxInfo::SetText(info.text, L"Stop every download?");
        KvMessageBoxInfo::SetText(info.caption, L"Confirm");
        KvMessageBoxInfo::SetText(info.rememberKey, L"Dialog keys test");
        info.AddAnswer(L"Yes");
        info.AddAnswer(L"No");
        KvMessageBoxInfo::SetText(info.defaultAnswer, L"Yes");
        KvMessageBoxInfo::SetText(info.cancelAnswer, L"No");
        KvMessageBox box(&info);
        Later(30, [&] {
            if (!WaitShown(&box))
                return;
            // The check box left of the buttons comes first in the Tab order.
            KvTypedWndPtrArray<KvWnd> stops;
            box.CollectTabStops(stops);
            ASSERT_EQ(3, stops.GetCount());
            EXPECT_EQ(box.checkBox.Get(), stops.GetWindow(0));
            EXPECT_EQ(box.buttons.GetAt(0), stops.GetWindow(1));
            EXPECT_TRUE(box.buttons.GetAt(0)->HasDefaultLook());
            EXPECT_FALSE(box.buttons.GetAt(1)->HasDefaultLook());
            Focus(KvWndPtr(box.checkBox));
            EXPECT_EQ(0, XdotoolPumping({"key", c.key}));
            Later(1500, [&] {
                if (box.IsWindow())
                    box.Answer(L"timed out");
            });
        });
        box.Run();
        EXPECT_EQ(c.expected, KvSysToUtf8(KvMessageBoxInfo::Text(info.result)));
    }
}

TEST_F(DialogKeysTest, OwnerOfAModalDialogTakesNoClicks)
{
    // A plain window: the window system keeps its input state.
    KvControlsWnd owner;
    ASSERT_TRUE(CreateControlsWindow(&owner, KvWndPtr(), L"Owner", L"KvTestOwner", KV_WS_CAPTION | KV_WS_VISIBLE, 40,
                                     40, 360, 240));
    ASSERT_TRUE(PumpUntil([&] { return owner.IsWindowVisible(false, true); }));
    int clicks = 0;
    KvTypedWndPtr<KvButton> button = owner.AddButton(L"Check");
    ASSERT_TRUE(button.IsValid());
    button->SetWindowPos(10, 10, 110, 40, 0, nullptr);
    KvCallbackHandlers counted;
    counted.plain = [&] { ++clicks; };
    button->AddClickCallback(&owner, counted);
    owner.InvalidateRect(true, nullptr, 0);
    ClickControl(KvWndPtr(button));
    ASSERT_TRUE(PumpUntil([&] { return clicks == 1; }));

    RowPopup p;
    Later(30, [&] {
        ASSERT_TRUE(WaitShown(&p));
        EXPECT_FALSE(owner.IsWindowEnabled(false));
        ClickControl(KvWndPtr(button));
        PumpUntil([] { return false; }, 300);
        EXPECT_EQ(1, clicks) << "the owner's button answered under the dialog";
        p.EndDialog(1, false);
    });
    EXPECT_EQ(1, p.DoModal(KvWndPtr(&owner), KvSize(240, 120)));
    EXPECT_TRUE(owner.IsWindowEnabled(false));
    ClickControl(KvWndPtr(button));
    EXPECT_TRUE(PumpUntil([&] { return clicks == 2; }));
    owner.DestroyWindow();
}

}  // namespace
