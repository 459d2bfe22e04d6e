// The update check on its own thread: what starts it, what the owner hears
// on the main thread (the pump below stands in for the UI loop), and a stop
// or the object's end in the middle of a package transfer. Built to run
// under ThreadSanitizer.
#include "ReleaseTestSupport.h"

#include "runtime/CMainThreadMessageManager.h"
#include "runtime/KvCommandManager.h"

#include <functional>

using namespace releasetest;

namespace {

class StatusOwner : public IReleaseChannelsCallback
{
public:
    void OnStatusChanged() override
    {
        ++calls;
        if (channels)
            seen.push_back(channels->GetStatusText().GetString());
    }
    int calls = 0;
    CReleaseChannels* channels = nullptr;
    std::vector<std::wstring> seen;
};

class ReleaseThreadTest : public ReleaseTest
{
protected:
    // Runs the main thread's timers (and so its messages) until done says
    // so; false after 60 s.
    bool PumpUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 12000; ++i)
        {
            if (KvCmdManager* timers = KvGetCmdManager(true))
                timers->RunTimers();
            if (done())
                return true;
            Sleep(5);
        }
        return false;
    }
    bool Finish(CReleaseChannels& channels)
    {
        const bool ended = PumpUntil([&] { return !channels.IsChecking(); });
        m_messages.FlushMessages(nullptr);
        return ended;
    }

    CMainThreadMessageManager m_messages;
};

TEST_F(ReleaseThreadTest, RequestsStartOneCheckAndTellTheOwner)
{
    // The feed takes 2 s: a check started now still runs on the next lines.
    Serve("/ch/stable/index.xml", Feed({Entry("1.0.0", "")}), {{"delay", "2000"}});
    StartServer();
    ServeBaseAndProduct();
    StatusOwner owner;
    CReleaseChannels channels(&owner);
    owner.channels = &channels;

    // Background checks are off: a background request starts nothing.
    CReleaseChannelSettings settings;
    settings.Load();
    settings.AllowBackgroundUpdate = false;
    settings.Save();
    EXPECT_TRUE(channels.CheckForUpdates(CReleaseChannels::CheckInBackground));
    EXPECT_EQ(channels.GetStartCount(), 0);
    channels.OnTimer(2);
    EXPECT_EQ(channels.GetStartCount(), 0);
    settings.AllowBackgroundUpdate = true;
    settings.Save();
    // Never checked: due. The timer of the background checks asks.
    channels.OnTimer(CReleaseChannels::BackgroundTimer);
    EXPECT_EQ(channels.GetStartCount(), 1);
    ASSERT_TRUE(Finish(channels));
    EXPECT_STREQ(channels.GetStatusText().GetString(), L"Quorvane Test is up to date (1.0.0)");
    EXPECT_EQ(owner.calls, 0);
    // Just checked: not due now.
    EXPECT_TRUE(channels.CheckForUpdates(CReleaseChannels::CheckInBackground));
    EXPECT_EQ(channels.GetStartCount(), 1);

    // A check to show: asked again while it runs, the owner hears at once
    // and nothing more starts; the check's start reaches it as a message.
    EXPECT_TRUE(channels.CheckForUpdates(CReleaseChannels::CheckAndShow));
    EXPECT_EQ(channels.GetStartCount(), 2);
    ASSERT_TRUE(channels.IsChecking());
    EXPECT_TRUE(channels.CheckForUpdates(CReleaseChannels::CheckAndShow));
    EXPECT_TRUE(channels.CheckForUpdates(CReleaseChannels::CheckOnRequest));
    EXPECT_EQ(owner.calls, 1);
    EXPECT_EQ(channels.GetStartCount(), 2);
    EXPECT_TRUE(PumpUntil([&] { return owner.calls >= 2; }));
    ASSERT_TRUE(Finish(channels));
    EXPECT_STREQ(channels.GetStatusText().GetString(), L"Quorvane Test is up to date (1.0.0)");
    EXPECT_EQ(UserInt(L"Release Channel - Last Check For Updates Success"), 1);
}

TEST_F(ReleaseThreadTest, AnUpToDateMessageIsAnnouncedOnceButShownEachTime)
{
    Serve("/ch/stable/index.xml", Feed({WithMessage(Entry("1.0.0", ""), "  Nothing new.\nSee the notes. ",
                                                    "https://news.example/notes")}));
    StartServer();
    ServeBaseAndProduct();
    StatusOwner owner;
    CReleaseChannels channels(&owner);
    owner.channels = &channels;
    for (int run = 0; run < 2; ++run)
    {
        channels.CheckForUpdates(CReleaseChannels::CheckOnRequest);
        ASSERT_TRUE(Finish(channels));
        EXPECT_STREQ(channels.GetStatusText().GetString(), L"Nothing new.\r\nSee the notes.") << run;
        KvString url;
        EXPECT_TRUE(channels.GetStatusURL(url));
        EXPECT_STREQ(url.GetString(), L"https://news.example/notes");
    }
    EXPECT_EQ(owner.calls, 1);
    EXPECT_EQ(owner.seen, std::vector<std::wstring>{L"Nothing new.\r\nSee the notes."});

    // Another message is news again.
    Serve("/ch/stable/index.xml", Feed({WithMessage(Entry("1.0.0", ""), "Other news.")}));
    channels.CheckForUpdates(CReleaseChannels::CheckOnRequest);
    ASSERT_TRUE(Finish(channels));
    EXPECT_EQ(owner.calls, 2);
    KvString url;
    EXPECT_FALSE(channels.GetStatusURL(url));
}

TEST_F(ReleaseThreadTest, AStopInTheMiddleOfTheTransferCancelsTheCheck)
{
    const std::string package = MakePackage("quorvane-downloader", "1.1.0", 300000);
    Serve("/ch/stable/index.xml", Feed({Entry("1.1.0", "pkg/p.deb")}));
    ServeFile("/ch/stable/pkg/p.deb", package, {{"block", "4096"}, {"drip", "100"}});
    StartServer();
    ServeBaseAndProduct();
    KvOptionsKey(L"Installer").WriteString(L"Release Channel - Last Check For Updates Date",
                                           L"Mon, 1 Jan 2024 00:00:00 GMT");
    StatusOwner owner;
    CReleaseChannels channels(&owner);
    channels.CheckForUpdates(CReleaseChannels::CheckOnRequest);
    ASSERT_TRUE(PumpUntil([&] {
        const KvString status = channels.GetStatusText();
        return status.StartsWith(L"Downloading ") && status != L"Downloading 0%" && status != L"Downloading...";
    }));
    EXPECT_EQ(UserInt(L"Release Channel - Last Check For Updates Success"), 0);
    channels.StopCheck();
    EXPECT_FALSE(channels.IsChecking());
    EXPECT_STREQ(channels.GetStatusText().GetString(), L"The check for updates has been canceled");
    EXPECT_STREQ(UserString(L"Release Channel - Last Check For Updates Date").GetString(),
                 L"Mon, 1 Jan 2024 00:00:00 GMT");
    EXPECT_EQ(UserInt(L"Release Channel - Last Check For Updates Success"), -99);
    EXPECT_FALSE(CReleaseChannels::GetPendingInstall(nullptr, nullptr));
    // The part that came stays for the next check to resume.
    const std::string target = DefaultFolder() + "QuorvaneDownloader11000.deb";
    ASSERT_TRUE(Exists(target));
    EXPECT_LT(std::filesystem::file_size(target), std::filesystem::file_size(package));
}

TEST_F(ReleaseThreadTest, TheObjectEndsOnlyAfterItsCheck)
{
    const std::string package = MakePackage("quorvane-downloader", "1.1.0", 300000);
    Serve("/ch/stable/index.xml", Feed({Entry("1.1.0", "pkg/p.deb")}));
    ServeFile("/ch/stable/pkg/p.deb", package, {{"block", "4096"}, {"drip", "100"}});
    StartServer();
    ServeBaseAndProduct();
    StatusOwner owner;
    {
        CReleaseChannels channels(&owner);
        // Even with a stop time-out set, the end waits for the body.
        channels.SetDefaultStopTimeout(0);
        channels.CheckForUpdates(CReleaseChannels::CheckAndShow);
        ASSERT_TRUE(PumpUntil([&] { return channels.GetStatusText().StartsWith(L"Downloading"); }));
    }
    // The body finished its bookkeeping before the object went.
    EXPECT_EQ(UserInt(L"Release Channel - Last Check For Updates Success"), -99);
    EXPECT_EQ(UserString(L"Release Channel - Last Check For Updates Date"), L"<missing>");
    // Messages queued for the object are not delivered after its end.
    const int calls = owner.calls;
    int rounds = 0;
    PumpUntil([&] { return ++rounds >= 20; });
    m_messages.FlushMessages(nullptr);
    EXPECT_EQ(owner.calls, calls);
}

} // namespace
