// The tooltip's geometry and its plain-text provider without a display:
// the key, pin point and anchor of the provider, the text width limit and
// the content's size with the image fitted at an aspect of at most 2.
#include "ui/controls/KvTooltipWnd.h"

#include "core/KvTextConvert.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes a rectangle as "left,top,right,bottom", so that one string comparison covers all four
// edges and a failure prints both rectangles.
std::string Text(const KvRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST(TooltipProviderTest, ThePlainProviderAnswersFromItsText)
{
    ITooltipGetInfo info;
    info.text = L"Hello";
    const KvTooltipKey key = info.GetKey(KvPoint(5, 5));
    // The cast through uint32_t widens the hash without its sign: a hash with the top bit set
    // stays positive where intptr_t has 64 bits.
    EXPECT_EQ(KvTooltipKey(0, -1, -1, intptr_t(uint32_t(HashText(L"Hello", false)))), key);
    // h = c + h x 65599 over "ab": 'b' + 'a' x 65599, in 32 bits.
    info.text = L"ab";
    // The first letter gives 97, the second 98 + 97 x 65599 = 6363201. The 97u keeps the
    // arithmetic unsigned, where wrapping is defined.
    EXPECT_EQ(intptr_t(uint32_t(98 + 97u * 65599u)), info.GetKey(KvPoint()).key4);
    info.text = L"AB";
    EXPECT_NE(intptr_t(uint32_t(98 + 97u * 65599u)), info.GetKey(KvPoint()).key4) << "case counts";
    // A provider without text hashes to 0, and the asked point (1, 2) leaves no trace in the key.
    EXPECT_EQ(KvTooltipKey(0, -1, -1, 0), [] {
        ITooltipGetInfo empty;
        return empty.GetKey(KvPoint(1, 2));
    }());

    KvString text;
    std::unique_ptr<IKvImage> image;
    bool later = false;
    // The key was made from "Hello" while the text is now "AB": the provider answers with its
    // current text and doesn't match it against the key.
    EXPECT_TRUE(info.GetInfo(key, &text, &image, &later));
    EXPECT_EQ(KvString(L"AB"), text);
    EXPECT_FALSE(later);
    EXPECT_EQ(nullptr, image);
    // The preset value shows that FetchInfo succeeds without writing to its output, since the text
    // was already delivered by GetInfo.
    KvString fetched = L"unchanged";
    EXPECT_TRUE(info.FetchInfo(key, &fetched, &image));
    EXPECT_EQ(KvString(L"unchanged"), fetched);
    EXPECT_EQ(-1, info.GetDelay(key));
    // The anchor reaches 5 to each side of the point, 10 above it and 20 below it.
    EXPECT_EQ("95,190,105,220", Text(info.GetAnchorRect(key, KvPoint(100, 200))));
    EXPECT_TRUE(info.UsesFrame());
    info.useFrame = false;
    EXPECT_FALSE(info.UsesFrame());
}

TEST(TooltipProviderTest, APinPointMovesTheRectangleKeepingItsSize)
{
    struct Case
    {
        int pinX, pinY;
        KvRect out;
    };
    // The top left corner lands 6 left of and 6 above the pin: 100, 50 gives 94, 44, and the size
    // stays 100 x 50. In the third case the -1 is used as a real coordinate, so left becomes -1 -
    // 6 = -7.
    const Case cases[] = {
        {-1, -1, KvRect(10, 20, 110, 70)},  // no pin: unchanged
        {100, 50, KvRect(94, 44, 194, 94)},
        {-1, 50, KvRect(-7, 44, 93, 94)},   // only both -1 means none
        {0, 0, KvRect(-6, -6, 94, 44)},
    };
    for (const Case& c : cases)
    {
        ITooltipGetInfo info;
        info.pinX = c.pinX;
        info.pinY = c.pinY;
        // Made anew for each case, because AdjustRect changes the rectangle in place.
        KvRect r(10, 20, 110, 70);
        info.AdjustRect(KvTooltipKey(), &r);
        EXPECT_EQ(Text(c.out), Text(r)) << c.pinX << ", " << c.pinY;
    }
}

TEST(TooltipLayoutTest, TheTextWidthLimit)
{
    const KvRect screen(0, 0, 1000, 800);
    struct Case
    {
        const char* what;
        int chars, widthOfA;
        bool imageAbove;
        int imageWidth;
        KvRect work;
        int expected;
    };
    // The limit starts as chars x widthOfA: 80 x 5 = 400 fits, while 80 x 8 = 640 is cut to 55 %
    // of 1000. For a work area 101 wide the share is 55.55, hence 56. With no character count,
    // 1280 stands because the share of 4000 is 2200.
    const Case cases[] = {
        {"80 letters A", 80, 5, false, 0, screen, 400},
        {"at most 55 % of the work area", 80, 8, false, 0, screen, 550},
        {"55 % rounded half away from zero", 80, 8, false, 0, KvRect(0, 0, 101, 10), 56},
        {"no positive count: 1280, then the share", 0, 5, false, 0, KvRect(0, 0, 4000, 10), 1280},
        {"an image above the text widens it", 10, 5, true, 300, screen, 300},
        {"an image beside the text does not", 10, 5, false, 300, screen, 50},
        {"never below 0", 80, 5, false, 0, KvRect(0, 0, 0, 0), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, KvTooltipWnd::MaxTextWidth(c.chars, c.widthOfA, c.imageAbove, c.imageWidth, c.work))
            << c.what;
}

TEST(TooltipLayoutTest, ContentSizeAndTheFittedImage)
{
    const KvRect screen(0, 0, 640, 480);
    const KvRect frame(1, 1, 4, 4);
    struct Case
    {
        const char* what;
        KvSize text, image;
        // limitToText holds an image beside text to the text's height; without it the 40 x 20
        // image keeps its 20 next to text 14 high.
        bool limitToText, above;
        KvRect margins;
        // The content counts the 6 around and between, but not the frame margins, which only lower
        // the height left for the image.
        KvSize drawn, content;
    };
    // Side by side, the width is 6 + 100 + 6 + 40 + 6 = 158 and the height 20 + 12 = 32. The tall
    // image may use 480 / 2 - 12 - (1 + 4) = 223; its width of 22.3 rounds to 22 and the height
    // follows from that as 220. Without margins 228 gives 22.8, so 23 and 230: the rounded width
    // can carry the height slightly past the limit. An image left out takes its gap of 6 with it,
    // leaving 112 x 26.
    const Case cases[] = {
        {"text alone: 6 around", {100, 42}, {}, true, false, frame, {0, 0}, {112, 54}},
        {"image alone at its size", {}, {40, 20}, true, false, frame, {40, 20}, {52, 32}},
        {"text and image side by side: 6 between", {100, 14}, {40, 20}, false, false, frame, {40, 20}, {158, 32}},
        {"wide image beside text: aspect 2 at the text height", {100, 14}, {400, 100}, true, false, frame, {28, 14},
         {146, 26}},
        {"wide image alone: aspect 2", {}, {200, 50}, true, false, frame, {100, 50}, {112, 62}},
        {"at most a quarter of the screen wide", {}, {600, 300}, true, false, frame, {160, 80}, {172, 92}},
        {"at most half the screen high less 12 and the margins", {}, {100, 1000}, true, false, frame, {22, 220},
         {34, 232}},
        {"no margins: 228 high at most", {}, {100, 1000}, true, false, KvRect(), {23, 230}, {35, 242}},
        {"image above text: widths meet, heights add", {100, 14}, {40, 20}, false, true, frame, {40, 20},
         {112, 52}},
        {"image above: half the screen wide", {}, {800, 400}, true, true, frame, {320, 160}, {332, 172}},
        {"an image of no height is left out", {100, 14}, {400, 0}, true, false, frame, {0, 0}, {112, 26}},
        {"an image of no width is left out", {100, 14}, {0, 50}, true, false, frame, {0, 0}, {112, 26}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // LayoutContent reads its input from this struct and writes imageDrawn and content back
        // into it, so each case starts from a fresh one and sets the inputs before the call.
        KvTooltipLayout layout;
        layout.workArea = screen;
        layout.margins = c.margins;
        layout.textSize = c.text;
        layout.imageSize = c.image;
        layout.limitImageToTextHeight = c.limitToText;
        layout.imageAboveText = c.above;
        KvTooltipWnd::LayoutContent(&layout);
        EXPECT_EQ(c.drawn.cx, layout.imageDrawn.cx);
        EXPECT_EQ(c.drawn.cy, layout.imageDrawn.cy);
        EXPECT_EQ(c.content.cx, layout.content.cx);
        EXPECT_EQ(c.content.cy, layout.content.cy);
    }
}

}  // namespace
