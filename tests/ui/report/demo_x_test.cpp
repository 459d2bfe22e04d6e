// tools/report-demo as a user meets it, on a private Xvfb: started with the
// flat test skin (and tree colours of its own), its window captured and read
// at the rectangles of the rows it writes, then driven with xdotool and its
// notification log read back. The expectations come from those rectangles
// and the skin's colours, not from stored pictures.
#include "ui/controls/ControlsTestSupport.h"

#include "common/KvXTest.h"

#include <chrono>
#include <map>
#include <sstream>
#include <thread>

using namespace ctltest;

namespace {

// Image colours (0x00RRGGBB) of the test skin's "Tree" section.
const uint32_t kTreeBack = 0xF0F0E0;
// The tree colours differ from one another because the tests tell the parts of the tree apart by
// comparing single pixels for equality. Two equal values would let a wrongly drawn part pass.
const uint32_t kTreeSelected = 0x3060C0;
const uint32_t kPlus = 0xB02010;
const uint32_t kTreeText = 0x101010;
// "List" BackColor of the test skin (WriteTestSkin): black.
const uint32_t kListBack = 0x000000;

// Each test gets a demo process of its own. SetUp starts it and reads the layout file it writes
// into m_window and m_rects; the tests look rectangles up by name, compare them with a capture or
// click in them, and wait on the log; TearDown ends the process.
class ReportDemoXTest : public kvtest::XTest
{
protected:
    void SetUp() override
    {
        XTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so without
        // this check the code below would run with no X server to talk to.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (kvtest::RunQuiet({"xdotool", "version"}) != 0)
            GTEST_SKIP() << "xdotool is not installed";
        m_display = Connect();
        ASSERT_NE(nullptr, m_display);
        // The pointer away from the window, so that no row is hot.
        ASSERT_EQ(0, kvtest::RunQuiet({"xdotool", "mousemove", "700", "500"}));
        SkinOptions options;
        options.selectionImages = 0;  // rows painted in the colours, not pictures
        // The constants are in image order, so Hex() turns each into the skin's notation before it
        // goes into the XML.
        options.extra = "<Tree><Colors Back=\"" + Hex(kTreeBack) + "\" SelectedBack=\"" + Hex(kTreeSelected) +
                        "\" Plus=\"" + Hex(kPlus) + "\" Text=\"" + Hex(kTreeText) + "\"/></Tree>";
        const std::string skin = m_dir.File("skin") + "/";
        ASSERT_TRUE(WriteTestSkin(skin, options));
        std::filesystem::create_directories(m_dir.File("home"));
        setenv("HOME", m_dir.File("home").c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", KV_BUILD_LIB_DIR, 1);
        m_log = m_dir.File("log.txt");
        m_png = m_dir.File("shot.png");
        const std::string layout = m_dir.File("layout.txt");
        kvtest::ProgramIO io;
        io.errFile = m_dir.File("stderr.txt");
        m_demo = kvtest::Spawn({KV_REPORT_DEMO, "--skin", skin, "--log", m_log, "--layout", layout, "--png", m_png},
                               io);
        ASSERT_GT(m_demo, 0);
        // The search includes the newline, so a half-written last line does not count. The
        // rectangles are parsed only after this wait, when the lines before "ready" are in the
        // file. On a timeout the demo's error output becomes the failure message.
        ASSERT_TRUE(Until([&] { return kvtest::ReadFile(layout).find("ready\n") != std::string::npos; }))
            << kvtest::ReadFile(io.errFile);
        std::istringstream lines(kvtest::ReadFile(layout));
        std::string name;
        // The file is read as words: a name followed by four integers (left, top, right, bottom),
        // except that "window" is followed by one window id. A name must therefore contain no
        // blanks, or its second word would be read as a number and stop the stream.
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
        // Still 0 if the layout had no "window" line, and then nothing could be captured or
        // clicked.
        ASSERT_NE(0ul, m_window);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown after a skipped or failed SetUp too, so the demo may never
        // have started. The test matters because kill() with -1 signals every process the user may
        // signal, and with 0 the whole process group.
        if (m_demo > 0)
        {
            kill(m_demo, SIGTERM);
            int status = 0;
            // Waiting reaps the child and makes sure it is gone before the base class tears down
            // what it was using.
            waitpid(m_demo, &status, 0);
        }
        XTest::TearDown();
    }

    static std::string Hex(uint32_t rgb) { return SkinHex(PixelToSkin(rgb)); }
    // Polls every 20 ms. The condition is tested before the clock, so one that already holds
    // succeeds even with a timeout of 0, and the time can run over by one sleep and one call of
    // the condition.
    static bool Until(const std::function<bool()>& done, int timeoutMs = 20000)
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
    // An unknown name is a non-fatal failure: the test goes on with the default rectangle that
    // operator[] inserts, and a later count of that name gives 1.
    KvRect Rect(const std::string& name)
    {
        EXPECT_EQ(1u, m_rects.count(name)) << name << " is not in the layout";
        return m_rects[name];
    }
    kvtest::XCapture Shot() { return kvtest::CaptureWindow(m_display, Window(m_window)); }
    // The screen point of a window point.
    KvPoint OnScreen(KvPoint p)
    {
        Window child = 0;
        int x = 0, y = 0;
        // The layout and the captures use window coordinates, while xdotool moves the pointer in
        // screen coordinates, so each click has to be translated first.
        XTranslateCoordinates(m_display, Window(m_window), DefaultRootWindow(m_display), p.x, p.y, &x, &y, &child);
        return KvPoint(x, y);
    }
    // The words in click follow "xdotool" on the command line, so a caller can ask for a repeated
    // click. A failed ASSERT leaves only this helper; the calling test continues.
    void ClickAt(KvPoint p, const std::vector<std::string>& click = {"click", "1"})
    {
        const KvPoint s = OnScreen(p);
        ASSERT_EQ(0, kvtest::RunQuiet({"xdotool", "mousemove", std::to_string(s.x), std::to_string(s.y)}));
        std::vector<std::string> args{"xdotool"};
        args.insert(args.end(), click.begin(), click.end());
        ASSERT_EQ(0, kvtest::RunQuiet(args));
    }
    static KvPoint Middle(const KvRect& r) { return KvPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    // Log lines; waits until the line has come (bounded).
    bool Logged(const std::string& line)
    {
        // The log is read afresh on each poll, as the demo is still appending to it. Whole lines
        // are compared, so waiting for "list 3" is not satisfied by "list 30".
        return Until([&] {
            std::istringstream in(kvtest::ReadFile(m_log));
            std::string l;
            while (std::getline(in, l))
                if (l == line)
                    return true;
            return false;
        });
    }
    // Counts what is in the log at this moment, without waiting. Callers wait with Logged() first
    // or call it inside Until().
    int LogCount(const std::string& line)
    {
        std::istringstream in(kvtest::ReadFile(m_log));
        std::string l;
        int n = 0;
        while (std::getline(in, l))
            n += l == line;
        return n;
    }

    kvtest::TempDir m_dir{"kvreport-demo"};
    Display* m_display = nullptr;
    // Stays -1 until Spawn has answered, which is how TearDown knows that there is nothing to end.
    pid_t m_demo = -1;
    unsigned long m_window = 0;
    std::string m_log, m_png;
    std::map<std::string, KvRect> m_rects;
};

TEST_F(ReportDemoXTest, TheSelectedRowAndTheRowsBehindShowTheSkinsColours)
{
    const kvtest::XCapture shot = Shot();
    ASSERT_FALSE(shot.IsEmpty());
    // At the right end of a row, past its text.
    const KvRect albums = Rect("tree.row.Albums");
    const KvRect audiobooks = Rect("tree.row.Audiobooks");
    EXPECT_EQ(kTreeSelected, shot.At(albums.right - 3, (albums.top + albums.bottom) / 2)) << "selected row";
    // The first pixel row of the rectangle already has the colour, so the selection fills the
    // row's full height and does not start lower down.
    EXPECT_EQ(kTreeSelected, shot.At(albums.left + 1, albums.top)) << "its top-left corner";
    EXPECT_EQ(kTreeBack, shot.At(audiobooks.right - 3, (audiobooks.top + audiobooks.bottom) / 2)) << "other row";
    // Below the rows, the report's background.
    const KvRect tree = Rect("tree");
    EXPECT_EQ(kTreeBack, shot.At(tree.left + 20, tree.bottom - 20));
    EXPECT_EQ(kListBack, shot.At(Rect("list").left + 20, Rect("list").bottom - 20));
}

TEST_F(ReportDemoXTest, ExpandSquaresAreCentredInTheirButtons)
{
    const kvtest::XCapture shot = Shot();
    ASSERT_FALSE(shot.IsEmpty());
    struct Case
    {
        const char* row;
        bool expanded;
    };
    for (const Case& c : {Case{"Music", true}, Case{"Albums", false}, Case{"Podcasts", false}})
    {
        const KvRect b = Rect(std::string("tree.button.") + c.row);
        ASSERT_EQ(16, b.Width()) << c.row;
        // The square is 9 pixels wide in a button of 16: (16 - 9) / 2 = 3, so it covers left + 3
        // to left + 11, with 3 pixels free before it and 4 after. Its middle is at x + 4, y + 4.
        const int x = b.left + (b.Width() - 9) / 2, y = b.top + (b.Height() - 9) / 2;
        EXPECT_EQ(kPlus, shot.At(x, y)) << c.row << ": outline, top left";
        EXPECT_EQ(kPlus, shot.At(x + 8, y + 8)) << c.row << ": outline, bottom right";
        EXPECT_EQ(kPlus, shot.At(x + 4, y + 4)) << c.row << ": the bar through the middle";
        EXPECT_EQ(kPlus, shot.At(x + 2, y + 4)) << c.row << ": the bar starts 2 inside";
        EXPECT_NE(kPlus, shot.At(x + 1, y + 4)) << c.row;
        // Two pixels above the middle lies the upright bar, which only a plus has. For Music,
        // which is expanded, the pixel must not have the colour; for Albums and Podcasts it must.
        EXPECT_EQ(!c.expanded, shot.At(x + 4, y + 2) == kPlus) << c.row << ": a plus only when collapsed";
        // Nothing of it outside the square.
        for (int px = b.left; px < b.right; ++px)
        {
            // The square takes the rows y to y + 8, so y - 1 and y + 9 are the first ones outside
            // it.
            EXPECT_NE(kPlus, shot.At(px, y - 1)) << c.row << " above, x " << px;
            EXPECT_NE(kPlus, shot.At(px, y + 9)) << c.row << " below, x " << px;
        }
        EXPECT_NE(kPlus, shot.At(x - 1, y + 4)) << c.row;
        EXPECT_NE(kPlus, shot.At(x + 9, y + 4)) << c.row;
    }
    // Asks the map directly, since Rect() would report the missing name as a failure.
    EXPECT_EQ(0u, m_rects.count("tree.button.Audiobooks")) << "no button without children";
}

TEST_F(ReportDemoXTest, CheckIconsLieInsideTheirRectangles)
{
    const kvtest::XCapture shot = Shot();
    ASSERT_FALSE(shot.IsEmpty());
    // The pixels of each icon, row by row from the top. Comparing two vectors compares their
    // lengths as well, so icons of different area never count as equal.
    std::map<std::string, std::vector<uint32_t>> icons;
    for (const char* row : {"FLAC", "ALAC", "AIFF", "WAV"})
    {
        const KvRect check = Rect(std::string("list.check.") + row);
        const KvRect text = Rect(std::string("list.text.") + row);
        ASSERT_FALSE(check.IsEmpty()) << row;
        int drawn = 0;
        for (int y = check.top; y < check.bottom; ++y)
            for (int x = check.left; x < check.right; ++x)
            {
                icons[row].push_back(shot.At(x, y));
                drawn += shot.At(x, y) != kListBack;
            }
        // A share of the area, not a fixed count: in a 16 by 16 rectangle more than 32 pixels must
        // differ from the background, so a few stray ones are not enough.
        EXPECT_GT(drawn, check.Width() * check.Height() / 8) << row << ": an icon is drawn";
        // The row's background on both sides of it.
        for (int y = check.top; y < check.bottom; ++y)
        {
            EXPECT_EQ(kListBack, shot.At(check.left - 1, y)) << row << " left of it";
            for (int x = check.right; x < text.left; ++x)
                EXPECT_EQ(kListBack, shot.At(x, y)) << row << " between it and the text";
        }
    }
    // FLAC and WAV are checked, ALAC and AIFF are not.
    EXPECT_EQ(icons["FLAC"], icons["WAV"]);
    EXPECT_EQ(icons["ALAC"], icons["AIFF"]);
    // Without this the two equalities above would also hold if the check state had no effect on
    // the icon.
    EXPECT_NE(icons["FLAC"], icons["ALAC"]);
}

TEST_F(ReportDemoXTest, ThePictureOnRequestIsTheWindow)
{
    const kvtest::XCapture shot = Shot();
    ASSERT_FALSE(shot.IsEmpty());
    const std::string size = m_dir.File("size.txt");
    ASSERT_EQ(0, kvtest::RunQuiet({"identify", "-format", "%w %h %m", m_png}, size));
    EXPECT_EQ(std::to_string(shot.width) + " " + std::to_string(shot.height) + " PNG", kvtest::ReadFile(size));
    const KvRect albums = Rect("tree.row.Albums");
    const std::string pixel = m_dir.File("pixel.txt");
    // Cuts a single pixel out of the file, from the selected row and past its text, and has its
    // colour printed in hex.
    ASSERT_EQ(0, kvtest::RunQuiet({"convert", m_png, "-crop",
                                   "1x1+" + std::to_string(albums.right - 3) + "+" + std::to_string(albums.top + 2),
                                   "-format", "%[hex:p{0,0}]", "info:"},
                                  pixel));
    EXPECT_NE(std::string::npos, kvtest::ReadFile(pixel).find(Hex(kTreeSelected).substr(0, 6)))
        << kvtest::ReadFile(pixel);
}

TEST_F(ReportDemoXTest, ClicksKeysAndFocusAreLogged)
{
    // The demo may have logged this line before the first click, so the test counts from here and
    // not from zero.
    const int before = LogCount("list 30");
    ClickAt(Middle(Rect("list.text.AIFF")));
    ASSERT_TRUE(Logged("list 30"));
    EXPECT_EQ(before + 1, LogCount("list 30"));
    EXPECT_TRUE(Logged("tree 1002")) << "the tree lost the focus to the list";
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // past the double-click time
    // Two clicks 40 ms apart, close enough to count as a double click.
    ClickAt(Middle(Rect("list.text.DSD")), {"click", "--repeat", "2", "--delay", "40", "1"});
    EXPECT_TRUE(Logged("list 31"));
    ASSERT_EQ(0, kvtest::RunQuiet({"xdotool", "key", "Down"}));
    // One line came from the click on AIFF, one more is due from the double click on DSD and one
    // from Down, hence before + 3. The test is for at least that many, so further notifications do
    // no harm.
    EXPECT_TRUE(Until([&] { return LogCount("list 30") >= before + 3; })) << kvtest::ReadFile(m_log);
    const kvtest::XCapture shot = Shot();
    const KvRect mp3 = Rect("list.row.MP3");
    // MP3 follows DSD in the list. Only a difference from the background is asked for, not a
    // particular selection colour.
    EXPECT_NE(kListBack, shot.At(mp3.right - 3, (mp3.top + mp3.bottom) / 2)) << "Down selected the next row";
}

}  // namespace
