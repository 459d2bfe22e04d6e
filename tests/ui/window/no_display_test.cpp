// Without an X display (DISPLAY unset): the UI service exists, but every
// operation that needs the display does nothing and answers false, empty or 0.
#include "UITestSupport.h"

#include "ui/window/KvClipboard.h"
#include "ui/window/KvMonitor.h"

namespace {

using kvtest::LogWnd;

class NoDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KvResetDirectOptionsHelpers();
        KvSetOptionsHelperFactory(&KvCreateDirectOptionsHelper);
        KvSetUI(&m_ui);
        KvInstallUIHooks();
    }
    void TearDown() override
    {
        KvSetCmdManagerSource(nullptr);
        KvSetGraphicsHooks(KvGraphicsHooks());
        KvSetWndHooks(KvWndHooks());
        KvSetUI(nullptr);
        KvSetOptionsHelperFactory(nullptr);
    }

    kvtest::ScopedDisplay m_none{nullptr};
    KvUI m_ui;
};

TEST_F(NoDisplayTest, EveryOperationAnswersSafely)
{
    EXPECT_EQ(nullptr, m_ui.GetDisplay(true));
    EXPECT_EQ(nullptr, m_ui.GetDisplay(true));  // tried again, still none
    EXPECT_EQ(0, m_ui.CloseDisplay());
    EXPECT_EQ(0u, m_ui.GetUserMessageAtom());

    LogWnd w;
    SystemWindowParams params;
    params.window = &w;
    params.style = KV_WS_CAPTION | KV_WS_VISIBLE;
    params.title = L"none";
    params.right = 100;
    params.bottom = 100;
    EXPECT_FALSE(CreateSystemWindow(params));
    EXPECT_FALSE(CreateChildWindow(&w, KvWndPtr(), L"child"));
    EXPECT_FALSE(w.IsWindow());
    EXPECT_EQ(0u, w.GetXCursor(KvSystemWnd::CursorArrow));
    w.SetWindowText(L"title");
    EXPECT_TRUE(w.GetWindowText().IsEmpty());
    EXPECT_TRUE(w.GetWindowClass().IsEmpty());
    EXPECT_TRUE(w.ShowWindow(KV_SW_SHOW));
    EXPECT_FALSE(w.SetWindowPos(0, 0, 10, 10, 0, nullptr));
    EXPECT_EQ(KvRect(), w.GetWindowRect());
    EXPECT_EQ(KvRect(), w.GetClientRect());
    EXPECT_EQ(KvPoint(0, 0), w.GetScreenOrigin());
    EXPECT_FALSE(w.IsMaximized());
    EXPECT_FALSE(w.IsMinimized());
    EXPECT_FALSE(w.PostMessage(KV_WM_APP_MESSAGE, 1, 2));
    EXPECT_FALSE(w.DestroyWindow());
    EXPECT_FALSE(w.CloseWindow());
    w.SetCursorById(KV_CURSOR_HAND);
    w.InvalidateRect(true, nullptr, 0);
    w.BringWindowToTop(true);
    w.SetParent(KvWndPtr());
    EXPECT_FALSE(w.UpdateCursor());

    KvMsg msg(m_ui.GetDisplay(true));
    EXPECT_FALSE(m_ui.GetMessageLoop(true)->Pump(&msg));
    m_ui.GetMessageLoop(true)->DispatchMessage(&msg);
    EXPECT_FALSE(WindowFromPoint(KvPoint(1, 1)).IsValid());
    EXPECT_FALSE(IsMouseOverWindow(KvWndPtr(&w), 1, 1));
    KvPoint p(5, 5);
    GetCursorPosition(&p);
    EXPECT_EQ(KvPoint(0, 0), p);
    EXPECT_EQ(KvPoint(0, 0), GetCursorPos());
    for (int key : {9, 16, 17, 18, 48, 65})
        EXPECT_FALSE(IsKeyDown(key)) << key;
    EXPECT_FALSE(m_ui.GetFocus(true)->GetNativeFocus().IsValid());
    uint8_t flag = 0;
    EXPECT_TRUE(KvWaitForFlag(&flag, nullptr, 1000));
    KvRunModalLoop(12345);
    EXPECT_FALSE(KvNativeWindowExists(12345));
    EXPECT_FALSE(KvNotifyMainFrame(KV_WM_APP_MESSAGE, 1, 0));
    KvPostAppCommand(12345, 1);
    EXPECT_EQ(0, KvSendNativeMessage(12345, 1, 2, 3));

    KvGraphicalApp app;
    EXPECT_FALSE(app.InitGraphics());
    app.RunMain();
}


TEST_F(NoDisplayTest, ClipboardAndMonitorsAnswerFalseOrEmpty)
{
    KvString text(L"left");
    EXPECT_FALSE(GetClipboardText(text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(SetClipboardText(L"new", false));
    EXPECT_FALSE(SetClipboardText(L"new", true));
    EXPECT_FALSE(ClearClipboard());
    EXPECT_FALSE(SetClipboardHTML(L"<b>x</b>", false));

    KvMonitor monitor;
    EXPECT_EQ(0, monitor.GetCount());
    EXPECT_FALSE(monitor.Select(0));
    EXPECT_EQ(KvRect(), monitor.GetMonitorRect());
    EXPECT_EQ(0.0f, monitor.GetMonitorHeight());
    EXPECT_EQ(KvRect(), monitor.FitRect(KvRect(0, 0, 10, 10), KvSize(50, 50)));
    EXPECT_EQ(KvSize(0, 0), monitor.GetAllMonitorsSize());
}

}  // namespace
