// Off-screen drawing: every pixel of the shared drawing cases, size limits,
// the create property, pixel values, scaled copies and the colour filters.
#include "DrawCases.h"

#include <cmath>

using namespace imagetest;

namespace {

class DrawTest : public ImageTest
{
};

TEST_F(DrawTest, EveryCaseGivesExactlyThePixelsItComputes)
{
    // Each case gets a new image and a new canvas, so a clip or pixel left by one cannot affect
    // the next.
    for (const DrawCase& c : DrawCases())
    {
        ImagePtr image = Drawn(c);
        // Stops the test here, since the comparison below dereferences the image.
        ASSERT_TRUE(image) << c.what;
        const Canvas expected = Expected(c);
        int wrong = 0;
        for (int y = 0; y < kCaseHeight; ++y)
        {
            for (int x = 0; x < kCaseWidth; ++x)
            {
                // The counter advances only on a mismatch, because && skips its right side
                // otherwise. The first four wrong pixels are described and the rest are merely
                // counted, which keeps a broken case from flooding the output.
                if (image->GetPixel(x, y) != expected.At(x, y) && wrong++ < 4)
                    ADD_FAILURE() << c.what << ": pixel (" << x << ", " << y << ") is " << Hex(image->GetPixel(x, y))
                                  << ", expected " << Hex(expected.At(x, y));
            }
        }
        EXPECT_EQ(wrong, 0) << c.what;
    }
}

TEST_F(DrawTest, SizesOutsideTheLimitsAreRefusedBeforeAnythingIsMade)
{
    // The sides are probed at 32767 and 32768, then at zero and below. 32767 x 16385 has both
    // sides in range and is refused for its 536887295 pixels, while the last two rows have
    // products that overflow an int.
    const struct
    {
        int width, height;
        bool made;
    } cases[] = {
        {1, 1, true},        {32767, 1, true},       {1, 32767, true},        {0, 10, false},
        {10, 0, false},      {-1, 5, false},         {32768, 1, false},       {1, 32768, false},
        {32767, 16385, false}, // above 2^28 pixels
        {INT_MAX, INT_MAX, false}, {INT_MIN, -1, false},
    };
    for (const auto& c : cases)
    {
        ImagePtr image(CreateImage());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->Create(c.width, c.height, nullptr, 0, nullptr, false), c.made) << c.width << "x" << c.height;
        EXPECT_EQ(image->IsReady(), c.made);
        // A refused image reports the default rectangle, not the size that was asked for.
        EXPECT_EQ(image->GetRect(), c.made ? KvRect(0, 0, c.width, c.height) : KvRect());
    }
    // A refused size also empties an image that held pixels.
    ImagePtr image = NewImage(4, 4);
    EXPECT_FALSE(image->Create(0, 4, nullptr, 0, nullptr, false));
    EXPECT_FALSE(image->IsReady());
    EXPECT_EQ(image->GetPixel(0, 0), 0u);
}

TEST_F(DrawTest, AnEmptyImageIgnoresEveryOperation)
{
    ImagePtr image(CreateImage());
    // A usable partner, so a failed copy below can be put down to the empty image on the other
    // side.
    ImagePtr other = NewImage(4, 4);
    image->FillRect(KvRect(0, 0, 4, 4), kRed, 255);
    image->DrawLine(0, 0, 3, 3, kRed, 255);
    image->SetPixel(0, 0, 0xFFFFFFFFu);
    image->ApplyFilter(KV_IMAGE_FILTER_INVERT);
    EXPECT_FALSE(image->IsReady());
    EXPECT_EQ(image->GetPixel(0, 0), 0u);
    EXPECT_FALSE(image->CopyTo(other.get(), 0, 0, nullptr));
    EXPECT_FALSE(other->CopyTo(image.get(), 0, 0, nullptr));
    EXPECT_FALSE(other->CopyTo(other.get(), 0, 0, nullptr)); // never into itself
    EXPECT_FALSE(image->Finish(KV_IMAGE_FINISH_ALPHA));
    EXPECT_FALSE(image->Resize(2.0));
    EXPECT_EQ(image->GetCellCount(), 0);
    // Four entries are enough for a 2 x 2 square, so the refusal comes from the missing pixels and
    // not from a short buffer.
    uint32_t argb[4];
    EXPECT_FALSE(image->GetARGB(2, argb, 4));
}

TEST_F(DrawTest, ACreateAtTheSameSizeKeepsThePixelsOnlyWhenAsked)
{
    ImagePtr image = NewImage(8, 8);
    image->Erase(kRed, 255);
    // Without the property, even an unchanged size discards the red.
    ASSERT_TRUE(image->Create(8, 8, nullptr, 0, nullptr, false));
    EXPECT_EQ(image->GetPixel(3, 3), 0u); // new pixels are transparent
    image->Erase(kRed, 255);
    image->SetCreateProperty(KV_IMAGE_CREATE_KEEP_PIXELS);
    EXPECT_EQ(image->GetCreateProperty(), KV_IMAGE_CREATE_KEEP_PIXELS);
    KvRect clip(1, 1, 2, 2);
    image->SetClipRect(&clip);
    // The last argument asks for alpha this time. HasAlpha follows it below although the kept
    // pixels are all opaque.
    ASSERT_TRUE(image->Create(8, 8, nullptr, 0, nullptr, true));
    EXPECT_EQ(image->GetPixel(3, 3), Opaque(kRed));
    EXPECT_FALSE(image->HasClipRect()); // the clip still goes
    EXPECT_TRUE(image->HasAlpha());
    // The property is still set here, so this shows that keeping pixels also depends on an equal
    // size.
    ASSERT_TRUE(image->Create(9, 8, nullptr, 0, nullptr, false));
    EXPECT_EQ(image->GetPixel(3, 3), 0u); // another size starts afresh
}

TEST_F(DrawTest, ClipAndBindingQueries)
{
    ImagePtr image = NewImage(10, 6);
    EXPECT_FALSE(image->HasClipRect());
    EXPECT_EQ(image->GetClipRect(), KvRect(0, 0, 10, 6));
    // It sticks out on the left and right but not above or below, so only the horizontal edges of
    // the reported rectangle change.
    KvRect clip(-4, 2, 30, 4);
    image->SetClipRect(&clip);
    EXPECT_TRUE(image->HasClipRect());
    EXPECT_EQ(image->GetClipRect(), KvRect(0, 2, 10, 4)); // cut to the image
    image->SetClipRect(nullptr);
    EXPECT_FALSE(image->HasClipRect());
    const KvNativeTarget none = image->GetBinding();
    EXPECT_EQ(none.display, nullptr);
    EXPECT_EQ(none.drawable, 0u);
    EXPECT_FALSE(image->PaintTo(nullptr, 0, nullptr, 0, 0, nullptr)); // no target to paint on
}

TEST_F(DrawTest, PixelValuesSurviveAtEveryAlphaThatKeepsThem)
{
    ImagePtr image = NewImage(4, 1);
    // The half-alpha red survives because its full channel becomes 128 when multiplied by alpha
    // and returns to 255 when divided again. The last two values tell transparent black from
    // opaque black.
    const uint32_t values[] = {0xFF123456u, 0x80FF0000u, 0x00000000u, 0xFF000000u};
    for (int x = 0; x < 4; ++x)
        image->SetPixel(x, 0, values[x]);
    // Reading starts after all four writes, so a write that disturbed its neighbour would show.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(image->GetPixel(x, 0), values[x]) << x;
    // A colour under alpha 0 is gone: only transparent black is stored.
    image->SetPixel(0, 0, 0x00FFFFFFu);
    EXPECT_EQ(image->GetPixel(0, 0), 0u);
    // Reading outside gives 0, the same value as a transparent pixel, so callers cannot tell the
    // two apart from the result.
    EXPECT_EQ(image->GetPixel(-1, 0), 0u);
    EXPECT_EQ(image->GetPixel(4, 0), 0u);
    image->SetPixel(7, 0, 0xFFFFFFFFu); // outside: nothing
}

TEST_F(DrawTest, FinishNotesWhetherAnyPixelIsTransparent)
{
    ImagePtr image = NewImage(3, 3);
    image->Erase(kRed, 255);
    ASSERT_TRUE(image->Finish(KV_IMAGE_FINISH_ALPHA));
    EXPECT_FALSE(image->HasAlpha());
    // This is the last pixel in row order, so a scan that stopped early would miss it.
    image->SetPixel(2, 2, 0x10FFFFFFu);
    ASSERT_TRUE(image->Finish(KV_IMAGE_FINISH_ALPHA));
    EXPECT_TRUE(image->HasAlpha());
    EXPECT_TRUE(image->Finish(3)); // another value changes nothing
    EXPECT_TRUE(image->HasAlpha());
}

TEST_F(DrawTest, BlendModeLaysOverAndCopyModeReplaces)
{
    ImagePtr source = NewImage(2, 1);
    source->SetPixel(0, 0, 0x80FFFFFFu); // white at half alpha
    source->SetPixel(1, 0, 0x00000000u);
    const struct
    {
        const char* what;
        int mode;
        int opacity;
        uint32_t first, second;
    } cases[] = {
        {"blend", KV_IMAGE_DRAW_BLEND, 255, 0xFF808080u, 0xFF000000u},
        {"copy", KV_IMAGE_DRAW_COPY, 255, 0x80FFFFFFu, 0x00000000u},
        {"blend at opacity 0", KV_IMAGE_DRAW_BLEND, 0, 0xFF000000u, 0xFF000000u},
    };
    for (const auto& c : cases)
    {
        // The target is new each round, but the source is shared, so both its mode and its opacity
        // are set again for each row. Blending white at alpha 0x80 over black gives 0x80 per
        // channel and leaves the target opaque; copying stores the source pixel with its alpha.
        ImagePtr target = NewImage(2, 1);
        target->Erase(0, 255); // opaque black
        source->SetDrawMode(c.mode);
        source->SetOpacity(c.opacity);
        EXPECT_EQ(source->GetDrawMode(), c.mode);
        EXPECT_EQ(source->GetOpacity(), c.opacity);
        source->CopyTo(target.get(), 0, 0, nullptr);
        EXPECT_EQ(target->GetPixel(0, 0), c.first) << c.what;
        EXPECT_EQ(target->GetPixel(1, 0), c.second) << c.what;
    }
    // Values above the range are held to 255 rather than wrapped to 44.
    source->SetOpacity(300);
    EXPECT_EQ(source->GetOpacity(), 255);
}

TEST_F(DrawTest, OverallOpacityBlendsACopy)
{
    ImagePtr source = NewImage(4, 4);
    source->Erase(kWhite, 255);
    source->SetOpacity(128);
    ImagePtr target = NewImage(4, 4);
    target->Erase(0, 255);
    ASSERT_TRUE(source->CopyTo(target.get(), 0, 0, nullptr));
    const uint32_t pixel = target->GetPixel(1, 1);
    // Copying at a partial opacity must not make the opaque target translucent.
    EXPECT_EQ(pixel >> 24, 255u);
    // White at 128 over black is 128; one step either way is allowed here, whereas the drawing
    // cases compare exactly.
    EXPECT_NEAR(double(pixel & 0xFF), 128.0, 1.0);
}

TEST_F(DrawTest, StretchScaleAndResizeKeepSolidAreasExact)
{
    // Four solid quadrants: scaled copies keep each colour away from the seams.
    ImagePtr source = NewImage(8, 8);
    Paint(*source, [](int x, int y) { return x < 4 ? (y < 4 ? 0xFFFF0000u : 0xFF00FF00u) : (y < 4 ? 0xFF0000FFu : 0xFFFFFF00u); });
    // Ordered top-left, top-right, bottom-left, bottom-right.
    const uint32_t corners[4] = {0xFFFF0000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFFFF00u};

    ImagePtr target = NewImage(40, 40);
    // The destination is 32 x 16, four times as wide and twice as high, so the seams fall at x =
    // 20 and y = 12. The probes sit one pixel inside the edges, far from both.
    ASSERT_TRUE(source->StretchTo(target.get(), KvRect(4, 4, 36, 20), nullptr));
    EXPECT_EQ(target->GetPixel(5, 5), corners[0]);
    EXPECT_EQ(target->GetPixel(34, 5), corners[1]);
    EXPECT_EQ(target->GetPixel(5, 18), corners[2]);
    EXPECT_EQ(target->GetPixel(34, 18), corners[3]);
    EXPECT_EQ(target->GetPixel(3, 3), 0u); // outside the destination
    EXPECT_EQ(target->GetPixel(36, 20), 0u);

    // One quadrant as the source: no neighbouring colour bleeds in.
    target->Clear(nullptr);
    KvRect quadrant(4, 4, 8, 8);
    // 4 pixels times 2.5 gives 10, hence columns and rows 10 to 19. Sampling beyond the quadrant's
    // edge would mix in blue, green or red and fail at the border pixels.
    ASSERT_TRUE(source->ScaleTo(target.get(), 10, 10, 2.5, &quadrant));
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
            ASSERT_EQ(target->GetPixel(x, y), corners[3]) << x << ", " << y;
    EXPECT_EQ(target->GetPixel(20, 10), 0u);
    EXPECT_FALSE(source->ScaleTo(target.get(), 0, 0, 0.0, nullptr));
    EXPECT_FALSE(source->ScaleTo(target.get(), 0, 0, -1.0, nullptr));

    // Resize works on the image itself, so the factors build on each other: 8 becomes 4, and then
    // 4 * 0.1 = 0.4 is raised to 1.
    ASSERT_TRUE(source->Resize(0.5));
    EXPECT_EQ(source->GetRect(), KvRect(0, 0, 4, 4));
    EXPECT_EQ(source->GetPixel(0, 0), corners[0]);
    EXPECT_EQ(source->GetPixel(3, 3), corners[3]);
    ASSERT_TRUE(source->Resize(0.1));
    EXPECT_EQ(source->GetRect(), KvRect(0, 0, 1, 1)); // never below one pixel
    EXPECT_FALSE(source->Resize(0.0));
    // NaN compares false with everything, so a plain test for a factor of zero or less would let
    // it through.
    EXPECT_FALSE(source->Resize(std::nan("")));
}

TEST_F(DrawTest, DrawIntoFitsThePictureAsTheFlagsSay)
{
    // 8 x 4, red on the left half and blue on the right, into 40 x 40 at (5, 5).
    ImagePtr source = NewImage(8, 4);
    Paint(*source, [](int x, int) { return x < 4 ? 0xFFFF0000u : 0xFF0000FFu; });
    // The picture is 2:1. Keeping the aspect in 40 x 40 scales it by 5 to 40 x 20, with its top at
    // 5 + (40 - 20) / 2 = 15; in 40 x 10 it becomes 20 x 10, with its left at 15. Without
    // enlarging, 8 x 4 lands at 5 + 16 = 21 and 5 + 18 = 23. With that flag alone the axes are
    // limited separately: a room of 40 x 2 gives 8 x 2.
    const struct
    {
        const char* what;
        KvRect rect;
        int flags;
        KvRect drawn;  // where the picture lands
    } cases[] = {
        {"stretched", KvRect(5, 5, 45, 45), 0, KvRect(5, 5, 45, 45)},
        {"aspect kept: as wide as the room, centred down", KvRect(5, 5, 45, 45), KV_IMAGE_FIT_KEEP_ASPECT,
         KvRect(5, 15, 45, 35)},
        {"aspect kept in a flat room: centred across", KvRect(5, 5, 45, 15), KV_IMAGE_FIT_KEEP_ASPECT,
         KvRect(15, 5, 35, 15)},
        {"not enlarged: its own size in the middle", KvRect(5, 5, 45, 45), KV_IMAGE_FIT_NO_ENLARGE,
         KvRect(21, 23, 29, 27)},
        {"both: its own size", KvRect(5, 5, 45, 45), KV_IMAGE_FIT_KEEP_ASPECT | KV_IMAGE_FIT_NO_ENLARGE,
         KvRect(21, 23, 29, 27)},
        {"both in a small room: shrunk with its aspect", KvRect(0, 0, 4, 4),
         KV_IMAGE_FIT_KEEP_ASPECT | KV_IMAGE_FIT_NO_ENLARGE, KvRect(0, 1, 4, 3)},
        {"not enlarged, stretched down only", KvRect(5, 5, 45, 7), KV_IMAGE_FIT_NO_ENLARGE, KvRect(21, 5, 29, 7)},
        {"other bits are ignored", KvRect(5, 5, 45, 45), 0x100, KvRect(5, 5, 45, 45)},
    };
    for (const auto& c : cases)
    {
        ImagePtr target = NewImage(50, 50);
        ASSERT_TRUE(source->DrawInto(target.get(), c.rect, c.flags)) << c.what;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x)
            {
                // The target starts transparent, so a nonzero pixel outside this rectangle means
                // the picture landed in the wrong place or at the wrong size.
                const bool inside = c.drawn.Contains(x, y);
                const uint32_t pixel = target->GetPixel(x, y);
                if (!inside)
                {
                    ASSERT_EQ(0u, pixel) << c.what << " at " << x << ", " << y;
                }
                // A source pixel's width away from the seam each half keeps its colour.
                const int seam = c.drawn.left + c.drawn.Width() / 2, margin = c.drawn.Width() / 8 + 1;
                if (inside && x < seam - margin)
                {
                    ASSERT_EQ(0xFFFF0000u, pixel) << c.what << " at " << x << ", " << y;
                }
                else if (inside && x >= seam + margin)
                {
                    ASSERT_EQ(0xFF0000FFu, pixel) << c.what << " at " << x << ", " << y;
                }
            }
    }
    ImagePtr target = NewImage(10, 10);
    ImagePtr empty(CreateImage());
    // Left equals right, so the rectangle has height but no width.
    EXPECT_FALSE(source->DrawInto(target.get(), KvRect(2, 2, 2, 8), 0)) << "an empty rectangle";
    EXPECT_FALSE(source->DrawInto(source.get(), KvRect(0, 0, 4, 4), 0)) << "into itself";
    EXPECT_FALSE(source->DrawInto(nullptr, KvRect(0, 0, 4, 4), 0));
    EXPECT_FALSE(empty->DrawInto(target.get(), KvRect(0, 0, 4, 4), 0)) << "no pixels";
    // The draw blends with the source's opacity.
    source->SetOpacity(128);
    target->Erase(0xFFFFFF, 255);
    ASSERT_TRUE(source->DrawInto(target.get(), KvRect(0, 0, 8, 4), 0));
    // The rectangle has the picture's own size, so no scaling affects this pixel. Red at 128 over
    // white gives 0xFFFF7F7F.
    EXPECT_EQ(BlendOver(0xFFFFFFFFu, 0xFFFF0000u, 128), target->GetPixel(1, 1));
}

TEST_F(DrawTest, ARGBReadOutFitsTheSquare)
{
    ImagePtr image = NewImage(8, 4);
    Paint(*image, [](int x, int) { return x < 4 ? 0xFFFF0000u : 0xFF0000FFu; });
    std::vector<uint32_t> argb(16 * 16);
    // The last argument counts entries, not bytes: a square of 16 needs 256, and one fewer is
    // refused below.
    ASSERT_TRUE(image->GetARGB(16, argb.data(), argb.size()));
    // 8 x 4 fits 16 x 8 in the middle: rows 4 to 11, transparent around.
    EXPECT_EQ(argb[0], 0u);
    // Row 3 is the last empty one above the picture and row 12 the first below it; the index is
    // row * 16 + column.
    EXPECT_EQ(argb[3 * 16 + 8], 0u);
    EXPECT_EQ(argb[6 * 16 + 1], 0xFFFF0000u);
    EXPECT_EQ(argb[6 * 16 + 14], 0xFF0000FFu);
    EXPECT_EQ(argb[12 * 16 + 8], 0u);
    EXPECT_FALSE(image->GetARGB(16, argb.data(), 255)); // short
    EXPECT_FALSE(image->GetARGB(0, argb.data(), argb.size()));
    // A square of 2000 would need 4000000 entries, far more than the buffer has.
    EXPECT_FALSE(image->GetARGB(2000, argb.data(), argb.size()));
}

TEST_F(DrawTest, ColourFiltersChangeTheColourAndKeepTheAlpha)
{
    const uint32_t in = Argb(255, 200, 100, 50);
    // Integer luma with weights adding up to 1000; the 500 rounds to nearest. Here (59800 + 58700
    // + 5700 + 500) / 1000 = 124.
    const uint32_t luma = (299 * 200 + 587 * 100 + 114 * 50 + 500) / 1000; // 124
    // Shifting clamps: 200 + 100 becomes 255 and 100 - 120 becomes 0. Brightness 0.1 adds 25.5, so
    // 200 rounds to 226. Contrast 0.4 stretches the distance from mid-scale by 1.4: (200 - 127.5)
    // * 1.4 + 127.5 = 229. A tint multiplies luma by each channel over 128, so 0x808080 leaves
    // plain grey and 0x96 gives (124 * 150 + 64) / 128 = 145. The inactive blend averages with the
    // skin colour: (50 + 250) / 2 = 150 for blue.
    const struct
    {
        const char* what;
        std::function<void(IKvImage&)> apply;
        // What the first pixel must become; the second is checked for its alpha alone.
        uint32_t out;
    } cases[] = {
        {"shift", [](IKvImage& i) { i.ShiftChannels(100, -120, 5); }, Argb(255, 255, 0, 55)},
        {"brightness", [](IKvImage& i) { i.AdjustBrightnessContrast(0.1, 0); }, Argb(255, 226, 126, 76)},
        {"contrast", [](IKvImage& i) { i.AdjustBrightnessContrast(0, 0.4); }, Argb(255, 229, 89, 19)},
        {"neutral", [](IKvImage& i) { i.AdjustBrightnessContrast(0, 0); }, in},
        {"tint toward grey is grey", [](IKvImage& i) { i.Tint(0x808080); }, Argb(255, luma, luma, luma)},
        {"tint toward blue", [](IKvImage& i) { i.Tint(0x406A96); },
         Argb(255, (luma * 0x40 + 64) / 128, (luma * 0x6A + 64) / 128, (luma * 0x96 + 64) / 128)},
        {"inactive blend with a skin colour", [](IKvImage& i) { i.BlendInactive(Skin(0, 0, 250)); },
         Argb(255, 100, 50, 150)},
        {"grey", [](IKvImage& i) { i.ApplyFilter(KV_IMAGE_FILTER_GREY); }, Argb(255, luma, luma, luma)},
        {"invert", [](IKvImage& i) { i.ApplyFilter(KV_IMAGE_FILTER_INVERT); }, Argb(255, 55, 155, 205)},
        {"sepia", [](IKvImage& i) { i.ApplyFilter(KV_IMAGE_FILTER_SEPIA); }, Argb(255, 165, 147, 114)},
        {"high contrast", [](IKvImage& i) { i.ApplyFilter(KV_IMAGE_FILTER_HIGH_CONTRAST); }, Argb(255, 255, 0, 0)},
        {"unknown filter", [](IKvImage& i) { i.ApplyFilter(9); }, in},
        {"no adjustment", [](IKvImage& i) { i.AdjustColors(0, 0, 0); }, in},
        {"adjusted brightness in percent", [](IKvImage& i) { i.AdjustColors(10, 0, 0); }, Argb(255, 226, 126, 76)},
        {"adjusted contrast in percent", [](IKvImage& i) { i.AdjustColors(0, 40, 0); }, Argb(255, 229, 89, 19)},
        {"adjusted tint", [](IKvImage& i) { i.AdjustColors(0, 0, 0x808080); }, Argb(255, luma, luma, luma)},
        {"tint first, then brightness", [](IKvImage& i) { i.AdjustColors(10, 0, 0x808080); },
         Argb(255, 150, 150, 150)},
        {"brightness held to 100 percent", [](IKvImage& i) { i.AdjustColors(500, 0, 0); }, Argb(255, 255, 255, 255)},
        {"a negative tint keeps the hues", [](IKvImage& i) { i.AdjustColors(0, 0, -5); }, in},
    };
    for (const auto& c : cases)
    {
        // A new image per row keeps the filters from adding up, since they change the image in
        // place.
        ImagePtr image = NewImage(2, 1);
        image->SetPixel(0, 0, in);
        image->SetPixel(1, 0, 0x80FF0000u); // half alpha stays half alpha
        c.apply(*image);
        EXPECT_EQ(image->GetPixel(0, 0), c.out) << c.what << ": " << Hex(image->GetPixel(0, 0));
        EXPECT_EQ(image->GetPixel(1, 0) >> 24, 0x80u) << c.what;
    }
}

} // namespace

namespace {

class FrameDrawTest : public ImageTest
{
};

TEST_F(FrameDrawTest, GradientRunsBetweenTheFourCornersAndBlendsAtTheOpacity)
{
    // Skin colours 0x00BBGGRR: red, green, blue and white corners.
    const uint32_t red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000, white = 0xFFFFFF;
    ImagePtr image = NewImage(12, 8);
    const KvRect rect(1, 1, 11, 7);  // 10 x 6
    // The corner colours go in as top-left, top-right, bottom-left, bottom-right.
    image->FillGradient(rect, red, green, blue, white, 255);
    EXPECT_EQ(0xFFFF0000u, image->GetPixel(1, 1)) << "top-left";
    EXPECT_EQ(0xFF00FF00u, image->GetPixel(10, 1)) << "top-right";
    EXPECT_EQ(0xFF0000FFu, image->GetPixel(1, 6)) << "bottom-left";
    EXPECT_EQ(0xFFFFFFFFu, image->GetPixel(10, 6)) << "bottom-right";
    EXPECT_EQ(0u, image->GetPixel(0, 0)) << "outside the rectangle";
    // Right and bottom are exclusive, so (11, 7) is just past the last painted pixel, (10, 6).
    EXPECT_EQ(0u, image->GetPixel(11, 7));
    // Halfway along the top edge (x = 1 + 4.5): red and green at 0.5 share
    // are not on a pixel; x = 4 is a third of the way: 2/3 red, 1/3 green.
    EXPECT_EQ(Argb(255, 170, 85, 0), image->GetPixel(4, 1));
    // Down the left edge at y = 3.5 there is no pixel; y = 3 is 2/5 down.
    EXPECT_EQ(Argb(255, 153, 0, 102), image->GetPixel(1, 3));

    // Grey corners at half opacity over white give the mixed grey.
    ImagePtr over = NewImage(4, 4);
    over->Erase(white, 255);
    over->FillGradient(over->GetRect(), 0x000000, 0x000000, 0x000000, 0x000000, 128);
    // Black at 128 over white gives (255 * 127 + 127) / 255 = 127 in each channel.
    EXPECT_EQ(BlendOver(0xFFFFFFFFu, 0xFF000000u, 128), over->GetPixel(2, 2));
    // The clip holds.
    ImagePtr clipped = NewImage(4, 4);
    const KvRect clip(0, 0, 2, 4);
    clipped->SetClipRect(&clip);
    clipped->FillGradient(clipped->GetRect(), red, red, red, red, 255);
    EXPECT_EQ(0xFFFF0000u, clipped->GetPixel(1, 1));
    EXPECT_EQ(0u, clipped->GetPixel(2, 1));
    // A one-pixel rectangle takes the top-left colour.
    ImagePtr dot = NewImage(2, 2);
    // With one pixel there are zero steps on both axes, so a share computed as position over steps
    // would divide by zero.
    dot->FillGradient(KvRect(0, 0, 1, 1), blue, red, red, red, 255);
    EXPECT_EQ(0xFF0000FFu, dot->GetPixel(0, 0));
}

TEST_F(FrameDrawTest, FrameDecorationShadesOnlyTheMarginsBelowAndRight)
{
    const int margin = KV_IMAGE_FRAME_LEFT + KV_IMAGE_FRAME_RIGHT;
    // Leaves an inner area of exactly 20 x 10 once the frame margins are taken off.
    ImagePtr image = NewImage(20 + margin, 10 + KV_IMAGE_FRAME_TOP + KV_IMAGE_FRAME_BOTTOM);
    const KvRect inner(KV_IMAGE_FRAME_LEFT, KV_IMAGE_FRAME_TOP, KV_IMAGE_FRAME_LEFT + 20, KV_IMAGE_FRAME_TOP + 10);
    ASSERT_TRUE(image->DrawFrameDecoration(inner));
    const auto alpha = [&](int x, int y) { return int(image->GetPixel(x, y) >> 24); };
    // The shadow's rectangle overlaps the inner area, so this checks that the overlap is left
    // untouched.
    for (int y = inner.top; y < inner.bottom; ++y)
        for (int x = inner.left; x < inner.right; ++x)
            ASSERT_EQ(0u, image->GetPixel(x, y)) << "inside at " << x << ", " << y;
    // The shadow is the inner area 2 pixels right and down: full under its
    // right edge, fading 32 a pixel beyond it.
    EXPECT_EQ(96, alpha(inner.right, inner.top + 5));
    EXPECT_EQ(96, alpha(inner.right + 1, inner.top + 5));
    EXPECT_EQ(64, alpha(inner.right + 2, inner.top + 5));
    EXPECT_EQ(32, alpha(inner.right + 3, inner.top + 5));
    EXPECT_EQ(96, alpha(inner.left + 5, inner.bottom + 1));
    EXPECT_EQ(0, alpha(0, 0)) << "above and left of the shadow's reach";
    // The left margin stays clear even level with the middle of the inner area, because the shadow
    // is moved away from it.
    EXPECT_EQ(0, alpha(0, inner.top + 5));
    EXPECT_EQ(0xFF000000u & image->GetPixel(inner.right, inner.top + 5), 0x60000000u);
    EXPECT_EQ(0u, image->GetPixel(inner.right, inner.top + 5) & 0xFFFFFFu) << "black";

    ImagePtr empty(CreateImage());
    EXPECT_FALSE(empty->DrawFrameDecoration(inner));
    // This image has pixels, so the refusal comes from the zero width of the rectangle.
    EXPECT_FALSE(image->DrawFrameDecoration(KvRect(3, 3, 3, 9))) << "an empty inner area";
}

}  // namespace
