// Apple CAF: a "caff" file of big-endian chunks with 64-bit sizes, the
// "desc" audio description and the "data" chunk (which may run to the end
// of the file). Tags are not written.
#pragma once

#include "audioinfo/CIFFInfo.h"

// One chunk of a CAF file.
struct CAFChunk
{
    uint32_t type = 0;
    int64_t size = 0;
    int64_t offset = 0;
};

class CCafInfo : public CIFFInfo
{
public:
    CCafInfo();
    ~CCafInfo() override;
    int ParseHeader(bool pcmOnly) override;
    int64_t FrameToByteOffset(int64_t frame) override;
    int64_t ByteOffsetToFrame(int64_t offset) override;
    bool Save(bool removeTag) override;
    uint32_t GetTagChunkID() override;
    int CanWriteTags() override;

    const KvArray<CAFChunk>& GetCafChunks() const { return m_cafChunks; }
    uint32_t GetFormatFlags() const { return m_formatFlags; }

protected:
    void ConvertSamples(uint8_t* data, int64_t count) override;

    KvArray<CAFChunk> m_cafChunks;
    uint32_t m_editCount;
    double m_sampleRate;
    uint32_t m_formatId;
    uint32_t m_formatFlags;
    uint32_t m_bytesPerPacket;
    uint32_t m_framesPerPacket;
    uint32_t m_channelsPerFrame;
    uint32_t m_bitsPerChannel;
};
