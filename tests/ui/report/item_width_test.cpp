// Text widths of tree rows measured by the built image library's font
// service (its default font has the same metrics on every machine).
#include "ReportTestSupport.h"

#include "system/IKvImage.h"
#include "core/KvNumeric.h"
#include "system/KvSharedTools.h"

#include <cwchar>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps its caches behind offsets the leak checker cannot follow.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif

namespace {

class ReportWidth : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("QUORVANE_INSTALL_DIR", KV_IMAGE_LIB_DIR, 1);
        fonts = GetFontManager();
        ASSERT_NE(nullptr, fonts) << "libKvImage.so did not load from " << KV_IMAGE_LIB_DIR;
    }
    int Measure(const wchar_t* text, IKvFont* font) { return fonts->MeasureText(text, font, 0, KV_TEXT_NO_LIMIT).cx; }

    IKvFontManager* fonts = nullptr;
};

// A report whose measuring font is the default one at twice its size.
struct BigFontData : KvReportCtrlData
{
    IKvFont* font = nullptr;
    IKvFont* GetMeasureFont() override { return font; }
};

TEST_F(ReportWidth, MeasuredWithTheMeasuringFontWithoutAWidthLimit)
{
    BigFontData data;
    std::unique_ptr<IKvFont> big(fonts->GetScaledFont(200, 100, false));
    ASSERT_NE(nullptr, big.get());
    struct Case
    {
        const wchar_t* text;
    } cases[] = {{L"Downloads"}, {L"A much longer row text that would wrap in a narrow box"}, {L""}};
    for (const Case& c : cases)
    {
        KvTreeReportCtrlItem item(&data);
        item.SetText(c.text, 0);
        data.font = nullptr;
        const int normal = Measure(c.text, nullptr);
        EXPECT_EQ(normal, item.GetTextWidth(true)) << kvtest::Narrow(c.text);
        EXPECT_EQ(std::min(normal + 44, 640), item.GetIdealWidth(true, false)) << kvtest::Narrow(c.text);
        data.font = big.get();
        const int doubled = Measure(c.text, big.get());
        EXPECT_EQ(doubled, item.GetTextWidth(true)) << kvtest::Narrow(c.text);
        if (c.text[0])
        {
            EXPECT_GT(doubled, normal);
        }
        // Estimated without measuring, font or not.
        EXPECT_EQ(KvRoundHalfAway(10 * 1.1 * wcslen(c.text)), item.GetTextWidth(false));
    }
    // The long text measured in a big font passes the limit.
    KvTreeReportCtrlItem item(&data);
    item.SetText(cases[1].text, 0);
    EXPECT_EQ(640, item.GetIdealWidth(true, true));
}

}  // namespace
