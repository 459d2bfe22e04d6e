// The product feature table: rows, base editions, the product document's
// values, the user's "Features" settings, the answer cache and commands.
#include "product_test_support.h"

#include "settings/CProductFeatures.h"
#include "settings/CProductStrings.h"
#include "settings/KvDllString.h"

using product_test::Take;

namespace {

std::string Features(const std::string& values)
{
    return "<Features>" + values + "</Features>";
}

int UserSetting(const wchar_t* key, int missing = -1)
{
    KvOptionsKey options(L"Features", false);
    return options.ReadInt(key, missing);
}

void WriteUserSetting(const wchar_t* key, int value)
{
    KvOptionsKey options(L"Features", false);
    ASSERT_TRUE(options.WriteInt(key, value));
}

struct Info
{
    bool known;
    std::string name;
    std::string key;
    bool settable;
    bool defaultOn;
};

Info GetInfo(CProductInfo& info, int feature)
{
    wchar_t* name = nullptr;
    wchar_t* key = nullptr;
    Info result;
    result.settable = true;
    result.defaultOn = true;
    result.known = info.GetFeatureInfo(feature, &name, &key, &result.settable, &result.defaultOn);
    result.name = Take(name);
    result.key = Take(key);
    return result;
}

} // namespace

TEST_F(ProductTest, FeatureRows)
{
    ASSERT_TRUE(Load(Document(Product())));
    struct Row
    {
        int number;
        const char* key;
        const char* name;
        bool settable;
        bool defaultOn;
    } rows[] = {
        {0, "Experimental", "Experimental Features", false, false},
        {1, "TVTuner", "TV", true, true},
        {2, "Podcasts", "Podcasts", true, true},
        {3, "MyComputer", "Explorer", true, true},
        {9, "MiniMode", "Mini View", false, true},
        {11, "Hairstyle", "Spectavue", true, true},
        {15, "ShowStartInTree", "Show Start in Tree", true, false},
        {37, "AudibleSupport", "Audible Support", false, false},
        {62, "ServicesAndPlugins", "Services & Plugins", false, true},
        {71, "ListColumnZeroImage", "List Show Column Zero Image", false, true},
        {85, "TreeStoreOnTop", "Service at top of the tree.", false, false},
        {107, "MP3Enccoder", "MP3 Encoder", false, true},
        {151, "iPhoneSupport", "iPhone Support", true, false},
        {163, "MediaNetwork", "Media Network (Library Server, DLNA, etc.)", true, true},
        {187, "iPodSupport", "iPod Support", true, true},
        {191, "DriverWDM", "WDM Driver", false, false},
    };
    for (const Row& row : rows)
    {
        Info info = GetInfo(m_info, row.number);
        EXPECT_TRUE(info.known) << row.number;
        EXPECT_EQ(row.key, info.key) << row.number;
        EXPECT_EQ(row.name, info.name) << row.number;
        EXPECT_EQ(row.settable, info.settable) << row.number;
        EXPECT_EQ(row.defaultOn, info.defaultOn) << row.number;
        EXPECT_EQ(row.defaultOn, m_info.IsFeatureEnabled(row.number)) << row.number;
    }
}

TEST_F(ProductTest, NumbersOutsideTheTable)
{
    ASSERT_TRUE(Load(Document(Product())));
    for (int number : {38, 45, 46, 82, 93, 95, 110, 112, 157, 192, 200, -1})
    {
        Info info = GetInfo(m_info, number);
        EXPECT_FALSE(info.known) << number;
        EXPECT_EQ("", info.name) << number;
        EXPECT_EQ("", info.key) << number;
        EXPECT_FALSE(info.settable) << number;
        EXPECT_FALSE(info.defaultOn) << number;
        EXPECT_FALSE(m_info.IsFeatureEnabled(number)) << number;
        EXPECT_FALSE(m_info.SetFeatureEnabled(number, true)) << number;
    }
    // No base turns them on.
    ASSERT_TRUE(Load(Document(Product() + Features("<Base>Palindor</Base>"))));
    EXPECT_FALSE(m_info.IsFeatureEnabled(38));
}

TEST_F(ProductTest, FeatureDisplayNameFollowsTheStringTable)
{
    ASSERT_TRUE(Load(Document(Product() + "<StringTable><Podcasts>Shows</Podcasts><Start>Home</Start></StringTable>")));
    EXPECT_EQ("Shows", GetInfo(m_info, 2).name);
    EXPECT_EQ("Show Home in Tree", GetInfo(m_info, 15).name);
}

TEST_F(ProductTest, BaseEditions)
{
    struct Case
    {
        const char* base;
        int feature;
        bool on;
    } cases[] = {
        {"embedded", 2, false}, {"EMBEDDED", 5, true},  {"Embedded", 158, false},
        {"Palindor", 37, true}, {"palindor", 191, true}, {"Palindor", 1, true},
        {"Musivane", 85, true}, {"Musivane", 11, false}, {"Musivane", 1, false}, {"Musivane", 2, true},
        {"Vorellic", 92, true}, {"Vorellic", 2, false},  {"Vorellic", 26, false},
        {"Vorellic", 152, true}, {"Other", 37, false},   {"", 1, true},
        {"App", 1, false},      {"App", 71, false},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Load(Document(Product() + Features(std::string("<Base>") + c.base + "</Base>"))));
        EXPECT_EQ(c.on, m_info.IsFeatureEnabled(c.feature)) << c.base << " " << c.feature;
    }
}

TEST_F(ProductTest, AppBaseTurnsOnOnlyWhatIsAskedFor)
{
    WriteUserSetting(L"TVTuner", 1);
    WriteUserSetting(L"Stacks", 1);   // not settable: ignored
    ASSERT_TRUE(Load(Document(Product() + Features("<Base>App</Base><ListColumnZeroImage>1</ListColumnZeroImage>"))));
    EXPECT_TRUE(m_info.IsFeatureEnabled(71));
    EXPECT_TRUE(m_info.IsFeatureEnabled(1));
    EXPECT_FALSE(m_info.IsFeatureEnabled(141));
    EXPECT_FALSE(m_info.IsFeatureEnabled(2));
    EXPECT_FALSE(m_info.IsFeatureEnabled(0));
}

TEST_F(ProductTest, DocumentZeroHasTheLastWord)
{
    WriteUserSetting(L"TVTuner", 1);
    ASSERT_TRUE(Load(Document(Product() + Features("<Base>Palindor</Base><TVTuner>0</TVTuner>"))));
    EXPECT_FALSE(m_info.IsFeatureEnabled(1));
    EXPECT_FALSE(GetInfo(m_info, 1).settable);
    EXPECT_FALSE(m_info.SetFeatureEnabled(1, true));
    EXPECT_FALSE(m_info.IsFeatureEnabled(1));
}

TEST_F(ProductTest, DocumentOneTurnsOnAFeatureThatIsNotSettable)
{
    WriteUserSetting(L"Stacks", 0);
    ASSERT_TRUE(Load(Document(Product() + Features("<Base>Musivane</Base><Stacks>1</Stacks>"))));
    EXPECT_TRUE(m_info.IsFeatureEnabled(141));
    EXPECT_FALSE(GetInfo(m_info, 141).settable);
    EXPECT_FALSE(m_info.SetFeatureEnabled(141, false));
}

TEST_F(ProductTest, DocumentValueThatIsNoNumberSwitchesOff)
{
    ASSERT_TRUE(Load(Document(Product() + Features("<TVTuner>yes</TVTuner>"))));
    EXPECT_FALSE(m_info.IsFeatureEnabled(1));
    EXPECT_FALSE(GetInfo(m_info, 1).settable);
}

TEST_F(ProductTest, UserSwitchesASettableFeature)
{
    ASSERT_TRUE(Load(Document(Product())));
    EXPECT_FALSE(m_info.IsFeatureEnabled(15));
    EXPECT_TRUE(m_info.SetFeatureEnabled(15, true));
    EXPECT_TRUE(m_info.IsFeatureEnabled(15));
    EXPECT_EQ(1, UserSetting(L"ShowStartInTree"));
    EXPECT_FALSE(m_info.SetFeatureEnabled(15, true));
    EXPECT_TRUE(m_info.SetFeatureEnabled(15, false));
    EXPECT_FALSE(m_info.IsFeatureEnabled(15));
    EXPECT_EQ(0, UserSetting(L"ShowStartInTree"));
    // A feature that is not settable writes nothing.
    EXPECT_FALSE(m_info.SetFeatureEnabled(0, true));
    EXPECT_EQ(-1, UserSetting(L"Experimental"));
}

TEST_F(ProductTest, AnswersAreCachedUntilSwitched)
{
    ASSERT_TRUE(Load(Document(Product())));
    EXPECT_TRUE(m_info.IsFeatureEnabled(1));
    WriteUserSetting(L"TVTuner", 0);
    EXPECT_TRUE(m_info.IsFeatureEnabled(1));   // the cached answer stands
    EXPECT_TRUE(m_info.SetFeatureEnabled(1, true));
    EXPECT_TRUE(m_info.IsFeatureEnabled(1));
    WriteUserSetting(L"TVTuner", 0);
    ASSERT_TRUE(LoadPath(m_path));               // a new table decides afresh
    EXPECT_FALSE(m_info.IsFeatureEnabled(1));
}

TEST_F(ProductTest, DefaultsTakenFromOtherFeatures)
{
    ASSERT_TRUE(Load(Document(Product() + Features("<Smartlists>0</Smartlists>"))));
    EXPECT_FALSE(m_info.IsFeatureEnabled(65));
    EXPECT_FALSE(m_info.IsFeatureEnabled(131));
    EXPECT_TRUE(m_info.IsFeatureEnabled(138));
    ASSERT_TRUE(Load(Document(Product() + Features("<LibraryServer>0</LibraryServer>"))));
    EXPECT_TRUE(m_info.IsFeatureEnabled(65));
    EXPECT_FALSE(m_info.IsFeatureEnabled(138));
    // On a base without library server the client follows.
    ASSERT_TRUE(Load(Document(Product() + Features("<Base>Vorellic</Base>"))));
    EXPECT_FALSE(m_info.IsFeatureEnabled(138));
}

TEST_F(ProductTest, WithoutFeatureSettingsTheUserDecidesNothing)
{
    WriteUserSetting(L"TVTuner", 0);
    m_info.SetUseFeatureSettings(false);
    ASSERT_TRUE(Load(Document(Product())));
    EXPECT_FALSE(GetInfo(m_info, 1).settable);
    EXPECT_TRUE(m_info.IsFeatureEnabled(1));
    EXPECT_FALSE(m_info.SetFeatureEnabled(15, true));
    EXPECT_EQ(-1, UserSetting(L"ShowStartInTree"));
    for (int feature = 0; feature < PD_FEATURE_COUNT; ++feature)
        EXPECT_FALSE(GetInfo(m_info, feature).settable) << feature;
}

namespace {
CSettingsFileOptionsHelper* NoHelper(const wchar_t*, bool)
{
    return nullptr;
}
} // namespace

TEST_F(ProductTest, SwitchingWithoutSettingsStoreIsNoSuccess)
{
    ASSERT_TRUE(Load(Document(Product())));
    KvSetOptionsHelperFactory(&NoHelper);
    EXPECT_FALSE(m_info.SetFeatureEnabled(15, true));
    EXPECT_FALSE(m_info.IsFeatureEnabled(15));   // the default stands
    KvSetOptionsHelperFactory(&KvCreateDirectOptionsHelper);
}

TEST_F(ProductTest, CommandsFollowTheirFeatures)
{
    ASSERT_TRUE(Load(Document(Product() + Features("<Smartlists>0</Smartlists><PlaylistExportAll>0</PlaylistExportAll>"
                                                   "<PlaybackOptionsDSPOnly>1</PlaybackOptionsDSPOnly>"))));
    struct Case
    {
        int command;
        int kind;
        bool enabled;
    } cases[] = {
        {21010, 0, false},  {-21010, 0, false}, {10021, 0, false}, {10030, 0, false},
        {20003, 0, true},   {20004, 0, false},  {22003, 2, true},  {22003, 1, true},
        {31002, 0, true},   {26004, -1, true},  {26004, 3, true},  {21020, 0, false},
        {99999, 0, true},   {26015, 0, false},  {23038, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.enabled, m_info.IsCommandEnabled(c.command, c.kind)) << c.command << " " << c.kind;

    ASSERT_TRUE(Load(Document(Product() + Features("<Base>App</Base>"))));
    EXPECT_TRUE(m_info.IsCommandEnabled(22003, 2));
    EXPECT_FALSE(m_info.IsCommandEnabled(22003, 6));
    EXPECT_FALSE(m_info.IsCommandAvailable(-30002, 0));
}

TEST(ProductFeaturesWithoutTable, AnswerAsIfEveryFeatureWereOff)
{
    CProductInfo info;
    EXPECT_FALSE(info.IsFeatureEnabled(1));
    EXPECT_FALSE(info.SetFeatureEnabled(1, true));
    wchar_t* name = SysAllocString(L"old");
    wchar_t* key = nullptr;
    bool settable = true, on = true;
    EXPECT_FALSE(info.GetFeatureInfo(1, &name, &key, &settable, &on));
    EXPECT_EQ("", Take(name));
    EXPECT_EQ("", Take(key));
    EXPECT_FALSE(settable);
    EXPECT_FALSE(on);
    EXPECT_TRUE(info.IsCommandEnabled(10021, 0));
    EXPECT_TRUE(info.IsCommandEnabled(10030, 0));
    EXPECT_FALSE(info.IsCommandEnabled(21010, 0));
    EXPECT_FALSE(info.IsCommandEnabled(22003, 1));
    EXPECT_TRUE(info.IsCommandEnabled(22003, 2));
    EXPECT_TRUE(info.IsCommandEnabled(12345, 0));
}

TEST(ProductBaseNames, CompareWithoutCase)
{
    EXPECT_EQ(PRODUCT_BASE_PALINDOR, CProductFeatures::BaseFromText(L"pALINDOR"));
    EXPECT_EQ(PRODUCT_BASE_MUSIVANE, CProductFeatures::BaseFromText(L"Musivane"));
    EXPECT_EQ(PRODUCT_BASE_VORELLIC, CProductFeatures::BaseFromText(L"vorellic"));
    EXPECT_EQ(PRODUCT_BASE_APP, CProductFeatures::BaseFromText(L"app"));
    EXPECT_EQ(PRODUCT_BASE_EMBEDDED, CProductFeatures::BaseFromText(L"Embedded"));
    EXPECT_EQ(PRODUCT_BASE_NONE, CProductFeatures::BaseFromText(L"Apps"));
    EXPECT_EQ(PRODUCT_BASE_NONE, CProductFeatures::BaseFromText(L""));
    EXPECT_EQ(PRODUCT_BASE_NONE, CProductFeatures::BaseFromText(nullptr));
}
