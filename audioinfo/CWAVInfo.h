// WAV: a RIFF "WAVE" file with its "fmt " and "data" chunks, ID3 chunks
// ("id3 ", "ID3 ", "tag "), the RIFF INFO list and the "UITS" chunk.
#pragma once

#include "audioinfo/CIFFInfo.h"
#include "core/KvMap.h"

// The UITS payload chunk of WAV: "UITS" and a little-endian size.
class CWAVUITSChunk : public CUITSChunk
{
public:
    CWAVUITSChunk();
    bool Write(IKvByteWriter& writer) override;
};

class CWAVInfo : public CIFFInfo
{
public:
    CWAVInfo();
    ~CWAVInfo() override;
    int ParseHeader(bool pcmOnly) override;
    int64_t FrameToByteOffset(int64_t frame) override;
    int64_t ByteOffsetToFrame(int64_t offset) override;
    bool GetFieldValue(const KvString& name, KvString& value) override;
    KvString GetFormatText() override;
    bool AddToContainerSize(IKvReader* reader, int64_t delta) override;
    uint32_t GetContainerSize(IKvReader* reader) override;
    uint32_t GetTagChunkID() override;

    // Adds delta to the RIFF size and to the size of the data chunk; -1 on failure.
    int UpdateDataChunkSize(IKvReader* reader, int64_t delta);
    // Fills the INFO map from the data of a LIST chunk.
    void ReadRIFFInfoList(const KvByte* data, int64_t length);
    const KvStringMap<KvString>& GetInfoMap() const { return m_info; }

protected:
    CUITSChunk* CreateUITSChunk() override;
    uint32_t GetContainerMagic() override;

    KvStringMap<KvString> m_info;
};
