// The key table of the edit model.
#include "ui/edit/KvEditCtrlData.h"

#include "ui/edit/KvSuggestion.h"
#include "ui/window/KvControlWnd.h"
#include "ui/window/KvWndDeleteProbe.h"

namespace {

// Page Up and Page Down ask MoveByLines for this many lines, whatever the height of the field.
enum
{
    kPageLines = 8,
};

}  // namespace

// wasEmpty tells whether the selection was empty before the move. The text is repainted when
// something was selected before or is selected now. A plain caret move leaves every selection
// background as it was, so only the caret rectangle is updated.
void KvEditCtrlData::RedrawAfterCaretMove(bool wasEmpty)
{
    if (!wasEmpty || selection.HasSelection())
        InvalidateWindow();
    UpdateCaretRect();
    if (KvControlWnd* window = GetWindow())
        window->UpdateWindow();
}

// True means the key is used up. On false KvEditCtrl::OnKeyDown may type a tab and otherwise hands
// the key to its base class. Enter and Escape return false even after they have acted, so the base
// class sees them too.
bool KvEditCtrlData::HandleKey(int virtualKey, bool ctrlHeld, bool shiftHeld)
{
    // An open suggestion is asked first: a key it takes never reaches the table below.
    if (suggestion && suggestion->HandleKey(virtualKey))
        return true;
    KvControlWnd* window = GetWindow();
    // Notification handlers may delete the window, and the model with it.
    KvWndDeleteProbe probe(window);
    // With Shift only the caret end moves and the anchor stays, so the selection stretches;
    // otherwise both ends move.
    const int ends = shiftHeld ? KvEditCtrlSelection::CaretEnd : KvEditCtrlSelection::BothEnds;
    // Read before the switch, because the cases change the selection and RedrawAfterCaretMove
    // needs the earlier state.
    const bool wasEmpty = !selection.HasSelection();
    switch (virtualKey)
    {
    case KV_VK_RETURN:
        if (wantsEnter && window)
        {
            window->FireNotification(NotifyEnterWanted, false, 0);
            // After a deletion no member may be read any more, and the tests below all read
            // members.
            if (probe.IsDeleted())
                return false;
        }
        // leaveOnEnter comes before multiLine, so a multi-line field with both set gives up the
        // focus and gets no line break.
        if (leaveOnEnter)
            LoseFocus(true);
        else if (multiLine)
            InsertText(L"\n", false, PlainInput, 0);
        else if (selection.caret.IsValid())
            OnEnterPressed();
        return false;
    case KV_VK_ESCAPE:
        if (shiftHeld)
        {
            SetText(KvString(), ChangeNotify, false);
            if (!probe.IsDeleted())
                SetCaretIfNotFocused(-1);
            return false;
        }
        LoseFocus(true);
        if (!probe.IsDeleted() && window)
            window->FireNotification(NotifyEscapePressed, false, 0);
        return false;
    case KV_VK_LEFT:
    case KV_VK_RIGHT:
    {
        const bool right = virtualKey == KV_VK_RIGHT;
        // A pending completion takes the Right key before Ctrl or Shift are looked at.
        if (right && completionToken != -1)
        {
            AcceptCompletion();
            return true;
        }
        if (ctrlHeld)
        {
            if (right)
                selection.MoveForward(KvEditCtrlPosition::UnitWordSpace, ends);
            else
                selection.MoveBackward(KvEditCtrlPosition::UnitWordSpace, ends);
            RedrawAfterCaretMove(wasEmpty);
            return true;
        }
        // True when the caret is at the end away from the key. With the caret at 2 and the anchor
        // at 5, Right puts the caret at 5; with the caret already at 5 and the anchor at 2, Right
        // goes on to Move below.
        if (!wasEmpty && !shiftHeld &&
            (right ? selection.caret < selection.anchor : selection.caret > selection.anchor))
        {
            // The selection collapses to the end on the side of the key.
            selection.caret = selection.anchor;
            ScrollIntoView(selection.caret);
            RedrawAfterCaretMove(wasEmpty);
            return true;
        }
        const bool moved = selection.Move(right ? 1 : -1, ends, true, 0);
        // A Shift move that got nowhere needs no redraw; without Shift the redraw is done either
        // way.
        if (moved || !shiftHeld)
            RedrawAfterCaretMove(wasEmpty);
        return true;
    }
    case KV_VK_UP:
    case KV_VK_DOWN:
    case KV_VK_PRIOR:
    case KV_VK_NEXT:
        if (multiLine && hasFocus)
        {
            const int lines = virtualKey == KV_VK_UP || virtualKey == KV_VK_DOWN ? 1 : kPageLines;
            // Up and Page Up count as negative: Page Up asks for -8 lines, Down for 1.
            MoveByLines(virtualKey == KV_VK_UP || virtualKey == KV_VK_PRIOR ? -lines : lines, shiftHeld);
            RedrawAfterCaretMove(wasEmpty);
            return true;
        }
        if (virtualKey != KV_VK_DOWN)
            return false;
        // Down in a single line ends editing (and opens a search box's menu).
        LoseFocus(true);
        if (!probe.IsDeleted())
            ShowSearchMenu();
        return true;
    case 'A':
        if (!ctrlHeld)
            return false;
        SelectAll();
        return true;
    case KV_VK_HOME:
    case KV_VK_END:
    {
        // Home and End stay within the line only in a multi-line field, without Ctrl and with
        // nothing selected. In the other cases they run to the ends of the whole text.
        const int unit = multiLine && !ctrlHeld && wasEmpty ? KvEditCtrlPosition::UnitLine
                                                            : KvEditCtrlPosition::UnitText;
        if (virtualKey == KV_VK_HOME)
            selection.MoveBackward(unit, ends);
        else
            selection.MoveForward(unit, ends);
        RedrawAfterCaretMove(wasEmpty);
        return true;
    }
    case KV_VK_TAB:
        // False when there was no completion to accept, which lets OnKeyDown type the tab or pass
        // the key on.
        return AcceptCompletion();
    case KV_VK_BACK:
        // The key is used up even in a field that can't be edited, where it changes nothing.
        if (editMode == Editable && IsEnabled())
        {
            selection.DeleteSelection(-1);
            // Emptied elements go before UpdateAfterEdit, so the change is announced with the text
            // already tidied.
            CleanEmptyElements();
            UpdateAfterEdit(false, ChangeNotify);
        }
        return true;
    case KV_VK_DELETE:
        if (shiftHeld)
            Cut();
        else
            Delete();
        return true;
    case KV_VK_INSERT:
        // Ctrl is tested first, so Ctrl+Shift+Insert copies. Insert with neither key is left to
        // the base class.
        if (ctrlHeld)
            Copy();
        else if (shiftHeld)
            Paste();
        else
            return false;
        return true;
    case 'C':
        // Without Ctrl the letter is only typing: it is refused here and arrives through OnChar.
        if (!ctrlHeld)
            return false;
        Copy();
        return true;
    case 'V':
        if (!ctrlHeld)
            return false;
        Paste();
        return true;
    case 'X':
        if (!ctrlHeld)
            return false;
        Cut();
        return true;
    case 'Z':
        if (!ctrlHeld)
            return false;
        Undo();
        return true;
    case 'Y':
        if (!ctrlHeld)
            return false;
        Redo();
        return true;
    case 'B':
    case 'I':
    case 'U':
        if (!ctrlHeld)
            return false;
        if (virtualKey == 'B')
            ToggleBold();
        else if (virtualKey == 'I')
            ToggleItalic();
        else
            ToggleUnderline();
        return true;
    default:
        return false;
    }
}
