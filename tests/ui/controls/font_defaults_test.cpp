// The font descriptor's defaults from the product definition: the built tool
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

class FontDefaultsTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        if (HasFatalFailure())
            return;
#if defined(KV_TOOLS_LIB_DIR) && defined(KV_TEST_DATA_DIR) && defined(KV_IMAGE_LIB_DIR)
        namespace fs = std::filesystem;
        fs::create_directories(Install() + "Default Resources/English");
        fs::create_symlink(std::string(KV_TEST_DATA_DIR) + "Default Resources/English/Options.xml",
                           Install() + "Default Resources/English/Options.xml");
        fs::create_symlink(std::string(KV_TOOLS_LIB_DIR) + "libKvTools.so", Install() + "libKvTools.so");
        // The services the product definition starts stay off any display.
        unsetenv("DISPLAY");
        KvInstallToolsServiceHooks();
        ASSERT_TRUE(CKvSharedToolsHelper::GetInstance().LoadToolsLibrary(L""));
        ASSERT_TRUE(LoadProductInfo(L"", 1, false, false, 0, 0, 0));
#else
        GTEST_SKIP() << "the tool library is not built";
#endif
    }
    void TearDown() override
    {
        // The tool library stays loaded to the end of the process.
        KvSetToolsServiceHooks(KvToolsServiceHooks());
        ControlsTest::TearDown();
    }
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
    KvFontDescriptor d;
    d.SetDefaults();
    std::unique_ptr<IKvFont> font(d.CreateFont());
    ASSERT_TRUE(font);
    IKvFontManager* fonts = GetFontManager();
    const wchar_t* text = L"Downloads";
    EXPECT_EQ(fonts->MeasureText(text, nullptr, 0, KV_TEXT_NO_LIMIT),
              fonts->MeasureText(text, font.get(), 0, KV_TEXT_NO_LIMIT))
        << "nine points are the default face's 12 pixels";
}

}  // namespace
