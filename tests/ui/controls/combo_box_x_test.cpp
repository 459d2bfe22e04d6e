// The combo box's drop-down on a private Xvfb: the popup menu holding the
// list, opened by keys, presses, the wheel and the button, driven with
// xdotool; the notifications around it, the reopen guard on a manual
// clock, the list's keys, clicks, check marks and sizes, the history's
// Delete, and a combo box destroyed while its drop-down runs.
#include "ComboBoxTestSupport.h"
#include "ui/menus/MenuTestSupport.h"

#include "runtime/CMainThreadMessageManager.h"
#include "settings/KvOptionsKey.h"
#include "ui/controls/KvComboBox.h"
#include "ui/controls/KvComboBoxList.h"
#include "ui/controls/KvComboBoxListController.h"
#include "ui/edit/KvSuggestion.h"
#include "ui/report/KvReportCtrlColors.h"
#include "ui/edit/KvSuggestionWnd.h"

#include <climits>
#include <string>
#include <vector>

namespace {

using combotest::List;
using combotest::Texts;

using kvtest::Narrow;

// Each test makes its box in one owner window, queues steps with Then, and opens the drop-down.
// DropDown does not return while the list is open, so anything that looks at the open list or
// closes it has to be a queued step. What the steps find is kept in locals of the test and checked
// after the call, and the last step that acts on the list must close it.
class ComboBoxXTest : public menutest::MenuXTest
{
protected:
    void SetUp() override
    {
        MenuXTest::SetUp();
        if (Stopped())
            return;
        ASSERT_TRUE(MakeOwner(&owner, KvRect(100, 100, 700, 600)));
        XSetInputFocus(m_display, owner.GetHandle(), RevertToParent, CurrentTime);
        XSync(m_display, False);
    }
    // The owner goes before the base fixture is torn down, and only if it is a window, since SetUp
    // can return before making it.
    void TearDown() override
    {
        if (owner.IsWindow())
            owner.DestroyWindow();
        MenuXTest::TearDown();
    }

    // A combo box 100 px wide in the owner, with the focus.
    KvTypedWndPtr<KvComboBox> Make(int kind, std::initializer_list<const wchar_t*> items = {})
    {
        KvTypedWndPtr<KvComboBox> combo = kind == 2 ? owner.AddDropDownList() : owner.AddComboBox(kind);
        if (!combo.IsValid())
            return combo;
        combo->SetWindowPos(20, 20, 120, 44, 0, nullptr);
        for (const wchar_t* item : items)
            combo->AddItem(item);
        combo->SetFocus();
        owner.UpdateWindow();
        Listen(combo.Get());
        return combo;
    }
    // Starts a fresh record of notifications in the order they arrive. As the tests show, 11 comes
    // with the opening, 12 with a changed selection, and 13 and then 1000 with the close. The code
    // is captured by value because the loop variable is gone when the handler runs.
    void Listen(KvComboBox* combo)
    {
        codes.clear();
        for (int code : {11, 12, 13, 1000})
        {
            KvCallbackHandlers h;
            h.plain = [this, code]() { codes.push_back(code); };
            combo->AddNotificationCallback(nullptr, code, h);
        }
    }
    // The cast is unchecked: it holds as long as the box has a KvComboBoxListController, which is
    // also what the tests put in when they replace it.
    static KvComboBoxListController* Controller(KvComboBox* combo)
    {
        return static_cast<KvComboBoxListController*>(combo->GetController());
    }
    static KvComboBoxList* ListOf(KvComboBox* combo) { return Controller(combo)->GetList(); }
    static std::string Field(KvComboBox* combo) { return Narrow(combo->GetText(false, KvEditCtrlData::TextPlain)); }

    // The texts and check states of the shown list.
    static std::vector<std::string> Shown(KvComboBox* combo)
    {
        std::vector<std::string> rows;
        KvComboBoxList* list = ListOf(combo);
        for (int i = 0; list && i < list->GetItemCount(); ++i)
            rows.push_back(Narrow(list->GetItemTextByIndex(i, 0)) + (list->GetItemCheckState(i) ? "+" : ""));
        return rows;
    }
    // The centre of a shown list row on screen.
    static KvPoint RowCentre(KvComboBox* combo, int index)
    {
        KvComboBoxList* list = ListOf(combo);
        const KvRect r = list->GetItemRect(list->GetItemByIndex(index), true, true, false);
        const KvRect screen = GetWindowRectOf(KvWndPtr(list));
        return KvPoint(screen.left + (r.left + r.right) / 2, screen.top + (r.top + r.bottom) / 2);
    }
    static KvPoint Centre(const KvRect& r) { return KvPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

    // Runs the queued steps inside a drop-down opened by the call; the
    // drop-down must have ended when the call returns.
    void RunOpened(KvComboBox* combo, const std::function<void()>& open)
    {
        Settle();
        StartSteps();
        open();
        EXPECT_TRUE(PumpUntil([&] { return StepsDone(); }));
        EXPECT_FALSE(combo->IsDroppedDown());
    }
    // Runs the steps from the outer loop (a key in them may open the drop-down).
    void RunSteps()
    {
        Settle();
        StartSteps();
        EXPECT_TRUE(PumpUntil([&] { return StepsDone(); }));
    }

    popuptest::OwnerWnd owner;
    // What the handlers of the latest Listen call recorded; each Make empties it.
    std::vector<int> codes;
};

TEST_F(ComboBoxXTest, KeysOpenTheDropDownByStyle)
{
    if (Stopped())
        return;
    const struct Case
    {
        const char* what;
        int kind;
        const char* key;
        bool opens;
        const char* text;  // the field afterwards
    } cases[] = {
        {"Return opens a drop-down list", 1, "Return", true, "one"},
        {"Right opens a drop-down list", 1, "Right", true, "one"},
        {"Down opens a drop-down list", 1, "Down", true, "one"},
        {"a letter opens a drop-down list and is not typed", 1, "t", true, "one"},
        {"Up opens no drop-down list", 1, "Up", false, "one"},
        {"Down opens an editable one", 0, "Down", true, "one"},
        {"a letter is typed in an editable one", 0, "t", false, "onet"},
        {"Up opens no editable one", 0, "Up", false, "one"},
        {"Return opens no editable one", 0, "Return", false, "one"},
    };
    for (const Case& c : cases)
    {
        KvTypedWndPtr<KvComboBox> combo = Make(c.kind, {L"one", L"two"});
        ASSERT_TRUE(combo.IsValid()) << c.what;
        combo->SetSelectionText(L"one");
        // With the caret at the end the typed letter is appended, which is why the table expects
        // "onet".
        if (c.kind == 0)
        {
            KvEditCtrlPosition end = combo->GetEndOfText();
            combo->SetCaret(&end, 0);
        }
        // The key and the look at its result are separate steps, so that the key is handled in
        // between. Escape is sent only to an open drop-down, which would otherwise keep its loop
        // running and the steps from ending normally.
        bool open = false, wantsEnter = false;
        Then([&] { Key(c.key); });
        Then([&] {
            open = combo->IsDroppedDown();
            wantsEnter = combo->WantsKey(13);
            if (open)
                Key("Escape");
        });
        RunSteps();
        EXPECT_EQ(c.opens, open) << c.what;
        if (c.opens)
        {
            EXPECT_TRUE(wantsEnter) << c.what << ": Enter goes to the open drop-down";
            EXPECT_EQ(1, std::count(codes.begin(), codes.end(), 11)) << c.what;
        }
        EXPECT_FALSE(combo->IsDroppedDown()) << c.what;
        EXPECT_EQ(c.text, Field(combo.Get())) << c.what;
        // The box is removed at the end of each round, so the next one takes its place and the
        // focus without an older box beneath it.
        KvWndPtr gone = combo;
        owner.DeleteControl(&gone, true);
    }
}

TEST_F(ComboBoxXTest, TheWheelOpensAnEditableOneAndStepsADropDownList)
{
    if (Stopped())
        return;
    KvTypedWndPtr<KvComboBox> editable = Make(0, {L"one", L"two"});
    ASSERT_TRUE(editable.IsValid());
    bool open = false;
    // Button 5 is the wheel turned down in X, and it goes to the window under the pointer, so the
    // pointer is moved first. A failed ASSERT in here leaves just this step, not the test.
    Then([&] {
        MoveTo(Centre(GetWindowRectOf(editable)));
        ASSERT_EQ(0, Xdotool({"click", "5"}));
    });
    Then([&] {
        open = editable->IsDroppedDown();
        Key("Escape");
    });
    RunSteps();
    EXPECT_TRUE(open);
    EXPECT_TRUE(editable->GetSelectionText().IsEmpty()) << "the wheel opened it and selected nothing";

    // The second box is moved below the first, which still exists. It starts on its last item,
    // index 2, where a turn down has nowhere to go: the selection must neither wrap to 0 nor
    // become empty.
    KvTypedWndPtr<KvComboBox> list = Make(1, {L"one", L"two", L"three"});
    list->SetWindowPos(20, 60, 120, 84, 0, nullptr);
    list->SetCurSel(2);
    Then([&] {
        MoveTo(Centre(GetWindowRectOf(list)));
        ASSERT_EQ(0, Xdotool({"click", "5"}));
    });
    Then([&] { open = list->IsDroppedDown(); });
    RunSteps();
    EXPECT_FALSE(open);
    EXPECT_EQ(2, list->GetCurSel()) << "the last stays last";
}

TEST_F(ComboBoxXTest, TheReopenGuardCountsOnTheMonotonicClock)
{
    if (Stopped())
        return;
    // The manual clock stands at 50000 while the first drop-down opens and closes, so the waits
    // below are exact. A toggle at 50099 is refused and one at 50100 opens.
    clock.monotonicMs = 50000.0;
    UseManualClock();
    KvTypedWndPtr<KvComboBox> combo = Make(1, {L"one"});
    ASSERT_TRUE(combo.IsValid());
    Then([&] { combo->DropDown(false, -1); });
    RunOpened(combo.Get(), [&] { EXPECT_TRUE(combo->DropDown(true, -1)); });
    ASSERT_EQ((std::vector<int>{11, 13, 1000}), codes);

    clock.Advance(99);
    // The refused toggle still returns true, so the missing notifications are what tells that
    // nothing opened.
    EXPECT_TRUE(combo->ToggleDropDown());
    EXPECT_EQ(3u, codes.size()) << "99 ms after the close nothing opens";

    clock.Advance(1);
    bool open = false;
    // This step runs inside the drop-down opened by the outer toggle, so the same method now
    // closes it and lets the outer call return.
    Then([&] {
        open = combo->IsDroppedDown();
        EXPECT_TRUE(combo->ToggleDropDown()) << "closes it";
    });
    RunOpened(combo.Get(), [&] { combo->ToggleDropDown(); });
    EXPECT_TRUE(open) << "at 100 ms it opens";
    EXPECT_EQ((std::vector<int>{11, 13, 1000, 11, 13, 1000}), codes);
}

TEST_F(ComboBoxXTest, TheDropDownButtonWhileOpenClosesItForGood)
{
    if (Stopped())
        return;
    KvTypedWndPtr<KvComboBox> combo = Make(1, {L"one", L"two"});
    ASSERT_TRUE(combo.IsValid());
    ASSERT_TRUE(combo->arrowButton.IsValid());
    bool pressedLook = false;
    Then([&] {
        // The look is brought up to date before it is read. The click then lands on the button of
        // the box whose drop-down is running, and has to end it.
        combo->UpdateVisualState(nullptr);
        pressedLook = combo->arrowButton->GetVisualState() == KV_BUTTON_PRESSED;
        ClickAt(Centre(GetWindowRectOf(combo->arrowButton)));
    });
    Settle();
    RunOpened(combo.Get(), [&] { EXPECT_TRUE(combo->DropDown(true, -1)); });
    EXPECT_TRUE(pressedLook) << "the button looks held while open";
    // The release's click came after the close: it does not open again.
    PumpUntil([] { return false; }, 300);
    EXPECT_FALSE(combo->IsDroppedDown());
    // A single 11 also rules out a list that opened again and closed within the 300 ms, which the
    // state alone would not show.
    EXPECT_EQ(1, std::count(codes.begin(), codes.end(), 11));
}

TEST_F(ComboBoxXTest, NotificationsAroundAClose)
{
    if (Stopped())
        return;
    const struct Case
    {
        const char* what;
        std::vector<std::string> keys;
        std::vector<int> codes;
        const char* selection;
    } cases[] = {
        {"Escape: no change", {"Escape"}, {11, 13, 1000}, "one"},
        {"Down and Return: a change", {"Down", "Return"}, {11, 12, 13, 1000}, "two"},
        {"Tab held down", {"keydown Tab"}, {11, 13}, "one"},
    };
    for (const Case& c : cases)
    {
        KvTypedWndPtr<KvComboBox> combo = Make(1, {L"one", L"two"});
        ASSERT_TRUE(combo.IsValid()) << c.what;
        combo->SetSelectionText(L"one");
        for (const std::string& key : c.keys)
            Then([&] {
                // The prefix "keydown " is 8 characters long, so substr(8) leaves the key name,
                // "Tab". Such a key is pressed without being released, while the others go through
                // Key.
                if (key.rfind("keydown ", 0) == 0)
                {
                    XSync(m_display, False);
                    ASSERT_EQ(0, Xdotool({"keydown", key.substr(8)}));
                }
                else
                {
                    Key(key);
                }
            });
        RunOpened(combo.Get(), [&] { EXPECT_TRUE(combo->DropDown(true, -1)) << c.what; });
        EXPECT_EQ(c.codes, codes) << c.what;
        EXPECT_EQ(c.selection, Field(combo.Get())) << c.what;
        // Released in every round, so that a Tab held by one case cannot reach the next box.
        Xdotool({"keyup", "Tab"});
        KvWndPtr gone = combo;
        owner.DeleteControl(&gone, true);
    }
}

TEST_F(ComboBoxXTest, DestroyingTheBoxDuringTheDropDownEndsItWithFalse)
{
    if (Stopped())
        return;
    // From an event the drop-down's loop dispatches, and from the handlers
    // of each notification.
    const struct Case
    {
        const char* what;
        int handler;  // 0: a posted step
        std::vector<int> codes;
    } cases[] = {
        {"from a step", 0, {11}},
        {"from the handler of 11", 11, {11}},
        {"from the handler of 12", 12, {11, 12}},
        {"from the handler of 13", 13, {11, 12, 13}},
    };
    for (const Case& c : cases)
    {
        KvTypedWndPtr<KvComboBox> combo = Make(1, {L"one", L"two"});
        ASSERT_TRUE(combo.IsValid()) << c.what;
        KvComboBox* raw = combo.Get();
        // The pointer is captured by value and wrapped only when the lambda runs, because the test
        // has released its own pointer by then.
        auto destroy = [this, raw] {
            KvWndPtr gone(raw);
            owner.DeleteControl(&gone, true);
        };
        // Down and Return change the selection from none to an item, which is needed for 12 to be
        // sent at all. With the handler of 11 the box is gone before these steps run, and they are
        // used up by the pumping below.
        if (c.handler)
        {
            KvCallbackHandlers h;
            h.plain = destroy;
            raw->AddNotificationCallback(nullptr, c.handler, h);
            Then([&] { Key("Down"); });
            Then([&] { Key("Return"); });
        }
        else
        {
            Then(destroy);
        }
        // From here the test has just the raw pointer, and after DropDown it must not be
        // dereferenced. The probe answers whether the object was deleted, and RunOpened cannot be
        // used because it would ask the box itself.
        combo.Release();
        KvWndDeleteProbe probe(raw);
        Settle();
        StartSteps();
        EXPECT_FALSE(raw->DropDown(true, -1)) << c.what;
        EXPECT_TRUE(probe.IsDeleted()) << c.what;
        EXPECT_TRUE(PumpUntil([&] { return StepsDone(); })) << c.what;
        EXPECT_EQ(c.codes, codes) << c.what;
        // A step left over would carry this round's raw pointer into the next one.
        m_steps.steps.clear();
    }
}

TEST_F(ComboBoxXTest, AControllerReplacedDuringTheDropDownGoesOnceItsPopupReturned)
{
    if (Stopped())
        return;
    KvTypedWndPtr<KvComboBox> combo = Make(1, {L"old"});
    ASSERT_TRUE(combo.IsValid());
    auto* replacement = new KvComboBoxListController(combo.Get(), false);
    replacement->AddItem(L"new", L"n");
    // The replacement is made while the old controller's popup is still running its loop, further
    // up the call stack. The swap itself ends the drop-down: no other step closes it, yet the call
    // has to return true with the usual closing codes.
    Then([&] { combo->SetController(replacement, true); });
    RunOpened(combo.Get(), [&] { EXPECT_TRUE(combo->DropDown(true, -1)); });
    EXPECT_EQ(replacement, combo->GetController());
    EXPECT_EQ((std::vector<int>{11, 13, 1000}), codes);
    // The item was added with the text "new" and the second string "n"; it is found by the second,
    // and the field shows the first.
    EXPECT_TRUE(combo->SelectItemByText(L"n"));
    EXPECT_EQ("new", Field(combo.Get()));

    // Replaced, then the box destroyed before the popup's loop returned.
    KvComboBox* raw = combo.Get();
    // Both happen in one step, so the popup's loop gets no chance to return between the
    // replacement and the destruction.
    Then([&] {
        raw->SetController(new KvComboBoxListController(raw, true), true);
        KvWndPtr gone(raw);
        owner.DeleteControl(&gone, true);
    });
    combo.Release();
    KvWndDeleteProbe probe(raw);
    Settle();
    StartSteps();
    EXPECT_FALSE(raw->DropDown(true, -1));
    EXPECT_TRUE(probe.IsDeleted());
    EXPECT_TRUE(PumpUntil([&] { return StepsDone(); }));
}

TEST_F(ComboBoxXTest, SingleChoiceClickEscapeAndEnterWithoutASelection)
{
    if (Stopped())
        return;
    KvTypedWndPtr<KvComboBox> combo = Make(1, {L"a", L"b", L"c"});
    ASSERT_TRUE(combo.IsValid());
    combo->SetSelectionText(L"a");
    std::vector<std::string> shown;
    // The list exists only while it is open, so its set-up is checked here, before the click on
    // row 2 commits "c" and closes it.
    Then([&] {
        shown = Shown(combo.Get());
        KvComboBoxList* list = ListOf(combo.Get());
        EXPECT_STREQ("KvListReportCtrl", list->GetClassName()) << "no class name of its own";
        for (const char* kind : {"KvListReportCtrl", "KvReportCtrl", "KvControlWnd", "KvCompositeWnd", "KvWnd"})
            EXPECT_TRUE(list->IsKindOf(kind)) << kind;
        EXPECT_FALSE(list->showHeader);
        EXPECT_FALSE(list->GetHasCheckboxes()) << "single choice";
        EXPECT_EQ(KvReportCtrlColors::ScrollNever, list->GetColors().horizontalScrollMode);
        EXPECT_TRUE(list->GetBorder());
        EXPECT_EQ(0, list->GetSelectedIndex(true)) << "the selection is the list's";
        ClickAt(RowCentre(combo.Get(), 2));
    });
    RunOpened(combo.Get(), [&] { combo->DropDown(true, -1); });
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), shown);
    EXPECT_EQ("c", Field(combo.Get())) << "a click commits";

    // Up moves the selection in the list from "c" to "b"; Escape must drop that move and leave the
    // field alone.
    Then([&] { Key("Up"); });
    Then([&] { Key("Escape"); });
    RunOpened(combo.Get(), [&] { combo->DropDown(true, -1); });
    EXPECT_EQ("c", Field(combo.Get())) << "Escape keeps";

    combo->SetSelectionText(L"zzz");
    // The text matches no item, so the list should report -1. Starting from 0 makes sure that the
    // -1 was read in the step.
    int selected = 0;
    Then([&] {
        selected = ListOf(combo.Get())->GetSelectedIndex(false);
        Key("Return");
    });
    RunOpened(combo.Get(), [&] { combo->DropDown(true, -1); });
    EXPECT_EQ(-1, selected) << "the list does not select on focus";
    EXPECT_EQ("zzz", Field(combo.Get())) << "Enter with none selected keeps";
}

TEST_F(ComboBoxXTest, MultipleChoiceMarksAndCommits)
{
    if (Stopped())
        return;
    const struct Case
    {
        const char* what;
        bool selectedFirst;
        const wchar_t* selection;
        std::vector<std::string> keys;
        std::vector<std::string> shown;
        const char* after;
    } cases[] = {
        {"selected first", true, L"b; z", {"Return"}, {"b+", "z+", "a", "c"}, "b; z"},
        {"in item order", false, L"b; z", {"Return"}, {"a", "b+", "c"}, "b"},
        {"marks ignore case, the commit takes the item", false, L"B", {"Tab"}, {"a", "b+", "c"}, "b"},
        {"Right toggles, Enter commits in list order", false, L"c", {"Down", "Right", "Return"},
         {"a", "b", "c+"}, "a; c"},
        {"Tab commits", false, L"c", {"Down", "Right", "Tab"}, {"a", "b", "c+"}, "a; c"},
        {"Left commits", false, L"c", {"Down", "Right", "Left"}, {"a", "b", "c+"}, "a; c"},
        {"Right twice", false, L"c", {"Down", "Right", "Right", "Return"}, {"a", "b", "c+"}, "c"},
        {"Escape discards", false, L"c", {"Down", "Right", "Escape"}, {"a", "b", "c+"}, "c"},
        {"an outside press commits", false, L"c", {"Down", "Right", "press outside"}, {"a", "b", "c+"}, "a; c"},
    };
    for (const Case& c : cases)
    {
        KvTypedWndPtr<KvComboBox> combo = Make(2, {L"a", L"b", L"c"});
        ASSERT_TRUE(combo.IsValid()) << c.what;
        combo->selectedValuesFirst = c.selectedFirst;
        combo->SetSelectionText(c.selection);
        std::vector<std::string> shown;
        Then([&] {
            shown = Shown(combo.Get());
            EXPECT_TRUE(ListOf(combo.Get())->GetHasCheckboxes()) << c.what;
            EXPECT_TRUE(ListOf(combo.Get())->toggleCheckOnClick) << c.what;
        });
        // Each key is a step of its own and refers to the string in the table, which outlives the
        // run. The outside point lies in the owner, right of the box and its list, so the press
        // reaches a window of this program.
        for (const std::string& key : c.keys)
            Then([&] {
                if (key == "press outside")
                    ClickAt(KvPoint(650, 550));
                else
                    Key(key);
            });
        RunOpened(combo.Get(), [&] { combo->DropDown(true, -1); });
        EXPECT_EQ(c.shown, shown) << c.what;
        EXPECT_EQ(c.after, Field(combo.Get())) << c.what;
        KvWndPtr gone = combo;
        owner.DeleteControl(&gone, true);
    }
}

TEST_F(ComboBoxXTest, ClicksToggleMarksWithoutClosingAMultipleChoiceList)
{
    if (Stopped())
        return;
    KvTypedWndPtr<KvComboBox> combo = Make(2, {L"a", L"b", L"c"});
    ASSERT_TRUE(combo.IsValid());
    bool stillOpen = false;
    std::vector<std::string> shown;
    // Row 1 is marked, then row 2, then row 1 is clicked again and loses its mark, which leaves
    // "c" alone. Had any of the clicks closed the list, the next RowCentre would have no list to
    // ask.
    Then([&] { ClickAt(RowCentre(combo.Get(), 1)); });
    Then([&] { ClickAt(RowCentre(combo.Get(), 2)); });
    Then([&] { ClickAt(RowCentre(combo.Get(), 1)); });
    Then([&] {
        stillOpen = combo->IsDroppedDown();
        shown = Shown(combo.Get());
        Key("Return");
    });
    RunOpened(combo.Get(), [&] { combo->DropDown(true, -1); });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c+"}), shown);
    EXPECT_EQ("c", Field(combo.Get()));
}

TEST_F(ComboBoxXTest, ThePopupSizeTheListAsks)
{
    if (Stopped())
        return;
    IKvFontManager* fonts = GetFontManager();
    ASSERT_NE(nullptr, fonts);
    // The huge width limit keeps the text on one line, so this is its natural width.
    auto width = [&](const KvString& text) { return int(fonts->MeasureText(text.GetString(), fonts->GetDefaultFont(), 0, INT_MAX).cx); };
    // A text of about the width.
    auto textOf = [&](int pixels) {
        KvString text = L"w";
        while (width(text + L"w") <= pixels)
            text += L"w";
        return text;
    };
    const KvString wide = textOf(500), narrow = textOf(50);
    // Makes sure that the wide text really exceeds 300, three times the 100 pixel box; otherwise
    // the first case would not reach the limit.
    ASSERT_GE(width(wide), 480);

    const struct Case
    {
        const char* what;
        std::vector<KvString> items;
        int askedWidth;   // -1: measured + 32
        int menuWidth;    // -1: the asked width
        bool capped;
    } cases[] = {
        {"three times the box", {wide}, 300, 300, false},
        {"the content, the bar and 16, widened by the menu", {narrow}, -1, 100, false},
        {"400 high at most, and it scrolls", std::vector<KvString>(40, KvString(L"row")), -1, 100, true},
    };
    for (const Case& c : cases)
    {
        KvTypedWndPtr<KvComboBox> combo = Make(1);
        ASSERT_TRUE(combo.IsValid()) << c.what;
        for (const KvString& item : c.items)
            combo->AddItem(item);
        KvSize asked;
        KvRect menu, placed;
        int scrollMax = 0;
        // The menu and the list are measured while the drop-down is open, and Escape comes last
        // because it ends their use.
        Then([&] {
            KvComboBoxListController* controller = Controller(combo.Get());
            asked = controller->GetChildSize();
            menu = GetWindowRectOf(controller->GetOwnedManager()->GetRootMenu()->GetWindow());
            placed = GetWindowRectOf(KvWndPtr(ListOf(combo.Get())));
            scrollMax = ListOf(combo.Get())->GetScrollMaximum(1);
            Key("Escape");
        });
        RunOpened(combo.Get(), [&] { combo->DropDown(true, -1); });
        // The content counts as at least four average characters wide, so a very short item does
        // not set the width. The first item can stand for all of them, as the rows of a case have
        // the same text.
        const int expectedWidth = c.askedWidth >= 0 ? c.askedWidth : std::max(4 * combo->GetFont()->GetAverageCharWidth(), width(c.items[0])) + 32;
        EXPECT_EQ(expectedWidth, asked.cx) << c.what;
        EXPECT_EQ(c.menuWidth, menu.Width()) << c.what;
        const KvRect box = GetWindowRectOf(combo);
        EXPECT_EQ(box.left, menu.left) << c.what << ": under the box";
        EXPECT_EQ(box.bottom, menu.top) << c.what << ": under the box";
        if (c.capped)
        {
            EXPECT_EQ(400, asked.cy) << c.what;
            EXPECT_GT(scrollMax, 0) << c.what;
        }
        else
        {
            EXPECT_LT(asked.cy, 400) << c.what;
            EXPECT_LE(scrollMax, 0) << c.what << ": nothing to scroll";
        }
        // The list may be placed wider than it asked, when the menu was widened, but not narrower.
        EXPECT_GE(placed.Width(), asked.cx) << c.what;
        KvWndPtr gone = combo;
        owner.DeleteControl(&gone, true);
    }
}

TEST_F(ComboBoxXTest, AMultipleChoiceListIsWideEnoughForItsCheckBoxesAndTexts)
{
    if (Stopped())
        return;
    IKvFontManager* fonts = GetFontManager();
    ASSERT_NE(nullptr, fonts);
    const wchar_t* longest = L"Electronic genre name";
    KvTypedWndPtr<KvComboBox> combo = Make(2, {L"Rock", longest});
    ASSERT_TRUE(combo.IsValid());
    KvRect text;
    Then([&] {
        KvComboBoxList* list = ListOf(combo.Get());
        // Only the rectangle of the text is asked for, from row 1, the longest item. It has to be
        // read while the list is open.
        list->GetItemByIndex(1)->GetRects(list, nullptr, nullptr, nullptr, &text, nullptr, nullptr);
        Key("Escape");
    });
    RunOpened(combo.Get(), [&] { combo->DropDown(true, -1); });
    // The whole text fits beside the check box: none of it is cut to "…".
    EXPECT_GE(text.Width(), int(fonts->MeasureText(longest, fonts->GetDefaultFont(), 0, INT_MAX).cx));
}

TEST_F(ComboBoxXTest, DeleteRemovesAHistoryItemForGood)
{
    if (Stopped())
        return;
    const wchar_t* key = L"Software\\Tests\\ComboHistory";
    {
        // Values of an earlier run are cleared first. The key object is closed by the end of the
        // block, before the box loads from the same key.
        KvOptionsKey k(key);
        k.DeleteAllValues();
        k.WriteString(L"0", L"x");
        k.WriteString(L"1", L"y");
        k.WriteString(L"2", L"z");
    }
    KvTypedWndPtr<KvComboBox> combo = Make(0);
    ASSERT_TRUE(combo.IsValid());
    const KvString typed(L"typed");
    combo->LoadHistory(key, &typed);
    std::vector<std::string> shown;
    // -2 is neither an index nor the -1 for no selection, so a step that did not run would show.
    int selected = -2;
    // The field's "typed" matches no item, so Down goes to the first row, "x". Deleting it moves
    // "y" to index 0, and the selection stays at that index.
    Then([&] { Key("Down"); });
    Then([&] { Key("Delete"); });
    Then([&] {
        shown = Shown(combo.Get());
        selected = ListOf(combo.Get())->GetSelectedIndex(true);
        Key("Escape");
    });
    RunOpened(combo.Get(), [&] { combo->DropDown(true, -1); });
    EXPECT_EQ((std::vector<std::string>{"y", "z"}), shown);
    EXPECT_EQ(0, selected) << "the item now at the index";
    KvStringArray texts;
    combo->GetItemTexts(texts);
    // The box's own items are checked as well as the rows, since the deletion must outlast the
    // open list.
    EXPECT_EQ((std::vector<std::string>{"y", "z"}), Texts(texts));
    combo->SaveHistory(key);
    {
        KvOptionsKey k(key);
        // Saving puts the field's text in front of the remaining items, so "y" and "z" keep the
        // numbers 1 and 2. The default returned for 3 shows that no value was written there.
        EXPECT_EQ("typed", Narrow(k.ReadString(L"0")));
        EXPECT_EQ("y", Narrow(k.ReadString(L"1")));
        EXPECT_EQ("z", Narrow(k.ReadString(L"2")));
        EXPECT_EQ("<none>", Narrow(k.ReadString(L"3", L"<none>")));
    }

    // The only item deleted: an empty list, and Enter keeps the text.
    const KvStringArray one = List({L"only"});
    // The box still counts as one with a history after its items are replaced, so Delete works
    // here too.
    combo->SetItems(&one, nullptr);
    Then([&] { Key("Down"); });
    Then([&] { Key("Delete"); });
    Then([&] {
        shown = Shown(combo.Get());
        selected = ListOf(combo.Get())->GetSelectedIndex(false);
        Key("Return");
    });
    RunOpened(combo.Get(), [&] { combo->DropDown(true, -1); });
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(-1, selected);
    EXPECT_EQ(0, combo->GetItemCount());
    EXPECT_EQ("typed", Field(combo.Get()));

    // Elsewhere Delete does nothing.
    KvTypedWndPtr<KvComboBox> plain = Make(1, {L"p", L"q"});
    plain->SetSelectionText(L"p");
    Then([&] { Key("Delete"); });
    Then([&] {
        shown = Shown(plain.Get());
        Key("Escape");
    });
    RunOpened(plain.Get(), [&] { plain->DropDown(true, -1); });
    EXPECT_EQ((std::vector<std::string>{"p", "q"}), shown);
    EXPECT_EQ(2, plain->GetItemCount());
}

// An editable box offers its matching items while the user types, and
// opening the drop-down closes that popup; a drop-down list has none.
TEST_F(ComboBoxXTest, TypingInAnEditableOneSuggestsItsItems)
{
    if (Stopped())
        return;
    // The suggestion threads' news reaches the popup through the UI thread's queue.
    CMainThreadMessageManager messages;
    KvTypedWndPtr<KvComboBox> combo = Make(0, {L"Rock", L"Jazz", L"Rockabilly"});
    ASSERT_TRUE(combo.IsValid());
    KvStringArray candidates;
    EXPECT_TRUE(combo->GetSuggestionCandidates(candidates));
    EXPECT_EQ((std::vector<std::string>{"Rock", "Jazz", "Rockabilly"}), Texts(candidates));
    EXPECT_TRUE(combo->GetSuggestionSeparators().IsEmpty()) << "the whole text is matched";

    Then([&] { ASSERT_EQ(0, Xdotool({"type", "Ro"})); });
    RunSteps();
    // The suggestion object is there once something was typed; the drop-down list at the end,
    // which takes no typing, has none.
    KvSuggestion* suggestion = combo->suggestion.Get();
    ASSERT_NE(nullptr, suggestion);
    ASSERT_TRUE(PumpUntil([&] { return suggestion->IsVisible(); })) << "the popup shows";
    // The rows come from other threads and may arrive after the popup shows, so they get another
    // 200 ms.
    PumpUntil([] { return false; }, 200);
    std::vector<std::string> rows;
    KvSuggestionReportCtrl* list = suggestion->GetPopup() ? suggestion->GetPopup()->GetList() : nullptr;
    ASSERT_NE(nullptr, list);
    for (KvReportCtrlItem* row = list->GetNextItem(nullptr, false, true, 0); row;
         row = list->GetNextItem(row, false, true, 0))
    {
        KvString text;
        row->GetText(text, 0);
        rows.push_back(Narrow(text));
    }
    // The rows are searched, not compared as a whole, so their order does not matter: both items
    // beginning with "Ro" must be there and "Jazz" must not.
    EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(), "Rock")) << ::testing::PrintToString(rows);
    EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(), "Rockabilly")) << ::testing::PrintToString(rows);
    EXPECT_EQ(rows.end(), std::find(rows.begin(), rows.end(), "Jazz")) << ::testing::PrintToString(rows);
    // Starts as true, so that the false expected below has to come from the step.
    bool suggestionShown = true;
    Then([&] {
        suggestionShown = combo->HasSuggestion();
        Key("Escape");
    });
    RunOpened(combo.Get(), [&] { combo->DropDown(true, -1); });
    EXPECT_FALSE(suggestionShown) << "the drop-down closes the suggestions";
    EXPECT_EQ("Ro", Field(combo.Get()));

    KvTypedWndPtr<KvComboBox> fixed = Make(1, {L"Rock"});
    fixed->SetWindowPos(20, 60, 120, 84, 0, nullptr);
    EXPECT_FALSE(fixed->suggestionsEnabled);
    // On a drop-down list the letter opens the list instead of being typed, so Escape has to close
    // it. RunSteps is used because the key does the opening, not a call.
    Then([&] { Key("r"); });
    Then([&] { Key("Escape"); });
    RunSteps();
    EXPECT_EQ(nullptr, fixed->suggestion.Get());
}

}  // namespace
