// Typing and clicking into edit fields on a private Xvfb, as a user does:
// keys and clicks sent with xdotool (XTEST) to real fields of a window that
// hands them on as dialogs do, each step waited for with a sentinel. Clicks
// and the change delay run on a stepped manual clock, so that a loaded
// machine neither splits a double click nor merges two single ones.
#include "EditWindowTestSupport.h"

#include "ui/edit/KvEditCtrlMarkup.h"
#include "ui/window/KvClipboard.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace kvtest;
using edittest::EditWindowTest;

namespace {

// A field that notes the keys it hands on to the dialog's handling (the
// composite's, after the key table said no).
class PassingField : public KvEditCtrl
{
public:
    // In order of arrival and unfiltered; the tests compare Passed() instead.
    std::vector<int> passed;

    // The keys handed on, the modifiers' own presses left out.
    std::vector<int> Passed() const
    {
        // Keys 16 to 18 are Shift, Ctrl and Alt, which arrive as key presses of their own. For
        // ctrl+End the 17 is dropped, so an empty result means that the field handled the chord
        // itself.
        std::vector<int> keys;
        for (int key : passed)
            if (key < 16 || key > 18)
                keys.push_back(key);
        return keys;
    }

    // m_key holds the key only while the base class works on it. If the key table does not handle
    // the key, the base class gets to DefaultHandler within this call, and that is where the key
    // is noted.
    intptr_t OnKeyDown(int virtualKey, int repeat, int flags) override
    {
        m_key = virtualKey;
        // Set up before the base call, because a notification handler may delete the field in the
        // middle of the key. After that no member may be touched, m_key included; only the local
        // result is returned.
        KvWndDeleteProbe probe(this);
        const intptr_t result = KvEditCtrl::OnKeyDown(virtualKey, repeat, flags);
        if (!probe.IsDeleted())
            m_key = -1;
        return result;
    }
    intptr_t DefaultHandler() override
    {
        // Outside a key press m_key is -1, so other messages that come through here are not noted.
        // The base handler runs in either case, which keeps the dialog's handling as it is.
        if (m_key != -1)
            passed.push_back(m_key);
        return KvEditCtrl::DefaultHandler();
    }

private:
    int m_key = -1;
};

class EditInputXTest : public EditWindowTest
{
protected:
    void SetUp() override
    {
        EditWindowTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be asked for here before the window is used.
        if (Stopped())
            return;
        if (!HaveXdotool())
            GTEST_SKIP() << "xdotool is not installed";
        UseManualClock();
        // The keys sent go to whichever window has the focus.
        Focus(w);
    }

    // A field being edited (activated without selecting), the caret and the
    // anchor at the offsets.
    template <class Field = KvEditCtrl>
    Field* Editing(const wchar_t* text, int caret, const std::function<void(KvEditCtrl&)>& options = {},
                   const KvRect& r = KvRect(10, 10, 310, 33))
    {
        Field* e = new Field();
        e->Create(KvWndPtr(w));
        w->AddControl(e, true);
        // Options come before the text, so that a multi-line field is already one when text with
        // line feeds is set.
        if (options)
            options(*e);
        e->SetText(text, KvEditCtrlData::ChangeQuiet, false);
        e->SetWindowPos(r.left, r.top, r.right, r.bottom, 0, nullptr);
        e->SetCaretIfNotFocused(0);
        EXPECT_TRUE(e->HasFocus(false, false));
        // Comes after the activation, so that the caret asked for is the one that stands.
        Put(e, caret);
        return e;
    }
    // Writes the selection directly, without any key or click. An anchor of -1 means the caret's
    // own offset, which leaves nothing selected.
    static void Put(KvEditCtrl* e, int caret, int anchor = -1)
    {
        e->selection.caret = KvEditCtrlPosition(e, 0, caret);
        e->selection.anchor = KvEditCtrlPosition(e, 0, anchor < 0 ? caret : anchor);
    }
    // Caret first, then anchor: (2, 5) is a selection made leftwards from 5.
    static std::pair<int, int> Ends(KvEditCtrl* e) { return {e->selection.caret.offset, e->selection.anchor.offset}; }
    static KvPoint Centre(KvEditCtrl* e, int index)
    {
        const KvRect r = e->layout.GetPieceRect(index, true);
        return KvPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Deletes the field through its window; the pointer passed in must not be used afterwards.
    void Drop(KvEditCtrl* e)
    {
        KvWndPtr handle(e);
        w->DeleteControl(&handle);
    }
};

TEST_F(EditInputXTest, CtrlArrowsJumpBetweenWords)
{
    KvEditCtrl* e = Editing(L"hello world", 2);
    Keys({"ctrl+Right"});
    EXPECT_EQ(std::make_pair(6, 6), Ends(e)) << "before the second word";
    Keys({"ctrl+Left"});
    EXPECT_EQ(std::make_pair(0, 0), Ends(e)) << "from the second's start to the first's";
    // From 0 the caret goes to 6 and then to 11, the text's end, while the anchor stays at 0.
    Keys({"ctrl+shift+Right", "ctrl+shift+Right"});
    EXPECT_EQ(std::make_pair(11, 0), Ends(e));
    EXPECT_EQ("hello world", Narrow(e->GetWindowText())) << "nothing typed";
}

TEST_F(EditInputXTest, ShiftArrowsSelectAndPlainArrowsCollapse)
{
    KvEditCtrl* e = Editing(L"abcdefgh", 0);
    Keys({"shift+Right", "shift+Right", "shift+Right"});
    EXPECT_EQ(std::make_pair(3, 0), Ends(e));
    // The caret is the right end here, so a plain Right goes one beyond it, from 3 to 4. When the
    // arrow points towards the anchor, as further down, it stops at the anchor instead.
    Keys({"Right"});
    EXPECT_EQ(std::make_pair(4, 4), Ends(e));
    Put(e, 5);
    Keys({"shift+Left", "shift+Left", "shift+Left"});
    EXPECT_EQ(std::make_pair(2, 5), Ends(e));
    Keys({"Right"});
    EXPECT_EQ(std::make_pair(5, 5), Ends(e)) << "collapsed at the anchor";
    Put(e, 5);
    Keys({"shift+Left", "shift+Left", "shift+Left", "Left"});
    EXPECT_EQ(std::make_pair(1, 1), Ends(e)) << "one beyond the caret";
}

TEST_F(EditInputXTest, LineKeysOfMultiAndSingleLineFields)
{
    // The lines start at 0, 7 and 14, and the text ends at 17.
    PassingField* multi = Editing<PassingField>(L"abcdef\nabcdef\nabc", 2, [](KvEditCtrl& f) { f.multiLine = true; },
                                                KvRect(10, 10, 310, 130));
    Keys({"End"});
    EXPECT_EQ(std::make_pair(6, 6), Ends(multi)) << "the line's end";
    Keys({"ctrl+End"});
    EXPECT_EQ(std::make_pair(17, 17), Ends(multi)) << "the text's end";
    Put(multi, 3, 1);
    Keys({"End"});
    EXPECT_EQ(std::make_pair(17, 17), Ends(multi)) << "with a selection: the text's end";
    Put(multi, 2);
    Keys({"Up"});
    EXPECT_EQ(std::make_pair(2, 2), Ends(multi));
    EXPECT_TRUE(multi->Passed().empty()) << "Up on the first line is handled, and the others";
    // Column 2 of the second line: 7 + 2 = 9.
    Keys({"Down"});
    EXPECT_EQ(std::make_pair(9, 9), Ends(multi));
    // The next field is put in the same place, so this one goes first.
    Drop(multi);

    PassingField* single = Editing<PassingField>(L"one line", 3);
    std::vector<int> heard;
    KvCallbackHandlers h;
    // 22 is the notification sent when editing ends, here by Down.
    h.plain = [&heard] { heard.push_back(22); };
    single->AddNotificationCallback(nullptr, 22, h);
    Keys({"Up"});
    EXPECT_EQ((std::vector<int>{38}), single->Passed()) << "Up in a single line goes on to the dialog";
    EXPECT_TRUE(single->hasFocus);
    Keys({"Down"});
    EXPECT_EQ((std::vector<int>{22}), heard) << "Down ends editing";
    EXPECT_FALSE(single->hasFocus);
    // Still only the Up: Down was handled by the field and not handed on.
    EXPECT_EQ((std::vector<int>{38}), single->Passed());
}

TEST_F(EditInputXTest, EnterEscapeAndTab)
{
    PassingField* e = Editing<PassingField>(L"abc", 3);
    Heard heard;
    Listen(e, &heard);
    Keys({"Return"});
    EXPECT_EQ((std::vector<int>{1000}), heard.codes);
    EXPECT_EQ((std::vector<int>{13}), e->Passed()) << "Enter still reaches the dialog";
    // Cleared so that the next comparison sees the codes of Escape alone: first 22 for the end of
    // editing, then 1001.
    heard.codes.clear();
    Keys({"Escape"});
    EXPECT_EQ((std::vector<int>{22, 1001}), heard.codes);
    EXPECT_EQ("abc", Narrow(e->GetWindowText()));
    // Escape has ended the editing, so the field is activated again before the next key.
    e->SetCaretIfNotFocused(0);
    Keys({"shift+Escape"});
    EXPECT_EQ("", Narrow(e->GetWindowText())) << "Shift+Escape empties the field";
    EXPECT_TRUE(e->hasFocus);

    // Tab moves on to the next control unless the field types tabs.
    KvTypedWndPtr<KvButton> next = w->AddButton(L"Next");
    next->SetWindowPos(10, 60, 90, 83, 0, nullptr);
    e->SetFocus();
    Keys({"a", "Tab"});
    EXPECT_EQ("a", Narrow(e->GetWindowText()));
    EXPECT_TRUE(next->HasFocus(false, false)) << "the dialog moved the focus";
    e->tabTyped = true;
    e->SetFocus();
    ASSERT_TRUE(e->hasFocus);
    // Puts the caret behind the a, whatever taking the focus has selected, so that the tab and the
    // b are added to the text and do not replace it.
    e->MoveToEnd();
    Keys({"Tab", "b"});
    EXPECT_EQ("a\tb", Narrow(e->GetWindowText()));
    EXPECT_TRUE(e->HasFocus(false, false));
}

TEST_F(EditInputXTest, ShortcutsActAndTypeNothing)
{
    KvEditCtrl* e = Editing(L"abc def", 7);
    KvString clip;
    Keys({"ctrl+a"});
    EXPECT_EQ(std::make_pair(7, 0), Ends(e));
    Keys({"ctrl+c"});
    ASSERT_TRUE(GetClipboardText(clip));
    EXPECT_EQ("abc def", Narrow(clip));
    Keys({"ctrl+x"});
    EXPECT_EQ("", Narrow(e->GetWindowText()));
    // The first paste leaves the caret behind the pasted text, so the second one is appended.
    Keys({"ctrl+v", "ctrl+v"});
    EXPECT_EQ("abc defabc def", Narrow(e->GetWindowText()));
    // Each paste is an undo step of its own: one ctrl+z takes back the second only, and ctrl+y
    // brings it back.
    Keys({"ctrl+z"});
    EXPECT_EQ("abc def", Narrow(e->GetWindowText()));
    Keys({"ctrl+y"});
    EXPECT_EQ("abc defabc def", Narrow(e->GetWindowText()));
    // The other clipboard keys.
    Put(e, 3, 0);
    Keys({"shift+Delete"});
    EXPECT_EQ(" defabc def", Narrow(e->GetWindowText()));
    ASSERT_TRUE(GetClipboardText(clip));
    EXPECT_EQ("abc", Narrow(clip));
    // Offsets 1 to 4 of " defabc def" are the first "def", the leading space left out.
    Put(e, 4, 1);
    Keys({"ctrl+Insert"});
    ASSERT_TRUE(GetClipboardText(clip));
    EXPECT_EQ("def", Narrow(clip));
    // Drops the selection, so that the paste inserts at the start and replaces nothing. It leaves
    // the caret at 3, from where Delete and BackSpace work.
    Put(e, 0);
    Keys({"shift+Insert"});
    EXPECT_EQ("def defabc def", Narrow(e->GetWindowText()));
    Keys({"Delete", "BackSpace"});
    EXPECT_EQ("dedefabc def", Narrow(e->GetWindowText())) << "the space after the caret, the f before it";
    Drop(e);

    // Bold in design view wraps the selection.
    KvEditCtrl* rich = Editing(L"", 0, [](KvEditCtrl& f) { f.designView = true; });
    rich->SetText(L"bold me", KvEditCtrlData::ChangeQuiet, true);
    ASSERT_TRUE(rich->SetCaretIfNotFocused(0));
    Put(rich, 4, 0);
    Keys({"ctrl+b"});
    EXPECT_EQ("<b>bold</b> me", Narrow(rich->GetText(false, KvEditCtrlData::TextModel)));
}

TEST_F(EditInputXTest, ThreeQuickCharactersNotifyThreeTimesAndOnceAfterTheDelay)
{
    KvEditCtrl* e = Editing(L"", 0);
    Heard heard;
    Listen(e, &heard);
    ASSERT_EQ(0, Xdotool({"type", "xyz"}));
    // Waits until the window has worked through the keys. The clock has not moved yet, so only the
    // 20 for each character may be there.
    ASSERT_TRUE(Sentinel(w));
    EXPECT_EQ("xyz", Narrow(e->GetWindowText()));
    EXPECT_EQ((std::vector<int>{20, 20, 20}), heard.codes);
    clock.Advance(10);
    ASSERT_TRUE(Sentinel(w));
    EXPECT_EQ((std::vector<int>{20, 20, 20, 21}), heard.codes);
    // More time without typing must not bring a second 21.
    clock.Advance(100);
    ASSERT_TRUE(Sentinel(w));
    EXPECT_EQ(1, heard.Count(21));
}

TEST_F(EditInputXTest, ClicksActivatePlaceTheCaretAndSelectWordsAndTheText)
{
    KvEditCtrl* e = Field(L"hello world", KvRect(10, 10, 310, 33));
    Heard heard;
    Listen(e, &heard);
    ASSERT_FALSE(e->hasFocus);
    ASSERT_NO_FATAL_FAILURE(ClickOn(e, Centre(e, 8)));
    EXPECT_TRUE(e->hasFocus);
    bool whole = false;
    EXPECT_TRUE(e->selection.HasSelection(&whole) && whole) << "a click into an unfocused field selects all";
    EXPECT_TRUE(heard.codes.empty());
    // Moves the clock far enough that the next click counts as a new single one and not as the
    // second of a double click.
    clock.Advance(1000);
    const KvRect third = e->layout.GetPieceRect(3, true);
    // One pixel into the left half of the character at index 3, which puts the caret before it.
    ASSERT_NO_FATAL_FAILURE(ClickOn(e, KvPoint(third.left + 1, (third.top + third.bottom) / 2)));
    EXPECT_EQ(std::make_pair(3, 3), Ends(e)) << "a second click places the caret";
    EXPECT_TRUE(heard.codes.empty()) << "and fires nothing";
    clock.Advance(1000);
    // Index 8 is the r of "world", and the word runs from 6 to 11. The caret ends up at the word's
    // end and the anchor at its start.
    ASSERT_NO_FATAL_FAILURE(ClickOn(e, Centre(e, 8), 2));
    EXPECT_EQ(std::make_pair(11, 6), Ends(e)) << "a double click: the word";
    clock.Advance(1000);
    ASSERT_NO_FATAL_FAILURE(ClickOn(e, Centre(e, 2), 3));
    EXPECT_EQ(std::make_pair(11, 0), Ends(e)) << "a triple click: the whole text";
    EXPECT_TRUE(heard.codes.empty());

    // Dragging with the button held.
    clock.Advance(1000);
    // xdotool moves the pointer in screen coordinates, so the field's points are converted first.
    const KvPoint from = OnScreen(e, KvPoint(e->layout.GetPieceRect(1, true).left + 1, third.top + 2));
    const KvPoint to = OnScreen(e, KvPoint(e->layout.GetPieceRect(9, true).left + 1, third.top + 2));
    ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(from.x), std::to_string(from.y)}));
    // Press, move and release are sent one by one, so that the state in the middle of the drag can
    // be looked at before the button goes up.
    ASSERT_EQ(0, Xdotool({"mousedown", "1"}));
    ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(to.x), std::to_string(to.y)}));
    ASSERT_TRUE(Sentinel(w));
    EXPECT_TRUE(e->dragging);
    EXPECT_EQ(std::make_pair(9, 1), Ends(e));
    ASSERT_EQ(0, Xdotool({"mouseup", "1"}));
    ASSERT_TRUE(Sentinel(w));
    EXPECT_FALSE(e->dragging);
    EXPECT_FALSE(e->HasCapture());
}

TEST_F(EditInputXTest, ACtrlLinkOpensWithCtrlHeldAndOtherwiseTakesTheCaret)
{
    TempDir bin("kvedit-xdg");
    const std::string record = bin.File("args");
    WriteFile(bin.File("xdg-open"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + ".tmp'\nmv '" + record +
                                        ".tmp' '" + record + "'\n");
    chmod(bin.File("xdg-open").c_str(), 0755);
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin.Path() + ":" + oldPath).c_str(), 1);

    // A website field: its characters are links only while Ctrl is held;
    // the empty inner link leaves them inside the outer one's target.
    KvEditCtrl* e = Editing(L"", 0, [](KvEditCtrl& f) { f.designView = true; });
    e->SetText(L"see <a href=\"https://site.example/page\"><f name=\"Website\"><a></a>site</f></a> now",
               KvEditCtrlData::ChangeQuiet, true);
    ASSERT_TRUE(e->SetCaretIfNotFocused(0));
    e->SelectAll();
    // Collapses the selection to the caret, so that a caret that moves is easy to tell from one
    // that stays.
    e->selection.anchor = e->selection.caret;
    const KvEditCtrlPosition before = e->selection.caret;
    int siteIndex = -1;
    for (int i = 0; i < e->layout.GetPieceCount() && siteIndex < 0; ++i)
        if (e->layout.GetPiece(i)->character == L'i' && (e->layout.GetPiece(i)->flags & 16))
            siteIndex = i;
    ASSERT_GE(siteIndex, 0);
    ASSERT_EQ(0u, e->layout.GetPiece(siteIndex)->flags & 8) << "no plain link";

    // Ctrl is pressed apart from the click and let go after it, so it is held for the whole of the
    // press and release.
    ASSERT_EQ(0, Xdotool({"keydown", "ctrl"}));
    ASSERT_NO_FATAL_FAILURE(ClickOn(e, Centre(e, siteIndex)));
    ASSERT_EQ(0, Xdotool({"keyup", "ctrl"}));
    ASSERT_TRUE(Sentinel(w));
    std::string args;
    // The opener is a process of its own, which the sentinel does not wait for. The record is
    // polled for up to 250 times 20 ms, about five seconds.
    for (int i = 0; i < 250 && args.empty(); ++i)
    {
        usleep(20000);
        args = ReadFile(record);
    }
    EXPECT_EQ("https://site.example/page\n", args);
    EXPECT_EQ(before, e->selection.caret) << "the caret stays";
    EXPECT_FALSE(e->dragging);
    // Removed so that a record found after the second click could only come from that click.
    unlink(record.c_str());

    clock.Advance(1000);
    ASSERT_NO_FATAL_FAILURE(ClickOn(e, Centre(e, siteIndex)));
    EXPECT_NE(before, e->selection.caret) << "without Ctrl the press places the caret";
    EXPECT_EQ("i", Narrow(MarkupToPlainText(e->GetText(false, KvEditCtrlData::TextModel)
                                                .Mid(e->selection.caret.offset, 1))));
    // There is nothing to poll for when nothing should happen, so an opener started by mistake
    // gets 200 ms of real time to leave its record.
    usleep(200000);
    EXPECT_EQ("", ReadFile(record)) << "nothing opened";
    // The environment belongs to the whole process, so later tests would otherwise look for
    // programs in the temporary directory first.
    setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(EditInputXTest, AFieldDestroyedByItsEnterHandlerStopsTheKey)
{
    PassingField* e = Editing<PassingField>(L"abc", 3);
    // Tells afterwards whether the field still exists; e itself dangles once the handler has run.
    KvTypedWndPtr<KvEditCtrl> handle(e);
    KvCallbackHandlers h;
    h.plain = [this, e] {
        KvWndPtr gone(e);
        w->DeleteControl(&gone);
    };
    // 1000 is sent by Enter, so the field is deleted while its own OnKeyDown is still running.
    e->AddNotificationCallback(nullptr, 1000, h);
    Keys({"Return"});
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(0, w->GetControlCount());
    EXPECT_TRUE(w->Has("key down 13")) << "the dialog still had the key";
}

}  // namespace
