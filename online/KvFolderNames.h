// Finds the entries of one folder by name without regard to letter case.
// Copies of discs name their files "VTS_01_1.VOB" as often as
// "vts_01_1.vob", while the names built here have one fixed case.
#pragma once

#include "core/KvString.h"

#include <string>
#include <vector>

class KvFolderNames
{
public:
    // folder: a local folder, with or without its trailing '/'. A text with
    // "://" names no local folder and finds nothing.
    explicit KvFolderNames(const wchar_t* folder);

    // The path of the file of that name in the folder, spelled as it is
    // stored; empty when there is none. The exact name wins over other
    // spellings; the folder is listed once, on the first miss. A name with
    // a '/' is only tried as it is.
    KvString FindFile(const wchar_t* name);
    // The same for a sub-folder, with a trailing '/'.
    KvString FindFolder(const wchar_t* name);

    const KvString& GetFolder() const { return m_folder; }

private:
    struct Entry
    {
        KvString name;
        bool folder;
    };
    KvString Find(const wchar_t* name, bool folder);

    KvString m_folder; // with one trailing '/'; empty when nothing can be found
    std::vector<Entry> m_entries;
    bool m_listed;
};
