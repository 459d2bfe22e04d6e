// The item classes whose whole behaviour is that of their value form: one
// class per item code, made from the base of the form. Items whose value
// needs more (genres, tempo, cover art) have classes of their own.
#pragma once

#include "mp4/CByteTagAtomBase.h"
#include "mp4/CIntegerTagAtomBase.h"
#include "mp4/CNumberPairAtomBase.h"
#include "mp4/CStringTagAtomBase.h"

template <uint32_t Code, class Base>
class CItemAtom final : public Base
{
public:
    CItemAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count) : Base(stream, header, count) {}
    // An empty item: size 8, no children.
    explicit CItemAtom(CContainerAtom* parent = nullptr) : Base(Code, parent) {}

    CAtom* Clone(CContainerAtom* parent) const override { return new CItemAtom(*this, parent); }

private:
    CItemAtom(const CItemAtom& source, CContainerAtom* parent) : Base(source, parent) {}
};

// Text items.
using CNameAtom = CItemAtom<KvFourCC("\xA9" "nam"), CStringTagAtomBase>;
using CArtistAtom = CItemAtom<KvFourCC("\xA9" "ART"), CStringTagAtomBase>;
using CAlbumArtistAtom = CItemAtom<KvFourCC("aART"), CStringTagAtomBase>;
using CAlbumAtom = CItemAtom<KvFourCC("\xA9" "alb"), CStringTagAtomBase>;
using CCommentsAtom = CItemAtom<KvFourCC("\xA9" "cmt"), CStringTagAtomBase>;
using CDateAtom = CItemAtom<KvFourCC("\xA9" "day"), CStringTagAtomBase>;
using CGroupingAtom = CItemAtom<KvFourCC("\xA9" "grp"), CStringTagAtomBase>;
// The one text item without the 255-byte limit.
using CLyricsAtom = CItemAtom<KvFourCC("\xA9" "lyr"), CStringTagAtomBase>;
using CToolAtom = CItemAtom<KvFourCC("\xA9" "too"), CStringTagAtomBase>;
using CComposerAtom = CItemAtom<KvFourCC("\xA9" "wrt"), CStringTagAtomBase>;
// "cprt" as an item of the list (the user-data box's own is CCopyrightAtom).
using CCopyrightAtom2 = CItemAtom<KvFourCC("cprt"), CStringTagAtomBase>;
using CCategoryAtom = CItemAtom<KvFourCC("catg"), CStringTagAtomBase>;
using CDescriptionAtom = CItemAtom<KvFourCC("desc"), CStringTagAtomBase>;
using CEpisodeGlobalIDAtom = CItemAtom<KvFourCC("egid"), CStringTagAtomBase>;
using CKeywordAtom = CItemAtom<KvFourCC("keyw"), CStringTagAtomBase>;
using CPurchaseDateAtom = CItemAtom<KvFourCC("purd"), CStringTagAtomBase>;
using CPodcastURLAtom = CItemAtom<KvFourCC("purl"), CStringTagAtomBase>;
using CSortNameOfAlbumArtistAtom = CItemAtom<KvFourCC("soaa"), CStringTagAtomBase>;
using CSortNameOfAlbumAtom = CItemAtom<KvFourCC("soal"), CStringTagAtomBase>;
using CSortNameOfArtistAtom = CItemAtom<KvFourCC("soar"), CStringTagAtomBase>;
using CSortNameOfComposerAtom = CItemAtom<KvFourCC("soco"), CStringTagAtomBase>;
using CSortNameOfTrackAtom = CItemAtom<KvFourCC("sonm"), CStringTagAtomBase>;
using CSortNameOfShowAtom = CItemAtom<KvFourCC("sosn"), CStringTagAtomBase>;
using CTVNetworkNameAtom = CItemAtom<KvFourCC("tvnn"), CStringTagAtomBase>;
using CTVShowNameAtom = CItemAtom<KvFourCC("tvsh"), CStringTagAtomBase>;
using CTVEpisodeNumberAtom = CItemAtom<KvFourCC("tven"), CStringTagAtomBase>;

// Number and total.
using CTrackNumAtom = CItemAtom<KvFourCC("trkn"), CNumberPairAtomBase>;
using CDiskNumAtom = CItemAtom<KvFourCC("disk"), CNumberPairAtomBase>;

// One-byte values.
using CCompilationAtom = CItemAtom<KvFourCC("cpil"), CByteTagAtomBase>;
using CGaplessPlaybackAtom = CItemAtom<KvFourCC("pgap"), CByteTagAtomBase>;
using CPodcastAtom = CItemAtom<KvFourCC("pcst"), CByteTagAtomBase>;
using CRatingAtom = CItemAtom<KvFourCC("rtng"), CByteTagAtomBase>;
using CStikAtom = CItemAtom<KvFourCC("stik"), CByteTagAtomBase>;

// 32-bit numbers.
using CTVSeasonAtom = CItemAtom<KvFourCC("tvsn"), CIntegerTagAtomBase>;
using CTVEpisodeAtom = CItemAtom<KvFourCC("tves"), CIntegerTagAtomBase>;
