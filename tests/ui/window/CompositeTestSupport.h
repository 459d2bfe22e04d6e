// Windows for the layout, composite and control tests.
//
// FakeNativeT<Base> stands in for a native top-level window over one of the
// window classes: it holds its rectangle, timers (fired by the test, as the
// command manager would), capture, enabled state and the rectangles it was
// asked to repaint. HostWnd is such a window over the callback window (what
// every native window is). TestControl is a real windowless control that
// logs its events to a shared log, answers a set ideal size, paints its
// client area in its colour and can run a hook inside any event (a hook
// that deletes windows shows what a handler deleting its dialog does).
// TestStatic is what the test maker of KV_CONTROL_STATIC makes: a control
// that keeps the KvControlSpec it was made with and is as wide as its text.
#pragma once

#include "WindowTestSupport.h"

#include "common/KvTestSupport.h"
#include "system/IKvImage.h"
#include "system/KvSharedTools.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/KvCallbackWnd.h"
#include "ui/window/KvControlFactory.h"
#include "ui/window/KvControlWnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) && defined(KV_IMAGE_LIB_DIR)
// fontconfig, under the image library's text measuring, keeps its caches
// behind offsets the leak checker cannot follow. Each test program is one
// file, so this is defined once per program.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif

namespace kvtest {

// Every window test program runs with a throw-away HOME and install folder,
// so that nothing reaches for the real ones (the image library is looked up
// in the install folder and not found: text measures (0, 0)).
class WindowEnv : public ::testing::Environment
{
public:
    void SetUp() override
    {
        setenv("HOME", m_home.Path().c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", m_home.Path().c_str(), 1);
    }

private:
    TempDir m_home{"kvwindow-test"};
};
inline ::testing::Environment* const g_windowEnv = ::testing::AddGlobalTestEnvironment(new WindowEnv);

#ifdef KV_IMAGE_LIB_DIR
// For the programs that paint or measure text with the built image library
// (the build defines KV_IMAGE_LIB_DIR for them): loads it from the build. A
// subclass's SetUp calls ImageLibraryTest's first and stops when it skipped
// or failed.
inline void LoadBuiltImageLibrary()
{
    setenv("QUORVANE_INSTALL_DIR", KV_IMAGE_LIB_DIR, 1);
    ASSERT_NE(nullptr, GetImageApp()) << "libKvImage.so did not load from " << KV_IMAGE_LIB_DIR;
}

class ImageLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override { LoadBuiltImageLibrary(); }
    bool Stopped() const { return IsSkipped() || HasFatalFailure(); }
};
#endif

// Skin colours 0x00BBGGRR, the pixels (0xAARRGGBB) they fill with, and the
// image colour (0x00RRGGBB) of any skin colour.
const uint32_t kSkinRed = 0x0000FF, kSkinGreen = 0x00FF00, kSkinBlue = 0xFF0000, kSkinMagenta = 0xFF00FF;
const uint32_t kRedPixel = 0xFFFF0000u, kGreenPixel = 0xFF00FF00u, kBluePixel = 0xFF0000FFu;
inline uint32_t RgbOf(uint32_t skin)
{
    return ((skin & 0xFF) << 16) | (skin & 0xFF00) | ((skin >> 16) & 0xFF);
}

inline std::string Describe(const KvRect& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

template <class Base>
class FakeNativeT : public Base
{
public:
    std::map<unsigned, unsigned> timers;  // live timers and their intervals
    KvRect rect{0, 0, 200, 100};          // screen coordinates
    KvNativeId handle = 1;
    bool capture = false;
    bool enabled = true;
    std::vector<KvRect> invalidated;      // what InvalidateRect was given (the client area for null)
    std::vector<KvRect> animated;         // what InvalidateAnimated was given
    int updates = 0;
    KvThreadId thread = GetCurrentThreadId();

    void Create()
    {
        this->SetState(KV_WND_CREATING);
        this->OnInitialize();
        this->SetState(KV_WND_CREATED);
    }
    void Destroy()
    {
        this->SetState(KV_WND_DESTROYING);
        this->OnTerminate();
        this->SetState(KV_WND_DESTROYED);
    }
    bool HasTimer(unsigned id) const { return timers.count(id) != 0; }
    void Fire(unsigned id)
    {
        if (HasTimer(id))
            this->OnTimer(id);
    }

    KvNativeId GetHandle() const override { return handle; }
    bool IsWindow() const override
    {
        return this->GetState() == KV_WND_CREATING || this->GetState() == KV_WND_CREATED;
    }
    bool IsNativeWindow() const override { return handle != 0; }
    bool IsTopLevel() const override { return true; }
    KvThreadId GetThreadId() const override { return thread; }
    pid_t GetProcessId() const override { return getpid(); }
    void EnableWindow(bool enable) override { enabled = enable; }
    bool IsWindowEnabled(bool) override { return enabled; }
    bool ShowWindow(int command) override
    {
        this->SetVisibleFlag(command != KV_SW_HIDE);
        return true;
    }
    // As a native window: a new size runs the layout pass; every call counts a move.
    bool SetWindowPos(int left, int top, int right, int bottom, int, KvWndPtr*) override
    {
        const KvRect old = rect;
        rect = KvRect(left, top, right, bottom);
        if (old.Width() != rect.Width() || old.Height() != rect.Height())
            this->RecalcLayout(false);
        this->CountMove();
        return true;
    }
    KvRect GetWindowRect() override { return rect; }
    KvRect GetClientRect() override { return KvRect(0, 0, rect.Width(), rect.Height()); }
    KvRect GetRect() override { return rect; }
    void InvalidateRect(bool, const KvRect* r, int) override { invalidated.push_back(r ? *r : GetClientRect()); }
    void UpdateWindow() override { ++updates; }
    bool InvalidateAnimated(int, int left, int top, int right, int bottom) override
    {
        animated.push_back(KvRect(left, top, right, bottom));
        return true;
    }
    bool HasCapture() override { return capture; }
    void SetCapture() override { capture = true; }
    void ReleaseCapture() override { capture = false; }
    void SetTimer(unsigned id, unsigned milliseconds) override { timers[id] = milliseconds; }
    void KillTimer(unsigned id) override { timers.erase(id); }
    bool CanTakeFocus() override { return false; }
};

// The layout window leaves two more operations to the composite.
class FakeLayoutWnd : public FakeNativeT<KvLayoutWnd>
{
public:
    std::function<void(CLayoutHelper*)> layout;  // runs as OnLayout
    std::vector<std::string> passes;              // before, layout and after events in order
    KvRect borders;                               // GetNonClientBorders
    bool canLayout = true;

    bool IsDescendant(const KvWndPtr& window) override { return window.Get() == this; }
    KvRect GetNonClientBorders() override { return borders; }
    bool CanLayout() override { return canLayout; }
    void OnControlParentChanged(KvControlWnd*, const KvWndPtr&) override {}
    void OnBeforeLayout() override { passes.push_back("before"); }
    void OnLayout(CLayoutHelper* helper) override
    {
        passes.push_back("layout");
        if (layout)
            layout(helper);
    }
    void OnAfterLayout() override { passes.push_back("after"); }
};

typedef FakeNativeT<KvCompositeWnd> PlainCompositeWnd;

class HostWnd : public FakeNativeT<KvCallbackWnd>
{
public:
    std::function<void(CLayoutHelper*)> layout;  // runs after the composite's own OnLayout

    void OnLayout(CLayoutHelper* helper) override
    {
        KvCallbackWnd::OnLayout(helper);
        if (layout)
            layout(helper);
    }
};

typedef std::vector<std::string> EventLog;

class TestControl : public KvControlWnd
{
public:
    KV_DECLARE_WND_CLASS(TestControl, KvControlWnd)

    std::string name;
    EventLog* log = nullptr;
    // Runs inside every event with its name; may delete windows.
    std::function<void(const std::string&)> hook;
    KvSize ideal{-1, -1};     // GetIdealSize's width (flags 4) and height (flags 2)
    std::vector<int> heightWidths;  // the widths the height was asked for
    uint32_t colour = 0;      // skin colour its OnDraw fills the client area with (0: paints nothing)
    std::vector<std::string> draws;  // origin and clip box seen by each OnDraw
    int cursor = 0;           // GetCursor's answer
    bool wantsKeys = false;
    bool* gone = nullptr;
    std::vector<KvRect> invalidations;  // what OnInvalidate saw
    int layouts = 0;          // OnLayout runs

    explicit TestControl(std::string n = "c", EventLog* l = nullptr) : name(std::move(n)), log(l) {}
    ~TestControl() override
    {
        if (gone)
            *gone = true;
    }

    // Creates the control in its parent and adds it there.
    TestControl* In(KvCompositeWnd* parent, const KvRect& r, bool owned = false)
    {
        Create(KvWndPtr(parent));
        parent->AddControl(this, owned);
        SetWindowPos(r.left, r.top, r.right, r.bottom, 0, nullptr);
        return this;
    }

    KvSize GetIdealSize(const KvSizeRequest* request) override
    {
        if (request && (request->flags & 2))
            heightWidths.push_back(request->width);
        return ideal;
    }
    bool WantsKey(int) override { return wantsKeys; }
    void OnLayout(CLayoutHelper* layout) override
    {
        ++layouts;
        KvControlWnd::OnLayout(layout);
    }
    void OnInvalidate(KvRect* r) override { invalidations.push_back(*r); }
    void OnInitialize() override
    {
        if (Record("initialize state " + std::to_string(GetState())))
            KvControlWnd::OnInitialize();
    }
    void OnTerminate() override
    {
        if (Record("terminate state " + std::to_string(GetState())))
            KvControlWnd::OnTerminate();
    }
    intptr_t OnShowWindow(bool show, int) override
    {
        Record(show ? "shown" : "hidden");
        return 0;
    }

    intptr_t OnMouseMoveRaw(KvPoint* p) override { return Record("move", p) ? KvControlWnd::OnMouseMoveRaw(p) : 0; }
    intptr_t OnLButtonDown(KvPoint* p) override { return Record("L down", p) ? KvControlWnd::OnLButtonDown(p) : 0; }
    intptr_t OnLButtonUp(KvPoint* p) override { return Record("L up", p) ? KvControlWnd::OnLButtonUp(p) : 0; }
    intptr_t OnRButtonDown(KvPoint* p) override { return Record("R down", p) ? KvControlWnd::OnRButtonDown(p) : 0; }
    intptr_t OnMButtonUp(KvPoint* p) override { return Record("M up", p) ? KvControlWnd::OnMButtonUp(p) : 0; }
    intptr_t OnXButtonDown(KvPoint* p, int b) override { return Record("X down " + std::to_string(b), p) ? 1 : 0; }
    intptr_t OnMouseWheel(int delta, KvPoint* p) override { return Record("wheel " + std::to_string(delta), p) ? 1 : 0; }
    void OnLButtonClick(KvPoint* p) override { Record("L click", p); }
    intptr_t OnKeyDown(int key, int, int) override { return Record("key " + std::to_string(key)) ? 1 : 0; }
    intptr_t OnChar(int c, int, int) override { return Record("char " + std::to_string(c)) ? 1 : 0; }
    intptr_t OnTimer(unsigned id) override
    {
        if (id >= KV_TIMER_LEAVE_POLL && id <= KV_TIMER_DEFERRED_UPDATE)
            return KvControlWnd::OnTimer(id);
        Record("timer " + std::to_string(id));
        return 0;
    }
    bool OnContextMenu(KvWndPtr*, KvPoint* screen) override
    {
        return Record("menu", screen);
    }
    int GetCursor(KvPoint* p) override
    {
        Record("cursor", p);
        return cursor;
    }
    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* at) override
    {
        const KvPoint o = buffer->GetOrigin();
        draws.push_back("origin " + std::to_string(o.x) + "," + std::to_string(o.y) + " clip " +
                        Describe(buffer->GetClipBox()) + " area " + Describe(KvRect(left, top, right, bottom)));
        if (colour && buffer->GetImage())
            buffer->GetImage()->FillRect(KvRect(left, top, right, bottom).Translated(o.x, o.y), colour, 255);
        Record("draw", at);
        return KvControlWnd::OnDraw(buffer, left, top, right, bottom, at);
    }

    // False when the hook deleted this control: touch nothing then.
    bool Record(const std::string& what, const KvPoint* p = nullptr)
    {
        if (log)
            log->push_back(name + " " + what +
                           (p ? " " + std::to_string(p->x) + "," + std::to_string(p->y) : std::string()));
        if (!hook)
            return true;
        KvWndDeleteProbe probe(this);
        std::function<void(const std::string&)> run = hook;  // the hook may delete this control
        run(what);
        return !probe.IsDeleted();
    }
};

// What the test maker of statics and buttons makes.
class TestStatic : public TestControl
{
public:
    KV_DECLARE_WND_CLASS(TestStatic, TestControl)

    KvControlSpec spec;
    enum { CharWidth = 7, LineHeight = 15 };

    ~TestStatic() override
    {
        if (spec.ownImage)
            delete spec.image;
    }

    KvSize GetIdealSize(const KvSizeRequest*) override
    {
        return KvSize(spec.text.GetLength() * CharWidth, LineHeight);
    }

    static int made;
    static EventLog* makeLog;  // the log of the statics made from now on
    static KvControlWnd* Make(KvCompositeWnd* parent, const KvControlSpec& spec)
    {
        auto* control = new TestStatic();
        control->spec = spec;
        control->name = "static";
        control->log = makeLog;
        control->Create(KvWndPtr(parent));
        ++made;
        return control;
    }
};
inline int TestStatic::made = 0;
inline EventLog* TestStatic::makeLog = nullptr;

// Test makers for the kinds the tests use, for the lifetime of the object.
class TestMakers
{
public:
    TestMakers() = default;

private:
    KvScopedControlMaker m_static{KV_CONTROL_STATIC, &TestStatic::Make};
    KvScopedControlMaker m_button{KV_CONTROL_BUTTON, &TestStatic::Make};
    KvScopedControlMaker m_image{KV_CONTROL_IMAGE_STATIC, &TestStatic::Make};
};

inline const TestStatic* AsStatic(const KvWndPtr& handle)
{
    return handle.IsValid() && handle->IsKindOf("TestStatic") ? static_cast<const TestStatic*>(handle.Get()) : nullptr;
}

}  // namespace kvtest
