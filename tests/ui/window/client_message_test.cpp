// Posted messages and client messages: what a posted message carries over X
// (an id into this process's queue, nothing else), what other clients can
// make a window do with client messages (close it through WM_PROTOCOLS, and
// nothing more), and the queue of a window that is gone.
#include "UITestSupport.h"

#include "runtime/KvCmdTarget.h"

namespace {

using kvtest::LogWnd;
using kvtest::Owned;

class ClientMessageTest : public kvtest::UIXTest
{
protected:
    // A client message from another connection, as any client can send one.
    void SendFrom(Display* other, Window window, const char* type, long l0, long l1 = 0, long l2 = 0)
    {
        XEvent e;
        std::memset(&e, 0, sizeof(e));
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(other, type, False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = l0;
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        XSendEvent(other, window, False, NoEventMask, &e);
        XSync(other, False);
    }
    long AtomOf(Display* d, const char* name) { return long(XInternAtom(d, name, False)); }
};

TEST_F(ClientMessageTest, AnotherClientCanOnlyAskForClose)
{
    Owned<LogWnd> w(MakeShownWindow());
    Display* other = Connect();
    ASSERT_NE(nullptr, other);
    const Window id = w->GetHandle();
    const long deleteAtom = AtomOf(other, "WM_DELETE_WINDOW");
    w->log->clear();

    // The posted-message atom with ids this process never queued, and the
    // pointer-carrying messages among them.
    for (long made : {1L, 2L, 12345L, 0x7fffffffL, -1L})
        SendFrom(other, id, "Tavrin User Message", made, 7, 8);
    for (long message : {34869L, 34969L, 34968L, long(KV_WM_APP_MESSAGE)})
        SendFrom(other, id, "Tavrin User Message", message, 0x1000, 0x2000);
    // Other atoms with message numbers, and the close atom outside WM_PROTOCOLS.
    SendFrom(other, id, "SOME_OTHER_ATOM", KV_WM_APP_MESSAGE, 1, 2);
    SendFrom(other, id, "WM_DELETE_WINDOW", deleteAtom);
    SendFrom(other, id, "WM_PROTOCOLS", AtomOf(other, "WM_TAKE_FOCUS"));
    ASSERT_TRUE(Sentinel(w.get()));
    EXPECT_EQ(1u, w->log->size()) << w->Joined();  // the sentinel alone

    SendFrom(other, id, "WM_PROTOCOLS", deleteAtom);
    ASSERT_TRUE(Sentinel(w.get()));
    EXPECT_EQ(1, w->Count("close")) << w->Joined();
    EXPECT_EQ(0, w->Count("message")) << w->Joined();
}

TEST_F(ClientMessageTest, PostedMessagesCarryTheirValuesInTheProcess)
{
    Owned<LogWnd> w(MakeShownWindow());
    w->log->clear();
    const long deleteAtom = long(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    int object = 0;
    const intptr_t pointer = reinterpret_cast<intptr_t>(&object);
    // A number equal to the close atom is a message like any other.
    ASSERT_TRUE(w->PostMessage(unsigned(deleteAtom), 3, 4));
    ASSERT_TRUE(w->PostMessage(KV_WM_PAINT_INTO, pointer, -1));
    ASSERT_TRUE(w->PostMessage(1234, INTPTR_MAX, INTPTR_MIN));
    EXPECT_EQ(3, m_ui->GetPostedMessageCount());
    ASSERT_TRUE(Sentinel(w.get()));
    EXPECT_EQ(0, w->Count("close"));
    EXPECT_TRUE(w->Has("message " + std::to_string(deleteAtom) + " 3 4")) << w->Joined();
    EXPECT_TRUE(w->Has("message " + std::to_string(KV_WM_PAINT_INTO) + " " + std::to_string(pointer) + " -1"));
    EXPECT_TRUE(w->Has("message 1234 " + std::to_string(INTPTR_MAX) + " " + std::to_string(INTPTR_MIN)));
    EXPECT_EQ(0, m_ui->GetPostedMessageCount());
}

TEST_F(ClientMessageTest, OnlyWindowsOfThePoolTakePosts)
{
    Owned<LogWnd> w(MakeShownWindow());
    Display* other = Connect();
    ASSERT_NE(nullptr, other);
    const Window foreign = kvtest::CreateTestWindow(other, 20, 20);
    KvWndPtr wrapper;
    wrapper.AttachHandle(foreign);
    ASSERT_TRUE(wrapper.IsValid());
    EXPECT_EQ(KvWndPtr::ModeOwned, wrapper.GetMode());
    EXPECT_FALSE(wrapper->PostMessage(KV_WM_APP_MESSAGE, 1, 2));
    EXPECT_FALSE(m_ui->PostWindowMessage(0, KV_WM_APP_MESSAGE, 1, 2));
    EXPECT_EQ(0, m_ui->GetPostedMessageCount());
}

TEST_F(ClientMessageTest, AWindowThatIsGoneLeavesNothingQueued)
{
    Owned<LogWnd> keep(MakeShownWindow());
    LogWnd* doomed = MakeShownWindow(KvRect(300, 20, 360, 80));
    const KvNativeId id = doomed->GetHandle();
    ASSERT_TRUE(doomed->PostMessage(KV_WM_APP_MESSAGE, 1, 0));
    ASSERT_TRUE(doomed->PostMessage(KV_WM_APP_MESSAGE, 2, 0));
    EXPECT_EQ(2, m_ui->GetPostedMessageCount());
    doomed->DestroyWindow();
    EXPECT_EQ(0, m_ui->GetPostedMessageCount());
    delete doomed;
    ASSERT_TRUE(Sentinel(keep.get()));
    EXPECT_EQ(nullptr, m_ui->GetWndPool(true)->Find(id, true));

    // Destroyed by another client: DestroyNotify ends it the same way.
    Owned<LogWnd> w(MakeShownWindow(KvRect(300, 20, 360, 80)));
    Display* other = Connect();
    XDestroyWindow(other, w->GetHandle());
    XSync(other, False);
    // Queued before the loop learnt of it; the send itself fails quietly.
    ASSERT_TRUE(w->PostMessage(KV_WM_APP_MESSAGE, 3, 0));
    ASSERT_TRUE(PumpUntil([&] { return w->Has("destroy"); })) << w->Joined();
    EXPECT_EQ((kvtest::Log{"terminate"}), kvtest::Log(w->log->end() - 1, w->log->end()));
    EXPECT_FALSE(w->IsWindow());
    EXPECT_EQ(KV_WND_DESTROYED, w->GetState());
    EXPECT_EQ(0, m_ui->GetPostedMessageCount());
    EXPECT_EQ(0, w->Count("app 3"));
    // The X window is gone already: the terminate step ran, nothing else does.
    EXPECT_FALSE(w->DestroyWindow());
    EXPECT_EQ(1, w->Count("terminate"));
}

class EarlyTarget : public KvCmdTarget
{
public:
    EarlyTarget() : KvCmdTarget(true) {}
    std::vector<std::string> log;

protected:
    void OnTimer(unsigned id) override
    {
        log.push_back("timer " + std::to_string(id));
        KillTimer(id);
    }
    void OnMessage(const KvCmd* cmd) override { log.push_back("record " + std::to_string(cmd->command)); }
};

TEST_F(ClientMessageTest, TimersArmedBeforeTheServiceRunFromThePump)
{
    // Before the UI service and its hooks exist, as at a program's start.
    KvSetCmdManagerSource(nullptr);
    KvSetUI(nullptr);
    EarlyTarget target;
    ASSERT_TRUE(target.SetTimer(11, 1));
    ASSERT_TRUE(target.PostMessage(7, 0, 0, 0));

    KvSetUI(m_ui.get());
    KvInstallUIHooks();
    EXPECT_EQ(KvGetDefaultCmdManager(false), m_ui->GetCmdManager(false));
    Owned<LogWnd> w(MakeShownWindow());
    ASSERT_TRUE(PumpUntil([&] { return target.log.size() >= 2; }));
    EXPECT_NE(target.log.end(), std::find(target.log.begin(), target.log.end(), "timer 11"));
    EXPECT_NE(target.log.end(), std::find(target.log.begin(), target.log.end(), "record 7"));
}

}  // namespace
