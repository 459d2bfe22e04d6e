/*
 * Computes the overlap, bounding box, scaled fit and shift of integer rectangles, writing the
 * result into the object itself. Intersects runs Intersect on a scratch rectangle and so leaves
 * its own edges alone. Fitting and moving use 64-bit intermediates.
 */
#include "core/KvRect.h"

#include <algorithm>
#include <cmath>

bool KvRect::Intersect(const KvRect& a, const KvRect& b)
{
    // Worked out in r before this changes, so a or b may be this very rectangle.
    KvRect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom));
    if (r.IsEmpty())
        r.SetEmpty();
    *this = r;
    return !IsEmpty();
}

bool KvRect::Intersects(const KvRect& other) const
{
    KvRect r;
    return r.Intersect(*this, other);
}

bool KvRect::Union(const KvRect& a, const KvRect& b)
{
    if (a.IsEmpty())
        *this = b;
    else if (b.IsEmpty())
        *this = a;
    else
        *this = KvRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                       std::max(a.bottom, b.bottom));
    // Two empty inputs leave a copy of b here, whose edges need not be zero.
    if (IsEmpty())
        SetEmpty();
    return !IsEmpty();
}

KvRect& KvRect::FitRect(const KvRect& source, int mode, bool allowEnlarging)
{
    if (IsEmpty() || source.IsEmpty())
        return *this;
    // Edges may lie far apart: sizes and positions are worked out in 64 bits.
    const int64_t dw = int64_t(right) - left, dh = int64_t(bottom) - top;
    const double sw = double(int64_t(source.right) - source.left);
    const double sh = double(int64_t(source.bottom) - source.top);
    double scale = std::min(double(dw) / sw, double(dh) / sh);
    if (!allowEnlarging && scale > 1.0)
        scale = 1.0;
    // A 200 by 100 source in a 100 by 100 target has scale 0.5, giving w 100 and h 50.
    const int64_t w = std::min<int64_t>(std::llround(sw * scale), dw);
    const int64_t h = std::min<int64_t>(std::llround(sh * scale), dh);
    int64_t l;
    switch (mode)
    {
    case kFitLeft:
        l = left;
        break;
    case kFitRight:
        l = right - w;
        break;
    default:
        l = left + (dw - w + 1) / 2;
        break;
    }
    // An odd remainder leaves the extra pixel on top: dh 100 and h 49 give 26 above and 25 below.
    const int64_t t = top + (dh - h + 1) / 2;
    Set(int32_t(l), int32_t(t), int32_t(l + w), int32_t(t + h));
    return *this;
}

bool KvRect::MoveInside(int32_t boundsLeft, int32_t boundsTop, int32_t boundsRight, int32_t boundsBottom, int)
{
    // Right and bottom first, so that a rectangle larger than the bounds
    // keeps its left or top edge on theirs.
    int64_t dx = 0, dy = 0;
    if (right > boundsRight)
        dx = int64_t(boundsRight) - right;
    // Bounds 0 to 100 and edges 50 to 200: dx starts at -100, then becomes -50, so left lands on
    // 0.
    if (left + dx < boundsLeft)
        dx = int64_t(boundsLeft) - left;
    if (bottom > boundsBottom)
        dy = int64_t(boundsBottom) - bottom;
    if (top + dy < boundsTop)
        dy = int64_t(boundsTop) - top;
    if (dx == 0 && dy == 0)
        return false;
    Set(int32_t(left + dx), int32_t(top + dy), int32_t(right + dx), int32_t(bottom + dy));
    return true;
}
