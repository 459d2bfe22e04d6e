#include "system/KvProgram.h"

#include "system/KvSysLog.h"
#include "system/KvSysUtf8.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
enum ChildOutput
{
    OutputInherited,
    OutputDiscarded,
    OutputToDescriptor // standard output to the given descriptor, errors discarded
};

// The child starts with default signal handling and an empty mask, whatever
// the caller ignores (the UI ignores SIGABRT) or blocks. The pid, or -1 when
// nothing started.
pid_t SpawnChild(const std::vector<std::string>& args, ChildOutput output, int outputFd = -1)
{
    if (args.empty() || args[0].empty())
        return -1;

    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (output == OutputDiscarded)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    else if (output == OutputToDescriptor)
    {
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }

    pid_t pid = -1;
    int error = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (error != 0)
    {
        KvSysLog(L"RunProgram", L"Cannot start %s: %s", args[0].c_str(), strerror(error));
        return -1;
    }
    return pid;
}

// The exit status (128 + the signal number when a signal ended it), -1 when
// the child could not be waited for.
int WaitChild(pid_t pid)
{
    int raw = 0;
    pid_t done;
    do
    {
        done = waitpid(pid, &raw, 0);
    } while (done < 0 && errno == EINTR);
    if (done != pid)
        return -1;
    if (WIFEXITED(raw))
        return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw))
        return 128 + WTERMSIG(raw);
    return -1;
}

bool SpawnAndWait(const std::vector<std::string>& args, int* status, bool quietOutput)
{
    if (status)
        *status = -1;
    const pid_t pid = SpawnChild(args, quietOutput ? OutputDiscarded : OutputInherited);
    if (pid < 0)
        return false;
    const int code = WaitChild(pid);
    if (status)
        *status = code;
    return code == 0;
}

std::vector<std::string> ArgumentVector(const wchar_t* const* argv)
{
    std::vector<std::string> args;
    for (; argv && *argv; ++argv)
        args.push_back(KvSysToUtf8(*argv));
    return args;
}

bool StartsWithNoCase(const wchar_t* text, const wchar_t* prefix)
{
    for (; *prefix; ++text, ++prefix)
    {
        if (!*text || static_cast<wchar_t>(towlower(*text)) != *prefix)
            return false;
    }
    return true;
}

bool IsSafeAbsolutePath(const wchar_t* path)
{
    if (!path || path[0] != L'/')
        return false;
    size_t length = wcslen(path);
    if (wcsstr(path, L"/../") || (length >= 3 && wcscmp(path + length - 3, L"/..") == 0))
        return false;
    for (const wchar_t* p = path; *p; ++p)
    {
        if (*p != L'/')
            return true; // more than the root
    }
    return false;
}

// Percent-encodes every byte of the UTF-8 path but the unreserved ones and "/".
std::string FileURL(const wchar_t* folder)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : KvSysToUtf8(folder))
    {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '/')
            url += static_cast<char>(c);
        else
        {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

bool Opener(const std::string& target)
{
    int status = -1;
    SpawnAndWait({"xdg-open", target}, &status, true);
    return status != -1;
}
} // namespace

bool RunProgram(const wchar_t* program, const wchar_t* parameters, int options, int* status)
{
    (void)options;
    KvSysLog(L"RunProgram", L"Filename: %ls / Parameters: %ls", program ? program : L"",
             parameters ? parameters : L"");
    if (status)
        *status = -1;
    if (!program || !*program)
        return false;
    std::vector<std::string> args;
    args.push_back(KvSysToUtf8(program));
    if (parameters && *parameters)
        args.push_back(KvSysToUtf8(parameters));
    return SpawnAndWait(args, status, false);
}

bool RunOwnProgram(const wchar_t* parameters, bool wait)
{
    (void)wait;
    return RunProgram(L"", parameters);
}

bool RunProgramArgs(const wchar_t* const* argv, int* status, bool quietOutput)
{
    if (status)
        *status = -1;
    if (!argv || !argv[0])
        return false;
    return SpawnAndWait(ArgumentVector(argv), status, quietOutput);
}

bool RunProgramArgsWithOutput(const wchar_t* const* argv, KvString& output, int* status, int maxOutputBytes)
{
    output.Empty();
    if (status)
        *status = -1;
    if (!argv || !argv[0])
        return false;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const pid_t pid = SpawnChild(ArgumentVector(argv), OutputToDescriptor, fds[1]);
    close(fds[1]);
    if (pid < 0)
    {
        close(fds[0]);
        return false;
    }
    // Everything is read, so that a talkative child never blocks on a full
    // pipe; only the first maxOutputBytes are kept.
    const size_t limit = maxOutputBytes > 0 ? static_cast<size_t>(maxOutputBytes) : 0;
    std::string bytes;
    char chunk[4096];
    for (;;)
    {
        const ssize_t got = read(fds[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        if (bytes.size() < limit)
            bytes.append(chunk, std::min(static_cast<size_t>(got), limit - bytes.size()));
    }
    close(fds[0]);
    const int code = WaitChild(pid);
    if (status)
        *status = code;
    output.SetUTF8(bytes.c_str(), static_cast<int>(bytes.size()));
    return code == 0;
}

bool KvRunDesktopOpener(const wchar_t* target)
{
    return Opener(KvSysToUtf8(target ? target : L""));
}

bool KvOpenFile(const wchar_t* path)
{
    if (!path || !*path)
        return false;
    std::string arg = KvSysToUtf8(path);
    // A name that starts with "-" would read as an option.
    if (arg[0] == '-')
        arg = "./" + arg;
    return Opener(arg);
}

bool KvOpenFolder(const wchar_t* folder)
{
    if (!folder || !*folder)
        return false;
    return Opener(FileURL(folder));
}

bool KvOpenURL(const wchar_t* url)
{
    if (!url || !(StartsWithNoCase(url, L"http://") || StartsWithNoCase(url, L"https://") ||
                  StartsWithNoCase(url, L"mailto:")))
    {
        KvSysLog(L"KvOpenURL", L"Refusing to open '%ls'", url ? url : L"");
        return false;
    }
    return Opener(KvSysToUtf8(url));
}

bool KvCopyWithCommand(const wchar_t* from, const wchar_t* to)
{
    if (!IsSafeAbsolutePath(from) || !IsSafeAbsolutePath(to))
        return false;
    return SpawnAndWait({"cp", "-R", "--", KvSysToUtf8(from), KvSysToUtf8(to)}, nullptr, false);
}

bool KvMoveWithCommand(const wchar_t* from, const wchar_t* to)
{
    if (!IsSafeAbsolutePath(from) || !IsSafeAbsolutePath(to))
        return false;
    return SpawnAndWait({"mv", "--", KvSysToUtf8(from), KvSysToUtf8(to)}, nullptr, false);
}

bool KvRemoveTreeWithCommand(const wchar_t* path)
{
    if (!IsSafeAbsolutePath(path))
        return false;
    return SpawnAndWait({"rm", "-rf", "--", KvSysToUtf8(path)}, nullptr, false);
}
