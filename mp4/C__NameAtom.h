// The "name" child of a freeform item "----": the name of its value.
#pragma once

#include "mp4/CFreeformTextAtom.h"

class C__NameAtom : public CFreeformTextAtom
{
public:
    C__NameAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // An empty box: size 8, no body.
    explicit C__NameAtom(CContainerAtom* parent = nullptr);

    CAtom* Clone(CContainerAtom* parent) const override;

protected:
    const char* GetLabel() const override { return "__NAME"; }

private:
    C__NameAtom(const C__NameAtom& source, CContainerAtom* parent);
};
