// The Apple Lossless magic cookie: the "alac" box inside an "alac" sample
// entry. It keeps its bytes as read and builds from them the decoder
// configuration a decoder is given: the 24 bytes of a "frma" box and of
// this box's own header and version, then the cookie bytes.
#pragma once

#include "mp4/CESDescriptorAtom.h"
#include "mp4/KvCodecTypes.h"

// The 24-byte ALAC specific configuration, big-endian fields.
struct CALACCookie
{
    KvByte frameLength[4];
    KvByte compatibleVersion;
    KvByte bitDepth;
    KvByte pb;
    KvByte mb;
    KvByte kb;
    KvByte channels;
    KvByte maxRun[2];
    KvByte maxFrameBytes[4];
    KvByte averageBitrate[4];
    KvByte sampleRate[4];
};
static_assert(sizeof(CALACCookie) == 24, "the cookie is 24 bytes");

// The cookie of a new file: frame length 4096, compatible version 0, pb 40,
// mb 10, kb 14, maximum run 255, maximum frame bytes and average bit rate 0,
// and the stream's bit depth, channels and rate.
CALACCookie KvNewALACCookie(uint8_t bitDepth, uint8_t channels, uint32_t sampleRate);

class CALACDesc : public CESDescriptorAtom
{
public:
    enum
    {
        ObjectType = kMP4CodecALAC,
        StreamType = 5,
        // The "frma" box and the box's own header in front of the cookie.
        PrefixBytes = 24,
        CookieBytes = 24
    };

    // Parses at once.
    CALACDesc(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // The cookie box of a new file: size 12, no cookie bytes, unparsed.
    CALACDesc(CContainerAtom* entry, uint8_t version);

    CAtom* Clone(CContainerAtom* parent) const override;

    bool Parse() override;
    uint32_t GetObjectType() override;
    // Each from the cookie when it lies in its valid range (bit depth 8 to
    // 32, rate 1 to 192000, channels 1 to 31), else 0. Parse first.
    uint32_t GetBitsPerSample() override;
    uint32_t GetSampleRate() override;
    uint32_t GetChannels() override;
    // The decoder configuration (prefix and cookie); false when empty.
    bool GetDecoderConfig(KvBuffer& config) override;

    // Overwrites the first 24 bytes when the box holds that many, else the
    // cookie replaces its bytes; the box then holds 24. An earlier parse
    // stays in force.
    void SetCookie(const CALACCookie& cookie);

    uint32_t GetStreamType() const { return m_streamType; }

private:
    CALACDesc(const CALACDesc& source, CContainerAtom* parent);

    uint8_t m_objectType = 0;
    uint8_t m_streamType = 0;
    uint32_t m_sampleRate = 0;
    uint8_t m_bitDepth = 0;
    uint8_t m_channels = 0;
    KvBuffer m_config;
};
