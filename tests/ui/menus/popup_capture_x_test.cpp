// What the three kinds of popup show on the screen: captures of an OK/Cancel
// popup, a fixed-size dialog and the text popup, painted with the test skin
// whose buttons are flat colours, so that each button's picture can be found
// exactly at the rectangle the popup's layout gave it and nowhere around it.
// The captures are written beside the test program as PNG files.
#include "PopupTestSupport.h"

#include "CaptureFiles.h"

using namespace popuptest;
using kvtest::XCapture;

namespace {

class PopupCaptureTest : public PopupXTest
{
protected:

    // The popup's window painted after its layout, with the pointer away,
    // once the cross-fades of its states have ended (two captures a while
    // apart are the same).
    XCapture CaptureShown(KvPopupWnd& p)
    {
        XWarpPointer(m_display, None, DefaultRootWindow(m_display), 0, 0, 0, 0, 630, 470);
        XSync(m_display, False);
        EXPECT_TRUE(WaitShown(&p));
        PumpUntil([&] { return p.GetLayoutCount() > 0; });
        XCapture shot;
        for (int i = 0; i < 40; ++i)
        {
            p.InvalidateRect(true, nullptr, 0);
            XCapture next = kvtest::CaptureWindow(m_display, p.GetHandle());
            if (!next.IsEmpty() && next.rgb == shot.rgb)
                break;
            shot = next;
            PumpUntil([] { return false; }, 100);
        }
        return shot;
    }

    // A state picture of a push button fills the rectangle: its corners
    // (beside the caption) show one of the button's state colours (the
    // focused button its own), one pixel outside each edge does not.
    static void ExpectButtonAt(const XCapture& shot, const KvRect& r, const char* what, bool focused = false)
    {
        SCOPED_TRACE(what);
        const uint32_t colour = ctltest::Palette::button[focused ? 1 : 0] & 0xFFFFFF;
        ASSERT_FALSE(r.IsEmpty());
        ASSERT_LE(r.right, shot.width);
        ASSERT_LE(r.bottom, shot.height);
        for (const KvPoint& p : {KvPoint(r.left, r.top), KvPoint(r.right - 1, r.top), KvPoint(r.left, r.bottom - 1),
                                 KvPoint(r.right - 1, r.bottom - 1), KvPoint(r.left + 2, (r.top + r.bottom) / 2)})
            EXPECT_EQ(colour, shot.At(p.x, p.y)) << p.x << "," << p.y;
        const int midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
        for (const KvPoint& p : {KvPoint(r.left - 1, midY), KvPoint(r.right, midY), KvPoint(midX, r.top - 1),
                                 KvPoint(midX, r.bottom)})
        {
            if (p.x >= 0 && p.y >= 0 && p.x < shot.width && p.y < shot.height)
            {
                EXPECT_NE(colour, shot.At(p.x, p.y)) << p.x << "," << p.y;
            }
        }
    }
    // Pixels of a button state colour outside the given rectangles.
    static int ButtonPixelsOutside(const XCapture& shot, const std::vector<KvRect>& rects)
    {
        const uint32_t normal = ctltest::Palette::button[0] & 0xFFFFFF;
        const uint32_t hot = ctltest::Palette::button[1] & 0xFFFFFF;
        int count = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
            {
                if (shot.At(x, y) != normal && shot.At(x, y) != hot)
                    continue;
                bool inside = false;
                for (const KvRect& r : rects)
                    inside = inside || r.Contains(x, y);
                count += inside ? 0 : 1;
            }
        return count;
    }
};

TEST_F(PopupCaptureTest, OkCancelPopup)
{
    RowPopup p;
    p.help = true;
    p.title = L"OK and Cancel";
    XCapture shot;
    KvRect ok, cancel, help;
    Later(30, [&] {
        shot = CaptureShown(p);
        ok = InDialog(p.okButton);
        cancel = InDialog(p.cancelButton);
        help = InDialog(p.helpButton);
        p.ClickCancel(true);
    });
    EXPECT_EQ(2, p.DoModal(KvWndPtr(), KvSize(360, 160)));
    ASSERT_FALSE(shot.IsEmpty());
    popuptest::SaveCapture(shot, "popup-ok-cancel");
    ExpectButtonAt(shot, ok, "OK", true);
    ExpectButtonAt(shot, cancel, "Cancel");
    ExpectButtonAt(shot, help, "Help");
    EXPECT_EQ(0, ButtonPixelsOutside(shot, {ok, cancel, help}));
}

TEST_F(PopupCaptureTest, FixedSizeDialog)
{
    FixedPopup p;
    XCapture shot;
    KvRect ok, cancel;
    Later(30, [&] {
        shot = CaptureShown(p);
        ok = InDialog(p.okButton);
        cancel = InDialog(p.cancelButton);
        p.ClickOK(true);
    });
    EXPECT_EQ(1, p.DoModal(KvWndPtr(), KvSize(0, 0)));
    ASSERT_FALSE(shot.IsEmpty());
    popuptest::SaveCapture(shot, "popup-fixed-size");
    EXPECT_EQ(400, shot.width);
    ExpectButtonAt(shot, ok, "OK", true);
    ExpectButtonAt(shot, cancel, "Cancel");
    EXPECT_EQ(0, ButtonPixelsOutside(shot, {ok, cancel}));
    // The label's text is drawn inside its rectangle: some pixel there
    // differs from the background at the dialog's corner.
    const uint32_t back = shot.At(1, 1);
    bool drawn = false;
    for (int y = p.labelRect.top; y < p.labelRect.bottom && !drawn; ++y)
        for (int x = p.labelRect.left; x < p.labelRect.right && !drawn; ++x)
            drawn = shot.At(x, y) != back;
    EXPECT_TRUE(drawn);
}

TEST_F(PopupCaptureTest, TextPopup)
{
    KvTextPopupWnd p;
    XCapture shot;
    KvRect ok, cancel, edit;
    Later(30, [&] {
        shot = CaptureShown(p);
        ok = InDialog(p.okButton);
        cancel = InDialog(p.cancelButton);
        edit = InDialog(p.editCtrl);
        p.ClickOK(true);
    });
    EXPECT_EQ(1, p.ShowText(L"Captured\r\ntext", 0, L"Text", KvSize(300, 160)));
    ASSERT_FALSE(shot.IsEmpty());
    popuptest::SaveCapture(shot, "popup-text");
    // The field has the focus, not OK.
    ExpectButtonAt(shot, ok, "OK");
    ExpectButtonAt(shot, cancel, "Cancel");
    EXPECT_EQ(0, ButtonPixelsOutside(shot, {ok, cancel}));
    // The edit field's background covers its rectangle above the row.
    EXPECT_EQ(300, edit.Width());
    EXPECT_LT(edit.bottom, ok.top);
    // The field has the focus: its background is the skin's focused state.
    const uint32_t field = ctltest::Palette::field[2] & 0xFFFFFF;
    int fieldPixels = 0;
    for (int y = edit.top; y < edit.bottom; ++y)
        for (int x = edit.left; x < edit.right; ++x)
            fieldPixels += shot.At(x, y) == field ? 1 : 0;
    EXPECT_GT(fieldPixels, edit.Width() * edit.Height() / 2);
}

}  // namespace
