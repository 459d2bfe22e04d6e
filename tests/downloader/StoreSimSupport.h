// Helpers of the store tests: a throw-away install folder holding the built
// reader library and the override file, a throw-away CA and server
// certificate made with openssl, and the store simulator over HTTPS.
#pragma once

#include "downloader/KvStoreSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace storetest {

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& data)
{
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << data;
    }
    std::rename(temp.c_str(), path.c_str());
}

inline std::string Narrow(const KvString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i)
        out += (char)text[i];
    return out;
}

inline std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

class TempDir
{
public:
    TempDir()
    {
        char name[] = "/tmp/kvstore-test-XXXXXX";
        const char* made = mkdtemp(name);
        m_path = made ? made : "";
    }
    ~TempDir()
    {
        if (!m_path.empty())
            nftw(m_path.c_str(), Remove, 16, FTW_DEPTH | FTW_PHYS);
    }
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    static int Remove(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }
    std::string m_path;
};

inline pid_t Spawn(const std::vector<std::string>& args, bool quiet = true, const std::string& outFile = std::string())
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFile.empty())
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

inline int RunProgram(const std::vector<std::string>& args, const std::string& outFile = std::string())
{
    const pid_t pid = Spawn(args, true, outFile);
    if (pid < 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A CA and a certificate for "localhost" signed by it.
inline bool MakeCertificates(const TempDir& d)
{
    WriteFile(d.File("server.cnf"),
              "subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    return RunProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d.File("ca.key"), "-out",
                       d.File("ca.pem"), "-days", "2", "-subj", "/CN=Store Test CA", "-addext",
                       "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"}) ==
               0 &&
           RunProgram({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", d.File("server.key"), "-out",
                       d.File("server.csr"), "-subj", "/CN=localhost"}) == 0 &&
           RunProgram({"openssl", "x509", "-req", "-in", d.File("server.csr"), "-CA", d.File("ca.pem"), "-CAkey",
                       d.File("ca.key"), "-CAcreateserial", "-out", d.File("server.pem"), "-days", "2", "-extfile",
                       d.File("server.cnf")}) == 0;
}

// The simulator on 127.0.0.1, HTTPS with the test certificate.
class StoreSim
{
public:
    ~StoreSim() { Stop(); }

    // state: the JSON state text; certDir holds server.pem and server.key.
    bool Start(const TempDir& certDir, const std::string& state, bool tls = true)
    {
        WriteFile(m_dir.File("state.json"), state);
        WriteFile(m_dir.File("control.json"), "{}");
        std::vector<std::string> args = {"python3",   KV_STORE_SIM,        "--state", m_dir.File("state.json"),
                                         "--control", m_dir.File("control.json"), "--log", m_dir.File("log"),
                                         "--port-file", m_dir.File("port"), "--secret",
                                         Narrow(KvGetStoreSetting(KvStoreServiceSecret))};
        if (tls)
        {
            args.insert(args.end(), {"--cert", certDir.File("server.pem"), "--key", certDir.File("server.key")});
        }
        m_pid = Spawn(args, false);
        if (m_pid < 0)
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline)
        {
            const std::string text = ReadFile(m_dir.File("port"));
            if (!text.empty() && text.back() == '\n')
            {
                m_port = std::atoi(text.c_str());
                return m_port > 0;
            }
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
            {
                m_pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void Stop()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
    }

    int Port() const { return m_port; }
    std::string BaseURL(const std::string& scheme = "https") const
    {
        return scheme + "://localhost:" + std::to_string(m_port) + "/scripts/";
    }
    void SetControl(const std::string& json) { WriteFile(m_dir.File("control.json"), json); }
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
    void ClearLog() { WriteFile(m_dir.File("log"), ""); }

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
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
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
    WriteFile(install.File("Quorvane.xml"), text);
}

} // namespace storetest
