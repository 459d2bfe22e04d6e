// Helpers of the reader library tests: the built libKvReader.so reached
// through the real factories, temporary folders, programs run with an
// argument vector and the scripted test server.
#pragma once

#include "core/KvTextConvert.h"
#include "system/KvSharedTools.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <memory>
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

namespace readertest {

typedef std::unique_ptr<IKvReader> ReaderPtr;

// Points the loader at the freshly built library and keeps proxies of the
// machine out of the way of 127.0.0.1.
inline void UseBuiltReaderLibrary()
{
    setenv("QUORVANE_INSTALL_DIR", KV_READER_LIB_DIR, 1);
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
}

inline ReaderPtr MakeReader(const std::wstring& path)
{
    return ReaderPtr(CreateGenericReaderDLL(path.c_str()));
}

inline std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// A property's text; present tells whether the reader had one.
inline std::wstring Prop(IKvReader& reader, const wchar_t* name, bool* present = nullptr)
{
    wchar_t* block = reader.GetProperty(name);
    if (present)
        *present = block != nullptr;
    std::wstring text = block ? std::wstring(block, static_cast<size_t>(SysStringLen(block))) : std::wstring();
    SysFreeString(block);
    return text;
}

// Reads to the end in pieces of piece bytes; failed is set when a read
// reported an error rather than the end.
inline std::string ReadAll(IKvReader& reader, bool* failed = nullptr, int piece = 65536)
{
    std::string out;
    std::vector<char> buffer(static_cast<size_t>(piece));
    if (failed)
        *failed = false;
    while (true)
    {
        const int got = reader.Read(buffer.data(), piece);
        if (got < 0 && failed)
            *failed = true;
        if (got <= 0)
            break;
        out.append(buffer.data(), static_cast<size_t>(got));
        if (got < piece)
            break;
    }
    return out;
}

// The test server's body pattern: byte i is i % 251.
inline std::string Pattern(size_t count, size_t from = 0)
{
    std::string out(count, '\0');
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<char>((from + i) % 251);
    return out;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

class TempDir
{
public:
    TempDir()
    {
        char name[] = "/tmp/kvreader-test-XXXXXX";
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

// Starts a program with an argument vector (no shell); stdout to outFile
// when given, else dropped; stderr dropped with quiet. The pid, or -1.
inline pid_t Spawn(const std::vector<std::string>& args, const std::string& outFile = std::string(),
                   bool quiet = false)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!outFile.empty())
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Runs a program to its end; its exit status, or -1.
inline int RunProgram(const std::vector<std::string>& args, const std::string& outFile = std::string())
{
    const pid_t pid = Spawn(args, outFile, true);
    if (pid < 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The scripted server of tools/testserver on 127.0.0.1.
class TestServer
{
public:
    ~TestServer() { Stop(); }

    bool Start(const std::vector<std::string>& extra = {})
    {
        m_portFile = m_dir.File("port");
        std::vector<std::string> args = {"python3", KV_TESTSERVER, "--port-file", m_portFile};
        args.insert(args.end(), extra.begin(), extra.end());
        m_pid = Spawn(args);
        if (m_pid < 0)
            return false;
        // Bounded wait for the server to listen.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline)
        {
            const std::string text = ReadFile(m_portFile);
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
    // scheme://host:port + path
    std::wstring Url(const std::string& path, const std::string& scheme = "http",
                     const std::string& host = "127.0.0.1") const
    {
        return Wide(scheme + "://" + host + ":" + std::to_string(m_port) + path);
    }
    const TempDir& Dir() const { return m_dir; }

private:
    TempDir m_dir;
    std::string m_portFile;
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace readertest
