// The window tools: questions about windows that no single window object
// answers (which window lies under a screen point, whether the pointer is
// over a window, whether one window is another's ancestor), the translation
// of X key events into characters and Win32 virtual keys, the key-state
// query, and bounded waits that keep the event loop running. The display is
// the UI service's; without one every operation answers false, 0 or empty.
// Points are toolkit (logical) pixels unless a name says otherwise. UI thread.
#pragma once

#include "core/KvString.h"
#include "ui/window/KvWndPtr.h"

#include <cstdint>
#include <functional>

union _XEvent;
class KvMsg;

// A key event into its virtual key and, for a press, the text it types.
// Keys the toolkit names have fixed rows (Tab 9, Return 13, arrows, F1-F24,
// Delete 46, Insert 45, Caps Lock 20, Num Lock 144, modifiers, media keys
// 173-179, keypad digits 96-105 and operators 106-111); the named keys
// type nothing except space, the keypad digits and operators (Num Lock).
// Other keys type what the keyboard map and the input method give for
// the event (inputContext: an X input context, with dead keys and compose;
// null: the keysym's own character), and a letter or digit gives its
// upper-case form as the virtual key ("a": 65). With Ctrl or Alt held (not
// AltGr) a letter types its control character (Ctrl+A: 1) and nothing else
// types. A release gives only the virtual key. True when either was set.
bool KvTranslateKeyEvent(_XEvent* event, struct _XIC* inputContext, int* virtualKey, KvString* text);
// A key press into its first character and virtual key, each -1 when it
// has none (KvTranslateKeyEvent without an input method). True when either
// was set; false for every event that is not a key press.
bool TranslateKeyMessage(_XEvent* event, int* character, int* virtualKey);
bool TranslateKeyMessage(KvMsg* msg, int* character, int* virtualKey);
// The virtual key of a key press; 0 when there is none (the key hook).
int KvVirtualKeyOfEvent(_XEvent* event);

// While the event loop dispatches a key or pointer event, the key-state
// query answers Shift, Ctrl and Alt from that event's own modifiers (a
// queued Ctrl+Z read after Ctrl was released is still Ctrl+Z, a queued
// shift-click still a shift-click). Nests.
class KvScopedKeyEvent
{
public:
    explicit KvScopedKeyEvent(_XEvent* event);
    ~KvScopedKeyEvent();
    KvScopedKeyEvent(const KvScopedKeyEvent&) = delete;
    KvScopedKeyEvent& operator=(const KvScopedKeyEvent&) = delete;

private:
    _XEvent* m_previous;
};
// The key event being dispatched on this thread; null when none.
_XEvent* KvGetDispatchedKeyEvent();

// The deepest viewable X window at the screen point, as a handle; for a
// composite window the control under the point when there is one. Right and
// bottom edges lie outside. Empty without a display or a window there.
KvWndPtr WindowFromPoint(const KvPoint& screen);
// Whether the pointer (x = y = -1) or the point lies over the window or one
// of its children (a tooltip there counts), within the same top-level
// window, of this process unless anyProcess is 1, and not over a menu that
// is no descendant of it.
bool IsMouseOverWindow(const KvWndPtr& window, int x = -1, int y = -1, int anyProcess = 0);
// The candidate is the window or one of its ancestors; with stopAtTopLevel
// the walk ends at the first top-level window.
bool IsSelfOrAncestor(const KvWndPtr& ancestor, const KvWndPtr& window, bool stopAtTopLevel = false);
// The handle is valid and its window belongs to this process.
bool IsWindowOfThisProcess(const KvWndPtr& window);
// Compares by kind: two empty handles are equal, window objects by object,
// wrappers of native windows by X id.
bool IsSameWindow(const KvWndPtr& a, const KvWndPtr& b);
// The pointer position on screen 0 in toolkit pixels; (0, 0) without a display.
void GetCursorPosition(KvPoint* point);
// Whether the pointer's button (KV_BUTTON_LEFT, _MIDDLE, _RIGHT) is held
// now, from the pointer state; false without a display.
bool IsMouseButtonDown(int button);
// The main frame recorded in the process information (CProcessInfo); the
// search by window class finds nothing on X11. 0 when none is recorded.
KvNativeId GetMainFrameWindow(const wchar_t* className = nullptr, bool searchClass = true);

// Keeps the event loop running (timers whenever they are due, sleeping in
// between) until done answers true (true), the time-out passes (true; negative: none)
// or the loop reports quit (false). True at once without an open display.
bool KvPumpUntil(const std::function<bool()>& done, int timeoutMs);
// done is asked after every batch, timer run and wake-up: a condition that
// another thread changes needs that thread to call the loop's WakeUp.
// The same until the byte flag is set; false as well when the guarded
// window (a handle that was valid) is no longer a window.
bool KvWaitForFlag(const volatile uint8_t* flag, const KvWndPtr* guarded, int timeoutMs);
// Runs the loop while the native window is a window of the pool.
void KvRunModalLoop(uint64_t window);

// The key-state query: while a key or pointer event is dispatched, Shift,
// Ctrl and Alt from its modifiers; otherwise (and for Tab and AltGr) the key map of the
// display, bit (code mod 8) of byte code / 8 for their key codes; every
// other virtual key answers false.
bool KvIsKeyDownNative(int virtualKey);
// Bit n of a 32-byte key map; false outside 0..255.
bool IsKeyBitSet(const char* keyMap, int n);

namespace KvWndTools {
// Sets the text only when it differs from the window's.
void StringToWindowText(const KvString& text, const KvWndPtr& window);
// Empty on X11 (with a trace line).
KvString StringFromWindowClass(const KvWndPtr& window);
KvString StringFromWindowText(const KvWndPtr& window);
KvString StringFromDlgItem(const KvWndPtr& window, int item);
void StringToComboBox(const KvString& text, const KvWndPtr& window);
KvSize StringGetTextExtent(const KvString& text, const KvWndPtr& window);
}  // namespace KvWndTools
