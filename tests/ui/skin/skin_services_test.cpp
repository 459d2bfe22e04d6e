// The skin services as the program meets them: a copy of the tool library
// (with a message-box service, so that its boxes reach the hook recorded
// here), the build's signed product definition and the build's default
// skin. Covers LoadSkin with its fallback and two messages, the product
// colour table following the skin, the small-icon service over the default
// art, and texts handed out in the tool library's allocator.
#include "SkinTestSupport.h"

#include "common/KvDefaultSkinSupport.h"

#include "app/KvApp.h"
#include "ui/skin/CAUIManager.h"
#include "ui/skin/KvSkinSelection.h"
#include "ui/skin/KvSkinServices.h"
#include "ui/skin/KvSmallIconHelper.h"
#include "ui/window/KvControlMetrics.h"
#include "ui/window/KvControlWnd.h"
#include "ui/window/KvUIScaler.h"

using namespace skintest;

namespace {

// Holds copies of the texts, so a test can compare them after the call that showed the box has
// returned.
struct Box
{
    std::wstring text;
    std::wstring caption;
};
// Global because the hook is a plain function without a context argument. SetUp empties it, and a
// test that loads twice empties it again in between.
std::vector<Box> g_boxes;

// Stands in for the real box and returns at once, so LoadSkin never waits for a user. Text and
// caption must not be null, since strings are built from both.
void RecordMessageBox(KvMessageBoxHelper*, const wchar_t* text, const wchar_t* caption, const wchar_t*, int, int)
{
    g_boxes.push_back({text, caption});
}

// Takes over a text handed out by the tool library: copies it, then gives the block back to the
// allocator it came from. Pass each block once and do not use it afterwards. A null block reads as
// "(null)", so it cannot pass for an empty text.
std::string Take(wchar_t* block)
{
    const std::string text = block ? N(KvString(block)) : std::string("(null)");
    ToolsFree(block);
    return text;
}

// The first slot takes the skin's name, the second the dialog background as RRGGBB. The style has
// to be one the product definition lists, or the skin is refused. The fixed Text colour 010203
// reads back as 0x030201.
const char* const kValidSkin = R"(<ZWMS version="3" style="Standard"><Skin Name="%s"/><MAINFRAME/>
  <Frame><Entry Name="DialogBack" BackColor="%s"/><Colors Text="010203"/></Frame></ZWMS>)";

// Fills the slots in order: once the name has replaced the first one, the second search finds the
// colour's. The name must therefore not contain the slot mark itself.
std::string ValidSkin(const std::string& name, const std::string& dialogBack)
{
    std::string text = kValidSkin;
    text.replace(text.find("%s"), 2, name);
    text.replace(text.find("%s"), 2, dialogBack);
    return text;
}

class SkinServicesTest : public SkinTest
{
protected:
    bool UseDirectSettings() const override { return false; }
    void SetUp() override
    {
        SkinTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // checked here before the install folder is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        namespace fs = std::filesystem;
        const std::string data = KV_TEST_DATA_DIR;
        fs::create_directories(Install() + "Default Resources/English");
        fs::create_symlink(data + "Default Resources/English/Options.xml",
                           Install() + "Default Resources/English/Options.xml");
        fs::create_symlink(std::string(KV_SKIN_TOOLS_DIR) + "libKvTools.so", Install() + "libKvTools.so");
        g_boxes.clear();
        // The usual hooks are installed first and read back, then only the message box is
        // replaced, so the other services keep working. This comes before the library is loaded,
        // so a box shown during loading would be recorded as well.
        KvInstallToolsServiceHooks();
        KvToolsServiceHooks hooks = KvGetToolsServiceHooks();
        hooks.showMessageBox = &RecordMessageBox;
        KvSetToolsServiceHooks(hooks);
        ASSERT_TRUE(CKvSharedToolsHelper::GetInstance().LoadToolsLibrary(L""));
        // Comes after the library load, and supplies the style list and the name of the default
        // skin folder that the tests below rely on.
        ASSERT_TRUE(LoadProductInfo(L"", 1, false, false, 0, 0, 0));
    }
    void TearDown() override
    {
        // The library stays loaded (each test is a process of its own):
        // unloading it would drop the process-lifetime objects of its own
        // copies of the lower libraries, which the leak checker would count.
        KvSetToolsServiceHooks(KvToolsServiceHooks());
        // The hooks are emptied before the base class tears down, so no box shown from then on
        // reaches RecordMessageBox.
        SkinTest::TearDown();
    }
    // The build's own default skin, its default items, art and icon list.
    void InstallDefaultSkin() { kvtest::LinkDefaultSkin(KV_TEST_DATA_DIR, Install()); }
    // Stores the path without judging the skin in it, which lets tests choose a broken one.
    static void StoreSkinPath(const std::string& path)
    {
        SetSkinPath(KV_SKIN_VIEW_STANDARD, K(path));
    }
};

TEST_F(SkinServicesTest, ABrokenSkinTellsTheUserAndTheDefaultSkinLoads)
{
    // Version 2 is too old to be valid, but the file is still readable, so the message can quote
    // the skin's own name.
    const std::string broken = WriteSkin("Broken", R"(<ZWMS version="2"><Skin Name="Old Look"/><MAINFRAME/></ZWMS>)");
    StoreSkinPath(broken);
    // The product definition makes this folder the default skin.
    const std::string fallback = WriteSkin("Quorvane", ValidSkin("Default", "112233"));

    CAUIManager manager;
    // True although the chosen skin was refused: the result says whether a skin is loaded in the
    // end, not whether it was the chosen one.
    EXPECT_TRUE(manager.LoadSkin());
    ASSERT_EQ(1u, g_boxes.size());
    EXPECT_EQ(L"Failed to load skin 'Old Look'. Reverting to default skin.", g_boxes[0].text);
    EXPECT_EQ(L"Information", g_boxes[0].caption);
    EXPECT_TRUE(manager.IsSkinLoaded());
    EXPECT_EQ(fallback, Take(manager.GetSkinFolder()));
    // The first text is the Name of the Skin element, the second the style attribute of the root.
    EXPECT_EQ("Default", Take(manager.GetSkinText1()));
    EXPECT_EQ("Standard", Take(manager.GetSkinText2()));
    EXPECT_EQ(fallback, N(GetStoredSkinPath(KV_SKIN_VIEW_STANDARD))) << "the default is the choice now";
    // Loaded again, it needs no message.
    g_boxes.clear();
    // The first call stored the default as the choice, so this one finds a valid choice and has
    // nothing to report.
    EXPECT_TRUE(manager.LoadSkin());
    EXPECT_TRUE(g_boxes.empty());
}

// Only a stored choice that is refused is worth a message. Having none is normal, and the default
// is written to the settings just the same.
TEST_F(SkinServicesTest, WithoutAChoiceTheDefaultSkinLoadsWithoutAMessage)
{
    const std::string fallback = WriteSkin("Quorvane", ValidSkin("Default", "112233"));
    CAUIManager manager;
    EXPECT_TRUE(manager.LoadSkin());
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(fallback, Take(manager.GetSkinFolder()));
    EXPECT_EQ(fallback, N(GetStoredSkinPath(KV_SKIN_VIEW_STANDARD)));
}

TEST_F(SkinServicesTest, AValidChoiceLoadsWithoutAMessage)
{
    const std::string chosen = WriteSkin("Chosen", ValidSkin("Chosen Look", "445566"));
    // The default gets another colour than the chosen skin, so loading the wrong one would give
    // 0x332211 in the last check.
    WriteSkin("Quorvane", ValidSkin("Default", "112233"));
    StoreSkinPath(chosen);
    CAUIManager manager;
    EXPECT_TRUE(manager.LoadSkin());
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(chosen, Take(manager.GetSkinFolder()));
    // Red goes to the low byte: 445566 in the skin reads as 0x665544. The fallback of -1 could not
    // be mistaken for it.
    EXPECT_EQ(0x665544, manager.GetValue(L"Frame::DialogBack", L"BackColor", -1, true, false));
}

TEST_F(SkinServicesTest, ABrokenDefaultSkinGivesTheSecondMessageAndFalse)
{
    // Not a skin at all: its name is the folder's.
    StoreSkinPath(WriteSkin("Broken", R"(<ZWS version="3"/>)"));
    // Version and MAINFRAME are fine, but the product does not list this style, so the default
    // skin fails validation too.
    WriteSkin("Quorvane", R"(<ZWMS version="3" style="Elsewhere"><MAINFRAME/></ZWMS>)");
    CAUIManager manager;
    EXPECT_FALSE(manager.LoadSkin());
    // The boxes come in the order of the attempts: first the chosen skin is given up, then the
    // default.
    ASSERT_EQ(2u, g_boxes.size());
    EXPECT_EQ(L"Failed to load skin 'Broken'. Reverting to default skin.", g_boxes[0].text);
    EXPECT_EQ(L"Failed to load default skin. Unable to continue.\r\n\r\nPlease reinstall Quorvane Downloader",
              g_boxes[1].text);
    EXPECT_EQ(L"Information", g_boxes[1].caption);
    EXPECT_FALSE(manager.IsSkinLoaded());
}

TEST_F(SkinServicesTest, TheProductColourTableFollowsTheLoadedSkin)
{
    IKvTools* tools = GetTools(false);
    ASSERT_NE(nullptr, tools);
    // The skin goes into the manager the tool library hands out, because that is the one
    // GetSkinColor reads.
    IKvSkinning* skin = tools->GetSkinManager(true);
    ASSERT_NE(nullptr, skin);
    // A skin manager without a skin: the system colours.
    EXPECT_EQ(GetSystemColor(15), GetSkinColor(4));
    ASSERT_TRUE(skin->LoadSkinFolder(K(WriteSkin("Colours", ValidSkin("Colours", "123456")))));
    // Colour 4 is the BackColor of Frame::DialogBack, so 123456 reads as 0x563412. Colour 0 is
    // Frame's own Text colour.
    EXPECT_EQ(0x563412, GetSkinColor(4));
    EXPECT_EQ(0x030201, GetSkinColor(0));
    // An element without its own colour falls back to Frame's.
    EXPECT_EQ(0x030201, GetSkinColor(11, L"Frame::Nothing"));
    skin->UnloadSkin();
    EXPECT_EQ(GetSystemColor(15), GetSkinColor(4));
}

TEST_F(SkinServicesTest, TheFirstCompositeWindowMakesAndLoadsTheSkinManager)
{
    const std::string fallback = WriteSkin("Quorvane", ValidSkin("Default", "112233"));
    // Passing false asks for the manager without making one. This must come before the first
    // window, whose creation makes it.
    EXPECT_EQ(nullptr, GetSkinning(false));
    KvControlWnd first;
    ASSERT_TRUE(first.Create(KvWndPtr()));
    IKvSkinning* skin = GetSkinning(false);
    ASSERT_NE(nullptr, skin);
    EXPECT_TRUE(skin->IsSkinLoaded());
    EXPECT_EQ(fallback, Take(skin->GetSkinFolder()));
    EXPECT_FALSE(skin->GetCreationFlag());

    // Later windows find it made and leave it alone.
    skin->UnloadSkin();
    // Unloading the skin and raising the flag both differ from what the first window left behind,
    // so a second window that set things up again would be noticed.
    skin->SetCreationFlag(true);
    KvControlWnd second;
    ASSERT_TRUE(second.Create(KvWndPtr()));
    EXPECT_EQ(skin, GetSkinning(false));
    EXPECT_FALSE(skin->IsSkinLoaded());
    EXPECT_TRUE(skin->GetCreationFlag());
    first.DestroyWindow();
    second.DestroyWindow();
}

TEST_F(SkinServicesTest, TheSkinSaysWhetherScalingIsEnabled)
{
    // One scaler object serves the whole test, so its changing answers show that it asks the
    // current skin each time. The first two checks only mean something before GetSkinning(true)
    // makes the manager.
    KvUIScaler scaler;
    EXPECT_FALSE(scaler.IsScalingEnabledBySkin()) << "no skin manager";
    EXPECT_EQ(nullptr, GetSkinning(false)) << "and none is made";
    IKvSkinning* skin = GetSkinning(true);
    ASSERT_NE(nullptr, skin);
    EXPECT_FALSE(scaler.IsScalingEnabledBySkin()) << "no skin";
    ASSERT_TRUE(skin->LoadSkinFolder(K(WriteSkin("On", Skin(R"(<Scale Enabled="1"/>)")))));
    EXPECT_TRUE(scaler.IsScalingEnabledBySkin());
    ASSERT_TRUE(skin->LoadSkinFolder(K(WriteSkin("Off", Skin(R"(<Scale Enabled="0"/>)")))));
    EXPECT_FALSE(scaler.IsScalingEnabledBySkin());
}

TEST_F(SkinServicesTest, ControlSizesAndGroupBoxBordersComeFromTheSkin)
{
    // GetSkinnedControlSize and GetGroupboxBorders reach the skin through these hooks, which the
    // last line of the test takes away again.
    KvInstallSkinControlHooks();
    EXPECT_EQ(KvSize(0, 0), GetSkinnedControlSize(KvString(), false, L"Frame", L"Window")) << "no skin manager yet";
    const std::string folder = SkinFolder("Controls");
    ASSERT_TRUE(MakeCells(folder + "window.png", 90, 30, {"red"}));
    // The four borders give four different numbers, 7, 6, 8 and 3, so a swapped side or a width
    // taken for a height would show.
    ASSERT_TRUE(MakeCells(folder + "left.png", 7, 2, {"red"}));
    ASSERT_TRUE(MakeCells(folder + "top.png", 2, 6, {"red"}));
    ASSERT_TRUE(MakeCells(folder + "right.png", 8, 2, {"red"}));
    ASSERT_TRUE(MakeCells(folder + "bottom.png", 2, 3, {"red"}));
    WriteSkin("Controls", Skin(R"(
  <Frame><Entry Name="Window" Bitmap="window.png"/></Frame>
  <Groupbox>
    <Entry Name="LeftBorder" Bitmap="left.png"/><Entry Name="TopBorder" Bitmap="top.png"/>
    <Entry Name="RightBorder" Bitmap="right.png"/><Entry Name="BottomBorder" Bitmap="bottom.png"/>
  </Groupbox>)"));
    IKvSkinning* skin = GetSkinning(true);
    ASSERT_NE(nullptr, skin);
    ASSERT_TRUE(skin->LoadSkinFolder(K(folder)));
    EXPECT_EQ(KvSize(90, 30), GetSkinnedControlSize(KvString(), false, L"Frame", L"Window"));
    EXPECT_EQ(KvSize(90, 30), GetSkinnedControlSize(KvString(), true, L"Frame", L"Window"));
    // Widths of the side borders, heights of the top and bottom ones; the
    // top holds at least the caption's line and 2.
    const KvRect borders = GetGroupboxBorders();
    EXPECT_EQ(7, borders.left);
    // Measured rather than written down, because the height of a text line depends on the font in
    // use.
    const int line = MeasureDefaultText(KvString(), 0, KV_TEXT_NO_LIMIT).cy;
    // Makes sure the caption and not the picture decides the top border. With a line of 13, for
    // example, 15 beats the picture's 6.
    ASSERT_GT(line + 2, 6);
    EXPECT_EQ(line + 2, borders.top);
    EXPECT_EQ(8, borders.right);
    EXPECT_EQ(3, borders.bottom);
    WriteSkin("TallTop", Skin(R"(
  <Groupbox><Entry Name="TopBorder" Bitmap="top.png"/></Groupbox>)"));
    // Now the picture is the taller one: with a line of 13 it is 23 high against the caption's 15,
    // so its height is used unchanged. The three borders this skin leaves out count as 0.
    ASSERT_TRUE(MakeCells(SkinFolder("TallTop") + "top.png", 2, line + 10, {"red"}));
    ASSERT_TRUE(skin->LoadSkinFolder(K(SkinFolder("TallTop"))));
    EXPECT_EQ(KvRect(0, line + 10, 0, 0), GetGroupboxBorders());
    KvSetControlSkinHooks(KvControlSkinHooks());
}

TEST_F(SkinServicesTest, TheProjectsDefaultSkinIsValidAndLoadsWithItsArt)
{
    // Must come before anything asks for the default skin, as it links the skin into the install
    // folder.
    InstallDefaultSkin();
    const KvString path = GetDefaultSkinPath(KV_SKIN_VIEW_STANDARD);
    EXPECT_EQ(Install() + "Skins/Standard View/Quorvane/", N(path));
    EXPECT_TRUE(IsValidSkin(KV_SKIN_VIEW_STANDARD, path));
    EXPECT_EQ("Quorvane", N(GetSkinDisplayName(KV_SKIN_VIEW_STANDARD, path)));

    IKvSkinning* skin = GetSkinning(true);
    ASSERT_NE(nullptr, skin);
    EXPECT_TRUE(skin->LoadSkin());
    EXPECT_TRUE(g_boxes.empty());
    // Every picture the skin names loads.
    for (const wchar_t* item : {L"Button", L"CheckBox", L"RadioButton", L"Edit", L"ComboBox", L"ProgressBar"})
        EXPECT_TRUE(skin->HasItem(L"Frame", item)) << N(KvString(item));
    // The items the controls read, with the state images they index.
    const struct
    {
        const wchar_t* section;
        const wchar_t* name;
        int images;
    } controlItems[] = {
        {L"Frame", L"CheckBox", 8},         {L"Frame", L"RadioButton", 8},        {L"Frame", L"Button", 4},
        {L"UpDown", L"Up", 4},              {L"UpDown", L"Down", 4},              {L"Frame::Edit", L"Background", 4},
        {L"Frame::ComboBox", L"Background", 4}, {L"Frame", L"ComboBox", 4},      {L"List", L"Selection", 5},
        {L"Tree", L"Selection", 5},         {L"Groupbox", L"LeftBorder", 1},      {L"Groupbox", L"TopBorder", 1},
        {L"Groupbox", L"RightBorder", 1},   {L"Groupbox", L"BottomBorder", 1},
        {L"PlayerBar", L"Search", 1},       {L"PlayerBar", L"SearchMenuButton", 4},
        {L"PlayerBar", L"SearchClearButton", 4}, {L"PlayerBar", L"SearchGoButton", 4},
        {L"List", L"HeaderBar", 3},         {L"List", L"HeaderBarArrow", 2},
        {L"ProgressBar", L"Back", 1},       {L"ProgressBar", L"Front", 1},
    };
    for (const auto& item : controlItems)
    {
        // Checked first and fatally, because the next statement uses the item without testing it
        // for null.
        ASSERT_TRUE(skin->HasItem(item.section, item.name)) << N(KvString(item.section)) << "::" << N(KvString(item.name));
        EXPECT_EQ(item.images, skin->GetItem(item.section, item.name, false)->GetNumberImages())
            << N(KvString(item.section)) << "::" << N(KvString(item.name));
    }
    EXPECT_EQ(KvSize(24, 24), skin->GetItem(L"Frame", L"Button", false)->GetSize());
    // GetProperty hands out an attribute as written in the skin, as a block for Take to free. An
    // unknown attribute gives an empty text and not null, which would read as "(null)".
    EXPECT_EQ("Button.png", Take(skin->GetItem(L"Frame", L"Button", false)->GetProperty(L"Bitmap")));
    EXPECT_EQ("", Take(skin->GetItem(L"Frame", L"Button", false)->GetProperty(L"NoSuchAttribute")));
    // The fallback is 1, so the 0 has to come from the skin.
    EXPECT_EQ(0, skin->GetValue(L"Scale", L"Enabled", 1, false, false));
    // Sort numbers beside the arrows of the first four sort levels.
    EXPECT_EQ(4, skin->GetValue(L"List::HeaderBar", L"SortArrows", -1, false, false));
    // The edit field's metrics, spelled as the field asks for them.
    EXPECT_EQ(10, skin->GetValue(L"Playerbar::Search", L"PaddingY", -1, false, false));
    // None of the expected sides is 9, so each one is shown to come from the skin and not from its
    // fallback.
    EXPECT_EQ(KvRect(4, 0, 4, 0), skin->GetRect(L"Frame::Edit", L"Indent", 9, 9, 9, 9, false));

    // The colours the product colour table asks the skin for.
    struct Case
    {
        int index;
        int colour; // 0x00BBGGRR of the skin's RRGGBB
    };
    // For example, 0xF7E4CC at index 7 is written CCE4F7 in the skin.
    const Case cases[] = {
        {0, 0x282420},  {1, 0xF0F0F0},  {3, 0xAAA4A0},  {4, 0xF3F3F3},  {5, 0xFFFFFF},  {7, 0xF7E4CC},
        {11, 0x282420}, {18, 0x504840}, {22, 0xFFFFFF}, {24, 0xF7E4CC}, {27, 0x282420}, {30, 0xFFFFFF},
        {37, 0x2020C0}, {43, 0xFFFFFF}, {47, 0xF3F3F3}, {79, 0x282420}, {80, 0x000000}, {81, 0xFFFFFF},
        {82, 0xF7E4CC}, {83, 0xFFFFFF}, {84, 0x282420},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.colour, GetSkinColor(c.index)) << "colour " << c.index;

    // The small icons of the default art.
    IKvSmallIconHelper* icons = GetSmallIconHelper(true);
    ASSERT_NE(nullptr, icons);
    EXPECT_EQ(2, icons->GetIconIndex(L"play"));
    EXPECT_EQ(8, icons->GetIconIndex(L"Checked"));
    ASSERT_NE(nullptr, icons->GetIconStrip());
    EXPECT_EQ(16, icons->GetIconStrip()->GetHeight());
    KvSize cell;
    IKvImage* inactive = LoadIconSet(KV_ICON_SET_SMALL_ICONS_INACTIVE, &cell);
    ASSERT_NE(nullptr, inactive);
    EXPECT_EQ(KvSize(16, 16), cell);
    // Both strips are equally wide, so an index from GetIconIndex picks the matching picture in
    // either one.
    EXPECT_EQ(icons->GetIconStrip()->GetWidth(), inactive->GetWidth());
    // An image from LoadIconSet belongs to the caller, as does the one from GetSystemIcon below.
    // The strip from GetIconStrip stays with the helper and is not deleted here.
    delete inactive;
    IKvImage* question = GetSystemIcon(3);
    ASSERT_NE(nullptr, question);
    EXPECT_EQ(48, question->GetWidth());
    delete question;
}

} // namespace
