// The popup tests on a private Xvfb: the test's own UI service, the tool
// library's copy (skin manager, product fonts, translation), the built image
// library and the flat test skin, with the control and edit makers
// registered, as a dialog of the program has them.
//
//   class MyTest : public popuptest::PopupXTest {};
//   TEST_F(MyTest, EndsWithOK)
//   {
//       popuptest::Probe<KvOkCancelPopupWnd> p;
//       Later(50, [&] { p.ClickOK(true); });
//       EXPECT_EQ(1, p.DoModal(KvWndPtr(), KvSize(200, 100)));
//   }
//
// Later runs code from a timer of a hidden window while a modal run pumps
// the loop; SendFromOutside sends client messages from a second connection,
// as a window manager or another program would.
#pragma once

#include "ui/controls/ControlsTestSupport.h"

#include "ui/edit/KvEditControls.h"
#include "ui/edit/KvEditCtrl.h"
#include "ui/menus/KvOkCancelPopupWnd.h"
#include "ui/menus/KvTextPopupWnd.h"
#include "ui/window/KvControlsWndLayouts.h"
#include "ui/window/KvWndFunctions.h"

#include "ui/window/UITestSupport.h"

#include <functional>
#include <map>

namespace popuptest {

using kvtest::FromUTF8;

// A popup class with the answers a test sets.
template <class Base>
class Probe : public Base
{
public:
    int type = 0;
    KvString title = L"Probe";
    KvString placement;
    bool restores = true;
    std::function<void(Probe*)> onInit;

    int GetPopupType() override { return type; }
    KvString GetTitle() override { return title; }
    KvString GetPlacementName() override { return placement; }
    bool RestoresSize() override { return restores; }
    void OnInitialize() override
    {
        Base::OnInitialize();
        if (onInit)
            onInit(this);
    }
};

// An OK/Cancel popup whose row the test chooses.
class RowPopup : public Probe<KvOkCancelPopupWnd>
{
public:
    bool apply = false;
    bool help = false;
    bool left = false;
    bool withSeparator = true;
    std::vector<std::string> clicks;

    bool HasApply() override { return apply; }
    bool HasHelp() override { return help; }
    bool HasLeftButton() override { return left; }
    bool HasSeparator() override { return withSeparator; }
    void OnApply() override { clicks.push_back("apply"); }
    void OnHelp() override { clicks.push_back("help"); }
    void OnLeftButton() override { clicks.push_back("left"); }
};

// A fixed-size dialog holding one label stacked from the top.
class FixedPopup : public KvFixedSizeOkCancelPopupWnd
{
public:
    KvTypedWndPtr<KvStatic> label;
    KvRect labelRect;
    int fixedWidth = 0;  // 0: the default

    KvString GetTitle() override { return L"Fixed"; }
    int GetFixedWidth() override { return fixedWidth ? fixedWidth : KvFixedSizeOkCancelPopupWnd::GetFixedWidth(); }
    void BuildLayout(KvControlsWndFixedSizeLayout& layout) override
    {
        label = AddStatic(L"User name");
        labelRect = LayoutTop(label, &layout);
    }
};

// A window that may own popups and keeps an enabled state of its own:
// native windows on X11 keep none.
class OwnerWnd : public KvControlsWnd
{
public:
    bool enabled = true;
    std::vector<bool> changes;  // every EnableWindow call

    void EnableWindow(bool enable) override
    {
        enabled = enable;
        changes.push_back(enable);
    }
    bool IsWindowEnabled(bool withAncestors) override
    {
        return enabled && KvControlsWnd::IsWindowEnabled(withAncestors);
    }
};

// A hidden window whose timers run the queued functions once each.
class Scheduler : public KvSystemWnd
{
public:
    std::map<unsigned, std::function<void()>> due;
    unsigned next = 1;

    intptr_t OnTimer(unsigned id) override
    {
        auto it = due.find(id);
        if (it == due.end())
            return KvSystemWnd::OnTimer(id);
        KillTimer(id);
        std::function<void()> call = std::move(it->second);
        due.erase(it);
        call();
        return 0;
    }
};

class PopupXTest : public kvtest::UIXTest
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
            kvtest::ScopedDisplay noDisplay(nullptr);
            ASSERT_TRUE(CKvSharedToolsHelper::GetInstance().LoadToolsLibrary(L""));
            ASSERT_TRUE(LoadProductInfo(L"", 1, false, false, 0, 0, 0));
        }
        ASSERT_NE(nullptr, GetImageApp());
        KvRegisterControlMakers();
        KvRegisterEditControls();
        KvInstallSkinControlHooks();
        const std::string folder = m_dir.File("skin") + "/";
        ASSERT_TRUE(ctltest::WriteTestSkin(folder, ctltest::SkinOptions()));
        IKvSkinning* skin = GetSkinning(true);
        ASSERT_TRUE(skin && skin->LoadSkinFolder(FromUTF8(folder).GetString()));
        SystemWindowParams params = Params(&m_scheduler, 0, 0, KvRect(0, 0, 10, 10));
        ASSERT_TRUE(CreateSystemWindow(params));
    }
    void TearDown() override
    {
        if (m_scheduler.IsWindow())
            m_scheduler.DestroyWindow();
        KvSetControlMaker(KV_CONTROL_EDIT, nullptr);
        KvSetControlSkinHooks(KvControlSkinHooks());
        KvSetToolsServiceHooks(KvToolsServiceHooks());
        UIXTest::TearDown();
    }

    // Runs the call from a timer ms from now.
    void Later(unsigned ms, std::function<void()> call)
    {
        const unsigned id = m_scheduler.next++;
        m_scheduler.due[id] = std::move(call);
        m_scheduler.SetTimer(id, ms);
    }

    // A format-32 client message of the type to the window, sent from a
    // second connection of its own.
    bool SendFromOutside(KvNativeId window, unsigned long type, std::initializer_list<long> data)
    {
        Display* other = Connect();
        if (!other)
            return false;
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        int i = 0;
        for (long value : data)
            event.xclient.data.l[i++] = value;
        const bool sent = XSendEvent(other, window, False, NoEventMask, &event) != 0;
        XSync(other, False);
        return sent;
    }
    // The close request a window manager sends.
    bool CloseFromOutside(KvNativeId window)
    {
        Display* other = Connect();
        if (!other)
            return false;
        const Atom protocols = XInternAtom(other, "WM_PROTOCOLS", False);
        const Atom deleteWindow = XInternAtom(other, "WM_DELETE_WINDOW", False);
        return SendFromOutside(window, protocols, {long(deleteWindow), CurrentTime});
    }

    // A shown owner window at the rectangle (screen coordinates).
    bool MakeOwner(OwnerWnd* owner, const KvRect& r)
    {
        if (!CreateControlsWindow(owner, KvWndPtr(), L"Owner", L"KvTestOwner", KV_WS_CAPTION | KV_WS_VISIBLE, r.left,
                                  r.top, r.right, r.bottom))
            return false;
        return PumpUntil([&] { return owner->IsWindowVisible(false, true); });
    }

    // The rectangle of a control in screen coordinates.
    static KvRect OnScreen(const KvWndPtr& control)
    {
        KvRect r = control->GetClientRect();
        control->ClientToScreen(&r);
        return r;
    }
    // The rectangle of a control in its dialog's client coordinates.
    static KvRect InDialog(const KvWndPtr& control) { return control->GetRect(); }

    // xdotool clicks the middle of a control.
    void ClickControl(const KvWndPtr& control)
    {
        const KvRect r = OnScreen(control);
        ASSERT_EQ(0, Xdotool({"mousemove", std::to_string((r.left + r.right) / 2), std::to_string((r.top + r.bottom) / 2)}));
        ASSERT_EQ(0, XdotoolPumping({"click", "1"}));
    }

    // Pumps until the popup is shown and painted once.
    bool WaitShown(KvPopupWnd* popup)
    {
        return PumpUntil([&] { return popup->IsWindow() && popup->IsWindowVisible(false, true) && popup->FindBuffer(); });
    }

    kvtest::TempDir m_dir{"kvpopup-test"};
    Scheduler m_scheduler;
};

}  // namespace popuptest
