#include "system/KvFileSystem.h"

#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/KvStringArray.h"
#include "system/KvPathUtil.h"

typedef KvPathUtil U;

static std::string N(const std::wstring& path)
{
    return U::ToUTF8(path);
}

static bool InArrayNoCase(const KvStringArray* list, const std::wstring& text)
{
    if (!list)
        return false;
    for (int i = 0; i < list->GetCount(); ++i)
        if (U::EqualNoCase(U::W((*list)[i]), text))
            return true;
    return false;
}

// Removes the files and folders under folder (with trailing '/'); true when
// nothing was spared.
static bool DeleteTree(const std::wstring& folder, const KvStringArray* spareNames, const KvStringArray* spareSet,
                       int depth)
{
    std::vector<U::DirEntry> entries;
    if (depth > 256 || !U::ListFolder(folder, entries))
        return false;
    bool all = true;
    for (const auto& e : entries)
    {
        if (InArrayNoCase(spareNames, e.name) || InArrayNoCase(spareSet, e.name))
        {
            all = false;
            continue;
        }
        std::wstring full = folder + e.name;
        if (e.folder)
        {
            if (DeleteTree(full + L'/', spareNames, spareSet, depth + 1))
                ::rmdir(N(full).c_str());
            else
                all = false;
        }
        else if (::unlink(N(full).c_str()) != 0)
            all = false;
    }
    return all;
}

void KvFileSystem::DeleteDirectory(const wchar_t* folder, const KvStringArray* spareNames,
                                   const KvStringArray* spareSet)
{
    std::wstring f = U::W(folder);
    if (f.empty())
        return;
    f = U::OneTrailing(f, L'/');
    if (DeleteTree(f, spareNames, spareSet, 0))
        ::rmdir(N(f).c_str());
}

bool KvFileSystem::DeleteDirectoryContents(const wchar_t* folder, const KvStringArray* keptExtensions,
                                           const KvStringArray* keptNames)
{
    std::wstring f = U::W(folder);
    if (f.empty())
        return false;
    f = U::OneTrailing(f, L'/');
    std::vector<U::DirEntry> entries;
    U::ListFolder(f, entries);
    bool kept = false;
    for (const auto& e : entries)
    {
        std::wstring full = f + e.name;
        if (e.folder)
        {
            DeleteDirectoryContents(full.c_str(), nullptr, nullptr);
            continue;
        }
        std::wstring ext = U::Extension(e.name);
        if ((!ext.empty() && InArrayNoCase(keptExtensions, ext)) || InArrayNoCase(keptNames, e.name))
        {
            kept = true;
            continue;
        }
        ::unlink(N(full).c_str());
    }
    if (!kept)
        RemoveDirectory(U::K(f));
    return true;
}

