// Where windows may go: the rectangle of a monitor and the placement of a
// popup next to an anchor so that it stays on the monitor. On X11 there is
// one monitor, the default screen of the UI service's display; several
// monitors (Xinerama, RandR) are not told apart. Without a display the
// list is empty and every query answers empty or false.
#pragma once

#include "core/KvArray.h"
#include "core/KvRect.h"
#include "ui/window/KvWndTypes.h"

// The vertical placement of a popup of height H against an anchor's upper
// edge A and lower edge L on a monitor from T to B: below the anchor when it
// fits, else above it when flipping is allowed and there is more room
// there, else moved up by what overflows. maximum <= 0: no limit; with
// percent > 0 the height is at most that share of the monitor.
struct KvVerticalPlacement
{
    int top = 0;
    int height = 0;
};
KvVerticalPlacement KvPlaceVertically(int monitorTop, int monitorBottom, int anchorTop, int anchorBottom,
                                      int height, int gap, int maximum, int percent, bool allowFlip);

// The horizontal placement of a popup of width W against an anchor from X1
// to X2 on a monitor from Lm to R; direction 1 opens rightwards, -1
// leftwards (updated to where it opened).
struct KvHorizontalPlacement
{
    int left = 0;
    int width = 0;
    int direction = 1;
};
KvHorizontalPlacement KvPlaceHorizontally(int monitorLeft, int monitorRight, int anchorLeft, int anchorRight,
                                          int width, int direction);

class KvMonitor
{
public:
    // Reads the screens; selects the index when it is in the list, else 0.
    explicit KvMonitor(int index = 0);

    // False, changing nothing, outside the list.
    bool Select(int index);
    // Selects the (last) entry holding that screen number; false when none.
    bool SelectScreen(int screenNumber);
    // Selects the monitor the rectangle overlaps most; when it meets none,
    // by flags: KV_MONITOR_DEFAULTTONEAREST the nearest one,
    // KV_MONITOR_DEFAULTTOPRIMARY the first, KV_MONITOR_DEFAULTTONULL none
    // (false, the selection unchanged). False without monitors.
    bool SelectMonitorFromRect(const KvRect& rect, int flags);
    // The selected entry's screen number; 0 when the selection is invalid.
    int GetScreenNumber() const;
    int GetCount() const { return m_screens.GetCount(); }
    int GetSelected() const { return m_selected; }

    // (0, 0, width, height) of the selected screen through the UI scaler;
    // the empty rectangle when the selection is invalid. The work area is
    // the same.
    KvRect GetMonitorRect() const;
    KvRect GetWorkArea() const { return GetMonitorRect(); }
    float GetMonitorHeight() const;
    // A popup of the anchor's size placed against the anchor (gap 0, at most
    // half the monitor high, flipping allowed).
    KvRect FitRect(const KvRect& anchor, const KvSize& size) const;
    // The size of the union of every monitor's rectangle.
    KvSize GetAllMonitorsSize() const;
    // No per-window or per-point lookup: 0.
    int GetMonitorOfWindow(unsigned long /*window*/) const { return 0; }
    int GetMonitorOfPoint(const KvPoint& /*point*/) const { return 0; }

private:
    KvRect RectOf(int screenNumber) const;

    int m_selected = 0;
    KvNumberArray<int> m_screens;
};
