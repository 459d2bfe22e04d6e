// The window interface: identity, state, geometry, coordinates, focus,
// capture, timers, child controls and delete probes of every window and
// windowless control. KvCoreWnd is its root implementation; the windowless
// control and the native window supply what it leaves abstract.
//
// All operations run on the thread that created the window, except the
// delete-probe registration, which any thread may use.
#pragma once

#include "core/KvString.h"
#include "core/KvThread.h"
#include "ui/window/KvWndEvents.h"
#include "ui/window/KvWndProbeList.h"
#include "ui/window/KvWndPtr.h"

#include <sys/types.h>

class KvCompositeWnd;
class KvControlWnd;

// True when the name is the class name, byte for byte; false for null.
bool KvIsClassName(const char* name, const char* className);

// Gives a window class its run-time name: GetClassName answers it, and
// IsKindOf answers it and the names its bases answer.
#define KV_DECLARE_WND_CLASS(ClassName, BaseName)                                                                 \
    const char* GetClassName() const override { return #ClassName; }                                             \
    bool IsKindOf(const char* name) const override { return KvIsClassName(name, #ClassName) || BaseName::IsKindOf(name); }

// How SetUserData frees data it owns: flags bit 0 owned, bit 1 an array.
typedef void (*KvUserDataDestroy)(void* data, int flags);
template <class T>
void KvDestroyUserData(void* data, int flags)
{
    if (flags & 2)
        delete[] static_cast<T*>(data);
    else
        delete static_cast<T*>(data);
}

class KvWnd : public KvWndEvents
{
public:
    enum
    {
        UserDataOwned = 1,
        UserDataArray = 2,
    };

    KvWnd() = default;
    ~KvWnd() override = default;

    KvWnd(const KvWnd&) = delete;
    KvWnd& operator=(const KvWnd&) = delete;

    // --- identity -----------------------------------------------------------
    virtual const char* GetClassName() const { return "KvWnd"; }
    // The class's own name and its ancestors'; case-sensitive, whole names.
    virtual bool IsKindOf(const char* name) const { return KvIsClassName(name, "KvWnd"); }
    // This window or, with searchAncestors, a window on its parent chain is of
    // the class; false for a null or empty name.
    virtual bool IsWithinClass(const char* name, bool searchAncestors) = 0;
    // The native class name of a native window; empty otherwise.
    virtual KvString GetWindowClass() = 0;
    // GetHandle, 0 for a null window.
    static KvNativeId GetSafeHandle(const KvWnd* window) { return window ? window->GetHandle() : 0; }
    // The native X window id; 0 for a windowless control.
    virtual KvNativeId GetHandle() const = 0;
    virtual KvNativeId GetXWindow() const = 0;
    virtual bool IsWindow() const = 0;
    virtual bool IsNativeWindow() const = 0;
    // The window exists: created, or a foreign or message-only window; with
    // checkAncestors every ancestor up to its top-level window exists too.
    virtual bool IsAlive(bool checkAncestors) = 0;

    // --- state and owner ----------------------------------------------------
    virtual int GetState() const = 0;
    // Created (state 2) and, with withAncestors, every windowless ancestor up
    // to the first native or top-level one too; a message-only window: IsWindow.
    virtual bool IsCreated(bool withAncestors) = 0;
    // State 4, or 3 as well with includeDestroying.
    virtual bool IsDestroyed(bool includeDestroying) const = 0;
    virtual bool IsMessageOnly() const = 0;
    virtual KvThreadId GetThreadId() const = 0;
    virtual bool IsCurrentThread() const = 0;
    virtual pid_t GetProcessId() const = 0;
    virtual bool IsCurrentProcess() const = 0;
    // Host id of the application object that was current at OnInitialize; 0 for none.
    virtual int GetOwnerApp() const = 0;
    virtual bool IsOwnedByCurrentApp() const = 0;
    virtual void OnInitialize() = 0;
    virtual void OnTerminate() = 0;
    virtual bool CloseWindow() = 0;
    virtual bool DestroyWindow() = 0;

    // --- visibility and enabling --------------------------------------------
    virtual bool IsMaximized() const = 0;
    virtual bool IsMinimized() const = 0;
    virtual void EnableWindow(bool enable) = 0;
    virtual bool IsWindowEnabled(bool withAncestors) = 0;
    // A show command: KV_SW_HIDE, KV_SW_SHOWNOACTIVATE, KV_SW_SHOW.
    virtual bool ShowWindow(int showCommand) = 0;
    virtual bool IsWindowVisible(bool withAncestors, bool reallyShown) = 0;
    virtual bool IsInputAllowed(bool check, bool withAncestors) = 0;
    // Whether the window takes input of the kind: KV_INPUT_ANY (always),
    // KV_INPUT_HOVER, KV_INPUT_CURSOR, KV_INPUT_PRESS (pointer presses and
    // the over state); the core asks enabled and visible, with
    // includeAncestors of every ancestor too. A control may refuse a kind
    // (a plain static takes no presses); HitTest asks it.
    virtual bool AcceptsInput(int kind, bool includeAncestors) = 0;
    // Visible with a client area that is not empty.
    virtual bool IsShowing() = 0;
    // Shows without activating, or hides.
    virtual bool Show(bool show) = 0;
    virtual bool Hide() = 0;
    virtual bool IsTopLevel() const = 0;
    virtual bool IsChildWindow() const = 0;

    // --- text, layout, size -------------------------------------------------
    virtual KvString GetWindowText() = 0;
    virtual void SetWindowText(const KvString& text) = 0;
    virtual int GetMoveCount() = 0;
    virtual int GetLayoutCount() = 0;
    virtual bool IsLayoutPending() = 0;
    virtual void RequestLayout() = 0;
    // (-1, -1) for no preference; the request may be null.
    virtual KvSize GetIdealSize(const KvSizeRequest* request) = 0;
    virtual KvSize GetDefaultSize() = 0;
    // In the parent's client coordinates.
    virtual bool SetWindowPos(int left, int top, int right, int bottom, int flags, KvWndPtr* insertAfter) = 0;
    virtual uint32_t GetStyle() = 0;
    virtual uint32_t GetExStyle() = 0;
    virtual bool ModifyStyle(uint32_t remove, uint32_t add) = 0;
    virtual bool ModifyExStyle(uint32_t remove, uint32_t add) = 0;

    // --- messages -----------------------------------------------------------
    virtual intptr_t SendMessage(unsigned message, intptr_t wParam, intptr_t lParam) = 0;
    virtual bool PostMessage(unsigned message, intptr_t wParam, intptr_t lParam) = 0;

    // --- geometry and coordinates -------------------------------------------
    // Screen coordinates.
    virtual KvRect GetWindowRect() = 0;
    // Left and top 0.
    virtual KvRect GetClientRect() = 0;
    // In the parent's client coordinates.
    virtual KvRect GetRect() = 0;
    virtual KvRect GetRectInNativeWindow() = 0;
    virtual KvPoint GetScreenOrigin() = 0;
    // Where the parent's client area lies in the native window.
    virtual KvPoint GetOffsetInNativeWindow() = 0;
    virtual KvRect GetNonClientBorders() = 0;
    virtual void ClientToScreen(KvPoint* point) = 0;
    virtual void ClientToScreen(KvRect* rect) = 0;
    virtual void ScreenToClient(KvPoint* point) = 0;
    virtual void ScreenToClient(KvRect* rect) = 0;
    virtual void ClientToParent(KvPoint* point) = 0;
    virtual void ClientToParent(KvRect* rect) = 0;
    virtual void ParentToClient(KvPoint* point) = 0;
    virtual void ParentToClient(KvRect* rect) = 0;
    virtual KvPoint ClientToParent(KvPoint point) = 0;
    virtual KvPoint ParentToClient(KvPoint point) = 0;

    // --- painting -----------------------------------------------------------
    // A null rect for all of it.
    virtual void InvalidateRect(bool updateNow, const KvRect* rect, int flags) = 0;
    virtual void UpdateWindow() = 0;
    virtual bool InvalidateAnimated(int durationMs, int left, int top, int right, int bottom) = 0;
    // Drops a pending cross-fade: a control forwards it to its host, a drawn
    // window drops its fade.
    virtual void StopAnimation() = 0;

    // --- relations ----------------------------------------------------------
    virtual KvWndPtr GetParent() = 0;
    virtual void SetParent(const KvWndPtr& parent) = 0;
    virtual void UpdateParent() = 0;
    virtual bool IsDescendant(const KvWndPtr& window) = 0;
    // The first window with a native id going up from this one (includeSelf)
    // or from its parent; a top-level window: itself when includeSelf, else empty.
    virtual KvWndPtr GetNativeWindow(bool includeSelf) = 0;
    virtual bool IsParentNative() = 0;
    virtual KvWndPtr GetTopLevelWindow() = 0;
    // The owner window; empty for cores, controls and native windows on X11.
    virtual KvWndPtr GetOwnerWindow() = 0;

    // --- capture, focus, activation -----------------------------------------
    virtual bool HasCapture() = 0;
    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;
    virtual void SetFocus() = 0;
    virtual bool HasFocus(bool includeDescendants, bool activeOnly) = 0;
    virtual bool IsActive() = 0;
    virtual bool CanActivate() = 0;
    // A native window: when visible, maps and raises itself (raiseSelf),
    // raises and redraws its top-level window and takes the focus unless
    // it or a descendant has it. Nothing for cores and controls.
    virtual void BringWindowToTop(bool raiseSelf) = 0;
    // Any window or control: when visible, brings its native window to the
    // top (BringWindowToTop, itself raised with raiseSelf when it is that
    // native window) and gives the window the focus when neither it nor a
    // descendant has it, stopping when the window is deleted meanwhile.
    virtual void Activate(bool raiseSelf) = 0;
    // Whether the focus service may give the window the focus; the core
    // answers true. SetFocus of a window that answers false does nothing.
    virtual bool AcceptsFocus() = 0;
    virtual bool WantsKey(int virtualKey) = 0;
    virtual bool CanTakeFocus() = 0;

    // --- timers -------------------------------------------------------------
    // A repeating timer delivered to OnTimer.
    virtual void SetTimer(unsigned id, unsigned milliseconds) = 0;
    virtual void KillTimer(unsigned id) = 0;

    // --- windowless child controls ------------------------------------------
    virtual bool AddControl(KvTypedWndPtr<KvControlWnd>* control, int flags) = 0;
    virtual bool RemoveControl(KvWndPtr* control, KvCompositeWnd* newOwner) = 0;
    virtual KvControlWnd* GetCaptureControl() = 0;
    virtual void SetCaptureControl(KvControlWnd* control) = 0;
    virtual void SetControlTimer(KvControlWnd* control, unsigned id, unsigned milliseconds) = 0;
    virtual bool KillControlTimer(KvControlWnd* control, unsigned id) = 0;
    virtual void OnControlParentChanged(KvControlWnd* control, const KvWndPtr& newParent) = 0;

    // --- delete probes ------------------------------------------------------
    // Not virtual, so that a handle can leave the list from another thread
    // while the window is being destroyed, without a virtual call on a half-
    // destroyed object. Duplicates are kept: a probe added twice is told twice.
    void AddDeleteProbe(IKvWndDeleteProbe* probe) { m_deleteProbes.Add(probe); }
    // Removes the first equal entry; an unknown probe is ignored.
    void RemoveDeleteProbe(IKvWndDeleteProbe* probe) { m_deleteProbes.Remove(probe); }
    // The same for a probe registered once, found from the end (a call's
    // KvWndDeleteProbe, added after the window's long-lived handles).
    void RemoveSingleDeleteProbe(IKvWndDeleteProbe* probe) { m_deleteProbes.RemoveSingle(probe); }
    int GetDeleteProbeCount() const { return m_deleteProbes.GetCount(); }

    // --- the rest -----------------------------------------------------------
    virtual KvWndEvents* GetEvents() = 0;
    // Frees the previous data by its flags (owned data needs destroy), then
    // keeps the new data and the low byte of the flags.
    virtual void SetUserData(void* data, int flags, KvUserDataDestroy destroy = nullptr) = 0;
    template <class T>
    void SetOwnedUserData(T* data, bool isArray = false)
    {
        SetUserData(data, UserDataOwned | (isArray ? UserDataArray : 0), &KvDestroyUserData<T>);
    }
    virtual void* GetUserData() = 0;
    // With true the display connection is flushed and synchronised first; a
    // frozen native window drops Expose and size events.
    virtual void SetFrozen(bool frozen) = 0;
    virtual bool IsFrozen() const = 0;

protected:
    // Tells every probe that the window is gone; the root destructor calls it.
    void NotifyDeleteProbes() { m_deleteProbes.NotifyDeleted(this); }

private:
    KvWndProbeList m_deleteProbes;
};
