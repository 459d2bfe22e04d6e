// The credentials dialog on a private Xvfb, typed and clicked with xdotool:
// its width, where typed text lands, the checks OK makes with their message
// boxes (recorded, and once shown for real) and where the focus goes after
// each, Cancel, the Help button with a recording opener, and the pixels of
// the masked field and the error-coloured second line.
#include "DialogTestSupport.h"

#include "system/IKvTools.h"
#include "ui/controls/KvCheckbox.h"
#include "ui/controls/KvStatic.h"
#include "ui/edit/KvEditCtrl.h"
#include "ui/menus/KvMenuServices.h"
#include "ui/window/KvUI.h"

#include <atomic>
#include <set>
#include <thread>
#include <sys/stat.h>

using namespace dialogtest;

namespace {

class PasswordDialogTest : public TypedDialogXTest
{
};

// RunShown shows the dialog, runs the callback while it is open and returns the dialog's result: 1
// for OK, 2 for Cancel. What depends on live controls is copied to locals inside the callback and
// checked once the dialog has ended.
TEST_F(PasswordDialogTest, IsThreeHundredWideAndTakesTheUserNameTyped)
{
    KvPasswordPopupWnd p;
    KvRect window;
    std::string typedUser, typedPassword;
    bool masked = false, noHelp = false;
    const int result = RunShown(p, [&] {
        window = p.GetWindowRect();
        masked = p.passwordEdit->password;
        noHelp = !p.helpButton.IsValid();
        EXPECT_TRUE(FocusedOn(p.userNameEdit));
        Type("alice");
        EXPECT_EQ(0, XdotoolPumping({"key", "Tab"}));
        EXPECT_TRUE(FocusedOn(p.passwordEdit));
        Type("pw 1");
        // xdotool sends the keys through the X server, so they reach the field only as events are
        // pumped. OK must not be clicked before the whole text has arrived, or the dialog would
        // read part of it.
        PumpUntil([&] { return Utf8(p.passwordEdit->GetWindowText()) == "pw 1"; }, 3000);
        typedUser = Utf8(p.userNameEdit->GetWindowText());
        typedPassword = Utf8(p.passwordEdit->GetWindowText());
        ClickControl(p.okButton);
    });
    EXPECT_EQ(1, result);
    EXPECT_EQ(300, window.Width());
    EXPECT_EQ("alice", typedUser);
    EXPECT_EQ("pw 1", typedPassword);
    EXPECT_EQ("alice", Utf8(p.userName));
    EXPECT_EQ("pw 1", Utf8(p.password));
    // An empty list means that no check raised a message box on the way.
    EXPECT_TRUE(Boxes().empty());
    // The defaults: the title, no Help button, none of the optional parts.
    EXPECT_EQ("Password", Utf8(p.GetTitle()));
    EXPECT_TRUE(noHelp);
    EXPECT_TRUE(masked);
    // Not made at all: the handles never referred to a window.
    EXPECT_FALSE(p.header.IsValid());
    EXPECT_FALSE(p.extraStatic.IsValid());
    EXPECT_FALSE(p.verifyEdit.IsValid());
    EXPECT_FALSE(p.savePasswordCheckbox.IsValid());
}

// Each case fills the fields, clicks OK and expects either the dialog to end or one box with the
// focus in the field at fault. With both fields empty the box asks for the password, which shows
// that it is checked before the user name.
TEST_F(PasswordDialogTest, OkChecksTheEntriesInOrder)
{
    // NoField belongs to the cases without a box, where the dialog is gone and no focus can be
    // checked.
    enum Field { NoField, User, Pass };
    struct Case
    {
        const char* name;
        std::function<void(KvPasswordPopupWnd&)> configure;
        const char* user;      // put into the field before OK; null: left as made
        const char* pass;
        // May be non-null only where configure turns showVerify on, since the field does not exist
        // otherwise and the test writes through its handle.
        const char* verify;
        const char* box;       // null: OK ends the dialog with 1
        Field focus;           // where the focus is after the box
        const char* endUser;   // the members after the run
        const char* endPass;
    };
    // Leaves the dialog with its defaults, under which both a user name and a password are
    // required.
    const auto keep = [](KvPasswordPopupWnd&) {};
    const Case cases[] = {
        {"both empty", keep, "", "", nullptr, "Please enter a password.", Pass, "", ""},
        {"a password alone", keep, "", "pw", nullptr, "Please enter a username.", User, "", "pw"},
        {"no password needed", [](KvPasswordPopupWnd& p) { p.passwordRequired = false; }, "carol", "", nullptr,
         nullptr, NoField, "carol", ""},
        {"confirmation differs in case", [](KvPasswordPopupWnd& p) { p.showVerify = true; }, "carol", "Secret",
         "secret", "The passwords you entered were not identical. Please re-enter.", Pass, "carol", "Secret"},
        {"the same confirmation", [](KvPasswordPopupWnd& p) { p.showVerify = true; }, "carol", "Secret", "Secret",
         nullptr, NoField, "carol", "Secret"},
        {"a wrong expected password",
         [](KvPasswordPopupWnd& p) {
             p.checkExpectedPassword = true;
             p.expectedPassword = L"right";
         },
         "carol", "wrong", nullptr, "The password you entered is not valid. Please re-enter.", Pass, "carol", "wrong"},
        {"the expected password",
         [](KvPasswordPopupWnd& p) {
             p.checkExpectedPassword = true;
             p.expectedPassword = L"right";
         },
         "carol", "right", nullptr, nullptr, NoField, "carol", "right"},
        {"the caller's missing-name text",
         [](KvPasswordPopupWnd& p) { p.userNameMissingText = L"Who are you?"; }, "", "pw", nullptr, "Who are you?",
         User, "", "pw"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The recorded boxes outlive a dialog, and each case expects a count of its own.
        Boxes().clear();
        KvPasswordPopupWnd p;
        // The options have to be set before the dialog is shown, because they decide which
        // controls are made.
        c.configure(p);
        bool stayed = false;
        std::string userAfter, passAfter;
        const int result = RunShown(p, [&] {
            if (c.user)
                p.userNameEdit->SetWindowText(FromUTF8(c.user));
            if (c.pass)
                p.passwordEdit->SetWindowText(FromUTF8(c.pass));
            if (c.verify)
                p.verifyEdit->SetWindowText(FromUTF8(c.verify));
            ClickControl(p.okButton);
            // OK has ended the dialog in this case, so its fields must not be touched any more.
            if (!c.box)
                return;
            PumpUntil([&] { return !Boxes().empty(); }, 3000);
            stayed = p.IsWindow();
            // The focus shows where the next typed text lands.
            const KvTypedWndPtr<KvEditCtrl>& field = c.focus == User ? p.userNameEdit : p.passwordEdit;
            const KvTypedWndPtr<KvEditCtrl>& other = c.focus == User ? p.passwordEdit : p.userNameEdit;
            EXPECT_TRUE(FocusedOn(field));
            // No entry in the table contains a capital Z, so finding one proves that it was typed
            // after the box.
            Type("Z");
            PumpUntil([&] { return Utf8(field->GetWindowText()).find('Z') != std::string::npos; }, 3000);
            // Despite their names, userAfter holds the text of the field at fault and passAfter
            // that of the other one. For a missing password, userAfter is the password field's
            // text.
            userAfter = Utf8(field->GetWindowText());
            passAfter = Utf8(other->GetWindowText());
            // The dialog is still open after a failed check and has to be ended here, which gives
            // the result 2.
            p.ClickCancel(true);
        });
        if (!c.box)
        {
            EXPECT_EQ(1, result);
            EXPECT_TRUE(Boxes().empty());
        }
        else
        {
            EXPECT_EQ(2, result);
            // Stops here if the count is wrong, because the lines below read the first element.
            ASSERT_EQ(1u, Boxes().size());
            EXPECT_EQ(c.box, Boxes()[0].text);
            EXPECT_EQ("Information", Boxes()[0].caption);
            EXPECT_TRUE(stayed) << "a failed check keeps the dialog open";
            EXPECT_NE(std::string::npos, userAfter.find('Z')) << "typed into the field of the problem";
            EXPECT_EQ(std::string::npos, passAfter.find('Z'));
        }
        // OK read the fields before checking: the members hold the entries.
        EXPECT_EQ(c.endUser, Utf8(p.userName));
        EXPECT_EQ(c.endPass, Utf8(p.password));
    }
}

// With the user name hidden its field is never made, and OK leaves the name the caller had set as
// it was.
TEST_F(PasswordDialogTest, WithoutTheUserNameTheFocusStartsInThePasswordField)
{
    KvPasswordPopupWnd p;
    p.showUserName = false;
    p.userName = L"preset";
    bool focused = false;
    const int result = RunShown(p, [&] {
        focused = FocusedOn(p.passwordEdit);
        Type("typed");
        PumpUntil([&] { return Utf8(p.passwordEdit->GetWindowText()) == "typed"; }, 3000);
        ClickControl(p.okButton);
    });
    EXPECT_FALSE(p.userNameEdit.IsValid());
    EXPECT_TRUE(focused);
    EXPECT_EQ(1, result);
    EXPECT_EQ("preset", Utf8(p.userName));
    EXPECT_EQ("typed", Utf8(p.password));
}

// Text is typed into the user name field before Cancel, so an unchanged userName shows that the
// fields are copied back by OK and not by Cancel.
TEST_F(PasswordDialogTest, CancelKeepsWhatTheCallerSet)
{
    KvPasswordPopupWnd p;
    p.userName = L"keep";
    p.password = L"given";
    p.showSavePassword = true;
    p.savePassword = true;
    std::string shownUser, shownPassword;
    int boxState = -1;
    const int result = RunShown(p, [&] {
        FocusedOn(p.userNameEdit);
        shownUser = Utf8(p.userNameEdit->GetWindowText());
        shownPassword = Utf8(p.passwordEdit->GetWindowText());
        boxState = p.savePasswordCheckbox->GetCheck();
        Type("more");
        // Waits until the field really differs from the member. Cancelling earlier would prove
        // nothing about discarded input.
        PumpUntil([&] { return Utf8(p.userNameEdit->GetWindowText()).find("more") != std::string::npos; }, 3000);
        ClickControl(p.cancelButton);
    });
    EXPECT_EQ(2, result);
    EXPECT_EQ("keep", shownUser);
    EXPECT_EQ("given", shownPassword);
    EXPECT_EQ(KV_CHECK_CHECKED, boxState);
    EXPECT_EQ("keep", Utf8(p.userName));
    EXPECT_EQ("given", Utf8(p.password));
    EXPECT_TRUE(p.savePassword);
}

// Both entries are filled in beforehand, so Return passes the checks of OK and no box interferes
// with the result.
TEST_F(PasswordDialogTest, ReturnInEitherFieldLogsInAndEscapeCancels)
{
    struct Case
    {
        const char* what;
        bool inPasswordField;
        const char* key;
        int expected;
    } cases[] = {
        {"Return in the user name field", false, "Return", 1},
        {"Return in the password field", true, "Return", 1},
        {"Escape in the user name field", false, "Escape", 2},
        {"Escape in the password field", true, "Escape", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        KvPasswordPopupWnd p;
        p.userName = L"alice";
        p.password = L"secret";
        bool okIsDefault = false;
        const int result = RunShown(p, [&] {
            // Read before the key is sent, because the key ends the dialog and its controls with
            // it.
            okIsDefault = p.okButton->HasDefaultLook() && p.okButton->GetWindowText() == L"OK";
            // The focus is set directly, not by Tab, so each case depends on the key under test
            // alone.
            const KvWndPtr field = c.inPasswordField ? KvWndPtr(p.passwordEdit) : KvWndPtr(p.userNameEdit);
            field->SetFocus();
            EXPECT_TRUE(FocusedOn(field));
            EXPECT_EQ(0, XdotoolPumping({"key", c.key}));
        }, 3000);
        EXPECT_EQ(c.expected, result);
        EXPECT_TRUE(okIsDefault);
        EXPECT_TRUE(Boxes().empty());
    }
}

TEST_F(PasswordDialogTest, SavePasswordBoxGivesItsStateAfterOK)
{
    KvPasswordPopupWnd p;
    p.showSavePassword = true;
    // Name and password are given so that OK gets past its checks and the box's state is what is
    // tested.
    p.userName = L"carol";
    p.password = L"pw";
    std::string caption;
    const int result = RunShown(p, [&] {
        caption = Utf8(p.savePasswordCheckbox->GetWindowText());
        // A click on the box at the left end of the control.
        const KvRect r = OnScreen(p.savePasswordCheckbox);
        // The pointer is moved in screen coordinates, hence OnScreen. Six pixels from the left
        // edge at half height lies on the box itself and not on its caption.
        Xdotool({"mousemove", std::to_string(r.left + 6), std::to_string((r.top + r.bottom) / 2)});
        XdotoolPumping({"click", "1"});
        // The click must have taken effect before OK, which copies the state of the box into
        // savePassword.
        PumpUntil([&] { return p.savePasswordCheckbox->GetCheck() == KV_CHECK_CHECKED; }, 3000);
        ClickControl(p.okButton);
    });
    EXPECT_EQ(1, result);
    EXPECT_EQ("Save password", caption);
    EXPECT_TRUE(p.savePassword);
}

// Measures the rows from the live controls, so the test holds for whatever spacing the dialog
// reports.
TEST_F(PasswordDialogTest, ControlsStackInOrderBelowEachOther)
{
    for (bool withExtra : {false, true})
    {
        SCOPED_TRACE(withExtra ? "with the second line" : "without it");
        KvPasswordPopupWnd p;
        p.showVerify = true;
        p.showSavePassword = true;
        // A non-empty extraText is what brings the second line into being. Without it the handle
        // stays invalid and the row is left out.
        if (withExtra)
            p.extraText = L"There was a problem logging in.";
        std::vector<KvRect> rects;
        int spacing = 0;
        bool hasExtra = false;
        RunShown(p, [&] {
            spacing = p.GetSpacing(1);
            hasExtra = p.extraStatic.IsValid();
            // The list is in the expected order from top to bottom. The second line is skipped
            // when it was not made, which gives five rows in place of six.
            for (const KvWndPtr& w : {KvWndPtr(p.descriptionStatic), KvWndPtr(p.extraStatic),
                                      KvWndPtr(p.userNameEdit), KvWndPtr(p.passwordEdit), KvWndPtr(p.verifyEdit),
                                      KvWndPtr(p.savePasswordCheckbox)})
                if (w.IsValid())
                    rects.push_back(InDialog(w));
            p.ClickCancel(true);
        });
        EXPECT_EQ(withExtra, hasExtra);
        ASSERT_EQ(withExtra ? 6u : 5u, rects.size());
        // The first row keeps the same distance from the top of the dialog as the rows keep from
        // each other. With a spacing of 8, a row ending at 28 is followed by one starting at 36.
        EXPECT_EQ(spacing, rects[0].top);
        for (size_t i = 1; i < rects.size(); ++i)
            EXPECT_EQ(rects[i - 1].bottom + spacing, rects[i].top) << "row " << i;
        // The fields and the box share one column right of their aligned labels.
        const size_t user = withExtra ? 2 : 1;
        for (size_t i = user + 1; i < rects.size(); ++i)
        {
            EXPECT_EQ(rects[user].left, rects[i].left) << "row " << i;
            EXPECT_EQ(rects[user].right, rects[i].right) << "row " << i;
        }
        // The column starts further right than the description, which leaves room for the labels
        // on its left.
        EXPECT_GT(rects[user].left, rects[0].left);
    }
}

// Compares the masked field with the same field showing three real stars, so no reference image is
// needed and the result does not depend on the font.
TEST_F(PasswordDialogTest, MaskedFieldPaintsAsStars)
{
    KvPasswordPopupWnd p;
    p.password = L"abc";
    kvtest::XCapture masked, plain, shown;
    RunShown(p, [&] {
        // The focus is expected in the user name field, so that a caret in the password field does
        // not disturb the comparison of pixels.
        FocusedOn(p.userNameEdit);
        const KvRect r = InDialog(p.passwordEdit);
        masked = CaptureRect(p, r);
        // The same field unmasked holding "***".
        p.passwordEdit->password = false;
        // Three stars for the three letters of "abc". One more or less would change the picture.
        p.passwordEdit->SetWindowText(L"***");
        p.passwordEdit->InvalidateRect(false, nullptr, 0);
        plain = CaptureRect(p, r);
        // The captures follow the field: "abc" itself paints otherwise.
        p.passwordEdit->SetWindowText(L"abc");
        p.passwordEdit->InvalidateRect(false, nullptr, 0);
        // The flag is still off, so this capture shows the letters. It must differ from the masked
        // one, or the equality above would also hold for captures that never change.
        shown = CaptureRect(p, r);
        p.ClickCancel(true);
    });
    ASSERT_FALSE(masked.IsEmpty());
    // Equal sizes are asserted first because the loop indexes both pixel arrays with one counter.
    ASSERT_EQ(masked.width, plain.width);
    ASSERT_EQ(masked.height, plain.height);
    int differing = 0;
    for (size_t i = 0; i < masked.rgb.size(); ++i)
        differing += masked.rgb[i] != plain.rgb[i];
    EXPECT_EQ(0, differing);
    EXPECT_NE(masked.rgb, shown.rgb);
    // And it is not the empty field: the stars are there.
    std::set<uint32_t> colours(masked.rgb.begin(), masked.rgb.end());
    EXPECT_GT(colours.size(), 2u);
}

TEST_F(PasswordDialogTest, SecondLineAloneHasTheErrorColour)
{
    // The search below looks for the palette's error colour, so it makes sense only if the skin
    // gives the dialog that same colour.
    ASSERT_EQ(int(DialogPalette::errorText), GetSkinColor(KvPasswordPopupWnd::ExtraTextColourIndex));
    KvPasswordPopupWnd p;
    // Both texts consist largely of letters with straight stems, which leave pixels in the full
    // text colour. The search needs exact matches, and blended edges would not count.
    p.extraText = L"Illegal: III lll HHH";
    p.description = L"Hello Ill Hill";
    kvtest::XCapture shot;
    KvRect extra;
    RunShown(p, [&] {
        extra = InDialog(p.extraStatic);
        // Captures the whole client area in the same dialog coordinates as extra, so x and y can
        // be tested against that rectangle directly.
        shot = CaptureRect(p, p.GetClientRect());
        p.ClickCancel(true);
    });
    ASSERT_FALSE(shot.IsEmpty());
    const uint32_t error = CaptureColour(DialogPalette::errorText);
    int inside = 0, outside = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (shot.At(x, y) == error)
                (extra.Contains(x, y) ? inside : outside)++;
    EXPECT_GT(inside, 0);
    EXPECT_EQ(0, outside);
}

// Runs the dialog with topic -1, for which no Help button is made, and with topic 0, for which it
// opens a page. The opener found on PATH is replaced by a script that records its arguments.
TEST_F(PasswordDialogTest, HelpButtonOpensTheTopicsPage)
{
    // A recording opener first on PATH.
    const std::string bin = m_dir.File("bin");
    std::filesystem::create_directories(bin);
    const std::string log = m_dir.File("opened.log");
    // The script appends each argument on a line of its own, so the end of the address can be
    // recognised by the newline after it.
    kvtest::WriteFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log + "'\n");
    // The file must be executable, or the lookup on PATH would pass over it.
    chmod((bin + "/xdg-open").c_str(), 0700);
    const std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    // The folder goes in front and the old path stays behind it, so the other tools are still
    // found. The old value is put back at the end of the test.
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    for (int topic : {-1, 0})
    {
        SCOPED_TRACE(topic);
        // A log left from an earlier round would end the wait below before the opener had run.
        std::filesystem::remove(log);
        KvPasswordPopupWnd p;
        p.helpTopic = topic;
        bool hasHelp = false;
        std::string opened;
        RunShown(p, [&] {
            hasHelp = p.helpButton.IsValid();
            if (hasHelp)
            {
                EXPECT_EQ("Help", Utf8(p.helpButton->GetWindowText()));
                ClickControl(p.helpButton);
                // The opener is a separate process, so its output may come some time after the
                // click.
                PumpUntil([&] { return !kvtest::ReadFile(log).empty(); }, 5000);
                opened = kvtest::ReadFile(log);
            }
            EXPECT_TRUE(p.IsWindow()) << "Help leaves the dialog open";
            p.ClickCancel(true);
        });
        EXPECT_EQ(topic != -1, hasHelp);
        if (topic == 0)
        {
            // The product's "Wiki" address with the start page's empty name.
            EXPECT_NE(std::string::npos, opened.find("&command=\n")) << opened;
            EXPECT_EQ(0u, opened.find("http")) << opened;
        }
    }
    setenv("PATH", path.c_str(), 1);
}

// The boxes as the program shows them: this program's message-box hooks
// over the tool library's service, whose box shows on the library's own
// connection.
class RealMessageBoxTest : public TypedDialogXTest
{
protected:
    void SetUp() override
    {
        TypedDialogXTest::SetUp();
        // The base SetUp may have ended early, and then the hooks must not be touched.
        if (Stopped())
            return;
        // The current hooks are read, one is replaced and the whole set is written back, so the
        // others stay as the base class left them.
        KvToolsServiceHooks hooks = KvGetToolsServiceHooks();
        hooks.showMessageBox = m_realShowMessageBox;
        KvSetToolsServiceHooks(hooks);
        KvRegisterMenuServices();
    }
    void TearDown() override
    {
        // The library's box opened its UI service's own connection to this
        // test's server: it goes before the server does.
        if (IKvTools* tools = GetTools(false))
        {
            // Either service may be missing, for instance when the test stopped early, and then
            // there is no connection to close.
            if (IKvUI* ui = static_cast<IKvUI*>(tools->GetUI(false)))
                ui->CloseDisplay();
        }
        TypedDialogXTest::TearDown();
    }
};

// Both fields are left empty, so OK raises the box about the missing password. A second thread
// answers it with xdotool while this one is busy in the dialog.
TEST_F(RealMessageBoxTest, TheBoxShowsAndReturnClosesItWhileTheDialogStays)
{
    KvPasswordPopupWnd p;
    // Written by the answering thread. It stays -1 if no answer was given, becomes -2 if focusing
    // the box failed, and otherwise holds the exit status of the last xdotool command, 0 for
    // success.
    std::atomic<int> answered{-1};
    bool stayed = false, focused = false, boxGone = false;
    std::string typed;
    const int result = RunShown(p, [&] {
        // Once the box shows, Return on its focused OK button.
        std::thread answer([&] {
            const int found =
                Xdotool({"search", "--sync", "--onlyvisible", "--name", "^Information$"});
            // The key alone: once the box is gone a chained command that
            // still names its window would fail.
            answered = found != 0 ? found
                       : Xdotool({"search", "--onlyvisible", "--name", "^Information$", "windowfocus", "--sync",
                                  "sleep", "0.3"}) != 0 ? -2
                       : Xdotool({"key", "Return"});
        });
        ClickControl(p.okButton);
        // The thread refers to locals of this test and has to finish before they go. Destroying a
        // joinable std::thread would also end the program.
        answer.join();
        // The box lives on the tool library's own connection: keys typed
        // before its window is gone from the server would still go to it.
        boxGone = PumpUntil(
            [&] { return Xdotool({"search", "--onlyvisible", "--name", "^Information$"}) != 0; }, 5000);
        stayed = p.IsWindow();
        // Closing the box has to bring the focus back to the field at fault, and the text typed
        // next confirms that keys really arrive there.
        focused = FocusedOn(p.passwordEdit);
        Type("pw");
        PumpUntil([&] { return Utf8(p.passwordEdit->GetWindowText()) == "pw"; }, 3000);
        typed = Utf8(p.passwordEdit->GetWindowText());
        p.ClickCancel(true);
    }, 20000);
    EXPECT_EQ(0, answered.load()) << "the box showed and took Return";
    EXPECT_TRUE(boxGone);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(focused);
    EXPECT_EQ("pw", typed);
    EXPECT_EQ(2, result);
}

} // namespace
