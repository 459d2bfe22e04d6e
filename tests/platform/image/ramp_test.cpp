// The opacity ramp that soft list edges use, and the sharp draw mode of
// scroll-bar parts: pixels checked against the factors and the nearest-pixel
// rule written out here.
#include "ImageTestSupport.h"

#include <cmath>

using namespace imagetest;

namespace {

class RampTest : public ImageTest
{
protected:
    // An opaque image of one colour (skin order).
    ImagePtr Filled(int width, int height, uint32_t skin)
    {
        ImagePtr image = NewImage(width, height);
        if (image)
            image->FillRect(image->GetRect(), skin, 255);
        return image;
    }
    static int Alpha(uint32_t pixel) { return int(pixel >> 24); }
};

TEST_F(RampTest, AVerticalRampRunsFromTheFirstRowToTheLast)
{
    struct Case
    {
        const char* what;
        double start, end;
        int rows;
        std::vector<int> alphas;  // per row
    } const cases[] = {
        {"top band: 1.0 to 0.2", 1.0, 0.2, 4, {255, 187, 119, 51}},
        {"bottom band: 0.2 to 1.0", 0.2, 1.0, 4, {51, 119, 187, 255}},
        {"one row takes start", 0.5, 1.0, 1, {128}},
        {"factors are held to 0 .. 1", -1.0, 3.0, 3, {0, 128, 255}},
    };
    for (const Case& c : cases)
    {
        ImagePtr image = Filled(3, c.rows, Skin(200, 100, 50));
        ASSERT_TRUE(image);
        image->ApplyAlphaRamp(c.start, c.end, true, nullptr);
        for (int y = 0; y < c.rows; ++y)
            for (int x = 0; x < 3; ++x)
            {
                const uint32_t p = image->GetPixel(x, y);
                EXPECT_NEAR(Alpha(p), c.alphas[size_t(y)], 1) << c.what << " row " << y;
                // The colour stays what it was (within the rounding of the
                // premultiplied store).
                if (Alpha(p) >= 100)
                {
                    EXPECT_NEAR(int(p >> 16 & 0xFF), 200, 3) << c.what << " row " << y;
                }
            }
    }
}

TEST_F(RampTest, AHorizontalRampOverPartOfTheImageInsideTheClip)
{
    ImagePtr image = Filled(10, 2, Skin(0, 0, 255));
    ASSERT_TRUE(image);
    const KvRect clip(0, 0, 4, 2);
    image->SetClipRect(&clip);
    // The ramp is laid over 2..7 (0, 0.25, ..., 1.0) but only 2 and 3 are inside the clip.
    const KvRect ramp(2, 0, 7, 2);
    image->ApplyAlphaRamp(0.0, 1.0, false, &ramp);
    image->ResetClipRect();
    const int expected[10] = {255, 255, 0, 64, 255, 255, 255, 255, 255, 255};
    for (int x = 0; x < 10; ++x)
        EXPECT_NEAR(Alpha(image->GetPixel(x, 1)), expected[x], 1) << x;
}

TEST_F(RampTest, ARampOfATransparentImageStaysTransparentAndNothingOutsideIsTouched)
{
    ImagePtr image = NewImage(4, 4);
    ASSERT_TRUE(image);
    image->ApplyAlphaRamp(1.0, 0.2, true, nullptr);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(image->GetPixel(1, y), 0u);
    ImagePtr opaque = Filled(4, 4, Skin(10, 20, 30));
    const KvRect outside(10, 10, 20, 20);
    opaque->ApplyAlphaRamp(0.0, 0.0, true, &outside);
    EXPECT_EQ(Alpha(opaque->GetPixel(3, 3)), 255);
    // An empty image takes the call without harm.
    ImagePtr empty(CreateImage());
    empty->ApplyAlphaRamp(0.0, 1.0, true, nullptr);
}

TEST_F(RampTest, TheSharpModeStretchesWithoutMixingNeighbours)
{
    // Red | blue, two pixels, stretched to 20: the nearest-pixel rule gives
    // ten of each; the filtered blend mixes them in the middle.
    ImagePtr source = NewImage(2, 1);
    ASSERT_TRUE(source);
    source->SetPixel(0, 0, 0xFFFF0000u);
    source->SetPixel(1, 0, 0xFF0000FFu);
    for (int mode : {int(KV_IMAGE_DRAW_SHARP), int(KV_IMAGE_DRAW_BLEND)})
    {
        ImagePtr target = NewImage(20, 4);
        source->SetDrawMode(mode);
        ASSERT_TRUE(source->StretchTo(target.get(), KvRect(0, 0, 20, 4), nullptr));
        int mixed = 0;
        for (int x = 0; x < 20; ++x)
        {
            const uint32_t p = target->GetPixel(x, 2);
            const uint32_t want = x < 10 ? 0xFFFF0000u : 0xFF0000FFu;
            if (p != want)
                ++mixed;
            if (mode == KV_IMAGE_DRAW_SHARP)
            {
                EXPECT_EQ(p, want) << x;
            }
        }
        if (mode == KV_IMAGE_DRAW_BLEND)
        {
            EXPECT_GT(mixed, 0) << "the filtered stretch mixes the colours";
        }
    }
    // Sharp blends like the blend mode: a half-transparent source lets the
    // target show through.
    ImagePtr half = NewImage(1, 1);
    half->SetPixel(0, 0, 0x80FFFFFFu);
    half->SetDrawMode(KV_IMAGE_DRAW_SHARP);
    ImagePtr back = Filled(4, 4, Skin(0, 0, 0));
    ASSERT_TRUE(half->StretchTo(back.get(), KvRect(0, 0, 4, 4), nullptr));
    const uint32_t p = back->GetPixel(2, 2);
    EXPECT_EQ(Alpha(p), 255);
    EXPECT_NEAR(int(p & 0xFF), 128, 2);
}

} // namespace
