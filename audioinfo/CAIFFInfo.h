// AIFF and AIFF-C: a big-endian "FORM" file with its "COMM" and "SSND"
// chunks, the speaker bitmap of a "CHAN" chunk, ID3 chunks and the UITS
// payload inside an "APPL" chunk.
#pragma once

#include "audioinfo/CIFFInfo.h"

// The UITS payload chunk of AIFF: an "APPL" chunk whose data starts with
// the signature "UITS".
class CAIFFUITSChunk : public CUITSChunk
{
public:
    CAIFFUITSChunk();
    bool Write(IKvByteWriter& writer) override;
};

class CAIFFInfo : public CIFFInfo
{
public:
    enum
    {
        CompressionNone = 0,
        CompressionSowt = 1,
        CompressionACE2 = 2,
        CompressionACE8 = 3,
        CompressionMAC3 = 4,
        CompressionMAC6 = 5,
        CompressionFl32 = 6,
        CompressionOther = 7,
        // 64-bit floats, as AIFF-C writers store doubles.
        CompressionFl64 = 8
    };

    CAIFFInfo();
    ~CAIFFInfo() override;
    int ParseHeader(bool pcmOnly) override;
    int64_t FrameToByteOffset(int64_t frame) override;
    int64_t ByteOffsetToFrame(int64_t offset) override;
    void SwapToFileOrder(uint32_t& value) override;
    bool AddToContainerSize(IKvReader* reader, int64_t delta) override;
    uint32_t GetContainerSize(IKvReader* reader) override;
    uint32_t GetTagChunkID() override;

    // Fills only the exponent's low byte and the top 32 mantissa bits of an
    // 80-bit extended number (the mantissa in the file's order); the caller
    // sets the exponent's high byte.
    void WriteExtendedMantissa(uint32_t value, uint8_t bytes[10]);
    int GetCompression() const { return m_compression; }
    uint32_t GetSSNDOffset() const { return m_ssndOffset; }

protected:
    CUITSChunk* CreateUITSChunk() override;
    uint32_t GetContainerMagic() override;
    void ConvertSamples(uint8_t* data, int64_t count) override;

    uint32_t m_ssndOffset;
    int m_compression;
};
