// The user-data box "udta": child boxes, then up to 7 trailing bytes (such
// as the 4 zero bytes that end a QuickTime user-data list), kept and written
// back after the children.
#pragma once

#include "core/KvBuffer.h"
#include "mp4/CContainerAtom.h"

class CUdtaAtom : public CContainerAtom
{
public:
    CUdtaAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    explicit CUdtaAtom(CContainerAtom* parent = nullptr);

    CAtom* Clone(CContainerAtom* parent) const override;
    // The container size plus the trailing bytes.
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;
    // Accepts the other box as it is; the children then merge one by one.
    void AppendRoot(CAtom* other) override;

    const KvBuffer& GetTrailingBytes() const { return m_trailing; }

private:
    CUdtaAtom(const CUdtaAtom& source, CContainerAtom* parent);

    KvBuffer m_trailing;
};
