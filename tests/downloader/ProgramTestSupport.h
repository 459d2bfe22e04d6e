// The installed program, as a user runs it: one install tree per test
// program (cmake --install of the build), a throw-away home per test, a
// private Xvfb, a folder of programs first on PATH with a recording
// "xdg-open" whose exit status a test chooses, and the program's status,
// standard error and log after a run, and the settings a test gives the
// program before it starts (a pending update with its package). Its windows
// are found and closed as a user's window manager would (a close request).
#pragma once

#include "common/KvInstalledToolkit.h"
#include "common/KvTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/KvXvfb.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace programtest {

using kvtest::InstalledToolkit;
using kvtest::ReadFile;
using kvtest::RunQuiet;
using kvtest::TempDir;
using kvtest::WriteFile;

namespace fs = std::filesystem;

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// An "xdg-open" that appends its argument count and arguments to log and
// ends with the status written in exitFile (0 when there is none).
inline void WriteRecordingOpener(const std::string& script, const std::string& log, const std::string& exitFile)
{
    WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" + log + "'\n{ read code < '" + exitFile +
                          "'; } 2>/dev/null\nexit ${code:-0}\n");
    chmod(script.c_str(), 0700);
}

// The visible top-level windows of that name (an extended regular
// expression, as xdotool takes it), bottom of the stack first: without a
// window manager the last one mapped is on top.
inline std::vector<unsigned long> FindWindows(const std::string& name = "^Quorvane Downloader$")
{
    std::vector<unsigned long> ids;
    const std::string out = kvtest::RunOutput({"xdotool", "search", "--onlyvisible", "--name", name});
    size_t at = 0;
    while (at < out.size())
    {
        const size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
            ids.push_back(std::stoul(line));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return ids;
}

// A window's size as xdotool reports it; false when it has none.
inline bool WindowSize(unsigned long id, int& width, int& height)
{
    const std::string shell = kvtest::RunOutput({"xdotool", "getwindowgeometry", "--shell", std::to_string(id)});
    auto field = [&](const std::string& name) {
        const size_t at = shell.find(name + "=");
        return at == std::string::npos ? 0 : std::atoi(shell.c_str() + at + name.size() + 1);
    };
    width = field("WIDTH");
    height = field("HEIGHT");
    return width > 0 && height > 0;
}

// Whether the window is owned by another (WM_TRANSIENT_FOR): a dialog of
// the program carries the download window's title too, and may be listed
// before it.
inline bool IsOwnedWindow(unsigned long id)
{
    const char* name = getenv("DISPLAY");
    Display* d = name ? XOpenDisplay(name) : nullptr;
    if (!d)
        return false;
    Window owner = 0;
    const bool owned = XGetTransientForHint(d, Window(id), &owner) && owner;
    XCloseDisplay(d);
    return owned;
}

// Sends the window the close request a window manager sends.
inline bool SendCloseRequest(const std::string& display, unsigned long id)
{
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(d, Window(id), False, NoEventMask, &event);
    XSync(d, False);
    XCloseDisplay(d);
    return sent != 0;
}

// Waits for a started program to end: its exit status, -1 when it did not
// exit normally, -2 when it was still running after the time (0: asked
// once, without waiting).
inline int WaitForExit(pid_t pid, int seconds)
{
    for (int i = 0;; ++i)
    {
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) == pid)
            return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        if (i >= seconds * 10)
            return -2;
        usleep(100 * 1000);
    }
}

// A started program that is stopped when the guard goes, whatever the test
// did: nothing a failed test started keeps running (nor holds the test
// runner's output). With group, the program leads a process group of its
// own (started through setsid) and the whole group is stopped, the
// program's own children too.
class ChildGuard
{
public:
    explicit ChildGuard(pid_t pid = -1, bool group = false) : m_pid(pid), m_group(group) {}
    ~ChildGuard() { Stop(); }
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;

    pid_t Pid() const { return m_pid; }
    // The exit status as WaitForExit gives it; an ended program is reaped.
    int Wait(int seconds)
    {
        if (m_pid <= 0)
            return -1;
        const int status = WaitForExit(m_pid, seconds);
        if (status != -2)
        {
            if (m_group)
                kill(-m_pid, SIGTERM);
            m_pid = -1;
        }
        return status;
    }
    void Stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_group ? -m_pid : m_pid, SIGTERM);
        if (WaitForExit(m_pid, 10) == -2)
        {
            kill(m_group ? -m_pid : m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

private:
    pid_t m_pid;
    bool m_group;
};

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
    std::string Install() const { return m_toolkit.Folder() + "/"; }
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
        if (!m_toolkit.Install() ||
            access(Program().c_str(), X_OK) != 0)
        {
            m_problem = "the build does not install the program";
            return;
        }
        fs::create_directories(Bin());
        WriteRecordingOpener(Bin() + "/xdg-open", OpenerLog(), OpenerExitFile());
        m_server.reset(new kvtest::XvfbServer(kvtest::XvfbOptions{1280, 1024, 24}));
        if (!m_server->IsReady())
            m_problem = "Xvfb: " + m_server->Error();
    }

    InstalledToolkit m_toolkit{"kvprogram"};
    const TempDir& m_dir = m_toolkit.Dir();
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

// Polls the condition every tenth of a second; false when it did not hold
// within the time.
inline bool WaitUntil(const std::function<bool()>& done, int seconds)
{
    for (int i = 0; i <= seconds * 10; ++i)
    {
        if (done())
            return true;
        usleep(100 * 1000);
    }
    return false;
}

// Waits for the download window and the credentials dialog the program
// opens on it when it knows no account, and types the account into the
// dialog as a user does (xdotool: the user name, Tab, the password, Tab to
// OK, Return). The download window's id goes to window.
inline ::testing::AssertionResult LogInThroughTheDialog(ChildGuard& program, const std::string& user,
                                                        const std::string& password, unsigned long* window)
{
    std::vector<unsigned long> windows;
    if (!WaitUntil(
            [&] {
                windows = FindWindows();
                return windows.size() == 2 || program.Wait(0) != -2;
            },
            120) ||
        windows.size() != 2)
        return ::testing::AssertionFailure() << "no credentials dialog over the window (" << windows.size()
                                             << " windows)";
    if (IsOwnedWindow(windows.front()))
        std::swap(windows.front(), windows.back());
    *window = windows.front();
    const std::string dialog = std::to_string(windows.back());
    // Keys go where the X focus is: the dialog's first field.
    if (!WaitUntil([&] { return kvtest::RunOutput({"xdotool", "getwindowfocus"}) == dialog + "\n"; }, 30))
        return ::testing::AssertionFailure() << "the dialog never had the focus";
    if (RunQuiet({"xdotool", "type", "--delay", "30", user}) != 0 || RunQuiet({"xdotool", "key", "Tab"}) != 0 ||
        RunQuiet({"xdotool", "type", "--delay", "30", password}) != 0 ||
        RunQuiet({"xdotool", "key", "Tab", "Return"}) != 0)
        return ::testing::AssertionFailure() << "xdotool failed";
    if (!WaitUntil([&] { return FindWindows().size() == 1; }, 30))
        return ::testing::AssertionFailure() << "the dialog stayed";
    return ::testing::AssertionSuccess();
}

// Asks the program's windows to close, the top one first (a modal dialog
// is answered before its owner), again each second until the program ends.
// Its exit status as ChildGuard::Wait gives it.
inline int CloseWindowsAndWait(ChildGuard& program, int seconds)
{
    const char* display = getenv("DISPLAY");
    for (int i = 0; i < seconds; ++i)
    {
        const std::vector<unsigned long> windows = FindWindows();
        for (auto it = windows.rbegin(); display && it != windows.rend(); ++it)
            SendCloseRequest(display, *it);
        const int status = program.Wait(1);
        if (status != -2)
            return status;
    }
    return -2;
}

// Waits for a started program (or a script that starts it) to end. When the
// download window ("Quorvane Downloader") shows first, its size is noted and
// the program's windows are asked to close (the credentials dialog the
// window opens included). The exit status; -1 when nothing ended in time
// (the program is then stopped).
inline int WaitForExitOrWindow(pid_t pid, int seconds, WindowSeen* seen)
{
    ChildGuard guard(pid);
    for (int i = 0; i < seconds * 10; ++i)
    {
        const int status = guard.Wait(0);
        if (status != -2)
            return status;
        unsigned long shown = 0;
        for (unsigned long id : FindWindows())
            if (!IsOwnedWindow(id))
                shown = id;
        if (shown && WindowSize(shown, seen->width, seen->height))
        {
            seen->shown = true;
            const int closed = CloseWindowsAndWait(guard, seconds - i / 10);
            return closed == -2 ? -1 : closed;
        }
        usleep(100 * 1000);
    }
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

    // Writes what the program finds at its next start: the first start of
    // the installed version (this one unless told) done, and a package of a
    // newer version (made with dpkg-deb) pending, in the settings file's own
    // text form.
    void PreparePendingUpdate(const std::string& version = "1.0.1", const std::string& installed = "1.0.0")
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
        WriteFile(settings + "User Settings.ini", "\xEF\xBB\xBF[Installer]\nInstall Version=\"" + installed + "\"\n"
                                                  "Release Channel - Pending Install=\"" + m_package + "\"\n"
                                                  "Release Channel - Pending Install Version=\"" + version + "\"\n");
        chmod((settings + "User Settings.ini").c_str(), 0600);
    }

    TempDir m_work{"kvprogramrun"};
    std::string m_home;
    std::string m_package;
};

} // namespace programtest
