// tools/controls-gallery as a user meets it, on a private Xvfb: started with
// the flat test skin (its scroll bars and slider too), driven with xdotool
// (clicks, Space, the arrow keys, the wheel, a held arrow, a track click, a
// thumb drag, a slider press, clicks on tabs and a tab's close button) and
// XTest (a button held down), its notification log read back, and captures
// of its window compared, at each control's rectangle from the layout it
// writes, with the test skin's colour for the control's state. The scroll
// bar's thumb must sit where the rules put it for the record the gallery
// logs, each progress bar's filled part must be as wide as the layout says,
// and the selected split-view tab must show the colour adjustment of the
// values the gallery logs.
#include "ControlsTestSupport.h"

#include "ui/edit/EditFieldTestSupport.h"

#include "common/KvXTest.h"

#include <X11/extensions/XTest.h>

#include <chrono>
#include <sstream>
#include <thread>

using namespace ctltest;

using kvtest::Xdotool;

namespace {

// Image colours 0x00RRGGBB of the scroll bar's and slider's cells (normal,
// hot, pressed, disabled).
const uint32_t kTrack[4] = {0x203040, 0x213141, 0x223242, 0x233343};
const uint32_t kThumb[4] = {0xC01010, 0xC11111, 0xC21212, 0xC31313};
const uint32_t kArrow = 0x405060;
const uint32_t kHandle[4] = {0x10C010, 0x11C111, 0x12C212, 0x13C313};

std::vector<uint32_t> Opaque(std::vector<uint32_t> rgb)
{
    for (uint32_t& c : rgb)
        c |= 0xFF000000u;
    return rgb;
}

// The scroll bars (16 px thick) and the slider (a 12 x 20 handle) of the test skin.
SkinOptions GallerySkin()
{
    SkinOptions options;
    options.pictures = [](const std::string& folder) {
        return WriteCells(folder + "track.png", 16, 16, Opaque({kTrack[0], kTrack[1], kTrack[2], kTrack[3]})) &&
               WriteCells(folder + "thumb.png", 16, 16, Opaque({kThumb[0], kThumb[1], kThumb[2], kThumb[3]})) &&
               WriteCells(folder + "scrollarrow.png", 16, 16, Opaque({kArrow, kArrow, kArrow, kArrow})) &&
               WriteCells(folder + "groove.png", 20, 20, Opaque({0x808080})) &&
               WriteCells(folder + "handle.png", 12, 20, Opaque({kHandle[0], kHandle[1], kHandle[2], kHandle[3]}));
    };
    std::string scroll;
    for (const char* part : {"VerticalBackground", "HorizontalBackground"})
        scroll += std::string("<Entry Name=\"") + part + "\" Bitmap=\"track.png\" NumberImages=\"4\"/>\n";
    for (const char* part : {"VerticalHandle", "HorizontalHandle"})
        scroll += std::string("<Entry Name=\"") + part + "\" Bitmap=\"thumb.png\" NumberImages=\"4\"/>\n";
    for (const char* part : {"VerticalUpArrow", "VerticalDownArrow", "HorizontalLeftArrow", "HorizontalRightArrow"})
        scroll += std::string("<Entry Name=\"") + part + "\" Bitmap=\"scrollarrow.png\" NumberImages=\"4\"/>\n";
    options.extra = "<Scrollbar>\n" + scroll +
                    "</Scrollbar>\n<Slider>\n"
                    "<Entry Name=\"HorizontalBackground\" Bitmap=\"groove.png\"/>\n"
                    "<Entry Name=\"HorizontalHandle\" Bitmap=\"handle.png\" NumberImages=\"4\"/>\n"
                    "</Slider>";
    AddDisplayControlsSkin(options);
    edittest::AddSearchBoxItems(options);
    return options;
}

// A scroll record as the gallery logs it.
struct Record
{
    int minimum = 0, maximum = 0, page = 0, position = 0, line = 0;
};

// The thumb of a vertical bar of thickness t for a record, in window
// coordinates, computed here as the rules say: its length the page's share
// of the span (at least 16), its place the position's share of the travel.
KvRect ThumbOf(const KvRect& bar, const Record& r, int t)
{
    const int length = bar.Height();
    const float span = float(r.maximum - r.minimum + 1);
    int thumb = int(float(length - 2 * t) * (float(r.page) / span) + 0.5f);
    if (thumb <= 15)
        thumb = 16;
    const float travel = float(r.maximum - r.minimum - r.page + 1);
    const float ratio = travel > 0.1f ? float(r.position - r.minimum) / travel : 0.0f;
    const int leading = int(float(t) + float(length - thumb - 2 * t) * ratio);
    return KvRect(bar.left, bar.top + leading, bar.right, bar.top + leading + thumb);
}

class GalleryXTest : public kvtest::XTest
{
protected:
    // Room for the whole dialog: a window partly off the screen cannot be read back.
    kvtest::XvfbOptions ServerOptions() const override
    {
        kvtest::XvfbOptions options;
        options.width = 1024;
        options.height = 1200;
        return options;
    }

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
        ASSERT_TRUE(WriteTestSkin(skin, GallerySkin()));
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
        // Every control and part the gallery shows, each placed.
        const char* const shown[] = {
            "button", "disabled", "repeat", "hover", "check", "checked", "mixed", "radio0", "radio1", "radio2", "up",
            "down", "label", "framed", "command", "link", "view", "content", "vertical", "horizontal", "corner",
            "slider", "slider.track", "slider.handle", "tabs", "splittabs", "tabs.tab0", "tabs.tab1", "tabs.tab2",
            "splittabs.tab0", "splittabs.tab1", "splittabs.tab2", "splittabs.close", "group", "picture", "progress0",
            "progress33", "progress50", "progress100", "progress33.front", "progress50.front", "progress100.front",
            "edit.single", "edit.password", "edit.search", "edit.design", "edit.multi", "edit.search.piece0",
            "edit.search.piece1", "edit.search.piece2", "edit.search.piece3", "edit.search.piece4",
            "edit.search.caret", "combo.edit", "combo.list", "combo.multi"};
        for (const char* control : shown)
        {
            ASSERT_EQ(1u, m_rects.count(control)) << control << " is not in the layout";
            EXPECT_FALSE(m_rects[control].IsEmpty()) << control;
        }
        ASSERT_EQ(sizeof(shown) / sizeof(shown[0]), m_rects.size())
            << "no control twice, none unnamed (an empty bar has no filled part)";
        // The pointer away from every control: below the dialog's last row.
        MoveTo(kAwayX, kAwayY);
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
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // --- the log ------------------------------------------------------------------
    std::string LogText() const { return kvtest::ReadFile(m_log); }
    // The log's lines after the first `from`.
    std::vector<std::string> Log(size_t from = 0) const
    {
        std::vector<std::string> lines;
        std::istringstream in(LogText());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return from < lines.size() ? std::vector<std::string>(lines.begin() + long(from), lines.end())
                                   : std::vector<std::string>();
    }
    // The lines that start with the prefix, in order.
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& line : Log())
            if (line.compare(0, prefix.size(), prefix) == 0)
                found.push_back(line);
        return found;
    }
    int Count(const std::string& line) const
    {
        const std::vector<std::string> all = Log();
        return int(std::count(all.begin(), all.end(), line));
    }
    bool LogHas(const std::string& line, size_t from) const
    {
        return Until([&] {
            const std::vector<std::string> after = Log(from);
            return std::find(after.begin(), after.end(), line) != after.end();
        });
    }
    // Waits until the log stops growing for a while (the gallery is idle).
    void Settle() const
    {
        std::string last = LogText();
        for (int quiet = 0, rounds = 0; quiet < 30 && rounds < 1500; ++rounds)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const std::string now = LogText();
            quiet = now == last ? quiet + 1 : 0;
            last = now;
        }
    }

    // --- the scroll bars --------------------------------------------------------------
    // The positions notification 90 of the bar reported, in order.
    std::vector<int> Scrolls(const std::string& bar) const
    {
        std::vector<int> positions;
        const std::string prefix = bar + " 90 ";
        for (const std::string& line : Lines(prefix))
            positions.push_back(std::stoi(line.substr(prefix.size())));
        return positions;
    }
    int Position(const std::string& bar) const
    {
        const std::vector<int> all = Scrolls(bar);
        return all.empty() ? 0 : all.back();
    }
    // The bar's last logged record with its last reported position.
    Record LastRecord(const std::string& bar) const
    {
        Record r;
        const std::string prefix = bar + " record ";
        const std::vector<std::string> lines = Lines(prefix);
        if (!lines.empty())
            std::istringstream(lines.back().substr(prefix.size())) >> r.minimum >> r.maximum >> r.page >>
                r.position >> r.line;
        r.position = Position(bar);
        return r;
    }
    size_t ScrollCount() const { return Scrolls("vertical").size(); }
    void WaitForScrolls(size_t count) const
    {
        EXPECT_TRUE(Until([&] { return ScrollCount() >= count; })) << LogText();
    }

    // --- the pointer and the captures ---------------------------------------------------
    // Moves the pointer to a point of the window.
    static std::vector<std::string> MoveArgs(unsigned long window, int x, int y)
    {
        return {"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y)};
    }
    void MoveTo(int x, int y) const { EXPECT_EQ(0, Xdotool(MoveArgs(m_window, x, y))); }
    // A point of a control in the window, in from its top-left corner.
    std::vector<std::string> At(const std::string& control, int dx, int dy) const
    {
        const KvRect& r = m_rects.at(control);
        return MoveArgs(m_window, r.left + dx, r.top + dy);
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

    // A point of the dialog right of every control (the window is 680 x 1060).
    static constexpr int kAwayX = 660, kAwayY = 510;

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
        {"down", 2, 2, Palette::spinDown[0]},   {"vertical", 8, 2, 0xFF000000u | kArrow},
        {"slider.handle", 6, 10, 0xFF000000u | kHandle[0]},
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

TEST_F(GalleryXTest, TheBarsAndTheSliderFollowThePointerAndTheWheel)
{
    const KvRect vertical = m_rects.at("vertical"), content = m_rects.at("content");
    const int t = vertical.Width();
    ASSERT_EQ(16, t) << "the test skin's track is 16 wide";
    const Record start = LastRecord("vertical");
    ASSERT_EQ(0, start.minimum);
    ASSERT_EQ(2000, start.maximum) << "the content is 2000 high";
    ASSERT_EQ(content.Height(), start.page);
    ASSERT_EQ(10, start.line);
    const int centreX = (vertical.left + vertical.right) / 2;

    // The wheel over the content: a notch toward the user is three lines on.
    MoveTo((content.left + content.right) / 2, (content.top + content.bottom) / 2);
    ASSERT_EQ(0, Xdotool({"click", "5"}));
    WaitForScrolls(1);
    ASSERT_EQ(0, Xdotool({"click", "5"}));
    WaitForScrolls(2);
    ASSERT_EQ(0, Xdotool({"click", "4"}));
    WaitForScrolls(3);
    EXPECT_EQ((std::vector<int>{30, 60, 30}), Scrolls("vertical"));

    // The down arrow held: a step at the press, then repeats that go on after
    // the pointer has left the arrow and the bar; each one three lines.
    MoveTo(centreX, vertical.bottom - t / 2);
    ASSERT_EQ(0, Xdotool({"mousedown", "1"}));
    WaitForScrolls(5);
    MoveTo(content.left + 5, content.top + 5);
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
    KvRect thumb = ThumbOf(vertical, r, t);
    const int clickY = std::min(thumb.bottom + 30, vertical.bottom - t - 1);
    ASSERT_GT(clickY, thumb.bottom);
    const int before = r.position;
    MoveTo(centreX, clickY);
    ASSERT_EQ(0, Xdotool({"click", "1"}));
    WaitForScrolls(afterRelease + 1);
    Settle();
    {
        const std::vector<int> steps = Scrolls("vertical");
        const int thumbLength = thumb.Height();
        const float avail = float(vertical.Height() - thumbLength - 2 * t);
        const float ratio = float(clickY - vertical.top - thumbLength / 2 - t) / avail;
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
    thumb = ThumbOf(vertical, r, t);
    const int grip = thumb.top + 3;
    MoveTo(centreX, grip);
    ASSERT_EQ(0, Xdotool({"mousedown", "1"}));
    MoveTo(centreX, grip + 20);
    MoveTo(centreX, grip + 40);
    ASSERT_EQ(0, Xdotool({"mouseup", "1"}));
    Settle();
    {
        const float avail = float(vertical.Height() - thumb.Height() - 2 * t);
        const float ratio = float(thumb.top + 40 - vertical.top - t) / avail;
        EXPECT_EQ(int(float(r.maximum - r.page + 1) * ratio + 0.5f), Position("vertical")) << LogText();
    }

    // The capture shows the thumb where the record puts it, in its normal
    // state once the pointer is away, on the track's normal colour.
    MoveTo(kAwayX, kAwayY);
    r = LastRecord("vertical");
    thumb = ThumbOf(vertical, r, t);
    kvtest::XCapture shot;
    auto matches = [&] {
        shot = kvtest::CaptureWindow(m_display, m_window);
        return shot.At(centreX, thumb.top) == kThumb[0] && shot.At(centreX, thumb.bottom - 1) == kThumb[0] &&
               shot.At(centreX, thumb.top - 1) == kTrack[0] && shot.At(centreX, thumb.bottom) == kTrack[0];
    };
    Until(matches, 5000);
    EXPECT_EQ(kThumb[0], shot.At(centreX, thumb.top)) << "thumb " << thumb.top << ".." << thumb.bottom;
    EXPECT_EQ(kThumb[0], shot.At(centreX, thumb.bottom - 1));
    EXPECT_EQ(kTrack[0], shot.At(centreX, thumb.top - 1));
    EXPECT_EQ(kTrack[0], shot.At(centreX, thumb.bottom));
    EXPECT_EQ(kArrow, shot.At(centreX, vertical.top + 2)) << "the up arrow";

    // A press on the slider's track moves the handle's centre there.
    const KvRect groove = m_rects.at("slider.track");
    const int handleWidth = m_rects.at("slider.handle").Width();
    ASSERT_EQ(12, handleWidth);
    const int pressX = groove.left + 150;
    MoveTo(pressX, (groove.top + groove.bottom) / 2);
    ASSERT_EQ(0, Xdotool({"click", "1"}));
    ASSERT_TRUE(Until([&] { return !Lines("slider 51 ").empty(); })) << LogText();
    const double expected = double(pressX - handleWidth / 2 - groove.left) / (groove.Width() - handleWidth) * 100.0;
    char text[32];
    snprintf(text, sizeof text, "%.2f", expected);
    EXPECT_EQ(std::string("slider 50 ") + text, Lines("slider 50 ").front());
    EXPECT_EQ(std::string("slider 51 ") + text, Lines("slider 51 ").back());
}

TEST_F(GalleryXTest, ClicksOnTabsSelectThemAndTheCloseButtonAsksToClose)
{
    const size_t start = Log().size();
    // The close button of the selected split-view tab: 81 for tab 0, no selection.
    ClickAt("splittabs.close", m_rects.at("splittabs.close").Width() / 2, m_rects.at("splittabs.close").Height() / 2);
    EXPECT_TRUE(LogHas("splittabs 81 0", start));
    // Each tab by its middle, where its caption lies: 80 with the new index.
    const struct Step
    {
        const char* tab;
        const char* line;
    } steps[] = {
        {"tabs.tab1", "tabs 80 1"},
        {"tabs.tab2", "tabs 80 2"},
        {"splittabs.tab2", "splittabs 80 2"},
        {"splittabs.tab1", "splittabs 80 1"},
    };
    for (const Step& step : steps)
    {
        const KvRect& r = m_rects.at(step.tab);
        const size_t mark = Log().size();
        ClickAt(step.tab, r.Width() / 2, r.Height() / 2);
        EXPECT_TRUE(LogHas(step.line, mark)) << step.tab << "\n" << LogText();
    }
    // The selected tab shows the selected cell of the standard look.
    EXPECT_TRUE(Shows("tabs.tab2", 2, 2, DisplayPalette::tab[2]));
    EXPECT_TRUE(Shows("tabs.tab0", 2, 2, DisplayPalette::tab[0]));
    // A click on the selected tab, after the time of a double click: nothing more.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    ClickAt("tabs.tab2", m_rects.at("tabs.tab2").Width() / 2, m_rects.at("tabs.tab2").Height() / 2);
    MoveTo(kAwayX, kAwayY);
    Settle();
    EXPECT_EQ(1, Count("tabs 80 2"));
    EXPECT_EQ(0, Count("tabs 81 0")) << "the standard tabs have no close buttons";
    const std::vector<std::string> closes = Lines("splittabs 81");
    EXPECT_EQ(1u, closes.size());
    EXPECT_EQ(0u, Lines("splittabs 80 0").size()) << "the close click selects nothing";
}

TEST_F(GalleryXTest, ProgressFrontsAndTheSelectedTabShowWhatTheLayoutSays)
{
    // Each bar: exactly its filled part in the front colour, from its left edge.
    for (const char* name : {"progress0", "progress33", "progress50", "progress100"})
    {
        const KvRect bar = m_rects.at(name);
        const std::string front = std::string(name) + ".front";
        const int width = m_rects.count(front) ? m_rects.at(front).Width() : 0;
        ASSERT_EQ(bar.Width(), 141) << name;
        const int position = std::stoi(std::string(name).substr(8));
        EXPECT_EQ(int(std::lround(141 * position / 100.0)), width) << name << ": rounded half away from zero";
        kvtest::XCapture shot = kvtest::CaptureWindow(m_display, m_window);
        const int y = (bar.top + bar.bottom) / 2;
        int filled = 0;
        for (int x = bar.left; x < bar.right; ++x)
        {
            const uint32_t pixel = shot.At(x, y) | 0xFF000000u;
            const bool inFront = x < bar.left + width;
            EXPECT_EQ(inFront ? DisplayPalette::progressFront : DisplayPalette::progressBack, pixel)
                << name << " at " << x - bar.left;
            filled += pixel == DisplayPalette::progressFront;
        }
        EXPECT_EQ(width, filled) << name;
    }

    // The selected split-view tab (0): its cell tinted toward the colour
    // the gallery logs; the others as the skin has them.
    const std::vector<std::string> records = Lines("splittabs record ");
    ASSERT_EQ(1u, records.size());
    int selected = -1, brightness = -1, contrast = -1, tint = -1;
    std::istringstream(records[0].substr(17)) >> selected >> brightness >> contrast >> tint;
    ASSERT_EQ(0, selected);
    ASSERT_EQ(0, brightness) << "the expectation below is the tint alone";
    ASSERT_EQ(0, contrast);
    ASSERT_GT(tint, 0);
    const uint32_t cell = DisplayPalette::split[1];
    const uint32_t r = cell >> 16 & 0xFF, g = cell >> 8 & 0xFF, b = cell & 0xFF;
    const uint32_t l = (299 * r + 587 * g + 114 * b + 500) / 1000;
    uint32_t adjusted = 0xFF000000u;
    for (int shift : {16, 8, 0})
        adjusted |= std::min(255u, (l * (uint32_t(tint) >> shift & 0xFF) + 64) / 128) << shift;
    // Left of its caption (lead and margin 10 px), below its transparent corner.
    const KvRect first = m_rects.at("splittabs.tab0"), last = m_rects.at("splittabs.tab2");
    EXPECT_TRUE(Shows("splittabs.tab0", 7, first.Height() / 2, adjusted))
        << std::hex << PixelOf("splittabs.tab0", 7, first.Height() / 2) << " instead of " << adjusted;
    EXPECT_TRUE(Shows("splittabs.tab2", last.Width() - 5, last.Height() / 2, DisplayPalette::split[0]))
        << std::hex << PixelOf("splittabs.tab2", last.Width() - 5, last.Height() / 2);
    // The border row along the tabs is the selected tab's, adjusted with it.
    const KvRect strip = m_rects.at("splittabs");
    const uint32_t row = DisplayPalette::borderRow;
    const uint32_t rl = (299 * (row >> 16 & 0xFF) + 587 * (row >> 8 & 0xFF) + 114 * (row & 0xFF) + 500) / 1000;
    uint32_t rowAdjusted = 0xFF000000u;
    for (int shift : {16, 8, 0})
        rowAdjusted |= std::min(255u, (rl * (uint32_t(tint) >> shift & 0xFF) + 64) / 128) << shift;
    EXPECT_TRUE(Shows("splittabs", strip.Width() - 3, strip.Height() - 2, rowAdjusted))
        << std::hex << PixelOf("splittabs", strip.Width() - 3, strip.Height() - 2);

    // The picture lies inside its group box, below the header.
    const KvRect group = m_rects.at("group"), picture = m_rects.at("picture");
    EXPECT_GT(picture.left, group.left);
    EXPECT_GT(picture.top, group.top);
    EXPECT_LT(picture.right, group.right);
    EXPECT_LT(picture.bottom, group.bottom);
    EXPECT_EQ(66, picture.Width()) << "64 inside its frame";
    EXPECT_EQ(66, picture.Height()) << "the square logo's aspect";
}

TEST_F(GalleryXTest, TabbingIntoTheSearchBoxSelectsItsTextInTheSkinsColours)
{
    typedef edittest::SearchPalette S;
    const uint32_t selection = 0xFF000000u | kvtest::RgbOf(S::selection);
    const uint32_t caret = 0xFF000000u | kvtest::RgbOf(S::text);
    // The spaces between "a", "b" and "c": nothing drawn on them but the selection.
    const char* const space1 = "edit.search.piece1";
    const char* const space2 = "edit.search.piece3";
    auto selected = [&](const char* part) {
        const KvRect& r = m_rects.at(part);
        return PixelOf(part, r.Width() / 2, r.Height() / 2) == selection;
    };
    ASSERT_FALSE(selected(space1)) << "nothing is selected before";
    // From a check box the focus goes on with Tab until it reaches the
    // search box, whose first activation selects all of its text.
    ClickAt("check", 7, BoxY("check"));
    bool reached = false;
    for (int tab = 0; tab < 40 && !reached; ++tab)
    {
        ASSERT_EQ(0, Xdotool({"key", "Tab"}));
        reached = Until([&] { return selected(space1); }, 400);
    }
    ASSERT_TRUE(reached) << "Tab never reached the search box";
    EXPECT_TRUE(selected(space2));
    // The caret stands at the end, in the text colour, while it blinks on.
    const KvRect at = m_rects.at("edit.search.caret");
    EXPECT_TRUE(Shows("edit.search.caret", 0, at.Height() / 2, caret))
        << std::hex << PixelOf("edit.search.caret", 0, at.Height() / 2);
    // Beyond the last character the search box's own background shows.
    EXPECT_EQ(S::back, PixelOf("edit.search.caret", 2, 1));
    // Tab on: the field gives up its focused state and says so.
    const size_t mark = Log().size();
    ASSERT_EQ(0, Xdotool({"key", "Tab"}));
    EXPECT_TRUE(LogHas("edit.search 22", mark));
    EXPECT_TRUE(LogHas("edit.search 1002", mark));
    EXPECT_TRUE(Until([&] { return !selected(space1); })) << "the selection shows only while it is edited";
}

// The combo boxes as a user meets them: a click opens the drop-down list,
// whose popup shows right under the box at the width its controller asked
// for (the capture shows it there and the dialog beside it); the keys move,
// check and commit, and each box logs its notifications with the selection.
TEST_F(GalleryXTest, ComboBoxesDropTheirListsUnderTheBoxAndLogTheSelection)
{
    Window child = 0;
    int originX = 0, originY = 0;
    ASSERT_TRUE(XTranslateCoordinates(m_display, m_window, DefaultRootWindow(m_display), 0, 0, &originX, &originY,
                                      &child));
    // The popup line of a box after the mark: its screen rectangle and the asked size.
    auto popupOf = [&](const std::string& box, size_t from, KvRect* rect, KvSize* asked) {
        return Until([&] {
            for (const std::string& line : Log(from))
                if (line.compare(0, box.size() + 7, box + " popup ") == 0)
                {
                    std::istringstream(line.substr(box.size() + 7)) >> rect->left >> rect->top >> rect->right >>
                        rect->bottom >> asked->cx >> asked->cy;
                    return true;
                }
            return false;
        });
    };
    const Window root = DefaultRootWindow(m_display);
    const kvtest::XCapture closed = kvtest::CaptureWindow(m_display, root);

    // A box opens no sooner than 100 ms after it was made, as after a close.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    size_t mark = Log().size();
    ClickAt("combo.list", 10, 8);
    ASSERT_TRUE(LogHas("combo.list 11", mark)) << LogText();
    KvRect popup;
    KvSize asked;
    ASSERT_TRUE(popupOf("combo.list", mark, &popup, &asked)) << LogText();
    const KvRect box = m_rects.at("combo.list").Translated(originX, originY);
    EXPECT_EQ(box.left, popup.left);
    EXPECT_EQ(box.bottom, popup.top) << "right under the box";
    EXPECT_GT(asked.cx, box.Width()) << "the long item asks for more than the box";
    EXPECT_LE(asked.cx, 3 * box.Width());
    EXPECT_EQ(asked.cx, popup.Width()) << "at the width the controller asked for";
    EXPECT_GE(popup.Height(), asked.cy);
    // The capture: the list covers its rectangle, the dialog shows beside it.
    Settle();
    const kvtest::XCapture open = kvtest::CaptureWindow(m_display, root);
    // Its thin border on the rectangle's edges, in the list's text colour,
    // and the selected first row in the skin's focused selection colour.
    const uint32_t border = open.At(popup.left, popup.top);
    EXPECT_NE(closed.At(popup.left, popup.top), border);
    for (int y = popup.top; y < popup.bottom; ++y)
    {
        EXPECT_EQ(border, open.At(popup.left, y)) << "left edge at y " << y - popup.top;
        EXPECT_EQ(border, open.At(popup.right - 1, y)) << "right edge at y " << y - popup.top;
    }
    for (int x = popup.left; x < popup.right; ++x)
    {
        EXPECT_EQ(border, open.At(x, popup.top)) << "top edge at x " << x - popup.left;
        EXPECT_EQ(border, open.At(x, popup.bottom - 1)) << "bottom edge at x " << x - popup.left;
    }
    EXPECT_EQ(Palette::selection[0] & 0xFFFFFFu, open.At(popup.right - 4, popup.top + 4)) << "Rock is selected";
    for (int y = popup.top + 2; y < popup.bottom - 2; y += 5)
        EXPECT_EQ(closed.At(popup.right + 3, y), open.At(popup.right + 3, y)) << "beside the list at y " << y;
    ASSERT_EQ(0, Xdotool({"key", "Down"}));
    ASSERT_EQ(0, Xdotool({"key", "Return"}));
    ASSERT_TRUE(LogHas("combo.list 1000 Jazz", mark)) << LogText();
    std::vector<std::string> lines = Log(mark);
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.compare(0, 11, "combo.list ") != 0 || l.find(" popup ") != std::string::npos; }),
                lines.end());
    EXPECT_EQ((std::vector<std::string>{"combo.list 11", "combo.list 12 Jazz", "combo.list 13", "combo.list 1000 Jazz"}),
              lines);

    // Multiple choice: the selection first and checked, Right checks the selected row.
    mark = Log().size();
    ClickAt("combo.multi", 10, 8);
    ASSERT_TRUE(popupOf("combo.multi", mark, &popup, &asked)) << LogText();
    for (const char* key : {"Down", "Down", "Right", "Return"})
        ASSERT_EQ(0, Xdotool({"key", key}));
    ASSERT_TRUE(LogHas("combo.multi 1000 Jazz; Rock", mark)) << LogText();
    EXPECT_TRUE(LogHas("combo.multi 12 Jazz; Rock", mark));

    // Editable: typed text becomes the selection; Down opens, Escape closes
    // without a change and without 1000.
    mark = Log().size();
    ClickAt("combo.edit", 10, 8);
    ASSERT_EQ(0, Xdotool({"type", "Blues"}));
    ASSERT_EQ(0, Xdotool({"key", "Down"}));
    ASSERT_TRUE(popupOf("combo.edit", mark, &popup, &asked)) << LogText();
    ASSERT_EQ(0, Xdotool({"key", "Escape"}));
    ASSERT_TRUE(LogHas("combo.edit 13", mark)) << LogText();
    Settle();
    EXPECT_EQ(0, Count("combo.edit 12 Blues"));
    EXPECT_EQ(0, Count("combo.edit 1000 Blues"));
    EXPECT_EQ(1, Count("combo.edit 11"));
}

}  // namespace
