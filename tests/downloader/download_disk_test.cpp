// The download job when the disk says no, against the store simulator: a
// payload write that fails, a disk too full for the transfer or for the
// payload, and a folder that cannot be written. The track ends "Failed"
// with the reason a row shows, nothing is reported, no final file is left,
// and the next run, once the disk has room, delivers the signed file.
#include "DownloadTestSupport.h"
#include "ScopedTmpfs.h"

#include "downloader/CHeadlessDownloader.h"
#include "downloader/CPluginUITSFileAccess.h"
#include "downloader/QuorvanDownloadThread.h"
#include "runtime/CLogManager.h"

#include <filesystem>
#include <memory>

#include <unistd.h>

using namespace downloadtest;
using kvtest::ScopedTmpfs;

namespace {

namespace fs = std::filesystem;

// The plug-in's access to a file, whose writes all fail.
class FailingWrites : public IKvUITSFileAccess
{
public:
    explicit FailingWrites(IKvUITSFileAccess* inner) : m_inner(inner) {}
    bool GetField(const wchar_t* name, KvString& value) override { return m_inner->GetField(name, value); }
    bool SetField(const wchar_t* name, const wchar_t* value) override { return m_inner->SetField(name, value); }
    int Close() override { return 0; }

private:
    std::unique_ptr<IKvUITSFileAccess> m_inner;
};

IKvUITSFileAccess* OpenWithFailingWrites(const KvFilename& file)
{
    IKvUITSFileAccess* inner = KvCreatePluginUITSFileAccess(file);
    return inner ? new FailingWrites(inner) : nullptr;
}

class DownloadDiskTest : public DownloadFixture
{
protected:
    void SetUp() override
    {
        DownloadFixture::SetUp();
        if (CLogManager* log = GetLogManager(true))
            log->SetSettings(KV_LOG_ALL_TYPES, false, true);
    }
    void TearDown() override { KvInstallPluginUITSFileAccess(); }

    std::vector<CHeadlessDownloader::Result> RunHost(CQuorvane& client)
    {
        CHeadlessDownloader host(client, FromUTF8(m_folder));
        EXPECT_TRUE(host.Run());
        return host.GetResults();
    }
    std::vector<CHeadlessDownloader::Result> RunHost() { return RunHost(m_client); }
    // A FLAC without padding: a payload can only go in by writing the
    // whole file anew.
    std::string Unpadded(const std::string& name, double seconds)
    {
        const std::string wav = m_work.File(name + ".wav");
        const std::string flac = m_work.File(name);
        EXPECT_TRUE(MakeTrack(wav, "wav", seconds));
        EXPECT_EQ(RunQuiet({"flac", "-s", "-f", "--no-padding", "-o", flac, wav}), 0);
        return flac;
    }
    // Nothing but folders and temporary files under the download folder.
    void ExpectNoFinalFile() const
    {
        for (const auto& entry : fs::recursive_directory_iterator(m_folder))
        {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(entry.is_directory() || name.find("_qvdownload") != std::string::npos) << name;
        }
    }
    void ExpectFailed(const std::vector<CHeadlessDownloader::Result>& results, const char* reason) const
    {
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(Narrow(results[0].status), "Failed");
        EXPECT_EQ(Narrow(results[0].failureReason), reason);
        ExpectNoFinalFile();
        EXPECT_EQ(CountRequests("orderComplete.php"), 0) << "a failed track leaves its order open";
    }
    void ExpectSignedDelivery(const std::vector<CHeadlessDownloader::Result>& results, const std::string& file)
    {
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(Narrow(results[0].status), "Finished") << Narrow(results[0].failureReason);
        EXPECT_EQ(Narrow(results[0].finalPath), file);
        EXPECT_EQ(RunQuiet({"flac", "-s", "-t", file}), 0);
        EXPECT_TRUE(PayloadVerifies(FindPayload(ReadFile(file)), m_work));
        EXPECT_EQ(CountRequests("orderComplete.php", "closed 501"), 1);
    }
    // Whether the log came to hold the text (its lines may be written
    // behind).
    static bool Logged(const std::string& text)
    {
        CLogManager* log = GetLogManager(false);
        wchar_t* name = log ? log->GetLogFileName() : nullptr;
        const std::string file = name ? Narrow(KvString(name)) : std::string();
        SysFreeString(name);
        for (int i = 0; i < 50 && !file.empty(); ++i)
        {
            if (ReadFile(file).find(text) != std::string::npos)
                return true;
            usleep(100 * 1000);
        }
        return false;
    }
};

TEST_F(DownloadDiskTest, APayloadWriteThatFailsReportsNothingAndTheNextRunSigns)
{
    const std::string source = m_work.File("one.flac");
    ASSERT_TRUE(MakeTrack(source, "flac", 2));
    StartStore(State("A", "B", Track(source, "Song.flac", "flac", "flac", 0, 1, Metadata("T1"))));
    KvSetUITSFileAccessFactory(&OpenWithFailingWrites);
    ExpectFailed(RunHost(), "the payload could not be saved");
    EXPECT_FALSE(fs::exists(m_folder + "/A/B/01-Song.track_qvdownload")) << "a half-written file is not kept";

    KvInstallPluginUITSFileAccess();
    m_sim.ClearLog();
    ExpectSignedDelivery(RunHost(), m_folder + "/A/B/01-Song.flac");
}

TEST_F(DownloadDiskTest, AFullDiskFailsTheTrackWithItsReasonUntilThereIsRoom)
{
    const std::string flac = Unpadded("one.flac", 3);
    const std::string wav = m_work.File("one.wav");
    ASSERT_TRUE(MakeTrack(wav, "wav", 3));
    const long long flacSize = (long long)fs::file_size(flac);
    const long long wavSize = (long long)fs::file_size(wav);
    struct Case
    {
        const char* what;
        std::string source;
        const char* format;
        long long disk;
        const char* logged;
    } cases[] = {
        // The system's words for the failed write are logged.
        {"the transfer does not fit", flac, "flac", flacSize / 2, "No space left on device"},
        // The file fits, but writing it anew with its payload does not.
        {"the payload does not fit", flac, "flac", flacSize + 64 * 1024, "the payload could not be saved"},
        // The WAV and its FLAC fit, but the FLAC written anew with its tags
        // and payload does not.
        {"the tags of a conversion do not fit", wav, "wav", wavSize + flacSize + 32 * 1024, "the tags could not be saved"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScopedTmpfs disk(m_folder, c.disk);
        if (!disk.IsMounted())
        {
            GTEST_SKIP() << "a full disk needs a tmpfs, which only root can mount";
        }
        // Each case with an open order of its own and a client that finds it.
        m_sim.Stop();
        StartStore(State("A", "B", Track(c.source, "Song.flac", c.format, "flac", 0, 1, Metadata("T1"))));
        m_sim.ClearLog();
        CQuorvane client;
        client.SetCredentials(L"carol", L"secret");
        ExpectFailed(RunHost(client), "disk full");
        EXPECT_TRUE(Logged(c.logged));

        m_sim.ClearLog();
        ASSERT_TRUE(disk.Resize(4 * wavSize + (1 << 20)));
        ExpectSignedDelivery(RunHost(client), m_folder + "/A/B/01-Song.flac");
    }
}

TEST_F(DownloadDiskTest, AFolderThatCannotBeWrittenFailsTheTrackWithItsReason)
{
    const std::string source = m_work.File("one.flac");
    ASSERT_TRUE(MakeTrack(source, "flac", 2));
    StartStore(State("A", "B", Track(source, "Song.flac", "flac", "flac", 0, 1, Metadata("T1"))));
    // A read-only mount where the test may mount one; a folder without
    // write permission for everybody else (it does not stop root).
    ScopedTmpfs disk(m_folder, 1 << 20);
    if (disk.IsMounted())
    {
        ASSERT_TRUE(disk.MakeReadOnly());
    }
    else if (geteuid() != 0)
    {
        fs::permissions(m_folder, fs::perms::owner_read | fs::perms::owner_exec);
    }
    else
    {
        GTEST_SKIP() << "root without mounts cannot be kept from writing";
    }
    ExpectFailed(RunHost(), "folder not writable");
    if (!disk.IsMounted())
        fs::permissions(m_folder, fs::perms::owner_all);
}

} // namespace
