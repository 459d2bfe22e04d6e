/*
 * Treats the whole file as one run of samples: with no header to read, ParseHeader builds the
 * format from the constructor's values and sets the data range to the full file, and the frame
 * conversions count from offset 0.
 */
#include "audioinfo/CL16Info.h"

#include "audioinfo/CIFFLayouts.h"
#include "system/IKvReader.h"

CL16Info::CL16Info(int bits, int sampleRate, int channels)
    : m_bits(bits <= 0 ? 16 : bits), m_rate(sampleRate), m_channelCount(channels)
{
}

CL16Info::~CL16Info()
{
    Close();
}

int CL16Info::ParseHeader(bool)
{
    if (!m_reader)
        return -1;
    m_fileSize = m_reader->GetSize();
    if (m_fileSize < 0 || !IsFormatSane(m_channelCount, m_rate, m_bits))
        return -1;
    m_format.Set(uint32_t(m_bits), uint32_t(m_rate), m_channelCount, false, nullptr, true);
    if (m_format.blockAlign == 0)
        return -1;
    m_dataOffset = 0;
    m_dataSize = m_fileSize;
    FinishParse();
    return 0;
}

int64_t CL16Info::FrameToByteOffset(int64_t frame)
{
    return DefaultFrameToByteOffset(frame, 0);
}

int64_t CL16Info::ByteOffsetToFrame(int64_t offset)
{
    return DefaultByteOffsetToFrame(offset, 0);
}

// No size field exists in such a file, so there is nothing to adjust and the answer is a refusal.
bool CL16Info::AddToContainerSize(IKvReader*, int64_t)
{
    return false;
}

uint32_t CL16Info::GetContainerSize(IKvReader*)
{
    return 0;
}

uint32_t CL16Info::GetTagChunkID()
{
    return 0;
}

void CL16Info::ConvertSamples(uint8_t* data, int64_t count)
{
    if (m_format.bitsPerSample == 16)
        KvSwapSamples(data, count, 2);
}
