/*
 * Keeps the snapshots as one line in time: a push cuts off whatever lies after the current state,
 * appends, then trims from the front, while a running byte total avoids counting all texts again.
 */
#include "ui/edit/KvEditCtrlUndoHistory.h"

int64_t KvEditCtrlState::GetTextBytes() const
{
    int64_t bytes = 0;
    for (int i = 0; i < tokens.GetCount(); ++i)
        bytes += int64_t(tokens[i]->GetLength()) * int64_t(sizeof(wchar_t));
    return bytes;
}

void KvEditCtrlUndoHistory::Push(KvEditCtrlState* state)
{
    if (restoring)
    {
        delete state;
        return;
    }
    if (states.IsEmpty())
    {
        states.Add(state);
        index = 0;
    }
    else
    {
        DropRedo();
        states.Add(state);
        ++index;
    }
    textBytes += state->GetTextBytes();
    // The byte rule spares the last state, so a single text above MaxTextBytes can still be
    // recorded.
    while (states.GetCount() > limit || (states.GetCount() > 1 && textBytes > MaxTextBytes))
        DropOldest();
}

void KvEditCtrlUndoHistory::DropRedo()
{
    for (int i = states.GetCount() - 1; i > index && i >= 0; --i)
    {
        // Counted before RemoveAt, which deletes the state.
        textBytes -= states[i]->GetTextBytes();
        states.RemoveAt(i);
    }
}

void KvEditCtrlUndoHistory::Clear()
{
    states.RemoveAll();
    index = -1;
    textBytes = 0;
    truncated = false;
}

void KvEditCtrlUndoHistory::DropOldest()
{
    textBytes -= states[0]->GetTextBytes();
    states.RemoveAt(0);
    --index;
    truncated = true;
}
