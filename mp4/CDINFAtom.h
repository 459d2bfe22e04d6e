// The data-information box "dinf": the container of the data references.
#pragma once

#include "mp4/CContainerAtom.h"

class CDINFAtom : public CContainerAtom
{
public:
    CDINFAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // A new box without children.
    explicit CDINFAtom(CContainerAtom* parent);

    CAtom* Clone(CContainerAtom* parent) const override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;
    // Accepts the other box; the children then merge one by one.
    void AppendRoot(CAtom* other) override;

    // Appends the child and adds its current size to this box's.
    void AddChild(CAtom* child);

private:
    CDINFAtom(const CDINFAtom& source, CContainerAtom* parent);
};
