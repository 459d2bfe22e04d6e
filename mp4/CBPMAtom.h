// The tempo item "tmpo": beats per minute as a 16-bit number (type 21).
#pragma once

#include "mp4/CTagAtomBase.h"

class CBPMAtom : public CTagAtomBase
{
public:
    CBPMAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    explicit CBPMAtom(CContainerAtom* parent = nullptr);

    CAtom* Clone(CContainerAtom* parent) const override;
    // A tempo of 0 is no value.
    bool GetText(KvString& text) override;
    // The low 16 bits of the text's number; 0 stores nothing.
    bool SetText(const wchar_t* text) override;

private:
    CBPMAtom(const CBPMAtom& source, CContainerAtom* parent);
};
