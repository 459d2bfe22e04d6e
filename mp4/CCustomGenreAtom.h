// The custom genre item (0xA9 "gen"): a text item whose text "(n)" (one to
// three digits) names genre n of the genre list.
#pragma once

#include "mp4/CStringTagAtomBase.h"

class CCustomGenreAtom : public CStringTagAtomBase
{
public:
    CCustomGenreAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    explicit CCustomGenreAtom(CContainerAtom* parent = nullptr);

    CAtom* Clone(CContainerAtom* parent) const override;
    // The text, with "(0)" to "(147)" read as the genre's name.
    bool GetText(KvString& text) override;

private:
    CCustomGenreAtom(const CCustomGenreAtom& source, CContainerAtom* parent);
};
