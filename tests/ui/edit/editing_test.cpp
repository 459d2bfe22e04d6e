// Changing the text of the edit model without a window: the three text
// forms, setting and normalising text, insertion with the length limit and
// inline completion, the change step with its notifications and timer,
// undo and redo, and activation.
#include "EditTestSupport.h"

using namespace kvtest;

namespace {

// What GetText can return: plain text with tags dropped and entities decoded, the model text as
// stored, or markup, which for a selection adds the tags open around it.
const int kPlain = KvEditCtrlData::TextPlain;
const int kModel = KvEditCtrlData::TextModel;
const int kMarkup = KvEditCtrlData::TextMarkup;

// A CR LF pair counts as one break, a lone CR or LF as one too. A single-line field stores a space
// for each, so "a\r\n\r\nb\rc" becomes "a", two spaces, "b c". A tab becomes four spaces unless
// the field lets tabs be typed.
TEST(EditTextTest, LineBreaksAndTabsByTheKindOfField)
{
    struct Case
    {
        const char* what;
        bool multiLine;
        bool tabTyped;
        bool designView;
        const wchar_t* text;
        const char* stored;
        // The plain form is not just the input read back. Multi-line text is stored with LF and
        // returned with CR LF, but a design view break, stored as a br tag, returns as LF; control
        // characters stay in their escaped form.
        const char* plain;
    } cases[] = {
        {"single line", false, false, false, L"a\nb", "a b", "a b"},
        {"each break apart", false, false, false, L"a\r\n\r\nb\rc", "a  b c", "a  b c"},
        {"multi-line", true, false, false, L"a\nb", "a\nb", "a\r\nb"},
        {"CR LF and CR", true, false, false, L"a\r\nb\rc", "a\nb\nc", "a\r\nb\r\nc"},
        {"tab as spaces", false, false, false, L"a\tb", "a    b", "a    b"},
        {"tab typed", false, true, false, L"a\tb", "a\tb", "a\tb"},
        {"design view", false, false, true, L"a<b", "a&lt;b", "a<b"},
        {"design view escapes", false, false, true, L"a<b & \"c\" 'd'", "a&lt;b &amp; &quot;c&quot; 'd'",
         "a<b & \"c\" 'd'"},
        {"design view controls", false, false, true, L"x\x01y\x1f", "x&#x1;y&#x1f;", "x&#x1;y&#x1f;"},
        {"design view breaks", true, false, true, L"a\r\nb", "a<br />b", "a\nb"},
    };
    for (const Case& c : cases)
    {
        // The options are set before the text, since normalising and escaping happen as the text
        // enters.
        RecordingModel model;
        model.multiLine = c.multiLine;
        model.tabTyped = c.tabTyped;
        model.designView = c.designView;
        EXPECT_TRUE(model.SetText(c.text, KvEditCtrlData::ChangeNotify, false));
        EXPECT_EQ(c.stored, model.Text()) << c.what;
        EXPECT_EQ(c.plain, Narrow(model.GetText(false, kPlain))) << c.what;
        // Breaks inside the text do not split it: each row ends up as a single token.
        EXPECT_EQ(1, model.tokens.GetCount()) << c.what;
    }
}

// Break tags are brought to one spelling whatever their case or spacing, and complete comments
// vanish, while one that is not closed stays as it is. Tabs and line breaks become spaces even in
// a multi-line field, because in markup a break is a tag.
TEST(EditTextTest, MarkupEnteringDesignView)
{
    struct Case
    {
        bool multiLine;
        const wchar_t* markup;
        const char* stored;
    } cases[] = {
        {false, L"a<BR>b<br >c", "a<br />b<br />c"},
        {false, L"x<!-- note -->y<!--z", "xy<!--z"},
        {false, L"a\tb", "a b"},
        {true, L"a\nb", "a b"},
        {false, L"<b>&amp;</b>", "<b>&amp;</b>"},
    };
    for (const Case& c : cases)
    {
        RecordingModel model;
        model.designView = true;
        model.multiLine = c.multiLine;
        ASSERT_TRUE(model.InsertText(c.markup, false, KvEditCtrlData::MarkupInput, 0));
        EXPECT_EQ(c.stored, model.Text()) << Narrow(c.markup);
    }
}

TEST(EditTextTest, TheThreeFormsInDesignView)
{
    RecordingModel model;
    model.designView = true;
    // The second argument is the caret's offset in the stored text.
    model.Put(L"x&amp;<b>y</b><br />z", 0);
    EXPECT_EQ("x&y\nz", Narrow(model.GetText(false, kPlain)));
    EXPECT_EQ("x&amp;<b>y</b><br />z", Narrow(model.GetText(false, kModel)));
    EXPECT_EQ("x&amp;<b>y</b><br />z", Narrow(model.GetText(false, kMarkup)));
    // The "y" selected.
    model.selection.caret.offset = 9;
    model.selection.anchor.offset = 10;
    EXPECT_EQ("y", Narrow(model.GetText(true, kPlain)));
    EXPECT_EQ("y", Narrow(model.GetText(true, kModel)));
    EXPECT_EQ("<b>y</b>", Narrow(model.GetText(true, kMarkup)));
    // Without a selection the whole text.
    model.selection.anchor.offset = 9;
    EXPECT_EQ("x&y\nz", Narrow(model.GetText(true, kPlain)));

    // Outside design view the markup is text.
    model.designView = false;
    // Caret 0 and anchor 6 select all six characters, so both reads go through the selection and
    // still change line breaks by the form asked for.
    model.Put(L"a<b>\nc", 0, 6);
    EXPECT_EQ("a<b>\r\nc", Narrow(model.GetText(true, kPlain)));
    EXPECT_EQ("a<b>\nc", Narrow(model.GetText(true, kMarkup)));
}

TEST(EditTextTest, SettingTheSameTextRecordsNothing)
{
    RecordingModel model;
    model.multiLine = true;
    model.SetText(L"a\nb", KvEditCtrlData::ChangeNotify, false);
    ASSERT_EQ(1, model.undo.states.GetCount());
    EXPECT_EQ(1, model.Count("changed"));
    // The pointer is kept to show that an equal text leaves the token object in place, and does
    // not swap it for one with the same content.
    KvEditCtrlToken* token = model.tokens[0];
    // Equal in the plain form (CR LF), or as model text.
    model.SetText(L"a\r\nb", KvEditCtrlData::ChangeNotify, false);
    model.SetText(L"a\nb", KvEditCtrlData::ChangeNotify, true);
    EXPECT_EQ(token, model.tokens[0]);
    EXPECT_EQ(1, model.undo.states.GetCount());
    EXPECT_EQ(1, model.Count("changed"));
    // Forced: replaced, recorded and told even though it is the same.
    model.SetText(L"a\nb", KvEditCtrlData::ChangeForce, true);
    EXPECT_EQ(2, model.undo.states.GetCount());
    EXPECT_EQ(2, model.Count("changed"));
    // Quiet: recorded, not told.
    model.SetText(L"c", KvEditCtrlData::ChangeQuiet, false);
    EXPECT_EQ(3, model.undo.states.GetCount());
    EXPECT_EQ(2, model.Count("changed"));
    // The last known text is brought up to date even though nobody was told of the change.
    EXPECT_EQ("c", Narrow(model.lastText));
    // An empty text leaves no token.
    model.SetText(L"", KvEditCtrlData::ChangeNotify, false);
    EXPECT_EQ(0, model.tokens.GetCount());
    EXPECT_EQ("changed ", model.log.back());

    // Appending: an empty text only when asked; plain text is normalised.
    EXPECT_EQ(-1, model.AppendText(L"", false, KvEditCtrlData::ChangeNotify, false));
    EXPECT_EQ(0, model.AppendText(L"", true, KvEditCtrlData::ChangeNotify, false));
    model.multiLine = false;
    // Passed as plain text, the break turns into a space in a single-line field; passed as model
    // text in the next call, it is stored untouched.
    EXPECT_EQ(1, model.AppendText(L"x\ny", false, KvEditCtrlData::ChangeNotify, false));
    EXPECT_EQ(2, model.AppendText(L"\n", false, KvEditCtrlData::ChangeNotify, true));
    EXPECT_EQ("x y\n", model.Text());
}

TEST(EditTextTest, TheChangeStepAsksTheWindowForItsTimer)
{
    WindowedModel w;
    RecordingModel& model = w.model;
    // With a delay set, a change does not notify at once: it restarts timer 1 and leaves the
    // change pending.
    model.changeDelayMs = 25;

    struct Step
    {
        const wchar_t* text;
        int mode;
        // The requests to the window in order. An empty string means that the change step did not
        // run, so no new layout is expected either.
        const char* asked;
        // An equal text leaves an outstanding notification pending. A quiet change cancels it by
        // killing the timer, so the earlier "a" is not told afterwards.
        bool pending;
    } steps[] = {
        {L"a", KvEditCtrlData::ChangeNotify, "kill timer 1; set timer 1 25; ", true},
        {L"a", KvEditCtrlData::ChangeNotify, "", true},
        {L"b", KvEditCtrlData::ChangeQuiet, "kill timer 1; ", false},
        {L"b", KvEditCtrlData::ChangeForce, "kill timer 1; set timer 1 25; ", true},
    };
    for (const Step& step : steps)
    {
        w.asked.clear();
        // Taken anew for each step, so that the check below measures one call to SetText and no
        // earlier layouts.
        const int layouts = w.window.GetLayoutCount();
        model.SetText(step.text, step.mode, true);
        EXPECT_EQ(step.asked, w.Asked()) << Narrow(step.text) << " " << step.mode;
        EXPECT_EQ(step.pending, model.changePending);
        // Every change step lays the window out again; an equal text takes none.
        EXPECT_EQ(layouts + (*step.asked ? 1 : 0), w.window.GetLayoutCount());
    }
    // The spell checker's results lay the window out again too.
    const int layouts = w.window.GetLayoutCount();
    // No window timer and no text change is involved; the call by itself has to cause the layout.
    model.OnSpellCheckerLoaded(nullptr, true);
    EXPECT_EQ(layouts + 1, w.window.GetLayoutCount());

    // Enter in a single-line field: notification 1000 through the window.
    w.asked.clear();
    EXPECT_TRUE(model.OnEnterPressed());
    EXPECT_EQ("notify 1000 0 0; ", w.Asked());
}

// An insertion replaces the selection, puts the caret behind the new text plus the adjustment, and
// lets the anchor follow unless keepAnchor is set.
TEST(EditInsertTest, TypingAndReplacing)
{
    RecordingModel model;
    // Into a model without tokens: the first token is made.
    ASSERT_TRUE(model.InsertText(L"ab", false, KvEditCtrlData::PlainInput, 0));
    EXPECT_EQ("ab", model.Text());
    EXPECT_EQ(2, model.Caret());
    EXPECT_EQ(2, model.Anchor());
    EXPECT_EQ(1, model.Count("changed ab"));

    model.Put(L"abcde", 2);
    ASSERT_TRUE(model.InsertText(L"XY", false, KvEditCtrlData::PlainInput, 0));
    EXPECT_EQ("abXYcde", model.Text());
    EXPECT_EQ(4, model.Caret());
    EXPECT_EQ(4, model.Anchor());

    // A selection is replaced; with keepAnchor the new text stays selected.
    model.Put(L"abcde", 3, 1);
    ASSERT_TRUE(model.InsertText(L"XYZ", true, KvEditCtrlData::PlainInput, 0));
    EXPECT_EQ("aXYZde", model.Text());
    EXPECT_EQ(4, model.Caret());
    EXPECT_EQ(1, model.Anchor());
    // The same selection made backwards, with the caret before the anchor, has to give the same
    // text.
    model.Put(L"abcde", 1, 3);
    ASSERT_TRUE(model.InsertText(L"XYZ", false, KvEditCtrlData::PlainInput, 0));
    EXPECT_EQ("aXYZde", model.Text());
    EXPECT_EQ(4, model.Caret());
    EXPECT_EQ(4, model.Anchor());

    // The caret adjustment moves the caret back into what was inserted.
    model.Put(L"ab", 1);
    // Two characters inserted at 1 put the caret at 3, and the adjustment of -1 takes it to 2,
    // between the brackets.
    ASSERT_TRUE(model.InsertText(L"()", false, KvEditCtrlData::PlainInput, -1));
    EXPECT_EQ("a()b", model.Text());
    EXPECT_EQ(2, model.Caret());

    // A caret beyond the text inserts at its end.
    model.Put(L"ab", 9);
    ASSERT_TRUE(model.InsertText(L"c", false, KvEditCtrlData::PlainInput, 0));
    EXPECT_EQ("abc", model.Text());
    EXPECT_EQ(3, model.Caret());
}

TEST(EditInsertTest, RefusedWhenNotEditable)
{
    struct Case
    {
        const char* what;
        int editMode;
        bool enabled;
        const wchar_t* text;
    } cases[] = {
        {"display only", KvEditCtrlData::DisplayOnly, true, L"x"},
        {"read-only", KvEditCtrlData::ReadOnly, true, L"x"},
        {"disabled", KvEditCtrlData::Editable, false, L"x"},
        {"empty", KvEditCtrlData::Editable, true, L""},
    };
    for (const Case& c : cases)
    {
        RecordingModel model;
        model.Put(L"abc", 1);
        // Set after the text is in place, so that the refusal concerns the typing and not the
        // preparation.
        model.editMode = c.editMode;
        model.enabled = c.enabled;
        EXPECT_FALSE(model.InsertText(c.text, false, KvEditCtrlData::PlainInput, 0)) << c.what;
        EXPECT_EQ("abc", model.Text()) << c.what;
        // The row with the empty text is editable, so Delete and Cut are tried just on the fields
        // that refuse changes.
        if (*c.text)
        {
            model.Delete();
            model.Cut();
            EXPECT_EQ("abc", model.Text()) << c.what;
        }
        EXPECT_EQ(0, model.Count("changed")) << c.what;
    }
}

// The room is the limit minus what is there: 5 - 3 leaves two of "defg". Text already over the
// limit is kept and takes nothing more. In design view typed text counts before escaping, so "ab"
// plus two escaped brackets fits a limit of 4 although ten characters are stored.
TEST(EditInsertTest, TheLengthLimit)
{
    struct Case
    {
        const char* what;
        // Zero means no limit.
        int maxLength;
        bool designView;
        const wchar_t* before;
        const wchar_t* typed;
        int mode;
        const char* after;
    } cases[] = {
        {"cut to the room", 5, false, L"abc", L"defg", KvEditCtrlData::PlainInput, "abcde"},
        {"full", 5, false, L"abcde", L"x", KvEditCtrlData::PlainInput, "abcde"},
        {"beyond full", 3, false, L"abcde", L"x", KvEditCtrlData::PlainInput, "abcde"},
        {"no limit", 0, false, L"abc", L"defg", KvEditCtrlData::PlainInput, "abcdefg"},
        // Plain text in design view counts as typed and is escaped after the cut.
        {"escaped after", 4, true, L"ab", L"<>&", KvEditCtrlData::PlainInput, "ab&lt;&gt;"},
        // Markup is cut after its last whole unit.
        {"no partial tag", 5, true, L"", L"<b></b>", KvEditCtrlData::MarkupInput, "<b>"},
        {"no partial entity", 5, true, L"ab", L"&amp;x", KvEditCtrlData::MarkupInput, "ab"},
        {"whole entity", 5, true, L"", L"&amp;x", KvEditCtrlData::MarkupInput, "&amp;"},
        // The visible characters of the text count in design view.
        {"visible count", 4, true, L"<b>ab</b>", L"xyz", KvEditCtrlData::PlainInput, "<b>ab</b>xy"},
    };
    for (const Case& c : cases)
    {
        RecordingModel model;
        model.designView = c.designView;
        model.maxLength = c.maxLength;
        model.Put(c.before, int(wcslen(c.before)));
        // The result is not checked, because in some rows nothing fits; the text alone decides.
        model.InsertText(c.typed, false, c.mode, 0);
        EXPECT_EQ(c.after, model.Text()) << c.what;
    }
}

// The selection counts as free room: at limit 5, replacing two of five characters leaves 5 - 3 =
// 2, so "XYZ" is cut to "XY". The caret ends behind what was stored, at 1 + 2 = 3, and not where
// the uncut text would have ended.
TEST(EditInsertTest, TypingOverASelectionUsesTheRoomItFrees)
{
    struct Case
    {
        const char* what;
        // The rows select in both directions; room and result must not depend on which end the
        // caret is at.
        int caret, anchor;
        const wchar_t* typed;
        const char* after;
        int caretAfter;
    } cases[] = {
        {"two over two at the limit", 3, 1, L"XY", "aXYde", 3},
        {"three over two: one is cut", 1, 3, L"XYZ", "aXYde", 3},
        {"over the whole text", 0, 5, L"vwxyz!", "vwxyz", 5},
        {"one over one", 4, 5, L"E", "abcdE", 5},
    };
    for (const Case& c : cases)
    {
        RecordingModel model;
        model.maxLength = 5;
        model.Put(L"abcde", c.caret, c.anchor);
        EXPECT_TRUE(model.InsertText(c.typed, false, KvEditCtrlData::PlainInput, 0)) << c.what;
        EXPECT_EQ(c.after, model.Text()) << c.what;
        EXPECT_EQ(c.caretAfter, model.Caret()) << c.what;
        EXPECT_EQ(c.caretAfter, model.Anchor()) << c.what;
    }
}

TEST(EditInsertTest, TheLimitNeverStoresAPartialTag)
{
    const KvString markup(L"<b>x&lt;y</b>z");
    // Indexed by the limit, so the first entry is a filler. The units end at 3, 4, 8, 9, 13 and 14
    // characters; between two of these the shorter text stands. Limits 4 to 7, for example, all
    // stop before the entity.
    const char* expected[] = {"", "", "", "<b>", "<b>x", "<b>x", "<b>x", "<b>x", "<b>x&lt;",
                              "<b>x&lt;y", "<b>x&lt;y", "<b>x&lt;y", "<b>x&lt;y", "<b>x&lt;y</b>", "<b>x&lt;y</b>z"};
    // Starts at 1, since 0 would switch the limit off.
    for (int limit = 1; limit <= 14; ++limit)
    {
        RecordingModel model;
        model.designView = true;
        model.maxLength = limit;
        model.InsertText(markup, false, KvEditCtrlData::MarkupInput, 0);
        EXPECT_EQ(expected[limit], model.Text()) << "limit " << limit;
    }
}

// The rest of the one matching candidate is added and selected, with the caret after the typed
// part: "ab" becomes "abcd" with caret 2 and anchor 4, so the next letter replaces the proposal.
// Matching ignores case. Candidates that differ count as ambiguous, even if just in case;
// identical ones count once.
TEST(EditInsertTest, InlineCompletion)
{
    struct Case
    {
        const char* what;
        std::vector<const wchar_t*> candidates;
        // With separators the value after the last one is completed: "x; al" has "al" to match,
        // and the earlier "x" is kept.
        const wchar_t* separators;
        const wchar_t* before;
        const wchar_t* typed;
        const char* text;
        int caret;
        int anchor;
        // Accepting writes the candidate in its own case, so "ABcd" turns into "abcd". An empty
        // string marks a row where there is nothing to accept.
        const char* accepted;
    } cases[] = {
        {"one candidate", {L"abcd"}, L"", L"a", L"b", "abcd", 2, 4, "abcd"},
        {"two differing in case", {L"abcd", L"Abcd"}, L"", L"a", L"b", "ab", 2, 2, ""},
        {"the same twice", {L"abcd", L"abcd", L"xyz"}, L"", L"a", L"b", "abcd", 2, 4, "abcd"},
        {"the candidate's case", {L"abcd"}, L"", L"A", L"B", "ABcd", 2, 4, "abcd"},
        {"complete already", {L"ab"}, L"", L"a", L"b", "ab", 2, 2, ""},
        {"too short", {L"a"}, L"", L"a", L"b", "ab", 2, 2, ""},
        {"last value only", {L"beta", L"alpha"}, L"; ", L"x; a", L"l", "x; alpha", 5, 8, "x; alpha"},
    };
    for (const Case& c : cases)
    {
        RecordingModel model;
        model.hasCandidates = true;
        for (const wchar_t* candidate : c.candidates)
            model.candidates.Add(candidate);
        model.separators = c.separators;
        model.Put(c.before, int(wcslen(c.before)));
        ASSERT_TRUE(model.InsertText(c.typed, false, KvEditCtrlData::PlainInput, 0)) << c.what;
        EXPECT_EQ(c.text, model.Text()) << c.what;
        EXPECT_EQ(c.caret, model.Caret()) << c.what;
        EXPECT_EQ(c.anchor, model.Anchor()) << c.what;
        // True exactly when a proposal was pending. In either case no completion state may remain,
        // or a later call could apply an old candidate.
        EXPECT_EQ(*c.accepted != 0, model.AcceptCompletion()) << c.what;
        if (*c.accepted)
        {
            EXPECT_EQ(c.accepted, model.Text()) << c.what;
            // The caret moves to the end of the value and the selection collapses, so typing goes
            // on behind the completed text.
            EXPECT_EQ(c.anchor, model.Caret()) << c.what;
            EXPECT_EQ(c.anchor, model.Anchor()) << c.what;
        }
        EXPECT_EQ(-1, model.completionToken) << c.what;
        EXPECT_TRUE(model.completionText.IsEmpty()) << c.what;
    }
}

TEST(EditInsertTest, CompletionIsOfferedOnlyAtTheEndAndWithoutThePopup)
{
    RecordingModel model;
    model.hasCandidates = true;
    model.candidates.Add(L"abcd");
    // Typing one letter after another: each keeps proposing the rest.
    model.Put(L"", 0);
    model.InsertText(L"a", false, KvEditCtrlData::PlainInput, 0);
    EXPECT_EQ("abcd", model.Text());
    EXPECT_EQ(1, model.Caret());
    EXPECT_EQ(4, model.Anchor());
    // The proposed "bcd" is still selected, so the "b" replaces it. The text is "ab" for a moment
    // and is then completed again, with the caret one further.
    model.InsertText(L"b", false, KvEditCtrlData::PlainInput, 0);
    EXPECT_EQ("abcd", model.Text());
    EXPECT_EQ(2, model.Caret());
    EXPECT_EQ(4, model.Anchor());
    // Index of the token that holds the proposal; -1 would mean that there is none.
    EXPECT_EQ(0, model.completionToken);

    // "abc" would match the candidate, but the caret stands before the "c", so nothing is
    // proposed.
    model.Put(L"ac", 1);
    model.InsertText(L"b", false, KvEditCtrlData::PlainInput, 0);
    EXPECT_EQ("abc", model.Text());
    EXPECT_FALSE(model.AcceptCompletion());

    // The popup takes the place of inline completion: the same typing that gave "abcd" now leaves
    // "ab".
    model.suggestionsEnabled = true;
    model.Put(L"a", 1);
    model.InsertText(L"b", false, KvEditCtrlData::PlainInput, 0);
    EXPECT_EQ("ab", model.Text());
}

TEST(EditInsertTest, TheSuggestionDriverSeesTheLastValue)
{
    RecordingModel model;
    model.separators = L";";
    model.Put(L"one;", 4);
    model.InsertText(L"t", false, KvEditCtrlData::PlainInput, 0);
    // While suggestions are off, typing makes no driver at all.
    EXPECT_EQ(0, model.driversMade);
    EXPECT_FALSE(model.SuggestionHasFocus());

    model.suggestionsEnabled = true;
    // The next change creates the driver, which gets the value behind the last separator: "tw" out
    // of "one;tw".
    model.InsertText(L"w", false, KvEditCtrlData::PlainInput, 0);
    ASSERT_EQ(1, model.driversMade);
    ASSERT_TRUE(model.suggestion);
    EXPECT_EQ("tw", Narrow(model.suggestion->GetSearchText()));
    // The separator and the new value arrive in one insertion. The driver made before is kept and
    // just searches for the new last value.
    model.InsertText(L";x", false, KvEditCtrlData::PlainInput, 0);
    EXPECT_EQ(1, model.driversMade);
    EXPECT_EQ("x", Narrow(model.suggestion->GetSearchText()));
    model.CloseSuggestion();
    EXPECT_FALSE(model.SuggestionHasFocus());
    model.DropSuggestion();
    EXPECT_FALSE(model.suggestion);
}

TEST(EditUndoTest, AThousandChangesAndTheirUndo)
{
    RecordingModel model;
    model.SetText(L"start", KvEditCtrlData::ChangeNotify, false);
    model.Put(L"start", 5);
    for (int i = 0; i < 1000; ++i)
        model.InsertText(L"x", false, KvEditCtrlData::PlainInput, 0);
    // The first text and 1000 insertions make 1001 states, one more than are kept, so the oldest
    // is dropped and the history is marked as truncated. The index 999 is the last state.
    EXPECT_EQ(1000, model.undo.states.GetCount());
    EXPECT_TRUE(model.undo.truncated);
    EXPECT_EQ(999, model.undo.index);

    model.log.clear();
    model.Undo();
    EXPECT_EQ(998, model.undo.index);
    // The full text has 5 + 1000 = 1005 characters; one undo takes back one insertion and notifies
    // once.
    EXPECT_EQ(1004, model.GetText(false, kModel).GetLength());
    EXPECT_EQ(1, model.Count("changed"));
    model.Redo();
    EXPECT_EQ(1005, model.GetText(false, kModel).GetLength());
    model.Redo();  // nothing after the last
    EXPECT_EQ(999, model.undo.index);
    EXPECT_EQ(1000, model.undo.states.GetCount());
}

TEST(EditUndoTest, BackToTheFirstStateSelectsEverything)
{
    RecordingModel model;
    model.SetText(L"one", KvEditCtrlData::ChangeNotify, false);
    // Put moves the caret without recording a state: the text set first and the two insertions
    // account for the three states.
    model.Put(L"one", 3);
    model.InsertText(L"2", false, KvEditCtrlData::PlainInput, 0);
    model.InsertText(L"3", false, KvEditCtrlData::PlainInput, 0);
    ASSERT_EQ(3, model.undo.states.GetCount());

    model.Undo();
    EXPECT_EQ("one2", model.Text());
    EXPECT_EQ(4, model.Caret());
    EXPECT_FALSE(model.selection.HasSelection());
    // The first state has no typing before it, so the whole text is selected and no single caret
    // position is restored.
    model.Undo();
    EXPECT_EQ("one", model.Text());
    bool whole = false;
    EXPECT_TRUE(model.selection.HasSelection(&whole));
    EXPECT_TRUE(whole);
    EXPECT_EQ(0, model.undo.index);
    // The field has the focus afterwards, so typing can go on at once.
    EXPECT_TRUE(model.hasFocus);
    // Nothing before the first state.
    model.Undo();
    EXPECT_EQ("one", model.Text());
    EXPECT_EQ(0, model.undo.index);
    EXPECT_EQ(3, model.undo.states.GetCount());

    // A change after undoing drops what could have been redone.
    model.Redo();
    EXPECT_EQ("one2", model.Text());
    // The states are "one", "one2" and "one23", with the index on the second. The insertion drops
    // the third and adds its own, so the count stays 3 and the redo below finds nothing.
    model.InsertText(L"!", false, KvEditCtrlData::PlainInput, 0);
    EXPECT_EQ(3, model.undo.states.GetCount());
    model.Redo();
    EXPECT_EQ("one2!", model.Text());
}

TEST(EditUndoTest, AFieldThatTakesNoTypingIsNotUndone)
{
    RecordingModel model;
    model.SetText(L"one", KvEditCtrlData::ChangeNotify, false);
    model.SetText(L"two", KvEditCtrlData::ChangeNotify, false);
    // The check comes before the index moves, so a refused undo leaves the history as it was and
    // works once the field is editable again.
    model.editMode = KvEditCtrlData::ReadOnly;
    model.Undo();
    EXPECT_EQ("two", model.Text());
    EXPECT_EQ(1, model.undo.index);
    model.editMode = KvEditCtrlData::Editable;
    model.Undo();
    EXPECT_EQ("one", model.Text());
    model.enabled = false;
    // There is a state to go forward to, "two", so it is the disabled field that stops the redo.
    model.Redo();
    EXPECT_EQ("one", model.Text());
}

TEST(EditUndoTest, APasswordFieldKeepsNoStates)
{
    RecordingModel model;
    model.SetText(L"secret", KvEditCtrlData::ChangeNotify, false);
    ASSERT_EQ(1, model.undo.states.GetCount());
    // Switched on with one state already recorded. After the typing that one is gone too, so the
    // earlier text cannot be brought back.
    model.password = true;
    model.Put(L"secret", 6);
    model.InsertText(L"1", false, KvEditCtrlData::PlainInput, 0);
    model.InsertText(L"2", false, KvEditCtrlData::PlainInput, 0);
    EXPECT_EQ("secret12", model.Text());
    EXPECT_EQ(0, model.undo.states.GetCount());
    // One notification for the text set first and one for each insertion: keeping no states does
    // not silence the changes.
    EXPECT_EQ(3, model.Count("changed"));
    model.Undo();
    EXPECT_EQ("secret12", model.Text());
}

TEST(EditActivationTest, TheFirstActivationSelectsEverything)
{
    RecordingModel model;
    model.SetText(L"abc", KvEditCtrlData::ChangeNotify, false);
    model.log.clear();
    // No position and mode -1 select all: the anchor goes to the start and the caret to the end.
    // The log shows that activation begins editing without reporting a change.
    ASSERT_TRUE(model.SetCaret(nullptr, -1));
    EXPECT_TRUE(model.hasFocus);
    EXPECT_EQ("begin edit; ", model.Joined());
    EXPECT_EQ(3, model.Caret());
    EXPECT_EQ(0, model.Anchor());
    EXPECT_EQ(1, model.tokens.GetCount());

    // Focused already: nothing to activate.
    EXPECT_FALSE(model.SetCaretIfNotFocused(-1));
    // Losing the focus ends editing once.
    model.LoseFocus(true);
    // The second call finds the field without the focus and must not report the end of editing
    // again.
    model.LoseFocus(true);
    EXPECT_FALSE(model.hasFocus);
    EXPECT_EQ(1, model.Count("edit ended"));

    // A position: the caret goes there; no select-all with mode 0.
    const KvEditCtrlPosition at(&model, 0, 1);
    ASSERT_TRUE(model.SetCaret(&at, 0));
    EXPECT_EQ(1, model.Caret());
    EXPECT_EQ(1, model.Anchor());
    // A position past the text takes the last token, before it the first.
    model.LoseFocus(false);
    const KvEditCtrlPosition past(&model, 5, 0);
    ASSERT_TRUE(model.SetCaret(&past, 0));
    EXPECT_EQ(0, model.selection.caret.token);
    EXPECT_EQ(0, model.Caret());
}

TEST(EditActivationTest, AnEmptyFieldGetsItsTokenAndRefusalsKeepTheFocusAway)
{
    RecordingModel model;
    ASSERT_TRUE(model.SetCaret(nullptr, -1));
    EXPECT_EQ(1, model.tokens.GetCount());
    // A caret needs a token to stand in, so activating an empty field adds an empty one.
    EXPECT_TRUE(model.tokens[0]->IsEmpty());
    EXPECT_TRUE(model.selection.caret.IsValid());

    RecordingModel disabled;
    disabled.enabled = false;
    EXPECT_FALSE(disabled.SetCaret(nullptr, -1));
    EXPECT_FALSE(disabled.hasFocus);
    // The refusal comes before the empty token is made, so a disabled field is left unchanged.
    EXPECT_EQ(0, disabled.tokens.GetCount());

    RecordingModel display;
    display.editMode = KvEditCtrlData::DisplayOnly;
    EXPECT_FALSE(display.SetCaret(nullptr, -1));
    EXPECT_FALSE(display.hasFocus);

    // Re-entry answers false at once.
    RecordingModel inside;
    // Sets the guard by hand, as it stands while an outer SetCaret is running, for example when a
    // notification calls back into the model.
    inside.inSetCaret = true;
    EXPECT_FALSE(inside.SetCaret(nullptr, -1));
    EXPECT_TRUE(inside.log.empty());
}

TEST(EditActivationTest, ClearingEmptiesAndActivatesAgain)
{
    RecordingModel model;
    model.SetText(L"abc", KvEditCtrlData::ChangeNotify, false);
    model.Clear();
    // The old token is removed, and the activation that follows puts an empty one in its place for
    // the caret.
    EXPECT_EQ(1, model.tokens.GetCount());
    EXPECT_TRUE(model.tokens[0]->IsEmpty());
    EXPECT_TRUE(model.hasFocus);
    EXPECT_EQ(0, model.Caret());
    EXPECT_EQ("", model.Text());
    EXPECT_EQ(2, model.Count("changed"));
    // One more entry follows this one: the empty text is told first, before the field is activated
    // again.
    EXPECT_EQ("changed ", model.log[model.log.size() - 2]);
}

TEST(EditActivationTest, TheWindowGetsTheFocusAndTheBlinkingCaret)
{
    WindowedModel w;
    RecordingModel& model = w.model;
    model.SetText(L"abc", KvEditCtrlData::ChangeQuiet, false);
    w.asked.clear();
    ASSERT_TRUE(model.SetCaret(nullptr, -1));
    // Guards the two reads by index below.
    ASSERT_GE(w.asked.size(), 2u);
    EXPECT_EQ("focus", w.asked[0]);
    // Timer 2 drives the blinking at 530 ms; it is separate from timer 1, which delays the change
    // notification.
    EXPECT_EQ("set timer 2 530", w.asked[1]);
    // Nothing is painted in this test, so a caret rectangle is filled in by hand to show that
    // losing the focus empties it.
    model.caretRect = KvRect(3, 2, 4, 18);
    w.asked.clear();
    model.LoseFocus(false);
    EXPECT_TRUE(model.caretRect.IsEmpty());
    EXPECT_EQ("kill timer 2; ", w.Asked());

    // A disabled field only passes the focus to its window.
    w.window.enabled = false;
    w.asked.clear();
    EXPECT_FALSE(model.SetCaret(nullptr, -1));
    EXPECT_EQ("focus; ", w.Asked());
    EXPECT_FALSE(model.hasFocus);
}

}  // namespace
