// Sizes that depend on text, measured by the font service of the real image
// library (its default font has the same metrics everywhere), and fonts a
// control takes from it.
#include <gtest/gtest.h>

#include "CompositeTestSupport.h"
#include "system/KvSharedTools.h"
#include "ui/window/KvControlMetrics.h"

#include <algorithm>

using kvtest::FakeLayoutWnd;
using kvtest::FakeNativeSide;
using kvtest::HostWnd;
using kvtest::TestControl;

namespace {

class TextSizeTest : public kvtest::ImageLibraryTest
{
protected:
    void SetUp() override
    {
        kvtest::ImageLibraryTest::SetUp();
        if (Stopped())
            return;
        fonts = GetFontManager();
        ASSERT_NE(nullptr, fonts);
        lineHeight = Measure(L"").cy;
        ASSERT_GT(lineHeight, 0);
    }

    KvSize Measure(const wchar_t* text, IKvFont* font = nullptr)
    {
        return fonts->MeasureText(text, font, 0, KV_TEXT_NO_LIMIT);
    }

    FakeNativeSide native;
    FakeLayoutWnd window;
    IKvFontManager* fonts = nullptr;
    int lineHeight = 0;
};

TEST_F(TextSizeTest, LineAndControlSizesFollowTheDefaultFont)
{
    const wchar_t* longCaption = L"Download the whole catalogue now";
    ASSERT_GT(Measure(longCaption).cx + 20, 75);
    ASSERT_LT(Measure(L"OK").cx + 20, 75);
    for (double factor : {1.0, 1.5})
    {
        native.scaleFactor = factor;
        const int s2 = window.Scale(2), s4 = window.Scale(4), s6 = window.Scale(6), s32 = window.Scale(32);
        EXPECT_EQ(2 * lineHeight, window.GetLineHeight(2)) << factor;
        EXPECT_EQ(lineHeight + s2, window.GetSingleLineHeight()) << factor;
        EXPECT_EQ(3 * lineHeight + s4 + s6, window.GetLinesHeight(3)) << factor;
        EXPECT_EQ(Measure(L"Cancel").cx + s32, window.GetTextButtonWidth(L"Cancel")) << factor;
    }
    EXPECT_EQ(std::max(23, lineHeight + 8), window.GetDefaultControlHeight());
    EXPECT_EQ(75, window.GetDefaultControlWidth(L"OK"));
    EXPECT_EQ(Measure(longCaption).cx + 20, window.GetDefaultControlWidth(longCaption));
    // Without the minimum only the text counts.
    EXPECT_EQ(KvSize(Measure(L"OK").cx + 20, lineHeight + 8),
              GetSkinnedControlSize(L"OK", false, L"Frame", L"Window"));
}

TEST_F(TextSizeTest, ControlsTakeFontsFromTheFontService)
{
    HostWnd host;
    host.Create();
    TestControl c("c");
    c.In(&host, KvRect(0, 0, 50, 20));
    c.SetFontBySize(100, 175, false);
    IKvFont* bold = c.GetControlFont();
    ASSERT_NE(nullptr, bold);
    EXPECT_TRUE(c.IsFontOwned());
    EXPECT_GT(Measure(L"Heading", bold).cx, Measure(L"Heading").cx);
    c.SetFontBySize(90, 100, false);  // replaces (and deletes) the bold one
    ASSERT_NE(nullptr, c.GetControlFont());
    EXPECT_LE(Measure(L"x", c.GetControlFont()).cy, lineHeight);
    c.SetFontBySize(0, 100, false);  // out of the service's range: the default font
    EXPECT_EQ(nullptr, c.GetControlFont());

    // Bold and small labels get their fonts through the factory.
    kvtest::TestMakers makers;
    KvWndPtr heading = host.AddBoldStatic(L"Heading", false);
    KvWndPtr small = host.AddSmallStatic(L"small print");
    KvWndPtr plain = host.AddStatic(L"plain");
    EXPECT_NE(nullptr, static_cast<KvControlWnd*>(heading.Get())->GetControlFont());
    EXPECT_NE(nullptr, static_cast<KvControlWnd*>(small.Get())->GetControlFont());
    EXPECT_EQ(nullptr, static_cast<KvControlWnd*>(plain.Get())->GetControlFont());
}

}  // namespace
