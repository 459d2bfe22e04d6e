// Activation and the end of editing, the caret's timer and the suggestion
// driver: what the model does of them; the window does the rest.
#include "ui/edit/KvEditCtrlData.h"

#include "ui/edit/KvSuggestion.h"
#include "ui/window/KvControlWnd.h"

namespace {

// Switches the field between being edited and not: SetCaret first ends a running edit through
// LoseFocus, then sets hasFocus, places caret and anchor and lets UpdateAfterEdit lay out the
// result. The flag hasFocus means editing, not keyboard focus, and inSetCaret, held by the scoped
// class here, makes a nested SetCaret return false. The suggestion driver is made on first use and
// kept until DropSuggestion.
class ScopedFlag
{
public:
    explicit ScopedFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~ScopedFlag() { m_flag = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& m_flag;
};

}  // namespace

bool KvEditCtrlData::SetCaret(const KvEditCtrlPosition* position, int selectMode)
{
    if (inSetCaret)
        return false;
    ScopedFlag running(inSetCaret);
    if (selectMode == -1)
        selectMode = selectAllOnFocus ? 1 : 0;
    // Read before LoseFocus clears hasFocus: OnBeginEdit and select-all run only when the field
    // was not being edited before this call.
    const bool wasFocused = hasFocus;
    LoseFocus(true);
    // A disabled or display-only field still asks for the keyboard focus, but hasFocus stays
    // false; a read-only one goes on and gets a caret.
    if (!IsEnabled() || editMode == DisplayOnly)
    {
        FocusWindow();
        InvalidateWindow();
        return false;
    }
    if (!wasFocused)
        OnBeginEdit();
    hasFocus = true;
    FocusWindow();
    StartCaretBlink();

    const int count = tokens.GetCount();
    if (position)
    {
        if (position->token >= 0 && position->token < count)
        {
            selection.caret = KvEditCtrlPosition(this, position->token, position->offset);
        }
        else if (KvEditCtrlPosition(this, position->token, position->offset) >= GetEndOfText())
        {
            int last = count - 1;
            // With three tokens and the last one full, last becomes 3, one past the end, so the
            // insertion further down puts an empty token at index 3.
            if (StartsNewTokenOnActivate() && last >= 0 && !tokens[last]->IsEmpty())
                last = count;
            selection.caret = KvEditCtrlPosition(this, last, 0);
        }
        else
        {
            selection.caret = KvEditCtrlPosition(this, 0, 0);
        }
        selection.anchor = selection.caret;
    }
    // The text is empty, or the caret stands one past the last token, or a
    // new token is wanted in front of a full one.
    const int caretToken = selection.caret.token;
    if (count == 0 || caretToken == count ||
        (StartsNewTokenOnActivate() && caretToken >= 0 && caretToken < count && !tokens[caretToken]->IsEmpty()))
    {
        const int at = count == 0 ? 0 : caretToken;
        tokens.InsertAt(at, CreateTextToken(KvString()));
        selection.caret = KvEditCtrlPosition(this, at, 0);
        selection.anchor = selection.caret;
    }
    UpdateAfterEdit(false, ChangeNotify);
    if (selectMode && !wasFocused)
        SelectAll();
    selection.Validate();
    if (!selection.caret.IsValid())
        LoseFocus(true);
    InvalidateWindow();
    return true;
}

bool KvEditCtrlData::SetCaretIfNotFocused(int selectMode)
{
    if (hasFocus)
        return false;
    return SetCaret(nullptr, selectMode);
}

void KvEditCtrlData::LoseFocus(bool commit)
{
    dragging = false;
    if (!hasFocus)
        return;
    HideCaret();
    // Cleared before the notification and the recording, so that a nested LoseFocus returns at the
    // test above instead of notifying a second time.
    hasFocus = false;
    NotifyEditEnded();
    if (commit)
        UpdateAfterEdit(true, ChangeNotify);
}

void KvEditCtrlData::HideCaret()
{
    // The repaint needs the old rectangle, so it is emptied only afterwards.
    if (!caretRect.IsEmpty())
        InvalidateWindow(&caretRect);
    caretRect.SetEmpty();
    KillWindowTimer(TimerCaretBlink);
}

void KvEditCtrlData::StartCaretBlink()
{
    SetWindowTimer(TimerCaretBlink, CaretBlinkMs);
    blinkCount = 0;
}

void KvEditCtrlData::UpdateSuggestion()
{
    if (!suggestion)
    {
        if (!suggestionsEnabled)
            return;
        KvSuggestion* driver = CreateSuggestionDriver();
        if (!driver)
            return;
        suggestion.Set(driver, KvOwnedPtr<KvSuggestion>::Owned);
    }
    // The separators cut the whole plain text, not the text up to the caret: with ";" as
    // separator, "a;b" offers suggestions for "b".
    const KvString value = GetText(false, TextPlain).GetAfterLastOneOf(GetSuggestionSeparators(), true, false);
    suggestion->Show(value, KvWndPtr(GetWindow()));
}

void KvEditCtrlData::CloseSuggestion()
{
    if (suggestion)
        suggestion->Close();
}

bool KvEditCtrlData::SuggestionHasFocus()
{
    return suggestion && suggestion->PopupHasFocus();
}

void KvEditCtrlData::DropSuggestion()
{
    suggestion.Reset();
}
