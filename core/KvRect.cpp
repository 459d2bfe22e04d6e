#include "core/KvRect.h"

#include <algorithm>
#include <cmath>

bool KvRect::Intersect(const KvRect& a, const KvRect& b)
{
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
    if (IsEmpty())
        SetEmpty();
    return !IsEmpty();
}

KvRect& KvRect::FitRect(const KvRect& source, int mode, bool allowEnlarging)
{
    if (IsEmpty() || source.IsEmpty())
        return *this;
    const double sw = source.Width(), sh = source.Height();
    double scale = std::min(static_cast<double>(Width()) / sw, static_cast<double>(Height()) / sh);
    if (!allowEnlarging && scale > 1.0)
        scale = 1.0;
    const int32_t w = static_cast<int32_t>(std::lround(sw * scale));
    const int32_t h = static_cast<int32_t>(std::lround(sh * scale));
    const int32_t spareW = Width() - w;
    const int32_t spareH = Height() - h;
    int32_t l = left;
    const int32_t t = top + (spareH + 1) / 2;
    switch (mode)
    {
    case kFitLeft:
        break;
    case kFitRight:
        l = right - w;
        break;
    default:
        l = left + (spareW + 1) / 2;
        break;
    }
    Set(l, t, l + w, t + h);
    return *this;
}

bool KvRect::MoveInside(int32_t boundsLeft, int32_t boundsTop, int32_t boundsRight, int32_t boundsBottom, int)
{
    int32_t dx = 0, dy = 0;
    if (right > boundsRight)
        dx = boundsRight - right;
    if (left + dx < boundsLeft)
        dx = boundsLeft - left;
    if (bottom > boundsBottom)
        dy = boundsBottom - bottom;
    if (top + dy < boundsTop)
        dy = boundsTop - top;
    if (dx == 0 && dy == 0)
        return false;
    Translate(dx, dy);
    return true;
}
