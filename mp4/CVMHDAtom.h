// The video media header "vmhd": graphics mode and opcolor of a video track.
#pragma once

#include "mp4/CFullAtom.h"

class CVMHDAtom : public CFullAtom
{
public:
    CVMHDAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);

    CAtom* Clone(CContainerAtom* parent) const override;
    // 20 bytes.
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;
    // Every field must be equal: "VMHD Atom has different data".
    void AppendRoot(CAtom* other) override;

    uint16_t GetGraphicsMode() const { return m_graphicsMode; }
    uint16_t GetOpcolor(int index) const { return m_opcolor[index]; }

private:
    CVMHDAtom(const CVMHDAtom& source, CContainerAtom* parent);

    uint16_t m_graphicsMode;
    uint16_t m_opcolor[3];
};
