// The scroll bar painted from a skin of flat state colours (written at test
// time): which state image each part shows at the place the record gives,
// the disabled look of a bar that has nothing to scroll, arrow faces with
// their glyphs, the thickness from the track picture, the sharp draw mode on
// the item images, and the corner piece.
#include "ControlsTestSupport.h"

#include "system/IKvSkinning.h"
#include "ui/controls/KvControlScrollbars.h"

using namespace ctltest;

namespace {

// Image colours 0xAARRGGBB of the fixture's cells.
const uint32_t kTrack[4] = {0xFF202020u, 0xFF303030u, 0xFF404040u, 0xFF505050u};
const uint32_t kThumb[4] = {0xFFA00000u, 0xFFB00000u, 0xFFC00000u, 0xFFD00000u};
const uint32_t kArrow[4] = {0xFF0000A0u, 0xFF0000B0u, 0xFF0000C0u, 0xFF0000D0u};
const uint32_t kGlyph = 0xFF00FF00u;
const uint32_t kStump = 0xFF00FFFFu;

std::string Hex(uint32_t argb)
{
    char text[8];
    snprintf(text, sizeof text, "#%06X", argb & 0xFFFFFFu);
    return text;
}

std::vector<uint32_t> Cells(const uint32_t (&colours)[4])
{
    return std::vector<uint32_t>(colours, colours + 4);
}

class Owner : public KvControlWnd
{
public:
    explicit Owner(IKvSkinning* skin) : bars(skin) {}
    void OnLayout(CLayoutHelper* layout) override
    {
        KvControlWnd::OnLayout(layout);
        bars.Layout(layout, 0);
    }
    KvControlScrollbars bars;
};

class ScrollbarPaintTest : public ImageControlsTest
{
protected:
    void SetUp() override
    {
        ImageControlsTest::SetUp();
        if (Stopped())
            return;
        // The vertical track is 20 wide: the thickness comes from it.
        ASSERT_TRUE(MakeCells("vtrack.png", 20, 20, Cells(kTrack)));
        ASSERT_TRUE(MakeCells("htrack.png", 20, 20, Cells(kTrack)));
        ASSERT_TRUE(MakeCells("thumb.png", 20, 20, Cells(kThumb)));
        ASSERT_TRUE(MakeCells("arrow.png", 20, 20, Cells(kArrow)));
        // A glyph: a 4 x 4 square in the middle of each transparent cell.
        std::vector<std::string> glyph{"convert", "-size", "80x20", "xc:none", "-fill", Hex(kGlyph)};
        for (int cell = 0; cell < 4; ++cell)
        {
            const int x = cell * 20 + 8;
            glyph.insert(glyph.end(), {"-draw", "rectangle " + std::to_string(x) + ",8 " + std::to_string(x + 3) + ",11"});
        }
        ASSERT_TRUE(MakePicture("glyph.png", glyph));
        ASSERT_TRUE(MakeCells("stump.png", 20, 20, {kStump}));
        std::string body = "<Scrollbar>\n"
                           "<Entry Name=\"VerticalBackground\" Bitmap=\"vtrack.png\" NumberImages=\"4\"/>\n"
                           "<Entry Name=\"HorizontalBackground\" Bitmap=\"htrack.png\" NumberImages=\"4\"/>\n"
                           "<Entry Name=\"VerticalHandle\" Bitmap=\"thumb.png\" NumberImages=\"4\"/>\n"
                           "<Entry Name=\"HorizontalHandle\" Bitmap=\"thumb.png\" NumberImages=\"4\"/>\n"
                           "<Entry Name=\"Stump\" Bitmap=\"stump.png\"/>\n";
        for (const char* arrow : {"VerticalUp", "VerticalDown", "HorizontalLeft", "HorizontalRight"})
            body += std::string("<Entry Name=\"") + arrow + "Arrow\" Bitmap=\"arrow.png\" NumberImages=\"4\"/>\n" +
                    "<Entry Name=\"" + arrow + "ArrowGlyph\" Bitmap=\"glyph.png\" NumberImages=\"4\"/>\n";
        body += "</Scrollbar>";
        ASSERT_TRUE(LoadSkin(body));
        owner = new Owner(&skin);
        owner->Create(KvWndPtr(&host));
        host.AddControl(owner, true);
        owner->SetWindowPos(0, 0, 200, 120, KV_SWP_SHOWWINDOW, nullptr);
    }

    // Vertical: extent, position, page; the horizontal bar in the mode given.
    void Update(int extent, int position, int page, int verticalMode = KvScrollbar::ModeAutomatic,
                int horizontalMode = KvScrollbar::ModeNever)
    {
        for (int pass = 0; pass < 2; ++pass)
        {
            owner->bars.Update(owner, horizontalMode, 300, 0, 100, 1, verticalMode, extent, position, page, 1,
                               false);
            if (pass == 0)
                owner->RecalcLayout(true);
        }
    }
    void Paint(KvControlWnd* control, KvPoint pointer)
    {
        const KvRect r = control->GetClientRect();
        ASSERT_TRUE(MakeBuffer(buffer, r.Width(), r.Height()));
        control->OnDraw(&buffer, 0, 0, r.Width(), r.Height(), &pointer);
    }
    uint32_t At(int x, int y) const { return buffer.GetImage()->GetPixel(x, y); }
    KvScrollbar* V() const { return owner->bars.GetVertical(); }
    KvScrollbar* H() const { return owner->bars.GetHorizontal(); }

    Owner* owner = nullptr;
    CGDIBuffer buffer;
};

TEST_F(ScrollbarPaintTest, EachPartShowsItsStateWhereTheRecordPutsIt)
{
    // 0 .. 119 with a page of 20 on a 120 px bar, T = 20: thumb
    // trunc((120 - 40) x 20 / 120 + 0.5) = 13, grown to 16; at position 50
    // of 100 it starts at trunc(20 + (120 - 16 - 40) x 0.5) = 52.
    Update(99, 50, 20);
    ASSERT_EQ(20, V()->GetThickness());
    ASSERT_EQ(Describe(KvRect(180, 0, 200, 120)), Describe(V()->GetRect()));
    struct Case
    {
        const char* what;
        KvPoint pointer;
        uint32_t track, thumb, up, down;
    } const cases[] = {
        {"pointer outside", KvPoint(-1, -1), kTrack[0], kThumb[0], kArrow[0], kArrow[0]},
        {"over the thumb", KvPoint(10, 60), kTrack[1], kThumb[1], kArrow[0], kArrow[0]},
        {"over the down arrow", KvPoint(10, 110), kTrack[1], kThumb[0], kArrow[0], kArrow[1]},
    };
    for (const Case& c : cases)
    {
        Paint(V(), c.pointer);
        EXPECT_EQ(Describe(KvRect(0, 52, 20, 68)), Describe(V()->GetThumbRect())) << c.what;
        EXPECT_EQ(c.track, At(10, 30)) << c.what << ": the track";
        EXPECT_EQ(c.track, At(10, 90)) << c.what << ": the track";
        EXPECT_EQ(c.thumb, At(10, 52)) << c.what << ": the thumb's first row";
        EXPECT_EQ(c.thumb, At(10, 67)) << c.what << ": the thumb's last row";
        EXPECT_EQ(c.track, At(10, 68)) << c.what << ": below the thumb";
        EXPECT_EQ(c.up, At(2, 2)) << c.what << ": the up arrow's face";
        EXPECT_EQ(kGlyph, At(9, 9)) << c.what << ": its glyph";
        EXPECT_EQ(c.down, At(2, 118)) << c.what << ": the down arrow's face";
        EXPECT_EQ(kGlyph, At(9, 109)) << c.what << ": its glyph";
    }
    // The skin images of the parts are drawn in the sharp mode.
    EXPECT_EQ(int(KV_IMAGE_DRAW_SHARP), V()->GetHandleItem()->GetImage()->GetDrawMode());
    EXPECT_EQ(int(KV_IMAGE_DRAW_SHARP), skin.GetItem(L"Scrollbar", L"VerticalUpArrow", false)->GetImage()->GetDrawMode());
}

TEST_F(ScrollbarPaintTest, APressedPartShowsItsPressedImage)
{
    Update(99, 0, 20);
    Paint(V(), KvPoint(-1, -1));
    // Thumb at 20 .. 36; a press on it, then the paint while held.
    KvPoint press(180 + 10, 25);
    host.OnLButtonDown(&press);
    ASSERT_TRUE(V()->IsPressed());
    Paint(V(), KvPoint(10, 25));
    EXPECT_EQ(kThumb[2], At(10, 25));
    EXPECT_EQ(kTrack[1], At(10, 80)) << "the track is only hot: the drag is the thumb's";
    host.OnLButtonUp(&press);
    // A press on the up arrow.
    KvPoint arrow(180 + 10, 5);
    host.OnLButtonDown(&arrow);
    Paint(V(), KvPoint(10, 5));
    EXPECT_EQ(kArrow[2], At(2, 2));
    host.OnLButtonUp(&arrow);
}

TEST_F(ScrollbarPaintTest, ABarWithNothingToScrollDrawsDisabledWithoutAThumb)
{
    Update(0, 0, 120, KvScrollbar::ModeAlways);
    ASSERT_TRUE(V()->IsWindowVisible(false, false));
    Paint(V(), KvPoint(10, 30));
    for (int y : {25, 30, 60, 90})
        EXPECT_EQ(kTrack[3], At(10, y)) << y;
    EXPECT_EQ(kArrow[3], At(2, 2));
    EXPECT_EQ(kArrow[3], At(2, 118));
}

TEST_F(ScrollbarPaintTest, TheHorizontalBarAndTheCorner)
{
    Update(99, 0, 20, KvScrollbar::ModeAutomatic, KvScrollbar::ModeAutomatic);
    ASSERT_EQ(Describe(KvRect(0, 100, 180, 120)), Describe(H()->GetRect()));
    ASSERT_EQ(Describe(KvRect(180, 100, 200, 120)), Describe(owner->bars.GetCorner()->GetRect()));
    // 0 .. 399, page 100 of a 180 px bar: thumb trunc(140 x 0.25 + 0.5) = 35 from x = 20.
    Paint(H(), KvPoint(-1, -1));
    EXPECT_EQ(Describe(KvRect(20, 0, 55, 20)), Describe(H()->GetThumbRect()));
    EXPECT_EQ(kArrow[0], At(2, 2)) << "the left arrow";
    EXPECT_EQ(kArrow[0], At(178, 2)) << "the right arrow";
    EXPECT_EQ(kThumb[0], At(30, 10));
    EXPECT_EQ(kTrack[0], At(100, 10));
    Paint(owner->bars.GetCorner(), KvPoint(-1, -1));
    EXPECT_EQ(kStump, At(10, 10));
}

}  // namespace
