// The code dispatch table: every box code the library types, and the class
// that reads it; and the metadata item codes. The only file that knows every
// box class.
#include "mp4/CAtomRegistry.h"

#include "mp4/C4DashesAtom.h"
#include "mp4/CALACDesc.h"
#include "mp4/CBPMAtom.h"
#include "mp4/CCO64Atom.h"
#include "mp4/CCopyrightAtom.h"
#include "mp4/CCoverartAtom.h"
#include "mp4/CCustomGenreAtom.h"
#include "mp4/CDINFAtom.h"
#include "mp4/CDREFAtom.h"
#include "mp4/CDataEntryAtom.h"
#include "mp4/CEDTSAtom.h"
#include "mp4/CELSTAtom.h"
#include "mp4/CESDSAtom.h"
#include "mp4/CFREEAtom.h"
#include "mp4/CFTYPAtom.h"
#include "mp4/CHDLRAtom.h"
#include "mp4/CHMHDAtom.h"
#include "mp4/CILSTAtom.h"
#include "mp4/CIODSAtom.h"
#include "mp4/CItemAtom.h"
#include "mp4/CItemKinds.h"
#include "mp4/CMDATAtom.h"
#include "mp4/CMDHDAtom.h"
#include "mp4/CMDIAAtom.h"
#include "mp4/CMINFAtom.h"
#include "mp4/CMOOVAtom.h"
#include "mp4/CMVHDAtom.h"
#include "mp4/CFreeformTextAtom.h"
#include "mp4/CMetaAtom.h"
#include "mp4/CNMHDAtom.h"
#include "mp4/CRTPAtom.h"
#include "mp4/CSMHDAtom.h"
#include "mp4/CSOUNAtomGeneral.h"
#include "mp4/CSTBLAtom.h"
#include "mp4/CSTCOAtom.h"
#include "mp4/CSTSCAtom.h"
#include "mp4/CSTSDAtom.h"
#include "mp4/CSTSSAtom.h"
#include "mp4/CSTSZAtom.h"
#include "mp4/CSTTSAtom.h"
#include "mp4/CStandardGenreAtom.h"
#include "mp4/CSWOTAtom.h"
#include "mp4/CSampleEntryAtom.h"
#include "mp4/CTKHDAtom.h"
#include "mp4/CTagDataAtom.h"
#include "mp4/CTRAKAtom.h"
#include "mp4/CTREFAtom.h"
#include "mp4/CTrackReferenceTypeAtom.h"
#include "mp4/CUUIDAtom.h"
#include "mp4/CUdtaAtom.h"
#include "mp4/CVIDEAtom.h"
#include "mp4/CVMHDAtom.h"

#include <iterator>
#include <vector>

namespace {

// A row with one code applies under any parent, a row with two only under the second. That lets
// one code mean different things: "alac" under "stsd" is a sound entry, under "alac" it is the
// cookie, and elsewhere it is read raw. In the same way "cprt" under "udta" gets its class here,
// while "cprt" in the item list gets another from the item table. Codes are four characters, so
// shorter ones carry a trailing blank, as in "url "; the row constructors accept only literals of
// exactly that length. No two rows share the same pair, so their order has no effect.
const CAtomRow kRows[] = {
    // Top-level and free-space boxes.
    CAtomRow("ftyp", &KvReadAtom<CFTYPAtom>),
    CAtomRow("mdat", &KvReadAtom<CMDATAtom>),
    CAtomRow("free", &KvReadAtom<CFREEAtom>),
    CAtomRow("skip", &KvReadAtom<CFREEAtom>),
    CAtomRow("wide", &KvReadAtom<CFREEAtom>),
    CAtomRow("tapt", &KvReadAtom<CFREEAtom>),
    // The movie, its tracks and their media.
    CAtomRow("moov", &KvReadAtom<CMOOVAtom>),
    CAtomRow("mvhd", &KvReadAtom<CMVHDAtom>),
    CAtomRow("trak", &KvReadAtom<CTRAKAtom>),
    CAtomRow("tkhd", &KvReadAtom<CTKHDAtom>),
    CAtomRow("mdia", &KvReadAtom<CMDIAAtom>),
    CAtomRow("mdhd", &KvReadAtom<CMDHDAtom>),
    CAtomRow("hdlr", &KvReadAtom<CHDLRAtom>),
    CAtomRow("minf", &KvReadAtom<CMINFAtom>),
    CAtomRow("smhd", &KvReadAtom<CSMHDAtom>),
    CAtomRow("vmhd", &KvReadAtom<CVMHDAtom>),
    CAtomRow("hmhd", &KvReadAtom<CHMHDAtom>),
    CAtomRow("nmhd", &KvReadAtom<CNMHDAtom>),
    // Data references, edit lists and track references.
    CAtomRow("dinf", &KvReadAtom<CDINFAtom>),
    CAtomRow("dref", &KvReadAtom<CDREFAtom>),
    CAtomRow("url ", &KvReadAtom<CDataEntryAtom>),
    CAtomRow("urn ", &KvReadAtom<CDataEntryAtom>),
    CAtomRow("edts", &KvReadAtom<CEDTSAtom>),
    CAtomRow("elst", &KvReadAtom<CELSTAtom>),
    CAtomRow("tref", &KvReadAtom<CTREFAtom>),
    CAtomRow("hint", &KvReadAtom<CTrackReferenceTypeAtom>),
    CAtomRow("sync", &KvReadAtom<CTrackReferenceTypeAtom>),
    CAtomRow("mpod", &KvReadAtom<CTrackReferenceTypeAtom>),
    // User data, metadata and extension boxes.
    CAtomRow("udta", &KvReadAtom<CUdtaAtom>),
    CAtomRow("meta", &KvReadAtom<CMetaAtom>),
    CAtomRow("uuid", &KvReadAtom<CUUIDAtom>),
    CAtomRow("cprt", "udta", &KvReadAtom<CCopyrightAtom>),
    // The tags: the item list, freeform items and their children. The
    // items themselves and their "data" boxes come from kItemKinds.
    CAtomRow("ilst", &KvReadAtom<CILSTAtom>),
    CAtomRow("----", "ilst", &KvReadAtom<C4DashesAtom>),
    CAtomRow("mean", "----", &KvReadAtom<CMeanAtom>),
    CAtomRow("name", "----", &KvReadAtom<C__NameAtom>),
    CAtomRow("data", "----", &KvReadAtom<CTagDataAtom>),
    // Sample tables and chunk offsets.
    CAtomRow("stbl", &KvReadAtom<CSTBLAtom>),
    CAtomRow("stsd", &KvReadAtom<CSTSDAtom>),
    CAtomRow("stts", &KvReadAtom<CSTTSAtom>),
    CAtomRow("stsc", &KvReadAtom<CSTSCAtom>),
    CAtomRow("stsz", &KvReadAtom<CSTSZAtom>),
    CAtomRow("stss", &KvReadAtom<CSTSSAtom>),
    CAtomRow("stco", &KvReadAtom<CSTCOAtom>),
    CAtomRow("co64", &KvReadAtom<CCO64Atom>),
    // Sample entries, typed wherever they occur; "alac" only as the entry
    // under "stsd" and as the cookie inside that entry.
    CAtomRow("mp4a", &KvReadAtom<CSOUNAtomGeneral>),
    CAtomRow("soun", &KvReadAtom<CSOUNAtomGeneral>),
    CAtomRow("alac", "stsd", &KvReadAtom<CSOUNAtomGeneral>),
    CAtomRow("raw ", &KvReadAtom<CSWOTAtom>),
    CAtomRow("sowt", &KvReadAtom<CSWOTAtom>),
    CAtomRow("twos", &KvReadAtom<CSWOTAtom>),
    CAtomRow("ulaw", &KvReadAtom<CSWOTAtom>),
    CAtomRow("QDM2", &KvReadAtom<CSWOTAtom>),
    CAtomRow("mp4v", &KvReadAtom<CVIDEAtom>),
    CAtomRow("avc1", &KvReadAtom<CVIDEAtom>),
    CAtomRow("jpeg", &KvReadAtom<CVIDEAtom>),
    CAtomRow("rle ", &KvReadAtom<CVIDEAtom>),
    CAtomRow("vide", &KvReadAtom<CVIDEAtom>),
    CAtomRow("cvid", &KvReadAtom<CVIDEAtom>),
    CAtomRow("civd", &KvReadAtom<CVIDEAtom>),
    CAtomRow("SVQ1", &KvReadAtom<CVIDEAtom>),
    CAtomRow("SVQ3", &KvReadAtom<CVIDEAtom>),
    CAtomRow("mp4s", &KvReadAtom<CSampleEntryAtom>),
    CAtomRow("rtp ", &KvReadAtom<CRTPAtom>),
    // Decoder configurations.
    CAtomRow("esds", &KvReadAtom<CESDSAtom>),
    CAtomRow("alac", "alac", &KvReadAtom<CALACDesc>),
    CAtomRow("iods", &KvReadAtom<CIODSAtom>),
};


// Gives each item class a plain function with one common signature, so that its address can stand
// in the item table next to the reading factory. The class must have a constructor taking the
// parent and must convert to CTagAtomBase. The result is a new heap object handed on to the
// caller; nothing here keeps or frees it.
template <class T>
CTagAtomBase* KvNewItem(CContainerAtom* parent)
{
    return new T(parent);
}

// Every item code: its class, its dump label, the property the item list
// reads it into and whether it counts as a tag without a value. "cprt" is
// read in the list but never created there: the file's copyright lives in
// the user-data box.
const CItemKind kItemKinds[] = {
    {KvFourCC("\xA9" "nam"), &KvReadAtom<CNameAtom>, &KvNewItem<CNameAtom>, "_NAME\n", L"Name", true},
    {KvFourCC("\xA9" "ART"), &KvReadAtom<CArtistAtom>, &KvNewItem<CArtistAtom>, "_ARTIST\n", L"Artist", true},
    {KvFourCC("aART"), &KvReadAtom<CAlbumArtistAtom>, &KvNewItem<CAlbumArtistAtom>, "_ALBM_ART\n", L"Album Artist", true},
    {KvFourCC("\xA9" "alb"), &KvReadAtom<CAlbumAtom>, &KvNewItem<CAlbumAtom>, "_ALBUM\n", L"Album", true},
    {KvFourCC("\xA9" "cmt"), &KvReadAtom<CCommentsAtom>, &KvNewItem<CCommentsAtom>, "_COMMENTS\n", L"Comment", true},
    {KvFourCC("\xA9" "day"), &KvReadAtom<CDateAtom>, &KvNewItem<CDateAtom>, "_YEAR\n", L"Date", true},
    {KvFourCC("\xA9" "gen"), &KvReadAtom<CCustomGenreAtom>, &KvNewItem<CCustomGenreAtom>, "_GENRE_CUST\n", L"Genre", true},
    {KvFourCC("\xA9" "grp"), &KvReadAtom<CGroupingAtom>, &KvNewItem<CGroupingAtom>, "_GROUPING\n", L"Grouping", true},
    {KvFourCC("\xA9" "lyr"), &KvReadAtom<CLyricsAtom>, &KvNewItem<CLyricsAtom>, "_LYRICS\n", L"Lyrics", false},
    {KvFourCC("\xA9" "too"), &KvReadAtom<CToolAtom>, &KvNewItem<CToolAtom>, "_TOOL\n", L"Tool Name", true},
    {KvFourCC("\xA9" "wrt"), &KvReadAtom<CComposerAtom>, &KvNewItem<CComposerAtom>, "_COMPOSER\n", L"Composer", true},
    {KvFourCC("cprt"), &KvReadAtom<CCopyrightAtom2>, nullptr, "_COPYRIGHT\n", L"Copyright", false},
    {KvFourCC("catg"), &KvReadAtom<CCategoryAtom>, &KvNewItem<CCategoryAtom>, "_CATEGORY\n", L"Category", false},
    {KvFourCC("desc"), &KvReadAtom<CDescriptionAtom>, &KvNewItem<CDescriptionAtom>, "_DESCRIPTION\n", L"Description", false},
    {KvFourCC("egid"), &KvReadAtom<CEpisodeGlobalIDAtom>, &KvNewItem<CEpisodeGlobalIDAtom>, "_EPISODE_GLOBAL_ID\n", L"Episode Global ID", false},
    {KvFourCC("keyw"), &KvReadAtom<CKeywordAtom>, &KvNewItem<CKeywordAtom>, "_KEYWORD\n", L"Keywords", false},
    {KvFourCC("purd"), &KvReadAtom<CPurchaseDateAtom>, &KvNewItem<CPurchaseDateAtom>, "_PURCHASE_DATE\n", L"Purchased Date", false},
    {KvFourCC("purl"), &KvReadAtom<CPodcastURLAtom>, &KvNewItem<CPodcastURLAtom>, "_PODCAST_URL\n", L"Feed URL", false},
    {KvFourCC("soaa"), &KvReadAtom<CSortNameOfAlbumArtistAtom>, &KvNewItem<CSortNameOfAlbumArtistAtom>, "_SORT_NAME_ALBM_ART\n", L"Album Artist Sort Order", false},
    {KvFourCC("soal"), &KvReadAtom<CSortNameOfAlbumAtom>, &KvNewItem<CSortNameOfAlbumAtom>, "_SORT_NAME_ALBM\n", L"Album Sort Order", false},
    {KvFourCC("soar"), &KvReadAtom<CSortNameOfArtistAtom>, &KvNewItem<CSortNameOfArtistAtom>, "_SORT_NAME_ART\n", L"Artist Sort Order", false},
    {KvFourCC("soco"), &KvReadAtom<CSortNameOfComposerAtom>, &KvNewItem<CSortNameOfComposerAtom>, "_SORT_NAME_COMPOSER\n", L"Composer Sort Order", false},
    {KvFourCC("sonm"), &KvReadAtom<CSortNameOfTrackAtom>, &KvNewItem<CSortNameOfTrackAtom>, "_SORT_NAME_TRCK\n", L"Title Sort Order", false},
    {KvFourCC("sosn"), &KvReadAtom<CSortNameOfShowAtom>, &KvNewItem<CSortNameOfShowAtom>, "_SORT_NAME_SHOW\n", L"Show Name Sort Order", false},
    {KvFourCC("tvnn"), &KvReadAtom<CTVNetworkNameAtom>, &KvNewItem<CTVNetworkNameAtom>, "_TV_NETWORK_NAME\n", L"TV Network Name", false},
    {KvFourCC("tvsh"), &KvReadAtom<CTVShowNameAtom>, &KvNewItem<CTVShowNameAtom>, "_TV_SHOW_NAME\n", L"TV Show Name", false},
    {KvFourCC("tven"), &KvReadAtom<CTVEpisodeNumberAtom>, &KvNewItem<CTVEpisodeNumberAtom>, "_TV_EPISODE_NUM\n", L"Number of Episodes", false},
    {KvFourCC("trkn"), &KvReadAtom<CTrackNumAtom>, &KvNewItem<CTrackNumAtom>, "_TRACK_NUM\n", L"Track #", true},
    {KvFourCC("disk"), &KvReadAtom<CDiskNumAtom>, &KvNewItem<CDiskNumAtom>, "_DISK_NUM\n", L"Disc #", true},
    {KvFourCC("tmpo"), &KvReadAtom<CBPMAtom>, &KvNewItem<CBPMAtom>, "_BPM\n", L"BPM", true},
    {KvFourCC("covr"), &KvReadAtom<CCoverartAtom>, &KvNewItem<CCoverartAtom>, "_COVERART\n", nullptr, false},
    {KvFourCC("rtng"), &KvReadAtom<CRatingAtom>, &KvNewItem<CRatingAtom>, "_RATING\n", L"Rating", true},
    {KvFourCC("cpil"), &KvReadAtom<CCompilationAtom>, &KvNewItem<CCompilationAtom>, "_COMPILATION\n", L"Compilation", true},
    {KvFourCC("gnre"), &KvReadAtom<CStandardGenreAtom>, &KvNewItem<CStandardGenreAtom>, "_GENRE_ST\n", L"Genre", true},
    {KvFourCC("stik"), &KvReadAtom<CStikAtom>, &KvNewItem<CStikAtom>, "_STIK\n", L"stik", false},
    {KvFourCC("pcst"), &KvReadAtom<CPodcastAtom>, &KvNewItem<CPodcastAtom>, "_PODCAST\n", L"Podcast", false},
    {KvFourCC("pgap"), &KvReadAtom<CGaplessPlaybackAtom>, &KvNewItem<CGaplessPlaybackAtom>, "_GAPLESS_PLAYBACK\n", L"Gapless Playback", false},
    {KvFourCC("tvsn"), &KvReadAtom<CTVSeasonAtom>, &KvNewItem<CTVSeasonAtom>, "_TV_SEASON\n", L"Season", false},
    {KvFourCC("tves"), &KvReadAtom<CTVEpisodeAtom>, &KvNewItem<CTVEpisodeAtom>, "_TV_EPISODE\n", L"Episode", false},
};

// The rows of the items: each item class under "ilst" only (the same codes
// elsewhere stay raw), and its "data" child typed.
std::vector<CAtomRow> BuiltInRows()
{
    // The fixed rows are copied into a vector because the item rows are still to be appended. A
    // code present in both tables causes no clash as long as the parents differ: "cprt" is listed
    // here under "udta" and added below under "ilst".
    std::vector<CAtomRow> rows(std::begin(kRows), std::end(kRows));
    // Deriving both rows from one entry keeps reading in step with the item table: a new item kind
    // needs only its entry there, and no row of its own in the table above. The 39 kinds add 78
    // rows to the 67 fixed ones, 145 in all.
    for (const CItemKind& kind : kItemKinds)
    {
        // Bound to the item list because many of these codes are ordinary words that could name
        // something else in another box. For instance "desc" directly under "udta" matches neither
        // this row nor one for any parent, so it falls through to the raw box and keeps its bytes.
        rows.push_back(CAtomRow(kind.code, KvItemCode::ItemList, kind.read));
        // The key holds only the immediate parent, so "data" needs a row for each item code: one
        // for "trkn", one for "covr" and so on. The freeform item "----" is not an item kind,
        // which is why its "data" row stands in the fixed table. A "data" box under any other code
        // is read raw.
        rows.push_back(CAtomRow(KvItemCode::Data, kind.code, &KvReadAtom<CTagDataAtom>));
    }
    return rows;
}

} // namespace

// Supplies the rows from which the built-in registry fills its map. It is defined here and not
// beside the other registry methods so that the registry's own code needs no box class headers.
// The count is overwritten whatever it held before, and the rows remain the property of this
// function.
const CAtomRow* CAtomRegistry::GetBuiltInRows(int& count)
{
    // Static, so the rows are put together once and the returned pointer stays valid after the
    // call. Later calls give the same address. With a local vector that was not static the caller
    // would be left with a pointer to freed memory. The vector is const and does not grow again,
    // so its storage does not move.
    static const std::vector<CAtomRow> rows = BuiltInRows();
    count = int(rows.size());
    return rows.data();
}

// Gives the item table itself, not a copy, so the entries' addresses hold for the whole run. Not
// every entry is complete, and a caller walking the table has to allow for that: "cprt" has no
// creating function and "covr" has no property name. Property names are not unique either, as the
// custom genre and "gnre" both carry "Genre".
const CItemKind* KvGetItemKinds(int& count)
{
    // Worked out by the compiler from the array, so it follows the table when an entry is added or
    // removed.
    count = int(sizeof(kItemKinds) / sizeof(kItemKinds[0]));
    return kItemKinds;
}

// A linear search, which is enough for a table of 39 entries. The codes in the table are distinct,
// so the first match is the only one. Only the code is compared, not the parent: the caller must
// already know that the box sits in the item list, since "cprt" would be found here for a
// user-data box as well.
const CItemKind* KvFindItemKind(uint32_t code)
{
    for (const CItemKind& kind : kItemKinds)
    {
        if (kind.code == code)
            return &kind;
    }
    // Null is an ordinary answer, not an error. The freeform item "----" ends up here too, because
    // it has a fixed row but no entry among the item kinds.
    return nullptr;
}

// The fallback that Resolve uses when Find gives null. It is the same factory that "free", "skip",
// "wide" and "tapt" name in their rows, so an unknown box and a free-space box are read by the
// same class. Like the built-in rows it is defined here, where the box classes are known.
CAtomFactory CAtomRegistry::GetRawFactory()
{
    return &KvReadAtom<CFREEAtom>;
}
