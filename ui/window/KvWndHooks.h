// What the window core needs from the native side. The X11 UI service fills
// the table when it starts; until then (and in headless tests that install
// none) every member is null, and the operations that need one answer empty
// or change nothing: no pointer position, no hover actions, no foreign
// wrappers, no focus, no scaling, no key held down.
#pragma once

#include "ui/window/KvWndPtr.h"
#include "ui/window/KvWndTypes.h"

class KvWnd;
union _XEvent;

struct KvWndHooks
{
    // The pointer position in screen (root window) coordinates, as the
    // pointer's events last showed it; false when it cannot be read.
    bool (*getCursorPos)(KvPoint* screen) = nullptr;
    // The same asked of the display now (the leave poll: a pointer that left
    // for another program's window sends this one no event); null falls back
    // to getCursorPos.
    bool (*refreshCursorPos)(KvPoint* screen) = nullptr;
    // Whether the window is the one under the screen point (a tooltip window
    // lying there counts as the window); the hover step asks it.
    bool (*isWindowAtPoint)(KvWnd* window, const KvPoint& screen) = nullptr;
    // The window pool's toolkit window for a native id; null when there is
    // none, or when it belongs to another application object and
    // anyApplication is false.
    KvWnd* (*findWindow)(KvNativeId id, bool anyApplication) = nullptr;
    // A new native-window wrapper (state KV_WND_FOREIGN) around an id this
    // program did not create; the caller owns it, and deleting it leaves the
    // native window alone.
    KvWnd* (*newForeignWrapper)(KvNativeId id) = nullptr;
    // Flushes the display connection and waits until the server handled it.
    void (*syncDisplay)() = nullptr;
    // The focus service: the focus window (with activeOnly only while it or
    // its top-level window is active), moving the focus, and whether the
    // window (or with includeDescendants one of its descendants) has it.
    KvWndPtr (*getFocusWindow)(bool activeOnly) = nullptr;
    void (*setFocus)(KvWnd* window) = nullptr;
    bool (*isFocus)(KvWnd* window, bool includeDescendants, bool activeOnly) = nullptr;
    // The UI scaler: a value in pixels times the view size and system scale.
    int (*scaleInt)(int value) = nullptr;
    // The key-state query: whether the virtual key (KV_VK_...) is held down now.
    bool (*isKeyDown)(int virtualKey) = nullptr;
    // The window tools' key translation: the virtual key of a key press
    // event; 0 for every other event.
    int (*keyOfEvent)(_XEvent* event) = nullptr;
};

// Installs the table (set once at start, on the UI thread, before windows exist).
void KvSetWndHooks(const KvWndHooks& hooks);
const KvWndHooks& KvGetWndHooks();

// Installs a table for the lifetime of the object and puts back the previous one.
class KvScopedWndHooks
{
public:
    explicit KvScopedWndHooks(const KvWndHooks& hooks) : m_previous(KvGetWndHooks()) { KvSetWndHooks(hooks); }
    ~KvScopedWndHooks() { KvSetWndHooks(m_previous); }

    KvScopedWndHooks(const KvScopedWndHooks&) = delete;
    KvScopedWndHooks& operator=(const KvScopedWndHooks&) = delete;

private:
    KvWndHooks m_previous;
};
