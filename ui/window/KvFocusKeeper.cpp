/*
 * Keeps the former focus window in its own KvWndPtr base and focuses it again on destruction if it
 * still exists.
 */
#include "ui/window/KvFocusKeeper.h"

#include "ui/window/KvWnd.h"
#include "ui/window/KvWndFunctions.h"
#include "ui/window/KvWndHooks.h"

KvFocusKeeper::KvFocusKeeper()
{
    Assign(GetFocusWindow(true));
}

KvFocusKeeper::KvFocusKeeper(KvWnd* focusNow)
{
    // Remembered first; after the hook, focusNow itself could be the focus window.
    Assign(GetFocusWindow(true));
    const KvWndHooks& hooks = KvGetWndHooks();
    if (focusNow && hooks.setFocus)
        hooks.setFocus(focusNow);
}

KvFocusKeeper::~KvFocusKeeper()
{
    if (IsWindow())
        Get()->SetFocus();
    Release();
}
