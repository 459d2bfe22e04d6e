// What the catalogue clients keep safe: a service whose certificate names
// another host is refused, and no log line (the program's log with every
// type on, its file, or the simulator's request log) holds a key.
#include "SeriesTestData.h"

#include "online/CTheMovieDB.h"
#include "online/CTheTVDB.h"
#include "runtime/CLogManager.h"
#include "runtime/KvLog.h"

using namespace onlinetest;

namespace {

// The search text is stored as "heat" while the tests ask for "Heat", and its one hit, id 949, is
// also the key of the film's details. The lists inside are empty but present, so a details request
// finds every part it may read.
const char* const MovieSection = R"({"api_key": "0123456789abcdef0123456789abcdef",
    "searches": {"heat": [{"id": 949, "title": "Heat", "release_date": "1995-12-15"}]},
    "movies": {"949": {"details": {"title": "Heat"}, "keywords": {"keywords": []}, "casts": {"cast": [], "crew": []},
                       "images": {"posters": [], "backdrops": []}, "releases": {"countries": []}}}})";

// Both sections are pasted in as text without escaping, so each must be a complete JSON value. One
// simulator started with the result answers for the film and the series service.
std::string State()
{
    SeriesState series = ChuckState();
    series.searches = R"({"chuck": [{"seriesid": "80348", "SeriesName": "Chuck", "Language": "en"}]})";
    return std::string("{\"moviedb\": ") + MovieSection + ", \"tvdb\": " + series.Section() + "}";
}

class SafetyTest : public OnlineSimFixture
{
};

} // namespace

TEST_F(SafetyTest, ACertificateForAnotherHostIsRefused)
{
    // A trusted CA, and a certificate of it for another name.
    TempDir elsewhere("kvonline-elsewhere");
    ASSERT_TRUE(kvtest::MakeCertificates(elsewhere, "/CN=Elsewhere Test CA", "elsewhere.test"));
    // Trusting this CA makes the issuer acceptable and leaves the host name as the reason to
    // refuse. With an unknown CA the calls would fail as well, and the name check would go
    // untested.
    setenv("KV_CA_BUNDLE", elsewhere.File("ca.pem").c_str(), 1);
    ASSERT_TRUE(m_sim.Start(&elsewhere, State()));
    PointSettingsAt(m_sim.Base());

    CTheMovieDB movies;
    CTheMovieDB::CResultArray results;
    EXPECT_FALSE(movies.SearchMovies(L"Heat", results));
    CTheTVDB series;
    EXPECT_FALSE(series.LoadMirrors());
    EXPECT_EQ(m_sim.LogText(), "") << "no request got through the handshake";

    // The same service under a certificate for its name answers.
    setenv("KV_CA_BUNDLE", s_certs->File("ca.pem").c_str(), 1);
    OnlineSim trusted;
    ASSERT_TRUE(trusted.Start(s_certs, State()));
    // The two client objects are the ones that were refused above. Their success here shows that a
    // failed handshake leaves nothing behind in them and that the address is read per call, not
    // kept from construction.
    PointSettingsAt(trusted.Base());
    EXPECT_TRUE(movies.SearchMovies(L"Heat", results));
    EXPECT_TRUE(series.LoadMirrors());
}

TEST_F(SafetyTest, NoLogLineHoldsAKey)
{
    ASSERT_TRUE(StartSim(State()));
    CLogManager manager;
    // The log settings and the capture have to be in place before the first request, or its lines
    // would escape the checks below.
    manager.SetSettings(0x7fffffff, true, true);
    CLogToStringItem capture(0x7fffffff);

    CTheMovieDB movies;
    CTheMovieDB::CResultArray results;
    KvPropertyMap map;
    EXPECT_TRUE(movies.SearchMovies(L"Heat", results));
    EXPECT_TRUE(movies.GetMovieInformation(949, map));
    CTheTVDB series;
    CTheTVDB::CSeriesArray found;
    KvStringArray urls;
    EXPECT_TRUE(series.SearchSeries(L"Chuck", found));
    EXPECT_TRUE(series.GetEpisodeInformation(80348, 1, 2, map));
    EXPECT_FALSE(series.GetEpisodeInformation(80348, 1, 9, map));
    EXPECT_TRUE(series.GetSeriesBanners(80348, urls, L""));
    // Failures too: a refused key and a failing archive.
    m_sim.SetControl(R"({"status": {"tvdb-archive": 500, "movie-details": 401}})");
    EXPECT_FALSE(movies.GetMovieInformation(949, map));
    EXPECT_FALSE(series.GetEpisodeInformation(80348, 1, 2, map));

    // Without this check an empty capture would skip the loop and pass. The search for a method
    // name in the log file below serves the same purpose.
    ASSERT_GT(capture.GetLines().GetCount(), 0);
    for (int i = 0; i < capture.GetLines().GetCount(); ++i)
    {
        const std::string line = Narrow(capture.GetLines()[i]);
        EXPECT_EQ(line.find(MovieKey), std::string::npos) << line;
        EXPECT_EQ(line.find(SeriesKey), std::string::npos) << line;
    }
    const std::string file = ReadFile(m_home.Path() + "/.tavrin/Generic/Log.txt");
    EXPECT_NE(file.find("CTheTVDB::GetEpisodeInformation"), std::string::npos);
    EXPECT_EQ(file.find(MovieKey), std::string::npos);
    EXPECT_EQ(file.find(SeriesKey), std::string::npos);

    const std::string requests = m_sim.LogText();
    // This shows that the simulator did receive a right key, so its absence from the request log
    // means it was left out there, not that it was not sent.
    EXPECT_NE(requests.find("\"key_ok\": true"), std::string::npos);
    EXPECT_EQ(requests.find(MovieKey), std::string::npos);
    EXPECT_EQ(requests.find(SeriesKey), std::string::npos);
}
