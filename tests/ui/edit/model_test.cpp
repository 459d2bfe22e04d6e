// The edit model's parts: a new model, positions and their validation, the
// selection rules, tokens and their class names, the selected range of a
// token, the slot order of the virtual surfaces, and the undo history with
// its limits.
#include "EditTestSupport.h"

#include "ui/edit/KvSuggestion.h"

#include <cstring>

using namespace kvtest;

namespace {

// The selection is not touched here, so positions set before a refill still name the old token
// indexes. A test that refills a model sets both ends again before it reads a selected range.
void Fill(KvEditCtrlData& model, std::initializer_list<const wchar_t*> texts)
{
    model.tokens.RemoveAll();
    for (const wchar_t* text : texts)
        model.tokens.Add(model.CreateTextToken(text));
}

TEST(EditModelTest, ANewModelHoldsNothingAndTheDefaults)
{
    KvEditCtrlData model;
    EXPECT_TRUE(model.GetText(false, KvEditCtrlData::TextPlain).IsEmpty());
    EXPECT_TRUE(model.GetText(true, KvEditCtrlData::TextMarkup).IsEmpty());
    EXPECT_FALSE(model.selection.HasSelection());
    // Caret and anchor start alike: every index is -1, which makes them invalid, yet both already
    // know their model. Validate can therefore bring them to the start of the text later without
    // being given an owner.
    for (const KvEditCtrlPosition* end : {&model.selection.caret, &model.selection.anchor})
    {
        EXPECT_EQ(-1, end->token);
        EXPECT_EQ(-1, end->offset);
        EXPECT_EQ(-1, end->piece);
        EXPECT_EQ(&model, end->owner);
        EXPECT_FALSE(end->IsValid());
    }
    EXPECT_EQ(0, model.tokens.GetCount());
    // An index of -1 says that no state is current. The first push then lands at index 0, as the
    // history tests below show.
    EXPECT_EQ(-1, model.undo.index);
    EXPECT_EQ(1000, model.undo.limit);
    EXPECT_FALSE(model.undo.truncated);
    EXPECT_EQ(-1, model.maxLength);
    EXPECT_TRUE(model.selectAllOnFocus);
    EXPECT_TRUE(model.cueTextEnabled);
    EXPECT_EQ(5, model.cueTextFormat);
    EXPECT_EQ(10, model.GetChangeDelay());
    EXPECT_EQ(-1, model.completionToken);
    EXPECT_EQ(-1, model.textColor);
    EXPECT_EQ(0, model.layout.generation);
    EXPECT_EQ(nullptr, model.GetWindow());
    EXPECT_EQ(nullptr, model.GetFontHolder());
    EXPECT_TRUE(model.IsEnabled());
    EXPECT_TRUE(model.HasClearButton());
    EXPECT_FALSE(model.HasGoButton());
    EXPECT_FALSE(model.HandleKey(112, false, false)) << "F1 is no key of the table";
    KvStringArray candidates;
    // The array is filled beforehand so that the default answer can be told from an emptied list:
    // the call returns false and leaves the caller's entry in place.
    candidates.Add(L"kept");
    EXPECT_FALSE(model.GetSuggestionCandidates(candidates));
    EXPECT_EQ(1, candidates.GetCount());
    EXPECT_TRUE(model.OnEnterPressed());
}

TEST(EditModelTest, PositionsValidateToTheStartOfTheText)
{
    KvEditCtrlData model;
    Fill(model, {L"abc", L"de"});
    struct Case
    {
        int token;
        int offset;
        int tokenAfter;
        // With two tokens only the indexes 0 and 1 are valid. Any other index resets token and
        // offset together, so {2, 1} becomes {0, 0} and does not keep its offset of 1. Offsets
        // alone are not clamped, so code that indexes into the text must still check the range
        // after Validate.
        int offsetAfter;
    } cases[] = {
        {-1, -1, 0, 0}, {-1, 5, 0, 0}, {2, 1, 0, 0}, {7, 0, 0, 0},
        // A valid position keeps its offset, even beyond the text.
        {0, 2, 0, 2}, {1, 99, 1, 99}, {1, -3, 1, -3},
    };
    for (const Case& c : cases)
    {
        KvEditCtrlPosition position(&model, c.token, c.offset);
        position.Validate();
        EXPECT_EQ(c.tokenAfter, position.token) << c.token << "," << c.offset;
        EXPECT_EQ(c.offsetAfter, position.offset) << c.token << "," << c.offset;
    }
    // Without an owner there is no token list to look in, so the position is invalid even at 0,0
    // and its length reads as 0.
    KvEditCtrlPosition orphan(nullptr, 0, 0);
    EXPECT_FALSE(orphan.IsValid());
    EXPECT_EQ(0, orphan.GetTokenLength());

    // Validate sets the token index to 0 even when the model has no tokens, and that index then
    // names nothing. A caller that may meet an empty model has to ask IsValid after Validate as
    // well.
    KvEditCtrlData empty;
    KvEditCtrlPosition nowhere(&empty, 3, 3);
    nowhere.Validate();
    EXPECT_EQ(0, nowhere.token);
    EXPECT_FALSE(nowhere.IsValid());
    EXPECT_TRUE(nowhere.GetTokenText().IsEmpty());
}

TEST(EditModelTest, PositionQueriesAndOrder)
{
    KvEditCtrlData model;
    Fill(model, {L"abc", L"de"});
    struct Case
    {
        int token;
        int offset;
        bool start;
        bool endOfToken;
        bool endOfText;
        // The end of a token is reached at its length or anywhere beyond it, so offset 9 in "abc"
        // counts like offset 3. It is the end of the text only in the last token, which is why {1,
        // 2} is the one row with both flags set. Token 2 does not exist: its length is 0, but
        // offset 0 there is neither start nor end.
        int length;
    } cases[] = {
        {0, 0, true, false, false, 3}, {0, 3, false, true, false, 3}, {0, 9, false, true, false, 3},
        {1, 1, false, false, false, 2}, {1, 2, false, true, true, 2}, {2, 0, false, false, false, 0},
    };
    for (const Case& c : cases)
    {
        const KvEditCtrlPosition p(&model, c.token, c.offset);
        EXPECT_EQ(c.start, p.IsAtStartOfText()) << c.token << "," << c.offset;
        EXPECT_EQ(c.endOfToken, p.IsAtEndOfToken()) << c.token << "," << c.offset;
        EXPECT_EQ(c.endOfText, p.IsAtEndOfText()) << c.token << "," << c.offset;
        EXPECT_EQ(c.length, p.GetTokenLength()) << c.token << "," << c.offset;
    }
    EXPECT_EQ("de", Narrow(KvEditCtrlPosition(&model, 1, 0).GetTokenText()));

    // Token first, then offset; the piece never counts.
    KvEditCtrlPosition a(&model, 0, 5);
    KvEditCtrlPosition b(&model, 1, 0);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > a);
    KvEditCtrlPosition c(&model, 0, 5);
    c.piece = 7;
    EXPECT_TRUE(a == c);
    EXPECT_FALSE(a != c);
    // Within the same token the offset decides: 4 comes before 5.
    EXPECT_TRUE(KvEditCtrlPosition(&model, 0, 4) < a);
}

TEST(EditModelTest, SelectionRules)
{
    KvEditCtrlData model;
    Fill(model, {L"abcdefgh"});
    struct Case
    {
        int caretToken, caret, anchorToken, anchor;
        bool has;
        // The selection is whole when it runs from 0 to the length or further, in either
        // direction: with eight characters 0-8, 8-0 and 0-12 qualify, while 1-8 and 0-7 do not.
        // Invalid ends behave as if they stood at 0,0. So {-1, -1} against {0, 2} is a selection,
        // but the tokens 5 and 6, both missing, make none although their indexes differ.
        bool whole;
    } cases[] = {
        {0, 3, 0, 3, false, false}, {0, 0, 0, 8, true, true},   {0, 8, 0, 0, true, true},
        {0, 0, 0, 12, true, true},  {0, 1, 0, 8, true, false},  {0, 0, 0, 7, true, false},
        {-1, -1, -1, -1, false, false}, {-1, -1, 0, 2, true, false}, {5, 0, 6, 0, false, false},
    };
    for (const Case& c : cases)
    {
        KvEditCtrlSelection selection(&model);
        selection.caret = KvEditCtrlPosition(&model, c.caretToken, c.caret);
        selection.anchor = KvEditCtrlPosition(&model, c.anchorToken, c.anchor);
        // The flag starts as the opposite of the expected value, so a call that returns without
        // writing it fails the row, also where there is no selection.
        bool whole = !c.whole;
        EXPECT_EQ(c.has, selection.HasSelection(&whole)) << c.caret << "-" << c.anchor;
        EXPECT_EQ(c.whole, whole) << c.caret << "-" << c.anchor;
    }
    KvEditCtrlSelection selection(&model);
    // The caret stands behind the anchor here. Start and end go by the order in the text, not by
    // which end is the caret.
    selection.caret = KvEditCtrlPosition(&model, 0, 7);
    selection.anchor = KvEditCtrlPosition(&model, 0, 2);
    EXPECT_EQ(2, selection.GetStart().offset);
    EXPECT_EQ(7, selection.GetEnd().offset);
}

TEST(EditModelTest, TokensAnswerTheirClassNamesExactly)
{
    KvEditCtrlData model;
    KvEditCtrlToken* token = model.CreateTextToken(L"text");
    EXPECT_STREQ("KvEditCtrlTextToken", token->GetClassName());
    struct Case
    {
        const char* name;
        // Both the token's own class and its base class match. The comparison is exact: another
        // case, one letter more, a cut-off name, an empty name and a null pointer all give false.
        bool kind;
    } cases[] = {
        {"KvEditCtrlTextToken", true}, {"KvEditCtrlToken", true},     {"kveditctrltexttoken", false},
        {"KvEditCtrlTokenX", false},   {"KvEditCtrlTextTok", false},  {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.kind, token->IsKindOf(c.name)) << (c.name ? c.name : "(null)");
    EXPECT_FALSE(token->IsSpecial());
    EXPECT_FALSE(token->IsAtomic());
    EXPECT_EQ(4, token->GetLength());
    EXPECT_FALSE(token->IsEmpty());

    // The clone is a separate object with the same owner, but it is not added to the owner's token
    // list.
    KvEditCtrlToken* copy = token->Clone();
    ASSERT_NE(copy, token);
    EXPECT_TRUE(copy->IsKindOf("KvEditCtrlTextToken"));
    EXPECT_EQ(&model, copy->owner);
    EXPECT_EQ("text", Narrow(copy->GetText()));
    // The copy shares the text block until either changes.
    EXPECT_EQ(token->GetText().GetString(), copy->GetText().GetString());
    // Changing the copy has to give it a text block of its own. If it wrote into the shared block,
    // the first token would change too.
    EXPECT_TRUE(copy->SetText(L"other"));
    EXPECT_EQ("text", Narrow(token->GetText()));
    EXPECT_FALSE(copy->BuildPieces(nullptr, nullptr, nullptr, nullptr));
    // Neither token was ever added to model.tokens, so the test itself has to delete both.
    delete copy;
    delete token;
}

TEST(EditModelTest, SelectedRangeOfEachToken)
{
    KvEditCtrlData model;
    Fill(model, {L"abcdefghij"});
    // The caret is put behind the anchor on purpose: the range must still come out in rising
    // order. The end is exclusive, so 2 to 7 covers the five characters "cdefg".
    model.selection.caret = KvEditCtrlPosition(&model, 0, 7);
    model.selection.anchor = KvEditCtrlPosition(&model, 0, 2);
    int start = -1;
    int end = -1;
    model.GetSelectedRange(model.tokens[0], &start, &end);
    EXPECT_EQ(2, start);
    EXPECT_EQ(7, end);
    EXPECT_EQ("cdefg", Narrow(model.GetSelectedTokenText(model.tokens[0])));

    // A token of another model, and an empty selection, give 0 and 0.
    KvEditCtrlTextToken stranger(&model, L"abcdefghij");
    // The stranger has the same text as token 0 and names this model as its owner, but it is not
    // in model.tokens, and that is what counts. Both variables still hold 2 and 7 from the call
    // before, so the zeros show that the call writes them.
    model.GetSelectedRange(&stranger, &start, &end);
    EXPECT_EQ(0, start);
    EXPECT_EQ(0, end);
    EXPECT_TRUE(model.GetSelectedTokenText(&stranger).IsEmpty());
    model.selection.anchor = model.selection.caret;
    model.GetSelectedRange(model.tokens[0], &start, &end);
    EXPECT_EQ(0, end);

    // Across tokens: the first from the start's offset, the middle whole,
    // the last up to the end's offset; a negative start counts as 0.
    Fill(model, {L"abcd", L"efg", L"hijk", L"lm"});
    model.selection.anchor = KvEditCtrlPosition(&model, 0, 2);
    model.selection.caret = KvEditCtrlPosition(&model, 2, 1);
    // The selection runs from offset 2 of "abcd" to offset 1 of "hijk". That gives "cd" as 2-4,
    // all of "efg" as 0-3, "h" as 0-1, and nothing of "lm", which lies behind the end.
    const int expected[][2] = {{2, 4}, {0, 3}, {0, 1}, {0, 0}};
    for (int i = 0; i < 4; ++i)
    {
        model.GetSelectedRange(model.tokens[i], &start, &end);
        EXPECT_EQ(expected[i][0], start) << i;
        EXPECT_EQ(expected[i][1], end) << i;
    }
    // The selected text is the three ranges joined without a separator: "cd", "efg" and "h".
    EXPECT_EQ("cdefgh", Narrow(model.GetText(true, KvEditCtrlData::TextModel)));
    // Only the anchor moves; the caret stays in token 2. Token 1 is now the first of the
    // selection, so its range runs to its own end, 3, and the offset -4 is raised to 0.
    model.selection.anchor = KvEditCtrlPosition(&model, 1, -4);
    model.GetSelectedRange(model.tokens[1], &start, &end);
    EXPECT_EQ(0, start);
    EXPECT_EQ(3, end);

    // There is no token 9, so this call changes nothing. The next one turns "lm" into "xyz", and
    // the joined text shows both results.
    model.SetTokenText(9, L"x");
    model.SetTokenText(3, L"xyz");
    EXPECT_EQ("abcdefghijkxyz", Narrow(model.GetText(false, KvEditCtrlData::TextModel)));
    // With four tokens the valid indexes are 0 to 3. An index just outside on either side is
    // refused, and the count of 3 at the end shows that only the valid call removed a token.
    EXPECT_FALSE(model.RemoveTokenAt(4));
    EXPECT_FALSE(model.RemoveTokenAt(-1));
    EXPECT_TRUE(model.RemoveTokenAt(0));
    EXPECT_EQ(3, model.tokens.GetCount());
}

// The index of a virtual operation in its class's table (the Itanium C++
// ABI keeps one plus the byte offset of its slot in a pointer to a virtual
// member function).
template <class F>
int SlotOf(F function)
{
    // The copy below fills exactly two words. A pointer of another size would overrun the array or
    // leave part of it unset, so the build stops instead.
    static_assert(sizeof(F) == 2 * sizeof(ptrdiff_t), "a pointer to a member function is two words");
    ptrdiff_t words[2];
    // A pointer to a member function cannot be cast to an integer, so its bytes are copied out.
    std::memcpy(words, &function, sizeof(function));
    // An odd first word marks a virtual function. With 8-byte pointers a word of 17 means byte
    // offset 16 and so slot 2. An even word is the address of an ordinary function and gives -1,
    // so an operation that stops being virtual fails the checks below.
    return (words[0] & 1) ? int((words[0] - 1) / ptrdiff_t(sizeof(void*))) : -1;
}

TEST(EditModelTest, VirtualSlotsStandInTheirOrder)
{
    typedef KvEditCtrlData M;
    // Slots 1 and 2 are the two destructors.
    const int slots[] = {
        SlotOf(&M::OnSpellCheckerLoaded),     SlotOf(&M::GetText),
        SlotOf(&M::SetText),                  SlotOf(&M::GetCueText),
        SlotOf(&M::GetWindow),                SlotOf(&M::GetFontHolder),
        SlotOf(&M::IsCueTextBold),            SlotOf(&M::IsEnabled),
        SlotOf(&M::IsCentred),                SlotOf(&M::HasGoButton),
        SlotOf(&M::HasClearButton),           SlotOf(&M::HasArrowButton),
        SlotOf(&M::StartsNewTokenOnActivate), SlotOf(&M::ShowContextMenu),
        SlotOf(&M::OnEnterPressed),           SlotOf(&M::OnLinkClicked),
        SlotOf(&M::HandleKey),                SlotOf(&M::OnGoButton),
        SlotOf(&M::OnArrowButton),            SlotOf(&M::OnBeginEdit),
        SlotOf(&M::NotifyTextChanged),        SlotOf(&M::NotifyTextChangedDelayed),
        SlotOf(&M::NotifyEditEnded),          SlotOf(&M::GetChangeDelay),
        SlotOf(&M::AfterLayout),              SlotOf(&M::GetSuggestionCandidates),
        SlotOf(&M::GetSuggestionSeparators),  SlotOf(&M::CreateSuggestionDriver),
        SlotOf(&M::LayoutScrollBars),         SlotOf(&M::UpdateScrollBars),
        SlotOf(&M::CreateTextToken),
    };
    // The first operation stands in front of the destructors, so it alone has its list position as
    // its slot. From the second on the slot is the position plus 2: GetText is at position 1 and
    // in slot 3. Adding, removing or moving a virtual function shifts all that follow it, so the
    // list and the class must change together.
    EXPECT_EQ(0, slots[0]);
    for (int i = 1; i < int(sizeof(slots) / sizeof(slots[0])); ++i)
        EXPECT_EQ(i + 2, slots[i]) << "operation " << i;
    // The last operation is at position 30, which gives slot 32. The fixed number also catches an
    // operation dropped from both the class and the list, which the loop alone would let pass.
    EXPECT_EQ(32, SlotOf(&M::CreateTextToken));

    typedef KvEditCtrlToken T;
    const int tokenSlots[] = {SlotOf(&T::GetClassName), SlotOf(&T::IsKindOf),    SlotOf(&T::SetText),
                              SlotOf(&T::GetText),      SlotOf(&T::IsEmpty),     SlotOf(&T::GetLength),
                              SlotOf(&T::BuildPieces),  SlotOf(&T::IsSpecial),   SlotOf(&T::IsAtomic),
                              SlotOf(&T::Clone)};
    // Here the first operation is already in slot 2, since a virtual destructor takes two entries
    // in this ABI. The same offset therefore holds for the whole list, without the exception made
    // for the model.
    for (int i = 0; i < int(sizeof(tokenSlots) / sizeof(tokenSlots[0])); ++i)
        EXPECT_EQ(i + 2, tokenSlots[i]) << "token operation " << i;

    typedef KvSuggestion S;
    EXPECT_EQ(2, SlotOf(&S::CreateCategories));
    EXPECT_EQ(3, SlotOf(&S::AutoSelectFirst));
    EXPECT_EQ(4, SlotOf(&S::GetAnchorRect));
    EXPECT_EQ(5, SlotOf(&S::CanShow));
}

// Builds a state with a single text token, so that a test can tell states apart by their text.
// Each caller hands the new state straight to Push and does not delete it.
KvEditCtrlState* StateOf(KvEditCtrlData* model, const KvString& text)
{
    KvEditCtrlState* state = new KvEditCtrlState(model);
    state->tokens.Add(model->CreateTextToken(text));
    return state;
}

TEST(EditUndoHistoryTest, AThousandStatesAreKept)
{
    KvEditCtrlData model;
    KvEditCtrlUndoHistory& history = model.undo;
    // One push more than the limit of 1000. State "0" is dropped, so "1" moves to the front, and
    // the index follows the newest state to 999 instead of 1000.
    for (int i = 0; i < 1001; ++i)
        history.Push(StateOf(&model, KvStringFromInt(i)));
    EXPECT_EQ(1000, history.states.GetCount());
    EXPECT_EQ(999, history.index);
    EXPECT_TRUE(history.truncated);
    EXPECT_EQ("1", Narrow(history.states[0]->tokens[0]->GetText()));

    // A state pushed after going back drops those that could be redone.
    history.index = 500;
    // The states 0 to 500 stay, which is 501 of them, and the 499 behind them go. The new state is
    // added at index 501, which makes 502.
    history.Push(StateOf(&model, L"new"));
    EXPECT_EQ(502, history.states.GetCount());
    EXPECT_EQ(501, history.index);

    // While restoring, nothing is recorded.
    history.restoring = true;
    history.Push(StateOf(&model, L"ignored"));
    history.restoring = false;
    EXPECT_EQ(502, history.states.GetCount());

    model.ClearUndoHistory();
    EXPECT_EQ(0, history.states.GetCount());
    EXPECT_FALSE(history.truncated);
    EXPECT_EQ(0, history.GetTextBytes());
    // Clearing has to reset the index as well as the list; otherwise this push would not land at
    // 0.
    history.Push(StateOf(&model, L"first"));
    EXPECT_EQ(0, history.index);
}

TEST(EditUndoHistoryTest, TextHeldInAllStatesStaysWithin32MiB)
{
    // Each state of a field of a million characters holds 4 MiB of text.
    KvEditCtrlData model;
    // With four bytes to a wchar_t, 2^20 characters take 4 MiB. Eight such states come to exactly
    // 32 MiB.
    const std::wstring big(1 << 20, L'x');
    for (int i = 0; i < 20; ++i)
    {
        KvString text(big.c_str(), int(big.size()));
        // Each state has its one "y" at a place of its own, so a surviving state can be recognised
        // by that place later.
        text.SetAt(i, L'y');
        model.undo.Push(StateOf(&model, text));
        EXPECT_LE(model.undo.GetTextBytes(), KvEditCtrlUndoHistory::MaxTextBytes);
    }
    // Of the states 0 to 19 the last eight remain, 12 to 19, which is why the first one kept has
    // its "y" at 12. Eight fit only because the limit itself is allowed and just the characters
    // are counted: a few bytes of overhead for each state would leave seven.
    EXPECT_EQ(8, model.undo.states.GetCount());
    EXPECT_EQ(7, model.undo.index);
    EXPECT_TRUE(model.undo.truncated);
    // The oldest went first.
    EXPECT_EQ(L'y', model.undo.states[0]->tokens[0]->GetText()[12]);

    // One state larger than the budget is still kept: it is the current text.
    const std::wstring huge((40 << 20) / sizeof(wchar_t), L'z');
    // This text takes 40 MiB, more than the whole budget. All eight older states go, and the
    // trimming has to stop before the state just pushed, so that the index still names one.
    model.undo.Push(StateOf(&model, KvString(huge.c_str(), int(huge.size()))));
    EXPECT_EQ(1, model.undo.states.GetCount());
    EXPECT_EQ(0, model.undo.index);
}

}  // namespace
