// The product URL table: redirect addresses with their parameters, the
// document's overrides, the built-in addresses and dependency requests.
#include "product_test_support.h"

#include "settings/CProductURLs.h"

using product_test::Take;

namespace {

const char kBase[] = "https://redirect.test/cgi-bin/redirects/PD/v18/redirect.pl";

class ProductURLTest : public ProductTest
{
protected:
    void SetUp() override
    {
        ProductTest::SetUp();
        KvProductURLSettings settings;
        settings.redirectHost = L"https://redirect.test";
        settings.partnerDataFolder = L"https://partner.test/data/qd/";
        settings.partnerHost = L"https://partner.test";
        settings.lookupHost = L"https://lookup.test";
        KvSetProductURLSettings(settings);
    }
    void TearDown() override
    {
        KvSetProductURLSettings(KvGetDefaultProductURLSettings());
        ProductTest::TearDown();
    }
    bool LoadURLs(const std::string& urls, const std::string& product = Product())
    {
        return Load(Document(product + "<URLS>" + urls + "</URLS>"));
    }
    std::string URL(int id) { return Take(m_info.GetURL(id)); }
    std::string Redirect(const std::string& query) { return std::string(kBase) + "?" + query; }
};

} // namespace

TEST_F(ProductURLTest, RedirectEntriesOnTheBuiltInBase)
{
    ASSERT_TRUE(LoadURLs(""));
    EXPECT_EQ(Redirect(""), URL(0));
    EXPECT_EQ(Redirect("type=Update&prodname=QuorvaneDownloader&version=1.2.3"), URL(1));
    EXPECT_EQ(Redirect("type=MusicStoreHome&prodname=QuorvaneDownloader&version=1.2.3&command=Amazon"), URL(30));
    EXPECT_EQ(Redirect("type=Wiki&prodname=QuorvaneDownloader&version=1.2.3"), URL(8));
    EXPECT_EQ(Redirect("type=ReleaseChannels&prodname=QuorvaneDownloader&version=1.2.3"), URL(44));
    EXPECT_EQ(Redirect("type=FirmwareDownloadIndex&prodname=BrisaPlayer&version=0"), URL(45));
    EXPECT_EQ(Redirect("type=FirmwareDownloadFile&prodname=BrisaPlayer&version=0"), URL(46));
    EXPECT_EQ(Redirect("type=MusicStoreHome&prodname=QuorvaneDownloader&version=1.2.3&command=Brisa"), URL(48));
    EXPECT_EQ(Redirect("type=MusicStoreLogin&prodname=QuorvaneDownloader&version=1.2.3"), URL(49));
}

TEST_F(ProductURLTest, ProductValuesAreEncoded)
{
    ASSERT_TRUE(LoadURLs("", "<Product><InternalName>Quorvane Downloader&amp;Co</InternalName>"
                             "<Version>2.0 beta</Version></Product>"));
    EXPECT_EQ(Redirect("type=Skins&prodname=Quorvane%20Downloader%26Co&version=2.0%20beta"), URL(4));
    EXPECT_EQ("https://partner.test/cgi-bin/data/redirect.cgi?type=hhimages&version=1"
              "&prodname=Quorvane%20Downloader%26Co&prodversion=2.0%20beta&file=",
              URL(22));
}

TEST_F(ProductURLTest, OverridesByKey)
{
    ASSERT_TRUE(LoadURLs("<UpdateFile>https://files.test/update.deb</UpdateFile>"
                         "<Update>https://ignored.test/</Update>"
                         "<AmazonStoreHome>EMPTY</AmazonStoreHome>"
                         "<Wiki>https://wiki.test/</Wiki>"
                         "<BrisaWebService>https://store.test/ws/</BrisaWebService>"
                         "<Help>https://help.test/</Help>"
                         "<ReleaseChannels>https://update.test/channels.txt</ReleaseChannels>"));
    EXPECT_EQ("https://files.test/update.deb", URL(1));
    EXPECT_EQ("", URL(30));
    EXPECT_EQ("https://wiki.test/", URL(8));
    EXPECT_EQ("https://store.test/ws/", URL(47));
    EXPECT_EQ("https://help.test/", URL(43));
    EXPECT_EQ("https://update.test/channels.txt", URL(44));
    // Entries without their own value keep the redirect.
    EXPECT_EQ(Redirect("type=MusicStoreHome&prodname=QuorvaneDownloader&version=1.2.3&command=Audible"), URL(31));
}

TEST_F(ProductURLTest, RedirectSwitchedOff)
{
    ASSERT_TRUE(LoadURLs("<Redirect>none</Redirect><Skins>https://skins.test/</Skins>"));
    EXPECT_EQ("", URL(0));
    EXPECT_EQ("", URL(1));
    EXPECT_EQ("", Take(m_info.GetDependencyURL(L"Codec", L"1")));
    EXPECT_EQ("https://skins.test/", URL(4));
    // Built-in addresses do not hang on the redirect.
    EXPECT_EQ("https://lookup.test/cgi-bin/CDLookup.cgi", URL(23));
}

TEST_F(ProductURLTest, OwnRedirectBase)
{
    ASSERT_TRUE(LoadURLs("<Redirect>https://own.test/r?site=qd</Redirect>"));
    EXPECT_EQ("https://own.test/r?site=qd", URL(0));
    EXPECT_EQ("https://own.test/r?site=qd&type=Plugins&prodname=QuorvaneDownloader&version=1.2.3", URL(3));
}

TEST_F(ProductURLTest, DocumentOnlyEntries)
{
    ASSERT_TRUE(LoadURLs("<Logo>https://logo.test/a.png</Logo><Event>none</Event>"));
    EXPECT_EQ("https://logo.test/a.png", URL(40));
    EXPECT_EQ("", URL(41));
    for (int id : {35, 36, 37, 38, 39, 42, 43})
        EXPECT_EQ("", URL(id)) << id;
}

TEST_F(ProductURLTest, BuiltInAddresses)
{
    ASSERT_TRUE(LoadURLs(""));
    EXPECT_EQ("https://partner.test/data/qd/", URL(5));
    EXPECT_EQ("https://partner.test/data/qd/plugins/in_tqz.zwp", URL(6));
    EXPECT_EQ("https://partner.test/data/qd/plugins/canonsdk.zwp", URL(17));
    EXPECT_EQ("https://partner.test/cgi-bin/data/redirect.cgi?type=hhimages&version=1"
              "&prodname=QuorvaneDownloader&prodversion=1.2.3&file=",
              URL(22));
    EXPECT_EQ("https://lookup.test/cgi-bin/CDLookup.cgi", URL(23));
    EXPECT_EQ("https://lookup.test/cgi-bin/CDAdd.cgi", URL(24));

    KvProductURLSettings settings = KvGetProductURLSettings();
    settings.partnerDataFolder.Empty();
    KvSetProductURLSettings(settings);
    EXPECT_EQ("", URL(5));
    EXPECT_EQ("", URL(6));
}

TEST_F(ProductURLTest, EmptyEntries)
{
    ASSERT_TRUE(LoadURLs(""));
    for (int id : {9, 16, 50, 51, -1, -100})
        EXPECT_EQ("", URL(id)) << id;
}

TEST_F(ProductURLTest, DependencyRequests)
{
    ASSERT_TRUE(LoadURLs(""));
    const std::string start = Redirect("type=dependency&prodname=QuorvaneDownloader&version=1.2.3");
    EXPECT_EQ(start, Take(m_info.GetDependencyURL(L"", L"2")));
    EXPECT_EQ(start, Take(m_info.GetDependencyURL(nullptr, nullptr)));
    EXPECT_EQ(start + "&dependency_name=Codec", Take(m_info.GetDependencyURL(L"Codec", L"")));
    EXPECT_EQ(start + "&dependency_name=Codec&dependency_version=2.1",
              Take(m_info.GetDependencyURL(L"Codec", L"2.1")));
    // Appended values are encoded: they cannot add parameters of their own.
    EXPECT_EQ(start + "&dependency_name=a%26type%3Devil&dependency_version=1%202%23x",
              Take(m_info.GetDependencyURL(L"a&type=evil", L"1 2#x")));
    EXPECT_EQ(start + "&dependency_name=Caf%C3%A9", Take(m_info.GetURLByName(L"Caf\u00e9", nullptr)));
}

TEST_F(ProductURLTest, DependencyOverride)
{
    ASSERT_TRUE(LoadURLs("<dependency>https://components.test/get</dependency>"));
    EXPECT_EQ("https://components.test/get", Take(m_info.GetDependencyURL(L"Codec", L"1")));
    ASSERT_TRUE(LoadURLs("<Dependency>Empty</Dependency>"));
    EXPECT_EQ("", Take(m_info.GetDependencyURL(L"Codec", L"1")));
}

TEST_F(ProductURLTest, TableSteps)
{
    ASSERT_TRUE(LoadURLs("<Given>https://given.test/</Given><Off>None</Off>"));
    CProductURLs urls(&m_info);
    KvString address(L"unchanged");
    EXPECT_FALSE(urls.LookupURLOverride(L"", address));
    EXPECT_FALSE(urls.LookupURLOverride(L"Missing", address));
    EXPECT_TRUE(address == L"unchanged");
    EXPECT_TRUE(urls.LookupURLOverride(L"Given", address));
    EXPECT_TRUE(address == L"https://given.test/");
    EXPECT_TRUE(urls.LookupURLOverride(L"Off", address));
    EXPECT_TRUE(address.IsEmpty());

    // The key defaults to the type; overrides of name and version.
    EXPECT_TRUE(urls.BuildRedirectURL(address, L"Given", nullptr, L"go", nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(address == L"https://given.test/");
    EXPECT_TRUE(urls.BuildRedirectURL(address, L"Page", L"", nullptr, nullptr, L"9", L"Other", L"5"));
    EXPECT_EQ(Redirect("type=Page&prodname=Other&version=5"), SettingsHomeTest::Utf8(address));
}

TEST(ProductURLsWithoutTable, AnswerEmpty)
{
    CProductInfo info;
    EXPECT_EQ("", Take(info.GetURL(1)));
    EXPECT_EQ("", Take(info.GetDependencyURL(L"Codec", L"1")));
}

TEST_F(ProductURLTest, TheProgramsOwnDefinition)
{
    // The product document the build signs for the downloader.
    std::string source = ReadBytes(product_test::SourceRoot() + "/data/Options.xml");
    ASSERT_FALSE(source.empty());
    ASSERT_TRUE(Load(source, L"E04F1413-8C4A-41E6-876A-C54148F81DB4")) << m_error;
    EXPECT_EQ("Quorvane Downloader", Take(m_info.GetName(0)));
    EXPECT_EQ("QuorvaneDownloader", Take(m_info.GetName(2)));
    EXPECT_FALSE(Take(m_info.GetVersion()).empty());
    EXPECT_EQ(m_home + "/.tavrin/Quorvane Downloader/", Take(m_info.GetApplicationDataPath()));
    EXPECT_FALSE(URL(44).empty());
    EXPECT_EQ("", URL(43));
    EXPECT_FALSE(m_info.IsFeatureEnabled(2));
}
