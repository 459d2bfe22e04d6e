// What the library knows of each metadata item code: the class that reads
// it under "ilst", how an empty one is made, its dump label and the
// property the item list reads it into. The rows live beside the code
// dispatch table in CAtomTable.cpp.
#pragma once

#include "mp4/CAtomRegistry.h"

#include <cstdint>

class CContainerAtom;
class CTagAtomBase;

struct CItemKind
{
    uint32_t code;
    // The item's reading constructor.
    CAtomFactory read;
    // The create-empty constructor (no box added anywhere); null for a code
    // the item list does not create.
    CTagAtomBase* (*create)(CContainerAtom* parent);
    // The dump's label line.
    const char* label;
    // The property the item is read into; null for none.
    const wchar_t* property;
    // True when the item makes the reading of the tags succeed even when it
    // has no value.
    bool countsWithoutValue;
};

// The row of an item code; null for a code that is no item.
const CItemKind* KvFindItemKind(uint32_t code);
// Every row, in table order.
const CItemKind* KvGetItemKinds(int& count);

// Item codes the tag code names; codes whose first byte is 0xA9 are split
// from the letters after the escape.
namespace KvItemCode {
constexpr uint32_t Name = KvFourCC("\xA9" "nam");
constexpr uint32_t Artist = KvFourCC("\xA9" "ART");
constexpr uint32_t Album = KvFourCC("\xA9" "alb");
constexpr uint32_t Comment = KvFourCC("\xA9" "cmt");
constexpr uint32_t Date = KvFourCC("\xA9" "day");
constexpr uint32_t CustomGenre = KvFourCC("\xA9" "gen");
constexpr uint32_t Grouping = KvFourCC("\xA9" "grp");
constexpr uint32_t Lyrics = KvFourCC("\xA9" "lyr");
constexpr uint32_t Tool = KvFourCC("\xA9" "too");
constexpr uint32_t Composer = KvFourCC("\xA9" "wrt");
constexpr uint32_t Copyright = KvFourCC("cprt");
constexpr uint32_t StandardGenre = KvFourCC("gnre");
constexpr uint32_t CoverArt = KvFourCC("covr");
constexpr uint32_t MediaKind = KvFourCC("stik");
constexpr uint32_t Freeform = KvFourCC("----");
constexpr uint32_t Data = KvFourCC("data");
constexpr uint32_t Mean = KvFourCC("mean");
constexpr uint32_t ItemName = KvFourCC("name");
constexpr uint32_t ItemList = KvFourCC("ilst");
} // namespace KvItemCode
