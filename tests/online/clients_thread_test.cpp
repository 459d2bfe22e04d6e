// The catalogue clients across threads: a cancel from another thread while
// the simulator holds a reply back, one client shared by several threads,
// and several clients sharing the process-wide mirror lists.
#include "SeriesTestData.h"

#include "online/CTheMovieDB.h"
#include "online/CTheTVDB.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace onlinetest;

namespace {

// The literal stops right after "tvdb": and is not valid JSON by itself; State() supplies the
// value and the last closing brace.
const char* const MovieState = R"({"moviedb": {"api_key": "0123456789abcdef0123456789abcdef", "movies": {"949": {
    "details": {"title": "Heat", "budget": 1500000},
    "keywords": {"keywords": [{"name": "heist"}]},
    "casts": {"cast": [{"name": "Al Pacino"}], "crew": []},
    "images": {"posters": [], "backdrops": []},
    "releases": {"countries": [{"iso_3166_1": "US", "certification": "R"}]}}},
  "searches": {}}, "tvdb": )";

// Joins the fixed movie part with the given series section, so one simulator state serves both
// clients and a test can swap in changed series data.
std::string State(const SeriesState& series = ChuckState())
{
    return std::string(MovieState) + series.Section() + "}";
}

// A loader that waits for a reply as long as the simulator may hold it, so
// only the cancel can end the wait.
void WaitLong(CFileLoader& loader)
{
    // The wait allowed here has to outlast the 120 second stalls the tests set. A shorter one
    // would let the call fail by time-out, and the tests would pass without the cancel having done
    // anything.
    loader.SetTimeout(180000);
    loader.SetMinimumRate(0, 0);
}

class ClientThreadTest : public OnlineSimFixture
{
protected:
    void SetUp() override
    {
        OnlineSimFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // checked for here before a simulator is started.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(StartSim(State()));
    }

    // Holds the replies of a route for far longer than a test may take.
    void Hold(const std::string& route)
    {
        // The route goes into the JSON text unescaped, so it must hold no quotes or backslashes.
        m_sim.SetControl("{\"stall\": {\"routes\": [\"" + route + "\"], \"seconds\": 120}}");
    }

    // Waits (bounded) until the simulator holds a reply of the route.
    bool WaitUntilHeld(const std::string& route)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline)
        {
            // Polls the simulator's request log. Cancelling before this entry appears could stop
            // the call before its request is out, and the test would then not cover a cancel
            // during the wait for a reply.
            if (m_sim.Count(route, "\"outcome\": \"held\"") > 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The simulator saw the client close while it still held the reply.
    bool ClosedWhileHeld(const std::string& route)
    {
        // The simulator may log the close a little after the client call has returned, so this
        // polls as well instead of looking once.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (m_sim.Count(route, "\"outcome\": \"client closed\"") > 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

} // namespace

TEST_F(ClientThreadTest, CancellingDuringDetailsEndsWithAnEmptyMap)
{
    CTheMovieDB client;
    WaitLong(client.GetLoader());
    Hold("movie-details");
    KvPropertyMap map;
    map.SetProperty(L"Stale", L"x");
    // launch::async forces a real thread; a deferred task would not start until get(), and the
    // wait below would run out. The client and map are declared before the future because its
    // destructor waits for the task, which uses both by reference, even when an assertion leaves
    // the test early.
    std::future<bool> run = std::async(std::launch::async, [&] { return client.GetMovieInformation(949, map); });
    ASSERT_TRUE(WaitUntilHeld("movie-details"));
    client.GetLoader().Cancel(true);
    EXPECT_FALSE(run.get());
    // Even the property set before the call is gone. Reading the map is free of races here because
    // get() has already waited for the worker.
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_TRUE(ClosedWhileHeld("movie-details"));
    // The cancel ends the whole chain of requests, not just the one in progress: the keywords are
    // not asked for.
    EXPECT_EQ(m_sim.Count("movie-keywords"), 0u);
}

TEST_F(ClientThreadTest, CancellingDuringKeywordsKeepsTheDetails)
{
    CTheMovieDB client;
    WaitLong(client.GetLoader());
    Hold("movie-keywords");
    KvPropertyMap map;
    std::future<bool> run = std::async(std::launch::async, [&] { return client.GetMovieInformation(949, map); });
    ASSERT_TRUE(WaitUntilHeld("movie-keywords"));
    client.GetLoader().Cancel(true);
    EXPECT_FALSE(run.get());
    EXPECT_EQ(W(map.GetProperty(L"Name")), L"Heat");
    // The details reply was processed before the keywords were held, so its budget of 1500000 is
    // already there in formatted form.
    EXPECT_EQ(W(map.GetProperty(L"Budget")), L"$1,500,000");
    EXPECT_FALSE(map.HasProperty(L"Keywords"));
    EXPECT_TRUE(ClosedWhileHeld("movie-keywords"));
    EXPECT_EQ(m_sim.Count("movie-casts"), 0u);

    // Cleared again, the same client works.
    client.GetLoader().Cancel(false);
    // Drops the stall; otherwise the second run would be held at the keywords again.
    m_sim.SetControl("{}");
    EXPECT_TRUE(client.GetMovieInformation(949, map));
    // The rating comes from the US entry of the releases reply, so this shows the repeated run got
    // past the step where the first was cancelled.
    EXPECT_EQ(W(map.GetProperty(L"MPAA Rating")), L"R");
}

TEST_F(ClientThreadTest, CancellingAnArchiveDownloadDeletesTheCachedSeries)
{
    CTheTVDB client;
    WaitLong(client.GetLoader());
    // Fills the cache first, with nothing held, so that there is a cached series for the cancelled
    // download to delete.
    ASSERT_EQ(Narrow(client.GetSeriesDataFolder(80348)), SeriesFolder(80348));
    SeriesState state = ChuckState();
    // The changed modification stamp is what makes the client fetch the archive again rather than
    // answer from the cached folder.
    state.series[80348].modified = 2000000000;
    m_sim.SetState(State(state));
    Hold("tvdb-archive");
    std::future<KvString> run =
        std::async(std::launch::async, [&] { return client.GetSeriesDataFolder(80348); });
    ASSERT_TRUE(WaitUntilHeld("tvdb-archive"));
    EXPECT_TRUE(client.Cancel(true));
    EXPECT_TRUE(run.get().IsEmpty());
    EXPECT_TRUE(ClosedWhileHeld("tvdb-archive"));
    EXPECT_EQ(kvtest::ListFolder(m_home.Path() + "/.tavrin/Generic/Cache/TheTVDB/Series"), std::vector<std::string>{});
}

TEST_F(ClientThreadTest, APartialArchiveNeverLiesUnderItsName)
{
    CTheTVDB client;
    WaitLong(client.GetLoader());
    const std::string folder = SeriesFolder(80348);
    ASSERT_EQ(Narrow(client.GetSeriesDataFolder(80348)), folder);
    const std::string cached = ReadFile(folder + "en.zip");
    SeriesState state = ChuckState();
    state.series[80348].modified = 2000000000;
    // Different content makes the new archive distinguishable from the cached one, so the
    // comparisons below can tell which of them is on disk.
    state.series[80348].files["en.xml"] = std::string(EnXml) + "<!-- changed -->";
    m_sim.SetState(State(state));
    // Lets 100 bytes through before holding the rest, so the client is stopped with part of the
    // archive received, unlike a stall set by Hold().
    m_sim.SetControl(R"({"stall": {"routes": ["tvdb-archive"], "seconds": 120, "after_bytes": 100}})");
    std::future<KvString> run =
        std::async(std::launch::async, [&] { return client.GetSeriesDataFolder(80348); });
    ASSERT_TRUE(WaitUntilHeld("tvdb-archive"));
    // Half-way through, the cached archive is still the whole old one.
    EXPECT_EQ(ReadFile(folder + "en.zip"), cached);
    EXPECT_EQ(ReadFile(folder + "en.xml"), EnXml);
    client.Cancel(true);
    EXPECT_TRUE(run.get().IsEmpty());
    EXPECT_TRUE(ClosedWhileHeld("tvdb-archive"));
    EXPECT_EQ(kvtest::ListFolder(m_home.Path() + "/.tavrin/Generic/Cache/TheTVDB/Series"), std::vector<std::string>{});
}

TEST_F(ClientThreadTest, CancellingASeriesSearch)
{
    CTheTVDB client;
    WaitLong(client.GetLoader());
    // Gets the mirror lists out of the way, so that the search request is what the worker is
    // waiting on when the cancel comes.
    ASSERT_TRUE(client.LoadMirrors());
    Hold("tvdb-search");
    CTheTVDB::CSeriesArray series;
    std::future<bool> run = std::async(std::launch::async, [&] { return client.SearchSeries(L"Chuck", series); });
    ASSERT_TRUE(WaitUntilHeld("tvdb-search"));
    client.Cancel(true);
    EXPECT_FALSE(run.get());
    EXPECT_TRUE(ClosedWhileHeld("tvdb-search"));
}

TEST_F(ClientThreadTest, OneClientServesSeveralThreadsInTurn)
{
    CTheMovieDB client;
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
    {
        threads.emplace_back([&] {
            KvPropertyMap map;
            // Each thread has its own map, and the rating must match as well, so a reply mixed up
            // between threads would leave the count below 4.
            if (client.GetMovieInformation(949, map) && map.GetProperty(L"MPAA Rating") == L"R")
                ++done;
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(done.load(), 4);
    // Four answered releases requests for four calls: each call ran its own requests, and none was
    // served from another's result.
    EXPECT_EQ(m_sim.Count("movie-releases", "\"outcome\": \"200\""), 4u);
}

TEST_F(ClientThreadTest, ClientsOnSeveralThreadsShareOneMirrorRequest)
{
    SeriesState state = ChuckState();
    state.searches = R"({"chuck": [{"seriesid": "80348", "SeriesName": "Chuck", "Language": "en"}]})";
    m_sim.SetState(State(state));
    std::atomic<int> found{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
    {
        threads.emplace_back([&] {
            // Every thread makes its own client here, so whatever they share has to come from the
            // process-wide lists and not from a common object.
            CTheTVDB client;
            CTheTVDB::CSeriesArray list;
            if (client.SearchSeries(L"Chuck", list) && list.GetCount() == 1)
                ++found;
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(found.load(), 4);
    // Four searches but one mirror request: a thread that finds the lists still loading must wait
    // for them, as a second fetch would make this 2.
    EXPECT_EQ(m_sim.Count("tvdb-mirrors"), 1u);
}
