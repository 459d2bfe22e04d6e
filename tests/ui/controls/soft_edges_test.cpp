// Soft edges of a scrolled list: which bands are captured for a list at the
// top, in the middle, at the end and one that does not scroll, a clip that
// misses a band, a null image or an empty area, and the painted-back band
// whose pixels follow the opacity ramp over rows drawn in between.
#include "ControlsTestSupport.h"

#include "ui/controls/KvSoftEdges.h"

#include <memory>

using namespace ctltest;

namespace {

// Background and row colours (skin order) and their pixels.
const uint32_t kBackSkin = 0xF0E0D0, kRowSkin = 0x102030;
const uint32_t kBack = 0xFFD0E0F0u, kRow = 0xFF302010u;

class SoftEdgesTest : public ImageControlsTest
{
protected:
    void SetUp() override
    {
        ImageControlsTest::SetUp();
        if (Stopped())
            return;
        image.reset(CreateImage());
        ASSERT_TRUE(image && image->Create(120, 100, nullptr, 0, nullptr, false));
        image->FillRect(image->GetRect(), kBackSkin, 255);
    }

    std::unique_ptr<IKvImage> image;
    KvSoftEdges::CEdgeArray edges;
};

TEST_F(SoftEdgesTest, BandsOnlyWhereMoreContentLiesBeyond)
{
    const KvRect area(10, 20, 110, 80);
    struct Case
    {
        const char* what;
        bool top, bottom;
        KvRect clip;
        std::vector<KvRect> bands;
    } const cases[] = {
        {"scrolled into the middle", true, true, KvRect(0, 0, 120, 100),
         {KvRect(10, 20, 110, 24), KvRect(10, 76, 110, 80)}},
        {"at the very top: no top band", false, true, KvRect(0, 0, 120, 100), {KvRect(10, 76, 110, 80)}},
        {"at the very end: no bottom band", true, false, KvRect(0, 0, 120, 100), {KvRect(10, 20, 110, 24)}},
        {"nothing scrolls: neither", false, false, KvRect(0, 0, 120, 100), {}},
        {"a clip below the top band", true, true, KvRect(0, 24, 120, 60), {}},
        {"a clip touching one row of it", true, true, KvRect(0, 23, 120, 60), {KvRect(10, 20, 110, 24)}},
        {"a clip over the bottom band only", true, true, KvRect(50, 70, 60, 100), {KvRect(10, 76, 110, 80)}},
    };
    for (const Case& c : cases)
    {
        KvSoftEdges::Capture(edges, image.get(), area, c.clip, c.top, c.bottom);
        ASSERT_EQ(c.bands.size(), size_t(edges.GetCount())) << c.what;
        for (size_t i = 0; i < c.bands.size(); ++i)
        {
            const KvSoftEdges::CEdge* edge = edges.GetAt(int(i));
            EXPECT_EQ(Describe(c.bands[i]), Describe(edge->rect)) << c.what;
            ASSERT_NE(nullptr, edge->image) << c.what;
            EXPECT_EQ(c.bands[i].Size(), edge->image->GetRect().Size()) << c.what;
        }
    }
}

TEST_F(SoftEdgesTest, NothingForANullImageOrAnEmptyArea)
{
    KvSoftEdges::Capture(edges, image.get(), KvRect(10, 20, 110, 80), KvRect(0, 0, 120, 100), true, true);
    ASSERT_EQ(2, edges.GetCount());
    KvSoftEdges::Capture(edges, nullptr, KvRect(10, 20, 110, 80), KvRect(0, 0, 120, 100), true, true);
    EXPECT_EQ(0, edges.GetCount()) << "the earlier bands are dropped";
    for (const KvRect& area : {KvRect(10, 20, 10, 80), KvRect(10, 20, 110, 20), KvRect(50, 50, 40, 40)})
    {
        KvSoftEdges::Capture(edges, image.get(), area, KvRect(0, 0, 120, 100), true, true);
        EXPECT_EQ(0, edges.GetCount()) << Describe(area);
    }
    // Painting back nothing changes nothing.
    KvSoftEdges::Draw(edges, image.get());
    EXPECT_EQ(kBack, image->GetPixel(50, 21));
    KvSoftEdges::Draw(edges, nullptr);
    // A small area: the bands overlap as the layout gives them.
    KvSoftEdges::Capture(edges, image.get(), KvRect(0, 0, 10, 6), KvRect(0, 0, 120, 100), true, true);
    ASSERT_EQ(2, edges.GetCount());
    EXPECT_EQ(Describe(KvRect(0, 0, 10, 4)), Describe(edges.GetAt(0)->rect));
    EXPECT_EQ(Describe(KvRect(0, 2, 10, 6)), Describe(edges.GetAt(1)->rect));
}

TEST_F(SoftEdgesTest, PaintedBackBandsFadeTheRowsIntoTheBackground)
{
    const KvRect area(10, 20, 110, 80);
    KvSoftEdges::Capture(edges, image.get(), area, image->GetRect(), true, true);
    ASSERT_EQ(2, edges.GetCount());
    // The drawing mode of the source is put back after the copy.
    EXPECT_EQ(int(KV_IMAGE_DRAW_BLEND), image->GetDrawMode());
    // The rows cover the whole area, then the bands go back over them.
    image->FillRect(area, kRowSkin, 255);
    KvSoftEdges::Draw(edges, image.get());
    // Each band row is background at its opacity over the row colour.
    const double topRamp[4] = {1.0, 1.0 - 0.8 / 3, 1.0 - 1.6 / 3, 0.2};
    auto expected = [](double opacity, int shift) {
        const double back = (kBack >> shift) & 0xFF, row = (kRow >> shift) & 0xFF;
        return int(std::lround(back * opacity + row * (1 - opacity)));
    };
    for (int i = 0; i < 4; ++i)
    {
        const uint32_t top = image->GetPixel(60, 20 + i);
        const uint32_t bottom = image->GetPixel(60, 79 - i);
        for (int shift : {0, 8, 16})
        {
            EXPECT_NEAR(expected(topRamp[i], shift), int((top >> shift) & 0xFF), 2) << "top row " << i;
            EXPECT_NEAR(expected(topRamp[i], shift), int((bottom >> shift) & 0xFF), 2) << "bottom row " << i;
        }
        EXPECT_EQ(0xFFu, top >> 24);
    }
    EXPECT_EQ(kRow, image->GetPixel(60, 24)) << "below the top band the rows are untouched";
    EXPECT_EQ(kRow, image->GetPixel(60, 75));
    EXPECT_EQ(kBack, image->GetPixel(5, 21)) << "outside the area nothing changes";
}

}  // namespace
