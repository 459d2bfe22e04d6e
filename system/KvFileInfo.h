// File status, pattern listing and folder gathering.
//
// The modification date as a KvDate belongs to the dates subsystem, which
// builds it from GetModifiedTime (KvDate::SetFromTimeT (time, 0, true, true));
// here the time_t form is given.
#pragma once

#include <ctime>

#include <sys/stat.h>

#include "core/KvString.h"
#include "system/KvFilename.h"

class KvStringArray;
class KvFileGathererData;
class KvFileGlobData;

class KvFileInfo
{
public:
    KvFileInfo();
    explicit KvFileInfo(const KvFilename& name);

    // Reads the status of the named file again; false when it cannot be read.
    bool SetFile(const KvFilename& name);
    // Path and status as given (used by KvFileGlob).
    void SetFromStat(const KvString& path, const struct stat& st);

    bool IsValid() const { return m_valid; }
    const KvString& GetPath() const { return m_path; }
    KvString GetName() const;
    // st_mode, with the type bits (0xF000; 0x4000 for a folder); 0 when invalid.
    unsigned int GetMode() const { return m_valid ? static_cast<unsigned int>(m_stat.st_mode) : 0u; }
    bool IsFolder() const;
    int64_t GetSize() const;
    // Modification time in whole seconds; 0 when invalid.
    time_t GetModifiedTime() const;
    // The same for a file name; 0 when the file cannot be read.
    static time_t GetFileModifiedTime(const KvFilename& name);

private:
    KvString m_path;
    struct stat m_stat;
    bool m_valid;
};

// The entries whose names match a pattern ("folder/*.txt"; a pattern ending
// in '/' lists everything). Names starting with '.' match only a pattern
// that starts with '.'; "." and ".." are never listed.
class KvFileGlob
{
public:
    explicit KvFileGlob(const wchar_t* pattern);
    ~KvFileGlob();

    // The next entry with its status; false at the end.
    bool FindNext(KvFileInfo& info);

private:
    KvFileGlob(const KvFileGlob&) = delete;
    KvFileGlob& operator=(const KvFileGlob&) = delete;

    KvFileGlobData* m_data;
};

// Collects the paths under a folder: files (masks: extensions without regard
// to case, "mp3", ".mp3" or "*.mp3", separated by ';', '|' or ','; empty,
// "*" or "*.*" for all) and, with SetIncludeFolders, folders; sub-folders
// are entered when recursive (links to folders are not followed). Paths come
// in the order the file system lists them, a folder before its contents.
class KvFileGatherer
{
public:
    KvFileGatherer(const wchar_t* folder, const wchar_t* masks, bool recursive);
    // Collects at once into result (appended).
    KvFileGatherer(const wchar_t* folder, const KvStringArray& masks, bool recursive, KvStringArray& result);
    ~KvFileGatherer();

    void SetIncludeFolders(bool include);
    void SetIncludeFiles(bool include);

    // Collects (again); false when the folder cannot be listed.
    bool Gather();
    // Collects when not done yet; the count and the paths of the collection.
    int GetCount();
    KvString GetPath(int index);
    // Appends the collected full paths and returns their count (0 for a
    // folder that cannot be listed).
    int GetFiles(KvStringArray& out);

private:
    KvFileGatherer(const KvFileGatherer&) = delete;
    KvFileGatherer& operator=(const KvFileGatherer&) = delete;

    KvFileGathererData* m_data;
};
