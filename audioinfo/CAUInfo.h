// Sun/NeXT AU: a ".snd" header (or "dns." for little-endian files) of six
// 32-bit numbers before the samples; no tags.
#pragma once

#include "audioinfo/CIFFInfo.h"

class CAUInfo : public CIFFInfo
{
public:
    CAUInfo();
    ~CAUInfo() override;
    int ParseHeader(bool pcmOnly) override;
    int64_t FrameToByteOffset(int64_t frame) override;
    int64_t ByteOffsetToFrame(int64_t offset) override;
    bool AddToContainerSize(IKvReader* reader, int64_t delta) override;
    uint32_t GetContainerSize(IKvReader* reader) override;
    uint32_t GetTagChunkID() override;
    bool IsBigEndian() const { return m_bigEndian; }

protected:
    void ConvertSamples(uint8_t* data, int64_t count) override;

    bool m_bigEndian;
};
