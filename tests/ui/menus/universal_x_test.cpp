// The in-place editor over a real window on a private Xvfb, with a test host
// that records what it is told: the values shown and read back, the keys the
// host moves by (sent with xdotool), Enter and Escape with their end
// reasons, focus changes, the native window as the X server sees it, and a
// host that destroys the editor from inside its notification.
#include "ui/edit/EditWindowTestSupport.h"

#include "ui/edit/CUniversalEditCtrl.h"
#include "ui/menus/KvComboBox.h"
#include "ui/menus/KvComboBoxListController.h"

#include <X11/Xutil.h>

#include <atomic>
#include <thread>

using namespace kvtest;
using edittest::EditWindowTest;

namespace {

// The host's side: every notification in order, "code key", with the end
// reason after code 1; onNotify runs inside OnNotify.
struct Host : IUniversalEditNotification
{
    // One host serves each editor a test opens in turn and nothing here empties the list, so tests
    // clear it just before the step they look at.
    std::vector<std::string> heard;
    int answer = 1;
    std::function<void(CUniversalEditCtrl*, int)> onNotify;

    int OnNotify(CUniversalEditCtrl* editor, int code, int key) override
    {
        // An Up key handed on gives "0 38"; an Escape gives "1 0", to which the end reason is then
        // added, making "1 0 reason 1".
        std::string line = std::to_string(code) + " " + std::to_string(key);
        // The reason is no argument of the call but is read from the editor, so it has to be taken
        // before onNotify, which may delete that editor.
        if (code == CUniversalEditCtrl::NotifyEnded)
            line += " reason " + std::to_string(editor->endReason);
        heard.push_back(line);
        // This must stay the last step: once it returns the editor may be gone, and what follows
        // uses the host's own member only.
        if (onNotify)
            onNotify(editor, code);
        return answer;
    }
};

// Keeps at most one editor at a time over the window w. Open replaces it, Destroy removes it, and
// TearDown removes one a test has left.
class UniversalEditTest : public EditWindowTest
{
protected:
    void SetUp() override
    {
        EditWindowTest::SetUp();
        // A fatal failure or a skip in the base SetUp returns from that function only, so this one
        // has to ask before it goes on to use w.
        if (Stopped())
            return;
        Focus(w);
    }
    void TearDown() override
    {
        // The editor is a child of the host's window, so it goes before the base class takes its
        // turn.
        Destroy();
        EditWindowTest::TearDown();
    }

    // An editor of the kind over the host, holding the values, placed and
    // focused as a report control places it over a cell.
    CUniversalEditCtrl* Open(int kind, const std::vector<const wchar_t*>& values, bool focus = true)
    {
        // Lets a loop call Open for each of its cases. A pointer kept from an earlier Open dangles
        // from here on.
        Destroy();
        editor = new CUniversalEditCtrl(-1, -1, 0, true);
        // EXPECT and not ASSERT, because the fatal macros need a function that returns void. A
        // failure here is recorded and the steps below still run.
        EXPECT_TRUE(editor->CreateByKind(kind, KvWndPtr(w)));
        // A new editor has no target, so the host hears nothing of the creation above, but does
        // hear what the steps below notify.
        editor->target = &host;
        KvStringArray array;
        for (const wchar_t* v : values)
            array.Add(v);
        // The first values set become the editor's initial text, even when the list is empty, so
        // tests that look at initialText depend on this call.
        editor->SetValues(array, nullptr);
        // Left 10, top 10, right 150 and bottom 30 make a cell of 140 by 20, the least size the
        // editor is later compared with.
        EXPECT_TRUE(editor->PositionEditor(10, 10, 150, 30, true, focus));
        EXPECT_TRUE(PumpUntil([&] { return editor->IsWindowVisible(false, true); }));
        EXPECT_TRUE(Sentinel(w));
        return editor;
    }
    void Destroy()
    {
        // TearDown also comes here after a test that has already destroyed its editor, so having
        // none is an ordinary case.
        if (!editor)
            return;
        editor->DestroyWindow();
        delete editor;
        // Keeps TearDown from deleting a second time, and is what shows a test that the host's
        // destruction inside a notification really ran.
        editor = nullptr;
    }
    bool HaveKeys()
    {
        return HaveXdotool();
    }
    // Needs an open editor, as the pointer is not checked. The tests of the combo kinds read
    // editor->combo instead.
    KvEditCtrl* Field() { return editor->edit.Get(); }
    // The X server holds the property on the window.
    bool HasProperty(Window id, const char* name)
    {
        // With only_if_exists set to True the lookup makes no new atom. A name no client has ever
        // interned gives None, and then no window can carry such a property.
        const Atom atom = XInternAtom(m_display, name, True);
        if (atom == None)
            return false;
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // A length of 0 asks for no contents, only for the type. Xlib may still hand back a
        // buffer, which is why data is freed below.
        const int status =
            XGetWindowProperty(m_display, id, atom, 0, 0, False, AnyPropertyType, &type, &format, &items, &after, &data);
        if (data)
            XFree(data);
        // The call also succeeds for a property the window does not have; the type None is what
        // tells the two apart.
        return status == Success && type != None;
    }

    // Editors hold its address in target. As a fixture member it outlives them, since TearDown
    // destroys the last one.
    Host host;
    CUniversalEditCtrl* editor = nullptr;
};

TEST_F(UniversalEditTest, ValuesShowJoinedAllSelectedAndComeBack)
{
    Open(CUniversalEditCtrl::KindEdit, {L"one", L"two"});
    ASSERT_NE(nullptr, Field());
    EXPECT_EQ("one; two", Narrow(Field()->GetWindowText()));
    // Starts as false, so the check below holds only if HasSelection itself reports that the
    // selection covers the whole text.
    bool whole = false;
    EXPECT_TRUE(Field()->selection.HasSelection(&whole) && whole);
    EXPECT_EQ("one; two", Narrow(editor->initialText));
    EXPECT_EQ("one; two", Narrow(editor->GetValueText()));
    // The first values stay the initial text.
    editor->SetValueAndChoices(L"", nullptr);
    EXPECT_EQ("", Narrow(Field()->GetWindowText()));
    EXPECT_EQ("one; two", Narrow(editor->initialText));
    KvStringArray values;
    // A leftover for GetValues to clear: the count of 1 below shows that the array was emptied
    // before the field's value went in.
    values.Add(L"stale");
    EXPECT_TRUE(editor->GetValues(values));
    ASSERT_EQ(1, values.GetCount()) << "an empty field still answers one value";
    EXPECT_EQ("", Narrow(values[0]));
    editor->SetSeparator(L"|");
    editor->SetValueAndChoices(L"a", nullptr);
    values.RemoveAll();
    // The counterpart of "stale" above: AppendValues leaves this at index 0 and puts "a" after it
    // at index 1.
    values.Add(L"kept");
    EXPECT_TRUE(editor->AppendValues(values));
    EXPECT_EQ(2, values.GetCount());
    EXPECT_EQ("a", Narrow(values[1]));
    // The list has not been cleared since the test began, so this also covers opening, placing and
    // focusing the editor.
    EXPECT_TRUE(host.heard.empty()) << "setting values notifies nothing";

    // The settings of a new field, and the ideal size it grew to.
    EXPECT_TRUE(Field()->wantsEnter2) << "in a cell the field keeps Enter";
    EXPECT_FALSE(Field()->multiLine);
    const int average = GetFontManager()->GetDefaultFont()->GetAverageCharWidth();
    EXPECT_EQ(12, Field()->widthInCharacters);
    const KvSize ideal = editor->GetIdealSize(nullptr);
    EXPECT_EQ(Field()->GetIdealSize(nullptr).cx, ideal.cx);
    EXPECT_GE(ideal.cx, 12 * average);
    // The editor takes the larger of the cell and its ideal size on each axis. An ideal width of
    // 100 would leave it at 140, one of 180 would widen it to 180.
    EXPECT_EQ(std::max(140, ideal.cx), editor->GetRect().Width());
    EXPECT_EQ(std::max(20, ideal.cy), editor->GetRect().Height());
    EXPECT_EQ(editor->GetClientRect().Width(), Field()->GetRect().Width()) << "the field fills the editor";

    Open(CUniversalEditCtrl::KindMultiLineEdit, {L"x"});
    EXPECT_TRUE(Field()->multiLine);
    // Six lines is the least height even though the text is a single character, so the ideal size
    // does not follow the contents down.
    EXPECT_GE(editor->GetIdealSize(nullptr).cy, editor->GetLineHeight(6));
}

TEST_F(UniversalEditTest, EnterEscapeAndCtrlEnterEndOrNavigate)
{
    if (!HaveKeys())
        GTEST_SKIP() << "xdotool is not installed";
    struct Case
    {
        const char* key;
        std::vector<std::string> heard;
    };
    // Return and Escape end the edit, code 1, and differ only in the reason. Ctrl+Return does not
    // end it but reaches the host as a key, code 0 with 13.
    const Case cases[] = {
        {"Return", {"1 0 reason 2"}},
        {"ctrl+Return", {"0 13"}},
        {"Escape", {"1 0 reason 1"}},
    };
    for (const Case& c : cases)
    {
        // Each key gets a fresh editor, because Return and Escape have ended the one before.
        Open(CUniversalEditCtrl::KindEdit, {L"value"});
        ASSERT_TRUE(Field()->HasFocus(false, false));
        // Cleared after Open, so that the comparison sees only what the key itself caused.
        host.heard.clear();
        Keys({c.key});
        EXPECT_EQ(c.heard, host.heard) << c.key;
        // None of the three keys may change the text: no line break goes in, and Escape does not
        // empty the field.
        EXPECT_EQ("value", Narrow(editor->GetValueText())) << c.key;
    }
}

TEST_F(UniversalEditTest, NavigationKeysGoToTheHostByKind)
{
    if (!HaveKeys())
        GTEST_SKIP() << "xdotool is not installed";
    struct Case
    {
        int kind;
        const char* key;
        std::vector<std::string> heard;
        int caret;  // after the key, from offset 2; -1: not looked at
    };
    // The second number names the key alone: shift+Up gives the same 38 as Up. An empty list means
    // the field kept the key, and then the caret shows what it did with it.
    const Case cases[] = {
        {CUniversalEditCtrl::KindEdit, "Up", {"0 38"}, 2},
        {CUniversalEditCtrl::KindEdit, "Down", {"0 40"}, 2},
        {CUniversalEditCtrl::KindEdit, "shift+Up", {"0 38"}, 2},  // with or without Shift
        {CUniversalEditCtrl::KindEdit, "Prior", {"0 33"}, 2},
        {CUniversalEditCtrl::KindEdit, "Next", {"0 34"}, 2},
        {CUniversalEditCtrl::KindEdit, "ctrl+Home", {"0 36"}, 2},
        {CUniversalEditCtrl::KindEdit, "ctrl+End", {"0 35"}, 2},
        {CUniversalEditCtrl::KindEdit, "Home", {}, 0},   // without Ctrl the field's
        {CUniversalEditCtrl::KindEdit, "End", {}, 9},
        {CUniversalEditCtrl::KindEdit, "Tab", {"0 9"}, 2},
        {CUniversalEditCtrl::KindMultiLineEdit, "Down", {}, 6},
        {CUniversalEditCtrl::KindMultiLineEdit, "Next", {}, 9},
        {CUniversalEditCtrl::KindMultiLineEdit, "ctrl+End", {}, 9},
    };
    for (const Case& c : cases)
    {
        // Both texts are nine characters long, so the end is offset 9 in either kind. The lines of
        // the first start at 0, 4 and 8, so Down from offset 2 lands on 4 + 2 = 6.
        Open(c.kind, {c.kind == CUniversalEditCtrl::KindMultiLineEdit ? L"abc\nabc\nz" : L"abc; abcz"});
        ASSERT_TRUE(Field()->hasFocus) << c.key;
        // Open leaves the whole text selected. Putting the caret and the anchor both at 2 drops
        // that selection, so each key starts from a bare caret.
        Field()->selection.caret = KvEditCtrlPosition(Field(), 0, 2);
        Field()->selection.anchor = Field()->selection.caret;
        host.heard.clear();
        Keys({c.key});
        EXPECT_EQ(c.heard, host.heard) << c.key << " in kind " << c.kind;
        EXPECT_EQ(c.caret, Field()->selection.caret.offset) << c.key << " in kind " << c.kind;
    }
}

TEST_F(UniversalEditTest, TabIsLeftToAFieldWithACompletionPending)
{
    if (!HaveKeys())
        GTEST_SKIP() << "xdotool is not installed";
    Open(CUniversalEditCtrl::KindEdit, {L"mon"});
    // "mon" typed, "day" proposed and standing selected after the caret.
    Field()->SetText(L"monday", KvEditCtrlData::ChangeQuiet, false);
    Field()->SetCaretIfNotFocused(0);
    // Any pending completion has a token other than -1 here; the check after the key expects -1
    // again.
    Field()->completionToken = 0;
    Field()->completionText = L"monday";
    // The caret at 3 and the anchor at 6 select "day" with the caret at its front, just behind the
    // typed "mon".
    Field()->selection.caret = KvEditCtrlPosition(Field(), 0, 3);
    Field()->selection.anchor = KvEditCtrlPosition(Field(), 0, 6);
    host.heard.clear();
    Keys({"Tab"});
    // Without a completion the same key in the same kind reaches the host as "0 9", as the
    // navigation table has it.
    EXPECT_TRUE(host.heard.empty()) << host.heard.size();
    EXPECT_EQ(-1, Field()->completionToken) << "the field took the completion";
    // Accepting moves the caret from 3 to the end of "monday", at 6.
    EXPECT_EQ(6, Field()->selection.caret.offset);
    EXPECT_TRUE(Field()->HasFocus(false, false));
}

TEST_F(UniversalEditTest, OnlyFocusGoingElsewhereIsFocusLost)
{
    Open(CUniversalEditCtrl::KindEdit, {L"v"});
    // A second control in the same host gives the focus somewhere to go that is outside the
    // editor.
    KvTypedWndPtr<KvButton> other = w->AddButton(L"Other");
    other->SetWindowPos(10, 200, 90, 223, 0, nullptr);
    host.heard.clear();
    // The field already has the focus from Open, so this moves it between the editor and its own
    // child, which must not count as code 2.
    editor->SetFocus();
    ASSERT_TRUE(Sentinel(w));
    EXPECT_TRUE(Field()->HasFocus(false, false)) << "the focus goes on to the field";
    EXPECT_TRUE(host.heard.empty()) << "the editor's own focus call";
    other->SetFocus();
    ASSERT_TRUE(Sentinel(w));
    EXPECT_EQ((std::vector<std::string>{"2 0"}), host.heard);
    // A text change is code 3.
    Field()->SetCaretIfNotFocused(0);
    Field()->MoveToEnd();
    host.heard.clear();
    Field()->InsertText(L"w", false, KvEditCtrlData::PlainInput, 0);
    EXPECT_EQ((std::vector<std::string>{"3 0"}), host.heard);
    // A focused editor that goes hands the focus to its host.
    editor->SetFocus();
    ASSERT_TRUE(editor->HasFocus(true, false));
    // With no target the host is told nothing while the editor goes, and the test looks only at
    // where the focus lands.
    editor->target = nullptr;
    Destroy();
    EXPECT_TRUE(w->HasFocus(false, false));
}

TEST_F(UniversalEditTest, TheNativeWindowIsAPlainChildOfTheHost)
{
    Open(CUniversalEditCtrl::KindEdit, {L"v"});
    EXPECT_TRUE(editor->IsKindOf("CUniversalEditCtrl"));
    EXPECT_TRUE(editor->IsKindOf("KvControlsWnd"));
    EXPECT_STREQ("CUniversalEditCtrl", editor->GetClassName());
    const Window id = editor->GetHandle();
    ASSERT_NE(0u, id);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Only the parent is wanted, but Xlib allocates the list of children all the same and the
    // caller has to free it.
    ASSERT_TRUE(XQueryTree(m_display, id, &root, &parent, &children, &count));
    if (children)
        XFree(children);
    EXPECT_EQ(w->GetHandle(), parent) << "a child of the host's X window";
    // Xlib returns null when the property was never set on the window, so null is the expected
    // answer here.
    XWMHints* hints = XGetWMHints(m_display, id);
    EXPECT_EQ(nullptr, hints) << "no window-manager hints";
    if (hints)
        XFree(hints);
    // No decoration, type or state hints of a top-level window (the size
    // hints and protocols the window system keeps on every window are
    // ignored by window managers on a child).
    for (const char* property : {"_MOTIF_WM_HINTS", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "WM_NAME",
                                 "WM_TRANSIENT_FOR"})
        EXPECT_FALSE(HasProperty(id, property)) << property << ": " << Xprop(id, property);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(m_display, id, &attributes));
    // IsViewable is stricter than mapped: the window and all its ancestors have to be mapped.
    EXPECT_EQ(IsViewable, attributes.map_state);
    EXPECT_FALSE(attributes.override_redirect);
}

TEST_F(UniversalEditTest, ColoursComeFromTheSkinUnlessGiven)
{
    IKvSkinning* skin = GetSkinning(false);
    ASSERT_NE(nullptr, skin);
    // The expected colours are read from the skin that is loaded, so the test does not depend on
    // particular colour values.
    const int text = skin->GetValue(L"Frame::Edit", L"TextColor", -1, false, false);
    // The arguments are text colour, back colour, edit mode and whether it stands in a cell. A
    // colour of -1 asks the skin; other values are kept as given.
    const CUniversalEditCtrl given(0x123456, 0x654321, 0, true);
    EXPECT_EQ(0x123456, given.textColour);
    EXPECT_EQ(0x654321, given.backColour);
    const CUniversalEditCtrl editable(-1, -1, 0, true);
    EXPECT_EQ(text, editable.textColour);
    EXPECT_EQ(skin->GetValue(L"Frame::Edit", L"BackColor", -1, false, false), editable.backColour);
    // Edit mode 2 takes the skin's disabled background, where mode 0 above takes the ordinary one.
    const CUniversalEditCtrl readOnly(-1, -1, 2, false);
    EXPECT_EQ(skin->GetValue(L"Frame::Edit", L"DisabledBackColor", -1, false, false), readOnly.backColour);
    EXPECT_EQ(2, readOnly.editMode);
    EXPECT_FALSE(readOnly.inCell);
    EXPECT_EQ("; ", Narrow(readOnly.separator));
    EXPECT_EQ(nullptr, readOnly.target);
    EXPECT_EQ(0, readOnly.endReason);
}

TEST_F(UniversalEditTest, UnknownKindsAreRefused)
{
    for (int kind : {7, -1})
    {
        // On the stack and never destroyed by hand: a refused creation leaves no window to take
        // down.
        CUniversalEditCtrl refused;
        EXPECT_FALSE(refused.CreateByKind(kind, KvWndPtr(w))) << kind;
        EXPECT_FALSE(refused.created);
        EXPECT_FALSE(refused.IsWindow()) << "no window without its child";
        EXPECT_EQ(KvSize(-1, -1), refused.GetIdealSize(nullptr));
        KvStringArray values;
        // With no child there is nothing to read, so the call succeeds with no values, unlike an
        // empty field, which answers one empty string.
        EXPECT_TRUE(refused.GetValues(values));
        EXPECT_EQ(0, values.GetCount());
    }
}

TEST_F(UniversalEditTest, AHostMayDestroyTheEditorInsideItsNotification)
{
    if (!HaveKeys())
        GTEST_SKIP() << "xdotool is not installed";
    for (const char* key : {"Return", "Escape", "Up", "Tab"})
    {
        Open(CUniversalEditCtrl::KindEdit, {L"v"});
        host.heard.clear();
        // Deletes the editor while its own call to OnNotify is still on the stack, so editor code
        // that runs after notifying must not touch its members.
        host.onNotify = [this](CUniversalEditCtrl* e, int) {
            // Destroy deletes the fixture's editor, so this first makes sure that it is the one
            // now notifying.
            ASSERT_EQ(editor, e);
            Destroy();
        };
        Keys({key});
        // Left in place, the hook would also run for anything the next Open causes and destroy
        // that editor halfway through being set up.
        host.onNotify = nullptr;
        EXPECT_EQ(nullptr, editor) << key;
        // Exactly one line: taking the focused editor down must not add a focus-lost "2 0" after
        // the key's own notification.
        EXPECT_EQ(1u, host.heard.size()) << key;
        EXPECT_TRUE(w->IsWindow());
    }
}

TEST_F(UniversalEditTest, ComboKindsMakeTheirComboBoxWithAControllerOfTheirOwn)
{
    const struct
    {
        int kind;
        // Only KindCombo leaves its text editable, only KindMultipleChoice allows several values,
        // and only KindDropDownList opens its list when shown. The two choice kinds do not put
        // selected values first.
        bool dropDownList, multiple, dropDownOnShow, selectedFirst;
    } cases[] = {
        {CUniversalEditCtrl::KindCombo, false, false, false, true},
        {CUniversalEditCtrl::KindDropDownList, true, false, true, true},
        {CUniversalEditCtrl::KindMultipleChoice, true, true, false, false},
        {CUniversalEditCtrl::KindSingleChoice, true, false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // A local and not the fixture's editor, so TearDown does not know it and its window is
        // destroyed by hand at the end of the round.
        CUniversalEditCtrl made(-1, -1, 0, true);
        ASSERT_TRUE(made.CreateByKind(c.kind, KvWndPtr(w)));
        EXPECT_TRUE(made.created);
        EXPECT_EQ(c.kind, made.kind);
        ASSERT_TRUE(made.combo.IsValid());
        ASSERT_NE(nullptr, made.comboController);
        EXPECT_EQ(made.comboController, made.combo->GetController());
        EXPECT_EQ(c.multiple, made.comboController->IsMultipleChoice());
        EXPECT_EQ(c.dropDownList, made.combo->dropDownList);
        EXPECT_EQ(c.dropDownOnShow, made.dropDownOnShow);
        EXPECT_EQ(c.selectedFirst, made.combo->selectedValuesFirst);
        EXPECT_TRUE(made.combo->wantsEnter2);
        // The separator has to reach the combo box as well, since the combo box joins the chosen
        // values for its own text.
        made.SetSeparator(L" | ");
        EXPECT_EQ(" | ", Narrow(made.combo->valueSeparator));
        // For the two choice kinds this turns the setting from false to true; for the other two it
        // is already on.
        made.SetSelectedValuesFirst(true);
        EXPECT_TRUE(made.combo->selectedValuesFirst);
        EXPECT_EQ(made.combo->GetIdealSize(nullptr), made.GetIdealSize(nullptr));
        made.DestroyWindow();
    }
}

TEST_F(UniversalEditTest, ChoiceKindsGiveBackTheirValuesJoined)
{
    KvStringArray choices;
    for (const wchar_t* c : {L"Rock", L"Jazz", L"Folk", L"Blues"})
        choices.Add(c);
    // Opening with an empty list already counts as the first set of values, which is why
    // initialText stays empty after the real ones arrive.
    CUniversalEditCtrl* e = Open(CUniversalEditCtrl::KindMultipleChoice, {}, false);
    KvStringArray checked;
    checked.Add(L"Jazz");
    checked.Add(L"Blues");
    e->SetValues(checked, &choices);
    EXPECT_EQ("Jazz; Blues", Narrow(e->GetValueText()));
    EXPECT_EQ("Jazz; Blues", Narrow(e->combo->GetWindowText()));
    EXPECT_EQ("", Narrow(e->initialText)) << "the first values were none";
    KvStringArray items;
    e->combo->GetItemTexts(items);
    // The two checked values are among the four choices and are not listed a second time.
    EXPECT_EQ(4, items.GetCount());
    // Values already held are joined afresh with the new separator; they need not be set again.
    e->SetSeparator(L", ");
    EXPECT_EQ("Jazz, Blues", Narrow(e->GetValueText()));

    // Open deletes the multiple-choice editor, so e must not be used after this line.
    CUniversalEditCtrl* single = Open(CUniversalEditCtrl::KindSingleChoice, {L"Folk"}, false);
    EXPECT_EQ("Folk", Narrow(single->GetValueText()));
    EXPECT_EQ("Folk", Narrow(single->initialText));
    KvStringArray values;
    EXPECT_TRUE(single->GetValues(values));
    ASSERT_EQ(1, values.GetCount());
    EXPECT_EQ("Folk", Narrow(values.GetAt(0)));
}

TEST_F(UniversalEditTest, ATypedChangeGivesCode3AndTheListAboutToOpenCode4)
{
    CUniversalEditCtrl* e = Open(CUniversalEditCtrl::KindCombo, {L"one"});
    int extra = 0;
    KvCallbackHandlers counted;
    counted.plain = [&extra]() { ++extra; };
    e->AddSelectionCallback(nullptr, counted);
    host.heard.clear();
    // ChangeNotify makes a change from code report itself as typing would, while the ChangeQuiet
    // used for the completion test does not.
    e->combo->SetText(L"two", KvEditCtrlData::ChangeNotify, false);
    EXPECT_EQ(std::vector<std::string>{"3 0"}, host.heard);
    host.heard.clear();
    // Fired by hand so that no list opens: an open list holds the calling thread until something
    // closes it.
    e->combo->FireNotification(KvComboBox::NotifyDropDownOpening, false, 0);
    EXPECT_EQ(std::vector<std::string>{"4 0"}, host.heard);
    // The callback was in place before the text change too, so a count of 1 shows that code 3 does
    // not reach it.
    EXPECT_EQ(1, extra) << "the selection callback hears the same notification";
}

TEST_F(UniversalEditTest, KindFourOpensItsListWhenShownWithTheFocusKindSixDoesNot)
{
    if (!HaveKeys())
        GTEST_SKIP() << "xdotool is not installed";
    KvStringArray choices;
    for (const wchar_t* c : {L"Rock", L"Jazz"})
        choices.Add(c);
    // Written by the closing thread and read by this one. It stays -1 if no key was ever sent and
    // is 0 once xdotool has succeeded.
    std::atomic<int> escaped{-1};
    std::thread closer;
    // The list opens inside PositionEditor; Escape from another thread ends it.
    host.onNotify = [&](CUniversalEditCtrl*, int code) {
        // One thread at a time: assigning to a std::thread that is still joinable ends the
        // program.
        if (code != CUniversalEditCtrl::NotifyDropDown || closer.joinable())
            return;
        closer = std::thread([&escaped] {
            // Code 4 comes before the list is up, so the key is held back until there is a list to
            // take it.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            escaped = Xdotool({"key", "Escape"});
        });
    };
    for (int kind : {CUniversalEditCtrl::KindDropDownList, CUniversalEditCtrl::KindSingleChoice})
    {
        SCOPED_TRACE(kind);
        // Built step by step instead of through Open, because the choices have to be in place
        // before PositionEditor, which may open the list.
        Destroy();
        host.heard.clear();
        editor = new CUniversalEditCtrl(-1, -1, 0, true);
        ASSERT_TRUE(editor->CreateByKind(kind, KvWndPtr(w)));
        editor->target = &host;
        KvStringArray values;
        values.Add(L"Jazz");
        editor->SetValues(values, &choices);
        // For KindDropDownList this returns only after the list has closed, so the Escape has to
        // come from the other thread.
        EXPECT_TRUE(editor->PositionEditor(10, 10, 150, 30, true, true));
        if (closer.joinable())
            closer.join();
        const bool opened = std::find(host.heard.begin(), host.heard.end(), "4 0") != host.heard.end();
        EXPECT_EQ(kind == CUniversalEditCtrl::KindDropDownList, opened);
        EXPECT_FALSE(editor->combo->IsDroppedDown());
        EXPECT_EQ("Jazz", Narrow(editor->GetValueText()));
    }
    EXPECT_EQ(0, escaped.load());
}

TEST_F(UniversalEditTest, UpAndDownStayInAnOpenEditableComboBoxAndGoToTheHostOtherwise)
{
    if (!HaveKeys())
        GTEST_SKIP() << "xdotool is not installed";
    CUniversalEditCtrl* e = Open(CUniversalEditCtrl::KindCombo, {L"one"});
    host.heard.clear();
    Keys({"Up"});
    EXPECT_EQ(std::vector<std::string>{"0 38"}, host.heard) << "a closed list: the host moves";
    // With the list open the arrows move in it; Escape then closes it.
    KvStringArray choices;
    choices.Add(L"one");
    choices.Add(L"two");
    // Passes only the choices, leaving the other two arguments null, so the list has two rows for
    // the arrows to move between.
    e->comboController->SetSelection(nullptr, &choices, nullptr);
    host.heard.clear();
    std::atomic<int> sent{-1};
    // Started before DropDown, because that call does not return until the list has closed and
    // nothing after it could send the keys.
    std::thread keys([&sent] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // Becomes 0 only if all three calls succeed; Escape is sent only after both arrows went
        // through.
        sent = Xdotool({"key", "Down"}) == 0 && Xdotool({"key", "Up"}) == 0 ? Xdotool({"key", "Escape"}) : 1;
    });
    e->combo->DropDown(true, -1);
    keys.join();
    EXPECT_EQ(0, sent.load());
    // Other notifications, such as the one for the opening list, are allowed; only the two arrow
    // keys must not turn up.
    for (const std::string& line : host.heard)
    {
        EXPECT_NE("0 38", line);
        EXPECT_NE("0 40", line);
    }
}

}  // namespace
