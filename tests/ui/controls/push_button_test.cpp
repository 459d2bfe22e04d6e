// Push buttons, rows of them and spin buttons: sizes at several UI scales,
// the caption's place in the pressed state, image buttons with their own skin
// items (the alpha mask of a fifth image, faded substitutes for states a
// skin lacks, centring, the skin's placement), the stored skin names, the
// row's layout and the spin button's repeat. Pixels are read from what the
// host paints over a magenta background.
#include "ControlsTestSupport.h"

#include <cmath>

using namespace ctltest;

namespace {

// The host paints over this colour, so a pixel that still has it shows that no control painted
// there.
const uint32_t kMagenta = 0xFFFF00FF;
const uint32_t kTwoA = 0xFF20C0C0, kTwoB = 0xFFC0C020;
const uint32_t kCentred = 0xFF408020;

// Each channel of top laid over bottom at the opacity, as cairo blends.
uint32_t Over(uint32_t top, uint32_t bottom, int opacity)
{
    // Alpha starts opaque and the loop stops before shift 24, so only the three colour channels
    // are blended. Over(kTwoB, kMagenta, 100) gives red 192 * 100 / 255 + 255 * 155 / 255 = 230,
    // green 75 and blue 168, that is 0xFFE64BA8.
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const double t = top >> shift & 0xFF, b = bottom >> shift & 0xFF;
        out |= uint32_t(std::lround(t * opacity / 255.0 + b * (255 - opacity) / 255.0)) << shift;
    }
    return out;
}

bool Near(uint32_t a, uint32_t b)
{
    // Here alpha is compared as well. One step of difference per channel is let through, because
    // the painted blend may round differently from the lround in Over.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 1)
            return false;
    return true;
}

class PushButtonTest : public SkinnedControlsTest
{
protected:
    // The test skin with image buttons of their own: "Test::Masked" (four
    // flat states and a mask whose left half has alpha 99, the right 100),
    // "Test::Two" (two images) and "Test::Centred" (20 x 20, placed at the
    // right, 3 in from it and 4 down).
    bool LoadImageButtonSkin()
    {
        SkinOptions options;
        options.pictures = [](const std::string& folder) {
            std::vector<uint32_t> masked;
            const int w = 20, h = 20;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < 5 * w; ++x)
                {
                    // The picture is five 20 px cells side by side. Column 89 is cell 4, offset 9,
                    // and gets alpha 0x63 (99); column 90 is offset 10 and gets 0x64 (100). The
                    // two halves differ by a single step, so the hit test's threshold is pinned
                    // exactly between them.
                    const int cell = x / w;
                    masked.push_back(cell < 4 ? Palette::button[cell]
                                              : ((x % w) < w / 2 ? 0x63FFFFFFu : 0x64FFFFFFu));
                }
            return WritePicture(folder + "masked.png", 5 * w, h, masked) &&
                   WriteCells(folder + "two.png", 20, 20, {kTwoA, kTwoB}) &&
                   WriteCells(folder + "centred.png", 20, 20, {kCentred, kCentred, kCentred, kCentred});
        };
        // The Bitmap names have to match the files the callback writes, and NumberImages the
        // number of cells in each.
        options.extra = R"(<Test><Entry Name="Masked" Bitmap="masked.png" NumberImages="5"/>
          <Entry Name="Two" Bitmap="two.png" NumberImages="2"/>
          <Entry Name="Centred" Bitmap="centred.png" NumberImages="4" Alignment="2" OffsetX="-3" OffsetY="4"/></Test>)";
        return LoadTestSkin(options);
    }
};

TEST_F(PushButtonTest, AnOrdinaryButtonIsAtLeast75By23ScaledAndFitsItsCaption)
{
    KvTypedWndPtr<KvButton> empty = host.AddButton(L"");
    KvTypedWndPtr<KvButton> wide = host.AddButton(L"A caption much wider than the minimum");
    ASSERT_TRUE(empty.IsValid() && wide.IsValid());
    IKvFontManager* fonts = GetFontManager();
    // Measured once, before the scale changes: the expected sizes below use the same text size at
    // each scale, and only the minimum and the padding grow.
    const KvSize text =
        fonts->MeasureText(L"A caption much wider than the minimum", nullptr, KV_TEXT_MARKUP, KV_TEXT_NO_LIMIT);
    // An empty caption has no width but still takes the height of a line, so the empty button's
    // height is the larger of the scaled minimum and the line plus padding.
    const int line = fonts->MeasureText(L"", nullptr, 0, KV_TEXT_NO_LIMIT).cy;
    struct Case
    {
        double scale;
        KvSize emptySize;
        int pad20, pad8;
    } cases[] = {
        {1.0, KvSize(75, 23), 20, 8},
        {1.5, KvSize(113, 35), 30, 12},
        {2.0, KvSize(150, 46), 40, 16},
    };
    // Halves round up: at 1.5 the minimum 75 x 23 is 112.5 x 34.5 and becomes 113 x 35, while the
    // padding 20 and 8 becomes 30 and 12.
    for (const Case& c : cases)
    {
        native.scaleFactor = c.scale;
        EXPECT_EQ(KvSize(std::max(c.emptySize.cx, 0 + c.pad20), std::max(c.emptySize.cy, line + c.pad8)),
                  empty->GetIdealSize(nullptr))
            << c.scale;
        // No minimum width is applied here, so the caption has to stay wide enough to exceed it:
        // at scale 2.0 that takes a text of at least 110 px beside the 40 px of padding.
        EXPECT_EQ(KvSize(text.cx + c.pad20, std::max(c.emptySize.cy, text.cy + c.pad8)), wide->GetIdealSize(nullptr))
            << c.scale;
    }
    // It shows the skin's "Frame::Button".
    EXPECT_EQ(GetSkinning(false)->GetItem(L"Frame", L"Button", false), empty->GetSkinItem(false));
    EXPECT_EQ(nullptr, empty->GetSkinItem(true)) << "no item of its own";
    EXPECT_STREQ(L"Frame::Button", empty->GetSkinElement().GetString());
}

TEST_F(PushButtonTest, ThePressedCaptionLiesOneScaledPixelFurtherIn)
{
    KvTypedWndPtr<KvButton> button = host.AddButton(L"OK");
    const KvRect rect(10, 10, 110, 40);
    for (double scale : {1.0, 1.5, 2.0})
    {
        native.scaleFactor = scale;
        // At 1.5 these are 2 and 6, so the normal caption is (16, 12, 102, 36) and the pressed one
        // (18, 14, 102, 36). Pressing moves only the left and top edges; right and bottom stay
        // where they are.
        const int one = int(std::lround(scale)), four = int(std::lround(4 * scale));
        const KvRect normal = button->GetCaptionRect(rect, KV_BUTTON_NORMAL);
        EXPECT_EQ(KvRect(10 + four, 10 + one, 110 - one - four, 40 - 2 * one), normal) << scale;
        for (int state : {KV_BUTTON_HOT, KV_BUTTON_DISABLED})
            EXPECT_EQ(normal, button->GetCaptionRect(rect, state)) << scale;
        EXPECT_EQ(KvRect(normal.left + one, normal.top + one, normal.right, normal.bottom),
                  button->GetCaptionRect(rect, KV_BUTTON_PRESSED))
            << scale;
    }
    // Painted pressed, the caption is where the drawing context puts it in
    // the pressed caption rectangle.
    native.scaleFactor = 2.0;
    Place(button, KvRect(10, 10, 110, 40));
    button->SetPressedLook(true);
    std::unique_ptr<CGDIBuffer> shown = Paint();
    // Clearing the text while the button still looks pressed gives the same frame without a
    // caption. The test then draws the caption into that picture itself, so any difference left
    // comes from the caption's place, colour or format.
    button->SetWindowText(L"");
    std::unique_ptr<CGDIBuffer> expected = Paint();
    KvRect caption = button->GetCaptionRect(button->GetRect(), KV_BUTTON_PRESSED);
    expected->GetImage()->DrawText(L"OK", &caption, Palette::buttonText[2], nullptr,
                                   KV_TEXT_MARKUP | KV_TEXT_SINGLE_LINE | KV_TEXT_VCENTER | KV_TEXT_CENTER, -1, -1);
    // Differing pixels are counted over exactly the button's 100 x 30 area, which yields one
    // failure with a total instead of one for each pixel.
    int differ = 0;
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 110; ++x)
            differ += PixelAt(shown, x, y) != PixelAt(expected, x, y);
    EXPECT_EQ(0, differ);
}

TEST_F(PushButtonTest, AFifthImageIsTheHitMask)
{
    ASSERT_TRUE(LoadImageButtonSkin());
    KvTypedWndPtr<KvButton> masked = host.AddSkinButton(L"Test", L"Masked", L"");
    ASSERT_TRUE(masked.IsValid());
    // Placed at the size of one cell, so that a column of the control is the same column of the
    // mask: the points at x 9 and x 10 fall on either side of its alpha edge.
    Place(masked, KvRect(40, 40, 60, 60));
    Notifications events;
    events.Listen(masked.Get(), this, {70});
    struct Case
    {
        KvPoint point;
        bool hits;
    } cases[] = {{KvPoint(2, 10), false}, {KvPoint(9, 10), false}, {KvPoint(10, 10), true}, {KvPoint(18, 3), true}};
    for (const Case& c : cases)
    {
        // HitTest takes a pointer to a modifiable point, so it gets a copy and the case's own
        // point stays intact for the click.
        KvPoint p = c.point;
        EXPECT_EQ(c.hits, masked->HitTest(&p, KV_INPUT_PRESS)) << c.point.x;
        events.codes.clear();
        // The pause keeps this click from pairing with the previous case's click into a double
        // click, which would arrive under another code than 70.
        Advance(1000);
        Click(masked.Get(), c.point);
        EXPECT_EQ(c.hits ? 1 : 0, events.Count(70)) << c.point.x;
    }
    // Four images or fewer: no mask.
    KvTypedWndPtr<KvButton> plain = host.AddButton(L"");
    Place(plain, KvRect(100, 40, 120, 60));
    KvPoint corner(0, 0);
    EXPECT_TRUE(plain->HitTest(&corner, KV_INPUT_PRESS));
}

TEST_F(PushButtonTest, AStateTheSkinHasNoImageForShowsAFadedSubstitute)
{
    ASSERT_TRUE(LoadImageButtonSkin());
    KvTypedWndPtr<KvButton> two = host.AddSkinButton(L"Test", L"Two", L"");
    Place(two, KvRect(40, 40, 80, 70));
    // The cases build on each other and depend on their order: the hot look set by the second is
    // still on in the third and fourth, so pressed and disabled are seen to take precedence over
    // it.
    struct Case
    {
        const char* what;
        std::function<void()> set;
        uint32_t pixel;
    } cases[] = {
        {"normal: image 0", [] {}, kTwoA},
        {"hot: image 1", [&] { two->SetHotLook(true); }, kTwoB},
        {"pressed: image 1 faded", [&] { two->SetPressedLook(true); }, Over(kTwoB, kMagenta, 100)},
        {"disabled: image 0 faded",
         [&] {
             two->SetPressedLook(false);
             two->EnableWindow(false);
         },
         Over(kTwoA, kMagenta, 100)},
    };
    for (const Case& c : cases)
    {
        c.set();
        std::unique_ptr<CGDIBuffer> shown = Paint();
        EXPECT_TRUE(Near(c.pixel, PixelAt(shown, 42, 42))) << c.what << ": " << std::hex << PixelAt(shown, 42, 42);
    }
    // The faded draw leaves the item as it was: a normal paint is opaque again.
    two->EnableWindow(true);
    two->SetHotLook(false);
    EXPECT_EQ(kTwoA, PixelAt(Paint(), 42, 42));
    // The fade uses the item's image, which other draws of the item use too, so its opacity has to
    // be back at 255 after painting.
    EXPECT_EQ(255, two->GetSkinItem(false)->GetImage()->GetOpacity());
}

TEST_F(PushButtonTest, SkinNamesStoreEmptyForTheirDefaults)
{
    ASSERT_TRUE(LoadImageButtonSkin());
    KvTypedWndPtr<KvButton> button = host.AddButton(L"OK");
    Place(button, KvRect(10, 10, 90, 33));
    // Each step starts from the names the one before it left. The second step finds the section
    // empty and leaves it empty, yet repaints, because the default was spelled out; passing an
    // empty name over an empty one does not repaint.
    struct Step
    {
        const char* what;
        std::function<void()> set;
        const wchar_t* section;
        const wchar_t* name;
        bool standardFrame;
        bool repainted;
    } steps[] = {
        {"the default name in capitals", [&] { button->SetSkinName(L"BUTTON"); }, L"", L"", true, true},
        {"the default section", [&] { button->SetSkinSection(L"frame"); }, L"", L"", true, true},
        {"nothing new", [&] { button->SetSkinName(L""); }, L"", L"", true, false},
        {"a name of its own", [&] { button->SetSkinName(L"Masked"); }, L"", L"Masked", false, true},
        {"the same name in other capitals", [&] { button->SetSkinName(L"MASKED"); }, L"", L"Masked", false, false},
        {"a section of its own", [&] { button->SetSkinSection(L"Test"); }, L"Test", L"Masked", false, true},
        {"the default name again: the frame flag stays clear", [&] { button->SetSkinName(L"Button"); }, L"Test", L"",
         false, true},
    };
    for (const Step& s : steps)
    {
        // Cleared before each step, so that a repaint caused by an earlier step is not counted for
        // this one.
        host.invalidated.clear();
        s.set();
        EXPECT_STREQ(s.section, button->GetSkinSection().GetString()) << s.what;
        EXPECT_STREQ(s.name, button->GetSkinName().GetString()) << s.what;
        EXPECT_EQ(s.standardFrame, button->IsStandardFrame()) << s.what;
        EXPECT_EQ(s.repainted, !host.invalidated.empty()) << s.what;
    }
}

TEST_F(PushButtonTest, ImageButtonsTakeNoFocusAndCanBeCentredOrPlacedByTheSkin)
{
    ASSERT_TRUE(LoadImageButtonSkin());
    KvTypedWndPtr<KvButton> image = host.AddSkinButton(L"Test", L"Centred", L"");
    ASSERT_TRUE(image.IsValid());
    EXPECT_FALSE(image->IsTabStop());
    EXPECT_FALSE(image->IsStandardFrame());
    EXPECT_EQ(KvSize(20, 20), image->GetIdealSize(nullptr)) << "no minimum, no caption";
    Place(image, KvRect(100, 100, 160, 140));
    EXPECT_FALSE(image->CanTakeFocus());
    Click(image.Get(), KvPoint(30, 20));
    EXPECT_EQ(nullptr, native.focus.Get());

    // Centred at its own size.
    image->SetStretch(false);
    // The 20 x 20 image in the 60 x 40 control starts (60 - 20) / 2 = 20 px in and (40 - 20) / 2 =
    // 10 px down, at (120, 110). The pixel at x 119 is the last one before it.
    std::unique_ptr<CGDIBuffer> shown = Paint();
    EXPECT_EQ(kCentred, PixelAt(shown, 130, 120));
    EXPECT_EQ(kCentred, PixelAt(shown, 120, 110));
    EXPECT_EQ(kMagenta, PixelAt(shown, 119, 110));
    EXPECT_EQ(kMagenta, PixelAt(shown, 102, 102));
    // Larger than the control it still keeps its size, clipped to the control.
    Place(image, KvRect(100, 100, 110, 110));
    // Centred on a 10 x 10 control, the image would reach from 95 to 115 in both directions, so
    // the pixel at (110, 105) stays magenta only because of the clipping.
    shown = Paint();
    EXPECT_EQ(kCentred, PixelAt(shown, 100, 100));
    EXPECT_EQ(kMagenta, PixelAt(shown, 110, 105));

    // The skin's placement: at the right, 3 in and 4 down.
    EXPECT_TRUE(image->MoveToSkinPosition(0, 0, 200, 100));
    // The right edge is 200 - 3 = 197 and the left edge 197 - 20 = 177; the top is the vertical
    // offset of 4.
    EXPECT_EQ(KvRect(177, 4, 197, 24), image->GetRect());
    KvTypedWndPtr<KvButton> ordinary = host.AddButton(L"OK");
    // True is returned for a button without a placement of its own as well, and its rectangle
    // stays empty. The result therefore does not tell whether the button was moved.
    EXPECT_TRUE(ordinary->MoveToSkinPosition(0, 0, 200, 100));
    EXPECT_TRUE(ordinary->GetRect().IsEmpty());
}

TEST_F(PushButtonTest, ARowOfButtonsLaysOutFromEitherEdge)
{
    KvButtonArray row(&host);
    int clicks = 0;
    KvCallbackHandlers onOk;
    // The handler refers to the local counter, which outlives the clicks below. Cancel is added
    // without a handler, so clicking it leaves the count at 1.
    onOk.plain = [&] { ++clicks; };
    KvTypedWndPtr<KvButton> ok = row.AddButton(L"OK", onOk, L"Accept");
    KvTypedWndPtr<KvButton> cancel = row.AddButton(L"Cancel");
    ASSERT_EQ(2, row.GetCount());
    EXPECT_STREQ(L"Accept", ok->GetTooltipText().GetString());
    const KvSize a = ok->GetIdealSize(nullptr), b = cancel->GetIdealSize(nullptr);
    EXPECT_EQ(KvSize(a.cx + 8 + b.cx, std::max(a.cy, b.cy)), row.GetIdealSize());

    // The button added first lies at the edge the row is laid out from: OK ends at 400 here and
    // starts at 0 in the left layout. The second layout moves the same buttons again, now with a
    // gap of 3 instead of the initial 8.
    CLayoutHelper right(0, 0, 400, 40);
    row.LayoutRight(&right);
    EXPECT_EQ(400, ok->GetRect().right);
    EXPECT_EQ(ok->GetRect().left - 8, cancel->GetRect().right) << "Cancel left of OK";
    CLayoutHelper left(0, 0, 400, 40);
    row.SetSpacing(3);
    row.LayoutLeft(&left);
    EXPECT_EQ(0, ok->GetRect().left);
    EXPECT_EQ(ok->GetRect().right + 3, cancel->GetRect().left);

    Click(ok.Get(), KvPoint(5, 5));
    Click(cancel.Get(), KvPoint(5, 5));
    EXPECT_EQ(1, clicks);

    // Taken just before the removal, to show that RemoveAll takes both buttons out of the host as
    // well as out of the row. The typed pointer held here turns invalid, so the button must not be
    // used through it afterwards.
    const int before = host.GetControlCount();
    row.RemoveAll();
    EXPECT_EQ(0, row.GetCount());
    EXPECT_EQ(before - 2, host.GetControlCount());
    EXPECT_FALSE(ok.IsValid());
    EXPECT_EQ(KvSize(0, 0), row.GetIdealSize());
}

TEST_F(PushButtonTest, SpinButtonsRepeatTheirClicksAndShowTheirHalf)
{
    KvTypedWndPtr<KvSpinButton> up = host.AddSpinButton(KV_SPIN_UP);
    KvTypedWndPtr<KvSpinButton> down = host.AddSpinButton(KV_SPIN_DOWN);
    // A direction that is neither up nor down still makes a valid control; it just paints nothing.
    KvTypedWndPtr<KvSpinButton> neither = host.AddSpinButton(2);
    ASSERT_TRUE(up.IsValid() && down.IsValid() && neither.IsValid());
    Place(up, KvRect(10, 10, 26, 20));
    Place(down, KvRect(10, 20, 26, 30));
    Place(neither, KvRect(40, 10, 56, 30));
    EXPECT_TRUE(up->GetCaption().IsEmpty());
    // The pointer position is given in host coordinates: (15, 25) lies in the lower button, so
    // that one shows its hot image while the upper one stays normal.
    std::unique_ptr<CGDIBuffer> shown = Paint(KvPoint(15, 25));
    EXPECT_EQ(Palette::spinUp[0], PixelAt(shown, 12, 12));
    EXPECT_EQ(Palette::spinDown[1], PixelAt(shown, 12, 22)) << "under the pointer";
    EXPECT_EQ(kMagenta, PixelAt(shown, 45, 15)) << "no such direction: nothing";
    down->EnableWindow(false);
    EXPECT_EQ(Palette::spinDown[3], PixelAt(Paint(), 12, 22));
    // Enabled again because the presses below go to this same button.
    down->EnableWindow(true);

    Notifications events;
    events.Listen(down.Get(), this, {70, 71, 73});
    StartTiming();
    Press(down.Get(), KvPoint(3, 3));
    EXPECT_EQ(Palette::spinDown[2], PixelAt(Paint(KvPoint(13, 23)), 12, 22));
    Advance(500);
    Release(down.Get(), KvPoint(3, 3));
    // Pressing alone notifies nothing. The first repeat comes after 300 ms and further ones every
    // 80 ms, at 380 and 460; the next would be due at 540, after the release, and the click at 500
    // comes from the release itself.
    EXPECT_EQ((std::vector<std::string>{"70@300", "70@380", "70@460", "70@500"}), events.log);
    // Two quick clicks: a click and a double click.
    Advance(1000);
    // The log is emptied and the timing restarted so that the times count from the first of the
    // two clicks. The second, 50 ms later, is reported as 73 in place of another 70.
    events.log.clear();
    StartTiming();
    Click(down.Get(), KvPoint(3, 3));
    Advance(50);
    Click(down.Get(), KvPoint(3, 3));
    EXPECT_EQ((std::vector<std::string>{"70@0", "73@50"}), events.log);
}

}  // namespace
