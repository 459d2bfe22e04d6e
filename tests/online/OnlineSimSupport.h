// Helpers of the online service tests: the online-services simulator over
// HTTPS with a throw-away CA, its request log, and a fixture that points the
// service settings at it, with HOME and the install folder (the built reader
// library) in temporary folders.
#pragma once

#include "online/CTheTVDBMirrors.h"
#include "online/KvOnlineSettings.h"
#include "runtime/CDateTimeHelper.h"
#include "runtime/KvClock.h"
#include "settings/KvPropertyMap.h"

#include "common/KvStringTestSupport.h"
#include "common/KvTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace onlinetest {

using kvtest::ReadFile;
using kvtest::W;
using kvtest::TempDir;
using kvtest::WriteFile;
using kvtest::WriteFileAtomic;

// The keys the simulator's state accepts.
const char* const MovieKey = "0123456789abcdef0123456789abcdef";
const char* const SeriesKey = "0123456789ABCDEF";

using kvtest::Narrow;

inline KvString Text(const std::string& utf8)
{
    return kvtest::FromUTF8(utf8);
}

// A map's names and values.
inline std::map<std::wstring, std::wstring> Entries(const KvPropertyMap& map)
{
    std::map<std::wstring, std::wstring> out;
    KvPosition position = map.GetStartPosition();
    while (position)
    {
        KvString name, value;
        map.GetNextProperty(position, name, value);
        out[W(name)] = W(value);
    }
    return out;
}

inline std::vector<std::wstring> List(const KvStringArray& array)
{
    std::vector<std::wstring> out;
    for (int i = 0; i < array.GetCount(); ++i)
        out.push_back(W(array[i]));
    return out;
}

// The text value of a field of a log line.
inline std::string Field(const std::string& line, const std::string& name)
{
    const std::string marker = "\"" + name + "\": \"";
    size_t at = line.find(marker);
    if (at == std::string::npos)
        return std::string();
    at += marker.size();
    return line.substr(at, line.find('"', at) - at);
}

// The simulator on 127.0.0.1, HTTPS with the certificate in certDir (or
// plain HTTP), answering from a state file the test may rewrite.
class OnlineSim
{
public:
    ~OnlineSim() { Stop(); }

    // With secondPort the simulator also listens on a second port.
    bool Start(const TempDir* certDir, const std::string& state, bool secondPort = false)
    {
        SetState(state);
        SetControl("{}");
        std::vector<std::string> args = {"python3",   KV_ONLINE_SIM,          "--state", m_dir.File("state.json"),
                                         "--control", m_dir.File("control.json"), "--log", m_dir.File("log"),
                                         "--port-file", m_dir.File("port")};
        if (secondPort)
            args.insert(args.end(), {"--second-port-file", m_dir.File("port2")});
        if (certDir)
            args.insert(args.end(), {"--cert", certDir->File("server.pem"), "--key", certDir->File("server.key")});
        m_tls = certDir != nullptr;
        m_pid = kvtest::Spawn(args);
        if (m_pid < 0)
            return false;
        m_port = kvtest::WaitForPortFile(m_pid, m_dir.File("port"));
        if (secondPort && m_port > 0)
            m_secondPort = kvtest::WaitForPortFile(m_pid, m_dir.File("port2"));
        return m_port > 0 && (!secondPort || m_secondPort > 0);
    }

    void Stop() { kvtest::Stop(m_pid); }

    int Port() const { return m_port; }
    int SecondPort() const { return m_secondPort; }
    // Scheme, host and port, as the settings and mirror paths take them.
    std::string Base() const { return (m_tls ? "https://localhost:" : "http://localhost:") + std::to_string(m_port); }
    void SetState(const std::string& json) { WriteFileAtomic(m_dir.File("state.json"), json); }
    void SetControl(const std::string& json) { WriteFileAtomic(m_dir.File("control.json"), json); }
    std::string LogText() const { return ReadFile(m_dir.File("log")); }

    // Log lines of one route (all with an empty route), optionally only
    // those that contain a further text.
    std::vector<std::string> Requests(const std::string& route = std::string(),
                                      const std::string& containing = std::string()) const
    {
        std::vector<std::string> out;
        std::istringstream lines(LogText());
        std::string line;
        while (std::getline(lines, line))
        {
            if (!route.empty() && line.find("\"route\": \"" + route + "\"") == std::string::npos)
                continue;
            if (!containing.empty() && line.find(containing) == std::string::npos)
                continue;
            out.push_back(line);
        }
        return out;
    }
    // The routes of the logged requests, in order.
    std::vector<std::string> Routes() const
    {
        std::vector<std::string> routes;
        for (const std::string& line : Requests())
            routes.push_back(Field(line, "route"));
        return routes;
    }
    size_t Count(const std::string& route, const std::string& containing = std::string()) const
    {
        return Requests(route, containing).size();
    }
    void ClearLog() { WriteFileAtomic(m_dir.File("log"), ""); }

private:
    TempDir m_dir;
    pid_t m_pid = -1;
    int m_port = 0;
    int m_secondPort = 0;
    bool m_tls = true;
};

inline void SetSetting(int id, const std::string& value)
{
    KvSetOnlineSetting(id, Text(value));
}

// A test with a throw-away CA made once for the suite, a temporary HOME and
// install folder, the date service, and the online settings pointed at a
// simulator that the test starts with its state.
class OnlineSimFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_certs = new TempDir("kvonline-ca");
        s_ready = kvtest::MakeCertificates(*s_certs, "/CN=Online Test CA");
        setenv("TZ", "UTC", 1);
        tzset();
        s_helper = new CDateTimeHelper;
        KvSetDateTimeHelper(s_helper);
    }
    static void TearDownTestSuite()
    {
        KvSetDateTimeHelper(nullptr);
        delete s_helper;
        s_helper = nullptr;
        delete s_certs;
        s_certs = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_ready) << "openssl failed";
        setenv("HOME", m_home.Path().c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", KV_READER_LIB_DIR, 1);
        setenv("KV_CA_BUNDLE", s_certs->File("ca.pem").c_str(), 1);
        kvtest::UnsetProxies();
        CTheTVDBMirrors::Get().Forget();
    }

    void TearDown() override
    {
        for (int id = 0; id < KvOnlineSettingCount; ++id)
            KvSetOnlineSetting(id, nullptr);
        CTheTVDBMirrors::Get().Forget();
    }

    // Starts the simulator and points every service setting at it.
    bool StartSim(const std::string& state)
    {
        if (!m_sim.Start(s_certs, state))
            return false;
        PointSettingsAt(m_sim.Base());
        return true;
    }

    static void PointSettingsAt(const std::string& base)
    {
        SetSetting(KvOnlineMovieDBBaseURL, base);
        SetSetting(KvOnlineMovieDBImageURL, "https://images.example");
        SetSetting(KvOnlineMovieDBKey, MovieKey);
        SetSetting(KvOnlineTVDBBaseURL, base);
        SetSetting(KvOnlineTVDBKey, SeriesKey);
    }

    // The per-user data folder's series cache.
    std::string SeriesFolder(int id) const
    {
        return m_home.Path() + "/.tavrin/Generic/Cache/TheTVDB/Series/" + std::to_string(id) + "/";
    }

    static inline TempDir* s_certs = nullptr;
    static inline bool s_ready = false;
    static inline CDateTimeHelper* s_helper = nullptr;
    TempDir m_home{"kvonline-home"};
    OnlineSim m_sim;
};

} // namespace onlinetest
