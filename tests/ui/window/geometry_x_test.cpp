// Where windows lie and where the pointer is, on a real server: once read, a
// window's origin and size follow the structure events (moves made by
// another client as a window manager would, a reparenting frame and its
// synthetic ConfigureNotify, a child inside a moved window) without another
// question to the server, and the answers match the server's own; the
// pointer's position comes from the events, leaving a window included, so
// neither a paint nor the pointer questions of a paint ask the server, while
// the timers that follow it outside our windows do.
#include "UITestSupport.h"

#include "ui/window/KvWndFunctions.h"
#include "ui/window/KvWndTools.h"
#include "ui/window/KvXGeometry.h"
#include "ui/window/KvXPointer.h"

using namespace kvtest;

namespace {

class GeometryTest : public UIXTest
{
protected:
    void SetUp() override
    {
        UIXTest::SetUp();
        if (Stopped())
            return;
        m_other = XOpenDisplay(DisplayString(m_display));
        ASSERT_NE(nullptr, m_other);
    }
    void TearDown() override
    {
        if (m_other)
            XCloseDisplay(m_other);
        UIXTest::TearDown();
    }

    // The window's inside on the root, as the server says.
    KvPoint ServerOrigin(unsigned long window)
    {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(m_other, window, DefaultRootWindow(m_other), 0, 0, &x, &y, &child);
        return KvPoint(x, y);
    }

    // Runs the loop until the window's structure events have come: the
    // other client's requests are done, and a sentinel posted after them
    // has passed the loop.
    bool Settle(LogWnd* w)
    {
        XSync(m_other, False);
        return Sentinel(w);
    }

    Display* m_other = nullptr;  // another client: a window manager's moves
};

TEST_F(GeometryTest, OriginsAndSizesFollowTheStructureEventsWithoutAsking)
{
    Owned<LogWnd> top(MakeShownWindow(KvRect(20, 20, 220, 170)));
    Owned<LogWnd> child(MakeWindow(0, KV_WS_CHILD | KV_WS_VISIBLE, KvRect(30, 40, 90, 80), KvString(),
                                   KvWndPtr(top.get())));
    ASSERT_TRUE(child.get());
    ASSERT_TRUE(Settle(top.get()));
    KvXGeometry& geometry = KvXGeometry::Get();
    // The first questions read both windows once.
    EXPECT_EQ(ServerOrigin(top->GetHandle()), top->GetScreenOrigin());
    EXPECT_EQ(ServerOrigin(child->GetHandle()), child->GetScreenOrigin());
    const int reads = geometry.GetReadCount();

    struct Step
    {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"moved by another client", [&] { XMoveWindow(m_other, top->GetHandle(), 300, 200); }},
        {"resized by another client", [&] { XResizeWindow(m_other, top->GetHandle(), 260, 190); }},
        {"moved and resized", [&] { XMoveResizeWindow(m_other, top->GetHandle(), 5, 7, 180, 150); }},
        {"the child moved in its parent", [&] { XMoveWindow(m_other, child->GetHandle(), 11, 13); }},
    };
    for (const Step& step : steps)
    {
        step.act();
        ASSERT_TRUE(Settle(top.get())) << step.what;
        EXPECT_EQ(ServerOrigin(top->GetHandle()), top->GetScreenOrigin()) << step.what;
        EXPECT_EQ(ServerOrigin(child->GetHandle()), child->GetScreenOrigin()) << step.what;
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(m_other, top->GetHandle(), &a));
        const KvRect client = top->GetClientRect();
        EXPECT_EQ(KvSize(a.width, a.height), KvSize(client.Width(), client.Height())) << step.what;
        KvPoint p(1, 2);
        child->ClientToScreen(&p);
        EXPECT_EQ(KvPoint(ServerOrigin(child->GetHandle()).x + 1, ServerOrigin(child->GetHandle()).y + 2), p)
            << step.what;
    }
    EXPECT_EQ(reads, geometry.GetReadCount()) << "a move was asked of the server";
}

TEST_F(GeometryTest, AFrameOfAnotherClientIsReadAtTheReparentAndItsMovesComeSynthetic)
{
    Owned<LogWnd> top(MakeShownWindow(KvRect(20, 20, 220, 170)));
    ASSERT_TRUE(Settle(top.get()));
    KvXGeometry& geometry = KvXGeometry::Get();
    EXPECT_EQ(ServerOrigin(top->GetHandle()), top->GetScreenOrigin());

    // A frame as a reparenting window manager makes one: the client at
    // (4, 24) inside it.
    const Window frame = XCreateSimpleWindow(m_other, DefaultRootWindow(m_other), 100, 80, 260, 220, 0, 0, 0);
    XMapWindow(m_other, frame);
    XReparentWindow(m_other, top->GetHandle(), frame, 4, 24);
    ASSERT_TRUE(Settle(top.get()));
    EXPECT_EQ(KvPoint(104, 104), ServerOrigin(top->GetHandle()));
    EXPECT_EQ(ServerOrigin(top->GetHandle()), top->GetScreenOrigin());
    const int reads = geometry.GetReadCount();

    // The frame moves; the client hears of it from the manager only.
    XMoveWindow(m_other, frame, 400, 300);
    XEvent event{};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.event = top->GetHandle();
    event.xconfigure.window = top->GetHandle();
    event.xconfigure.x = 404;
    event.xconfigure.y = 324;
    event.xconfigure.width = 200;
    event.xconfigure.height = 150;
    XSendEvent(m_other, top->GetHandle(), False, StructureNotifyMask, &event);
    ASSERT_TRUE(Settle(top.get()));
    EXPECT_EQ(KvPoint(404, 324), ServerOrigin(top->GetHandle()));
    EXPECT_EQ(ServerOrigin(top->GetHandle()), top->GetScreenOrigin());
    EXPECT_EQ(reads, geometry.GetReadCount());
    XDestroyWindow(m_other, frame);
    XSync(m_other, False);
}

TEST_F(GeometryTest, ThePointerComesFromTheEventsAndPaintsDoNotAskWhereItIs)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    Owned<LogWnd> w(MakeShownWindow(KvRect(20, 20, 220, 170)));
    ASSERT_TRUE(Settle(w.get()));
    const KvPoint origin = w->GetScreenOrigin();
    ASSERT_EQ(0, XdotoolPumping({"mousemove", std::to_string(origin.x + 50), std::to_string(origin.y + 60)}));
    ASSERT_TRUE(PumpUntil([&] { return w->Has("move 50,60"); })) << w->Joined();

    KvXPointer& pointer = KvXPointer::Get();
    const int queries = pointer.GetQueryCount();
    const int paints = w->Count("paint");
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(KvPoint(origin.x + 50, origin.y + 60), GetCursorPos());
        EXPECT_EQ(KvPoint(50, 60), GetCursorPosInWindow(KvWndPtr(w.get())));
        EXPECT_TRUE(IsMouseOverWindow(KvWndPtr(w.get())));
        w->InvalidateRect(true, nullptr, 0);
    }
    EXPECT_EQ(paints + 20, w->Count("paint"));
    EXPECT_EQ(queries, pointer.GetQueryCount()) << "the server was asked where the pointer is";

    // Leaving the window says where it went; beyond that no event follows
    // it, and the timers that need to know ask.
    ASSERT_EQ(0, XdotoolPumping({"mousemove", "600", "440"}));
    ASSERT_TRUE(Sentinel(w.get()));
    EXPECT_EQ(KvPoint(600, 440), GetCursorPos());
    EXPECT_FALSE(IsMouseOverWindow(KvWndPtr(w.get())));
    EXPECT_EQ(queries, pointer.GetQueryCount());
    ASSERT_EQ(0, XdotoolPumping({"mousemove", "610", "450"}));
    EXPECT_EQ(KvPoint(610, 450), QueryCursorPos());
    EXPECT_EQ(queries + 1, pointer.GetQueryCount());
    EXPECT_EQ(KvPoint(610, 450), GetCursorPos()) << "kept from the question";

    // Back inside, the events tell again.
    ASSERT_EQ(0, XdotoolPumping({"mousemove", std::to_string(origin.x + 7), std::to_string(origin.y + 8)}));
    ASSERT_TRUE(PumpUntil([&] { return IsMouseOverWindow(KvWndPtr(w.get())); }));
    EXPECT_EQ(KvPoint(7, 8), GetCursorPosInWindow(KvWndPtr(w.get())));
    EXPECT_EQ(queries + 1, pointer.GetQueryCount());
}

}  // namespace
