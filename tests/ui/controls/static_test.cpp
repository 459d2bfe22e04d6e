// Statics: the automatic vertical centring at exactly 1.9 lines, the frame,
// the separator (alone and after text), the drop-down arrow, the ideal size
// by line count and options, which part of a link or command reacts to the
// pointer and how it is underlined, what a plain label refuses (presses go to
// what lies below it, while its tooltip still follows the pointer), the text
// colours and their skin, and a bold static measured and drawn with its own
// font. Painted pixels are compared with what the drawing context draws.
#include "ControlsTestSupport.h"

#include <climits>
#include <cmath>

using namespace ctltest;

namespace {

const uint32_t kMagenta = 0xFFFF00FF;
const uint32_t kShadow = 0xFF808080, kHilight = 0xFFFFFFFF;  // the test skin's 3-D colours

uint32_t Opaque(uint32_t skin)
{
    return 0xFF000000u | (skin & 0xFF) << 16 | (skin & 0xFF00) | (skin >> 16 & 0xFF);
}

class StaticTest : public SkinnedControlsTest
{
protected:
    int Line() { return GetFontManager()->MeasureText(L"", nullptr, 0, KV_TEXT_NO_LIMIT).cy; }
    KvSize Measure(const wchar_t* text, int flags = KV_TEXT_MARKUP, int width = KV_TEXT_NO_LIMIT,
                   IKvFont* font = nullptr)
    {
        return GetFontManager()->MeasureText(text, font, flags, width);
    }
    // Pixels of the area that differ between two paints.
    static int Differences(const std::unique_ptr<CGDIBuffer>& a, const std::unique_ptr<CGDIBuffer>& b,
                           const KvRect& area)
    {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                count += PixelAt(a, x, y) != PixelAt(b, x, y);
        return count;
    }
};

TEST_F(StaticTest, OneLineIsCentredUpToExactly19LinesHigh)
{
    const int line = Line();
    const int limit = int(std::lround(1.9 * line));
    KvTypedWndPtr<KvStatic> label = host.AddStatic(L"Label");
    struct Case
    {
        const char* what;
        const wchar_t* text;
        uint32_t flags;
        int height;
        int top;  // of the text rectangle
    } cases[] = {
        {"at 1.9 lines", L"Label", 0, limit, (limit - line) / 2},
        {"one pixel higher", L"Label", 0, limit + 1, 0},
        {"much lower", L"Label", 0, line, 0},
        {"a line feed is never centred", L"One\nTwo", 0, limit, 0},
        {"placed at the bottom", L"Label", KV_TEXT_BOTTOM, limit, limit - line},
        {"centred by its flags at any height", L"Label", KV_TEXT_VCENTER, 60, (60 - line) / 2},
    };
    for (const Case& c : cases)
    {
        label->SetWindowText(c.text);
        label->textFlags = c.flags;
        Place(label, KvRect(10, 10, 200, 10 + c.height));
        Paint();
        EXPECT_EQ(c.top, label->GetTextRect().top) << c.what;
        EXPECT_EQ(0, label->GetTextRect().left) << c.what;
    }
}

TEST_F(StaticTest, AFrameInsetsTheTextBy2AndGrowsTheSizeBy6)
{
    KvTypedWndPtr<KvStatic> framed = host.AddStaticEx(L"Framed", false, true, false);
    ASSERT_TRUE(framed->options & KV_STATIC_FRAMED);
    const KvSize text = Measure(L"Framed");
    EXPECT_EQ(KvSize(text.cx + 6, text.cy + 6), framed->GetIdealSize(nullptr));
    Place(framed, KvRect(10, 10, 110, 40));
    std::unique_ptr<CGDIBuffer> shown = Paint();
    EXPECT_EQ(2, framed->GetTextRect().left);
    EXPECT_EQ(kShadow, PixelAt(shown, 10, 10));
    EXPECT_EQ(kShadow, PixelAt(shown, 10, 38));
    EXPECT_EQ(kHilight, PixelAt(shown, 109, 39));
    EXPECT_EQ(kHilight, PixelAt(shown, 50, 39));
    EXPECT_EQ(kMagenta, PixelAt(shown, 108, 38)) << "inside the frame";
}

TEST_F(StaticTest, ASeparatorRunsFromTheTextToTheRightEdge)
{
    KvTypedWndPtr<KvStatic> alone = host.AddEmptyStatic();
    EXPECT_EQ(KvSize(-1, 2), alone->GetIdealSize(nullptr));
    Place(alone, KvRect(10, 10, 210, 12));
    KvTypedWndPtr<KvStatic> heading = host.AddStaticEx(L"Section", false, false, true);
    Place(heading, KvRect(10, 40, 210, 60));
    std::unique_ptr<CGDIBuffer> shown = Paint();
    // Alone: the whole width, shadow above highlight.
    for (int x : {10, 100, 208})
    {
        EXPECT_EQ(kShadow, PixelAt(shown, x, 10)) << x;
        EXPECT_EQ(kHilight, PixelAt(shown, x, 11)) << x;
    }
    EXPECT_EQ(kHilight, PixelAt(shown, 209, 10));
    // After text: from 8 past its end, centred in the control.
    const int start = 10 + heading->GetTextRect().right + 8;
    EXPECT_EQ(kShadow, PixelAt(shown, start, 49));
    EXPECT_EQ(kHilight, PixelAt(shown, start, 50));
    EXPECT_NE(kShadow, PixelAt(shown, start - 1, 49));
    EXPECT_EQ(kShadow, PixelAt(shown, 200, 49));
}

TEST_F(StaticTest, TheIdealSizeFollowsTheLineCountAndOptions)
{
    KvTypedWndPtr<KvStatic> label = host.AddStatic(L"Several words of text");
    const int line = Line();
    KvSizeRequest narrow;
    narrow.width = 60;
    struct Case
    {
        const char* what;
        int lineCount;
        uint32_t options;
        int minWidth;
        const KvSizeRequest* request;
        KvSize expected;
    } cases[] = {
        {"as many lines as needed", -1, 0, 0, &narrow, Measure(L"Several words of text", KV_TEXT_MARKUP, 60)},
        {"one line", 1, 0, 0, &narrow,
         Measure(L"Several words of text", KV_TEXT_MARKUP | KV_TEXT_SINGLE_LINE, 60)},
        {"three lines", 3, 0, 0, &narrow, KvSize(60, 3 * line)},
        {"three lines, no width: unbounded", 3, KV_STATIC_DROP_ARROW | KV_STATIC_FRAMED, 0, nullptr,
         KvSize(INT_MAX, 3 * line + 6)},
        {"the arrow", 1, KV_STATIC_DROP_ARROW, 0, nullptr,
         KvSize(Measure(L"Several words of text").cx + 13, line)},
        {"the minimum width", 1, 0, 500, nullptr, KvSize(500, line)},
        {"minimum, then the frame", 1, KV_STATIC_FRAMED, 500, nullptr, KvSize(506, line + 6)},
    };
    for (const Case& c : cases)
    {
        label->lineCount = c.lineCount;
        label->options = c.options;
        label->minWidth = c.minWidth;
        EXPECT_EQ(c.expected, label->GetIdealSize(c.request)) << c.what;
    }
}

TEST_F(StaticTest, ADropDownArrowTakes13PixelsAtTheRight)
{
    KvTypedWndPtr<KvStatic> menu = host.AddSelfLinkStatic(L"More", true);
    ASSERT_TRUE(menu->options & KV_STATIC_DROP_ARROW);
    ASSERT_TRUE(menu->options & KV_STATIC_UNDERLINE_OVER_ONLY);
    Place(menu, KvRect(10, 10, 110, 30));
    std::unique_ptr<CGDIBuffer> shown = Paint();
    // R = 100: x = (200 - 13) / 2 = 93, y = 10; three lines in the text colour.
    const uint32_t ink = Opaque(Palette::labelText);
    const int x = 10 + 93, y = 10 + 10;
    EXPECT_EQ(ink, PixelAt(shown, x - 2, y - 1));
    EXPECT_EQ(ink, PixelAt(shown, x + 2, y - 1));
    EXPECT_NE(ink, PixelAt(shown, x + 3, y - 1));
    EXPECT_EQ(ink, PixelAt(shown, x - 1, y));
    EXPECT_EQ(ink, PixelAt(shown, x + 1, y));
    EXPECT_EQ(ink, PixelAt(shown, x, y + 1));
    EXPECT_NE(ink, PixelAt(shown, x + 1, y + 1));
}

TEST_F(StaticTest, ALinkIsHotOnlyOverItsTextUnlessTheWholeAreaIs)
{
    KvTypedWndPtr<KvStatic> link = host.AddLinkStatic(L"Help", L"example.com/help");
    Place(link, KvRect(10, 10, 310, 30));
    EXPECT_TRUE(link->IsClickable());
    EXPECT_TRUE(link->IsTabStop());
    Paint();
    const KvRect text = link->GetTextRect();
    ASSERT_GT(text.Width(), 10);
    ASSERT_LT(text.right, 100);
    struct Case
    {
        const char* what;
        uint32_t options;
        KvPoint cursor;  // in the host
        int state;
    } cases[] = {
        {"over the text", 0, KvPoint(10 + text.left + 2, 20), KV_BUTTON_HOT},
        {"beside the text", 0, KvPoint(10 + text.right + 5, 20), KV_BUTTON_NORMAL},
        {"beside the text, whole area hot", KV_STATIC_WHOLE_AREA_HOT, KvPoint(250, 20), KV_BUTTON_HOT},
        {"off the control", KV_STATIC_WHOLE_AREA_HOT, KvPoint(250, 50), KV_BUTTON_NORMAL},
    };
    for (const Case& c : cases)
    {
        link->options = c.options;
        Paint(c.cursor);
        EXPECT_EQ(c.state, link->GetVisualState()) << c.what;
    }
    // The over colour shows while hot (full blocks: solid ink).
    link->options = 0;
    link->SetWindowText(L"\u2588\u2588");
    Paint();
    std::unique_ptr<CGDIBuffer> hot = Paint(KvPoint(10 + text.left + 2, 20));
    bool overColour = false;
    for (int x = 10 + text.left; x < 10 + text.right; ++x)
        for (int y = 10; y < 30; ++y)
            overColour = overColour || PixelAt(hot, x, y) == Opaque(Palette::linkOver);
    EXPECT_TRUE(overColour);
    // Clicks beside the text open nothing: the press finds no control there.
    link->linkTarget = L"file:///nowhere";
    Click(link.Get(), KvPoint(text.right + 20, 10));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(StaticTest, LinksAreUnderlinedAsTheirOptionsSay)
{
    KvTypedWndPtr<KvStatic> plain = host.AddStatic(L"Text");
    KvTypedWndPtr<KvStatic> link = host.AddLinkStatic(L"Text", L"example.com");
    Place(plain, KvRect(10, 10, 110, 30));
    Place(link, KvRect(10, 40, 110, 60));
    // Both drawn in the normal colour; compare the link's area with the
    // plain label's, moved up by 30.
    auto same = [&](const std::unique_ptr<CGDIBuffer>& shown) {
        int differ = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 10; x < 110; ++x)
                differ += PixelAt(shown, x, 10 + y) != PixelAt(shown, x, 40 + y);
        return differ == 0;
    };
    EXPECT_FALSE(same(Paint())) << "a link is underlined";
    link->options = KV_STATIC_UNDERLINE_OVER_ONLY;
    EXPECT_TRUE(same(Paint())) << "only while the pointer is over it";
    link->options = KV_STATIC_NO_UNDERLINE_OVER | KV_STATIC_UNDERLINE_OVER_ONLY;
    link->SetHotLook(true);
    link->SetColors(-1, -1, int(Palette::labelText));  // the over colour as the normal one
    EXPECT_TRUE(same(Paint())) << "and not while it is, with both";
    link->options = KV_STATIC_UNDERLINE_OVER_ONLY;
    EXPECT_FALSE(same(Paint())) << "underlined over it";
}

TEST_F(StaticTest, APlainLabelNeverLooksHotTakesNoPressAndNoFocus)
{
    KvTypedWndPtr<KvStatic> label = host.AddStatic(L"Just text");
    Place(label, KvRect(10, 10, 200, 30));
    Paint();
    EXPECT_FALSE(label->IsClickable());
    EXPECT_FALSE(label->CanTakeFocus());
    EXPECT_FALSE(label->UsesHandCursor());
    Paint(KvPoint(15, 15));
    EXPECT_EQ(KV_BUTTON_NORMAL, label->GetVisualState());
    KvPoint p(5, 5);
    EXPECT_FALSE(label->HitTest(&p, KV_INPUT_PRESS));
    EXPECT_TRUE(label->HitTest(&p, KV_INPUT_CURSOR));
    Notifications events;
    events.Listen(label.Get(), this, {70});
    Click(label.Get(), p);
    native.focus = label.Get();
    Key(32);
    EXPECT_EQ(0, events.Count(70));
    EXPECT_FALSE(label->IsMousePressed());
    label->EnableWindow(false);
    Paint();
    EXPECT_EQ(KV_BUTTON_DISABLED, label->GetVisualState());
    // Setting the type it has changes nothing; a command label clicks.
    host.invalidated.clear();
    label->SetStaticType(KV_STATIC_TYPE_PLAIN);
    EXPECT_TRUE(host.invalidated.empty());
    label->EnableWindow(true);
    label->SetStaticType(KV_STATIC_TYPE_SELF_LINK);
    EXPECT_FALSE(host.invalidated.empty());
    EXPECT_TRUE(label->IsTabStop());
    Paint();
    Advance(1000);
    Click(label.Get(), p);
    Key(13);
    EXPECT_EQ(2, events.Count(70));
}

// A tooltip window that only counts what it is told.
struct CountingTip : IKvTooltipWindow
{
    static int opened;
    static int tracks;
    CountingTip() { ++opened; }
    void SetText(const KvString&) override {}
    void Track(const KvPoint&) override { ++tracks; }
};
int CountingTip::opened = 0;
int CountingTip::tracks = 0;

TEST_F(StaticTest, APlainLabelShowsItsTooltipAndLetsPressesThrough)
{
    // A button under the label's right half: the label was added later, so
    // it lies on top.
    KvTypedWndPtr<KvButton> below = host.AddButton(L"Below");
    Place(below, KvRect(100, 10, 200, 33));
    KvTypedWndPtr<KvStatic> label = host.AddStatic(L"A label over the button");
    Place(label, KvRect(10, 10, 200, 33));
    label->SetTooltipText(L"What the label means");
    Paint();
    ASSERT_GT(label->GetTextRect().right, 100) << "the text reaches over the button";
    KvSetTooltipWindowFactory([](KvWnd*, const KvTooltipHelper&) -> IKvTooltipWindow* { return new CountingTip(); });
    CountingTip::opened = CountingTip::tracks = 0;
    // Pointer moves reach the label over the button too: its tooltip opens
    // and follows the pointer.
    MoveTo(label.Get(), KvPoint(20, 8));
    MoveTo(label.Get(), KvPoint(100, 8));
    EXPECT_EQ(1, CountingTip::opened);
    EXPECT_EQ(2, CountingTip::tracks);
    EXPECT_TRUE(label->GetTooltip().IsOpen());
    // A press there is the button's: one click of the button, none of the label.
    Notifications button, text;
    button.Listen(below.Get(), this, {70});
    text.Listen(label.Get(), this, {70});
    Click(below.Get(), KvPoint(10, 8));
    EXPECT_EQ(1, button.Count(70));
    EXPECT_EQ(0, text.Count(70));
    EXPECT_FALSE(label->IsMousePressed());
    label->HideTooltip();
    KvSetTooltipWindowFactory(nullptr);
}

TEST_F(StaticTest, TextColoursComeFromTheSkinUnlessSet)
{
    KvTypedWndPtr<KvStatic> skinned = host.AddStatic(L"A");
    KvTypedWndPtr<KvStatic> own = host.AddStatic(L"B");
    own->SetColors(0x0000FF, 0x00FF00, 0xFF0000);
    EXPECT_EQ(Palette::labelText, skinned->GetNormalColor());
    EXPECT_EQ(Palette::labelDisabled, skinned->GetDisabledColor());
    EXPECT_EQ(Palette::linkOver, skinned->GetOverColor());
    // Another skin: the colours set stay, the skin's are read again when asked.
    SkinOptions options;
    options.extra = R"(<ActionWindow><Colors ActiveText="112233"/></ActionWindow>)";
    ASSERT_TRUE(LoadTestSkin(options));
    EXPECT_EQ(0x0000FFu, own->GetNormalColor());
    EXPECT_EQ(0xFF0000u, own->GetOverColor());
    EXPECT_EQ(Palette::linkOver, skinned->GetOverColor());
    skinned->SetColors(-1, -1, -1);
    EXPECT_EQ(0x332211u, skinned->GetOverColor());
    // The colour of each state when painted: normal, disabled.
    Place(own, KvRect(10, 10, 100, 30));
    own->SetWindowText(L"\u2588\u2588");  // full blocks: solid ink
    std::unique_ptr<CGDIBuffer> shown = Paint();
    const KvRect t = own->GetTextRect();
    const int cx = 10 + (t.left + t.right) / 2, cy = 10 + (t.top + t.bottom) / 2;
    EXPECT_EQ(0xFFFF0000u, PixelAt(shown, cx, cy));
    own->EnableWindow(false);
    EXPECT_EQ(0xFF00FF00u, PixelAt(Paint(), cx, cy));
}

TEST_F(StaticTest, ABoldStaticMeasuresAndDrawsWithItsOwnFont)
{
    KvTypedWndPtr<KvStatic> bold = host.AddBoldStatic(L"Heading", false);
    KvTypedWndPtr<KvStatic> normal = host.AddStatic(L"Heading");
    IKvFont* font = bold->GetFont();
    ASSERT_NE(nullptr, font);
    EXPECT_NE(GetFontManager()->GetDefaultFont(), font);
    EXPECT_EQ(Measure(L"Heading", KV_TEXT_MARKUP, KV_TEXT_NO_LIMIT, font), bold->GetIdealSize(nullptr));
    EXPECT_GT(bold->GetIdealSize(nullptr).cx, normal->GetIdealSize(nullptr).cx);

    Place(bold, KvRect(10, 10, 200, 30));
    std::unique_ptr<CGDIBuffer> shown = Paint();
    // The reference: the same text in the same font, drawn by the context.
    std::unique_ptr<CGDIBuffer> expected(new CGDIBuffer(400, 300, nullptr, 0, nullptr, false));
    expected->Erase(0xFF00FF, 255);
    KvRect rect(10, 10, 200, 30);
    expected->GetImage()->DrawText(L"Heading", &rect, Palette::labelText, font,
                                   KV_TEXT_MARKUP | KV_TEXT_VCENTER, -1, 255);
    EXPECT_EQ(0, Differences(shown, expected, KvRect(10, 10, 200, 30)));
    EXPECT_EQ(rect.Translated(-10, -10), bold->GetTextRect());
}

TEST_F(StaticTest, ClippedTextIsReportedAtTheEdgeItLeaves)
{
    KvTypedWndPtr<KvStatic> label = host.AddStatic(L"A rather long text for a small box");
    EXPECT_FALSE(label->IsTextClipped()) << "not painted";
    label->lineCount = 1;
    Place(label, KvRect(10, 10, 60, 30));
    Paint();
    EXPECT_TRUE(label->IsTextClipped());
    label->textFlags = KV_TEXT_RIGHT;
    Paint();
    EXPECT_TRUE(label->IsTextClipped());
    label->SetWindowText(L"Fits");
    Paint();
    EXPECT_FALSE(label->IsTextClipped());
    label->textFlags = 0;
    Paint();
    EXPECT_FALSE(label->IsTextClipped());
}

}  // namespace
