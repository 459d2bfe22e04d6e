// KvCoreWnd: pointer moves with enter and leave, click synthesis, hover items
// and the core's timers. Every call out that may delete the window runs under
// a delete probe; when the probe fires, nothing of the window is touched.
#include "ui/window/KvCoreWnd.h"

#include "runtime/KvClock.h"
#include "ui/window/KvMenuGlobalState.h"
#include "ui/window/KvWndHooks.h"

namespace {

// Where the pointer is now, not where its last event to us said it was.
bool QueryCursorPos(KvPoint* screen)
{
    const KvWndHooks& hooks = KvGetWndHooks();
    if (hooks.refreshCursorPos)
        return hooks.refreshCursorPos(screen);
    return hooks.getCursorPos && hooks.getCursorPos(screen);
}

}  // namespace

intptr_t KvCoreWnd::OnTimer(unsigned id)
{
    switch (id)
    {
    case KV_TIMER_LEAVE_POLL:
        OnLeavePoll();
        return 0;
    case KV_TIMER_HOVER_CANDIDATE:
        OnHoverTimer();
        return 0;
    case KV_TIMER_HOVER_WATCH:
        // The watch lasts as long as an action runs.
        if (m_activeHoverItem)
            EndHover(false);
        else
            KillTimer(KV_TIMER_HOVER_WATCH);
        return 0;
    case KV_TIMER_DEFERRED_UPDATE:
        UpdateWindow();
        return 0;
    default:
        return DefaultHandler();
    }
}

// --- pointer moves ----------------------------------------------------------------------

intptr_t KvCoreWnd::OnMouseMoveRaw(KvPoint* point)
{
    if (*point != m_lastMovePoint)
    {
        KvWndDeleteProbe probe(this);
        OnMouseMove(point);
        if (probe.IsDeleted())
            return 0;
        m_lastMovePoint = *point;
    }
    return DefaultHandler();
}

void KvCoreWnd::OnMouseMove(KvPoint* point)
{
    if (!m_pointerInside)
    {
        m_pointerInside = true;
        OnMouseEnter();
        SetTimer(KV_TIMER_LEAVE_POLL, LeavePollMs);
    }
    KvHoverItem item = GetHoverItem(point);
    // Most moves are over no hover item: they need no screen position.
    if (!item)
        return;
    KvPoint screen = *point;
    ClientToScreen(&screen);
    // The pointer has not moved since the last hover action or left press.
    if (screen == GetMenuGlobalState().hoverAnchor)
        return;
    SetHoverCandidate(item, HoverDelayMs);
}

void KvCoreWnd::OnLeavePoll()
{
    // While the capture is held the poll goes on without effect.
    if (HasCapture())
        return;
    KvPoint screen;
    if (!QueryCursorPos(&screen) || GetWindowRect().Contains(screen))
        return;
    m_pointerInside = false;
    m_lastMovePoint = KvPoint(-1, 1);
    KvWndDeleteProbe probe(this);
    OnMouseLeave();
    if (probe.IsDeleted())
        return;
    KillTimer(KV_TIMER_LEAVE_POLL);
}

// --- clicks -----------------------------------------------------------------------------

intptr_t KvCoreWnd::OnLButtonDown(KvPoint* point)
{
    return ButtonDown(point, KV_BUTTON_LEFT);
}

intptr_t KvCoreWnd::OnLButtonUp(KvPoint* point)
{
    return ButtonUp(point, KV_BUTTON_LEFT);
}

intptr_t KvCoreWnd::OnMButtonDown(KvPoint* point)
{
    return ButtonDown(point, KV_BUTTON_MIDDLE);
}

intptr_t KvCoreWnd::OnMButtonUp(KvPoint* point)
{
    return ButtonUp(point, KV_BUTTON_MIDDLE);
}

intptr_t KvCoreWnd::OnRButtonDown(KvPoint* point)
{
    return ButtonDown(point, KV_BUTTON_RIGHT);
}

intptr_t KvCoreWnd::OnRButtonUp(KvPoint* point)
{
    return ButtonUp(point, KV_BUTTON_RIGHT);
}

intptr_t KvCoreWnd::ButtonDown(KvPoint* point, int button)
{
    const intptr_t result = DefaultHandler();
    if (button == KV_BUTTON_LEFT)
        HoverOnPress(point);
    if (IsMultiClick(point, button, true))
        ++m_clickCount;
    else
        BeginClick(point, button);
    return result;
}

intptr_t KvCoreWnd::ButtonUp(KvPoint* point, int button)
{
    const intptr_t result = DefaultHandler();
    if (IsMultiClick(point, button, false))
        OnMultiClick(point, button, m_clickCount);  // may delete the window
    else
        ResetClicks();
    return result;
}

void KvCoreWnd::BeginClick(KvPoint* point, int button)
{
    m_clickCount = 1;
    m_firstClickPoint = *point;
    m_clickButton = button;
}

void KvCoreWnd::ResetClicks()
{
    m_clickCount = 0;
    m_clickButton = 0;
}

bool KvCoreWnd::IsMultiClick(KvPoint* point, int button, bool checkTime)
{
    if (m_clickCount <= 0 || button != m_clickButton)
        return false;
    const int64_t dx = int64_t(point->x) - m_firstClickPoint.x;
    const int64_t dy = int64_t(point->y) - m_firstClickPoint.y;
    if (dx * dx + dy * dy > int64_t(ClickDistance) * ClickDistance)
        return false;
    return !checkTime || m_clickTimer.GetElapsed() <= ClickIntervalMs;
}

void KvCoreWnd::OnMultiClick(KvPoint* point, int button, int count)
{
    const KvPoint at = *point;
    KvWndDeleteProbe probe(this);
    if (button == KV_BUTTON_LEFT && count == 1)
        OnLButtonClick(point);
    else if (button == KV_BUTTON_LEFT && count == 2)
        OnLButtonDblClk(point);
    else if (button == KV_BUTTON_LEFT && count == 3)
        OnLButtonTripleClk(point);
    else if (button == KV_BUTTON_MIDDLE && count == 1)
        OnMButtonClick(point);
    else if (button == KV_BUTTON_RIGHT && count == 1)
        OnRButtonClick(point);
    if (probe.IsDeleted())
        return;
    if (IsWindow())
    {
        m_lastClickPoint = at;
        m_clickTimer.Start();
    }
}

// --- hover items ------------------------------------------------------------------------

void KvCoreWnd::HoverOnPress(KvPoint* point)
{
    KvHoverItem item = GetHoverItem(point);
    if (!item || m_activeHoverItem)
    {
        EndHover(true);
        KvPoint screen;
        if (QueryCursorPos(&screen))
            GetMenuGlobalState().hoverAnchor = screen;
        return;
    }
    // Pressing on an item starts its action at once.
    SetHoverCandidate(item, 1);
}

void KvCoreWnd::SetHoverCandidate(KvHoverItem item, int delayMs)
{
    if (m_activeHoverItem)
        EndHover(false);
    if (!item || item == m_activeHoverItem)
        return;
    m_pendingHoverItem = item;
    SetTimer(KV_TIMER_HOVER_CANDIDATE, m_activeHoverItem ? 1 : unsigned(delayMs));
}

void KvCoreWnd::OnHoverTimer()
{
    KillTimer(KV_TIMER_HOVER_CANDIDATE);
    if (m_activeHoverItem)
    {
        // Try again once the running action has ended.
        EndHover(true);
        SetTimer(KV_TIMER_HOVER_CANDIDATE, 1);
        return;
    }
    KvHoverItem item = m_pendingHoverItem;
    KvPoint screen;
    if (!item || !QueryCursorPos(&screen))
        return;
    KvPoint client = screen;
    ScreenToClient(&client);
    if (GetHoverItem(&client) != item)
        return;
    const KvWndHooks& hooks = KvGetWndHooks();
    if (!hooks.isWindowAtPoint || !hooks.isWindowAtPoint(this, screen))
        return;
    m_activeHoverItem = item;
    m_hoverTime = GetTickCount();
    SetTimer(KV_TIMER_HOVER_WATCH, HoverWatchMs);
    KvWndDeleteProbe probe(this);
    OnHoverItem(item);  // may run a modal loop, or delete the window
    // The anchor lives in the process-wide state, not in the window.
    if (QueryCursorPos(&screen))
        GetMenuGlobalState().hoverAnchor = screen;
    if (probe.IsDeleted())
        return;
    if (IsWindow())
    {
        m_activeHoverItem = nullptr;
        m_hoverTime = 0;
    }
}

void KvCoreWnd::EndHover(bool force)
{
    if (!force && !m_activeHoverItem)
        return;
    // An open menu would keep a running action alive while the pointer is
    // over it; X11 gives no menu window to find, so the watch ends here.
    KillTimer(KV_TIMER_HOVER_WATCH);
    KillTimer(KV_TIMER_HOVER_CANDIDATE);
}
