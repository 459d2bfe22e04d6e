// Workers that load the input plug-ins at the same time: three at once sign
// FLAC and WAV purchases through the plug-ins (each loaded for the first
// time by whichever worker gets there first), two of them under one name.
// Built to run under ThreadSanitizer: a plug-in's start-up must not touch
// what the other workers read (the process's locale among it), and the
// claims on names must keep the two alike-named tracks apart.
#include "DownloadTestSupport.h"

#include "downloader/CHeadlessDownloader.h"

#include <filesystem>
#include <set>

using namespace downloadtest;

namespace {

namespace fs = std::filesystem;

class DownloadPluginsThreadTest : public DownloadFixture
{
};

TEST_F(DownloadPluginsThreadTest, WorkersThatLoadPlugInsAtOnceEachFileTheirOwnSignedTrack)
{
    struct Purchase
    {
        const char* source;
        const char* kind;
        const char* fileName;
        int track;
        const char* finalName;
    } purchases[] = {
        {"a.flac", "flac", "Intro.flac", 1, "01-Intro.flac"},
        {"b.wav", "wav", "Song.wav", 2, "02-Song.wav"},
        {"c.flac", "flac", "Intro.flac", 1, "01-Intro (2).flac"},
        {"d.wav", "wav", "Tune.wav", 3, "03-Tune.wav"},
    };
    std::string tracks;
    for (size_t i = 0; i < std::size(purchases); ++i)
    {
        const Purchase& p = purchases[i];
        ASSERT_TRUE(MakeTrack(m_work.File(p.source), p.kind, 1 + 0.5 * double(i)));
        tracks += std::string(i ? ", " : "") + Track(m_work.File(p.source), p.fileName, p.kind, p.kind, 0, p.track,
                                                      Metadata("T" + std::to_string(i)));
    }
    StartStore(State("A", "B", tracks));
    CHeadlessDownloader host(m_client, FromUTF8(m_folder));
    ASSERT_TRUE(host.Run());
    EXPECT_EQ(host.GetPeakRunning(), 3);
    ASSERT_EQ(host.GetResults().size(), std::size(purchases));
    std::set<std::string> filed;
    for (const auto& result : host.GetResults())
    {
        EXPECT_EQ(Narrow(result.status), "Finished") << Narrow(result.failureReason);
        filed.insert(Narrow(result.finalPath));
    }
    for (const Purchase& p : purchases)
    {
        const std::string file = m_folder + "/A/B/" + p.finalName;
        SCOPED_TRACE(file);
        EXPECT_EQ(filed.count(file), 1u);
        EXPECT_TRUE(PayloadVerifies(FindPayload(ReadFile(file)), m_work));
    }
    EXPECT_EQ(CountRequests("orderComplete.php", "closed 501"), 1);
}

} // namespace
