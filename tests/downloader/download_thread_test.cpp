// Several download workers at once under one host: they run side by side up
// to the limit, hand their status over under their own lock while the host
// reads it, and report the order once. Built to run under ThreadSanitizer.
#include "StoreSimSupport.h"

#include "downloader/CHeadlessDownloader.h"
#include "downloader/CQuorvane.h"
#include "downloader/QuorvanDownloadThread.h"
#include "web/CFileLoader.h"

#include <filesystem>

using namespace storetest;

namespace {

class DownloadThreadTest : public StoreSimFixture
{
};

// Reads every worker's state whenever one reports, as a list row would.
class ReadingHost : public CHeadlessDownloader
{
public:
    using CHeadlessDownloader::CHeadlessDownloader;
    void RefreshDownload(int downloadId) override
    {
        if (QuorvanDownloadThread* thread = FindThread(downloadId))
        {
            m_reads += thread->GetStatusText().GetLength() > 0 ? 1 : 0;
            m_lastFraction = thread->GetDownloadFraction();
        }
    }
    int m_reads = 0;
    float m_lastFraction = 0;
};

TEST_F(DownloadThreadTest, ThreeWorkersRunAtOnceAndTheOrderIsReportedOnce)
{
    KvInstallFileLoaderHooks();
    std::string tracks;
    std::vector<std::string> bodies;
    for (int i = 0; i < 5; ++i)
    {
        std::string body(400000 + i * 1000, '\0');
        for (size_t j = 0; j < body.size(); ++j)
            body[j] = char((j * (i + 3)) % 253);
        const std::string file = m_install.File("t" + std::to_string(i) + ".ogg");
        WriteFile(file, body);
        bodies.push_back(body);
        tracks += std::string(i ? ", " : "") + "{\"valbum_title\": \"B\", \"file\": \"" + file + "\", \"file_name\": \"Part " +
                  std::to_string(i) + ".ogg\", \"format\": \"ogg\", \"convert\": \"ogg\", \"track_number\": " +
                  std::to_string(i + 1) + "}";
    }
    ASSERT_TRUE(m_sim.Start(*s_certs,
                            "{\"customers\": [{\"username\": \"dave\", \"password\": \"pw\"}], \"orders\": [{\"id\": "
                            "88, \"customer\": \"dave\", \"open\": true, \"albums\": [{\"artist_name\": \"A\", "
                            "\"tracks\": [" +
                                tracks + "]}]}]}"));
    WriteOverride(m_install, Narrow(KvGetStoreSetting(KvStoreOverrideToken)), m_sim.BaseURL());
    // Slow bodies keep the first three running while the rest wait.
    m_sim.SetControl("{\"stall\": 0.5, \"stall_scripts\": [\"files\"]}");

    CQuorvane client;
    client.SetCredentials(L"dave", L"pw");
    const std::string folder = m_install.File("Downloads");
    ReadingHost host(client, KvString(Wide(folder).c_str()));
    ASSERT_TRUE(host.Run());
    EXPECT_EQ(host.GetPeakRunning(), 3);
    ASSERT_EQ(host.GetResults().size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(Narrow(host.GetResults()[i].status), "Finished") << i;
        EXPECT_TRUE(ReadFile(folder + "/A/B/0" + std::to_string(i + 1) + "-Part " + std::to_string(i) + ".ogg") ==
                    bodies[i])
            << i;
    }
    EXPECT_GT(host.m_reads, 5);
    int closed = 0;
    for (const std::string& line : m_sim.Requests("orderComplete.php"))
        closed += line.find("closed 88") != std::string::npos ? 1 : 0;
    EXPECT_EQ(closed, 1);
}

} // namespace
