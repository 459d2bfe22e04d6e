// What the input plug-in benchmarks share: programs run with an argument
// vector and their output dropped, and a throw-away install tree holding the
// tool and reader libraries of the build and one plug-in, as the program has
// it, with the tool library loaded.
#pragma once

#include "app/CAudioInputPluginOwner.h"
#include "system/KvLibrary.h"
#include "system/KvSharedTools.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace pluginbench {

inline int ProgramHostId()
{
    return 1;
}

// Runs a program (no shell) with its standard output to /dev/null; its exit
// status, or -1.
inline int RunQuietly(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The seconds a program ran, or -1 when it failed.
inline double TimeProgram(const std::vector<std::string>& argv)
{
    const auto start = std::chrono::steady_clock::now();
    if (RunQuietly(argv) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The build folder: a bench program lives in <build>/bench/.
inline std::string BuildDir()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().parent_path().string() + "/";
}

// Makes /tmp/<prefix>-XXXXXX/ (HOME and the install folder inside it), copies
// the plug-in file of <build>/lib/Plugins/ into its Plugins/ and loads the
// tool library. The work folder with its trailing '/', empty on failure;
// pluginPath gets the plug-in's path.
inline std::string PrepareTree(const std::string& prefix, const std::string& pluginFile, std::string& pluginPath)
{
    const std::string build = BuildDir();
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (!mkdtemp(&pattern[0]))
        return std::string();
    const std::string work = pattern + "/";
    setenv("HOME", pattern.c_str(), 1);
    const std::string install = work + "install/";
    std::error_code error;
    std::filesystem::create_directories(install + "Plugins", error);
    for (const char* name : {"libKvTools.so", "libKvReader.so"})
        std::filesystem::create_symlink(build + "lib/" + name, install + name, error);
    pluginPath = install + "Plugins/" + pluginFile;
    std::filesystem::copy_file(build + "lib/Plugins/" + pluginFile, pluginPath, error);
    if (error)
        return std::string();
    setenv("QUORVANE_INSTALL_DIR", install.c_str(), 1);
    KvSetCurrentHostIdProc(&ProgramHostId);
    if (!CKvSharedToolsHelper::GetInstance().LoadToolsLibrary(L""))
        return std::string();
    return work;
}

// The seconds the plug-in's input source took to open the file and deliver
// all of its PCM in reads of 65,536 bytes; -1 when it did not open or gave
// another count than expectedBytes.
inline double TimePluginRead(KvLibrary& plugin, const std::string& path, int64_t expectedBytes)
{
    std::vector<char> buffer(65536);
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<IKvAudioInput> input(GetPluginInputSource(plugin));
    if (!input || input->Open(KvString::FromUTF8(path.c_str())) != 0)
        return -1;
    int64_t total = 0;
    int got = 0;
    while ((got = input->Read(buffer.data(), int(buffer.size()))) > 0)
        total += got;
    if (got != 0 || total != expectedBytes)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace pluginbench
