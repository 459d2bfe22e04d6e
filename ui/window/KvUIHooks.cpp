/*
 * Connects the layers below the window system to the UI service through plain functions, which
 * KvInstallUIHooks hands over in tables. The hooks look the service up at each call and keep no
 * pointer to it, so they can be installed before it exists. Lookups of the pool, the focus and the
 * scaler create what is missing, while display lookups do not: OpenDisplay alone opens the
 * connection. The functions on native ids further down use the same pool and the service's message
 * queue.
 */
#include "ui/window/KvUIHooks.h"

#include "app/KvApp.h"
#include "runtime/KvCommandManager.h"
#include "ui/window/KvBasicWnd.h"
#include "ui/window/KvUI.h"
#include "ui/window/KvWndHooks.h"
#include "ui/window/KvWndTools.h"

#include <X11/Xlib.h>

namespace {

bool HookCursorPos(KvPoint* screen)
{
    // Without an open display the result is false and the point is left untouched.
    if (!KvGetUIDisplay())
        return false;
    GetCursorPosition(screen);
    return true;
}

bool HookRefreshCursorPos(KvPoint* screen)
{
    return KvGetUIDisplay() && RefreshCursorPosition(screen);
}

bool HookWindowAtPoint(KvWnd* window, const KvPoint& screen)
{
    return IsMouseOverWindow(KvWndPtr(window), screen.x, screen.y, 0);
}

KvWnd* HookFindWindow(KvNativeId id, bool anyApplication)
{
    IKvUI::CWndPool* pool = KvGetUIWndPool();
    return pool ? pool->Find(id, anyApplication) : nullptr;
}

KvWnd* HookNewForeignWrapper(KvNativeId id)
{
    return new KvBasicWnd(id);
}

void HookSyncDisplay()
{
    // False keeps the events that arrive during the wait in the queue, so the message loop still
    // gets them.
    if (Display* display = KvGetUIDisplay())
        XSync(display, False);
}

KvWndPtr HookFocusWindow(bool activeOnly)
{
    IKvUI::CFocus* focus = KvGetUIFocus();
    return focus ? focus->GetFocus(activeOnly) : KvWndPtr();
}

void HookSetFocus(KvWnd* window)
{
    if (IKvUI::CFocus* focus = KvGetUIFocus())
        focus->SetFocus(KvWndPtr(window));
}

bool HookIsFocus(KvWnd* window, bool includeDescendants, bool activeOnly)
{
    IKvUI::CFocus* focus = KvGetUIFocus();
    // IsFocusWindow takes the raw pointer and can often answer no without making a handle for the
    // window.
    return focus && focus->IsFocusWindow(window, includeDescendants, activeOnly);
}

int HookScaleInt(int value)
{
    IKvUI::CScaler* scaler = KvGetUIScaler();
    // Without a scaler the value comes back unscaled.
    return scaler ? scaler->ScaleInt(value) : value;
}

void* OpenDisplay()
{
    KvUI* ui = KvGetUI(true);
    return ui ? ui->GetDisplay(true) : nullptr;
}

void CloseDisplay(void* /*display*/)
{
    // The argument is ignored, since the service closes its own connection. A missing service is
    // not created just to be closed.
    if (KvUI* ui = KvGetUI(false))
        ui->CloseDisplay();
}

// The UI service's table; this module's own while there is no service, so
// that a target arming a timer early finds it there later.
KvCmdManager* UICmdManager(bool create)
{
    KvUI* ui = KvGetUI(create);
    KvCmdManager* manager = ui ? ui->GetCmdManager(create) : nullptr;
    return manager ? manager : KvGetDefaultCmdManager(create);
}

}  // namespace

void KvInstallUIHooks()
{
    KvWndHooks hooks;
    hooks.getCursorPos = &HookCursorPos;
    hooks.refreshCursorPos = &HookRefreshCursorPos;
    hooks.isWindowAtPoint = &HookWindowAtPoint;
    hooks.findWindow = &HookFindWindow;
    hooks.newForeignWrapper = &HookNewForeignWrapper;
    hooks.syncDisplay = &HookSyncDisplay;
    hooks.getFocusWindow = &HookFocusWindow;
    hooks.setFocus = &HookSetFocus;
    hooks.isFocus = &HookIsFocus;
    hooks.scaleInt = &HookScaleInt;
    hooks.isKeyDown = &KvIsKeyDownNative;
    hooks.keyOfEvent = &KvVirtualKeyOfEvent;
    KvSetWndHooks(hooks);

    // Zeroed first, so a hook that is not set below stays null.
    KvGraphicsHooks graphics = {};
    graphics.openDisplay = &OpenDisplay;
    graphics.closeDisplay = &CloseDisplay;
    graphics.runModalLoop = &KvRunModalLoop;
    KvSetGraphicsHooks(graphics);

    KvSetCmdManagerSource(&UICmdManager);
}

bool KvNativeWindowExists(uintptr_t window)
{
    if (!window)
        return false;
    IKvUI::CWndPool* pool = KvGetUIWndPool();
    // A window found in the pool settles the answer; X is asked about other ids only.
    if (KvWnd* w = pool ? pool->Find(KvNativeId(window), true) : nullptr)
        return w->IsWindow();
    Display* display = KvGetUIDisplay();
    XWindowAttributes attributes;
    // For an id that names no window this call returns 0 and raises an X error, which the handler
    // installed by GetDisplay swallows; Xlib's default handler would end the process.
    return display && XGetWindowAttributes(display, Window(window), &attributes) != 0;
}

void KvPostAppCommand(uintptr_t window, int command)
{
    // The result of the post is dropped, so a command for a window outside the pool is lost
    // silently.
    if (KvUI* ui = KvGetUI(false))
        ui->PostWindowMessage(KvNativeId(window), KV_WM_APP_MESSAGE, command, 0);
}

uintptr_t KvGetMainFrameId()
{
    return uintptr_t(GetMainFrameWindow(nullptr, true));
}

intptr_t KvSendNativeMessage(uintptr_t window, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    IKvUI::CWndPool* pool = KvGetUIWndPool();
    KvWnd* w = pool ? pool->Find(KvNativeId(window), true) : nullptr;
    // A result of 0 can also be the window's own answer, so it does not prove that the window is
    // missing.
    return w ? w->SendMessage(message, intptr_t(wParam), lParam) : 0;
}

bool KvNotifyMainFrame(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    const uintptr_t frame = KvGetMainFrameId();
    KvUI* ui = KvGetUI(false);
    // True means queued and sent, not handled: the message loop delivers it later. A frame outside
    // this process's pool gives false.
    return frame && ui && ui->PostWindowMessage(KvNativeId(frame), message, intptr_t(wParam), lParam);
}
