// Purchases whose final names come out alike, against the store simulator:
// two tracks of one album started at once, an artist's two albums of one
// title bought in two orders and fetched by two runs, a foreign file at the
// name, a delivered purchase found again, a failed transfer that keeps its
// own name for the next run, and two downloader processes on one folder.
// Every purchase ends as its own complete, signed file, and every order is
// reported once.
#include "DownloadTestSupport.h"

#include "downloader/CHeadlessDownloader.h"
#include "downloader/QuorvanDownloadThread.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include <sys/wait.h>

using namespace downloadtest;

namespace {

namespace fs = std::filesystem;

class DownloadCollisionTest : public DownloadFixture
{
protected:
    std::vector<CHeadlessDownloader::Result> RunHost(CQuorvane& client)
    {
        CHeadlessDownloader host(client, FromUTF8(m_folder));
        EXPECT_TRUE(host.Run());
        return host.GetResults();
    }
    std::vector<CHeadlessDownloader::Result> RunHost() { return RunHost(m_client); }

    // A FLAC tone of its own length: tracks of different lengths never
    // decode alike.
    std::string Source(const std::string& name, double seconds)
    {
        const std::string path = m_work.File(name);
        EXPECT_TRUE(MakeTrack(path, "flac", seconds));
        return path;
    }
    // sha256sum of the samples flac decodes from a file; empty when it
    // does not decode.
    std::string Decoded(const std::string& file)
    {
        const std::string out = m_work.File("decoded.sum");
        if (RunQuiet({"sh", "-c", "flac -d -s -c --force-raw-format --endian=little --sign=signed \"$0\" | sha256sum",
                      file},
                     out) != 0 ||
            RunQuiet({"flac", "-s", "-t", file}) != 0)
            return std::string();
        return ReadFile(out).substr(0, 64);
    }
    // Points the override file at the simulator with order closing as given.
    void WriteOverrideFile(bool closeOrders)
    {
        WriteFileAtomic(DownloadTree::Shared().Install() + "Quorvane.xml",
                        "<Quorvane><Token>" + Narrow(KvGetStoreSetting(KvStoreOverrideToken)) +
                            "</Token><WebServiceURL>" + m_sim.BaseURL() + "</WebServiceURL><CloseOrders>" +
                            (closeOrders ? "1" : "0") + "</CloseOrders></Quorvane>\n");
    }
    // Track bodies sent whole ("200") or continued ("206").
    int Fetches(const std::string& status) const
    {
        int count = 0;
        for (const std::string& line : m_sim.Requests("files"))
            count += line.find("\"method\": \"GET\"") != std::string::npos &&
                             line.find("\"outcome\": \"" + status + "\"") != std::string::npos
                         ? 1
                         : 0;
        return count;
    }

    // Each file is a regular file that decodes to exactly one of the
    // sources, no two to the same one, and carries a payload that openssl
    // verifies.
    void ExpectOwnSources(const std::vector<std::string>& files, const std::vector<std::string>& sources)
    {
        std::set<std::string> wanted;
        for (const std::string& source : sources)
            wanted.insert(Decoded(source));
        std::set<std::string> got;
        for (const std::string& file : files)
        {
            SCOPED_TRACE(file);
            ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
            const std::string decoded = Decoded(file);
            EXPECT_NE(decoded, "") << "it does not decode";
            EXPECT_EQ(wanted.count(decoded), 1u) << "it decodes to none of the sources";
            got.insert(decoded);
            EXPECT_TRUE(PayloadVerifies(FindPayload(ReadFile(file)), m_work));
        }
        EXPECT_EQ(got, wanted);
    }
    std::vector<std::string> FinalPaths(const std::vector<CHeadlessDownloader::Result>& results) const
    {
        std::vector<std::string> paths;
        for (const auto& result : results)
            paths.push_back(Narrow(result.finalPath));
        std::sort(paths.begin(), paths.end());
        return paths;
    }
#ifdef KV_STORE_CHECK
    // The downloader without a window, one process per user at the same
    // time on the download folder; each must finish every track.
    void RunPrograms(const std::vector<std::string>& users)
    {
        setenv("QUORVANE_STORE_PASSWORD", "secret", 1);
        std::vector<pid_t> runs;
        for (size_t i = 0; i < users.size(); ++i)
        {
            kvtest::ProgramIO io;
            io.outFile = m_work.File("run" + std::to_string(i) + ".txt");
            io.errFile = io.outFile + ".err";
            runs.push_back(kvtest::Spawn({KV_STORE_CHECK, "--user", users[i], "--download", m_folder, "--uits-key",
                                          DownloadTree::Shared().Dir().File("uits-key.der"), "--uits-key-id",
                                          DownloadTree::Shared().KeyId()},
                                         io));
        }
        for (size_t i = 0; i < runs.size(); ++i)
        {
            ASSERT_GT(runs[i], 0);
            int status = 0;
            ASSERT_EQ(waitpid(runs[i], &status, 0), runs[i]);
            const std::string out = m_work.File("run" + std::to_string(i) + ".txt");
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "a track did not finish:\n" << ReadFile(out) << ReadFile(out + ".err");
        }
        unsetenv("QUORVANE_STORE_PASSWORD");
    }
#endif
    // What is left in the album folder but the delivered files.
    std::vector<std::string> Leftovers(const std::string& folder, const std::set<std::string>& delivered) const
    {
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder))
            if (!delivered.count(entry.path().string()))
                left.push_back(entry.path().filename().string());
        return left;
    }
};

TEST_F(DownloadCollisionTest, TracksOfOneAlbumWithOneNameStartedAtOnceAreBothDelivered)
{
    const std::string first = Source("first.flac", 3);
    const std::string second = Source("second.flac", 4);
    StartStore(State("A", "B",
                     Track(first, "Intro.flac", "flac", "flac", 1, 1, Metadata("T1")) + ", " +
                         Track(second, "Intro.flac", "flac", "flac", 1, 1, Metadata("T2"))));
    // Slow bodies keep both transfers running at once.
    m_sim.SetControl("{\"file_rate\": 150000}");
    const auto results = RunHost();
    ASSERT_EQ(results.size(), 2u);
    for (const auto& result : results)
        EXPECT_EQ(Narrow(result.status), "Finished") << Narrow(result.failureReason);
    const std::string album = m_folder + "/A/B/";
    EXPECT_EQ(FinalPaths(results), (std::vector<std::string>{album + "01-01-Intro (2).flac", album + "01-01-Intro.flac"}));
    ExpectOwnSources({album + "01-01-Intro.flac", album + "01-01-Intro (2).flac"}, {first, second});
    EXPECT_EQ(Leftovers(album, {album + "01-01-Intro.flac", album + "01-01-Intro (2).flac"}),
              std::vector<std::string>()) << "no temporary or claim file stays";
    EXPECT_EQ(CountRequests("orderComplete.php", "closed 501"), 1);
}

TEST_F(DownloadCollisionTest, TwoOrdersOfOneAlbumTitleFetchedByTwoRunsGiveTwoFiles)
{
    const std::string first = Source("first.flac", 3);
    const std::string second = Source("second.flac", 4);
    StartStore(State("Mira", "Lights", Track(first, "Intro.flac", "flac", "flac", 0, 1, Metadata("T1")), 501));
    auto results = RunHost();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(Narrow(results[0].status), "Finished");
    const std::string album = m_folder + "/Mira/Lights/";
    const std::string firstBytes = ReadFile(album + "01-Intro.flac");
    EXPECT_EQ(CountRequests("orderComplete.php", "closed 501"), 1);

    // Later the customer buys the artist's other album of that title; the
    // next start of the program sees only the new order.
    m_sim.Stop();
    StartStore(State("Mira", "Lights", Track(second, "Intro.flac", "flac", "flac", 0, 1, Metadata("T2")), 502));
    m_sim.ClearLog();
    CQuorvane nextStart;
    nextStart.SetCredentials(L"carol", L"secret");
    results = RunHost(nextStart);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(Narrow(results[0].status), "Finished") << Narrow(results[0].failureReason);
    EXPECT_EQ(Narrow(results[0].finalPath), album + "01-Intro (2).flac");
    EXPECT_EQ(Fetches("200"), 1) << "the second purchase is fetched";
    EXPECT_TRUE(ReadFile(album + "01-Intro.flac") == firstBytes) << "the first purchase is untouched";
    ExpectOwnSources({album + "01-Intro.flac", album + "01-Intro (2).flac"}, {first, second});
    EXPECT_EQ(CountRequests("orderComplete.php", "closed 502"), 1);
}

TEST_F(DownloadCollisionTest, AForeignFileAtTheNameStaysAndThePurchaseTakesTheNextOne)
{
    const std::string source = Source("one.flac", 3);
    StartStore(State("A", "B", Track(source, "Song.flac", "flac", "flac", 1, 5, Metadata("T1"))));
    const std::string album = m_folder + "/A/B/";
    fs::create_directories(album);
    WriteFile(album + "01-05-Song.flac", "already here");
    // So is a file of the first numbered name, and a folder at the next.
    WriteFile(album + "01-05-Song (2).flac", "mine too");
    fs::create_directories(album + "01-05-Song (3).flac");
    const auto results = RunHost();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(Narrow(results[0].status), "Finished") << Narrow(results[0].failureReason);
    EXPECT_EQ(Narrow(results[0].finalPath), album + "01-05-Song (4).flac");
    EXPECT_EQ(ReadFile(album + "01-05-Song.flac"), "already here");
    EXPECT_EQ(ReadFile(album + "01-05-Song (2).flac"), "mine too");
    ExpectOwnSources({album + "01-05-Song (4).flac"}, {source});
    EXPECT_EQ(CountRequests("orderComplete.php", "closed 501"), 1);
}

TEST_F(DownloadCollisionTest, ADeliveredPurchaseIsKnownByItsPayloadAndADamagedOneIsNot)
{
    const std::string source = Source("one.flac", 3);
    StartStore(State("A", "B", Track(source, "Song.flac", "flac", "flac", 0, 1, Metadata("T1"))));
    // Orders stay open, so that each start of the program offers the track.
    WriteOverrideFile(false);
    EXPECT_EQ(Narrow(RunHost()[0].status), "Finished");
    const std::string file = m_folder + "/A/B/01-Song.flac";
    const std::string delivered = ReadFile(file);

    struct Case
    {
        const char* what;
        bool damage;
        const char* finalName;
        int fetches;
    } cases[] = {
        {"the file as filed is this purchase", false, "01-Song.flac", 0},
        {"a file whose audio changed is not", true, "01-Song (2).flac", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.damage)
        {
            std::string bytes = delivered;
            const size_t at = size_t(FlacFramesOffset(bytes)) + 100;
            ASSERT_LT(at, bytes.size());
            bytes[at] = char(bytes[at] ^ 0x40);
            WriteFile(file, bytes);
        }
        m_sim.ClearLog();
        CQuorvane nextStart;
        nextStart.SetCredentials(L"carol", L"secret");
        const auto results = RunHost(nextStart);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(Narrow(results[0].status), "Finished");
        EXPECT_EQ(Narrow(results[0].finalPath), m_folder + "/A/B/" + c.finalName);
        EXPECT_EQ(Fetches("200"), c.fetches);
    }
    EXPECT_FALSE(fs::exists(m_folder + "/A/B/01-Song (3).flac"));
}

TEST_F(DownloadCollisionTest, AFailedTransferKeepsItsNumberedNameForTheNextRun)
{
    const std::string source = Source("one.flac", 30);
    StartStore(State("A", "B", Track(source, "Song.flac", "flac", "flac", 0, 1, Metadata("T1"))));
    const std::string album = m_folder + "/A/B/";
    fs::create_directories(album);
    WriteFile(album + "01-Song.flac", "somebody else's");
    m_sim.SetControl("{\"drop_mid_body\": true}");
    auto results = RunHost();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(Narrow(results[0].status), "Failed");
    ASSERT_TRUE(fs::exists(album + "01-Song (2).track_qvdownload"));

    // The foreign file goes; the download still continues its own
    // temporary file under its own name.
    fs::remove(album + "01-Song.flac");
    m_sim.SetControl("{}");
    m_sim.ClearLog();
    results = RunHost();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(Narrow(results[0].status), "Finished");
    EXPECT_EQ(Narrow(results[0].finalPath), album + "01-Song (2).flac");
    EXPECT_EQ(Fetches("206"), 1);
    EXPECT_EQ(Fetches("200"), 0);
    ExpectOwnSources({album + "01-Song (2).flac"}, {source});
    EXPECT_FALSE(fs::exists(album + "01-Song.flac"));
    EXPECT_EQ(CountRequests("orderComplete.php", "closed 501"), 1);
}

#ifdef KV_STORE_CHECK
TEST_F(DownloadCollisionTest, TwoDownloaderProcessesOnOneFolderNeverShareAFile)
{
    // Two customers bought albums that file under the same names; each
    // runs the downloader without a window on one folder at the same time.
    std::vector<std::string> sources;
    std::string albums[2];
    for (int customer = 0; customer < 2; ++customer)
    {
        std::string tracks;
        for (int track = 1; track <= 3; ++track)
        {
            sources.push_back(Source("s" + std::to_string(customer) + std::to_string(track) + ".flac",
                                     2 + customer + track * 0.25));
            tracks += std::string(track > 1 ? ", " : "") + "{\"valbum_title\": \"B\", \"file\": \"" + sources.back() +
                      "\", \"file_name\": \"Part.flac\", \"format\": \"flac\", \"convert\": \"flac\", "
                      "\"track_number\": " +
                      std::to_string(track) + ", \"uits_metadata\": \"" +
                      Metadata("T" + std::to_string(customer) + std::to_string(track)) + "\"}";
        }
        albums[customer] = "{\"id\": " + std::to_string(501 + customer) + ", \"customer\": \"" +
                           (customer ? "dave" : "carol") +
                           "\", \"open\": true, \"albums\": [{\"artist_name\": \"A\", \"tracks\": [" + tracks + "]}]}";
    }
    StartStore("{\"customers\": [{\"username\": \"carol\", \"password\": \"secret\"}, {\"username\": \"dave\", "
               "\"password\": \"secret\"}], \"orders\": [" +
               albums[0] + ", " + albums[1] + "]}");
    m_sim.SetControl("{\"file_rate\": 200000}");
    RunPrograms({"carol", "dave"});
    const std::string album = m_folder + "/A/B/";
    std::vector<std::string> files;
    std::set<std::string> delivered;
    for (int track = 1; track <= 3; ++track)
        for (const char* name : {"-Part.flac", "-Part (2).flac"})
        {
            files.push_back(album + "0" + std::to_string(track) + name);
            delivered.insert(files.back());
        }
    ExpectOwnSources(files, sources);
    EXPECT_EQ(Leftovers(album, delivered), std::vector<std::string>());
    EXPECT_EQ(CountRequests("orderComplete.php", "closed 501"), 1);
    EXPECT_EQ(CountRequests("orderComplete.php", "closed 502"), 1);
}

TEST_F(DownloadCollisionTest, TwoProgramsOfOneCustomerOnOneFolderFileEachTrackOnce)
{
    // The program started twice: the second waits for the first one's
    // files instead of fetching every purchase again under a new name.
    std::vector<std::string> sources;
    std::string tracks;
    for (int track = 1; track <= 3; ++track)
    {
        sources.push_back(Source("s" + std::to_string(track) + ".flac", 2 + track * 0.25));
        tracks += std::string(track > 1 ? ", " : "") +
                  Track(sources.back(), "Part.flac", "flac", "flac", 0, track, Metadata("T" + std::to_string(track)));
    }
    StartStore(State("A", "B", tracks));
    m_sim.SetControl("{\"file_rate\": 200000}");
    RunPrograms({"carol", "carol"});
    const std::string album = m_folder + "/A/B/";
    std::vector<std::string> files;
    for (int track = 1; track <= 3; ++track)
        files.push_back(album + "0" + std::to_string(track) + "-Part.flac");
    ExpectOwnSources(files, sources);
    EXPECT_EQ(Leftovers(album, std::set<std::string>(files.begin(), files.end())), std::vector<std::string>());
    EXPECT_EQ(Fetches("200"), 3) << "each purchase is fetched once";
}
#endif

} // namespace
