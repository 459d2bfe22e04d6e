#include "mp4/KvAacConfig.h"

namespace {

const uint32_t kRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

// Channel configurations 1 to 14; 0 where the standard reserves the value.
const uint32_t kChannels[15] = {0, 1, 2, 3, 4, 5, 6, 8, 0, 0, 0, 7, 8, 0, 8};

const uint32_t kObjectTypeSBR = 5;
const uint32_t kObjectTypePS = 29;

class CBitReader
{
public:
    CBitReader(const KvByte* bytes, int64_t length) : m_bytes(bytes), m_bits(length > 0 ? uint64_t(length) * 8 : 0) {}

    // The next n bits (n <= 24), most significant first; false past the end.
    bool Read(int n, uint32_t& value)
    {
        if (m_position + uint64_t(n) > m_bits)
            return false;
        value = 0;
        for (int i = 0; i < n; ++i, ++m_position)
            value = (value << 1) | ((m_bytes[m_position >> 3] >> (7 - (m_position & 7))) & 1);
        return true;
    }

private:
    const KvByte* m_bytes;
    uint64_t m_bits;
    uint64_t m_position = 0;
};

bool ReadObjectType(CBitReader& bits, uint32_t& type)
{
    if (!bits.Read(5, type))
        return false;
    if (type == 31)
    {
        uint32_t more = 0;
        if (!bits.Read(6, more))
            return false;
        type = 32 + more;
    }
    return true;
}

bool ReadRate(CBitReader& bits, uint32_t& rate)
{
    uint32_t index = 0;
    if (!bits.Read(4, index))
        return false;
    if (index == 15)
        return bits.Read(24, rate);
    if (index >= 13)
        return false;
    rate = kRates[index];
    return true;
}

} // namespace

bool KvParseAudioSpecificConfig(const KvByte* bytes, int64_t length, KvAudioSpecificConfig& config)
{
    config = KvAudioSpecificConfig();
    if (!bytes)
        return false;
    CBitReader bits(bytes, length);
    uint32_t type = 0, rate = 0, channelConfig = 0;
    if (!ReadObjectType(bits, type) || !ReadRate(bits, rate) || !bits.Read(4, channelConfig))
        return false;
    // Explicit SBR or PS signalling: the output runs at the extension rate,
    // and PS turns a mono core into stereo.
    if (type == kObjectTypeSBR || type == kObjectTypePS)
    {
        if (!ReadRate(bits, rate))
            return false;
        if (type == kObjectTypePS && channelConfig == 1)
            channelConfig = 2;
    }
    config.objectType = type;
    config.sampleRate = rate;
    config.channels = channelConfig < 15 ? kChannels[channelConfig] : 0;
    return true;
}
