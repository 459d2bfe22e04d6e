// The field's context menu: spelling suggestions for the word under the
// pointer, formatting and the two views of markup, the clipboard, undo and
// select-all; and carrying out the chosen item.
// A part of the field in ui/edit/ that lives here, above the menus it uses.
#include "ui/edit/KvEditCtrlData.h"

#include "core/KvTextConvert.h"
#include "system/KvSharedTools.h"
#include "ui/edit/KvEditCtrlMarkupReader.h"
#include "ui/edit/KvEditCtrlTag.h"
#include "ui/menus/KvMenu.h"
#include "ui/menus/KvMenuManager.h"
#include "ui/window/KvClipboard.h"
#include "ui/window/KvControlWnd.h"
#include "ui/window/KvWndFunctions.h"

#include <algorithm>

namespace {

// State bits for menu items. They are separate bits, so one item can carry both.
const uint32_t kGrayed = 1;
const uint32_t kChecked = 8;

uint32_t GrayedIf(bool grayed)
{
    return grayed ? kGrayed : 0;
}

uint32_t CheckedIf(bool checked)
{
    return checked ? kChecked : 0;
}

// The translated text with "%s" filled with "Ctrl" (or the given word).
KvString MenuText(const wchar_t* text, const wchar_t* fill = L"Ctrl")
{
    // The translated text is itself the format string, so a translation may hold at most one %s.
    // "Cut\t%s+X" becomes "Cut\tCtrl+X".
    KvString out;
    out.Format(Translate(text).GetString(), fill);
    return out;
}

}  // namespace

// Builds the menu for the position under the pointer, tracks it until it closes, then carries out
// the choice. A disabled field shows no menu.
void KvEditCtrlData::ShowContextMenu(const KvPoint& screenPoint)
{
    if (!IsEnabled())
        return;
    KvControlWnd* window = GetWindow();
    KvMenuManager manager;
    KvWndPtr native = window ? GetNativeAncestor(KvWndPtr(window)) : KvWndPtr();
    KvMenu* root = manager.Init(native, nullptr);
    if (!root)
        return;
    KvEditCtrlPosition clicked(this);
    if (window)
    {
        // ScreenToClient converts in place, so it works on a copy: tracking below still needs the
        // screen coordinates.
        KvPoint client = screenPoint;
        window->ScreenToClient(&client);
        clicked.FromPoint(client, true, false, false);
    }
    BuildContextMenu(root, clicked);
    // The menu's loop can destroy the window. The probe sits on the stack, so it can be asked
    // before HandleMenuCommand touches the field.
    KvWndDeleteProbe probe(window);
    KvMenuInfoEx chosen = TrackContextMenu(&manager, screenPoint);
    if (window && probe.IsDeleted())
        return;
    HandleMenuCommand(chosen);
}

// The position decides only the spelling group; the other groups depend on the selection and the
// field's state. Commands that do not apply are grayed, while the spelling and formatting groups
// are left out altogether when they have no use.
bool KvEditCtrlData::BuildContextMenu(KvMenu* menu, const KvEditCtrlPosition& position)
{
    if (!menu)
        return true;
    const bool locked = editMode != Editable;
    // Spelling.
    KvEditCtrlTextDrawPiece* piece = position.piece >= 0 ? layout.GetPiece(position.piece) : nullptr;
    ISpellChecker* checker = spellChecker.Get();
    if (piece && piece->token && checker && piece->index >= 0)
    {
        const KvString text = piece->token->GetText();
        int kind = 0;
        int start = 0;
        // Finds the word at the piece's offset within its token. The start returned here and the
        // word's length are stored with each suggestion, so the same word can be found again after
        // the menu closes.
        const KvString word = KvString::ReadLeadingRun(text.GetString(), piece->index, &kind, &start);
        bool misspelled = (piece->flags & KvEditCtrlTextDrawPiece::Misspelled) != 0;
        // A piece not yet spell-checked has no usable Misspelled flag, so its word is looked up
        // now. A piece already checked keeps its flag.
        if (!(piece->flags & KvEditCtrlTextDrawPiece::SpellChecked) && kind == KvString::WordKindWord &&
            !word.IsEmpty())
            misspelled = !checker->CheckWord(word.GetString(), nullptr, false, false);
        if (misspelled && kind == KvString::WordKindWord && !word.IsEmpty())
        {
            wchar_t* block = nullptr;
            checker->CheckWord(word.GetString(), &block, false, true);
            KvStringArray suggestions;
            if (block)
            {
                // The checker hands the suggestions over as one allocated string of tokens, which
                // must be freed here once it is split.
                suggestions.FromTokenText(block);
                SysFreeString(block);
            }
            const uint32_t state = GrayedIf(locked || password);
            const int token = GetTokenIndex(piece->token);
            for (int i = 0; i < suggestions.GetCount(); ++i)
            {
                KvString data;
                // The order must match the reads in ReplaceSpellingWord: token, start, end,
                // replacement. For a five-letter word at offset 10 of token 3 that is 3, 10, 15
                // and the suggestion.
                KvString::AppendTokenInt(data, token);
                KvString::AppendTokenInt(data, start);
                KvString::AppendTokenInt(data, start + word.GetLength());
                KvString::AppendToken(data, suggestions.GetAt(i));
                menu->AppendItem(MenuSpellingSuggestion, suggestions.GetAt(i).GetString(), state, 0,
                                 data.GetString());
            }
            if (suggestions.GetCount() > 0)
                menu->AppendSeparator();
            // Offered even when there are no suggestions. The word travels as the item's data and
            // comes back as chosen.value.
            menu->AppendItem(MenuAddToDictionary, MenuText(L"Add '%s' To Dictionary", word.GetString()).GetString(),
                             state, 0, word.GetString());
            menu->AppendSeparator();
        }
    }
    // Formatting and the views.
    if (richEditing)
    {
        if (designView && editMode == Editable)
        {
            KvEditCtrlMarkupReader reader(this);
            // Taking the smaller offset gives the same check marks whichever way the selection was
            // dragged. Markup is read up to that point: after "<b>ab" the b tag is still open, so
            // Bold is checked.
            const int start = std::min(selection.caret.offset, selection.anchor.offset);
            reader.ReadUpTo(GetText(false, TextModel), start);
            menu->AppendItem(MenuBold, Translate(L"Bold").GetString(), CheckedIf(reader.FindOpen(L"b") >= 0), 0,
                             nullptr);
            menu->AppendItem(MenuItalic, Translate(L"Italic").GetString(), CheckedIf(reader.FindOpen(L"i") >= 0),
                             0, nullptr);
            menu->AppendItem(MenuUnderline, Translate(L"Underline").GetString(),
                             CheckedIf(reader.FindOpen(L"u") >= 0), 0, nullptr);
            menu->AppendSeparator();
            menu->AppendItem(MenuSmall, Translate(L"Small").GetString(), 0, 0, nullptr);
            menu->AppendItem(MenuMedium, Translate(L"Medium").GetString(), 0, 0, nullptr);
            menu->AppendItem(MenuLarge, Translate(L"Large").GetString(), 0, 0, nullptr);
            if (KvMenu* colours = menu->AddSubMenu(Translate(L"Color").GetString(), -1, false, 0, nullptr))
            {
                // The four colours share one command, so the number tells them apart. It holds red
                // in the lowest byte: 255 is red, 65280 (0xFF00) green and 0xFF0000 blue.
                colours->AppendItem(MenuColor, Translate(L"Black").GetString(), 0, 0, nullptr);
                colours->AppendItem(MenuColor, Translate(L"Red").GetString(), 0, 255, nullptr);
                colours->AppendItem(MenuColor, Translate(L"Green").GetString(), 0, 65280, nullptr);
                colours->AppendItem(MenuColor, Translate(L"Blue").GetString(), 0, 0xFF0000, nullptr);
            }
            menu->AppendSeparator();
        }
        // Both view items share one command; their number, 1 or 0, becomes the new designView.
        menu->AppendItem(MenuView, Translate(L"Design View").GetString(), CheckedIf(designView), 1, nullptr);
        menu->AppendItem(MenuView, Translate(L"HTML View").GetString(), CheckedIf(!designView), 0, nullptr);
        menu->AppendSeparator();
    }
    // The clipboard, read once.
    KvString clipboard;
    GetClipboardText(clipboard);
    const bool empty = !selection.HasSelection();
    // Cut and Copy are also grayed in a password field, so this menu does not put its text on the
    // clipboard. Paste and Delete do not depend on that flag.
    menu->AppendItem(MenuCut, MenuText(L"Cut\t%s+X").GetString(), GrayedIf(empty || locked || password), 0, nullptr);
    menu->AppendItem(MenuCopy, MenuText(L"Copy\t%s+C").GetString(), GrayedIf(empty || password), 0, nullptr);
    menu->AppendItem(MenuPaste, MenuText(L"Paste\t%s+V").GetString(), GrayedIf(clipboard.IsEmpty() || locked), 0,
                     nullptr);
    menu->AppendItem(MenuDelete, Translate(L"Delete\tDel").GetString(), GrayedIf(empty || locked), 0, nullptr);
    menu->AppendSeparator();
    menu->AppendItem(MenuUndo, MenuText(L"Undo\t%s+Z").GetString(), GrayedIf(undo.index <= 0 || locked), 0, nullptr);
    // undo.index is the current place in undo.states. With 3 states, index 0 has nothing to undo,
    // index 2 nothing to redo, and index 1 allows both.
    menu->AppendItem(MenuRedo, MenuText(L"Redo\t%s+Y").GetString(),
                     GrayedIf(undo.index >= undo.states.GetCount() - 1 || locked), 0, nullptr);
    menu->AppendSeparator();
    menu->AppendItem(MenuSelectAll, Translate(L"Select All").GetString(), 0, 0, nullptr);
    return true;
}

KvMenuInfoEx KvEditCtrlData::TrackContextMenu(KvMenuManager* manager, const KvPoint& screenPoint)
{
    if (!manager)
        return KvMenuInfoEx();
    // Set for the length of the menu's loop, so that focus moving to the menu is not taken as
    // leaving the field.
    ignoreFocusLoss = true;
    KvControlWnd* window = GetWindow();
    KvWndDeleteProbe probe(window);
    KvMenuInfoEx chosen = manager->TrackPopup(screenPoint.x, screenPoint.y, screenPoint.x, screenPoint.y, nullptr);
    // The flag is not reset on this path, because the field may be gone with its window.
    if (window && probe.IsDeleted())
        return chosen;
    ignoreFocusLoss = false;
    // Catches up on a focus loss ignored during the loop: hasFocus is still set, but the window no
    // longer has the focus.
    if (hasFocus && window && !window->HasFocus(false, false))
        LoseFocus(true);
    return chosen;
}

bool KvEditCtrlData::ReplaceSpellingWord(const KvString& data)
{
    // Tokens are taken from the front of a copy. A number that is missing reads as -1 and is
    // rejected by the range test below.
    KvString rest = data;
    const int token = rest.TakeTokenInt(-1, true);
    const int start = rest.TakeTokenInt(-1, true);
    const int end = rest.TakeTokenInt(-1, true);
    const KvString replacement = rest.TakeToken(L"", true);
    // The menu's loop may have let the text change: the word must still be
    // where it was read.
    if (token < 0 || token >= tokens.GetCount() || start < 0 || end < start)
        return false;
    const KvString text = tokens.GetAt(token)->GetText();
    if (end > text.GetLength())
        return false;
    int kind = 0;
    int wordStart = -1;
    const KvString word = KvString::ReadLeadingRun(text.GetString(), start, &kind, &wordStart);
    // The word read now must have the stored start and length: for 10 and 15, a word of 5
    // characters beginning at 10.
    if (kind != KvString::WordKindWord || wordStart != start || word.GetLength() != end - start)
        return false;
    // Caret and anchor enclose the word, so the inserted text takes its place as it would any
    // selection.
    selection.caret = KvEditCtrlPosition(this, token, start);
    selection.anchor = KvEditCtrlPosition(this, token, end);
    return InsertText(replacement, true, PlainInput, 0);
}

bool KvEditCtrlData::HandleMenuCommand(const KvMenuInfoEx& chosen)
{
    // The last entry of the path is used as the chosen item's own number, such as 255 for Red
    // inside the Color submenu. An empty path gives 0.
    const uint32_t number = chosen.dataPath.GetCount() ? uint32_t(chosen.dataPath.GetAt(chosen.dataPath.GetCount() - 1)) : 0;
    switch (chosen.id)
    {
    case MenuCut:
        Cut();
        break;
    case MenuCopy:
        Copy();
        break;
    case MenuPaste:
        Paste();
        break;
    case MenuDelete:
        Delete();
        break;
    case MenuUndo:
        Undo();
        break;
    case MenuRedo:
        Redo();
        break;
    case MenuSelectAll:
        SelectAll();
        break;
    case MenuSpellingSuggestion:
        ReplaceSpellingWord(chosen.value);
        break;
    case MenuAddToDictionary:
        if (ISpellChecker* checker = spellChecker.Get())
        {
            checker->CheckWord(chosen.value.GetString(), nullptr, true, true);
            // Existing pieces carry spelling flags from before the dictionary changed, so the
            // layout is worked out again.
            RecalcWindowLayout();
        }
        break;
    case MenuBold:
        ToggleBold();
        break;
    case MenuItalic:
        ToggleItalic();
        break;
    case MenuUnderline:
        ToggleUnderline();
        break;
    case MenuSmall:
        ApplyFontSize(L"75%");
        break;
    case MenuMedium:
        ApplyFontSize(L"100%");
        break;
    case MenuLarge:
        ApplyFontSize(L"150%");
        break;
    case MenuColor:
        ApplyFontColor(number);
        break;
    case MenuView:
        // Switched before the update, so that the update already works with the new view.
        designView = number != 0;
        UpdateAfterEdit(true, ChangeNotify);
        break;
    default:
        return false;
    }
    // Reached only after a recognised command; an unknown id has already returned false.
    if (!hasFocus)
        SetCaret(nullptr, 0);
    return true;
}
