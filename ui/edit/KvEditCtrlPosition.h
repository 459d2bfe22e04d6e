// A place in the text of an edit model: a token index and an offset into
// that token's text (in design view an index into its markup source, which
// a move never leaves inside a tag or an entity), the draw piece it lies on
// and the model it belongs to. A plain value, copied freely; comparison uses
// the token, then the offset, never the piece.
#pragma once

#include "core/KvRect.h"
#include "core/KvString.h"

class KvEditCtrlData;

class KvEditCtrlPosition
{
public:
    enum StepFlags
    {
        StepPlain = 1,         // one character even in design view
        StepPastFieldEnd = 2,  // a forward step in design view does not stop in front of "</f>"
    };

    KvEditCtrlPosition() = default;
    explicit KvEditCtrlPosition(KvEditCtrlData* model) : owner(model) {}
    KvEditCtrlPosition(KvEditCtrlData* model, int tokenIndex, int tokenOffset)
        : token(tokenIndex), offset(tokenOffset), owner(model)
    {
    }

    // --- queries -----------------------------------------------------------------
    // An owner and 0 <= token < token count.
    bool IsValid() const;
    bool IsAtStartOfText() const;
    // Valid and the offset at or beyond the token's length.
    bool IsAtEndOfToken() const;
    bool IsAtEndOfText() const;
    // The token's length; 0 when there is no such token.
    int GetTokenLength() const;
    // The token's text; empty when there is no such token.
    KvString GetTokenText() const;
    // An invalid position moves to the start of the text; a valid one stays
    // (its offset is not clamped).
    void Validate();
    // Negative, 0 or positive by token, then offset.
    int Compare(const KvEditCtrlPosition& other) const;
    bool operator==(const KvEditCtrlPosition& other) const { return Compare(other) == 0; }
    bool operator!=(const KvEditCtrlPosition& other) const { return Compare(other) != 0; }
    bool operator<(const KvEditCtrlPosition& other) const { return Compare(other) < 0; }
    bool operator>(const KvEditCtrlPosition& other) const { return Compare(other) > 0; }
    bool operator<=(const KvEditCtrlPosition& other) const { return Compare(other) <= 0; }
    bool operator>=(const KvEditCtrlPosition& other) const { return Compare(other) >= 0; }

    // --- moving --------------------------------------------------------------------
    // One step within the token (never into another): plainly one character;
    // in design view forward to the front of the next visible character (or
    // the end), backward to the last such place before the offset. True when
    // the offset changed; false for direction 0 or an invalid position.
    bool Step(int direction, int flags = 0);
    // |count| steps in the sign of count.
    void StepBy(int count, int flags = 0);
    // Units of MoveForward and MoveBackward.
    enum Unit
    {
        UnitText = 0,      // to the end (start) of the whole text
        UnitWord = 1,      // to the end (start) of the current run of the text
        UnitWordSpace = 2, // over the run and one space after it; back to the previous word's start
        UnitLine = 3,      // to the end (start) of the caret's laid-out line
    };
    // Moves by the unit; a word move at the edge of a token (or in an atomic
    // one) goes into the next or previous token instead. Runs are those of
    // KvString::SplitIntoWords over the visible text (design view: the
    // markup's plain text). Nothing for an invalid position, except unit 0.
    void MoveForward(int unit);
    void MoveBackward(int unit);
    // To offset 0 of the next token (+1) or the end of the previous one
    // (-1); false when there is none.
    bool StepToken(int direction);
    // Keeps the offset right after [start, end) was deleted from the token's
    // text: before it stays, after it moves back by the length, inside it
    // goes to start.
    void AdjustForDeletion(int start, int end);

    // --- the laid-out text ----------------------------------------------------------
    // Where the caret stands for this position, in layout coordinates; *line
    // (when given) receives its line. Past a line break it is the start of
    // the next line; without a piece the left edge of the first line.
    int GetX(int* line = nullptr) const;
    // Becomes the position under the point (control coordinates, or layout
    // coordinates without applyScroll): the piece whose centre is nearest,
    // and the place after it when the point lies in its right half (unless
    // it ends a wrapped line). Without snap only a point on a piece gives a
    // position; with snap every point does (above the text its start, below
    // or beyond it its end). Pieces without a place in the text (labels)
    // count only with anyPiece. True when the position is valid.
    bool FromPoint(const KvPoint& point, bool applyScroll, bool snap, bool anyPiece);

    // --- deleting ------------------------------------------------------------------
    // Deletes the unit before the position (direction < 0) or after it
    // (> 0); the position moves to where the unit was. An empty token left
    // behind is removed. False when nothing was deleted.
    bool DeleteChar(int direction);
    // Deletes the position's token; backward the position first moves to the
    // end of the token before, forward it moves to the start of the token
    // that follows (the end of the text when none). With no token left an
    // empty one is made. False for an invalid position.
    bool RemoveToken(int direction);

    int token = -1;   // index into the model's tokens; -1: no position
    int offset = -1;  // character index in the token's text; 0 is before the first
    int piece = -1;   // draw piece the position lies on; -1: none
    KvEditCtrlData* owner = nullptr;  // not owned
};
