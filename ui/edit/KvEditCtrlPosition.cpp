#include "ui/edit/KvEditCtrlPosition.h"

#include "ui/edit/KvEditCtrlData.h"
#include "ui/edit/KvEditCtrlMarkupReader.h"

bool KvEditCtrlPosition::IsValid() const
{
    return owner && token >= 0 && token < owner->tokens.GetCount();
}

bool KvEditCtrlPosition::IsAtStartOfText() const
{
    return IsValid() && token == 0 && offset == 0;
}

bool KvEditCtrlPosition::IsAtEndOfToken() const
{
    return IsValid() && offset >= owner->tokens[token]->GetLength();
}

bool KvEditCtrlPosition::IsAtEndOfText() const
{
    return IsAtEndOfToken() && token == owner->tokens.GetCount() - 1;
}

int KvEditCtrlPosition::GetTokenLength() const
{
    return IsValid() ? owner->tokens[token]->GetLength() : 0;
}

KvString KvEditCtrlPosition::GetTokenText() const
{
    return IsValid() ? owner->tokens[token]->GetText() : KvString();
}

void KvEditCtrlPosition::Validate()
{
    if (!IsValid())
    {
        token = 0;
        offset = 0;
    }
}

int KvEditCtrlPosition::Compare(const KvEditCtrlPosition& other) const
{
    if (token != other.token)
        return token < other.token ? -1 : 1;
    if (offset != other.offset)
        return offset < other.offset ? -1 : 1;
    return 0;
}

bool KvEditCtrlPosition::Step(int direction, int flags)
{
    if (direction == 0 || !IsValid())
        return false;
    const KvString text = GetTokenText();
    const int length = text.GetLength();
    int next;
    if (!owner->designView || (flags & StepPlain))
    {
        next = offset + (direction > 0 ? 1 : -1);
        if (next < 0)
            next = 0;
        if (next > length)
            next = length;
    }
    else if (direction > 0)
    {
        next = KvEditCtrlUnitIndex::NextStop(text, offset, (flags & StepPastFieldEnd) != 0);
    }
    else
    {
        next = owner->unitIndex.PreviousStop(text, offset, (flags & StepPastFieldEnd) != 0);
    }
    if (next == offset)
        return false;
    offset = next;
    return true;
}

void KvEditCtrlPosition::StepBy(int count, int flags)
{
    if (count == 0 || !IsValid())
        return;
    if (!owner->designView || (flags & StepPlain))
    {
        // Plain steps add up.
        const int length = GetTokenLength();
        long long next = (long long)offset + count;
        if (next < 0)
            next = 0;
        if (next > length)
            next = length;
        offset = int(next);
        return;
    }
    const int direction = count > 0 ? 1 : -1;
    for (int i = count > 0 ? count : -count; i > 0; --i)
        if (!Step(direction, flags))
            break;
}

void KvEditCtrlPosition::AdjustForDeletion(int start, int end)
{
    if (offset <= start)
        return;
    if (offset > end)
    {
        offset -= end - start;
        if (offset < 0)
            offset = 0;
        return;
    }
    // Inside the deleted range: the deletion took whole units, so where it
    // began is a unit boundary of the new text.
    offset = start;
}

bool KvEditCtrlPosition::RemoveToken(int direction)
{
    if (!IsValid())
        return false;
    const int removed = token;
    if (direction < 0)
    {
        if (token > 0)
        {
            --token;
            offset = owner->tokens[token]->GetLength();
        }
        owner->RemoveTokenAt(removed);
    }
    else
    {
        owner->RemoveTokenAt(removed);
        offset = 0;
        if (!IsValid())
            *this = owner->GetEndOfText();
    }
    if (owner->tokens.IsEmpty())
    {
        owner->tokens.InsertAt(0, owner->CreateTextToken(KvString()));
        token = 0;
        offset = 0;
    }
    return true;
}

bool KvEditCtrlPosition::DeleteChar(int direction)
{
    if (direction == 0 || !IsValid())
        return false;
    KvString text;
    int start = 0;
    int end = 0;
    if (direction > 0)
    {
        if (IsAtEndOfText())
            return false;
        if (IsAtEndOfToken())
        {
            ++token;
            offset = 0;
        }
        text = GetTokenText();
        const int length = text.GetLength();
        start = offset < 0 ? 0 : offset;
        if (start >= length)
            return false;
        end = start + 1;
        if (owner->designView)
        {
            // The first visible unit from here: units that show nothing
            // (tags, raw line breaks) are passed, not deleted.
            KvEditCtrlUnitScan unit;
            for (;; start = unit.end)
            {
                if (start >= length)
                    return false;
                KvEditCtrlScanUnit(text.GetString(), length, start, true, &unit);
                if (unit.ch != 0)
                    break;
            }
            end = unit.end;
        }
    }
    else
    {
        if (offset != 0)
        {
            const int length = GetTokenLength();
            if (offset > length)
                offset = length;
            if (offset < 0)
                offset = 0;
        }
        if (offset == 0 && token > 0)
        {
            --token;
            offset = GetTokenLength();
        }
        if (offset == 0)
        {
            if (token > 0 && owner->tokens[token]->IsEmpty())
                return RemoveToken(-1);
            return false;
        }
        text = GetTokenText();
        KvEditCtrlPosition stop = *this;
        stop.Step(-1, StepPastFieldEnd);
        start = stop.offset;
        end = start + 1;
        if (owner->designView)
        {
            // The stop before the offset is a visible unit, or the start of
            // the text when nothing visible comes before: then nothing is
            // deleted, so a leading tag stays.
            KvEditCtrlUnitScan unit;
            KvEditCtrlScanUnit(text.GetString(), text.GetLength(), start, true, &unit);
            if (unit.ch == 0)
                return false;
            end = unit.end;
        }
    }
    text.Delete(start, end - start);
    if (text.IsEmpty())
        return RemoveToken(direction < 0 ? -1 : 1);
    owner->SetTokenText(token, text);
    offset = start;
    return true;
}
