/*
 * Runs one auto-scroll session from creation to self-deletion. Begin makes the popup, grabs the
 * pointer and starts the timer; pointer moves then only recompute the speeds, and a tick hands the
 * latest ones to the owner, so scrolling goes on while the pointer rests outside the dead zone. A
 * button press, or a release once m_moved is set, ends in ReleaseCapture, which deletes the
 * object: its callers must not touch members afterwards.
 */
#include "ui/window/CMiddleScrollHelper.h"

#include "ui/window/KvUI.h"
#include "ui/window/KvWndFunctions.h"
#include "ui/window/KvWndTrace.h"

#include <X11/Xlib.h>

namespace {

// The helper that runs now (UI thread only).
CMiddleScrollHelper* g_active = nullptr;

// offset / divisor, at least 1 in the offset's direction.
int SpeedOf(int offset, int divisor)
{
    // Division truncates toward zero, so with divisor 40 an offset of 90 gives 2, but 17 gives 0
    // and is raised to 1, and -17 becomes -1. Offsets inside the dead zone never get here.
    const int speed = offset / divisor;
    if (speed != 0)
        return speed;
    return offset > 0 ? 1 : -1;
}

bool Outside(int offset)
{
    return offset > CMiddleScrollHelper::DeadZone || offset < -CMiddleScrollHelper::DeadZone;
}

}  // namespace

KvMiddleScrollSpeed CMiddleScrollHelper::ComputeSpeed(int mode, int dx, int dy, int divisor)
{
    // A divisor of 0 would divide by zero; below 1 it counts as 1.
    if (divisor < 1)
        divisor = 1;
    KvMiddleScrollSpeed speed;
    switch (mode)
    {
    case ModeVertical:
        // Drift across the scrolling axis counts as movement but scrolls nothing: dx 20, dy 40 and
        // divisor 8 give y 5, x 0 and moved true. ModeBoth leaves moved false; there OnTimer sets
        // m_moved at the first scroll.
        speed.moved = Outside(dx);
        if (Outside(dy))
            speed.y = SpeedOf(dy, divisor);
        break;
    case ModeHorizontal:
        speed.moved = Outside(dy);
        if (Outside(dx))
            speed.x = SpeedOf(dx, divisor);
        break;
    case ModeBoth:
        if (Outside(dy))
            speed.y = SpeedOf(dy, divisor);
        if (Outside(dx))
            speed.x = SpeedOf(dx, divisor);
        break;
    default:
        break;
    }
    return speed;
}

CMiddleScrollHelper* CMiddleScrollHelper::GetActive()
{
    return g_active;
}

CMiddleScrollHelper::CMiddleScrollHelper(IMiddleScrollOwner* owner, const KvWndPtr& window, const KvPoint& start,
                                         int divisor, int mode)
    : m_owner(owner), m_window(window), m_start(start), m_mode(mode), m_divisor(divisor)
{
}

CMiddleScrollHelper::~CMiddleScrollHelper()
{
    // A helper that failed in Start was never g_active, so deleting it must leave the pointer to a
    // running one alone.
    if (g_active == this)
        g_active = nullptr;
    if (m_grabbed)
    {
        if (Display* display = KvGetUIDisplay())
            XUngrabPointer(display, CurrentTime);
    }
}

CMiddleScrollHelper* CMiddleScrollHelper::Begin(IMiddleScrollOwner* owner, const KvWndPtr& window,
                                                const KvPoint& start, int divisor, int intervalMs, int mode)
{
    CMiddleScrollHelper* helper = new CMiddleScrollHelper(owner, window, start, divisor, mode);
    if (!helper->Start(intervalMs))
    {
        delete helper;
        return nullptr;
    }
    return helper;
}

bool CMiddleScrollHelper::Start(int intervalMs)
{
    if (m_mode == ModeNone)
    {
        KvWndTrace(L"CMiddleScrollHelper::CMiddleScrollHelper - No scrolling allowed or needed\n");
        return false;
    }
    SystemWindowParams params;
    params.window = this;
    params.className = L"Tavrin Middle Scroll Window Class";
    params.style = KV_WS_POPUP | KV_WS_VISIBLE;
    params.left = m_start.x - 17;
    params.top = m_start.y - 17;
    params.right = m_start.x + 19;
    params.bottom = m_start.y + 19;
    params.parent = m_window;
    if (!CreateSystemWindow(params))
    {
        KvWndTrace(L"CMiddleScrollHelper::CMiddleScrollHelper - Window creation failed\n");
        return false;
    }
    if (m_window.IsValid())
        m_window->SetFocus();
    // The grab needs the handle made above, and the speeds are set before the timer so that the
    // first tick needs no pointer move.
    SetCapture();
    g_active = this;
    UpdateSpeed(GetCursorPos());
    SetTimer(TimerId, unsigned(intervalMs > 0 ? intervalMs : 1));
    return true;
}

void CMiddleScrollHelper::UpdateSpeed(const KvPoint& screen)
{
    const KvMiddleScrollSpeed speed = ComputeSpeed(m_mode, screen.x - m_start.x, screen.y - m_start.y, m_divisor);
    m_speedX = speed.x;
    m_speedY = speed.y;
    // The flag latches: coming back into the dead zone zeroes the speeds, yet the next button
    // release still ends the session.
    if (speed.moved)
        m_moved = true;
}

intptr_t CMiddleScrollHelper::OnTimer(unsigned id)
{
    if (id != TimerId)
        return KvSystemWnd::OnTimer(id);
    if (m_speedX != 0 || m_speedY != 0)
    {
        // Scrolling counts as movement, so the release after a drag ends the session. The owner's
        // call comes last, and no member is read after it here.
        m_moved = true;
        if (m_owner)
            m_owner->OnMiddleScroll(m_speedX, m_speedY);
    }
    return 0;
}

void CMiddleScrollHelper::OnMouseMove(KvPoint* point)
{
    // m_start is in screen coordinates, so the client point is converted first, on a copy that
    // leaves the caller's point unchanged.
    KvPoint screen = *point;
    ClientToScreen(&screen);
    UpdateSpeed(screen);
}

void CMiddleScrollHelper::ButtonDown()
{
    ReleaseCapture();
}

void CMiddleScrollHelper::ButtonUp()
{
    // A click without moving leaves scrolling on until the next click.
    if (m_moved)
        ReleaseCapture();
}

intptr_t CMiddleScrollHelper::OnLButtonDown(KvPoint* /*point*/)
{
    ButtonDown();
    return 0;
}

intptr_t CMiddleScrollHelper::OnMButtonDown(KvPoint* /*point*/)
{
    ButtonDown();
    return 0;
}

intptr_t CMiddleScrollHelper::OnRButtonDown(KvPoint* /*point*/)
{
    ButtonDown();
    return 0;
}

intptr_t CMiddleScrollHelper::OnLButtonUp(KvPoint* /*point*/)
{
    ButtonUp();
    return 0;
}

intptr_t CMiddleScrollHelper::OnMButtonUp(KvPoint* /*point*/)
{
    ButtonUp();
    return 0;
}

intptr_t CMiddleScrollHelper::OnRButtonUp(KvPoint* /*point*/)
{
    ButtonUp();
    return 0;
}

void CMiddleScrollHelper::SetCapture()
{
    Display* display = KvGetUIDisplay();
    if (!display || !GetHandle() || m_grabbed)
        return;
    const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    // With owner_events False the events are reported against the popup even over the program's
    // other windows, as the client coordinates in OnMouseMove require.
    m_grabbed = XGrabPointer(display, GetHandle(), False, mask, GrabModeAsync, GrabModeAsync, None, None,
                             CurrentTime) == GrabSuccess;
}

void CMiddleScrollHelper::ReleaseCapture()
{
    // Stops a second entry, such as one from within DestroyWindow, from deleting the object twice.
    if (m_ending)
        return;
    m_ending = true;
    if (m_grabbed)
    {
        // Cleared so that the destructor does not ungrab again.
        m_grabbed = false;
        if (Display* display = KvGetUIDisplay())
        {
            XUngrabPointer(display, CurrentTime);
            XFlush(display);
        }
    }
    // The capture is lost: the popup goes, and the helper with it.
    KillTimer(TimerId);
    DestroyWindow();
    delete this;
}
