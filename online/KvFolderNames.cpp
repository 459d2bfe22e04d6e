#include "online/KvFolderNames.h"

#include "system/KvFileInfo.h"
#include "system/KvFileSystem.h"

#include <sys/stat.h>

KvFolderNames::KvFolderNames(const wchar_t* folder) : m_folder(folder ? folder : L""), m_listed(false)
{
    if (m_folder.Find(L"://") >= 0)
        m_folder.Empty();
    m_folder.EnsureSingleTrailingChar(L'/');
}

KvString KvFolderNames::FindFile(const wchar_t* name)
{
    return Find(name, false);
}

KvString KvFolderNames::FindFolder(const wchar_t* name)
{
    KvString found = Find(name, true);
    found.EnsureSingleTrailingChar(L'/');
    return found;
}

KvString KvFolderNames::Find(const wchar_t* name, bool folder)
{
    const KvString wanted(name ? name : L"");
    if (m_folder.IsEmpty() || wanted.IsEmpty())
        return KvString();
    const KvString exact = m_folder + wanted;
    if (folder ? KvFileSystem::DirectoryExists(exact) : KvFileSystem::FileExists(exact, true))
        return exact;
    // Other spellings only of a plain name: a path below the folder is taken
    // as it is.
    if (wanted.Find(L'/') >= 0)
        return KvString();
    if (!m_listed)
    {
        m_listed = true;
        KvFileGlob glob(m_folder);
        KvFileInfo info;
        while (glob.FindNext(info))
        {
            const unsigned int kind = info.GetMode() & S_IFMT;
            if (kind == S_IFDIR || kind == S_IFREG)
                m_entries.push_back({info.GetName(), kind == S_IFDIR});
        }
    }
    for (const Entry& e : m_entries)
        if (e.folder == folder && e.name.CompareNoCase(wanted) == 0)
            return m_folder + e.name;
    return KvString();
}
