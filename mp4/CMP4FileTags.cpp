// The tags of a file as named text properties: the item list under
// moov/udta/meta, its freeform items, the copyright box of the user-data box
// and the UITS payload. Setting a property changes the tree and marks the
// file modified; the disk changes when the file is saved.
#include "mp4/CMP4File.h"

#include "mp4/CCopyrightAtom.h"
#include "mp4/CHDLRAtom.h"
#include "mp4/CILSTAtom.h"
#include "mp4/CItemKinds.h"
#include "mp4/CMOOVAtom.h"
#include "mp4/CMetaAtom.h"
#include "mp4/CTagAtomBase.h"
#include "mp4/CUUIDAtom.h"
#include "mp4/CUdtaAtom.h"
#include "mp4/KvGenreNames.h"
#include "runtime/KvDate.h"
#include "settings/KvPropertyMap.h"

namespace {

// One row of the table that FillPropertyNames copies into m_propertyNames, pairing a property name
// with the code of the item that stores it.
struct CPropertyName
{
    const wchar_t* name;
    uint32_t code;
};

// The property names of the items. "Season" is the season item "tvsn" and
// "Episode" the episode item "tves", the items they are read from: under
// other codes they would be written where no program reads them.
const CPropertyName kPropertyNames[] = {
    {L"Album", KvItemCode::Album},
    {L"Artist", KvItemCode::Artist},
    {L"Album Artist", KvFourCC("aART")},
    {L"Comment", KvItemCode::Comment},
    {L"Date", KvItemCode::Date},
    {L"Name", KvItemCode::Name},
    {L"Genre", KvItemCode::StandardGenre},
    {L"Track #", KvFourCC("trkn")},
    {L"Disc #", KvFourCC("disk")},
    {L"Composer", KvItemCode::Composer},
    {L"BPM", KvFourCC("tmpo")},
    {L"Compilation", KvFourCC("cpil")},
    {L"Access Rating", KvFourCC("rtng")},
    {L"Grouping", KvItemCode::Grouping},
    {L"stik", KvItemCode::MediaKind},
    {L"Podcast", KvFourCC("pcst")},
    {L"Category", KvFourCC("catg")},
    {L"Keywords", KvFourCC("keyw")},
    {L"Feed URL", KvFourCC("purl")},
    {L"Episode Global ID", KvFourCC("egid")},
    {L"Description", KvFourCC("desc")},
    {L"Lyrics", KvItemCode::Lyrics},
    {L"TV Network Name", KvFourCC("tvnn")},
    {L"TV Show Name", KvFourCC("tvsh")},
    {L"Number of Episodes", KvFourCC("tven")},
    {L"Season", KvFourCC("tvsn")},
    {L"Episode", KvFourCC("tves")},
    {L"Purchased Date", KvFourCC("purd")},
    {L"Gapless Playback", KvFourCC("pgap")},
    {L"Title Sort Order", KvFourCC("sonm")},
    {L"Artist Sort Order", KvFourCC("soar")},
    {L"Album Artist Sort Order", KvFourCC("soaa")},
    {L"Album Sort Order", KvFourCC("soal")},
    {L"Composer Sort Order", KvFourCC("soco")},
    {L"Show Name Sort Order", KvFourCC("sosn")},
};

// The media kinds of "stik" that have a name.
struct CMediaSubType
{
    int kind;
    const wchar_t* name;
};
// Searched in both directions: GetTags turns the stored number into a name, SetMediaSubType turns
// a name into the number.
const CMediaSubType kMediaSubTypes[] = {
    {1, L"Music"}, {2, L"Audiobook"}, {6, L"Music Video"}, {9, L"Movie"}, {10, L"TV Show"}, {14, L"Ringtone"},
};

// Properties of the stream, which no tag can change.
const wchar_t* const kStreamProperties[] = {L"Bitrate",     L"Duration",    L"Channels",  L"Sample Rate",
                                            L"Bit Depth",   L"Compression", L"Media Type"};

bool Is(const wchar_t* name, const wchar_t* other)
{
    return KvString(name).CompareNoCase(other) == 0;
}

// Null and a zero-length text count alike. The setters use this to tell removal from storing, so
// that clearing a property does not first build an empty item list.
bool IsEmpty(const wchar_t* text)
{
    return !text || !*text;
}

// Gives null for a null box, for a missing child and for a child that has the code but is of
// another class. Callers can therefore chain lookups without testing each step.
template <class T>
T* FirstChildOf(const CContainerAtom* box, uint32_t code)
{
    int occurrence = 0;
    return box ? dynamic_cast<T*>(box->FindChild(code, occurrence)) : nullptr;
}

// A box appended to a container whose size grows by the box's.
template <class T>
T* AppendNew(CContainerAtom* container, T* box)
{
    // The qualified call runs the CContainerAtom version even where the container's own class
    // overrides AddChild. The container's size is then raised by the new box's size in the next
    // step.
    container->CContainerAtom::AddChild(box);
    container->SetSize(container->GetSize() + box->GetSize());
    return box;
}

} // namespace

void CMP4File::FillPropertyNames()
{
    for (const CPropertyName& entry : kPropertyNames)
        m_propertyNames.SetAt(entry.name, entry.code);
}

// Returns 0 for a null or unlisted name, so 0 serves as "no such item". SetProperty relies on this
// to fall through to the freeform items.
uint32_t CMP4File::GetItemCode(const wchar_t* propertyName) const
{
    unsigned int code = 0;
    return propertyName && m_propertyNames.Lookup(propertyName, code) ? code : 0;
}

// Runs the search inside Guarded. Members that already run inside a Guarded call, such as GetTags,
// use LocateItemList directly.
CILSTAtom* CMP4File::FindItemList(CContainerAtom** userData, bool create)
{
    return Guarded<CILSTAtom*>(nullptr, [&] { return LocateItemList(userData, create); });
}

// Finds the item list and remembers it in m_itemList, so later calls skip the search. With create
// false nothing is added to the tree, and the result may be null while *userData still names a
// user-data box. Without a movie box both results are null, even when create is true.
CILSTAtom* CMP4File::LocateItemList(CContainerAtom** userData, bool create)
{
    if (userData)
        *userData = nullptr;
    if (m_itemList)
    {
        // A remembered list leads back to its own user-data box through its parents, which need
        // not be the first "udta" of the movie.
        if (userData)
            *userData = m_itemList->RequireParent(KvFourCC("meta"))->RequireParent(KvFourCC("udta"));
        return m_itemList;
    }
    if (!m_movie)
        return nullptr;
    CContainerAtom* firstUdta = nullptr;
    CContainerAtom* chosenUdta = nullptr;
    CContainerAtom* chosenMeta = nullptr;
    // A movie may hold several "udta" boxes. The loop ends at the first one whose "meta" has an
    // item list, so that list wins over any later one.
    for (int i = 0; i < m_movie->GetChildCount() && !m_itemList; ++i)
    {
        CContainerAtom* udta = dynamic_cast<CContainerAtom*>(m_movie->GetChild(i));
        if (!udta || udta->GetCode() != KvFourCC("udta"))
            continue;
        if (!firstUdta)
            firstUdta = udta;
        CContainerAtom* meta = FirstChildOf<CContainerAtom>(udta, KvFourCC("meta"));
        if (!meta)
            continue;
        // Kept in case no list turns up. With a bare udta first, then one with an empty meta, the
        // second is chosen and a new list goes into its meta. If a third holds a list, chosenUdta
        // moves on to that one.
        if (!chosenMeta)
        {
            chosenMeta = meta;
            chosenUdta = udta;
        }
        if (CILSTAtom* list = FirstChildOf<CILSTAtom>(meta, KvItemCode::ItemList))
        {
            m_itemList = list;
            chosenUdta = udta;
        }
    }
    CContainerAtom* udta = chosenUdta ? chosenUdta : firstUdta;
    if (!m_itemList && create)
    {
        // Only the missing levels are built, from the outside in, because each new box needs its
        // parent: udta, meta, handler, then the list. A handler already present is kept, and a new
        // one is placed ahead of the list.
        if (!udta)
            udta = AppendNew(m_movie, new CUdtaAtom(m_movie));
        if (!chosenMeta)
            chosenMeta = CreateMetaAtom(udta);
        if (!FirstChildOf<CAtom>(chosenMeta, KvFourCC("hdlr")))
            AppendNew(chosenMeta, new CHDLRAtom(KvFourCC("mdir"), chosenMeta));
        m_itemList = AppendNew(chosenMeta, new CILSTAtom(chosenMeta));
    }
    if (userData)
        *userData = udta;
    return m_itemList;
}

bool CMP4File::GetTags(KvPropertyMap& map)
{
    return Guarded(false, [&] {
        if (!m_movie)
            return false;
        bool found = false;
        CContainerAtom* udta = nullptr;
        CILSTAtom* list = LocateItemList(&udta, false);
        KvString text;
        CCopyrightAtom* copyright = FirstChildOf<CCopyrightAtom>(udta, KvItemCode::Copyright);
        if (copyright && copyright->GetText(text))
        {
            map.SetProperty(L"Copyright", text, false);
            found = true;
        }
        if (m_uitsAtom && m_uitsAtom->GetPayloadText(text))
        {
            map.SetProperty(L"UITS Payload", text, false);
            found = true;
        }
        if (list && list->GetTagProperties(map))
            found = true;
        if (!found)
            return false;
        // Read back from the map, so this has to follow GetTagProperties, which fills in the
        // items.
        const KvString kind = map.GetProperty(L"stik");
        const wchar_t* subType = nullptr;
        if (!kind.IsEmpty())
        {
            const int64_t number = int32_t(kind.ToInt64());
            for (const CMediaSubType& entry : kMediaSubTypes)
            {
                if (entry.kind == number)
                    subType = entry.name;
            }
        }
        // The podcast flag counts only when "stik" gave no name: a kind of 10 stays "TV Show" even
        // with the flag set, while an unlisted or absent kind with the flag at 1 becomes
        // "Podcast".
        if (!subType && int32_t(map.GetProperty(L"Podcast").ToInt64()) == 1)
            subType = L"Podcast";
        if (subType)
            map.SetProperty(L"Media Sub Type", subType, false);
        return true;
    });
}

// An item matches only if both its "mean" text equals kMP4FreeformMean and its name equals the one
// asked for. The first match decides the result, even if its data yields no text.
bool CMP4File::GetFreeformValue(const wchar_t* name, KvString& value)
{
    return Guarded(false, [&] {
        CILSTAtom* list = LocateItemList(nullptr, false);
        for (int i = 0; list && i < list->GetChildCount(); ++i)
        {
            const CContainerAtom* item = dynamic_cast<const CContainerAtom*>(list->GetChild(i));
            KvString mean, itemName;
            if (item && item->GetCode() == KvItemCode::Freeform && item->GetMeanText(mean) &&
                WideStringEqual(mean, kMP4FreeformMean) && item->GetNameText(itemName) &&
                WideStringEqual(itemName, name))
                return item->GetDataText(value);
        }
        return false;
    });
}

bool CMP4File::GetCoverArtFile(KvString& path)
{
    return Guarded(false, [&] {
        CILSTAtom* list = LocateItemList(nullptr, false);
        // Passing false keeps this query from adding an empty cover item to the list.
        CTagAtomBase* cover = list ? list->FindOrCreateItem(KvItemCode::CoverArt, false) : nullptr;
        return cover && cover->GetText(path);
    });
}

// An empty value never creates the list, but is still handed to an existing one. The result is
// true whether or not anything changed; a change shows only in m_modified.
bool CMP4File::SetItemValue(uint32_t code, const wchar_t* value)
{
    CILSTAtom* list = LocateItemList(nullptr, !IsEmpty(value));
    if (list && list->SetItemText(code, value))
        m_modified = true;
    return true;
}

// The create argument concerns the freeform item, not the list, whose creation depends on the
// value alone. markModified is tested last, so the value is stored even when the file is not to be
// marked.
bool CMP4File::SetFreeformItem(const wchar_t* name, const wchar_t* value, bool markModified, bool create)
{
    CILSTAtom* list = LocateItemList(nullptr, !IsEmpty(value));
    if (list && list->SetFreeformValue(name, value, create) && markModified)
        m_modified = true;
    return true;
}

bool CMP4File::RemoveAllTags()
{
    CILSTAtom* list = LocateItemList(nullptr, false);
    if (!list)
        return true;
    CContainerAtom* meta = list->RequireParent(KvFourCC("meta"));
    for (int i = 0; i < meta->GetChildCount(); ++i)
    {
        if (meta->GetChild(i) == list)
        {
            // Without this reset LocateItemList would go on returning the list that is no longer
            // in the tree.
            m_itemList = nullptr;
            meta->RemoveChildAt(i);
            m_modified = true;
            break;
        }
    }
    return true;
}

// Updates the text where it already lives: first the box in the user data, then the item in the
// list. Only if neither exists and the value is not empty is a new box made. The caller sets
// m_modified from the result.
bool CMP4File::SetCopyright(const wchar_t* value)
{
    CContainerAtom* udta = nullptr;
    CILSTAtom* list = LocateItemList(&udta, false);
    if (CCopyrightAtom* box = FirstChildOf<CCopyrightAtom>(udta, KvItemCode::Copyright))
        return box->SetText(value);
    if (CTagAtomBase* item = list ? list->FindOrCreateItem(KvItemCode::Copyright, false) : nullptr)
        return item->SetText(value);
    if (IsEmpty(value))
        return false;
    // Called for its side effect of providing a user-data box; it also creates the item list if
    // there is none.
    LocateItemList(&udta, true);
    CCopyrightAtom* box = CreateCopyrightAtom(udta);
    return box && box->SetText(value);
}

bool CMP4File::SetDate(const wchar_t* value)
{
    KvDate date(KvString::ParseDouble(value));
    // Decided before the zone moves the value: a time that becomes midnight
    // in UTC is still a time.
    const bool hasTime = date.HasTime();
    // A plain date is not shifted, since midnight in a zone two hours ahead of UTC would become
    // 22:00 of the day before.
    if (hasTime)
        date.LocalToUTC();
    return SetItemValue(KvItemCode::Date, date.GetISO8601Text(true, !hasTime));
}

// A genre lives in one of two items, the standard one for names KvFindGenreName knows and the
// custom one for others. The item not used is removed so the two cannot disagree.
bool CMP4File::SetGenre(const wchar_t* value)
{
    CILSTAtom* list = LocateItemList(nullptr, !IsEmpty(value));
    if (!list)
        return true;
    const bool standard = KvFindGenreName(value) >= 0;
    // Both removing the other item and setting this one are changes.
    const bool removed = list->RemoveItem(standard ? KvItemCode::CustomGenre : KvItemCode::StandardGenre);
    // Both results are held in variables before they are tested; calling the two inside the ||
    // would skip this step whenever the removal succeeded.
    const bool set = list->SetItemText(standard ? KvItemCode::StandardGenre : KvItemCode::CustomGenre, value);
    if (removed || set)
        m_modified = true;
    return true;
}

// Keeps the kind in one place. "TV Show" is stored as 10 in the "stik" item and the freeform item
// is emptied; a name outside the table goes into the freeform item and "stik" is emptied.
bool CMP4File::SetMediaSubType(const wchar_t* value)
{
    for (const CMediaSubType& entry : kMediaSubTypes)
    {
        if (!Is(value, entry.name))
            continue;
        if (!SetItemValue(KvItemCode::MediaKind, KvStringFromInt(entry.kind)))
            break;
        SetFreeformItem(L"Media Sub Type", L"", true, true);
        return false;
    }
    SetFreeformItem(L"Media Sub Type", value, true, true);
    SetItemValue(KvItemCode::MediaKind, L"");
    return false;
}

// Tries the special names first, then the item table, then falls back to a freeform item. Date and
// Genre are also in the table, so their tests must stay ahead of GetItemCode or their conversions
// would be bypassed. A null value is treated as empty.
bool CMP4File::SetProperty(const wchar_t* name, const wchar_t* value)
{
    if (!name)
        return false;
    return Guarded(false, [&] {
        const wchar_t* text = value ? value : L"";
        // These names are accepted without effect; otherwise they would reach the fallback and be
        // stored as freeform items.
        for (const wchar_t* stream : kStreamProperties)
        {
            if (Is(name, stream))
                return true;
        }
        if (Is(name, L"Copyright"))
        {
            const bool changed = SetCopyright(text);
            if (changed)
                m_modified = true;
            return changed;
        }
        if (Is(name, L"UITS Payload"))
        {
            // The box is created only for a payload that is not empty; clearing one that does not
            // exist reports false.
            CUUIDAtom* box = GetUITSAtom(!IsEmpty(text));
            if (!box)
                return false;
            box->SetPayloadText(text);
            m_modified = true;
            return true;
        }
        if (Is(name, L"Image File"))
            return SetItemValue(KvItemCode::CoverArt, text);
        if (Is(name, L"Date"))
            return IsEmpty(text) ? SetItemValue(KvItemCode::Date, text) : SetDate(text);
        if (Is(name, L"Year"))
            return false;
        // Stored without marking the file modified, so setting these names alone does not make it
        // count as changed.
        if (Is(name, L"Tool Name") || Is(name, L"Tool Version"))
            return SetFreeformItem(name, text, false, true);
        if (Is(name, L"Genre"))
            return SetGenre(text);
        if (Is(name, L"Peak Level"))
            return SetFreeformItem(L"replaygain_track_peak", text, true, false);
        if (Is(name, L"Replay Gain"))
        {
            KvString gain(text);
            // An empty text skips the number formatting and stays empty, so it still means
            // removal.
            if (!gain.IsEmpty())
                gain.SetDouble(KvString::ParseDouble(text, nullptr, true), -1, false, 0, KvString::DoublePointMark);
            return SetFreeformItem(L"replaygain_track_gain", gain, true, false);
        }
        if (Is(name, L"Rating"))
        {
            // Stored on a scale of 0 to 10.
            const int64_t n = int64_t(int32_t(KvString(text).ToInt64())) * 2;
            SetFreeformItem(L"RATING", n <= 0 ? KvString(L"0") : KvString::MakeFormatted(L"%I64d", (long long)n),
                            true, true);
            return false;
        }
        if (const uint32_t code = GetItemCode(name))
            return SetItemValue(code, text);
        if (Is(name, L"Media Sub Type"))
            return SetMediaSubType(text);
        return SetFreeformItem(name, text, true, true);
    });
}
