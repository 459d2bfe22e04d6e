// The undo history of an edit model: snapshots of the text (clones of its
// tokens, which share the text blocks of the model) with the selection, in
// time order, and the index of the one that equals the current text.
#pragma once

#include "core/KvArray.h"
#include "ui/edit/KvEditCtrlSelection.h"
#include "ui/edit/KvEditCtrlToken.h"

#include <cstdint>

class KvEditCtrlState
{
public:
    explicit KvEditCtrlState(KvEditCtrlData* model) : owner(model), selection(model) {}
    KvEditCtrlState(const KvEditCtrlState&) = delete;
    KvEditCtrlState& operator=(const KvEditCtrlState&) = delete;

    // Bytes of text the snapshot holds.
    int64_t GetTextBytes() const;

    KvEditCtrlData* owner;                    // not owned
    KvOwnedPtrArray<KvEditCtrlToken> tokens;  // clones of every token when it was taken
    KvEditCtrlSelection selection;            // both ends {-1, -1, -1} in a new state
};

class KvEditCtrlUndoHistory
{
public:
    enum
    {
        DefaultLimit = 1000,
    };
    // Text kept in all states together: typing into a field of a megabyte
    // must not keep a copy of the field per key.
    static constexpr int64_t MaxTextBytes = int64_t(32) << 20;

    KvEditCtrlUndoHistory() = default;
    KvEditCtrlUndoHistory(const KvEditCtrlUndoHistory&) = delete;
    KvEditCtrlUndoHistory& operator=(const KvEditCtrlUndoHistory&) = delete;

    // Takes the state: deleted at once while restoring; otherwise the states
    // after the current one go, the state becomes the current one, and the
    // oldest states go while there are more than the limit or, beyond the
    // newest, more text than MaxTextBytes.
    void Push(KvEditCtrlState* state);
    // Deletes the states after the current one.
    void DropRedo();
    // Deletes every state; the next push starts again at 0.
    void Clear();
    int64_t GetTextBytes() const { return textBytes; }

    int index = -1;          // the current state in states
    bool restoring = false;  // an undo or redo is copying a state back: nothing is recorded
    int limit = DefaultLimit;
    bool truncated = false;  // old states were dropped to keep within the limits
    KvOwnedPtrArray<KvEditCtrlState> states;

private:
    void DropOldest();

    int64_t textBytes = 0;  // of all states
};
