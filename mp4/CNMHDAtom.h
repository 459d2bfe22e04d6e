// The null media header "nmhd" of tracks that are neither sound, video nor
// hint: the full-box header alone. It does not merge.
#pragma once

#include "mp4/CFullAtom.h"

class CNMHDAtom : public CFullAtom
{
public:
    CNMHDAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);

    CAtom* Clone(CContainerAtom* parent) const override;
    void Write(CGeneralReader& stream) override;

private:
    CNMHDAtom(const CNMHDAtom& source, CContainerAtom* parent);
};
