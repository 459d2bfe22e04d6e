// The RTP hint sample entry "rtp ": hint track versions and the maximum
// packet size, then every further byte kept as one raw run (no children).
#pragma once

#include "core/KvBuffer.h"
#include "mp4/CSampleEntryAtom.h"

class CRTPAtom : public CSampleEntryAtom
{
public:
    CRTPAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);

    CAtom* Clone(CContainerAtom* parent) const override;
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    // "RTP hint version %u, compatible revision %u", then the container dump.
    void Print(int detail, int indent, FILE* out) override;

    uint16_t GetHintTrackVersion() const { return m_hintTrackVersion; }
    uint16_t GetHighestCompatibleVersion() const { return m_highestCompatibleVersion; }
    uint32_t GetMaxPacketSize() const { return m_maxPacketSize; }
    const KvBuffer& GetRawBytes() const { return m_raw; }

private:
    CRTPAtom(const CRTPAtom& source, CContainerAtom* parent);

    uint16_t m_hintTrackVersion;
    uint16_t m_highestCompatibleVersion;
    uint32_t m_maxPacketSize;
    KvBuffer m_raw;
};
