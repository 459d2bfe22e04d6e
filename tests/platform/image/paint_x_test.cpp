// Images bound to real X windows under the shared Xvfb helper: every shared
// drawing case is painted with PaintTo and read back with XGetImage, pixel
// for pixel, through memory shared with the server and, on a server without
// shared memory or with the switch set, through XPutImage; the shared
// segment as the system lists it, drawing while the server has not yet read
// a paint, a display closed before its image; then sub-rectangles, another
// drawable, and a 16-bit screen whose pixels are converted.
#include "DrawCases.h"

#include "common/KvXTest.h"

#include <X11/Xutil.h>

#include <fstream>
#include <sstream>
#include <thread>

using namespace imagetest;

namespace {

class PaintXTest : public kvtest::XTest
{
protected:
    void SetUp() override
    {
        kvtest::XTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        setenv("HOME", m_home.Path().c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", KV_IMAGE_LIB_DIR, 1);
        ASSERT_NE(GetImageApp(), nullptr);
        m_display = Connect();
        ASSERT_NE(m_display, nullptr);
    }

    // A window of the size, filled with a colour the image must cover.
    Window NewWindow(int width, int height)
    {
        Window window = kvtest::CreateTestWindow(m_display, width, height);
        EXPECT_NE(window, 0u);
        XSetWindowBackground(m_display, window, 0x00FF77);
        XClearWindow(m_display, window);
        return window;
    }

    GC DefaultContext() const { return DefaultGC(m_display, DefaultScreen(m_display)); }

    // Counts pixels whose screen value differs, naming the first few.
    int Compare(const kvtest::XCapture& shot, const std::function<uint32_t(int, int)>& expected,
                const std::string& what)
    {
        int wrong = 0;
        for (int y = 0; y < shot.height; ++y)
        {
            for (int x = 0; x < shot.width; ++x)
            {
                if (shot.At(x, y) != expected(x, y) && wrong++ < 4)
                    ADD_FAILURE() << what << ": window pixel (" << x << ", " << y << ") is " << Hex(shot.At(x, y))
                                  << ", expected " << Hex(expected(x, y));
            }
        }
        return wrong;
    }

    // Every drawing case painted to its binding and read back.
    void PaintEveryCase()
    {
        Window window = NewWindow(kCaseWidth, kCaseHeight);
        for (const DrawCase& c : DrawCases())
        {
            ImagePtr image = Drawn(c, m_display, window, DefaultContext());
            ASSERT_TRUE(image) << c.what;
            const KvNativeTarget bound = image->GetBinding();
            EXPECT_EQ(bound.display, m_display);
            EXPECT_EQ(bound.drawable, window);
            ASSERT_TRUE(image->PaintTo(nullptr, 0, nullptr, 0, 0, nullptr)) << c.what; // to the binding
            const kvtest::XCapture shot = kvtest::CaptureWindow(m_display, window);
            ASSERT_EQ(shot.width, kCaseWidth);
            const Canvas expected = Expected(c);
            EXPECT_EQ(Compare(shot, [&](int x, int y) { return OnScreen(expected.At(x, y)); }, c.what), 0)
                << c.what;
        }
    }

    Display* m_display = nullptr;
    TempDir m_home{"kvimage-xtest"};
};

// A System V shared-memory segment of this process, as the system lists it.
struct Segment
{
    long size = 0;
    int attached = 0; // processes that have it attached
};

std::vector<Segment> OwnSegments()
{
    std::vector<Segment> segments;
    std::ifstream list("/proc/sysvipc/shm");
    std::string line;
    std::getline(list, line); // the header
    while (std::getline(list, line))
    {
        std::istringstream fields(line);
        long key = 0, id = 0, perms = 0, size = 0, creator = 0, last = 0, attached = 0;
        if (fields >> key >> id >> perms >> size >> creator >> last >> attached && creator == getpid())
            segments.push_back({size, int(attached)});
    }
    return segments;
}

bool HasSegmentOf(long size)
{
    for (const Segment& segment : OwnSegments())
        if (segment.size == size && segment.attached == 2)
            return true;
    return false;
}

TEST_F(PaintXTest, EveryDrawingCaseReachesTheWindowExactly)
{
    PaintEveryCase();
}

TEST_F(PaintXTest, ABoundImageKeepsItsPixelsInMemorySharedWithTheServer)
{
    Window window = NewWindow(64, 32);
    ImagePtr bound(CreateImage());
    ASSERT_TRUE(bound->Create(123, 45, m_display, window, DefaultContext(), false));
    ASSERT_TRUE(bound->PaintTo(nullptr, 0, nullptr, 0, 0, nullptr));
    XSync(m_display, False);
    EXPECT_TRUE(HasSegmentOf(123 * 45 * 4)) << "attached here and by the server";
    // An image without a display keeps ordinary memory.
    ImagePtr plain(CreateImage());
    ASSERT_TRUE(plain->Create(67, 89, nullptr, 0, nullptr, false));
    EXPECT_FALSE(HasSegmentOf(67 * 89 * 4));
    bound.reset();
    XSync(m_display, False);
    for (const Segment& segment : OwnSegments())
        EXPECT_NE(segment.size, 123 * 45 * 4) << "the segment outlived its image";
}

TEST_F(PaintXTest, KeptPixelsMoveIntoSharedMemoryWhenTheImageIsFirstBound)
{
    Window window = NewWindow(kCaseWidth, kCaseHeight);
    const std::vector<DrawCase> cases = DrawCases();
    const DrawCase& c = cases[1];
    ImagePtr image(CreateImage());
    image->SetCreateProperty(KV_IMAGE_CREATE_KEEP_PIXELS);
    ASSERT_TRUE(image->Create(kCaseWidth, kCaseHeight, nullptr, 0, nullptr, false));
    image->Erase(kBackground, 255);
    c.draw(*image);
    // The drawn window's buffer: first drawn for another window, then bound.
    ASSERT_TRUE(image->Create(kCaseWidth, kCaseHeight, m_display, window, DefaultContext(), false));
    EXPECT_TRUE(HasSegmentOf(kCaseWidth * kCaseHeight * 4));
    ASSERT_TRUE(image->PaintTo(nullptr, 0, nullptr, 0, 0, nullptr));
    const Canvas expected = Expected(c);
    EXPECT_EQ(Compare(kvtest::CaptureWindow(m_display, window),
                      [&](int x, int y) { return OnScreen(expected.At(x, y)); }, c.what),
              0);
}

TEST_F(PaintXTest, PixelsDrawnWhileAPaintWaitsForTheServerDoNotReachThatPaint)
{
    const int side = 24;
    Window window = NewWindow(2 * side, side);
    ImagePtr image(CreateImage());
    ASSERT_TRUE(image->Create(side, side, m_display, window, DefaultContext(), false));
    // The window's format is asked for once, before the server is held.
    ASSERT_TRUE(image->PaintTo(nullptr, 0, nullptr, side, 0, nullptr));
    image->Erase(0x0000FF, 255); // red (skin colours are 0x00BBGGRR)
    // Another client holds the server, so the first paint stays queued
    // until it lets go, a while after the drawing below has begun.
    Display* holder = Connect();
    ASSERT_NE(holder, nullptr);
    XGrabServer(holder);
    XSync(holder, False);
    std::thread release([holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        XUngrabServer(holder);
        XFlush(holder);
    });
    const bool painted = image->PaintTo(nullptr, 0, nullptr, 0, 0, nullptr);
    image->Erase(0xFF0000, 255); // blue
    release.join();
    ASSERT_TRUE(painted);
    ASSERT_TRUE(image->PaintTo(nullptr, 0, nullptr, side, 0, nullptr));
    EXPECT_EQ(Compare(kvtest::CaptureWindow(m_display, window),
                      [&](int x, int) { return x < side ? 0xFF0000u : 0x0000FFu; }, "red, then blue"),
              0);
}

TEST_F(PaintXTest, AnImageOutlivingItsDisplayLetsGoOfItsMemory)
{
    Display* own = XOpenDisplay(Server().Name().c_str());
    ASSERT_NE(own, nullptr);
    Window window = kvtest::CreateTestWindow(own, 32, 32);
    ImagePtr image(CreateImage());
    ASSERT_TRUE(image->Create(37, 41, own, window, nullptr, false));
    image->Erase(0x00FF00, 255);
    ASSERT_TRUE(image->PaintTo(nullptr, 0, nullptr, 0, 0, nullptr));
    ASSERT_TRUE(HasSegmentOf(37 * 41 * 4));
    XCloseDisplay(own);
    image->Erase(0xFF0000, 255); // nothing to wait for any more
    image.reset();
    // The server lets go when it sees the connection end.
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i)
    {
        gone = true;
        for (const Segment& segment : OwnSegments())
            gone = gone && segment.size != 37 * 41 * 4;
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(gone);
}

TEST_F(PaintXTest, TheSwitchSendsThePixelsThroughTheConnection)
{
    setenv("KV_IMAGE_NO_SHM", "1", 1);
    PaintEveryCase();
    Window window = NewWindow(8, 8);
    ImagePtr image(CreateImage());
    ASSERT_TRUE(image->Create(59, 61, m_display, window, nullptr, false));
    EXPECT_FALSE(HasSegmentOf(59 * 61 * 4));
    unsetenv("KV_IMAGE_NO_SHM");
}

class PaintWithoutShmXTest : public PaintXTest
{
protected:
    kvtest::XvfbOptions ServerOptions() const override
    {
        kvtest::XvfbOptions options;
        options.sharedMemory = false;
        return options;
    }
};

TEST_F(PaintWithoutShmXTest, AServerWithoutSharedMemoryGetsThePixelsThroughTheConnection)
{
    int opcode = 0, event = 0, error = 0;
    ASSERT_FALSE(XQueryExtension(m_display, "MIT-SHM", &opcode, &event, &error));
    PaintEveryCase();
    Window window = NewWindow(8, 8);
    ImagePtr image(CreateImage());
    ASSERT_TRUE(image->Create(59, 61, m_display, window, nullptr, false));
    ASSERT_TRUE(image->PaintTo(nullptr, 0, nullptr, 0, 0, nullptr));
    EXPECT_TRUE(OwnSegments().empty());
}

TEST_F(PaintXTest, ASourceRectangleLandsAtTheGivenPoint)
{
    Window window = NewWindow(20, 12);
    ImagePtr image = GradientSource();
    KvRect part(1, 2, 5, 5);
    ASSERT_TRUE(image->PaintTo(m_display, window, DefaultContext(), 10, 3, &part));
    // Partly outside the image and partly off the window, without a context.
    KvRect cut(6, 6, 12, 12);
    ASSERT_TRUE(image->PaintTo(m_display, window, nullptr, 18, 10, &cut));
    KvRect outside(8, 0, 12, 4);
    EXPECT_FALSE(image->PaintTo(m_display, window, nullptr, 0, 0, &outside));
    const kvtest::XCapture shot = kvtest::CaptureWindow(m_display, window);
    auto expected = [](int x, int y) -> uint32_t {
        if (x >= 10 && x < 14 && y >= 3 && y < 6)
            return GradientAt(x - 10 + 1, y - 3 + 2) & 0xFFFFFF;
        if (x >= 18 && y >= 10)
            return GradientAt(x - 18 + 6, y - 10 + 6) & 0xFFFFFF;
        return 0x00FF77;
    };
    EXPECT_EQ(Compare(shot, expected, "sub-rectangles"), 0);
}

TEST_F(PaintXTest, APixmapTakesTheImageToo)
{
    Window window = NewWindow(8, 8);
    Pixmap pixmap = XCreatePixmap(m_display, window, 8, 8, DefaultDepth(m_display, DefaultScreen(m_display)));
    ImagePtr image = GradientSource();
    ASSERT_TRUE(image->PaintTo(m_display, pixmap, DefaultContext(), 0, 0, nullptr));
    XCopyArea(m_display, pixmap, window, DefaultContext(), 0, 0, 8, 8, 0, 0);
    const kvtest::XCapture shot = kvtest::CaptureWindow(m_display, window);
    EXPECT_EQ(Compare(shot, [](int x, int y) { return GradientAt(x, y) & 0xFFFFFF; }, "pixmap"), 0);
    XFreePixmap(m_display, pixmap);
}

class Paint16XTest : public PaintXTest
{
protected:
    kvtest::XvfbOptions ServerOptions() const override
    {
        kvtest::XvfbOptions options;
        options.depth = 16;
        return options;
    }
};

TEST_F(Paint16XTest, OtherVisualsGetConvertedPixels)
{
    ASSERT_EQ(DefaultDepth(m_display, DefaultScreen(m_display)), 16);
    Window window = NewWindow(kCaseWidth, kCaseHeight);
    const std::vector<DrawCase> cases = DrawCases();
    const DrawCase& c = cases[1]; // blue, then yellow at half opacity
    ImagePtr image = Drawn(c, m_display, window, nullptr);
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->PaintTo(nullptr, 0, nullptr, 0, 0, nullptr));
    const kvtest::XCapture shot = kvtest::CaptureWindow(m_display, window);
    const Canvas expected = Expected(c);
    // 5-6-5 bits: each channel scaled to its width, rounded.
    auto raw565 = [&](int x, int y) {
        const uint32_t p = OnScreen(expected.At(x, y));
        return ((p >> 16 & 0xFF) * 31 + 127) / 255 << 11 | ((p >> 8 & 0xFF) * 63 + 127) / 255 << 5 |
               ((p & 0xFF) * 31 + 127) / 255;
    };
    int wrong = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (shot.RawAt(x, y) != raw565(x, y) && wrong++ < 4)
                ADD_FAILURE() << "(" << x << ", " << y << "): " << Hex(shot.RawAt(x, y)) << " not " << Hex(raw565(x, y));
    EXPECT_EQ(wrong, 0);
}

} // namespace
