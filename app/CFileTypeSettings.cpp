/*
 * Keeps one property map per media file type and answers which settings apply to a given path.
 * Property names pass through a shared key registry, which supplies defaults and decides what is
 * saved. CFileTypeSettingsArray builds its list from the file associations on first use, lays
 * stored values over it, and speeds up lookups with a per-extension table and a short-lived
 * per-path cache, all under one lock. GetAt and GetFileTypeSettings hand out copies, whereas
 * FindFileType hands out a list entry. The array also installs itself as the MIME resolver for
 * KvFilename and CFormData while it lives.
 */
#include "app/CFileTypeSettings.h"

#include "app/CPlaybackTypes.h"
#include "core/KvTextConvert.h"
#include "settings/KvDllString.h"
#include "settings/KvOptionsKey.h"
#include "system/KvFilename.h"
#include "system/KvProgram.h"
#include "web/CFormData.h"

#include <atomic>
#include <vector>

namespace {

// Gives per-zone values a property each, for example "DirectShow Video Renderer Filter (zone 2)".
const wchar_t kZoneSuffix[] = L" (zone %d)";

// The table of known setting names, shared by all settings objects. The lock covers both the map
// and the flag.
struct KeyRegistry
{
    KvMutex lock;
    KvStringToOwnedPtrMap<KvString, false, CFileTypeSettingKey> keys;
    bool filled = false;
};

KeyRegistry& Registry()
{
    // Created on first use and never deleted, so settings objects can still look up names while
    // the process is ending.
    static KeyRegistry* registry = new KeyRegistry;
    return *registry;
}

// The caller must hold the registry's lock.
void FillRegistry(KeyRegistry& registry)
{
    struct Row
    {
        const wchar_t* name;
        const wchar_t* defaultValue;
        KvByte first, perZone, saved;
    };
    // The second column is what a reader gets while the value is unset. The last two flags say
    // whether a value is kept per zone and whether SaveToSettings may write it.
    static const Row rows[] = {
        {L"Name", L"", 1, 0, 0},
        {L"Category", L"-1", 1, 0, 0},
        {L"Extensions", L"", 1, 0, 0},
        {L"Playback Type", L"0", 1, 0, 1},
        {L"Associate", L"0", 1, 0, 0},
        {L"External Program Executable", L"", 1, 0, 1},
        {L"External Program Arguments", L"\"[Filename]\"", 1, 0, 1},
        {L"DirectShow Video Renderer Filter", L"", 0, 1, 1},
        {L"Media Type", L"", 1, 0, 0},
    };
    for (const Row& row : rows)
    {
        CFileTypeSettingKey* key = new CFileTypeSettingKey;
        key->name = row.name;
        key->defaultValue = row.defaultValue;
        key->first = row.first;
        key->perZone = row.perZone;
        key->saved = row.saved;
        // The map takes ownership of the key.
        registry.keys.SetAt(row.name, key);
    }
    registry.filled = true;
}

// The property a registered value lives under.
KvString PropertyName(const CFileTypeSettingKey& key, int zone)
{
    KvString name = key.name;
    // Values without the per-zone flag share one property, so their zone argument has no effect.
    if (key.perZone)
        name.AppendFormat(kZoneSuffix, zone);
    return name;
}

// The live service, for the resolvers it installs into lower subsystems.
std::atomic<CFileTypeSettingsArray*> g_service{nullptr};

bool ResolveContentType(const wchar_t* contentType, KvString& fileType)
{
    // Without a live service the answer is empty and the function returns false. The resolvers are
    // plain functions, so they reach the service only through this pointer.
    CFileTypeSettingsArray* service = g_service.load();
    fileType = service ? service->GetExtensionForMimeTypeText(contentType)
                       : KvString();
    return !fileType.IsEmpty();
}

bool ResolveMimeType(const wchar_t* extension, KvString& mimeType)
{
    CFileTypeSettingsArray* service = g_service.load();
    mimeType = service ? service->GetMimeTypeText(extension, L"", false) : KvString();
    return !mimeType.IsEmpty();
}

// Words of an argument template: white space separates them outside double
// quotes; the quotes group and are dropped.
void SplitArgumentTemplate(const KvString& text, std::vector<KvString>& words)
{
    KvString word;
    // Kept apart from the word's text so that an empty pair of quotes still yields a word, namely
    // an empty one.
    bool inWord = false;
    bool quoted = false;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const wchar_t c = text[i];
        if (c == L'"')
        {
            // Quotes may open in the middle of a word: a"b c"d gives the single word ab cd.
            quoted = !quoted;
            inWord = true;
        }
        else if (!quoted && (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'))
        {
            if (inWord)
                words.push_back(word);
            word.Empty();
            inWord = false;
        }
        else
        {
            word += c;
            inWord = true;
        }
    }
    // The last word has no white space after it. An unclosed quote simply runs to the end of the
    // text.
    if (inWord)
        words.push_back(word);
}

} // namespace

// ---- key registry ----

bool CFileTypeSettingKeysMap::Lookup(const wchar_t* name, CFileTypeSettingKey& key)
{
    KeyRegistry& registry = Registry();
    // Filling happens under the same lock as the lookup, so two threads asking first cannot both
    // fill the map.
    KvMutexLock lock(registry.lock);
    if (!registry.filled)
        FillRegistry(registry);
    CFileTypeSettingKey* found = registry.keys.Lookup(name ? name : L"");
    if (!found)
        return false;
    // Copied out while the lock is held, so the caller never keeps a pointer into the registry.
    key = *found;
    return true;
}

// ---- one file type ----

CFileTypeSettings::CFileTypeSettings() {}

CFileTypeSettings::CFileTypeSettings(const CFileTypeSettings& other) : IFileTypeSettings(), KvPropertyMap(other) {}

CFileTypeSettings& CFileTypeSettings::operator=(const CFileTypeSettings& other)
{
    // Assigning an object to itself must not reach Copy, where source and target would be the same
    // map.
    if (this != &other)
        Copy(other);
    return *this;
}

CFileTypeSettings::~CFileTypeSettings() {}

KvString CFileTypeSettings::GetValueText(const wchar_t* name, int zone) const
{
    // An unregistered name gives empty text, a registered but unset one its default: on a new
    // object "Playback Type" reads "0" and "Category" reads "-1".
    CFileTypeSettingKey key;
    if (!CFileTypeSettingKeysMap::Lookup(name, key))
        return KvString();
    return GetProperty(PropertyName(key, zone), key.defaultValue);
}

int CFileTypeSettings::GetIntValueOf(const wchar_t* name, int zone) const
{
    return WideTextToInt64(GetValueText(name, zone));
}

void CFileTypeSettings::SetValueText(const wchar_t* name, const wchar_t* value, int zone)
{
    CFileTypeSettingKey key;
    // Unregistered names are dropped silently, so through this method the map gains only
    // registered properties.
    if (!CFileTypeSettingKeysMap::Lookup(name, key))
        return;
    SetProperty(PropertyName(key, zone), value ? value : L"", false);
}

void CFileTypeSettings::SetIntValueOf(const wchar_t* name, int value, int zone)
{
    SetValueText(name, KvStringFromInt(value), zone);
}

KvString CFileTypeSettings::GetCategoryNameText(bool translate) const
{
    return FileTypeCategoryName(GetIntValueOf(L"Category"), translate);
}

KvString CFileTypeSettings::GetCategoryKey() const
{
    return FileTypeCategoryKey(GetIntValueOf(L"Category"));
}

wchar_t* CFileTypeSettings::GetValue(const wchar_t* name, int zone)
{
    // The interface methods return a newly allocated string, which the caller releases with
    // SysFreeString, as SetFileTypeSettings does.
    return SysAllocString(GetValueText(name, zone));
}

int CFileTypeSettings::GetIntValue(const wchar_t* name, int zone)
{
    return GetIntValueOf(name, zone);
}

void CFileTypeSettings::SetValue(const wchar_t* name, const wchar_t* value, int zone)
{
    SetValueText(name, value, zone);
}

void CFileTypeSettings::SetIntValue(const wchar_t* name, int value, int zone)
{
    SetIntValueOf(name, value, zone);
}

wchar_t* CFileTypeSettings::GetCategoryName(bool translate)
{
    return SysAllocString(GetCategoryNameText(translate));
}

wchar_t* CFileTypeSettings::GetPlaybackTypeName()
{
    return SysAllocString(PlaybackTypeName(GetIntValueOf(L"Playback Type")));
}

bool CFileTypeSettings::IsPlaybackTypeAvailable(int type)
{
    return IsPlaybackTypeAvailableFor(GetIntValueOf(L"Category"), GetValueText(L"Name"), type);
}

KvString CFileTypeSettings::GetCutName() const
{
    KvString name = GetValueText(L"Name");
    // "MP3 Audio (mp3)" is cut to "MP3 Audio " and then trimmed to "MP3 Audio", so the stored key
    // does not depend on the list of extensions.
    name.TruncateAtChar(L'(');
    name.Trim();
    return name;
}

KvString CFileTypeSettings::GetSettingsKeyPath() const
{
    // The path is made from the "Category" and "Name" values, so both must be set before loading
    // or saving. LoadFromSettings builds the parent part again for deletion, so the two must
    // change together.
    KvString path(L"File Types\\");
    path += GetCategoryNameText(true);
    path += L"\\";
    path += GetCutName();
    return path;
}

void CFileTypeSettings::LoadFromSettings()
{
    const KvString cutName = GetCutName();
    KvOptionsKey key(GetSettingsKeyPath());
    const int version = key.ReadInt(L"Version", 0);
    // Version 3 is accepted, and version 2 too, except for "AAC Audio". Anything else, including a
    // missing version (read as 0), has its stored key deleted below, so the type starts from its
    // defaults.
    if (version == 3 || (version == 2 && cutName != L"AAC Audio"))
    {
        KvStringArray names;
        key.GetValueNames(names);
        // Every stored value goes straight into the map without a check against the registry,
        // "Version" included. SaveToSettings later skips that one as unregistered and writes its
        // own number.
        for (int i = 0; i < names.GetCount(); ++i)
            SetProperty(names[i], key.ReadString(names[i], L"", 0, nullptr), false);
        return;
    }
    KvOptionsKey parent(KvString(L"File Types\\") + GetCategoryNameText(true));
    parent.DeleteSubKey(cutName);
}

void CFileTypeSettings::SaveToSettings() const
{
    KvOptionsKey key(GetSettingsKeyPath());
    // Must be a version LoadFromSettings accepts, or the next load would delete what is saved
    // here.
    key.WriteInt(L"Version", 3);
    KvPosition position = GetStartPosition();
    // Only properties present in the map are visited, so an untouched default is not written.
    while (position)
    {
        KvString name, value;
        GetNextProperty(position, name, value);
        CFileTypeSettingKey registered;
        if (CFileTypeSettingKeysMap::Lookup(name, registered) && registered.saved)
            key.WriteString(name, value, 0, nullptr);
    }
}

KvString CFileTypeSettings::ToXMLText() const
{
    // The element name and version must match those in FromXMLText for the text to be read back.
    return ToXML(L"XMLPH", false, 1.0);
}

bool CFileTypeSettings::FromXMLText(const wchar_t* text)
{
    return FromXML(text ? text : L"", L"XMLPH", 1.0);
}

bool CFileTypeSettings::BuildExternalProgramCommand(const wchar_t* fileName, KvStringArray& argv) const
{
    argv.RemoveAll();
    KvString executable = GetValueText(L"External Program Executable");
    // Without a program there is nothing to run; the caller gets false and an empty list.
    if (executable.IsEmpty())
        return false;
    argv.Add(executable);
    std::vector<KvString> words;
    // The template /play "[Filename]" with the file "/music/My Song.mp3" gives two arguments after
    // the program: "/play" and the whole path, space included.
    SplitArgumentTemplate(GetValueText(L"External Program Arguments"), words);
    const KvString file(fileName ? fileName : L"");
    for (KvString& word : words)
    {
        // The name goes in after the words are cut, so its spaces and quotes
        // never make further arguments.
        word.Replace(L"[Filename]", file);
        argv.Add(word);
    }
    return true;
}

bool CFileTypeSettings::RunExternalProgram(const wchar_t* fileName) const
{
    KvStringArray argv;
    if (!BuildExternalProgramCommand(fileName, argv))
        return false;
    // The pointers lead into the strings of argv, which must therefore stay unchanged until the
    // program has been started.
    std::vector<const wchar_t*> pointers;
    for (int i = 0; i < argv.GetCount(); ++i)
        pointers.push_back(argv[i]);
    // The array carries no count, so a null pointer marks its end.
    pointers.push_back(nullptr);
    return RunProgramArgs(pointers.data());
}

// ---- the service ----

CFileTypeSettingsArray::CFileTypeSettingsArray() : m_associations(L""), m_loaded(false)
{
    m_pruneTimer.Start();
    // Stored before the resolvers are installed, so that they find a service from their first
    // call.
    g_service.store(this);
    KvFilename::SetContentTypeResolver(&ResolveContentType);
    CFormData::SetMimeTypeResolver(&ResolveMimeType);
}

CFileTypeSettingsArray::~CFileTypeSettingsArray()
{
    // A failed compare_exchange writes the current value into its first argument, hence this local
    // copy.
    CFileTypeSettingsArray* self = this;
    // Only the service still registered removes the resolvers. If a newer one has taken over, they
    // belong to it and must stay.
    if (g_service.compare_exchange_strong(self, nullptr))
    {
        KvFilename::SetContentTypeResolver(nullptr);
        CFormData::SetMimeTypeResolver(nullptr);
    }
}

void* KvCreateFileTypeSettingsService()
{
    return new CFileTypeSettingsArray;
}

void KvDestroyFileTypeSettingsService(void* service)
{
    // The cast relies on the pointer having come from KvCreateFileTypeSettingsService, where it
    // was a CFileTypeSettingsArray before it became void*.
    delete static_cast<CFileTypeSettingsArray*>(service);
}

// Called with m_lock held. Filling waits for the first question, so creating the service does not
// read the associations document.
void CFileTypeSettingsArray::EnsureLoaded()
{
    if (m_loaded)
        return;
    // Set before the loop, so a nested call returns at once instead of adding the types twice.
    m_loaded = true;
    for (int category = FT_CATEGORY_AUDIO; category < FT_CATEGORY_COUNT; ++category)
        AddCategoryTypes(category);
}

void CFileTypeSettingsArray::AddCategoryTypes(int category)
{
    KvStringArray descriptions;
    // Category numbers follow the order of the association groups, so adding the audio group's
    // number gives the group. With the feature test on, a category the product does not offer adds
    // no types.
    m_associations.GetGroup(FA_GROUP_AUDIO + category, descriptions, true);
    descriptions.Sort(1);
    for (int i = 0; i < descriptions.GetCount(); ++i)
    {
        KvStringArray extensions;
        CFileAssociations::GetDescriptionExtensions(descriptions[i], extensions);
        bool associated = false;
        for (int j = 0; j < extensions.GetCount() && !associated; ++j)
            associated = CFileAssociations::IsExtensionAssociated(extensions[j]);

        CFileTypeSettings* type = new CFileTypeSettings;
        // The order matters: category and name come first because LoadFromSettings builds its key
        // path from them, and "Associate" and "Media Type" come after it so that stored values
        // cannot override them.
        type->SetIntValueOf(L"Category", category);
        type->SetValueText(L"Name", descriptions[i]);
        type->SetValueText(L"Extensions", extensions.Join(L";"));
        type->LoadFromSettings();
        type->SetIntValueOf(L"Associate", associated ? 1 : 0);
        type->SetValueText(L"Media Type", FileTypeCategoryKey(category));
        m_types.Add(type);
    }
}

int CFileTypeSettingsArray::GetCount()
{
    KvMutexLock lock(m_lock);
    EnsureLoaded();
    return m_types.GetCount();
}

IFileTypeSettings* CFileTypeSettingsArray::GetAt(int index)
{
    KvMutexLock lock(m_lock);
    EnsureLoaded();
    if (index < 0 || index >= m_types.GetCount())
        return nullptr;
    // The caller gets its own copy and can change it without touching the list;
    // SetFileTypeSettings brings changes back.
    return new CFileTypeSettings(*m_types[index]);
}

// Returns the list's own entry, which the caller must not delete. GetFileTypeSettings calls this
// while already holding m_lock, so the lock must allow the same thread to enter twice.
IFileTypeSettings* CFileTypeSettingsArray::FindFileType(const wchar_t* extensionText, const wchar_t* mediaTypeText)
{
    KvMutexLock lock(m_lock);
    EnsureLoaded();
    KvString extension(extensionText ? extensionText : L"");
    extension.TrimLeftChar(L'.');
    KvString mediaType(mediaTypeText ? mediaTypeText : L"");
    KvString lookupKey = extension;
    // A separator that does not occur in ordinary text keeps pairs apart: "ab" with "c" and "a"
    // with "bc" would otherwise share one key.
    lookupKey += L'\x0001';
    lookupKey += mediaType;

    IFileTypeSettings* cached = nullptr;
    // Misses are stored as well, so the result can be null here without a new search.
    if (m_lookup.Lookup(lookupKey, cached))
        return cached;

    CFileTypeSettings* match = nullptr;
    // The first pass wants the extension and the media type to agree; the second takes the first
    // type with the extension, whatever its category. Without a media type the first pass already
    // does that, so the loop ends after it.
    for (int pass = 0; pass < 2 && !match; ++pass)
    {
        for (int i = 0; i < m_types.GetCount() && !match; ++i)
        {
            KvStringArray pieces;
            pieces.Split(m_types[i]->GetValueText(L"Extensions"), L";");
            if (pieces.Find(extension, false, true) == -1)
                continue;
            if (mediaType.IsEmpty() || mediaType.CompareNoCase(m_types[i]->GetCategoryKey()) == 0)
                match = m_types[i];
        }
        if (mediaType.IsEmpty())
            break;
        // Clearing the text is what loosens the second pass. The lookup key was built earlier and
        // keeps the original media type.
        mediaType.Empty();
    }
    m_lookup.SetAt(lookupKey, match);
    return match;
}

IFileTypeSettings* CFileTypeSettingsArray::CreateFromXML(const wchar_t* text)
{
    // The caller owns the new object and gets one whatever the text holds.
    CFileTypeSettings* settings = new CFileTypeSettings;
    settings->FromXMLText(text);
    return settings;
}

void CFileTypeSettingsArray::PruneCache()
{
    // The timer counts milliseconds, so the cache is scanned at most about once a second, however
    // often settings are asked for.
    if (m_pruneTimer.GetElapsed(false) / 1000.0 <= 1.0)
        return;
    const double now = KvDate::GetCurrentDate();
    // Keys are gathered first and removed afterwards, so the map does not change while it is being
    // walked.
    KvStringArray expired;
    KvPosition position = m_cache.GetStartPosition();
    while (position)
    {
        KvString key;
        CFileTypeSettingsCacheItem* item = nullptr;
        m_cache.GetNextAssoc(position, key, item);
        // Dates count in days, and 86400 turns the difference into seconds: 0.0001 days are 8.64
        // seconds and stay, 0.0002 are 17.28 and go. Given the scan interval, an entry can be
        // served for about 11 seconds.
        if (item && (now - double(item->stored)) * 86400.0 > 10.0)
            expired.Add(key);
    }
    for (int i = 0; i < expired.GetCount(); ++i)
        m_cache.RemoveKey(expired[i]);
    m_pruneTimer.Start();
}

IFileTypeSettings* CFileTypeSettingsArray::GetFileTypeSettings(const wchar_t* path, bool choosePlaybackType,
                                                               bool internalOnly)
{
    KvMutexLock lock(m_lock);
    EnsureLoaded();
    KvFilename file(path ? path : L"");
    // Runs before the lookup below, so that expired entries are normally gone by then.
    PruneCache();

    KvFilename resolved(file);
    resolved.ResolveM01pScheme();
    const KvString cacheKey = resolved.GetPath();
    // The caller gets a copy and owns it, so its changes do not reach the cache.
    if (CFileTypeSettingsCacheItem* item = m_cache.Lookup(cacheKey))
        return new CFileTypeSettings(*item->settings);

    // If no type matches, this object stays without properties and every registered value reads as
    // its default.
    CFileTypeSettings* result = new CFileTypeSettings;
    const KvString extension = file.GetExtension(true);
    const KvString mediaType = file.GetProperty(L"MediaType", L"");
    // FindFileType returns entries of m_types, which are all CFileTypeSettings, so the downcast
    // holds.
    if (IFileTypeSettings* found = FindFileType(extension, mediaType))
        result->Copy(*static_cast<CFileTypeSettings*>(found));

    const int playbackType = result->GetIntValueOf(L"Playback Type");
    // An automatic type is always replaced by a concrete one here, an external program only when
    // the caller accepts nothing but internal playback. With choosePlaybackType unset the stored
    // value is left alone.
    if (choosePlaybackType &&
        (playbackType == PT_AUTOMATIC ||
         ((playbackType == PT_EXTERNAL_DEFAULT || playbackType == PT_EXTERNAL_CUSTOM) && internalOnly)))
    {
        result->SetIntValueOf(L"Playback Type", ChoosePlaybackType(file, extension, mediaType));
    }

    // An internal-only answer may have replaced the user's external program, so it must not be
    // cached for callers that allow one.
    if (!internalOnly)
        m_cache.SetAt(cacheKey, new CFileTypeSettingsCacheItem(new CFileTypeSettings(*result),
                                                               KvDate::GetCurrentDate()));
    return result;
}

bool CFileTypeSettingsArray::SetFileTypeSettings(IFileTypeSettings* settings)
{
    if (!settings)
        return false;
    KvMutexLock lock(m_lock);
    EnsureLoaded();

    CFileTypeSettings* copy = nullptr;
    // Works on a copy in either case; the caller keeps its object.
    if (CFileTypeSettings* own = dynamic_cast<CFileTypeSettings*>(settings))
    {
        copy = new CFileTypeSettings(*own);
    }
    else
    {
        // A foreign implementation: take the registered values it answers.
        copy = new CFileTypeSettings;
        static const wchar_t* const names[] = {
            L"Name", L"Category", L"Extensions", L"Playback Type", L"Associate",
            L"External Program Executable", L"External Program Arguments", L"Media Type",
        };
        for (const wchar_t* name : names)
        {
            wchar_t* value = settings->GetValue(name, 0);
            copy->SetValueText(name, value ? value : L"");
            // The string came from the interface and belongs to the caller, so it is released once
            // its text has been copied.
            SysFreeString(value);
        }
    }

    // Name and category together identify a type; the extensions are not compared.
    const KvString name = copy->GetProperty(L"Name");
    const KvString category = copy->GetProperty(L"Category");
    // Runs backwards because Detach shortens the list.
    for (int i = m_types.GetCount() - 1; i >= 0; --i)
    {
        CFileTypeSettings* type = m_types[i];
        // Replaced entries are moved aside, not deleted, because FindFileType may have handed out
        // pointers to them.
        if (type->GetProperty(L"Name") == name && type->GetProperty(L"Category") == category)
            m_replaced.Add(m_types.Detach(i));
    }
    // Both lookups were answered from the old entries, so they are emptied. The new entry goes to
    // the end of the list, which changes the indexes GetAt uses.
    m_lookup.RemoveAll();
    m_cache.RemoveAll();
    m_types.Add(copy);
    return true;
}

void CFileTypeSettingsArray::UpdateFileAssociations()
{
    KvMutexLock lock(m_lock);
    // As long as nothing has been loaded, no setting can have changed, so there is nothing to
    // register.
    if (!m_loaded)
        return;
    KvStringArray extensions;
    for (int i = 0; i < m_types.GetCount(); ++i)
    {
        if (m_types[i]->GetIntValueOf(L"Associate") != 0)
            extensions.AppendSplit(m_types[i]->GetValueText(L"Extensions"), L";");
    }
    extensions.RemoveDuplicates();
    const KvString joined = extensions.Join(L";");

    KvOptionsKey properties(L"Properties");
    const KvString stored = properties.ReadString(L"File Associations - Selected Media Types", L"");
    // The program is started only when the joined list differs from the stored one, so repeated
    // calls without changes cost little.
    if (stored == joined)
        return;
    // The new list is stored before the program starts, so it is already in the settings when that
    // runs.
    properties.WriteString(L"File Associations - Selected Media Types", joined);
    RunOwnProgram(L"/RegFileAssociations", true);
    properties.WriteInt(L"File Associations - Set", 1);
}

void CFileTypeSettingsArray::SaveAll()
{
    KvMutexLock lock(m_lock);
    // Types are not loaded just to be written back.
    if (!m_loaded)
        return;
    for (int i = 0; i < m_types.GetCount(); ++i)
        m_types[i]->SaveToSettings();
}

bool CFileTypeSettingsArray::IsExtensionInGroup(const wchar_t* extension, int group)
{
    KvMutexLock lock(m_lock);
    return m_associations.FindInGroup(group, extension, true) != -1;
}

bool CFileTypeSettingsArray::IsTextFileExtension(const wchar_t* extension)
{
    KvMutexLock lock(m_lock);
    return CFileAssociations::IsTextFileExtension(extension);
}

KvString CFileTypeSettingsArray::GetMediaGroupText(const wchar_t* extension)
{
    KvMutexLock lock(m_lock);
    return m_associations.GetMediaGroup(extension);
}

KvString CFileTypeSettingsArray::GetExtensionForMimeTypeText(const wchar_t* mimeType)
{
    // Reached from the content-type resolver too, so it takes the lock itself. It needs only the
    // associations, not the list of types.
    KvMutexLock lock(m_lock);
    const CMimeInfo* info = m_associations.FindMimeInfoByType(mimeType);
    return info ? info->extension : KvString();
}

KvString CFileTypeSettingsArray::GetMimeTypeText(const wchar_t* extension, const wchar_t* defaultText, bool wildcard)
{
    KvMutexLock lock(m_lock);
    return m_associations.GetMimeType(extension, defaultText, wildcard);
}

wchar_t* CFileTypeSettingsArray::GetMediaGroup(const wchar_t* extension)
{
    return SysAllocString(GetMediaGroupText(extension));
}

wchar_t* CFileTypeSettingsArray::GetExtensionForMimeType(const wchar_t* mimeType)
{
    return SysAllocString(GetExtensionForMimeTypeText(mimeType));
}

wchar_t* CFileTypeSettingsArray::GetMimeType(const wchar_t* extension, const wchar_t* defaultText, bool wildcard)
{
    return SysAllocString(GetMimeTypeText(extension, defaultText, wildcard));
}

bool CFileTypeSettingsArray::IsPlayableExtension(const wchar_t* extension)
{
    KvMutexLock lock(m_lock);
    KvStringArray playable;
    // The list is built anew from the descriptions on each call, so asking in a long loop is
    // costly.
    m_associations.GetPlayableExtensions(playable);
    return playable.Contains(extension, false);
}

bool CFileTypeSettingsArray::LookupMimeType(const wchar_t* mimeType, IKvDllString* extension,
                                            IKvDllString* mediaGroup)
{
    KvMutexLock lock(m_lock);
    const CMimeInfo* info = m_associations.FindMimeInfoByType(mimeType);
    if (!info)
        return false;
    // Either target may be null when the caller does not want it. On a miss both keep their old
    // content.
    if (extension)
        extension->Set(info->extension, -1);
    if (mediaGroup)
        mediaGroup->Set(info->mediaGroup, -1);
    return true;
}

int CFileTypeSettingsArray::IsAudioOnlyMP4(const wchar_t* path)
{
    return KvIsAudioOnlyMP4(path);
}

int CFileTypeSettingsArray::GetCacheCount()
{
    KvMutexLock lock(m_lock);
    // Counts expired entries too until PruneCache has removed them.
    return m_cache.GetCount();
}
