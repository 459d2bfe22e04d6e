// The font descriptor in a temporary HOME with settings straight to their
// files: the exact "Font v5" text, a missing value, the X core font
// defaults at UI scales 1 and 2 (no product definition here), the height and
// weight percentages, validity, the hash, the values Save removes, the save
// and load round trip at scale 2, and fonts of the image library made from a
// descriptor and read back into one.
#include "ControlsTestSupport.h"

#include "system/IKvImage.h"
#include "ui/controls/KvFontDescriptor.h"
#include "ui/window/KvUI.h"

#include <algorithm>
#include <clocale>
#include <memory>

using namespace ctltest;
using kvtest::W;

namespace {

const wchar_t kKey[] = L"Fonts\\List";

// A UI service of the test's own with the view size set, for one scope.
class ScopedScale
{
public:
    explicit ScopedScale(double size) : m_scoped(&m_ui) { m_ui.GetScaler(true)->SetSize(size); }

private:
    KvUI m_ui;
    KvScopedUI m_scoped;
};

void ExpectFields(const KvFontDescriptor& d, int height, int weight, bool italic, bool strikeout,
                  const std::wstring& name, int trim, const char* what)
{
    EXPECT_EQ(height, d.Height) << what;
    EXPECT_EQ(weight, d.Weight) << what;
    EXPECT_EQ(italic, d.Italic) << what;
    EXPECT_EQ(strikeout, d.Strikeout) << what;
    EXPECT_EQ(name, W(d.TypeName)) << what;
    EXPECT_EQ(trim, d.IntraLineTrim) << what;
}

class FontDescriptorTest : public ControlsTest
{
protected:
    KvString Stored(const wchar_t* name = L"Font v5")
    {
        KvOptionsKey key(kKey);
        return key.ReadString(name, L"<none>");
    }
};

TEST_F(FontDescriptorTest, TheStoredTextIsTheXmlphOfTheSixFields)
{
    KvFontDescriptor d;
    ExpectFields(d, 0, 400, false, false, L"", 0, "after construction");
    EXPECT_DOUBLE_EQ(1.0, d.GetVersion());
    d.Height = -11;
    d.Weight = 700;
    d.Italic = true;
    d.TypeName = L"Nimbus & Co";
    d.IntraLineTrim = 2;
    d.Save(kKey);
    // The items in the property map's own order.
    const std::wstring text = W(Stored());
    EXPECT_EQ(L"<XMLPH version=\"1.0\">\r\n"
              L"<Item Name=\"Height\">-11</Item>\r\n"
              L"<Item Name=\"TypeName\">Nimbus &amp; Co</Item>\r\n"
              L"<Item Name=\"Italic\">1</Item>\r\n"
              L"<Item Name=\"Strikeout\">0</Item>\r\n"
              L"<Item Name=\"Weight\">700</Item>\r\n"
              L"<Item Name=\"IntraLineTrim\">2</Item>\r\n"
              L"</XMLPH>",
              text);
    EXPECT_EQ(text, W(d.ToText()));

    KvFontDescriptor back;
    EXPECT_TRUE(back.Load(false, kKey));
    ExpectFields(back, -11, 700, true, false, L"Nimbus & Co", 2, "loaded");
    // An empty type name is written too.
    KvFontDescriptor empty;
    EXPECT_NE(-1, empty.ToText().Find(L"<Item Name=\"TypeName\"/>"));
}

TEST_F(FontDescriptorTest, AMissingOrUnreadableValueLoadsNothing)
{
    KvFontDescriptor d;
    d.Height = 33;
    d.TypeName = L"stale";
    EXPECT_FALSE(d.Load(false, L"Fonts\\Nothing"));
    ExpectFields(d, 0, 400, false, false, L"", 0, "the Reset values");
    {
        KvOptionsKey key(kKey);
        key.WriteString(L"Font v5", L"<XMLPH version=\"4.0\"><Item Name=\"Height\">5</Item></XMLPH>");
    }
    EXPECT_FALSE(d.Load(false, kKey)) << "another version";
    EXPECT_EQ(0, d.Height);
    EXPECT_FALSE(d.Load(true, kKey));
    ExpectFields(d, KvFontDescriptor::kCoreFontHeight, 400, false, false, KvFontDescriptor::kCoreFontName, 0,
                 "the defaults when asked for");
    // A stored text that lacks a field keeps the Reset value of that field.
    {
        KvOptionsKey key(kKey);
        key.WriteString(L"Font v5", L"<XMLPH version=\"1.0\"><Item Name=\"Weight\">300</Item></XMLPH>");
    }
    EXPECT_TRUE(d.Load(false, kKey));
    ExpectFields(d, 0, 300, false, false, L"", 0, "one field");
}

TEST_F(FontDescriptorTest, WithoutAProductFontTheDefaultsAreTheXCoreFontScaled)
{
    KvFontDescriptor d;
    d.SetDefaults();
    ExpectFields(d, 20, 400, false, false, L"-b&h-lucida-medium-r-normal-sans-12-120-75-75-p-71-iso10646-1", 0,
                 "scale 1");
    ScopedScale twice(2.0);
    d.SetDefaults();
    EXPECT_EQ(40, d.Height);
    EXPECT_EQ(40, ScaleFontHeight(20));
    EXPECT_EQ(-18, ScaleFontHeight(-9));
    EXPECT_EQ(-9, UnscaleFontHeight(-18));
    EXPECT_EQ(96, GetDefaultPixelsPerInch());
}

TEST_F(FontDescriptorTest, PercentagesRoundHalfAwayFromZero)
{
    struct Case
    {
        int height, percent, expected;
    } const cases[] = {
        {-9, 87, -8},  // -7.83
        {12, 87, 10},  // 10.44
        {10, 125, 13}, // 12.5
        {-10, 125, -13},
        {7, 100, 7},
    };
    for (const Case& c : cases)
    {
        KvFontDescriptor d;
        d.Height = c.height;
        EXPECT_EQ(c.expected, d.ScaleHeight(c.percent).Height) << c.height << " x " << c.percent << "%";
    }
    KvFontDescriptor d;
    EXPECT_EQ(700, d.ScaleWeight(175).Weight);
    EXPECT_EQ(&d, &d.ScaleWeight(100));
    // Scaled by the UI in single precision: 1.15 x 10 rounds to 12 (11.5).
    ScopedScale scale(1.15);
    EXPECT_EQ(12, ScaleFontHeight(10));
    EXPECT_EQ(-12, ScaleFontHeight(-10));
}

TEST_F(FontDescriptorTest, ValidityAndTheHash)
{
    KvFontDescriptor d;
    EXPECT_FALSE(d.IsValid());
    d.Height = -9;
    EXPECT_FALSE(d.IsValid()) << "no type name";
    d.TypeName = L"DejaVu Sans";
    EXPECT_TRUE(d.IsValid());
    d.Height = 0;
    EXPECT_FALSE(d.IsValid()) << "height 0";

    // The hash written out: from all bits set, h * 65599 + v.
    d.Height = -9;
    d.Weight = 400;
    d.Italic = true;
    d.Strikeout = false;
    d.TypeName = L"Ab";
    d.IntraLineTrim = 1;
    auto bytes = [](uint64_t& h, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            h = h * 65599u + ((v >> (8 * i)) & 0xFF);
    };
    uint64_t h = ~uint64_t(0);
    bytes(h, uint32_t(-9));
    bytes(h, 400);
    h = h * 65599u + 0;  // strikeout
    h = h * 65599u + 1;  // italic
    h = h * 65599u + 'a';
    h = h * 65599u + 'b';
    bytes(h, 1);
    EXPECT_EQ(h, d.GetHash(false));

    KvFontDescriptor other(d);
    ExpectFields(other, -9, 400, true, false, L"Ab", 1, "a copy keeps all six");
    EXPECT_DOUBLE_EQ(1.0, other.GetVersion());
    other.TypeName = L"AB";
    EXPECT_EQ(d.GetHash(false), other.GetHash(false)) << "names that differ only in case";
    other.Height = 30;
    EXPECT_NE(d.GetHash(false), other.GetHash(false));
    EXPECT_EQ(d.GetHash(true), other.GetHash(true)) << "the height left out";
    other.Strikeout = true;
    EXPECT_NE(d.GetHash(true), other.GetHash(true));
    // Beyond the first 256 codes, the C library's lower case (of a UTF-8 locale).
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    if (std::setlocale(LC_CTYPE, "C.UTF-8"))
    {
        KvFontDescriptor greek(d), greekUpper(d);
        greek.TypeName = L"\x3b1\x3b2";
        greekUpper.TypeName = L"\x391\x392";
        EXPECT_EQ(greek.GetHash(false), greekUpper.GetHash(false));
        std::setlocale(LC_CTYPE, saved.c_str());
    }
}

TEST_F(FontDescriptorTest, SaveRemovesTheOlderValues)
{
    {
        KvOptionsKey key(kKey);
        key.WriteString(L"Font", L"old");
        key.WriteString(L"Font Version", L"3");
        key.WriteInt(L"Font Height", 12);
        key.WriteString(L"Other", L"kept");
    }
    KvFontDescriptor d;
    d.Height = -9;
    d.TypeName = L"DejaVu Sans";
    d.Save(kKey);
    KvOptionsKey key(kKey);
    KvStringArray names;
    ASSERT_TRUE(key.GetValueNames(names, true));
    std::vector<std::wstring> found;
    for (int i = 0; i < names.GetSize(); ++i)
        found.push_back(W(names[i]));
    std::sort(found.begin(), found.end());
    EXPECT_EQ((std::vector<std::wstring>{L"Font v5", L"Other"}), found);
    // Also when they were absent.
    d.Save(kKey);
    EXPECT_TRUE(key.GetValueNames(names, true));
    EXPECT_EQ(2, names.GetSize());
}

TEST_F(FontDescriptorTest, ASaveAndLoadAtScaleTwoKeepsTheHeight)
{
    ScopedScale twice(2.0);
    KvFontDescriptor d;
    d.TypeName = L"DejaVu Sans";
    d.Height = -18;  // 9 points shown at twice the size
    for (int round = 0; round < 3; ++round)
    {
        d.Save(kKey);
        EXPECT_NE(-1, Stored().Find(L"<Item Name=\"Height\">-9</Item>")) << W(Stored());
        KvFontDescriptor back;
        ASSERT_TRUE(back.Load(false, kKey));
        EXPECT_EQ(-18, back.Height) << "round " << round;
        d = back;
    }
    EXPECT_EQ(-18, d.Height);
}

TEST_F(FontDescriptorTest, FontsAreMadeFromADescriptorAndReadBack)
{
    IKvFontManager* fonts = GetFontManager();
    ASSERT_NE(nullptr, fonts);
    const wchar_t* text = L"The quick brown fox jumps over the lazy dog";
    KvFontDescriptor d;
    d.Height = -9;
    d.Weight = 700;
    d.Italic = true;
    d.Strikeout = true;
    d.TypeName = L"DejaVu Sans";
    d.IntraLineTrim = 1;
    std::unique_ptr<IKvFont> font(d.CreateFont());
    ASSERT_TRUE(font);
    EXPECT_GT(fonts->MeasureText(text, font.get(), 0, KV_TEXT_NO_LIMIT).cx,
              fonts->MeasureText(text, nullptr, 0, KV_TEXT_NO_LIMIT).cx);
    KvFontDescriptor back;
    ASSERT_TRUE(back.FromFont(font.get()));
    ExpectFields(back, -9, 700, true, true, L"DejaVu Sans", 1, "read back");
    // The X core fallback gives the default family.
    KvFontDescriptor fallback;
    fallback.SetDefaults();
    std::unique_ptr<IKvFont> core(fallback.CreateFont());
    ASSERT_TRUE(core);
    wchar_t family[64];
    core->GetFamilyName(family, 64);
    EXPECT_STREQ(L"DejaVu Sans", family);
    EXPECT_NEAR(20, core->GetLineHeight(), 1) << "height 20 is the line";
    // The service's default font fills a descriptor of nine points.
    ASSERT_TRUE(back.FromFont(fonts->GetDefaultFont()));
    ExpectFields(back, -9, 400, false, false, L"DejaVu Sans", 0, "the default font");
    EXPECT_FALSE(back.FromFont(nullptr));
}

}  // namespace
