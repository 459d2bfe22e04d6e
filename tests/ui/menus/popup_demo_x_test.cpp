// tools/popup-demo as a user meets it, on a private Xvfb: started with the
// flat test skin, each popup it opens captured (the buttons' pictures at the
// rectangles from the layout it writes, PNG files beside the test program)
// and ended by hand: a click on Cancel, the window manager's close request
// in OK-only mode, Enter on the fixed-size dialog, a click on the text
// popup's OK; what it prints says how each ended.
#include "ui/controls/ControlsTestSupport.h"

#include "common/KvXTest.h"

#include "CaptureFiles.h"

#include <chrono>
#include <map>
#include <sstream>
#include <thread>

using kvtest::Xdotool;

namespace {

struct Shown
{
    unsigned long window = 0;
    std::map<std::string, KvRect> rects;
};

class PopupDemoTest : public kvtest::XTest
{
protected:
    void SetUp() override
    {
        XTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (kvtest::RunQuiet({"xdotool", "version"}) != 0)
            GTEST_SKIP() << "xdotool is not installed";
        m_display = Connect();
        ASSERT_NE(nullptr, m_display);
        const std::string skin = m_dir.File("skin") + "/";
        ASSERT_TRUE(ctltest::WriteTestSkin(skin, ctltest::SkinOptions()));
        std::filesystem::create_directories(m_dir.File("home"));
        setenv("HOME", m_dir.File("home").c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", KV_BUILD_LIB_DIR, 1);
        m_layout = m_dir.File("layout.txt");
        m_out = m_dir.File("out.txt");
        kvtest::ProgramIO io;
        io.outFile = m_out;
        io.errFile = m_dir.File("stderr.txt");
        m_demo = kvtest::Spawn({KV_POPUP_DEMO, "--skin", skin, "--layout", m_layout, "ok-cancel", "done", "fixed", "text"},
                               io);
        ASSERT_GT(m_demo, 0);
        // The pointer away from where the popups open.
        Xdotool({"mousemove", "630", "470"});
    }
    void TearDown() override
    {
        kvtest::Stop(m_demo);
        XTest::TearDown();
    }

    static bool Until(const std::function<bool()>& done, int timeoutMs = 15000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // The layout block of the n-th popup (from 0), once the demo wrote it.
    bool WaitForPopup(int n, const std::string& kind, Shown* shown)
    {
        const bool ready = Until([&] {
            std::istringstream in(kvtest::ReadFile(m_layout));
            int seen = -1;
            std::string word;
            while (in >> word)
            {
                if (word == "popup")
                {
                    ++seen;
                    std::string k;
                    in >> k;
                    if (seen == n && k != kind)
                        return false;
                    unsigned long id = 0;
                    in >> id;
                    if (seen == n)
                    {
                        shown->window = id;
                        shown->rects.clear();
                    }
                    continue;
                }
                if (word == "ready")
                {
                    if (seen == n)
                        return true;
                    continue;
                }
                KvRect r;
                in >> r.left >> r.top >> r.right >> r.bottom;
                if (seen == n)
                    shown->rects[word] = r;
            }
            return false;
        });
        return ready;
    }
    std::string Output() const { return kvtest::ReadFile(m_out); }
    bool WaitForOutput(const std::string& line)
    {
        return Until([&] { return Output().find(line + "\n") != std::string::npos; });
    }

    // The window's picture once two captures a while apart agree.
    kvtest::XCapture Capture(unsigned long window)
    {
        kvtest::XCapture shot;
        for (int i = 0; i < 40; ++i)
        {
            kvtest::XCapture next = kvtest::CaptureWindow(m_display, window);
            if (!next.IsEmpty() && next.rgb == shot.rgb)
                break;
            shot = next;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return shot;
    }
    // The button's state colour at its corners, and not just outside it.
    static void ExpectButton(const kvtest::XCapture& shot, const Shown& shown, const std::string& name, int state)
    {
        SCOPED_TRACE(name);
        ASSERT_EQ(1u, shown.rects.count(name));
        const KvRect r = shown.rects.at(name);
        const uint32_t colour = ctltest::Palette::button[state] & 0xFFFFFF;
        ASSERT_LE(r.right, shot.width);
        ASSERT_LE(r.bottom, shot.height);
        for (const KvPoint& p : {KvPoint(r.left, r.top), KvPoint(r.right - 1, r.bottom - 1)})
            EXPECT_EQ(colour, shot.At(p.x, p.y)) << p.x << "," << p.y;
        EXPECT_NE(colour, shot.At(r.left - 1, (r.top + r.bottom) / 2));
        EXPECT_NE(colour, shot.At((r.left + r.right) / 2, r.bottom));
    }
    void ClickAt(const Shown& shown, const std::string& name)
    {
        const KvRect r = shown.rects.at(name);
        ASSERT_EQ(0, Xdotool({"mousemove", "--window", std::to_string(shown.window),
                              std::to_string((r.left + r.right) / 2), std::to_string((r.top + r.bottom) / 2)}));
        ASSERT_EQ(0, Xdotool({"click", "1"}));
    }

    kvtest::TempDir m_dir{"kvpopup-demo"};
    Display* m_display = nullptr;
    pid_t m_demo = -1;
    std::string m_layout;
    std::string m_out;
};

TEST_F(PopupDemoTest, EachKindShowsItsRowAndEndsAsTheUserEndsIt)
{
    // An OK/Cancel popup with Help: Cancel clicked.
    Shown okCancel;
    ASSERT_TRUE(WaitForPopup(0, "ok-cancel", &okCancel)) << kvtest::ReadFile(m_dir.File("stderr.txt"));
    kvtest::XCapture shot = Capture(okCancel.window);
    popuptest::SaveCapture(shot, "demo-ok-cancel");
    ExpectButton(shot, okCancel, "ok", 1);  // focused
    ExpectButton(shot, okCancel, "cancel", 0);
    ExpectButton(shot, okCancel, "help", 0);
    EXPECT_LT(okCancel.rects["ok"].right, okCancel.rects["cancel"].left);
    EXPECT_LT(okCancel.rects["cancel"].right, okCancel.rects["help"].left);
    EXPECT_LT(okCancel.rects["message"].bottom, okCancel.rects["separator"].top);
    ClickAt(okCancel, "cancel");
    ASSERT_TRUE(WaitForOutput("ok-cancel 2")) << Output();

    // OK-only: one button; the window manager's close request counts as OK.
    Shown done;
    ASSERT_TRUE(WaitForPopup(1, "done", &done));
    EXPECT_EQ(0u, done.rects.count("cancel"));
    EXPECT_EQ(0u, done.rects.count("help"));
    shot = Capture(done.window);
    popuptest::SaveCapture(shot, "demo-done");
    ExpectButton(shot, done, "ok", 1);
    {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = done.window;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        ASSERT_NE(0, XSendEvent(m_display, done.window, False, NoEventMask, &event));
        XSync(m_display, False);
    }
    ASSERT_TRUE(WaitForOutput("done 1")) << Output();

    // The fixed-size dialog: 400 wide; Enter presses the focused OK.
    Shown fixed;
    ASSERT_TRUE(WaitForPopup(2, "fixed", &fixed));
    shot = Capture(fixed.window);
    popuptest::SaveCapture(shot, "demo-fixed");
    EXPECT_EQ(400, shot.width);
    ExpectButton(shot, fixed, "ok", 1);
    ExpectButton(shot, fixed, "cancel", 0);
    EXPECT_EQ(8, fixed.rects["label"].left);
    EXPECT_EQ(392, fixed.rects["field"].right);
    EXPECT_LT(fixed.rects["field"].bottom, fixed.rects["separator"].top);
    ASSERT_EQ(0, Xdotool({"key", "Return"}));
    ASSERT_TRUE(WaitForOutput("fixed 1")) << Output();

    // The text popup: a text area of 480 x 320; OK gives the text back.
    Shown text;
    ASSERT_TRUE(WaitForPopup(3, "text", &text));
    shot = Capture(text.window);
    popuptest::SaveCapture(shot, "demo-text");
    EXPECT_EQ(480, text.rects["edit"].Width());
    EXPECT_EQ(320, text.rects["edit"].Height());
    ExpectButton(shot, text, "ok", 0);  // the field has the focus
    ExpectButton(shot, text, "cancel", 0);
    ClickAt(text, "ok");
    ASSERT_TRUE(WaitForOutput("text: Track 3")) << Output();
    EXPECT_EQ(0, kvtest::Wait(m_demo)) << kvtest::ReadFile(m_dir.File("stderr.txt"));
    m_demo = -1;
    EXPECT_EQ("ok-cancel 2\ndone 1\nfixed 1\ntext 1\ntext: Track 1\ntext: Track 2\ntext: Track 3\n", Output());
}

}  // namespace
