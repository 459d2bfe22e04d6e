// The layout rectangle every OnLayout receives. Dialogs and composite
// controls place their children in code by carving pieces off the edges of
// the remaining rectangle; the full rectangle stays as the helper was made.
//
// Coordinates are signed 32-bit pixels, right and bottom exclusive. Integer
// division truncates toward zero, conversions from floating point truncate.
// Results are worked out in 64 bits and held to the 32-bit range, so a
// helper over an unbounded size (INT_MAX, while measuring) cannot overflow.
// Nothing checks that the remaining rectangle stays the right way round:
// with overflow allowed it may become empty or inverted, and splits take
// negative sizes as they are.
#pragma once

#include "core/KvRect.h"

#include <climits>

class CLayoutHelper
{
public:
    // Passed as a gap: use the helper's own gap.
    static const int DefaultGap = INT_MAX;

    // Full and remaining rectangle (l, t, r, b), gap 0.
    CLayoutHelper(int left, int top, int right, int bottom);
    // Over the rectangle, with the parent's gap.
    CLayoutHelper(const KvRect& rect, const CLayoutHelper& parent);
    // (0, 0, cx, cy), gap 0.
    CLayoutHelper(int cx, int cy);
    virtual ~CLayoutHelper() = default;

    CLayoutHelper(const CLayoutHelper&) = default;
    CLayoutHelper& operator=(const CLayoutHelper&) = default;

    // Both rectangles and the gap at once.
    void Reset(const KvRect& rect, int gap);
    void SetGap(int gap) { m_gap = gap; }
    int GetGap() const { return m_gap; }
    const KvRect& GetFullRect() const { return m_full; }
    // The part not given away yet; the edge operations change it.
    const KvRect& GetRemaining() const { return m_remaining; }
    KvRect& Remaining() { return m_remaining; }

    // --- placing at an edge --------------------------------------------------
    // A negative width or height means all that remains; unless overflow is
    // allowed the size is cut to what remains. With centre the piece is
    // centred across the edge. With advance the edge moves past the piece
    // and the gap (DefaultGap: the helper's).
    KvRect PlaceLeft(int width, int height, int gap = DefaultGap, bool centre = false, bool advance = true,
                     bool allowOverflow = false);
    KvRect PlaceRight(int width, int height, int gap = DefaultGap, bool centre = false, bool advance = true,
                      bool allowOverflow = false);
    // The height comes first.
    KvRect PlaceTop(int height, int width, int gap = DefaultGap, bool centre = false, bool advance = true,
                    bool allowOverflow = false);
    KvRect PlaceBottom(int height, int width, int gap = DefaultGap, bool centre = false, bool advance = true,
                       bool allowOverflow = false);
    // A rectangle centred in what remains, shrunk by inset on every side;
    // never advances. A size larger than what remains is cut (or, with fit,
    // scaled down keeping its aspect) unless overflow is allowed.
    KvRect PlaceCenter(int width, int height, int inset, bool allowOverflow, bool fit);
    // Cell index of a row of count equal cells across what remains, height
    // high at the top, gap between cells; the last cell takes what the
    // division leaves. The empty rectangle for an index not below count.
    KvRect PlaceColumn(int index, int count, int height, int gap, bool allowOverflow);
    // What remains, through PlaceCenter.
    KvRect GetRemainingRect();

    // --- splitting: a helper over a band of what remains ---------------------
    // The band's helper has this helper's full rectangle and gap; with
    // advance this helper gives the band and the gap away.
    CLayoutHelper SplitLeft(int width, int gap = DefaultGap, bool advance = true);
    CLayoutHelper SplitRight(int width, int gap = DefaultGap, bool advance = true);
    CLayoutHelper SplitTop(int height, int gap = DefaultGap, bool advance = true);
    CLayoutHelper SplitBottom(int height, int gap = DefaultGap, bool advance = true);

    // --- edges of what remains ------------------------------------------------
    CLayoutHelper& IndentLeft(int n);
    CLayoutHelper& IndentRight(int n);
    CLayoutHelper& IndentTop(int n);
    CLayoutHelper& IndentBottom(int n);
    CLayoutHelper& Deflate(int n);
    CLayoutHelper& DeflateRect(int left, int top, int right, int bottom);
    CLayoutHelper& DeflateHorizontal(int n);
    CLayoutHelper& DeflateVertical(int n);
    // Each edge inward by its fraction of the width or height before the change.
    CLayoutHelper& DeflateByFraction(double left, double top, double right, double bottom);
    // Shrinks what remains to the width, centred; nothing when it is not wider.
    void CenterWidth(int width);
    // Moves the edge with the smaller margin (to the full rectangle) inward
    // until both margins equal the larger.
    void BalanceHorizontalMargins();

    // --- measuring -------------------------------------------------------------
    // The width or height of what remains (or of the full rectangle) times the factor.
    int GetWidth(double factor = 1.0, bool ofRemaining = true) const;
    int GetHeight(double factor = 1.0, bool ofRemaining = true) const;
    // How much of the top (and, when asked, of the bottom) has been given away.
    int GetUsedHeight(bool includeBottom) const;
    // Starts over on (0, 0, remaining width, remaining height), gap 0.
    bool Normalize();

private:
    enum Edge
    {
        EdgeLeft,
        EdgeRight,
        EdgeTop,
        EdgeBottom,
    };

    int ResolveGap(int gap) const { return gap == DefaultGap ? m_gap : gap; }
    // along: the size away from the edge, across: the size along it.
    KvRect PlaceAtEdge(Edge edge, int along, int across, int gap, bool centre, bool advance, bool allowOverflow);
    CLayoutHelper Split(Edge edge, int size, int gap, bool advance);

    KvRect m_full;
    KvRect m_remaining;
    int m_gap = 0;
};
