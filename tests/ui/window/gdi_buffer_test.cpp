// The drawing buffer over a real image of the image library: creation and
// re-creation keep one image object, the clip box and the visibility test,
// and the drawing operations relative to the origin. The copy to a window
// is covered on Xvfb by draw_wnd_test.
#include <gtest/gtest.h>

#include "CompositeTestSupport.h"

using kvtest::Describe;
using kvtest::kBluePixel;
using kvtest::kGreenPixel;
using kvtest::kRedPixel;
using kvtest::kSkinBlue;
using kvtest::kSkinGreen;
using kvtest::kSkinRed;

namespace {

class GDIBufferTest : public kvtest::ImageLibraryTest
{
protected:
    uint32_t Pixel(int x, int y) const { return buffer.GetImage()->GetPixel(x, y); }

    CGDIBuffer buffer;
};

TEST_F(GDIBufferTest, ANeverCreatedBufferHasNothingAndDrawsNothing)
{
    EXPECT_FALSE(buffer.IsReady());
    EXPECT_EQ(nullptr, buffer.GetImage());
    EXPECT_EQ(Describe(KvRect(0, 0, 0, 0)), Describe(buffer.GetClipBox()));
    const KvNativeTarget target = buffer.GetDrawableInfo();
    EXPECT_EQ(nullptr, target.display);
    EXPECT_EQ(0ul, target.drawable);
    EXPECT_EQ(nullptr, target.gc);
    const KvRect r(0, 0, 10, 10);
    EXPECT_FALSE(buffer.RectVisible(&r));
    // None of these may touch an image that is not there.
    buffer.DrawLine(0, 0, 5, 5, kSkinRed);
    buffer.Erase(kSkinRed, 255);
    buffer.Draw3dRect(r, kSkinRed, kSkinBlue);
    buffer.FillSolidRect(r, kSkinRed);
    buffer.SetClipBox(&r);
    buffer.PaintTo(nullptr, 0, nullptr, r, true);
    EXPECT_EQ(nullptr, buffer.GetImage());
}

TEST_F(GDIBufferTest, CreatingAgainKeepsTheImageObjectAndAFailureReleasesIt)
{
    ASSERT_TRUE(buffer.Create(40, 30, nullptr, 0, nullptr, false, true));
    IKvImage* first = buffer.GetImage();
    ASSERT_NE(nullptr, first);
    const KvPoint moved(3, 4);
    buffer.SetOrigin(moved);
    ASSERT_TRUE(buffer.CreateForRect(KvRect(10, 10, 70, 30), nullptr, 0, nullptr, false, false));
    EXPECT_EQ(first, buffer.GetImage());
    EXPECT_EQ(60, buffer.GetImage()->GetWidth());
    EXPECT_EQ(20, buffer.GetImage()->GetHeight());
    EXPECT_EQ(KvPoint(0, 0), buffer.GetOrigin()) << "a new creation starts at the image's corner";
    EXPECT_EQ(Describe(KvRect(0, 0, 60, 20)), Describe(buffer.GetClipBox()));
    bool flag = true;
    EXPECT_FALSE(buffer.Create(0, 20, nullptr, 0, nullptr, false, false, &flag));
    EXPECT_FALSE(flag);
    EXPECT_EQ(nullptr, buffer.GetImage());
    EXPECT_FALSE(buffer.IsReady());
}

TEST_F(GDIBufferTest, WithoutADisplayTheBufferIsAPlainImage)
{
    // Three 16 x 16 pictures side by side, as a list composes its icons.
    CGDIBuffer strip(48, 16, nullptr, 0, nullptr, true);
    ASSERT_TRUE(strip.IsReady());
    const KvNativeTarget target = strip.GetDrawableInfo();
    EXPECT_EQ(nullptr, target.display);
    EXPECT_EQ(0ul, target.drawable);
    const uint32_t colours[] = {kSkinRed, kSkinGreen, kSkinBlue};
    for (int i = 0; i < 3; ++i)
        strip.FillSolidRect(i * 16, 0, 16, 16, colours[i]);
    EXPECT_EQ(kRedPixel, strip.GetImage()->GetPixel(15, 15));
    EXPECT_EQ(kGreenPixel, strip.GetImage()->GetPixel(16, 0));
    EXPECT_EQ(kBluePixel, strip.GetImage()->GetPixel(47, 8));

    CGDIBuffer forRect(KvRect(100, 100, 120, 110), nullptr, 0, nullptr, false);
    ASSERT_TRUE(forRect.IsReady());
    EXPECT_EQ(20, forRect.GetImage()->GetWidth());
    EXPECT_EQ(10, forRect.GetImage()->GetHeight());
}

TEST_F(GDIBufferTest, RectVisibleNeedsAnOverlapNotATouch)
{
    ASSERT_TRUE(buffer.Create(100, 100, nullptr, 0, nullptr, false, false));
    const KvRect clip(10, 10, 50, 40);
    buffer.SetClipBox(&clip);
    struct Case
    {
        const char* what;
        KvRect rect;
        bool visible;
    } cases[] = {
        {"touching only the right edge", {50, 10, 60, 20}, false},
        {"touching only the left edge", {0, 10, 10, 20}, false},
        {"touching only the bottom edge", {10, 40, 20, 50}, false},
        {"one pixel inside the right edge", {49, 10, 60, 20}, true},
        {"inside", {20, 20, 30, 30}, true},
        {"around the clip", {0, 0, 100, 100}, true},
        {"of no width", {20, 20, 20, 30}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.visible, buffer.RectVisible(&c.rect)) << c.what;
    EXPECT_FALSE(buffer.RectVisible(nullptr));
    // The test is in origin-relative terms, as the clip box is.
    buffer.SetOrigin(KvPoint(10, 10));
    const KvRect corner(0, 0, 1, 1);
    const KvRect before(-1, -1, 0, 0);
    EXPECT_TRUE(buffer.RectVisible(&corner));
    EXPECT_FALSE(buffer.RectVisible(&before));
}

TEST_F(GDIBufferTest, DrawingTakesOriginRelativeCoordinatesAndKeepsToTheClip)
{
    ASSERT_TRUE(buffer.Create(40, 40, nullptr, 0, nullptr, false, false));
    buffer.SetOrigin(KvPoint(5, 7));
    buffer.FillSolidRect(0, 0, 4, 3, kSkinRed);
    EXPECT_EQ(kRedPixel, Pixel(5, 7));
    EXPECT_EQ(kRedPixel, Pixel(8, 9));
    EXPECT_EQ(0u, Pixel(9, 9));
    EXPECT_EQ(0u, Pixel(4, 7));

    // The end point of a line is not drawn.
    buffer.DrawLine(0, 5, 3, 5, kSkinGreen);
    EXPECT_EQ(kGreenPixel, Pixel(5, 12));
    EXPECT_EQ(kGreenPixel, Pixel(7, 12));
    EXPECT_EQ(0u, Pixel(8, 12));

    buffer.Draw3dRect(10, 10, 5, 4, kSkinRed, kSkinBlue);
    EXPECT_EQ(kRedPixel, Pixel(15, 17));   // top-left corner
    EXPECT_EQ(kRedPixel, Pixel(17, 17));   // top edge
    EXPECT_EQ(kBluePixel, Pixel(19, 20));  // bottom-right corner
    EXPECT_EQ(kBluePixel, Pixel(19, 18));  // right edge
    EXPECT_EQ(0u, Pixel(17, 19));         // inside

    // Erase covers the whole image within the clip (relative to the origin too).
    const KvRect clip(20, 20, 25, 25);
    buffer.SetClipBox(&clip);
    buffer.Erase(kSkinBlue, 255);
    EXPECT_EQ(kBluePixel, Pixel(25, 27));
    EXPECT_EQ(kBluePixel, Pixel(29, 31));
    EXPECT_EQ(0u, Pixel(30, 27));
    EXPECT_EQ(kRedPixel, Pixel(5, 7)) << "outside the clip";
    buffer.SetClipBox(nullptr);
    buffer.FillSolidRect(KvRect(-5, -7, 35, 33), kSkinGreen);
    EXPECT_EQ(kGreenPixel, Pixel(0, 0));
    EXPECT_EQ(kGreenPixel, Pixel(39, 39));
}

TEST_F(GDIBufferTest, EraseBlendsAtItsOpacity)
{
    ASSERT_TRUE(buffer.Create(4, 4, nullptr, 0, nullptr, false, false));
    buffer.Erase(kSkinBlue, 255);
    buffer.Erase(kSkinRed, 128);
    const uint32_t p = Pixel(1, 1);
    EXPECT_EQ(0xFFu, p >> 24);
    EXPECT_NEAR(128, int((p >> 16) & 0xFF), 1);
    EXPECT_NEAR(127, int(p & 0xFF), 1);
}

}  // namespace
