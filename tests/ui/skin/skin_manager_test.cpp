// The skin manager's answers from a loaded fixture skin: values with their
// colour and font rules, rectangles, positions, items and the default item,
// options and flags. The global colouring is a channel shift (red + 32, the
// settings' default red 160), so a coloured value is told from a plain one.
#include "SkinTestSupport.h"

#include "settings/KvOptionsKey.h"
#include "ui/skin/CAUIManager.h"

#include <algorithm>

using namespace skintest;

namespace {

// Loads a fixture skin with known entries and compares the manager's answers with values worked
// out by hand. SetUp stores the settings of the global colouring, writes the skin and loads it, so
// a test body starts with a loaded manager. Shifted repeats the colouring's rule for the expected
// values; a colour row without it says that the value has to come back unchanged. The font test
// loads skins of its own over this one.
class SkinManagerTest : public SkinTest
{
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        // Returning from the base SetUp after a skip or a fatal failure does not end this
        // function, so the state is asked for before anything is stored or loaded.
        if (IsSkipped() || HasFatalFailure())
            return;
        KvOptionsKey key(L"Velquist\\DSP");
        // Settings of another version would be wiped. Red is left out, and its default 160 less
        // 128 gives the shift of 32.
        key.WriteInt(L"Version", 2);
        key.WriteInt(L"Mode", 1);
        // Skin files write colours as RRGGBB, while the manager answers in skin order: Text 100000
        // is 0x10, and 000001 is 0x010000. Text and Back inside Colors are asked for as TextColor
        // and BackColor.
        const std::string folder = WriteSkin("Fixture", Skin(R"(
  <Frame>
    <Colors Text="100000" Back="200000"/>
    <Entry Name="Button" Width="12" BackColor="FF00FF" Margins="1,2,3" Padding="4,5,6,7"
           PadLeft="1" BorderTop="9" Alignment="1" OffsetX="3" OffsetY="-2"/>
    <Entry Name="Right" Alignment="2" OffsetX="-1"/>
    <Entry Name="Plain"/>
  </Frame>
  <Entry Name="Back" TextColor="000001"/>)" + LongEntries()));
        ASSERT_TRUE(m_manager.LoadSkinFolder(K(folder)));
    }

    // Entries whose "Frame::" keys are 127 and 128 characters long.
    static std::string LongEntries()
    {
        // This is a second Frame element. Its entries join those of the first and are found under
        // the same section.
        return "\n  <Frame><Entry Name=\"" + std::string(120, 'n') + "\"/><Entry Name=\"" + std::string(121, 'm') +
               "\"/></Frame>";
    }

    CAUIManager m_manager;
};

// A skin colour 0x00BBGGRR with red raised by 32, as the shift gives it.
int Shifted(int colour)
{
    // Only the low byte moves. The limit keeps a carry out of green: 0xF0 + 32 is 272, which would
    // set a bit in the next byte.
    return (colour & 0xFFFF00) | std::min(255, (colour & 0xFF) + 32);
}

// GetValue looks in the element, then for a missing colour in Frame if frame is set, and then
// takes the default. A colour found in the skin is recoloured either way, a default only with
// colourDefault. The values 0xFF00FF and -1 pass through unchanged.
TEST_F(SkinManagerTest, ValuesFollowTheColourRules)
{
    struct Case
    {
        const char* what;
        const wchar_t* element;
        const wchar_t* key;
        int defaultValue;
        bool frame;
        bool colourDefault;
        int expected;
    };
    // Names are found in any case, but the letters of the key decide whether it counts as a
    // colour: textcolor finds 0x10 and gives it back without the shift.
    const Case cases[] = {
        {"missing colour from Frame, coloured", L"Frame::Button", L"TextColor", 5, true, false, Shifted(0x10)},
        {"found colour coloured without colourDefault", L"Frame", L"BackColor", 5, false, false, Shifted(0x20)},
        {"the transparent colour never", L"Frame::Button", L"BackColor", 5, false, true, 0xFF00FF},
        {"missing without fallback: the default", L"Frame::Button", L"TextColor", 5, false, false, 5},
        {"the default coloured when asked", L"Frame::Button", L"TextColor", 5, false, true, Shifted(5)},
        {"-1 never", L"Frame::Button", L"OtherColor", -1, true, true, -1},
        {"no fallback from Frame to itself", L"Frame", L"OtherColor", 7, true, false, 7},
        {"a number", L"Frame::Button", L"Width", 0, true, true, 12},
        {"a missing number ignores Frame", L"Frame::Button", L"Height", 4, true, true, 4},
        {"\"color\" is no colour key", L"Frame", L"textcolor", 0, false, true, 0x10},
        {"elements ignore case", L"FRAME::button", L"Width", 0, false, false, 12},
        {"a top-level item", L"::Back", L"TextColor", 0, false, false, Shifted(0x010000)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, m_manager.GetValue(c.element, c.key, c.defaultValue, c.frame, c.colourDefault)) << c.what;
}

// When the key itself is missing and sides is set, the sides are read one by one from the key,
// less a final s, plus the side's name. Pads finds PadLeft 1, and Border, with no s to drop, finds
// BorderTop 9. A side that is not there takes its own default.
TEST_F(SkinManagerTest, RectanglesTakeFourPartsOrTheSides)
{
    struct Case
    {
        const char* what;
        const wchar_t* key;
        bool sides;
        KvRect expected;
    };
    // Four different negative numbers, so a default that lands on the wrong side shows up.
    const KvRect defaults(-1, -2, -3, -4);
    const Case cases[] = {
        {"four parts with blanks", L"Padding", false, {4, 5, 6, 7}},
        {"three parts: the defaults", L"Margins", true, defaults},
        {"missing, sides: key without its s", L"Pads", true, {1, -2, -3, -4}},
        {"missing, sides", L"Border", true, {-1, 9, -3, -4}},
        {"missing, no sides", L"Pads", false, defaults},
    };
    for (const Case& c : cases)
    {
        const KvRect r = m_manager.GetRect(L"Frame::Button", c.key, defaults.left, defaults.top, defaults.right,
                                           defaults.bottom, c.sides);
        EXPECT_EQ(c.expected.left, r.left) << c.what;
        EXPECT_EQ(c.expected.top, r.top) << c.what;
        EXPECT_EQ(c.expected.right, r.right) << c.what;
        EXPECT_EQ(c.expected.bottom, r.bottom) << c.what;
    }
}

// Centring takes (left + right) / 2 truncated towards zero, less half the width, plus OffsetX. For
// -7 to 0 that is -3 - 1 + 3 = -1, where half the distance from the left edge would give -2. Right
// alignment gives 100 - 10 - 1 = 89. The top is bounds.top plus OffsetY, 10 - 2 = 8, and the
// height of 99 plays no part.
TEST_F(SkinManagerTest, PositionsFollowAlignmentAndOffsets)
{
    struct Case
    {
        const char* what;
        const wchar_t* section;
        // Null when the section is already the whole element key, as in Frame::Right.
        const wchar_t* name;
        KvRect bounds;
        int width;
        KvPoint expected;
    };
    const Case cases[] = {
        {"centred: 50 - 5 + 3", L"Frame", L"Button", {0, 10, 101, 90}, 10, {48, 8}},
        {"centred, odd sizes truncate", L"Frame", L"Button", {-7, 0, 0, 0}, 3, {3 - 3 - 1, -2}},
        {"right", L"Frame::Right", nullptr, {0, 4, 100, 90}, 10, {89, 4}},
        {"left without alignment", L"Frame", L"Plain", {20, 4, 100, 90}, 10, {20, 4}},
        {"an unknown element", L"Nowhere", nullptr, {20, 4, 100, 90}, 10, {20, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, m_manager.GetPosition(c.section, c.name, c.bounds, KvSize(c.width, 99))) << c.what;
}

TEST_F(SkinManagerTest, UnknownItemsGiveTheDefaultItemOnlyWhenAsked)
{
    IKvSkinningItem* fallback = m_manager.GetItem(L"Frame", L"Nothing", true);
    ASSERT_NE(nullptr, fallback);
    EXPECT_EQ(nullptr, m_manager.GetItem(L"Frame", L"Nothing", false));
    // The same default object answers for different unknown keys, so a caller can tell it by its
    // pointer.
    EXPECT_EQ(fallback, m_manager.GetItemByName(L"Else::Where", true));
    EXPECT_FALSE(fallback->IsLoaded());
    EXPECT_EQ(KvSize(0, 0), fallback->GetSize());
    EXPECT_EQ(1, fallback->GetNumberImages());
    // Entries without a picture are items, but not loaded ones.
    EXPECT_NE(nullptr, m_manager.GetItem(L"Frame", L"Plain", false));
    // HasItem asks for a loaded picture, GetItem just for an entry, so Plain is found by one and
    // not by the other.
    EXPECT_FALSE(m_manager.HasItem(L"Frame", L"Plain"));
    EXPECT_FALSE(m_manager.HasItem(L"Frame", L"Nothing"));
    // Keys of any length.
    for (const std::wstring& name : {std::wstring(120, L'n'), std::wstring(121, L'm')})
    {
        IKvSkinningItem* item = m_manager.GetItem(L"Frame", name.c_str(), false);
        EXPECT_NE(nullptr, item) << name.size();
        EXPECT_EQ(item, m_manager.GetItemByName((L"Frame::" + name).c_str(), false)) << name.size();
        // One letter more has to miss, so a long key is compared in full and not cut to a shorter
        // one that exists.
        EXPECT_EQ(nullptr, m_manager.GetItem(L"Frame", (name + L"x").c_str(), false)) << name.size();
    }
}

TEST_F(SkinManagerTest, OptionsAndFlags)
{
    EXPECT_TRUE(m_manager.GetCreationFlag());
    EXPECT_FALSE(m_manager.GetRandomColors());
    EXPECT_TRUE(m_manager.IsSkinLoaded());
    EXPECT_TRUE(m_manager.GetOption(L"Titlebar Icon", true));
    m_manager.SetOption(L"Titlebar Icon", false);
    EXPECT_FALSE(m_manager.GetOption(L"TITLEBAR ICON", true));
    // A null name stores nothing: the two reads below give back whichever default they are passed.
    m_manager.SetOption(nullptr, true);
    EXPECT_TRUE(m_manager.GetOption(nullptr, true));
    EXPECT_FALSE(m_manager.GetOption(nullptr, false));

    // Test mode: colour keys answer random colours, other keys their values.
    m_manager.SetRandomColors(true);
    int distinct = 0;
    // Lies outside 0 to 0xFFFFFF, so the first colour counts as a change. One more change among
    // the five is enough, because random colours can repeat.
    int last = -1;
    for (int i = 0; i < 5; ++i)
    {
        const int colour = m_manager.GetValue(L"Frame", L"BackColor", 0, false, false);
        EXPECT_EQ(0, colour & ~0xFFFFFF);
        distinct += colour != last;
        last = colour;
    }
    EXPECT_GE(distinct, 2);
    EXPECT_EQ(12, m_manager.GetValue(L"Frame::Button", L"Width", 0, false, false));

    m_manager.UnloadSkin();
    EXPECT_FALSE(m_manager.IsSkinLoaded());
    // Unloading drops the entries too, so Plain is now as unknown as a name the skin never had.
    EXPECT_EQ(nullptr, m_manager.GetItem(L"Frame", L"Plain", false));
}

TEST_F(SkinManagerTest, TheCaptionFontIsMadeOnceAndAnsweredByItsHandle)
{
    const std::string withFont = Skin(R"(
  <Frame><Data BorderResizeForText="1"/><Entry Name="CaptionArea"><Font/></Entry></Frame>)");
    // Replaces the skin that SetUp loaded. The caption gets a font of its own when its entry has a
    // Font element and Frame's Data sets BorderResizeForText.
    ASSERT_TRUE(m_manager.LoadSkinFolder(K(WriteSkin("Fonts", withFont))));
    // The value is a handle that GetFont turns into the font object. The default passed is 0, so
    // the 1 comes from the skin.
    const int handle = m_manager.GetValue(L"Frame::CaptionArea", L"Font", 0, false, false);
    EXPECT_EQ(1, handle);
    IKvFont* caption = m_manager.GetFont(handle);
    ASSERT_NE(nullptr, caption);
    IKvFont* normal = m_manager.GetFont(KV_SKIN_DEFAULT_FONT);
    ASSERT_NE(nullptr, normal);
    EXPECT_NE(caption, normal);
    // Bold measures wider than the default font.
    IKvFontManager* fonts = GetFontManager();
    EXPECT_GT(fonts->MeasureText(L"Quorvane Downloader", caption, 0, KV_TEXT_NO_LIMIT).cx,
              fonts->MeasureText(L"Quorvane Downloader", normal, 0, KV_TEXT_NO_LIMIT).cx);
    // Loading the skin again reuses the font.
    ASSERT_TRUE(m_manager.LoadSkinFolder(K(SkinFolder("Fonts"))));
    // Both checks are needed: a second font would raise the count to 2, and a font made anew in
    // its place would show as another pointer.
    EXPECT_EQ(1, m_manager.GetParser().GetFontCount());
    EXPECT_EQ(caption, m_manager.GetFont(1));

    // Without BorderResizeForText there is no font of its own.
    const std::string withoutFont = Skin(R"(<Frame><Entry Name="CaptionArea"><Font/></Entry></Frame>)");
    // Loading over a skin kept its font above, so the old skin is unloaded first, and the count of
    // 0 below speaks for the new skin alone.
    m_manager.UnloadSkin();
    ASSERT_TRUE(m_manager.LoadSkinFolder(K(WriteSkin("NoFont", withoutFont))));
    EXPECT_EQ(KV_SKIN_DEFAULT_FONT, m_manager.GetValue(L"Frame::CaptionArea", L"Font", 3, false, false));
    EXPECT_EQ(0, m_manager.GetParser().GetFontCount());
}

} // namespace
