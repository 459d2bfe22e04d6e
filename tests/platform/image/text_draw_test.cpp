// Text drawing of the image library against Pango and cairo drawing the same
// text themselves: a font map of the test's own with the library's settings
// (DejaVu Sans at 12 px, 96 dots an inch, no hinting, grey antialiasing), the
// colour runs written as Pango's own markup with every other character
// escaped, the position worked out from Pango's extents. Each case compares
// every pixel of an image filled first with a background, so the clip shows
// too; then the drawn bounds, the empty text and the alpha channel.
#include "ImageTestSupport.h"

#include <pango/pangocairo.h>

#include <cmath>

using namespace imagetest;

namespace {

// The test image and the reference surface both have this size, and Differences turns a list index
// back into x and y with kWidth, so the two pixel lists must stay row by row at this width.
const int kWidth = 160, kHeight = 60;
// The same colour is written out in two more places, as fractions of 255 in Reference::Draw and in
// skin order in Background(). The three must change together, or every pixel the text leaves alone
// counts as a difference.
const uint32_t kBackground = Argb(255, 250, 240, 230);

// The library's font, as the reference draws it.
class Reference
{
public:
    Reference()
    {
        // A new font map belongs to the caller, so the settings made below do not reach Pango's
        // shared default map, and the destructor has to release it.
        m_fontMap = pango_cairo_font_map_new();
        // Resolution turns point sizes into pixels. Layout sets its size in device units, so the
        // 12 px there do not depend on this value.
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(m_fontMap), 96.0);
        m_context = pango_font_map_create_context(m_fontMap);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        // The context takes a copy of the options, which is why they can be destroyed right after.
        pango_cairo_context_set_font_options(m_context, options);
        cairo_font_options_destroy(options);
        // Glyphs keep their fractional positions. Rounded to whole pixels, the advances would add
        // up to other widths, and both the pixels and the bounds would shift.
        pango_context_set_round_glyph_positions(m_context, FALSE);
    }
    // Layouts hold their own reference to the context, but each test releases its layout itself,
    // well before the fixture ends.
    ~Reference()
    {
        g_object_unref(m_context);
        g_object_unref(m_fontMap);
    }

    // Pango markup text (already escaped) laid out as the flags say in box.
    PangoLayout* Layout(const std::string& markup, int flags, const KvRect& box, bool bold = false) const
    {
        // The caller owns the layout returned and must release it with g_object_unref.
        PangoLayout* layout = pango_layout_new(m_context);
        PangoFontDescription* font = pango_font_description_from_string(bold ? "DejaVu Sans Bold" : "DejaVu Sans");
        // Pango counts in units of 1/1024 pixel, so 12 px is 12 * 1024 = 12288.
        pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        // The string is parsed as markup, so a literal ampersand or angle bracket has to go
        // through Escape first.
        pango_layout_set_markup(layout, markup.c_str(), -1);
        // A single line gets no width, so it never wraps and Pango has no box to align it in; Draw
        // moves it sideways instead. Wrapped text gets the box width, and Pango aligns each line
        // within it.
        if (!(flags & KV_TEXT_SINGLE_LINE))
        {
            pango_layout_set_width(layout, box.Width() * PANGO_SCALE);
            // This mode breaks only between words, so a word wider than the box would stick out of
            // the reference. AWordLongerThanTheWidthBreaksInside therefore checks that case
            // without the reference.
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
            pango_layout_set_alignment(layout, (flags & KV_TEXT_CENTER)  ? PANGO_ALIGN_CENTER
                                               : (flags & KV_TEXT_RIGHT) ? PANGO_ALIGN_RIGHT
                                                                         : PANGO_ALIGN_LEFT);
        }
        return layout;
    }

    // The pixels of the background with the layout drawn in box.
    std::vector<uint32_t> Draw(PangoLayout* layout, int flags, const KvRect& box, uint32_t rgb, int opacity,
                               KvRect* bounds) const
    {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
        cairo_t* cr = cairo_create(surface);
        // These are the red, green and blue of kBackground. The paint comes before the clip is
        // set, so it covers the whole surface and not just the box.
        cairo_set_source_rgb(cr, 250 / 255.0, 240 / 255.0, 230 / 255.0);
        cairo_paint(cr);
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        // Sizes are rounded up to whole pixels: a width of 40000 units is 39.06 px, and (40000 +
        // 1023) / 1024 gives 40.
        const int w = (logical.width + PANGO_SCALE - 1) / PANGO_SCALE;
        const int h = (logical.height + PANGO_SCALE - 1) / PANGO_SCALE;
        int x = box.left, y = box.top;
        // Only the single line is placed by hand, since Pango has already aligned wrapped lines.
        // With the box 30..90 and a text 200 px wide, centring gives x = 30 + (60 - 200) / 2 =
        // -40, so the clip cuts the text at both ends.
        if (flags & KV_TEXT_SINGLE_LINE)
        {
            if (flags & KV_TEXT_CENTER)
                x += (box.Width() - w) / 2;
            else if (flags & KV_TEXT_RIGHT)
                x += box.Width() - w;
        }
        // The height applies to wrapped text as well, because Pango aligns lines only
        // horizontally. Text taller than the box starts above it.
        if (flags & KV_TEXT_VCENTER)
            y += (box.Height() - h) / 2;
        else if (flags & KV_TEXT_BOTTOM)
            y += box.Height() - h;
        // For aligned wrapped lines logical.x is the offset of the leftmost line from x, for
        // example 20992 units = 20.5 px, taken as 20. floor also rounds a negative offset down,
        // where a plain cast would round towards zero. The bounds are not cut to the box.
        const int left = x + int(std::floor(double(logical.x) / PANGO_SCALE));
        *bounds = KvRect(left, y, left + w, y + h);
        cairo_rectangle(cr, box.left, box.top, box.Width(), box.Height());
        cairo_clip(cr);
        // The text is first drawn opaque into a group and then faded once as a whole. Fading each
        // drawing step would let a run's background show through the letters on top of it.
        if (opacity < 255)
            cairo_push_group(cr);
        // This colour holds for all text without a foreground of its own; the colours in the
        // markup override it.
        cairo_set_source_rgb(cr, (rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
        // The layout is drawn from x, not from left, since Pango adds the offset of aligned lines
        // itself.
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, layout);
        if (opacity < 255)
        {
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, opacity / 255.0);
        }
        cairo_destroy(cr);
        // Cairo may still hold back drawing, so the surface is flushed before its memory is read
        // directly.
        cairo_surface_flush(surface);
        std::vector<uint32_t> pixels;
        const uint8_t* data = cairo_image_surface_get_data(surface);
        // A row may be longer in memory than its pixels need, so rows are found by the stride in
        // bytes.
        const int stride = cairo_image_surface_get_stride(surface);
        for (int row = 0; row < kHeight; ++row)
            for (int col = 0; col < kWidth; ++col)
                pixels.push_back(reinterpret_cast<const uint32_t*>(data + row * stride)[col]);  // opaque: as stored
        // The pixel data belongs to the surface, which can go only after the copy is complete.
        cairo_surface_destroy(surface);
        return pixels;
    }

private:
    PangoFontMap* m_fontMap;
    PangoContext* m_context;
};

// The image colour 0x00RRGGBB of a skin colour.
uint32_t RgbOf(uint32_t skin)
{
    // Red and blue change places and green stays: skin colour 0xE6F0FA becomes 0xFAF0E6, which is
    // 250, 240, 230.
    return (skin & 0xFF) << 16 | (skin & 0xFF00) | (skin >> 16 & 0xFF);
}

std::string Escape(const char* text)
{
    // GLib allocates the escaped text, so it is copied into a string and then released with
    // g_free.
    gchar* escaped = g_markup_escape_text(text, -1);
    std::string out = escaped;
    g_free(escaped);
    return out;
}

// Counts the pixels that differ and describes the first one; index 330 is reported as 10,2 because
// 330 = 2 * 160 + 10. The drawn pixels go first and the expected ones second, or the message reads
// the wrong way round. Only the length both lists share is compared, and first stays untouched
// when nothing differs.
int Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, std::string* first)
{
    int count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    {
        if (a[i] == b[i])
            continue;
        if (count++ == 0)
            *first = "at " + std::to_string(i % kWidth) + "," + std::to_string(i / kWidth) + ": " + Hex(a[i]) +
                     " instead of " + Hex(b[i]);
    }
    return count;
}

// GoogleTest builds a new fixture for each test, so every test has its own Reference and no font
// state passes from one to the next.
class TextDrawTest : public ImageTest
{
protected:
    // Returns a new image each time, so a test can draw on one and compare it with an untouched
    // second one. The check inside fails if the skin colour and kBackground drift apart.
    ImagePtr Background()
    {
        ImagePtr image = NewImage(kWidth, kHeight);
        image->FillRect(image->GetRect(), 0xE6F0FA, 255);  // kBackground as a skin colour
        EXPECT_EQ(kBackground, image->GetPixel(0, 0));
        return image;
    }
    Reference m_reference;
};

TEST_F(TextDrawTest, PixelsAreWhatPangoAndCairoDraw)
{
    struct Case
    {
        const char* what;
        const wchar_t* text;
        std::string pangoMarkup;  // the same text for the reference
        int flags;
        KvRect box;
        // In skin order, as DrawText takes it; the reference gets it through RgbOf.
        uint32_t skinColour;
        int opacity;
    };
    const std::string mixed = Escape("Tom & Jerry <live>");
    // Pango never sees the library's own tags: each case spells out the expected reading. The
    // short bgcolor #FFFF, for one, has to come out as #00FFFF.
    const Case cases[] = {
        {"left, top", L"Hello, World", "Hello, World", KV_TEXT_SINGLE_LINE, KvRect(4, 4, 150, 40), 0x0000FF, 255},
        {"centred both ways", L"Centre", "Centre", KV_TEXT_SINGLE_LINE | KV_TEXT_CENTER | KV_TEXT_VCENTER,
         KvRect(10, 5, 150, 55), 0x00FF00, 255},
        {"right, bottom", L"Right", "Right", KV_TEXT_SINGLE_LINE | KV_TEXT_RIGHT | KV_TEXT_BOTTOM,
         KvRect(0, 0, 140, 50), 0x000000, 255},
        {"wider than its box: cut at the box", L"A long line that does not fit",
         "A long line that does not fit", KV_TEXT_SINGLE_LINE | KV_TEXT_CENTER, KvRect(30, 10, 90, 30), 0xFF0000, 255},
        {"wrapped and centred lines", L"several words wrap into lines", "several words wrap into lines",
         KV_TEXT_CENTER, KvRect(5, 2, 95, 58), 0x202020, 255},
        {"half opaque", L"Faded", "Faded", KV_TEXT_SINGLE_LINE, KvRect(4, 4, 150, 40), 0x0000FF, 128},
        {"underlined", L"Link", "<u>Link</u>", KV_TEXT_SINGLE_LINE | KV_TEXT_UNDERLINE, KvRect(4, 4, 150, 40),
         0xFF0000, 255},
        {"a colour run, the rest as written",
         L"A <font color=\"#FF0000\" bgcolor=\"#FFFF\">run</font> & <b>x</b>",
         "A <span foreground=\"#FF0000\" background=\"#00FFFF\">run</span> " + Escape("& <b>x</b>"),
         KV_TEXT_SINGLE_LINE | KV_TEXT_MARKUP, KvRect(2, 2, 158, 40), 0x000000, 255},
        {"nested runs keep the outer colour they do not set",
         L"<font color=\"#0000FF\">a<font bgcolor=\"#FFFF00\">b</font>c</font>d",
         "<span foreground=\"#0000FF\">a<span background=\"#FFFF00\">b</span>c</span>d",
         KV_TEXT_SINGLE_LINE | KV_TEXT_MARKUP, KvRect(2, 2, 158, 40), 0x000000, 255},
        {"tags that are not the colour tag are text", L"<font size=\"2\">x</font> </font> <font>",
         Escape("<font size=\"2\">x</font> </font> <font>"), KV_TEXT_SINGLE_LINE | KV_TEXT_MARKUP,
         KvRect(2, 2, 158, 40), 0x000000, 255},
        {"without the markup flag a tag is text", L"<font color=\"#FF0000\">x</font>",
         Escape("<font color=\"#FF0000\">x</font>"), KV_TEXT_SINGLE_LINE, KvRect(2, 2, 158, 40), 0x000000, 255},
        {"a store title", L"Tom & Jerry <live>", mixed, KV_TEXT_SINGLE_LINE | KV_TEXT_MARKUP,
         KvRect(2, 2, 158, 40), 0x000000, 255},
        {"a mnemonic underlines its letter", L"&Open", "<u>O</u>pen", KV_TEXT_SINGLE_LINE | KV_TEXT_MNEMONIC,
         KvRect(4, 4, 150, 40), 0x000000, 255},
        {"a doubled ampersand is one, the next single one the mnemonic", L"Tom && Je&rry",
         Escape("Tom & Je") + "<u>r</u>ry", KV_TEXT_SINGLE_LINE | KV_TEXT_MNEMONIC, KvRect(4, 4, 150, 40),
         0x000000, 255},
        {"only the first mnemonic counts, a final ampersand stays", L"A&b&c&", "A<u>b</u>c" + Escape("&"),
         KV_TEXT_SINGLE_LINE | KV_TEXT_MNEMONIC, KvRect(4, 4, 150, 40), 0x000000, 255},
        {"without the flag ampersands are text", L"&Open", Escape("&Open"), KV_TEXT_SINGLE_LINE,
         KvRect(4, 4, 150, 40), 0x000000, 255},
        {"a menu item's line: mnemonic, colour run, centred", L"Sa&ve <font color=\"#FF0000\">as</font>",
         "Sa<u>v</u>e <span foreground=\"#FF0000\">as</span>", KV_TEXT_MENU_LINE, KvRect(2, 2, 158, 40), 0x000000,
         255},
        {"a menu item's wrapped text", L"&Wrapped menu text over lines", "<u>W</u>rapped menu text over lines",
         KV_TEXT_MENU_WRAPPED, KvRect(2, 2, 80, 58), 0x000000, 255},
    };
    for (const Case& c : cases)
    {
        ImagePtr image = Background();
        // DrawText replaces the rectangle with the bounds of the text, so it gets a copy and c.box
        // stays as it was for the reference.
        KvRect rect = c.box;
        ASSERT_TRUE(image->DrawText(c.text, &rect, c.skinColour, nullptr, c.flags, -1, c.opacity)) << c.what;
        PangoLayout* layout = m_reference.Layout(c.pangoMarkup, c.flags, c.box);
        KvRect bounds;
        const std::vector<uint32_t> expected =
            m_reference.Draw(layout, c.flags, c.box, RgbOf(c.skinColour), c.opacity, &bounds);
        g_object_unref(layout);
        std::string first;
        EXPECT_EQ(0, Differences(PixelsOf(*image), expected, &first)) << c.what << ": " << first;
        // The bounds are checked apart from the pixels, because text cut at its box would look
        // right even with wrong bounds.
        EXPECT_EQ(bounds, rect) << c.what;
        // Something was drawn.
        EXPECT_NE(PixelsOf(*Background()), PixelsOf(*image)) << c.what;
    }
}

TEST_F(TextDrawTest, AFontOfTheServiceDrawsAsItsDescriptionSays)
{
    // The reference is fixed at 12 px, so the font asked for here must come out bold and at that
    // same size for the pixels to match.
    FontPtr bold(GetFontManager()->GetScaledFont(100, 175, false));
    ASSERT_TRUE(bold);
    ImagePtr image = Background();
    const KvRect box(4, 4, 150, 40);
    KvRect rect = box;
    // An opacity of -1 has to draw like 255, the value the reference gets below.
    ASSERT_TRUE(image->DrawText(L"Bold", &rect, 0, bold.get(), KV_TEXT_SINGLE_LINE, -1, -1));
    PangoLayout* layout = m_reference.Layout("Bold", KV_TEXT_SINGLE_LINE, box, true);
    KvRect bounds;
    const std::vector<uint32_t> expected = m_reference.Draw(layout, KV_TEXT_SINGLE_LINE, box, 0, 255, &bounds);
    g_object_unref(layout);
    std::string first;
    EXPECT_EQ(0, Differences(PixelsOf(*image), expected, &first)) << first;
    // The drawn bounds are what the font service measures.
    EXPECT_EQ(GetFontManager()->MeasureText(L"Bold", bold.get(), KV_TEXT_SINGLE_LINE, KV_TEXT_NO_LIMIT),
              KvSize(rect.Width(), rect.Height()));
}

TEST_F(TextDrawTest, TheClipRectangleHoldsTheText)
{
    ImagePtr image = Background();
    // The text rectangle below reaches to 158, so only this clip can keep ink out of the columns
    // from 20 on.
    const KvRect clip(0, 0, 20, kHeight);
    image->SetClipRect(&clip);
    KvRect rect(2, 2, 158, 40);
    image->DrawText(L"Clipped text", &rect, 0, nullptr, KV_TEXT_SINGLE_LINE, -1, -1);
    // Without this flag the test would also pass if nothing at all were drawn.
    bool inked = false;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            // The right edge is exclusive: column 19 may carry ink, column 20 may not.
            if (x >= clip.right)
                ASSERT_EQ(kBackground, image->GetPixel(x, y)) << x << "," << y;
            else if (image->GetPixel(x, y) != kBackground)
                inked = true;
        }
    EXPECT_TRUE(inked);
    // The bounds are those of the whole text, not of what the clip let through.
    EXPECT_GT(rect.right, clip.right);
}

TEST_F(TextDrawTest, AnEmptyTextHasNoWidthAtTheStartOfItsLine)
{
    // The line height is measured rather than written down, so the expected rectangles follow the
    // font.
    const int line = GetFontManager()->MeasureText(L"", nullptr, 0, KV_TEXT_NO_LIMIT).cy;
    struct Case
    {
        int flags;
        KvRect expected;
    } cases[] = {
        {0, KvRect(10, 20, 10, 20 + line)},
        {KV_TEXT_SINGLE_LINE | KV_TEXT_CENTER, KvRect(60, 20, 60, 20 + line)},
        {KV_TEXT_SINGLE_LINE | KV_TEXT_RIGHT | KV_TEXT_BOTTOM, KvRect(110, 50 - line, 110, 50)},
        {KV_TEXT_VCENTER, KvRect(10, 20 + (30 - line) / 2, 10, 20 + (30 - line) / 2 + line)},
    };
    for (const Case& c : cases)
    {
        ImagePtr image = Background();
        KvRect rect(10, 20, 110, 50);
        // Empty text counts as success: the call answers true and sets the rectangle although no
        // pixel changes.
        ASSERT_TRUE(image->DrawText(L"", &rect, 0, nullptr, c.flags, -1, -1));
        EXPECT_EQ(c.expected, rect) << "flags " << c.flags;
        EXPECT_EQ(PixelsOf(*Background()), PixelsOf(*image));
    }
    // Without pixels or a rectangle nothing is drawn.
    ImagePtr empty(CreateImage());
    KvRect rect(0, 0, 10, 10);
    EXPECT_FALSE(empty->DrawText(L"x", &rect, 0, nullptr, 0, -1, -1));
    EXPECT_FALSE(Background()->DrawText(L"x", nullptr, 0, nullptr, 0, -1, -1));
}

TEST_F(TextDrawTest, MarkupTagsTakeNoRoomWhenMeasured)
{
    IKvFontManager* fonts = GetFontManager();
    const wchar_t* tagged = L"A <font color=\"#FF0000\">run</font> here";
    // Both texts are measured with the flag, so the tag is the only thing that differs between
    // them.
    EXPECT_EQ(fonts->MeasureText(L"A run here", nullptr, KV_TEXT_MARKUP, KV_TEXT_NO_LIMIT),
              fonts->MeasureText(tagged, nullptr, KV_TEXT_MARKUP, KV_TEXT_NO_LIMIT));
    // Without the flag the tag's characters are ordinary text and make the line wider.
    EXPECT_GT(fonts->MeasureText(tagged, nullptr, 0, KV_TEXT_NO_LIMIT).cx,
              fonts->MeasureText(L"A run here", nullptr, 0, KV_TEXT_NO_LIMIT).cx);
}

TEST_F(TextDrawTest, AWordLongerThanTheWidthBreaksInside)
{
    // A path, say: no blank to break at.
    IKvFontManager* fonts = GetFontManager();
    const std::wstring path(400, L'x');
    const KvSize line = fonts->MeasureText(L"x", nullptr, 0, KV_TEXT_NO_LIMIT);
    const KvSize held = fonts->MeasureText(path.c_str(), nullptr, 0, 200);
    EXPECT_LE(held.cx, 200);
    // If three lines of 200 px were enough, the 400 letters would be at most 600 / 400 = 1.5 px
    // wide each, so more lines prove that the word was broken.
    EXPECT_GT(held.cy, 3 * line.cy);
    ImagePtr image = Background();
    KvRect rect(2, 2, 102, kHeight);
    ASSERT_TRUE(image->DrawText(path.c_str(), &rect, 0, nullptr, 0, -1, -1));
    EXPECT_LE(rect.right, 102);
    // The pixels are checked as well as the bounds, so no letter may reach past the right edge of
    // the box.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 102; x < kWidth; ++x)
            ASSERT_EQ(kBackground, image->GetPixel(x, y)) << x << "," << y;
}

TEST_F(TextDrawTest, OneLineEndsWithAnEllipsisWhenAsked)
{
    IKvFontManager* fonts = GetFontManager();
    const wchar_t* text = L"Electronic, Rock, Jazz, Classical";
    const int line = fonts->MeasureText(L"x", nullptr, 0, KV_TEXT_NO_LIMIT).cy;
    ImagePtr image = Background();
    // The box is 80 px wide and three lines high. Text that wrapped instead of being cut would
    // have room to do so, and the height check would show it.
    KvRect rect(2, 2, 82, 2 + 3 * line);
    ASSERT_TRUE(image->DrawText(text, &rect, 0, nullptr, KV_TEXT_SINGLE_LINE | KV_TEXT_END_ELLIPSIS, -1, -1));
    // One line that ends inside the box, an ellipsis standing for the rest.
    EXPECT_EQ(line, rect.Height());
    EXPECT_LE(rect.right, 82);
    const int ellipsis = fonts->MeasureText(L"\u2026", nullptr, KV_TEXT_SINGLE_LINE, KV_TEXT_NO_LIMIT).cx;
    // The cut must not take too much: with an ellipsis 12 px wide, the line still has to be wider
    // than 80 - 24 = 56 px.
    EXPECT_GT(rect.Width(), 80 - 2 * ellipsis);
    // Without the flag the line runs past the box.
    KvRect plain(2, 2, 82, 2 + 3 * line);
    // This goes over the text already on the image, which does no harm, as only the bounds are
    // looked at.
    ASSERT_TRUE(image->DrawText(text, &plain, 0, nullptr, KV_TEXT_SINGLE_LINE, -1, -1));
    EXPECT_GT(plain.right, 82);
}

TEST_F(TextDrawTest, SetAlphaChannelKeepsTheColours)
{
    ImagePtr image = NewImage(8, 4);
    // Two equal pixels, both inside the rectangle passed to SetAlphaChannel, but only the one at x
    // = 1 is inside the clip, so the clip alone accounts for any difference between them.
    image->SetPixel(1, 1, Argb(128, 200, 100, 50));
    image->SetPixel(6, 1, Argb(128, 200, 100, 50));
    image->FillRect(KvRect(0, 3, 8, 4), 0x0000FF, 255);
    const KvRect clip(0, 0, 4, 4);
    image->SetClipRect(&clip);
    image->SetAlphaChannel(255, KvRect(0, 0, 8, 3));
    // Inside: opaque, colour kept (premultiplied storage rounds it a little).
    const uint32_t kept = image->GetPixel(1, 1);
    EXPECT_EQ(0xFFu, kept >> 24);
    EXPECT_NEAR(int(kept >> 16 & 0xFF), 200, 2);
    EXPECT_NEAR(int(kept >> 8 & 0xFF), 100, 2);
    EXPECT_NEAR(int(kept & 0xFF), 50, 2);
    EXPECT_EQ(Argb(255, 0, 0, 0), image->GetPixel(0, 0));  // was transparent black
    // Outside the clip and below the rectangle: unchanged.
    EXPECT_EQ(128u, image->GetPixel(6, 1) >> 24);
    EXPECT_EQ(0u, image->GetPixel(5, 0));
    // Row 3 was filled with skin colour 0x0000FF, which reads back as red.
    EXPECT_EQ(Argb(255, 255, 0, 0), image->GetPixel(2, 3));
    image->ResetClipRect();
    image->SetAlphaChannel(0, KvRect(0, 3, 8, 4));
    // Only the alpha is checked here, since a premultiplied pixel with alpha 0 has no colour left
    // to compare.
    EXPECT_EQ(0u, image->GetPixel(2, 3) >> 24);
}

} // namespace
