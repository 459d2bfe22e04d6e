// The freeform item "----" of the item list: its "mean" child names the
// namespace, its "name" child the value, its "data" child holds the value
// as UTF-8 text. The texts are read and set with the child-text operations
// of CContainerAtom.
#pragma once

#include "mp4/CContainerAtom.h"

class C4DashesAtom : public CContainerAtom
{
public:
    C4DashesAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // An empty item: size 8, no children.
    explicit C4DashesAtom(CContainerAtom* parent = nullptr);

    CAtom* Clone(CContainerAtom* parent) const override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;
    // Two freeform items merge child by child.
    void AppendRoot(CAtom* other) override;

private:
    C4DashesAtom(const C4DashesAtom& source, CContainerAtom* parent);
};
