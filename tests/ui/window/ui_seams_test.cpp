// The seams the window system fills below itself, on a real server: the
// graphical application's display and main loop, the product definition's
// main-frame activation, the tool library's main-frame notice, and slot 19
// of the built libKvTools.so.
#include "UITestSupport.h"

#include "app/CKvToolsApp.h"
#include "settings/CProductInfo.h"
#include "system/IKvTools.h"
#include "system/KvProcessInfo.h"
#include "system/KvSharedTools.h"

#include <thread>

namespace {

using kvtest::LogWnd;
using kvtest::Owned;

class UISeamsTest : public kvtest::UIXTest
{
protected:
    void TearDown() override
    {
        if (CProcessInfo* info = CProcessInfo::GetInstance(false))
            info->SetMainWindow(0);
        UIXTest::TearDown();
    }
};

// One graphical application per program; its KvApp part is the current one.
KvGraphicalApp& App()
{
    static KvGraphicalApp app;
    return app;
}

TEST_F(UISeamsTest, TheGraphicalApplicationOpensTheDisplayAndRunsTheLoop)
{
    KvGraphicalApp& app = App();
    ASSERT_TRUE(app.InitGraphics());
    EXPECT_EQ(static_cast<void*>(m_display), app.GetDisplay());

    // RunMain runs the loop for as long as the recorded main window lives.
    Owned<LogWnd> w(MakeShownWindow());
    CProcessInfo::GetInstance(true)->SetMainWindow(w->GetHandle());
    LogWnd* target = w.get();
    target->onApp = [target](intptr_t command) {
        if (command == 2)
            target->DestroyWindow();
    };
    std::thread poster([target] {
        usleep(50 * 1000);
        target->PostMessage(KV_WM_APP_MESSAGE, 1, 0);
        target->PostMessage(KV_WM_APP_MESSAGE, 2, 0);
    });
    app.RunMain();
    poster.join();
    EXPECT_EQ((std::vector<std::string>{"app 1 0", "app 2 0", "terminate"}),
              std::vector<std::string>(w->log->end() - 3, w->log->end()));

    app.ShutdownGraphics();
    EXPECT_EQ(nullptr, app.GetDisplay());
    EXPECT_EQ(nullptr, m_ui->GetDisplay(false));
    m_display = nullptr;
}

TEST_F(UISeamsTest, WithoutADisplayTheApplicationHasNoGraphics)
{
    m_msg.reset();
    m_ui->CloseDisplay();
    m_display = nullptr;
    kvtest::ScopedDisplay none(nullptr);
    EXPECT_FALSE(App().InitGraphics());
    EXPECT_EQ(nullptr, App().GetDisplay());
}

TEST_F(UISeamsTest, MainFrameActivationAndNoticeReachTheRecordedWindow)
{
    Owned<LogWnd> w(MakeShownWindow());
    KvSetProductWindowHooks({&KvGetMainFrameId, &KvNativeWindowExists, &KvSendNativeMessage});
    CProductInfo info;
    EXPECT_FALSE(info.HasMainFrameWindow());
    EXPECT_FALSE(info.ActivateMainFrameWindow());

    CProcessInfo::GetInstance(true)->SetMainWindow(w->GetHandle());
    EXPECT_EQ(uintptr_t(w->GetHandle()), info.GetMainFrameWindow());
    EXPECT_EQ(w->GetHandle(), GetMainFrameWindow(nullptr, true));
    w->log->clear();
    // Sent at once, on this thread.
    EXPECT_TRUE(info.ActivateMainFrameWindow());
    EXPECT_EQ((std::vector<std::string>{"app 20007 1"}), *w->log);

    // The tool library's notice is posted.
    EXPECT_TRUE(KvNotifyMainFrame(KV_WM_APP_MESSAGE, 10039, 0));
    ASSERT_TRUE(PumpUntil([&] { return w->Has("app 10039 0"); }));

    // A recorded window that is gone is no main frame to activate.
    const KvNativeId id = w->GetHandle();
    w->DestroyWindow();
    EXPECT_FALSE(KvNativeWindowExists(id));
    EXPECT_FALSE(info.ActivateMainFrameWindow());
    EXPECT_FALSE(KvNotifyMainFrame(KV_WM_APP_MESSAGE, 1, 0));
    KvSetProductWindowHooks({nullptr, nullptr, nullptr});
}

TEST_F(UISeamsTest, TheBuiltToolLibraryAnswersSlot19)
{
    CKvSharedToolsHelper& loader = CKvSharedToolsHelper::GetInstance();
    ASSERT_TRUE(loader.LoadToolsLibrary(kvtest::Wide(KV_TOOLS_LIB_DIR).c_str()));
    IKvTools* tools = loader.GetTools();
    ASSERT_NE(nullptr, tools);
    KvUI* theirs = tools->GetUI(true);
    ASSERT_NE(nullptr, theirs);
    EXPECT_NE(m_ui.get(), theirs);
    EXPECT_EQ(theirs, tools->GetUI(false));
    // The library's own service, with its own connection and members.
    EXPECT_EQ(nullptr, theirs->GetDisplay(false));
    Display* display = theirs->GetDisplay(true);
    ASSERT_NE(nullptr, display);
    EXPECT_NE(m_display, display);
    EXPECT_NE(0u, theirs->GetUserMessageAtom());
    ASSERT_NE(nullptr, theirs->GetWndPool(true));
    EXPECT_EQ(nullptr, theirs->GetWndPool(true)->Find(12345, true));
    EXPECT_NE(nullptr, theirs->GetCmdManager(true));
    EXPECT_NE(nullptr, theirs->GetMessageLoop(true));
    EXPECT_DOUBLE_EQ(1.0, theirs->GetScaler(true)->GetScale());
    EXPECT_EQ(0, theirs->CloseDisplay());  // XCloseDisplay's success
    EXPECT_EQ(nullptr, theirs->GetDisplay(false));
    // Kept loaded to the end, as a program keeps it.
}

}  // namespace
