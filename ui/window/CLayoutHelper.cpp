/*
 * Lays out rectangles by cutting pieces from a shrinking area. The helper keeps the full area it
 * began with and the part that remains; placing returns a rectangle, splitting returns another
 * helper, and both move the remaining edge inward only when asked to advance. The order of
 * advancing calls therefore decides the layout. Indents change the remaining area directly, and
 * margins and used height are measured by comparing it with the full area. Sums are done in 64
 * bits and clamped when stored as 32-bit edges.
 */
#include "ui/window/CLayoutHelper.h"

#include <algorithm>
#include <cstdint>

namespace {

int32_t Clamp32(int64_t value)
{
    return int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, value)));
}

// Two 32-bit edges can lie further apart than 32 bits hold, hence the wide result. It is negative
// when the edges have crossed.
int64_t Width64(const KvRect& r)
{
    return int64_t(r.right) - r.left;
}

int64_t Height64(const KvRect& r)
{
    return int64_t(r.bottom) - r.top;
}

// Truncates toward zero, held inside what 64 bits take (NaN gives the low end).
int64_t Trunc64(double value)
{
    // The bound lies a little inside the 64-bit limit, so the cast is defined and a 32-bit edge
    // can still be added to the result without overflow.
    return int64_t(std::max(-9.0e18, std::min(9.0e18, value)));
}

KvRect MakeRect(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    return KvRect(Clamp32(left), Clamp32(top), Clamp32(right), Clamp32(bottom));
}

// Step 2 and 3 of every edge placement: negative means all that remains,
// and without overflow nothing larger than what remains.
void SizePiece(int64_t& along, int64_t& across, int64_t remainingAlong, int64_t remainingAcross, bool allowOverflow)
{
    // The negative test comes first, since the limit below would otherwise keep -1 as a size. With
    // 30 remaining, -1 gives 30, and 50 gives 30 or, with overflow allowed, 50.
    if (along < 0)
        along = remainingAlong;
    if (across < 0)
        across = remainingAcross;
    if (!allowOverflow)
    {
        along = std::min(along, remainingAlong);
        across = std::min(across, remainingAcross);
    }
}

}  // namespace

// m_remaining copies m_full, so m_full has to be declared before it in the class.
CLayoutHelper::CLayoutHelper(int left, int top, int right, int bottom)
    : m_full(left, top, right, bottom), m_remaining(m_full)
{
}

// Only the gap comes from the parent; placing in this helper uses up nothing there.
CLayoutHelper::CLayoutHelper(const KvRect& rect, const CLayoutHelper& parent)
    : m_full(rect), m_remaining(rect), m_gap(parent.m_gap)
{
}

CLayoutHelper::CLayoutHelper(int cx, int cy) : m_full(0, 0, cx, cy), m_remaining(m_full)
{
}

void CLayoutHelper::Reset(const KvRect& rect, int gap)
{
    m_full = rect;
    m_remaining = rect;
    m_gap = gap;
}

// --- placing -------------------------------------------------------------------------------

KvRect CLayoutHelper::PlaceAtEdge(Edge edge, int along, int across, int gap, bool centre, bool advance,
                                  bool allowOverflow)
{
    // Along runs away from the edge and across runs beside it, so one set of sums serves all four
    // edges. With (0, 0, 100, 40) remaining, a centred 30 x 20 piece at the left and a gap of 5
    // give (0, 10, 30, 30), and an advance moves the remaining left edge to 35.
    const int64_t g = ResolveGap(gap);
    const bool horizontal = edge == EdgeLeft || edge == EdgeRight;
    const int64_t remAlong = horizontal ? Width64(m_remaining) : Height64(m_remaining);
    const int64_t remAcross = horizontal ? Height64(m_remaining) : Width64(m_remaining);
    int64_t a = along, c = across;
    SizePiece(a, c, remAlong, remAcross, allowOverflow);
    int64_t crossStart = horizontal ? m_remaining.top : m_remaining.left;
    // A piece larger than the space, possible with overflow, gets a negative offset and sticks out
    // on both sides: 60 in 40 starts 10 before the edge.
    if (centre)
        crossStart += (remAcross - c) / 2;
    // The advance is worked out from the edge as it was.
    int64_t start = 0;
    // Near edges move forward by size and gap, far edges move back: a 30 wide piece at the right
    // of 0 to 100 starts at 70, and a gap of 5 leaves the remaining right edge at 65. Without
    // advance the next placement starts from the same edge.
    switch (edge)
    {
    case EdgeLeft:
        start = m_remaining.left;
        if (advance)
            m_remaining.left = Clamp32(start + a + g);
        break;
    case EdgeRight:
        start = int64_t(m_remaining.right) - a;
        if (advance)
            m_remaining.right = Clamp32(start - g);
        break;
    case EdgeTop:
        start = m_remaining.top;
        if (advance)
            m_remaining.top = Clamp32(start + a + g);
        break;
    case EdgeBottom:
        start = int64_t(m_remaining.bottom) - a;
        if (advance)
            m_remaining.bottom = Clamp32(start - g);
        break;
    }
    return horizontal ? MakeRect(start, crossStart, start + a, crossStart + c)
                      : MakeRect(crossStart, start, crossStart + c, start + a);
}

KvRect CLayoutHelper::PlaceLeft(int width, int height, int gap, bool centre, bool advance, bool allowOverflow)
{
    return PlaceAtEdge(EdgeLeft, width, height, gap, centre, advance, allowOverflow);
}

KvRect CLayoutHelper::PlaceRight(int width, int height, int gap, bool centre, bool advance, bool allowOverflow)
{
    return PlaceAtEdge(EdgeRight, width, height, gap, centre, advance, allowOverflow);
}

// Height comes before width here and in PlaceBottom, because the first size is the one measured
// away from the edge.
KvRect CLayoutHelper::PlaceTop(int height, int width, int gap, bool centre, bool advance, bool allowOverflow)
{
    return PlaceAtEdge(EdgeTop, height, width, gap, centre, advance, allowOverflow);
}

KvRect CLayoutHelper::PlaceBottom(int height, int width, int gap, bool centre, bool advance, bool allowOverflow)
{
    return PlaceAtEdge(EdgeBottom, height, width, gap, centre, advance, allowOverflow);
}

KvRect CLayoutHelper::PlaceCenter(int width, int height, int inset, bool allowOverflow, bool fit)
{
    const int64_t remW = Width64(m_remaining), remH = Height64(m_remaining);
    int64_t w = width < 0 ? remW : width;
    int64_t h = height < 0 ? remH : height;
    if (!allowOverflow && (w > remW || h > remH))
    {
        // An empty area or a zero size has no aspect to keep, so those cases fall through to
        // cutting each side separately.
        if (fit && !m_remaining.IsEmpty() && w > 0 && h > 0)
        {
            // Scaled down into what remains, keeping the aspect.
            KvRect fitted = m_remaining;
            fitted.FitRect(KvRect(0, 0, Clamp32(w), Clamp32(h)), KvRect::kFitCentre, false);
            w = fitted.Width();
            h = fitted.Height();
        }
        else
        {
            w = std::min(w, remW);
            h = std::min(h, remH);
        }
    }
    // The inset comes off after the size has been limited. In (0, 0, 100, 50), a request for 200 x
    // 20 without fit is cut to 100 x 20, and an inset of 5 makes it 90 x 10 at (5, 20, 95, 30).
    w -= 2 * int64_t(inset);
    h -= 2 * int64_t(inset);
    // The middle and the half size are truncated separately: a width of 5 in 0 to 10 starts at 5 -
    // 2 = 3, where centring in PlaceAtEdge starts it at 2.
    const int64_t left = (int64_t(m_remaining.left) + m_remaining.right) / 2 - w / 2;
    const int64_t top = (int64_t(m_remaining.top) + m_remaining.bottom) / 2 - h / 2;
    return MakeRect(left, top, left + w, top + h);
}

KvRect CLayoutHelper::PlaceColumn(int index, int count, int height, int gap, bool allowOverflow)
{
    // This also keeps the division below from a zero count.
    if (index >= count || count <= 0)
        return KvRect();
    // The band is taken without advancing, so each column of a row sees the same area; the caller
    // moves past the row itself afterwards.
    const KvRect band = PlaceTop(height, -1, 0, false, false, allowOverflow);
    const int64_t g = ResolveGap(gap);
    const int64_t cell = (Width64(band) - g * (count - 1)) / count;
    const int64_t left = band.left + index * (g + cell);
    // The last column ends at the band's edge and takes the division's remainder. For width 101,
    // three columns and a gap of 5, the cell is 91 / 3 = 30: 0 to 30, 35 to 65 and 70 to 101.
    const int64_t right = index == count - 1 ? int64_t(band.right) : left + cell;
    return MakeRect(left, band.top, right, band.bottom);
}

KvRect CLayoutHelper::GetRemainingRect()
{
    // Negative sizes ask for all that remains, and PlaceCenter never advances, so reading the area
    // does not use it up.
    return PlaceCenter(-1, -1, 0, true, false);
}

// --- splitting -----------------------------------------------------------------------------

CLayoutHelper CLayoutHelper::Split(Edge edge, int size, int gap, bool advance)
{
    // Unlike placing, a split takes its size as it is, negative or too large.
    const int64_t g = ResolveGap(gap);
    const KvRect r = m_remaining;
    // The copy keeps this helper's full area and gap; only its remaining area is narrowed. Used
    // height and margins of the band are thus measured against the whole, not against the band.
    CLayoutHelper band(*this);
    // Splitting 30 off the left of (0, 0, 100, 40) with a gap of 5 gives a band of (0, 0, 30, 40)
    // and leaves (35, 0, 100, 40). Without advance the band and the remaining area overlap.
    switch (edge)
    {
    case EdgeLeft:
        band.m_remaining = MakeRect(r.left, r.top, int64_t(r.left) + size, r.bottom);
        if (advance)
            m_remaining.left = Clamp32(int64_t(r.left) + size + g);
        break;
    case EdgeRight:
        band.m_remaining = MakeRect(int64_t(r.right) - size, r.top, r.right, r.bottom);
        if (advance)
            m_remaining.right = Clamp32(int64_t(r.right) - size - g);
        break;
    case EdgeTop:
        band.m_remaining = MakeRect(r.left, r.top, r.right, int64_t(r.top) + size);
        if (advance)
            m_remaining.top = Clamp32(int64_t(r.top) + size + g);
        break;
    case EdgeBottom:
        band.m_remaining = MakeRect(r.left, int64_t(r.bottom) - size, r.right, r.bottom);
        if (advance)
            m_remaining.bottom = Clamp32(int64_t(r.bottom) - size - g);
        break;
    }
    return band;
}

CLayoutHelper CLayoutHelper::SplitLeft(int width, int gap, bool advance)
{
    return Split(EdgeLeft, width, gap, advance);
}

CLayoutHelper CLayoutHelper::SplitRight(int width, int gap, bool advance)
{
    return Split(EdgeRight, width, gap, advance);
}

CLayoutHelper CLayoutHelper::SplitTop(int height, int gap, bool advance)
{
    return Split(EdgeTop, height, gap, advance);
}

CLayoutHelper CLayoutHelper::SplitBottom(int height, int gap, bool advance)
{
    return Split(EdgeBottom, height, gap, advance);
}

// --- edges ---------------------------------------------------------------------------------

CLayoutHelper& CLayoutHelper::IndentLeft(int n)
{
    // Positive values move an edge inward and negative ones outward, even past the full area; the
    // right and bottom indents subtract for that reason.
    m_remaining.left = Clamp32(int64_t(m_remaining.left) + n);
    return *this;
}

CLayoutHelper& CLayoutHelper::IndentRight(int n)
{
    m_remaining.right = Clamp32(int64_t(m_remaining.right) - n);
    return *this;
}

CLayoutHelper& CLayoutHelper::IndentTop(int n)
{
    m_remaining.top = Clamp32(int64_t(m_remaining.top) + n);
    return *this;
}

CLayoutHelper& CLayoutHelper::IndentBottom(int n)
{
    m_remaining.bottom = Clamp32(int64_t(m_remaining.bottom) - n);
    return *this;
}

CLayoutHelper& CLayoutHelper::Deflate(int n)
{
    return DeflateRect(n, n, n, n);
}

CLayoutHelper& CLayoutHelper::DeflateRect(int left, int top, int right, int bottom)
{
    return IndentLeft(left).IndentTop(top).IndentRight(right).IndentBottom(bottom);
}

CLayoutHelper& CLayoutHelper::DeflateHorizontal(int n)
{
    return IndentLeft(n).IndentRight(n);
}

CLayoutHelper& CLayoutHelper::DeflateVertical(int n)
{
    return IndentTop(n).IndentBottom(n);
}

CLayoutHelper& CLayoutHelper::DeflateByFraction(double left, double top, double right, double bottom)
{
    // Both sizes are read before an edge moves, so opposite fractions refer to the same width.
    // From 10 to 210, a left of 0.25 and a right of 0.125 take 50 and 25, leaving 60 to 185.
    const double w = double(Width64(m_remaining)), h = double(Height64(m_remaining));
    m_remaining = MakeRect(m_remaining.left + Trunc64(left * w), m_remaining.top + Trunc64(top * h),
                           m_remaining.right - Trunc64(right * w), m_remaining.bottom - Trunc64(bottom * h));
    return *this;
}

void CLayoutHelper::CenterWidth(int width)
{
    const int64_t spare = Width64(m_remaining) - width;
    // An area already as narrow as the width, or narrower, is left alone; this never widens it.
    if (spare <= 0)
        return;
    // An odd spare pixel goes to the right: 50 in 0 to 101 becomes 25 to 75.
    const int64_t left = m_remaining.left + spare / 2;
    m_remaining.left = Clamp32(left);
    m_remaining.right = Clamp32(left + width);
}

void CLayoutHelper::BalanceHorizontalMargins()
{
    const int64_t leftMargin = int64_t(m_remaining.left) - m_full.left;
    const int64_t rightMargin = int64_t(m_full.right) - m_remaining.right;
    // The larger margin is used on both sides, so the area can only narrow: 10 to 95 within 0 to
    // 100 becomes 10 to 90.
    const int64_t margin = std::max(leftMargin, rightMargin);
    m_remaining.left = Clamp32(m_full.left + margin);
    m_remaining.right = Clamp32(m_full.right - margin);
}

// --- measuring -----------------------------------------------------------------------------

int CLayoutHelper::GetWidth(double factor, bool ofRemaining) const
{
    const double w = double(Width64(ofRemaining ? m_remaining : m_full));
    // The fraction is dropped, not rounded: half of 101 is 50.
    return Clamp32(Trunc64(w * factor));
}

int CLayoutHelper::GetHeight(double factor, bool ofRemaining) const
{
    const double h = double(Height64(ofRemaining ? m_remaining : m_full));
    return Clamp32(Trunc64(h * factor));
}

int CLayoutHelper::GetUsedHeight(bool includeBottom) const
{
    // Gaps and indents count too, since they move the same edge. With 30 to 90 remaining of 0 to
    // 100, the answer is 30, or 40 with the bottom included.
    int64_t used = int64_t(m_remaining.top) - m_full.top;
    if (includeBottom)
        used += int64_t(m_full.bottom) - m_remaining.bottom;
    return Clamp32(used);
}

bool CLayoutHelper::Normalize()
{
    // Makes the remaining area the new full area with its corner at (0, 0) and drops the gap: (20,
    // 10, 120, 60) becomes (0, 0, 100, 50). Later rectangles are relative to that corner, so the
    // caller must add the old offset to get back.
    Reset(MakeRect(0, 0, Width64(m_remaining), Height64(m_remaining)), 0);
    return true;
}
