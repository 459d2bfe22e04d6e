// The edit field in a real window on a private Xvfb: made by the composite's
// factory operation once the edit module registered its maker, with the
// tool library's skin manager, colour table and fonts, the test skin's
// search-box items and the built image library. Focus moves through the
// toolkit's focus service and Tab through the dialog's key handling
// (xdotool); the change delay runs on the command manager over a stepped
// manual clock.
#include "EditWindowTestSupport.h"

using namespace kvtest;
using edittest::EditWindowTest;
using edittest::SearchPalette;

namespace {

TEST_F(EditWindowTest, AFieldAsksForOneOrFourLinesAndAMultiLineOneKeepsItsBarsColumn)
{
    KvTypedWndPtr<KvEditCtrl> single = w->AddEditCtrl(L"");
    ASSERT_TRUE(single.IsValid());
    const KvSize one = single->GetIdealSize(nullptr);
    const int h = single->GetLineHeight();
    const int defaultLine = GetFontManager()->GetDefaultFont()->GetLineHeight();
    ASSERT_GT(h, 0);
    // The margin: one pixel above and below the text, raised to 8 for the plain look.
    const int margin = std::max(single->controlRect.Height() - single->textRect.Height(), 8);
    EXPECT_EQ(2, single->controlRect.Height() - single->textRect.Height());
    EXPECT_EQ(std::max({h + margin, 23, defaultLine + 8}), one.cy);
    const int average = GetFontManager()->GetDefaultFont()->GetAverageCharWidth();
    EXPECT_EQ(24 * average + 8, one.cx) << "24 average characters and the indent of 4 each side";

    KvTypedWndPtr<KvEditCtrl> multi = w->AddEditCtrl(L"");
    multi->multiLine = true;
    const KvSize four = multi->GetIdealSize(nullptr);
    EXPECT_EQ(4 * h + 8, four.cy) << "four lines and 4 pixels above and below";
    ASSERT_NE(nullptr, multi->scrollbars.GetVertical());
    const int bar = multi->scrollbars.GetVertical()->GetThickness();
    EXPECT_EQ(one.cx + bar + 2, four.cx) << "the bar's column and a pixel each side";

    // Placed, nothing to scroll: the bar is hidden, its column stays.
    multi->SetWindowPos(10, 10, 210, 10 + four.cy, 0, nullptr);
    EXPECT_EQ(200 - 4 - bar - 2, multi->textRect.right);
    EXPECT_FALSE(multi->scrollbars.GetVertical()->IsWindowVisible(false, false));
    // Enough text to scroll shows it.
    std::wstring lines;
    for (int i = 0; i < 12; ++i)
        lines += L"line\n";
    multi->SetText(lines.c_str(), KvEditCtrlData::ChangeQuiet, false);
    EXPECT_TRUE(multi->scrollbars.GetVertical()->IsWindowVisible(false, false));
    EXPECT_EQ(200 - 4 - bar - 2, multi->textRect.right);
}

TEST_F(EditWindowTest, TheFirstActivationSelectsEverythingAndALaterOneOnlyPlacesTheCaret)
{
    KvEditCtrl* e = Field(L"hello world", KvRect(10, 10, 210, 33));
    Heard heard;
    Listen(e, &heard);
    Focus(w);
    e->SetFocus();
    ASSERT_TRUE(e->HasFocus(false, false));
    ASSERT_TRUE(e->hasFocus);
    bool whole = false;
    EXPECT_TRUE(e->selection.HasSelection(&whole));
    EXPECT_TRUE(whole);
    EXPECT_TRUE(e->selection.caret.IsAtEndOfText());
    // Focused already, a press places both ends at the point: nothing
    // selected, nothing fired.
    const KvRect third = e->layout.GetPieceRect(3, false);
    ASSERT_TRUE(e->selection.SetEndsFromPoint(KvPoint(third.left + 1, (third.top + third.bottom) / 2), true,
                                              KvEditCtrlSelection::BothEnds, false));
    EXPECT_FALSE(e->selection.HasSelection());
    EXPECT_EQ(3, e->selection.caret.offset);
    EXPECT_EQ(3, e->selection.anchor.offset);
    EXPECT_TRUE(heard.codes.empty()) << heard.codes.size();

    KvEditCtrl* f = Field(L"kept", KvRect(10, 40, 210, 63), [](KvEditCtrl& g) { g.selectAllOnFocus = false; });
    f->SetFocus();
    EXPECT_TRUE(f->hasFocus);
    EXPECT_FALSE(f->selection.HasSelection());
}

TEST_F(EditWindowTest, FocusMovesInQuietlyAndOutWithTwoNotificationsButNotToItsOwnButton)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    KvTypedWndPtr<KvButton> before = w->AddButton(L"Before");
    ASSERT_TRUE(before.IsValid());
    before->SetWindowPos(10, 10, 90, 33, 0, nullptr);
    KvEditCtrl* e = Field(L"text", KvRect(100, 10, 300, 33), [](KvEditCtrl& f) { f.searchBox = true; });
    KvTypedWndPtr<KvButton> after = w->AddButton(L"After");
    after->SetWindowPos(310, 10, 390, 33, 0, nullptr);
    Heard heard;
    Listen(e, &heard);
    Focus(w);
    before->SetFocus();
    ASSERT_TRUE(before->HasFocus(false, false));
    // Tab, as the user presses it.
    ASSERT_EQ(0, XdotoolPumping({"key", "Tab"}));
    ASSERT_TRUE(PumpUntil([&] { return e->HasFocus(false, false); })) << "Tab reaches the field";
    EXPECT_TRUE(e->hasFocus);
    EXPECT_TRUE(heard.codes.empty()) << "focus in by Tab fires nothing";

    // To its own menu button: still being edited, nothing fired.
    ASSERT_TRUE(e->menuButton.IsValid());
    ASSERT_TRUE(e->menuButton->IsWindowVisible(false, false)) << "a search box shows its menu button";
    e->menuButton->SetFocus();
    ASSERT_TRUE(e->menuButton->HasFocus(false, false));
    EXPECT_TRUE(e->hasFocus);
    EXPECT_TRUE(heard.codes.empty());

    // Out to another control: 22, then 1002.
    e->SetFocus();
    after->SetFocus();
    EXPECT_EQ((std::vector<int>{22, 1002}), heard.codes);
    EXPECT_FALSE(e->hasFocus);
    EXPECT_TRUE(e->caretRect.IsEmpty());
}

TEST_F(EditWindowTest, ThreeQuickInsertionsNotifyThreeTimesAndOnceAfterTheDelay)
{
    UseManualClock();
    KvEditCtrl* e = Field(L"", KvRect(10, 10, 210, 33));
    Heard heard;
    Listen(e, &heard);
    e->SetFocus();
    ASSERT_TRUE(e->hasFocus);
    ASSERT_TRUE(heard.codes.empty());
    // On the stepped clock the loop runs the timers that are due before
    // each batch of events: a posted sentinel makes one.
    for (const wchar_t* c : {L"a", L"b", L"c"})
    {
        ASSERT_TRUE(e->InsertText(c, false, KvEditCtrlData::PlainInput, 0));
        clock.Advance(3);
        ASSERT_TRUE(Sentinel(w));
    }
    EXPECT_EQ("abc", Narrow(e->GetWindowText()));
    EXPECT_EQ((std::vector<int>{20, 20, 20}), heard.codes) << "no delayed one within 10 ms of the last";
    clock.Advance(6);
    ASSERT_TRUE(Sentinel(w));
    EXPECT_EQ((std::vector<int>{20, 20, 20}), heard.codes) << "9 ms after the last";
    clock.Advance(1);
    ASSERT_TRUE(Sentinel(w));
    EXPECT_EQ((std::vector<int>{20, 20, 20, 21}), heard.codes) << "10 ms after the last";
    clock.Advance(100);
    ASSERT_TRUE(Sentinel(w));
    EXPECT_EQ((std::vector<int>{20, 20, 20, 21}), heard.codes) << "once";
}

TEST_F(EditWindowTest, ADisplayOnlyFieldShowsNoCaretTakesNoTabAndShowsTheArrow)
{
    KvEditCtrl* e = Field(L"shown", KvRect(10, 10, 210, 33), [](KvEditCtrl& f) { f.editMode = KvEditCtrlData::DisplayOnly; });
    KvEditCtrl* plain = Field(L"typed", KvRect(10, 40, 210, 63));
    EXPECT_FALSE(e->CanTakeFocus());
    EXPECT_TRUE(plain->CanTakeFocus());
    EXPECT_FALSE(e->SetCaretIfNotFocused(-1));
    EXPECT_TRUE(e->HasFocus(false, false)) << "the window takes the keyboard focus";
    EXPECT_FALSE(e->hasFocus);
    ASSERT_TRUE(Sentinel(w));
    EXPECT_TRUE(e->caretRect.IsEmpty());
    const KvRect r = e->layout.GetPieceRect(1, false);
    KvPoint over((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_EQ(int(KvEditCtrl::CursorArrow), e->GetCursor(&over));
    EXPECT_EQ(int(KvEditCtrl::CursorIBeam), plain->GetCursor(&over));
    // Read-only still has a caret.
    e->editMode = KvEditCtrlData::ReadOnly;
    EXPECT_FALSE(e->CanTakeFocus());
    EXPECT_TRUE(e->SetCaretIfNotFocused(-1));
    EXPECT_EQ(int(KvEditCtrl::CursorIBeam), e->GetCursor(&over));
}

TEST_F(EditWindowTest, TheClearButtonComesAndGoesWithTheTextAndClears)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    KvEditCtrl* e = Field(L"", KvRect(10, 10, 210, 33), [](KvEditCtrl& f) { f.clearButtonAllowed = true; });
    ASSERT_TRUE(e->clearButton.IsValid());
    EXPECT_FALSE(e->clearButton->IsWindowVisible(false, false));
    const int layouts = e->GetLayoutCount();
    ASSERT_TRUE(e->SetCaretIfNotFocused(-1));
    ASSERT_TRUE(e->InsertText(L"find me", false, KvEditCtrlData::PlainInput, 0));
    EXPECT_GT(e->GetLayoutCount(), layouts) << "the change laid the field out";
    ASSERT_TRUE(e->clearButton->IsWindowVisible(false, false));
    const KvRect button = e->clearButton->GetRect();
    EXPECT_EQ(SearchPalette::buttonSide, button.Width());
    EXPECT_EQ(200 - 4, button.right) << "at the right, inside the indent";
    EXPECT_LE(e->textRect.right, button.left - 4) << "the text stops 4 pixels before it";
    EXPECT_FALSE(e->menuButton->IsWindowVisible(false, false));
    EXPECT_FALSE(e->goButton->IsWindowVisible(false, false));

    // A click on it empties the field, and the pass hides it again.
    ASSERT_NO_FATAL_FAILURE(ClickAt(OnScreen(e->clearButton.Get(), KvPoint(button.Width() / 2, button.Height() / 2))));
    EXPECT_TRUE(PumpUntil([&] { return e->GetWindowText().IsEmpty(); }));
    EXPECT_FALSE(e->clearButton->IsWindowVisible(false, false));
    EXPECT_TRUE(e->hasFocus) << "the cleared field keeps being edited";
}

TEST_F(EditWindowTest, TheMenuButtonOfASearchBoxActivatesTheFieldWithoutSelectingAll)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    KvEditCtrl* e = Field(L"query", KvRect(10, 10, 210, 33), [](KvEditCtrl& f) {
        f.searchBox = true;
        f.look = KvEditCtrl::LookSearchBox;
    });
    ASSERT_TRUE(e->menuButton->IsWindowVisible(false, false));
    const KvRect button = e->menuButton->GetRect();
    EXPECT_EQ(SearchPalette::buttonSide, button.Width());
    // Its column: the search box's 4 pixels, the indent, 16 pixels and a gap of 2.
    EXPECT_EQ(4 + 4 + 16 + 2, e->textRect.left);
    EXPECT_EQ(4 + 4 + (16 - SearchPalette::buttonSide) / 2, button.left);
    const KvRect line = e->layout.GetLineRect(0, false);
    EXPECT_EQ((line.top + line.bottom) / 2, (button.top + button.bottom) / 2);
    // The button opens the search menu, which runs until Escape ends it.
    const pid_t escape = Spawn({"xdotool", "sleep", "1", "key", "Escape"});
    ASSERT_GT(escape, 0);
    ASSERT_NO_FATAL_FAILURE(ClickAt(OnScreen(e->menuButton.Get(), KvPoint(button.Width() / 2, button.Height() / 2))));
    EXPECT_EQ(0, Wait(escape));
    EXPECT_TRUE(PumpUntil([&] { return e->hasFocus; }));
    EXPECT_FALSE(e->selection.HasSelection());
    EXPECT_EQ("query", Narrow(e->GetText(false, KvEditCtrlData::TextPlain))) << "Escape chose nothing";
    // Without the option the button goes.
    e->SetSearchBox(false);
    e->RecalcLayout(true);
    EXPECT_FALSE(e->menuButton->IsWindowVisible(false, false));
    EXPECT_EQ(4 + 4, e->textRect.left);
}

TEST_F(EditWindowTest, ALinksTitleIsTheTooltipWithItsEntitiesDecoded)
{
    KvEditCtrl* e = Field(L"", KvRect(10, 10, 310, 33), [](KvEditCtrl& f) { f.designView = true; });
    e->SetText(L"<a href=\"x\" title=\"Tom &amp; Jerry&#33;\">link</a> plain", KvEditCtrlData::ChangeQuiet, true);
    e->SetTooltipText(L"the field's own");
    auto centre = [&](int i) {
        const KvRect r = e->layout.GetPieceRect(i, false);
        return KvPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    EXPECT_EQ("Tom & Jerry!", Narrow(e->GetTooltipText(centre(1))));
    EXPECT_EQ("the field's own", Narrow(e->GetTooltipText(centre(6))));
    EXPECT_EQ("the field's own", Narrow(e->GetTooltipText(KvPoint(-5, -5))));
    // The tooltip follows the pointer.
    KvPoint p = centre(2);
    e->OnMouseMove(&p);
    EXPECT_EQ("Tom & Jerry!", Narrow(e->GetTooltipText()));
    EXPECT_EQ("Tom & Jerry!", Narrow(e->GetTooltip().GetText()));
}

TEST_F(EditWindowTest, TheFactoryMakesFieldsOnceTheEditModuleRegistered)
{
    KvRegisterControlMaker(KV_CONTROL_EDIT, nullptr);
    EXPECT_FALSE(w->AddEditCtrl(L"none").IsValid());
    KvInstallEditMakers();
    KvTypedWndPtr<KvEditCtrl> e = w->AddEditCtrl(L"held");
    ASSERT_TRUE(e.IsValid());
    EXPECT_EQ("held", Narrow(e->GetWindowText()));
    EXPECT_STREQ("KvEditCtrl", e->GetClassName());
    for (const char* kind : {"KvEditCtrl", "KvControlWnd", "KvCompositeWnd", "KvLayoutWnd", "KvCoreWnd", "KvWnd"})
        EXPECT_TRUE(e->IsKindOf(kind)) << kind;
    EXPECT_FALSE(e->IsKindOf("KvButton"));
    EXPECT_TRUE(w->HasControl(KvWndPtr(e.Get())));
    // The initial text is no change: nothing to undo, nothing notified.
    EXPECT_EQ("held", Narrow(e->lastText));
    e->SetWindowText(L"line one\r\nline two");
    EXPECT_EQ("line one line two", Narrow(e->GetWindowText())) << "a single-line field keeps one line";
}

}  // namespace
