// The frames and sizes lists, fields and layouts share: a row's selection
// from a skin item of five images, of three, and from colours (the grey of an
// unfocused selection mixed from black and white); an edit or combo field's
// background, arrow, header look and text; the field colours; the arrow width
// and text insets at several scales; the skinned control size and the group
// box borders with and without a skin.
#include "ControlsTestSupport.h"

#include "ui/controls/KvSkinnedFrames.h"

#include <cmath>

using namespace ctltest;

namespace {

const uint32_t kMagenta = 0xFFFF00FF;

uint32_t Opaque(uint32_t skin)
{
    return 0xFF000000u | (skin & 0xFF) << 16 | (skin & 0xFF00) | (skin >> 16 & 0xFF);
}

class SkinnedFramesTest : public SkinnedControlsTest
{
protected:
    std::unique_ptr<IKvImage> NewImage()
    {
        std::unique_ptr<IKvImage> image(CreateImage());
        EXPECT_TRUE(image && image->Create(100, 40, nullptr, 0, nullptr, false));
        image->Erase(0xFF00FF, 255);
        return image;
    }
    struct Row
    {
        bool selected, focused, hot, disabled, erase;
    };
    uint32_t Selection(const Row& r, const wchar_t* item = L"Selection", int back = -1, int selected = -1)
    {
        std::unique_ptr<IKvImage> image = NewImage();
        EXPECT_EQ(1, DrawSkinnedSelection(image.get(), 10, 10, 90, 30, r.selected, r.focused, r.hot, r.disabled, back,
                                          selected, -1, -1, -1, L"List", item, r.erase));
        EXPECT_EQ(kMagenta, image->GetPixel(5, 5)) << "outside the row";
        return image->GetPixel(50, 20);
    }
    std::unique_ptr<CGDIBuffer> Field(const wchar_t* text, bool combo, bool enabled, bool open, bool hot, bool arrow,
                                      bool header = false)
    {
        std::unique_ptr<CGDIBuffer> buffer(new CGDIBuffer(200, 40, nullptr, 0, nullptr, false));
        buffer->Erase(0xFF00FF, 255);
        EXPECT_EQ(1, DrawSkinnedEditFrame(buffer.get(), 10, 5, 190, 35, text, combo, enabled, open, hot, arrow, false,
                                          header));
        return buffer;
    }
};

TEST_F(SkinnedFramesTest, ASelectionDrawsTheImageOfItsState)
{
    const struct Case
    {
        const char* what;
        Row row;
        uint32_t pixel;
    } cases[] = {
        {"selected with the focus", {true, true, false, false, false}, Palette::selection[0]},
        {"selected without it", {true, false, true, false, false}, Palette::selection[1]},
        {"hot", {false, true, true, false, false}, Palette::selection[2]},
        {"normal", {false, false, false, false, false}, Palette::selection[3]},
        {"disabled wins over selected", {true, true, true, true, false}, Palette::selection[4]},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.pixel, Selection(c.row)) << c.what;
    // No image: nothing, and no skin manager's item to find means colours.
    std::unique_ptr<IKvImage> none;
    EXPECT_EQ(0, DrawSkinnedSelection(none.get(), 0, 0, 10, 10, true, true, false, false, -1, -1, -1, -1, -1, L"List",
                                      L"Selection", false));
}

TEST_F(SkinnedFramesTest, AnItemOfThreeImagesDrawsNoNormalOrDisabledRow)
{
    SkinOptions options;
    options.selectionImages = 3;
    ASSERT_TRUE(LoadTestSkin(options));
    EXPECT_EQ(Palette::selection[1], Selection({true, false, false, false, false}));
    EXPECT_EQ(kMagenta, Selection({false, false, false, false, false}));
    EXPECT_EQ(kMagenta, Selection({false, false, false, true, false}));
    // With the background erased only the fill shows: "List" "BackColor" (black).
    EXPECT_EQ(0xFF000000u, Selection({false, false, false, false, true}));
    EXPECT_EQ(0xFF000000u, Selection({true, true, false, true, true}));
    // An explicit back colour is used as it is.
    EXPECT_EQ(0xFF0000FFu, Selection({false, false, false, false, true}, L"Selection", 0xFF0000));
}

TEST_F(SkinnedFramesTest, WithoutAnItemTheColoursAreUsedAndTheInactiveOneIsMixed)
{
    // Black and white, given or from the skin's "List" colours.
    const uint32_t grey = 0xFF7E7E7E;  // 255 * 127 / 256 = 126 in each channel
    EXPECT_EQ(grey, Selection({true, false, false, false, false}, L"NoSuchItem", 0x000000, 0xFFFFFF));
    EXPECT_EQ(grey, Selection({true, false, false, false, false}, L"NoSuchItem"));
    EXPECT_EQ(0xFFFFFFFFu, Selection({true, true, false, false, false}, L"NoSuchItem"));
    // Normal without erasing: nothing; with it, the back colour.
    EXPECT_EQ(kMagenta, Selection({false, false, false, false, false}, L"NoSuchItem"));
    EXPECT_EQ(0xFF000000u, Selection({false, false, false, false, true}, L"NoSuchItem"));
    // Hot and disabled take their colour-table entries.
    EXPECT_EQ(Opaque(uint32_t(GetSkinColor(9, L"List"))), Selection({false, false, true, false, false}, L"NoSuchItem"));
    EXPECT_EQ(Opaque(uint32_t(GetSkinColor(10, L"List"))),
              Selection({true, true, true, true, false}, L"NoSuchItem"));
}

TEST_F(SkinnedFramesTest, AFieldShowsItsStateImageArrowAndText)
{
    const struct Case
    {
        const char* what;
        bool combo, enabled, open, hot;
        uint32_t background, arrow;
    } cases[] = {
        {"edit, normal", false, true, false, false, Palette::field[0], Palette::arrow[0]},
        {"edit, hot", false, true, false, true, Palette::field[1], Palette::arrow[1]},
        {"combo, open", true, true, true, true, Palette::comboField[2], Palette::arrow[2]},
        {"combo, disabled", true, false, true, true, Palette::comboField[3], Palette::arrow[3]},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<CGDIBuffer> shown = Field(L"", c.combo, c.enabled, c.open, c.hot, true);
        EXPECT_EQ(c.background, PixelAt(shown, 12, 7)) << c.what;
        // The arrow: 16 wide, 2 in from the right, top and bottom.
        EXPECT_EQ(c.arrow, PixelAt(shown, 190 - 2 - 1, 20)) << c.what;
        EXPECT_EQ(c.arrow, PixelAt(shown, 190 - 2 - 16, 7)) << c.what;
        EXPECT_EQ(c.background, PixelAt(shown, 190 - 2 - 17, 20)) << c.what;
        EXPECT_EQ(c.background, PixelAt(shown, 189, 20)) << c.what;
    }
    // Without the arrow the background reaches the edge.
    EXPECT_EQ(Palette::field[0], PixelAt(Field(L"", false, true, false, false, false), 185, 20));

    // The text: the field's text colour in the padded rectangle, centred vertically.
    std::unique_ptr<CGDIBuffer> shown = Field(L"Value", true, true, false, true, true);
    std::unique_ptr<CGDIBuffer> expected = Field(L"", true, true, false, true, true);
    KvRect padded(10 + 5, 5 + 3, 190 - 16 - 5, 35 - 3);
    expected->GetImage()->DrawText(L"Value", &padded, uint32_t(GetSkinColor(40)), nullptr, 0x204, -1, -1);
    std::unique_ptr<CGDIBuffer> empty = Field(L"", true, true, false, true, true);
    int differ = 0, inked = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
        {
            differ += PixelAt(shown, x, y) != PixelAt(expected, x, y);
            inked += PixelAt(shown, x, y) != PixelAt(empty, x, y);
        }
    EXPECT_EQ(0, differ);
    EXPECT_GT(inked, 20);
}

TEST_F(SkinnedFramesTest, AComboWithoutItsOwnBackgroundUsesTheEditFields)
{
    SkinOptions options;
    options.comboBackground = false;
    ASSERT_TRUE(LoadTestSkin(options));
    for (int s = 0; s < 3; ++s)
    {
        std::unique_ptr<CGDIBuffer> shown = Field(L"", true, true, s == 2, s == 1, true);
        EXPECT_EQ(Palette::field[s], PixelAt(shown, 12, 7)) << s;
    }
}

TEST_F(SkinnedFramesTest, TheHeaderLookFillsOnlyTheNormalState)
{
    std::unique_ptr<CGDIBuffer> normal = Field(L"", false, true, false, false, true, true);
    EXPECT_EQ(Opaque(uint32_t(GetSkinColor(60))), PixelAt(normal, 12, 7));
    EXPECT_EQ(Opaque(uint32_t(GetSkinColor(60))), PixelAt(normal, 187, 20)) << "no arrow image either";
    std::unique_ptr<CGDIBuffer> hot = Field(L"", false, true, false, true, true, true);
    EXPECT_EQ(Palette::field[1], PixelAt(hot, 12, 7));
    EXPECT_EQ(Palette::arrow[1], PixelAt(hot, 187, 20));
}

TEST_F(SkinnedFramesTest, FieldColoursFollowTheState)
{
    const struct Case
    {
        bool enabled, open, hot;
        int text, back, state;
    } cases[] = {
        {false, true, true, 39, 42, KV_FIELD_DISABLED},
        {true, true, true, 41, 43, KV_FIELD_OPEN},
        {true, false, true, 40, 43, KV_FIELD_HOT},
        {true, false, false, 38, 43, KV_FIELD_NORMAL},
    };
    for (const Case& c : cases)
    {
        uint32_t text = 0, back = 0;
        int state = -1;
        GetEditFrameColors(c.enabled, c.open, c.hot, &text, &back, &state);
        EXPECT_EQ(uint32_t(GetSkinColor(c.text)), text) << c.text;
        EXPECT_EQ(uint32_t(GetSkinColor(c.back)), back) << c.back;
        EXPECT_EQ(c.state, state);
    }
    // The test skin's "Frame::ComboBox" colours, one per state.
    EXPECT_EQ(0x100000, GetSkinColor(38));
    EXPECT_EQ(0x200000, GetSkinColor(40));
    EXPECT_EQ(0x300000, GetSkinColor(41));
    EXPECT_EQ(0x400000, GetSkinColor(39));
}

TEST_F(SkinnedFramesTest, TheArrowWidthAndTextInsetsScale)
{
    const struct Case
    {
        double scale;
        int arrow;
    } cases[] = {{1.0, 16}, {1.25, 20}, {1.5, 24}, {2.0, 32}};
    for (const Case& c : cases)
    {
        native.scaleFactor = c.scale;
        EXPECT_EQ(c.arrow, GetDropArrowWidth()) << c.scale;
        EXPECT_EQ(KvRect(5, 3, c.arrow + 5, 3), GetEditTextPadding()) << c.scale;
    }
}

TEST_F(SkinnedFramesTest, ControlSizesAndGroupBoxBorders)
{
    const int line = GetFontManager()->MeasureText(L"", nullptr, 0, KV_TEXT_NO_LIMIT).cy;
    const KvSize ok = GetFontManager()->MeasureText(L"A longer caption here", nullptr, 0, KV_TEXT_NO_LIMIT);
    // The test skin has no "Frame::Window": the built-in rules.
    EXPECT_EQ(KvSize(75, std::max(23, line + 8)), GetSkinnedControlSize(KvString(), true, L"Frame", L"Window"));
    EXPECT_EQ(KvSize(0, 0), GetSkinnedControlSize(KvString(), false, L"Frame", L"Window"));
    EXPECT_EQ(KvSize(std::max(75, ok.cx + 20), std::max(23, ok.cy + 8)),
              GetSkinnedControlSize(L"A longer caption here", true, L"Frame", L"Window"));
    // No group box in the skin, and no skin side at all: only the caption's line.
    EXPECT_EQ(KvRect(0, line + 2, 0, 0), GetGroupboxBorders());
    KvSetControlSkinHooks(KvControlSkinHooks());
    EXPECT_EQ(KvRect(0, line + 2, 0, 0), GetGroupboxBorders());
    KvInstallSkinControlHooks();

    // A skin with a window frame and group box borders.
    SkinOptions options;
    options.pictures = [line](const std::string& folder) {
        return WriteCells(folder + "window.png", 90, 30, {0xFF808080}) &&
               WriteCells(folder + "left.png", 3, 5, {0xFF808080}) &&
               WriteCells(folder + "top.png", 5, line + 7, {0xFF808080}) &&
               WriteCells(folder + "right.png", 4, 5, {0xFF808080}) &&
               WriteCells(folder + "bottom.png", 5, 6, {0xFF808080});
    };
    options.extra = R"(<Frame><Entry Name="Window" Bitmap="window.png"/></Frame>
      <Groupbox><Entry Name="LeftBorder" Bitmap="left.png"/><Entry Name="TopBorder" Bitmap="top.png"/>
      <Entry Name="RightBorder" Bitmap="right.png"/><Entry Name="BottomBorder" Bitmap="bottom.png"/></Groupbox>)";
    ASSERT_TRUE(LoadTestSkin(options));
    EXPECT_EQ(KvSize(90, 30), GetSkinnedControlSize(KvString(), true, L"Frame", L"Window"));
    EXPECT_EQ(KvRect(3, line + 7, 4, 6), GetGroupboxBorders());
}

}  // namespace
