// The "mean" child of a freeform item "----": the namespace its name lives in.
#pragma once

#include "mp4/CFreeformTextAtom.h"

class CMeanAtom : public CFreeformTextAtom
{
public:
    CMeanAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // An empty box: size 8, no body.
    explicit CMeanAtom(CContainerAtom* parent = nullptr);

    CAtom* Clone(CContainerAtom* parent) const override;

protected:
    const char* GetLabel() const override { return "_MEAN"; }

private:
    CMeanAtom(const CMeanAtom& source, CContainerAtom* parent);
};
