// Integer rectangles, points and sizes of the window code: signed 32-bit
// pixels, right and bottom exclusive, as the toolkit's Win32 conventions want.
#pragma once

#include <cstdint>

struct KvPoint
{
    int32_t x = 0;
    int32_t y = 0;

    KvPoint() = default;
    KvPoint(int32_t px, int32_t py) : x(px), y(py) {}
    bool operator==(const KvPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const KvPoint& o) const { return !(*this == o); }
};

struct KvSize
{
    int32_t cx = 0;
    int32_t cy = 0;

    KvSize() = default;
    KvSize(int32_t w, int32_t h) : cx(w), cy(h) {}
    bool operator==(const KvSize& o) const { return cx == o.cx && cy == o.cy; }
    bool operator!=(const KvSize& o) const { return !(*this == o); }
};

struct KvRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    // How FitRect places the fitted rectangle inside the destination.
    enum FitMode
    {
        kFitCentre = 0,  // centred both ways
        kFitLeft = 4,    // at the left edge, centred vertically
        kFitRight = 5,   // at the right edge, centred vertically
    };

    KvRect() = default;
    KvRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
    KvRect(const KvPoint& topLeft, const KvSize& size)
        : left(topLeft.x), top(topLeft.y), right(topLeft.x + size.cx), bottom(topLeft.y + size.cy) {}

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    KvSize Size() const { return KvSize(Width(), Height()); }
    KvPoint TopLeft() const { return KvPoint(left, top); }
    KvPoint BottomRight() const { return KvPoint(right, bottom); }
    KvPoint Center() const { return KvPoint((left + right) / 2, (top + bottom) / 2); }

    // Empty when it has no area: right not greater than left or bottom not
    // greater than top.
    bool IsEmpty() const { return left >= right || top >= bottom; }
    void SetEmpty() { left = top = right = bottom = 0; }
    void Set(int32_t l, int32_t t, int32_t r, int32_t b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }

    bool Contains(const KvPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    bool Contains(int32_t x, int32_t y) const { return Contains(KvPoint(x, y)); }

    void Translate(int32_t dx, int32_t dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    KvRect Translated(int32_t dx, int32_t dy) const
    {
        KvRect r(*this);
        r.Translate(dx, dy);
        return r;
    }
    void Inflate(int32_t dx, int32_t dy)
    {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
    }
    void Deflate(int32_t dx, int32_t dy) { Inflate(-dx, -dy); }

    // Becomes the common part of a and b; empty (all zero) when they do not
    // overlap. Answers whether anything is left.
    bool Intersect(const KvRect& a, const KvRect& b);
    bool Intersects(const KvRect& other) const;
    // Becomes the smallest rectangle holding both; an empty one adds nothing.
    bool Union(const KvRect& a, const KvRect& b);

    // Scales a rectangle of the source's size to fit this one (never above
    // 1 unless enlarging is allowed), rounds to whole pixels, places it by the
    // mode and overwrites this rectangle with the result. Nothing changes
    // when either rectangle is empty.
    KvRect& FitRect(const KvRect& source, int mode, bool allowEnlarging);

    // Moves the rectangle, without resizing, so that it lies inside the
    // bounds as far as it can (a rectangle larger than the bounds keeps its
    // left or top edge on theirs). Answers whether it moved. The flag is
    // kept for callers; it changes nothing here.
    bool MoveInside(int32_t boundsLeft, int32_t boundsTop, int32_t boundsRight, int32_t boundsBottom,
                    int flag = 0);
    bool MoveInside(const KvRect& bounds, int flag = 0)
    {
        return MoveInside(bounds.left, bounds.top, bounds.right, bounds.bottom, flag);
    }

    bool operator==(const KvRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const KvRect& o) const { return !(*this == o); }
};
