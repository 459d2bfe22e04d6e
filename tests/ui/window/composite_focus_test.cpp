// The composite window's keyboard side: moving the focus with Tab and the
// arrow keys over the tab stops, the tab order, keys and the context menu
// reaching the focused control.
#include <gtest/gtest.h>

#include "CompositeTestSupport.h"

using kvtest::EventLog;
using kvtest::FakeNativeSide;
using kvtest::HostWnd;
using kvtest::TestControl;

namespace {

// Three tab stops a, b, c in a row and d, which takes no focus.
class FocusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.rect = KvRect(100, 100, 300, 200);
        host.Create();
        a.In(&host, KvRect(0, 0, 50, 20));
        b.In(&host, KvRect(60, 0, 110, 20));
        c.In(&host, KvRect(120, 0, 170, 20));
        d.In(&host, KvRect(0, 30, 50, 50));
        for (TestControl* t : {&a, &b, &c})
            t->SetTabStop(true);
        log.clear();
    }

    // Sends the key as the event loop would and answers whether it moved the focus.
    bool Press(int key, bool shift = false, bool control = false)
    {
        native.keysDown.clear();
        if (shift)
            native.keysDown.insert(KV_VK_SHIFT);
        if (control)
            native.keysDown.insert(KV_VK_CONTROL);
        native.eventKey = key;
        int event = 0;  // the key translation of the fake native side ignores the event
        return host.PreTranslateMessage(reinterpret_cast<_XEvent*>(&event));
    }

    std::string Focus() const
    {
        KvWnd* f = native.focus.Get();
        if (!f)
            return "none";
        if (f == &host)
            return "host";
        return f->IsKindOf("TestControl") ? static_cast<TestControl*>(f)->name : "other";
    }

    FakeNativeSide native;
    EventLog log;
    HostWnd host;
    TestControl a{"a", &log}, b{"b", &log}, c{"c", &log}, d{"d", &log};
};

TEST_F(FocusTest, TabAndArrowsMoveAmongTheStops)
{
    struct Case
    {
        const char* from;
        int key;
        bool shift, control;
        bool moved;
        const char* to;
    } cases[] = {
        {"host", KV_VK_TAB, true, false, true, "b"},  // from -1 back one step: the second of three
        {"host", KV_VK_TAB, false, false, true, "a"},
        {"d", KV_VK_TAB, false, false, true, "a"},    // a focus outside the stops counts as -1
        {"a", KV_VK_TAB, false, false, true, "b"},
        {"c", KV_VK_TAB, false, false, true, "a"},    // round the end
        {"a", KV_VK_TAB, true, false, true, "c"},
        {"b", KV_VK_LEFT, false, false, true, "a"},
        {"b", KV_VK_RIGHT, true, false, true, "c"},   // Shift does not turn Right round
        {"a", KV_VK_TAB, false, true, false, "a"},    // Control+Tab is not ours
        {"a", KV_VK_RETURN, false, false, false, "a"},
        {"none", KV_VK_TAB, false, false, false, "none"},
    };
    TestControl* controls[] = {&a, &b, &c, &d};
    for (const Case& t : cases)
    {
        native.focus.Release();
        if (std::string(t.from) == "host")
            native.focus = &host;
        for (TestControl* x : controls)
            if (x->name == t.from)
                native.focus = x;
        EXPECT_EQ(t.moved, Press(t.key, t.shift, t.control)) << t.from << " " << t.key;
        EXPECT_EQ(t.to, Focus()) << t.from << " " << t.key << (t.shift ? " shift" : "");
    }
}

TEST_F(FocusTest, WhatIsNoStopAndWhatTurnsNavigationOff)
{
    native.focus = &a;
    b.EnableWindow(false);
    EXPECT_TRUE(Press(KV_VK_TAB));
    EXPECT_EQ("c", Focus());
    b.EnableWindow(true);
    b.Hide();
    native.focus = &a;
    Press(KV_VK_TAB);
    EXPECT_EQ("c", Focus());
    b.Show(true);
    b.SetWindowPos(60, 0, 60, 20, 0, nullptr);  // no size
    native.focus = &a;
    Press(KV_VK_TAB);
    EXPECT_EQ("c", Focus());
    b.SetWindowPos(60, 0, 110, 20, 0, nullptr);

    // A focused control that wants the key keeps it.
    native.focus = &a;
    a.wantsKeys = true;
    EXPECT_FALSE(Press(KV_VK_TAB));
    a.wantsKeys = false;

    host.SetArrowNavigation(false);
    EXPECT_FALSE(Press(KV_VK_RIGHT));
    EXPECT_TRUE(Press(KV_VK_TAB));
    host.SetTabNavigation(false);
    EXPECT_FALSE(Press(KV_VK_TAB));
    EXPECT_EQ("b", Focus());

    // Nothing to focus at all.
    HostWnd empty;
    empty.Create();
    native.focus = &empty;
    EXPECT_FALSE(empty.MoveFocus(KV_VK_TAB, false));
}

TEST_F(FocusTest, StopsInsideCompositeControlsFollowTheirComposite)
{
    TestControl panel("panel", &log), p1("p1", &log), p2("p2", &log);
    panel.In(&host, KvRect(0, 60, 100, 100));
    p1.In(&panel, KvRect(0, 0, 40, 20));
    p2.In(&panel, KvRect(50, 0, 90, 20));
    p1.SetTabStop(true);
    p2.SetTabStop(true);

    KvTypedWndPtrArray<KvWnd> stops;
    host.CollectTabStops(stops);
    ASSERT_EQ(5, stops.GetCount());
    EXPECT_EQ(&p1, stops.GetWindow(3));
    EXPECT_EQ(&p2, stops.GetWindow(4));

    native.focus = &c;
    Press(KV_VK_TAB);
    EXPECT_EQ("p1", Focus());
    // The panel, a child inside a composite that moves the focus, leaves Tab to it.
    EXPECT_FALSE(panel.MoveFocus(KV_VK_TAB, false));
    EXPECT_TRUE(host.MoveFocus(KV_VK_TAB, false));
    EXPECT_EQ("p2", Focus());

    // Keys go straight to the focused control, however deep.
    log.clear();
    host.OnKeyDown(65, 0, 0);
    EXPECT_EQ((EventLog{"p2 key 65"}), log);
}

TEST_F(FocusTest, TabOrder)
{
    auto order = [this] {
        KvPointerArray<KvCompositeWnd::CControl> records;
        host.GetTabOrder(records);
        std::string names;
        for (int i = 0; i < records.GetCount(); ++i)
            names += static_cast<TestControl*>(records.GetAt(i)->wnd.Get())->name;
        return names;
    };
    EXPECT_EQ("abcd", order());
    host.MoveInTabOrder(KvWndPtr(&c), KvWndPtr(&a));
    EXPECT_EQ("acbd", order());
    native.focus = &a;
    Press(KV_VK_TAB);
    EXPECT_EQ("c", Focus());
    host.MoveInTabOrder(KvWndPtr(&d), KvWndPtr());  // no "after": to the front
    EXPECT_EQ("dacb", order());

    // By position: top first, then left; the child table keeps its order.
    a.SetWindowPos(0, 30, 50, 50, 0, nullptr);
    d.SetWindowPos(60, 30, 110, 50, 0, nullptr);
    c.SetWindowPos(0, 0, 50, 20, 0, nullptr);
    b.SetWindowPos(60, 0, 110, 20, 0, nullptr);
    host.SetTabOrderFromScreenPosition();
    EXPECT_EQ("cbad", order());
    EXPECT_EQ(&a, host.GetControl(0).Get());
}

TEST_F(FocusTest, KeysAndTheContextMenuReachTheFocusedControl)
{
    native.focus = &b;
    host.OnKeyDown(65, 0, 0);
    host.OnChar(97, 0, 0);
    host.OnKeyUp(65, 0, 0);  // b has no key-up handler of its own: nothing logged
    EXPECT_EQ((EventLog{"b key 65", "b char 97"}), log);

    // The composite itself, or a window elsewhere, is no focused control of its.
    log.clear();
    native.focus = &host;
    EXPECT_EQ(0, host.OnKeyDown(65, 0, 0));
    HostWnd elsewhere;
    TestControl stranger("stranger", &log);
    stranger.In(&elsewhere, KvRect(0, 0, 5, 5));
    log.clear();
    native.focus = &stranger;
    host.OnKeyDown(65, 0, 0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(nullptr, host.GetFocusedControl());

    // (-1, -1): the focused control's menu; otherwise the control under the
    // screen point, given the point unconverted.
    native.focus = &b;
    KvPoint keyboard(-1, -1), overC(225, 105), overNothing(290, 190);
    EXPECT_TRUE(host.OnContextMenu(nullptr, &keyboard));
    EXPECT_TRUE(host.OnContextMenu(nullptr, &overC));
    EXPECT_FALSE(host.OnContextMenu(nullptr, &overNothing));
    EXPECT_EQ((EventLog{"b menu -1,-1", "c menu 225,105"}), log);

    // The capture control stands in for a focused composite.
    native.focus = &host;
    EXPECT_EQ(&host, host.GetFocusOrCaptureControl().Get());
    a.SetCapture();
    EXPECT_EQ(&a, host.GetFocusOrCaptureControl().Get());
    native.focus = &b;
    EXPECT_EQ(&b, host.GetFocusOrCaptureControl().Get());
}

}  // namespace
