#include "audioinfo/CWave64Info.h"

#include "audioinfo/CIFFLayouts.h"
#include "system/IKvReader.h"

CWave64Info::CWave64Info() {}

CWave64Info::~CWave64Info()
{
    Close();
}

int CWave64Info::ParseHeader(bool pcmOnly)
{
    if (!m_reader)
        return -1;
    CPositionKeeper keep(m_reader);
    m_fileSize = m_reader->GetSize();
    KvW64Header header;
    if (m_fileSize < 40 || !ReadAt(0, &header, 40) || std::memcmp(header.riff, KvW64GuidRIFF, 16) != 0 ||
        std::memcmp(header.wave, KvW64GuidWAVE, 16) != 0 || int64_t(KvGet64LE(header.size)) != m_fileSize)
        return -1;

    bool haveFormat = false;
    bool haveData = false;
    int64_t offset = 40;
    while (m_fileSize - offset >= 24)
    {
        KvW64ChunkHeader chunk;
        if (!ReadAt(offset, &chunk, 24))
            break;
        const uint64_t size = KvGet64LE(chunk.size);
        // A size below the header would never move the scan on.
        if (size < 24 || size > uint64_t(m_fileSize - offset))
            break;
        // The fmt data is that of a WAV "fmt " chunk, extensible form included.
        if (std::memcmp(chunk.id, KvW64GuidFmt, 16) == 0)
        {
            if (!ParseWaveFormatChunk(offset + 24, int64_t(size) - 24, pcmOnly))
                break;
            haveFormat = true;
        }
        else if (std::memcmp(chunk.id, KvW64GuidData, 16) == 0)
        {
            m_dataOffset = offset + 24;
            m_dataSize = int64_t(size) - 24;
            haveData = true;
        }
        offset += int64_t(size);
    }
    if (!haveFormat || !haveData)
        return -1;
    // Writers count the padding up to the next multiple of 8 bytes in the
    // data chunk's size; what of it does not fill a frame is no audio.
    if (m_format.blockAlign > 0)
        m_dataSize -= m_dataSize % m_format.blockAlign;
    FinishParse();
    return 0;
}

int64_t CWave64Info::FrameToByteOffset(int64_t frame)
{
    return m_open ? DefaultFrameToByteOffset(frame, m_dataOffset) : -1;
}

int64_t CWave64Info::ByteOffsetToFrame(int64_t offset)
{
    return m_open ? DefaultByteOffsetToFrame(offset, m_dataOffset) : -1;
}

uint32_t CWave64Info::GetTagChunkID()
{
    return KvFourCC("ID3 ");
}

int CWave64Info::CanWriteTags()
{
    return 0;
}
