// The component-availability query of the installed tool library (an
// install tree of this build made with cmake --install), asked by client
// processes as the program asks it: its product definition, signed for the
// test with the build's key, names the online-services simulator's redirect
// script under "URLS/Redirect". Two clients at once download the package
// once: the second waits on the named lock and finds the first one's record.
#include "ComponentTestSupport.h"

#include "common/KvInstalledToolkit.h"

#include <chrono>
#include <thread>

using namespace componenttest;

namespace {

class ComponentProcessTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_toolkit = new kvtest::InstalledToolkit("kvcomponent-install");
        s_dir = &s_toolkit->Dir();
        s_prefix = s_toolkit->Folder();
        s_installed = s_toolkit->Install();
        s_ready = kvtest::MakeCertificates(*s_dir, "/CN=Component Test CA");
    }
    static void TearDownTestSuite()
    {
        delete s_toolkit;
        s_toolkit = nullptr;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_installed) << "cmake --install failed";
        ASSERT_TRUE(s_ready) << "openssl failed";
        for (const char* name : {"HOME", "QUORVANE_INSTALL_DIR", "KV_CA_BUNDLE", "ASAN_OPTIONS"})
        {
            const char* value = getenv(name);
            m_saved[name] = value ? std::make_pair(true, std::string(value)) : std::make_pair(false, std::string());
        }
        setenv("HOME", m_home.Path().c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", (s_prefix + "/").c_str(), 1);
        setenv("KV_CA_BUNDLE", s_dir->File("ca.pem").c_str(), 1);
        kvtest::UnsetProxies();
        // A client closes the library at its end, and the library's
        // process-lifetime objects go unreachable with it.
        const std::string asan = m_saved["ASAN_OPTIONS"].second;
        setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
    }
    void TearDown() override
    {
        m_sim.Stop();
        for (const auto& item : m_saved)
        {
            if (item.second.first)
                setenv(item.first.c_str(), item.second.second.c_str(), 1);
            else
                unsetenv(item.first.c_str());
        }
    }

    // Starts a simulator and signs the installed product definition with
    // its redirect script.
    void StartService(OnlineSim& sim)
    {
        ComponentState state;
        state.Add("linux_avcodec", "2", CodecPackage());
        ASSERT_TRUE(sim.Start(s_dir, state.Json()));
        const std::string signed_ =
            SignProduct(m_work, "<Redirect>" + sim.Base() + "/cgi-bin/redirects/PD/v18/redirect.pl?</Redirect>");
        ASSERT_FALSE(signed_.empty()) << "options-sign failed";
        fs::copy_file(signed_, s_prefix + "/Default Resources/English/Options.xml",
                      fs::copy_options::overwrite_existing);
    }

    pid_t StartClient(int mask, const std::string& outFile)
    {
        return kvtest::Spawn({KV_COMPONENT_CLIENT, s_prefix, std::to_string(mask)}, kvtest::OutTo(outFile));
    }
    // The client's exit code and its answer.
    std::pair<int, std::string> Ask(int mask)
    {
        const std::string out = m_work.File("client-" + std::to_string(++m_clients));
        const int status = kvtest::Wait(StartClient(mask, out));
        return {status, ReadFile(out)};
    }

    std::string CodecPath() const
    {
        return m_home.Path() + "/.tavrin/Generic/Plugins/linux_avcodec/libavcodec-kv.so.56";
    }
    size_t Downloads() const { return m_sim.Count("component", "\"outcome\": \"200\""); }

    static inline kvtest::InstalledToolkit* s_toolkit = nullptr;
    static inline const TempDir* s_dir = nullptr;
    static inline std::string s_prefix;
    static inline bool s_installed = false;
    static inline bool s_ready = false;
    TempDir m_home{"kvcomponent-home"};
    TempDir m_work{"kvcomponent-work"};
    OnlineSim m_sim;
    int m_clients = 0;
    std::map<std::string, std::pair<bool, std::string>> m_saved;
};

} // namespace

TEST_F(ComponentProcessTest, TheQueryInstallsFromTheServiceAndSaysSoWhenItCannot)
{
    // The service down (its port closed) and nothing installed; a mask of 0
    // asks for nothing.
    {
        OnlineSim down;
        StartService(down);
        down.Stop();
    }
    EXPECT_EQ(Ask(1), std::make_pair(1, std::string("not available\n")));
    EXPECT_EQ(Ask(0), std::make_pair(0, std::string("available\n")));
    EXPECT_FALSE(fs::exists(CodecPath()));

    StartService(m_sim);
    EXPECT_EQ(Ask(1), std::make_pair(0, std::string("available\n")));
    EXPECT_EQ(ReadFile(CodecPath()), "codec v2");
    EXPECT_EQ(Mode(CodecPath()), "755");
    EXPECT_EQ(Downloads(), 1u);
    // Installed now: bit 4 asks twice and finds it both times.
    EXPECT_EQ(Ask(16), std::make_pair(0, std::string("available\n")));
    EXPECT_EQ(Downloads(), 1u);
    const std::string settings = ReadFile(m_home.Path() + "/.tavrin/Generic/Settings/User Settings.ini");
    EXPECT_NE(settings.find("linux_avcodec_v2"), std::string::npos) << settings;
}

TEST_F(ComponentProcessTest, TwoClientsAtOnceDownloadOnce)
{
    StartService(m_sim);
    // The first client's download is held, so that the second asks while
    // the first holds the lock.
    m_sim.SetControl(R"({"stall": {"routes": ["component"], "seconds": 2}})");
    pid_t first = StartClient(1, m_work.File("first"));
    for (int i = 0; i < 3000 && m_sim.Count("component", "\"outcome\": \"held\"") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(m_sim.Count("component", "\"outcome\": \"held\""), 1u) << "the first client never asked";
    pid_t second = StartClient(1, m_work.File("second"));

    EXPECT_EQ(kvtest::Wait(first), 0);
    EXPECT_EQ(kvtest::Wait(second), 0);
    EXPECT_EQ(ReadFile(m_work.File("first")), "available\n");
    EXPECT_EQ(ReadFile(m_work.File("second")), "available\n");
    EXPECT_EQ(Downloads(), 1u) << m_sim.LogText();
    EXPECT_EQ(m_sim.Count("component"), 2u) << "one request, held and answered";
    EXPECT_EQ(ReadFile(CodecPath()), "codec v2");
}
