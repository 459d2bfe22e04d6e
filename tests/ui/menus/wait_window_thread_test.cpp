// The wait window on a private Xvfb: its delay, the stacking of several
// live wait messages, the Cancel button, the progress and the title, the
// owner that keeps it hidden, and the file loader's wait window while the
// UI thread is blocked in a slow load from tools/testserver. The windows
// live on the wait thread's own connection; the test reads them through
// its own (map state, title, captures).
#include "PopupTestSupport.h"

#include "CaptureFiles.h"

#include "common/KvXvfb.h"
#include "platform/reader/ReaderTestSupport.h"
#include "ui/menus/KvMessageBoxHelper.h"
#include "ui/menus/KvWaitMessage.h"
#include "web/CFileLoader.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

using namespace popuptest;

namespace {

using Clock = std::chrono::steady_clock;

// Counts the wait windows that open, with the time of the first.
class OpenRecorder : public IKvMessageBoxFactory
{
public:
    // Atomic because the wait window opens on the wait thread while the test polls the count from
    // its own.
    std::atomic<int> opened{0};
    std::atomic<int> closed{0};
    Clock::time_point firstOpen;

    // These tests ask for no message box, so there is none to make.
    IKvMessageBox* CreateMessageBox(KvMessageBoxInfo*, bool*) override { return nullptr; }
    // Answering true lets the window come up; the tests then look for it on the X server.
    bool OnWaitWindowOpen(const wchar_t*) override
    {
        // Only the step from 0 to 1 takes the time, so setting opened back to 0 arms it again for
        // another message.
        if (opened++ == 0)
            firstOpen = Clock::now();
        return true;
    }
    void OnWaitWindowClose() override { ++closed; }
};

class CancelCounter : public IKvWaitMessageCallback
{
public:
    std::atomic<int> calls{0};
    void OnWaitMessageCancel() override { ++calls; }
};

// Makes wait messages whose helper reports to the recorder and whose owner is a real window. Each
// message lives as long as the pointer Make returns, so the end of a scope is what closes its
// window.
class WaitWindowTest : public PopupXTest
{
protected:
    void SetUp() override
    {
        PopupXTest::SetUp();
        if (Stopped())
            return;
        m_helper.SetMessageBoxFactory(&m_recorder);
        ASSERT_TRUE(MakeOwner(&m_owner, KvRect(40, 40, 600, 440)));
    }
    void TearDown() override
    {
        // The owner may never have been made if SetUp stopped early, so its window is looked for
        // first.
        if (m_owner.IsWindow())
            m_owner.DestroyWindow();
        PopupXTest::TearDown();
    }

    std::unique_ptr<KvWaitMessage> Make(const wchar_t* text, int delayMs, bool cancellable = false,
                                        bool progress = false, const wchar_t* title = L"",
                                        IKvWaitMessageCallback* callback = nullptr)
    {
        KvWaitMessage::Options options;
        options.text = text;
        options.delayMs = delayMs;
        options.cancellable = cancellable;
        options.showProgress = progress;
        options.title = title;
        options.callback = callback;
        options.owner = KvWndPtr(&m_owner);
        // The message starts working when it is constructed, so the delay runs from here and not
        // from a later call.
        return std::unique_ptr<KvWaitMessage>(new KvWaitMessage(&m_helper, options));
    }

    // Whether the X window is mapped, as this test's connection sees it.
    bool Viewable(KvNativeId id)
    {
        XWindowAttributes attributes;
        // An id of 0 means the wait thread has not made its window yet, and the X server must not
        // be asked about it.
        return id && XGetWindowAttributes(m_display, id, &attributes) && attributes.map_state == IsViewable;
    }
    std::string Title(KvNativeId id)
    {
        // For a line such as WM_NAME(STRING) = "Export" the quotes stand at 18 and 25, so the cut
        // takes 25 - 18 - 1 = 6 characters from 19. A line without quotes comes back whole, which
        // shows up in a failed comparison.
        std::string title = Xprop(id, "WM_NAME");
        const size_t quote = title.find('"');
        return quote == std::string::npos ? title : title.substr(quote + 1, title.rfind('"') - quote - 1);
    }
    // Pumps this thread's loop while another thread's window comes up.
    bool Shown(KvWaitMessage& wait)
    {
        // The id is read again on each turn, because the window is made on the other thread some
        // time after the delay.
        return PumpUntil([&] { return Viewable(wait.GetWindowId()); });
    }
    // Pumps for the time, whatever happens.
    void PumpFor(int ms) { PumpUntil([] { return false; }, ms); }

    // xdotool clicks the middle of the Cancel band of the window.
    int ClickCancel(KvNativeId id)
    {
        XWindowAttributes a;
        Window child = 0;
        int x = 0, y = 0;
        // xdotool moves the pointer in screen coordinates, so the window's corner is first
        // translated to the root window.
        if (!XGetWindowAttributes(m_display, id, &a) ||
            !XTranslateCoordinates(m_display, id, DefaultRootWindow(m_display), 0, 0, &x, &y, &child))
            return -1;
        // The button is centred, in a band of the control height one
        // spacing above the bottom edge.
        const int cx = x + a.width / 2;
        // That is 18 pixels above the bottom edge: for a window 120 high whose top is at 300, the
        // click lands at 402.
        const int cy = y + a.height - 8 - 10;
        if (Xdotool({"mousemove", std::to_string(cx), std::to_string(cy)}) != 0)
            return -1;
        return XdotoolPumping({"click", "1"});
    }

    KvMessageBoxHelper m_helper;
    OpenRecorder m_recorder;
    OwnerWnd m_owner;
};

TEST_F(WaitWindowTest, WorkEndingBeforeTheDelayShowsNothing)
{
    {
        std::unique_ptr<KvWaitMessage> wait = Make(L"Reading the catalogue", 2000);
        // The thread is there from the start and sits out the delay itself, although no window
        // exists yet.
        EXPECT_TRUE(wait->IsThreadRunning());
        PumpFor(50);
    }
    // Leaves time for a window that was still on its way, which would otherwise come up after the
    // check.
    PumpFor(100);
    EXPECT_EQ(0, m_recorder.opened.load());
}

TEST_F(WaitWindowTest, ADelayBelowTenMillisecondsWaitsTen)
{
    for (int delay : {0, -50, 3})
    {
        SCOPED_TRACE(delay);
        m_recorder.opened = 0;
        // Taken before the message is made, so the measured time includes all of the delay. Only
        // the lower bound is checked, as a busy machine may take longer.
        const Clock::time_point made = Clock::now();
        std::unique_ptr<KvWaitMessage> wait = Make(L"Working", delay);
        ASSERT_TRUE(PumpUntil([&] { return m_recorder.opened.load() > 0; }));
        EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(m_recorder.firstOpen - made).count(), 10);
        EXPECT_TRUE(Shown(*wait));
    }
}

TEST_F(WaitWindowTest, OnlyTheMostRecentLiveMessageShows)
{
    {
        SCOPED_TRACE("the later goes first: the earlier shows again");
        std::unique_ptr<KvWaitMessage> earlier = Make(L"Earlier", 10);
        ASSERT_TRUE(Shown(*earlier));
        std::unique_ptr<KvWaitMessage> later = Make(L"Later", 10);
        ASSERT_TRUE(Shown(*later));
        // The earlier message is only hidden: it is still alive, keeps its window id and can be
        // shown again.
        EXPECT_TRUE(PumpUntil([&] { return !Viewable(earlier->GetWindowId()); }));
        EXPECT_TRUE(Viewable(later->GetWindowId()));
        // Deleting the later message is what makes the earlier one the most recent live one again.
        later.reset();
        EXPECT_TRUE(PumpUntil([&] { return Viewable(earlier->GetWindowId()); }));
    }
    {
        SCOPED_TRACE("the earlier goes first: the later stays");
        std::unique_ptr<KvWaitMessage> earlier = Make(L"Earlier", 10);
        ASSERT_TRUE(Shown(*earlier));
        std::unique_ptr<KvWaitMessage> later = Make(L"Later", 10);
        ASSERT_TRUE(Shown(*later));
        earlier.reset();
        // Several visibility checks pass.
        PumpFor(500);
        EXPECT_TRUE(Viewable(later->GetWindowId()));
    }
}

TEST_F(WaitWindowTest, CancelCallsTheCallbackOnceAndTheWindowStays)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    CancelCounter callback;
    // The callback is declared before the message, so it is still there when the message and its
    // thread end.
    std::unique_ptr<KvWaitMessage> wait = Make(L"Downloading", 10, true, false, L"", &callback);
    ASSERT_TRUE(Shown(*wait));
    EXPECT_FALSE(wait->IsCancelled());
    // The flag is a number behind a pointer and has to agree with IsCancelled: 0 before the click,
    // 1 after it.
    EXPECT_EQ(0, *wait->GetCancelledFlag());
    ASSERT_EQ(0, ClickCancel(wait->GetWindowId()));
    EXPECT_TRUE(PumpUntil([&] { return wait->IsCancelled(); }));
    EXPECT_EQ(1, callback.calls.load());
    EXPECT_EQ(1, *wait->GetCancelledFlag());
    // The button is disabled now: a second click does nothing.
    ASSERT_EQ(0, ClickCancel(wait->GetWindowId()));
    PumpFor(200);
    EXPECT_EQ(1, callback.calls.load());
    // Cancelling sets the flag and tells the callback but does not close the window; it goes when
    // the message is deleted.
    EXPECT_TRUE(Viewable(wait->GetWindowId()));
    wait.reset();
    // No pumping is needed before this check, because deleting the message waits for its thread,
    // which reports the close.
    EXPECT_EQ(1, m_recorder.closed.load());
}

TEST_F(WaitWindowTest, ProgressIsClampedAndTheTitleHasADefault)
{
    {
        std::unique_ptr<KvWaitMessage> wait = Make(L"Converting", 10, false, true);
        ASSERT_TRUE(Shown(*wait));
        EXPECT_EQ("Please Wait...", Title(wait->GetWindowId()));
        // Each value shown differs from the one before it, 40, 100, 0 and 100, so no wait can be
        // met by what the previous round left.
        const struct
        {
            int given;
            int shown;
        } cases[] = {{40, 40}, {150, 100}, {-5, 0}, {100, 100}};
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.given);
            wait->SetProgress(c.given);
            EXPECT_TRUE(PumpUntil([&] { return wait->GetShownProgress() == c.shown; }));
        }
        wait->SetTextAndProgress(L"Converting track 2", L"", 250);
        EXPECT_TRUE(PumpUntil([&] { return wait->GetShownProgress() == 100; }));
    }
    // The first message is gone at the end of its block, so this is the only live one and nothing
    // hides it.
    std::unique_ptr<KvWaitMessage> titled = Make(L"Converting", 10, false, false, L"Export");
    ASSERT_TRUE(Shown(*titled));
    EXPECT_EQ("Export", Title(titled->GetWindowId()));
    // A window made without progress answers -1, which no clamped value can be.
    EXPECT_EQ(-1, titled->GetShownProgress());
}

TEST_F(WaitWindowTest, AHiddenOrMinimisedOwnerGetsNoWindow)
{
    {
        SCOPED_TRACE("minimised");
        // What a window manager sets on a minimised window.
        const Atom state = XInternAtom(m_display, "_NET_WM_STATE", False);
        Atom hidden = XInternAtom(m_display, "_NET_WM_STATE_HIDDEN", False);
        XChangeProperty(m_display, m_owner.GetHandle(), state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&hidden), 1);
        // Makes the server act on the change before IsMinimized asks about the window.
        XSync(m_display, False);
        ASSERT_TRUE(m_owner.IsMinimized());
        std::unique_ptr<KvWaitMessage> wait = Make(L"Working", 10);
        // The owner is looked at when the message is made: no thread is started, so nothing can
        // come up later.
        EXPECT_FALSE(wait->IsThreadRunning());
        PumpFor(200);
        EXPECT_EQ(0, m_recorder.opened.load());
        // Without this the owner would still count as minimised, and the hidden case below would
        // not be tested on its own.
        XDeleteProperty(m_display, m_owner.GetHandle(), state);
        XSync(m_display, False);
    }
    {
        SCOPED_TRACE("hidden");
        m_owner.ShowWindow(KV_SW_HIDE);
        ASSERT_TRUE(PumpUntil([&] { return !m_owner.IsWindowVisible(false, true); }));
        std::unique_ptr<KvWaitMessage> wait = Make(L"Working", 10);
        EXPECT_FALSE(wait->IsThreadRunning());
        PumpFor(200);
        EXPECT_EQ(0, m_recorder.opened.load());
    }
}

// An owner whose enabled state other threads may read.
class WatchedOwner : public OwnerWnd
{
public:
    // OnWaitWindowClose reads this from the wait thread, hence a separate atomic beside the
    // window's own state.
    std::atomic<bool> enabledNow{true};
    void EnableWindow(bool enable) override
    {
        enabledNow = enable;
        OwnerWnd::EnableWindow(enable);
    }
};

// Ends its wait window slowly, noting whether the owner was enabled again
// meanwhile: that is the wait message's last step, after its thread.
class SlowClose : public OpenRecorder
{
public:
    WatchedOwner* owner = nullptr;
    std::atomic<bool> ownerEnabledEarly{false};
    void OnWaitWindowClose() override
    {
        // The sleep comes first and the reading after it: a message that gave up waiting within
        // these three seconds would have enabled its owner by then.
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        ownerEnabledEarly = owner->enabledNow.load();
    }
};

TEST_F(WaitWindowTest, DeletingWaitsForTheThreadHoweverLongItTakes)
{
    WatchedOwner owner;
    ASSERT_TRUE(MakeOwner(&owner, KvRect(60, 60, 500, 400)));
    SlowClose slow;
    slow.owner = &owner;
    m_helper.SetMessageBoxFactory(&slow);
    KvWaitMessage::Options options;
    options.text = L"Working";
    options.delayMs = 10;
    options.owner = KvWndPtr(&owner);
    std::unique_ptr<KvWaitMessage> wait(new KvWaitMessage(&m_helper, options));
    wait->DisableOwner();
    EXPECT_FALSE(owner.enabledNow.load());
    // The window has to be open before the message goes, since the slow part lies in closing it.
    ASSERT_TRUE(PumpUntil([&] { return slow.opened.load() > 0; }));
    // Blocks for the three seconds that the close takes, and only then enables the owner.
    wait.reset();
    EXPECT_FALSE(slow.ownerEnabledEarly.load()) << "the message went on while its thread still ran";
    EXPECT_TRUE(owner.enabledNow.load());
    // slow is local to this test, so the helper is pointed back at the fixture's recorder before
    // slow goes out of scope.
    m_helper.SetMessageBoxFactory(&m_recorder);
    owner.DestroyWindow();
}

// The loader's wait window comes from this test's service.
KvMessageBoxHelper* g_loaderHelper = nullptr;

// The loader takes a plain function, which cannot carry the fixture with it, so the helper is
// reached through the global above.
IKvWaitMessage* LoaderWaitMessage(const wchar_t* message, int delayMs, const wchar_t* title, bool cancellable,
                                  bool stayOnTop, bool showOnce, IKvWaitMessageCallback* callback, bool showProgress,
                                  const wchar_t* detail)
{
    return g_loaderHelper->CreateWaitMessageEx(message, delayMs, title, cancellable, stayOnTop, showOnce, callback,
                                               showProgress, detail);
}

TEST_F(WaitWindowTest, ABlockedLoadShowsItsWaitWindowWhoseProgressPaintsAndWhoseCancelCancels)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    namespace fs = std::filesystem;
    const std::string install = ctltest::SharedInstall() + "/";
    // The install directory is shared, so the link may be there from an earlier test, and making
    // it twice would throw.
    if (!fs::exists(install + "libKvReader.so"))
        fs::create_symlink(std::string(KV_IMAGE_LIB_DIR) + "libKvReader.so", install + "libKvReader.so");
    // The test server is local, so its requests must not be sent through a proxy named in the
    // environment.
    kvtest::UnsetProxies();
    readertest::TestServer server;
    ASSERT_TRUE(server.Start());
    // Set before the factory is registered, because the function reads it without a check as soon
    // as the loader asks for a wait message.
    g_loaderHelper = &m_helper;
    KvSetWaitMessageFactory(&LoaderWaitMessage);
    // The wait window's owner is the window with the focus.
    XSetInputFocus(m_display, m_owner.GetHandle(), RevertToParent, CurrentTime);
    m_owner.SetFocus();
    XSync(m_display, False);

    std::atomic<bool> differ{false};
    std::atomic<int> cancelClick{-1};
    // Plays the user from another thread, because this one sits inside LoadToBuffer and can
    // neither look for the window nor click.
    std::thread user([&] {
        // A connection of its own keeps this thread's Xlib calls apart from those made on the
        // test's display.
        Display* own = XOpenDisplay(nullptr);
        if (!own)
            return;
        // Longer than the 12 seconds the whole load takes, so the search ends even if no window
        // ever comes up.
        const Clock::time_point give = Clock::now() + std::chrono::seconds(20);
        Window found = 0;
        while (!found && Clock::now() < give)
        {
            // Looks among the direct children of the root for a viewable window with the default
            // title, since the window's id is not known out here.
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (XQueryTree(own, DefaultRootWindow(own), &root, &parent, &children, &count))
            {
                for (unsigned i = 0; i < count && !found; ++i)
                {
                    char* name = nullptr;
                    XWindowAttributes a;
                    if (XFetchName(own, children[i], &name) && name && std::string(name) == "Please Wait..." &&
                        XGetWindowAttributes(own, children[i], &a) && a.map_state == IsViewable)
                        found = children[i];
                    // The name is allocated as soon as it is fetched, so it is freed whether or
                    // not the window was the right one.
                    if (name)
                        XFree(name);
                }
                if (children)
                    XFree(children);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (found)
        {
            const kvtest::XCapture first = kvtest::CaptureWindow(own, found);
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            const kvtest::XCapture second = kvtest::CaptureWindow(own, found);
            // Any differing pixel shows that the wait thread went on painting during those 700 ms,
            // while the UI thread was blocked in the load.
            differ = first.rgb != second.rgb;
            SaveCapture(second, "wait_window_loading");
            XWindowAttributes a;
            Window child = 0;
            int x = 0, y = 0;
            XGetWindowAttributes(own, found, &a);
            XTranslateCoordinates(own, found, DefaultRootWindow(own), 0, 0, &x, &y, &child);
            // Aims at the same spot as ClickCancel, 18 pixels above the bottom edge, with the move
            // and the click in one call.
            cancelClick = Xdotool({"mousemove", std::to_string(x + a.width / 2), std::to_string(y + a.height - 18),
                                   "click", "1"});
        }
        XCloseDisplay(own);
    });

    CFileLoader loader;
    loader.SetAllowInternet(true);
    // The 50 is the delay in milliseconds, short against the load, so the window is up for nearly
    // all of it.
    loader.SetWaitMessage(true, 50, true, L"", false, L"Loading");
    KvBuffer buffer;
    // 120 blocks of 1 KiB, one every 100 ms: 12 s unless cancelled.
    const bool loaded = loader.LoadToBuffer(KvFilename(KvString(server.Url("/slow?size=122880&block=1024&drip=100").c_str())), buffer);
    // The thread writes to locals of this test, so it has to end before they are read and before
    // any return.
    user.join();
    KvSetWaitMessageFactory(nullptr);
    // Still -1 if the window was never found, so this also shows that there was one to click.
    EXPECT_EQ(0, cancelClick.load());
    EXPECT_TRUE(differ.load()) << "the progress repainted";
    EXPECT_FALSE(loaded) << "Cancel ended the load";
    // Several blocks had arrived before the click, at one every 100 ms, yet a cancelled load
    // leaves none of them in the buffer.
    EXPECT_EQ(0, buffer.GetLength());
}

}  // namespace
