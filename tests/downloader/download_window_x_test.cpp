// The download window on a private Xvfb against the store simulator: its
// first check runs from its own timer, the workers' messages come through
// the window's event loop, and a close request while downloads run asks
// first (recorded through the message-box hooks).
#include "DialogTestSupport.h"
#include "DownloadWindowSupport.h"

#include "ui/controls/KvButton.h"
#include "ui/controls/KvStatic.h"

#include <filesystem>

using namespace dialogtest;

namespace {

class DownloadWindowXTest : public DialogXTest
{
protected:
    void SetUp() override
    {
        DialogXTest::SetUp();
        if (Stopped())
            return;
        ASSERT_TRUE(kvtest::MakeCertificates(m_certs, "/CN=Window Test CA")) << "openssl failed";
        setenv("KV_CA_BUNDLE", m_certs.File("ca.pem").c_str(), 1);
        kvtest::UnsetProxies();
        const std::string install = ctltest::SharedInstall() + "/";
        std::error_code error;
        std::filesystem::create_symlink(std::string(KV_READER_LIB_DIR) + "libKvReader.so", install + "libKvReader.so",
                                        error);
        KvToolsServiceHooks hooks = KvGetToolsServiceHooks();
        hooks.showMessageBoxEx = &AnswerMessageBox;
        KvSetToolsServiceHooks(hooks);
        Answer() = 7;
    }
    void TearDown() override
    {
        m_sim.Stop();
        std::filesystem::remove(ctltest::SharedInstall() + "/Quorvane.xml");
        DialogXTest::TearDown();
    }

    void StartStore(const std::string& state)
    {
        ASSERT_TRUE(m_sim.Start(m_certs, state)) << "store simulator did not start";
        kvtest::WriteFileAtomic(ctltest::SharedInstall() + "/Quorvane.xml",
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvane>\n  <Token>" +
                                    storetest::Narrow(KvGetStoreSetting(KvStoreOverrideToken)) +
                                    "</Token>\n  <WebServiceURL>" + m_sim.BaseURL() +
                                    "</WebServiceURL>\n</Quorvane>\n");
    }

    static int& Answer()
    {
        static int answer = 7;
        return answer;
    }
    static int AnswerMessageBox(KvMessageBoxHelper*, const wchar_t* text, const wchar_t* caption, int type, int,
                                int, const wchar_t*, int, int, int, int)
    {
        Boxes().push_back({KvSysToUtf8(text), KvSysToUtf8(caption)});
        return type == 4 ? Answer() : 1;
    }

    kvtest::TempDir m_certs;
    kvtest::TempDir m_tracks;
    kvtest::TempDir m_downloads;
    storetest::StoreSim m_sim;
};

TEST_F(DownloadWindowXTest, TheEventLoopRunsTheWorkersAndACloseRequestAsksFirst)
{
    StartStore(windowtest::OneOrderState(m_tracks, windowtest::FlacTracks(10)));
    windowtest::StoreOptions(m_downloads.Path() + "/", 3, true);
    windowtest::GatedWindow window;
    std::vector<int> firstStarted, afterOneEnded;
    int runningAfterNo = -1;
    bool openAfterNo = false;
    std::string title, user;
    const int result = RunShown(window, [&] {
        // The first check runs from the window's own timer.
        if (!PumpUntil([&] { return window.GetRowCount() == 10; }, 10000))
            return;
        title = Utf8(window.GetWindowText());
        user = window.userNameStatic.IsValid() ? Utf8(window.userNameStatic->GetWindowText()) : "<none>";
        firstStarted = window.StartedRows();
        window.Worker(2)->Release();
        PumpUntil([&] { return window.StartedRows().size() == 4; }, 5000);
        afterOneEnded = window.StartedRows();

        Answer() = 7;
        CloseFromOutside(window.GetHandle());
        PumpUntil([&] { return !Boxes().empty(); }, 3000);
        PumpUntil([] { return false; }, 200);
        runningAfterNo = window.RunningCount();
        openAfterNo = window.IsWindow();

        Answer() = 6;
        CloseFromOutside(window.GetHandle());
        PumpUntil([&] { return !window.IsWindow(); }, 5000);
    });
    EXPECT_NE(99, result) << "the window did not close";
    EXPECT_EQ("Quorvane Downloader", title);
    EXPECT_EQ("carol", user);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), firstStarted);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), afterOneEnded);
    ASSERT_EQ(2u, Boxes().size());
    EXPECT_EQ("Confirm Stop Downloads", Boxes()[0].caption);
    EXPECT_EQ("This will stop any pending downloads.\r\n\r\nAre you sure you want to continue?", Boxes()[0].text);
    EXPECT_TRUE(openAfterNo);
    EXPECT_EQ(3, runningAfterNo) << "No keeps the downloads running";
    EXPECT_EQ(0, window.RunningCount());
    EXPECT_EQ(1, window.finished) << "stopped workers report no end of their own";
}

TEST_F(DownloadWindowXTest, ClosingWithNothingRunningAsksNothing)
{
    StartStore("{\"customers\": [{\"username\": \"carol\", \"password\": \"pw\"}], \"orders\": []}");
    windowtest::StoreOptions(m_downloads.Path() + "/", 3, true);
    windowtest::GatedWindow window;
    RunShown(window, [&] {
        PumpUntil([&] { return m_sim.Requests("openOrders.php").size() == 1; }, 10000);
        PumpUntil([] { return false; }, 100);
        CloseFromOutside(window.GetHandle());
        PumpUntil([&] { return !window.IsWindow(); }, 5000);
    });
    EXPECT_FALSE(window.IsWindow());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(0, window.GetRowCount());
}

TEST_F(DownloadWindowXTest, ArtworkIsFetchedOnceScaledAndRefusedWhenUnsafe)
{
    ASSERT_EQ(0, kvtest::RunQuiet({"convert", "-size", "300x300", "xc:#3366cc", m_tracks.File("square.png")}));
    ASSERT_EQ(0, kvtest::RunQuiet({"convert", "-size", "200x100", "gradient:red-blue", m_tracks.File("wide.png")}));
    // A PNG header that declares a picture of 10^10 pixels.
    std::string huge("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x06\0\0\0", 29);
    huge += std::string(64, '\0');
    kvtest::WriteFile(m_tracks.File("huge.png"), huge);
    kvtest::WriteFile(m_tracks.File("broken.png"), std::string("\x89PNG\r\n\x1a\nnot a picture", 21));
    // More than a cover can be, whatever it holds.
    kvtest::WriteFile(m_tracks.File("large.bin"), std::string((16 << 20) + 10, 'x'));
    std::string albums;
    const char* files[] = {"square.png", "wide.png", "huge.png", "broken.png", "large.bin", "missing.png"};
    for (int i = 0; i < 6; ++i)
        albums += std::string(i ? ", " : "") + "{\"artist_name\": \"A\", \"artwork_file\": \"" +
                  m_tracks.File(files[i]) + "\", \"tracks\": []}";
    StartStore("{\"customers\": [{\"username\": \"carol\", \"password\": \"pw\"}], \"orders\": [{\"id\": 501, "
               "\"customer\": \"carol\", \"open\": true, \"albums\": [" +
               albums + "]}]}");
    windowtest::StoreOptions(m_downloads.Path() + "/", 3, true);
    windowtest::GatedWindow window;
    const auto url = [&](int album) {
        return KvString::FromUTF8((m_sim.BaseURL().substr(0, m_sim.BaseURL().size() - 8) + "files/art/501/" +
                                   std::to_string(album))
                                      .c_str());
    };
    const auto artworkRequests = [&] { return m_sim.Requests("artwork").size(); };

    IKvImage* square = window.GetArtworkImage(url(0));
    ASSERT_NE(nullptr, square);
    EXPECT_EQ(48, square->GetWidth());
    EXPECT_EQ(48, square->GetHeight());
    EXPECT_EQ(square, window.GetArtworkImage(url(0)));
    EXPECT_EQ(1u, artworkRequests()) << "a cached cover is not fetched again";

    IKvImage* wide = window.GetArtworkImage(url(1));
    ASSERT_NE(nullptr, wide);
    EXPECT_EQ(48, wide->GetWidth());
    EXPECT_EQ(48, wide->GetHeight());

    for (int album : {2, 3, 4, 5})
    {
        EXPECT_EQ(nullptr, window.GetArtworkImage(url(album))) << files[album];
        const size_t before = artworkRequests();
        EXPECT_EQ(nullptr, window.GetArtworkImage(url(album))) << files[album];
        EXPECT_EQ(before, artworkRequests()) << "a failure is cached: " << files[album];
    }
    // Only web addresses are fetched.
    for (const wchar_t* unsafe : {L"file:///etc/hostname", L"/etc/hostname", L"ftp://localhost/a.png", L""})
        EXPECT_EQ(nullptr, window.GetArtworkImage(unsafe)) << KvSysToUtf8(unsafe);
}

} // namespace
