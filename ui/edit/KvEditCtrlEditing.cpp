// The operations that change the text: input normalisation, insertion with
// the length limit and inline completion, the clipboard commands, the change
// step that records undo states and notifies, and undo and redo.
#include "ui/edit/KvEditCtrlData.h"

#include "core/KvStringGlobals.h"
#include "ui/edit/KvEditCtrlMarkup.h"
#include "ui/edit/KvEditCtrlMarkupReader.h"
#include "ui/window/KvClipboard.h"

#include <climits>
#include <cwchar>

namespace {

// The pieces one after another in a block of exactly their size (the model
// keeps the block, and undo states share it).
KvString Joined(const wchar_t* a, int aLength, const KvString& b, const wchar_t* c, int cLength, const KvString& d)
{
    KvString result;
    // The sum is 64-bit so that four int lengths cannot overflow before the limit below is tested.
    const int64_t total = int64_t(aLength) + b.GetLength() + cLength + d.GetLength();
    if (total == 0 || total > INT_MAX / 2)
        return result;
    wchar_t* out = result.GetBuffer(int(total), true, false);
    if (!out)
        return result;
    const struct
    {
        const wchar_t* chars;
        int length;
    } pieces[] = {{a, aLength}, {b.GetString(), b.GetLength()}, {c, cLength}, {d.GetString(), d.GetLength()}};
    // Callers pass a null pointer with length 0 for a piece they don't need, and wmemcpy must not
    // be given one.
    for (const auto& piece : pieces)
        if (piece.length > 0)
        {
            wmemcpy(out, piece.chars, size_t(piece.length));
            out += piece.length;
        }
    result.ReleaseBuffer(int(total));
    return result;
}

}  // namespace

// --- input ---------------------------------------------------------------------------

void KvEditCtrlData::CutToLength(KvString& text, int markupMode)
{
    // A limit of zero or less means the length is unlimited.
    if (maxLength <= 0)
        return;
    // The room is what the plain text leaves free. With maxLength 10 and 7 characters present it
    // is 3, so plain "abcde" is cut to "abc", while markup "a<b>c" keeps only "a" because the tag
    // would end at 4.
    const int room = maxLength - GetText(false, TextPlain).GetLength();
    if (text.GetLength() <= room)
        return;
    int keep = room > 0 ? room : 0;
    if (markupMode != PlainInput && keep > 0)
    {
        // Back to the end of the last whole unit that fits: a tag or an
        // entity is kept whole or not at all.
        const wchar_t* chars = text.GetString();
        const int length = text.GetLength();
        int end = 0;
        KvEditCtrlUnitScan unit;
        for (int position = 0; position < length; position = unit.end)
        {
            KvEditCtrlScanUnit(chars, length, position, designView, &unit);
            if (unit.end > keep)
                break;
            end = unit.end;
        }
        keep = end;
    }
    text.TruncateAt(keep, true);
}

void KvEditCtrlData::NormalizeInput(KvString& text, int markupMode)
{
    CutToLength(text, markupMode);
    if (designView)
    {
        if (markupMode != PlainInput)
        {
            text.ReplaceNoCase(L"<br>", L"<br />");
            text.ReplaceNoCase(L"<br >", L"<br />");
            text.ReplaceChar(L'\t', L' ');
            text.RemoveAllBetween(L"<!--", L"-->");
        }
        else
        {
            // Escaping has to come before the line breaks are replaced below, or the inserted <br
            // /> would itself be escaped and shown as text.
            text.EscapeXML(KvString::XmlQuote | KvString::XmlControls);
        }
    }
    // Typed or pasted plain text keeps its breaks as <br /> in design view. In markup a raw line
    // break is only white space, so it becomes a blank, as it does in a single-line field.
    const wchar_t* lineBreak = L"\n";
    if (!multiLine)
        lineBreak = L" ";
    else if (designView)
        lineBreak = markupMode != PlainInput ? L" " : L"<br />";
    text.ReplaceLineBreaks(false, lineBreak);
    if (!tabTyped)
        text.Replace(L"\t", L"    ");
}

// Completes the part of the text behind the last separator, ignoring case. If ';' separates,
// "red;gr" with the candidate "Green" gives the tail "een" and the whole "red;Green". The outputs
// are written only when true is returned.
bool KvEditCtrlData::FindCompletion(const KvString& newText, KvString* tail, KvString* whole)
{
    KvStringArray candidates;
    GetSuggestionCandidates(candidates);
    if (candidates.IsEmpty())
        return false;
    const KvString value = newText.GetAfterLastOneOf(GetSuggestionSeparators(), true, false);
    const KvString prefix = newText.Left(newText.GetLength() - value.GetLength());
    const KvString* found = nullptr;
    for (int i = 0; i < candidates.GetCount(); ++i)
    {
        const KvString& candidate = candidates[i];
        if (candidate.GetLength() < value.GetLength() ||
            KvStringGlobals::CompareNoCaseN(candidate, value, value.GetLength()) != 0)
            continue;
        // The same value listed twice is no conflict.
        if (found && *found != candidate)
            return false;  // two different values qualify: none is proposed
        found = &candidate;
    }
    // The candidate must be longer than what is typed, otherwise there would be no tail to
    // propose.
    if (!found || prefix.GetLength() + found->GetLength() <= newText.GetLength())
        return false;
    *tail = found->MidFrom(value.GetLength());
    *whole = prefix + *found;
    return true;
}

// Replaces the selection with the text and leaves the caret behind it, shifted by caretAdjust.
// True means the edit was carried out, even if the length limit left nothing of the text to
// insert.
bool KvEditCtrlData::InsertText(const KvString& text, bool keepAnchor, int markupMode, int caretAdjust)
{
    if (text.IsEmpty() || !IsEnabled() || editMode != Editable)
        return false;
    // A pending proposal is dropped first; its tail is the current selection, so typing on deletes
    // it below like any selected text.
    completionToken = -1;
    completionText.Empty();
    const bool replaced = selection.HasSelection();
    if (replaced)
        selection.DeleteSelection(0);
    // After the selection went: text typed over it may use the room it freed.
    KvString inserted = text;
    NormalizeInput(inserted, markupMode);

    // This is a reference, so moving it moves the selection's own caret.
    KvEditCtrlPosition& caret = selection.caret;
    const bool hasToken = caret.IsValid();
    const KvString before = hasToken ? caret.GetTokenText() : KvString();
    int at = hasToken ? caret.offset : 0;
    // The offset is brought into the token's text, since it is used for pointer arithmetic in the
    // join.
    if (at < 0)
        at = 0;
    if (at > before.GetLength())
        at = before.GetLength();
    const bool atEnd = at == before.GetLength();
    KvString newText =
        Joined(before.GetString(), at, inserted, before.GetString() + at, before.GetLength() - at, KvString());

    KvString tail;
    KvString whole;
    // Inline completion works only where the suggestion feature is off, and only for typing at the
    // end of the token, as the tail is appended there.
    const bool completed = !suggestionsEnabled && atEnd && FindCompletion(newText, &tail, &whole);
    if (completed)
    {
        newText = Joined(newText.GetString(), newText.GetLength(), tail, nullptr, 0, KvString());
        completionText = whole;
    }

    if (!hasToken)
    {
        tokens.Add(CreateTextToken(newText));
        selection.caret = GetEndOfText();
        selection.anchor = selection.caret;
    }
    else
    {
        // The text is set before the caret moves, because the steps below walk over the new text.
        SetTokenText(caret.token, newText);
        caret.offset = at;
        const int ends = (replaced && keepAnchor) ? KvEditCtrlSelection::CaretEnd : KvEditCtrlSelection::BothEnds;
        if (ends == KvEditCtrlSelection::BothEnds)
            selection.anchor = caret;
        // The count uses the normalised text, not the argument, and leaves out the completion
        // tail. For "<b></b>" with an adjustment of -4 it is 7 - 4 = 3, which is between the two
        // tags.
        const int steps = inserted.GetLength() + caretAdjust;
        caret.StepBy(steps, KvEditCtrlPosition::StepPlain);
        if (ends == KvEditCtrlSelection::BothEnds)
            selection.anchor = caret;
        ScrollIntoView(caret);
    }
    if (completed)
    {
        // The caret stays in front of the tail and the anchor goes behind it, so the proposed part
        // is selected.
        completionToken = selection.caret.token;
        selection.anchor = selection.caret;
        selection.anchor.StepBy(tail.GetLength(), 0);
    }
    UpdateAfterEdit(false, ChangeNotify);
    return true;
}

// Writes the stored whole text over the token, which also takes over the candidate's spelling:
// "red;green" becomes "red;Green". The caret moves to the anchor behind the tail, which ends the
// selection.
bool KvEditCtrlData::AcceptCompletion()
{
    if (completionToken == -1)
        return false;
    SetTokenText(completionToken, completionText);
    selection.caret = selection.anchor;
    selection.Validate();
    completionToken = -1;
    completionText.Empty();
    UpdateAfterEdit(false, ChangeNotify);
    return true;
}

// --- commands ------------------------------------------------------------------------

void KvEditCtrlData::Copy()
{
    if (password)
        return;
    SetClipboardText(GetText(true, TextPlain), false);
    // The HTML form is built and offered beside the text (the window system
    // of this platform keeps no HTML).
    if (designView)
        SetClipboardHTML(GetText(true, TextMarkup), true);
}

// The password test is repeated here because Copy would return without copying and Delete would
// still remove the text. In a field that cannot be edited, Delete refuses and only the copy
// remains.
void KvEditCtrlData::Cut()
{
    if (password)
        return;
    Copy();
    Delete();
}

void KvEditCtrlData::Paste()
{
    KvString text;
    int mode = PlainInput;
    if (designView && GetClipboardHTML(text) && !text.IsEmpty())
        mode = MarkupInput;
    else
        GetClipboardText(text);
    if (text.IsEmpty())
        return;
    // A single-line field takes the first line that has text: "\r\nab\r\ncd" gives "ab". Without
    // this, NormalizeInput would join the lines with blanks.
    if (!multiLine)
    {
        text.TrimSet(L"\r\n");
        for (int i = 0; i < text.GetLength(); ++i)
            if (text[i] == L'\r' || text[i] == L'\n')
            {
                text.TruncateAt(i, true);
                break;
            }
    }
    InsertText(text, false, mode, 0);
}

void KvEditCtrlData::Delete()
{
    if (editMode != Editable || !IsEnabled())
        return;
    selection.DeleteSelection(1);
    CleanEmptyElements();
    // If the cleaning has already recorded the change, the text equals lastText here and no second
    // undo state or notification follows.
    UpdateAfterEdit(false, ChangeNotify);
}

// The end is scrolled to last, so that is where the view comes to rest.
void KvEditCtrlData::SelectAll()
{
    selection.anchor = GetStartOfText();
    ScrollIntoView(selection.anchor);
    selection.caret = GetEndOfText();
    ScrollIntoView(selection.caret);
    InvalidateWindow();
}

void KvEditCtrlData::CleanEmptyElements()
{
    if (!designView || tokens.IsEmpty())
        return;
    KvString markup = GetText(false, TextModel);
    if (!RemoveEmptyElements(this, markup))
        return;
    SetTokenText(0, markup);
    UpdateAfterEdit(false, ChangeNotify);
}

// --- recording changes -----------------------------------------------------------------

void KvEditCtrlData::UpdateAfterEdit(bool endEditing, int changeMode)
{
    // Used by RestoreState, which has just exchanged the tokens under the selection.
    if (endEditing)
    {
        LoseFocus(false);
        selection.Validate();
    }
    const KvString text = GetText(false, TextModel);
    if (hasFocus && tokens.IsEmpty())
    {
        HideCaret();
        hasFocus = false;
    }
    // The layout is renewed even when the text turns out to be unchanged.
    RecalcWindowLayout();
    if (text == lastText && changeMode != ChangeForce)
        return;
    // The state is taken after the change, so the newest entry matches what is shown and Undo goes
    // to the one before it.
    PushUndoState();
    // Each change restarts the delay, so during quick typing the timer runs out only after a
    // pause.
    KillWindowTimer(TimerChangeDelay);
    changePending = false;
    lastText = text;
    // A quiet change can still be undone, but nobody is notified and the delay timer stays
    // stopped.
    if (changeMode == ChangeQuiet)
        return;
    UpdateSuggestion();
    NotifyTextChanged();
    SetWindowTimer(TimerChangeDelay, unsigned(GetChangeDelay()));
    changePending = true;
}

void KvEditCtrlData::PushUndoState()
{
    // A secret is not kept in up to a thousand copies.
    if (password)
    {
        ClearUndoHistory();
        return;
    }
    // RestoreState runs through UpdateAfterEdit too; recording there would add the restored state
    // to the history as a new change.
    if (undo.restoring)
        return;
    // The tokens are cloned so that later edits to the live ones leave the state as it was.
    KvEditCtrlState* state = new KvEditCtrlState(this);
    for (int i = 0; i < tokens.GetCount(); ++i)
        state->tokens.Add(tokens[i]->Clone());
    state->selection.caret = selection.caret;
    state->selection.anchor = selection.anchor;
    undo.Push(state);
}

void KvEditCtrlData::ClearUndoHistory()
{
    undo.Clear();
}

bool KvEditCtrlData::RestoreState(int target, bool isUndo)
{
    // Like every change, refused in a field that takes no typing.
    if (target < 0 || target >= undo.states.GetCount() || editMode != Editable || !IsEnabled())
        return false;
    undo.index = target;
    // Must be set before UpdateAfterEdit and stay set until the selection is back.
    undo.restoring = true;
    tokens.RemoveAll();
    const KvEditCtrlState* state = undo.states[target];
    for (int i = 0; i < state->tokens.GetCount(); ++i)
        tokens.Add(state->tokens[i]->Clone());
    // This ends editing and validates the old selection, so the stored caret and anchor are
    // assigned only afterwards.
    UpdateAfterEdit(true, ChangeNotify);
    selection.caret = state->selection.caret;
    selection.anchor = state->selection.anchor;
    // Undoing back to the first state selects the whole text instead of the stored range.
    if (isUndo && target - 1 < 0)
        SelectAll();
    const bool active = SetCaret(nullptr, 0);
    undo.restoring = false;
    return active;
}

// At index 0 the target is -1, which RestoreState refuses, so there is no test here.
void KvEditCtrlData::Undo()
{
    RestoreState(undo.index - 1, true);
}

// Past the newest state, the range test in RestoreState refuses in the same way.
void KvEditCtrlData::Redo()
{
    RestoreState(undo.index + 1, false);
}
