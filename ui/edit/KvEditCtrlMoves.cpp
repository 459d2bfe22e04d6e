// Caret and selection moves by word, line and text end, and the runs of
// text a word move reads.
#include "ui/edit/KvEditCtrlData.h"

#include "core/KvStringGlobals.h"
#include "ui/edit/KvEditCtrlMarkup.h"
#include "ui/edit/KvEditCtrlPosition.h"
#include "ui/edit/KvEditCtrlSelection.h"

#include <algorithm>

namespace {

// The run of the text (KvString::SplitIntoWords) holding the character at
// index: its first index and length; false when there is none. A run never
// crosses a border between white space and the rest, so only the stretch of
// the one or the other around the index is split: a word move costs the
// length of its word, not of the text.
bool FindRun(const KvString& text, int index, int* start, int* length)
{
    const int n = text.GetLength();
    if (index < 0 || index >= n)
        return false;
    const wchar_t* chars = text.GetString();
    const bool space = KvIsSpaceChar(chars[index]);
    int from = index;
    int to = index + 1;
    while (from > 0 && KvIsSpaceChar(chars[from - 1]) == space)
        --from;
    while (to < n && KvIsSpaceChar(chars[to]) == space)
        ++to;
    KvStringArray runs;
    KvNumberArray<int> kinds;
    KvString::SplitIntoWords(KvString(chars + from, to - from).GetString(), runs, kinds, false,
                             KvString::WordReaderWords);
    int inside = 0;
    const int run = runs.GetIndexFromOffset(index - from, &inside);
    if (run < 0)
        return false;
    *start = index - inside;
    *length = runs[run].GetLength();
    return true;
}

}  // namespace

const KvString& KvEditCtrlData::GetWordText(int token, const KvNumberArray<int>** map)
{
    *map = nullptr;
    const KvString text = token >= 0 && token < tokens.GetCount() ? tokens[token]->GetText() : KvString();
    if (!designView)
    {
        wordText.source = text;
        wordText.fromMarkup = false;
        return wordText.source;
    }
    // The cached copy holds the block, so a changed text is another block.
    if (!wordText.fromMarkup || text.GetString() != wordText.source.GetString() ||
        text.GetLength() != wordText.source.GetLength())
    {
        wordText.source = text;
        wordText.plain = MarkupToPlainText(text, &wordText.map);
        wordText.fromMarkup = true;
    }
    *map = &wordText.map;
    return wordText.plain;
}

bool KvEditCtrlPosition::StepToken(int direction)
{
    if (direction == 0 || !IsValid())
        return false;
    if (direction > 0)
    {
        if (token + 1 >= owner->tokens.GetCount())
            return false;
        ++token;
        offset = 0;
    }
    else
    {
        if (token == 0)
            return false;
        --token;
        offset = GetTokenLength();
    }
    piece = -1;
    return true;
}

namespace {

// The place on the position's laid-out line at its left or right edge.
void MoveToLineEdge(KvEditCtrlPosition* position, bool end)
{
    KvEditCtrlData* model = position->owner;
    int line = 0;
    position->GetX(&line);
    const KvRect r = model->layout.GetLineRect(line, true);
    const KvPoint point((end ? r.right : r.left) - model->scrollX, (r.top + r.bottom) / 2);
    position->FromPoint(point, true, true, false);
}

int TextIndexOf(const KvNumberArray<int>* map, int offset)
{
    return map ? MarkupTextIndexOf(*map, offset) : offset;
}

}  // namespace

void KvEditCtrlPosition::MoveForward(int unit)
{
    if (!owner)
        return;
    if (unit == UnitText)
    {
        *this = owner->GetEndOfText();
        return;
    }
    if (!IsValid())
        return;
    if (unit == UnitLine)
    {
        MoveToLineEdge(this, true);
        return;
    }
    if (IsAtEndOfToken() || owner->tokens[token]->IsAtomic())
    {
        StepToken(+1);
        return;
    }
    const KvNumberArray<int>* map = nullptr;
    const KvString& text = owner->GetWordText(token, &map);
    const int at = TextIndexOf(map, offset);
    int start = 0;
    int length = 0;
    // Steps to the first place past the run; a place may stand in front of
    // tags, so the steps are counted in visible characters.
    if (FindRun(text, at, &start, &length))
    {
        // The front of the run's last character is one of those places: the
        // steps start there.
        const int last = start + length - 1;
        if (last > at)
            offset = map ? std::max(offset, (*map)[last]) : last;
        while (TextIndexOf(map, offset) < start + length && Step(+1))
        {
        }
    }
    if (unit == UnitWordSpace)
    {
        const int now = TextIndexOf(map, offset);
        if (now < text.GetLength() && KvIsSpaceChar(text[now]))
            Step(+1);
    }
}

void KvEditCtrlPosition::MoveBackward(int unit)
{
    if (!owner)
        return;
    if (unit == UnitText)
    {
        token = 0;
        offset = 0;
        piece = -1;
        return;
    }
    if (!IsValid())
        return;
    if (unit == UnitLine)
    {
        MoveToLineEdge(this, false);
        return;
    }
    if (offset <= 0 || owner->tokens[token]->IsAtomic())
    {
        if (!StepToken(-1))
            offset = 0;
        return;
    }
    const KvNumberArray<int>* map = nullptr;
    const KvString& text = owner->GetWordText(token, &map);
    const int at = TextIndexOf(map, offset);
    int start = 0;
    int length = 0;
    if (at > 0 && FindRun(text, at - 1, &start, &length))
    {
        if (start + 1 < at)
            offset = map ? std::min(offset, (*map)[start + 1]) : start + 1;
        while (TextIndexOf(map, offset) > start && Step(-1))
        {
        }
    }
    if (unit == UnitWordSpace)
    {
        const int now = TextIndexOf(map, offset);
        if (now < text.GetLength() && KvIsSpaceChar(text[now]))
            MoveBackward(UnitWord);
    }
}

namespace {

void MoveEnds(KvEditCtrlSelection* selection, int unit, int ends, void (KvEditCtrlPosition::*move)(int))
{
    for (const int end : {int(KvEditCtrlSelection::CaretEnd), int(KvEditCtrlSelection::AnchorEnd)})
    {
        if (!(ends & end))
            continue;
        KvEditCtrlPosition& position = end == KvEditCtrlSelection::CaretEnd ? selection->caret : selection->anchor;
        (position.*move)(unit);
        if (selection->owner)
            selection->owner->ScrollIntoView(position);
    }
}

}  // namespace

void KvEditCtrlSelection::MoveForward(int unit, int ends)
{
    MoveEnds(this, unit, ends, &KvEditCtrlPosition::MoveForward);
}

void KvEditCtrlSelection::MoveBackward(int unit, int ends)
{
    MoveEnds(this, unit, ends, &KvEditCtrlPosition::MoveBackward);
}

void KvEditCtrlData::MoveToStart()
{
    selection.caret = GetStartOfText();
    selection.anchor = selection.caret;
    InvalidateWindow();
}

void KvEditCtrlData::MoveToEnd()
{
    const KvEditCtrlPosition end = GetEndOfText();
    const bool moved = selection.caret != end || selection.anchor != end;
    selection.caret = end;
    selection.anchor = end;
    if (moved)
        InvalidateWindow();
}

void KvEditCtrlData::MoveByLines(int lines, bool extend)
{
    int line = 0;
    const int x = selection.caret.GetX(&line);
    int target = line + lines;
    const int last = layout.GetLineCount() - 1;
    if (target > last)
        target = last;
    if (target < 0)
        target = 0;
    if (target == line)
        return;
    const KvRect r = layout.GetLineRect(target, true);
    const KvPoint point(x - scrollX, (r.top + r.bottom) / 2);
    selection.SetEndsFromPoint(point, true, extend ? KvEditCtrlSelection::CaretEnd : KvEditCtrlSelection::BothEnds,
                               true);
    selection.Validate();
}
