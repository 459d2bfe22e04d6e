// Small functions on a window given by its handle: rectangles, the pointer
// position, the focus window, the native ancestor, placement and UI
// scaling. Those that need the native side (pointer, focus service, scaler)
// answer empty or leave values unchanged while it has not been installed
// (KvWndHooks).
#pragma once

#include "ui/window/KvWndPtr.h"
#include "ui/window/KvWndTypes.h"

// The window's GetWindowRect; a zero rectangle for an empty handle.
KvRect GetWindowRectOf(const KvWndPtr& window);
// The window's GetClientRect; a zero rectangle for an empty handle.
KvRect GetClientRectOf(const KvWndPtr& window);
// The pointer in screen coordinates, as the pointer's events last showed it;
// (0, 0) without a native side.
KvPoint GetCursorPos();
// The same asked of the native side now: for timers that follow the pointer
// where no event of this program's windows follows it.
KvPoint QueryCursorPos();
// GetCursorPos in the window's client coordinates; unconverted for an empty handle.
KvPoint GetCursorPosInWindow(const KvWndPtr& window);
// The focus window; with activeOnly only while it or its top-level window is
// active. Empty without a focus service.
KvWndPtr GetFocusWindow(bool activeOnly);
// The window itself or the first of its ancestors with a native id; empty when none.
KvWndPtr GetNativeAncestor(const KvWndPtr& window);
// Fills the record: show command 3 maximised, 2 minimised, else 0; the normal
// position from GetWindowRect; the rest 0. False for a null window or record.
bool GetWindowPlacement(KvWnd* window, KvWindowPlacement* placement);
// Moves and resizes the window to the record's normal position; the show
// command is not applied.
bool SetWindowPlacement(KvWnd* window, const KvWindowPlacement* placement);
// Scales the value in place with the UI scaler and gives it.
int ScaleValue(int& value);
KvSize ScaleSize(KvSize& size);
// Whether the virtual key is held down now; false without the key-state query.
bool IsKeyDown(int virtualKey);
