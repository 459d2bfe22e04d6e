// The per-series archive cache of the TV series database client against the
// simulator: the conditional download and when the archive is unpacked, the
// private folders, and every failure (status, rate limit, truncated or
// corrupt body, hostile archives) deleting the series' folder without
// writing anything outside it.
#include "SeriesTestData.h"

#include "online/CTheTVDB.h"

#include <sys/stat.h>
#include <utime.h>

using namespace onlinetest;
using kvtest::ListFolder;
using kvtest::RunOutput;

namespace {

class TVDBCacheTest : public OnlineSimFixture
{
protected:
    void SetUp() override
    {
        OnlineSimFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(StartSim(ChuckState().Json()));
        m_folder = SeriesFolder(80348);
    }

    std::string Folder() { return Narrow(m_client.GetSeriesDataFolder(80348)); }

    static bool Exists(const std::string& path)
    {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }

    static void SetMTime(const std::string& path, time_t when)
    {
        struct utimbuf times = {when, when};
        ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
    }

    std::string m_folder;
    CTheTVDB m_client;
};

} // namespace

TEST_F(TVDBCacheTest, TheArchiveIsUnpackedWhenNewOrChangedOnly)
{
    ASSERT_EQ(Folder(), m_folder);
    EXPECT_EQ(ListFolder(m_folder), (std::vector<std::string>{"banners.xml", "en.xml", "en.zip"}));
    EXPECT_EQ(ReadFile(m_folder + "en.xml"), EnXml);
    ASSERT_EQ(m_sim.Count("tvdb-archive"), 1u);
    EXPECT_EQ(m_sim.Count("tvdb-archive", "\"if_modified_since\": false"), 1u);

    // Every folder from the data folder down is private.
    for (const char* folder : {"", "Cache", "Cache/TheTVDB", "Cache/TheTVDB/Series", "Cache/TheTVDB/Series/80348"})
    {
        const std::string path = m_home.Path() + "/.tavrin/Generic/" + folder;
        EXPECT_EQ(RunOutput({"stat", "-c", "%a", path}), "700\n") << path;
    }

    // Not modified: the folder as it is, nothing unpacked again.
    ASSERT_EQ(unlink((m_folder + "banners.xml").c_str()), 0);
    const std::string zip = ReadFile(m_folder + "en.zip");
    ASSERT_EQ(Folder(), m_folder);
    EXPECT_EQ(m_sim.Count("tvdb-archive", "\"outcome\": \"304\""), 1u);
    EXPECT_EQ(m_sim.Count("tvdb-archive", "\"if_modified_since\": true"), 1u);
    EXPECT_FALSE(Exists(m_folder + "banners.xml"));
    EXPECT_EQ(ReadFile(m_folder + "en.zip"), zip);

    // Changed since the copy was made: the new archive is unpacked over the folder.
    SetMTime(m_folder + "en.zip", 1350000000);
    SeriesState state = ChuckState();
    state.series[80348].modified = 1400000000;
    state.series[80348].files["en.xml"] = "<Data><Series><Genre>|Changed|</Genre></Series></Data>";
    m_sim.SetState(state.Json());
    ASSERT_EQ(Folder(), m_folder);
    EXPECT_EQ(ReadFile(m_folder + "en.xml"), "<Data><Series><Genre>|Changed|</Genre></Series></Data>");
    EXPECT_EQ(ReadFile(m_folder + "banners.xml"), BannersXml);
    EXPECT_EQ(m_sim.Count("tvdb-archive", "\"outcome\": \"200\""), 2u);
}

TEST_F(TVDBCacheTest, ANewArchiveWithinTheSameSecondIsUnpackedToo)
{
    // The service's copy is newer than anything here, so every request
    // brings the whole archive, each within a second of the last.
    SeriesState state = ChuckState();
    state.series[80348].modified = 2000000000;
    for (int round = 0; round < 3; ++round)
    {
        state.series[80348].files["en.xml"] = "<Data>" + std::to_string(round) + "</Data>";
        m_sim.SetState(state.Json());
        ASSERT_EQ(Folder(), m_folder) << round;
        EXPECT_EQ(ReadFile(m_folder + "en.xml"), "<Data>" + std::to_string(round) + "</Data>") << round;
    }
}

TEST_F(TVDBCacheTest, AnEmptyCopyIsDownloadedWithoutACondition)
{
    ASSERT_EQ(Folder(), m_folder);
    kvtest::WriteFile(m_folder + "en.zip", "");
    ASSERT_EQ(unlink((m_folder + "en.xml").c_str()), 0);
    ASSERT_EQ(Folder(), m_folder);
    EXPECT_EQ(m_sim.Count("tvdb-archive", "\"if_modified_since\": false"), 2u);
    EXPECT_EQ(ReadFile(m_folder + "en.xml"), EnXml);
}

TEST_F(TVDBCacheTest, EveryFailureDeletesTheSeriesFolder)
{
    struct Case
    {
        const char* what;
        const char* control;
    } cases[] = {
        {"500", R"({"status": {"tvdb-archive": 500}})"},
        {"404", R"({"status": {"tvdb-archive": 404}})"},
        {"rate limit", R"({"rate_limit": {"routes": ["tvdb-archive"], "retry_after": 120}})"},
        {"truncated", R"({"truncate": {"routes": ["tvdb-archive"]}})"},
        {"corrupt", R"({"corrupt": {"routes": ["tvdb-archive"]}})"},
    };
    SeriesState state = ChuckState();
    for (const Case& c : cases)
    {
        // A cached copy first, then a changed archive that fails.
        m_sim.SetControl("{}");
        state.series[80348].modified = 1300000000;
        m_sim.SetState(state.Json());
        ASSERT_EQ(Folder(), m_folder) << c.what;
        state.series[80348].modified = 2000000000;
        m_sim.SetState(state.Json());
        m_sim.SetControl(c.control);
        EXPECT_EQ(Folder(), "") << c.what;
        EXPECT_FALSE(Exists(m_folder)) << c.what;
        EXPECT_EQ(ListFolder(m_home.Path() + "/.tavrin/Generic/Cache/TheTVDB/Series"), std::vector<std::string>{})
            << c.what;
    }

    // The lookups that need the folder fail with it.
    KvPropertyMap map;
    KvStringArray urls;
    EXPECT_FALSE(m_client.GetEpisodeInformation(80348, 1, 2, map));
    EXPECT_FALSE(m_client.GetSeasonBanners(80348, urls, L"1"));
    EXPECT_FALSE(Exists(m_folder));
}

TEST_F(TVDBCacheTest, HostileArchivesWriteNothingOutsideAndAreDropped)
{
    TempDir outside("kvonline-outside");
    const std::string absolute = outside.File("abs.txt");
    struct Case
    {
        const char* what;
        std::string control;
    } cases[] = {
        {"parent", R"({"hostile_entry": {"name": "../x"}})"},
        {"grandparent", R"({"hostile_entry": {"name": "../../../../x"}})"},
        {"absolute", "{\"hostile_entry\": {\"name\": " + Quote(absolute) + "}}"},
        {"absolute root", R"({"hostile_entry": {"name": "/abs"}})"},
        {"backslash parent", R"({"hostile_entry": {"name": "..\\x"}})"},
        {"drive", R"({"hostile_entry": {"name": "C:/x"}})"},
        {"bomb", R"({"bomb": 24})"},
    };
    SeriesState state = ChuckState();
    long modified = 1300000000;
    for (const Case& c : cases)
    {
        state.series[80348].modified = ++modified;
        m_sim.SetState(state.Json());
        m_sim.SetControl(c.control);
        EXPECT_EQ(Folder(), "") << c.what;
        EXPECT_FALSE(Exists(m_folder)) << c.what;
        const std::string series = m_home.Path() + "/.tavrin/Generic/Cache/TheTVDB/Series";
        EXPECT_EQ(ListFolder(series), std::vector<std::string>{}) << c.what;
        EXPECT_EQ(ListFolder(m_home.Path() + "/.tavrin/Generic/Cache/TheTVDB"), std::vector<std::string>{"Series"});
        EXPECT_EQ(ListFolder(m_home.Path()), std::vector<std::string>{".tavrin"}) << c.what;
        EXPECT_EQ(ListFolder(outside.Path()), std::vector<std::string>{}) << c.what;
        EXPECT_FALSE(Exists("/abs")) << c.what;
    }

    // A backslash is a separator: the entry lands inside the folder under
    // its last part, and the archive is fine.
    state.series[80348].modified = ++modified;
    m_sim.SetState(state.Json());
    m_sim.SetControl(R"({"hostile_entry": {"name": "a\\b", "data": "inside"}})");
    ASSERT_EQ(Folder(), m_folder);
    EXPECT_EQ(ListFolder(m_folder), (std::vector<std::string>{"b", "banners.xml", "en.xml", "en.zip"}));
    EXPECT_EQ(ReadFile(m_folder + "b"), "inside");
    EXPECT_EQ(ListFolder(m_home.Path()), std::vector<std::string>{".tavrin"});
}
