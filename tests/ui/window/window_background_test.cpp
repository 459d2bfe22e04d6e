// Window backgrounds painted into a real drawing buffer: the kinds, the
// clip, opacity through a temporary buffer, and the value's own rules.
// Without a tool library there is no skin manager, so skin items are
// missing and the dialog background is the fill with skin colour 4; the
// drawn windows' parent backgrounds are covered on Xvfb by draw_wnd_test.
#include <gtest/gtest.h>

#include "CompositeTestSupport.h"
#include "ui/window/KvWndBackground.h"

using kvtest::HostWnd;
using kvtest::TestControl;
using kvtest::kGreenPixel;
using kvtest::kRedPixel;
using kvtest::kSkinBlue;
using kvtest::kSkinGreen;
using kvtest::kSkinRed;

namespace {

// The pixel a skin colour fills with.
uint32_t PixelOf(uint32_t skin)
{
    // The top byte is alpha. It is set to 0xFF because a filled pixel of the buffer reads back as
    // opaque.
    return 0xFF000000u | kvtest::RgbOf(skin);
}

// Tests paint into a 40x40 buffer that starts out all green, and whatever is no longer green
// counts as painted. Painting in that same green would therefore go unnoticed. The control covers
// the same area inside the host.
class BackgroundTest : public kvtest::ImageLibraryTest
{
protected:
    void SetUp() override
    {
        kvtest::ImageLibraryTest::SetUp();
        // The base SetUp can stop the test, and then nothing here may be built on it.
        if (Stopped())
            return;
        ASSERT_TRUE(buffer.Create(40, 40, nullptr, 0, nullptr, false, false));
        buffer.Erase(kSkinGreen, 255);  // what was there before
        host.Create();
        control.In(&host, KvRect(0, 0, 40, 40));
    }

    uint32_t Pixel(int x, int y) const { return buffer.GetImage()->GetPixel(x, y); }
    // The pixels of the buffer that differ from what was there before,
    // as their bounding rectangle.
    KvRect Changed() const
    {
        // Starts empty and grows by one pixel at a time, with right and bottom exclusive. Being a
        // bounding rectangle, it does not show holes: changes at (5,5) and (24,24) alone would
        // also give (5,5,25,25).
        KvRect changed;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (Pixel(x, y) != kGreenPixel)
                    changed.Union(changed, KvRect(x, y, x + 1, y + 1));
        return changed;
    }
    // The caller receives the image together with the duty to delete it, unless it hands that on
    // through SetImage with true. Two by two pixels are enough, since drawing stretches the image
    // over the whole target rectangle.
    static IKvImage* SolidImage(uint32_t colour)
    {
        IKvImage* image = CreateImage();
        if (image && image->Create(2, 2, nullptr, 0, nullptr, false))
            image->Erase(colour, 255);
        return image;
    }

    CGDIBuffer buffer;
    kvtest::FakeNativeSide native;
    HostWnd host;
    TestControl control;
};

TEST_F(BackgroundTest, EachKindAtFullOpacity)
{
    const KvRect rect(5, 5, 25, 25);
    struct Case
    {
        const char* what;
        std::function<void(KvWndBackground&)> set;
        KvWnd* window;
        KvRect clip;
        bool result;
        KvRect changed;
        uint32_t colour;  // of the changed pixels
    };
    // The result and the painted area are separate expectations. True does not mean that something
    // was painted: no background, a clip outside the rectangle and a windowless control's parent
    // background all succeed and leave the buffer green.
    const Case cases[] = {
        {"nothing", [](KvWndBackground&) {}, nullptr, KvRect(), true, KvRect(), 0},
        {"a colour", [](KvWndBackground& b) { b.SetColor(kSkinRed); }, nullptr, KvRect(), true, rect, kRedPixel},
        {"a colour with a clip fills the intersection", [](KvWndBackground& b) { b.SetColor(kSkinRed); }, nullptr,
         KvRect(15, 0, 40, 20), true, KvRect(15, 5, 25, 20), kRedPixel},
        {"a colour with a clip outside fills nothing", [](KvWndBackground& b) { b.SetColor(kSkinRed); }, nullptr,
         KvRect(30, 30, 40, 40), true, KvRect(), 0},
        {"an image ignores the clip", [](KvWndBackground& b) { b.SetImage(SolidImage(kSkinRed), true); }, nullptr,
         KvRect(15, 0, 40, 20), true, rect, kRedPixel},
        {"no image", [](KvWndBackground& b) { b.SetImage(nullptr, true); }, nullptr, KvRect(), false, KvRect(), 0},
        {"a missing skin item", [](KvWndBackground& b) { b.SetSkinItem(L"Frame", L"NoSuchItem", 0); }, nullptr,
         KvRect(), false, KvRect(), 0},
        {"the dialog background without a skin is skin colour 4",
         [](KvWndBackground& b) { b.SetDialogBackground(); }, nullptr, KvRect(), true, rect,
         PixelOf(uint32_t(GetSkinColor(4)))},
        {"a parent background without a window", [](KvWndBackground& b) { b.SetParentBackground(); }, nullptr,
         KvRect(), false, KvRect(), 0},
        {"a parent background on a windowless control", [](KvWndBackground& b) { b.SetParentBackground(); },
         &control, KvRect(), true, KvRect(), 0},
        {"a parent background of a window that is no system window",
         [](KvWndBackground& b) { b.SetParentBackground(); }, &host, KvRect(), false, KvRect(), 0},
    };
    for (const Case& c : cases)
    {
        // Painted green again for each row, or Changed would also count what the row before left
        // behind.
        buffer.Erase(kSkinGreen, 255);
        KvWndBackground background;
        c.set(background);
        // The clip is always passed, even when the row leaves it empty. An empty clip does not
        // limit the painting: the plain colour row still fills the whole rectangle.
        EXPECT_EQ(c.result, DrawWindowBackground(background, c.window, &buffer, rect, 255, &c.clip)) << c.what;
        EXPECT_EQ(kvtest::Describe(c.changed), kvtest::Describe(Changed())) << c.what;
        if (!c.changed.IsEmpty())
        {
            EXPECT_EQ(c.colour, Pixel(c.changed.left, c.changed.top)) << c.what;
        }
    }
}

TEST_F(BackgroundTest, RectanglesAreRelativeToTheBuffersOrigin)
{
    buffer.SetOrigin(KvPoint(10, 20));
    KvWndBackground background;
    background.SetColor(kSkinRed);
    const KvRect rect(0, 0, 5, 5);
    const KvRect clip(2, 0, 10, 10);
    // The clip cuts the rectangle to (2,0,5,5), and the origin (10,20) then moves that to
    // (12,20,15,25) in buffer pixels. Both rectangles are thus given in the same shifted
    // coordinates.
    EXPECT_TRUE(DrawWindowBackground(background, nullptr, &buffer, rect, 255, &clip));
    EXPECT_EQ(kvtest::Describe(KvRect(12, 20, 15, 25)), kvtest::Describe(Changed()));
    background.SetDialogBackground();
    // Wiped so that the second painting is measured alone. It has no clip, so the full 5x5 square
    // appears at the origin.
    buffer.Erase(kSkinGreen, 255);
    EXPECT_TRUE(PaintDialogBackgroundInto(&buffer, rect));
    EXPECT_EQ(kvtest::Describe(KvRect(10, 20, 15, 25)), kvtest::Describe(Changed()));
}

TEST_F(BackgroundTest, BelowFullOpacityTheBackgroundIsBlendedIntoWhatIsThere)
{
    const KvRect rect(0, 0, 10, 10);
    buffer.FillSolidRect(rect, kSkinBlue);
    KvWndBackground background;
    background.SetColor(kSkinRed);
    // A clip does not cut a blended background.
    const KvRect clip(0, 0, 1, 1);
    EXPECT_TRUE(DrawWindowBackground(background, nullptr, &buffer, rect, 128, &clip));
    // This pixel lies outside the 1x1 clip, so finding red in it shows that the clip was not
    // applied. Opacity 128 of 255 gives red 128 and leaves blue 255 * 127 / 255 = 127; the checks
    // allow 1 either way for rounding.
    const uint32_t p = Pixel(9, 9);
    EXPECT_EQ(0xFFu, p >> 24);
    EXPECT_NEAR(128, int((p >> 16) & 0xFF), 1) << std::hex << p;  // red half in
    EXPECT_EQ(0u, (p >> 8) & 0xFF);
    EXPECT_NEAR(127, int(p & 0xFF), 1) << std::hex << p;           // blue half kept
    // The first pixel past the rectangle's corner, which the blending must not reach.
    EXPECT_EQ(kGreenPixel, Pixel(10, 10));

    // Nothing stays nothing; a failed inner paint is the answer.
    KvWndBackground none;
    EXPECT_TRUE(DrawWindowBackground(none, nullptr, &buffer, KvRect(20, 20, 30, 30), 128, nullptr));
    KvWndBackground noImage;
    noImage.SetImage(nullptr, false);
    // The failure leaves the target as it was, as the green pixel checked next shows.
    EXPECT_FALSE(DrawWindowBackground(noImage, nullptr, &buffer, KvRect(20, 20, 30, 30), 128, nullptr));
    EXPECT_EQ(kGreenPixel, Pixel(25, 25));
    // Opacity 0 lays the background over invisibly.
    EXPECT_TRUE(DrawWindowBackground(background, nullptr, &buffer, KvRect(20, 20, 30, 30), 0, nullptr));
    EXPECT_EQ(kGreenPixel, Pixel(25, 25));
}

TEST_F(BackgroundTest, EverySetterStartsFromNothing)
{
    KvWndBackground background;
    EXPECT_EQ(KvWndBackground::KindNone, background.GetKind());
    // Ownership is true from the start, even though there is no image yet.
    EXPECT_TRUE(background.IsImageOwned());
    background.SetSkinItem(L"Frame", L"Button", 3);
    EXPECT_EQ(KvWndBackground::KindSkinItem, background.GetKind());
    EXPECT_EQ(L"Button", background.GetSubName());
    EXPECT_EQ(3, background.GetState());
    background.SetImage(SolidImage(kSkinRed), true);  // owned: deleted by the next setter
    EXPECT_EQ(KvWndBackground::KindImage, background.GetKind());
    // The name and state of the skin item set before must not survive the change to an image.
    EXPECT_TRUE(background.GetName().IsEmpty());
    EXPECT_EQ(0, background.GetState());
    background.SetColor(kSkinBlue);
    EXPECT_EQ(nullptr, background.GetImage());
    EXPECT_EQ(kSkinBlue, background.GetColor());
    // Not owned: the caller's to delete.
    std::unique_ptr<IKvImage> kept(SolidImage(kSkinRed));
    background.SetImage(kept.get(), false);
    background.SetParentBackground();
    EXPECT_EQ(KvWndBackground::KindParent, background.GetKind());
    EXPECT_EQ(0u, background.GetColor());
    // Reading the pixel is only valid because the setter dropped the pointer without deleting the
    // image. It is also dropped before kept goes away, which happens ahead of background since
    // kept was declared later.
    EXPECT_EQ(kRedPixel, kept->GetPixel(0, 0));
}

}  // namespace
