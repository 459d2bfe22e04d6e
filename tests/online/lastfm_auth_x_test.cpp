// The Last.fm authorisation as a user meets it, on a private Xvfb: the
// token's page goes to the browser (an "xdg-open" on PATH that records it
// and, when the user confirms, fetches it), then the tool library's message
// box shows on the screen and the user presses OK with xdotool; only then
// is the session asked for, against the online-services simulator.
#include "ui/menus/PopupTestSupport.h"

#include "LastFMTestSupport.h"

#include "system/IKvTools.h"
#include "ui/menus/KvMenuServices.h"
#include "ui/window/KvUI.h"

#include <atomic>
#include <filesystem>
#include <regex>
#include <thread>

namespace {

class LastFMAuthXTest : public popuptest::PopupXTest
{
protected:
    static void SetUpTestSuite()
    {
        s_certs = new kvtest::TempDir("kvlastfm-x-ca");
        s_ready = kvtest::MakeCertificates(*s_certs, "/CN=Online Test CA");
    }
    static void TearDownTestSuite()
    {
        delete s_certs;
        s_certs = nullptr;
        PopupXTest::TearDownTestSuite();
    }
    void SetUp() override
    {
        PopupXTest::SetUp();
        if (Stopped())
            return;
        if (!HaveXdotool())
            GTEST_SKIP() << "xdotool is not installed";
        ASSERT_TRUE(s_ready) << "openssl failed";
        KvInstallMenuServices();
        // The client's transfers go through the built reader library.
        std::error_code error;
        const std::string reader = ctltest::SharedInstall() + "/libKvReader.so";
        if (!std::filesystem::exists(reader))
            std::filesystem::create_symlink(std::string(KV_READER_LIB_DIR) + "libKvReader.so", reader, error);
        ASSERT_FALSE(error) << error.message();
        setenv("KV_CA_BUNDLE", s_certs->File("ca.pem").c_str(), 1);
        kvtest::UnsetProxies();
        ASSERT_TRUE(m_sim.Start(s_certs, lastfmtest::State()));
        onlinetest::SetSetting(KvOnlineLastFMServiceURL, m_sim.Base());
        onlinetest::SetSetting(KvOnlineLastFMSiteURL, m_sim.Base());
        onlinetest::SetSetting(KvOnlineLastFMSecret, lastfmtest::Secret);
    }
    void TearDown() override
    {
        {
            CLastFM client;
            client.ClearSession();
        }
        for (int id = 0; id < KvOnlineSettingCount; ++id)
            KvSetOnlineSetting(id, nullptr);
        m_sim.Stop();
        // The library's box opened its UI service's own connection to this
        // test's server: it goes before the server does.
        if (IKvTools* tools = GetTools(false))
        {
            if (IKvUI* ui = static_cast<IKvUI*>(tools->GetUI(false)))
                ui->CloseDisplay();
        }
        PopupXTest::TearDown();
    }

    // Once the box shows: its id, then Return to its focused OK button.
    std::thread PressOK(const std::string& title)
    {
        return std::thread([this, title] {
            const std::string found = kvtest::RunOutput(
                {"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + title + "$"});
            m_pagesWhenShown = m_browser.Pages().size();
            // The first window of the name, given the key once it has the focus.
            const std::string id = found.substr(0, found.find('\n'));
            m_xdotool = id.empty() ? -2
                                   : Xdotool({"windowfocus", "--sync", id, "sleep", "0.3", "key", "Return"});
        });
    }

    static kvtest::TempDir* s_certs;
    static bool s_ready;
    onlinetest::OnlineSim m_sim;
    lastfmtest::Browser m_browser;
    std::atomic<int> m_xdotool{-1};
    std::atomic<size_t> m_pagesWhenShown{0};
};

kvtest::TempDir* LastFMAuthXTest::s_certs = nullptr;
bool LastFMAuthXTest::s_ready = false;

TEST_F(LastFMAuthXTest, TheUserConfirmsInTheBrowserAndPressesOK)
{
    m_browser.Confirm(true);
    CLastFM client;
    std::thread user = PressOK("Information");
    EXPECT_TRUE(client.Authorize(false));
    user.join();
    EXPECT_EQ(0, m_xdotool.load());

    // The page was open before the box showed; one page of the token.
    EXPECT_EQ(1u, m_pagesWhenShown.load());
    const std::vector<std::string> pages = m_browser.Pages();
    ASSERT_EQ(1u, pages.size());
    const std::regex page(m_sim.Base() + "/api/auth\\?api_key=" + lastfmtest::ApiKey + "&token=[0-9a-f]{32}");
    EXPECT_TRUE(std::regex_match(pages[0], page)) << pages[0];

    // After OK the session came, and is saved.
    KvString user_;
    bool subscriber = false;
    EXPECT_TRUE(client.GetUser(user_, subscriber));
    EXPECT_EQ(L"alice", kvtest::W(user_));
    EXPECT_TRUE(subscriber);
    const lastfmtest::Saved saved = lastfmtest::ReadSaved();
    EXPECT_EQ(32u, saved.key.size());
    EXPECT_EQ(L"alice", saved.user);
}

TEST_F(LastFMAuthXTest, OKWithoutConfirmingGivesNoSession)
{
    m_browser.Confirm(false);
    CLastFM client;
    std::thread user = PressOK("Information");
    EXPECT_FALSE(client.Authorize(false));
    user.join();
    EXPECT_EQ(0, m_xdotool.load());
    EXPECT_EQ(1u, m_browser.Pages().size());
    KvString name;
    bool subscriber = true;
    EXPECT_FALSE(client.GetUser(name, subscriber));
    EXPECT_EQ(L"", lastfmtest::ReadSaved().key);
}

} // namespace
