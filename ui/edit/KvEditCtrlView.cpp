// What the model keeps of its view: the caret rectangle, the scroll offsets
// that keep a position in view, the colours of the look, the cue text rule,
// the spell checker and the search-box option.
#include "ui/edit/KvEditCtrlData.h"

#include "system/KvSharedTools.h"
#include "ui/controls/KvButton.h"
#include "ui/controls/KvControlScrollbars.h"
#include "ui/edit/KvEditCtrlLayout.h"
#include "ui/window/KvControlWnd.h"

#include <algorithm>

namespace {

enum
{
    kCueWeight = 102,        // of 256: how far the cue colour lies toward the background
    kHoveredLinkColour = 255,  // pure red (0x00BBGGRR)
    kSelectedTextIndex = 29,
    kSelectionIndex = 33,
};

// t + (b - t) x weight / 256 for each of the three colour bytes.
int Blend(int t, int b, int weight)
{
    // With t black, b white and a weight of 102, each byte becomes 0 + 255 x 102 / 256 = 101,
    // giving 0x656565; swapped, it is 255 - 101 = 154. The bytes are blended apart so that no
    // carry runs from one colour into the next.
    int result = 0;
    for (int shift = 0; shift <= 16; shift += 8)
    {
        const int ct = (t >> shift) & 0xFF;
        const int cb = (b >> shift) & 0xFF;
        const int c = std::min(255, std::max(0, ct + (cb - ct) * weight / 256));
        result |= c << shift;
    }
    return result;
}

}  // namespace

IKvFont* KvEditCtrlData::GetControlFont()
{
    KvWndFont* holder = GetFontHolder();
    return holder ? holder->Get() : nullptr;
}

// Falls back to the font manager's default font while the control has none; 0 when neither exists,
// so callers must bear a zero height.
int KvEditCtrlData::GetLineHeight()
{
    IKvFont* font = GetControlFont();
    if (!font)
    {
        IKvFontManager* fonts = GetFontManager();
        font = fonts ? fonts->GetDefaultFont() : nullptr;
    }
    return font ? font->GetLineHeight() : 0;
}

// Looks into the token only when it is the sole one: two tokens count as text even if both are
// empty.
bool KvEditCtrlData::IsEmpty()
{
    return tokens.IsEmpty() || (tokens.GetCount() == 1 && tokens[0]->IsEmpty());
}

// --- the caret and scrolling ---------------------------------------------------------

KvRect KvEditCtrlData::GetCaretRectAt(const KvEditCtrlPosition& position)
{
    int line = 0;
    const int x = position.GetX(&line) - scrollX;
    const KvRect lineRect = layout.GetLineRect(line, false);
    const int h = GetLineHeight();
    // Centres a caret of one text line's height in the line, which may be taller: for a line from
    // 10 to 40 and a height of 16, top is 25 - 8 = 17 before scrolling.
    const int top = (lineRect.top + lineRect.bottom) / 2 - h / 2 - scrollY;
    return KvRect(x, top, x + 1, top + h);
}

void KvEditCtrlData::UpdateCaretRect()
{
    if (!hasFocus)
        return;
    const KvRect rect = GetCaretRectAt(selection.caret);
    if (rect == caretRect)
        return;
    // Both places are repainted, the old one to wipe the caret there; caretRect must still hold
    // the old place at this point.
    InvalidateWindow(&caretRect);
    InvalidateWindow(&rect);
    caretRect = rect;
    StartCaretBlink();
}

void KvEditCtrlData::ScrollIntoView(const KvEditCtrlPosition& position)
{
    if (!position.IsValid())
        return;
    const int oldX = scrollX;
    const int oldY = scrollY;
    int line = 0;
    const int x = position.GetX(&line);
    const int xe = GetEndOfText().GetX();
    if (x == -1)
        return;
    // Scrolls no further than needed: with textRect from 4 to 104, scrollX 0 and x 150, s becomes
    // 46. If the text then shrinks to end at 120, with the caret there, the cap below brings 46
    // back to 16.
    int s = std::min(scrollX, x - textRect.left);
    s = std::max(s, x - textRect.right);
    // The end of the text at the right edge is as far as the view goes.
    scrollX = s < 0 ? 0 : std::min(s, std::max(0, xe - textRect.right));
    if (multiLine)
    {
        const KvRect lineRect = layout.GetLineRect(line, false);
        const int h = GetLineHeight();
        const int shortfall = lineRect.Height() - textRect.Height();
        // A line taller than the view by less than h gets just that excess as margin: 40 against
        // 30 with h 16 gives 10. In other cases the margin is h.
        const int margin = textRect.Height() < lineRect.Height() && shortfall < h ? shortfall : h;
        // Offsets count from the top of the text, where scrolling starts.
        scrollY = CalcScrollIntoViewY(textRect, scrollY, lineRect.top - textRect.top, lineRect.bottom - textRect.top,
                                      margin, false, false, 0.5f);
    }
    else
    {
        scrollY = 0;
    }
    if (scrollX != oldX || scrollY != oldY)
    {
        UpdateScrollBars();
        InvalidateWindow();
    }
}

// --- colours ----------------------------------------------------------------------------

void KvEditCtrlData::ResolveColors(int look)
{
    if (customColors)
        return;
    const bool enabled = IsEnabled();
    switch (look)
    {
    case 1:
        textColor = GetSkinColor(79);
        backgroundColor = GetSkinColor(81);
        selectedTextColor = GetSkinColor(80);
        selectionColor = GetSkinColor(82);
        linkHoverColor = kHoveredLinkColour;
        break;
    case 2:
        textColor = GetSkinColor(enabled ? 38 : 39);
        backgroundColor = GetSkinColor(enabled ? 43 : 42);
        selectedTextColor = GetSkinColor(kSelectedTextIndex);
        selectionColor = GetSkinColor(kSelectionIndex);
        linkHoverColor = GetSkinColor(40);
        break;
    default:
        textColor = GetSkinColor(enabled ? 27 : 28);
        backgroundColor = GetSkinColor(enabled ? 30 : 31);
        selectedTextColor = GetSkinColor(kSelectedTextIndex);
        selectionColor = GetSkinColor(kSelectionIndex);
        linkHoverColor = kHoveredLinkColour;
        break;
    }
    // Computed last, since it mixes the two colours just chosen.
    cueColor = Blend(textColor, backgroundColor, kCueWeight);
}

void KvEditCtrlData::SetColors(int textColour, int backgroundColour)
{
    // From here on ResolveColors returns at once, so a change of look leaves these colours alone.
    customColors = true;
    textColor = textColour;
    backgroundColor = backgroundColour;
    selectedTextColor = GetSkinColor(kSelectedTextIndex);
    selectionColor = GetSkinColor(kSelectionIndex);
    linkHoverColor = kHoveredLinkColour;
    cueColor = Blend(textColor, backgroundColor, kCueWeight);
    InvalidateWindow();
}

// --- the cue text, spelling and the search box -----------------------------------------------

bool KvEditCtrlData::ShouldDrawCueText()
{
    KvControlWnd* window = GetWindow();
    // The window is asked for the focus where there is one; hasFocus only stands in without it.
    const bool focused = window ? window->HasFocus(false, false) : hasFocus;
    return IsEnabled() && (editMode == DisplayOnly || cueWhileFocused || !focused) && IsEmpty() && cueTextEnabled;
}

void KvEditCtrlData::EnableSpellCheck(bool enable)
{
    if (!enable)
    {
        spellChecker.Reset();
        return;
    }
    if (spellChecker)
        return;
    CSpellChecker* checker = CreateSpellChecker();
    if (!checker)
        return;
    // The holder owns the checker from here; the raw pointer is used just once more, to open it.
    spellChecker.Set(checker, KvOwnedPtr<ISpellChecker>::Owned);
    checker->OpenForCurrentLanguage(false, this);
}

void KvEditCtrlData::SetSearchBox(bool on)
{
    searchBox = on;
    if (menuButton.IsValid())
        menuButton->Show(on);
}

void KvEditCtrlData::ShowSearchMenu()
{
    if (!searchBox || !menuButton.IsValid())
        return;
    const KvRect button = menuButton->GetWindowRect();
    // For a button from (100, 20) to (120, 40) the menu opens at (104, 38).
    ShowContextMenu(KvPoint(button.left + 4, (button.top + button.bottom) / 2 + 8));
    SetCaretIfNotFocused(0);
}
