// The message box on a private Xvfb: its icon by caption and answers, the
// layout of its text, buttons and input field, the answers of Escape, the
// close request and the buttons with the remembered values they write, the
// countdown on an injected clock, the refused empty input, and the list of
// answers chosen with the keys and the pointer.
#include "PopupTestSupport.h"

#include "settings/KvOptionsKey.h"
#include "system/KvSysUtf8.h"
#include "ui/controls/KvButton.h"
#include "ui/controls/KvCheckbox.h"
#include "ui/controls/KvImageStatic.h"
#include "ui/menus/KvMessageBox.h"
#include "ui/menus/KvMessageBoxHelper.h"
#include "ui/menus/KvReportControls.h"
#include "ui/report/KvListReportCtrl.h"
#include "ui/window/KvControlFactory.h"
#include "ui/window/WindowTestSupport.h"

using namespace popuptest;

namespace {

// For window texts and values read from the options. The overload below takes the raw strings of
// the record.
std::string Utf8(const KvString& text)
{
    return KvSysToUtf8(text.GetString());
}

std::string Utf8(const wchar_t* text)
{
    return KvSysToUtf8(KvMessageBoxInfo::Text(text));
}

// A question with the answers, the first focused and the last on Escape.
void Fill(KvMessageBoxInfo& info, const wchar_t* text, const wchar_t* caption,
          std::initializer_list<const wchar_t*> answers)
{
    KvMessageBoxInfo::SetText(info.text, text);
    KvMessageBoxInfo::SetText(info.caption, caption);
    for (const wchar_t* answer : answers)
        info.AddAnswer(answer);
    // Without answers there is no first or last element to read, so the default and cancel answers
    // are left as they were. A single answer such as "Ok" becomes both.
    if (answers.size() > 0)
    {
        KvMessageBoxInfo::SetText(info.defaultAnswer, *answers.begin());
        KvMessageBoxInfo::SetText(info.cancelAnswer, *(answers.end() - 1));
    }
}

// The notices the box asks for through the forwarder.
std::vector<std::string> g_notices;

// Stands in for the message-box service. It notes the text and caption and returns true at once,
// so a notice raised by the box under test does not open a second box that would wait for an
// answer.
bool RecordNotice(KvMessageBoxHelper*, KvMessageBoxInfo* info, bool)
{
    g_notices.push_back(Utf8(info->text) + " | " + Utf8(info->caption));
    return true;
}

class MessageBoxTest : public PopupXTest
{
protected:
    void SetUp() override
    {
        PopupXTest::SetUp();
        if (Stopped())
            return;
        // The list is a global and outlives the fixture, so notices of an earlier test have to be
        // dropped here.
        g_notices.clear();
        // The present hooks are copied and one is replaced before they are set again, so the
        // others keep their values.
        KvToolsServiceHooks hooks = KvGetToolsServiceHooks();
        hooks.showMessageBoxInfo = &RecordNotice;
        KvSetToolsServiceHooks(hooks);
        KvOptionsKey(KvMessageBox::ConfirmKey).DeleteAllValues();
        KvInstallReportMakers();
    }
    void TearDown() override
    {
        // Takes back the list maker that SetUp installed, before the base class tears down what it
        // set up.
        KvRegisterControlMaker(KV_CONTROL_LIST_REPORT, nullptr);
        PopupXTest::TearDown();
    }

    // Runs the box; the steps start once it shows, and whatever they did
    // the run ends (with 99) after a while.
    int RunBox(KvMessageBox& box, std::function<void()> whenShown)
    {
        // Queued before Run, which blocks until the box ends. The steps therefore run from inside
        // the box's own loop and may click, type or call Answer.
        Later(30, [&, whenShown] {
            if (WaitShown(&box) && whenShown)
                whenShown();
            // An answered box ends with 1, so 99 tells a test that nothing answered it. Without
            // this limit a box that ignores its key or click would hang the test.
            Later(4000, [&] {
                if (box.IsWindow())
                    box.EndDialog(99, false);
            });
        });
        return box.Run();
    }

    // In an ordinary box the index is that of the answer. In list mode 0 is OK and 1 is Cancel,
    // however many answers there are.
    KvButton* Button(KvMessageBox& box, int index) { return box.buttons.GetAt(index); }

    // Joins the stored check state and the last answer into one string. "1 No" means the box was
    // checked and No was given; "-1 (none)" means neither value was written, since both come from
    // the defaults passed here.
    static std::string Remembered(const wchar_t* key)
    {
        KvOptionsKey confirm(KvMessageBox::ConfirmKey);
        const KvString last = confirm.ReadString((KvString(key) + L" (Last Value)").GetString(), L"(none)");
        return std::to_string(confirm.ReadInt(key, -1)) + " " + Utf8(last);
    }
};

TEST_F(MessageBoxTest, IconFollowsTheCaptionAndTheNumberOfAnswers)
{
    // The number of answers decides first: two or more give the question icon even under "Warning"
    // or "Error". Below that the caption is searched for the words, with Warning ahead of Error,
    // so "Error and Warning" gives the warning icon and a caption with neither gives information.
    const struct
    {
        const wchar_t* caption;
        int answers;
        int icon;
    } cases[] = {
        {L"Warning", 1, KvMessageBox::IconWarning},
        {L"Update Warning", 0, KvMessageBox::IconWarning},
        {L"Error", 1, KvMessageBox::IconError},
        {L"Error and Warning", 1, KvMessageBox::IconWarning},
        {L"Information", 1, KvMessageBox::IconInformation},
        {L"warning", 1, KvMessageBox::IconInformation},  // the words compare case-sensitively
        {L"Warning", 2, KvMessageBox::IconQuestion},
        {L"Error", 3, KvMessageBox::IconQuestion},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Utf8(c.caption) + " " + std::to_string(c.answers));
        EXPECT_EQ(c.icon, KvMessageBox::ChooseIcon(c.caption, c.answers));
    }
    // The box shows the icon at the top left, 32 pixels square.
    KvMessageBoxInfo info;
    Fill(info, L"Disk full", L"Warning", {L"Ok"});
    KvMessageBox box(&info);
    // Created without Run, so the layout can be read straight away with no loop to leave. The test
    // then has to destroy the window itself.
    ASSERT_TRUE(box.Create(KvWndPtr(), KvSize(0, 0), false, true));
    ASSERT_TRUE(box.iconStatic.IsValid());
    // A margin of 7 and a side of 32 put the far edges at 39.
    EXPECT_EQ(KvRect(7, 7, 39, 39), InDialog(box.iconStatic));
    box.DestroyWindow();
}

TEST_F(MessageBoxTest, EscapeAndTheCloseRequestAnswerTheCancelAnswerAndRememberIt)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    const struct
    {
        const char* name;
        bool escape;
    } cases[] = {{"Escape", true}, {"close request", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KvOptionsKey(KvMessageBox::ConfirmKey).DeleteAllValues();
        KvMessageBoxInfo info;
        // Fill makes the last answer the cancel answer, so both ways of closing have to give "No".
        Fill(info, L"Replace the file?", L"Question", {L"Yes", L"No"});
        KvMessageBoxInfo::SetText(info.rememberKey, L"Replace Files");
        // The check box starts ticked and is not touched, which is where the 1 in the remembered
        // "1 No" comes from.
        info.checkInitial = 1;
        KvMessageBox box(&info);
        bool checkShown = false;
        const int result = RunBox(box, [&] {
            // Noted while the box is open, because the control cannot be asked once the box has
            // gone.
            checkShown = box.checkBox.IsValid() && box.checkBox->IsWindowVisible(false, false);
            if (c.escape)
            {
                // The key goes to whatever has the focus, so the test waits until the default
                // button holds it.
                EXPECT_TRUE(PumpUntil([&] { return IsSameWindow(GetFocusWindow(false), KvWndPtr(Button(box, 0))); }));
                EXPECT_EQ(0, XdotoolPumping({"key", "Escape"}));
            }
            else
            {
                EXPECT_TRUE(CloseFromOutside(box.GetHandle()));
            }
            // Keeps messages moving until the answer has closed the box, so the steps do not
            // return while it is still open.
            PumpUntil([&] { return !box.IsWindow(); });
        });
        // Ended once, with 1: the key and the close request stop at the answer.
        EXPECT_EQ(1, result);
        EXPECT_TRUE(box.IsAnswered());
        EXPECT_TRUE(checkShown);
        EXPECT_EQ("No", Utf8(info.result));
        EXPECT_EQ("1 No", Remembered(L"Replace Files"));
    }
}

TEST_F(MessageBoxTest, ButtonsAnswerTheirCaptionAndOnlyTheRememberedAnswerIsWritten)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    // An empty rememberAnswer lets either answer be written, with 1 or 0 for the check box. With
    // "Yes" there, answering No leaves both values absent, even though the box is checked.
    const struct
    {
        const char* name;
        const wchar_t* rememberAnswer;
        int button;
        bool check;
        const char* result;
        const char* remembered;
    } cases[] = {
        {"Yes with the box checked", L"", 0, true, "Yes", "1 Yes"},
        {"No, unchecked", L"", 1, false, "No", "0 No"},
        {"only Yes is remembered: No writes nothing", L"Yes", 1, true, "No", "-1 (none)"},
        {"only Yes is remembered: Yes", L"Yes", 0, true, "Yes", "1 Yes"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KvOptionsKey(KvMessageBox::ConfirmKey).DeleteAllValues();
        KvMessageBoxInfo info;
        Fill(info, L"Keep the old version?", L"Update", {L"Yes", L"No"});
        KvMessageBoxInfo::SetText(info.rememberKey, L"Keep Old");
        KvMessageBoxInfo::SetText(info.rememberAnswer, c.rememberAnswer);
        info.checkInitial = c.check ? 1 : 0;
        KvMessageBox box(&info);
        const int result = RunBox(box, [&] { ClickControl(KvWndPtr(Button(box, c.button))); });
        EXPECT_EQ(1, result);
        EXPECT_EQ(c.result, Utf8(info.result));
        EXPECT_EQ(c.remembered, Remembered(L"Keep Old"));
    }
}

TEST_F(MessageBoxTest, WithoutAKeyTheCheckBoxIsHiddenAndNothingIsWritten)
{
    KvMessageBoxInfo info;
    Fill(info, L"Saved.", L"Information", {L"Ok"});
    KvMessageBox box(&info);
    bool checkVisible = true;
    const int result = RunBox(box, [&] {
        // Either no check box or a hidden one will do. The variable starts as true, so the test
        // fails if this step never runs.
        checkVisible = box.checkBox.IsValid() && box.checkBox->IsWindowVisible(false, false);
        box.Answer(L"Ok");
    });
    EXPECT_EQ(1, result);
    EXPECT_FALSE(checkVisible);
    EXPECT_EQ("Ok", Utf8(info.result));
    // Asks for the names in the key rather than one value, so even a version value written along
    // the way would be noticed.
    KvStringArray names;
    KvOptionsKey(KvMessageBox::ConfirmKey).GetValueNames(names);
    EXPECT_EQ(0, names.GetCount());
}

TEST_F(MessageBoxTest, TextLayoutCentresOneLineOnTheIconAndCutsLongTextAt420)
{
    IKvFontManager* fonts = GetFontManager();
    ASSERT_NE(nullptr, fonts);
    // Measured with the default font at run time, so the expected positions follow the fonts
    // installed on the machine.
    const int lineHeight = fonts->MeasureText(L"Xg", fonts->GetDefaultFont(), KV_TEXT_SINGLE_LINE, 320).cy;
    {
        KvMessageBoxInfo info;
        Fill(info, L"Done.", L"Information", {L"Ok"});
        KvMessageBox box(&info);
        ASSERT_TRUE(box.Create(KvWndPtr(), KvSize(0, 0), false, true));
        const KvRect text = InDialog(box.textStatic);
        EXPECT_EQ(32 / 2 - lineHeight / 2 + 7, text.top);
        // The icon's width with a margin on either side: 32 + 14 = 46.
        EXPECT_EQ(32 + 2 * 7, text.left);
        EXPECT_EQ(lineHeight, text.Height());
        // The button row starts 22 below the icon.
        EXPECT_EQ(32 + 22, InDialog(KvWndPtr(Button(box, 0))).top);
        box.DestroyWindow();
    }
    {
        KvString many;
        // Eighty lines need more than 420 pixels at any line height of 6 or more, so the limit is
        // sure to apply.
        for (int i = 0; i < 80; ++i)
            many += L"A line of the message that goes on.\n";
        KvMessageBoxInfo info;
        Fill(info, many.GetString(), L"Information", {L"Ok"});
        KvMessageBox box(&info);
        ASSERT_TRUE(box.Create(KvWndPtr(), KvSize(0, 0), false, true));
        const KvRect text = InDialog(box.textStatic);
        EXPECT_EQ(7, text.top);
        EXPECT_EQ(420, text.Height());
        // The row now follows the height of the text, not that of the icon: 420 + 22 = 442,
        // against 54 for a single line.
        EXPECT_EQ(420 + 22, InDialog(KvWndPtr(Button(box, 0))).top);
        box.DestroyWindow();
    }
}

TEST_F(MessageBoxTest, ButtonWidthsAndTheRowReadInAnswerOrder)
{
    const wchar_t* wide = L"Download the whole catalogue again and replace every file that is there";
    IKvFontManager* fonts = GetFontManager();
    ASSERT_NE(nullptr, fonts);
    // Makes sure the caption is really wide in the font at hand. With a narrow font the test stops
    // here and not at a puzzling button width below.
    ASSERT_GT(fonts->MeasureText(wide, fonts->GetDefaultFont(), KV_TEXT_SINGLE_LINE, 320).cx, 284);
    KvMessageBoxInfo info;
    Fill(info, L"What now?", L"Question", {wide, L"No", L"Cancel"});
    KvMessageBox box(&info);
    ASSERT_TRUE(box.Create(KvWndPtr(), KvSize(0, 0), false, true));
    ASSERT_EQ(3, box.buttons.GetCount());
    // The two ends of the range: the long caption gets 300 although its text may need more, and
    // "No" gets 75 although it needs less.
    EXPECT_EQ(300, box.GetButtonWidth(0));
    EXPECT_EQ(75, box.GetButtonWidth(1));
    const KvRect first = InDialog(KvWndPtr(Button(box, 0)));
    const KvRect second = InDialog(KvWndPtr(Button(box, 1)));
    const KvRect third = InDialog(KvWndPtr(Button(box, 2)));
    EXPECT_EQ(300, first.Width());
    // The row is checked as a chain, with gaps of 5 and the last button ending 7 from the right
    // edge. In a client area 500 wide, the third would span 418 to 493, the second 338 to 413 and
    // the first 33 to 333.
    EXPECT_EQ(second.left - 5, first.right);
    EXPECT_EQ(third.left - 5, second.right);
    EXPECT_EQ(box.GetClientRect().right - 7, third.right);
    // The width limit leaves the caption itself whole, and it is the caption that names the
    // answer.
    EXPECT_EQ("Download the whole catalogue again and replace every file that is there",
              Utf8(Button(box, 0)->GetWindowText()));
    // The default answer's button has the focus.
    EXPECT_TRUE(IsSameWindow(GetFocusWindow(false), KvWndPtr(Button(box, 0))));
    box.DestroyWindow();
}

TEST_F(MessageBoxTest, CountdownShowsTheSecondsLeftAndAnswersTheTimeoutAnswer)
{
    // Time moves just when the test advances it, so the seconds shown do not depend on how fast
    // the machine is. The clock is declared before the box and so outlives it.
    kvtest::ManualClock clock;
    KvScopedClock use(&clock);
    KvMessageBoxInfo info;
    Fill(info, L"Installing the update.", L"Update", {L"Install", L"Later"});
    info.timeoutMs = 3000;
    KvMessageBoxInfo::SetText(info.timeoutAnswer, L"Install");
    KvMessageBox box(&info);
    ASSERT_TRUE(box.Create(KvWndPtr(), KvSize(0, 0), false, true));
    // The seconds are not in the title at creation. They come with the first tick.
    EXPECT_EQ("Update", Utf8(box.GetWindowText()));
    clock.Advance(250);
    EXPECT_TRUE(PumpUntil([&] { return box.GetWindowText() != L"Update"; }, 5000));
    // 3000 - 250 leaves 2750 ms, shown as 2 because the seconds are rounded down.
    EXPECT_EQ("Update  (will close in 2 seconds)", Utf8(box.GetWindowText()));
    // 2000 ms have now passed and exactly 1000 are left. That still counts as one second, so the
    // box stays open.
    clock.Advance(1750);
    EXPECT_TRUE(PumpUntil([&] { return box.GetWindowText() == L"Update  (will close in 1 seconds)"; }, 5000));
    EXPECT_TRUE(box.IsWindow());
    // Less than a second left at the next tick: the box answers.
    clock.Advance(250);
    // 750 ms are left here. The box answers without waiting for zero, and it ends with 1 as it
    // does for a pressed button.
    EXPECT_TRUE(PumpUntil([&] { return !box.IsWindow(); }, 5000));
    EXPECT_EQ("Install", Utf8(info.result));
    EXPECT_EQ(1, box.GetEndCode());
}

TEST_F(MessageBoxTest, AnEmptyInputIsRefusedUnlessAllowed)
{
    // The refusal concerns an empty text together with an answer other than the cancel answer:
    // "Ok" is held back, while "Cancel" closes the box with the same empty field.
    const struct
    {
        const char* name;
        bool allowEmpty;
        const wchar_t* initial;
        const wchar_t* answer;
        bool ends;
        const char* input;
    } cases[] = {
        {"empty refused", false, L"", L"Ok", false, ""},
        {"empty allowed", true, L"", L"Ok", true, ""},
        {"a text is taken", false, L"My Music", L"Ok", true, "My Music"},
        {"Cancel takes the empty input", false, L"", L"Cancel", true, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_notices.clear();
        KvMessageBoxInfo info;
        Fill(info, L"Name of the folder:", L"New Folder", {L"Ok", L"Cancel"});
        info.inputMode = true;
        info.allowEmptyInput = c.allowEmpty;
        KvMessageBoxInfo::SetText(info.inputInitial, c.initial);
        KvMessageBox box(&info);
        bool stillOpen = false;
        const int result = RunBox(box, [&] {
            // A failed ASSERT leaves just this lambda. The box then stays open until the limit in
            // RunBox ends it.
            ASSERT_TRUE(box.inputEdit.IsValid());
            box.Answer(c.answer);
            // Read directly after Answer, before the limit in RunBox can close the box and hide
            // that the answer was refused.
            stillOpen = box.IsWindow();
        });
        // The refused row has nothing else to close the box, so it runs until the limit and
        // reports 99.
        EXPECT_EQ(c.ends ? 1 : 99, result);
        EXPECT_EQ(!c.ends, stillOpen);
        if (c.ends)
        {
            EXPECT_TRUE(g_notices.empty());
            EXPECT_EQ(Utf8(c.answer), Utf8(info.result));
            EXPECT_EQ(c.input, Utf8(info.inputResult));
        }
        else
        {
            // Exactly one notice: the refusal tells the user why the box stays, and does so once.
            EXPECT_EQ((std::vector<std::string>{"Please enter a non-empty string. | Information"}), g_notices);
        }
    }
}

TEST_F(MessageBoxTest, TheInputFieldSitsUnderTheTextAndTakesTheFocus)
{
    KvMessageBoxInfo info;
    Fill(info, L"Name:", L"Rename", {L"Ok", L"Cancel"});
    info.inputMode = true;
    KvMessageBoxInfo::SetText(info.inputInitial, L"Track 01");
    KvMessageBox box(&info);
    ASSERT_TRUE(box.Create(KvWndPtr(), KvSize(0, 0), false, true));
    ASSERT_TRUE(box.inputEdit.IsValid());
    const KvRect edit = InDialog(box.inputEdit);
    // The field starts 13 below the 32 taken by the icon, at 45, and lines up with the text's left
    // edge at 46.
    EXPECT_EQ(32 + 13, edit.top);
    EXPECT_EQ(32 + 2 * 7, edit.left);
    EXPECT_EQ(box.GetClientRect().right - 32, edit.right);
    // With an input field the buttons follow its lower edge by 10, in place of the 22 below the
    // icon.
    EXPECT_EQ(edit.bottom + 10, InDialog(KvWndPtr(Button(box, 0))).top);
    EXPECT_EQ("Track 01", Utf8(box.inputEdit->GetWindowText()));
    // The field takes the focus ahead of the default answer's button, so the user can type at
    // once.
    EXPECT_TRUE(IsSameWindow(GetFocusWindow(false), box.inputEdit));
    box.DestroyWindow();
}

TEST_F(MessageBoxTest, ARecordFromAnotherLibraryWithABadCountShowsAtMost256Answers)
{
    for (int count : {-7, 100000})
    {
        SCOPED_TRACE(count);
        KvMessageBoxInfo info;
        Fill(info, L"Odd record", L"Question", {L"Yes", L"No"});
        // Overwrites the true count of 2, as a record filled elsewhere might. -7 has to be read as
        // no answers, and 100000 has to be cut to 256, the limit for answers in a record, before
        // the box walks through them.
        info.answerCount = count;
        KvMessageBox box(&info);
        ASSERT_TRUE(box.Create(KvWndPtr(), KvSize(0, 0), false, true));
        EXPECT_EQ(count < 0 ? 0 : 256, box.buttons.GetCount());
        box.DestroyWindow();
    }
}

// A choice of formats offered as a list: the default row selected, Escape
// and Cancel keeping the old format.
void FillChoice(KvMessageBoxInfo& info)
{
    // Fill sets FLAC as the default and WAV as the cancel answer. Both are replaced below, and
    // "Keep" is not one of the rows, so a cancelled choice cannot be mistaken for a chosen one.
    Fill(info, L"Convert the downloads to:", L"Format", {L"FLAC", L"Apple Lossless", L"AIFF", L"WAV"});
    info.listMode = true;
    KvMessageBoxInfo::SetText(info.defaultAnswer, L"Apple Lossless");
    KvMessageBoxInfo::SetText(info.cancelAnswer, L"Keep");
}

// The rows of the list in order, with the selected one's index.
std::vector<std::string> Rows(KvListReportCtrl* list, int* selected)
{
    std::vector<std::string> rows;
    *selected = list->GetSelectedIndex(false);
    for (int i = 0; i < list->GetItemCount(); ++i)
    {
        KvString text;
        // Column 0 holds the answer's text.
        list->GetItemByIndex(i)->GetText(text, 0);
        rows.push_back(Utf8(text));
    }
    return rows;
}

TEST_F(MessageBoxTest, ListModeOffersTheAnswersAsRowsAboveOKAndCancel)
{
    KvMessageBoxInfo info;
    FillChoice(info);
    KvMessageBox box(&info);
    ASSERT_TRUE(box.Create(KvWndPtr(), KvSize(0, 0), false, true));
    ASSERT_TRUE(box.choiceList.IsValid());
    int selected = -1;
    EXPECT_EQ((std::vector<std::string>{"FLAC", "Apple Lossless", "AIFF", "WAV"}), Rows(box.choiceList.Get(), &selected));
    // Row 1 is "Apple Lossless", the default answer. It is selected without any key or click.
    EXPECT_EQ(1, selected);
    EXPECT_TRUE(IsSameWindow(GetFocusWindow(false), box.choiceList));

    // The list reaches from the text's left edge to 32 from the right, from 9
    // above the row under the one-line text; the buttons come 310 lower.
    const int width = box.GetClientRect().right;
    // The icon's 32 and the gap of 22 give 54. The list then spans 45 to 345, and the buttons
    // start at 364.
    const int rowTop = 32 + 22;
    EXPECT_EQ(KvRect(32 + 2 * 7, rowTop - 9, width - 32, rowTop - 9 + 300), InDialog(box.choiceList));
    // Four answers, yet two buttons: in list mode the answers are rows, and the buttons just
    // confirm or cancel the choice.
    ASSERT_EQ(2, box.buttons.GetCount());
    EXPECT_EQ("OK", Utf8(Button(box, 0)->GetWindowText()));
    EXPECT_EQ("Cancel", Utf8(Button(box, 1)->GetWindowText()));
    const KvRect ok = InDialog(KvWndPtr(Button(box, 0)));
    const KvRect cancel = InDialog(KvWndPtr(Button(box, 1)));
    EXPECT_EQ(rowTop + 310, ok.top);
    EXPECT_EQ(75, ok.Width());
    EXPECT_EQ(75, cancel.Width());
    EXPECT_EQ(cancel.left - 5, ok.right);
    EXPECT_EQ(width - 7, cancel.right);
    // Every answer's button width is the fixed one, however long its text.
    for (int i = 0; i < info.GetAnswerCount(); ++i)
        EXPECT_EQ(75, box.GetButtonWidth(i));
    box.DestroyWindow();

    // With a default answer that is no row, the list taking the focus
    // selects its first row, and OK answers what is shown selected.
    KvMessageBoxInfo other;
    FillChoice(other);
    KvMessageBoxInfo::SetText(other.defaultAnswer, L"MP3");
    KvMessageBox none(&other);
    int shownSelected = -1;
    const int result = RunBox(none, [&] {
        // The row texts are not needed here; the call is made for the selected index, before OK
        // closes the box.
        Rows(none.choiceList.Get(), &shownSelected);
        ClickControl(KvWndPtr(Button(none, 0)));
    });
    EXPECT_EQ(1, result);
    EXPECT_EQ(0, shownSelected);
    EXPECT_EQ("FLAC", Utf8(other.result));
}

TEST_F(MessageBoxTest, ListModeAnswersTheChosenRowOrTheCancelAnswer)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    enum Press
    {
        PressNothing,
        PressOK,
        PressCancel,
    };
    // The selection starts on row 1. "Down" twice reaches row 3, WAV, and "Up" reaches row 0,
    // FLAC. Enter and a double click answer by themselves, so those rows press no button, while
    // Cancel and Escape give "Keep" whatever row was selected.
    const struct
    {
        const char* name;
        std::vector<std::string> keys;  // typed into the list first
        int clickRow;                   // -1: none
        bool doubleClick;
        Press press;
        const char* result;
    } cases[] = {
        {"OK on the default row", {}, -1, false, PressOK, "Apple Lossless"},
        {"Down twice, then OK", {"Down", "Down"}, -1, false, PressOK, "WAV"},
        {"Up, then Enter activates the row", {"Up", "Return"}, -1, false, PressNothing, "FLAC"},
        {"Enter on the default row", {"Return"}, -1, false, PressNothing, "Apple Lossless"},
        {"a click on a row, then OK", {}, 2, false, PressOK, "AIFF"},
        {"a double click on a row", {}, 3, true, PressNothing, "WAV"},
        {"a row chosen, then Cancel", {"Down"}, -1, false, PressCancel, "Keep"},
        {"a row chosen, then Escape", {"Down", "Escape"}, -1, false, PressNothing, "Keep"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KvOptionsKey(KvMessageBox::ConfirmKey).DeleteAllValues();
        KvMessageBoxInfo info;
        FillChoice(info);
        KvMessageBoxInfo::SetText(info.rememberKey, L"Download Format");
        KvMessageBox box(&info);
        const int result = RunBox(box, [&] {
            ASSERT_TRUE(box.choiceList.IsValid());
            // Keys sent before the list has the focus would not move its selection.
            ASSERT_TRUE(PumpUntil([&] { return IsSameWindow(GetFocusWindow(false), box.choiceList); }));
            for (const std::string& key : c.keys)
            {
                // "Return" or "Escape" may have closed the box already, and a further key would
                // then have no list to go to.
                if (box.IsWindow())
                {
                    EXPECT_EQ(0, XdotoolPumping({"key", key}));
                }
            }
            if (c.clickRow >= 0)
            {
                KvRect row;
                ASSERT_TRUE(box.choiceList->GetItemRectByIndex(c.clickRow, &row, 0));
                // The row's rectangle is relative to the list, while xdotool places the pointer on
                // the screen.
                box.choiceList->ClientToScreen(&row);
                ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(row.left + 20),
                                      std::to_string((row.top + row.bottom) / 2)}));
                // The two presses come 80 ms apart in a single command, close enough together to
                // count as a double click.
                const std::vector<std::string> click =
                    c.doubleClick ? std::vector<std::string>{"click", "--repeat", "2", "--delay", "80", "1"}
                                  : std::vector<std::string>{"click", "1"};
                EXPECT_EQ(0, XdotoolPumping(click));
            }
            if (c.press == PressOK)
                ClickControl(KvWndPtr(Button(box, 0)));
            else if (c.press == PressCancel)
                ClickControl(KvWndPtr(Button(box, 1)));
            // An answer may take a few more messages to close the box, so the steps wait for that
            // before they return.
            PumpUntil([&] { return !box.IsWindow(); });
        });
        // Ended once, by the answer.
        EXPECT_EQ(1, result);
        EXPECT_EQ(c.result, Utf8(info.result));
        // The check box was never ticked, hence the 0. The last value is written all the same, and
        // after Cancel or Escape it is "Keep", although no row has that text.
        EXPECT_EQ(std::string("0 ") + c.result, Remembered(L"Download Format"));
    }
}

}  // namespace
