// The encoder host's window hooks filled with the window system's functions
// over native ids, as the program installs them: a command posted through
// them from a worker arrives as OnAppMessage on the UI thread.
#include "UITestSupport.h"

#include "downloader/CEncoderHost.h"

#include <thread>

namespace {

using kvtest::LogWnd;
using kvtest::Owned;

class EncoderHooksTest : public kvtest::UIXTest
{
protected:
    void SetUp() override
    {
        UIXTest::SetUp();
        if (Stopped())
            return;
        KvSetEncoderHostWindowHooks({&KvNativeWindowExists, &KvPostAppCommand, &KvGetMainFrameId});
    }
    void TearDown() override
    {
        KvSetEncoderHostWindowHooks({nullptr, nullptr, nullptr});
        if (CProcessInfo* info = CProcessInfo::GetInstance(false))
            info->SetMainWindow(0);
        UIXTest::TearDown();
    }
};

TEST_F(EncoderHooksTest, APostedCommandArrivesOnTheUIThread)
{
    Owned<LogWnd> w(MakeShownWindow());
    w->log->clear();
    const uintptr_t id = w->GetHandle();
    const KvEncoderHostWindowHooks hooks = KvGetEncoderHostWindowHooks();
    EXPECT_TRUE(hooks.windowExists(id));
    EXPECT_FALSE(hooks.windowExists(0));
    EXPECT_EQ(0u, hooks.getMainFrame());
    CProcessInfo::GetInstance(true)->SetMainWindow(id);
    EXPECT_EQ(id, hooks.getMainFrame());

    // The encoder settings' "configured" command, from a worker thread.
    std::thread worker([hooks, id] { hooks.postCommand(id, 34078); });
    worker.join();
    ASSERT_TRUE(PumpUntil([&] { return w->Has("app 34078 0"); })) << w->Joined();
    ASSERT_EQ(1u, w->messageThreads.size());
    EXPECT_TRUE(pthread_equal(GetCurrentThreadId(), w->messageThreads[0]));
    EXPECT_EQ((kvtest::Log{"app 34078 0"}), *w->log);

    // A window that is gone: nothing is queued.
    w->DestroyWindow();
    EXPECT_FALSE(hooks.windowExists(id));
    hooks.postCommand(id, 34078);
    EXPECT_EQ(0, m_ui->GetPostedMessageCount());
}

}  // namespace
