// The image search, the artist substitutions, the cover-art page, the
// cover-art list service and the backdrop service against the simulator over
// HTTPS, with the requests they send; and no request at all to a base URL
// that is not https.
#include "ImageTestSupport.h"

#include "settings/KvOptionsKey.h"

#include <functional>

using namespace onlinetest;

namespace {

class ImageServices : public ImageFixture
{
};

const char* const ServiceState = R"json({
  "images": {"searches": {
    "Red+Blue": ["https://a.example/1.jpg", "https://a.example/2.jpg", "https://a.example/3.jpg"],
    "mixed": ["", "no-scheme.jpg", "https%3A%2F%2Fb.example%2Fescaped%20name.jpg", "https://b.example/plain+plus.jpg",
              "https://b.example/last.jpg"],
    "The+Substitute+Text": ["https://c.example/sub.jpg"],
    "Last+Name": ["https://c.example/last-unchanged.jpg"],
    "Band": ["https://c.example/band.jpg"]
  }},
  "coverart": {
    "A B|Café": {"image": "https://covers.example/cafe.jpg"},
    "Bare|Address": "https://covers.example/bare.jpg\r\n",
    "Error|Page": "<html><body>No cover found</body></html>",
    "Empty|": {"image": " https://covers.example/empty-title.jpg "}
  },
  "rura": {
    "A B|Café": ["https://rura.example/1.jpg", null, "https://rura.example/3.jpg"],
    "Not|XML": "this is not XML",
    "Other|Root": "<?xml version=\"1.0\"?><LIST><CoverArt><URL>https://rura.example/x.jpg</URL></CoverArt></LIST>"
  },
  "backdrops": {"api_key": "00112233445566778899aabbccddeeff", "searches": {
    "Sigur Rós": [{"id": "11", "mb_name": "SIGUR RóS"}, {"id": "", "mb_name": "Sigur Rós"},
                  {"id": "12", "mb_name": "Sigur Ros"}, {"id": "13", "mb_name": "sigur rós"}],
    "Many": [{"id": "1", "mb_name": "Many"}, {"id": "2", "mb_name": "Many"}, {"id": "3", "mb_name": "Many"},
             {"id": "4", "mb_name": "Many"}, {"id": "5", "mb_name": "Many"}, {"id": "6", "mb_name": "Many"},
             {"id": "7", "mb_name": "Many"}, {"id": "8", "mb_name": "Many"}, {"id": "9", "mb_name": "Many"},
             {"id": "10", "mb_name": "Many"}, {"id": "11", "mb_name": "Many"}, {"id": "12", "mb_name": "Many"},
             {"id": "13", "mb_name": "Many"}, {"id": "14", "mb_name": "Many"}, {"id": "15", "mb_name": "Many"},
             {"id": "16", "mb_name": "Many"}, {"id": "17", "mb_name": "Many"}, {"id": "18", "mb_name": "Many"},
             {"id": "19", "mb_name": "Many"}, {"id": "20", "mb_name": "Many"}, {"id": "21", "mb_name": "Many"},
             {"id": "22", "mb_name": "Many"}]
  }}
})json";

const char* const SearchTail = "&lh=en&gbv=2&sa=1&aq=f&aqi=g10&biw=1280&bih=1024";

} // namespace

TEST_F(ImageServices, TheSearchAddressCarriesTheQuerySizeAndFilter)
{
    SetSetting(KvOnlineImageSearchURL, "https://images.test.example/");
    struct Case
    {
        const wchar_t* query;
        int sizeClass;
        int safeSearch;
        std::string expected; // after the base URL
    };
    const Case cases[] = {
        {L"Red & Blue", 0, 1, "/images?q=Red%2BBlue&tbs=isch:1"},
        {L"a  b+  c", 1, 1, "/images?q=a%2Bb%2Bc&tbs=isch:1,isz:i"},
        {L"x", 2, 0, "/images?q=x&tbs=isch:1,isz:m&safe=off"},
        {L"x", 3, 7, "/images?q=x&tbs=isch:1,isz:l"},
        {L"x", 4, 1, "/images?q=x&tbs=isch:1"},
        {L"x", -1, 1, "/images?q=x&tbs=isch:1"},
        {L"Björk ~ _.-", 0, 1, "/images?q=Bj%C3%B6rk%2B~%2B_.-&tbs=isch:1"},
        {L"", 0, 1, "/images?q=&tbs=isch:1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(CGetInternetImage::BuildImageSearchURL(c.query, c.sizeClass, c.safeSearch)),
                  "https://images.test.example" + c.expected + SearchTail)
            << Narrow(KvString(c.query));
    SetSetting(KvOnlineImageSearchURL, "http://images.test.example");
    EXPECT_TRUE(CGetInternetImage::BuildImageSearchURL(L"x", 0, 1).IsEmpty());
}

TEST_F(ImageServices, SearchResultsAreTheDecodedPictureAddressesUpToTheMaximum)
{
    ASSERT_TRUE(StartImageSim(ServiceState));
    struct Case
    {
        const wchar_t* query;
        int maximum;
        std::vector<std::wstring> expected;
    };
    const Case cases[] = {
        {L"Red & Blue", 10, {L"https://a.example/1.jpg", L"https://a.example/2.jpg", L"https://a.example/3.jpg"}},
        {L"Red & Blue", 2, {L"https://a.example/1.jpg", L"https://a.example/2.jpg"}},
        {L"Red & Blue", 0, {}},
        {L"Red & Blue", -3, {}},
        // Invalid candidates are skipped without counting.
        {L"mixed", 2, {L"https://b.example/escaped name.jpg", L"https://b.example/plain+plus.jpg"}},
        {L"nothing", 5, {}},
    };
    for (const Case& c : cases)
    {
        m_sim.ClearLog();
        EXPECT_EQ(Items(Take(m_images.SearchImages(c.query, 0, c.maximum, 1, nullptr))), c.expected)
            << Narrow(KvString(c.query)) << " " << c.maximum;
        // The request is sent whatever the maximum.
        EXPECT_EQ(m_sim.Count("image-search"), 1u);
    }
    EXPECT_EQ(m_images.GetLoaderCount(), 0);
}

TEST_F(ImageServices, ArtistPicturesUseTheSubstituteTextOfTheResourceFile)
{
    ASSERT_TRUE(StartImageSim(ServiceState));
    struct Case
    {
        const char* what;
        const wchar_t* artist;
        const char* q;
        std::wstring picture;
    };
    const Case cases[] = {
        {"a listed name in another letter case", L"the listed band", "The%2BSubstitute%2BText",
         L"https://c.example/sub.jpg"},
        {"a name on the last line is no record", L"Last Name", "Last%2BName", L"https://c.example/last-unchanged.jpg"},
        {"an unlisted name", L"Band", "Band", L"https://c.example/band.jpg"},
    };
    WriteCustomResource("ArtistSearch.txt", "The Listed Band\r\nThe Substitute Text\r\n\r\n"
                                            "Other\r\nOther Text\r\n\r\nLast Name\r\n");
    for (const Case& c : cases)
    {
        m_sim.ClearLog();
        EXPECT_EQ(Take(m_images.GetArtistImages(c.artist, 5)), c.picture) << c.what;
        const std::vector<std::string> searches = m_sim.Requests("image-search");
        ASSERT_EQ(searches.size(), 1u) << c.what;
        // Always the large size class, with the service's filter left on.
        EXPECT_EQ(Query(searches[0]), std::string("q=") + c.q + "&tbs=isch:1,isz:l" + SearchTail) << c.what;
    }
    // Without the file the artist is searched as given.
    std::filesystem::remove(m_install.File("Custom Resources/English/ArtistSearch.txt"));
    m_sim.ClearLog();
    EXPECT_EQ(Take(m_images.GetArtistImages(L"The Listed Band", 5)), L"");
    EXPECT_EQ(Query(m_sim.Requests("image-search").at(0)), std::string("q=The%2BListed%2BBand&tbs=isch:1,isz:l") + SearchTail);
}

TEST_F(ImageServices, TheCoverArtPageGivesOnlyAPictureAddress)
{
    ASSERT_TRUE(StartImageSim(ServiceState));
    struct Case
    {
        const char* what;
        const wchar_t* artist;
        const wchar_t* title;
        const char* query;
        const wchar_t* picture;
    };
    const Case cases[] = {
        {"the image marker", L"A B", L"Café", "title=Caf%C3%A9&artist=A%20B", L"https://covers.example/cafe.jpg"},
        {"a bare address and a line break", L"Bare", L"Address", "title=Address&artist=Bare",
         L"https://covers.example/bare.jpg"},
        {"an error page is no address", L"Error", L"Page", "title=Page&artist=Error", L""},
        {"an empty title", L"Empty", L"", "title=&artist=Empty", L"https://covers.example/empty-title.jpg"},
        {"a null title", L"Empty", nullptr, "title=&artist=Empty", L"https://covers.example/empty-title.jpg"},
        {"no reply", L"Nobody", L"Here", "title=Here&artist=Nobody", L""},
    };
    for (const Case& c : cases)
    {
        m_sim.ClearLog();
        EXPECT_EQ(Take(m_images.GetCoverServiceImage(c.artist, c.title, nullptr)), c.picture) << c.what;
        const std::vector<std::string> requests = m_sim.Requests("cover-art");
        ASSERT_EQ(requests.size(), 1u) << c.what;
        EXPECT_EQ(Query(requests[0]), c.query) << c.what;
    }
    const KvString reply = L"<IMG SRC='https://covers.example/upper.jpg'> and more";
    EXPECT_EQ(W(CGetInternetImage::ReadCoverServiceReply(reply)), L"https://covers.example/upper.jpg");
    EXPECT_EQ(W(CGetInternetImage::ReadCoverServiceReply(L"<img src='https://x.example/a.jpg")), L"");
    EXPECT_EQ(W(CGetInternetImage::ReadCoverServiceReply(L"file:///etc/passwd")), L"");
    EXPECT_EQ(W(CGetInternetImage::ReadCoverServiceReply(L"https://x.example/a.jpg https://x.example/b.jpg")), L"");
}

TEST_F(ImageServices, TheCoverListKeepsEmptyItemsAndFollowsTheTestSetting)
{
    ASSERT_TRUE(StartImageSim(ServiceState));
    EXPECT_EQ(Take(m_images.GetRURACoverList(L"A B", L"Café", L"Tool & Co", nullptr)),
              L"https://rura.example/1.jpg||https://rura.example/3.jpg");
    std::vector<std::string> lines = m_sim.Requests("rura");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Query(lines[0]), "Artist=A%20B&Album=Caf%C3%A9&Tool=Tool%20%26%20Co");
    EXPECT_EQ(Field(lines[0], "listener"), "");
    EXPECT_EQ(Take(m_images.GetRURACoverList(L"Not", L"XML", L"t", nullptr)), L"");
    EXPECT_EQ(Take(m_images.GetRURACoverList(L"Other", L"Root", L"t", nullptr)), L"");
    EXPECT_EQ(Take(m_images.GetRURACoverList(L"Unknown", L"Album", nullptr, nullptr)), L"");

    // "Test URLs" sends the requests to the test endpoint on its own port.
    {
        KvOptionsKey key(L"RURA");
        ASSERT_TRUE(key.WriteInt(L"Test URLs", 1));
    }
    m_sim.ClearLog();
    EXPECT_EQ(Take(m_images.GetRURACoverList(L"A B", L"Café", L"t", nullptr)),
              L"https://rura.example/1.jpg||https://rura.example/3.jpg");
    lines = m_sim.Requests("rura-test");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Field(lines[0], "path"), "/cgi-bin/test/CoverArtGetList.cgi");
    EXPECT_EQ(Field(lines[0], "listener"), "second");
    EXPECT_EQ(m_sim.Count("rura"), 0u);
    EXPECT_EQ(m_images.GetLoaderCount(), 0);
}

TEST_F(ImageServices, BackdropsAreThePicturesFiledUnderTheKeywords)
{
    ASSERT_TRUE(StartImageSim(ServiceState));
    EXPECT_EQ(Items(Take(m_images.GetBackdropServiceImages(L"Sigur Rós"))),
              (std::vector<std::wstring>{W(Text(m_sim.Base() + "/api/" + BackdropKey + "/download/11/fullsize")),
                                         W(Text(m_sim.Base() + "/api/" + BackdropKey + "/download/13/fullsize"))}));
    std::vector<std::string> lines = m_sim.Requests("backdrop-search");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Field(lines[0], "path"), "/api/<key>/searchXML");
    EXPECT_EQ(Query(lines[0]), "keywords=Sigur%20R%C3%B3s&default_operator=and&fields=mb_name%2Cmb_alias&inc=mb_name"
                               "&limit=20&encoding=UTF-8&dmin_w=640&dmin_h=360");
    // The service's limit is its own: a longer reply is read whole.
    EXPECT_EQ(Items(Take(m_images.GetBackdropServiceImages(L"many"))).size(), 22u);
    EXPECT_EQ(Take(m_images.GetBackdropServiceImages(nullptr)), L"");

    // Without a usable key the request still goes, with an empty key.
    SetSetting(KvOnlineBackdropKey, "not/a?key");
    m_sim.ClearLog();
    EXPECT_EQ(Take(m_images.GetBackdropServiceImages(L"Many")), L"");
    lines = m_sim.Requests();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Field(lines[0], "path"), "/api//searchXML");
}

TEST_F(ImageServices, NothingIsSentToABaseURLThatIsNotHTTPS)
{
    ASSERT_TRUE(StartImageSim(ServiceState));
    const std::string plain = "http://localhost:" + std::to_string(m_sim.Port());
    struct Case
    {
        const char* what;
        int setting;
        std::function<wchar_t*()> search;
    };
    const Case cases[] = {
        {"store search", KvOnlineStoreLinkUS, [&] { return m_images.GetStoreSearchCover(L"a", L"b", false, nullptr); }},
        {"second store", KvOnlineStore2SearchURL, [&] { return m_images.GetStorePageCover(L"a", L"b", nullptr); }},
        {"image search", KvOnlineImageSearchURL, [&] { return m_images.SearchImages(L"Band", 0, 5, 1, nullptr); }},
        {"artist pictures", KvOnlineImageSearchURL, [&] { return m_images.GetArtistImages(L"Band", 5); }},
        {"cover-art page", KvOnlineCoverArtURL, [&] { return m_images.GetCoverServiceImage(L"A B", L"Café", nullptr); }},
        {"cover-art list", KvOnlineRURAURL, [&] { return m_images.GetRURACoverList(L"A B", L"Café", L"t", nullptr); }},
        {"backdrops", KvOnlineBackdropURL, [&] { return m_images.GetBackdropServiceImages(L"Many"); }},
    };
    for (const Case& c : cases)
    {
        SetSetting(c.setting, plain);
        m_sim.ClearLog();
        EXPECT_EQ(Take(c.search()), L"") << c.what;
        EXPECT_EQ(m_sim.Requests().size(), 0u) << c.what;
        SetSetting(c.setting, m_sim.Base());
        EXPECT_EQ(m_images.GetLoaderCount(), 0) << c.what;
    }
}
