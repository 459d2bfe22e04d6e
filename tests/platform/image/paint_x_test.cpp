// Images bound to real X windows under the shared Xvfb helper: every shared
// drawing case is painted with PaintTo and read back with XGetImage, pixel
// for pixel; then sub-rectangles, another drawable, and a 16-bit screen
// whose pixels are converted.
#include "DrawCases.h"

#include "common/KvXTest.h"

#include <X11/Xutil.h>

using namespace imagetest;

namespace {

// Each test gets its own display connection and a temporary home folder that lives as long as the
// fixture. A test paints through the image library, captures the window and hands the capture to
// Compare with a function giving the value wanted at each point.
class PaintXTest : public kvtest::XTest
{
protected:
    void SetUp() override
    {
        kvtest::XTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so without
        // this check the code below would go on with no usable server.
        if (IsSkipped() || HasFatalFailure())
            return;
        setenv("HOME", m_home.Path().c_str(), 1);
        // Set before GetImageApp is first called here, since the library is looked up through this
        // folder.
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
        // Setting the background changes no pixels by itself; XClearWindow then paints it, so a
        // spot the image misses shows up as 0x00FF77.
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
                // The counter is only reached for a differing pixel, so every mismatch is counted
                // while just the first four are reported.
                if (shot.At(x, y) != expected(x, y) && wrong++ < 4)
                    ADD_FAILURE() << what << ": window pixel (" << x << ", " << y << ") is " << Hex(shot.At(x, y))
                                  << ", expected " << Hex(expected(x, y));
            }
        }
        return wrong;
    }

    Display* m_display = nullptr;
    TempDir m_home{"kvimage-xtest"};
};

TEST_F(PaintXTest, EveryDrawingCaseReachesTheWindowExactly)
{
    Window window = NewWindow(kCaseWidth, kCaseHeight);
    // The window is not cleared between cases: from the second on, a pixel left unpainted shows
    // the previous picture.
    for (const DrawCase& c : DrawCases())
    {
        ImagePtr image = Drawn(c, m_display, window, DefaultContext());
        ASSERT_TRUE(image) << c.what;
        const KvNativeTarget bound = image->GetBinding();
        EXPECT_EQ(bound.display, m_display);
        EXPECT_EQ(bound.drawable, window);
        ASSERT_TRUE(image->PaintTo(nullptr, 0, nullptr, 0, 0, nullptr)) << c.what; // to the binding
        const kvtest::XCapture shot = kvtest::CaptureWindow(m_display, window);
        // Compare walks the size of the capture, so a narrower one would check fewer pixels and
        // could still pass.
        ASSERT_EQ(shot.width, kCaseWidth);
        const Canvas expected = Expected(c);
        EXPECT_EQ(Compare(shot, [&](int x, int y) { return OnScreen(expected.At(x, y)); }, c.what), 0) << c.what;
    }
}

TEST_F(PaintXTest, ASourceRectangleLandsAtTheGivenPoint)
{
    Window window = NewWindow(20, 12);
    ImagePtr image = GradientSource();
    // Right and bottom are exclusive: 4 x 3 pixels, landing on x 10 to 13 and y 3 to 5.
    KvRect part(1, 2, 5, 5);
    ASSERT_TRUE(image->PaintTo(m_display, window, DefaultContext(), 10, 3, &part));
    // Partly outside the image and partly off the window, without a context.
    KvRect cut(6, 6, 12, 12);
    ASSERT_TRUE(image->PaintTo(m_display, window, nullptr, 18, 10, &cut));
    // Begins just past the image's last column, so the call must fail; the comparison below also
    // proves that nothing was drawn at (0, 0).
    KvRect outside(8, 0, 12, 4);
    EXPECT_FALSE(image->PaintTo(m_display, window, nullptr, 0, 0, &outside));
    const kvtest::XCapture shot = kvtest::CaptureWindow(m_display, window);
    // Window pixel minus target point plus source corner gives the source pixel: (10, 3) shows (1,
    // 2), and (19, 11) shows (7, 7). The mask drops alpha.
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
    // XCopyArea needs both drawables to have the same depth, hence the screen's default. A new
    // pixmap's contents are undefined, so the image has to fill all of it.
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
    // Bound without a graphics context, and PaintTo passes none either, so painting must manage
    // without one.
    ImagePtr image = Drawn(c, m_display, window, nullptr);
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->PaintTo(nullptr, 0, nullptr, 0, 0, nullptr));
    const kvtest::XCapture shot = kvtest::CaptureWindow(m_display, window);
    const Canvas expected = Expected(c);
    // 5-6-5 bits: each channel scaled to its width, rounded.
    auto raw565 = [&](int x, int y) {
        const uint32_t p = OnScreen(expected.At(x, y));
        // Adding 127 before dividing by 255 rounds to nearest: 128 in red gives (3968 + 127) / 255
        // = 16, where plain division would give 15. The shifts bind looser than the arithmetic, so
        // each channel is scaled before it moves into place.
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
