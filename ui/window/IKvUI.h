// The tool library's UI service (GetUI): the one X display connection
// of the process and its five members, the message loop, the focus service,
// the window pool, the command manager with every timer, and the scaler.
// Every member is made on first request under the service's lock; a getter
// with create false only answers what exists.
//
// Programs and plug-ins reach the tool library's object through this
// interface, so every call that crosses a module is virtual.
#pragma once

#include "core/KvRect.h"
#include "ui/window/KvWndPtr.h"
#include "ui/window/KvWndTypes.h"

#include <cstdint>

struct _XDisplay;
class KvCmdManager;
class KvCoreWnd;
class KvMsg;
class KvWnd;

// One posted window message, waiting in the service's queue until the X
// client message that carries its id reaches the event loop.
struct KvPostedMessage
{
    long id = 0;
    KvNativeId window = 0;
    unsigned message = 0;
    intptr_t wParam = 0;
    intptr_t lParam = 0;
};

class IKvUI
{
public:
    // The application-wide pre-translation filter of the message loop.
    class IMessageFilter
    {
    public:
        // True when the message was handled and must not be dispatched.
        virtual bool FilterMessage(KvMsg* msg) = 0;

    protected:
        ~IMessageFilter() = default;
    };

    class CMessageLoop
    {
    public:
        virtual ~CMessageLoop() {}
        // Null removes the filter; the loop does not own it.
        virtual void SetMessageFilter(IMessageFilter* filter) = 0;
        // Waits for events (running due timers whenever they are due, and
        // sleeping in between) and dispatches the batch that is queued;
        // false at once without a display.
        virtual bool Pump(KvMsg* msg) = 0;
        // Offers the event to the windows it concerns (up to the stop window)
        // and then to the filter; true when one of them handled it.
        virtual bool PreTranslateMessage(KvMsg* msg, KvNativeId stopWindow, bool useFilter) = 0;
        // Hands the event in the record to the window that owns its X window.
        virtual void DispatchMessage(KvMsg* msg) = 0;
        // As Pump, but it also returns (dispatching nothing) once due timers
        // ran, WakeUp was called or timeoutMs passed (negative: no limit), so
        // that a caller can look at its own condition; false without a display.
        virtual bool PumpFor(KvMsg* msg, int timeoutMs) = 0;
        // Any thread: ends the loop's sleep (PumpFor then returns).
        virtual void WakeUp() = 0;
    };

    // X window ids to the window objects that own them (not owned).
    class CWndPool
    {
    public:
        virtual ~CWndPool() {}
        // False for id 0; otherwise the entry is made or replaced.
        virtual bool Add(KvNativeId id, KvWnd* window) = 0;
        virtual bool Remove(KvNativeId id) = 0;
        // Null for 0, an unknown id, or (unless anyApplication) a window of
        // another application object.
        virtual KvWnd* Find(KvNativeId id, bool anyApplication) = 0;
    };

    // The window or windowless control that holds the keyboard focus.
    class CFocus
    {
    public:
        virtual ~CFocus() {}
        // With activeOnly empty unless the window or its top-level one is active.
        virtual KvWndPtr GetFocus(bool activeOnly) = 0;
        // The X input focus window, attached by id.
        virtual KvWndPtr GetNativeFocus() = 0;
        virtual bool IsFocus(const KvWndPtr& window, bool includeDescendants, bool activeOnly) = 0;
        // The focused windowless control inside the window (not the window
        // itself); null when there is none.
        virtual KvCoreWnd* GetFocusedControl(const KvWndPtr& window) = 0;
        // Moves the focus and the X input focus; the old holder gets
        // OnKillFocus and the new one OnSetFocus.
        virtual void SetFocus(const KvWndPtr& window) = 0;
        // Takes over a native focus change made outside the toolkit; true
        // when the focus moved to a window of this process.
        virtual bool SyncWithNativeFocus() = 0;
        // IsFocus for a window object of this process, answered without a
        // handle to it when it plainly is not the focus (every control asks
        // at every visual update).
        virtual bool IsFocusWindow(KvWnd* window, bool includeDescendants, bool activeOnly) = 0;
    };

    // Toolkit coordinates are X pixels times the system scale; sizes that
    // follow the user's view size are scaled by both. Results round half
    // away from zero.
    class CScaler
    {
    public:
        virtual ~CScaler() {}
        virtual double GetScale() = 0;
        virtual double GetSize() = 0;
        virtual double GetSystemScale() = 0;
        virtual bool IsScalingEnabledBySkin() = 0;
        // 0.5 to 2.0; true when the value changed (and was stored).
        virtual bool SetSize(double size) = 0;
        // 1.0 or 2.0 only; true when the value changed (and was stored).
        virtual bool SetSystemScale(double scale) = 0;
        virtual int ScaleInt(int value) = 0;
        virtual KvRect ScaleRect(const KvRect& rect) = 0;
        virtual KvPoint ScalePoint(const KvPoint& point) = 0;
        virtual KvRect UnscaleRect(const KvRect& rect) = 0;
        virtual KvPoint UnscalePoint(const KvPoint& point) = 0;
    };

    virtual ~IKvUI() {}

    virtual CMessageLoop* GetMessageLoop(bool create) = 0;
    virtual CFocus* GetFocus(bool create) = 0;
    virtual CWndPool* GetWndPool(bool create) = 0;
    virtual KvCmdManager* GetCmdManager(bool create) = 0;
    virtual CScaler* GetScaler(bool create) = 0;
    // Opens the connection on the first request with open set.
    virtual _XDisplay* GetDisplay(bool open) = 0;
    // 0 when none was open, else XCloseDisplay's result.
    virtual int CloseDisplay() = 0;
    virtual void InstallErrorHandler() = 0;

    // --- posted messages ------------------------------------------------------
    // Queues the message for a window of the pool and sends the X client
    // message that carries its id; false when the window is not in the pool
    // or there is no display. Any thread.
    virtual bool PostWindowMessage(KvNativeId window, unsigned message, intptr_t wParam, intptr_t lParam) = 0;
    // Takes the entry with the id when it was queued for that window.
    virtual bool TakePostedMessage(KvNativeId window, long id, KvPostedMessage* entry) = 0;
    // Forgets every entry queued for the window (it is gone).
    virtual void DropPostedMessages(KvNativeId window) = 0;
    virtual int GetPostedMessageCount() = 0;
    // The atom of posted messages' client messages (interned when the display opened).
    virtual unsigned long GetUserMessageAtom() = 0;
};
