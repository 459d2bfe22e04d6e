// The text popup on a private Xvfb: the size of its text area, resizing it
// as a window manager does, the text after OK and after Cancel, the
// show-only mode and the title.
#include "PopupTestSupport.h"

#include "system/KvSysUtf8.h"

using namespace popuptest;

namespace {

// Drives a text popup through a whole run per case and checks what it leaves behind. A test hands
// its steps to Show, which schedules them and then enters ShowText; the steps run while that call
// is still waiting, read the live window into locals captured by reference, and close the popup.
// The expectations on those locals, the result and the popup's text follow once ShowText has
// returned. Cases that send real keys or clicks are skipped without xdotool, while the others
// close through ClickOK or ClickCancel and run regardless.
std::string Utf8(const KvString& text)
{
    return KvSysToUtf8(text.GetString());
}

class TextPopupTest : public PopupXTest
{
protected:
    // ShowText with the steps started once the popup shows; the answer.
    int Show(KvTextPopupWnd& p, const char* text, int mode, const wchar_t* title, std::function<void()> whenShown)
    {
        // Scheduled before ShowText because that call returns only when the popup ends. The steps
        // are captured by copy, the popup by reference.
        Later(30, [&, whenShown] {
            if (WaitShown(&p) && whenShown)
                whenShown();
            // Whatever the steps did, the run ends.
            Later(4000, [&] {
                // The 4000 ms start after the steps have returned, so slow steps are not cut
                // short. 99 is neither OK (1) nor Cancel (2), so a popup the steps failed to close
                // shows up in the tests that compare the result.
                if (p.IsWindow())
                    p.EndDialog(99, false);
            });
        });
        return p.ShowText(FromUTF8(text), mode, title, KvSize(480, 320));
    }
};

TEST_F(TextPopupTest, TextAreaHasTheAskedSizeAndFollowsResizing)
{
    KvTextPopupWnd p;
    KvRect first, resized, window;
    std::string sizeHints;
    const int result = Show(p, "line one\r\nline two", 0, L"Text", [&] {
        first = InDialog(p.editCtrl);
        window = p.GetWindowRect();
        sizeHints = Xprop(p.GetHandle(), "WM_NORMAL_HINTS");
        // The user drags the frame: the window manager resizes the window.
        Display* other = Connect();
        // The request is relative to the whole window, whose size includes more than the text
        // area; the text area should grow by the same 100 and 60, from 480 x 320 to 580 x 380.
        XResizeWindow(other, p.GetHandle(), unsigned(window.Width() + 100), unsigned(window.Height() + 60));
        XSync(other, False);
        // XSync only ensures the server has handled the request; the popup still has to process
        // the resulting events before its edit has the new width.
        PumpUntil([&] { return InDialog(p.editCtrl).Width() == 580; });
        resized = InDialog(p.editCtrl);
        p.ClickCancel(true);
    });
    EXPECT_EQ(2, result);
    EXPECT_EQ(480, first.Width());
    EXPECT_EQ(320, first.Height());
    EXPECT_EQ(8, first.left);
    EXPECT_EQ(8, first.top);
    // Freely sizable: no maximum size for the window manager.
    EXPECT_EQ(std::string::npos, sizeHints.find("maximum size")) << sizeHints;
    EXPECT_EQ(580, resized.Width());
    EXPECT_EQ(380, resized.Height());
    EXPECT_EQ(1, p.GetPopupType());
}

TEST_F(TextPopupTest, OkGivesTheEditedTextAndCancelTheGivenOne)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    struct Case
    {
        const char* name;
        bool ok;
        const char* expected;
    };
    // The appended "\n" comes back as "\r\n" after OK. Cancel must return "first" although the
    // edit already holds two lines.
    for (const Case& c : {Case{"OK", true, "first\r\nsecond line"}, Case{"Cancel", false, "first"}})
    {
        SCOPED_TRACE(c.name);
        KvTextPopupWnd p;
        const int result = Show(p, "first", 0, L"Text", [&] {
            // The edit the user makes, then a click on the button.
            p.editCtrl->AppendText(L"\nsecond line", false, KvEditCtrlData::ChangeNotify, false);
            ClickControl(c.ok ? KvWndPtr(p.okButton) : KvWndPtr(p.cancelButton));
        });
        EXPECT_EQ(c.ok ? 1 : 2, result);
        EXPECT_EQ(c.expected, Utf8(p.text));
    }
}

TEST_F(TextPopupTest, TypedTextComesBackAfterOK)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    KvTextPopupWnd p;
    bool typed = false;
    const int result = Show(p, "", 0, L"Text", [&] {
        // Keystrokes go to the window with the focus, so typing before the edit has it would lose
        // characters.
        EXPECT_TRUE(PumpUntil([&] { return IsSameWindow(GetFocusWindow(false), p.editCtrl); }));
        EXPECT_EQ(0, XdotoolPumping({"type", "--delay", "20", "typed words"}));
        // Key events arrive asynchronously; clicking OK before the last one is handled would
        // return a partial text. The flag also separates missing input from text lost on OK.
        typed = PumpUntil([&] { return Utf8(p.editCtrl->GetWindowText()) == "typed words"; }, 3000);
        ClickControl(p.okButton);
    });
    EXPECT_EQ(1, result);
    EXPECT_TRUE(typed) << "the edit field took no typed characters";
    EXPECT_EQ("typed words", Utf8(p.text));
}

TEST_F(TextPopupTest, ShowOnlyModeLeavesTheFocusOnOK)
{
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        KvTextPopupWnd p;
        // Both start false and each mode expects one of them true, so steps that never ran fail
        // the test.
        bool editFocused = false, okFocused = false;
        int editMode = -1;
        std::string shown;
        Show(p, "read me", mode, L"Text", [&] {
            PumpUntil([&] { return p.GetLayoutCount() > 0; });
            editFocused = IsSameWindow(GetFocusWindow(false), p.editCtrl);
            okFocused = IsSameWindow(GetFocusWindow(false), p.okButton);
            editMode = p.editCtrl->editMode;
            shown = Utf8(p.editCtrl->GetWindowText());
            p.ClickOK(true);
        });
        EXPECT_EQ(mode == 0, editFocused);
        EXPECT_EQ(mode == 1, okFocused);
        EXPECT_EQ(mode == 1 ? int(KvEditCtrlData::ReadOnly) : int(KvEditCtrlData::Editable), editMode);
        EXPECT_EQ("read me", shown);
        EXPECT_TRUE(p.editCtrl.IsValid() ? p.editCtrl->multiLine : true);
        EXPECT_EQ("read me", Utf8(p.text));
    }
}

TEST_F(TextPopupTest, TitleOrNone)
{
    for (const wchar_t* title : {L"Notes", L""})
    {
        KvTextPopupWnd p;
        std::string name, netName;
        Show(p, "x", 0, title, [&] {
            name = Utf8(p.GetWindowText());
            netName = Xprop(p.GetHandle(), "_NET_WM_NAME");
            p.ClickCancel(true);
        });
        if (title[0])
        {
            EXPECT_EQ("Notes", name);
            // Matching the quotes too rules out a longer title that merely contains the word.
            EXPECT_NE(std::string::npos, netName.find("\"Notes\"")) << netName;
        }
        else
        {
            EXPECT_EQ("", name);
            // An empty title must leave the property unset, which xprop reports as "not found"; a
            // property set to an empty string would fail here.
            EXPECT_NE(std::string::npos, netName.find("not found")) << netName;
        }
    }
}

}  // namespace
