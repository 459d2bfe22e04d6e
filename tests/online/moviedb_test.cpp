// The movie database client against the online-services simulator over
// HTTPS: searches, each per-movie request and what it writes, the
// all-in-one lookup, failures that leave the map as it was, and requests
// that must not be sent at all.
#include "OnlineSimSupport.h"

#include "online/CTheMovieDB.h"

#include <clocale>
#include <map>

using namespace onlinetest;

namespace {

const char* const Key = "\"api_key\": \"0123456789abcdef0123456789abcdef\"";

// A state with movie 949 holding the given parts ("details": {...}, ...).
std::string MovieState(const std::string& parts, const std::string& searches = "{}")
{
    return std::string("{\"moviedb\": {") + Key + ", \"searches\": " + searches + ", \"movies\": {\"949\": {" + parts +
           "}}}}";
}

const char* const HeatParts =
    R"("details": {"title": "Heat", "overview": "Robbers and a detective.", "release_date": "1995-12-15",
                   "budget": 1500000, "revenue": 187436818, "imdb_id": "tt0113277",
                   "genres": [{"id": 28, "name": "Action"}, {"id": 80, "name": "Crime"}], "vote_average": 7.5},
       "keywords": {"keywords": [{"id": 1, "name": "bank robbery"}, {"id": 2, "name": "LOS ANGELES"}]},
       "releases": {"countries": [{"iso_3166_1": "FR", "certification": "U"},
                                  {"iso_3166_1": "US", "certification": "R"}]},
       "images": {"posters": [{"file_path": "/fr.jpg", "iso_639_1": "fr"}, {"file_path": "/en.jpg", "iso_639_1": "en"}],
                  "backdrops": [{"file_path": "//b1.jpg", "iso_639_1": null}, {"file_path": "/b2.jpg", "iso_639_1": "xx"}]},
       "casts": {"cast": [{"name": "Al Pacino"}, {"name": "Robert De Niro"}],
                 "crew": [{"name": "Michael Mann", "job": "Director"}, {"name": "Art Linson", "job": "Producer"}]})";

// What the details of HeatParts give.
const std::map<std::wstring, std::wstring> HeatDetails = {
    {L"Name", L"Heat"},
    {L"Description", L"Robbers and a detective."},
    {L"Date", L"35048"},
    {L"Budget", L"$1,500,000"},
    {L"Gross Revenue", L"$187,436,818"},
    {L"IMDb ID", L"tt0113277"},
    {L"Genre", L"Action; Crime"},
    {L"Critic Rating", L"TMDb 7.5 / 10"},
};

// A map that already holds values, to see what a request keeps.
void Preset(KvPropertyMap& map)
{
    map.RemoveAll();
    map.SetProperty(L"Budget", L"$5");
    map.SetProperty(L"Critic Rating", L"earlier");
    map.SetProperty(L"Genre", L"Old");
    map.SetProperty(L"MPAA Rating", L"G");
    map.SetProperty(L"Keywords", L"Old");
    map.SetProperty(L"Director", L"Old");
}

class MovieDBTest : public OnlineSimFixture
{
protected:
    CTheMovieDB m_client;
};

// The locale's decimal mark for the duration of a test.
class NumericLocale
{
public:
    explicit NumericLocale(const char* name) : m_ok(setlocale(LC_ALL, name) != nullptr) {}
    ~NumericLocale() { setlocale(LC_ALL, "C"); }
    bool Ok() const { return m_ok; }

private:
    bool m_ok;
};

} // namespace

TEST_F(MovieDBTest, SearchNamesCarryTheYearOfWellFormedDatesOnly)
{
    const std::string searches = u8R"({"heat": [
        {"id": 949, "title": "Heat", "release_date": "1995-12-15"},
        {"id": 11, "title": "Heat", "release_date": "1995-12"},
        {"id": 12, "title": "Heat", "release_date": "12/15/1995"},
        {"id": 13, "title": "Heat"},
        {"id": "x", "title": "Heat", "release_date": null}],
      "Amélie à Paris": [{"id": 194, "title": "Amélie", "release_date": "2001-04-25"}],
      "nothing": []})";
    ASSERT_TRUE(StartSim(MovieState(HeatParts, searches)));

    CTheMovieDB::CResultArray results;
    CTheMovieDB::CResult* earlier = new CTheMovieDB::CResult;
    earlier->m_id = 5;
    earlier->m_name = L"Kept";
    results.Add(earlier);
    ASSERT_TRUE(m_client.SearchMovies(L"Heat", results));
    const std::pair<int, const wchar_t*> expected[] = {{5, L"Kept"},       {949, L"Heat (1995)"}, {11, L"Heat"},
                                                       {12, L"Heat"},      {13, L"Heat"},         {0, L"Heat"}};
    ASSERT_EQ(results.GetCount(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(results[i]->m_id, expected[i].first) << i;
        EXPECT_EQ(W(results[i]->m_name), expected[i].second) << i;
    }

    // Non-ASCII text travels percent-encoded as UTF-8 and comes back whole.
    results.RemoveAll();
    ASSERT_TRUE(m_client.SearchMovies(Text(u8"Amélie à Paris"), results));
    ASSERT_EQ(results.GetCount(), 1);
    EXPECT_EQ(W(results[0]->m_name), L"Am\u00e9lie (2001)");

    EXPECT_FALSE(m_client.SearchMovies(L"nothing", results));
    EXPECT_EQ(results.GetCount(), 1);

    const std::vector<std::string> log = m_sim.Requests("movie-search");
    ASSERT_EQ(log.size(), 3u);
    for (const std::string& line : log)
    {
        EXPECT_NE(line.find("\"params\": [\"api_key\", \"query\", \"language\"]"), std::string::npos) << line;
        EXPECT_NE(line.find("\"key_ok\": true"), std::string::npos) << line;
    }
}

TEST_F(MovieDBTest, DetailsFillTheMapAndSkipEmptyMoneyAndRating)
{
    ASSERT_TRUE(StartSim(MovieState(HeatParts)));
    KvPropertyMap map;
    ASSERT_TRUE(m_client.GetDetails(949, map));
    EXPECT_EQ(Entries(map), HeatDetails);
    EXPECT_EQ(m_sim.Count("movie-details", "\"params\": [\"api_key\", \"language\"]"), 1u);

    // Zero or missing money and rating leave earlier values; an empty
    // genre list and missing texts remove theirs; a text that is not a
    // date sets no date.
    struct Case
    {
        const char* what;
        const char* details;
        std::map<std::wstring, std::wstring> expected;
    } cases[] = {
        {"zeros", R"({"title": "Zero", "budget": 0, "revenue": "0", "vote_average": 0, "genres": [],
                      "release_date": "not a date"})",
         {{L"Name", L"Zero"}, {L"Budget", L"$5"}, {L"Critic Rating", L"earlier"}, {L"MPAA Rating", L"G"},
          {L"Keywords", L"Old"}, {L"Director", L"Old"}}},
        {"missing", R"({"budget": -3, "vote_average": null})",
         {{L"Budget", L"$5"}, {L"Critic Rating", L"earlier"}, {L"MPAA Rating", L"G"}, {L"Keywords", L"Old"},
          {L"Director", L"Old"}}},
        {"small", R"({"title": "T", "budget": "999", "vote_average": "6.75", "release_date": "2004-09-22"})",
         {{L"Name", L"T"}, {L"Budget", L"$999"}, {L"Critic Rating", L"TMDb 6.8 / 10"}, {L"Date", L"38252"},
          {L"MPAA Rating", L"G"}, {L"Keywords", L"Old"}, {L"Director", L"Old"}}},
    };
    for (const Case& c : cases)
    {
        m_sim.SetState(MovieState(std::string("\"details\": ") + c.details));
        Preset(map);
        ASSERT_TRUE(m_client.GetDetails(949, map)) << c.what;
        EXPECT_EQ(Entries(map), c.expected) << c.what;
    }
}

TEST_F(MovieDBTest, MoneyGroupsDigitsByTheLocalesDecimalMark)
{
    {
        NumericLocale c("C");
        EXPECT_EQ(W(CTheMovieDB::FormatMoney(1500000)), L"$1,500,000");
        EXPECT_EQ(W(CTheMovieDB::FormatMoney(999)), L"$999");
        EXPECT_EQ(W(CTheMovieDB::FormatMoney(1000)), L"$1,000");
    }
    NumericLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.Ok()) << "the de_DE.UTF-8 locale is missing";
    EXPECT_EQ(W(CTheMovieDB::FormatMoney(1500000)), L"$1.500.000");
    ASSERT_TRUE(StartSim(MovieState(HeatParts)));
    KvPropertyMap map;
    ASSERT_TRUE(m_client.GetDetails(949, map));
    EXPECT_EQ(W(map.GetProperty(L"Budget")), L"$1.500.000");
}

TEST_F(MovieDBTest, KeywordsAreTitleCasedAndAnEmptyListRemovesThem)
{
    ASSERT_TRUE(StartSim(MovieState(HeatParts)));
    KvPropertyMap map;
    ASSERT_TRUE(m_client.GetKeywords(949, map));
    EXPECT_EQ(W(map.GetProperty(L"Keywords")), L"Bank Robbery; Los Angeles");

    m_sim.SetState(MovieState(R"("keywords": {"keywords": []})"));
    ASSERT_TRUE(m_client.GetKeywords(949, map));
    EXPECT_FALSE(map.HasProperty(L"Keywords"));

    // Without the array the request fails and the map stays.
    m_sim.SetState(MovieState(R"("keywords": {"id": 949})"));
    Preset(map);
    EXPECT_FALSE(m_client.GetKeywords(949, map));
    EXPECT_EQ(W(map.GetProperty(L"Keywords")), L"Old");
}

TEST_F(MovieDBTest, TheLastUSCertificationDecides)
{
    ASSERT_TRUE(StartSim(MovieState(HeatParts)));
    struct Case
    {
        const char* what;
        const char* countries;
        const wchar_t* rating; // null: removed
    } cases[] = {
        {"US among others", R"([{"iso_3166_1": "FR", "certification": "U"}, {"iso_3166_1": "US", "certification": "R"}])",
         L"R"},
        {"two, the second empty", R"([{"iso_3166_1": "US", "certification": "PG-13"}, {"iso_3166_1": "US", "certification": ""}])",
         nullptr},
        {"two, the second set", R"([{"iso_3166_1": "us", "certification": "R"}, {"iso_3166_1": "US", "certification": "PG-13"}])",
         L"PG-13"},
        {"no US entry", R"([{"iso_3166_1": "DE", "certification": "12"}])", L"G"},
        {"none at all", "[]", L"G"},
    };
    for (const Case& c : cases)
    {
        m_sim.SetState(MovieState(std::string("\"releases\": {\"countries\": ") + c.countries + "}"));
        KvPropertyMap map;
        Preset(map);
        ASSERT_TRUE(m_client.GetCertification(949, map)) << c.what;
        if (c.rating)
            EXPECT_EQ(W(map.GetProperty(L"MPAA Rating")), c.rating) << c.what;
        else
            EXPECT_FALSE(map.HasProperty(L"MPAA Rating")) << c.what;
    }
    m_sim.SetState(MovieState(R"("releases": {"id": 949})"));
    KvPropertyMap map;
    Preset(map);
    EXPECT_FALSE(m_client.GetCertification(949, map));
    EXPECT_EQ(W(map.GetProperty(L"MPAA Rating")), L"G");
}

TEST_F(MovieDBTest, PosterFallsBackToNoLanguageThenAnyAndBackdropsAreAllListed)
{
    ASSERT_TRUE(StartSim(MovieState(HeatParts)));
    const std::wstring base = L"https://images.example/t/p/original/";
    struct Case
    {
        const char* what;
        const char* posters;
        std::wstring poster;
    } cases[] = {
        {"English first", R"([{"file_path": "/fr.jpg", "iso_639_1": "fr"}, {"file_path": "/none.jpg", "iso_639_1": null},
                              {"file_path": "/en.jpg", "iso_639_1": "EN"}, {"file_path": "/en2.jpg", "iso_639_1": "en"}])",
         base + L"en.jpg"},
        {"French and none", R"([{"file_path": "/fr.jpg", "iso_639_1": "fr"}, {"file_path": "/none.jpg", "iso_639_1": null},
                                {"file_path": "/empty.jpg", "iso_639_1": ""}])",
         base + L"none.jpg"},
        {"missing language", R"([{"file_path": "/fr.jpg", "iso_639_1": "fr"}, {"file_path": "/bare.jpg"}])",
         base + L"bare.jpg"},
        {"French only", R"([{"file_path": "/fr1.jpg", "iso_639_1": "fr"}, {"file_path": "/fr2.jpg", "iso_639_1": "fr"}])",
         base + L"fr1.jpg"},
        {"English without a path", R"([{"file_path": "/", "iso_639_1": "en"}, {"file_path": "/en.jpg", "iso_639_1": "en"}])",
         base + L"en.jpg"},
        {"double slash", R"([{"file_path": "//deep/p.jpg", "iso_639_1": "en"}])", base + L"deep/p.jpg"},
        {"none", "[]", L""},
    };
    for (const Case& c : cases)
    {
        m_sim.SetState(MovieState(std::string("\"images\": {\"posters\": ") + c.posters +
                                  R"(, "backdrops": [{"file_path": "//b1.jpg", "iso_639_1": null}, {"file_path": "/b2.jpg", "iso_639_1": "xx"}, {"file_path": "/"}]})"));
        KvPropertyMap map;
        ASSERT_TRUE(m_client.GetImages(949, map)) << c.what;
        ASSERT_TRUE(map.HasProperty(L"TheMovieDB: Poster URL (!$9@a#)")) << c.what;
        EXPECT_EQ(W(map.GetProperty(L"TheMovieDB: Poster URL (!$9@a#)")), c.poster) << c.what;
        EXPECT_EQ(W(map.GetProperty(L"TheMovieDB: Backdrop URL (!$9@a#)")), base + L"b1.jpg|" + base + L"b2.jpg")
            << c.what;
    }
    for (const char* images : {R"({"posters": []})", R"({"backdrops": []})"})
    {
        m_sim.SetState(MovieState(std::string("\"images\": ") + images));
        KvPropertyMap map;
        Preset(map);
        EXPECT_FALSE(m_client.GetImages(949, map)) << images;
        EXPECT_EQ(map.GetCount(), 6) << images;
    }
}

TEST_F(MovieDBTest, CreditsSortCrewByJobIgnoringCase)
{
    ASSERT_TRUE(StartSim(MovieState(R"("casts": {"cast": [{"name": "Al Pacino"}, {"name": "Robert De Niro"}],
        "crew": [{"name": "Michael Mann", "job": "director"}, {"name": "Art Linson", "job": "Producer"},
                 {"name": "Dante Spinotti", "job": "Director of Photography"}, {"name": "Pen", "job": "AUTHOR"},
                 {"name": "Second", "job": "Director"}, {"name": "Nobody"}]})")));
    KvPropertyMap map;
    Preset(map);
    ASSERT_TRUE(m_client.GetCredits(949, map));
    EXPECT_EQ(W(map.GetProperty(L"Actors")), L"Al Pacino; Robert De Niro");
    EXPECT_EQ(W(map.GetProperty(L"Director")), L"Michael Mann; Second");
    EXPECT_EQ(W(map.GetProperty(L"Producer")), L"Art Linson");
    EXPECT_EQ(W(map.GetProperty(L"Author")), L"Pen");

    m_sim.SetState(MovieState(R"("casts": {"cast": [], "crew": []})"));
    ASSERT_TRUE(m_client.GetCredits(949, map));
    for (const wchar_t* name : {L"Actors", L"Director", L"Producer", L"Author"})
        EXPECT_FALSE(map.HasProperty(name)) << W(KvString(name));

    m_sim.SetState(MovieState(R"("casts": {"cast": [{"name": "A"}]})"));
    Preset(map);
    EXPECT_FALSE(m_client.GetCredits(949, map));
    EXPECT_FALSE(map.HasProperty(L"Actors"));
    EXPECT_EQ(W(map.GetProperty(L"Director")), L"Old");
}

TEST_F(MovieDBTest, EverythingComesInItsOrderAfterTheMapWasEmptied)
{
    ASSERT_TRUE(StartSim(MovieState(HeatParts)));
    KvPropertyMap map;
    map.SetProperty(L"Stale", L"x");
    ASSERT_TRUE(m_client.GetMovieInformation(949, map));
    const std::wstring base = L"https://images.example/t/p/original/";
    std::map<std::wstring, std::wstring> expected = HeatDetails;
    expected.insert({
        {L"Keywords", L"Bank Robbery; Los Angeles"},
        {L"Actors", L"Al Pacino; Robert De Niro"},
        {L"Director", L"Michael Mann"},
        {L"Producer", L"Art Linson"},
        {L"TheMovieDB: Poster URL (!$9@a#)", base + L"en.jpg"},
        {L"TheMovieDB: Backdrop URL (!$9@a#)", base + L"b1.jpg|" + base + L"b2.jpg"},
        {L"MPAA Rating", L"R"},
    });
    EXPECT_EQ(Entries(map), expected);
    EXPECT_EQ(m_sim.Routes(), (std::vector<std::string>{"movie-details", "movie-keywords", "movie-casts", "movie-images",
                                                "movie-releases"}));

    // A failure stops the run there; what came before stays.
    m_sim.ClearLog();
    m_sim.SetControl(R"({"status": {"movie-casts": 500}})");
    EXPECT_FALSE(m_client.GetMovieInformation(949, map));
    EXPECT_EQ(W(map.GetProperty(L"Keywords")), L"Bank Robbery; Los Angeles");
    EXPECT_FALSE(map.HasProperty(L"Actors"));
    EXPECT_EQ(m_sim.Count("movie-images"), 0u);
}

TEST_F(MovieDBTest, MovieZeroSendsNothing)
{
    ASSERT_TRUE(StartSim(MovieState(HeatParts)));
    KvPropertyMap map;
    Preset(map);
    EXPECT_FALSE(m_client.GetDetails(0, map));
    EXPECT_FALSE(m_client.GetKeywords(0, map));
    EXPECT_FALSE(m_client.GetCertification(0, map));
    EXPECT_FALSE(m_client.GetImages(0, map));
    EXPECT_FALSE(m_client.GetCredits(0, map));
    EXPECT_EQ(map.GetCount(), 6);
    EXPECT_FALSE(m_client.GetMovieInformation(0, map));
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_EQ(m_sim.LogText(), "");
}

TEST_F(MovieDBTest, ErrorStatusesRateLimitsAndBrokenRepliesLeaveTheMap)
{
    ASSERT_TRUE(StartSim(MovieState(HeatParts, R"({"heat": [{"id": 949, "title": "Heat"}]})")));
    struct Fault
    {
        const char* what;
        const char* control;
    } faults[] = {
        {"500", R"({"status": {"*": 500}})"},
        {"404", R"({"status": {"*": 404}})"},
        {"503", R"({"status": {"*": 503}})"},
        {"rate limit", R"({"rate_limit": {"retry_after": 7}})"},
        {"truncated", R"({"truncate": {}})"},
    };
    typedef bool (CTheMovieDB::*Request)(int, KvPropertyMap&);
    const std::pair<const char*, Request> requests[] = {
        {"details", &CTheMovieDB::GetDetails},         {"keywords", &CTheMovieDB::GetKeywords},
        {"releases", &CTheMovieDB::GetCertification}, {"images", &CTheMovieDB::GetImages},
        {"casts", &CTheMovieDB::GetCredits},           {"everything", &CTheMovieDB::GetMovieInformation},
    };
    for (const Fault& f : faults)
    {
        m_sim.SetControl(f.control);
        for (const auto& r : requests)
        {
            KvPropertyMap map;
            Preset(map);
            EXPECT_FALSE((m_client.*r.second)(949, map)) << f.what << " " << r.first;
            if (std::string(r.first) != "everything")
            {
                EXPECT_EQ(map.GetCount(), 6) << f.what << " " << r.first;
            }
        }
        CTheMovieDB::CResultArray results;
        EXPECT_FALSE(m_client.SearchMovies(L"Heat", results)) << f.what;
        EXPECT_EQ(results.GetCount(), 0) << f.what;
    }
    EXPECT_EQ(m_sim.Count("movie-details", "\"outcome\": \"429\""), 2u);

    // A reply beyond what a load may bring into memory.
    m_sim.SetControl("{}");
    m_sim.SetState(MovieState("\"details\": {\"title\": \"Long\", \"overview\": \"" +
                              std::string((size_t)CFileLoader::DefaultMemoryLimit, 'x') + "\"}"));
    {
        KvPropertyMap map;
        Preset(map);
        EXPECT_FALSE(m_client.GetDetails(949, map));
        EXPECT_EQ(map.GetCount(), 6);
    }
    m_sim.SetState(MovieState(HeatParts));

    // A key the service refuses.
    m_sim.SetControl("{}");
    SetSetting(KvOnlineMovieDBKey, "ffffffffffffffffffffffffffffffff");
    KvPropertyMap map;
    EXPECT_FALSE(m_client.GetDetails(949, map));
    EXPECT_EQ(m_sim.Count("movie-details", "\"outcome\": \"401\""), 1u);
}

TEST_F(MovieDBTest, WithoutAnHTTPSURLOrAUsableKeyNothingIsSent)
{
    ASSERT_TRUE(StartSim(MovieState(HeatParts, R"({"heat": [{"id": 949, "title": "Heat"}]})")));
    // A plain-HTTP service that must never be asked.
    OnlineSim plain;
    ASSERT_TRUE(plain.Start(nullptr, MovieState(HeatParts, R"({"heat": [{"id": 949, "title": "Heat"}]})")));
    struct Case
    {
        const char* what;
        int id;
        std::string value;
    } cases[] = {
        {"http API", KvOnlineMovieDBBaseURL, plain.Base()},
        {"relative API", KvOnlineMovieDBBaseURL, "localhost:" + std::to_string(plain.Port())},
        {"http images", KvOnlineMovieDBImageURL, "http://images.example"},
        {"no key", KvOnlineMovieDBKey, ""},
        {"upper-case key", KvOnlineMovieDBKey, "0123456789ABCDEF0123456789ABCDEF"},
    };
    for (const Case& c : cases)
    {
        PointSettingsAt(m_sim.Base());
        SetSetting(c.id, c.value);
        KvPropertyMap map;
        EXPECT_FALSE(m_client.GetImages(949, map)) << c.what;
        if (c.id != KvOnlineMovieDBImageURL)
        {
            EXPECT_FALSE(m_client.GetDetails(949, map)) << c.what;
            CTheMovieDB::CResultArray results;
            EXPECT_FALSE(m_client.SearchMovies(L"Heat", results)) << c.what;
        }
    }
    EXPECT_EQ(m_sim.LogText(), "");
    EXPECT_EQ(plain.LogText(), "");

    // A redirect from https to plain http is not followed.
    PointSettingsAt(m_sim.Base());
    m_sim.SetControl("{\"redirect\": {\"location\": \"" + plain.Base() + "/3/movie/949\"}}");
    KvPropertyMap map;
    EXPECT_FALSE(m_client.GetDetails(949, map));
    EXPECT_EQ(m_sim.Count("movie-details", "\"outcome\": \"302\""), 1u);
    EXPECT_EQ(plain.LogText(), "");
}
