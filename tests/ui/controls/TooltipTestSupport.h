// The tooltip tests on a private Xvfb (640 x 480, no window manager, so X
// geometry is what the toolkit asked for): the popup tests' program set-up,
// a main-thread message manager for the fetch worker, a shown host window
// holding a label, a stepped clock, and xdotool for the pointer.
//
//   class MyTest : public tooltiptest::TooltipXTest {};
//   TEST_F(MyTest, Shows)
//   {
//       MoveTo(150, 120);
//       Advance(750);
//       EXPECT_TRUE(IsMapped(OnlyTooltip()));
//   }
//
// Every step ends with a sentinel message through the X server, so the
// pointer events xdotool caused and the timers that became due have been
// dispatched when it returns. The tooltip X windows are found on the server
// by their class hint (the program's name) and override-redirect flag.
#pragma once

#include "ui/menus/PopupTestSupport.h"

#include "runtime/CMainThreadMessageManager.h"
#include "ui/controls/KvStatic.h"
#include "ui/controls/KvTooltipWnd.h"
#include "ui/menus/KvMenuServices.h"
#include "ui/window/KvUI.h"

#include "ui/window/WindowTestSupport.h"
#include "common/KvStringTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace tooltiptest {

class TooltipXTest : public popuptest::PopupXTest
{
protected:
    // Where the host and its label lie on the screen.
    static KvRect HostRect() { return KvRect(100, 100, 500, 400); }
    static KvRect LabelRect() { return KvRect(10, 10, 200, 40); }  // in the host
    static KvPoint OverLabel() { return KvPoint(150, 120); }

    void SetUp() override
    {
        PopupXTest::SetUp();
        if (Stopped())
            return;
        if (!HaveXdotool())
            GTEST_SKIP() << "xdotool is not installed";
        m_messages.reset(new CMainThreadMessageManager());
        if (RegistersServices())
            KvInstallMenuServices();
        ASSERT_TRUE(MakeOwner(&host, HostRect()));
        label = host.AddStatic(L"Label");
        ASSERT_TRUE(label.IsValid());
        // The whole label takes the pointer, not only its text.
        label->options |= KV_STATIC_WHOLE_AREA_HOT;
        label->SetWindowPos(LabelRect().left, LabelRect().top, LabelRect().right, LabelRect().bottom, 0, nullptr);
        m_sentinel.reset(new kvtest::Owned<kvtest::LogWnd>(MakeWindow(0, 0, KvRect(0, 0, 10, 10))));
        // Start away from the host, then step time by hand.
        ASSERT_EQ(0, Xdotool({"mousemove", "600", "20"}));
        ASSERT_TRUE(Sentinel(m_sentinel->get()));
        m_clock.reset(new KvScopedClock(&clock));
    }
    void TearDown() override
    {
        if (label.IsValid())
            label->HideTooltip();
        KvSetTooltipWindowFactory(nullptr);
        m_clock.reset();
        m_sentinel.reset();
        if (host.IsWindow())
            host.DestroyWindow();
        m_messages.reset();
        PopupXTest::TearDown();
    }
    virtual bool RegistersServices() const { return true; }

    // The pointer to the screen point, its events dispatched.
    void MoveTo(int x, int y)
    {
        // xdotool's --sync waits for the pointer to move: not when it is there.
        const KvPoint now = GetCursorPos();
        if (now.x != x || now.y != y)
        {
            ASSERT_EQ(0, Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)}));
        }
        ASSERT_TRUE(Sentinel(m_sentinel->get()));
    }
    void MoveTo(const KvPoint& p) { MoveTo(p.x, p.y); }
    // The clock forward, the timers that came due run.
    void Advance(double ms)
    {
        clock.Advance(ms);
        ASSERT_TRUE(Sentinel(m_sentinel->get()));
        // A timer may arm another that is due at once (a deferred paint).
        ASSERT_TRUE(Sentinel(m_sentinel->get()));
    }
    // Keeps the loop running until the condition holds; bounded by the
    // real clock, since the test's clock stands still.
    bool PumpReal(const std::function<bool()>& done, int timeoutMs = 10000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done() && std::chrono::steady_clock::now() < until)
        {
            if (!Sentinel(m_sentinel->get()))
                return false;
            usleep(2000);
        }
        return done();
    }

    // This program's tooltip X windows on the server: override-redirect
    // top-level windows whose class hint names the program.
    std::vector<Window> TooltipWindows()
    {
        std::vector<Window> found;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
            return found;
        for (unsigned i = 0; i < count; ++i)
        {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(m_display, children[i], &attributes) || !attributes.override_redirect)
                continue;
            XClassHint hint = {nullptr, nullptr};
            if (!XGetClassHint(m_display, children[i], &hint))
                continue;
            const bool ours = hint.res_name && std::strcmp(hint.res_name, program_invocation_short_name) == 0;
            XFree(hint.res_name);
            XFree(hint.res_class);
            if (ours)
                found.push_back(children[i]);
        }
        if (children)
            XFree(children);
        return found;
    }
    // The one tooltip window (0 when there is none; a failure when several).
    Window OnlyTooltip()
    {
        const std::vector<Window> all = TooltipWindows();
        EXPECT_LE(all.size(), 1u);
        return all.empty() ? 0 : all.front();
    }
    bool IsMapped(Window window)
    {
        XWindowAttributes attributes;
        return window && XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
    }
    // The window's rectangle on the screen, read from the server.
    KvRect ServerRect(Window window)
    {
        XWindowAttributes attributes;
        if (!window || !XGetWindowAttributes(m_display, window, &attributes))
            return KvRect();
        return KvRect(attributes.x, attributes.y, attributes.x + attributes.width, attributes.y + attributes.height);
    }
    // The toolkit object of a tooltip X window.
    static KvTooltipWnd* ObjectOf(Window window)
    {
        IKvUI::CWndPool* pool = KvGetUIWndPool();
        KvWnd* w = pool && window ? pool->Find(KvNativeId(window), true) : nullptr;
        return dynamic_cast<KvTooltipWnd*>(w);
    }
    // The label's screen point at (x, y) of the label.
    static KvPoint InLabel(int x, int y)
    {
        return KvPoint(HostRect().left + LabelRect().left + x, HostRect().top + LabelRect().top + y);
    }
    static std::string Text(const KvRect& r)
    {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    }
    static int LineHeight() { return GetFontManager()->GetDefaultFont()->GetLineHeight(); }

    popuptest::OwnerWnd host;
    KvTypedWndPtr<KvStatic> label;
    kvtest::ManualClock clock;

private:
    std::unique_ptr<CMainThreadMessageManager> m_messages;
    std::unique_ptr<kvtest::Owned<kvtest::LogWnd>> m_sentinel;
    std::unique_ptr<KvScopedClock> m_clock;
};

// A provider whose answers a test sets.
class TestProvider : public ITooltipGetInfo
{
public:
    ~TestProvider() override { DetachFromTooltips(); }

    KvString shown = L"Tip";
    KvSize imageSize;         // (0, 0): no image
    bool later = false;       // fetched on the worker
    int fetchSleepMs = 0;
    KvString fetched = L"Fetched";
    int splitX = -1;          // >= 0: the key changes at this screen x
    std::atomic<int> fetches{0};
    std::atomic<bool> fetchOnUIThread{false};
    std::atomic<bool> fetchReturned{false};
    std::atomic<bool>* returnedOutside = nullptr;  // also set, and outlives the provider
    KvThreadId uiThread = GetCurrentThreadId();

    KvTooltipKey GetKey(const KvPoint& screen) override
    {
        if (splitX >= 0)
            return KvTooltipKey(screen.x < splitX ? 1 : 2, 0, -1, 0);
        return ITooltipGetInfo::GetKey(screen);
    }
    bool GetInfo(const KvTooltipKey&, KvString* out, std::unique_ptr<IKvImage>* image, bool* fetchLater) override
    {
        *out = shown;
        if (imageSize.cx > 0 || imageSize.cy > 0)
            image->reset(MakeImage(imageSize));
        *fetchLater = later;
        return true;
    }
    bool FetchInfo(const KvTooltipKey&, KvString* out, std::unique_ptr<IKvImage>*) override
    {
        ++fetches;
        fetchOnUIThread = pthread_equal(GetCurrentThreadId(), uiThread) != 0;
        if (fetchSleepMs > 0)
            usleep(useconds_t(fetchSleepMs) * 1000);
        *out = fetched;
        fetchReturned = true;
        if (returnedOutside)
            *returnedOutside = true;
        return true;
    }
    // A red picture of the size (one of height 0 is an empty image object).
    static IKvImage* MakeImage(const KvSize& size)
    {
        IKvImage* image = CreateImage();
        if (image && size.cx > 0 && size.cy > 0 && image->Create(size.cx, size.cy, nullptr, 0, nullptr, false))
            image->Erase(0x0000FF, 255);
        return image;
    }
};

}  // namespace tooltiptest
