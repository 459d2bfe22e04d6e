// Positions against the laid-out text: where the caret of a position stands
// and which position lies under a point, for the cursor, tooltips, clicks
// and the moves by line.
#include "ui/edit/KvEditCtrlData.h"
#include "ui/edit/KvEditCtrlLayout.h"
#include "ui/edit/KvEditCtrlPosition.h"
#include "ui/edit/KvEditCtrlSelection.h"

#include <cmath>

int KvEditCtrlPosition::GetX(int* lineOut) const
{
    int line = 0;
    // -1 stands for an x that is not known.
    int x = -1;
    bool found = false;
    if (IsValid())
    {
        const KvEditCtrlLayout& layout = owner->layout;
        if (const KvEditCtrlTextDrawPiece* piece = layout.FindPiece(token, offset))
        {
            const KvRect rect = layout.GetPieceRect(piece, false);
            // The piece found may lie in front of the position, and the caret then belongs on its
            // far edge. For a piece with index 4 spanning 30 to 38, offset 4 gives 30 and offset 5
            // gives 38; right alignment swaps the two edges.
            const bool past = offset > piece->index;
            x = past != owner->rightAligned ? rect.right : rect.left;
            line = piece->line;
            if (past && piece->character == L'\n')
                line = piece->line + 1;  // the start of the next line
            else
                found = x != -1;
        }
    }
    // Also reached after a line break: the line number is kept, and x is the left edge of the
    // first line, or 0 without a layout.
    if (!found)
    {
        const KvRect first = owner ? owner->layout.GetLineRect(0, false) : KvRect();
        x = owner && owner->layout.GetLineCount() > 0 && first.left != -1 ? first.left : 0;
    }
    if (lineOut)
        *lineOut = line;
    return x;
}

bool KvEditCtrlPosition::FromPoint(const KvPoint& point, bool applyScroll, bool snap, bool anyPiece)
{
    // Cleared before the first return, so a failed test leaves an invalid position and not the
    // previous one.
    token = -1;
    offset = -1;
    piece = -1;
    if (!owner || owner->tokens.IsEmpty())
        return false;
    int x = point.x;
    int y = point.y;
    // Turns a point in the view into one in the scrolled text: y 10 with scrollY 40 is 50 there.
    if (applyScroll)
    {
        x += owner->scrollX;
        y += owner->scrollY;
    }
    const KvEditCtrlLayout& layout = owner->layout;
    const int count = layout.GetPieceCount();
    if (count == 0)
    {
        // Never laid out: only a snapping test has an answer, the end.
        if (snap)
            *this = owner->GetEndOfText();
        return IsValid();
    }
    const KvRect last = layout.GetPieceRect(count - 1, false);
    const int firstTop = layout.GetPieceRect(0, false).top;
    // The bottom edge is exclusive, as in the inside test below, so a y equal to it is already
    // under the text.
    if (snap && y >= last.bottom)
    {
        *this = owner->GetEndOfText();
        return true;
    }
    if (snap && y < firstTop)
    {
        *this = owner->GetStartOfText();
        return true;
    }
    // In a single line, points beside the text have no piece to hit. Without snapping the position
    // is still the cleared one, so the result is false.
    if (!owner->multiLine)
    {
        if (x >= last.right && y >= last.top)
        {
            if (snap)
                *this = owner->GetEndOfText();
            return IsValid();
        }
        if (x < owner->textRect.left)
        {
            if (snap)
                *this = owner->GetStartOfText();
            return IsValid();
        }
    }

    // The search covers a strip one pixel high at y; an end of -1 keeps the loop from running if
    // no piece is found.
    int first = 0;
    int end = -1;
    layout.FindVisiblePieces(y, y + 1, &first, &end);
    int best = -1;
    float bestDistance = 0;
    bool inside = false;
    for (int i = first; i <= end; ++i)
    {
        const KvEditCtrlTextDrawPiece* candidate = layout.GetPiece(i);
        // Pieces without a token or with a negative index match no place in the text, so they
        // count only when the caller asks for them.
        if (!anyPiece && (!candidate->token || candidate->index < 0))
            continue;
        const KvRect r = layout.GetPieceRect(candidate, false);
        // Distances run from the centre of each piece, in 64 bits so that the squares do not
        // overflow an int.
        const int64_t dx = (int64_t(r.left) + r.right) / 2 - x;
        const int64_t dy = (int64_t(r.top) + r.bottom) / 2 - y;
        const float distance = std::sqrt(float(dx * dx + dy * dy));
        // On a tie the earlier piece stays. The inside flag belongs to the nearest piece alone.
        if (best < 0 || distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
            inside = r.left <= x && x < r.right && r.top <= y && y < r.bottom;
        }
    }
    // Without snapping, the nearest piece counts only if the point is really on it, so blank space
    // gives no position.
    if (best >= 0 && (snap || inside))
    {
        const KvEditCtrlTextDrawPiece* hit = layout.GetPiece(best);
        piece = best;
        token = owner->GetTokenIndex(hit->token);
        offset = hit->index;
        // For a piece from 10 to 18 the middle is 14: x 14 stays in front of the character and x
        // 15 goes behind it.
        const KvRect r = layout.GetPieceRect(hit, false);
        // The right half of a character puts the caret after it, except at
        // the end of a wrapped line, where after it is the next line.
        if (x > (r.left + r.right) / 2 && hit->width > 0 && hit->character != L'\n' &&
            (!layout.IsNextOnOtherLine(best) || (hit->flags & KvEditCtrlTextDrawPiece::LastOfToken)))
            Step(+1, 0);
    }
    if (snap && !IsValid())
        *this = owner->GetEndOfText();
    return IsValid();
}

void KvEditCtrlSelection::SetEnds(const KvEditCtrlPosition& position, int ends)
{
    // The ends are bits, so one call can move the caret, the anchor or both; moving only the caret
    // extends the selection from the anchor.
    if (ends & CaretEnd)
    {
        caret = position;
        if (owner)
            owner->ScrollIntoView(caret);
    }
    if (ends & AnchorEnd)
    {
        anchor = position;
        if (owner)
            owner->ScrollIntoView(anchor);
    }
}

bool KvEditCtrlSelection::SetEndsFromPoint(const KvPoint& point, bool applyScroll, int ends, bool anyPiece)
{
    // The test works on a local position, so a failure leaves the selection untouched. Snapping is
    // on, so a point outside the text still finds a place in it.
    KvEditCtrlPosition position(owner);
    if (!position.FromPoint(point, applyScroll, true, anyPiece))
        return false;
    SetEnds(position, ends);
    return true;
}
