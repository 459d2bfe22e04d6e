// Window operations the controls call, on the core with the fake native
// side: whether a window and its ancestors are alive, input kinds and the
// hit test, activation through the native window with the focus, and the
// focus service's refusal of windows that take no focus.
#include "WindowTestSupport.h"

#include "ui/window/KvUI.h"
#include "ui/window/KvUIFocus.h"
#include "ui/window/KvWndPtr.h"

#include <gtest/gtest.h>

namespace {

using kvtest::FakeNativeSide;
using kvtest::FakeWnd;

// A native top-level window that records BringWindowToTop; it can delete a
// window while it runs.
class NativeWnd : public FakeWnd
{
public:
    std::vector<bool> raises;
    FakeWnd* deleteOnRaise = nullptr;
    void BringWindowToTop(bool raiseSelf) override
    {
        raises.push_back(raiseSelf);
        if (deleteOnRaise)
        {
            delete deleteOnRaise;
            deleteOnRaise = nullptr;
        }
    }
};

// A control that takes hover and the cursor but no presses (a plain static).
class PlainWnd : public FakeWnd
{
public:
    bool AcceptsInput(int kind, bool includeAncestors) override
    {
        return kind != KV_INPUT_PRESS && FakeWnd::AcceptsInput(kind, includeAncestors);
    }
};

struct Tree
{
    NativeWnd top;
    FakeWnd panel;
    FakeWnd control;
    Tree()
    {
        top.handle = 7;
        top.topLevel = true;
        top.rect = KvRect(0, 0, 400, 300);
        top.Create();
        panel.rect = KvRect(10, 10, 210, 110);
        panel.Create(&top);
        control.rect = KvRect(5, 5, 55, 25);
        control.Create(&panel);
    }
};

TEST(WindowOperations, AliveWindowsAndTheirAncestors)
{
    struct Case
    {
        const char* what;
        int state;
        bool alive;
    };
    const Case cases[] = {
        {"constructed", KV_WND_NOT_CREATED, false}, {"creating", KV_WND_CREATING, true},
        {"created", KV_WND_CREATED, true},          {"destroying", KV_WND_DESTROYING, false},
        {"destroyed", KV_WND_DESTROYED, false},     {"foreign", KV_WND_FOREIGN, true},
        {"message only", KV_WND_MESSAGE_ONLY, true},
    };
    for (const Case& c : cases)
    {
        FakeWnd w;
        w.ForceState(c.state);
        EXPECT_EQ(c.alive, w.IsAlive(false)) << c.what;
        EXPECT_EQ(c.alive, w.IsAlive(true)) << c.what;  // no parent
    }

    Tree t;
    EXPECT_TRUE(t.control.IsAlive(true));
    t.panel.Destroy();
    EXPECT_TRUE(t.control.IsAlive(false));
    EXPECT_FALSE(t.control.IsAlive(true));

    // The walk ends at the top-level window: what lies above it does not count.
    Tree u;
    FakeWnd above;
    above.Create();
    u.top.SetParent(KvWndPtr(&above));
    above.Destroy();
    EXPECT_TRUE(u.control.IsAlive(true));
}

TEST(WindowOperations, InputKindsAndTheHitTest)
{
    Tree t;
    struct Case
    {
        int kind;
        bool enabled;
        bool parentEnabled;
        bool visible;
        bool withAncestors;
        bool accepted;
    };
    const Case cases[] = {
        {KV_INPUT_ANY, false, false, false, true, true},  // geometry only: always
        {KV_INPUT_HOVER, true, true, true, true, true},
        {KV_INPUT_PRESS, false, true, true, false, false},
        {KV_INPUT_CURSOR, true, true, false, false, false},
        {KV_INPUT_PRESS, true, false, true, false, true},  // the parent is not asked
        {KV_INPUT_PRESS, true, false, true, true, false},
    };
    for (const Case& c : cases)
    {
        t.control.EnableWindow(c.enabled);
        t.panel.EnableWindow(c.parentEnabled);
        t.control.ShowWindow(c.visible ? KV_SW_SHOW : KV_SW_HIDE);
        EXPECT_EQ(c.accepted, t.control.AcceptsInput(c.kind, c.withAncestors))
            << "kind " << c.kind << " enabled " << c.enabled << " parent " << c.parentEnabled << " visible "
            << c.visible << " ancestors " << c.withAncestors;
    }

    // A control refusing a kind is missed by that hit test only.
    PlainWnd label;
    label.rect = KvRect(0, 0, 40, 20);
    label.Create(&t.panel);
    KvPoint inside(3, 3), outside(40, 3);
    EXPECT_TRUE(label.HitTest(&inside, KV_INPUT_HOVER));
    EXPECT_TRUE(label.HitTest(&inside, KV_INPUT_CURSOR));
    EXPECT_FALSE(label.HitTest(&inside, KV_INPUT_PRESS));
    EXPECT_TRUE(label.HitTest(&inside, KV_INPUT_ANY));
    EXPECT_FALSE(label.HitTest(&outside, KV_INPUT_ANY));
}

TEST(WindowOperations, ActivateRaisesTheNativeWindowAndTakesTheFocus)
{
    FakeNativeSide native;
    Tree t;
    t.control.Activate(true);
    // The control is no native window: its native window is raised, not
    // mapped itself; then the control takes the focus.
    EXPECT_EQ((std::vector<bool>{false}), t.top.raises);
    EXPECT_EQ(&t.control, native.focus.Get());

    // Focus already there: raised again, no new focus request.
    native.focusRequests.clear();
    t.control.Activate(false);
    EXPECT_EQ(2u, t.top.raises.size());
    EXPECT_TRUE(native.focusRequests.empty());

    // The native window itself is raised with raiseSelf.
    t.top.Activate(true);
    EXPECT_TRUE(t.top.raises.back());

    // Hidden: nothing at all.
    t.control.ShowWindow(KV_SW_HIDE);
    const size_t raises = t.top.raises.size();
    t.control.Activate(true);
    EXPECT_EQ(raises, t.top.raises.size());

    // Deleted while its native window comes up: no focus for it.
    FakeWnd* doomed = new FakeWnd();
    doomed->rect = KvRect(0, 0, 10, 10);
    doomed->Create(&t.panel);
    t.top.deleteOnRaise = doomed;
    native.focus.Release();
    native.focusRequests.clear();
    doomed->Activate(false);
    EXPECT_TRUE(native.focusRequests.empty());
}

TEST(WindowOperations, TheFocusServiceSkipsWindowsThatTakeNoFocus)
{
    struct NoFocusWnd : FakeWnd
    {
        bool AcceptsFocus() override { return false; }
    };
    KvUI ui;
    KvScopedUI scoped(&ui);
    IKvUI::CFocus* focus = ui.GetFocus(true);
    FakeWnd plain;
    plain.Create();
    NoFocusWnd refusing;
    refusing.Create();
    EXPECT_TRUE(plain.AcceptsFocus());
    focus->SetFocus(KvWndPtr(&plain));
    EXPECT_EQ(&plain, focus->GetFocus(false).Get());
    focus->SetFocus(KvWndPtr(&refusing));
    EXPECT_EQ(&plain, focus->GetFocus(false).Get());
}

TEST(WindowOperations, OptionsNotificationsReachTheParentsEvents)
{
    struct Parent : FakeWnd
    {
        std::vector<std::pair<int, std::wstring>> got;
        intptr_t OnOptionsNotify(int code, const KvString& path) override
        {
            got.emplace_back(code, path.GetString());
            return 1;
        }
    } parent;
    FakeWnd plain;
    EXPECT_EQ(0, plain.GetEvents()->OnOptionsNotify(3, L"General\\Size"));
    KvWndEvents* events = parent.GetEvents();
    EXPECT_EQ(1, events->OnOptionsNotify(3, L"General\\Size"));
    ASSERT_EQ(1u, parent.got.size());
    EXPECT_EQ(3, parent.got[0].first);
    EXPECT_EQ(L"General\\Size", parent.got[0].second);
    KvWndPtr other;
    EXPECT_EQ(0, plain.GetEvents()->OnActivate(false, &other));
}

}  // namespace
