// The model's construction, its virtual surface as the model alone answers
// it, the token helpers and the text access.
#include "ui/edit/KvEditCtrlData.h"

#include "ui/edit/KvEditCtrlMarkup.h"
#include "ui/edit/KvSuggestion.h"
#include "ui/window/KvControlWnd.h"

// Holds the text as an owned array of tokens and gives the answers of a model without a window.
// GetText joins the tokens, or their selected parts, in the wanted format; SetText empties the
// array and goes through AppendText, which normalises, adds a token and lets UpdateAfterEdit lay
// out, record and notify. The window helpers at the end ask GetWindow on each call and do nothing
// when it is null, so a derived control gets layout, timers and focus by overriding that one
// method.
KvEditCtrlData::KvEditCtrlData() = default;

// The members go in the reverse of their declaration order, which is the
// order of release the model promises.
KvEditCtrlData::~KvEditCtrlData() = default;

void KvEditCtrlData::OnSpellCheckerLoaded(ISpellChecker*, bool)
{
    RecalcWindowLayout();
}

KvString KvEditCtrlData::GetCueText()
{
    return cueText;
}

KvControlWnd* KvEditCtrlData::GetWindow()
{
    return nullptr;
}

KvWndFont* KvEditCtrlData::GetFontHolder()
{
    return nullptr;
}

bool KvEditCtrlData::IsCueTextBold(const KvString&)
{
    return false;
}

bool KvEditCtrlData::IsEnabled()
{
    KvControlWnd* window = GetWindow();
    return !window || window->IsWindowEnabled(false);
}

bool KvEditCtrlData::IsCentred()
{
    return centred;
}

bool KvEditCtrlData::HasGoButton()
{
    return false;
}

bool KvEditCtrlData::HasClearButton()
{
    return true;
}

bool KvEditCtrlData::HasArrowButton()
{
    return false;
}

bool KvEditCtrlData::StartsNewTokenOnActivate()
{
    return false;
}

// A notification handler may delete the window, and the model with it, so after firing only a
// constant is returned and no member is read.
bool KvEditCtrlData::OnEnterPressed()
{
    if (KvControlWnd* window = GetWindow())
        window->FireNotification(NotifyEnter, false, 0);
    return true;
}

bool KvEditCtrlData::OnGoButton()
{
    return true;
}

bool KvEditCtrlData::OnArrowButton()
{
    return true;
}

// SetCaret calls this before it sets hasFocus, and only when the field was not being edited
// already.
void KvEditCtrlData::OnBeginEdit() {}

void KvEditCtrlData::NotifyTextChanged() {}

void KvEditCtrlData::NotifyTextChangedDelayed() {}

void KvEditCtrlData::NotifyEditEnded() {}

int KvEditCtrlData::GetChangeDelay()
{
    return changeDelayMs;
}

bool KvEditCtrlData::AfterLayout()
{
    return true;
}

bool KvEditCtrlData::GetSuggestionCandidates(KvStringArray&)
{
    return false;
}

KvString KvEditCtrlData::GetSuggestionSeparators()
{
    return KvString();
}

KvSuggestion* KvEditCtrlData::CreateSuggestionDriver()
{
    return nullptr;
}

bool KvEditCtrlData::LayoutScrollBars(CLayoutHelper*)
{
    return true;
}

bool KvEditCtrlData::UpdateScrollBars()
{
    return true;
}

// The caller must hand the new token to the tokens array, which owns and frees it.
KvEditCtrlToken* KvEditCtrlData::CreateTextToken(const KvString& text)
{
    return new KvEditCtrlTextToken(this, text);
}

// --- tokens and the selection ----------------------------------------------------

int KvEditCtrlData::GetTokenIndex(const KvEditCtrlToken* token) const
{
    for (int i = 0; i < tokens.GetCount(); ++i)
        if (tokens[i] == token)
            return i;
    return -1;
}

// Both results start at 0, so each early return means "nothing selected here". For a selection
// from token 0, offset 3, to token 2, offset 4, a token 0 of length 10 gives 3 and 10, token 1
// gives 0 and its length, and token 2 gives 0 and 4. An end offset beyond the token's length is
// cut to that length.
void KvEditCtrlData::GetSelectedRange(const KvEditCtrlToken* token, int* start, int* end)
{
    *start = 0;
    *end = 0;
    const int index = GetTokenIndex(token);
    if (index < 0 || !selection.HasSelection())
        return;
    const KvEditCtrlPosition& first = selection.GetStart();
    const KvEditCtrlPosition& last = selection.GetEnd();
    if (index < first.token || index > last.token)
        return;
    if (first.token == index)
        *start = first.offset < 0 ? 0 : first.offset;
    *end = token->GetLength();
    if (last.token == index && last.offset < *end)
        *end = last.offset;
}

KvString KvEditCtrlData::GetSelectedTokenText(const KvEditCtrlToken* token)
{
    int start = 0;
    int end = 0;
    GetSelectedRange(token, &start, &end);
    if (end <= 0 || !token)
        return KvString();
    return token->GetText().Mid(start, end - start);
}

// Changes the token without calling UpdateAfterEdit, as RemoveTokenAt does too; layout, undo state
// and notification are left to the caller.
void KvEditCtrlData::SetTokenText(int index, const KvString& text)
{
    if (index >= 0 && index < tokens.GetCount())
        tokens[index]->SetText(text);
}

bool KvEditCtrlData::RemoveTokenAt(int index)
{
    if (index < 0 || index >= tokens.GetCount())
        return false;
    tokens.RemoveAt(index);
    return true;
}

KvEditCtrlPosition KvEditCtrlData::GetStartOfText()
{
    return KvEditCtrlPosition(this, 0, 0);
}

// Without tokens the position has token -1 and offset 0, while GetStartOfText gives token 0 even
// then.
KvEditCtrlPosition KvEditCtrlData::GetEndOfText()
{
    const int last = tokens.GetCount() - 1;
    return KvEditCtrlPosition(this, last, last >= 0 ? tokens[last]->GetLength() : 0);
}

// --- text ------------------------------------------------------------------------

KvString KvEditCtrlData::GetText(bool selectionOnly, int format)
{
    const bool selected = selectionOnly && selection.HasSelection();
    KvString result;
    for (int i = 0; i < tokens.GetCount(); ++i)
    {
        const KvEditCtrlToken* token = tokens[i];
        KvString part;
        if (selected)
        {
            // Selection offsets count stored characters, so the part is cut before line breaks are
            // converted. In "a", LF, "b" the range 2 to 3 is "b"; after conversion to CR LF, index
            // 2 would be the LF.
            int start = 0;
            int end = 0;
            GetSelectedRange(token, &start, &end);
            if (end <= 0)
                continue;
            if (designView && format == TextMarkup)
                part = GetMarkupRange(token->GetText(), start, end);
            else
                part = token->GetText().Mid(start, end - start);
        }
        else
        {
            part = token->GetText();
        }
        if (format == TextPlain)
        {
            if (designView)
                part = MarkupToPlainText(part);
            else
                part.ReplaceLineBreaks(false, L"\r\n");
        }
        if (part.IsEmpty())
            continue;
        // One token, the usual case, hands out its own block.
        if (result.IsEmpty())
            result = part;
        else
            result += part;
    }
    return result;
}

bool KvEditCtrlData::SetText(const KvString& text, int changeMode, bool modelText)
{
    // The current text is read in the form the caller supplies: stored breaks for model text, CR
    // LF otherwise. On a match the tokens stay untouched, and so does a running edit; ChangeForce
    // skips the comparison.
    if (changeMode != ChangeForce && text == GetText(false, modelText ? TextModel : TextPlain))
        return true;
    tokens.RemoveAll();
    AppendText(text, false, changeMode, modelText);
    return true;
}

int KvEditCtrlData::AppendText(const KvString& text, bool evenWhenEmpty, int changeMode, bool modelText)
{
    // NormalizeInput works in place, so it gets a copy. Model text skips it, and with it the
    // length limit and the escaping in design view.
    KvString value = text;
    if (!modelText)
        NormalizeInput(value, PlainInput);
    int index = -1;
    if (!value.IsEmpty() || evenWhenEmpty)
        index = tokens.Add(CreateTextToken(value));
    // Runs even when no token was added, so that SetText with an empty text still records the
    // emptied field. The first argument ends editing, so text set this way takes the field out of
    // its edited state.
    UpdateAfterEdit(true, changeMode);
    return index;
}

void KvEditCtrlData::SetMarkupText(const KvString& text)
{
    // Set before the text is stored, because the layout that follows must already treat it as
    // markup.
    designView = true;
    richEditing = false;
    SetText(text, ChangeNotify, true);
}

void KvEditCtrlData::Clear()
{
    SetText(KvString(), ChangeNotify, false);
    // Replacing a non-empty text ends editing, so the field is activated again here, with -1
    // leaving select-all to selectAllOnFocus. If the text was already empty, SetText returned
    // early and a field still being edited is left as it is.
    SetCaretIfNotFocused(-1);
}

// --- the window ---------------------------------------------------------------------

void KvEditCtrlData::RecalcWindowLayout()
{
    if (KvControlWnd* window = GetWindow())
        window->RecalcLayout();
}

void KvEditCtrlData::InvalidateWindow(const KvRect* rect)
{
    if (KvControlWnd* window = GetWindow())
        window->InvalidateRect(false, rect, 0);
}

void KvEditCtrlData::SetWindowTimer(unsigned id, unsigned milliseconds)
{
    if (KvControlWnd* window = GetWindow())
        window->SetTimer(id, milliseconds);
}

void KvEditCtrlData::KillWindowTimer(unsigned id)
{
    if (KvControlWnd* window = GetWindow())
        window->KillTimer(id);
}

// Moves only the keyboard focus; hasFocus is set by SetCaret, which calls this with inSetCaret
// held, so a focus handler that activates the field again is turned away.
void KvEditCtrlData::FocusWindow()
{
    if (KvControlWnd* window = GetWindow())
        window->SetFocus();
}
