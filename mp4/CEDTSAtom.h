// The edit box "edts": the container of a track's edit list.
#pragma once

#include "mp4/CContainerAtom.h"

class CEDTSAtom : public CContainerAtom
{
public:
    CEDTSAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);

    CAtom* Clone(CContainerAtom* parent) const override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;
    // Nothing of its own: two edit boxes merge child by child.
    void AppendRoot(CAtom* other) override;

private:
    CEDTSAtom(const CEDTSAtom& source, CContainerAtom* parent);
};
