// How the developer tools find the maker's libraries: run from the build tree
// with QUORVANE_INSTALL_DIR unset, they use the build's own library folder
// (which also links the build's data folders, so it reads like an install
// tree); and a library that does not load is named with the folder it was
// looked for in and the loader's reason.
#pragma once

#include "system/KvFileSystem.h"
#include "system/KvSharedTools.h"
#include "system/KvSysLog.h"
#include "system/KvSysUtf8.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// The build's library folder as seen from the tool's own folder (CMake's
// kv_tool_uses_build_libraries sets it).
#ifndef KV_TOOL_BUILD_LIBRARIES
#define KV_TOOL_BUILD_LIBRARIES ""
#endif

namespace kvtool {

// Where the libraries are looked for, and why there.
inline std::string LibraryFolderText()
{
    const char* env = std::getenv("QUORVANE_INSTALL_DIR");
    const std::string folder = KvSysToUtf8(KvFileSystem::GetDirectoryInstall().GetString());
    return folder + (env && env[0] ? " (QUORVANE_INSTALL_DIR)" : " (QUORVANE_INSTALL_DIR is unset)");
}

// With QUORVANE_INSTALL_DIR unset (or empty), points it at the build's
// library folder when the tool runs from the build tree that made it.
inline void UseBuildLibraries()
{
    const char* env = std::getenv("QUORVANE_INSTALL_DIR");
    if ((env && env[0]) || !KV_TOOL_BUILD_LIBRARIES[0])
        return;
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0)
        return;
    std::string folder(self, size_t(length));
    folder = folder.substr(0, folder.rfind('/') + 1) + KV_TOOL_BUILD_LIBRARIES;
    char resolved[PATH_MAX];
    if (!realpath(folder.c_str(), resolved))
        return;
    folder = std::string(resolved) + "/";
    if (access((folder + "libKvTools.so").c_str(), R_OK) == 0 || access((folder + "libKvReader.so").c_str(), R_OK) == 0)
        setenv("QUORVANE_INSTALL_DIR", folder.c_str(), 1);
}

namespace detail {

inline std::wstring& LastLoadError()
{
    static std::wstring text;
    return text;
}

// The loader's last word while a library loads: dlopen's error, or what
// the library lacked.
inline void KeepLoadError(int, const wchar_t*, const wchar_t* message)
{
    if (message)
        LastLoadError() = message;
}

} // namespace detail

// Loads one of the maker's libraries through the sibling-library loader, as
// the program does; on failure says on stderr which library, where it was
// looked for and the loader's reason.
inline bool LoadLibraryOrSay(const char* tool, int module)
{
    detail::LastLoadError().clear();
    const KvSysLogSink previous = KvSetSysLogSink(&detail::KeepLoadError);
    const bool loaded = CKvSharedToolsHelper::GetInstance().LoadModule(module, L"");
    KvSetSysLogSink(previous);
    if (loaded)
        return true;
    const KvSharedModuleInfo* info = KvGetSharedModuleInfo(module);
    std::fprintf(stderr, "%s: %s cannot be loaded from %s%s%s\n", tool,
                 info ? KvSysToUtf8(info->fileName).c_str() : "a library", LibraryFolderText().c_str(),
                 detail::LastLoadError().empty() ? "" : ": ", KvSysToUtf8(detail::LastLoadError().c_str()).c_str());
    return false;
}

} // namespace kvtool
