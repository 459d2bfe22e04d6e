// The pending install at start-up: the record and its counts, the retry
// question, and the hand-over to the desktop's package installer. PATH holds
// only the test's program folder, whose "xdg-open" records its arguments and
// exits with the code the test sets; nothing is ever installed.
#include "ReleaseTestSupport.h"

using namespace releasetest;

namespace {

// How often the installer was started for this record; a start that fails is not counted. From 1
// on, the next start asks before it tries again, if the caller lets it ask.
const wchar_t kRunCount[] = L"Release Channel - Pending Install Run Count";
// A copy of "Install - Install Count" taken when the installer is started. With 3 stored here, a
// counter of 4 shows that an install went through and ends the record.
const wchar_t kRecordedCount[] = L"Release Channel - Pending Install Install Count";

// Each test begins with a valid package on disk, its record without counts, and an install counter
// of 3.
class ReleasePendingTest : public ReleaseTest
{
protected:
    void SetUp() override
    {
        ReleaseTest::SetUp();
        setenv("PATH", ReleaseEnvironment::Get().Bin().c_str(), 1);
        SetInstallCounter(3);
        m_package = m_work.File("QuorvaneDownloader11000.deb");
        std::filesystem::copy_file(MakePackage("quorvane-downloader", "1.1.0"), m_package);
        CReleaseChannels::SetPendingInstall(W(m_package), L"1.1.0");
    }
    static void SetInstallCounter(int count) { KvOptionsKey(L"Installer", true).WriteInt(L"Install - Install Count", count); }
    // The code holds until it is set again, so a test that needs both a failure and a success sets
    // it twice.
    static void SetOpenerExit(int code) { WriteFile(ReleaseEnvironment::Get().OpenerExitFile(), std::to_string(code)); }
    // The argument count and arguments of each "xdg-open" run, one a line.
    static std::string OpenerRuns() { return ReadFile(ReleaseEnvironment::Get().OpenerLog()); }
    static bool Pending() { return CReleaseChannels::GetPendingInstall(nullptr, nullptr); }
    // "<missing>" and -99 stand for a value that is not there, so an emptied text or a count of 0
    // does not pass as gone.
    bool RecordGone() const
    {
        return UserString(L"Release Channel - Pending Install") == L"<missing>" &&
               UserString(L"Release Channel - Pending Install Version") == L"<missing>" &&
               UserInt(kRunCount) == -99 && UserInt(kRecordedCount) == -99;
    }

    std::string m_package;
};

TEST_F(ReleasePendingTest, TheFirstStartHandsThePackageToTheInstaller)
{
    EXPECT_TRUE(CReleaseChannels::InstallPendingUpdate(true));
    EXPECT_EQ(OpenerRuns(), "1\n" + m_package + "\n");
    EXPECT_EQ(Question().asked, 0);
    EXPECT_EQ(UserInt(kRunCount), 1);
    EXPECT_EQ(UserInt(kRecordedCount), 3);
    // Handing the package over does not prove that it was installed, so the record stays until a
    // later start sees the install counter raised.
    EXPECT_TRUE(Pending());
}

TEST_F(ReleasePendingTest, TheNextStartAsksWhetherToRetry)
{
    struct Case
    {
        const char* what;
        std::wstring reply;
        bool shown;
        bool result;
    } cases[] = {
        {"retry", L"Retry Update", true, true},
        {"cancel", L"Cancel Update", true, false},
        {"another answer", L"retry update", true, false},
        // Without a box there is no "Retry Update": the preset cancel answer.
        {"no box", L"Retry Update", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The rounds that end in a cancel delete the package, so each round puts it back.
        std::filesystem::copy_file(MakePackage("quorvane-downloader", "1.1.0"), m_package,
                                   std::filesystem::copy_options::overwrite_existing);
        // Recording anew drops the counts of the round before; with a run count left over, the
        // first start below would ask at once.
        CReleaseChannels::SetPendingInstall(W(m_package), L"1.1.0");
        // The opener's log grows with each run; without this the texts compared below would hold
        // earlier rounds too.
        std::filesystem::remove(ReleaseEnvironment::Get().OpenerLog());
        Question() = QuestionRecord();
        Question().reply = c.reply;
        Question().shown = c.shown;
        ASSERT_TRUE(CReleaseChannels::InstallPendingUpdate(true));
        EXPECT_EQ(Question().asked, 0);

        // The first start left a run count of 1, so this second one asks, and only the exact text
        // "Retry Update" starts the installer.
        EXPECT_EQ(CReleaseChannels::InstallPendingUpdate(true), c.result);
        ASSERT_EQ(Question().asked, 1);
        EXPECT_EQ(Question().text, L"There was a problem installing an update.\r\n\r\nPlease retry the update.");
        EXPECT_EQ(Question().caption, L"Update");
        EXPECT_EQ(Question().answers, (std::vector<std::wstring>{L"Retry Update", L"Cancel Update"}));
        EXPECT_EQ(Question().defaultAnswer, L"Retry Update");
        EXPECT_EQ(Question().cancelAnswer, L"Cancel Update");
        if (c.result)
        {
            EXPECT_EQ(OpenerRuns(), "1\n" + m_package + "\n1\n" + m_package + "\n");
            EXPECT_EQ(UserInt(kRunCount), 2);
            EXPECT_TRUE(Exists(m_package));
        }
        else
        {
            EXPECT_EQ(OpenerRuns(), "1\n" + m_package + "\n");
            EXPECT_FALSE(Exists(m_package));
            EXPECT_TRUE(RecordGone());
        }
    }
}

TEST_F(ReleasePendingTest, WithoutAskingAnEarlierAttemptIsRunAgain)
{
    ASSERT_TRUE(CReleaseChannels::InstallPendingUpdate(false));
    // The run count is 1 here, the state in which true would ask; false skips the question but
    // still counts, to 2.
    EXPECT_TRUE(CReleaseChannels::InstallPendingUpdate(false));
    EXPECT_EQ(Question().asked, 0);
    EXPECT_EQ(UserInt(kRunCount), 2);
}

TEST_F(ReleasePendingTest, TheRecordEndsWhenANewVersionWasInstalledOrTheFileIsGone)
{
    // No recorded count yet and the file there: pending.
    KvString path, version;
    EXPECT_TRUE(CReleaseChannels::GetPendingInstall(&path, &version));
    EXPECT_EQ(Narrow(path), m_package);
    EXPECT_STREQ(version.GetString(), L"1.1.0");

    // Started once; then the new version raised the install counter.
    ASSERT_TRUE(CReleaseChannels::InstallPendingUpdate(true));
    EXPECT_TRUE(Pending());
    SetInstallCounter(4);
    // Both texts still hold the values read above, so this shows that a false result empties them.
    // The query itself also deletes the outdated record.
    EXPECT_FALSE(CReleaseChannels::GetPendingInstall(&path, &version));
    EXPECT_TRUE(path.IsEmpty() && version.IsEmpty());
    EXPECT_TRUE(RecordGone());
    EXPECT_FALSE(CReleaseChannels::InstallPendingUpdate(true));

    // A package deleted by hand.
    CReleaseChannels::SetPendingInstall(W(m_package), L"1.1.0");
    std::filesystem::remove(m_package);
    EXPECT_FALSE(CReleaseChannels::InstallPendingUpdate(true));
    EXPECT_TRUE(RecordGone());
    EXPECT_EQ(OpenerRuns(), "1\n" + m_package + "\n");
}

TEST_F(ReleasePendingTest, AnInstallerThatDoesNotRunOrFailsCountsNothing)
{
    for (const char* what : {"missing", "exit 3"})
    {
        SCOPED_TRACE(what);
        if (std::string(what) == "missing")
        {
            const std::string empty = m_work.File("empty-bin");
            std::filesystem::create_directories(empty);
            // The tools for checking a package stay reachable, so that the missing xdg-open is
            // what fails and not the check, which would drop the package and its record.
            std::filesystem::create_symlink(ReleaseEnvironment::Get().Bin() + "/dpkg-deb", empty + "/dpkg-deb");
            std::filesystem::create_symlink(ReleaseEnvironment::Get().Bin() + "/tar", empty + "/tar");
            std::filesystem::create_symlink(ReleaseEnvironment::Get().Bin() + "/rm", empty + "/rm");
            setenv("PATH", empty.c_str(), 1);
        }
        else
        {
            setenv("PATH", ReleaseEnvironment::Get().Bin().c_str(), 1);
            SetOpenerExit(3);
        }
        EXPECT_FALSE(CReleaseChannels::InstallPendingUpdate(true));
        EXPECT_EQ(UserInt(kRunCount), -99);
        EXPECT_EQ(UserInt(kRecordedCount), -99);
        EXPECT_TRUE(Pending());
        EXPECT_TRUE(Exists(m_package));
        // Nothing counted: the next start asks nothing.
        EXPECT_FALSE(CReleaseChannels::InstallPendingUpdate(true));
        EXPECT_EQ(Question().asked, 0);
    }
    // Both runs are from the "exit 3" round, which tries twice; the "missing" round has no opener
    // to write the log.
    EXPECT_EQ(OpenerRuns(), "1\n" + m_package + "\n1\n" + m_package + "\n");

    setenv("PATH", ReleaseEnvironment::Get().Bin().c_str(), 1);
    SetOpenerExit(0);
    EXPECT_TRUE(CReleaseChannels::InstallPendingUpdate(true));
    // 1 and not 5: the four failed starts before left no count.
    EXPECT_EQ(UserInt(kRunCount), 1);
}

TEST_F(ReleasePendingTest, APackageReplacedAfterRecordingIsDropped)
{
    struct Case
    {
        const char* what;
        std::string package; // "junk": no package; "link": a link to this program's package
    } cases[] = {
        {"another package", "quorvane-extras 1.1.0"},
        {"another version", "quorvane-downloader 1.2.0"},
        {"not a package", "junk"},
        {"a link", "link"},
        {"an empty file", ""},
    };
    const std::string good = MakePackage("quorvane-downloader", "1.1.0");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The record says 1.1.0 in each round and only the file behind it changes, so even a newer
        // 1.2.0 is refused.
        CReleaseChannels::SetPendingInstall(W(m_package), L"1.1.0");
        // copy_file() and create_symlink() fail on a path that exists, and in the first round the
        // package from SetUp() is still there.
        std::filesystem::remove(m_package);
        // "!<arch>" is how an ar archive, and so a .deb, begins, but what follows is no archive
        // member.
        if (c.package == "junk")
            WriteFile(m_package, "!<arch>\nnot really\n");
        else if (c.package == "link")
            std::filesystem::create_symlink(good, m_package);
        else if (c.package.empty())
            WriteFile(m_package, "");
        else
        {
            const size_t blank = c.package.find(' ');
            std::filesystem::copy_file(MakePackage(c.package.substr(0, blank), c.package.substr(blank + 1)),
                                       m_package);
        }
        EXPECT_FALSE(CReleaseChannels::InstallPendingUpdate(true));
        EXPECT_FALSE(Exists(m_package));
        EXPECT_TRUE(RecordGone());
        // In the link case only the link may go, not the package it points to.
        EXPECT_TRUE(Exists(good));
    }
    EXPECT_FALSE(Exists(ReleaseEnvironment::Get().OpenerLog()));
    EXPECT_EQ(Question().asked, 0);
}

TEST_F(ReleasePendingTest, EmptyTextsClearTheRecordAndItsCounts)
{
    ASSERT_TRUE(CReleaseChannels::InstallPendingUpdate(true));
    CReleaseChannels::SetPendingInstall(L"", L"");
    EXPECT_TRUE(RecordGone());
    EXPECT_FALSE(Pending());
    EXPECT_FALSE(CReleaseChannels::InstallPendingUpdate(true));
    // A new record starts without counts.
    CReleaseChannels::SetPendingInstall(W(m_package), L"1.1.0");
    EXPECT_EQ(UserInt(kRunCount), -99);
    // A run count surviving from the cleared record would make this start ask.
    EXPECT_TRUE(CReleaseChannels::InstallPendingUpdate(true));
    EXPECT_EQ(Question().asked, 0);
}

} // namespace
