// Transparent popups: a borderless, topmost popup that never takes
// activation and fades in and out by changing its opacity, and a host
// variant that carries one control taken over from another window. Menus
// and other popups build on them.
//
// With the transparency flag the popup keeps its own rectangle (so it reads
// back while the window is hidden), fades on timer 1 (30 ms) and redraws on
// timer 2 (1 ms, so that many invalidations give one redraw). On X11 the
// opacity reaches the screen as the window's _NET_WM_WINDOW_OPACITY, which a
// compositing manager applies; the drawing buffer's image carries it too.
// Without the flag the popup is shown and hidden at once.
#pragma once

#include "ui/window/KvControlsWnd.h"
#include "ui/window/KvFadeValue.h"

// The transparency helper of a popup; it holds nothing on this platform.
class CTransparentWindowHelper
{
public:
    CTransparentWindowHelper() = default;
    virtual ~CTransparentWindowHelper() {}
};

class CTransparentPopupWnd : public KvControlsWnd
{
public:
    KV_DECLARE_WND_CLASS(CTransparentPopupWnd, KvControlsWnd)

    enum
    {
        FadeTimer = 1,
        RedrawTimer = 2,
        FadeTickMs = 30,
        BackgroundColour = 0x404040,
        ExStyle = 0x08000008,  // no activation, topmost
        ExStyleLayered = 0x00080000,
    };
    // The fade's rate towards a visible target and towards 0, and its step.
    static constexpr float FadeInRate = 10.0f;
    static constexpr float FadeOutRate = 4.0f;
    static constexpr float FadeStep = 0.1f;

    CTransparentPopupWnd();
    ~CTransparentPopupWnd() override;

    // Creates the popup's X window under the owner (parent). Creation clears
    // the transparency flag and gives the window the dark background; the
    // window that had the focus keeps it. The flag is kept for callers;
    // creation does not read it.
    static bool Create(CTransparentPopupWnd* popup, const KvWndPtr& owner, bool flag);
    // Shows, moves or hides (target 0) the popup at the rectangle (screen
    // coordinates), fading to the target opacity (0 to 255) with the flag.
    // True; for a popup without a window, whether the target is below 1.
    static bool ShowOrMove(CTransparentPopupWnd* popup, int left, int top, int right, int bottom, int opacity);

    // Set by the owner after creation.
    void SetTransparent(bool transparent) { m_transparent = transparent; }
    bool IsTransparent() const { return m_transparent; }
    const KvRect& GetStoredRect() const { return m_rect; }
    float GetOpacity() const { return m_fade.GetValue(); }
    const KvFadeValue& GetFade() const { return m_fade; }
    int GetLastOpacity() const { return m_lastOpacity; }
    int GetPaintCount() const { return m_paintCount; }
    int GetRedrawCount() const { return m_redrawCount; }

    // Places the window at its rectangle and draws it at the current
    // opacity, or hides it (the parent takes a focus it held) at 0.
    void Redraw();

    // --- window operations and events ---------------------------------------------
    intptr_t OnTimer(unsigned id) override;
    void OnPaint(_XDisplay* display, KvNativeId window, _XGC* gc, int left, int top, int right, int bottom) override;
    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override;
    void OnTerminate() override;
    // With the flag: at once when updateNow, else on timer 2.
    void InvalidateRect(bool updateNow, const KvRect* rect, int flags) override;
    KvRect GetWindowRect() override;
    KvRect GetClientRect() override;

private:
    void ShowFaded(const KvRect& rect, int opacity);
    void ShowPlain(const KvRect& rect, int opacity);
    // The parent takes the focus when this popup holds it.
    void GiveFocusToParent();
    void SetScreenOpacity(int opacity);

    CTransparentWindowHelper m_helper;
    bool m_transparent = true;
    KvRect m_rect;
    KvRect m_placedRect;  // where Redraw last placed the shown window
    KvFadeValue m_fade;
    double m_tickMs = 0;  // the monotonic clock at the last fade tick
    int m_lastOpacity = 0;
    int m_paintCount = 0;
    int m_redrawCount = 0;
    int m_screenOpacity = -1;  // the opacity last put on the X window; -1 none
};

class CTransparentWindowHostWnd : public CTransparentPopupWnd
{
public:
    KV_DECLARE_WND_CLASS(CTransparentWindowHostWnd, CTransparentPopupWnd)

    // Creates the host under the owner and moves the control (which must be
    // valid) from the owner to it; false otherwise.
    static bool HostControl(CTransparentWindowHostWnd* host, const KvWndPtr& control, KvCompositeWnd* owner);
    // Moves the hosted control to the composite and destroys the host's
    // window; false without a host or a valid control.
    static bool GiveControlBack(CTransparentWindowHostWnd* host, KvCompositeWnd* composite);

    const KvWndPtr& GetHostedControl() const { return m_control; }

    // The hosted control over the whole layout rectangle.
    void OnLayout(CLayoutHelper* layout) override;

private:
    KvWndPtr m_control;
};

// "General - Popup Transparency Mode" under "Properties": 1 unless stored;
// the default is 0 when the platform version of the system-information
// record lies from 1008 to 1999.
int GetPopupTransparencyMode();
bool SetPopupTransparencyMode(int mode);
// The default alone, for a platform version.
int GetDefaultPopupTransparencyMode(int platformVersion);
