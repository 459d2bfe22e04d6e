// Zip archives: CZipper writes them, CUnzipper reads and extracts them.
// Entry names are UTF-8 (general-purpose flag 0x800). Extraction keeps
// every file inside the destination folder and never leaves a partial file.
#pragma once

#include <cstdint>

#include "core/KvString.h"

// One entry's information as CUnzipper::GetCurrentFileInfo fills it.
struct KvZipEntryInfo
{
    char name[4096];   // 8-bit text, zero-terminated inside the buffer
    char spare;
    char comment[255]; // zero-terminated, cut when longer
    uint32_t versionMadeBy;
    uint32_t versionNeeded;
    uint32_t flag;
    uint32_t compressionMethod;
    uint32_t dosDate;
    uint32_t crc;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
    uint32_t internalAttributes;
    uint32_t externalAttributes;
    bool isFolder; // MS-DOS folder attribute 0x10
};

class CZipper
{
public:
    CZipper();
    virtual ~CZipper();

    // A new archive is written to an exclusive temporary file beside the
    // target and takes the target's name only when Close succeeds. With
    // append, an existing archive larger than 22 bytes (an empty one) is
    // added to in place.
    bool Open(const wchar_t* archive, bool append);
    // The entry name is the path after baseFolder (which the path must begin
    // with, ignoring case), or the file's own name with an empty base. A
    // folder becomes a folder entry "name/". The archive itself is skipped.
    bool AddFile(const wchar_t* file, const wchar_t* baseFolder, int level);
    // Every file and folder under folder (recursing when asked); an empty
    // base makes names relative to folder. A missing folder adds nothing.
    bool AddFolder(const wchar_t* folder, const wchar_t* baseFolder, bool recursive, int level);
    // Finishes the archive; true when none was open.
    bool Close();
    // Closes after a failure: a new archive is dropped and whatever had the
    // name before is left as it was; an appended archive keeps the entries
    // written so far.
    void Abandon();

    bool IsOpen() const { return m_zip != nullptr; }
    bool IsAppending() const { return m_appending; }

private:
    CZipper(const CZipper&) = delete;
    CZipper& operator=(const CZipper&) = delete;

    bool AddFolderEntry(const KvString& name, const void* fileInfo);
    bool Finish(bool keep);

    KvString m_path;     // the archive's name
    KvString m_tempPath; // the file being written for a new archive
    void* m_zip;         // minizip's handle
    bool m_appending;
};

class CUnzipper
{
public:
    // Guards against archives that inflate without bound.
    static constexpr uint64_t DefaultTotalLimit = (uint64_t)4 << 30; // bytes written per archive
    static constexpr uint32_t DefaultRatioLimit = 200;               // uncompressed : compressed
    // Entries up to this size pass whatever their ratio: they cannot fill a
    // disk, and small files of repeated bytes shrink far beyond any ratio.
    static constexpr uint64_t RatioFreeSize = (uint64_t)1 << 20;

    CUnzipper();
    virtual ~CUnzipper();

    // An entry that would take the bytes written since Open past totalBytes,
    // or whose sizes exceed the ratio, is not extracted and fails. 0 keeps
    // the default.
    void SetLimits(uint64_t totalBytes, uint32_t ratio);

    // Opening starts a new count of the bytes written.
    bool Open(const wchar_t* archive);
    // 0 without an archive or on error.
    int GetEntryCount();
    bool GoToFirstFile();
    // False at the end or on error.
    bool GoToNextFile();
    // False (and a zeroed record) without an archive, on error, or for a
    // name that does not fit the record.
    bool GetCurrentFileInfo(KvZipEntryInfo& info);
    // With keepPaths the entry goes to destination + its name, missing
    // folders created; without, to destination + the name after its last
    // '/', folder entries skipped. Absolute names, drive names and ".."
    // parts are refused, '\' counts as a separator, and the target must lie
    // inside destination (links included). The data goes to a temporary
    // file beside the target that takes its name only once it is complete
    // and its size and CRC match.
    bool ExtractCurrentFile(const wchar_t* destination, bool keepPaths);
    // Creates destination and extracts every entry; the first failure ends it.
    bool ExtractAll(const wchar_t* destination, bool keepPaths);
    // Reads the whole archive as ExtractAll would, writing nothing: every
    // entry name passes the extraction rules, no entry would meet a file
    // where a folder must go (or the reverse), none breaks the limits (a
    // running total from the first entry), names stay short enough for any
    // file system, and every entry reads back to its declared size and CRC.
    // An archive that passes extracts whole into an empty folder.
    bool TestAll(bool keepPaths);
    bool Close();

private:
    CUnzipper(const CUnzipper&) = delete;
    CUnzipper& operator=(const CUnzipper&) = delete;

    // Calls visit() on every entry in order until it answers false; false
    // then or when the archive cannot be walked.
    template <class Visit>
    bool ForEachEntry(Visit visit);
    // What extraction makes of the current entry (defined in KvZip.cpp).
    struct EntryPlan;
    // False when the entry cannot be extracted whatever the destination holds.
    bool PlanCurrentEntry(bool keepPaths, EntryPlan& plan);
    bool WriteCurrentEntry(const KvString& target, uint64_t expectedSize);
    // Reads the open entry through to its end, writing it to fd unless fd
    // is negative; false when it fails to read back to expectedSize bytes
    // with its CRC.
    bool ReadCurrentEntry(int fd, uint64_t expectedSize);
    // False when the entry's declared sizes break a limit after written bytes.
    bool WithinLimits(uint64_t compressedSize, uint64_t uncompressedSize, uint64_t written) const;

    void* m_unzip; // minizip's handle
    bool m_empty;  // an archive of nothing but its end record, which minizip cannot open
    uint64_t m_totalLimit = DefaultTotalLimit;
    uint32_t m_ratioLimit = DefaultRatioLimit;
    uint64_t m_written = 0; // bytes of the entries extracted since Open
};
