// The font descriptor's defaults from the product definition: the tool
// library with the build's signed Options.xml, which names the default font
// and its size, in a temporary HOME. Nine points give height -9 at UI scale
// 1 and -18 at scale 2, and a font made from them is the image library's
// default face.
#include "ControlsTestSupport.h"

#include "app/KvApp.h"
#include "system/IKvImage.h"
#include "ui/controls/KvFontDescriptor.h"
#include "ui/window/KvUI.h"

#include <memory>

using namespace ctltest;
using kvtest::W;

namespace {

// The tool library with the build's product definition, as a dialog has it.
class FontDefaultsTest : public SkinnedControlsTest
{
};

TEST_F(FontDefaultsTest, TheProductsFontAtNinePointsScaledWithTheUI)
{
    struct Case
    {
        double scale;
        int height;
    } const cases[] = {{1.0, -9}, {2.0, -18}, {1.5, -14}};
    for (const Case& c : cases)
    {
        KvUI ui;
        KvScopedUI scoped(&ui);
        ui.GetScaler(true)->SetSize(c.scale);
        KvFontDescriptor d;
        d.SetDefaults();
        EXPECT_EQ(c.height, d.Height) << c.scale;
        EXPECT_EQ(400, d.Weight);
        EXPECT_EQ(L"DejaVu Sans", W(d.TypeName));
        EXPECT_TRUE(d.IsValid());
        // Asked for on a failed load, the same defaults.
        KvFontDescriptor loaded;
        EXPECT_FALSE(loaded.Load(true, L"Fonts\\Missing"));
        EXPECT_EQ(c.height, loaded.Height) << c.scale;
    }
    // The scale is a setting of the user's: the last one above stays unless set again.
    KvUI ui;
    KvScopedUI scoped(&ui);
    ui.GetScaler(true)->SetSize(1.0);
    KvFontDescriptor d;
    d.SetDefaults();
    ASSERT_EQ(-9, d.Height);
    std::unique_ptr<IKvFont> font(d.CreateFont());
    ASSERT_TRUE(font);
    IKvFontManager* fonts = GetFontManager();
    const wchar_t* text = L"Downloads";
    EXPECT_EQ(fonts->MeasureText(text, nullptr, 0, KV_TEXT_NO_LIMIT),
              fonts->MeasureText(text, font.get(), 0, KV_TEXT_NO_LIMIT))
        << "nine points are the default face's 12 pixels";
}

}  // namespace
