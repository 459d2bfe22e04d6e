// The root implementation of the window interface and the base of every
// window and control. It keeps what all windows share (state, parent,
// visible and frozen flags, owner, user data) and three pieces of input
// logic every control relies on:
//
// - pointer moves: a raw move to a new point becomes OnMouseMove; the first
//   one is OnMouseEnter and starts the leave poll (timer 5000, 50 ms), which
//   calls OnMouseLeave once the pointer is outside the window and the window
//   has no capture;
// - clicks: presses and releases become OnLButtonClick, OnLButtonDblClk,
//   OnLButtonTripleClk, OnMButtonClick and OnRButtonClick. A further press
//   counts towards the sequence when it comes at most 500 ms after the last
//   click and lies at most 6 px from the sequence's first press; a release
//   more than 6 px from there is no click;
// - hover items: a pointer resting 200 ms on an item of GetHoverItem (at once
//   on a left press) runs OnHoverItem (timers 5003 and 5004). A move to the
//   screen point where the last action or left press happened starts none.
//
// The branches (windowless control, native window) provide the abstract
// operations: timers, rectangles, capture, enabling, showing. Time comes from
// KvGetClock: the click stopwatch is monotonic, the hover time GetTickCount.
#pragma once

#include "runtime/KvDateSpan.h"
#include "ui/window/KvWnd.h"

class KvCoreWnd : public KvWnd
{
public:
    KV_DECLARE_WND_CLASS(KvCoreWnd, KvWnd)

    enum
    {
        ClickDistance = 6,       // px between a sequence's first press and a later press or release
        ClickIntervalMs = 500,   // from a click to the next press of its sequence
        HoverDelayMs = 200,      // resting time before a hover item fires
        LeavePollMs = 50,
        HoverWatchMs = 100,
    };

    KvCoreWnd();
    // Tells the delete probes, frees owned user data, releases the parent.
    ~KvCoreWnd() override;

    // --- KvWnd --------------------------------------------------------------
    bool IsWithinClass(const char* name, bool searchAncestors) override;
    KvString GetWindowClass() override { return KvString(); }
    KvNativeId GetHandle() const override { return 0; }
    KvNativeId GetXWindow() const override { return GetHandle(); }
    bool IsWindow() const override { return false; }
    bool IsNativeWindow() const override { return false; }
    bool IsAlive(bool checkAncestors) override;

    int GetState() const override { return m_state; }
    bool IsCreated(bool withAncestors) override;
    bool IsDestroyed(bool includeDestroying) const override;
    bool IsMessageOnly() const override { return m_state == KV_WND_MESSAGE_ONLY; }
    bool IsCurrentThread() const override;
    bool IsCurrentProcess() const override;
    int GetOwnerApp() const override { return m_owner; }
    bool IsOwnedByCurrentApp() const override;
    // Records the host id of the current application object (0 without one).
    void OnInitialize() override;
    void OnTerminate() override { m_owner = 0; }
    bool CloseWindow() override { return false; }
    bool DestroyWindow() override { return false; }

    bool IsMaximized() const override { return false; }
    bool IsMinimized() const override { return false; }
    bool IsWindowVisible(bool withAncestors, bool reallyShown) override;
    bool IsInputAllowed(bool check, bool withAncestors) override;
    // Kind 0 always; else IsInputAllowed(true, includeAncestors).
    bool AcceptsInput(int kind, bool includeAncestors) override;
    bool IsShowing() override;
    bool Show(bool show) override { return ShowWindow(show ? KV_SW_SHOWNOACTIVATE : KV_SW_HIDE); }
    bool Hide() override { return ShowWindow(KV_SW_HIDE); }
    bool IsTopLevel() const override { return false; }
    bool IsChildWindow() const override { return true; }

    KvString GetWindowText() override { return KvString(); }
    void SetWindowText(const KvString& /*text*/) override {}
    KvSize GetIdealSize(const KvSizeRequest* /*request*/) override { return KvSize(-1, -1); }
    KvSize GetDefaultSize() override { return KvSize(-1, -1); }
    uint32_t GetStyle() override { return 0; }
    uint32_t GetExStyle() override { return 0; }
    bool ModifyStyle(uint32_t /*remove*/, uint32_t /*add*/) override { return false; }
    bool ModifyExStyle(uint32_t /*remove*/, uint32_t /*add*/) override { return false; }

    intptr_t SendMessage(unsigned /*message*/, intptr_t /*wParam*/, intptr_t /*lParam*/) override { return 0; }
    bool PostMessage(unsigned /*message*/, intptr_t /*wParam*/, intptr_t /*lParam*/) override { return false; }

    KvRect GetRectInNativeWindow() override;
    KvPoint GetScreenOrigin() override { return GetWindowRect().TopLeft(); }
    KvPoint GetOffsetInNativeWindow() override;
    KvRect GetNonClientBorders() override { return KvRect(); }
    void ClientToScreen(KvPoint* point) override;
    void ClientToScreen(KvRect* rect) override;
    void ScreenToClient(KvPoint* point) override;
    void ScreenToClient(KvRect* rect) override;
    void ClientToParent(KvPoint* point) override;
    void ClientToParent(KvRect* rect) override;
    void ParentToClient(KvPoint* point) override;
    void ParentToClient(KvRect* rect) override;
    KvPoint ClientToParent(KvPoint point) override;
    KvPoint ParentToClient(KvPoint point) override;

    void UpdateWindow() override {}
    bool InvalidateAnimated(int /*durationMs*/, int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) override
    {
        return false;
    }
    void StopAnimation() override {}

    KvWndPtr GetParent() override { return m_parent; }
    void SetParent(const KvWndPtr& parent) override { m_parent = parent; }
    void UpdateParent() override {}
    KvWndPtr GetNativeWindow(bool includeSelf) override;
    bool IsParentNative() override;
    KvWndPtr GetTopLevelWindow() override;
    KvWndPtr GetOwnerWindow() override { return KvWndPtr(); }

    // Through the focus service of the native side; nothing without it.
    void SetFocus() override;
    bool HasFocus(bool includeDescendants, bool activeOnly) override;
    bool IsActive() override { return IsCurrentProcess(); }
    bool CanActivate() override { return true; }
    void BringWindowToTop(bool /*raiseSelf*/) override {}
    void Activate(bool raiseSelf) override;
    bool AcceptsFocus() override { return true; }
    bool WantsKey(int /*virtualKey*/) override { return false; }

    bool AddControl(KvTypedWndPtr<KvControlWnd>* /*control*/, int /*flags*/) override { return false; }
    bool RemoveControl(KvWndPtr* /*control*/, KvCompositeWnd* /*newOwner*/) override { return false; }
    KvControlWnd* GetCaptureControl() override { return nullptr; }
    void SetCaptureControl(KvControlWnd* /*control*/) override {}
    void SetControlTimer(KvControlWnd* /*control*/, unsigned /*id*/, unsigned /*milliseconds*/) override {}
    bool KillControlTimer(KvControlWnd* /*control*/, unsigned /*id*/) override { return false; }

    KvWndEvents* GetEvents() override { return this; }
    void SetUserData(void* data, int flags, KvUserDataDestroy destroy = nullptr) override;
    void* GetUserData() override { return m_userData; }
    int GetUserDataFlags() const { return m_userDataFlags; }
    void SetFrozen(bool frozen) override;
    bool IsFrozen() const override { return m_frozen; }

    // --- events the core handles --------------------------------------------
    // 5000 leave poll, 5003 hover candidate, 5004 hover watch, 5007
    // UpdateWindow; others go to DefaultHandler.
    intptr_t OnTimer(unsigned id) override;
    intptr_t OnMouseMoveRaw(KvPoint* point) override;
    void OnMouseMove(KvPoint* point) override;
    intptr_t OnLButtonDown(KvPoint* point) override;
    intptr_t OnLButtonUp(KvPoint* point) override;
    intptr_t OnMButtonDown(KvPoint* point) override;
    intptr_t OnMButtonUp(KvPoint* point) override;
    intptr_t OnRButtonDown(KvPoint* point) override;
    intptr_t OnRButtonUp(KvPoint* point) override;
    void BeginClick(KvPoint* point, int button) override;
    void ResetClicks() override;
    // Runs the click event of the count and button; a handler may delete the window.
    void OnMultiClick(KvPoint* point, int button, int count) override;

    // --- added by the core --------------------------------------------------
    // In GetClientRect and accepting input of the kind (KV_INPUT_...;
    // KV_INPUT_ANY: geometry only).
    virtual bool HitTest(KvPoint* point, int kind);
    virtual bool HitTestParentPoint(KvPoint* point, int kind);
    // The hover item under the point; none in the core.
    virtual KvHoverItem GetHoverItem(KvPoint* /*point*/) { return nullptr; }
    // Runs an item's hover action (it may run a modal loop); 0 in the core.
    virtual int OnHoverItem(KvHoverItem /*item*/) { return 0; }
    // Whether a press (checkTime) or release continues the current sequence.
    virtual bool IsMultiClick(KvPoint* point, int button, bool checkTime);

    // Makes the item the candidate, due after delayMs (1 ms while an action
    // still runs); ends a running action first. A button in hover mode
    // activates itself with a delay of 0.
    void SetHoverCandidate(KvHoverItem item, int delayMs);
    // The candidate is due: runs its action when the pointer still rests on it.
    void OnHoverTimer();
    // Ends the watch of a running action (with force also when none runs).
    void EndHover(bool force);

    // --- what tests and subclasses read -------------------------------------
    int GetClickCount() const { return m_clickCount; }
    int GetClickButton() const { return m_clickButton; }
    KvPoint GetLastClickPoint() const { return m_lastClickPoint; }
    // The press that began the current click sequence.
    KvPoint GetClickStartPoint() const { return m_firstClickPoint; }
    // Milliseconds since the last completed click (KvGetClock).
    double GetLastClickElapsed() { return m_clickTimer.GetElapsed(); }
    bool IsPointerInside() const { return m_pointerInside; }
    KvPoint GetLastMovePoint() const { return m_lastMovePoint; }
    KvHoverItem GetActiveHoverItem() const { return m_activeHoverItem; }
    KvHoverItem GetPendingHoverItem() const { return m_pendingHoverItem; }
    // GetTickCount when the running action started; 0 while none runs.
    uint32_t GetHoverTime() const { return m_hoverTime; }

protected:
    // The branches move through the states and keep the visible flag.
    void SetState(int state) { m_state = state; }
    void SetVisibleFlag(bool visible) { m_visible = visible; }
    bool GetVisibleFlag() const { return m_visible; }

private:
    void OnLeavePoll();
    // The part of a press that concerns hover items (left button only).
    void HoverOnPress(KvPoint* point);
    intptr_t ButtonDown(KvPoint* point, int button);
    intptr_t ButtonUp(KvPoint* point, int button);
    void FreeUserData();

    KvWndPtr m_parent;
    int m_state = KV_WND_NOT_CREATED;
    bool m_visible = true;
    int m_owner = 0;                     // host id recorded by OnInitialize
    bool m_frozen = false;
    bool m_pointerInside = false;
    KvPoint m_lastMovePoint{-1, 1};      // (-1, 1) again after a leave
    KvHoverItem m_activeHoverItem = nullptr;   // its action runs now
    KvHoverItem m_pendingHoverItem = nullptr;  // waits for timer 5003
    uint32_t m_hoverTime = 0;            // GetTickCount when the action started
    void* m_userData = nullptr;
    int m_userDataFlags = UserDataOwned;
    KvUserDataDestroy m_userDataDestroy = nullptr;
    int m_clickCount = 0;
    int m_clickButton = 0;
    KvPoint m_firstClickPoint;           // the sequence's first press
    KvPoint m_lastClickPoint;            // release of the last completed click
    KvTimer m_clickTimer;                // restarted at each completed click
};
