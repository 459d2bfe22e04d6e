/*
 * Creates, configures and places the two scroll bars and the corner piece of a control, and
 * computes the offset that scrolls an item into view. Update makes the controls when needed and
 * hands each bar its mode and scroll record. Layout reads that mode back to decide which bars get
 * room, so it belongs after Update and fails until the controls exist. The two CalcScrollIntoView
 * functions keep no state and share one routine for both axes.
 */
#include "ui/controls/KvControlScrollbars.h"

#include "core/KvNumeric.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvCompositeWnd.h"
#include "ui/window/KvWndFunctions.h"

#include <algorithm>

namespace {

// Below this room along a bar (scaled) the bar takes none.
const int kMinimumRoom = 40;
// SetWindowPos flags: show without activation (and raise only when
// covered), hide without activation.
const int kShowFlags = 0x01000050;
const int kHideFlags = 0x90;
// The record's size and the mask the set fills in.
const uint32_t kRecordSize = 28, kRecordMask = 23;

// An extent of 500 with a page of 100 gives a maximum of 600. The sum is made in 64 bits and
// capped, because a very large extent would overflow an int. The position is passed on without a
// range check.
KvScrollInfo RecordOf(int extent, int position, int page)
{
    KvScrollInfo info;
    info.size = kRecordSize;
    info.mask = kRecordMask;
    info.minimum = 0;
    info.maximum = extent > 0 ? int(std::min<int64_t>(INT32_MAX, int64_t(extent) + page)) : 0;
    info.page = extent > 0 ? uint32_t(page) : 0;
    info.position = position;
    info.trackPosition = 0;
    return info;
}

void ApplyTo(KvScrollbar* bar, KvCompositeWnd* owner, int mode, int extent, int position, int page, int lineSize)
{
    KvScrollInfo info = RecordOf(extent, position, page);
    bar->SetMode(unsigned(mode));
    bar->SetLineSize(unsigned(lineSize));
    const KvRect client = owner->GetClientRect();
    bar->IsNeeded(&client, false);
    bar->ApplyScrollInfo(&info, true);
}

// lo is the smallest offset that shows the item's end and hi the largest that shows its start. For
// a view of 100, an item at 250 to 270 and margin 5, lo is 175 and hi is 245: a current of 0
// becomes 175, 300 becomes 245, and 200 stays. If the item is longer than the view, lo exceeds hi
// and hi wins.
int ScrollIntoView(int viewStart, int viewEnd, int current, int itemStart, int itemEnd, int margin, bool centre,
                   bool allowNegative, float fraction)
{
    const int view = viewEnd - viewStart;
    int hi = itemStart - margin;
    const int lo = itemEnd + margin - view;
    if (centre)
    {
        // Fraction 0 gives hi, with the item at the start of the view, and fraction 1 gives lo,
        // with it at the end. In the example above, 0.5 gives 175 + 35 = 210.
        const float share = 1.0f - fraction;
        current = lo + KvRoundHalfAway(double(share) * double(hi - lo));
    }
    // An item closer to the content's start than the margin would give a negative offset: start 2
    // with margin 5 gives -3, which becomes 0.
    hi = std::max(hi, 0);
    current = std::max(current, lo);
    if (hi < current)
        return hi;
    return allowNegative ? current : std::max(current, 0);
}

}  // namespace

KvControlScrollbars::KvControlScrollbars(IKvSkinning* skin) : m_skin(skin) {}

KvControlScrollbars::~KvControlScrollbars()
{
    m_vertical.Release();
    m_horizontal.Release();
    m_corner.Release();
}

bool KvControlScrollbars::Create(KvCompositeWnd* owner)
{
    if (m_created)
        return false;
    // Set before the controls are added, so a call that comes back in here meanwhile makes no
    // second set. It is not reset, so the set is made once even if the controls are destroyed
    // later.
    m_created = true;
    const KvWndPtr self(owner);
    KvScrollbar* vertical = new KvScrollbar(m_skin);
    vertical->Bind(self, self, 0);
    owner->AddControl(vertical, true);
    m_vertical = vertical;
    KvScrollbar* horizontal = new KvScrollbar(m_skin);
    horizontal->Bind(self, self, 1);
    owner->AddControl(horizontal, true);
    m_horizontal = horizontal;
    KvScrollbarStumpWnd* corner = new KvScrollbarStumpWnd(m_skin);
    corner->Create(self);
    owner->AddControl(corner, true);
    m_corner = corner;
    return true;
}

bool KvControlScrollbars::Update(KvCompositeWnd* owner, int horizontalMode, int horizontalExtent,
                                 int horizontalPosition, int horizontalPage, int horizontalLineSize, int verticalMode,
                                 int verticalExtent, int verticalPosition, int verticalPage, int verticalLineSize,
                                 bool verticalPageStep)
{
    if (!owner || !owner->IsWindow())
        return true;
    // The result is ignored, since false only means an earlier call made the controls. Each bar is
    // still tested below, because the weak references can have become null.
    Create(owner);
    if (KvScrollbar* vertical = m_vertical.Get())
    {
        vertical->SetPageStep(verticalPageStep);
        ApplyTo(vertical, owner, verticalMode, verticalExtent, verticalPosition, verticalPage, verticalLineSize);
    }
    if (KvScrollbar* horizontal = m_horizontal.Get())
        ApplyTo(horizontal, owner, horizontalMode, horizontalExtent, horizontalPosition, horizontalPage,
                horizontalLineSize);
    return true;
}

bool KvControlScrollbars::Layout(CLayoutHelper* layout, int gap)
{
    KvScrollbar* vertical = m_vertical.Get();
    KvScrollbar* horizontal = m_horizontal.Get();
    if (!layout || !vertical || !horizontal || !m_corner.IsValid())
        return false;
    int room = kMinimumRoom;
    ScaleValue(room);
    const int verticalThickness = vertical->GetThickness();
    int horizontalThickness = horizontal->GetThickness();
    // Each bar is tested against the size it takes away from: the horizontal one against the
    // height, the vertical one against the width. Both tests run before any room is taken.
    if (horizontal->GetMode() == KvScrollbar::ModeNever || layout->GetHeight(1.0) < room)
        horizontalThickness = 0;
    KvRect column, band, corner;
    if (!(vertical->GetMode() == KvScrollbar::ModeNever || layout->GetWidth(1.0) < room) && verticalThickness > 0)
    {
        layout->IndentRight(gap);
        column = layout->PlaceRight(verticalThickness, -1, gap);
        column.top += gap;
        column.bottom -= gap;
    }
    if (horizontalThickness > 0)
    {
        layout->IndentBottom(gap);
        band = layout->PlaceBottom(horizontalThickness, -1, gap);
        band.left += gap;
        band.right -= gap;
    }
    if (!column.IsEmpty() && !band.IsEmpty())
    {
        // The bars are cut back to meet at the corner. A column at x 180 to 196 and a band at y
        // 180 to 196 give a corner of 16 by 16, the column then ends at y 180 and the band at x
        // 180.
        corner = KvRect(column.left, band.top, column.right, band.bottom);
        column.bottom = band.top;
        band.right = column.left;
    }
    // A bar that got no room still has its empty rectangle here, which makes PlaceControl hide it.
    // The corner is hidden the same way unless both bars are shown.
    PlaceControl(m_horizontal, band.left, band.top, band.right, band.bottom);
    PlaceControl(m_vertical, column.left, column.top, column.right, column.bottom);
    PlaceControl(m_corner, corner.left, corner.top, corner.right, corner.bottom);
    return true;
}

bool KvControlScrollbars::PlaceControl(const KvWndPtr& control, int left, int top, int right, int bottom)
{
    if (!control.IsValid())
        return true;
    KvWndPtr none;
    const int flags = left < right && top < bottom ? kShowFlags : kHideFlags;
    control->SetWindowPos(left, top, right, bottom, flags, &none);
    return true;
}

// Only the view's height counts, not where it starts: a view from 20 to 120 gives the same offset
// as one from 0 to 100.
int CalcScrollIntoViewY(const KvRect& view, int current, int itemStart, int itemEnd, int margin, bool centre,
                        bool allowNegative, float fraction)
{
    return ScrollIntoView(view.top, view.bottom, current, itemStart, itemEnd, margin, centre, allowNegative,
                          fraction);
}

int CalcScrollIntoViewX(const KvRect& view, int current, int itemStart, int itemEnd, int margin, bool centre,
                        bool allowNegative, float fraction)
{
    return ScrollIntoView(view.left, view.right, current, itemStart, itemEnd, margin, centre, allowNegative,
                          fraction);
}
