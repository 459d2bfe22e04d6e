// Helpers of the store tests: a throw-away install folder holding the built
// reader library and the override file, a throw-away CA and server
// certificate made with openssl, and the store simulator over HTTPS.
#pragma once

#include "downloader/KvStoreSettings.h"
#include "settings/KvOptionsKey.h"
#include "ui/window/KvUI.h"
#include "ui/window/KvUIHooks.h"

#include "common/KvTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace storetest {

using kvtest::ReadFile;
using kvtest::RunQuiet;
using kvtest::Spawn;
using kvtest::TempDir;
using kvtest::UnsetProxies;
using kvtest::WaitForPortFile;
using kvtest::Wide;
using kvtest::WriteFile;
using kvtest::WriteFileAtomic;

inline std::string Narrow(const KvString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i)
        out += (char)text[i];
    return out;
}

// The simulator on 127.0.0.1, HTTPS with the test certificate.
class StoreSim
{
public:
    ~StoreSim() { Stop(); }

    // state: the JSON state text; certDir holds server.pem and server.key;
    // extra: more of the simulator's options ("--release-version", "1.0").
    bool Start(const TempDir& certDir, const std::string& state, bool tls = true,
               const std::vector<std::string>& extra = {})
    {
        WriteFileAtomic(m_dir.File("state.json"), state);
        WriteFileAtomic(m_dir.File("control.json"), "{}");
        // A simulator started again must not be taken for the one before.
        std::remove(m_dir.File("port").c_str());
        std::vector<std::string> args = {"python3",   KV_STORE_SIM,        "--state", m_dir.File("state.json"),
                                         "--control", m_dir.File("control.json"), "--log", m_dir.File("log"),
                                         "--port-file", m_dir.File("port"), "--secret",
                                         Narrow(KvGetStoreSetting(KvStoreServiceSecret))};
        if (tls)
        {
            args.insert(args.end(), {"--cert", certDir.File("server.pem"), "--key", certDir.File("server.key")});
        }
        args.insert(args.end(), extra.begin(), extra.end());
        m_pid = Spawn(args);
        if (m_pid < 0)
            return false;
        m_port = WaitForPortFile(m_pid, m_dir.File("port"));
        return m_port > 0;
    }

    void Stop() { kvtest::Stop(m_pid); }

    int Port() const { return m_port; }
    std::string BaseURL(const std::string& scheme = "https") const
    {
        return scheme + "://localhost:" + std::to_string(m_port) + "/scripts/";
    }
    void SetControl(const std::string& json) { WriteFileAtomic(m_dir.File("control.json"), json); }
    std::string State() const { return ReadFile(m_dir.File("state.json")); }

    // Log lines of one script (all with an empty name).
    std::vector<std::string> Requests(const std::string& script = std::string()) const
    {
        std::vector<std::string> out;
        std::istringstream lines(ReadFile(m_dir.File("log")));
        std::string line;
        while (std::getline(lines, line))
            if (script.empty() || line.find("\"script\": \"" + script + "\"") != std::string::npos)
                out.push_back(line);
        return out;
    }
    void ClearLog() { WriteFileAtomic(m_dir.File("log"), ""); }

private:
    TempDir m_dir;
    pid_t m_pid = -1;
    int m_port = 0;
};

// Install folder with the built reader library and an override file.
inline bool PrepareInstallFolder(const TempDir& install)
{
    const std::string lib = std::string(KV_READER_LIB_DIR) + "libKvReader.so";
    if (symlink(lib.c_str(), install.File("libKvReader.so").c_str()) != 0)
        return false;
    setenv("QUORVANE_INSTALL_DIR", (install.Path() + "/").c_str(), 1);
    setenv("HOME", install.Path().c_str(), 1);
    UnsetProxies();
    return true;
}

inline void WriteOverride(const TempDir& install, const std::string& token, const std::string& url,
                          const std::string& closeOrders = std::string(), bool withCloseOrders = false)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvane>\n  <Token>" + token +
                       "</Token>\n  <WebServiceURL>" + url + "</WebServiceURL>\n";
    if (withCloseOrders)
        text += "  <CloseOrders>" + closeOrders + "</CloseOrders>\n";
    text += "</Quorvane>\n";
    WriteFileAtomic(install.File("Quorvane.xml"), text);
}

// A test with a throw-away CA made once for the suite, an install folder with
// the built reader library, and a simulator for the test to start.
class StoreSimFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_certs = new TempDir();
        s_ready = kvtest::MakeCertificates(*s_certs, "/CN=Store Test CA");
    }
    static void TearDownTestSuite()
    {
        delete s_certs;
        s_certs = nullptr;
    }

    // A test of its own calls this first and returns on a fatal failure.
    void SetUp() override
    {
        ASSERT_TRUE(s_ready) << "openssl failed";
        ASSERT_TRUE(PrepareInstallFolder(m_install));
        setenv("KV_CA_BUNDLE", s_certs->File("ca.pem").c_str(), 1);
    }

    static inline TempDir* s_certs = nullptr;
    static inline bool s_ready = false;
    TempDir m_install;
    StoreSim m_sim;
};

// The store fixture with the UI service up but no display: dialogs cannot
// show, and settings are read and written directly.
class HeadlessStoreSimFixture : public StoreSimFixture
{
protected:
    void SetUp() override
    {
        StoreSimFixture::SetUp();
        if (HasFatalFailure())
            return;
        unsetenv("DISPLAY");
        KvResetDirectOptionsHelpers();
        KvSetOptionsHelperFactory(&KvCreateDirectOptionsHelper);
        m_ui.reset(new KvUI());
        KvSetUI(m_ui.get());
        KvInstallUIHooks();
    }
    void TearDown() override
    {
        KvSetUI(nullptr);
        m_ui.reset();
        KvSetOptionsHelperFactory(nullptr);
        KvResetDirectOptionsHelpers();
        m_sim.Stop();
    }

    std::unique_ptr<KvUI> m_ui;
};

} // namespace storetest
