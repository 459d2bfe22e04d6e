#include "ui/edit/KvEditCtrlSelection.h"

#include "ui/edit/KvEditCtrlData.h"
#include "ui/edit/KvEditCtrlMarkupReader.h"

namespace {

const int kEntityLookahead = 5;  // characters after a lone "&" that decide whether it starts an entity

// Whether the characters from q on, as they will stand once [s, u) and the
// ranges after it are deleted, make the "&" at q an entity. The text after s
// is the kept part of the tail: [u, the next deletion), and so on.
bool FormsEntity(const KvString& text, int q, int s, const KvNumberArray<int>& starts, const KvNumberArray<int>& ends,
                 int index)
{
    wchar_t window[8];
    int n = 0;
    for (int i = q; i < s && n < 6; ++i)
        window[n++] = text[i];
    int from = ends[index];
    for (int k = index + 1; n < 6; ++k)
    {
        const int to = k < starts.GetCount() ? starts[k] : text.GetLength();
        for (int i = from; i < to && n < 6; ++i)
            window[n++] = text[i];
        if (k >= starts.GetCount())
            break;
        from = ends[k];
    }
    KvEditCtrlUnitScan unit;
    KvEditCtrlScanUnit(window, n, 0, true, &unit);
    return unit.end > 1;
}

}  // namespace

bool KvEditCtrlSelection::HasSelection(bool* wholeText) const
{
    const bool has = caret != anchor && (caret.IsValid() || anchor.IsValid());
    if (wholeText)
        *wholeText = has && ((caret.IsAtStartOfText() && anchor.IsAtEndOfText()) ||
                             (anchor.IsAtStartOfText() && caret.IsAtEndOfText()));
    return has;
}

void KvEditCtrlSelection::Validate()
{
    caret.Validate();
    anchor.Validate();
}

void KvEditCtrlSelection::DeleteSelection(int direction)
{
    Validate();
    bool whole = false;
    if (HasSelection(&whole) && whole)
    {
        if (owner)
            owner->Clear();
    }
    else if (anchor > caret)
    {
        if (!DeleteRangeAtOnce(anchor, caret))
            DeleteRangeByUnits(anchor, caret);
        caret = anchor;
    }
    else if (caret > anchor)
    {
        if (!DeleteRangeAtOnce(caret, anchor))
            DeleteRangeByUnits(caret, anchor);
    }
    else if (caret.IsValid() && anchor.IsValid())
    {
        if (!caret.DeleteChar(direction))
            caret.Step(direction);
    }
    anchor = caret;
    Validate();
    if (owner)
        owner->ScrollIntoView(caret);
}

void KvEditCtrlSelection::DeleteRangeByUnits(KvEditCtrlPosition& later, const KvEditCtrlPosition& earlier)
{
    while (later > earlier)
    {
        const KvEditCtrlPosition before = later;
        if (!later.DeleteChar(-1))
        {
            later.StepBy(-1);
            if (later.token == before.token && later.offset == before.offset)
                break;
        }
    }
}

bool KvEditCtrlSelection::DeleteRangeAtOnce(KvEditCtrlPosition& later, const KvEditCtrlPosition& earlier)
{
    // One token holding both ends inside its text; anything else takes the
    // rule unit by unit.
    KvEditCtrlData* model = later.owner;
    if (!model || model->tokens.GetCount() != 1 || !later.IsValid() || earlier.token != later.token)
        return false;
    const KvString text = later.GetTokenText();
    const int length = text.GetLength();
    const int low = earlier.offset;
    const int high = later.offset;
    if (low < 0 || high > length || low >= high)
        return false;

    KvString result;
    int finalOffset = low;
    if (!model->designView)
    {
        result = text.Left(low);
        result += text.MidFrom(high);
    }
    else
    {
        // Unit by unit the later end deletes the visible unit at the last
        // stop before it, again and again, down to the last stop at or
        // before the earlier end; a leading unit that shows nothing is never
        // deleted, and the end then steps back over the places a caret may
        // stop. Those units are found in one forward read.
        KvEditCtrlUnitIndex& index = model->unitIndex;
        const int first = index.PreviousStop(text, low + 1, true);
        const int readFrom = index.PreviousStop(text, first - kEntityLookahead + 1, true);
        KvNumberArray<int> starts;
        KvNumberArray<int> ends;
        KvNumberArray<int> loneAmpersands;
        KvEditCtrlUnitScan unit;
        for (int position = readFrom; position < high; position = unit.end)
        {
            KvEditCtrlScanUnit(text.GetString(), length, position, true, &unit);
            if (unit.ch == L'&' && unit.end == position + 1)
                loneAmpersands.Add(position);
            if (position >= first && unit.ch != 0)
            {
                starts.Add(position);
                ends.Add(unit.end);
            }
        }
        // A deletion may bring an entity's letters next to a lone "&" in
        // front of it, which changes what the later steps read: leave such
        // a text to the rule itself.
        int below = loneAmpersands.GetCount() - 1;
        for (int i = starts.GetCount() - 1; i >= 0; --i)
        {
            while (below >= 0 && loneAmpersands[below] >= starts[i])
                --below;
            for (int k = below; k >= 0 && loneAmpersands[k] + kEntityLookahead >= starts[i]; --k)
                if (FormsEntity(text, loneAmpersands[k], starts[i], starts, ends, i))
                    return false;
        }
        int copied = 0;
        for (int i = 0; i < starts.GetCount(); ++i)
        {
            result.AppendChars(text.GetString() + copied, starts[i] - copied);
            copied = ends[i];
        }
        result.AppendChars(text.GetString() + copied, length - copied);
        finalOffset = (starts.IsEmpty() || starts[0] != first) ? index.PreviousStop(text, low + 1, false) : first;
    }
    if (result.IsEmpty())
    {
        later.offset = low;
        later.RemoveToken(-1);
        return true;
    }
    model->SetTokenText(later.token, result);
    later.offset = finalOffset;
    return true;
}

bool KvEditCtrlSelection::Move(int direction, int ends, bool scroll, int flags)
{
    bool moved = false;
    if (ends & CaretEnd)
    {
        moved = caret.Step(direction, flags);
        if (ends & AnchorEnd)
            anchor = caret;
        if (scroll && owner)
            owner->ScrollIntoView(caret);
    }
    else if (ends & AnchorEnd)
    {
        moved = anchor.Step(direction, flags);
        if (scroll && owner)
            owner->ScrollIntoView(anchor);
    }
    return moved;
}

void KvEditCtrlSelection::MoveBy(int count, int ends, bool scroll, int flags)
{
    const int direction = count > 0 ? 1 : -1;
    for (int i = count > 0 ? count : -count; i > 0; --i)
        Move(direction, ends, false, flags);
    if (scroll && owner)
        owner->ScrollIntoView((ends & CaretEnd) ? caret : anchor);
}
