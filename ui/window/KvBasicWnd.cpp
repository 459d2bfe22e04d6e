// KvBasicWnd: identity, geometry, messages, painting, relations, focus and
// timers. Moving, showing, the window manager's states and the title are in
// KvBasicWndState.cpp.
#include "ui/window/KvBasicWnd.h"

#include "runtime/KvCommandManager.h"
#include "ui/window/KvUI.h"
#include "ui/window/KvWndFunctions.h"
#include "ui/window/KvWndTools.h"
#include "ui/window/KvWndTrace.h"
#include "ui/window/KvXProperties.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

namespace {

// RecordOwner copies this pointer into the window, so a manager set later serves windows made
// afterwards, while existing ones keep theirs until RecordOwner runs for them again.
thread_local KvCmdManager* t_cmdManager = nullptr;

KvRect ToToolkit(const KvRect& r)
{
    // X pixels become toolkit units here: with a system scale of 2.0 an X width of 100 gives 200.
    // Without a scaler the numbers pass through unchanged.
    IKvUI::CScaler* scaler = KvGetUIScaler();
    return scaler ? scaler->ScaleRect(r) : r;
}

KvRect ToX(const KvRect& r)
{
    // The inverse of ToToolkit, for values handed to Xlib or to the paint handler. Rounding can
    // lose a unit: at scale 2.0 an edge at 201 becomes 100.5 and then 101.
    IKvUI::CScaler* scaler = KvGetUIScaler();
    return scaler ? scaler->UnscaleRect(r) : r;
}

}  // namespace

KvBasicWnd::KvBasicWnd()
{
    RecordOwner();
}

KvBasicWnd::KvBasicWnd(KvNativeId foreign)
{
    // RecordOwner is not used here, so m_timers stays null and the wrapper's timers go to the UI
    // service's manager, whichever thread makes it.
    m_thread = GetCurrentThreadId();
    // Another program's window: no process of ours.
    m_pid = 0;
    AttachHandle(foreign);
    SetState(KV_WND_FOREIGN);
}

KvBasicWnd::~KvBasicWnd()
{
    // The manager is handed this object as the timers' target, so they must end before the object
    // does. Asking with false avoids making a manager just to find it empty.
    if (KvCmdManager* timers = GetTimerManager(false))
        timers->KillAllTimers(this);
}

void KvSetThreadCmdManager(KvCmdManager* manager)
{
    t_cmdManager = manager;
}

KvCmdManager* KvGetThreadCmdManager()
{
    return t_cmdManager;
}

void KvBasicWnd::RecordOwner()
{
    m_thread = GetCurrentThreadId();
    m_pid = getpid();
    // Kept as a plain pointer and used again by the destructor, so a thread's manager must outlive
    // the windows that recorded it.
    m_timers = t_cmdManager;
}

_XDisplay* KvBasicWnd::GetXDisplay() const
{
    return m_display ? m_display : KvGetUIDisplay();
}

KvCmdManager* KvBasicWnd::GetTimerManager(bool create) const
{
    return m_timers ? m_timers : KvGetCmdManager(create);
}

void KvBasicWnd::AttachHandle(KvNativeId id)
{
    m_id = id;
    // Both flags are reset before the early return, so id 0, a missing display or a failed query
    // leaves the window hidden and without a parent.
    SetVisibleFlag(false);
    m_hasParent = false;
    Display* display = GetXDisplay();
    if (!id || !display)
        return;
    XWindowAttributes a;
    // IsViewable needs the ancestors mapped too: a mapped child inside an unmapped parent counts
    // as not visible here.
    if (XGetWindowAttributes(display, id, &a))
        SetVisibleFlag(a.map_state == IsViewable);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, id, &root, &parent, &children, &count))
    {
        // A parent other than the root makes this a child window. A window manager's frame is such
        // a parent too, so attaching to an already framed window sets the flag.
        m_hasParent = parent != 0 && parent != root;
        if (children)
            XFree(children);
    }
}

void KvBasicWnd::OnTimerEvent(unsigned id)
{
    GetEvents()->OnTimer(id);
}

// ---- identity and life ----

KvString KvBasicWnd::GetWindowClass()
{
    KvString name;
    Display* display = GetXDisplay();
    if (!display || !m_id)
        return name;
    // Xlib allocates both strings of the hint, so both are released, although only the class part
    // is returned.
    XClassHint hint = {nullptr, nullptr};
    if (XGetClassHint(display, m_id, &hint))
    {
        if (hint.res_class)
            name.SetUTF8(hint.res_class);
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return name;
}

bool KvBasicWnd::CloseWindow()
{
    if (!IsWindow())
        return false;
    // Goes through the virtual DestroyWindow, so a derived class's own teardown runs. The answer
    // says that there was a window to close, not how the teardown went.
    DestroyWindow();
    return true;
}

bool KvBasicWnd::DestroyNativeWindow()
{
    if (!m_id)
        return false;
    if (Display* display = GetXDisplay())
    {
        // A connection that makes no further calls (a library's own, once
        // its box is answered) would otherwise leave the window on screen.
        XDestroyWindow(display, m_id);
        XFlush(display);
    }
    // Clears the id together with the visible and parent flags, so a second call finds no id and
    // answers false.
    AttachHandle(0);
    return true;
}

bool KvBasicWnd::DestroyWindow()
{
    return DestroyNativeWindow();
}

void KvBasicWnd::OnTerminate()
{
    KvWndTrace(L"KvBasicWnd::OnTerminate (stop timers)");
    // Timers stop before the base class handles termination, so no tick arrives from them
    // afterwards. The destructor does the same again for windows that end without this call.
    if (KvCmdManager* timers = GetTimerManager(false))
        timers->KillAllTimers(this);
    KvCallbackWnd::OnTerminate();
}

void KvBasicWnd::EnableWindow(bool enable)
{
    // The field holds the opposite of the argument, hence the negation. A repeated call with the
    // same state sends no second KV_WM_ENABLE and causes no further redraw.
    if (m_inputDisabled == !enable)
        return;
    m_inputDisabled = !enable;
    // Controls draw dimmed while their window is disabled: a drawn window
    // answers by drawing all of it again, not only what a dialog over it
    // uncovers.
    if (IsWindow())
        SendMessage(KV_WM_ENABLE, enable ? 1 : 0, 0);
}

bool KvBasicWnd::IsWindowEnabled(bool withAncestors)
{
    if (m_inputDisabled)
        return false;
    // A top-level window's parent is its owner, whose state is its own.
    if (!withAncestors || IsTopLevel())
        return true;
    // Each ancestor is asked for its own state alone, since this loop does the climbing. It ends
    // after the first top-level ancestor, so a disabled owner beyond that one does not count.
    for (KvWndPtr p = GetParent(); p.IsValid(); p = p->GetParent())
    {
        if (!p->IsWindowEnabled(false))
            return false;
        if (p->IsTopLevel())
            break;
    }
    return true;
}

// ---- messages ----

intptr_t KvBasicWnd::SendMessage(unsigned message, intptr_t wParam, intptr_t lParam)
{
    return GetEvents()->OnMessage(message, wParam, lParam);
}

bool KvBasicWnd::PostMessage(unsigned message, intptr_t wParam, intptr_t lParam)
{
    // Asks with false, so posting never creates the service; without one the message is refused.
    // The id is read once, so the test and the post use the same value even if the UI thread
    // clears it in between.
    KvUI* ui = KvGetUI(false);
    const KvNativeId id = GetHandle();
    return ui && id && ui->PostWindowMessage(id, message, wParam, lParam);
}

intptr_t KvBasicWnd::OnMessage(unsigned message, intptr_t wParam, intptr_t lParam)
{
    intptr_t result = 0;
    // A handler in the callback table that takes the message also decides the result, and
    // OnAppMessage is then not called.
    if (Notify(message, wParam, lParam, &result))
        return result;
    if (message == KV_WM_APP_MESSAGE)
        return GetEvents()->OnAppMessage(wParam, lParam);
    return 0;
}

// ---- geometry ----

KvRect KvBasicWnd::GetWindowRect()
{
    Display* display = GetXDisplay();
    XWindowAttributes a;
    if (!display || !m_id || !XGetWindowAttributes(display, m_id, &a))
        return KvRect();
    int x = 0;
    int y = 0;
    Window child = 0;
    // Root coordinates whatever the parent (a window manager's frame included).
    XTranslateCoordinates(display, m_id, a.root, 0, 0, &x, &y, &child);
    return ToToolkit(KvRect(x, y, x + a.width, y + a.height));
}

KvRect KvBasicWnd::GetClientRect()
{
    Display* display = GetXDisplay();
    XWindowAttributes a;
    if (!display || !m_id || !XGetWindowAttributes(display, m_id, &a))
    {
        KvWndTrace(L"Failed to get WindowAttributes %d %d\r\n", int(reinterpret_cast<intptr_t>(display)),
                   int(GetHandle()));
        return KvRect();
    }
    return ToToolkit(KvRect(0, 0, a.width, a.height));
}

KvRect KvBasicWnd::GetRect()
{
    // Starts from screen coordinates and moves them into the parent's client area. Without a
    // parent the result stays in screen coordinates.
    KvRect rect = GetWindowRect();
    KvWndPtr parent = GetParent();
    if (parent.IsValid())
        parent->ScreenToClient(&rect);
    return rect;
}

KvPoint KvBasicWnd::GetScreenOrigin()
{
    Display* display = GetXDisplay();
    if (!display || !m_id)
        return KvPoint(0, 0);
    int x = 0;
    int y = 0;
    Window child = 0;
    // Translates against the default root directly, which spares the attribute request that
    // GetWindowRect makes.
    XTranslateCoordinates(display, m_id, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    IKvUI::CScaler* scaler = KvGetUIScaler();
    const KvPoint p(x, y);
    return scaler ? scaler->ScalePoint(p) : p;
}

void KvBasicWnd::OnSize(int type, int width, int height)
{
    // A repeated plain size stops here: 800 by 600 with type 0 twice lays out once, but the same
    // size with another type passes.
    if (type == 0 && width == m_lastSize.cx && height == m_lastSize.cy)
        return;
    // Stored before the handlers run, so an equal size event raised from inside them ends at the
    // test above.
    m_lastSize = KvSize(width, height);
    KvWndDeleteProbe probe(this);
    GetEvents()->OnSizeChanged(type, width, height);
    // The handler may delete this window; the probe is a local, so it can be asked before any
    // member is touched again.
    if (probe.IsDeleted())
        return;
    RecalcLayout();
}

// ---- painting ----

void KvBasicWnd::InvalidateRect(bool updateNow, const KvRect* rect, int /*flags*/)
{
    if (!IsWindow())
        return;
    // A null or empty rectangle stands for the whole client area, so an empty one does not mean
    // that nothing needs painting.
    const KvRect area = (rect && !rect->IsEmpty()) ? *rect : GetClientRect();
    if (m_invalid.IsEmpty())
        m_invalid = area;
    else
        m_invalid.Union(m_invalid, area);
    // The deferred timer lets several calls share one paint: areas 0,0,10,10 and 20,20,30,30 are
    // joined and painted as 0,0,30,30.
    if (updateNow)
        UpdateWindow();
    else
        SetTimer(KV_TIMER_DEFERRED_UPDATE, 0);
}

void KvBasicWnd::UpdateWindow()
{
    if (m_invalid.IsEmpty())
        return;
    // Timers repeat until killed, so the deferred one is stopped before the paint, and also when a
    // frozen window skips it.
    KillTimer(KV_TIMER_DEFERRED_UPDATE);
    // A frozen window keeps the area for the next paint.
    if (IsFrozen())
        return;
    const KvRect area = ToX(m_invalid);
    // Emptied before OnPaint, so an area invalidated by the handler itself is kept for a further
    // paint instead of being wiped afterwards.
    m_invalid = KvRect();
    Display* display = GetXDisplay();
    _XGC* gc = display ? DefaultGC(display, DefaultScreen(display)) : nullptr;
    GetEvents()->OnPaint(display, m_id, gc, area.left, area.top, area.right, area.bottom);
}

// ---- relations ----

KvWndPtr KvBasicWnd::GetParent()
{
    KvWndPtr stored = KvCallbackWnd::GetParent();
    // The stored parent wins over the X tree. The flag also spares top-level windows a round trip
    // to the server.
    if (stored.IsValid() || !m_hasParent)
        return stored;
    Display* display = GetXDisplay();
    if (!display || !m_id)
        return stored;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, m_id, &root, &parent, &children, &count))
        return stored;
    if (children)
        XFree(children);
    KvWndPtr result;
    if (parent && parent != root)
        result.AttachHandle(parent, true);
    return result;
}

void KvBasicWnd::SetParent(const KvWndPtr& parent)
{
    // Stored even without a display or an X window, so the toolkit's relation holds before there
    // is anything to reparent.
    StoreParent(parent);
    Display* display = GetXDisplay();
    if (!display || !m_id)
        return;
    KvWndPtr native = GetNativeAncestor(parent);
    const Window target = native.IsValid() ? native->GetHandle() : DefaultRootWindow(display);
    Window root = 0;
    Window current = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, m_id, &root, &current, &children, &count) && children)
        XFree(children);
    m_hasParent = native.IsValid();
    // Reparenting to the same parent is skipped, because X would unmap and remap a mapped window
    // and restack it for no gain.
    if (current == target)
        return;
    // Where the window lies now, in the new native parent's coordinates.
    KvRect rect = GetWindowRect();
    if (native.IsValid())
        native->ScreenToClient(&rect);
    rect = ToX(rect);
    XReparentWindow(display, m_id, target, rect.left, rect.top);
}

bool KvBasicWnd::IsDescendant(const KvWndPtr& window)
{
    // A window with its own X window counts only when it is this very one; windowless controls are
    // left to the base class's search.
    if (window.IsValid() && window->IsNativeWindow())
        return IsSameWindow(window, KvWndPtr(this));
    return KvCallbackWnd::IsDescendant(window);
}

// ---- capture and focus ----

bool KvBasicWnd::HasCapture()
{
    IKvUI::CFocus* focus = KvGetUIFocus();
    return focus && focus->IsFocus(KvWndPtr(this), false, false);
}

void KvBasicWnd::SetCapture()
{
    KvWndTrace(L"KvBasicWnd::SetCapture");
}

void KvBasicWnd::ReleaseCapture()
{
    KvWndTrace(L"KvBasicWnd::ReleaseCapture");
}

void KvBasicWnd::SetRedraw(bool /*redraw*/)
{
    KvWndTrace(L"KvBasicWnd::SetRedraw");
}

void KvBasicWnd::DragAcceptFiles(bool /*accept*/)
{
    KvWndTrace(L"KvBasicWnd::DragAcceptFiles");
}

void KvBasicWnd::BringWindowToTop(bool raiseSelf)
{
    Display* display = GetXDisplay();
    if (!display || !m_id || !IsWindowVisible(false, false))
        return;
    // Raising and invalidating reach other window objects, so the probe guards the focus step at
    // the end against this window being gone.
    KvWndDeleteProbe probe(this);
    if (raiseSelf)
        XMapRaised(display, m_id);
    KvWndPtr top = GetTopLevelWindow();
    if (top.IsValid() && top->GetHandle())
    {
        XMapRaised(display, top->GetHandle());
        top->InvalidateRect(false, nullptr, 0);
    }
    if (!probe.IsDeleted() && IsWindow() && !HasFocus(true, false))
        SetFocus();
}

bool KvBasicWnd::CanTakeFocus()
{
    // GetStyle returns 0 in this class, so the answer is false unless a derived class reports a
    // style with bit 0x10000.
    return IsWindow() && IsWindowEnabled(false) && IsWindowVisible(false, false) && (GetStyle() & 0x10000) &&
           !GetClientRect().IsEmpty();
}

// ---- timers ----

void KvBasicWnd::SetTimer(unsigned id, unsigned milliseconds)
{
    // The manager takes an int, so longer times are capped: 3000000000 becomes 2147483647 instead
    // of turning negative.
    if (KvCmdManager* timers = GetTimerManager(true))
        timers->SetTimer(this, id, int(milliseconds > 0x7fffffffu ? 0x7fffffffu : milliseconds), true);
}

void KvBasicWnd::KillTimer(unsigned id)
{
    if (KvCmdManager* timers = GetTimerManager(false))
        timers->KillTimer(this, id);
}
