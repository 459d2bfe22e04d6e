// Throw-away HOME and install folder for the application-services tests, and
// a runner that checks a scenario in a child process, so that each scenario
// meets a freshly loaded tool library.
#pragma once

#include "core/KvString.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Gives a test its own directory tree and points HOME and the install variable at it for the
// lifetime of the object, then restores both and deletes the tree. The environment belongs to the
// whole process, so two overlapping objects must end in reverse order of creation. RunInChild
// complements this by running a scenario in a forked process, whose loaded libraries and changed
// globals vanish with it, and KV_CHILD_CHECK turns a failed condition into that scenario's return
// value.
class AppTestEnv
{
public:
    AppTestEnv()
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/kvapp-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_root = made ? made : "/tmp/kvapp-fallback";
        m_home = m_root + "/home";
        // Ends in a slash because file names are appended to it directly, as in ToolsPath.
        m_install = m_root + "/install/";
        std::filesystem::create_directories(m_home);
        std::filesystem::create_directories(m_install + "Plugins");
        // Both old values must be saved before the setenv calls below, or the destructor would
        // restore the temporary paths.
        Save("HOME", m_oldHome, m_hadHome);
        Save("QUORVANE_INSTALL_DIR", m_oldInstall, m_hadInstall);
        setenv("HOME", m_home.c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", m_install.c_str(), 1);
#ifdef KV_TEST_LIB_DIR
        // Links, not copies: the library's load of itself must find the
        // very file the test opened.
        for (const char* name : {"libKvTools.so", "libKvReader.so"})
        {
            // Joined without a separator, so KV_TEST_LIB_DIR has to end in a slash.
            const std::string from = std::string(KV_TEST_LIB_DIR) + name;
            std::error_code ignored;
            std::filesystem::create_symlink(from, m_install + name, ignored);
        }
#endif
    }
    ~AppTestEnv()
    {
        Restore("HOME", m_oldHome, m_hadHome);
        Restore("QUORVANE_INSTALL_DIR", m_oldInstall, m_hadInstall);
        // The error_code form reports a failed removal here instead of throwing out of the
        // destructor. Symbolic links are removed as links, so the libraries they point to stay.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    const std::string& Home() const { return m_home; }
    const std::string& Install() const { return m_install; }
    std::string ToolsPath() const { return m_install + "libKvTools.so"; }

    static void WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0644)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        {
            // The inner scope closes the stream, so the bytes are written out before the mode
            // changes; a mode without write permission therefore works too.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), std::streamsize(bytes.size()));
        }
        chmod(path.c_str(), mode);
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::string Utf8(const KvString& text)
    {
        KvUTF8Text utf8(text);
        return std::string(utf8.GetText(), size_t(utf8.GetLength()));
    }
    static KvString Wide(const std::string& text) { return KvString::FromUTF8(text.c_str()); }

private:
    static void Save(const char* name, std::string& value, bool& had)
    {
        const char* old = getenv(name);
        // Tells an unset variable from an empty one, which Restore must unset rather than set to
        // "".
        had = old != nullptr;
        value = old ? old : "";
    }
    static void Restore(const char* name, const std::string& value, bool had)
    {
        if (had)
            setenv(name, value.c_str(), 1);
        else
            unsetenv(name);
    }

    std::string m_root, m_home, m_install;
    std::string m_oldHome, m_oldInstall;
    bool m_hadHome = false, m_hadInstall = false;
};

// Runs a scenario in a forked child; the result is the child's exit code:
// 0 when every check held, else the line of the first that failed.
inline int RunInChild(const std::function<int()>& scenario)
{
    // Output still buffered at the fork would exist in both processes and could be printed twice.
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        int code = 1;
        try
        {
            code = scenario();
        }
        catch (...)
        {
            // An exception must not leave this block, or the child would unwind into the test
            // runner and go on as a second copy of it.
            code = 2;
        }
        // _exit does not flush stdio, so the message of a failed check could be lost without this.
        // It also skips exit handlers and static destructors inherited from the parent.
        fflush(nullptr);
        // An exit status holds 8 bits: 300 arrives as 44, while 256, whose low bits are 0, becomes
        // 255 so that it does not look like success.
        _exit(code & 0xFF ? code & 0xFF : (code ? 255 : 0));
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    // A child ended by a signal gives 1000 plus its number, such as 1011 for signal 11, which no
    // exit status can equal; -1 means that the fork or the wait failed.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Inside a scenario: report the failed condition and end with its line.
#define KV_CHILD_CHECK(cond)                                                          \
    do                                                                                \
    {                                                                                 \
        if (!(cond))                                                                  \
        {                                                                             \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            return __LINE__;                                                          \
        }                                                                             \
    } while (0)
