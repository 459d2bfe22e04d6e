// Where the layers below the window system meet it. KvInstallUIHooks fills,
// for the module that calls it, the window core's hook table (pointer,
// window pool, foreign wrappers, focus, scaler, keys), the executable bases'
// graphics hooks (open and close the display, the modal loop) and the
// command manager's source (the UI service's table, so that a process has
// one, run by the pump). The program calls it at start; the tool library
// when it is loaded.
//
// The free functions below work on native ids for the seams that cannot
// name windows: the product definition's main-frame operations, the tool
// library's main-frame notice and the encoder host's window hooks.
#pragma once

#include <cstdint>

void KvInstallUIHooks();

// The id is a window of the UI service's pool, or an X window of the display.
bool KvNativeWindowExists(uintptr_t window);
// Posts KV_WM_APP_MESSAGE with (command, 0) to the window.
void KvPostAppCommand(uintptr_t window, int command);
// The main frame recorded in the process information; 0 for none.
uintptr_t KvGetMainFrameId();
// SendMessage to the pool's window with the id; 0 when there is none.
intptr_t KvSendNativeMessage(uintptr_t window, unsigned message, uintptr_t wParam, intptr_t lParam);
// Posts the message to the main frame; false when there is none or the post failed.
bool KvNotifyMainFrame(unsigned message, uintptr_t wParam, intptr_t lParam);
