// Where a caret may stop in design-view markup, forward and backward.
//
// A forward step consumes the unit at the offset, then every unit that
// shows nothing, and stops in front of the next visible character (or in
// front of an "</f>", unless told to pass it), or at the end. So the places a
// step can reach are 0 and the fronts of those units. A backward step goes
// to the last such place before the offset; finding it means reading units
// forward from a place known to be a unit boundary, because the characters
// alone do not tell whether a "<" or an "&" starts a unit. The index keeps
// boundaries from earlier reads (one every 256 characters or so) for the
// text it last saw; after an edit it keeps those in front of the first
// changed character, so a step reads a few hundred characters instead of
// the whole text, and never starts inside a long tag.
#pragma once

#include "core/KvArray.h"
#include "core/KvString.h"

class KvEditCtrlUnitIndex
{
public:
    enum
    {
        MarkSpacing = 256,
    };

    // The place a forward step from offset reaches (offset clamped to the
    // text; the end stays the end).
    static int NextStop(const KvString& text, int offset, bool passFieldEnd);
    // The last place before offset that a forward step reaches; 0 when the
    // offset is 0 or less, the end of the text for an offset beyond it.
    int PreviousStop(const KvString& text, int offset, bool passFieldEnd);
    // The boundaries kept for the text last seen (for tests).
    int GetMarkCount() const { return m_marks.GetCount(); }

private:
    // Keeps the marks still valid for text.
    void Sync(const KvString& text);

    KvString m_text;              // shares the block of the text last seen
    KvNumberArray<int> m_marks;   // unit boundaries above 0, rising
};
