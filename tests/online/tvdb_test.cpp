// The TV series database client against the online-services simulator: the
// process-wide mirror lists and which mirror paths are taken, the series
// search, and what is read from a series' "en.xml" and "banners.xml".
#include "SeriesTestData.h"

#include "online/CTheTVDB.h"
#include "runtime/CLogManager.h"
#include "runtime/KvLog.h"
#include "web/KvXMLDocument.h"

#include <map>
#include <regex>

using namespace onlinetest;

namespace {

class TVDBTest : public OnlineSimFixture
{
protected:
    // Copies of the process-wide lists.
    static CTheTVDBMirrors::CLists Mirrors()
    {
        CTheTVDBMirrors& cache = CTheTVDBMirrors::Get();
        KvMutexLock lock(cache.GetLock());
        // The copy is made while the lock is still held, because the return value is built before
        // the local lock is destroyed. Callers can then read it without locking.
        return cache.GetLists();
    }

    // Builds the address a client should report for a banner path, with the simulator as the
    // banner mirror: "graphical/1.jpg" becomes the base address followed by
    // "/banners/graphical/1.jpg".
    std::wstring Banner(const std::string& path) const { return W(Text(m_sim.Base() + "/banners/" + path)); }

    CTheTVDB m_client;
};

} // namespace

// The mask is a sum of bits: 1 for the XML list, 2 for banners, 4 for archives. So 7 enters a
// mirror in all three lists and 0 in none. A plain http mirror with mask 7 is still kept out of
// the archive list. Element names match in any case, and blanks around a path are dropped.
TEST(TVDBMirrorList, TypemaskBitsChooseTheListsAndOnlyWebPathsAreTaken)
{
    struct Case
    {
        const char* what;
        const char* mirrors;
        std::vector<std::wstring> xml, banner, archive;
    } cases[] = {
        {"typemask 7", "<Mirror><mirrorpath>https://a.example</mirrorpath><typemask>7</typemask></Mirror>",
         {L"https://a.example"}, {L"https://a.example"}, {L"https://a.example"}},
        {"typemask 0", "<Mirror><mirrorpath>https://a.example</mirrorpath><typemask>0</typemask></Mirror>", {}, {}, {}},
        {"empty path", "<Mirror><mirrorpath></mirrorpath><typemask>7</typemask></Mirror>", {}, {}, {}},
        {"no path", "<Mirror><typemask>7</typemask></Mirror>", {}, {}, {}},
        {"one bit each",
         "<Mirror><mirrorpath>https://x.example</mirrorpath><typemask>1</typemask></Mirror>"
         "<Mirror><mirrorpath>https://b.example</mirrorpath><typemask>2</typemask></Mirror>"
         "<mirror><MIRRORPATH> https://z.example </MIRRORPATH><typemask>4</typemask></mirror>",
         {L"https://x.example"}, {L"https://b.example"}, {L"https://z.example"}},
        {"plain http: not for archives", "<Mirror><mirrorpath>http://h.example</mirrorpath><typemask>7</typemask></Mirror>",
         {L"http://h.example"}, {L"http://h.example"}, {}},
        {"other forms", "<Mirror><mirrorpath>ftp://f.example</mirrorpath><typemask>7</typemask></Mirror>"
                        "<Mirror><mirrorpath>mirror.example</mirrorpath><typemask>7</typemask></Mirror>"
                        "<Mirror><mirrorpath>/srv/mirror</mirrorpath><typemask>7</typemask></Mirror>"
                        "<Mirror><mirrorpath>file:///srv/mirror</mirrorpath><typemask>7</typemask></Mirror>",
         {}, {}, {}},
    };
    for (const Case& c : cases)
    {
        KvXMLDocument reply;
        ASSERT_TRUE(reply.SetDocument(Text(std::string("<Mirrors>") + c.mirrors + "</Mirrors>"))) << c.what;
        // The lists are new for each row, so a mirror taken in one row can't show up in the next.
        CTheTVDBMirrors::CLists lists;
        CTheTVDB::ReadMirrorList(reply, lists);
        EXPECT_EQ(List(lists.xmlMirrors), c.xml) << c.what;
        EXPECT_EQ(List(lists.bannerMirrors), c.banner) << c.what;
        EXPECT_EQ(List(lists.archiveMirrors), c.archive) << c.what;
    }
}

TEST_F(TVDBTest, AnIncompleteMirrorListIsAskedForAgainAndACompleteOneNever)
{
    SeriesState state = ChuckState();
    // Mask 3 is 1 + 2, so the list of archive mirrors stays empty and the lists as a whole count
    // as incomplete.
    state.mirrors = R"([{"id": 1, "mirrorpath": "{base}", "typemask": 3}])";
    ASSERT_TRUE(StartSim(state.Json()));

    CTheTVDB::CSeriesArray series;
    KvStringArray urls;
    EXPECT_FALSE(m_client.LoadMirrors());
    EXPECT_FALSE(m_client.SearchSeries(L"Chuck", series));
    EXPECT_TRUE(m_client.GetSeriesDataFolder(80348).IsEmpty());
    EXPECT_FALSE(m_client.GetSeriesBanners(80348, urls, L""));
    // Four calls, four requests: each public call asks for the mirrors again while the lists are
    // incomplete, and gives up before its own request. That is why the search and archive counts
    // below are zero.
    EXPECT_EQ(m_sim.Count("tvdb-mirrors"), 4u);
    EXPECT_EQ(m_sim.Count("tvdb-search") + m_sim.Count("tvdb-archive"), 0u);
    EXPECT_FALSE(Mirrors().complete);
    EXPECT_EQ(m_sim.Count("tvdb-mirrors", "\"path\": \"/api/<key>/mirrors.xml\""), 4u);
    EXPECT_EQ(m_sim.Count("tvdb-mirrors", "\"key_ok\": true"), 4u);

    state.mirrors = R"([{"id": 1, "mirrorpath": "{base}", "typemask": 7}])";
    m_sim.SetState(state.Json());
    EXPECT_TRUE(m_client.LoadMirrors());
    EXPECT_TRUE(Mirrors().complete);
    EXPECT_EQ(m_sim.Count("tvdb-mirrors"), 5u);

    // Complete: kept for the process, for every client.
    CTheTVDB second;
    // The lists belong to the process, not to a client, so this new object finds them complete
    // without a request of its own. The count of 5 below holds for both clients.
    EXPECT_TRUE(second.LoadMirrors());
    EXPECT_FALSE(second.GetSeriesDataFolder(80348).IsEmpty());
    EXPECT_TRUE(m_client.LoadMirrors());
    // The result is left unchecked, since the point is that this call adds no sixth mirror
    // request.
    m_client.SearchSeries(L"Chuck", series);
    EXPECT_EQ(m_sim.Count("tvdb-mirrors"), 5u);

    // A failed mirror request leaves the lists incomplete too.
    CTheTVDBMirrors::Get().Forget();
    m_sim.SetControl(R"({"status": {"tvdb-mirrors": 500}})");
    EXPECT_FALSE(m_client.LoadMirrors());
    m_sim.SetControl(R"({"rate_limit": {"routes": ["tvdb-mirrors"]}})");
    EXPECT_FALSE(m_client.LoadMirrors());
    EXPECT_FALSE(Mirrors().complete);
}

TEST_F(TVDBTest, OnlyAnHTTPSArchiveMirrorIsEverAsked)
{
    OnlineSim plain;
    ASSERT_TRUE(plain.Start(nullptr, ChuckState().Json()));
    SeriesState state = ChuckState();
    // The plain simulator comes first and has the archive bit, so a client that took the first
    // archive mirror would go there. Of the five entries, the last is the one fit for archives;
    // the simulator puts its own address in place of "{base}".
    state.mirrors = "[{\"mirrorpath\": " + Quote(plain.Base()) +
                    ", \"typemask\": 4}, {\"mirrorpath\": \"ftp://localhost\", \"typemask\": 7},"
                    " {\"mirrorpath\": \"localhost\", \"typemask\": 7}, {\"mirrorpath\": \"/srv/mirror\", \"typemask\": 7},"
                    " {\"mirrorpath\": \"{base}\", \"typemask\": 7}]";
    ASSERT_TRUE(StartSim(state.Json()));

    EXPECT_EQ(W(m_client.GetSeriesDataFolder(80348)), W(Text(SeriesFolder(80348))));
    EXPECT_EQ(m_sim.Count("tvdb-archive", "\"outcome\": \"200\""), 1u);
    EXPECT_EQ(m_sim.Count("tvdb-archive", "\"path\": \"/api/<key>/series/80348/all/en.zip\""), 1u);
    // The download above could succeed after a failed try elsewhere. The empty log shows that the
    // plain mirror was not even asked.
    EXPECT_EQ(plain.LogText(), "");
    const CTheTVDBMirrors::CLists lists = Mirrors();
    EXPECT_EQ(List(lists.archiveMirrors), std::vector<std::wstring>{W(Text(m_sim.Base()))});
    // Plain http is allowed for banners, but the plain simulator is listed with mask 4 and so does
    // not appear here.
    EXPECT_EQ(List(lists.bannerMirrors), std::vector<std::wstring>{W(Text(m_sim.Base()))});

    KvStringArray urls;
    ASSERT_TRUE(m_client.GetSeriesBanners(80348, urls, L"series"));
    EXPECT_EQ(List(urls), std::vector<std::wstring>{Banner("graphical/1.jpg")});
}

TEST_F(TVDBTest, SeriesZeroAsksNothing)
{
    ASSERT_TRUE(StartSim(ChuckState().Json()));
    KvStringArray urls;
    KvPropertyMap map;
    EXPECT_TRUE(m_client.GetSeriesDataFolder(0).IsEmpty());
    EXPECT_FALSE(m_client.GetSeriesBanners(0, urls, L""));
    EXPECT_FALSE(m_client.GetSeasonBanners(0, urls, L"1"));
    EXPECT_FALSE(m_client.GetEpisodeInformation(0, 1, 2, map));
    // The log is empty of mirror requests too, so id 0 is turned away before the lists are loaded.
    EXPECT_EQ(m_sim.LogText(), "");
}

TEST_F(TVDBTest, SearchListsEachSeriesOnceWithAllItsLanguages)
{
    SeriesState state = ChuckState();
    // The raw string needs its own delimiter, because a name such as "Chuck (de)" holds a bracket
    // followed by a quote, which would end a plain one. Six entries give two series: 80348 comes
    // three times, the last after series 7, and the entries with id 0 or without an id are
    // dropped.
    state.searches = u8R"json({"chuck": [
        {"seriesid": "80348", "language": "en", "SeriesName": "Chuck", "Overview": "A spy.", "Language": "en"},
        {"seriesid": "80348", "language": "de", "SeriesName": "Chuck (de)", "Overview": "Ein Spion.", "Language": "de"},
        {"seriesid": "0", "SeriesName": "Nobody", "Language": "en"},
        {"SeriesName": "No id", "Language": "en"},
        {"seriesid": "7", "SeriesName": "Chuck Jr", "Language": "fr"},
        {"seriesid": "80348", "SeriesName": "Chuck (fr)", "Language": "fr"}],
      "Der Tatortreiniger & Söhne": [{"seriesid": "12", "SeriesName": "Der Tatortreiniger", "Language": "de"}]})json";
    ASSERT_TRUE(StartSim(state.Json()));

    CTheTVDB::CSeriesArray series;
    CTheTVDB::CSeries stale;
    // An entry that no reply contains. It shows that a search replaces the caller's list instead
    // of adding to it.
    stale.m_id = 99;
    series.Add(stale);
    ASSERT_TRUE(m_client.SearchSeries(L"Chuck", series));
    ASSERT_EQ(series.GetCount(), 2);
    EXPECT_EQ(series[0].m_id, 80348);
    // The name and overview are those of the first entry for the series; the later German and
    // French ones add their language and nothing else.
    EXPECT_EQ(W(series[0].m_name), L"Chuck");
    EXPECT_EQ(W(series[0].m_overview), L"A spy.");
    EXPECT_EQ(List(series[0].m_languages), (std::vector<std::wstring>{L"en", L"de", L"fr"}));
    EXPECT_EQ(series[1].m_id, 7);
    EXPECT_EQ(List(series[1].m_languages), std::vector<std::wstring>{L"fr"});

    // Blanks, "&" and non-ASCII letters travel percent-encoded as UTF-8.
    ASSERT_TRUE(m_client.SearchSeries(Text(u8"Der Tatortreiniger & Söhne"), series));
    ASSERT_EQ(series.GetCount(), 1);
    EXPECT_EQ(series[0].m_id, 12);

    EXPECT_FALSE(m_client.SearchSeries(L"unknown", series));
    EXPECT_EQ(series.GetCount(), 0);
    // The three searches so far are the two that found something and the unknown one. The request
    // names a language as well as the series.
    EXPECT_EQ(m_sim.Count("tvdb-search", "\"params\": [\"seriesname\", \"language\"]"), 3u);

    m_sim.SetControl(R"({"status": {"tvdb-search": 502}})");
    // The list is empty after the search before, so an entry has to be put back to show that a
    // failed request clears it too.
    series.Add(stale);
    EXPECT_FALSE(m_client.SearchSeries(L"Chuck", series));
    EXPECT_EQ(series.GetCount(), 0);
}

// The bars at both ends are stripped first, however many there are, and the inner ones then
// separate the parts. So "||Two||" is one part, while "|a||b|" keeps its empty middle and becomes
// "a; ; b".
TEST(TVDBListText, BarListsBecomeSemicolonLists)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* all;
        // Asking for the first part returns it untrimmed, unlike the full list: " Josh Schwartz "
        // keeps its blanks.
        const wchar_t* first;
    } cases[] = {
        {L"|A|B|C|", L"A; B; C", L"A"},
        {L"|Drama|Comedy|", L"Drama; Comedy", L"Drama"},
        {L"| Josh Schwartz | Chris Fedak |", L"Josh Schwartz; Chris Fedak", L" Josh Schwartz "},
        {L"Solo", L"Solo", L"Solo"},
        {L"||Two||", L"Two", L"Two"},
        {L"|a||b|", L"a; ; b", L"a"},
        {L"", L"", L""},
        {L"|||", L"", L""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(W(CTheTVDB::CleanListText(c.text, false)), c.all) << W(KvString(c.text));
        EXPECT_EQ(W(CTheTVDB::CleanListText(c.text, true)), c.first) << W(KvString(c.text));
    }
}

TEST_F(TVDBTest, EpisodeValuesComeFromTheSeriesAndTheMatchingEpisode)
{
    ASSERT_TRUE(StartSim(ChuckState().Json()));
    KvPropertyMap map;
    map.SetProperty(L"Stale", L"x");
    ASSERT_TRUE(m_client.GetEpisodeInformation(80348, 1, 2, map));
    // The whole map is compared, so the stale property must be gone and any extra one fails.
    // Actors, access rating and id come from the series; the episode's own genre "Action" replaces
    // the series' "Drama". The rating gets the prefix "TVDB " and the image path is turned into a
    // full banner address.
    const std::map<std::wstring, std::wstring> full = {
        {L"TheTVDB Series ID", L"80348"},
        {L"Actors", L"A; B; C"},
        {L"Access Rating", L"TV-14"},
        {L"Genre", L"Action"},
        {L"Name", L"Chuck Versus the Helicopter"},
        {L"Description", L"A rescue & a chase."},
        {L"Screenwriter", L"Josh Schwartz; Chris Fedak"},
        {L"Director", L"McG"},
        {L"Date", L"39356"},
        {L"Critic Rating", L"TVDB 8.4"},
        {L"Image File", Banner("episodes/80348/2.jpg")},
    };
    EXPECT_EQ(Entries(map), full);

    // No genre, rating or file name of its own: the series genre stays and
    // neither a rating nor an image is set.
    ASSERT_TRUE(m_client.GetEpisodeInformation(80348, 1, 3, map));
    // The map still held episode 2 before this call. Its writers, director and date are missing
    // here, so each lookup starts from an emptied map.
    const std::map<std::wstring, std::wstring> bare = {
        {L"TheTVDB Series ID", L"80348"}, {L"Actors", L"A; B; C"}, {L"Access Rating", L"TV-14"},
        {L"Genre", L"Drama"},             {L"Name", L"Without More"},
    };
    EXPECT_EQ(Entries(map), bare);

    // Season 0 is a season like any other.
    ASSERT_TRUE(m_client.GetEpisodeInformation(80348, 0, 1, map));
    EXPECT_EQ(W(map.GetProperty(L"Name")), L"Special");

    // No such episode: false, with the series values.
    EXPECT_FALSE(m_client.GetEpisodeInformation(80348, 1, 9, map));
    // A false result does not mean an empty map. The series values are set before the episode is
    // searched for, so a caller has to go by the result.
    const std::map<std::wstring, std::wstring> seriesOnly = {
        {L"TheTVDB Series ID", L"80348"}, {L"Actors", L"A; B; C"}, {L"Access Rating", L"TV-14"}, {L"Genre", L"Drama"}};
    EXPECT_EQ(Entries(map), seriesOnly);

    // An archive without "en.xml", new in the cache (a changed archive is
    // unpacked over the files there).
    SeriesState state = ChuckState();
    state.series[80348].files.erase("en.xml");
    m_sim.SetState(state.Json());
    kvtest::RemoveTree(SeriesFolder(80348));
    EXPECT_FALSE(m_client.GetEpisodeInformation(80348, 1, 2, map));
}

TEST_F(TVDBTest, EpisodeLookupLogsUnderImport)
{
    SeriesState state = ChuckState();
    ASSERT_TRUE(StartSim(state.Json()));
    CLogManager manager;
    manager.SetSettings(0x7fffffff, false, false);
    CLogToStringItem capture(0x7fffffff);
    KvPropertyMap map;
    ASSERT_TRUE(m_client.GetEpisodeInformation(80348, 1, 2, map));
    EXPECT_FALSE(m_client.GetEpisodeInformation(80348, 1, 9, map));
    EXPECT_FALSE(m_client.GetEpisodeInformation(4242, 1, 1, map));

    std::vector<std::wstring> lines;
    // The elapsed time differs from run to run and is replaced by a fixed text, so that whole
    // lines can be compared.
    const std::wregex elapsed(L"\\([0-9]+ ms\\)");
    for (int i = 0; i < capture.GetLines().GetCount(); ++i)
    {
        const std::wstring line = W(capture.GetLines()[i]);
        const size_t at = line.find(L": Import: ");
        // Lines of other log types are skipped. Starting two characters after the match drops the
        // leading ": " and all that stands before it, so a kept line begins with "Import: ".
        if (at != std::wstring::npos)
            lines.push_back(std::regex_replace(line.substr(at + 2), elapsed, L"(N ms)"));
    }
    const std::wstring scope = L"Import: CTheTVDB::GetEpisodeInformation: ";
    // The three lookups end in three ways: found, with result 1; no such episode, with result 0;
    // and no data folder, where the last line carries no result at all. Order and number of lines
    // count as well.
    const std::vector<std::wstring> expected = {
        scope + L"Start\r\n",
        scope + L"Looking up episode information for series 80348, season 1, episode 2\r\n",
        scope + L"Parsing series XML.\r\n",
        scope + L"Found matching episode.\r\n",
        scope + L"Finish (result: 1) (N ms)\r\n",
        scope + L"Start\r\n",
        scope + L"Looking up episode information for series 80348, season 1, episode 9\r\n",
        scope + L"Parsing series XML.\r\n",
        scope + L"Finish (result: 0) (N ms)\r\n",
        scope + L"Start\r\n",
        scope + L"Looking up episode information for series 4242, season 1, episode 1\r\n",
        scope + L"Series data folder is not available.\r\n",
        scope + L"Finish (N ms)\r\n",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(TVDBTest, BannerListsFilterByTypeAndSeason)
{
    ASSERT_TRUE(StartSim(ChuckState().Json()));
    // An empty filter lists all banners of a series but finds none for a season. The type matches
    // in any case, while the season is compared as text: "1" gives "seasons/1.jpg" and "01" gives
    // "seasons/01.jpg". The season calls return no "seasonswide" path, so season 2 has nothing.
    struct Case
    {
        bool season;
        const wchar_t* filter;
        std::vector<std::string> paths;
    } cases[] = {
        {false, L"", {"fanart/original/1.jpg", "graphical/1.jpg", "seasons/1.jpg", "seasonswide/1.jpg", "seasons/01.jpg",
                      "seasonswide/2.jpg"}},
        {false, L"series", {"graphical/1.jpg"}},
        {false, L"SEASON", {"seasons/1.jpg", "seasonswide/1.jpg", "seasons/01.jpg", "seasonswide/2.jpg"}},
        {false, L"poster", {}},
        {true, L"1", {"seasons/1.jpg"}},
        {true, L"01", {"seasons/01.jpg"}},
        {true, L"2", {}},
        {true, L"", {}},
    };
    for (const Case& c : cases)
    {
        KvStringArray urls;
        // For the rows that expect nothing, this entry shows that the list is emptied even when
        // the call returns false.
        urls.Add(L"stale");
        const bool found = c.season ? m_client.GetSeasonBanners(80348, urls, c.filter)
                                    : m_client.GetSeriesBanners(80348, urls, c.filter);
        std::vector<std::wstring> expected;
        for (const std::string& p : c.paths)
            expected.push_back(Banner(p));
        // Finding no banner counts as failure: the call returns true exactly when it lists at
        // least one address.
        EXPECT_EQ(found, !expected.empty()) << W(KvString(c.filter));
        EXPECT_EQ(List(urls), expected) << W(KvString(c.filter));
    }

    // An archive without "banners.xml", new in the cache (a changed archive is
    // unpacked over the files there).
    SeriesState state = ChuckState();
    state.series[80348].files.erase("banners.xml");
    m_sim.SetState(state.Json());
    kvtest::RemoveTree(SeriesFolder(80348));
    KvStringArray urls;
    EXPECT_FALSE(m_client.GetSeriesBanners(80348, urls, L""));
}
