// The initial object descriptor box "iods": its bytes after the full-box
// header are kept as read and never interpreted.
#pragma once

#include "core/KvBuffer.h"
#include "mp4/CFullAtom.h"

class CIODSAtom : public CFullAtom
{
public:
    // A body above 4 GiB fails with "Out of memory": the byte count is 32 bits.
    CIODSAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);

    CAtom* Clone(CContainerAtom* parent) const override;
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    // "IODS Length: %u", the bytes two levels deeper, then the full-box dump.
    void Print(int detail, int indent, FILE* out) override;
    // The other file's box is accepted as it is; this one stays.
    void AppendRoot(CAtom* other) override;

    const KvBuffer& GetBytes() const { return m_bytes; }

private:
    CIODSAtom(const CIODSAtom& source, CContainerAtom* parent);

    KvBuffer m_bytes;
};
