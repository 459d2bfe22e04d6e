// The native window: a window with an X window. It implements the native
// side of the window interface with Xlib: geometry (X pixels times the
// system scale give toolkit coordinates), showing, title and icon, the
// window manager's states (maximised, minimised, fullscreen, skip taskbar),
// posted messages, timers on the UI service's command manager, parents.
// A window made on a connection of its own (SystemWindowParams::display)
// makes all its X calls there, and a window made on a thread with a
// command manager of its own (KvSetThreadCmdManager) arms its timers there:
// a thread that pumps both runs the window while the UI thread is busy.
//
// Made with a foreign X id it wraps a window this program did not create
// (state KV_WND_FOREIGN); deleting the wrapper leaves that window alone.
// Every operation that needs the display does nothing (and answers false, 0
// or empty) without one. UI thread, except PostMessage.
#pragma once

#include "runtime/KvCmdTarget.h"
#include "ui/window/KvCallbackWnd.h"

#include <atomic>

#include <sys/types.h>

class KvCmdManager;
struct _XDisplay;

// The command manager of the calling thread's own windows; null (the
// default): the UI service's. Set by a thread that runs its own timers.
void KvSetThreadCmdManager(KvCmdManager* manager);
KvCmdManager* KvGetThreadCmdManager();

class KvBasicWnd : public KvCallbackWnd, public IKvCmdTargetEvents
{
public:
    KV_DECLARE_WND_CLASS(KvBasicWnd, KvCompositeWnd)

    // SetWindowPos flags of the native windows beyond the Win32 ones.
    enum : uint32_t
    {
        PosTopIf = 0x1000000,
        PosAbove = 0x2000000,
        PosBottomIf = 0x4000000,
        PosBelow = 0x8000000,
        PosFullscreen = 0x40000000,
    };
    // Show commands beyond KV_SW_HIDE, KV_SW_SHOWNOACTIVATE and KV_SW_SHOW.
    enum
    {
        ShowMinimized = 2,
        ShowMaximize = 3,
        ShowMinimize = 6,
        ShowMinNoActive = 7,
        ShowRestore = 9,
    };

    KvBasicWnd();
    // A wrapper of a window of another program (or one from an event).
    explicit KvBasicWnd(KvNativeId foreign);
    // Kills every timer of the window.
    ~KvBasicWnd() override;

    // --- added by the native window ---------------------------------------------
    // Takes the id; the visible and has-parent flags follow the X window
    // (mapped and viewable; a parent other than the root).
    virtual void AttachHandle(KvNativeId id);
    // Moves, sizes, stacks and shows the window (see the flags); refused
    // (false) when called again from a handler it triggered.
    virtual bool SetWindowPosInternal(KvWndPtr* insertAfter, int x, int y, int width, int height, uint32_t flags);
    // Puts _NET_WM_STATE to skip the taskbar and the pager, and remembers it.
    void SetSkipTaskbar();
    bool IsFullscreen() const { return m_fullscreen; }
    bool HasParentFlag() const { return m_hasParent; }
    // The connection of the window's X calls: the one it was made on, else
    // the UI service's.
    _XDisplay* GetXDisplay() const;
    void SetXDisplay(_XDisplay* display) { m_display = display; }
    // Where its timers are armed: the manager of the thread that made it,
    // else the UI service's.
    KvCmdManager* GetTimerManager(bool create) const;
    // The events' OnTimer (the command manager's callback).
    void OnTimerEvent(unsigned id) override;

    // --- KvWnd ------------------------------------------------------------------
    KvString GetWindowClass() override;
    KvNativeId GetHandle() const override { return m_id.load(std::memory_order_acquire); }
    bool IsWindow() const override { return GetHandle() != 0; }
    bool IsNativeWindow() const override { return GetHandle() != 0; }
    KvThreadId GetThreadId() const override { return m_thread; }
    pid_t GetProcessId() const override { return m_pid; }
    bool CloseWindow() override;
    bool DestroyWindow() override;
    void OnTerminate() override;

    bool IsMaximized() const override;
    bool IsMinimized() const override;
    // Disabled, the window takes no pointer or key input: the event loop
    // drops it (a modal dialog's owner, for one).
    void EnableWindow(bool enable) override;
    bool IsWindowEnabled(bool withAncestors) override;
    bool ShowWindow(int showCommand) override;
    bool IsTopLevel() const override { return !m_hasParent; }
    bool IsChildWindow() const override { return m_hasParent; }

    // The name property (_NET_WM_NAME, else WM_NAME).
    KvString GetWindowText() override;
    // UTF-8 names, the class hint and the icon from "image:Logo".
    void SetWindowText(const KvString& text) override;
    bool SetWindowPos(int left, int top, int right, int bottom, int flags, KvWndPtr* insertAfter) override;
    uint32_t GetStyle() override { return 0; }
    uint32_t GetExStyle() override { return 0; }
    bool ModifyStyle(uint32_t /*remove*/, uint32_t /*add*/) override { return true; }
    bool ModifyExStyle(uint32_t /*remove*/, uint32_t /*add*/) override { return true; }

    // The events' OnMessage, at once.
    intptr_t SendMessage(unsigned message, intptr_t wParam, intptr_t lParam) override;
    // Through the UI service's queue; false for a window outside the pool.
    bool PostMessage(unsigned message, intptr_t wParam, intptr_t lParam) override;

    KvRect GetWindowRect() override;
    KvRect GetClientRect() override;
    KvRect GetRect() override;
    KvPoint GetScreenOrigin() override;
    KvRect GetNonClientBorders() override { return KvRect(); }

    // Joined into the invalid rectangle; painted at once or by timer 5007.
    void InvalidateRect(bool updateNow, const KvRect* rect, int flags) override;
    // Paints the invalid rectangle (unless frozen) and empties it.
    void UpdateWindow() override;

    // The stored parent, else the X parent of a child window.
    KvWndPtr GetParent() override;
    // Moves the X window under the nearest native ancestor (or the root).
    void SetParent(const KvWndPtr& parent) override;
    void UpdateParent() override { SetParent(GetParent()); }
    bool IsDescendant(const KvWndPtr& window) override;
    KvWndPtr GetOwnerWindow() override { return KvWndPtr(); }

    // True while the focus service's focus is this window.
    bool HasCapture() override;
    void SetCapture() override;
    void ReleaseCapture() override;
    void SetRedraw(bool redraw);
    void DragAcceptFiles(bool accept);
    void BringWindowToTop(bool raiseSelf) override;
    bool WantsKey(int /*virtualKey*/) override { return false; }
    bool CanTakeFocus() override;

    // Repeating timers on the command manager, delivered to OnTimer.
    void SetTimer(unsigned id, unsigned milliseconds) override;
    void KillTimer(unsigned id) override;

    // --- events -----------------------------------------------------------------
    // The callback table first; an unhandled KV_WM_APP_MESSAGE becomes OnAppMessage.
    intptr_t OnMessage(unsigned message, intptr_t wParam, intptr_t lParam) override;
    // A new size (or any size of another type) goes to OnSizeChanged and a layout pass.
    void OnSize(int type, int width, int height) override;

    const KvSize& GetLastSize() const { return m_lastSize; }
    const KvRect& GetInvalidRect() const { return m_invalid; }
    // Bounds every copy of a drawn window's picture to the X window (client
    // coordinates); all -1: no bound.
    void SetBlitLimit(const KvRect& limit) { m_blitLimit = limit; }
    const KvRect& GetBlitLimit() const { return m_blitLimit; }

protected:
    // The creating thread and process (system windows record them at creation).
    void RecordOwner();
    void SetHasParentFlag(bool hasParent) { m_hasParent = hasParent; }
    // KvCoreWnd's parent field, without moving any X window.
    void StoreParent(const KvWndPtr& parent) { KvCallbackWnd::SetParent(parent); }
    bool HasStoredParent() { return KvCallbackWnd::GetParent().IsValid(); }
    // XDestroyWindow and AttachHandle(0); true when there was an id.
    bool DestroyNativeWindow();
    // A paint is under way: what was invalid is being painted.
    void ClearInvalidRect() { m_invalid = KvRect(); }

private:
    void ApplyStacking(uint32_t flags, unsigned* mask, int* stackMode);
    void SetIcon();

    // Read by PostMessage on any thread while the UI thread may destroy the window.
    std::atomic<KvNativeId> m_id{0};
    bool m_hasParent = false;
    KvThreadId m_thread;
    pid_t m_pid = 0;
    _XDisplay* m_display = nullptr;
    KvCmdManager* m_timers = nullptr;
    KvRect m_blitLimit{-1, -1, -1, -1};
    KvSize m_lastSize{0, 0};
    KvRect m_invalid;
    bool m_skipTaskbar = false;
    bool m_fullscreen = false;
    bool m_inputDisabled = false;
    bool m_inSetWindowPos = false;  // re-entry guard
};
