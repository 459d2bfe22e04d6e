// L16: raw big-endian samples without a header; sample size, rate and
// channels come from the caller. No tags.
#pragma once

#include "audioinfo/CIFFInfo.h"

class CL16Info : public CIFFInfo
{
public:
    // bits 0 or less become 16.
    CL16Info(int bits, int sampleRate, int channels);
    ~CL16Info() override;
    int ParseHeader(bool pcmOnly) override;
    int64_t FrameToByteOffset(int64_t frame) override;
    int64_t ByteOffsetToFrame(int64_t offset) override;
    bool AddToContainerSize(IKvReader* reader, int64_t delta) override;
    uint32_t GetContainerSize(IKvReader* reader) override;
    uint32_t GetTagChunkID() override;

protected:
    void ConvertSamples(uint8_t* data, int64_t count) override;

    int m_bits;
    int m_rate;
    int m_channelCount;
};
