// The report controls in a real window on a private Xvfb, with the tool
// library's skin manager, colour table, fonts, small icons, the test skin
// and the built image library. Keys, clicks and wheels come from xdotool
// through the event loop; the timers run on the command manager over a
// stepped manual clock. The loop never waits for xdotool (it would wait on
// the standing clock): xdotool's events are queued for the window when it
// ends, and a posted sentinel after them pumps until all are dispatched.
#pragma once

#include "ReportCtrlTestSupport.h"

#include "ui/edit/KvEditControls.h"
#include "ui/window/UITestSupport.h"

namespace rpttest {

using namespace kvtest;

// A logging window that hands every input on to its controls, as dialogs do.
class ReportHost : public LogWnd
{
public:
    intptr_t OnMouseMoveRaw(KvPoint* p) override { return KvSystemWnd::OnMouseMoveRaw(p); }
    intptr_t OnLButtonDown(KvPoint* p) override { return KvSystemWnd::OnLButtonDown(p); }
    intptr_t OnLButtonUp(KvPoint* p) override { return KvSystemWnd::OnLButtonUp(p); }
    intptr_t OnMButtonDown(KvPoint* p) override { return KvSystemWnd::OnMButtonDown(p); }
    intptr_t OnMButtonUp(KvPoint* p) override { return KvSystemWnd::OnMButtonUp(p); }
    intptr_t OnRButtonDown(KvPoint* p) override { return KvSystemWnd::OnRButtonDown(p); }
    intptr_t OnRButtonUp(KvPoint* p) override { return KvSystemWnd::OnRButtonUp(p); }
    intptr_t OnMouseWheel(int delta, KvPoint* p) override { return KvSystemWnd::OnMouseWheel(delta, p); }
    intptr_t OnMouseHWheel(int delta, KvPoint* p) override { return KvSystemWnd::OnMouseHWheel(delta, p); }
    bool OnContextMenu(KvWndPtr* window, KvPoint* screen) override { return KvSystemWnd::OnContextMenu(window, screen); }
    intptr_t OnKeyDown(int key, int repeat, int flags) override { return KvSystemWnd::OnKeyDown(key, repeat, flags); }
    intptr_t OnChar(int c, int repeat, int flags) override { return KvSystemWnd::OnChar(c, repeat, flags); }
    void OnSetFocus(KvWndPtr* previous) override { KvSystemWnd::OnSetFocus(previous); }
    void OnKillFocus(KvWndPtr* next) override { KvSystemWnd::OnKillFocus(next); }
};

class ReportXTest : public UIXTest
{
protected:
    void SetUp() override
    {
        rpttest::UiThread() = std::this_thread::get_id();
        UIXTest::SetUp();
        if (Stopped())
            return;
        if (!HaveXdotool())
            GTEST_SKIP() << "xdotool is not installed";
        const std::string install = ctltest::SharedInstall() + "/";
        setenv("HOME", (install + "home").c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", install.c_str(), 1);
        KvInstallToolsServiceHooks();
        {
            ScopedDisplay noDisplay(nullptr);
            ASSERT_TRUE(CKvSharedToolsHelper::GetInstance().LoadToolsLibrary(L""));
            ASSERT_TRUE(LoadProductInfo(L"", 1, false, false, 0, 0, 0));
        }
        ASSERT_NE(nullptr, GetImageApp());
        KvRegisterControlMakers();
        // The find bar's field.
        KvRegisterEditControls();
        KvInstallSkinControlHooks();
        const std::string folder = m_dir.File("skin") + "/";
        ASSERT_TRUE(ctltest::WriteTestSkin(folder, ctltest::SkinOptions()));
        IKvSkinning* skin = GetSkinning(true);
        ASSERT_TRUE(skin && skin->LoadSkinFolder(FromUTF8(folder).GetString()));
        ReportHost* host = new ReportHost();
        ASSERT_TRUE(CreateSystemWindow(Params(host, 0, KV_WS_CAPTION | KV_WS_MINMAX_BOX | KV_WS_VISIBLE,
                                              KvRect(20, 20, 420, 320), L"Reports")));
        m_window.reset(new Owned<LogWnd>(host));
        w = m_window->get();
        ASSERT_TRUE(PumpUntil([&] { return w->Count("paint") > 0; }));
        m_scopedClock.reset(new KvScopedClock(&clock));
    }
    void TearDown() override
    {
        m_window.reset();
        m_scopedClock.reset();
        KvSetControlSkinHooks(KvControlSkinHooks());
        KvSetToolsServiceHooks(KvToolsServiceHooks());
        UIXTest::TearDown();
    }

    // The report made in the window at the rectangle, with the tree, focused.
    template <class R>
    R* Place(R* report, const std::string& tree, const KvRect& r = KvRect(10, 10, 210, 130),
             const std::function<void(R*)>& configure = {}, bool focus = true)
    {
        EXPECT_TRUE(report->Create(KvWndPtr(w), r.left, r.top, r.right, r.bottom));
        w->AddControl(report, true);
        report->SetNoScrollAnimation(true);
        if (configure)
            configure(report);
        Build(*report, tree);
        static_cast<KvReportCtrlData*>(report)->RecalcLayout(true);
        report->UpdateScrollbars();
        // A press within 10 ms of the report's making counts as the one
        // that closed a context menu.
        clock.Advance(1000);
        Listen(report);
        Focus(w);
        if (focus)
            report->SetFocus();
        EXPECT_TRUE(Sentinel(w));
        // The window's focus may have passed to the report and selected
        // its first row: a report made unfocused starts without a selection.
        if (!focus)
            report->DeselectAll();
        return report;
    }
    void Listen(KvReportCtrl* report)
    {
        for (int code : {30, 31, 1002})
        {
            KvCallbackHandlers h;
            h.plain = [this, code] { notes.push_back(code); };
            report->AddNotificationCallback(nullptr, code, h);
        }
    }
    int Notes(int code) const { return int(std::count(notes.begin(), notes.end(), code)); }

    // xdotool's key (a key name or a chord such as "ctrl+a"), all its events dispatched.
    void Key(const std::string& key)
    {
        ASSERT_EQ(0, Xdotool({"key", key}));
        ASSERT_TRUE(Sentinel(w));
    }
    // The pointer to the point of the report, then the button clicked
    // (with the modifier held when given).
    void ClickAt(KvReportCtrl* report, KvPoint p, const std::string& button = "1",
                 const std::string& modifier = std::string())
    {
        report->ClientToScreen(&p);
        ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y)}));
        // The modifier is read from the keyboard as the press is handled:
        // it is held while the loop dispatches the click.
        if (!modifier.empty())
        {
            ASSERT_EQ(0, Xdotool({"keydown", modifier}));
            ASSERT_TRUE(Sentinel(w));
        }
        ASSERT_EQ(0, Xdotool({"click", button}));
        ASSERT_TRUE(Sentinel(w));
        if (!modifier.empty())
        {
            ASSERT_EQ(0, Xdotool({"keyup", modifier}));
            ASSERT_TRUE(Sentinel(w));
        }
    }
    // The middle of the item's text, or of its expand button.
    static KvPoint TextPoint(KvReportCtrl* report, KvReportCtrlItem* item)
    {
        KvRect row, button, image, text, background, check;
        item->GetRects(report, &row, &button, &image, &text, &background, &check);
        return KvPoint(text.left + 4, (text.top + text.bottom) / 2);
    }
    static KvPoint ButtonPoint(KvReportCtrl* report, KvReportCtrlItem* item)
    {
        KvRect row, button, image, text, background, check;
        item->GetRects(report, &row, &button, &image, &text, &background, &check);
        return KvPoint((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    }
    // Steps the clock by ms in steps of 50 ms, the loop running the timers due at each.
    void Advance(int ms)
    {
        for (int done = 0; done < ms;)
        {
            const int step = std::min(50, ms - done);
            clock.Advance(step);
            done += step;
            ASSERT_TRUE(Sentinel(w));
        }
    }
    static std::string Rows(int count, const char* prefix = "r")
    {
        std::string tree;
        for (int i = 0; i < count; ++i)
            tree += prefix + std::to_string(i) + " ";
        return tree;
    }

    TempDir m_dir{"kvreport-window"};
    std::unique_ptr<Owned<LogWnd>> m_window;
    LogWnd* w = nullptr;
    ManualClock clock;
    std::unique_ptr<KvScopedClock> m_scopedClock;
    std::vector<int> notes;
};

}  // namespace rpttest
