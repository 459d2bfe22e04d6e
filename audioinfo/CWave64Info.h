// Sony Wave64: the RIFF layout with 16-byte GUID chunk ids and 64-bit
// sizes; the "fmt " data is that of WAV. Tags are not written.
#pragma once

#include "audioinfo/CIFFInfo.h"

class CWave64Info : public CIFFInfo
{
public:
    CWave64Info();
    ~CWave64Info() override;
    int ParseHeader(bool pcmOnly) override;
    int64_t FrameToByteOffset(int64_t frame) override;
    int64_t ByteOffsetToFrame(int64_t offset) override;
    uint32_t GetTagChunkID() override;
    int CanWriteTags() override;
};
