// Moving and deleting through the text: plain steps, the stops of design
// view (forward, backward, over long tags, with the kept boundaries after
// edits), deleting one unit, tokens, typing inside an element, and a
// selection deleted at once matching the unit-by-unit rule on generated
// markup.
#include "EditTestSupport.h"

#include <random>

using namespace kvtest;

namespace {

// Every place a caret may stop, from 0 by forward steps.
std::vector<int> StopsForward(RecordingModel& model, int flags)
{
    // The offset 0 is listed without asking Step, even when a tag stands there. The loop relies on
    // Step returning false once it can't move; a step that returned true in place would never end
    // it.
    KvEditCtrlPosition p(&model, 0, 0);
    std::vector<int> stops{0};
    while (p.Step(1, flags))
        stops.push_back(p.offset);
    return stops;
}

// The same from the end by backward steps, in rising order.
std::vector<int> StopsBackward(RecordingModel& model, int flags)
{
    // Both walks look at token 0 only, which is enough because plain and design steps do not leave
    // their token.
    KvEditCtrlPosition p(&model, 0, model.tokens[0]->GetLength());
    std::vector<int> stops{p.offset};
    while (p.Step(-1, flags))
        stops.insert(stops.begin(), p.offset);
    return stops;
}

// Joined into one string, a whole list of stops is compared at once, and a failure prints both
// lists in full.
std::string Join(const std::vector<int>& values)
{
    std::string all;
    for (int v : values)
        all += (all.empty() ? "" : " ") + std::to_string(v);
    return all;
}

TEST(EditStepTest, PlainStepsStayInTheirToken)
{
    RecordingModel model;
    model.tokens.Add(model.CreateTextToken(L"ab"));
    model.tokens.Add(model.CreateTextToken(L"cd"));
    KvEditCtrlPosition p(&model, 0, 1);
    EXPECT_TRUE(p.Step(1));
    EXPECT_EQ(2, p.offset);
    // At the end of "ab" the step fails and does not go on to "cd". Crossing to another token is
    // left to the caller.
    EXPECT_FALSE(p.Step(1));
    EXPECT_EQ(0, p.token);
    // A count larger than the way left stops at the edge: five steps back from 2 end at 0.
    p.StepBy(-5);
    EXPECT_EQ(0, p.offset);
    EXPECT_FALSE(p.Step(-1));
    EXPECT_FALSE(p.Step(0));
    KvEditCtrlPosition beyond(&model, 1, 9);
    // An offset beyond the text is first brought back to the length, and that is the whole step:
    // from 9 in "cd" the position goes to 2, not to 1.
    EXPECT_TRUE(beyond.Step(-1));
    EXPECT_EQ(2, beyond.offset);
    KvEditCtrlPosition invalid(&model, 5, 0);
    EXPECT_FALSE(invalid.Step(1));
    // Design view with the plain flag: one character, even inside a tag.
    model.designView = true;
    KvEditCtrlPosition plain(&model, 0, 0);
    model.SetTokenText(0, L"<b>x");
    EXPECT_TRUE(plain.Step(1, KvEditCtrlPosition::StepPlain));
    EXPECT_EQ(1, plain.offset);
}

TEST(EditStepTest, DesignViewStopsInFrontOfVisibleCharacters)
{
    struct Case
    {
        const wchar_t* markup;
        // A stop stands in front of a visible character, with the start and the end of the text
        // added. In the first row 0 is before "a", 4 is behind the opening tag and before "x", and
        // 9 is the end; 1 is no stop, as only a tag follows. An entity or a break counts as one
        // unit, while tags and raw line ends are passed over.
        const char* stops;
        // Only the closing tag of a field makes a difference. In the fifth row offset 14 stands
        // behind "ab" and still inside the field, while 18 is behind its closing tag. With the
        // flag 14 is left out, and the next stop after 13 is 18.
        const char* passingFieldEnds;
    } cases[] = {
        {L"a<b>x</b>", "0 4 9", "0 4 9"},
        {L"<b>x</b>", "0 3 8", "0 3 8"},
        {L"x&amp;y<br />z", "0 1 6 7 13 14", "0 1 6 7 13 14"},
        {L"a<br>xy", "0 1 5 6 7", "0 1 5 6 7"},
        {L"<f name=\"a\">ab</f>c", "0 12 13 14 18 19", "0 12 13 18 19"},
        {L"a\r\n<i></i>b", "0 10 11", "0 10 11"},
        {L"<b><i></i></b>", "0 14", "0 14"},
        {L"", "0", "0"},
    };
    for (const Case& c : cases)
    {
        RecordingModel model;
        model.designView = true;
        model.Put(c.markup, 0);
        EXPECT_EQ(c.stops, Join(StopsForward(model, 0))) << Narrow(c.markup);
        // Backward steps must find the very same places as forward ones; otherwise the caret would
        // come to rest somewhere different depending on the arrow key used.
        EXPECT_EQ(c.stops, Join(StopsBackward(model, 0))) << Narrow(c.markup);
        const int pass = KvEditCtrlPosition::StepPastFieldEnd;
        EXPECT_EQ(c.passingFieldEnds, Join(StopsForward(model, pass))) << Narrow(c.markup);
        EXPECT_EQ(c.passingFieldEnds, Join(StopsBackward(model, pass))) << Narrow(c.markup);
    }
}

TEST(EditStepTest, ALongTagIsSteppedOverBackwards)
{
    // A link whose tag is longer than any fixed look-back.
    const std::wstring target(290, L'h');
    const std::wstring markup = L"x<a href=\"" + target + L"\">y</a>z";
    // The search finds the closing bracket of the opening tag, and one more is the offset of "y".
    // The tag is 301 characters long and starts at 1, so "y" is at 302. Five further on, past "y"
    // and the four characters of the closing tag, is "z" at 307.
    const int tagEnd = int(markup.find(L">y")) + 1;
    RecordingModel model;
    model.designView = true;
    model.Put(markup.c_str(), int(markup.size()));
    EXPECT_EQ("0 " + std::to_string(tagEnd) + " " + std::to_string(tagEnd + 5) + " " + std::to_string(markup.size()),
              Join(StopsBackward(model, 0)));

    // Typing at each place reached backwards keeps the tag whole.
    KvEditCtrlPosition p(&model, 0, int(markup.size()));
    while (p.Step(-1))
    {
        // Each place gets a fresh model, so the typed character of one round is not in the text of
        // the next and the offsets of the walk stay right.
        RecordingModel typed;
        typed.designView = true;
        typed.Put(markup.c_str(), p.offset);
        ASSERT_TRUE(typed.InsertText(L"Q", false, KvEditCtrlData::PlainInput, 0));
        const KvString text = typed.GetText(false, KvEditCtrlData::TextModel);
        // A stop inside the tag would put the "Q" between its characters and the opening tag would
        // no longer be found whole. The plain text must have exactly four characters, "x", "y",
        // "z" and "Q", so no part of the tag has turned into text either.
        EXPECT_NE(-1, text.Find((L"<a href=\"" + target + L"\">").c_str())) << p.offset;
        EXPECT_EQ(4, MarkupToPlainText(text).GetLength()) << p.offset;
    }
}

TEST(EditStepTest, SelectionEndsMoveByCharacters)
{
    struct Case
    {
        bool designView;
        int direction;
        int ends;
        int caretAfter;
        int anchorAfter;
        // Moving both ends does not shift them side by side: the caret moves and the anchor joins
        // it, so 1 and 6 become 2 and 2. In design view the step from 1 passes the opening tag and
        // arrives at 5, in front of "c". With no end chosen nothing moves and the answer is false.
        bool moved;
    } cases[] = {
        // "ab<b>cd</b>" with the caret at 1 and the anchor at 6.
        {false, 1, KvEditCtrlSelection::BothEnds, 2, 2, true},
        {false, 1, KvEditCtrlSelection::CaretEnd, 2, 6, true},
        {false, -1, KvEditCtrlSelection::AnchorEnd, 1, 5, true},
        {false, -1, KvEditCtrlSelection::CaretEnd, 0, 6, true},
        {true, 1, KvEditCtrlSelection::BothEnds, 5, 5, true},
        {true, -1, KvEditCtrlSelection::AnchorEnd, 1, 5, true},
        {true, -1, KvEditCtrlSelection::CaretEnd, 0, 6, true},
        {true, 1, 0, 1, 6, false},
    };
    for (const Case& c : cases)
    {
        RecordingModel model;
        model.designView = c.designView;
        model.Put(L"ab<b>cd</b>", 1, 6);
        EXPECT_EQ(c.moved, model.selection.Move(c.direction, c.ends, true, 0));
        EXPECT_EQ(c.caretAfter, model.Caret()) << c.designView << " " << c.direction << " " << c.ends;
        EXPECT_EQ(c.anchorAfter, model.Anchor()) << c.designView << " " << c.direction << " " << c.ends;
    }
    RecordingModel model;
    model.designView = true;
    model.Put(L"ab<b>cd</b>", 0);
    // Three units are three stops, not three characters: 0 to 1, to 5, to 6. The nine steps back
    // run out at 0, and the anchor ends there too.
    model.selection.MoveBy(3, KvEditCtrlSelection::CaretEnd, true, 0);
    EXPECT_EQ(6, model.Caret());
    EXPECT_EQ(0, model.Anchor());
    model.selection.MoveBy(-9, KvEditCtrlSelection::BothEnds, true, 0);
    EXPECT_EQ(0, model.Caret());
    EXPECT_EQ(0, model.Anchor());
}

// Stops found by stepping forward from 0, the definition the kept
// boundaries must agree with.
int PreviousStopFromStart(const KvString& text, int offset, bool pass)
{
    int best = 0;
    // Walks from stop to stop and remembers the last one strictly before the offset, so an offset
    // that is itself a stop gives the one before it. An offset of 0 gives 0. When NextStop returns
    // the place it was given there is nothing further, and without that check the loop would not
    // end.
    for (int p = 0; p < offset;)
    {
        const int next = KvEditCtrlUnitIndex::NextStop(text, p, pass);
        if (next >= offset || next == p)
            break;
        best = next;
        p = next;
    }
    return best;
}

TEST(EditStepTest, KeptBoundariesAgreeWithReadingFromTheStartAcrossEdits)
{
    // Several pieces are halves: "&" followed by "lt;" becomes an entity only when the two meet.
    // An edit can thus change where units begin and end next to the place it touches.
    const wchar_t* pieces[] = {L"ab", L"<b>", L"</b>", L"&amp;", L"&", L"lt;", L"<br />", L"\n", L" ",
                               L"<f name=\"Website\">", L"</f>", L"<a href=\"long-target-for-a-link\">", L"</a>", L"xyz"};
    // The seed is fixed, so every run makes the same texts and a failing round can be repeated.
    std::mt19937 random(56);
    KvString text;
    while (text.GetLength() < 6000)
        text += pieces[random() % (sizeof(pieces) / sizeof(pieces[0]))];
    // One index serves all rounds and is never told of an edit; it just gets the current text with
    // each question. Boundaries kept from an earlier text must not give wrong answers for the
    // present one. An index made anew in each round would not test that.
    KvEditCtrlUnitIndex index;
    for (int round = 0; round < 60; ++round)
    {
        // An edit somewhere, of whole units or of single characters.
        const int at = int(random() % unsigned(text.GetLength()));
        // Every third round deletes one to seven characters, which may cut a tag or an entity in
        // two. The other rounds insert, so the text cannot run empty and the remainder taken of
        // its length is never by zero.
        if (round % 3 == 0)
            text.Delete(at, 1 + int(random() % 7));
        else
            text.InsertText(at, pieces[random() % (sizeof(pieces) / sizeof(pieces[0]))]);
        for (int probe = 0; probe < 20; ++probe)
        {
            const int offset = int(random() % unsigned(text.GetLength() + 1));
            // Both ways of treating a field's end are asked of the same index in turn, so an
            // answer kept for one must not be given for the other.
            const bool pass = probe % 2 == 0;
            ASSERT_EQ(PreviousStopFromStart(text, offset, pass), index.PreviousStop(text, offset, pass))
                << "round " << round << " offset " << offset;
        }
    }
    // Without kept marks the index would simply read from the start each time, and the agreement
    // above would say nothing about them.
    EXPECT_GT(index.GetMarkCount(), 0);
}

struct DeleteCase
{
    const char* what;
    bool designView;
    const wchar_t* markup;
    int offset;
    int direction;
    bool deleted;
    const char* after;
    int offsetAfter;
};

TEST(EditDeleteTest, OneUnitAtATime)
{
    // Backward, the visible unit in front goes and the tags between it and the caret stay: from 9
    // in the first design row "x" at 4 is removed and the caret ends at 4. An entity or a break
    // goes as a whole, so five characters disappear between 6 and 1. When only a tag is in front,
    // text and caret stay as they were.
    const DeleteCase cases[] = {
        {"plain back", false, L"abc", 2, -1, true, "ac", 1},
        {"plain forward", false, L"abc", 1, 1, true, "ac", 1},
        {"plain at the end", false, L"abc", 3, 1, false, "abc", 3},
        {"plain at the start", false, L"abc", 0, -1, false, "abc", 0},
        {"plain beyond the end", false, L"abc", 7, -1, true, "ab", 2},
        {"the character, not its tags", true, L"a<b>x</b>", 9, -1, true, "a<b></b>", 4},
        {"an entity whole", true, L"x&amp;y", 6, -1, true, "xy", 1},
        {"a break alone", true, L"a<br>xy", 5, -1, true, "axy", 1},
        {"a break written out", true, L"a<br />xy", 7, -1, true, "axy", 1},
        {"not the leading tag", true, L"<b>x</b>", 3, -1, false, "<b>x</b>", 3},
        {"forward past tags", true, L"<b>x</b>", 0, 1, true, "<b></b>", 3},
        {"forward past a field's end", true, L"<f>ab</f>c", 5, 1, true, "<f>ab</f>", 9},
        {"forward at the end", true, L"<b>x</b>", 8, 1, false, "<b>x</b>", 8},
        {"forward over nothing visible", true, L"x<b></b>", 1, 1, false, "x<b></b>", 1},
    };
    for (const DeleteCase& c : cases)
    {
        RecordingModel model;
        model.designView = c.designView;
        model.Put(c.markup, c.offset);
        KvEditCtrlPosition& caret = model.selection.caret;
        // Forward, the caret first passes the tags up to the unit it deletes and stays there: from
        // 0 it ends at 3, where "x" was. From 5, inside the field, it passes the field's end and
        // takes "c" at 9. If nothing visible follows, the caret does not move at all.
        EXPECT_EQ(c.deleted, caret.DeleteChar(c.direction)) << c.what;
        EXPECT_EQ(c.after, model.Text()) << c.what;
        EXPECT_EQ(c.offsetAfter, caret.offset) << c.what;
    }
}

TEST(EditDeleteTest, TokensAtTheirEdges)
{
    RecordingModel model;
    for (const wchar_t* text : {L"ab", L"", L"cd"})
        model.tokens.Add(model.CreateTextToken(text));
    // The empty token before goes; the position ends behind "ab".
    KvEditCtrlPosition p(&model, 2, 0);
    // Removing the empty token is the whole deletion: no character of "ab" is lost. "cd" moves
    // from index 2 to 1, so the position must be given a new token index as well as a new offset.
    EXPECT_TRUE(p.DeleteChar(-1));
    EXPECT_EQ(2, model.tokens.GetCount());
    EXPECT_EQ(0, p.token);
    EXPECT_EQ(2, p.offset);
    // At the start of a token the last unit of the one before goes.
    KvEditCtrlPosition q(&model, 1, 0);
    // The tokens are not merged: "a" and "cd" stay two tokens, and the position moves into the
    // first one, behind its last character.
    EXPECT_TRUE(q.DeleteChar(-1));
    EXPECT_EQ("acd", Narrow(model.GetText(false, KvEditCtrlData::TextModel)));
    EXPECT_EQ(0, q.token);
    EXPECT_EQ(1, q.offset);
    // Forward at the end of a token takes the first of the next.
    KvEditCtrlPosition r(&model, 0, 1);
    EXPECT_TRUE(r.DeleteChar(1));
    EXPECT_EQ("ad", Narrow(model.GetText(false, KvEditCtrlData::TextModel)));
    // A token emptied by a deletion goes; with none left an empty one is made.
    KvEditCtrlPosition s(&model, 0, 1);
    EXPECT_TRUE(s.DeleteChar(-1));
    EXPECT_EQ(1, model.tokens.GetCount());
    EXPECT_EQ("d", Narrow(model.GetText(false, KvEditCtrlData::TextModel)));
    KvEditCtrlPosition t(&model, 0, 1);
    // The model must not be left without a token, or no position in it would be valid. "d" was the
    // last text, so an empty token takes its place and the position stands at 0 in it.
    EXPECT_TRUE(t.DeleteChar(-1));
    ASSERT_EQ(1, model.tokens.GetCount());
    EXPECT_TRUE(model.tokens[0]->IsEmpty());
    EXPECT_EQ(0, t.offset);
    // With a single empty token there is nothing to take in either direction, and the token itself
    // is not removed and made again.
    EXPECT_FALSE(t.DeleteChar(-1));
    EXPECT_FALSE(t.DeleteChar(1));

    // Removing tokens directly.
    model.tokens.RemoveAll();
    for (const wchar_t* text : {L"ab", L"cd"})
        model.tokens.Add(model.CreateTextToken(text));
    KvEditCtrlPosition last(&model, 1, 1);
    // The position's own token is removed. No token follows it, so the position falls back to the
    // end of the one before, although the direction is forward.
    EXPECT_TRUE(last.RemoveToken(1));
    EXPECT_EQ(0, last.token);
    EXPECT_EQ(2, last.offset);
    EXPECT_TRUE(last.RemoveToken(-1));
    ASSERT_EQ(1, model.tokens.GetCount());
    EXPECT_EQ(0, last.offset);
    EXPECT_FALSE(KvEditCtrlPosition(&model, 3, 0).RemoveToken(1));
}

TEST(EditDeleteTest, BackspaceBehindABoldCharacterLeavesThePlainText)
{
    RecordingModel model;
    model.designView = true;
    model.Put(L"a<b>x</b>", 9);
    // What the Backspace key does.
    model.selection.DeleteSelection(-1);
    // The deletion takes only "x" and leaves the caret between the two bold tags, at 4. Clean-up
    // then removes the empty pair, and both ends must come back with it to 1, since the text is
    // now one character long.
    model.CleanEmptyElements();
    model.UpdateAfterEdit(false, KvEditCtrlData::ChangeNotify);
    EXPECT_EQ("a", model.Text());
    EXPECT_EQ(1, model.Caret());
    EXPECT_EQ(1, model.Anchor());
    // The three steps together give one notification, and it carries the cleaned text.
    EXPECT_EQ(1, model.Count("changed a"));
}

TEST(EditDeleteTest, TypingBetweenTagsStaysInside)
{
    RecordingModel model;
    model.designView = true;
    model.Put(L"<b></b>", 3);
    ASSERT_TRUE(model.InsertText(L"x", false, KvEditCtrlData::PlainInput, 0));
    EXPECT_EQ("<b>x</b>", model.Text());
    EXPECT_EQ(4, model.Caret());
    // In design view a typed bracket is text and not the start of a tag, so it is stored as an
    // entity of four characters. The caret has to move by what was stored, from 4 to 8; moving it
    // by one would put the "y" inside the entity.
    ASSERT_TRUE(model.InsertText(L"<", false, KvEditCtrlData::PlainInput, 0));
    EXPECT_EQ("<b>x&lt;</b>", model.Text());
    EXPECT_EQ(8, model.Caret());
    ASSERT_TRUE(model.InsertText(L"y", false, KvEditCtrlData::PlainInput, 0));
    EXPECT_EQ("<b>x&lt;y</b>", model.Text());
}

TEST(EditDeleteTest, DeletingTheWholeTextClearsIt)
{
    for (bool designView : {false, true})
    {
        RecordingModel model;
        model.designView = designView;
        // The caret is at 0 and the anchor at the full length, counted in markup: two letters and
        // seven characters of tags make 9. Selecting the whole text also removes the tags, which
        // deleting letter by letter would leave.
        model.Put(designView ? L"<b>ab</b>" : L"abc", 0, designView ? 9 : 3);
        model.selection.DeleteSelection(-1);
        ASSERT_EQ(1, model.tokens.GetCount());
        EXPECT_TRUE(model.tokens[0]->IsEmpty());
        EXPECT_TRUE(model.hasFocus);
        EXPECT_EQ(0, model.Caret());
        EXPECT_EQ(0, model.Anchor());
        EXPECT_EQ(1, model.Count("begin edit"));
    }
}

// The rule as written: the later end deletes backward unit by unit, or
// steps back when nothing goes, until it is no longer after the other end.
void DeleteUnitByUnit(KvEditCtrlSelection& selection)
{
    selection.Validate();
    bool whole = false;
    const bool has = selection.HasSelection(&whole);
    // These are references into the selection, so the deletions below move its real ends. The
    // roles are chosen once, before the loop, and stay fixed even if the later end passes the
    // earlier one.
    KvEditCtrlPosition& later = selection.anchor > selection.caret ? selection.anchor : selection.caret;
    KvEditCtrlPosition& earlier = selection.anchor > selection.caret ? selection.caret : selection.anchor;
    if (has && whole)
    {
        selection.owner->Clear();
    }
    else if (!has)
    {
        // Without a selection this is a single Backspace. In front of a tag nothing can be
        // deleted, and the caret steps back over it.
        if (!selection.caret.DeleteChar(-1))
            selection.caret.Step(-1);
    }
    else
    {
        while (later > earlier)
        {
            // The place is kept to notice when neither deleting nor stepping back gets anywhere.
            // Without that check the loop would run forever on such a place.
            const KvEditCtrlPosition before = later;
            if (!later.DeleteChar(-1))
            {
                later.StepBy(-1);
                if (later == before)
                    break;
            }
        }
        // The later end can land before the earlier one. In "x&amp;y" with the ends at 3 and 6 the
        // entity goes as a whole and the later end arrives at 1; the earlier one, still at 3,
        // would then lie beyond the two characters left.
        earlier = later;
    }
    selection.anchor = selection.caret;
    selection.Validate();
}

TEST(EditDeleteTest, ASelectionDeletedAtOnceMatchesTheUnitByUnitRule)
{
    // Split entities are among the pieces here too, so a deletion can bring the halves together
    // and make a unit that was not there before. Unmatched tags turn up as well, since the order
    // is random.
    const wchar_t* pieces[] = {L"a",  L"b",    L"<b>",  L"</b>",   L"<i>",  L"</i>", L"<br />", L"&amp;", L"&lt;",
                               L"&", L"am", L"p;", L"lt;", L"\n", L" ", L"<f name=\"x\">", L"</f>",
                               L"<a href=\"t\">", L"</a>", L"<u>", L"</u>", L"X"};
    std::mt19937 random(5656);
    for (int round = 0; round < 600; ++round)
    {
        KvString markup;
        const int count = 1 + int(random() % 24);
        for (int i = 0; i < count; ++i)
            markup += pieces[random() % (sizeof(pieces) / sizeof(pieces[0]))];
        const bool designView = round % 5 != 0;
        // Ends at places a caret stops, at other unit boundaries, or anywhere.
        const int length = markup.GetLength();
        int ends[2];
        // Both ends may fall inside a tag or an entity, and at times on the same place, which
        // covers the case without a selection.
        for (int& end : ends)
            end = int(random() % unsigned(length + 1));
        // Each pair of ends is tried with the caret first and with the anchor first, as the result
        // must not depend on the direction of selecting.
        for (int swap = 0; swap < 2; ++swap)
        {
            RecordingModel atOnce;
            RecordingModel byUnits;
            for (RecordingModel* model : {&atOnce, &byUnits})
            {
                model->designView = designView;
                model->Put(markup, ends[swap], ends[1 - swap]);
            }
            atOnce.selection.DeleteSelection(-1);
            DeleteUnitByUnit(byUnits.selection);
            ASSERT_EQ(byUnits.Text(), atOnce.Text())
                << Narrow(markup) << " from " << ends[swap] << " to " << ends[1 - swap] << " design " << designView;
            ASSERT_EQ(byUnits.Caret(), atOnce.Caret()) << Narrow(markup) << " " << ends[swap] << "-" << ends[1 - swap];
            ASSERT_EQ(byUnits.Anchor(), atOnce.Anchor()) << Narrow(markup);
            // The number of tokens is compared too, because the joined text would not show an
            // extra empty token.
            ASSERT_EQ(byUnits.tokens.GetCount(), atOnce.tokens.GetCount()) << Narrow(markup);
        }
    }

    // The case that makes a new entity: "&am" + "X" + "p;" with "X" deleted.
    RecordingModel atOnce;
    RecordingModel byUnits;
    for (RecordingModel* model : {&atOnce, &byUnits})
    {
        model->designView = true;
        // The ends enclose the "&", "am" and "X". Once "X" is gone the later end is at 4, in the
        // middle of an entity that has just come into being. The rule goes on from the text as it
        // is now, so a deletion that looked only at the units of the old text could remove a
        // different part. The expected result is taken from the rule itself, not written out.
        model->Put(L"q&amXp;", 1, 5);
    }
    atOnce.selection.DeleteSelection(-1);
    DeleteUnitByUnit(byUnits.selection);
    EXPECT_EQ(byUnits.Text(), atOnce.Text());
    EXPECT_EQ(byUnits.Caret(), atOnce.Caret());
}

}  // namespace
