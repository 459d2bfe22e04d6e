// Skin items over real pictures (made with ImageMagick) and the built image
// library: cell sizes, the UI scale against the item's own scale, drawing at
// a ratio, the draw cache, rectangles and cells that draw nothing, pictures
// that do not load, colourings, placement and the test mode.
#include "SkinTestSupport.h"

#include "runtime/KvClock.h"
#include "settings/KvOptionsKey.h"
#include "ui/skin/CAUIManager.h"
#include "ui/skin/CMegaSkinItems.h"
#include "ui/skin/KvSkinSupport.h"

using namespace skintest;

namespace {

// Draws skin items from small generated pictures into memory images and compares sizes, pixels and
// cache counts with worked values. A test first makes its pictures in the Fixture folder, then
// usually has LoadEntry write a skin around one entry, load it and hand back the item. Items stay
// with the manager, while the target images are deleted by the test. Expected pixels are in image
// order 0xAARRGGBB, but Erase takes skin order 0x00BBGGRR, so one colour is written differently in
// the two places.
const uint32_t kRed = 0xFFFF0000;
const uint32_t kLime = 0xFF00FF00;
const uint32_t kBlue = 0xFF0000FF;

// A monotonic clock the test moves.
class StepClock : public CKvSystemClock
{
public:
    double GetMonotonicMs() override { return now; }
    // In milliseconds. It moves only when a test adds to it, which makes idle times exact.
    double now = 1000.0;
};

class SkinItemsTest : public SkinTest
{
protected:
    // A skin of entries (with their pictures made before).
    CMegaSkinItems* LoadEntry(const std::string& entry, const char* key = "::e")
    {
        // Every call writes over the same folder and loads into the same manager, so tests use the
        // item from the newest call. Keys are in lower case: E outside a section is ::e, and Logo
        // in Frame is frame::logo.
        const std::string folder = WriteSkin("Fixture", Skin(entry));
        EXPECT_TRUE(m_manager.LoadSkinFolder(K(folder)));
        return m_manager.GetParser().FindItem(K(key));
    }
    std::string Picture(const std::string& name) const { return SkinFolder("Fixture") + name; }

    CAUIManager m_manager;
};

// GetSize is one cell in the picture's own pixels; GetScaledSize is that times the UI scale over
// the item's scale. A cell of 30 x 21 at UI scale 1.5 gives 45 x 31.5, rounded to 45 x 32. A Scale
// of 0,5 is read as a half, so 10 becomes 20.
TEST_F(SkinItemsTest, SizesComeFromTheCellsAndTheUIScaleOverTheItemsScale)
{
    struct Case
    {
        const char* what;
        int cells;
        const char* scale;
        double ui;
        int width, height; // of one cell in the picture
        KvSize size, scaled;
    };
    const Case cases[] = {
        {"three cells", 3, "1", 1.0, 30, 20, {30, 20}, {30, 20}},
        {"drawn for twice the size", 1, "2", 1.0, 30, 20, {30, 20}, {15, 10}},
        {"shown at twice the size", 1, "1", 2.0, 30, 20, {30, 20}, {60, 40}},
        {"halves round away from zero", 3, "1", 1.5, 30, 21, {30, 21}, {45, 32}},
        {"a comma as the point", 1, "0,5", 1.0, 10, 10, {10, 10}, {20, 20}},
    };
    for (const Case& c : cases)
    {
        ScopedUIScale scale(c.ui);
        std::vector<std::string> colours(size_t(c.cells), "red");
        // The width is that of one cell, so three cells of 30 make a picture 90 wide, and GetSize
        // has to come back to 30 by way of NumberImages.
        ASSERT_TRUE(MakeCells(Picture("cells.png"), c.width, c.height, colours));
        CMegaSkinItems* item = LoadEntry("<Entry Name=\"E\" Bitmap=\"cells.png\" NumberImages=\"" +
                                         std::to_string(c.cells) + "\" Scale=\"" + c.scale + "\"/>");
        ASSERT_NE(nullptr, item) << c.what;
        EXPECT_TRUE(item->IsLoaded()) << c.what;
        EXPECT_EQ(c.size, item->GetSize()) << c.what;
        EXPECT_EQ(c.scaled, item->GetScaledSize()) << c.what;
    }
}

// The drawing ratio is the UI scale over the item's scale, but at most 1. Scale 2 on a 1.0 display
// gives 0.5, so margins of 10 are drawn 5 wide. Scale 1 on a 2.0 display would give 2 and is held
// at 1, so they stay 10.
TEST_F(SkinItemsTest, PicturesAreScaledDownForSmallerDisplaysNeverUp)
{
    // Red | lime | blue bands of 10 pixels; the margins keep the outer bands
    // at the drawing ratio and stretch the middle one.
    ASSERT_TRUE(MakeCells(Picture("bands.png"), 10, 20, {"red", "lime", "blue"}));
    struct Case
    {
        const char* what;
        const char* scale;
        double ui;
        int width;     // of the rectangle drawn into
        int edge;      // the outer bands' width there
    };
    const Case cases[] = {
        {"ratio 0.5 (scale 2 on a 1.0 display)", "2", 1.0, 30, 5},
        {"ratio 1.0 (scale 1 on a 2.0 display)", "1", 2.0, 60, 10},
        {"ratio 1.0 at the item's own scale", "1", 1.0, 40, 10},
    };
    for (const Case& c : cases)
    {
        ScopedUIScale scale(c.ui);
        // Without NumberImages the three bands are a single cell, which the margins cut at 10 and
        // 20.
        CMegaSkinItems* item =
            LoadEntry(std::string("<Entry Name=\"E\" Bitmap=\"bands.png\" Margins=\"10,0,10,0\" Scale=\"") + c.scale +
                      "\"/>");
        ASSERT_NE(nullptr, item);
        IKvImage* target = NewImage(c.width, 20, false);
        ASSERT_NE(nullptr, target);
        ASSERT_TRUE(item->Draw(target, KvRect(0, 0, c.width, 20), 0)) << c.what;
        for (int x = 0; x < c.width; ++x)
        {
            // For width 30 and edge 5, x 0 to 4 is red, 5 to 24 lime and 25 to 29 blue. The
            // colours must match exactly, so blending across a margin would fail here.
            const uint32_t expected = x < c.edge ? kRed : x >= c.width - c.edge ? kBlue : kLime;
            EXPECT_EQ(expected, target->GetPixel(x, 10)) << c.what << " at x " << x;
        }
        delete target;
    }
}

// An entry whose picture does not load is still an item that can be found by its key. It answers
// with empty sizes and a null image, and its draws return false.
TEST_F(SkinItemsTest, ItemsWithoutAPictureDrawNothing)
{
    ASSERT_TRUE(MakePicture(Picture("broken.png"), {"-size", "4x4", "xc:red"}));
    // A PNG signature and its first chunk take 33 bytes, so 30 bytes end inside that chunk. The
    // file exists and starts like a picture, and it is the decoding that fails.
    kvtest::WriteFile(Picture("broken.png"), kvtest::ReadFile(Picture("broken.png")).substr(0, 30));
    struct Case
    {
        const char* what;
        const char* entry;
    };
    const Case cases[] = {
        {"no Bitmap", "<Entry Name=\"E\" NumberImages=\"2\"/>"},
        {"a missing file", "<Entry Name=\"E\" Bitmap=\"missing.png\"/>"},
        {"a cut-off picture", "<Entry Name=\"E\" Bitmap=\"broken.png\"/>"},
    };
    for (const Case& c : cases)
    {
        CMegaSkinItems* item = LoadEntry(c.entry);
        ASSERT_NE(nullptr, item) << c.what;
        EXPECT_FALSE(item->IsLoaded()) << c.what;
        EXPECT_EQ(KvSize(0, 0), item->GetSize()) << c.what;
        EXPECT_EQ(KvSize(0, 0), item->GetScaledSize()) << c.what;
        EXPECT_EQ(nullptr, item->GetImage()) << c.what;
        IKvImage* target = NewImage(8, 8, false);
        // Skin order goes in and image order comes out: 0x123456 has blue 0x12 and red 0x56, so
        // the pixel reads 0xFF563412. Finding it unchanged below shows that the refused draws left
        // the target alone.
        target->Erase(0x123456, 255);
        EXPECT_FALSE(item->Draw(target, KvRect(0, 0, 8, 8), 0)) << c.what;
        EXPECT_FALSE(item->DrawAt(target, 0, 0, 0)) << c.what;
        EXPECT_EQ(0xFF563412u, target->GetPixel(3, 3)) << c.what;
        delete target;
        // A failed load stays failed: unloading does not retry it.
        item->UnloadImage();
        EXPECT_FALSE(item->IsLoaded()) << c.what;
    }
}

TEST_F(SkinItemsTest, OnlyCellsFromZeroToNMinusOneAndRectanglesUpTo8192AreDrawn)
{
    ASSERT_TRUE(MakeCells(Picture("three.png"), 4, 4, {"red", "lime", "blue"}));
    CMegaSkinItems* item = LoadEntry("<Entry Name=\"E\" Bitmap=\"three.png\" NumberImages=\"3\"/>");
    ASSERT_NE(nullptr, item);
    // Wide enough for the 8193 case to fit, so its refusal comes from the limit on rectangles and
    // not from the target's edge.
    IKvImage* target = NewImage(8200, 4, false);
    ASSERT_NE(nullptr, target);
    struct Case
    {
        int cell;
        KvRect rect;
        bool drawn;
        uint32_t colour;
    };
    // Three cells are numbered 0 to 2, so 3 and -1 are both outside. The last row runs from 5 to 4
    // and has a width of -1, which is refused like a width of 0.
    const Case cases[] = {
        {0, {0, 0, 4, 4}, true, kRed},
        {1, {0, 0, 4, 4}, true, kLime},
        {2, {0, 0, 4, 4}, true, kBlue},
        {3, {0, 0, 4, 4}, false, 0},
        {-1, {0, 0, 4, 4}, false, 0},
        {0, {0, 0, 8192, 4}, true, kRed},
        {0, {0, 0, 8193, 4}, false, 0},
        {0, {0, 0, 0, 4}, false, 0},
        {0, {5, 0, 4, 4}, false, 0},
    };
    for (const Case& c : cases)
    {
        // Sets the pixels to 0, so what an earlier case drew cannot pass for this one, and a
        // refused draw reads 0.
        target->Clear(nullptr);
        EXPECT_EQ(c.drawn, item->Draw(target, c.rect, c.cell)) << "cell " << c.cell << " width " << c.rect.Width();
        EXPECT_EQ(c.colour, target->GetPixel(1, 1)) << "cell " << c.cell << " width " << c.rect.Width();
    }
    delete target;
}

TEST_F(SkinItemsTest, TheDrawCacheKeepsTenRenderingsAndDropsTheFirstMade)
{
    ASSERT_TRUE(MakeCells(Picture("one.png"), 8, 8, {"red"}));
    CMegaSkinItems* item = LoadEntry("<Entry Name=\"E\" Bitmap=\"one.png\"/>");
    ASSERT_NE(nullptr, item);
    IKvImage* target = NewImage(40, 40, false);
    // Eleven sizes, 10 to 20, go through a cache that holds ten, so the last one pushes out size
    // 10.
    for (int size = 10; size <= 20; ++size)
        ASSERT_TRUE(item->Draw(target, KvRect(0, 0, size, size), 0));
    EXPECT_EQ(10, item->GetCacheCount());

    // Repaint the loaded picture: a cached size still shows the old pixels,
    // a rendered one the new.
    item->GetImage()->Erase(0xFF0000 /* blue, skin order */, 255);
    // The target is cleared first, so the middle pixel tells of this draw alone.
    auto colourAt = [&](int size) {
        target->Clear(nullptr);
        item->Draw(target, KvRect(0, 0, size, size), 0);
        return target->GetPixel(size / 2, size / 2);
    };
    // The cached sizes are tried before size 10, because rendering that one again pushes another
    // out of the full cache.
    for (int size = 11; size <= 20; ++size)
        EXPECT_EQ(kRed, colourAt(size)) << "size " << size << " is cached";
    EXPECT_EQ(kBlue, colourAt(10)) << "the first size was dropped";
    EXPECT_EQ(10, item->GetCacheCount());
    delete target;
}

TEST_F(SkinItemsTest, RenderingsIdleForAMinuteGoAtTheNextLookup)
{
    StepClock clock;
    // Declared after the clock and so destroyed before it, since it is given a pointer to the
    // clock.
    KvScopedClock scoped(&clock);
    ASSERT_TRUE(MakeCells(Picture("one.png"), 8, 8, {"red"}));
    CMegaSkinItems* item = LoadEntry("<Entry Name=\"E\" Bitmap=\"one.png\"/>");
    ASSERT_NE(nullptr, item);
    IKvImage* target = NewImage(40, 40, false);
    item->Draw(target, KvRect(0, 0, 10, 10), 0);
    clock.now += 30000;
    item->Draw(target, KvRect(0, 0, 12, 12), 0);
    clock.now += 30001; // the first is 60.001 s idle, the second 30.001 s
    item->Draw(target, KvRect(0, 0, 14, 14), 0);
    // Sizes 12 and 14 are left. Size 10 went as part of the draw of size 14, which looked into the
    // cache after the minute had passed.
    EXPECT_EQ(2, item->GetCacheCount());
    // Using one keeps it.
    clock.now += 59000;
    // Size 14 has been idle for 59 s here, which is still within the minute.
    item->Draw(target, KvRect(0, 0, 12, 12), 0);
    clock.now += 2000;
    item->Draw(target, KvRect(0, 0, 12, 12), 0);
    // Size 14 had been idle for 61 s at the last draw and went, while size 12 had been used 2 s
    // before and stays.
    EXPECT_EQ(1, item->GetCacheCount());
    delete target;
}

TEST_F(SkinItemsTest, TheNamedColouringAndThenTheGlobalOneRecolourThePicture)
{
    {
        // The global colouring: the second filter (inverting).
        KvOptionsKey key(L"Velquist\\DSP");
        // The manager is a fixture member and already exists when these settings are stored, so
        // the global colouring has to reach it after its construction. They are stored before the
        // skin is loaded.
        key.WriteInt(L"Version", 2);
        key.WriteInt(L"Mode", 6);
    }
    ASSERT_TRUE(MakeCells(Picture("red.png"), 4, 4, {"red"}));
    const std::string folder = WriteSkin("Fixture", Skin(R"(
  <DSP><Colouring Name="Grey" Mode="4"/></DSP>
  <Entry Name="Plain" Bitmap="red.png"/>
  <Entry Name="Greyed" Bitmap="red.png" DSP="Grey"/>)"));
    ASSERT_TRUE(m_manager.LoadSkinFolder(K(folder)));
    IKvSkinningItem* plain = m_manager.GetItem(L"", L"Plain", false);
    IKvSkinningItem* greyed = m_manager.GetItem(L"", L"Greyed", false);
    ASSERT_TRUE(plain && greyed);
    // Plain names no colouring, so only the global one applies: opaque red inverted is cyan, with
    // alpha kept.
    EXPECT_EQ(0xFF00FFFFu, plain->GetImage()->GetPixel(1, 1));
    // Red's luminance (0.299 x 255 = 76), inverted.
    const uint32_t grey = greyed->GetImage()->GetPixel(1, 1);
    EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
    // 76 inverted is 179. The tolerance of 2 leaves room for rounding in two filters, one after
    // the other.
    EXPECT_NEAR(255 - 76, int(grey & 0xFF), 2);
}

// The bounds are divided by the UI scale, the item is placed in those units, and the result is
// multiplied back. At scale 1 the middle is 101 / 2 = 50, less half the picture, 5, plus OffsetX
// 3, which gives 48. Offsets grow with the scale: OffsetY 7 becomes 14 at scale 2.
TEST_F(SkinItemsTest, PlacementFollowsTheSkinAtTheUIScale)
{
    ASSERT_TRUE(MakeCells(Picture("logo.png"), 10, 10, {"red"}));
    struct Case
    {
        double ui;
        KvRect bounds;
        KvPoint expected;
    };
    const Case cases[] = {
        {1.0, {0, 0, 101, 50}, {45 + 3, 7}},
        // (0, 0, 51, 25) unscaled: 3 + 25 - 5 = 23, times 2.
        {2.0, {0, 0, 101, 50}, {46, 14}},
    };
    for (const Case& c : cases)
    {
        ScopedUIScale scale(c.ui);
        CMegaSkinItems* item =
            LoadEntry("<Frame><Entry Name=\"Logo\" Bitmap=\"logo.png\" Alignment=\"1\" OffsetX=\"3\" OffsetY=\"7\"/></Frame>",
                      "frame::logo");
        ASSERT_NE(nullptr, item);
        EXPECT_EQ(c.expected, item->GetPosition(c.bounds.left, c.bounds.top, c.bounds.right, c.bounds.bottom))
            << "scale " << c.ui;
    }
}

TEST_F(SkinItemsTest, TheTestModeFillsWithARandomColourAndDrawsNoPicture)
{
    ASSERT_TRUE(MakeCells(Picture("one.png"), 4, 4, {"red"}));
    CMegaSkinItems* item = LoadEntry("<Entry Name=\"E\" Bitmap=\"one.png\"/>");
    ASSERT_NE(nullptr, item);
    m_manager.SetRandomColors(true);
    IKvImage* target = NewImage(8, 8, false);
    int distinct = 0;
    uint32_t last = 0;
    for (int i = 0; i < 4; ++i)
    {
        target->Clear(nullptr);
        // The item has a single cell, yet cell 5 is accepted: the test mode does not apply the
        // range of cells that normal drawing keeps to.
        ASSERT_TRUE(item->Draw(target, KvRect(2, 2, 6, 6), 5)) << "any cell";
        const uint32_t colour = target->GetPixel(3, 3);
        EXPECT_EQ(0xFF000000u, colour & 0xFF000000u);
        EXPECT_EQ(colour, target->GetPixel(5, 5));
        EXPECT_EQ(0u, target->GetPixel(1, 1)) << "only the rectangle";
        // Counts changes from one draw to the next. The fills are opaque and last starts at 0, so
        // the first one counts; a single further change is enough, because random colours can
        // repeat.
        distinct += colour != last;
        last = colour;
    }
    EXPECT_GE(distinct, 2);
    // The fills bypass the draw cache; a cached one would bring the same colour back for the same
    // rectangle.
    EXPECT_EQ(0, item->GetCacheCount());
    // Native targets get nothing.
    EXPECT_FALSE(item->DrawNative(KvNativeTarget(), KvRect(0, 0, 4, 4), 0));
    delete target;
}

TEST_F(SkinItemsTest, UnloadedPicturesLoadAgainFromTheFile)
{
    ASSERT_TRUE(MakeCells(Picture("one.png"), 4, 4, {"red"}));
    CMegaSkinItems* item = LoadEntry("<Entry Name=\"E\" Bitmap=\"one.png\"/>");
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(kRed, item->GetImage()->GetPixel(0, 0));
    // Replaces the file under an already loaded item. GetImage goes on giving the red picture
    // until FlushImageCaches drops it, and the next GetImage then reads the file again. The item
    // pointer stays valid across the flush.
    ASSERT_TRUE(MakeCells(Picture("one.png"), 4, 4, {"blue"}));
    EXPECT_EQ(kRed, item->GetImage()->GetPixel(0, 0)) << "loaded once";
    m_manager.FlushImageCaches();
    EXPECT_EQ(kBlue, item->GetImage()->GetPixel(0, 0));
}

} // namespace
