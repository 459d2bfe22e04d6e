// The track-reference box "tref": one reference-type box per kind of
// dependency on other tracks.
#pragma once

#include "mp4/CContainerAtom.h"

class CTREFAtom : public CContainerAtom
{
public:
    CTREFAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);

    CAtom* Clone(CContainerAtom* parent) const override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;
    // Accepts the other box; the reference-type boxes then merge one by one.
    void AppendRoot(CAtom* other) override;

private:
    CTREFAtom(const CTREFAtom& source, CContainerAtom* parent);
};
