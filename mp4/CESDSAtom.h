// The elementary-stream descriptor box "esds": the descriptor bytes of an
// MPEG-4 sample entry, parsed on the first question for the ES descriptor
// (tag 3), the decoder configuration (tag 4) and the decoder-specific
// information (tag 5).
#pragma once

#include "mp4/CESDescriptorAtom.h"
#include "mp4/KvAacConfig.h"

// The expandable size that follows a descriptor tag: at most four bytes of
// 7 bits each, most significant first, ended by a byte whose high bit is
// clear. When the bytes end first, the value read so far is shifted left by
// 7 bits once more. position moves past the bytes read.
uint32_t ReadDescriptorSize(const KvByte* bytes, uint64_t length, uint64_t& position);

class CESDSAtom : public CESDescriptorAtom
{
public:
    enum
    {
        ESDescriptorTag = 3,
        DecoderConfigTag = 4,
        DecoderSpecificInfoTag = 5
    };

    CESDSAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);

    CAtom* Clone(CContainerAtom* parent) const override;

    bool Parse() override;
    // The object type indication; 0 before a parse.
    uint32_t GetObjectType() override;
    // The decoder configuration's bit rates, parsing first.
    uint32_t GetAverageBitrate() override;
    uint32_t GetMaxBitrate() override;
    // The decoder-specific information; false when there is none.
    bool GetDecoderConfig(KvBuffer& config) override;

    // The AudioSpecificConfig of an MPEG-4 or MPEG-2 AAC stream, parsing
    // first; false for other streams or information that does not parse.
    bool GetAudioConfig(KvAudioSpecificConfig& config);

    uint16_t GetESID() const { return m_esID; }
    bool GetStreamDependence() const { return m_streamDependence; }
    bool GetURLFlag() const { return m_urlFlag; }
    bool GetOCRStream() const { return m_ocrStream; }
    uint8_t GetStreamPriority() const { return m_streamPriority; }
    uint16_t GetDependsOnESID() const { return m_dependsOnESID; }
    const KvBuffer& GetURL() const { return m_url; }
    uint16_t GetOCRESID() const { return m_ocrESID; }
    uint8_t GetStreamType() const { return m_streamType; }
    bool GetUpStream() const { return m_upStream; }
    uint32_t GetBufferSize() const { return m_bufferSize; }
    const KvBuffer& GetDecoderSpecificInfo() const { return m_decoderSpecificInfo; }

private:
    CESDSAtom(const CESDSAtom& source, CContainerAtom* parent);

    uint16_t m_esID = 0;
    bool m_streamDependence = false;
    bool m_urlFlag = false;
    bool m_ocrStream = false;
    uint8_t m_streamPriority = 0;
    uint16_t m_dependsOnESID = 0;
    KvBuffer m_url;
    uint16_t m_ocrESID = 0;
    uint8_t m_objectType = 0;
    uint8_t m_streamType = 0;
    bool m_upStream = false;
    uint32_t m_bufferSize = 0;
    uint32_t m_maxBitrate = 0;
    uint32_t m_averageBitrate = 0;
    KvBuffer m_decoderSpecificInfo;
};
