// The small types and the Win32-style numbers that travel between windows,
// controls, the event loop and the native layer: native ids, window states,
// message, show, style, key and timer numbers, notification codes and the
// records some events fill.
#pragma once

#include "core/KvRect.h"

#include <cstdint>

// Native X window id (an XID); 0 for none.
typedef unsigned long KvNativeId;

// A hover item: an opaque, non-null pointer chosen by the window that offers
// it; the core only compares them.
typedef const void* KvHoverItem;

// Window states (GetState).
enum KvWndState
{
    KV_WND_NOT_CREATED = 0,   // constructed
    KV_WND_CREATING = 1,      // before OnInitialize
    KV_WND_CREATED = 2,       // after OnInitialize returned
    KV_WND_DESTROYING = 3,    // before OnTerminate
    KV_WND_DESTROYED = 4,     // after OnTerminate returned; the object lives on until deleted
    KV_WND_FOREIGN = 5,       // wrapper of a native window this program did not create
    KV_WND_MESSAGE_ONLY = 6,  // message-only native window
};

// Input kinds of AcceptsInput and HitTest.
enum KvInputKind
{
    KV_INPUT_ANY = 0,     // geometry only: always accepted
    KV_INPUT_HOVER = 1,
    KV_INPUT_CURSOR = 2,  // the cursor shape (and pointer moves)
    KV_INPUT_PRESS = 3,   // pointer presses, clicks and the over state
};

// Monitor choice of KvMonitor::SelectMonitorFromRect when the rectangle
// meets no monitor.
enum
{
    KV_MONITOR_DEFAULTTONULL = 0,
    KV_MONITOR_DEFAULTTOPRIMARY = 1,
    KV_MONITOR_DEFAULTTONEAREST = 2,
};

// Window messages.
enum
{
    KV_WM_ENABLE = 10,                 // enable state changed
    KV_WM_CHANGECBCHAIN = 781,         // clipboard viewer chain changed
    KV_WM_APP_MESSAGE = 33768,         // unhandled sends and posts reach OnAppMessage
    KV_WM_PAINT_INTO = 34869,          // paint into the requester's drawing buffer
    KV_WM_GET_WINDOW_OBJECT = 34968,   // a native message window answers with its object
    KV_WM_PAINT_INTO_EX = 34969,       // paint into the requester's drawing buffer
};

// Show commands.
enum
{
    KV_SW_HIDE = 0,
    KV_SW_SHOWNOACTIVATE = 4,
    KV_SW_SHOW = 5,
};

// SetWindowPos flags.
enum
{
    KV_SWP_NOSIZE = 0x1,
    KV_SWP_NOMOVE = 0x2,
    KV_SWP_NOZORDER = 0x4,
    KV_SWP_NOACTIVATE = 0x10,
    KV_SWP_SHOWWINDOW = 0x40,
    KV_SWP_HIDEWINDOW = 0x80,
    // How the layout window places a child.
    KV_SWP_PLACE_CHILD = KV_SWP_NOZORDER | KV_SWP_NOACTIVATE | KV_SWP_SHOWWINDOW,
};

// Window styles; a control starts child and visible.
enum : uint32_t
{
    KV_WS_POPUP = 0x80000000,
    KV_WS_CHILD = 0x40000000,
    KV_WS_VISIBLE = 0x10000000,
    KV_WS_TABSTOP = 0x10000,
    KV_WS_CONTROL_DEFAULT = KV_WS_CHILD | KV_WS_VISIBLE,
};

// Virtual keys the toolkit itself looks at.
enum
{
    KV_VK_TAB = 9,
    KV_VK_RETURN = 13,
    KV_VK_SHIFT = 16,
    KV_VK_CONTROL = 17,
    KV_VK_MENU = 18,     // Alt
    KV_VK_ESCAPE = 27,
    KV_VK_SPACE = 32,
    KV_VK_LEFT = 37,
    KV_VK_UP = 38,
    KV_VK_RIGHT = 39,
    KV_VK_DOWN = 40,
    KV_VK_ALTGR = 48,    // ISO_Level3_Shift, as the key-state query names it
};

// One wheel step: away from the user positive, towards negative.
enum { KV_WHEEL_DELTA = 120 };

// Mouse buttons as click counting numbers them.
enum
{
    KV_BUTTON_LEFT = 1,
    KV_BUTTON_MIDDLE = 2,
    KV_BUTTON_RIGHT = 3,
};

// Timer ids the window system keeps for itself.
enum : unsigned
{
    KV_TIMER_LEAVE_POLL = 5000,        // pointer-leave poll, every 50 ms
    KV_TIMER_CROSS_FADE = 5001,        // cross-fade animation of a drawn window
    KV_TIMER_RELEASE_BUFFER = 5002,    // off-screen buffer released 2500 ms after the last paint
    KV_TIMER_HOVER_CANDIDATE = 5003,   // the pending hover item is due
    KV_TIMER_HOVER_WATCH = 5004,       // watches a running hover action, every 100 ms
    KV_TIMER_DEFERRED_UPDATE = 5007,   // deferred UpdateWindow
    KV_TIMER_CONTROL_FIRST = 6000,     // timers of windowless controls, on their composite
    KV_TIMER_CONTROL_LAST = 6999,
};

// Notification codes controls fire through their callback tables.
enum
{
    KV_NOTIFY_REPORT = 31,
    KV_NOTIFY_CLICK = 70,
    KV_NOTIFY_HOVER = 72,
    KV_NOTIFY_DBLCLK = 73,
    KV_NOTIFY_TAB_CHANGE = 81,
    KV_NOTIFY_TEXT_CHANGE = 1000,
    KV_NOTIFY_FOCUS_LOST = 1002,
};

// What GetIdealSize is asked: the room there is (-1 for any) and flags
// (2: the height for the width, 4: the width).
struct KvSizeRequest
{
    int32_t width = -1;
    int32_t height = -1;
    int flags = 0;
};

// Minimum and maximum sizes a window accepts (OnGetMinMaxInfo).
struct KvMinMaxInfo
{
    KvPoint reserved;
    KvPoint maxSize;
    KvPoint maxPosition;
    KvPoint minTrackSize;
    KvPoint maxTrackSize;
};

// Placement of a window (GetWindowPlacement, SetWindowPlacement).
struct KvWindowPlacement
{
    uint32_t length = sizeof(KvWindowPlacement);
    uint32_t flags = 0;
    uint32_t showCommand = 0;  // 3 maximised, 2 minimised, else 0
    KvPoint minPosition;
    KvPoint maxPosition;
    KvRect normalPosition;
};
static_assert(sizeof(KvWindowPlacement) == 44, "the placement record is 44 bytes");
