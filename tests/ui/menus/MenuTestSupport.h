// The menu tests on a private Xvfb 1000 pixels high, with the popup tests'
// tool library, image library and skin. A tracking is a nested loop, so a
// test queues its steps first: each runs from a posted message once the
// events of the step before (xdotool's keys and moves among them) have been
// dispatched, and the last one usually ends the menu.
//
//   KvMenuManager m;
//   KvMenu* root = m.Init(KvWndPtr(), nullptr);
//   root->AppendItem(1, L"One", 0, 0, nullptr);
//   Then([&] { Key("Down"); });
//   Then([&] { Key("Return"); });
//   EXPECT_EQ(1, Track(m, KvPoint(100, 100)).id);
#pragma once

#include "PopupTestSupport.h"
#include "ui/window/WindowTestSupport.h"

#include "app/KvApp.h"
#include "runtime/KvClock.h"
#include "ui/menus/KvMenu.h"
#include "ui/menus/KvMenuManager.h"
#include "ui/menus/KvMenuWnd.h"
#include "ui/window/KvMenuGlobalState.h"

#include <deque>
#include <memory>

namespace menutest {

enum { kStepCommand = 515151 };

// A hidden window that runs the queued steps one per posted message.
class StepWnd : public KvSystemWnd
{
public:
    std::deque<std::function<void()>> steps;
    int ran = 0;
    // Messages of an earlier run still queued are dropped.
    intptr_t serial = 0;

    void Start()
    {
        ++serial;
        PostMessage(KV_WM_APP_MESSAGE, kStepCommand, serial);
    }

    intptr_t OnAppMessage(intptr_t wParam, intptr_t lParam) override
    {
        if (wParam != kStepCommand || lParam != serial || steps.empty())
            return 0;
        std::function<void()> step = std::move(steps.front());
        steps.pop_front();
        ++ran;
        KvWndDeleteProbe probe(this);
        step();
        if (!probe.IsDeleted() && !steps.empty())
            PostMessage(KV_WM_APP_MESSAGE, kStepCommand, serial);
        return 1;
    }
};

class MenuXTest : public popuptest::PopupXTest
{
protected:
    kvtest::XvfbOptions ServerOptions() const override
    {
        kvtest::XvfbOptions options;
        options.width = 1280;
        options.height = 1000;
        return options;
    }

    void SetUp() override
    {
        // The program's application object: the event loop hands presses
        // to the menus' watch only on the application's thread.
        static KvApp* app = new KvApp();
        (void)app;
        PopupXTest::SetUp();
        if (Stopped())
            return;
        if (NeedsXdotool() && !HaveXdotool())
            GTEST_SKIP() << "xdotool is not installed";
        ASSERT_TRUE(CreateSystemWindow(Params(&m_steps, 0, 0, KvRect(0, 0, 10, 10))));
        GetMenuGlobalState().lastPointer = KvPoint(-1, -1);
    }
    void TearDown() override
    {
        m_clock.reset();
        if (m_steps.IsWindow())
            m_steps.DestroyWindow();
        PopupXTest::TearDown();
    }

    // The tests that press keys and move the pointer skip without xdotool.
    virtual bool NeedsXdotool() const { return true; }

    void UseManualClock() { m_clock.reset(new KvScopedClock(&clock)); }

    // Queues a step.
    void Then(std::function<void()> step) { m_steps.steps.push_back(std::move(step)); }
    // Starts the queued steps: the first runs once the loop runs.
    void StartSteps() { m_steps.Start(); }
    bool StepsDone() const { return m_steps.steps.empty(); }

    // A step that lets the tracking loop look at the batch the step before
    // caused (an outside press ends the menu after its batch).
    void Settle() { Then([] {}); }

    // Starts the steps and tracks the manager's menu at the point. A menu
    // still open after the last step fails the test and is ended.
    KvMenuInfoEx Track(KvMenuManager& manager, const KvPoint& at, bool* cancelled = nullptr, bool allSteps = true)
    {
        const size_t steps = m_steps.steps.size();
        Settle();
        Then([&manager] {
            if (!manager.IsDone())
            {
                ADD_FAILURE() << "the menu is still open after the last step";
                manager.EndMenu(false);
            }
        });
        StartSteps();
        KvMenuInfoEx choice = manager.TrackPopup(at.x, at.y, at.x, at.y, cancelled);
        if (allSteps)
        {
            EXPECT_LE(m_steps.steps.size(), size_t(2)) << "the menu ended before its steps ran (" << steps << " queued)";
        }
        m_steps.steps.clear();
        return choice;
    }

    // xdotool presses and releases the key (an X keysym name). What this
    // connection asked for so far (a focus change above all) reaches the
    // server first, as it would before a user's next key.
    void Key(const std::string& key)
    {
        XSync(m_display, False);
        ASSERT_EQ(0, Xdotool({"key", key}));
    }
    void MoveTo(const KvPoint& p)
    {
        XSync(m_display, False);
        ASSERT_EQ(0, Xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y)}));
    }
    void ClickAt(const KvPoint& p)
    {
        MoveTo(p);
        ASSERT_EQ(0, Xdotool({"click", "1"}));
    }

    // The menu's window rectangle on screen, empty without a shown window.
    static KvRect WindowRect(KvMenu* menu)
    {
        KvMenuWnd* w = menu ? menu->GetWindow() : nullptr;
        if (!w || !w->IsWindow() || !w->IsWindowVisible(false, false))
            return KvRect();
        return w->GetWindowRect();
    }
    static bool Shown(KvMenu* menu) { return !WindowRect(menu).IsEmpty(); }
    // The centre of the item on screen (scrolled).
    static KvPoint Centre(KvMenuItem* item)
    {
        KvMenuWnd* w = item->menu->GetWindow();
        KvPoint p((item->itemRect.left + item->itemRect.right) / 2,
                  (item->itemRect.top + item->itemRect.bottom) / 2 - w->GetScrollOffset());
        w->ClientToScreen(&p);
        return p;
    }
    static int HotId(KvMenuManager& m) { return m.GetHotItem() ? m.GetHotItem()->id : -100; }

    kvtest::ManualClock clock;
    std::unique_ptr<KvScopedClock> m_clock;
    StepWnd m_steps;
};

}  // namespace menutest
