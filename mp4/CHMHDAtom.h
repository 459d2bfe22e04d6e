// The hint media header "hmhd": PDU sizes and bit rates of a hint track.
// It does not merge.
#pragma once

#include "mp4/CFullAtom.h"

class CHMHDAtom : public CFullAtom
{
public:
    CHMHDAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);

    CAtom* Clone(CContainerAtom* parent) const override;
    // 28 bytes.
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;

    uint16_t GetMaxPDUSize() const { return m_maxPDUSize; }
    uint16_t GetAveragePDUSize() const { return m_averagePDUSize; }
    uint32_t GetMaxBitrate() const { return m_maxBitrate; }
    uint32_t GetAverageBitrate() const { return m_averageBitrate; }

private:
    CHMHDAtom(const CHMHDAtom& source, CContainerAtom* parent);

    uint16_t m_maxPDUSize;
    uint16_t m_averagePDUSize;
    uint32_t m_maxBitrate;
    uint32_t m_averageBitrate;
};
