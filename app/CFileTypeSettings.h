// The file-type service: the known file types built once from the type
// groups of the file-association tables and overlaid with the values stored
// under "File Types\\<category>\\<name>" in the user settings; extension
// lookups, per-file settings with the automatic playback choice (cached for
// about ten seconds), saving, replacing types, and the association tables'
// extension, MIME-type and media-group questions under the service lock.
#pragma once

#include "app/CFileAssociations.h"
#include "app/IFileTypeSettings.h"

#include "core/KvArray.h"
#include "core/KvMap.h"
#include "core/KvStringArray.h"
#include "core/KvThread.h"
#include "runtime/KvDate.h"
#include "runtime/KvDateSpan.h"
#include "settings/KvPropertyMap.h"

// One registered value name.
struct CFileTypeSettingKey
{
    KvString name;
    KvString defaultValue;
    KvByte first;    // nothing reads it
    KvByte perZone;  // stored under the name and " (zone %d)"
    KvByte saved;    // written by SaveToSettings
};

// The process-wide registry of the nine value names, filled on first use.
class CFileTypeSettingKeysMap
{
public:
    // A copy of the record of a name (any case); false when it is not registered.
    static bool Lookup(const wchar_t* name, CFileTypeSettingKey& key);
};

class CFileTypeSettings : public IFileTypeSettings, public KvPropertyMap
{
public:
    CFileTypeSettings();
    CFileTypeSettings(const CFileTypeSettings& other);
    CFileTypeSettings& operator=(const CFileTypeSettings& other);
    ~CFileTypeSettings() override;

    wchar_t* GetValue(const wchar_t* name, int zone) override;
    int GetIntValue(const wchar_t* name, int zone) override;
    void SetValue(const wchar_t* name, const wchar_t* value, int zone) override;
    void SetIntValue(const wchar_t* name, int value, int zone) override;
    wchar_t* GetCategoryName(bool translate) override;
    wchar_t* GetPlaybackTypeName() override;
    bool IsPlaybackTypeAvailable(int type) override;

    // The same on KvStrings, for code inside this library.
    KvString GetValueText(const wchar_t* name, int zone = 0) const;
    int GetIntValueOf(const wchar_t* name, int zone = 0) const;
    void SetValueText(const wchar_t* name, const wchar_t* value, int zone = 0);
    void SetIntValueOf(const wchar_t* name, int value, int zone = 0);
    KvString GetCategoryNameText(bool translate) const;
    // "Audio", "Image", "Video", "Data" for the category; empty otherwise.
    KvString GetCategoryKey() const;

    // "Name" cut at its first "(" and trimmed.
    KvString GetCutName() const;
    // "File Types\\", the translated category name, "\\" and the cut name.
    KvString GetSettingsKeyPath() const;
    // Overlays the stored values (version 3, or 2 but for "AAC Audio");
    // older stored values are deleted and the defaults kept.
    void LoadFromSettings();
    // "Version" 3 and every registered, saved value that is set.
    void SaveToSettings() const;

    // The property-map text form, tag "XMLPH", version 1.0.
    KvString ToXMLText() const;
    bool FromXMLText(const wchar_t* text);

    // The command of an external-program type for a file: the executable,
    // then the words of "External Program Arguments" (double quotes group
    // words and are dropped) with "[Filename]" replaced inside a word, so the
    // file name is always one argument whatever it holds. False when no
    // executable is set.
    bool BuildExternalProgramCommand(const wchar_t* fileName, KvStringArray& argv) const;
    // Runs that command as an argument vector (never through a shell) and
    // waits; true when it ended with status 0.
    bool RunExternalProgram(const wchar_t* fileName) const;
};

// One entry of the result cache.
struct CFileTypeSettingsCacheItem
{
    CFileTypeSettingsCacheItem(CFileTypeSettings* settings, double stored) : settings(settings), stored(stored) {}
    ~CFileTypeSettingsCacheItem() { delete settings; }
    CFileTypeSettingsCacheItem(const CFileTypeSettingsCacheItem&) = delete;
    CFileTypeSettingsCacheItem& operator=(const CFileTypeSettingsCacheItem&) = delete;

    CFileTypeSettings* settings;
    KvDate stored;
};

class CFileTypeSettingsArray : public IFileTypeSettingsArray
{
public:
    CFileTypeSettingsArray();
    virtual ~CFileTypeSettingsArray();

    int GetCount() override;
    IFileTypeSettings* GetAt(int index) override;
    IFileTypeSettings* FindFileType(const wchar_t* extension, const wchar_t* mediaType) override;
    IFileTypeSettings* CreateFromXML(const wchar_t* text) override;
    IFileTypeSettings* GetFileTypeSettings(const wchar_t* path, bool choosePlaybackType, bool internalOnly) override;
    bool SetFileTypeSettings(IFileTypeSettings* settings) override;
    void UpdateFileAssociations() override;
    void SaveAll() override;
    bool IsExtensionInGroup(const wchar_t* extension, int group) override;
    bool IsTextFileExtension(const wchar_t* extension) override;
    wchar_t* GetMediaGroup(const wchar_t* extension) override;
    wchar_t* GetExtensionForMimeType(const wchar_t* mimeType) override;
    wchar_t* GetMimeType(const wchar_t* extension, const wchar_t* defaultText, bool wildcard) override;
    bool IsPlayableExtension(const wchar_t* extension) override;
    bool LookupMimeType(const wchar_t* mimeType, IKvDllString* extension, IKvDllString* mediaGroup) override;

    // The same answers on KvStrings.
    KvString GetMediaGroupText(const wchar_t* extension);
    KvString GetExtensionForMimeTypeText(const wchar_t* mimeType);
    KvString GetMimeTypeText(const wchar_t* extension, const wchar_t* defaultText, bool wildcard);

    // 1 when the path is a valid MP4 with audio and no video, else 3.
    static int IsAudioOnlyMP4(const wchar_t* path);

    // Entries in the result cache (for tests).
    int GetCacheCount();

private:
    CFileTypeSettingsArray(const CFileTypeSettingsArray&) = delete;
    CFileTypeSettingsArray& operator=(const CFileTypeSettingsArray&) = delete;

    void EnsureLoaded();
    void AddCategoryTypes(int category);
    void PruneCache();

    typedef KvStringMap<KvString, false, IFileTypeSettings*, IFileTypeSettings*> CLookupMap;

    KvMutex m_lock;
    CFileAssociations m_associations;
    KvOwnedPtrArray<CFileTypeSettings> m_types;
    // Replaced types stay alive until the service ends: callers may still
    // hold the pointers FindFileType gave them.
    KvOwnedPtrArray<CFileTypeSettings> m_replaced;
    KvStringToOwnedPtrMap<KvString, false, CFileTypeSettingsCacheItem> m_cache;
    KvTimer m_pruneTimer;
    CLookupMap m_lookup;
    bool m_loaded;
};

// The maker and destroyer the service locator registers for slot 14.
void* KvCreateFileTypeSettingsService();
void KvDestroyFileTypeSettingsService(void* service);
