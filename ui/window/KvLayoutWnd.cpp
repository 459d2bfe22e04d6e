// KvLayoutWnd: the layout pass, measuring and the scaled sizes. The placing
// operations are in KvLayoutWndPlace.cpp.
#include "ui/window/KvLayoutWnd.h"

#include "system/IKvImage.h"
#include "ui/window/KvControlMetrics.h"
#include "ui/window/KvWndFunctions.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Restores the apply-to-children flag however the measured layout ends,
// unless the window (and the flag with it) is gone.
class ApplyFlagScope
{
public:
    // The old value is saved in the initialiser list, before the body overwrites the flag.
    ApplyFlagScope(bool& flag, bool value) : m_flag(&flag), m_saved(flag) { flag = value; }
    ~ApplyFlagScope()
    {
        if (m_flag)
            *m_flag = m_saved;
    }
    void Forget() { m_flag = nullptr; }

    ApplyFlagScope(const ApplyFlagScope&) = delete;
    ApplyFlagScope& operator=(const ApplyFlagScope&) = delete;

private:
    bool* m_flag;
    bool m_saved;
};

}  // namespace

KvSize KvLayoutWnd::GetIdealSize(const KvSizeRequest* /*request*/)
{
    return KvSize(m_fixedIdealWidth, m_fixedIdealHeight);
}

// An ideal height of -1 means the child has no preference, and it then gets the default control
// height, as does an invalid child.
int KvLayoutWnd::GetChildIdealHeight(const KvWndPtr& child, int width)
{
    if (child.IsValid())
    {
        KvSizeRequest request;
        request.width = width;
        request.height = -1;
        request.flags = 2;
        const KvSize ideal = child->GetIdealSize(&request);
        if (ideal.cy != -1)
            return ideal.cy;
    }
    return GetDefaultControlHeight();
}

int KvLayoutWnd::GetChildIdealWidth(const KvWndPtr& child)
{
    if (!child.IsValid())
        return -1;
    KvSizeRequest request;
    request.flags = 4;
    return child->GetIdealSize(&request).cx;
}

void KvLayoutWnd::SetChildRect(const KvWndPtr& child, int left, int top, int right, int bottom, bool withLabels)
{
    if (!child.IsValid())
        return;
    // Attached labels take their part of the rectangle first, and the child gets what remains.
    CLayoutHelper layout(left, top, right, bottom);
    if (withLabels)
        LayoutAttachedLabels(child, &layout);
    // MeasureLayout switches the flag off, so the same OnLayout code can be measured without
    // moving a child. The child is tested again because the label step ran in between.
    if (!m_applyToChildren || !child.IsValid())
        return;
    const KvRect& r = layout.GetRemaining();
    child->SetWindowPos(r.left, r.top, r.right, r.bottom, KV_SWP_PLACE_CHILD, nullptr);
}

// Turns a content size into a window size, in place. Scaling comes first, so borders and the
// already scaled spacing are not scaled again. With scale 1, borders of 1 and a spacing of 8, 100
// x 50 becomes 118 x 68 when spacing is added.
KvSize KvLayoutWnd::CalcWindowSize(KvSize* size, bool addSpacing, bool scale)
{
    if (scale)
        ScaleSize(*size);
    const KvRect borders = GetNonClientBorders();
    size->cx += borders.left + borders.right;
    size->cy += borders.top + borders.bottom;
    if (addSpacing)
    {
        const int spacing = GetSpacing(1);
        size->cx += 2 * spacing;
        size->cy += 2 * spacing;
    }
    return *size;
}

// --- the pass ----------------------------------------------------------------------------

void KvLayoutWnd::RecalcLayout(bool force)
{
    const KvRect client = GetClientRect();
    if (!force)
    {
        if (GetState() != KV_WND_CREATED || !CanLayout())
            return;
        // Only the first pass waits for a minimum size in both directions; once one pass has
        // completed, smaller sizes are laid out too.
        if (m_layoutCount == 0 && (client.Width() < FirstPassMinSize || client.Height() < FirstPassMinSize))
            return;
    }
    CLayoutHelper layout(client.left, client.top, client.right, client.bottom);
    layout.SetGap(GetSpacing(1));
    // A handler may close the window in the middle of the pass.
    KvWndDeleteProbe probe(this);
    OnBeforeLayout();
    if (probe.IsDeleted())
        return;
    OnLayout(&layout);
    if (probe.IsDeleted())
        return;
    OnAfterLayout();
    if (probe.IsDeleted())
        return;
    InvalidateRect(false, nullptr, 1);
    ++m_layoutCount;
    m_layoutPending = false;
}

KvSize KvLayoutWnd::MeasureLayout(const KvSize* maxSize, int trailingGap)
{
    // A missing bound, or one below 1, counts as unlimited, and the returned width is then
    // INT_MAX.
    const int width = maxSize && maxSize->cx >= 1 ? maxSize->cx : INT_MAX;
    const int height = maxSize && maxSize->cy >= 1 ? maxSize->cy : INT_MAX;
    CLayoutHelper layout(0, 0, width, height);
    layout.SetGap(GetSpacing(1));
    KvWndDeleteProbe probe(this);
    {
        // The inner block puts the flag back as soon as the layout has run.
        ApplyFlagScope measuring(m_applyToChildren, false);
        OnLayout(&layout);
        if (probe.IsDeleted())
        {
            // The flag lives inside the deleted window, so restoring it would write to freed
            // memory.
            measuring.Forget();
            return KvSize(width, 0);
        }
    }
    // -1 takes off one standard spacing. With a used height of 108 and a spacing of 8 the result
    // is 100; a trailingGap of 0 would leave 108.
    const int gap = trailingGap == -1 ? GetSpacing(1) : trailingGap;
    return KvSize(width, layout.GetUsedHeight(true) - gap);
}

// Returns the window height the layout needs, borders included, whether or not it grows the
// window. It never shrinks the window.
int KvLayoutWnd::GrowToFitLayout(CLayoutHelper* layout, bool grow)
{
    KvSize needed(0, layout->GetUsedHeight(true));
    CalcWindowSize(&needed, false, true);
    if (!grow)
        return needed.cy;
    const KvRect& full = layout->GetFullRect();
    KvSize current(full.Width(), full.Height());
    CalcWindowSize(&current, false, true);
    // Both heights went through the same conversion, so the borders cancel out. With scale 1 and
    // borders of 10 in all, 300 used against 250 available gives 310 and 260, and the bottom edge
    // moves down by 50.
    if (needed.cy > current.cy)
    {
        // In the coordinates SetWindowPos takes: the parent's client area.
        const KvRect r = GetRect();
        SetWindowPos(r.left, r.top, r.right, r.bottom + (needed.cy - current.cy), 0, nullptr);
    }
    return needed.cy;
}

// Also records the width for GetIdealSize, keeping the largest of several calls. A client width is
// recorded as it is; otherwise borders and a spacing on both sides are added. With borders of 1
// and a spacing of 8, a width of 200 records 218 and lays out from 8 to 208.
CLayoutHelper KvLayoutWnd::GetFixedWidthLayout(int width, bool widthIsClient)
{
    const int spacing = GetSpacing(1);
    if (widthIsClient)
    {
        m_fixedIdealWidth = std::max(m_fixedIdealWidth, width);
        CLayoutHelper layout(0, 0, width, UnboundedHeight);
        layout.SetGap(spacing);
        return layout;
    }
    KvSize size(width, 0);
    CalcWindowSize(&size, true, false);
    m_fixedIdealWidth = std::max(m_fixedIdealWidth, size.cx);
    CLayoutHelper layout(spacing, spacing, width + spacing, spacing + UnboundedHeight);
    layout.SetGap(spacing);
    return layout;
}

// --- sizes -------------------------------------------------------------------------------

int KvLayoutWnd::Scale(int n)
{
    return ScaleValue(n);
}

// Changes the caller's size and returns the same object. The global qualifier is needed: a plain
// ScaleSize would find this member and call itself without end.
KvSize& KvLayoutWnd::ScaleSize(KvSize& size)
{
    ::ScaleSize(size);
    return size;
}

KvRect KvLayoutWnd::ScaleRect(int left, int top, int right, int bottom)
{
    // Edges are scaled one by one, so two rectangles that share an edge still share it after
    // rounding.
    return KvRect(Scale(left), Scale(top), Scale(right), Scale(bottom));
}

int KvLayoutWnd::GetSpacing(int n)
{
    // The unit is scaled before it is multiplied, so n spacings are exactly n times one spacing.
    return n * Scale(SpacingUnit);
}

int KvLayoutWnd::GetLineHeight(int n)
{
    return n * MeasureDefaultText(KvString(), 0, KV_TEXT_NO_LIMIT).cy;
}

int KvLayoutWnd::GetSingleLineHeight()
{
    return GetLineHeight(1) + Scale(2);
}

int KvLayoutWnd::GetLinesHeight(int n)
{
    return n * GetLineHeight(1) + Scale(4) + Scale(6);
}

int KvLayoutWnd::GetTextButtonWidth(const KvString& text)
{
    return MeasureDefaultText(text, 0, KV_TEXT_NO_LIMIT).cx + Scale(32);
}

int KvLayoutWnd::GetDefaultControlHeight()
{
    return GetSkinnedControlSize(KvString(), true, L"Frame", L"Window").cy;
}

int KvLayoutWnd::GetDefaultControlWidth(const KvString& text)
{
    return GetSkinnedControlSize(text, true, L"Frame", L"Window").cx;
}

int KvLayoutWnd::GetSmallControlHeight()
{
    // Rounded to the nearest pixel: a default height of 27 gives 21.6, hence 22.
    return int(std::lround(GetDefaultControlHeight() * 0.8));
}

int KvLayoutWnd::GetTotalSize(int n, int size, int gap)
{
    // There is one gap fewer than items, and none for zero items: three of 20 with a gap of 5 make
    // 70. The 64-bit sum is held to the int range instead of overflowing.
    const int64_t total = int64_t(n) * size + int64_t(std::max(n - 1, 0)) * gap;
    return int(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, total)));
}

int KvLayoutWnd::GetGroupboxExtraHeight()
{
    const KvRect borders = GetGroupboxBorders();
    return borders.top + borders.bottom + 2 * GetSpacing(1);
}
