/*
 * Reads the status of files and lists folders, converting wide paths to UTF-8 for the system
 * calls. A KvFileInfo pairs a path with a stat result, and its valid flag decides whether the
 * numbers count. The glob holds a directory stream open from construction to destruction and fills
 * one KvFileInfo per call. The gatherer walks the whole folder at once, keeps the paths, and
 * answers later calls from them until a setting changes or Gather runs again.
 */
#include "system/KvFileInfo.h"

#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fnmatch.h>

#include "core/KvStringArray.h"
#include "system/KvPathUtil.h"

typedef KvPathUtil U;

// --- KvFileInfo ------------------------------------------------------------------

KvFileInfo::KvFileInfo() : m_stat(), m_valid(false) {}

KvFileInfo::KvFileInfo(const KvFilename& name) : m_stat(), m_valid(false)
{
    SetFile(name);
}

bool KvFileInfo::SetFile(const KvFilename& name)
{
    // The path is stored before the status is read, so after a failure GetPath and GetName answer
    // for the new name while size and time report invalid.
    m_path = name.GetLocalPath();
    m_valid = U::Stat(U::W(m_path), m_stat);
    return m_valid;
}

void KvFileInfo::SetFromStat(const KvString& path, const struct stat& st)
{
    m_path = path;
    m_stat = st;
    m_valid = true;
}

KvString KvFileInfo::GetName() const
{
    return U::K(U::Name(U::W(m_path)));
}

bool KvFileInfo::IsFolder() const
{
    return m_valid && S_ISDIR(m_stat.st_mode);
}

int64_t KvFileInfo::GetSize() const
{
    return m_valid ? static_cast<int64_t>(m_stat.st_size) : -1;
}

time_t KvFileInfo::GetModifiedTime() const
{
    return m_valid ? m_stat.st_mtim.tv_sec : 0;
}

time_t KvFileInfo::GetFileModifiedTime(const KvFilename& name)
{
    return KvFileInfo(name).GetModifiedTime();
}

// --- KvFileGlob ------------------------------------------------------------------

class KvFileGlobData
{
public:
    std::string folder; // with trailing '/', or empty for the current folder
    std::string pattern;
    DIR* dir = nullptr;
};

KvFileGlob::KvFileGlob(const wchar_t* pattern) : m_data(new KvFileGlobData)
{
    std::wstring p = U::W(pattern);
    m_data->folder = U::ToUTF8(U::Folder(p));
    m_data->pattern = U::ToUTF8(U::Name(p));
    if (m_data->pattern.empty())
        m_data->pattern = "*";
    m_data->dir = ::opendir(m_data->folder.empty() ? "." : m_data->folder.c_str());
}

KvFileGlob::~KvFileGlob()
{
    if (m_data->dir)
        ::closedir(m_data->dir);
    delete m_data;
}

bool KvFileGlob::FindNext(KvFileInfo& info)
{
    if (!m_data->dir)
        return false;
    while (struct dirent* e = ::readdir(m_data->dir))
    {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        // The match regards case, unlike the gatherer's masks, and a pattern error skips the entry
        // just as a mismatch does.
        if (fnmatch(m_data->pattern.c_str(), e->d_name, FNM_PERIOD) != 0)
            continue;
        std::string full = m_data->folder + e->d_name;
        struct stat st;
        // stat follows links, so a link reports its target. A dangling link falls back to its own
        // status and is still listed; an entry deleted since readdir fails both calls and is
        // skipped.
        if (::stat(full.c_str(), &st) != 0 && ::lstat(full.c_str(), &st) != 0)
            continue;
        info.SetFromStat(U::K(U::FromUTF8(full)), st);
        return true;
    }
    return false;
}

// --- KvFileGatherer ----------------------------------------------------------------

class KvFileGathererData
{
public:
    std::wstring folder;
    std::vector<std::wstring> masks; // extensions; empty: every file
    std::vector<std::wstring> paths;
    bool recursive = false;
    bool includeFiles = true;
    bool includeFolders = false;
    bool gathered = false;
    bool listed = false;

    void SetMasks(const std::wstring& text)
    {
        masks.clear();
        size_t i = 0;
        // "mp3;ogg" yields "mp3" and moves i to 4, then "ogg" and moves i to 8, which is past the
        // size of 7 and ends the loop. Empty text makes one empty mask, which AddMask drops.
        while (i <= text.size())
        {
            size_t sep = text.find_first_of(L";|,", i);
            if (sep == std::wstring::npos)
                sep = text.size();
            AddMask(text.substr(i, sep - i));
            i = sep + 1;
        }
    }

    // Reduces a mask to the bare extension: " *.mp3 " becomes "*.mp3", ".mp3", then "mp3". "*.*"
    // loses its first two characters and ends as "*".
    void AddMask(std::wstring m)
    {
        size_t b = m.find_first_not_of(L' ');
        size_t e = m.find_last_not_of(L' ');
        m = b == std::wstring::npos ? std::wstring() : m.substr(b, e - b + 1);
        if (m.compare(0, 1, L"*") == 0)
            m.erase(0, 1);
        if (m.compare(0, 1, L".") == 0)
            m.erase(0, 1);
        if (m.empty() || m == L"*")
            return; // "*", "*.*" and "" match all, which an empty list means
        masks.push_back(m);
    }

    bool Matches(const std::wstring& name) const
    {
        if (masks.empty())
            return true;
        std::wstring ext = U::Extension(name);
        for (const auto& m : masks)
            if (U::EqualNoCase(m, ext))
                return true;
        return false;
    }

    // dirPath must end in '/', as names are appended to it directly. The result speaks for this
    // folder alone; a sub-folder that cannot be opened does not fail the walk. Each level keeps
    // its stream open while deeper ones are read, so the depth limit also bounds the open
    // descriptors.
    bool Walk(const std::wstring& dirPath, int depth)
    {
        if (depth > 64)
            return false;
        DIR* dir = ::opendir(U::ToUTF8(dirPath).c_str());
        if (!dir)
            return false;
        std::vector<std::wstring> subfolders;
        while (struct dirent* e = ::readdir(dir))
        {
            if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
                continue;
            std::wstring name = U::FromUTF8(e->d_name);
            std::wstring full = dirPath + name;
            struct stat st;
            std::string n = U::ToUTF8(full);
            if (::lstat(n.c_str(), &st) != 0)
                continue;
            // Remembered now because the stat below overwrites st with the target's status. A link
            // to a folder may be listed but is not entered, since a link to a parent would make
            // the walk repeat itself.
            bool isLink = S_ISLNK(st.st_mode);
            if (isLink && ::stat(n.c_str(), &st) != 0)
                continue;
            if (S_ISDIR(st.st_mode))
            {
                if (includeFolders)
                    paths.push_back(full);
                if (recursive && !isLink)
                    Walk(full + L'/', depth + 1);
            }
            else if (S_ISREG(st.st_mode) && includeFiles && Matches(name))
                paths.push_back(full);
        }
        ::closedir(dir);
        return true;
    }

    bool Gather()
    {
        paths.clear();
        // Set even when the walk fails, so GetCount does not try an unreadable folder at every
        // call; an explicit Gather does try again.
        gathered = true;
        listed = !folder.empty() && Walk(U::OneTrailing(folder, L'/'), 0);
        return listed;
    }
};

KvFileGatherer::KvFileGatherer(const wchar_t* folder, const wchar_t* masks, bool recursive)
    : m_data(new KvFileGathererData)
{
    m_data->folder = U::W(folder);
    m_data->SetMasks(U::W(masks));
    m_data->recursive = recursive;
}

KvFileGatherer::~KvFileGatherer()
{
    delete m_data;
}

void KvFileGatherer::SetIncludeFolders(bool include)
{
    m_data->includeFolders = include;
    m_data->gathered = false;
}

void KvFileGatherer::SetIncludeFiles(bool include)
{
    m_data->includeFiles = include;
    m_data->gathered = false;
}

bool KvFileGatherer::Gather()
{
    return m_data->Gather();
}

int KvFileGatherer::GetCount()
{
    if (!m_data->gathered)
        m_data->Gather();
    return static_cast<int>(m_data->paths.size());
}

KvString KvFileGatherer::GetPath(int index)
{
    if (index < 0 || index >= GetCount())
        return KvString();
    return U::K(m_data->paths[static_cast<size_t>(index)]);
}

KvFileGatherer::KvFileGatherer(const wchar_t* folder, const KvStringArray& masks, bool recursive,
                               KvStringArray& result)
    : m_data(new KvFileGathererData)
{
    m_data->folder = U::W(folder);
    for (int i = 0; i < masks.GetCount(); ++i)
        m_data->AddMask(U::W(masks[i]));
    m_data->recursive = recursive;
    GetFiles(result);
}

int KvFileGatherer::GetFiles(KvStringArray& out)
{
    // Called first because it fills paths when needed. The count covers this collection alone, not
    // what out held before.
    int count = GetCount();
    for (const auto& p : m_data->paths)
        out.Add(U::K(p));
    return count;
}
