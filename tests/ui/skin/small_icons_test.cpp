// The small icons over real pictures: names and cells from the default and
// custom "Images.xml", the strip growing, adding icons, drawing them, the
// scaled cell size, the skin's icon sets and the system icons.
#include "SkinTestSupport.h"

#include "ui/skin/CSmallIconCache.h"
#include "ui/skin/KvSkinSupport.h"
#include "ui/skin/KvSmallIconHelper.h"

using namespace skintest;

namespace {

// Pixels read back as 0xAARRGGBB, so these four are fully opaque; a cell that nothing was drawn
// into reads 0, transparent.
const uint32_t kRed = 0xFFFF0000;
const uint32_t kLime = 0xFF00FF00;
const uint32_t kBlue = 0xFF0000FF;
const uint32_t kYellow = 0xFFFFFF00;


class SmallIconsTest : public SkinTest
{
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        // A skip or a fatal failure inside the base SetUp returns only from that function, so it
        // has to be checked here before the art is made.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Four cells: red, lime, blue, yellow.
        ASSERT_TRUE(MakeCells(Art("SmallIcons.png"), 16, 16, {"red", "lime", "blue", "yellow"}));
        // Each number is a cell of the art. The yellow cell 3 gets no name, so yellow in a strip
        // comes from a custom entry or an AddIcon call.
        Write(Install() + "Default Resources/English/Images.xml",
              "<Images><play>0</play><pause>1</pause><stop>2</stop></Images>");
    }
    std::string Art(const std::string& name) const { return Install() + "Default Art/English/" + name; }
    kvtest::TempDir m_files{"kvskin-files"};
    // The colour in the middle of a strip cell.
    static uint32_t CellColour(IKvImage* strip, int cell, int side = 16)
    {
        // For cell 2 at side 16 this reads (40, 8). A strip of another scale needs its own side,
        // or the sample drifts out of the middle and into other cells.
        return strip->GetPixel(cell * side + side / 2, side / 2);
    }
};

TEST_F(SmallIconsTest, TheDescriptionNamesTheCellsOfTheArt)
{
    KvSmallIconHelper icons;
    EXPECT_EQ(0, icons.GetIconIndex(L"play"));
    // The description spells it "pause": the lookup ignores case.
    EXPECT_EQ(1, icons.GetIconIndex(L"Pause"));
    EXPECT_EQ(2, icons.GetIconIndex(L"stop"));
    EXPECT_EQ(-1, icons.GetIconIndex(L"record"));
    EXPECT_EQ(-1, icons.GetIconIndex(nullptr));
    IKvImage* strip = icons.GetIconStrip();
    ASSERT_NE(nullptr, strip);
    EXPECT_EQ(16 * 16, strip->GetWidth()) << "room for 16 icons";
    EXPECT_EQ(16, strip->GetHeight());
    EXPECT_EQ(kRed, CellColour(strip, 0));
    EXPECT_EQ(kLime, CellColour(strip, 1));
    EXPECT_EQ(kBlue, CellColour(strip, 2));
    EXPECT_EQ(0u, CellColour(strip, 3));

    IKvImage* target = NewImage(32, 32);
    EXPECT_TRUE(icons.DrawIcon(2, target, 0, 0, 32, 32, 255));
    // The cell is 16 pixels wide, so (20, 20) is painted only if the icon was stretched to 32.
    EXPECT_EQ(kBlue, target->GetPixel(20, 20)) << "stretched over the rectangle";
    // The blue from the previous draw is opaque; left there, it would keep the alpha at 255 and
    // hide the effect of opacity 128.
    target->Clear(nullptr);
    EXPECT_TRUE(icons.DrawIcon(0, target, 0, 0, 16, 16, 128));
    EXPECT_NEAR(128, int(target->GetPixel(8, 8) >> 24), 1);
    EXPECT_EQ(255, icons.GetIconStrip()->GetOpacity()) << "the strip's own opacity comes back";
    target->Clear(nullptr);
    EXPECT_FALSE(icons.DrawIcon(0, target, 4, 4, 4, 10, 255)) << "empty rectangle";
    EXPECT_FALSE(icons.DrawIcon(0, nullptr, 0, 0, 16, 16, 255));
    // Cell 3 lies inside the strip, which has room for 16, but only three icons exist: the limit
    // is the icon count, not the capacity.
    EXPECT_FALSE(icons.DrawIcon(3, target, 0, 0, 16, 16, 255)) << "not an icon";
    EXPECT_FALSE(icons.DrawIcon(-1, target, 0, 0, 16, 16, 255));
    // The target was cleared before the refused calls, so a transparent pixel shows that none of
    // them painted.
    EXPECT_EQ(0u, target->GetPixel(8, 8));
    delete target;
}

TEST_F(SmallIconsTest, ACustomEntryReplacesItsIconInPlace)
{
    Write(Install() + "Custom Resources/English/Images.xml", "<Images><pause>3</pause><record>0</record></Images>");
    KvSmallIconHelper icons;
    // The index is the place in the strip and the number in the XML is the cell of the art. Pause
    // keeps index 1 but now shows art cell 3, while the new name record is appended at index 3
    // with art cell 0.
    EXPECT_EQ(1, icons.GetIconIndex(L"pause"));
    EXPECT_EQ(kYellow, CellColour(icons.GetIconStrip(), 1));
    EXPECT_EQ(3, icons.GetIconIndex(L"record"));
    EXPECT_EQ(kRed, CellColour(icons.GetIconStrip(), 3));

    // A reload reads both again into a new strip.
    Write(Install() + "Custom Resources/English/Images.xml", "<Images><play>2</play></Images>");
    icons.ReloadIcons();
    // Record is gone, play at index 0 takes art cell 2, and pause falls back to the default lime.
    // The strip is fetched again for each check because a reload replaces it.
    EXPECT_EQ(-1, icons.GetIconIndex(L"record"));
    EXPECT_EQ(kBlue, CellColour(icons.GetIconStrip(), 0));
    EXPECT_EQ(kLime, CellColour(icons.GetIconStrip(), 1));
}

TEST_F(SmallIconsTest, TheSeventeenthIconGrowsTheStripKeepingEarlierPixels)
{
    CSmallIconCache cache;
    cache.GetIconStrip(); // the three icons of the description come first
    ASSERT_EQ(3, cache.GetCount());
    IKvImage* picture = LoadImage(L"image:SmallIcons");
    ASSERT_NE(nullptr, picture);
    // Fills indices 3 to 15, taking art cell i % 4, so the last one, 15, is yellow (15 % 4 = 3).
    for (int i = cache.GetCount(); i < 16; ++i)
        ASSERT_EQ(i, cache.AddIcon(K("icon" + std::to_string(i)), picture, false, L"", i % 4, false));
    EXPECT_EQ(16, cache.GetCapacity());
    EXPECT_EQ(16, cache.AddIcon(L"seventeenth", picture, false, L"", 3, false));
    EXPECT_EQ(32, cache.GetCapacity());
    // Fetched only after the growth, since a pointer taken earlier need not be the strip now in
    // use.
    IKvImage* strip = cache.GetIconStrip();
    EXPECT_EQ(32 * 16, strip->GetWidth());
    EXPECT_EQ(kRed, CellColour(strip, 0));
    EXPECT_EQ(kBlue, CellColour(strip, 2));
    EXPECT_EQ(kYellow, CellColour(strip, 15));
    EXPECT_EQ(kYellow, CellColour(strip, 16));
    delete picture;
}

TEST_F(SmallIconsTest, AddingIconsFromImagesFilesAndNothing)
{
    CSmallIconCache cache;
    IKvImage* picture = LoadImage(L"image:SmallIcons");
    ASSERT_NE(nullptr, picture);
    ASSERT_TRUE(MakeCells(m_files.File("lime.png"), 8, 8, {"lime"}));
    struct Case
    {
        const char* what;
        const char* name;
        IKvImage* image;
        bool clear;
        std::string path;
        int subIndex;
        bool replace;
        int index;
        uint32_t colour; // of the cell afterwards (for a cell index)
    };
    // The cases share one cache and depend on their order: refused names use up no index, so
    // "whole" gets 3 and "file" gets 4, right after the three described icons. With nothing to add
    // the call still returns 0, and cell 0 keeps its red. The whole picture is 64 pixels wide, so
    // the middle of its squeezed cell, x = 8, comes from x = 32, where blue begins.
    const Case cases[] = {
        {"nothing to add", "none", nullptr, false, "", -1, false, 0, kRed},
        {"a known name is refused", "play", picture, false, "", 3, false, -1, kRed},
        {"a known name is replaced in place", "play", picture, false, "", 3, true, 0, kYellow},
        {"a cell past the image is refused", "far", picture, false, "", 4, false, -1, 0},
        {"a negative cell is refused", "negative", picture, false, "", -2, false, -1, 0},
        {"the whole image, stretched (its middle is blue)", "whole", picture, false, "", -1, false, 3, kBlue},
        {"a picture file", "file", nullptr, false, m_files.File("lime.png"), -1, false, 4, kLime},
        {"an empty cell", "pause", nullptr, true, "", -1, true, 1, 0},
    };
    for (const Case& c : cases)
    {
        const int index = cache.AddIcon(K(c.name), c.image, c.clear, K(c.path), c.subIndex, c.replace);
        EXPECT_EQ(c.index, index) << c.what;
        // A refused icon has no cell to look at; the colour in its row is not used.
        if (index >= 0)
        {
            EXPECT_EQ(c.colour, CellColour(cache.GetIconStrip(), index)) << c.what;
        }
    }
    EXPECT_EQ(5, cache.GetCount());
    // AddIcon does not take the picture over: one picture serves several calls and is still the
    // test's to delete.
    delete picture;
}

TEST_F(SmallIconsTest, CellsFollowTheUIScale)
{
    // Declared before the icons, so they are built at 16 * 1.5 = 24 pixels and are destroyed
    // before the scale is restored.
    ScopedUIScale scale(1.5);
    KvSmallIconHelper icons;
    EXPECT_EQ(KvSize(24, 24), icons.GetCache().GetIconSize());
    IKvImage* strip = icons.GetIconStrip();
    EXPECT_EQ(24, strip->GetHeight());
    EXPECT_EQ(kLime, CellColour(strip, 1, 24));
}

TEST_F(SmallIconsTest, SystemIconsAreCellsOfTheSystemIconsArt)
{
    EXPECT_EQ(nullptr, GetSystemIcon(0)) << "no art";
    ASSERT_TRUE(MakeCells(Art("SystemIcons.png"), 48, 48, {"red", "lime", "blue", "yellow"}));
    const uint32_t colours[] = {kRed, kLime, kBlue, kYellow};
    for (int i = 0; i < 4; ++i)
    {
        IKvImage* icon = GetSystemIcon(i);
        ASSERT_NE(nullptr, icon) << i;
        EXPECT_EQ(48, icon->GetWidth());
        EXPECT_EQ(48, icon->GetHeight());
        EXPECT_EQ(colours[i], icon->GetPixel(0, 0)) << i;
        // Opposite corners in one colour show that the cut starts and ends exactly on the cell's
        // borders.
        EXPECT_EQ(colours[i], icon->GetPixel(47, 47)) << i;
        delete icon;
    }
    // Cell 4 would start at 4 * 48 = 192, just past the right edge of the art.
    EXPECT_EQ(nullptr, GetSystemIcon(4));
    EXPECT_EQ(nullptr, GetSystemIcon(-1));
    // Only three cells: the fourth ends outside.
    ASSERT_TRUE(MakeCells(Art("SystemIcons.png"), 48, 48, {"red", "lime", "blue"}));
    // The fourth cell would span 144 to 192 in art now 144 wide. Getting null rather than yellow
    // also shows that the rewritten file was read again.
    EXPECT_EQ(nullptr, GetSystemIcon(3));
}

TEST_F(SmallIconsTest, IconSetsAreCutToTheirCellSize)
{
    ASSERT_TRUE(MakeCells(Art("Options.png"), 20, 20, {"red", "lime"}));
    ASSERT_TRUE(MakeCells(Art("MediaModes.png"), 48, 48, {"red", "blue"}));
    ASSERT_TRUE(MakeCells(Art("ActionBarNavigation.png"), 20, 20, {"blue"}));
    ASSERT_TRUE(MakeCells(Art("CDRip.png"), 7, 7, {"red"}));
    struct Case
    {
        const char* what;
        int id;
        // Expected value of the caller's size after the call. It is set even when the art is
        // missing (set 12), but left alone for unknown sets.
        KvSize cell;
        int width, height; // 0: no image
        uint32_t lastColour;
    };
    const Case cases[] = {
        {"at its cell size", 2, {20, 20}, 40, 20, kLime},
        {"rebuilt at the cell height", 8, {24, 24}, 48, 24, kBlue},
        {"the second picture when the first is missing", 3, {20, 20}, 20, 20, kBlue},
        {"no cell size: the caller's stays", 4, {5, 6}, 7, 7, kRed},
        {"art that is not there", 12, {64, 64}, 0, 0, 0},
        {"an unknown set", 23, {5, 6}, 0, 0, 0},
        {"a negative set", -1, {5, 6}, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // No listed set has a cell of 5 by 6, so finding it afterwards means LoadIconSet did not
        // write to it.
        KvSize cell(5, 6);
        IKvImage* image = LoadIconSet(c.id, &cell);
        EXPECT_EQ(c.cell, cell) << c.what;
        if (!c.width)
        {
            EXPECT_EQ(nullptr, image) << c.what;
            continue;
        }
        ASSERT_NE(nullptr, image) << c.what;
        EXPECT_EQ(c.width, image->GetWidth()) << c.what;
        EXPECT_EQ(c.height, image->GetHeight()) << c.what;
        // Two pixels from the right edge lies in the last cell: for width 40 this is (38, 10),
        // lime.
        EXPECT_EQ(c.lastColour, image->GetPixel(c.width - 2, c.height / 2)) << c.what;
        delete image;
    }

    // The inactive look: every channel halfway toward grey (no skin).
    IKvImage* inactive = LoadIconSet(9, nullptr);
    ASSERT_NE(nullptr, inactive);
    // Red moved halfway to 128: (255 + 128) / 2 rounds to 192 (C0), and (0 + 128) / 2 is 64 (40).
    // Alpha stays full.
    EXPECT_EQ(0xFFC04040u, inactive->GetPixel(4, 4));
    delete inactive;
}

} // namespace
