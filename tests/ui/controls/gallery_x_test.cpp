// The controls gallery as a user drives it: the program started under a
// private Xvfb with the built tool library, the build's product definition
// and a skin of flat state colours written here, moved with xdotool (the
// wheel, a held arrow, a track click, a thumb drag, a slider press). Its log
// of notifications must follow the scroll bar's and the slider's rules, and a
// capture of the window must show the thumb at the place the record gives.
#include "common/KvTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/KvXTest.h"

namespace {

namespace fs = std::filesystem;
using kvtest::RunQuiet;

// Image colours 0x00RRGGBB of the test skin's cells (normal, hot, pressed, disabled).
const uint32_t kTrack[4] = {0x203040, 0x213141, 0x223242, 0x233343};
const uint32_t kThumb[4] = {0xC01010, 0xC11111, 0xC21212, 0xC31313};
const uint32_t kArrow = 0x405060;
const uint32_t kHandle[4] = {0x10C010, 0x11C111, 0x12C212, 0x13C313};

std::string Hex(uint32_t rgb)
{
    char text[8];
    snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFFu);
    return text;
}

struct Rect
{
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// A scroll record as the gallery logs it.
struct Record
{
    int minimum = 0, maximum = 0, page = 0, position = 0, line = 0;
};

// The thumb of a vertical bar of thickness t for a record, in window
// coordinates, computed here as the rules say: its length the page's share
// of the span (at least 16), its place the position's share of the travel.
Rect ThumbOf(const Rect& bar, const Record& r, int t)
{
    const int length = bar.Height();
    const float span = float(r.maximum - r.minimum + 1);
    int thumb = int(float(length - 2 * t) * (float(r.page) / span) + 0.5f);
    if (thumb <= 15)
        thumb = 16;
    const float travel = float(r.maximum - r.minimum - r.page + 1);
    const float ratio = travel > 0.1f ? float(r.position - r.minimum) / travel : 0.0f;
    const int leading = int(float(t) + float(length - thumb - 2 * t) * ratio);
    return Rect{bar.left, bar.top + leading, bar.right, bar.top + leading + thumb};
}

class GalleryXTest : public kvtest::XTest
{
protected:
    void SetUp() override
    {
        XTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
#if defined(KV_CONTROLS_GALLERY) && defined(KV_TOOLS_LIB_DIR) && defined(KV_TEST_DATA_DIR)
        if (RunQuiet({"xdotool", "version"}) != 0)
            GTEST_SKIP() << "xdotool is not installed";
        fs::create_directories(Install() + "Default Resources/English");
        fs::create_directories(Home());
        fs::create_symlink(std::string(KV_TEST_DATA_DIR) + "Default Resources/English/Options.xml",
                           Install() + "Default Resources/English/Options.xml");
        for (const char* library : {"libKvTools.so", "libKvImage.so"})
            fs::create_symlink(std::string(KV_TOOLS_LIB_DIR) + library, Install() + library);
        WriteSkin();
        setenv("HOME", Home().c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", Install().c_str(), 1);
        m_pid = kvtest::Spawn({KV_CONTROLS_GALLERY}, kvtest::OutTo(LogFile(), true));
        ASSERT_GT(m_pid, 0);
        ASSERT_TRUE(WaitFor([&] { return Has("ready "); })) << Log();
        const std::string ready = Lines("ready ").back();
        m_window = std::stoul(ready.substr(6), nullptr, 16);
        m_vertical = RectOf("vertical");
        m_content = RectOf("content");
        m_slider = RectOf("slider");
        ASSERT_GT(m_vertical.Height(), 0) << Log();
#else
        GTEST_SKIP() << "the gallery or the tool library is not built";
#endif
    }
    void TearDown() override
    {
        kvtest::Stop(m_pid);
        XTest::TearDown();
    }

    std::string Home() const { return m_dir.File("home"); }
    std::string Install() const { return m_dir.File("install") + "/"; }
    std::string LogFile() const { return m_dir.File("gallery.log"); }

    // The product's skin folder with flat colours: 16 px bars, a 12 x 20 handle.
    void WriteSkin()
    {
        const std::string folder = Install() + "Skins/Standard View/Quorvane/";
        fs::create_directories(folder);
        auto cells = [&](const std::string& name, int w, int h, std::vector<uint32_t> colours) {
            std::vector<std::string> args{"convert", "-size", std::to_string(w) + "x" + std::to_string(h)};
            for (uint32_t c : colours)
                args.push_back("xc:" + Hex(c));
            args.insert(args.end(), {"+append", "PNG32:" + folder + name});
            ASSERT_EQ(0, RunQuiet(args)) << name;
        };
        cells("track.png", 16, 16, {kTrack[0], kTrack[1], kTrack[2], kTrack[3]});
        cells("thumb.png", 16, 16, {kThumb[0], kThumb[1], kThumb[2], kThumb[3]});
        cells("arrow.png", 16, 16, {kArrow, kArrow, kArrow, kArrow});
        cells("groove.png", 20, 20, {0x808080});
        cells("handle.png", 12, 20, {kHandle[0], kHandle[1], kHandle[2], kHandle[3]});
        std::string scroll;
        for (const char* part : {"VerticalBackground", "HorizontalBackground"})
            scroll += std::string("<Entry Name=\"") + part + "\" Bitmap=\"track.png\" NumberImages=\"4\"/>\n";
        for (const char* part : {"VerticalHandle", "HorizontalHandle"})
            scroll += std::string("<Entry Name=\"") + part + "\" Bitmap=\"thumb.png\" NumberImages=\"4\"/>\n";
        for (const char* part : {"VerticalUpArrow", "VerticalDownArrow", "HorizontalLeftArrow", "HorizontalRightArrow"})
            scroll += std::string("<Entry Name=\"") + part + "\" Bitmap=\"arrow.png\" NumberImages=\"4\"/>\n";
        kvtest::WriteFile(folder + "main.xml",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZWMS version=\"3\" style=\"Standard\">\n"
                          "<Skin Name=\"Fixture\"/>\n<MAINFRAME/>\n<Scrollbar>\n" +
                              scroll +
                              "</Scrollbar>\n<Slider>\n"
                              "<Entry Name=\"HorizontalBackground\" Bitmap=\"groove.png\"/>\n"
                              "<Entry Name=\"HorizontalHandle\" Bitmap=\"handle.png\" NumberImages=\"4\"/>\n"
                              "</Slider>\n</ZWMS>\n");
    }

    std::string Log() const { return kvtest::ReadFile(LogFile()); }
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        std::vector<std::string> lines;
        std::istringstream in(Log());
        for (std::string line; std::getline(in, line);)
            if (line.compare(0, prefix.size(), prefix) == 0)
                lines.push_back(line);
        return lines;
    }
    bool Has(const std::string& prefix) const { return !Lines(prefix).empty(); }
    // Polls (bounded) until the condition holds.
    template <class F>
    static bool WaitFor(F done, int timeoutMs = 15000)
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
    // Waits until the log stops growing for a while (the gallery is idle).
    void Settle()
    {
        std::string last = Log();
        for (int quiet = 0, rounds = 0; quiet < 30 && rounds < 1500; ++rounds)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const std::string now = Log();
            quiet = now == last ? quiet + 1 : 0;
            last = now;
        }
    }
    Rect RectOf(const std::string& name) const
    {
        Rect r;
        const std::vector<std::string> lines = Lines("layout " + name + " ");
        if (!lines.empty())
            std::istringstream(lines.back().substr(8 + name.size())) >> r.left >> r.top >> r.right >> r.bottom;
        return r;
    }
    Record LastRecord(const std::string& bar) const
    {
        Record r;
        const std::vector<std::string> lines = Lines("record " + bar + " ");
        if (!lines.empty())
            std::istringstream(lines.back().substr(8 + bar.size())) >> r.minimum >> r.maximum >> r.page >>
                r.position >> r.line;
        r.position = Position(bar);
        return r;
    }
    // The positions notification 90 reported, in order.
    std::vector<int> Scrolls(const std::string& bar) const
    {
        std::vector<int> positions;
        for (const std::string& line : Lines("scroll " + bar + " "))
            positions.push_back(std::stoi(line.substr(8 + bar.size())));
        return positions;
    }
    int Position(const std::string& bar) const
    {
        const std::vector<int> all = Scrolls(bar);
        return all.empty() ? 0 : all.back();
    }
    int Xdotool(std::vector<std::string> args) const
    {
        args.insert(args.begin(), "xdotool");
        return RunQuiet(args);
    }
    // Moves the pointer to a point of the window.
    void MoveTo(int x, int y) const
    {
        EXPECT_EQ(0, Xdotool({"mousemove", "--window", std::to_string(m_window), std::to_string(x), std::to_string(y)}));
    }
    size_t ScrollCount() const { return Scrolls("vertical").size(); }
    void WaitForScrolls(size_t count) const
    {
        EXPECT_TRUE(WaitFor([&] { return ScrollCount() >= count; })) << Log();
    }

    kvtest::TempDir m_dir{"kvgallery-test"};
    pid_t m_pid = -1;
    unsigned long m_window = 0;
    Rect m_vertical, m_content, m_slider;
};

TEST_F(GalleryXTest, TheBarsAndTheSliderFollowThePointerAndTheWheel)
{
    const int t = m_vertical.Width();
    ASSERT_EQ(16, t) << "the test skin's track is 16 wide";
    const Record start = LastRecord("vertical");
    ASSERT_EQ(0, start.minimum);
    ASSERT_EQ(2000, start.maximum) << "the content is 2000 high";
    ASSERT_EQ(m_content.Height(), start.page);
    ASSERT_EQ(10, start.line);
    const int centreX = (m_vertical.left + m_vertical.right) / 2;

    // The wheel over the content: a notch toward the user is three lines on.
    MoveTo((m_content.left + m_content.right) / 2, (m_content.top + m_content.bottom) / 2);
    ASSERT_EQ(0, Xdotool({"click", "5"}));
    WaitForScrolls(1);
    ASSERT_EQ(0, Xdotool({"click", "5"}));
    WaitForScrolls(2);
    ASSERT_EQ(0, Xdotool({"click", "4"}));
    WaitForScrolls(3);
    EXPECT_EQ((std::vector<int>{30, 60, 30}), Scrolls("vertical"));

    // The down arrow held: a step at the press, then repeats that go on after
    // the pointer has left the arrow and the bar; each one three lines.
    MoveTo(centreX, m_vertical.bottom - t / 2);
    ASSERT_EQ(0, Xdotool({"mousedown", "1"}));
    WaitForScrolls(5);
    MoveTo(m_content.left + 5, m_content.top + 5);
    const size_t left = ScrollCount();
    WaitForScrolls(left + 3);
    ASSERT_EQ(0, Xdotool({"mouseup", "1"}));
    Settle();
    const std::vector<int> held = Scrolls("vertical");
    ASSERT_GE(held.size(), left + 3);
    for (size_t i = 3; i < held.size(); ++i)
        EXPECT_EQ(held[i - 1] + 30, held[i]) << "step " << i;
    const size_t afterRelease = held.size();
    Settle();
    EXPECT_EQ(afterRelease, ScrollCount()) << "the release ends the repeat";

    // A click on the track below the thumb pages toward the pointer: one page
    // a step, never beyond the position that puts the thumb's centre there.
    Record r = LastRecord("vertical");
    Rect thumb = ThumbOf(m_vertical, r, t);
    const int clickY = std::min(thumb.bottom + 30, m_vertical.bottom - t - 1);
    ASSERT_GT(clickY, thumb.bottom);
    const int before = r.position;
    MoveTo(centreX, clickY);
    ASSERT_EQ(0, Xdotool({"click", "1"}));
    WaitForScrolls(afterRelease + 1);
    Settle();
    {
        const std::vector<int> steps = Scrolls("vertical");
        const int thumbLength = thumb.Height();
        const float avail = float(m_vertical.Height() - thumbLength - 2 * t);
        const float ratio = float(clickY - m_vertical.top - thumbLength / 2 - t) / avail;
        const int target = int(float(r.maximum - r.page + 1) * ratio + 0.5f);
        int previous = before;
        for (size_t i = afterRelease; i < steps.size(); ++i)
        {
            EXPECT_EQ(std::min(previous + r.page, target), steps[i]) << "step " << i << " toward " << target;
            previous = steps[i];
        }
    }

    // A drag of the thumb by 40 pixels: the position the ratio of the travel gives.
    r = LastRecord("vertical");
    thumb = ThumbOf(m_vertical, r, t);
    const int grip = thumb.top + 3;
    MoveTo(centreX, grip);
    ASSERT_EQ(0, Xdotool({"mousedown", "1"}));
    MoveTo(centreX, grip + 20);
    MoveTo(centreX, grip + 40);
    ASSERT_EQ(0, Xdotool({"mouseup", "1"}));
    Settle();
    {
        const float avail = float(m_vertical.Height() - thumb.Height() - 2 * t);
        const float ratio = float(thumb.top + 40 - m_vertical.top - t) / avail;
        EXPECT_EQ(int(float(r.maximum - r.page + 1) * ratio + 0.5f), Position("vertical")) << Log();
    }

    // The capture shows the thumb where the record puts it, in its normal
    // state once the pointer is away, on the track's normal colour.
    MoveTo(m_slider.right + 100, m_slider.bottom + 60);
    r = LastRecord("vertical");
    thumb = ThumbOf(m_vertical, r, t);
    Display* display = Connect();
    ASSERT_NE(nullptr, display);
    kvtest::XCapture shot;
    auto matches = [&] {
        shot = kvtest::CaptureWindow(display, m_window);
        return shot.At(centreX, thumb.top) == kThumb[0] && shot.At(centreX, thumb.bottom - 1) == kThumb[0] &&
               shot.At(centreX, thumb.top - 1) == kTrack[0] && shot.At(centreX, thumb.bottom) == kTrack[0];
    };
    WaitFor(matches, 5000);
    EXPECT_EQ(kThumb[0], shot.At(centreX, thumb.top)) << "thumb " << thumb.top << ".." << thumb.bottom;
    EXPECT_EQ(kThumb[0], shot.At(centreX, thumb.bottom - 1));
    EXPECT_EQ(kTrack[0], shot.At(centreX, thumb.top - 1));
    EXPECT_EQ(kTrack[0], shot.At(centreX, thumb.bottom));
    EXPECT_EQ(kArrow, shot.At(centreX, m_vertical.top + 2)) << "the up arrow";

    // A press on the slider's track moves the handle's centre there.
    const std::vector<std::string> track = Lines("slider track ");
    ASSERT_FALSE(track.empty());
    Rect groove;
    int handleWidth = 0, handleHeight = 0;
    std::istringstream(track.back().substr(13)) >> groove.left >> groove.top >> groove.right >> groove.bottom;
    {
        std::string word;
        std::istringstream line(track.back().substr(13));
        line >> groove.left >> groove.top >> groove.right >> groove.bottom >> word >> handleWidth >> handleHeight;
    }
    ASSERT_EQ(12, handleWidth) << track.back();
    const int pressX = groove.left + 150;
    MoveTo(pressX, (groove.top + groove.bottom) / 2);
    ASSERT_EQ(0, Xdotool({"click", "1"}));
    ASSERT_TRUE(WaitFor([&] { return Has("slider released"); })) << Log();
    const double expected = double(pressX - handleWidth / 2 - groove.left) / (groove.Width() - handleWidth) * 100.0;
    char text[32];
    snprintf(text, sizeof text, "%.2f", expected);
    EXPECT_EQ(std::string("slider changed ") + text, Lines("slider changed").front());
    EXPECT_EQ(std::string("slider released ") + text, Lines("slider released").back());
}

}  // namespace
