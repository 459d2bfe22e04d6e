// The product definition: names and values read from the product document,
// their defaults, load failures and reloads, tokens, and the skin colours.
#include "product_test_support.h"

#include "settings/CProductInfo.h"

#include <map>
#include <string>
#include <vector>

using product_test::Take;

// The product tests sign a small document, load it by force into m_info and compare what the
// getters return. Each getter hands over a string that the caller must free, which is why every
// result goes through Take.
TEST_F(ProductTest, ReadsEveryProductValue)
{
    ASSERT_TRUE(Load(Document(Product(
        "<ID>ABC-1</ID>"
        "<InternalNameWithVersion>QD1</InternalNameWithVersion>"
        "<InternalNameWithCompany>Tavrin QD</InternalNameWithCompany>"
        "<InternalNameWithCompanyAndVersion>Tavrin QD 1</InternalNameWithCompanyAndVersion>"
        "<DisplayName>Quorvane Downloader</DisplayName>"
        "<DisplayNameFull>Quorvane Downloader Full</DisplayNameFull>"
        "<Abbreviation>QD</Abbreviation><URL>https://example.org/</URL>"
        "<ExeName>qd</ExeName><LauncherExeName>qd-launch</LauncherExeName>"
        "<ApplicationDataPath>\\tmp\\qd data\\</ApplicationDataPath>"
        "<MimeExtension>.qvmime</MimeExtension><MimeTypes>audio/x-qv</MimeTypes>"
        "<ProtocolTypes>qv</ProtocolTypes><StartMenuDir>Menu Dir</StartMenuDir>"
        "<StartMenuVersion>4</StartMenuVersion>"
        "<ShellExtensionGUID>{1}</ShellExtensionGUID><ShellExtensionGUIDx64>{2}</ShellExtensionGUIDx64>")),
                     L"ABC-1"))
        << m_error;
    EXPECT_EQ("", m_error);
    // The number selects the name: 0 display, 1 full display, 2 internal, 3 internal with version,
    // 4 with company, 5 with company and version. Numbers outside 0 to 5 give an empty string.
    EXPECT_EQ("Quorvane Downloader", Take(m_info.GetName(0)));
    EXPECT_EQ("Quorvane Downloader Full", Take(m_info.GetName(1)));
    EXPECT_EQ("QuorvaneDownloader", Take(m_info.GetName(2)));
    EXPECT_EQ("QD1", Take(m_info.GetName(3)));
    EXPECT_EQ("Tavrin QD", Take(m_info.GetName(4)));
    EXPECT_EQ("Tavrin QD 1", Take(m_info.GetName(5)));
    EXPECT_EQ("", Take(m_info.GetName(6)));
    EXPECT_EQ("", Take(m_info.GetName(-1)));
    EXPECT_EQ("1.2.3", Take(m_info.GetVersion()));
    // The base version does not come from the document, whose Version is 1.2.3. The token
    // [PRODUCTVERSION] gives this one too.
    EXPECT_EQ("20.0.27", Take(m_info.GetBaseVersion()));
    EXPECT_EQ("QD", Take(m_info.GetAbbreviation()));
    EXPECT_EQ("https://example.org/", Take(m_info.GetProductURL()));
    EXPECT_EQ("qd", Take(m_info.GetExeName()));
    EXPECT_EQ("qd-launch", Take(m_info.GetLauncherExeName()));
    // No system folder on this platform: the launcher path is the bare name.
    EXPECT_EQ("qd-launch", Take(m_info.GetLauncherPath()));
    // Backslashes become slashes, so "\tmp\qd data\" turns into "/tmp/qd data/". The result starts
    // at the root and therefore counts as a full path, which is what makes it the data folder
    // checked at the end. The fixture's TearDown resets that folder for the next test.
    EXPECT_EQ("/tmp/qd data/", Take(m_info.GetApplicationDataPath()));
    EXPECT_EQ(".qvmime", Take(m_info.GetMimeExtension()));
    EXPECT_EQ("audio/x-qv", Take(m_info.GetMimeTypes()));
    EXPECT_EQ("qv", Take(m_info.GetProtocolTypes()));
    EXPECT_EQ("Menu Dir", Take(m_info.GetStartMenuDir()));
    EXPECT_EQ("4", Take(m_info.GetStartMenuVersion()));
    EXPECT_EQ("{1}", Take(m_info.GetShellExtensionGUID()));
    EXPECT_EQ("{2}", Take(m_info.GetShellExtensionGUIDx64()));
    // The names other pieces of the system use for the same answers.
    EXPECT_EQ("1.2.3", Take(m_info.GetVersionText()));
    EXPECT_EQ("QuorvaneDownloader", Take(m_info.GetProductName(2)));
    // A full data path becomes the per-user data folder.
    EXPECT_EQ("/tmp/qd data/", SettingsHomeTest::Utf8(KvFileSystem::GetDirectoryAppdata()));
}

// InternalName alone is enough for a successful load. All six names fall back to it, while a
// missing Version stays empty and the start menu version becomes "0".
TEST_F(ProductTest, OnlyInternalNameGivesDefaults)
{
    ASSERT_TRUE(Load(Document("<Product><InternalName>Solo</InternalName></Product>")));
    for (int kind = 0; kind <= 5; ++kind)
        EXPECT_EQ("Solo", Take(m_info.GetName(kind))) << kind;
    EXPECT_EQ("", Take(m_info.GetVersion()));
    EXPECT_EQ("0", Take(m_info.GetStartMenuVersion()));
    EXPECT_EQ(".kvmime", Take(m_info.GetMimeExtension()));
    EXPECT_EQ("Solo", Take(m_info.GetStartMenuDir()));
    // Without a launcher name the path is empty too, not a folder or a lone separator.
    EXPECT_EQ("", Take(m_info.GetLauncherPath()));
    EXPECT_EQ("", Take(m_info.GetApplicationDataPath()));
}

// Defaults are chained and do not all go straight to InternalName. With no name for company and
// version, number 5 takes the name with version, "NV", and the full display name follows it.
// Number 4 has no version in it and falls back to "N".
TEST_F(ProductTest, DefaultsFollowTheFieldsTheyName)
{
    ASSERT_TRUE(Load(Document("<Product><InternalName>N</InternalName>"
                              "<InternalNameWithVersion>NV</InternalNameWithVersion></Product>")));
    EXPECT_EQ("N", Take(m_info.GetName(0)));
    EXPECT_EQ("NV", Take(m_info.GetName(1)));   // from the name with company and version
    EXPECT_EQ("N", Take(m_info.GetName(4)));
    EXPECT_EQ("NV", Take(m_info.GetName(5)));
}

// The dot is added only when it is missing, so both spellings give ".qvm". The second load
// replaces the first because the fixture always forces it.
TEST_F(ProductTest, MimeExtensionGetsOneLeadingDot)
{
    ASSERT_TRUE(Load(Document(Product("<MimeExtension>qvm</MimeExtension>"))));
    EXPECT_EQ(".qvm", Take(m_info.GetMimeExtension()));
    ASSERT_TRUE(Load(Document(Product("<MimeExtension>.qvm</MimeExtension>"))));
    EXPECT_EQ(".qvm", Take(m_info.GetMimeExtension()));
}

// The separators of a relative path are still converted, but the per-user data folder must keep
// the value it had before the load.
TEST_F(ProductTest, RelativeDataPathIsNotTakenAsDataFolder)
{
    KvString before = KvFileSystem::GetDirectoryAppdata();
    ASSERT_TRUE(Load(Document(Product("<ApplicationDataPath>rel\\data</ApplicationDataPath>"))));
    EXPECT_EQ("rel/data", Take(m_info.GetApplicationDataPath()));
    EXPECT_EQ(SettingsHomeTest::Utf8(before), SettingsHomeTest::Utf8(KvFileSystem::GetDirectoryAppdata()));
}

TEST_F(ProductTest, ProductIdMustMatchWhenExpected)
{
    std::string xml = Document(Product("<ID>E04F1413</ID>"));
    EXPECT_FALSE(Load(xml, L"OTHER"));
    // The message names the file that failed, with Windows line ends on every platform. It does
    // not say that the ID was the reason.
    EXPECT_EQ("A Tavrin Quillcore component failed to load the product info file:\r\n\r\n" + m_path + "\r\n\r\n",
              m_error);
    // After a refused load even the internal name is empty, although the document has one.
    EXPECT_EQ("", Take(m_info.GetName(2)));
    EXPECT_TRUE(Load(xml, L"E04F1413"));
    EXPECT_EQ("1.2.3", Take(m_info.GetVersion()));
    // A failed reload leaves nothing of the earlier definition.
    EXPECT_FALSE(Load(xml, L"OTHER"));
    EXPECT_EQ("", Take(m_info.GetVersion()));
    EXPECT_EQ("", Take(m_info.GetName(0)));
    // The comparison is exact.
    EXPECT_FALSE(Load(xml, L"e04f1413"));
    EXPECT_TRUE(Load(xml, L"E04F1413"));
    EXPECT_EQ("", m_error);
    // An empty or null expected ID switches the comparison off, so a document with any ID is
    // accepted.
    EXPECT_TRUE(Load(xml, L""));
    EXPECT_TRUE(Load(xml, nullptr));
}

TEST_F(ProductTest, FailedLoads)
{
    // No internal name: not loaded, but the tables exist over the document.
    EXPECT_FALSE(Load(Document("<Product><DisplayName>X</DisplayName></Product>")));
    EXPECT_NE(std::string::npos, m_error.find(m_path));
    EXPECT_FALSE(m_info.IsLoaded());
    EXPECT_EQ("Playing Now", Take(m_info.GetString(7, false)));

    // A plain XML file is no product definition: no tables at all.
    std::string plain = m_home + "/plain.xml";
    // The content is the same kind that loads elsewhere; only the signing step is left out, and
    // that alone makes the load fail.
    WriteBytes(plain, Document(Product()));
    EXPECT_FALSE(LoadPath(plain));
    EXPECT_EQ("", Take(m_info.GetString(7, false)));
    EXPECT_EQ("", Take(m_info.GetURL(1)));
    EXPECT_FALSE(m_info.IsFeatureEnabled(3));
    // Without a document the text lookup returns an empty string and not the default passed in,
    // unlike the integer lookup below. Callers cannot count on "dflt" here.
    EXPECT_EQ("", Take(m_info.GetOption(L"/*/Product/InternalName", L"dflt", false, false)));
    // The reader stays, without a document: its integer lookups give the default.
    EXPECT_EQ(5, m_info.GetOptionInt(L"/*/Product/Version", 5));

    EXPECT_FALSE(LoadPath(m_home + "/missing.xml"));
    EXPECT_NE(std::string::npos, m_error.find("missing.xml"));
}

TEST_F(ProductTest, WithoutPathsTheDefaultResourcesAreRead)
{
    // With neither a file path nor a folder given, Load looks for this file below the install
    // folder. It has to be signed like any other, so the document is signed in HOME and the signed
    // bytes are copied here.
    std::string resource = m_install + "Default Resources/English/Options.xml";
    std::string signedFile = Sign(Document(Product("<DisplayName>From Resources</DisplayName>")));
    WriteBytes(resource, ReadBytes(signedFile));
    wchar_t* error = nullptr;
    EXPECT_TRUE(m_info.Load(nullptr, &error, true, nullptr, L""));
    EXPECT_EQ("", Take(error));
    // Take has already freed the text, so the pointer is cleared before it is passed to Load
    // again.
    error = nullptr;
    EXPECT_EQ("From Resources", Take(m_info.GetName(0)));

    // Once this file is gone the same kind of call fails. Null works like the empty string used
    // above for the last argument.
    std::remove(resource.c_str());
    EXPECT_FALSE(m_info.Load(nullptr, &error, true, nullptr, nullptr));
    EXPECT_NE(std::string::npos, Take(error).find("failed to load the product info file"));
}

TEST_F(ProductTest, SecondLoadWithoutForceKeepsTheDefinition)
{
    ASSERT_TRUE(Load(Document(Product("<DisplayName>First</DisplayName>"))));
    // Signing writes to the same path again, so the file now says "Second" while the object still
    // holds "First".
    Sign(Document(Product("<DisplayName>Second</DisplayName>")));
    // Take frees its argument with SysFreeString, so the old text must be made with SysAllocString
    // and cannot be a plain literal.
    wchar_t* error = SysAllocString(L"stale");
    EXPECT_TRUE(m_info.Load(nullptr, &error, false, Wide(m_path), nullptr));
    EXPECT_EQ("stale", Take(error));   // nothing was done, not even the error text
    EXPECT_EQ("First", Take(m_info.GetName(0)));
    // LoadPath forces the load, which is what finally brings in the changed file.
    EXPECT_TRUE(LoadPath(m_path));
    EXPECT_EQ("Second", Take(m_info.GetName(0)));
}

TEST_F(ProductTest, ReleaseResourcesUnloads)
{
    ASSERT_TRUE(Load(Document(Product())));
    EXPECT_TRUE(m_info.ReleaseResources());
    EXPECT_FALSE(m_info.IsLoaded());
    EXPECT_EQ("", Take(m_info.GetString(7, false)));
    EXPECT_EQ("", Take(m_info.GetChildElementName(L"/*/Product", 0)));
    // With nothing loaded the token is left in the text as it stands. After a load, a token that
    // nobody defines is replaced by nothing.
    EXPECT_EQ("[PRODUCTNAME]", Take(m_info.ReplaceKeywords(L"[PRODUCTNAME]")));
    // After an unload a load without force reads again.
    EXPECT_TRUE(m_info.Load(nullptr, nullptr, false, Wide(m_path), nullptr));
    // The name can only come from a second read of the file, since the release dropped the first
    // definition.
    EXPECT_EQ("QuorvaneDownloader", Take(m_info.GetName(2)));
}

// The "*" in these paths matches the root element, so callers need not know its name. An element
// that exists but is empty counts as missing and gives the default.
TEST_F(ProductTest, OptionsByPath)
{
    ASSERT_TRUE(Load(Document(Product() +
                              "<General><DefaultFontSize>12abc</DefaultFontSize><Empty></Empty>"
                              "<Entity>&amp;lt;b&amp;gt;</Entity></General>")));
    EXPECT_EQ("12abc", Take(m_info.GetOption(L"/*/General/DefaultFontSize", L"9", false, false)));
    // The integer lookup reads the leading digits and stops at the first other character, so
    // "12abc" gives 12.
    EXPECT_EQ(12, m_info.GetOptionInt(L"/*/General/DefaultFontSize", 9));
    EXPECT_EQ(9, m_info.GetOptionInt(L"/*/General/Missing", 9));
    EXPECT_EQ("dflt", Take(m_info.GetOption(L"/*/General/Empty", L"dflt", false, false)));
    EXPECT_EQ("dflt", Take(m_info.GetOptionText(L"/*/General/Missing", L"dflt", false, false)));
    // With the third argument true, spaces are removed from the path: "Default Font Size" finds
    // DefaultFontSize.
    EXPECT_EQ("12abc", Take(m_info.GetOption(L"/*/Gen eral/Default Font Size", L"", true, false)));
    // The text is decoded twice. The XML parser turns "&amp;lt;" into "&lt;", and the lookup then
    // turns that into "<".
    EXPECT_EQ("<b>", Take(m_info.GetOption(L"/*/General/Entity", L"", false, false)));
    EXPECT_EQ("InternalName", Take(m_info.GetChildElementName(L"/*/Product", 0)));
    EXPECT_EQ("Version", Take(m_info.GetChildElementName(L"/*/Product", 1)));
    // Children are counted from 0. This product has two, so index 2 is past the end and gives an
    // empty string.
    EXPECT_EQ("", Take(m_info.GetChildElementName(L"/*/Product", 2)));
}

TEST_F(ProductTest, BracketedTokens)
{
    ASSERT_TRUE(Load(Document(Product() +
                              "<Keywords><Brand>Acme</Brand></Keywords>"
                              "<General><PluginFolder>[INSTALL_PATH]Plugins</PluginFolder>"
                              "<Undefined>[NO_SUCH_TOKEN]x</Undefined></General>")));
    // GetOption replaces tokens itself. The install path ends in a slash, so the document writes
    // "Plugins" right behind the token without a separator.
    EXPECT_EQ(m_install + "Plugins", Take(m_info.GetOption(L"/*/General/PluginFolder", L"", false, false)));
    EXPECT_EQ("x", Take(m_info.GetOption(L"/*/General/Undefined", L"", false, false)));

    // A token comes from the document's Keywords (Brand) or is built in. An unknown one
    // disappears, while an opening bracket that is never closed is plain text, so "[A" stays.
    struct Case
    {
        const wchar_t* text;
        std::string expected;
    } cases[] = {
        {L"[INSTALL_PATH]Plugins", m_install + "Plugins"},
        {L"[NO_SUCH_TOKEN]x", "x"},
        {L"[A", "[A"},
        {L"[Brand] inside", "Acme inside"},
        {L"[PRODUCTVERSION]", "20.0.27"},
        {L"[LOCAL_APPDATA].tavrin", m_home + "/.tavrin"},
        {L"no tokens", "no tokens"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Take(m_info.ReplaceKeywords(c.text))) << Utf8(c.text);
}

TEST_F(ProductTest, FeatureSwitchIsStored)
{
    EXPECT_TRUE(m_info.GetFeatureSwitch());
    // The setter returns the new state and not success, so false here means that the switch is now
    // off.
    EXPECT_FALSE(m_info.SetFeatureSwitch(false));
    EXPECT_FALSE(m_info.GetUseFeatureSettings());
    EXPECT_TRUE(m_info.SetFeatureSwitch(true));
}

// Without a window system the handle is 0 and activating it reports failure.
TEST_F(ProductTest, NoMainFrameWindowWithoutWindowSystem)
{
    EXPECT_FALSE(m_info.HasMainFrameWindow());
    EXPECT_EQ(0u, m_info.GetMainFrameWindow());
    EXPECT_FALSE(m_info.ActivateMainFrameWindow());
}

// ---------------------------------------------------------------------------
// Skin colours through a small skin: colour names per element.

namespace {

// Colours are keyed by element and name together, so the same name can have one value on "List"
// and another on "Tracks".
struct FakeSkin
{
    std::map<std::pair<std::wstring, std::wstring>, int> colours;
    std::vector<std::wstring> asked;
};
// The hook that returns the skin takes no arguments, so the current skin has to be reached through
// a global. The fixture sets it and clears it again.
FakeSkin* g_skin = nullptr;

IKvSkinning* GetFakeSkin()
{
    // The pointer is only a handle: FakeColor casts it back to FakeSkin. Calling an IKvSkinning
    // method on it would be invalid, so it may only be passed on to the hooks.
    return reinterpret_cast<IKvSkinning*>(g_skin);
}
bool FakeReady(IKvSkinning*)
{
    return true;
}
// Looks on the element first, then on "Frame" if frame is set, and gives def last. Asked for
// "TextColor" on "Tracks", it returns the "Frame" colour when only that one is stored.
int FakeColor(IKvSkinning* skin, const wchar_t* element, const wchar_t* name, int def, bool frame)
{
    FakeSkin* s = reinterpret_cast<FakeSkin*>(skin);
    s->asked.push_back(std::wstring(element) + L"/" + name);
    auto it = s->colours.find({element, name});
    if (it != s->colours.end())
        return it->second;
    if (frame)
    {
        it = s->colours.find({L"Frame", name});
        if (it != s->colours.end())
            return it->second;
    }
    return def;
}

// No document is loaded here: GetColor works on a fresh CProductInfo, so this fixture needs no
// signing key and no HOME folder.
class ProductColorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_skin = &m_skin;
        KvSetProductSkinHooks({&GetFakeSkin, &FakeReady, &FakeColor});
    }
    void TearDown() override
    {
        // The hooks go before the pointer and before m_skin is destroyed, so no later test can
        // reach a skin that is gone.
        KvSetProductSkinHooks({nullptr, nullptr, nullptr});
        g_skin = nullptr;
    }
    FakeSkin m_skin;
    CProductInfo m_info;
};

} // namespace

TEST(ProductColors, WithoutSkin)
{
    CProductInfo info;
    // Indexes run from 0 to 84; 85 and -1 lie just outside and give -1.
    EXPECT_EQ(-1, info.GetColor(85, nullptr));
    EXPECT_EQ(-1, info.GetColor(-1, nullptr));
    EXPECT_EQ(0, info.GetColor(0, nullptr));
    EXPECT_EQ(0xFFFFFF, info.GetColor(12, nullptr));
    // Red is the lowest byte, so 0xFF0000 is pure blue.
    EXPECT_EQ(0xFF0000, info.GetColor(7, nullptr));
    EXPECT_EQ(0xFFFFFF, info.GetColor(29, nullptr));
    EXPECT_EQ(0xFF0000, info.GetColor(33, nullptr));
    // blend(sys 8, sys 5, 127): black and black.
    EXPECT_EQ(0, info.GetColor(28, nullptr));
    // Index 61 is a blend of 60 (-> 6 -> sys 5) and 54 (-> 11 -> sys 8).
    EXPECT_EQ(0, info.GetColor(61, nullptr));
    // Every index answers without a skin: a colour, never a crash.
    for (int i = 0; i < 85; ++i)
        EXPECT_NE(-1, info.GetColor(i, nullptr)) << i;
}

TEST_F(ProductColorTest, SkinLookupsAndFallbacks)
{
    // Index 5 with a null element returns this colour further down, so "List" is the element used
    // when the caller names none.
    m_skin.colours[{L"List", L"BackColor"}] = 0x102030;
    m_skin.colours[{L"Frame", L"Face3DColor"}] = 0x5060F0;
    m_skin.colours[{L"Frame", L"TextColor"}] = int(0xAB112233);   // top byte is cleared
    // Row 6: no "GridlineBackColor": "BackColor" moved 63/256 toward colour 1.
    int expected = 0;
    // Bytes are listed lowest first. The steps round down: 48 + 192 * 63 / 256 = 95, 32 + 64 * 63
    // / 256 = 47 and 16 + 15 = 31, which makes 0x1F2F5F.
    const int a[3] = {0x30, 0x20, 0x10}, b[3] = {0xF0, 0x60, 0x50};
    for (int ch = 0; ch < 3; ++ch)
        expected |= (a[ch] + (b[ch] - a[ch]) * 63 / 256) << (8 * ch);
    EXPECT_EQ(expected, m_info.GetColor(6, nullptr));
    EXPECT_EQ(0x102030, m_info.GetColor(5, nullptr));
    EXPECT_EQ(0x112233, m_info.GetColor(0, nullptr));
    // "(F)": a name missing on the element comes from "Frame".
    EXPECT_EQ(0x112233, m_info.GetColor(11, L"Tracks"));
    // Row 8: "HotBackColor" missing: colour 5 with the caller's element.
    m_skin.colours[{L"Tracks", L"BackColor"}] = 0x445566;
    // The "BackColor" of "List" is 0x102030, so this result shows that the caller's element is
    // carried over into the fallback.
    EXPECT_EQ(0x445566, m_info.GetColor(8, L"Tracks"));
    // Row 37: no "ErrorTextColor": pure red in this byte order.
    EXPECT_EQ(0x0000FF, m_info.GetColor(37, nullptr));
    // Row 29 and 33 ignore the skin.
    EXPECT_EQ(0xFFFFFF, m_info.GetColor(29, nullptr));
    // These are the same values as in the test without a skin.
    EXPECT_EQ(0xFF0000, m_info.GetColor(33, nullptr));
    // A colour no lookup finds and without a fallback is -1.
    EXPECT_EQ(-1, m_info.GetColor(7, nullptr));
    // Row 26: "PlusColor" defaults to black.
    EXPECT_EQ(0, m_info.GetColor(26, nullptr));
    // Row 76: the second name is tried.
    m_skin.colours[{L"Frame::OptionsList", L"ShadowColor"}] = 0x0A0B0C;
    EXPECT_EQ(0x0A0B0C, m_info.GetColor(76, nullptr));
    // Row 17: no "GridlineColor" on the element nor on "Frame": colour 1.
    EXPECT_EQ(0x5060F0, m_info.GetColor(17, nullptr));
}
