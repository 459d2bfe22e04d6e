// The picture lookups through the catalogue clients against the simulator:
// movie backdrops, Last.fm artist pictures and TV series and season banners,
// with the requests each sends; and the clients made only on first use.
#include "ImageTestSupport.h"
#include "SeriesTestData.h"

using namespace onlinetest;

namespace {

// Wraps banner entries in the document that a series archive carries as banners.xml. Each entry
// passed in ends with its own line break.
std::string BannerFile(const std::string& banners)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Banners>\n" + banners + "</Banners>\n";
}

// One simulator state for the three catalogues. The series are arranged so that each kind of
// banner has a different first owner: series 1 has fanart alone, series 2 a season 1 banner alone,
// and series 3 both a series banner and a season 1 banner. The tests' expected addresses and
// request counts rest on this split.
std::string CatalogueState()
{
    SeriesState series;
    // The order of the hits matters, because the lookups try the series in this order. "three"
    // reaches series 3 last, and "first" reaches it at once.
    series.searches = R"json({"three": [{"seriesid": "1", "SeriesName": "One", "Language": "en"},
                                        {"seriesid": "2", "SeriesName": "Two", "Language": "en"},
                                        {"seriesid": "3", "SeriesName": "Three", "Language": "en"}],
                              "first": [{"seriesid": "3", "SeriesName": "Three", "Language": "en"},
                                        {"seriesid": "1", "SeriesName": "One", "Language": "en"}]})json";
    series.series[1].files = {{"banners.xml", BannerFile("<Banner><BannerPath>fanart/1.jpg</BannerPath>"
                                                         "<BannerType>fanart</BannerType></Banner>\n")}};
    series.series[2].files = {{"banners.xml", BannerFile("<Banner><BannerPath>seasons/2-1.jpg</BannerPath>"
                                                         "<BannerType>season</BannerType><BannerType2>season"
                                                         "</BannerType2><Season>1</Season></Banner>\n")}};
    series.series[3].files = {{"banners.xml", BannerFile("<Banner><BannerPath>graphical/3.jpg</BannerPath>"
                                                         "<BannerType>series</BannerType></Banner>\n"
                                                         "<Banner><BannerPath>seasons/3-1.jpg</BannerPath>"
                                                         "<BannerType>season</BannerType><BannerType2>season"
                                                         "</BannerType2><Season>1</Season></Banner>\n")}};
    return std::string("{\"tvdb\": ") + series.Section() + R"json(,
  "moviedb": {"api_key": "0123456789abcdef0123456789abcdef",
    "searches": {"Heat": [{"id": 949, "title": "Heat"}, {"id": 950, "title": "Heat 2"}],
                 "Bare": [{"id": 951, "title": "Bare"}]},
    "movies": {"949": {"images": {"posters": [], "backdrops": [{"file_path": "/b1.jpg"}, {"file_path": "/b2.jpg"}]}},
               "950": {"images": {"posters": [], "backdrops": [{"file_path": "/other.jpg"}]}},
               "951": {"images": {"posters": [{"file_path": "/poster.jpg"}], "backdrops": []}}}},
  "lastfm": {"api_key": "5eaae9e9f8eb34ec412c4ddc49272798", "secret": "",
    "artists": {"Band": {"images": [
      {"sizes": [{"name": "large", "width": 900, "height": 900, "url": "https://lfm.example/large.jpg"},
                 {"name": "original", "width": 500, "height": 500, "url": "https://lfm.example/500.jpg"}]},
      {"sizes": [{"name": "original", "width": 499, "height": 500, "url": "https://lfm.example/499.jpg"}]}]}}}
})json";
}

class CatalogueImages : public ImageFixture
{
protected:
    // The full address a lookup is expected to answer for a BannerPath: the path from banners.xml
    // below "/banners/" on the simulator's own base.
    std::wstring Banner(const std::string& path) const { return W(Text(m_sim.Base() + "/banners/" + path)); }
    // The slashes on both sides of the id keep series 1 from also matching an id such as 10.
    size_t Archives(int id) const { return m_sim.Count("tvdb-archive", "/series/" + std::to_string(id) + "/"); }
};

} // namespace

TEST_F(CatalogueImages, MovieBackdropsAreTheFirstMoviesOnly)
{
    ASSERT_TRUE(StartImageSim(CatalogueState()));
    // This has to be asked before the first lookup, since the lookup below makes the client.
    EXPECT_FALSE(m_images.HasMovieDatabase());
    EXPECT_EQ(Items(Take(m_images.GetMovieBackdrops(L"Heat", nullptr))),
              (std::vector<std::wstring>{L"https://images.example/t/p/original/b1.jpg",
                                         L"https://images.example/t/p/original/b2.jpg"}));
    EXPECT_TRUE(m_images.HasMovieDatabase());
    EXPECT_EQ(m_sim.Count("movie-images"), 1u);
    // The search for "Heat" also finds movie 950, which has a backdrop of its own. It is neither
    // asked for nor mixed into the result.
    EXPECT_EQ(m_sim.Count("movie-images", "/3/movie/950/"), 0u);
    // The image request succeeds, without backdrops; no result, no request.
    EXPECT_EQ(Take(m_images.GetMovieBackdrops(L"Bare", nullptr)), L"");
    // "Bare" did send an image request, and its poster was not taken in place of a backdrop. The
    // log is cleared so that the zero below speaks for "Nothing" alone.
    m_sim.ClearLog();
    EXPECT_EQ(Take(m_images.GetMovieBackdrops(L"Nothing", nullptr)), L"");
    EXPECT_EQ(m_sim.Count("movie-images"), 0u);

    // A caller's flag set when the search returns: no image request, and
    // the whole object is cancelled from then on.
    bool cancel = true;
    // The flag is already set when the call starts, yet one search goes out: it is looked at after
    // the search and before the image request. This part comes last because the object stays
    // cancelled.
    m_sim.ClearLog();
    EXPECT_EQ(Take(m_images.GetMovieBackdrops(L"Heat", &cancel)), L"");
    EXPECT_EQ(m_sim.Count("movie-search"), 1u);
    EXPECT_EQ(m_sim.Count("movie-images"), 0u);
    EXPECT_TRUE(m_images.IsCancelled());
}

TEST_F(CatalogueImages, LastFMPicturesCoverAtLeastTheArea)
{
    ASSERT_TRUE(StartImageSim(CatalogueState()));
    EXPECT_FALSE(m_images.HasLastFM());
    // 500 by 500 passes, 499 by 500 does not; only the original size counts.
    EXPECT_EQ(Take(m_images.GetLastFMArtistImages(L"band")), L"https://lfm.example/500.jpg");
    EXPECT_TRUE(m_images.HasLastFM());
    EXPECT_EQ(Take(m_images.GetLastFMArtistImages(L"Nobody")), L"");
    // A null name gives an empty result and does not fail.
    EXPECT_EQ(Take(m_images.GetLastFMArtistImages(nullptr)), L"");
    // Each client is made on its own: the Last.fm lookups above leave the other two unmade.
    EXPECT_FALSE(m_images.HasTVDatabase());
    EXPECT_FALSE(m_images.HasMovieDatabase());
}

TEST_F(CatalogueImages, SeriesBannersComeFromTheFirstSeriesThatHasThem)
{
    ASSERT_TRUE(StartImageSim(CatalogueState()));
    // Series 1 and 2 have no banner of the type "series", so the lookup goes on to the third hit.
    // One search and three archives are the cost of that.
    EXPECT_EQ(Take(m_images.GetSeriesImages(L"three", L"series", 0)), Banner("graphical/3.jpg"));
    EXPECT_EQ(m_sim.Count("tvdb-search"), 1u);
    EXPECT_EQ(Archives(1) + Archives(2) + Archives(3), 3u);

    m_sim.ClearLog();
    EXPECT_EQ(Take(m_images.GetSeriesImages(L"first", L"series", 0)), Banner("graphical/3.jpg"));
    // Series 3 is the first hit here and has the banner, so the lookup stops before it fetches the
    // archive of series 1.
    EXPECT_EQ(Archives(1), 0u);

    // A series id is used as it is, without a search.
    m_sim.ClearLog();
    // The last argument is the series id, and 0 in the calls above means to search by name. With
    // an id the name is not used, and may be null as in the season lookup below.
    EXPECT_EQ(Take(m_images.GetSeriesImages(L"unused name", L"fanart", 1)), Banner("fanart/1.jpg"));
    EXPECT_EQ(m_sim.Count("tvdb-search"), 0u);

    // Season banners: the second series has the first season's.
    EXPECT_EQ(Take(m_images.GetSeasonImages(L"three", L"1", 0)), Banner("seasons/2-1.jpg"));
    // The season is compared as text, not as a number: "01" does not match the "1" in the banner
    // file.
    EXPECT_EQ(Take(m_images.GetSeasonImages(L"three", L"01", 0)), L"");
    EXPECT_EQ(Take(m_images.GetSeasonImages(nullptr, L"1", 3)), Banner("seasons/3-1.jpg"));

    // No series of the name: no banner request.
    m_sim.ClearLog();
    EXPECT_EQ(Take(m_images.GetSeasonImages(L"nobody", L"1", 0)), L"");
    EXPECT_EQ(m_sim.Count("tvdb-search"), 1u);
    EXPECT_EQ(m_sim.Count("tvdb-archive"), 0u);
    EXPECT_FALSE(m_images.HasLastFM());
}
