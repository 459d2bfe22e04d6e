// The window manager's states with a real window manager (openbox) on the
// test's Xvfb: maximise, restore, fullscreen and minimise as requests to the
// manager, its close request, and a focus-only SetWindowPos.
#include "UITestSupport.h"

#include <csignal>

namespace {

using kvtest::LogWnd;
using kvtest::Owned;

// Runs one openbox per test. SetUp returns normally only after the manager has framed a probe
// window, so the test bodies can send it requests at once, and TearDown stops it before the base
// class cleans up.
class WindowManagerTest : public kvtest::UIXTest
{
protected:
    void SetUp() override
    {
        UIXTest::SetUp();
        // A skip or a fatal failure inside the base SetUp returns only from that function, so it
        // has to be checked here before anything is started.
        if (Stopped())
            return;
        // "command -v" is built into the shell, hence the call through sh.
        if (kvtest::RunQuiet({"sh", "-c", "command -v openbox"}) != 0)
            GTEST_SKIP() << "openbox is not installed";
        m_config.reset(new kvtest::TempDir("kvopenbox"));
        // A home of its own, so that the manager reads no user's settings.
        kvtest::ProgramIO io;
        io.quiet = true;
        // Set in the test process before Spawn, so that the manager inherits it; TearDown removes
        // it again.
        setenv("XDG_CONFIG_HOME", m_config->Path().c_str(), 1);
        m_wm = kvtest::Spawn({"openbox", "--sm-disable"}, io);
        ASSERT_GT(m_wm, 0);
        // Ready once it manages windows: a probe window gets reparented
        // into a frame.
        Display* d = Connect();
        const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(d, probe);
        XSync(d, False);
        bool ready = false;
        // At most 500 rounds with 20 ms pauses, about ten seconds, before the start counts as
        // failed.
        for (int i = 0; i < 500 && !ready; ++i)
        {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            // The probe was created as a child of the root, so any other parent is the manager's
            // frame. A failed query leaves ready false and the loop tries again.
            if (XQueryTree(d, probe, &root, &parent, &children, &count))
                ready = parent != root;
            if (children)
                XFree(children);
            if (!ready)
                usleep(20 * 1000);
        }
        XDestroyWindow(d, probe);
        XSync(d, False);
        ASSERT_TRUE(ready) << "openbox did not start";
    }

    void TearDown() override
    {
        kvtest::Stop(m_wm);
        unsetenv("XDG_CONFIG_HOME");
        UIXTest::TearDown();
    }

    // A managed, captioned window: mapped by the manager and painted.
    LogWnd* MakeManaged(const KvRect& r)
    {
        // With a manager running, mapping is only a request, so the window need not be viewable
        // when MakeWindow returns. The wait needs both a logged paint and the server's viewable
        // state. A timeout is recorded but the window is still returned, and the callers hold it
        // in Owned.
        LogWnd* w = MakeWindow(0, KV_WS_CAPTION | KV_WS_MINMAX_BOX | KV_WS_VISIBLE, r, L"Managed");
        EXPECT_TRUE(PumpUntil([&] {
            XWindowAttributes a;
            return w->Count("paint") > 0 && XGetWindowAttributes(m_display, w->GetHandle(), &a) &&
                   a.map_state == IsViewable;
        })) << w->Joined();
        return w;
    }

    // Still -1 when SetUp ends before the spawn; TearDown runs in that case too.
    pid_t m_wm = -1;
    std::unique_ptr<kvtest::TempDir> m_config;
};

// The manager answers in its own time, so maximise, restore and minimise are each followed by
// pumping until the result shows. State and size are awaited separately, because one can arrive
// before the other.
TEST_F(WindowManagerTest, MaximiseRestoreFullscreenAndMinimise)
{
    Owned<LogWnd> w(MakeManaged(KvRect(40, 40, 240, 190)));
    const KvRect normal = w->GetClientRect();
    EXPECT_FALSE(w->IsMaximized());

    w->ShowWindow(KvBasicWnd::ShowMaximize);
    ASSERT_TRUE(PumpUntil([&] { return w->IsMaximized(); }));
    ASSERT_TRUE(PumpUntil([&] { return w->GetClientRect().Width() > normal.Width(); })) << w->Joined();
    EXPECT_TRUE(w->IsWindowVisible(false, false));

    w->ShowWindow(KvBasicWnd::ShowRestore);
    ASSERT_TRUE(PumpUntil([&] { return !w->IsMaximized(); }));
    ASSERT_TRUE(PumpUntil([&] { return w->GetClientRect().Width() == normal.Width(); })) << w->Joined();

    // Fullscreen is a size request with its own bit; a later size without it ends it.
    const KvRect r = w->GetRect();
    w->SetWindowPos(r.left, r.top, r.right, r.bottom, KvBasicWnd::PosFullscreen, nullptr);
    // The flag is expected right after the call, without pumping; only the new size has to wait
    // for the manager.
    EXPECT_TRUE(w->IsFullscreen());
    ASSERT_TRUE(PumpUntil([&] { return w->GetClientRect() == KvRect(0, 0, 640, 480); })) << w->Joined();
    w->SetWindowPos(r.left, r.top, r.right, r.bottom, 0, nullptr);
    EXPECT_FALSE(w->IsFullscreen());
    // Any width below the full 640 passes: the exact old rectangle is not demanded.
    ASSERT_TRUE(PumpUntil([&] { return w->GetClientRect().Width() < 640; })) << w->Joined();

    w->ShowWindow(KvBasicWnd::ShowMinimize);
    ASSERT_TRUE(PumpUntil([&] { return w->IsMinimized(); }));
    EXPECT_FALSE(w->IsWindowVisible(false, true));
    w->ShowWindow(KvBasicWnd::ShowRestore);
    ASSERT_TRUE(PumpUntil([&] { return !w->IsMinimized(); }));
}

// Plays a taskbar: a client message asks the manager to close the window, and the manager passes
// the request on to it.
TEST_F(WindowManagerTest, TheManagersCloseRequestEndsInOnClose)
{
    Owned<LogWnd> w(MakeManaged(KvRect(40, 40, 240, 190)));
    Display* pager = Connect();
    XEvent e;
    std::memset(&e, 0, sizeof(e));
    e.xclient.type = ClientMessage;
    e.xclient.window = w->GetHandle();
    e.xclient.message_type = XInternAtom(pager, "_NET_CLOSE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = 2;  // a pager asks
    // The message goes to the root window with the substructure masks, since that is where a
    // window manager listens; sent to the window itself it would bypass the manager.
    XSendEvent(pager, DefaultRootWindow(pager), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(pager, False);
    ASSERT_TRUE(PumpUntil([&] { return w->Has("close"); })) << w->Joined();
    EXPECT_EQ(0, w->Count("message"));
}

TEST_F(WindowManagerTest, NoMoveNoSizeMovesOnlyTheFocus)
{
    Owned<LogWnd> a(MakeManaged(KvRect(40, 40, 200, 160)));
    Owned<LogWnd> b(MakeManaged(KvRect(260, 60, 420, 180)));
    XSetInputFocus(m_display, b->GetHandle(), RevertToParent, CurrentTime);
    XSync(m_display, False);
    // The manager may still be handing focus to the newly mapped windows, so the starting point is
    // polled rather than assumed.
    ASSERT_TRUE(PumpUntil([&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        return focus == b->GetHandle();
    }));
    const KvRect before = a->GetWindowRect();
    const int moves = a->GetMoveCount();
    // The four zeros would send the window to the corner with no size if the two flags did not
    // make the call ignore them.
    EXPECT_TRUE(a->SetWindowPos(0, 0, 0, 0, KV_SWP_NOMOVE | KV_SWP_NOSIZE, nullptr));
    ASSERT_TRUE(Sentinel(a.get()));
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    EXPECT_EQ(a->GetHandle(), focus);
    EXPECT_EQ(before, a->GetWindowRect());
    // The call still counts as one move although the rectangle is the same.
    EXPECT_EQ(moves + 1, a->GetMoveCount());

    // With NOACTIVATE as well nothing changes at all.
    XSetInputFocus(m_display, b->GetHandle(), RevertToParent, CurrentTime);
    XSync(m_display, False);
    // b has the focus again by now, so a call that still activated a would show in the next query.
    EXPECT_TRUE(a->SetWindowPos(0, 0, 0, 0, KV_SWP_NOMOVE | KV_SWP_NOSIZE | KV_SWP_NOACTIVATE, nullptr));
    ASSERT_TRUE(Sentinel(a.get()));
    XGetInputFocus(m_display, &focus, &revert);
    EXPECT_EQ(b->GetHandle(), focus);
}

}  // namespace
