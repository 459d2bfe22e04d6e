// The "meta" box: a full box whose children are the handler box and the
// item list of the tags.
#pragma once

#include "mp4/CFullAtom.h"

class CMetaAtom : public CFullAtom
{
public:
    CMetaAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // An empty box: version 0, flags 0, size 12.
    explicit CMetaAtom(CContainerAtom* parent = nullptr);

    CAtom* Clone(CContainerAtom* parent) const override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;
    // Accepts the other box as it is; the children then merge one by one.
    void AppendRoot(CAtom* other) override;

private:
    CMetaAtom(const CMetaAtom& source, CContainerAtom* parent);
};

// Appends a new empty "meta" box as the container's last child and adds its
// 12 bytes to the container's size.
CMetaAtom* CreateMetaAtom(CContainerAtom* container);
