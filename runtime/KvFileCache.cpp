/*
 * Keeps text files on disk under names built from a 64-bit key, with no index in memory: the
 * folder is the whole state. Lookup and Store meet only through GetPath, so a lookup that removes
 * a stale file simply leaves room for the next store.
 */
#include "runtime/KvFileCache.h"

#include "core/KvFileSave.h"
#include "runtime/KvClock.h"
#include "system/KvFileInfo.h"
#include "system/KvFileSystem.h"

KvFileCache::KvFileCache(const KvString& folder, int64_t maximumAgeSeconds, const KvString& extension)
    : m_folder(folder), m_maximumAge(maximumAgeSeconds), m_extension(extension)
{
    m_folder.TrimRightChar(L'/');
    m_folder += L'/';
}

KvString KvFileCache::GetPath(uint64_t key) const
{
    KvString path;
    path.Format(L"%s%016I64X.%s", m_folder, (int64_t)key, m_extension);
    return path;
}

bool KvFileCache::Lookup(uint64_t key, KvString& path, KvString& text) const
{
    text.Empty();
    path = GetPath(key);
    KvFileInfo info;
    if (!info.SetFile(KvFilename(path)) || info.IsFolder())
        return false;
    bool fresh = true;
    if (m_maximumAge > 0)
    {
        // A file dated ahead of the clock has a negative age and counts as fresh, as does one
        // exactly at the limit.
        const int64_t age = KvGetClock()->GetTimeT() - (int64_t)info.GetModifiedTime();
        fresh = age <= m_maximumAge;
    }
    if (fresh && text.LoadFromFile(path, 2) && !text.IsEmpty())
        return true;
    // A failed load may have left something in text.
    text.Empty();
    KvFileSystem::DeleteFile(path);
    return false;
}

bool KvFileCache::Store(uint64_t key, const KvString& text) const
{
    KvUTF8Text folder(m_folder);
    if (!KvMakeFolders(std::string(folder.GetText(), (size_t)folder.GetLength())))
        return false;
    return text.SaveToFile(GetPath(key), 2);
}
