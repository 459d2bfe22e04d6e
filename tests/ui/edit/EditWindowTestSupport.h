// The edit field in a real window on a private Xvfb: made by the composite's
// factory operation once the edit module registered its maker, with the
// tool library's skin manager, colour table and fonts, the test skin's
// search-box items and the built image library. The window hands the
// pointer and the keys on to its controls, as dialogs do.
//
//   class MyTest : public edittest::EditWindowTest {};
//   TEST_F(MyTest, Types)
//   {
//       KvEditCtrl* e = Field(L"", KvRect(10, 10, 210, 33));
//       ...
//   }
#pragma once

#include "EditFieldTestSupport.h"

#include "ui/window/UITestSupport.h"

#include <chrono>

namespace edittest {

using namespace kvtest;

// A logging window that also hands the pointer and the context menu on to
// its controls, as dialogs do.
class FieldHost : public LogWnd
{
public:
    intptr_t OnMouseMoveRaw(KvPoint* p) override
    {
        LogWnd::OnMouseMoveRaw(p);
        return KvSystemWnd::OnMouseMoveRaw(p);
    }
    intptr_t OnLButtonDown(KvPoint* p) override
    {
        LogWnd::OnLButtonDown(p);
        return KvSystemWnd::OnLButtonDown(p);
    }
    intptr_t OnLButtonUp(KvPoint* p) override
    {
        LogWnd::OnLButtonUp(p);
        return KvSystemWnd::OnLButtonUp(p);
    }
    intptr_t OnRButtonDown(KvPoint* p) override
    {
        LogWnd::OnRButtonDown(p);
        return KvSystemWnd::OnRButtonDown(p);
    }
    intptr_t OnRButtonUp(KvPoint* p) override
    {
        LogWnd::OnRButtonUp(p);
        return KvSystemWnd::OnRButtonUp(p);
    }
    bool OnContextMenu(KvWndPtr* window, KvPoint* screen) override
    {
        LogWnd::OnContextMenu(window, screen);
        return KvSystemWnd::OnContextMenu(window, screen);
    }
    intptr_t OnKeyDown(int virtualKey, int repeat, int flags) override
    {
        LogWnd::OnKeyDown(virtualKey, repeat, flags);
        return KvSystemWnd::OnKeyDown(virtualKey, repeat, flags);
    }
    intptr_t OnKeyUp(int virtualKey, int repeat, int flags) override
    {
        LogWnd::OnKeyUp(virtualKey, repeat, flags);
        return KvSystemWnd::OnKeyUp(virtualKey, repeat, flags);
    }
    intptr_t OnChar(int character, int repeat, int flags) override
    {
        LogWnd::OnChar(character, repeat, flags);
        return KvSystemWnd::OnChar(character, repeat, flags);
    }
};

class EditWindowTest : public kvtest::UIXTest
{
protected:
    void SetUp() override
    {
        UIXTest::SetUp();
        if (Stopped())
            return;
        const std::string install = ctltest::SharedInstall() + "/";
        setenv("HOME", (install + "home").c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", install.c_str(), 1);
        KvInstallToolsServiceHooks();
        {
            // The services the product definition starts keep no connection
            // of their own to this test's server.
            ScopedDisplay noDisplay(nullptr);
            ASSERT_TRUE(CKvSharedToolsHelper::GetInstance().LoadToolsLibrary(L""));
            ASSERT_TRUE(LoadProductInfo(L"", 1, false, false, 0, 0, 0));
        }
        ASSERT_NE(nullptr, GetImageApp());
        KvRegisterControlMakers();
        KvRegisterEditControls();
        KvInstallSkinControlHooks();
        ctltest::SkinOptions options;
        AddSearchBoxItems(options);
        const std::string folder = m_dir.File("skin") + "/";
        ASSERT_TRUE(ctltest::WriteTestSkin(folder, options));
        IKvSkinning* skin = GetSkinning(true);
        ASSERT_TRUE(skin && skin->LoadSkinFolder(FromUTF8(folder).GetString()));
        FieldHost* host = new FieldHost();
        ASSERT_TRUE(CreateSystemWindow(Params(host, 0, KV_WS_CAPTION | KV_WS_MINMAX_BOX | KV_WS_VISIBLE,
                                              KvRect(20, 20, 420, 320), L"Fields")));
        m_window.reset(new Owned<LogWnd>(host));
        w = m_window->get();
        ASSERT_TRUE(PumpUntil([&] { return w->Count("paint") > 0; }));
    }
    void TearDown() override
    {
        m_window.reset();
        m_clock.reset();
        KvSetControlMaker(KV_CONTROL_EDIT, nullptr);
        KvSetControlSkinHooks(KvControlSkinHooks());
        KvSetToolsServiceHooks(KvToolsServiceHooks());
        UIXTest::TearDown();
    }

    // A field of the window, its options set before it is placed.
    KvEditCtrl* Field(const wchar_t* text, const KvRect& r, const std::function<void(KvEditCtrl&)>& options = {})
    {
        KvTypedWndPtr<KvEditCtrl> e = w->AddEditCtrl(L"");
        EXPECT_TRUE(e.IsValid());
        if (!e.IsValid())
            return nullptr;
        if (options)
            options(*e.Get());
        e->SetText(text, KvEditCtrlData::ChangeQuiet, false);
        e->SetWindowPos(r.left, r.top, r.right, r.bottom, 0, nullptr);
        return e.Get();
    }

    // The notifications of a field, in order.
    struct Heard
    {
        std::vector<int> codes;
        int Count(int code) const { return int(std::count(codes.begin(), codes.end(), code)); }
    };
    static void Listen(KvEditCtrl* e, Heard* heard)
    {
        for (int code : {20, 21, 22, 23, 1000, 1001, 1002})
        {
            KvCallbackHandlers h;
            h.plain = [heard, code] { heard->codes.push_back(code); };
            e->AddNotificationCallback(nullptr, code, h);
        }
    }

    // The screen point of a point of a control.
    static KvPoint OnScreen(KvWnd* control, KvPoint p)
    {
        control->ClientToScreen(&p);
        return p;
    }
    void ClickAt(const KvPoint& screen)
    {
        ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(screen.x), std::to_string(screen.y)}));
        ASSERT_EQ(0, XdotoolPumping({"click", "1"}));
    }
    // The keys (xdotool's names, "ctrl+Right"), as a user presses them one
    // after another; every event they caused has been dispatched on return.
    // Keys of the keyboard map only: the loop does not run while xdotool
    // does (which a stepped clock needs: it would never end a pump's wait).
    void Keys(const std::vector<std::string>& keys)
    {
        std::vector<std::string> args{"key"};
        args.insert(args.end(), keys.begin(), keys.end());
        ASSERT_EQ(0, Xdotool(args));
        ASSERT_TRUE(Sentinel(w));
    }
    // Button 1 at the point of the control, then the sentinel.
    void ClickOn(KvWnd* control, const KvPoint& p, int clicks = 1)
    {
        const KvPoint screen = OnScreen(control, p);
        ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(screen.x), std::to_string(screen.y)}));
        ASSERT_EQ(0, Xdotool({"click", "--repeat", std::to_string(clicks), "--delay", "20", "1"}));
        ASSERT_TRUE(Sentinel(w));
    }
    void UseManualClock()
    {
        m_clock.reset(new KvScopedClock(&clock));
    }

    TempDir m_dir{"kvedit-window"};
    std::unique_ptr<Owned<LogWnd>> m_window;
    LogWnd* w = nullptr;
    ManualClock clock;
    std::unique_ptr<KvScopedClock> m_clock;
};

}  // namespace edittest
