// The settings store: one UTF-8 text file of keys (written as "[name]"
// sections) holding named values typed as string, integer or binary.
//
// Every reading or changing operation takes the named lock "Tavrin Settings
// File Lock" (recursive within the process, a lock file across processes),
// reloads the file when another process changed it, and writes a change at
// once: the changed section in place when it fits, a new key appended, else
// the whole file through an exclusive temporary file renamed over it.
// Names of keys and values match without regard to case and keep the
// spelling under which they were first stored.
#pragma once

#include <cstdint>

#include "core/KvMap.h"
#include "core/KvString.h"
#include "core/KvStringArray.h"
#include "system/KvFilename.h"

class KvBuffer;
struct stat;

// One value: its text and its type (CSettingsFile::TypeString ...).
class CSettingsValue
{
public:
    CSettingsValue(const wchar_t* text, int type) : m_text(text), m_type(type) {}

    KvString m_text;
    int m_type;
};

// One key, written as one section.
class CSettingsKey
{
public:
    explicit CSettingsKey(const wchar_t* name) : m_name(name), m_offset(-1), m_length(-1) {}

    KvString m_name;
    KvStringToOwnedPtrMap<KvString, false, CSettingsValue> m_values;
    // Byte offset of the section's "[" line from the start of the file (the
    // byte-order mark counted) and its length including the padding line;
    // -1 while unknown.
    int64_t m_offset;
    int64_t m_length;
};

class CSettingsFile
{
public:
    enum
    {
        TypeMissing = -1,
        TypeString = 0,
        TypeInteger = 1,
        TypeBinary = 2
    };

    // The name of the lock that serialises every settings file.
    static const wchar_t* const LockName; // "Tavrin Settings File Lock"

    // Reads nothing yet; auto-save on.
    explicit CSettingsFile(const KvFilename& fileName);
    // Deletes keys and values; writes nothing.
    virtual ~CSettingsFile();

    const KvFilename& GetFileName() const { return m_fileName; }

    // Brings the key map up to date with the file (force: read it again
    // whatever the freshness test says). False only when a non-empty file
    // exists but cannot be read. Takes no lock.
    bool Load(bool force = false);

    // Empties the array, then appends every key name (no defined order).
    // False when the load fails.
    bool GetSectionNames(KvStringArray& names);
    // Empties the array, then appends the value names of the key (no
    // defined order); true with an empty array for a missing key. False
    // when the load fails.
    bool GetValueNames(const wchar_t* keyName, KvStringArray& names);
    // The value's text, and its type in *type; for a missing key or value
    // (or a failed load) the default text and TypeMissing.
    KvString GetValue(const wchar_t* keyName, const wchar_t* valueName, const wchar_t* defaultText,
                      int* type = nullptr);
    // Sets a value, or with deleteIfEmpty and an empty text removes it.
    // *changed (may be null) tells whether the stored data changed. Writes
    // at once while auto-save is on. False when the load or a required
    // write fails.
    bool SetValue(const wchar_t* keyName, const wchar_t* valueName, const wchar_t* text, int type,
                  bool deleteIfEmpty = false, bool* changed = nullptr);
    // Removes the key with its values (not its sub-keys) and writes the
    // whole file, whatever the auto-save flag. False without writing when
    // the key is missing or the load fails, else the write's result.
    bool DeleteSection(const wchar_t* keyName);

    // Writes the whole file. Takes no lock.
    bool Save();
    // Switching auto-save back on writes the whole file. Takes no lock; for
    // files no other code shares.
    void SetAutoSave(bool on);
    bool GetAutoSave() const { return m_autoSave; }

    // Appends the UTF-8 bytes of one section with the given number of
    // padding spaces; always true.
    bool WriteSection(const CSettingsKey& key, KvBuffer& out, int paddingSpaces);

private:
    CSettingsFile(const CSettingsFile&) = delete;
    CSettingsFile& operator=(const CSettingsFile&) = delete;

    struct FileStamp
    {
        bool exists = false;
        int64_t size = 0;
        int64_t mtimeSec = 0;
        int64_t mtimeNsec = 0;
        uint64_t inode = 0;
        uint64_t device = 0;
        bool operator==(const FileStamp& o) const;
        // The stamp of an existing file, from its status.
        static FileStamp Of(const struct ::stat& st);
    };
    class ScopedLock;

    static bool ReadStamp(const char* path, FileStamp& stamp);
    // Loads for a read: when the map is loaded and the file's stamp is
    // unchanged it stands as it is, without the lock file; otherwise the
    // lock file is taken and the file loaded.
    bool LoadForReading(ScopedLock& lock);
    void Clear();
    void Parse(const KvByte* bytes, int64_t length, int64_t start, bool latin1Fallback);
    bool WriteInPlace(CSettingsKey& key, KvBuffer& section, bool isNew);
    // Writes the bytes to an exclusive temporary file (mode 0600) beside the
    // settings file and renames it over the file once it is complete.
    bool WriteWholeFile(const KvBuffer& bytes);
    void RecordStamp();

    KvFilename m_fileName;
    bool m_loaded;
    KvStringToOwnedPtrMap<KvString, false, CSettingsKey> m_keys;
    // The file as seen right after the last load or write of this object.
    FileStamp m_stamp;
    bool m_autoSave;
    // False when the loaded file lacked the UTF-8 mark (or was empty or
    // missing): in-place appends would not be read back, so the first
    // change writes it whole.
    bool m_hasMark;
    // False when the loaded file did not end with a line feed: a section
    // appended in place would join its last line.
    bool m_endsWithLineFeed;
};
