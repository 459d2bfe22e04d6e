// What the three kinds of popup show on the screen: captures of an OK/Cancel
// popup, a fixed-size dialog and the text popup, painted with the test skin
// whose buttons are flat colours, so that each button's picture can be found
// exactly at the rectangle the popup's layout gave it and nowhere around it.
// The captures are written beside the test program as PNG files.
#include "PopupTestSupport.h"

#include "PopupCaptureSupport.h"

using namespace popuptest;
using kvtest::XCapture;

namespace {

class PopupCaptureTest : public PopupCaptureXTest
{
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
