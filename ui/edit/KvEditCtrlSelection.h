// The selection of an edit model: the caret (the moving end, where typing
// happens) and the anchor (the fixed end).
#pragma once

#include "ui/edit/KvEditCtrlPosition.h"

class KvEditCtrlSelection
{
public:
    enum Ends
    {
        CaretEnd = 1,
        AnchorEnd = 2,
        BothEnds = 3,
    };

    KvEditCtrlSelection() = default;
    explicit KvEditCtrlSelection(KvEditCtrlData* model) : caret(model), anchor(model), owner(model) {}

    // The ends differ and at least one is valid. wholeText, when given,
    // tells whether one end is at the start of the text and the other at its
    // end (false for an empty selection).
    bool HasSelection(bool* wholeText = nullptr) const;
    // The earlier and the later end.
    const KvEditCtrlPosition& GetStart() const { return caret <= anchor ? caret : anchor; }
    const KvEditCtrlPosition& GetEnd() const { return caret <= anchor ? anchor : caret; }
    void Validate();

    // Deletes the selection unit by unit from its end (the whole text at
    // once), or without a selection one unit in the direction; then both
    // ends stand where the deletion ended and the caret is scrolled into view.
    void DeleteSelection(int direction);
    // The named ends (Ends) become the position; each is scrolled into view.
    void SetEnds(const KvEditCtrlPosition& position, int ends);
    // The named ends go to the position under the point (FromPoint with
    // snap); false, nothing moved, when there is none.
    bool SetEndsFromPoint(const KvPoint& point, bool applyScroll, int ends, bool anyPiece);
    // One step of the named ends; BothEnds steps the caret and puts the
    // anchor on it. True when the moved end changed.
    bool Move(int direction, int ends, bool scroll, int flags);
    // The named ends move by the unit (KvEditCtrlPosition::Unit), each
    // scrolled into view.
    void MoveForward(int unit, int ends);
    void MoveBackward(int unit, int ends);
    // Move repeated |count| times, scrolling after the last step only.
    void MoveBy(int count, int ends, bool scroll, int flags);

    KvEditCtrlPosition caret;
    KvEditCtrlPosition anchor;
    KvEditCtrlData* owner = nullptr;  // not owned

private:
    // Deletes from the later end back to the earlier one in one pass; false
    // (nothing changed) when the ends do not allow it, and the unit-by-unit
    // rule runs instead.
    bool DeleteRangeAtOnce(KvEditCtrlPosition& later, const KvEditCtrlPosition& earlier);
    // The unit-by-unit rule: the later end deletes backward until it is no
    // longer after the earlier one.
    void DeleteRangeByUnits(KvEditCtrlPosition& later, const KvEditCtrlPosition& earlier);
};
