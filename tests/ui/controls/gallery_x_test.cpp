// tools/controls-gallery as a user meets it, on a private Xvfb: started with
// the flat test skin, driven with xdotool (clicks, Space, the arrow keys)
// and XTest (a button held down), its notification log read back, and
// captures of its window compared, at each control's rectangle from the
// layout it writes, with the test skin's colour for the control's state.
#include "ControlsTestSupport.h"

#include "common/KvXTest.h"

#include <X11/extensions/XTest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace ctltest;

namespace {

class GalleryXTest : public kvtest::XTest
{
protected:
    // Room for the whole dialog: a window partly off the screen cannot be read back.
    kvtest::XvfbOptions ServerOptions() const override
    {
        kvtest::XvfbOptions options;
        options.width = 1024;
        options.height = 768;
        return options;
    }

    void SetUp() override
    {
        XTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
#if !(defined(KV_CONTROLS_GALLERY) && defined(KV_BUILD_LIB_DIR))
        GTEST_SKIP() << "the gallery is not built";
#else
        if (kvtest::RunQuiet({"xdotool", "version"}) != 0)
            GTEST_SKIP() << "xdotool is not installed";
        m_display = Connect();
        ASSERT_NE(nullptr, m_display);
        const std::string skin = m_dir.File("skin") + "/";
        ASSERT_TRUE(WriteTestSkin(skin, SkinOptions()));
        std::filesystem::create_directories(m_dir.File("home"));
        setenv("HOME", m_dir.File("home").c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", KV_BUILD_LIB_DIR, 1);
        m_log = m_dir.File("log.txt");
        const std::string layout = m_dir.File("layout.txt");
        kvtest::ProgramIO io;
        io.errFile = m_dir.File("stderr.txt");
        m_gallery = kvtest::Spawn({KV_CONTROLS_GALLERY, "--skin", skin, "--log", m_log, "--layout", layout}, io);
        ASSERT_GT(m_gallery, 0);
        ASSERT_TRUE(Until([&] { return kvtest::ReadFile(layout).find("ready\n") != std::string::npos; }))
            << kvtest::ReadFile(io.errFile);
        std::istringstream lines(kvtest::ReadFile(layout));
        std::string name;
        while (lines >> name && name != "ready")
        {
            if (name == "window")
            {
                lines >> m_window;
                continue;
            }
            KvRect r;
            lines >> r.left >> r.top >> r.right >> r.bottom;
            m_rects[name] = r;
        }
        ASSERT_NE(0ul, m_window);
        ASSERT_EQ(16u, m_rects.size());
        // The pointer away from every control.
        Xdotool({"mousemove", "--window", std::to_string(m_window), "600", "400"});
#endif
    }
    void TearDown() override
    {
        kvtest::Stop(m_gallery);
        XTest::TearDown();
    }

    // Polls (bounded) until the condition holds.
    static bool Until(const std::function<bool()>& done, int timeoutMs = 15000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    static int Xdotool(const std::vector<std::string>& args)
    {
        std::vector<std::string> all{"xdotool"};
        all.insert(all.end(), args.begin(), args.end());
        return kvtest::RunQuiet(all);
    }

    // The log's lines after the first `from`.
    std::vector<std::string> Log(size_t from = 0)
    {
        std::vector<std::string> lines;
        std::istringstream in(kvtest::ReadFile(m_log));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return from < lines.size() ? std::vector<std::string>(lines.begin() + long(from), lines.end())
                                   : std::vector<std::string>();
    }
    int Count(const std::string& line)
    {
        const std::vector<std::string> all = Log();
        return int(std::count(all.begin(), all.end(), line));
    }
    bool LogHas(const std::string& line, size_t from) { return Until([&] {
        const std::vector<std::string> after = Log(from);
        return std::find(after.begin(), after.end(), line) != after.end();
    }); }

    // A point of a control in the window, in from its top-left corner.
    std::vector<std::string> At(const std::string& control, int dx, int dy)
    {
        const KvRect& r = m_rects.at(control);
        return {"mousemove", "--window", std::to_string(m_window), std::to_string(r.left + dx),
                std::to_string(r.top + dy)};
    }
    void ClickAt(const std::string& control, int dx = 4, int dy = 4)
    {
        ASSERT_EQ(0, Xdotool(At(control, dx, dy)));
        ASSERT_EQ(0, Xdotool({"click", "1"}));
    }

    uint32_t PixelOf(const std::string& control, int dx, int dy)
    {
        const KvRect& r = m_rects.at(control);
        kvtest::XCapture shot = kvtest::CaptureWindow(m_display, m_window);
        return shot.At(r.left + dx, r.top + dy) | 0xFF000000u;
    }
    // Waits (bounded) for the capture to show the colour there.
    bool Shows(const std::string& control, int dx, int dy, uint32_t argb)
    {
        return Until([&] { return PixelOf(control, dx, dy) == argb; }, 10000);
    }
    // The middle of a check box's or radio's box: left, vertically centred.
    int BoxY(const std::string& control) { return m_rects.at(control).Height() / 2; }

    kvtest::TempDir m_dir{"kvgallery-test"};
    Display* m_display = nullptr;
    pid_t m_gallery = -1;
    std::string m_log;
    unsigned long m_window = 0;
    std::map<std::string, KvRect> m_rects;
};

TEST_F(GalleryXTest, EveryControlShowsTheColourOfItsState)
{
    const struct Case
    {
        const char* control;
        int dx, dy;  // -1: the box's middle
        uint32_t colour;
    } cases[] = {
        {"button", 2, 2, Palette::button[0]},   {"disabled", 2, 2, Palette::button[3]},
        {"repeat", 2, 2, Palette::button[0]},   {"check", 7, -1, Palette::check[0]},
        {"checked", 7, -1, Palette::check[1]},  {"radio0", 7, -1, Palette::radio[1]},
        {"radio1", 7, -1, Palette::radio[0]},   {"up", 2, 2, Palette::spinUp[0]},
        {"down", 2, 2, Palette::spinDown[0]},
    };
    for (const Case& c : cases)
    {
        const int dy = c.dy < 0 ? BoxY(c.control) : c.dy;
        EXPECT_TRUE(Shows(c.control, c.dx, dy, c.colour))
            << c.control << ": " << std::hex << PixelOf(c.control, c.dx, dy) << " instead of " << c.colour;
    }
    // The indeterminate box: checked over unchecked, half opaque.
    const uint32_t mixed = PixelOf("mixed", 7, BoxY("mixed"));
    for (int shift = 0; shift < 24; shift += 8)
        EXPECT_NEAR(int(mixed >> shift & 0xFF),
                    ((Palette::check[1] >> shift & 0xFF) * 128 + (Palette::check[0] >> shift & 0xFF) * 127) / 255, 2);
    // The pointer over a button makes it hot.
    ASSERT_EQ(0, Xdotool(At("button", 10, 10)));
    EXPECT_TRUE(Shows("button", 2, 2, Palette::button[1]));
    EXPECT_TRUE(Shows("repeat", 2, 2, Palette::button[0]));
}

TEST_F(GalleryXTest, ClicksSpaceAndArrowsNotify)
{
    const size_t start = Log().size();
    ClickAt("button");
    EXPECT_TRUE(LogHas("button 70", start));
    ClickAt("disabled");
    ClickAt("command", 4, 6);
    EXPECT_TRUE(LogHas("command 70", start));
    EXPECT_EQ(0, Count("disabled 70"));

    // A check box: a click checks it and gives it the focus, Space unchecks it.
    ClickAt("check", 7, BoxY("check"));
    EXPECT_TRUE(LogHas("check 70", start));
    EXPECT_TRUE(Shows("check", 7, BoxY("check"), Palette::check[3])) << "checked and hot";
    size_t mark = Log().size();
    ASSERT_EQ(0, Xdotool({"key", "space"}));
    EXPECT_TRUE(LogHas("check 70", mark));
    EXPECT_TRUE(Shows("check", 7, BoxY("check"), Palette::check[2])) << "unchecked and hot";

    // Radios: Down and Up move the check, with wrap-around.
    ClickAt("radio1", 7, BoxY("radio1"));
    EXPECT_TRUE(LogHas("radio1 70", start));
    for (const char* step : {"Down:radio2 70", "Down:radio0 70", "Up:radio2 70"})
    {
        const std::string text(step);
        const std::string key = text.substr(0, text.find(':')), line = text.substr(text.find(':') + 1);
        mark = Log().size();
        ASSERT_EQ(0, Xdotool({"key", key}));
        EXPECT_TRUE(LogHas(line, mark)) << step;
    }
    EXPECT_TRUE(Shows("radio2", 7, BoxY("radio2"), Palette::radio[3])) << "checked, focused";
    EXPECT_TRUE(Shows("radio0", 7, BoxY("radio0"), Palette::radio[0]));
}

TEST_F(GalleryXTest, AHeldButtonRepeatsAndDoesNotClick)
{
    ASSERT_EQ(0, Xdotool(At("repeat", 10, 10)));
    const size_t start = Log().size();
    ASSERT_TRUE(XTestFakeButtonEvent(m_display, 1, True, CurrentTime));
    XFlush(m_display);
    EXPECT_TRUE(Shows("repeat", 2, 2, Palette::button[2])) << "pressed";
    // Released only once a step has come, however slowly the gallery runs.
    EXPECT_TRUE(LogHas("repeat 71", start));
    ASSERT_TRUE(XTestFakeButtonEvent(m_display, 1, False, CurrentTime));
    XFlush(m_display);
    EXPECT_TRUE(Until([&] { return Count("repeat 71") >= 2; })) << "the last step on release";
    EXPECT_TRUE(Shows("repeat", 2, 2, Palette::button[1])) << "hot again, not pressed";
    EXPECT_EQ(0, Count("repeat 70"));
}

}  // namespace
