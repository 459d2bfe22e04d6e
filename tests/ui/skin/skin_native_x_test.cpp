// Skin items drawn onto real X windows (a private Xvfb), read back with
// XGetImage: the cell lands in the rectangle, at the scaled size for
// DrawNativeAt, and refused rectangles and cells leave the window alone.
#include "SkinTestSupport.h"

#include "ui/skin/CAUIManager.h"

#include "common/KvXTest.h"

using namespace skintest;

namespace {

class SkinNativeXTest : public SkinTestBase<kvtest::XTest>
{
};

TEST_F(SkinNativeXTest, CellsAreDrawnOntoTheWindow)
{
    ASSERT_TRUE(MakeCells(SkinFolder("Fixture") + "cells.png", 10, 20, {"red", "lime", "blue"}));
    CAUIManager manager;
    ASSERT_TRUE(manager.LoadSkinFolder(
        K(WriteSkin("Fixture", Skin(R"(<Entry Name="E" Bitmap="cells.png" NumberImages="3"/>)")))));
    IKvSkinningItem* item = manager.GetItem(L"", L"E", false);
    ASSERT_NE(nullptr, item);

    Display* display = Connect();
    ASSERT_NE(nullptr, display);
    const Window window = kvtest::CreateTestWindow(display, 64, 24);
    XSetWindowBackground(display, window, WhitePixel(display, DefaultScreen(display)));
    XClearWindow(display, window);
    KvNativeTarget target;
    target.display = display;
    target.drawable = window;
    target.gc = DefaultGC(display, DefaultScreen(display));

    EXPECT_TRUE(item->DrawNative(target, KvRect(0, 0, 30, 20), 1));
    EXPECT_TRUE(item->DrawNativeAt(target, 40, 2, 2));
    EXPECT_FALSE(item->DrawNative(target, KvRect(0, 0, 8193, 20), 0));
    EXPECT_FALSE(item->DrawNative(target, KvRect(0, 0, 30, 20), 3));
    XSync(display, False);

    const kvtest::XCapture shot = kvtest::CaptureWindow(display, window);
    EXPECT_EQ(0x00FF00u, shot.At(0, 0));
    EXPECT_EQ(0x00FF00u, shot.At(29, 19));
    EXPECT_EQ(0xFFFFFFu, shot.At(30, 10));
    EXPECT_EQ(0xFFFFFFu, shot.At(0, 21)) << "nothing below the rectangle";
    // At its scaled size (10 x 20) from (40, 2).
    EXPECT_EQ(0xFFFFFFu, shot.At(39, 10));
    EXPECT_EQ(0x0000FFu, shot.At(40, 2));
    EXPECT_EQ(0x0000FFu, shot.At(49, 21));
    EXPECT_EQ(0xFFFFFFu, shot.At(50, 10));
}

} // namespace
