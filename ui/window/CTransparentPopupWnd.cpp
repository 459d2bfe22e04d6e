/*
 * Shows a popup in one of two ways, chosen by m_transparent: at once, or faded. In the faded way
 * ShowOrMove sets a target and starts a timer, OnTimer advances m_fade by the elapsed time, and
 * Redraw turns the rounded value into the window's visibility, place and opacity. m_rect is the
 * wanted rectangle, m_placedRect the one Redraw last applied. The host variant moves one control
 * between parents on top of this, and the functions at the end read and store the transparency
 * mode.
 */
#include "ui/window/CTransparentPopupWnd.h"

#include "runtime/KvClock.h"
#include "settings/KvOptionsKey.h"
#include "system/KvSystemInformation.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvUI.h"
#include "ui/window/KvWndFunctions.h"
#include "ui/window/KvXProperties.h"

#include <X11/Xlib.h>

namespace {

const wchar_t kSettingsKey[] = L"Properties";
const wchar_t kModeName[] = L"General - Popup Transparency Mode";

double NowMs()
{
    return KvGetClock()->GetMonotonicMs();
}

}  // namespace

CTransparentPopupWnd::CTransparentPopupWnd() = default;

CTransparentPopupWnd::~CTransparentPopupWnd() = default;

bool CTransparentPopupWnd::Create(CTransparentPopupWnd* popup, const KvWndPtr& owner, bool flag)
{
    if (!popup)
        return false;
    // A SetTransparent call made before Create is undone here, so a caller that wants fading must
    // set the flag afterwards.
    popup->m_transparent = false;
    if (!popup->m_transparent)
        popup->GetBackground().SetColor(BackgroundColour);
    const KvWndPtr before = GetFocusWindow(false);
    SystemWindowParams params;
    params.window = popup;
    params.exStyle = ExStyle | (popup->m_transparent ? ExStyleLayered : 0);
    params.className = L"Tavrin Transparent Popup Class";
    params.style = KV_WS_POPUP;
    params.parent = owner;
    params.creationFlag1 = flag;
    const bool made = CreateSystemWindow(params);
    // Opening a popup does not move the focus.
    if (before.IsValid() && GetFocusWindow(false) != before)
        before->SetFocus();
    return made;
}

bool CTransparentPopupWnd::ShowOrMove(CTransparentPopupWnd* popup, int left, int top, int right, int bottom,
                                      int opacity)
{
    // Without a window there is nothing to hide, so a hide request counts as done and a show
    // request as failed.
    if (!popup || !popup->IsWindow())
        return opacity < 1;
    const KvRect rect(left, top, right, bottom);
    if (popup->m_transparent)
        popup->ShowFaded(rect, opacity);
    else
        popup->ShowPlain(rect, opacity);
    return true;
}

void CTransparentPopupWnd::ShowFaded(const KvRect& rect, int opacity)
{
    m_fade.SetTarget(float(opacity), opacity > 0 ? FadeInRate : FadeOutRate, FadeStep);
    // The clock restarts here; otherwise the first tick would count all the time since the last
    // fade as elapsed.
    m_tickMs = NowMs();
    SetTimer(FadeTimer, FadeTickMs);
    if (rect != m_rect)
    {
        // Stored before OnLayout because GetClientRect answers from it. The layout gets only the
        // size, so children are placed from (0, 0); a popup shown again at the same rectangle is
        // not laid out again.
        m_rect = rect;
        CLayoutHelper layout(rect.Width(), rect.Height());
        OnLayout(&layout);
    }
    if (opacity > 0)
        BringWindowToTop(true);
    Redraw();
}

void CTransparentPopupWnd::ShowPlain(const KvRect& rect, int opacity)
{
    m_rect = rect;
    if (opacity > 0)
    {
        SetWindowPos(rect.left, rect.top, rect.right, rect.bottom, KV_SWP_SHOWWINDOW | KV_SWP_NOACTIVATE, nullptr);
        return;
    }
    // Handed on while the popup still holds it, since X takes the focus away from a window that is
    // unmapped.
    GiveFocusToParent();
    SetWindowPos(rect.left, rect.top, rect.right, rect.bottom, KV_SWP_HIDEWINDOW, nullptr);
}

void CTransparentPopupWnd::GiveFocusToParent()
{
    if (!HasFocus(false, false))
        return;
    KvWndPtr parent = GetParent();
    if (parent.IsValid())
        parent->SetFocus();
}

void CTransparentPopupWnd::SetScreenOpacity(int opacity)
{
    Display* display = KvGetUIDisplay();
    if (!display || !GetHandle() || opacity == m_screenOpacity)
        return;
    // Remembering the value saves a property change when a redraw comes at an unchanged opacity.
    // At 255 the property is removed, as a window without it is drawn opaque.
    m_screenOpacity = opacity;
    if (opacity >= 255)
    {
        XDeleteProperty(display, GetHandle(), KvAtom(display, "_NET_WM_WINDOW_OPACITY"));
        return;
    }
    // 0xFFFFFFFF is opaque.
    const unsigned long value = (unsigned long)(double(opacity) / 255.0 * 4294967295.0);
    // An opacity of 128 becomes 128 / 255 * 4294967295 = 2155905152, or 0x80808080.
    KvSetCardinals(display, GetHandle(), "_NET_WM_WINDOW_OPACITY", "CARDINAL", {long(value)});
}

void CTransparentPopupWnd::Redraw()
{
    if (!IsWindow())
        return;
    ++m_redrawCount;
    const int opacity = m_fade.GetRounded();
    if (opacity > 0)
    {
        // Set before the window is mapped, so that it does not appear for a moment at an older
        // opacity.
        SetScreenOpacity(opacity);
        // Placed only when it moved or was hidden: a move lays the window
        // out again, which would invalidate it and come back here.
        if (!IsWindowVisible(false, false) || m_placedRect != m_rect)
        {
            // Recorded before the call, so a Redraw that comes back from within SetWindowPos finds
            // the rectangles equal once the window is visible.
            m_placedRect = m_rect;
            SetWindowPos(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom,
                         KV_SWP_SHOWWINDOW | KV_SWP_NOACTIVATE, nullptr);
        }
        // Painting runs control code that may delete the popup; m_lastOpacity must not be written
        // then.
        KvWndDeleteProbe probe(this);
        Display* display = KvGetUIDisplay();
        if (display)
            PaintWindow(display, GetHandle(), DefaultGC(display, DefaultScreen(display)), KvRect());
        if (probe.IsDeleted())
            return;
    }
    else
    {
        if (IsWindowVisible(false, false))
            GiveFocusToParent();
        ShowWindow(KV_SW_HIDE);
        m_placedRect = KvRect();
    }
    m_lastOpacity = opacity;
}

intptr_t CTransparentPopupWnd::OnTimer(unsigned id)
{
    if (id == FadeTimer)
    {
        const double now = NowMs();
        // Advancing by the measured time rather than by FadeTickMs keeps the fade's pace when
        // ticks come late.
        m_fade.Advance(now - m_tickMs);
        m_tickMs = now;
        // Ticks that round to the opacity already drawn cost no redraw. The timer is stopped only
        // after this, so the final value is drawn too.
        if (m_fade.GetRounded() != m_lastOpacity)
        {
            KvWndDeleteProbe probe(this);
            Redraw();
            if (probe.IsDeleted())
                return 0;
        }
        if (!m_fade.IsRunning())
            KillTimer(FadeTimer);
        return 0;
    }
    if (id == RedrawTimer)
    {
        // Stopped before the redraw, so an invalidation made while drawing can set the timer
        // again; stopping it afterwards would lose that request and touch a popup that drawing may
        // have deleted.
        KillTimer(RedrawTimer);
        Redraw();
        return 0;
    }
    return KvControlsWnd::OnTimer(id);
}

void CTransparentPopupWnd::OnPaint(_XDisplay* display, KvNativeId window, _XGC* gc, int left, int top, int right,
                                   int bottom)
{
    ++m_paintCount;
    KvControlsWnd::OnPaint(display, window, gc, left, top, right, bottom);
}

bool CTransparentPopupWnd::OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor)
{
    const bool drawn = KvControlsWnd::OnDraw(buffer, left, top, right, bottom, cursor);
    if (buffer && buffer->GetImage())
    {
        const int opacity = m_fade.GetRounded();
        // With the flag, 128 stays 128; without it the image is fully opaque whatever the fade
        // holds.
        buffer->GetImage()->SetOpacity(m_transparent && opacity < 255 ? opacity : 255);
    }
    return drawn;
}

void CTransparentPopupWnd::OnTerminate()
{
    // The next window starts without an opacity property and without a layout. Old values here
    // would make SetScreenOpacity skip an equal opacity and ShowFaded skip the layout for an equal
    // rectangle.
    m_rect = KvRect();
    m_placedRect = KvRect();
    m_screenOpacity = -1;
    KvControlsWnd::OnTerminate();
}

void CTransparentPopupWnd::InvalidateRect(bool updateNow, const KvRect* rect, int flags)
{
    if (!m_transparent)
    {
        KvControlsWnd::InvalidateRect(updateNow, rect, flags);
        return;
    }
    // The rectangle and flags are not used in this way of drawing: the whole popup is redrawn.
    if (updateNow)
        Redraw();
    else if (IsWindow())
        SetTimer(RedrawTimer, 1);
}

KvRect CTransparentPopupWnd::GetWindowRect()
{
    // Only ShowOrMove and OnTerminate change this, so it tells nothing of the window before the
    // first ShowOrMove.
    return m_rect;
}

KvRect CTransparentPopupWnd::GetClientRect()
{
    return KvRect(0, 0, m_rect.Width(), m_rect.Height());
}

// ---- the host ----

bool CTransparentWindowHostWnd::HostControl(CTransparentWindowHostWnd* host, const KvWndPtr& control,
                                            KvCompositeWnd* owner)
{
    if (!host || !owner || !control.IsValid())
        return false;
    // A host that still has its window is used again. If creation fails, the control has not left
    // its owner.
    if (!host->IsWindow() && !Create(host, KvWndPtr(owner), false))
        return false;
    // RemoveControl takes a pointer it may change; the copy keeps the caller's control intact for
    // m_control below.
    KvWndPtr moving(control);
    owner->RemoveControl(&moving, host);
    host->m_control = control;
    return true;
}

bool CTransparentWindowHostWnd::GiveControlBack(CTransparentWindowHostWnd* host, KvCompositeWnd* composite)
{
    if (!host || !host->m_control.IsValid())
        return false;
    KvWndPtr moving(host->m_control);
    // The control leaves before the window is destroyed, so it does not go down with the host.
    host->RemoveControl(&moving, composite);
    host->m_control.Release();
    host->DestroyWindow();
    return true;
}

void CTransparentWindowHostWnd::OnLayout(CLayoutHelper* layout)
{
    if (m_control.IsValid() && layout)
        LayoutFill(m_control, layout);
}

// ---- the setting ----

int GetDefaultPopupTransparencyMode(int platformVersion)
{
    return platformVersion >= 1008 && platformVersion <= 1999 ? 0 : 1;
}

int GetPopupTransparencyMode()
{
    KvOptionsKey key(kSettingsKey);
    // The default is worked out at each read and not stored, so an unset option follows the
    // platform version.
    return key.ReadInt(kModeName, GetDefaultPopupTransparencyMode(GetSystemInformationRecord().platformVersion));
}

bool SetPopupTransparencyMode(int mode)
{
    KvOptionsKey key(kSettingsKey);
    return key.WriteInt(kModeName, mode);
}
