/*
 * Answers small queries about windows, the pointer, focus and scaling, either through the window
 * behind a handle or through an entry of the hook table. Hook entries are fetched on the call that
 * needs them and tested for null first, so a missing native side gives a neutral answer. Nothing
 * is cached here.
 */
#include "ui/window/KvWndFunctions.h"

#include "ui/window/KvWnd.h"
#include "ui/window/KvWndHooks.h"

KvRect GetWindowRectOf(const KvWndPtr& window)
{
    return window.IsValid() ? window->GetWindowRect() : KvRect();
}

KvRect GetClientRectOf(const KvWndPtr& window)
{
    return window.IsValid() ? window->GetClientRect() : KvRect();
}

KvPoint GetCursorPos()
{
    KvPoint screen(0, 0);
    const KvWndHooks& hooks = KvGetWndHooks();
    // A failed query returns a fresh zero point, so whatever it left in screen is dropped.
    if (!hooks.getCursorPos || !hooks.getCursorPos(&screen))
        return KvPoint(0, 0);
    return screen;
}

KvPoint QueryCursorPos()
{
    KvPoint screen(0, 0);
    const KvWndHooks& hooks = KvGetWndHooks();
    // Only a missing entry falls back to GetCursorPos; an installed one that fails gives (0, 0),
    // not the last event position.
    if (hooks.refreshCursorPos)
        return hooks.refreshCursorPos(&screen) ? screen : KvPoint(0, 0);
    return GetCursorPos();
}

KvPoint GetCursorPosInWindow(const KvWndPtr& window)
{
    KvPoint point = GetCursorPos();
    if (window.IsValid())
        window->ScreenToClient(&point);
    return point;
}

KvWndPtr GetFocusWindow(bool activeOnly)
{
    const KvWndHooks& hooks = KvGetWndHooks();
    return hooks.getFocusWindow ? hooks.getFocusWindow(activeOnly) : KvWndPtr();
}

KvWndPtr GetNativeAncestor(const KvWndPtr& window)
{
    for (KvWndPtr w = window; w.IsValid(); w = w->GetParent())
    {
        if (w->GetHandle() != 0)
            return w;
    }
    return KvWndPtr();
}

bool GetWindowPlacement(KvWnd* window, KvWindowPlacement* placement)
{
    if (!window || !placement)
        return false;
    *placement = KvWindowPlacement();
    // Maximised is tested first, so a window that reports both states is recorded as 3.
    placement->showCommand = window->IsMaximized() ? 3 : window->IsMinimized() ? 2 : 0;
    placement->normalPosition = window->GetWindowRect();
    return true;
}

bool SetWindowPlacement(KvWnd* window, const KvWindowPlacement* placement)
{
    if (!window || !placement)
        return false;
    const KvRect& r = placement->normalPosition;
    return window->SetWindowPos(r.left, r.top, r.right, r.bottom, 0, nullptr);
}

int ScaleValue(int& value)
{
    const KvWndHooks& hooks = KvGetWndHooks();
    if (hooks.scaleInt)
        value = hooks.scaleInt(value);
    return value;
}

KvSize ScaleSize(KvSize& size)
{
    // Both dimensions are changed through the reference, so the caller's size is scaled as well as
    // the result.
    ScaleValue(size.cx);
    ScaleValue(size.cy);
    return size;
}

bool IsKeyDown(int virtualKey)
{
    const KvWndHooks& hooks = KvGetWndHooks();
    return hooks.isKeyDown && hooks.isKeyDown(virtualKey);
}
