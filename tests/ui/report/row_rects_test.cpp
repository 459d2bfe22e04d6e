// The rows' own geometry under a layout: expand button, check box, image,
// text and background rectangles by the control's options, tiles with
// their image band at two UI scales, the child indentation, the font of
// top-level rows and hit tests in window coordinates.
#include "LayoutTestSupport.h"

#include "ui/controls/KvFontDescriptor.h"

#include <gtest/gtest.h>

using namespace kvtest;

namespace {

struct Options
{
    bool topLevelExpanders = true;
    bool rightTop = false;
    bool rightDeep = false;
    bool indentLeaves = false;
    bool checkBoxes = false;
    bool reserveImage = false;
};

void Apply(TestLayout& layout, const Options& o)
{
    layout.SetShowTopLevelExpanders(o.topLevelExpanders);
    layout.SetExpanderAtRight(true, o.rightTop);
    layout.SetExpanderAtRight(false, o.rightDeep);
    layout.SetIndentLeafItems(o.indentLeaves);
    layout.SetHasCheckboxes(o.checkBoxes);
    layout.SetReserveImageSpace(o.reserveImage);
}

struct RowRects
{
    std::string row, button, image, text, background, check;
};

RowRects RectsOf(TestLayout& layout, KvReportCtrlItem* item)
{
    KvRect row, button, image, text, background, check;
    EXPECT_TRUE(item->GetRects(&layout, &row, &button, &image, &text, &background, &check));
    return RowRects{Describe(row), Describe(button), Describe(image), Describe(text), Describe(background),
                 Describe(check)};
}

const char* const kNone = "(0,0,0,0)";

}  // namespace

TEST(ReportRowRects, ButtonCheckBoxImageAndTextByTheOptions)
{
    // a (0,0,300,19) is top-level with a child; b (14,19,300,38) is its
    // childless child; c (0,38,300,57) a childless top-level row. Inside
    // a row less 4, 2, 4, 2 the area is 15 high: 16-pixel boxes overflow
    // it by one pixel at the bottom.
    struct Case
    {
        const char* what;
        const char* path;
        Options options;
        int image;
        uint32_t flags;
        const char* button;
        const char* check;
        const char* imageRect;
        const char* text;
    } cases[] = {
        {"button at the left, the text after it and its margin", "a", {}, -1, 0, "(4,2,20,18)", kNone, kNone,
         "(21,2,296,17)"},
        {"button at the right for top-level rows", "a", {true, true}, -1, 0, "(280,2,296,18)", kNone, kNone,
         "(4,2,279,17)"},
        {"no buttons on top-level rows", "a", {false}, -1, 0, kNone, kNone, kNone, "(4,2,296,17)"},
        {"a childless row has no button", "a/b", {}, -1, 0, kNone, kNone, kNone, "(18,21,296,36)"},
        {"an Expandable row has one", "a/b", {}, -1, KvReportItemFlags::Expandable, "(18,21,34,37)", kNone, kNone,
         "(35,21,296,36)"},
        {"deeper rows keep their button at the left when top-level ones go right", "a/b", {true, true}, -1,
         KvReportItemFlags::Expandable, "(18,21,34,37)", kNone, kNone, "(35,21,296,36)"},
        {"deeper rows' own right option", "a/b", {true, false, true}, -1, KvReportItemFlags::Expandable,
         "(280,21,296,37)", kNone, kNone, "(18,21,279,36)"},
        {"leaf rows keep the button's room", "a/b", {true, false, false, true}, -1, 0, kNone, kNone, kNone,
         "(35,21,296,36)"},
        {"at the right edge too", "a/b", {true, false, true, true}, -1, 0, kNone, kNone, kNone, "(18,21,279,36)"},
        {"a top-level leaf keeps it while top-level rows have buttons", "c", {true, false, false, true}, -1, 0,
         kNone, kNone, kNone, "(21,40,296,55)"},
        {"and not when they have none", "c", {false, false, false, true}, -1, 0, kNone, kNone, kNone,
         "(4,40,296,55)"},
        {"check box 16 x 16 after the button, margin 4", "a", {true, false, false, false, true}, -1, 0,
         "(4,2,20,18)", "(21,2,37,18)", kNone, "(41,2,296,17)"},
        {"check box of a leaf", "a/b", {true, false, false, false, true}, -1, 0, kNone, "(18,21,34,37)", kNone,
         "(38,21,296,36)"},
        {"an image after the button, then its margin", "a", {}, 0, 0, "(4,2,20,18)", kNone, "(21,2,37,18)",
         "(41,2,296,17)"},
        {"check box, then image", "a", {true, false, false, false, true}, 3, 0, "(4,2,20,18)", "(21,2,37,18)",
         "(41,2,57,18)", "(61,2,296,17)"},
        {"NoImage keeps no image rectangle", "a", {}, 0, KvReportItemFlags::NoImage, "(4,2,20,18)", kNone, kNone,
         "(21,2,296,17)"},
        {"the image room reserved for a row without an image", "c", {true, false, false, false, false, true}, -1,
         0, kNone, kNone, "(4,40,20,56)", "(24,40,296,55)"},
        {"but not with NoImage", "c", {true, false, false, false, false, true}, -1, KvReportItemFlags::NoImage,
         kNone, kNone, kNone, "(4,40,296,55)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestLayout layout;
        layout.SetClient(300, 100);
        Build(layout, "a(b) c");
        layout.ExpandAll(1);
        Apply(layout, c.options);
        KvReportCtrlItem* item = At(layout, c.path);
        item->SetImage(c.image);
        item->ModifyFlags(0, c.flags);
        const RowRects r = RectsOf(layout, item);
        EXPECT_EQ(Describe(layout.GetItemRect(item, true, true, false)), r.row);
        EXPECT_EQ(c.button, r.button);
        EXPECT_EQ(c.check, r.check);
        EXPECT_EQ(c.imageRect, r.image);
        EXPECT_EQ(c.text, r.text);
        // The background reaches left over the indentation.
        KvRect background = layout.GetItemRect(item, true, true, false);
        background.left = 0;
        EXPECT_EQ(Describe(background), r.background);
    }
}

TEST(ReportRowRects, RowsFollowTheScrollPositionAndTheItemArea)
{
    TestLayout layout;
    layout.header = 20;
    Build(layout, "r0 r1 r2 r3 r4 r5 r6 r7 r8 r9");
    layout.SetScrollPosition(0, 10);
    KvReportCtrlItem* item = At(layout, "r1");  // content (0,19,200,38)
    const RowRects r = RectsOf(layout, item);
    EXPECT_EQ("(0,29,200,48)", r.row);
    EXPECT_EQ("(4,31,196,46)", r.text);
    // Hit tests take window coordinates.
    struct Probe
    {
        int x, y;
        bool inside;
    } probes[] = {{5, 29, true}, {199, 47, true}, {5, 48, false}, {5, 19, false}, {200, 30, false}};
    for (const Probe& p : probes)
        EXPECT_EQ(p.inside, item->HitTest(KvPoint(p.x, p.y))) << p.x << "," << p.y;

    // No control, or a row with no place: nothing.
    KvRect row(1, 2, 3, 4);
    EXPECT_FALSE(item->GetRects(nullptr, &row, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(kNone, Describe(row));
    Build(layout, "z(hidden)");
    KvReportCtrlItem* unplaced = At(layout, "z/hidden");
    row = KvRect(1, 2, 3, 4);
    EXPECT_FALSE(unplaced->GetRects(&layout, &row, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(kNone, Describe(row));
    EXPECT_FALSE(unplaced->HitTest(KvPoint(0, 0)));
}

TEST(ReportRowRects, TilesCentreTheirImageInTheTopHalfAtTheUIScale)
{
    struct Case
    {
        double scale;
        const char* image;
        const char* rowImage;  // of an ordinary row at the same scale
    } cases[] = {
        {1.0, "(42,3,58,19)", "(21,2,37,18)"},
        {1.5, "(38,-1,62,23)", "(21,-2,45,22)"},  // 24 pixels, overflowing the band
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale);
        FakeNativeSide native;
        native.scaleFactor = c.scale;
        TestLayout layout;
        layout.SetClient(300, 100);
        Build(layout, "t1(x) t2 t3 a(b)");
        for (const char* tile : {"t1", "t2", "t3"})
        {
            Row(layout, tile)->tile = true;
            Row(layout, tile)->height = 40;
        }
        At(layout, "t1")->SetImage(0);
        At(layout, "a")->SetImage(0);
        // t1 is (0,0,100,40): inside less 4, 2, 4, 2 its area is 36 high,
        // the top band (4,2,96,20) and the text below it.
        const RowRects t1 = RectsOf(layout, At(layout, "t1"));
        EXPECT_EQ("(0,0,100,40)", t1.row);
        EXPECT_EQ(c.image, t1.image);
        EXPECT_EQ("(4,20,96,38)", t1.text);
        // The button stays at the left, centred on the band, taking no room.
        EXPECT_EQ("(4,3,20,19)", t1.button);
        // A tile's background stays its own.
        EXPECT_EQ("(0,0,100,40)", t1.background);
        const RowRects t2 = RectsOf(layout, At(layout, "t2"));
        EXPECT_EQ(kNone, t2.image);
        EXPECT_EQ(kNone, t2.button);
        EXPECT_EQ("(104,20,196,38)", t2.text);
        At(layout, "t1")->ModifyFlags(0, KvReportItemFlags::NoImage);
        EXPECT_EQ(kNone, RectsOf(layout, At(layout, "t1")).image);
        // An ordinary row's image is scaled the same way.
        KvRect expected = layout.GetItemRect(At(layout, "a"), true, true, false);
        EXPECT_EQ("(0,40,300,59)", Describe(expected));
        KvRect image;
        At(layout, "a")->GetRects(&layout, nullptr, nullptr, &image, nullptr, nullptr, nullptr);
        image.Translate(0, -40);
        EXPECT_EQ(c.rowImage, Describe(image));
    }
}

TEST(ReportRowRects, IndentationAndTopLevelFontsFollowTheControl)
{
    TestLayout layout;
    Build(layout, "a(b(c))");
    struct Case
    {
        bool compactTop, compactDeep;
        int top, deep;  // indentation of a's and b's children
    } cases[] = {{false, false, 14, 14}, {true, false, 4, 14}, {false, true, 14, 4}, {true, true, 4, 4}};
    for (const Case& c : cases)
    {
        layout.SetCompactIndent(c.compactTop, c.compactDeep);
        EXPECT_EQ(c.top, At(layout, "a")->GetChildIndent(&layout));
        EXPECT_EQ(c.deep, At(layout, "a/b")->GetChildIndent(&layout));
        EXPECT_EQ(c.deep, At(layout, "a/b/c")->GetChildIndent(&layout));
        EXPECT_EQ(14, At(layout, "a")->GetChildIndent(nullptr));
    }

    layout.SetTopLevelFontPercents(150, 175);
    KvFontDescriptor top, deep, alone;
    top.Height = deep.Height = alone.Height = 15;
    top.Weight = deep.Weight = alone.Weight = 400;
    EXPECT_TRUE(At(layout, "a")->AdjustFont(&layout, top));
    EXPECT_TRUE(At(layout, "a/b")->AdjustFont(&layout, deep));
    EXPECT_TRUE(At(layout, "a")->AdjustFont(nullptr, alone));
    EXPECT_EQ(23, top.Height);  // 22.5 away from zero
    EXPECT_EQ(700, top.Weight);
    EXPECT_EQ(15, deep.Height);
    EXPECT_EQ(400, deep.Weight);
    EXPECT_EQ(15, alone.Height);
    EXPECT_EQ(400, alone.Weight);
}
