// KvLayoutWnd: placing children from the edges of a layout helper.
#include "ui/window/KvLayoutWnd.h"

#include "ui/window/KvControlMetrics.h"

#include <algorithm>
#include <climits>

KvRect KvLayoutWnd::Give(const KvWndPtr& child, const KvRect& rect)
{
    SetChildRect(child, rect.left, rect.top, rect.right, rect.bottom, true);
    return rect;
}

KvRect KvLayoutWnd::LayoutFill(const KvWndPtr& child, CLayoutHelper* layout)
{
    return Give(child, layout->GetRemaining());
}

KvRect KvLayoutWnd::LayoutTop(const KvWndPtr& child, CLayoutHelper* layout, int gap, int align)
{
    gap = ResolveGap(gap);
    const int height = GetChildIdealHeight(child, layout->GetRemaining().Width());
    // Returns before both indents, so not even the gap is spent. The child still gets the empty
    // rectangle instead of keeping an earlier one.
    if (height <= 0)
        return Give(child, KvRect());
    KvRect rect = layout->PlaceTop(height, -1, 0, false, false, true);
    if (align == 1 || align == 2)
    {
        const int ideal = GetChildIdealWidth(child);
        // An ideal of -1 (no preference), or one at least as wide as the strip, keeps the full
        // width. With align 2, a strip from 0 to 200 and an ideal of 80, left becomes 60 and right
        // 140; left must move first because right is derived from it.
        if (ideal >= 0 && ideal < rect.Width())
        {
            if (align == 2)
                rect.left += (rect.Width() - ideal) >> 1;
            rect.right = rect.left + ideal;
        }
    }
    Give(child, rect);
    layout->IndentTop(height).IndentTop(gap);
    return rect;
}

KvRect KvLayoutWnd::LayoutTopLeft(const KvWndPtr& child, CLayoutHelper* layout, int gap)
{
    return LayoutTop(child, layout, gap, 1);
}

KvRect KvLayoutWnd::LayoutBottom(const KvWndPtr& child, CLayoutHelper* layout, int gap)
{
    gap = ResolveGap(gap);
    const int height = GetChildIdealHeight(child, layout->GetRemaining().Width());
    if (height <= 0)
        return Give(child, KvRect());
    const KvRect rect = layout->PlaceBottom(height, -1, 0, false, false, true);
    Give(child, rect);
    layout->IndentBottom(height).IndentBottom(gap);
    return rect;
}

KvRect KvLayoutWnd::AlignVertically(const KvWndPtr& child, KvRect rect, int valign)
{
    if (valign == 1 || valign == 2)
    {
        // INT_MAX asks for the height with no practical width limit, not for the width of rect. In
        // a rect 40 px high, an ideal of 24 with valign 2 moves top down by 8.
        const int ideal = GetChildIdealHeight(child, INT_MAX);
        if (ideal >= 0 && ideal < rect.Height())
        {
            if (valign == 2)
                rect.top += (rect.Height() - ideal) / 2;
            rect.bottom = rect.top + ideal;
        }
    }
    return Give(child, rect);
}

KvRect KvLayoutWnd::LayoutLeft(const KvWndPtr& child, CLayoutHelper* layout, int gap, int valign)
{
    gap = ResolveGap(gap);
    // A child without an ideal width passes -1 on, the value with which LayoutRow gives its second
    // child the rest of the band.
    const KvRect rect = layout->PlaceLeft(GetChildIdealWidth(child), -1, gap, false, true, false);
    return AlignVertically(child, rect, valign);
}

KvRect KvLayoutWnd::LayoutRight(const KvWndPtr& child, CLayoutHelper* layout, int gap, int valign)
{
    gap = ResolveGap(gap);
    const KvRect rect = layout->PlaceRight(GetChildIdealWidth(child), -1, gap, false, true, false);
    return AlignVertically(child, rect, valign);
}

KvRect KvLayoutWnd::LayoutLeftTop(const KvWndPtr& child, CLayoutHelper* layout, int gap)
{
    return LayoutLeft(child, layout, gap, 1);
}

KvRect KvLayoutWnd::LayoutRightTop(const KvWndPtr& child, CLayoutHelper* layout, int gap)
{
    return LayoutRight(child, layout, gap, 1);
}

KvRect KvLayoutWnd::LayoutTopRight(const KvWndPtr& child, CLayoutHelper* layout, int gap)
{
    gap = ResolveGap(gap);
    // The caller's gap goes below the band; the -1 in the next call is a gap inside the band, a
    // separate helper, and costs the caller's layout nothing.
    CLayoutHelper band = layout->SplitTop(GetChildIdealHeight(child, layout->GetRemaining().Width()), gap, true);
    return LayoutRight(child, &band, -1, 0);
}

void KvLayoutWnd::LayoutTopPair(const KvWndPtr& first, const KvWndPtr& second, CLayoutHelper* layout, int gap)
{
    LayoutTop(first, layout, Scale(2), 0);
    LayoutTop(second, layout, gap, 0);
}

void KvLayoutWnd::LayoutBottomPair(const KvWndPtr& first, const KvWndPtr& second, CLayoutHelper* layout, int gap)
{
    // Placing from the bottom works upwards, so the lower child goes first and the caller's gap
    // ends up above the first child.
    LayoutBottom(second, layout, Scale(2));
    LayoutBottom(first, layout, gap);
}

void KvLayoutWnd::LayoutRow(const KvWndPtr& first, const KvWndPtr& second, CLayoutHelper* layout, int gap,
                            int minWidth)
{
    gap = ResolveGap(gap);
    const int firstHeight = GetChildIdealHeight(first, INT_MAX);
    const int secondHeight = GetChildIdealHeight(second, INT_MAX);
    CLayoutHelper band = layout->SplitTop(std::max(firstHeight, secondHeight), gap, true);
    const int spacing = GetSpacing(1);
    // std::max also turns a missing ideal width of -1 into minWidth, 0 by default; passed on as -1
    // it would claim the rest of the band before the second child is placed.
    const int firstWidth = std::max(GetChildIdealWidth(first), minWidth);
    Give(first, band.PlaceLeft(firstWidth, firstHeight, spacing, true, true, true));
    Give(second, band.PlaceLeft(-1, secondHeight, spacing, true, true, true));
}

void KvLayoutWnd::LayoutHeading(const KvWndPtr& heading, const KvWndPtr& rule, CLayoutHelper* layout, int gap)
{
    gap = ResolveGap(gap);
    CLayoutHelper band = layout->SplitTop(GetChildIdealHeight(heading, layout->GetRemaining().Width()), gap, true);
    // The heading must go first: it uses up the left of the band, and the rule is centred in what
    // is left.
    LayoutLeft(heading, &band, -1, 0);
    Give(rule, band.PlaceCenter(-1, Scale(2), 0, true, false));
}

void KvLayoutWnd::LayoutGroupbox(const KvWndPtr& box, CLayoutHelper* layout)
{
    // Placed before the deflating so that the box gets the outer rectangle; children placed
    // afterwards from the same helper land inside its borders.
    LayoutFill(box, layout);
    const KvRect borders = GetGroupboxBorders();
    layout->DeflateRect(borders.left, borders.top, borders.right, borders.bottom);
    layout->Deflate(GetSpacing(1));
}
