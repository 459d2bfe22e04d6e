#include "settings/CProductStrings.h"

#include "settings/CProductInfo.h"
#include "settings/KvDllString.h"
#include "system/KvSharedTools.h"

#include <mutex>

namespace {

struct StringRow
{
    const wchar_t* name;
    const wchar_t* text;
};

const StringRow kStrings[PD_STRING_COUNT] = {
    {L"Mode_Standard", L"Standard View"},
    {L"Mode_Mini", L"Mini View"},
    {L"Mode_Display", L"Display View"},
    {L"Mode_Spectavue", L"Spectavue"},
    {L"Mode_Cover", L"Cover View"},
    {L"TVTuner", L"Television"},
    {L"Start", L"Start"},
    {L"PlayingNow", L"Playing Now"},
    {L"MediaLibrary", L"Media Library"},
    {L"Audio", L"Audio"},
    {L"Images", L"Images"},
    {L"Video", L"Video"},
    {L"Devices", L"Drives & Devices"},
    {L"Playlists", L"Playlists"},
    {L"Podcasts", L"Podcasts"},
    {L"MyComputer", L"Explorer"},
    {L"WebMedia", L"Connected Media"},
    {L"InterfacePlugins", L"Plug-ins"},
    {L"TopHits", L"Top Hits"},
    {L"RecentlyImported", L"Recently Imported"},
    {L"RecentlyPlayed", L"Recently Played"},
    {L"RecentlyRipped", L"Recently Ripped"},
    {L"RecentlyPN", L"Recent Playing Now's"},
    {L"PurchasedMedia", L"Purchased Media"},
    {L"FS_Library", L"Media Library"},
    {L"FS_Devices", L"DVD"},
    {L"FS_TV", L"Television"},
    {L"FS_Playlists", L"Playlists"},
    {L"FS_PlayingNow", L"Playing Now"},
    {L"FS_Audio", L"Audio"},
    {L"FS_Images", L"Images"},
    {L"FS_Video", L"Video"},
    {L"Field_NumberPlays", L"Number Plays"},
    {L"Field_FileType", L"File Type"},
    {L"Field_DateImported", L"Date Imported"},
    {L"Field_Series", L"Series"},
    {L"Field_Season", L"Season"},
    {L"Field_Episode", L"Episode"},
    {L"Tooltip_PlayingNow", L"View and manage currently playing media"},
    {L"Tooltip_Audio", L"Browse, search, and manage media"},
    {L"Tooltip_Images", L"Browse, search, and manage media"},
    {L"Tooltip_Video", L"Browse, search, and manage media"},
    {L"Tooltip_Playlists", nullptr}, // chosen by the smartlists feature
    {L"Tooltip_Devices", L"Manage handhelds"},
    {L"Tooltip_Explorer", L"Browse and manage files on your computer"},
    {L"ActionWindow_Burn", L"Burn Disc"},
    {L"ActionWindow_Rip", L"Rip Disc"},
    {L"ActionWindow_Handheld", L"Sync Handheld"},
    {L"ActionWindow_Playlist", L"Build Playlist"},
    {L"ActionWindow_Convert", L"Convert Format"},
    {L"PlayerWindow_Live", L"Live"},
    {L"Sequence", L"Seq"},
    {L"Unassigned", L"Unassigned"},
};

std::mutex s_translationLock;
KvProductStringTranslation s_translation = {nullptr, nullptr, nullptr};

} // namespace

void KvSetProductStringTranslation(const KvProductStringTranslation& translation)
{
    std::lock_guard<std::mutex> guard(s_translationLock);
    s_translation = translation;
}

KvProductStringTranslation KvGetProductStringTranslation()
{
    std::lock_guard<std::mutex> guard(s_translationLock);
    return s_translation;
}

CProductStrings::CProductStrings(CProductInfo* product) : m_product(product)
{
    bool smartlists = m_product && m_product->IsFeatureEnabled(PD_FEATURE_SMARTLISTS);
    for (int id = 0; id < PD_STRING_COUNT; ++id)
    {
        const StringRow& row = kStrings[id];
        const wchar_t* text = row.text;
        if (id == PD_STRING_TOOLTIP_PLAYLISTS)
            text = smartlists ? L"Create and organize Playlists and Smartlists" : L"Create and organize Playlists";
        CPDString* entry = new CPDString;
        entry->m_name = row.name;
        if (m_product)
        {
            KvString path(L"/*/StringTable/");
            path += row.name;
            entry->m_value = m_product->GetOptionString(path, text, false, true);
        }
        else
        {
            entry->m_value = text;
        }
        m_entries.SetAt(PD_STRINGS(id), entry);
    }
}

CProductStrings::~CProductStrings()
{
}

KvString CProductStrings::GetString(int id, bool translate)
{
    CPDString* entry = m_entries.Lookup(PD_STRINGS(id));
    if (!entry)
        return KvString();
    if (!translate)
        return entry->m_value;

    KvProductStringTranslation translation = KvGetProductStringTranslation();
    if (!translation.getCounter || !translation.translateInPlace)
        return entry->m_value;
    CTranslationHelper* helper = translation.getHelper ? translation.getHelper() : GetTranslationHelper(false);
    if (!helper)
        return entry->m_value;
    int counter = translation.getCounter(helper);
    if (counter != entry->m_translationCounter)
    {
        entry->m_translationCounter = counter;
        entry->m_translated = entry->m_value;
        KvDllString handle(entry->m_translated);
        translation.translateInPlace(helper, handle);
    }
    return entry->m_translated;
}

KvString CProductStrings::GetStringByName(const wchar_t* name, bool translate)
{
    if (!name)
        return KvString();
    // Walk in id order so that the answer does not depend on the hash layout.
    for (int id = 0; id < PD_STRING_COUNT; ++id)
    {
        CPDString* entry = m_entries.Lookup(PD_STRINGS(id));
        if (entry && entry->m_name.CompareNoCase(name) == 0)
            return GetString(id, translate);
    }
    return KvString();
}
