// The media file types the tool library knows, from the shipped document
// "FileAssociations.xml" (root "ZWFA"): fifteen numbered type groups and the
// MIME table. The tables are loaded once per process on the first question
// and never change afterwards. Nothing is registered with the desktop: every
// extension reports as not associated.
#pragma once

#include "core/KvArray.h"
#include "core/KvString.h"
#include "core/KvStringArray.h"

// Numbers of the type groups.
enum
{
    FA_GROUP_ALL_DESCRIPTIONS = 0,
    FA_GROUP_AUDIO = 1,
    FA_GROUP_IMAGE = 2,
    FA_GROUP_VIDEO = 3,
    FA_GROUP_DATA = 4,
    FA_GROUP_PLAYLIST = 5,
    FA_GROUP_UNKNOWN = 6,
    FA_GROUP_DEFAULT_TYPES = 7,
    FA_GROUP_DEFAULT_ASSOC_TYPES = 8,
    FA_GROUP_ZW = 9,
    FA_GROUP_IMG = 10,
    FA_GROUP_DX = 11,
    FA_GROUP_RP = 12,
    FA_GROUP_QT = 13,
    FA_GROUP_OT = 14,
    FA_GROUP_COUNT = 15
};

// One record of the MIME table.
struct CMimeInfo
{
    KvString extension;   // the "Name" attribute, as written
    KvString mimeList;    // MIME types separated by ";"
    KvString mediaGroup;  // tag name of the enclosing category element
};

// The process-wide tables. Reached through CFileAssociations.
class CFileAssociationTables
{
public:
    // The tables, loading the document on the first call. When the document
    // cannot be used the process shows the fatal message and ends with a
    // non-zero status; calls racing with that get empty tables.
    static CFileAssociationTables* GetInstance();

    const KvStringArray& GetGroup(int group) const { return m_groups[group]; }
    const KvArray<CMimeInfo>& GetMimeTable() const { return m_mime; }
    const KvString& GetVersionText() const { return m_version; }

    // What the loading needs of the product definition; the tool library's
    // product service answers when these are null.
    struct ProductHooks
    {
        bool (*isFeatureEnabled)(int feature);
        KvString (*getOption)(const wchar_t* path);
    };
    static void SetProductHooks(const ProductHooks& hooks);
    static bool IsFeatureEnabled(int feature);
    static KvString GetProductOption(const wchar_t* path);

    // Shows the fatal message (default: the message-box service) before the
    // process ends; the tables lock is not held while it runs.
    typedef void (*FatalMessageProc)(const wchar_t* text, const wchar_t* caption);
    static void SetFatalMessageProc(FatalMessageProc proc);

    // Drops the loaded tables so that the next question loads the document
    // again. Only for tests: the tables must not be in use.
    static void DiscardInstance();
    // Whether the calling thread holds the tables lock.
    static bool IsLockHeldByCurrentThread();

    // Loads the document at path into empty tables. False when it cannot be
    // read, has no top-level "ZWFA" or a version below 1.0; version then
    // says what was found ("Unknown" without a usable root).
    bool Load(const KvString& path, KvString& version);

private:
    CFileAssociationTables();
    ~CFileAssociationTables();
    CFileAssociationTables(const CFileAssociationTables&) = delete;
    CFileAssociationTables& operator=(const CFileAssociationTables&) = delete;

    void AddInputPlugins();
    static void ExitHandler();

    KvStringArray m_groups[FA_GROUP_COUNT];
    KvArray<CMimeInfo> m_mime;
    KvString m_version;
};

// The front through which every lookup is made; it keeps no state of its own.
class CFileAssociations
{
public:
    explicit CFileAssociations(const wchar_t* unused = L"");
    ~CFileAssociations();

    // Index of the first entry equal to (whole) or containing the text,
    // ignoring case; -1 when none.
    int FindInGroup(int group, const wchar_t* text, bool whole) const;
    int FindAnyInGroup(int group, const KvStringArray& texts, bool whole) const;
    // A copy of the group; empty above 14, below 0, or when the product does
    // not offer the group and featureTest is set. Always true.
    bool GetGroup(int group, KvStringArray& out, bool featureTest) const;
    bool GetAllDescriptions(KvStringArray& out) const;
    bool GetPlayableDescriptions(KvStringArray& out) const;
    bool GetPlayableExtensions(KvStringArray& out) const;
    static bool GetDescriptionExtensions(const wchar_t* description, KvStringArray& out);
    static bool CollectExtensions(const KvStringArray& descriptions, KvStringArray& out, bool clear);
    // Records of the process-wide table; null when none.
    const CMimeInfo* FindMimeInfoByType(const wchar_t* mimeType) const;
    const CMimeInfo* FindMimeInfoByExtension(const wchar_t* extension) const;
    KvString GetMediaGroup(const wchar_t* extension) const;
    bool GetMimeTypes(const wchar_t* extension, KvStringArray& out, bool wildcard) const;
    KvString GetMimeType(const wchar_t* extension, const wchar_t* defaultText, bool wildcard) const;
    static bool IsTextFileExtension(const wchar_t* extension);
    static bool IsExtensionAssociated(const wchar_t* extension);
};
