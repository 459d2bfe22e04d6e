/*
 * Reads the 24-byte AU header, works out the byte order from its magic, and turns the encoding
 * number into a sample format. ParseHeader fills the data range and m_format and then calls
 * FinishParse. The two offset conversions depend on that state and return -1 while m_open is
 * false. ConvertSamples later uses the byte order and sample width found here to rework raw sample
 * blocks in place.
 */
#include "audioinfo/CAUInfo.h"

#include "audioinfo/CIFFLayouts.h"
#include "system/IKvReader.h"

#include <algorithm>
#include <climits>

CAUInfo::CAUInfo() : m_bigEndian(true) {}

CAUInfo::~CAUInfo()
{
    Close();
}

int CAUInfo::ParseHeader(bool)
{
    if (!m_reader)
        return -1;
    CPositionKeeper keep(m_reader);
    m_fileSize = m_reader->GetSize();
    KvAUHeader header;
    if (m_fileSize < 24 || !ReadAt(0, &header, 24))
        return -1;
    if (std::memcmp(header.magic, ".snd", 4) == 0)
        m_bigEndian = true;
    else if (std::memcmp(header.magic, "dns.", 4) == 0)
        m_bigEndian = false;
    else
        return -1;
    // The magic decides how all the later header numbers are read, so it must be checked first.
    auto get = [this](const uint8_t* p) { return m_bigEndian ? KvGet32BE(p) : KvGet32LE(p); };
    const int64_t dataOffset = get(header.dataOffset);
    const int64_t dataSize = get(header.dataSize);
    const uint32_t encoding = get(header.encoding);
    const int64_t rate = get(header.sampleRate);
    const int64_t channels = get(header.channels);
    if (dataOffset <= 23 || dataOffset >= m_fileSize)
        return -1;
    const int64_t room = m_fileSize - dataOffset;
    m_dataOffset = dataOffset;
    // A size of 0 or one reaching past the end means "up to the end of the file": with 1000 bytes
    // and a data offset of 24, a stored 0xFFFFFFFF becomes 976.
    m_dataSize = (dataSize == 0 || dataSize >= room) ? room : dataSize;

    int bits = 0;
    CWaveFormatGUID sub = GetSubFormatForTag(0);
    switch (encoding)
    {
    case 1:
        bits = 8;
        sub = GetSubFormatForTag(KvWaveFormatMuLaw);
        break;
    case 2:
        bits = 8;
        break;
    case 3:
        bits = 16;
        break;
    case 4:
        bits = 24;
        break;
    case 5:
        // Encodings 5 and 6 both have 32 bits, so only the subformat tells integers from floats.
        bits = 32;
        sub = GetSubFormatForTag(KvWaveFormatPCM);
        break;
    case 6:
        bits = 32;
        break;
    case 7:
        bits = 64;
        break;
    default:
        m_format.formatTag = 0;
        return -1;
    }
    // The clamp keeps a channel count such as 0xFFFFFFFF from turning negative in the cast to int.
    if (!IsFormatSane(int(std::min<int64_t>(channels, INT_MAX)), rate, bits))
        return -1;
    m_format.Set(uint32_t(bits), uint32_t(rate), int(channels), false, &sub, true);
    FinishParse();
    return 0;
}

int64_t CAUInfo::FrameToByteOffset(int64_t frame)
{
    return m_open ? DefaultFrameToByteOffset(frame, m_dataOffset) : -1;
}

int64_t CAUInfo::ByteOffsetToFrame(int64_t offset)
{
    return m_open ? DefaultByteOffsetToFrame(offset, m_dataOffset) : -1;
}

bool CAUInfo::AddToContainerSize(IKvReader*, int64_t)
{
    return false;
}

uint32_t CAUInfo::GetContainerSize(IKvReader*)
{
    return 0;
}

uint32_t CAUInfo::GetTagChunkID()
{
    return 0;
}

void CAUInfo::ConvertSamples(uint8_t* data, int64_t count)
{
    const int width = m_format.bitsPerSample / 8;
    const int64_t channels = m_format.channels;
    if (width <= 0 || channels <= 0)
        return;
    // Only whole frames are converted: 10 bytes of 16-bit stereo give 10 / 2 / 2 * 2 = 4 samples,
    // so 8 bytes change and the last 2 stay as they are.
    const int64_t samples = count / width / channels * channels;
    const int64_t bytes = samples * width;
    if (width == 1)
    {
        KvFlipSampleSigns8(data, bytes);
        return;
    }
    if (m_bigEndian)
        KvSwapSamples(data, bytes, width);
}
