// The sound media header "smhd": the balance of a sound track.
#pragma once

#include "mp4/CFullAtom.h"

class CSMHDAtom : public CFullAtom
{
public:
    CSMHDAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // A new header: balance 0.
    explicit CSMHDAtom(CContainerAtom* parent);

    CAtom* Clone(CContainerAtom* parent) const override;
    // 16 bytes.
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;
    // Accepts the other header; nothing changes.
    void AppendRoot(CAtom* other) override;

    uint16_t GetBalance() const { return m_balance; }

private:
    CSMHDAtom(const CSMHDAtom& source, CContainerAtom* parent);

    uint16_t m_balance;
};
