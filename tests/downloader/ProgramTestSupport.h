// The installed program, as a user runs it: one install tree per test
// program (cmake --install of the build), a throw-away home per test, a
// private Xvfb, a folder of programs first on PATH with a recording
// "xdg-open" whose exit status a test chooses, and the program's status,
// standard error and log after a run, and the settings a test gives the
// program before it starts (a pending update with its package).
#pragma once

#include "common/KvTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/KvXvfb.h"

namespace programtest {

using kvtest::ReadFile;
using kvtest::RunQuiet;
using kvtest::TempDir;
using kvtest::WriteFile;

namespace fs = std::filesystem;

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The install tree and the X server, made once for the test program.
class ProgramEnvironment
{
public:
    static ProgramEnvironment& Get()
    {
        static ProgramEnvironment environment;
        return environment;
    }
    const std::string& Problem() const { return m_problem; }
    std::string Install() const { return m_dir.File("install/"); }
    std::string Program() const { return Install() + "QuorvaneDownloader"; }
    std::string Bin() const { return m_dir.File("bin"); }
    std::string OpenerLog() const { return m_dir.File("xdg-open.log"); }
    std::string OpenerExitFile() const { return m_dir.File("xdg-open.exit"); }
    const std::string& OriginalPath() const { return m_path; }
    kvtest::XvfbServer& Server() { return *m_server; }
    // A copy of the tree (links to its files) without the named entries.
    std::string TreeWithout(const std::vector<std::string>& left) const
    {
        const std::string tree = m_dir.File("tree-" + std::to_string(++m_trees) + "/");
        fs::create_directories(tree);
        for (const auto& entry : fs::recursive_directory_iterator(Install()))
        {
            const std::string relative = entry.path().string().substr(Install().size());
            bool skip = false;
            for (const std::string& name : left)
                skip = skip || relative == name;
            if (skip)
                continue;
            if (entry.is_directory())
                fs::create_directories(tree + relative);
            else
                fs::create_symlink(entry.path(), tree + relative);
        }
        return tree;
    }

private:
    ProgramEnvironment()
    {
        m_path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
        if (RunQuiet({"cmake", "--install", KV_BUILD_DIR, "--prefix", Install()}) != 0 ||
            access(Program().c_str(), X_OK) != 0)
        {
            m_problem = "the build does not install the program";
            return;
        }
        fs::create_directories(Bin());
        WriteFile(Bin() + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" + OpenerLog() +
                                           "'\nread code < '" + OpenerExitFile() + "' 2>/dev/null\nexit ${code:-0}\n");
        chmod((Bin() + "/xdg-open").c_str(), 0700);
        m_server.reset(new kvtest::XvfbServer(kvtest::XvfbOptions{1280, 1024, 24}));
        if (!m_server->IsReady())
            m_problem = "Xvfb: " + m_server->Error();
    }

    TempDir m_dir{"kvprogram"};
    std::string m_path;
    std::string m_problem;
    std::unique_ptr<kvtest::XvfbServer> m_server;
    mutable int m_trees = 0;
};

// What a run left.
struct RunResult
{
    int status = -1;
    std::string out;
    std::string err;
};

// What a run that may open the download window showed.
struct WindowSeen
{
    bool shown = false;
    int width = 0;
    int height = 0;
};

// Waits for a started program (or a script that starts it) to end. When the
// download window ("Quorvane Downloader") shows first, its size is noted and
// the window's connection is closed (xdotool windowkill), which ends the
// program that holds it. The exit status; -1 when nothing ended in time
// (the program is then stopped).
inline int WaitForExitOrWindow(pid_t pid, int seconds, WindowSeen* seen)
{
    for (int i = 0; i < seconds * 10; ++i)
    {
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) == pid)
            return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        if (!seen->shown && i % 2 == 0)
        {
            std::string id =
                kvtest::RunOutput({"xdotool", "search", "--onlyvisible", "--name", "^Quorvane Downloader$"});
            if (id.find('\n') != std::string::npos)
                id = id.substr(0, id.find('\n'));
            if (!id.empty() && id != "<spawn failed>")
            {
                seen->shown = true;
                const std::string shell = kvtest::RunOutput({"xdotool", "getwindowgeometry", "--shell", id});
                auto field = [&](const std::string& name) {
                    const size_t at = shell.find(name + "=");
                    return at == std::string::npos ? 0 : std::atoi(shell.c_str() + at + name.size() + 1);
                };
                seen->width = field("WIDTH");
                seen->height = field("HEIGHT");
                kvtest::RunQuiet({"xdotool", "windowkill", id});
            }
        }
        usleep(100 * 1000);
    }
    kvtest::Stop(pid);
    return -1;
}

class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProgramEnvironment& environment = ProgramEnvironment::Get();
        ASSERT_EQ(environment.Problem(), "");
        m_home = m_work.File("home");
        fs::create_directories(m_home);
        setenv("HOME", m_home.c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", environment.Install().c_str(), 1);
        setenv("PATH", (environment.Bin() + ":" + environment.OriginalPath()).c_str(), 1);
        unsetenv("KV_TOOLS_NO_SKIN_MANAGER");
        unsetenv("LD_DEBUG");
        std::error_code ignored;
        fs::remove(environment.OpenerLog(), ignored);
        fs::remove(environment.OpenerExitFile(), ignored);
    }
    void TearDown() override
    {
        setenv("PATH", ProgramEnvironment::Get().OriginalPath().c_str(), 1);
        unsetenv("KV_TOOLS_NO_SKIN_MANAGER");
        unsetenv("LD_DEBUG");
    }

    // Runs the program to its end; display empty: DISPLAY unset.
    RunResult Run(const std::vector<std::string>& arguments, const std::string& display)
    {
        kvtest::ScopedDisplay scoped(display.empty() ? nullptr : display.c_str());
        std::vector<std::string> args = {ProgramEnvironment::Get().Program()};
        args.insert(args.end(), arguments.begin(), arguments.end());
        kvtest::ProgramIO io;
        io.outFile = m_work.File("out.txt");
        io.errFile = m_work.File("err.txt");
        RunResult result;
        result.status = kvtest::RunProgram(args, io);
        result.out = ReadFile(io.outFile);
        result.err = ReadFile(io.errFile);
        return result;
    }
    std::string Display() { return ProgramEnvironment::Get().Server().Name(); }
    std::string LogText() const { return ReadFile(m_home + "/.tavrin/Quorvane Downloader/Log.txt"); }
    std::string OpenerLog() const { return ReadFile(ProgramEnvironment::Get().OpenerLog()); }
    void SetOpenerExit(int code) const
    {
        WriteFile(ProgramEnvironment::Get().OpenerExitFile(), std::to_string(code) + "\n");
    }

    // Writes what the program finds at its next start: this version's first
    // start done, and a package of a newer version (made with dpkg-deb)
    // pending, in the settings file's own text form.
    void PreparePendingUpdate(const std::string& version = "1.0.1")
    {
        const std::string root = m_work.File("pkg");
        fs::create_directories(root + "/DEBIAN");
        WriteFile(root + "/DEBIAN/control", "Package: quorvane-downloader\nVersion: " + version +
                                                "\nArchitecture: all\nMaintainer: Test <test@example.com>\n"
                                                "Description: test package\n");
        m_package = m_work.File("update.deb");
        ASSERT_EQ(0, RunQuiet({"dpkg-deb", "--build", "--root-owner-group", root, m_package}));
        const std::string settings = m_home + "/.tavrin/Quorvane Downloader/Settings/";
        fs::create_directories(settings);
        WriteFile(settings + "User Settings.ini", "\xEF\xBB\xBF[Installer]\nInstall Version=\"1.0.0\"\n"
                                                  "Release Channel - Pending Install=\"" + m_package + "\"\n"
                                                  "Release Channel - Pending Install Version=\"" + version + "\"\n");
        chmod((settings + "User Settings.ini").c_str(), 0600);
    }

    TempDir m_work{"kvprogramrun"};
    std::string m_home;
    std::string m_package;
};

} // namespace programtest
