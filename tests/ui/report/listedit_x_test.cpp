// The list-edit window in a real window on a private Xvfb, driven with
// xdotool: values typed into the Add box, Enter and Escape there, the
// context menu opened by a right click (on empty space without the row
// commands, anchored on a 25 x 25 square around the pointer),
// copying and pasting through the clipboard that other programs share
// (xclip), the text editor's popup, and the in-place editor's list kind.
#include "ui/menus/PopupTestSupport.h"

#include "ListEditTestSupport.h"

#include "common/KvTestSupport.h"
#include "ui/controls/KvButton.h"
#include "ui/controls/KvComboBox.h"
#include "ui/edit/CUniversalEditCtrl.h"
#include "ui/menus/KvMenu.h"
#include "ui/menus/KvMenuWnd.h"
#include "ui/report/KvListEditWnd.h"
#include "ui/window/KvClipboard.h"
#include "ui/window/KvMenuGlobalState.h"

#include <X11/Xlib.h>

#include <csignal>
#include <sys/wait.h>

using namespace kvtest;
using listedittest::Kvld;

namespace {

// Fixture for the tests below: each gets a fresh owner window with one list edit in it. The X
// server, pointer, clipboard and menu state are shared with other programs or tests, so the
// helpers wait for an observable change instead of assuming that a request has already taken
// effect.
class ListEditXTest : public popuptest::PopupXTest
{
protected:
    void SetUp() override
    {
        // A skip or fatal failure in the base class returns only from that method, so it has to be
        // asked for here before any window is made.
        PopupXTest::SetUp();
        if (Stopped())
            return;
        if (!HaveXdotool())
            GTEST_SKIP() << "xdotool is not installed";
        // The recent values live in global state. They are emptied here and again in TearDown, so
        // that values added by one test cannot show up in the menus of another.
        GetMenuGlobalState().recentValues.RemoveAll();
        ASSERT_TRUE(MakeOwner(&owner, KvRect(40, 40, 440, 400)));
        wnd = new KvListEditWnd();
        ASSERT_TRUE(wnd->Create(KvWndPtr(&owner)));
        owner.AddControl(wnd, true);
        wnd->SetWindowPos(10, 10, 330, 300, 0, nullptr);
        wnd->RecalcLayout(true);
        list = wnd->GetList();
    }
    void TearDown() override
    {
        // The xclip processes run until they are told to stop. The waitpid after the signal reaps
        // each one, so no zombie outlives its test.
        for (pid_t pid : servers)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        // TearDown also runs after a skipped or failed SetUp, when the owner may never have been
        // created.
        if (owner.IsWindow())
            owner.DestroyWindow();
        GetMenuGlobalState().recentValues.RemoveAll();
        PopupXTest::TearDown();
    }

    // The values in list order as "text:state" parts, for example "a:1 b:0".
    std::string Values() { return listedittest::States(wnd->GetData()); }
    // A point of the list on the screen.
    KvPoint OnScreen(KvPoint p)
    {
        list->ClientToScreen(&p);
        return p;
    }
    KvPoint RowCentre(int row)
    {
        // The result is in list coordinates, which is what RightClick expects; converting it with
        // OnScreen first would shift the point twice.
        const KvRect r = list->GetItemRect(list->GetItemByIndex(row), true, true, false);
        return KvPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // The open root menu's items as "text" ("[off]" when grayed) or "-"
    // lines (empty when none is open).
    static std::string OpenMenu()
    {
        // The cast is unchecked and relies on every open root menu being a KvMenuWnd. A null
        // pointer stays null and gives the empty string.
        KvMenuWnd* menu = static_cast<KvMenuWnd*>(GetMenuGlobalState().openRootMenu.Get());
        if (!menu || !menu->GetMenu())
            return std::string();
        std::string out;
        KvOwnedPtrArray<KvMenuItem>& items = menu->GetMenu()->GetItems();
        for (int i = 0; i < items.GetCount(); ++i)
        {
            std::string line = (items[i]->flags & KVMF_SEPARATOR) ? std::string("-") : Narrow(items[i]->text);
            // A grayed separator stays a bare "-", so the mark is seen on real items only.
            if ((items[i]->flags & KVMF_GRAYED) && !(items[i]->flags & KVMF_SEPARATOR))
                line += " [off]";
            out += (out.empty() ? "" : "|") + line;
        }
        return out;
    }
    // Right-clicks the point of the list; `during` runs while the menu is
    // open (from a timer of the loop), which must end it.
    void RightClick(KvPoint p, std::function<void()> during)
    {
        const KvPoint s = OnScreen(p);
        ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(s.x), std::to_string(s.y)}));
        bool ran = false;
        // The callback is scheduled before the click because the menu may run its own loop while
        // the click is still being pumped; code placed after the click could then not close it.
        Later(300, [&] {
            ran = true;
            during();
        });
        ASSERT_EQ(0, XdotoolPumping({"click", "3"}));
        // Both conditions are needed: before the menu opens there is no root menu either, so its
        // absence alone could end the wait too early.
        ASSERT_TRUE(PumpUntil([&] { return ran && !GetMenuGlobalState().openRootMenu.IsValid(); }));
    }
    // Picks the open menu's item by its text, with the pointer.
    void Choose(const std::string& text)
    {
        KvMenuWnd* menu = static_cast<KvMenuWnd*>(GetMenuGlobalState().openRootMenu.Get());
        ASSERT_TRUE(menu && menu->GetMenu());
        KvOwnedPtrArray<KvMenuItem>& items = menu->GetMenu()->GetItems();
        for (int i = 0; i < items.GetCount(); ++i)
        {
            // The match is on the exact item text, without the " [off]" that OpenMenu adds, and
            // the first match wins. A missing item is reported with the whole menu as it stands.
            if (Narrow(items[i]->text) != text)
                continue;
            // Item rectangles don't include scrolling, so the offset is taken off the vertical
            // centre: a top of 40, a bottom of 60 and an offset of 10 give y = 50 - 10 = 40.
            KvPoint p((items[i]->itemRect.left + items[i]->itemRect.right) / 2,
                      (items[i]->itemRect.top + items[i]->itemRect.bottom) / 2 - menu->GetScrollOffset());
            menu->ClientToScreen(&p);
            // xdotool talks to the X server over its own connection. The sync makes the server
            // handle what was already sent on this one before the pointer acts.
            XSync(m_display, False);
            ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y)}));
            ASSERT_EQ(0, Xdotool({"click", "1"}));
            return;
        }
        ADD_FAILURE() << "no item " << text << " in " << OpenMenu();
    }
    void Escape()
    {
        XSync(m_display, False);
        ASSERT_EQ(0, Xdotool({"key", "Escape"}));
    }

    static bool HaveXclip() { return RunQuiet({"xclip", "-version"}) == 0; }
    std::string ReadWithXclip()
    {
        TempDir dir("kvlistedit-xclip");
        const pid_t pid = Spawn({"xclip", "-o", "-selection", "clipboard"}, OutTo(dir.File("out"), true));
        int status = -1;
        // When this program owns the clipboard it must answer xclip's request itself. A blocking
        // waitpid would leave both waiting for each other, so the loop keeps running and the
        // process is only polled.
        PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; });
        return ReadFile(dir.File("out"));
    }
    bool OfferWithXclip(const std::string& text)
    {
        WriteFile(offer.File("in"), text);
        ProgramIO io;
        io.inFile = offer.File("in");
        io.quiet = true;
        const Atom clipboard = XInternAtom(m_display, "CLIPBOARD", False);
        const Window before = XGetSelectionOwner(m_display, clipboard);
        // With -quiet xclip stays in the foreground, so this pid is the process that serves the
        // clipboard and the one TearDown has to stop.
        const pid_t pid = Spawn({"xclip", "-quiet", "-selection", "clipboard"}, io);
        // A failed spawn must not get into the list: kill with a pid of -1 signals every process
        // the user may signal.
        if (pid < 0)
            return false;
        servers.push_back(pid);
        // The new owner has to differ from the old one. After a copy this program is the owner
        // already, so a test for any owner would pass at once and a paste could still get the old
        // text.
        return PumpUntil([&] {
            const Window now = XGetSelectionOwner(m_display, clipboard);
            return now != None && now != before;
        });
    }

    popuptest::OwnerWnd owner;
    KvListEditWnd* wnd = nullptr;
    KvListEditList* list = nullptr;
    std::vector<pid_t> servers;
    // Lives as long as the fixture, so the input file is still there while xclip runs; TearDown
    // stops the process before the directory goes.
    TempDir offer{"kvlistedit-offer"};
};

TEST_F(ListEditXTest, ARightClickOnEmptySpaceOpensTheMenuWithoutRowCommands)
{
    wnd->SetValues(Kvld({{"a", 1}, {"b", 0}}), nullptr);
    const KvRect last = list->GetItemRect(list->GetItemByIndex(1), true, true, false);
    // 30 pixels under the last row, so the point hits the list but no item.
    const KvPoint below(last.left + 20, last.bottom + 30);
    std::string menu;
    RightClick(below, [&] {
        // The menu is read while it is open, since OpenMenu gives an empty string afterwards.
        menu = OpenMenu();
        Escape();
    });
    EXPECT_EQ(menu,
              "Sort All|Check All|Uncheck All|-|Copy All To Clipboard|Paste All From Clipboard|-|"
              "Edit All With Text Editor...");
    const KvPoint s = OnScreen(below);
    // The square has 12 pixels on each side of the pointer plus the pointer's own: x = 100 gives
    // 88 to 113, a width of 25.
    EXPECT_EQ(list->lastMenuAnchor, KvRect(s.x - 12, s.y - 12, s.x + 13, s.y + 13));
    EXPECT_EQ(Values(), "a:1 b:0");

    // On a row: the row commands, anchored on the row; "Move Up" on the
    // first row leaves the order and no selection.
    RightClick(RowCentre(0), [&] {
        menu = OpenMenu();
        Choose("Move Up");
    });
    EXPECT_EQ(menu,
              "Move Up|Move Down|(drag items to reorder list) [off]|-|Rename|-|Sort All|Check All|Uncheck All|-|"
              "Copy All To Clipboard|Paste All From Clipboard|-|Edit All With Text Editor...");
    EXPECT_EQ(Values(), "a:1 b:0");
    EXPECT_EQ(list->GetSelectedIndex(false), -1);
}

TEST_F(ListEditXTest, CopyAndPasteGoThroughTheClipboard)
{
    wnd->SetValues(Kvld({{"Rock", 1}, {"Jazz", 2}, {"Pop", 0}}), nullptr);
    RightClick(RowCentre(0), [&] { Choose("Copy All To Clipboard"); });
    KvString text;
    ASSERT_TRUE(GetClipboardText(text));
    // Other programs get LF breaks.
    EXPECT_EQ(Narrow(text), "Rock\nJazz");
    if (HaveXclip())
    {
        EXPECT_EQ(ReadWithXclip(), "Rock\nJazz");
    }

    // Skipping only here lets the copy checks above run on machines without xclip.
    if (!HaveXclip())
        GTEST_SKIP() << "xclip is not installed";
    ASSERT_TRUE(OfferWithXclip("Blues\nAmbient; Rock"));
    RightClick(RowCentre(0), [&] { Choose("Paste All From Clipboard"); });
    // The paste replaces the whole list: Jazz and Pop are gone. Line breaks and semicolons both
    // separate values, the space before Rock is trimmed, each value gets state 1, and the pasted
    // order is kept because the list is ordered.
    EXPECT_EQ(Values(), "Blues:1 Ambient:1 Rock:1");

    // Unordered values are sorted after a paste.
    wnd->SetValues(Kvld({{"x", 1}, {"y", 2}}, false), nullptr);
    std::string menu;
    RightClick(RowCentre(0), [&] {
        menu = OpenMenu();
        Choose("Paste All From Clipboard");
    });
    // In an unordered list the move commands and Sort All are grayed, and the hint line gives the
    // reason.
    EXPECT_EQ(menu,
              "Move Up [off]|Move Down [off]|(ordering disabled for multiple selections) [off]|-|Rename|-|"
              "Sort All [off]|Check All|Uncheck All|-|Copy All To Clipboard|Paste All From Clipboard|-|"
              "Edit All With Text Editor...");
    EXPECT_EQ(Values(), "Ambient:1 Blues:1 Rock:1");
    EXPECT_FALSE(wnd->GetData().ordered);
}

TEST_F(ListEditXTest, TheTextEditorEditsAllValues)
{
    wnd->SetValues(Kvld({{"a", 1}, {"b", 2}, {"c", 0}}), nullptr);
    std::string shown;
    bool busyMeanwhile = false;
    RightClick(RowCentre(0), [&] {
        // Polls for the popup, the dialog of the focused field, and ends it with OK.
        int tries = 0;
        std::function<void()> poll = [&] {
            KvTextPopupWnd* popup = nullptr;
            // The focus sits in a field inside the popup, so the search climbs the parents until
            // it meets the popup itself.
            for (KvWndPtr w = GetFocusWindow(false); w.IsValid() && !popup; w = w->GetParent())
            {
                popup = dynamic_cast<KvTextPopupWnd*>(w.Get());
            }
            if (!popup || !popup->editCtrl.IsValid())
            {
                if (++tries < 50)
                {
                    Later(100, poll);
                    return;
                }
                ADD_FAILURE() << "no text popup has the focus";
                Escape();
                return;
            }
            // Both are read before OK is clicked, as they describe the window only while its
            // editor is open.
            busyMeanwhile = wnd->busy && wnd->HasPendingInput();
            shown = Narrow(popup->editCtrl->GetWindowText());
            popup->editCtrl->SetText(L"x\r\ny", KvEditCtrlData::ChangeNotify, false);
            popup->ClickOK(true);
        };
        Later(100, poll);
        Choose("Edit All With Text Editor...");
    });
    // RightClick waits for the menu to close, not for the text editor, so the end of the edit is
    // awaited separately.
    ASSERT_TRUE(PumpUntil([&] { return !wnd->busy; }));
    EXPECT_TRUE(busyMeanwhile);
    // The unchecked c isn't offered for editing, and it is gone afterwards too: the edited text
    // replaces all values, checked or not.
    EXPECT_EQ(shown, "a\r\nb");
    EXPECT_EQ(Values(), "x:1 y:1");
}

TEST_F(ListEditXTest, TheAddBoxTakesTypedValues)
{
    std::vector<int> notes;
    for (int code : {1000, 1001, 1002})
    {
        KvCallbackHandlers h;
        // The code is captured by value because the loop variable is gone when the handler runs;
        // notes is shared by all three.
        h.plain = [&notes, code] { notes.push_back(code); };
        wnd->AddNotificationCallback(nullptr, code, h);
    }
    wnd->SetValues(Kvld({{"b", 1}, {"Rock", 0}}), nullptr);
    KvComboBox* box = wnd->GetCombo();
    ASSERT_NE(box, nullptr);
    wnd->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return box->IsFocusWithin(true); }));
    EXPECT_TRUE(PumpUntil([&] { return Narrow(box->cueText) == "Add"; }));

    // Two values at once, both checked, in sorted place; the box is emptied
    // and keeps the focus.
    XSync(m_display, False);
    ASSERT_EQ(0, XdotoolPumping({"type", "--delay", "20", "a;c"}));
    // Return is sent only after the typed text has arrived, or it could act on a partly filled
    // box.
    ASSERT_TRUE(PumpUntil([&] { return Narrow(box->GetSelectionText()) == "a;c"; }));
    EXPECT_TRUE(wnd->HasPendingInput());
    ASSERT_EQ(0, XdotoolPumping({"key", "Return"}));
    ASSERT_TRUE(PumpUntil([&] { return wnd->GetData().GetCount() == 4; }));
    // c lands before Rock although "R" (82) precedes "c" (99) in byte order, so the sorted place
    // doesn't depend on letter case.
    EXPECT_EQ(Values(), "a:1 b:1 c:1 Rock:0");
    EXPECT_EQ(Narrow(box->GetSelectionText()), "");
    EXPECT_FALSE(wnd->HasPendingInput());
    EXPECT_TRUE(box->IsFocusWithin(true));
    EXPECT_TRUE(notes.empty());

    // Another letter case checks the value there.
    ASSERT_EQ(0, XdotoolPumping({"type", "--delay", "20", "ROCK"}));
    ASSERT_TRUE(PumpUntil([&] { return Narrow(box->GetSelectionText()) == "ROCK"; }));
    ASSERT_EQ(0, XdotoolPumping({"key", "Return"}));
    // The wait is on the state of the fourth value, not on the count: ROCK adds no fifth entry,
    // and the existing spelling stays.
    ASSERT_TRUE(PumpUntil([&] { return wnd->GetData().GetAt(3).state == 1; }));
    EXPECT_EQ(Values(), "a:1 b:1 c:1 Rock:1");

    // Enter in the empty box accepts the edit; Escape cancels it.
    ASSERT_EQ(0, XdotoolPumping({"key", "Return"}));
    ASSERT_TRUE(PumpUntil([&] { return !notes.empty(); }));
    ASSERT_EQ(0, XdotoolPumping({"key", "Escape"}));
    ASSERT_TRUE(PumpUntil([&] { return notes.size() >= 2; }));
    // The exact comparison also shows that neither key sent 1002, the focus notice.
    EXPECT_EQ(notes, (std::vector<int>{1000, 1001}));
}

TEST_F(ListEditXTest, FocusLeavingTheWindowIsTold)
{
    std::vector<int> notes;
    KvCallbackHandlers h;
    h.plain = [&notes] { notes.push_back(1002); };
    wnd->AddNotificationCallback(nullptr, 1002, h);
    KvTypedWndPtr<KvButton> other = owner.AddButton(L"Other");
    ASSERT_TRUE(other.IsValid());
    other->SetWindowPos(340, 10, 390, 40, 0, nullptr);
    wnd->SetValues(Kvld({{"a", 1}}), nullptr);
    KvComboBox* box = wnd->GetCombo();
    wnd->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return box->IsFocusWithin(true); }));
    // From the box to the list and back: still inside the window.
    list->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return list->HasFocus(false, false); }));
    wnd->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return box->IsFocusWithin(true); }));
    // The focus moved twice between the window's own controls, which must not count as leaving.
    EXPECT_TRUE(notes.empty());
    // To a control outside it: told once.
    other->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return !notes.empty(); }));
    EXPECT_EQ(notes, (std::vector<int>{1002}));
    // Not while the text popup is open.
    notes.clear();
    wnd->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return box->IsFocusWithin(true); }));
    // The flag is set by hand to stand for an open popup. As no notice is expected, the next wait
    // watches the button's focus instead of the notes.
    wnd->busy = true;
    other->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return other->HasFocus(false, false); }));
    EXPECT_TRUE(notes.empty());
    wnd->busy = false;
}

TEST_F(ListEditXTest, TheInPlaceEditorsListKind)
{
    for (bool inCell : {true, false})
    {
        SCOPED_TRACE(inCell);
        std::unique_ptr<CUniversalEditCtrl> editor(new CUniversalEditCtrl(-1, -1, 0, inCell));
        ASSERT_TRUE(editor->CreateByKind(CUniversalEditCtrl::KindListEdit, KvWndPtr(&owner)));
        EXPECT_TRUE(editor->created);
        ASSERT_TRUE(editor->listEdit.IsValid());
        EXPECT_EQ(editor->listEdit->transparent, !inCell);
        KvStringArray choices;
        choices.Add(L"Jazz");
        editor->SetValueAndChoices(Kvld({{"Rock", 1}}), &choices);
        // The initial text stays as passed in, while the current value also lists the unchecked
        // choice Jazz. The two therefore differ before anything is edited.
        EXPECT_EQ(editor->initialText, Kvld({{"Rock", 1}}));
        EXPECT_EQ(editor->GetValueText(), Kvld({{"Rock", 1}, {"Jazz", 0}}));
        const KvSize ideal = editor->GetIdealSize(nullptr);
        EXPECT_EQ(ideal, editor->listEdit->GetIdealSize(nullptr));
        EXPECT_GT(ideal.cy, int(KvListEditWnd::ExtraIdealHeight));
        ASSERT_TRUE(editor->PositionEditor(20, 20, 200, 60, true, true));
        ASSERT_TRUE(PumpUntil([&] { return editor->IsWindowVisible(false, true); }));
        // Grown to its ideal height; the list edit fills it.
        EXPECT_EQ(editor->GetClientRect().Height(), std::max(40, ideal.cy));
        editor->listEdit->AddValues(L"Pop", true);
        KvStringArray values;
        EXPECT_TRUE(editor->GetValues(values));
        // The whole list comes back as one string, not as one string per value.
        ASSERT_EQ(values.GetCount(), 1);
        // The list was not sorted: the new value goes to the end.
        EXPECT_EQ(values[0], Kvld({{"Rock", 1}, {"Jazz", 0}, {"Pop", 1}}));
        editor->target = nullptr;
        editor->DestroyWindow();
    }
}

}  // namespace
