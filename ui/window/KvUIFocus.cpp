/*
 * Holds one focus handle for the UI service and keeps it in step with the X input focus in both
 * directions. SetFocus stores the new window, moves the X focus and then tells the old and the new
 * window. SyncWithNativeFocus goes the other way and feeds the window X reports back into
 * SetFocus. The queries compare against what GetFocus returns.
 */
#include "ui/window/KvUIFocus.h"

#include "ui/window/KvCoreWnd.h"
#include "ui/window/KvWndTools.h"
#include "ui/window/KvWndTrace.h"

#include <X11/Xlib.h>

KvWndPtr KvUIFocus::GetFocus(bool activeOnly)
{
    if (m_focus.IsValid() && (m_focus->IsDestroyed(true) || !m_focus->IsWindow()))
        m_focus.Release();
    // The answer is a copy, so the activeOnly test can empty it while the stored focus stays.
    KvWndPtr focus(m_focus);
    if (activeOnly && focus.IsValid() && !focus->IsActive())
    {
        // A window that is not active itself still counts when its top-level window is.
        KvWndPtr top = focus->GetTopLevelWindow();
        if (!top.IsValid() || !top->IsActive())
            focus.Release();
    }
    return focus;
}

KvWndPtr KvUIFocus::GetNativeFocus()
{
    KvWndPtr focus;
    Display* display = m_ui ? m_ui->GetDisplay(false) : nullptr;
    if (!display)
        return focus;
    Window window = 0;
    int revert = 0;
    XGetInputFocus(display, &window, &revert);
    // None and PointerRoot name no window.
    if (window != None && window != PointerRoot)
        focus.AttachHandle(window, true);
    return focus;
}

bool KvUIFocus::IsFocus(const KvWndPtr& window, bool includeDescendants, bool activeOnly)
{
    KvWndPtr focus = GetFocus(activeOnly);
    if (!focus.IsValid())
        return false;
    if (includeDescendants)
        return IsSelfOrAncestor(window, focus);
    return IsSameWindow(focus, window);
}

bool KvUIFocus::IsFocusWindow(KvWnd* window, bool includeDescendants, bool activeOnly)
{
    if (!window || !m_focus.IsValid())
        return false;
    // Another window object holds the focus: no handle needs making.
    if (!includeDescendants && m_focus.GetMode() == KvWndPtr::ModeWeak && m_focus.Get() != window)
        return false;
    return IsFocus(KvWndPtr(window), includeDescendants, activeOnly);
}

KvCoreWnd* KvUIFocus::GetFocusedControl(const KvWndPtr& window)
{
    KvWndPtr focus = GetFocus(false);
    // The class test has to precede the cast below. The window itself is excluded, so the result
    // lies strictly inside it.
    if (!focus.IsValid() || !focus->IsKindOf("KvControlWnd") || IsSameWindow(focus, window) ||
        !IsSelfOrAncestor(window, focus))
        return nullptr;
    return static_cast<KvCoreWnd*>(focus.Get());
}

void KvUIFocus::SetNativeFocus(const KvWndPtr& window)
{
    Display* display = m_ui ? m_ui->GetDisplay(false) : nullptr;
    if (!display || !window.IsValid())
        return;
    KvWndPtr native = window->GetNativeWindow(true);
    if (native.IsValid() && native->GetHandle())
        XSetInputFocus(display, native->GetHandle(), RevertToParent, CurrentTime);
}

void KvUIFocus::SetFocus(const KvWndPtr& window)
{
    if (IsSameWindow(window, m_focus))
    {
        SetNativeFocus(window);
        return;
    }
    // A null window passes this test and clears the stored focus; the X focus then stays where it
    // is, because SetNativeFocus returns early.
    if (window.IsValid() && (!window->CanActivate() || !window->AcceptsFocus()))
        return;
    KvWndTrace(L"Setting focus: %p\r\n", static_cast<void*>(window.Get()));
    m_busy = true;
    KvWndPtr previous(m_focus);
    // Stored before either handler runs, so a handler that asks for the focus already gets the new
    // window.
    m_focus = window;
    SetNativeFocus(window);
    // Either handler may delete windows: the handles follow.
    KvWndPtr next(window);
    if (previous.IsValid() && previous->IsCreated(true))
        previous->GetEvents()->OnKillFocus(&next);
    if (next.IsValid() && next->IsCreated(true))
        next->GetEvents()->OnSetFocus(&previous);
    m_busy = false;
}

bool KvUIFocus::SyncWithNativeFocus()
{
    KvWndPtr native = GetNativeFocus();
    if (!native.IsValid() || IsSelfOrAncestor(m_focus, native))
        return false;
    if (native->IsCurrentProcess())
    {
        SetFocus(native);
        return true;
    }
    KvWndPtr top = native->GetTopLevelWindow();
    // A foreign window inside a top-level window of this process is handed to SetFocus too, but
    // the result stays false.
    if (top.IsValid() && top->IsCurrentProcess())
        SetFocus(native);
    return false;
}
