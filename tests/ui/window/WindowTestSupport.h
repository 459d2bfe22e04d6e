// Test windows and a native side for the headless window tests.
//
// FakeWnd implements what the core leaves to the windowless and native
// branches: it records its timers (a test fires them with Fire, as the
// command manager would), holds its rectangle, capture, enabled and shown
// state. RecordingWnd logs the click, move and hover events it receives and
// can delete itself inside any of them. FakeNativeSide installs the hook
// table: pointer position, the window-under-point test, a window pool,
// foreign wrappers, a focus service, a scaler, the key-state query and the
// key translation. ManualClock moves only when told.
#pragma once

#include "runtime/KvClock.h"
#include "ui/window/KvCoreWnd.h"
#include "ui/window/KvWndHooks.h"

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace kvtest {

class ManualClock : public CKvSystemClock
{
public:
    double wallMs = 1.0e12;
    double monotonicMs = 5000.0;
    double GetWallClockMs() override { return wallMs; }
    double GetMonotonicMs() override { return monotonicMs; }
    void Advance(double ms)
    {
        wallMs += ms;
        monotonicMs += ms;
    }
};

class FakeWnd : public KvCoreWnd
{
public:
    std::map<unsigned, unsigned> timers;  // live timers and their intervals
    KvRect rect;                          // in the parent's client coordinates; screen without a parent
    KvNativeId handle = 0;                // not 0: a native window
    bool topLevel = false;
    bool enabled = true;
    bool capture = false;
    bool minimized = false;
    int lastShowCommand = -1;
    int updates = 0;
    KvThreadId thread = GetCurrentThreadId();

    // As a windowless control's Create and DestroyWindow move through the states.
    void Create(KvWnd* parent = nullptr)
    {
        SetState(KV_WND_CREATING);
        if (parent)
            SetParent(KvWndPtr(parent));
        OnInitialize();
        SetState(KV_WND_CREATED);
    }
    void Destroy()
    {
        SetState(KV_WND_DESTROYING);
        OnTerminate();
        SetState(KV_WND_DESTROYED);
    }
    void ForceState(int state) { SetState(state); }

    bool HasTimer(unsigned id) const { return timers.count(id) != 0; }
    unsigned TimerInterval(unsigned id) const { return HasTimer(id) ? timers.at(id) : 0; }
    // Runs a timer that is set, as the command manager would.
    void Fire(unsigned id)
    {
        if (HasTimer(id))
            OnTimer(id);
    }

    KvNativeId GetHandle() const override { return handle; }
    bool IsWindow() const override
    {
        return handle != 0 || GetState() == KV_WND_CREATING || GetState() == KV_WND_CREATED;
    }
    bool IsNativeWindow() const override { return handle != 0; }
    bool IsTopLevel() const override { return topLevel; }
    bool IsMinimized() const override { return minimized; }
    KvThreadId GetThreadId() const override { return thread; }
    pid_t GetProcessId() const override { return getpid(); }
    void EnableWindow(bool enable) override { enabled = enable; }
    bool IsWindowEnabled(bool withAncestors) override
    {
        if (!enabled)
            return false;
        if (withAncestors)
            for (KvWndPtr p = GetParent(); p.IsValid(); p = p->GetParent())
                if (!p->IsWindowEnabled(false))
                    return false;
        return true;
    }
    bool ShowWindow(int command) override
    {
        lastShowCommand = command;
        SetVisibleFlag(command != KV_SW_HIDE);
        return true;
    }
    int GetMoveCount() override { return 0; }
    int GetLayoutCount() override { return 0; }
    bool IsLayoutPending() override { return false; }
    void RequestLayout() override {}
    bool SetWindowPos(int left, int top, int right, int bottom, int, KvWndPtr*) override
    {
        rect = KvRect(left, top, right, bottom);
        return true;
    }
    KvRect GetWindowRect() override
    {
        KvRect r = rect;
        KvWndPtr parent = GetParent();
        if (parent.IsValid())
        {
            const KvPoint origin = parent->GetScreenOrigin();
            r.Translate(origin.x, origin.y);
        }
        return r;
    }
    KvRect GetClientRect() override { return KvRect(0, 0, rect.Width(), rect.Height()); }
    KvRect GetRect() override { return rect; }
    void InvalidateRect(bool, const KvRect*, int) override {}
    void UpdateWindow() override { ++updates; }
    bool IsDescendant(const KvWndPtr& window) override
    {
        for (KvWndPtr p = window.IsValid() ? window->GetParent() : KvWndPtr(); p.IsValid(); p = p->GetParent())
            if (p.Get() == this)
                return true;
        return false;
    }
    bool HasCapture() override { return capture; }
    void SetCapture() override { capture = true; }
    void ReleaseCapture() override { capture = false; }
    void SetTimer(unsigned id, unsigned milliseconds) override { timers[id] = milliseconds; }
    void KillTimer(unsigned id) override { timers.erase(id); }
    bool CanTakeFocus() override { return true; }
    void OnControlParentChanged(KvControlWnd*, const KvWndPtr&) override {}
};

// Logs what it receives; deletes itself inside the event named deleteOn and
// then sets *gone (when given).
class RecordingWnd : public FakeWnd
{
public:
    std::vector<std::string> log;
    std::string deleteOn;
    bool* gone = nullptr;
    // Hover items: the left and the right half of the client area.
    bool hoverItems = false;
    int itemA = 0, itemB = 0;  // their addresses are the items
    // Runs inside OnHoverItem (a modal drop-down would run here).
    std::function<void()> duringHover;

    ~RecordingWnd() override
    {
        if (gone)
            *gone = true;
    }

    KvHoverItem GetHoverItem(KvPoint* point) override
    {
        if (!hoverItems || !GetClientRect().Contains(*point))
            return nullptr;
        return point->x < rect.Width() / 2 ? static_cast<KvHoverItem>(&itemA) : &itemB;
    }
    int OnHoverItem(KvHoverItem item) override
    {
        if (duringHover)
            duringHover();
        return Record(item == &itemA ? "hover A" : "hover B") ? 1 : 0;
    }
    void OnLButtonClick(KvPoint* p) override { Record("L click", p); }
    void OnLButtonDblClk(KvPoint* p) override { Record("L dblclk", p); }
    void OnLButtonTripleClk(KvPoint* p) override { Record("L triple", p); }
    void OnMButtonClick(KvPoint* p) override { Record("M click", p); }
    void OnRButtonClick(KvPoint* p) override { Record("R click", p); }
    void OnMouseMove(KvPoint* p) override
    {
        if (Record("move", p))
            KvCoreWnd::OnMouseMove(p);
    }
    void OnMouseEnter() override { Record("enter"); }
    void OnMouseLeave() override { Record("leave"); }

    // False when the window deleted itself: the caller must not touch it.
    bool Record(const std::string& what, const KvPoint* p = nullptr)
    {
        log.push_back(p ? what + " " + std::to_string(p->x) + "," + std::to_string(p->y) : what);
        if (what != deleteOn)
            return true;
        delete this;
        return false;
    }
};

// Deletes a window at the end of a test unless it deleted itself.
template <class T>
class WindowHolder
{
public:
    WindowHolder() : window(new T())
    {
        window->gone = &gone;
    }
    ~WindowHolder()
    {
        if (!gone)
            delete window;
    }
    T* operator->() const { return window; }
    T* get() const { return window; }

    T* window;
    bool gone = false;
};

// A wrapper of a foreign native window, as the native side makes them.
class FakeForeignWnd : public FakeWnd
{
public:
    static int live;
    explicit FakeForeignWnd(KvNativeId id)
    {
        handle = id;
        ForceState(KV_WND_FOREIGN);
        ++live;
    }
    ~FakeForeignWnd() override { --live; }
};
inline int FakeForeignWnd::live = 0;

// Installs the hook table for its lifetime; one at a time.
class FakeNativeSide
{
public:
    bool hasCursor = true;
    KvPoint cursor;
    bool windowAtPoint = true;       // the point test's answer
    struct PoolEntry
    {
        KvWnd* window;
        bool currentApp;
    };
    std::map<KvNativeId, PoolEntry> pool;
    int syncs = 0;
    KvWndPtr focus;
    std::vector<KvWnd*> focusRequests;
    // The UI scaler's total factor; results round half away from zero.
    double scaleFactor = 1.0;
    // The key-state query and the key the next translated event carries.
    std::set<int> keysDown;
    int eventKey = 0;

    FakeNativeSide() : m_scoped(MakeHooks()) { current = this; }
    ~FakeNativeSide() { current = nullptr; }

    static FakeNativeSide* current;

private:
    static KvWndHooks MakeHooks()
    {
        KvWndHooks h;
        h.getCursorPos = [](KvPoint* screen) {
            if (!current->hasCursor)
                return false;
            *screen = current->cursor;
            return true;
        };
        h.isWindowAtPoint = [](KvWnd*, const KvPoint&) { return current->windowAtPoint; };
        h.findWindow = [](KvNativeId id, bool anyApplication) -> KvWnd* {
            auto it = current->pool.find(id);
            if (it == current->pool.end() || (!it->second.currentApp && !anyApplication))
                return nullptr;
            return it->second.window;
        };
        h.newForeignWrapper = [](KvNativeId id) -> KvWnd* { return new FakeForeignWnd(id); };
        h.syncDisplay = [] { ++current->syncs; };
        h.getFocusWindow = [](bool) { return current->focus; };
        h.setFocus = [](KvWnd* window) {
            current->focusRequests.push_back(window);
            current->focus = window;
        };
        h.isFocus = [](KvWnd* window, bool, bool) { return current->focus.Get() == window; };
        h.scaleInt = [](int value) { return int(std::lround(value * current->scaleFactor)); };
        h.isKeyDown = [](int key) { return current->keysDown.count(key) != 0; };
        h.keyOfEvent = [](_XEvent*) { return current->eventKey; };
        return h;
    }

    KvScopedWndHooks m_scoped;
};
inline FakeNativeSide* FakeNativeSide::current = nullptr;

}  // namespace kvtest
