// The update check against tools/testserver over HTTPS: which feed and entry
// it takes, what it decides, the package it downloads (name, folder, pruning,
// resume) and the status and settings it leaves. Each check runs on the test
// thread; the check thread itself is tested in release_check_thread_test.
#include "ReleaseTestSupport.h"

#include "runtime/CLogManager.h"
#include "runtime/KvLog.h"
#include "settings/KvSettingsDefaults.h"
#include "system/KvVersionNumber.h"

#include <utime.h>

using namespace releasetest;

namespace {

const std::wstring kUpToDate = L"Quorvane Test is up to date (1.0.0)";
const std::wstring kProblem = L"There was a problem checking for updates.";
const std::wstring kReady = L"An update is ready to install.";

class ReleaseCheckTest : public ReleaseTest
{
protected:
    // One check on this thread; the status it ends with.
    bool Check(std::wstring* status = nullptr)
    {
        CReleaseChannels channels(nullptr);
        const bool ok = channels.RunCheck();
        if (status)
            *status = channels.GetStatusText().GetString();
        return ok;
    }
    static std::wstring PendingPath()
    {
        KvString path;
        CReleaseChannels::GetPendingInstall(&path, nullptr);
        return path.GetString();
    }
    static std::wstring PendingVersion()
    {
        KvString version;
        CReleaseChannels::GetPendingInstall(nullptr, &version);
        return version.GetString();
    }
};

TEST_F(ReleaseCheckTest, TheEntryOfThisProgramOnLinuxIsTakenByNameInAnyCase)
{
    Serve("/ch/stable/index.xml", Feed({Entry("9.0.0", "https://localhost:1/windows.exe", "QuorvaneDownloader", "Windows"),
                                        Entry("8.0.0", "pkg/other.deb", "SomeOtherProgram", "Linux"),
                                        Entry("1.0.0", "pkg/p.deb", "quorvaneDOWNLOADER", "linux"),
                                        Entry("7.0.0", "pkg/later.deb")},
                                       " version=\"5\""));
    StartServer();
    ServeBaseAndProduct();
    std::wstring status;
    EXPECT_TRUE(Check(&status));
    // The third entry says this version: up to date, nothing downloaded.
    EXPECT_EQ(status, kUpToDate);
    EXPECT_EQ(UserInt(L"Release Channel - Last Check For Updates Success"), 1);
    EXPECT_NE(Narrow(UserString(L"Release Channel - Last Check For Updates Date")).find(" GMT"), std::string::npos);
    EXPECT_FALSE(CReleaseChannels::GetPendingInstall(nullptr, nullptr));
}

TEST_F(ReleaseCheckTest, TheDecisionFollowsTheVersionAndTheAddress)
{
    struct Case
    {
        const char* what;
        std::string running;
        FeedEntry entry;
        bool ok;
        std::wstring status;
        std::wstring pending;
    } cases[] = {
        {"same version", "1.2.0", Entry("1.2.0", "pkg/p.deb"), true, L"Quorvane Test is up to date (1.2.0)", L""},
        {"older entry", "1.2.0", Entry("1.1.9", "pkg/p.deb"), true, L"Quorvane Test is up to date (1.2.0)", L""},
        {"newer without address", "1.0.0", Entry("2.0.0", ""), true, kUpToDate, L""},
        {"newer in the revision only", "1.0.0", Entry("1.0.0.1", "pkg/p.deb"), true, kReady, L"1.0.0.1"},
        {"version 0", "1.0.0", Entry("0.0", "pkg/p.deb"), false, kProblem, L""},
    };
    Serve("/ch/stable/index.xml", "");
    ServeFile("/ch/stable/pkg/p.deb", m_work.File("p.deb"));
    StartServer();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CReleaseChannels::SetPendingInstall(L"", L"");
        std::filesystem::copy_file(MakePackage("quorvane-downloader", c.entry.version), m_work.File("p.deb"),
                                   std::filesystem::copy_options::overwrite_existing);
        Serve("/ch/stable/index.xml", Feed({c.entry}));
        ServeBaseAndProduct("QuorvaneDownloader", c.running);
        std::wstring status;
        EXPECT_EQ(Check(&status), c.ok);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(PendingVersion(), c.pending);
        if (!c.pending.empty())
        {
            EXPECT_EQ(PendingPath(), Wide(DefaultFolder() + "QuorvaneDownloader10000.deb"));
        }
    }
}

TEST_F(ReleaseCheckTest, PackageFilesAreNamedAfterTheProgramAndTheVersion)
{
    Serve("/ch/stable/index.xml", "");
    ServeFile("/ch/stable/p.deb", m_work.File("p.deb"));
    StartServer();
    for (const auto& [version, file] : {std::pair<std::string, std::string>{"1.2.5", "DownLoader12005.deb"},
                                        {"10.0.123.7", "DownLoader100123.deb"}})
    {
        std::filesystem::copy_file(MakePackage("quorvane-downloader", version), m_work.File("p.deb"),
                                   std::filesystem::copy_options::overwrite_existing);
        Serve("/ch/stable/index.xml", Feed({Entry(version, "p.deb", "Down Loader")}));
        ServeBaseAndProduct("Down Loader", "1.0.0");
        EXPECT_TRUE(Check()) << version;
        EXPECT_EQ(PendingPath(), Wide(DefaultFolder() + file));
        EXPECT_TRUE(ReadFile(DefaultFolder() + file) == ReadFile(m_work.File("p.deb")));
    }
    EXPECT_STREQ(CReleaseChannels::GetPackageFileName(L" A b ", ParseVersionNumber(L"0.0.7")).GetString(),
                 L"Ab00007.deb");
    EXPECT_STREQ(CReleaseChannels::GetPackageFileName(L"X", ParseVersionNumber(L"3.14.1234")).GetString(),
                 L"X3141234.deb");
}

TEST_F(ReleaseCheckTest, TheBetaFeedFallsBackToTheLatestFolder)
{
    ServeStatus("/ch/beta/Secret99/index.xml", 404);
    Serve("/ch/latest/index.xml", Feed({Entry("1.1.0", "pkg/p.deb")}));
    ServeFile("/ch/latest/pkg/p.deb", MakePackage("quorvane-downloader", "1.1.0"));
    StartServer();
    ServeBaseAndProduct();
    SetChannel(CReleaseChannels::ChannelBeta, L"Secret99");

    CLogManager log;
    CLogToStringItem lines(1);
    std::wstring status;
    EXPECT_TRUE(Check(&status));
    EXPECT_EQ(status, kReady);
    EXPECT_EQ(PendingVersion(), L"1.1.0");

    // The relative address went to the latest folder; the password never
    // reached the log, which shows the beta feed with "****".
    std::string text;
    for (int i = 0; i < lines.GetLines().GetCount(); ++i)
        text += Narrow(lines.GetLines()[i]) + "\n";
    EXPECT_NE(text.find("/ch/latest/pkg/p.deb"), std::string::npos) << text;
    EXPECT_NE(text.find("/ch/beta/****/index.xml"), std::string::npos) << text;
    EXPECT_EQ(text.find("Secret99"), std::string::npos) << text;
}

TEST_F(ReleaseCheckTest, AFallbackFeedMustBeOfVersionOne)
{
    ServeStatus("/ch/beta/Secret99/index.xml", 404);
    Serve("/ch/latest/index.xml", Feed({Entry("1.0.0", "")}, ""));
    StartServer();
    ServeBaseAndProduct();
    SetChannel(CReleaseChannels::ChannelBeta, L"Secret99");
    std::wstring status;
    EXPECT_FALSE(Check(&status));
    EXPECT_EQ(status, kProblem);
    EXPECT_EQ(UserInt(L"Release Channel - Last Check For Updates Success"), 0);

    Serve("/ch/latest/index.xml", Feed({Entry("1.0.0", "")}, " version=\"2\""));
    EXPECT_FALSE(Check());
    Serve("/ch/latest/index.xml", Feed({Entry("1.0.0", "")}, " version=\"1\""));
    EXPECT_TRUE(Check());
}

TEST_F(ReleaseCheckTest, TheFourthFallbackInARowMovesToTheLatestChannel)
{
    ServeStatus("/ch/beta/Secret99/index.xml", 404);
    Serve("/ch/latest/index.xml", Feed({Entry("1.0.0", "")}));
    StartServer();
    ServeBaseAndProduct();
    SetChannel(CReleaseChannels::ChannelBeta, L"Secret99");
    const KvString passphrase = KvGetPassphrase(KvPassphraseReleaseChannel);
    CReleaseChannels channels(nullptr);
    for (int run = 1; run <= 4; ++run)
    {
        EXPECT_TRUE(channels.RunCheck()) << run;
        const int expected = run < 4 ? CReleaseChannels::ChannelBeta : CReleaseChannels::ChannelLatest;
        EXPECT_EQ(UserInt(L"Release Channel - Channel"), expected) << run;
        EXPECT_STREQ(KvOptionsKey(L"Installer").ReadString(L"Release Channel - Password", L"", 0, passphrase),
                     run < 4 ? L"Secret99" : L"")
            << run;
    }
    // Stored enciphered: the plain text is nowhere in the settings.
    KvOptionsKey key(L"Installer");
    EXPECT_EQ(Narrow(key.ReadString(L"Release Channel - Password")).find("Secret99"), std::string::npos);
}

TEST_F(ReleaseCheckTest, AnInvalidBetaPasswordChecksTheLatestChannel)
{
    // Each feed announces a version of its own.
    Serve("/ch/beta/ab/index.xml", Feed({WithMessage(Entry("1.0.0", ""), "beta feed")}));
    Serve("/ch/beta/bad-pass/index.xml", Feed({WithMessage(Entry("1.0.0", ""), "beta feed")}));
    Serve("/ch/latest/index.xml", Feed({WithMessage(Entry("1.0.0", ""), "latest feed")}));
    StartServer();
    ServeBaseAndProduct();
    for (const wchar_t* password : {L"ab", L"bad-pass", L"", L"AveryLongPassword1"})
    {
        SetChannel(CReleaseChannels::ChannelBeta, password);
        std::wstring status;
        EXPECT_TRUE(Check(&status));
        EXPECT_EQ(status, L"latest feed") << password;
        // The stored channel stays as chosen.
        EXPECT_EQ(UserInt(L"Release Channel - Channel"), CReleaseChannels::ChannelBeta);
    }
}

TEST_F(ReleaseCheckTest, APendingPackageOfThatVersionIsNotFetchedAgain)
{
    Serve("/ch/stable/index.xml", Feed({Entry("1.1.0", "pkg/p.deb")}));
    ServeStatus("/ch/stable/pkg/p.deb", 500);
    StartServer();
    ServeBaseAndProduct();
    const std::string waiting = MakePackage("quorvane-downloader", "1.1.0");
    CReleaseChannels::SetPendingInstall(W(waiting), L"1.1.0");
    std::wstring status;
    EXPECT_TRUE(Check(&status));
    EXPECT_EQ(status, kReady);
    EXPECT_EQ(PendingPath(), Wide(waiting));
    EXPECT_FALSE(Exists(DefaultFolder() + "QuorvaneDownloader11000.deb"));

    // Another version is fetched (and here fails), the older one stays pending.
    Serve("/ch/stable/index.xml", Feed({Entry("1.2.0", "pkg/p.deb")}));
    EXPECT_FALSE(Check(&status));
    EXPECT_EQ(status, kReady);
    EXPECT_EQ(UserInt(L"Release Channel - Last Check For Updates Success"), 0);
}

TEST_F(ReleaseCheckTest, TheDownloadFolderIsPrunedToItsNewestFiles)
{
    Serve("/ch/stable/index.xml", Feed({Entry("1.1.0", "pkg/p.deb")}));
    ServeFile("/ch/stable/pkg/p.deb", MakePackage("quorvane-downloader", "1.1.0"));
    StartServer();
    ServeBaseAndProduct();
    for (int keep : {0, 5})
    {
        std::filesystem::remove_all(DefaultFolder());
        std::filesystem::create_directories(DefaultFolder() + "sub");
        for (int i = 0; i < 7; ++i)
        {
            const std::string file = DefaultFolder() + "old" + std::to_string(i);
            WriteFile(file, "x");
            struct utimbuf times = {1000000000 + i * 1000, 1000000000 + i * 1000};
            utime(file.c_str(), &times);
        }
        CReleaseChannels::SetPendingInstall(L"", L"");
        CReleaseChannelSettings settings;
        settings.Load();
        settings.DownloadsToKeep = keep;
        settings.Save();
        EXPECT_TRUE(Check()) << keep;
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(Exists(DefaultFolder() + "old" + std::to_string(i)), keep == 0 || i >= 2) << keep << " " << i;
        EXPECT_TRUE(Exists(DefaultFolder() + "sub"));
        EXPECT_TRUE(Exists(DefaultFolder() + "QuorvaneDownloader11000.deb"));
    }
}

TEST_F(ReleaseCheckTest, AConfiguredFolderGetsTheProgramsSubfolder)
{
    Serve("/ch/stable/index.xml", Feed({Entry("1.1.0", "pkg/p.deb")}));
    ServeFile("/ch/stable/pkg/p.deb", MakePackage("quorvane-downloader", "1.1.0"));
    StartServer();
    ServeBaseAndProduct();
    struct Case
    {
        const char* what;
        std::string configured;
        std::string expected;
        bool kept;
    } cases[] = {
        {"a folder of its own", m_work.File("updates") + "//", m_work.File("updates/QuorvaneDownloader/"), true},
        // One inside the default folder is not kept: the default is used.
        {"inside the default folder", DefaultFolder() + "Mine", DefaultFolder(), false},
        {"one that cannot be made", "/proc/no-such-folder", DefaultFolder(), true},
        {"a relative one", "relative/folder", DefaultFolder(), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CReleaseChannels::SetPendingInstall(L"", L"");
        KvOptionsKey(L"Installer").WriteString(L"Release Channel - Download Folder", W(c.configured));
        EXPECT_TRUE(Check());
        EXPECT_EQ(PendingPath(), Wide(c.expected + "QuorvaneDownloader11000.deb"));
        EXPECT_EQ(UserString(L"Release Channel - Download Folder") == L"<missing>", !c.kept);
    }
}

TEST_F(ReleaseCheckTest, APartialPackageIsResumedWithARangeRequest)
{
    const std::string package = MakePackage("quorvane-downloader", "1.1.0", 400000);
    const size_t size = std::filesystem::file_size(package);
    // Every reply breaks off after three quarters of the package: only a
    // request for the rest (a Range) can complete it.
    const size_t cut = size * 3 / 4;
    Serve("/ch/stable/index.xml", Feed({Entry("1.1.0", "pkg/p.deb")}));
    ServeFile("/ch/stable/pkg/p.deb", package, {{"drop", std::to_string(cut)}});
    StartServer();
    ServeBaseAndProduct();
    const std::string target = DefaultFolder() + "QuorvaneDownloader11000.deb";
    std::wstring status;
    EXPECT_FALSE(Check(&status));
    EXPECT_EQ(status, kProblem);
    ASSERT_TRUE(Exists(target));
    const size_t kept = std::filesystem::file_size(target);
    EXPECT_GT(kept, 0u);
    EXPECT_LE(kept, cut);
    ASSERT_LE(size - kept, cut) << "the rest would not fit under the cut";
    EXPECT_FALSE(CReleaseChannels::GetPendingInstall(nullptr, nullptr));

    EXPECT_TRUE(Check(&status));
    EXPECT_EQ(status, kReady);
    EXPECT_TRUE(ReadFile(target) == ReadFile(package));
}

TEST_F(ReleaseCheckTest, ProgressShowsWholePercentsUpToAHundred)
{
    CReleaseChannels channels(nullptr);
    struct Case
    {
        float fraction;
        const wchar_t* status;
    } cases[] = {{0.004f, L"Downloading 0%"},   {0.995f, L"Downloading 100%"}, {1.2f, L"Downloading 100%"},
                 {0.5f, L"Downloading 50%"},    {0.016f, L"Downloading 2%"},   {-0.5f, L"Downloading 0%"},
                 {0.0f, L"Downloading 0%"}};
    for (const Case& c : cases)
    {
        channels.OnProgress(c.fraction);
        EXPECT_STREQ(channels.GetStatusText().GetString(), c.status) << c.fraction;
        KvString url(L"x");
        EXPECT_FALSE(channels.GetStatusURL(url));
    }
}

TEST_F(ReleaseCheckTest, ChannelsHaveNamesFoldersAndIntervals)
{
    EXPECT_STREQ(CReleaseChannels::GetChannelName(0, true).GetString(), L"Stable (recommended)");
    EXPECT_STREQ(CReleaseChannels::GetChannelName(1, true).GetString(), L"Latest (may be less stable)");
    EXPECT_STREQ(CReleaseChannels::GetChannelName(2, false).GetString(), L"Beta");
    EXPECT_STREQ(CReleaseChannels::GetChannelName(3, true).GetString(), L"");
    EXPECT_STREQ(CReleaseChannels::GetChannelFolder(1).GetString(), L"latest");
    EXPECT_STREQ(CReleaseChannels::GetChannelFolder(-1).GetString(), L"");
    EXPECT_EQ(CReleaseChannels::GetBackgroundIntervalHours(0), 48.0);
    EXPECT_EQ(CReleaseChannels::GetBackgroundIntervalHours(1), 4.0);
    EXPECT_EQ(CReleaseChannels::GetBackgroundIntervalHours(7), 24.0);
}

} // namespace
