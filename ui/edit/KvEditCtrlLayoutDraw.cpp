// Painting the laid-out text: only the pieces on the clip box, each with its
// selection background, its format's font and colour, the hover colour of
// the link under the pointer and the dots under a misspelled word.
#include "ui/edit/KvEditCtrlLayout.h"

#include "ui/edit/KvEditCtrlData.h"
#include "ui/edit/KvEditCtrlMarkup.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/KvWndFunctions.h"

namespace {

const uint32_t kMisspellingDot = 0xFFFF0000u;  // a pixel value, alpha in the top byte

}  // namespace

bool KvEditCtrlIsActiveLink(const KvEditCtrlTextDrawPiece* piece)
{
    // Null is accepted so that the result of GetPiece can be handed over unchecked.
    if (!piece)
        return false;
    // The Ctrl key is read on every call, so the same piece may be a link in one painting and
    // plain text in the next.
    return (piece->flags & KvEditCtrlTextDrawPiece::Link) ||
           ((piece->flags & KvEditCtrlTextDrawPiece::CtrlLink) && IsKeyDown(KV_VK_CONTROL));
}

bool KvEditCtrlLayout::FindHoveredRun(const KvPoint* pointer, int* first, int* last) const
{
    // On false the outputs are left alone; DrawPieces sets them to an empty range beforehand.
    if (!pointer)
        return false;
    KvEditCtrlPosition under(owner);
    under.FromPoint(*pointer, true, false, true);
    if (!KvEditCtrlIsActiveLink(GetPiece(under.piece)))
        return false;
    *first = under.piece;
    *last = under.piece;
    // Grows the run both ways while the neighbours are active links. With links on pieces 4 to 9
    // and the pointer on 6, the result is 4 and 9. Tokens are not looked at, so links that touch
    // light up together.
    while (*first > 0 && KvEditCtrlIsActiveLink(pieces[*first - 1]))
        --*first;
    while (*last + 1 < pieces.GetCount() && KvEditCtrlIsActiveLink(pieces[*last + 1]))
        ++*last;
    return true;
}

void KvEditCtrlLayout::CheckSpelling(KvEditCtrlTextDrawPiece* piece)
{
    if (piece->flags & KvEditCtrlTextDrawPiece::SpellChecked)
        return;
    ISpellChecker* checker = owner->spellChecker.Get();
    KvEditCtrlToken* token = piece->token;
    // Label characters have index -1 and no place in the token's text, so they are not checked.
    if (checker && token && piece->index >= 0)
    {
        const KvString text = token->GetText();
        int kind = 0;
        int start = 0;
        const KvString word = KvString::ReadLeadingRun(text.GetString(), piece->index, &kind, &start);
        if (kind == KvString::WordKindWord && !word.IsEmpty())
        {
            bool wrong = false;
            // Answers are kept by where the word starts, so all letters of a word share one
            // question to the checker.
            if (!token->spellCache.Lookup(start, wrong))
            {
                // In design view the token's text is markup source, and the checker must be given
                // the plain word.
                const KvString asked = owner->designView ? MarkupToPlainText(word) : word;
                wrong = !checker->CheckWord(asked.GetString(), nullptr, false, false);
                token->spellCache.SetAt(start, wrong);
            }
            if (wrong)
                piece->flags |= KvEditCtrlTextDrawPiece::Misspelled;
        }
    }
    // Set even when nothing could be checked. The piece isn't looked at again until the next
    // layout pass builds new ones.
    piece->flags |= KvEditCtrlTextDrawPiece::SpellChecked;
}

void KvEditCtrlLayout::DrawPiece(CGDIBuffer* buffer, KvEditCtrlTextDrawPiece* piece, const KvRect& rect,
                                 bool hovered, int selectionStart, int selectionEnd)
{
    IKvImage* image = buffer->GetImage();
    if (piece->character == 0 || !image)
        return;
    wchar_t one[2] = {piece->character, 0};
    const wchar_t* text = owner->password ? L"*" : piece->character == L'\t' ? L"    " : one;
    // The end is exclusive: a selection from 2 to 5 colours indices 2, 3 and 4. Without the focus
    // no selection is shown.
    const bool selected = owner->hasFocus && piece->index >= selectionStart && piece->index < selectionEnd;
    if (selected)
        buffer->FillSolidRect(rect, uint32_t(owner->selectionColor));
    const KvEditCtrlTextDrawFormat* format = piece->format;
    IKvFont* font = format && format->font.Get() ? format->font.Get() : owner->GetControlFont();
    // The selection's colour wins over the hover colour, that one over the format's own, and the
    // model's text colour comes last.
    int colour = format && format->colour != -1 ? format->colour : owner->textColor;
    if (selected)
        colour = owner->selectedTextColor;
    else if (hovered)
        colour = owner->linkHoverColor;
    const int flags = KV_TEXT_SINGLE_LINE | (format && (format->flags & KvEditCtrlTextDrawFormat::Underline)
                                                 ? KV_TEXT_UNDERLINE
                                                 : 0);
    // A line break shows nothing: it only ends its line.
    if (piece->character != L'\n')
    {
        KvRect drawn = buffer->ToImage(rect);
        image->DrawText(text, &drawn, uint32_t(colour), font, flags, -1, 255);
    }
    if (piece->flags & KvEditCtrlTextDrawPiece::Misspelled)
    {
        const KvRect at = buffer->ToImage(rect);
        // Even image columns only, so the dots keep their rhythm across pieces: one from 10 to 15
        // gets 10, 12 and 14, and the next goes on at 16.
        for (int x = at.left; x < at.right; ++x)
            if ((x & 1) == 0)
                image->SetPixel(x, at.bottom - 1, kMisspellingDot);
    }
}

void KvEditCtrlLayout::DrawPieces(CGDIBuffer* buffer, const KvPoint* pointer)
{
    if (!buffer || !buffer->GetImage())
        return;
    KvRect clip = buffer->GetClipBox();
    // Lines and pieces are stored unscrolled, so the clip box is moved to them: at scrollY 100,
    // rows 0 to 50 become 100 to 150.
    clip.Translate(owner->scrollX, owner->scrollY);
    int first = 0;
    int last = -1;
    FindVisiblePieces(clip.top, clip.bottom, &first, &last);
    int hoverFirst = 0;
    int hoverLast = -1;
    // The result isn't needed: with no link under the pointer the range stays 0 to -1 and no piece
    // falls in it.
    FindHoveredRun(pointer, &hoverFirst, &hoverLast);
    const KvEditCtrlToken* met = nullptr;
    int selectionStart = 0;
    int selectionEnd = 0;
    for (int i = first; i <= last; ++i)
    {
        KvEditCtrlTextDrawPiece* piece = pieces[i];
        // The search above goes by rows only, so pieces scrolled out sideways are dropped here.
        // The sum is widened to avoid overflow.
        if (piece->x > clip.right || int64_t(piece->x) + piece->width < clip.left)
            continue;
        // Pieces of a token stand together, so the selected range is asked for once per token and
        // not per character.
        if (piece->token != met)
        {
            // First met in this painting: its selection, and a fresh cache
            // of spelling answers.
            met = piece->token;
            selectionStart = 0;
            selectionEnd = 0;
            if (piece->token)
            {
                owner->GetSelectedRange(piece->token, &selectionStart, &selectionEnd);
                piece->token->spellCache.RemoveAll();
            }
        }
        // Comes after the cache was emptied for this token, and before DrawPiece, which reads the
        // Misspelled flag.
        CheckSpelling(piece);
        // Asked for unscrolled because both offsets are subtracted here; with true, scrollY would
        // be taken off twice.
        const KvRect rect = GetPieceRect(piece, false).Translated(-owner->scrollX, -owner->scrollY);
        const bool hovered = i >= hoverFirst && i <= hoverLast && KvEditCtrlIsActiveLink(piece);
        DrawPiece(buffer, piece, rect, hovered, selectionStart, selectionEnd);
    }
}
