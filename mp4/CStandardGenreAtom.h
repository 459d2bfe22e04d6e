// The standard genre item "gnre": a 16-bit number, the genre list's index
// plus 1 (type 0); the text is the genre's name.
#pragma once

#include "mp4/CTagAtomBase.h"

class CStandardGenreAtom : public CTagAtomBase
{
public:
    CStandardGenreAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    explicit CStandardGenreAtom(CContainerAtom* parent = nullptr);

    CAtom* Clone(CContainerAtom* parent) const override;
    // The name of the low byte's genre (1 to 148).
    bool GetText(KvString& text) override;
    // Only a name of the list, spelled exactly, is stored.
    bool SetText(const wchar_t* text) override;

private:
    CStandardGenreAtom(const CStandardGenreAtom& source, CContainerAtom* parent);
};
