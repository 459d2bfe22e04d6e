/*
 * Picks a screen of the X display and fits rectangles into it. The two free placement functions
 * are plain arithmetic on one axis each, and FitRect feeds them the selected screen's rectangle.
 * The constructor fills the screen list; the Select functions change only an index into it and
 * leave that alone when they fail. Screen sizes are looked up at each call and pass through the UI
 * scaler when there is one.
 */
#include "ui/window/KvMonitor.h"

#include "ui/window/KvUI.h"
#include "ui/window/KvWndTrace.h"

#include <X11/Xlib.h>

#include <algorithm>

namespace {

Display* MonitorDisplay()
{
    KvUI* ui = KvGetUI(true);
    return ui ? ui->GetDisplay(true) : nullptr;
}

}  // namespace

// Tries below the anchor, then above if allowed and B - L is less than L - T, else slides up from
// the monitor's bottom. The gap is an overlap: below, top is L - G; above, the bottom is A + G.
// With monitor 0 to 1000, anchor 900 to 930, height 200 and gap 5, below overflows by 130, so top
// is 900 + 5 - 200 = 705. The 64-bit sums keep extreme coordinates from overflowing.
KvVerticalPlacement KvPlaceVertically(int monitorTop, int monitorBottom, int anchorTop, int anchorBottom,
                                      int height, int gap, int maximum, int percent, bool allowFlip)
{
    const int64_t T = monitorTop;
    const int64_t B = monitorBottom;
    const int64_t A = anchorTop;
    const int64_t L = anchorBottom;
    const int64_t G = gap;
    int64_t H = height;
    if (maximum > 0)
        H = std::min<int64_t>(H, maximum);
    if (percent > 0)
        H = std::min<int64_t>(H, int64_t(percent) * (B - T) / 100);
    int64_t top;
    const int64_t overflow = L + H - B;
    if (overflow <= 0)
        top = std::max(L - G, T);
    else if (allowFlip && B - L < L - T)
        top = std::max(A + G - H, T);
    else
        top = std::max(L - overflow - G, T);
    KvVerticalPlacement placement;
    placement.top = int(top);
    // Clamping top to T can leave less than H down to the monitor's bottom; the height is cut to
    // that, never below 0.
    placement.height = int(std::max<int64_t>(0, std::min(H, B - top)));
    return placement;
}

KvHorizontalPlacement KvPlaceHorizontally(int monitorLeft, int monitorRight, int anchorLeft, int anchorRight,
                                          int width, int direction)
{
    const int64_t Lm = monitorLeft;
    const int64_t R = monitorRight;
    const int64_t X1 = anchorLeft;
    const int64_t X2 = anchorRight;
    const int64_t W = std::min<int64_t>(width, R - Lm);
    KvHorizontalPlacement placement;
    int64_t left;
    // A request for the left, or an overflow at the right, opens leftwards only if there is more
    // room that way; a tie stays rightwards. With monitor 0 to 1000, anchor 800 to 900 and width
    // 300, 200 < 900 gives direction -1 and left 900 - 300 = 600.
    if (direction < 0 || X1 + W > R)
    {
        if (R - X1 < X2 - Lm)
        {
            placement.direction = -1;
            left = std::max(std::min(X2, R), Lm) - W;
        }
        else
        {
            placement.direction = 1;
            left = std::max(std::min(X1, R), Lm);
        }
    }
    else
    {
        placement.direction = 1;
        left = std::max(std::min(X1, R), Lm);
    }
    if (left + W > R)
        left = R - W;
    // W is at most the monitor's width, so this last clamp cannot push the right edge out again.
    left = std::max(left, Lm);
    placement.left = int(left);
    placement.width = int(std::max<int64_t>(0, W));
    return placement;
}

KvMonitor::KvMonitor(int index)
{
    if (Display* display = MonitorDisplay())
        m_screens.Add(DefaultScreen(display));
    if (index >= 0 && index < m_screens.GetCount())
        m_selected = index;
}

bool KvMonitor::Select(int index)
{
    if (index < 0 || index >= m_screens.GetCount())
        return false;
    m_selected = index;
    return true;
}

bool KvMonitor::SelectScreen(int screenNumber)
{
    int found = -1;
    for (int i = 0; i < m_screens.GetCount(); ++i)
    {
        if (m_screens.GetAt(i) == screenNumber)
            found = i;
    }
    if (found < 0)
        return false;
    m_selected = found;
    return true;
}

int KvMonitor::GetScreenNumber() const
{
    return m_selected >= 0 && m_selected < m_screens.GetCount() ? m_screens.GetAt(m_selected) : 0;
}

namespace {

// Squared distance between two rectangles (0 when they touch or overlap).
int64_t DistanceSquared(const KvRect& a, const KvRect& b)
{
    // Right and bottom are exclusive, so edges that just meet count as 1 and a gap of 10 as 11; an
    // axis on which the ranges overlap adds 0.
    const int64_t dx = a.right <= b.left ? int64_t(b.left) - a.right + 1 : b.right <= a.left ? int64_t(a.left) - b.right + 1 : 0;
    const int64_t dy = a.bottom <= b.top ? int64_t(b.top) - a.bottom + 1 : b.bottom <= a.top ? int64_t(a.top) - b.bottom + 1 : 0;
    return dx * dx + dy * dy;
}

}  // namespace

bool KvMonitor::SelectMonitorFromRect(const KvRect& rect, int flags)
{
    int best = -1;
    int64_t bestArea = 0;
    int nearest = -1;
    int64_t nearestDistance = 0;
    for (int i = 0; i < m_screens.GetCount(); ++i)
    {
        const KvRect monitor = RectOf(m_screens[i]);
        KvRect common;
        if (common.Intersect(monitor, rect))
        {
            const int64_t area = int64_t(common.Width()) * common.Height();
            // The strict comparison keeps the earlier screen on a tie. The nearest screen is
            // tracked in the same pass but used only when nothing intersects and flags ask for it.
            if (best < 0 || area > bestArea)
            {
                best = i;
                bestArea = area;
            }
        }
        const int64_t distance = DistanceSquared(monitor, rect);
        if (nearest < 0 || distance < nearestDistance)
        {
            nearest = i;
            nearestDistance = distance;
        }
    }
    if (best < 0)
    {
        if (flags == KV_MONITOR_DEFAULTTONEAREST)
            best = nearest;
        else if (flags == KV_MONITOR_DEFAULTTOPRIMARY && m_screens.GetCount() > 0)
            best = 0;
    }
    if (best < 0)
        return false;
    m_selected = best;
    return true;
}

KvRect KvMonitor::RectOf(int screenNumber) const
{
    Display* display = MonitorDisplay();
    if (!display || screenNumber < 0 || screenNumber >= ScreenCount(display))
        return KvRect();
    Screen* screen = XScreenOfDisplay(display, screenNumber);
    const KvRect rect(0, 0, XWidthOfScreen(screen), XHeightOfScreen(screen));
    IKvUI::CScaler* scaler = KvGetUIScaler();
    return scaler ? scaler->ScaleRect(rect) : rect;
}

KvRect KvMonitor::GetMonitorRect() const
{
    if (m_selected < 0 || m_selected >= m_screens.GetCount())
        return KvRect();
    return RectOf(m_screens.GetAt(m_selected));
}

float KvMonitor::GetMonitorHeight() const
{
    const KvRect rect = GetMonitorRect();
    return float(rect.bottom - rect.top);
}

KvRect KvMonitor::FitRect(const KvRect& anchor, const KvSize& size) const
{
    const KvRect monitor = GetMonitorRect();
    if (monitor.IsEmpty())
        return KvRect();
    // The 50 limits the height to half the monitor: on 1080 px, a wanted 700 becomes 540.
    const KvVerticalPlacement v =
        KvPlaceVertically(monitor.top, monitor.bottom, anchor.top, anchor.bottom, size.cy, 0, 0, 50, true);
    const KvHorizontalPlacement h =
        KvPlaceHorizontally(monitor.left, monitor.right, anchor.left, anchor.right, size.cx, 1);
    return KvRect(h.left, v.top, h.left + h.width, v.top + v.height);
}

KvSize KvMonitor::GetAllMonitorsSize() const
{
    KvRect all;
    for (int i = 0; i < m_screens.GetCount(); ++i)
    {
        const KvRect rect = RectOf(m_screens.GetAt(i));
        // Before scaling every screen starts at 0,0, so the union is the largest width by the
        // largest height, not a sum.
        if (all.IsEmpty())
            all = rect;
        else if (!rect.IsEmpty())
            all.Union(all, rect);
    }
    KvWndTrace(L" Size =  %d,%d", all.Width(), all.Height());
    return all.Size();
}
