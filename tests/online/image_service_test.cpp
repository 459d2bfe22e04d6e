// The image search object itself: results that are never null, the sticky
// cancel state seen through the simulator's request log, and the store link
// helper with its site table, link kinds and saved country.
#include "ImageTestSupport.h"

#include "online/AmazonURLHelper.h"
#include "settings/CProductURLs.h"
#include "settings/KvOptionsKey.h"

#include <functional>

using namespace onlinetest;

namespace {

class ImageService : public ImageFixture
{
};

const char* const SmallState = R"json({
  "images": {"searches": {"Band": ["https://c.example/band.jpg"]}},
  "coverart": {"A|T": {"image": "https://covers.example/t.jpg"}},
  "rura": {"A|T": ["https://rura.example/1.jpg"]},
  "backdrops": {"api_key": "00112233445566778899aabbccddeeff", "searches": {"Band": [{"id": "1", "mb_name": "Band"}]}},
  "amazon": {"searches": {"A+T": [{"title": "T", "asin": "B1"}]}, "products": {"B1": {"image": "https://img.example/t.jpg"}}},
  "store2": {"searches": {"A": [{"title": "T", "sku": "1"}]},
             "products": {"1": {"image": "https://pictures.store2.example/db_assets/large_images/t.jpg"}}},
  "sites": {"localhost": {"/page.html": {"body": "<img src=\"p.jpg\"> </html>"}}}
})json";

} // namespace

TEST_F(ImageService, WhileCancelledEverySearchAnswersEmptyAndRegisteredRequestsAreNotSent)
{
    ASSERT_TRUE(StartImageSim(SmallState));
    const std::wstring page = W(Text(m_sim.Base() + "/page.html"));
    struct Case
    {
        const char* what;
        const char* route;
        bool registered; // its loader is registered, so nothing is sent while cancelled
        std::function<wchar_t*()> search;
    };
    const Case cases[] = {
        {"image search", "image-search", true, [&] { return m_images.SearchImages(L"Band", 0, 5, 1, nullptr); }},
        {"artist pictures", "image-search", true, [&] { return m_images.GetArtistImages(L"Band", 5); }},
        {"cover-art list", "rura", true, [&] { return m_images.GetRURACoverList(L"A", L"T", L"t", nullptr); }},
        {"backdrops", "backdrop-search", true, [&] { return m_images.GetBackdropServiceImages(L"Band"); }},
        {"cover-art page", "cover-art", false, [&] { return m_images.GetCoverServiceImage(L"A", L"T", nullptr); }},
        {"store search", "amazon-search", false,
         [&] { return m_images.GetStoreSearchCover(L"A", L"T", false, nullptr); }},
        {"second store", "store2-search", false, [&] { return m_images.GetStorePageCover(L"A", L"T", nullptr); }},
        {"page crawler", "page", false, [&] { return m_images.GetPageMediaLinks(page.c_str(), nullptr, nullptr, nullptr); }},
    };
    for (const Case& c : cases)
    {
        EXPECT_NE(Take(c.search()), L"") << c.what;
        m_images.SetCancel(true);
        m_images.SetCancel(true);
        m_sim.ClearLog();
        EXPECT_EQ(Take(c.search()), L"") << c.what;
        EXPECT_EQ(m_sim.Count(c.route), c.registered ? 0u : 1u) << c.what;
        EXPECT_EQ(Take(m_images.GetNoImage()), L"");
        EXPECT_EQ(m_images.GetLoaderCount(), 0);
        m_images.SetCancel(false);
        EXPECT_NE(Take(c.search()), L"") << c.what;
    }
}

TEST_F(ImageService, ACallersFlagSetWhenItsDownloadEndsCancelsTheObject)
{
    ASSERT_TRUE(StartImageSim(SmallState));
    bool flag = true;
    EXPECT_EQ(Take(m_images.GetCoverServiceImage(L"A", L"T", &flag)), L"");
    EXPECT_TRUE(m_images.IsCancelled());
    flag = false;
    EXPECT_EQ(Take(m_images.SearchImages(L"Band", 0, 5, 1, &flag)), L"");
    m_images.SetCancel(false);
    EXPECT_EQ(Take(m_images.SearchImages(L"Band", 0, 5, 1, &flag)), L"https://c.example/band.jpg");
    // A clear flag cancels nothing; a failed download never polls it.
    flag = true;
    SetSetting(KvOnlineCoverArtURL, m_sim.Base() + "0");
    EXPECT_EQ(Take(m_images.GetCoverServiceImage(L"A", L"T", &flag)), L"");
    EXPECT_FALSE(m_images.IsCancelled());
}

TEST_F(ImageService, ClientsAreMadeOnFirstUseOnly)
{
    // Without a usable key or service nothing is sent; the clients exist.
    SetSetting(KvOnlineMovieDBKey, "");
    EXPECT_FALSE(m_images.HasMovieDatabase() || m_images.HasTVDatabase() || m_images.HasLastFM());
    EXPECT_EQ(Take(m_images.GetMovieBackdrops(nullptr, nullptr)), L"");
    EXPECT_TRUE(m_images.HasMovieDatabase());
    EXPECT_FALSE(m_images.HasTVDatabase() || m_images.HasLastFM());
    m_images.SetCancel(true);
    // A client made while the object is cancelled starts uncancelled.
    EXPECT_EQ(Take(m_images.GetSeasonImages(L"x", L"1", 0)), L"");
    EXPECT_TRUE(m_images.HasTVDatabase());
    EXPECT_FALSE(m_images.HasLastFM());
    // Deleting an object with some clients made deletes those.
    std::unique_ptr<IGetInternetImage> other(KvCreateInternetImage());
    EXPECT_EQ(Take(other->GetLastFMArtistImages(L"x")), L"");
    other.reset();
}

TEST_F(ImageService, StoreLinksOfEveryKind)
{
    SetSetting(KvOnlineStoreLinkUS, "https://store.example");
    SetSetting(KvOnlineStoreTagUS, "us-20");
    AmazonURLHelper helper;
    const std::string base = "https://store.example/";
    struct Case
    {
        int kind;
        const wchar_t* argument;
        std::string path;
    };
    const Case cases[] = {
        {-1, L"x", ""},
        {Home, L"x", ""},
        {Browse, L"x", "b?ie=UTF8&node=163856011&tag=us-20"},
        {Product, L"", "dp/"},
        {Product, L"B00 1", "dp/B00%201"},
        {Sample, L"B1", "gp/dmusic/get_sample_url.html/ref=dm_dp_trk?ie=UTF8&tag=us-20&ASIN=B1&DownloadLocation=WEBSITE"},
        {Reviews, L"B1", "review/product/B1/ref=sr_1_1_cm_cr_acr_txt?%5Fencoding=UTF8&showViewpoints=1"},
        {Artist, L"a&b", "dp/artist-redirect/a%26b"},
        {DigitalMusicSearch, L"Björk & co",
         "s/ref=nb_ss_gw?url=search-alias=digital-music&ie=UTF8&tag=us-20&field-keywords=Bj%C3%B6rk%20%26%20co"},
        {ExternalSearch, L"a+b", "exec/obidos/external-search?keyword=a%2Bb"},
        {PopularSearch, L"%s", "s/ref=nb_ss_gw?url=search-alias%3Dpopular&tag=us-20&field-keywords=%25s"},
        {9, L"x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(helper.GetLink(c.kind, c.argument)), base + c.path) << c.kind;

    // The table: "Auto" is the United States site under another name, and
    // Canada carries the United States tag with its own browse form.
    ASSERT_EQ(helper.GetSiteCount(), 6);
    const int codes[] = {0, 2, 33, 49, 44, 1};
    const char* nodes[] = {"163856011", "163856011", "77196031", "77195031", "77197031", "163856011"};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(helper.GetSite(i)->countryCode, codes[i]) << i;
        EXPECT_EQ(Narrow(helper.GetSite(i)->browseNode), nodes[i]) << i;
        EXPECT_TRUE(helper.GetSite(i)->linkBase.EndsWith(L"/")) << i;
    }
    EXPECT_EQ(W(helper.GetSite(0)->displayName), L"Auto");
    EXPECT_EQ(W(helper.GetSite(0)->linkBase), W(helper.GetSite(5)->linkBase));
    EXPECT_EQ(W(helper.GetSite(1)->associateTag), L"us-20");
    EXPECT_EQ(W(helper.GetSite(2)->associateTag), W(KvGetDefaultOnlineSetting(KvOnlineStoreTagFrance)));
    EXPECT_EQ(W(helper.GetSite(4)->linkBase), L"https://www.amazon.co.uk/");
    EXPECT_EQ(W(helper.GetCurrentSite()->displayName), L"Auto");
    EXPECT_EQ(Narrow(helper.GetLinkBase()), base);

    // A link base that is not https gives no site address at all.
    SetSetting(KvOnlineStoreLinkUS, "http://store.example");
    EXPECT_EQ(Narrow(AmazonURLHelper().GetLink(Product, L"B1")), "dp/B1");
}

TEST_F(ImageService, TheSavedStoreCountryDoesNotChangeTheLinks)
{
    EXPECT_EQ(AmazonURLHelper::LoadCountrySetting(), 0);
    AmazonURLHelper::SaveCountrySetting(49);
    EXPECT_EQ(AmazonURLHelper::LoadCountrySetting(), 49);
    KvOptionsKey key(L"Stores");
    EXPECT_EQ(key.ReadInt(L"AmazonCountry", -1), 49);
    EXPECT_EQ(W(AmazonURLHelper().GetLinkBase()), L"https://www.amazon.com/");
}

TEST_F(ImageService, TheCoverListFollowsTheProductsLookupHostUntilConfigured)
{
    const KvProductURLSettings saved = KvGetProductURLSettings();
    KvProductURLSettings settings = saved;
    const std::pair<const char*, const char*> hosts[] = {{"https://lookup.example:4443", "https://lookup.example:4443"},
                                                         {"https://lookup.example/", "https://lookup.example"}};
    for (const auto& host : hosts)
    {
        settings.lookupHost = Text(host.first);
        KvSetProductURLSettings(settings);
        EXPECT_EQ(Narrow(KvGetUsableOnlineSetting(KvOnlineRURAURL)), host.second);
        EXPECT_EQ(Narrow(KvGetUsableOnlineSetting(KvOnlineRURATestURL)), "https://lookup.example:8888");
    }
    SetSetting(KvOnlineRURATestURL, "https://test.example:9000");
    EXPECT_EQ(Narrow(KvGetOnlineSetting(KvOnlineRURATestURL)), "https://test.example:9000");
    KvSetProductURLSettings(saved);
    EXPECT_EQ(W(KvGetDefaultOnlineSetting(KvOnlineRURAURL)), W(saved.lookupHost));
}
