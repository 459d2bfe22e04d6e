// Lists of paths in which each disc structure stands once.
#include "online/CMediaAggregate.h"

#include "core/KvMap.h"
#include "core/KvStringArray.h"
#include "online/KvFolderNames.h"
#include "system/KvFilename.h"

// A controller without an array counts as an empty list, so loops over it never reach GetAt, which
// checks neither the array nor the index.
int KvCleanStringArrayController::GetCount()
{
    return m_array ? m_array->GetCount() : 0;
}

KvString& KvCleanStringArrayController::GetAt(int index)
{
    return (*m_array)[index];
}

void KvCleanStringArrayController::RemoveAt(int index)
{
    if (m_array && index >= 0 && index < m_array->GetCount())
        m_array->RemoveAt(index);
}

bool CMediaAggregate::CleanStringArray(KvStringArray& list, bool keepUnresolved)
{
    // The controller works on the caller's own array, so the list is changed in place.
    KvCleanStringArrayController controller(&list);
    return CleanStringArray(controller, keepUnresolved);
}

bool CMediaAggregate::CleanStringArray(IKvCleanStringArrayController& list, bool keepUnresolved)
{
    CleanDVDEntries(list, keepUnresolved);
    CleanBluRayEntries(list, keepUnresolved);
    return true;
}

void CMediaAggregate::CleanDVDEntries(IKvCleanStringArrayController& list, bool keepUnresolved)
{
    // Structure folder -> its title file, for the folders met so far.
    KvNoCaseStringMap<KvString> titles;
    // The index moves on only when an entry stays; after a removal the next entry has slid into
    // the same place.
    for (int i = 0; i < list.GetCount();)
    {
        const KvFilename name(list.GetAt(i));
        if (!IsDVDFile(name, true))
        {
            ++i;
            continue;
        }
        const KvString folder = name.GetFolder();
        // A later file of a folder already represented is dropped: "VTS_01_0.IFO" and
        // "VTS_01_1.VOB" of one disc leave a single "VIDEO_TS.IFO" at the first one's place.
        if (titles.Contains(folder))
        {
            list.RemoveAt(i);
            continue;
        }
        CMediaAggregate aggregate;
        // Folders that fail are not remembered, so each further entry from such a folder is tried,
        // and kept or removed, on its own.
        const KvString title = aggregate.InitFromFolder(folder) ? aggregate.GetTitleFile(0) : KvString();
        if (!title.IsEmpty())
        {
            list.GetAt(i) = title;
            titles.SetAt(folder, title);
            ++i;
        }
        else if (keepUnresolved)
            ++i;
        else
            list.RemoveAt(i);
    }
}

void CMediaAggregate::CleanBluRayEntries(IKvCleanStringArrayController& list, bool keepUnresolved)
{
    // The folders that mark a Blu-ray disc's files, searched in this order.
    static const wchar_t* const kMarkers[] = {L"/BDMV/", L"/CERTIFICATE/", L"/FAB!/"};
    KvStringUniqueList<false> indexes;
    for (int i = 0; i < list.GetCount();)
    {
        const KvFilename name(list.GetAt(i));
        if (name.GetExtension(true).CompareNoCase(L"mts") == 0)
        {
            ++i;
            continue;
        }
        // The path, not the entry's text: an XMLFN entry's text holds more.
        const KvString& path = name.GetPath();
        int at = -1;
        for (const wchar_t* marker : kMarkers)
            if ((at = path.FindTextNoCase(marker)) >= 0)
                break;
        if (at < 0)
        {
            ++i;
            continue;
        }
        // The three marker folders lie side by side in the disc root, so a file in any of them
        // leads to the same index. For "/m/BDMV/STREAM/00001.m2ts" the marker is at 2, the root is
        // "/m/" and the index path "/m/BDMV/index.bdmv".
        const KvString root = path.Left(at + 1);
        const KvString indexPath = root + L"BDMV/index.bdmv";
        if (indexes.Contains(indexPath))
        {
            list.RemoveAt(i);
            continue;
        }
        KvFolderNames names(KvFolderNames(root).FindFolder(L"BDMV"));
        // The first entry of a disc is replaced by the index as stored on disk. Without an index
        // the entry is removed, unless keepUnresolved is set or the folder has an "index.bdm";
        // then it stays unchanged, as do the disc's other entries.
        const KvString index = names.FindFile(L"index.bdmv");
        if (!index.IsEmpty())
        {
            list.GetAt(i) = index;
            indexes.Add(index);
            ++i;
        }
        else if (keepUnresolved || !names.FindFile(L"index.bdm").IsEmpty())
            ++i;
        else
            list.RemoveAt(i);
    }
}
