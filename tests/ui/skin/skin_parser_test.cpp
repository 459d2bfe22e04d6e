// The skin description as the parser reads it, headless: keys of items and
// values, what each element of the walk stores, Entry attributes, the
// platform filter, region keywords, colours, keyword variants, the default
// items under the skin, picture names that would leave the skin folder, and
// documents as deep as the XML parser builds.
#include "SkinTestSupport.h"

#include "ui/skin/CAUIManager.h"
#include "ui/skin/CMegaSkinItems.h"
#include "ui/skin/CMegaSkinParser.h"
#include "ui/skin/KvSkinSupport.h"

using namespace skintest;

namespace {

class SkinParserTest : public SkinTest
{
protected:
    // Loads a skin folder written from the description.
    bool Load(const std::string& description)
    {
        return m_manager.LoadSkinFolder(K(WriteSkin("Fixture", description)));
    }
    std::string Value(const char* key)
    {
        KvString value;
        return m_manager.GetParser().FindValue(K(key), value) ? N(value) : std::string("(none)");
    }
    CMegaSkinItems* Item(const char* key) { return m_manager.GetParser().FindItem(K(key)); }

    CAUIManager m_manager;
};

TEST_F(SkinParserTest, EntriesGiveItemKeysAndTheirValuesUnderTheWalkPath)
{
    ASSERT_TRUE(Load(Skin(R"(
  <Frame>
    <Entry Name="Button" Bitmap="Button.png" TextColor="112233" Offset="3,-4" Size="7" Text="Go">
      <Entry Name="Arrow" Width="9"/>
      <DisplayFont Height="12x" Weight="bold"/>
    </Entry>
  </Frame>
  <Entry Name="Back" BackColor="FF0000"/>)")));

    CMegaSkinItems* button = Item("frame::button");
    ASSERT_NE(nullptr, button);
    EXPECT_EQ("Frame::Button", N(button->GetName()));
    EXPECT_EQ(button, m_manager.GetItem(L"FRAME", L"button", false));
    // A colour attribute, Offset and Size split in two, a plain attribute raw.
    EXPECT_EQ(std::to_string(0x332211), Value("Frame::Button::TextColor"));
    EXPECT_EQ("3", Value("Frame::Button::OffsetX"));
    EXPECT_EQ("-4", Value("Frame::Button::OffsetY"));
    EXPECT_EQ("7", Value("Frame::Button::SizeX"));
    EXPECT_EQ("0", Value("Frame::Button::SizeY"));
    EXPECT_EQ("Go", Value("Frame::Button::Text"));
    EXPECT_EQ("(none)", Value("Frame::Button::Bitmap"));
    EXPECT_EQ("(none)", Value("Frame::Button::Name"));
    // The DisplayFont child's attributes as integers.
    EXPECT_EQ("12", Value("Frame::Button::Height"));
    EXPECT_EQ("0", Value("Frame::Button::Weight"));
    // A nested Entry extends the walk path by the item name.
    ASSERT_NE(nullptr, Item("frame::button::arrow"));
    EXPECT_EQ("9", Value("Frame::Button::Arrow::Width"));

    // A top-level Entry: empty section, key "::back".
    CMegaSkinItems* back = Item("::back");
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(back, m_manager.GetItem(L"", L"Back", false));
    EXPECT_EQ(std::to_string(0x0000FF), Value("::Back::BackColor"));

    // Every attribute is also stored as a colour under its name + "Color"
    // ("9" is 0x000009, blue in the third byte), but the colour of the plain
    // "Text" ("Go", black) never replaces the TextColor written outright.
    EXPECT_EQ(std::to_string(0x090000), Value("Frame::Button::Arrow::WidthColor"));
    EXPECT_EQ(std::to_string(0x030000), Value("Frame::Button::OffsetColor"));
    EXPECT_EQ(std::to_string(0x332211), Value("Frame::Button::TextColor"));
}

TEST_F(SkinParserTest, EachElementOfTheWalkStoresWhatItIsFor)
{
    ASSERT_TRUE(Load(Skin(R"(
  <Skin Name="Fixture Skin"><Entry Name="Hidden"/></Skin>
  <Fonts><Font File="x.ttf"/></Fonts>
  <Frame Width="12" Style="flat">
    <Colors Text="0A0B0C" Back="FFFFFF"/>
    <colors Text="FFFFFF"/>
    <Data Caption="Hello" Count="5"/>
    <Inner Depth="2"><Colors Edge="000080"/></Inner>
  </Frame>)", "version=\"3\" style=\"Flat\"")));

    EXPECT_EQ("Fixture Skin", N(m_manager.GetParser().GetSkinName()));
    EXPECT_EQ("Flat", N(m_manager.GetParser().GetStyle()));
    EXPECT_EQ("3", N(m_manager.GetParser().GetVersion()));
    EXPECT_EQ(nullptr, Item("::hidden")) << "the Skin element is not walked";
    // Sections keep their attributes raw.
    EXPECT_EQ("12", Value("Frame::Width"));
    EXPECT_EQ("flat", Value("Frame::Style"));
    EXPECT_EQ("2", Value("Frame::Inner::Depth"));
    // "Colors" (exact case) stores colours; "colors" is just a section.
    EXPECT_EQ(std::to_string(0x0C0B0A), Value("Frame::TextColor"));
    EXPECT_EQ(std::to_string(0xFFFFFF), Value("Frame::BackColor"));
    EXPECT_EQ("FFFFFF", Value("Frame::colors::Text"));
    EXPECT_EQ(std::to_string(0x800000), Value("Frame::Inner::EdgeColor"));
    // "Data" stores its attributes under the path, not extending it.
    EXPECT_EQ("Hello", Value("Frame::Caption"));
    EXPECT_EQ("5", Value("Frame::Count"));
}

TEST_F(SkinParserTest, OnlyWindowsEntriesAreRead)
{
    ASSERT_TRUE(Load(Skin(R"(
  <Entry Name="Mac" Platform="Mac" Width="1"><Entry Name="Child" Width="2"/><Data Note="x"/></Entry>
  <Entry Name="Win" Platform="WINDOWS" Width="3"><Entry Name="Child" Width="4"/></Entry>
  <Entry Name="Any" Width="5"/>
  <Section Platform="Mac" Width="6"/>)")));
    EXPECT_EQ(nullptr, Item("::mac"));
    EXPECT_EQ(nullptr, Item("mac::child"));
    EXPECT_EQ("(none)", Value("Mac::Note"));
    ASSERT_NE(nullptr, Item("::win"));
    EXPECT_EQ("4", Value("Win::Child::Width"));
    ASSERT_NE(nullptr, Item("::any"));
    // Other elements are never filtered by platform.
    EXPECT_EQ("6", Value("Section::Width"));
}

TEST_F(SkinParserTest, EntryAttributesSetTheItem)
{
    struct Case
    {
        const char* what;
        const char* attributes;
        int drawMode;
        uint32_t transparent;
        int cells;
        double scale;
    };
    const Case cases[] = {
        {"draw mode words", R"(DrawMode="REGION_B_TILE,REGION_E_HSTRETCH")", 1026, 0xFF00FF, 1, 1.0},
        {"unknown words add nothing", R"(DrawMode="region_b_tile, NO_SUCH, REGION_D_STRETCH")", 6, 0xFF00FF, 1, 1.0},
        {"blue transparent colour", R"(TransColor="0000FF")", 0, 0xFF0000, 1, 1.0},
        {"0x prefix", R"(TransColor="0x00FF00")", 0, 0x00FF00, 1, 1.0},
        {"number sign reads as black", R"(TransColor="#0000FF")", 0, 0, 1, 1.0},
        {"empty transparent colour", R"(TransColor="")", 0, 0xFF00FF, 1, 1.0},
        {"cells and scale", R"(NumberImages="3" Scale="2,5")", 0, 0xFF00FF, 3, 2.5},
        {"bad numbers", R"(NumberImages="x" Scale="-2")", 0, 0xFF00FF, 1, 1.0},
        {"no cells", R"(NumberImages="0" Scale="0")", 0, 0xFF00FF, 1, 1.0},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Load(Skin(std::string("<Entry Name=\"E\" ") + c.attributes + "/>"))) << c.what;
        CMegaSkinItems* item = Item("::e");
        ASSERT_NE(nullptr, item) << c.what;
        EXPECT_EQ(c.drawMode, item->GetDrawMode()) << c.what;
        EXPECT_EQ(c.transparent, item->GetTransparentColour()) << c.what;
        EXPECT_EQ(c.cells, item->GetNumberImages()) << c.what;
        EXPECT_DOUBLE_EQ(c.scale, item->GetScale()) << c.what;
    }
}

TEST_F(SkinParserTest, KeywordsTakeTheSelectedVariantThenDefaultThenNothing)
{
    const std::string description = Skin(R"(
  <Keywords>
    <Keyword Name="$ACCENT" Default="0000FF" Dark="000080"/>
    <Keyword Name="$NAME" Dark="Night"/>
  </Keywords>
  <Frame><Data Accent="$ACCENT" Title="Look $NAME!"/><Colors Edge="$ACCENT"/></Frame>
  <Entry Name="Btn$NAME" Bitmap="$NAME.png"/>)");
    struct Case
    {
        const char* variant;
        const char* accent;
        const char* title;
        const char* item;
    };
    const Case cases[] = {
        {"", "0000FF", "Look !", "::btn"},
        {"Dark", "000080", "Look Night!", "::btnnight"},
        {"dark", "000080", "Look Night!", "::btnnight"},
        {"Light", "0000FF", "Look !", "::btn"},
    };
    for (const Case& c : cases)
    {
        m_manager.UnloadSkin(); // a fresh keyword list
        m_manager.GetParser().GetKeywords().SelectVariant(K(c.variant));
        ASSERT_TRUE(Load(description)) << c.variant;
        EXPECT_EQ(c.accent, Value("Frame::Accent")) << c.variant;
        EXPECT_EQ(c.title, Value("Frame::Title")) << c.variant;
        EXPECT_EQ(std::to_string(ParseSkinColour(K(c.accent))), Value("Frame::EdgeColor")) << c.variant;
        CMegaSkinItems* item = Item(c.item);
        ASSERT_NE(nullptr, item) << c.variant;
        const std::string picture = std::string(c.variant).empty() || std::string(c.variant) == "Light" ? ".png"
                                                                                                         : "Night.png";
        EXPECT_EQ(SkinFolder("Fixture") + picture, N(item->GetBitmapPath())) << c.variant;
    }
}

TEST_F(SkinParserTest, KeywordsThatKeepGrowingATextStopAtTheCap)
{
    // Each keyword doubles the next: 2^40 characters if nothing stopped it.
    std::string keywords = "<Keywords>";
    for (int i = 0; i < 40; ++i)
        keywords += "<K Name=\"@" + std::to_string(i) + "@\" Default=\"@" + std::to_string(i + 1) + "@@" +
                    std::to_string(i + 1) + "@\"/>";
    keywords += "</Keywords>";
    ASSERT_TRUE(Load(Skin(keywords + "<Frame><Data Grown=\"@0@\"/></Frame>")));
    const std::string grown = Value("Frame::Grown");
    EXPECT_GT(grown.size(), 1000u);
    EXPECT_LE(grown.size(), 65536u);
}

TEST_F(SkinParserTest, TheDefaultItemsLieUnderTheSkinAndStayWhenTheSkinIsMissing)
{
    WriteDefaultItems(Skin(R"(<Frame><Colors Text="010203" Back="040506"/><Entry Name="Base" Width="1"/></Frame>)"));
    ASSERT_TRUE(Load(Skin(R"(<Frame><Colors Text="0A0B0C"/></Frame>)")));
    EXPECT_EQ(std::to_string(0x0C0B0A), Value("Frame::TextColor"));
    EXPECT_EQ(std::to_string(0x060504), Value("Frame::BackColor"));
    CMegaSkinItems* base = Item("frame::base");
    ASSERT_NE(nullptr, base);

    // A folder without main.xml: the manager refuses it, the parser keeps
    // the defaults and reports the failure of the last read.
    const std::string empty = Install() + "Skins/Standard View/Empty/";
    std::filesystem::create_directories(empty);
    EXPECT_FALSE(m_manager.LoadSkinFolder(K(empty)));
    EXPECT_FALSE(m_manager.GetParser().Load(K(empty)));
    EXPECT_EQ(std::to_string(0x030201), Value("Frame::TextColor"));
    // Items survive every load as the same objects.
    EXPECT_EQ(base, Item("frame::base"));

    // A wrong root or a broken document fails the same way.
    EXPECT_FALSE(Load("<ZWS version=\"3\"><Frame Width=\"1\"/></ZWS>"));
    EXPECT_FALSE(Load("<ZWMS version=\"3\"><Frame Width=\"1\"></ZWMS>"));
    EXPECT_EQ("(none)", Value("Frame::Width"));
}

TEST_F(SkinParserTest, PictureNamesStayInsideTheSkinFolder)
{
    struct Case
    {
        const char* bitmap;
        const char* resolved; // relative to the skin folder; null: refused
    };
    const Case cases[] = {
        {"Button.png", "Button.png"},
        {"Images/Button.png", "Images/Button.png"},
        {"Images\\Button.png", "Images/Button.png"},
        {"./Button.png", "./Button.png"},
        {"../Other/Button.png", nullptr},
        {"Images/../../Button.png", nullptr},
        {"..\\Button.png", nullptr},
        {"/etc/Button.png", nullptr},
        {"\\etc\\Button.png", nullptr},
        {"http://example.invalid/Button.png", nullptr},
        {"file:///etc/Button.png", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Load(Skin(std::string("<Entry Name=\"E\" Bitmap=\"") + c.bitmap + "\"/>"))) << c.bitmap;
        CMegaSkinItems* item = Item("::e");
        ASSERT_NE(nullptr, item);
        const std::string expected = c.resolved ? SkinFolder("Fixture") + c.resolved : std::string();
        EXPECT_EQ(expected, N(item->GetBitmapPath())) << c.bitmap;
        if (!c.resolved)
        {
            EXPECT_FALSE(item->IsLoaded()) << c.bitmap;
        }
    }
}

TEST_F(SkinParserTest, PictureLinksThatLeadOutOfTheSkinFolderAreRefused)
{
    namespace fs = std::filesystem;
    ASSERT_TRUE(Load(Skin("<Entry Name=\"E\"/>")));
    const std::string folder = SkinFolder("Fixture");
    const std::string outside = Install() + "Outside/";
    fs::create_directories(outside);
    fs::create_directories(folder + "Images");
    kvtest::WriteFile(outside + "Secret.png", "not a skin picture");
    kvtest::WriteFile(folder + "Inside.png", "a skin picture");
    std::error_code ignored;
    for (const char* name : {"Out.png", "Linked", "Images/Back.png", "Images/Up.png"})
        fs::remove(folder + name, ignored);
    fs::create_symlink(outside + "Secret.png", folder + "Out.png");
    fs::create_directory_symlink(outside, folder + "Linked");
    fs::create_symlink("../Inside.png", folder + "Images/Back.png");   // stays inside
    fs::create_symlink("../../../../Outside/Secret.png", folder + "Images/Up.png");
    struct Case
    {
        const char* bitmap;
        bool kept;
    };
    const Case cases[] = {
        {"Inside.png", true},       {"Images/Back.png", true}, {"Out.png", false},
        {"Linked/Secret.png", false}, {"Images/Up.png", false}, {"Missing.png", true},  // loads nothing
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Load(Skin(std::string("<Entry Name=\"E\" Bitmap=\"") + c.bitmap + "\"/>"))) << c.bitmap;
        CMegaSkinItems* item = Item("::e");
        ASSERT_NE(nullptr, item);
        EXPECT_EQ(c.kept ? folder + c.bitmap : std::string(), N(item->GetBitmapPath())) << c.bitmap;
    }

    // A skin folder that is itself a link keeps its own pictures.
    const std::string linkedSkin = Install() + "Skins/Standard View/ByLink";
    fs::remove(linkedSkin, ignored);
    fs::create_directory_symlink(folder, linkedSkin);
    ASSERT_TRUE(m_manager.LoadSkinFolder(K(linkedSkin)));
    ASSERT_TRUE(Load(Skin("<Entry Name=\"E\" Bitmap=\"Inside.png\"/>")));
    ASSERT_TRUE(m_manager.LoadSkinFolder(K(linkedSkin)));
    EXPECT_EQ(linkedSkin + "/Inside.png", N(Item("::e")->GetBitmapPath()));
}

TEST_F(SkinParserTest, AFailedLoadLeavesNoSkinLoaded)
{
    ASSERT_TRUE(Load(Skin("<Entry Name=\"E\"/>")));
    EXPECT_TRUE(m_manager.IsSkinLoaded());
    // A broken description resets the parser: the old skin is gone too.
    EXPECT_FALSE(Load("<ZWMS version=\"3\"><Frame Width=\"1\"></ZWMS>"));
    EXPECT_FALSE(m_manager.IsSkinLoaded());
    ASSERT_TRUE(Load(Skin("<Entry Name=\"E\"/>")));
    EXPECT_TRUE(m_manager.IsSkinLoaded());
}

TEST_F(SkinParserTest, AFontValueWrittenInASkinIsNeverAnAddress)
{
    // A would-be pointer in hexadecimal, and a decimal one.
    ASSERT_TRUE(Load(Skin(R"(<Frame><Entry Name="Label" Font="7ffd12345678"/><Data Font="140737488355328"/></Frame>)")));
    EXPECT_EQ(KV_SKIN_DEFAULT_FONT, m_manager.GetValue(L"Frame::Label", L"Font", 77, false, false));
    EXPECT_EQ(KV_SKIN_DEFAULT_FONT, m_manager.GetValue(L"Frame", L"font", 77, false, false));
    EXPECT_EQ(KV_SKIN_DEFAULT_FONT, m_manager.GetValue(L"Frame::Missing", L"Font", 77, false, false));
    EXPECT_EQ(0, m_manager.GetParser().GetFontCount());
    EXPECT_EQ(nullptr, m_manager.GetFont(0x12345678));
    EXPECT_EQ(nullptr, m_manager.GetFont(1));
    EXPECT_EQ(nullptr, m_manager.GetFont(-1));
}

TEST_F(SkinParserTest, DocumentsAsDeepAsTheXMLParserBuildsAreWalkedWithoutRecursion)
{
    // Nested sections below the root, as deep as the XML parser takes them
    // (one level more is refused below).
    const int kDepth = 1022;
    std::string open, close;
    for (int i = 0; i < kDepth; ++i)
    {
        open += "<S a=\"" + std::to_string(i) + "\">";
        close = "</S>" + close;
    }
    ASSERT_TRUE(Load(Skin(open + close)));
    std::string key = "S";
    for (int i = 1; i < kDepth; ++i)
        key += "::S";
    EXPECT_EQ(std::to_string(kDepth - 1), Value((key + "::a").c_str()));

    // One level more is not a well-formed document: refused as a whole.
    EXPECT_FALSE(Load(Skin("<S>" + open + close + "</S>")));
}

} // namespace
