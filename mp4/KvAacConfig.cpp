#include "mp4/KvAacConfig.h"

namespace {

const uint32_t kRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

// Channel configurations 1 to 14; 0 where the standard reserves the value.
const uint32_t kChannels[15] = {0, 1, 2, 3, 4, 5, 6, 8, 0, 0, 0, 7, 8, 0, 8};

const uint32_t kObjectTypeSBR = 5;
const uint32_t kObjectTypePS = 29;

// The markers of the backward-compatible extension signalling.
const uint32_t kSyncExtensionSBR = 0x2B7;
const uint32_t kSyncExtensionPS = 0x548;

class CBitReader
{
public:
    CBitReader(const KvByte* bytes, int64_t length) : m_bytes(bytes), m_bits(length > 0 ? uint64_t(length) * 8 : 0) {}

    uint64_t Left() const { return m_bits - m_position; }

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

// The GASpecificConfig of the AAC object types, past a channel
// configuration that names the channels (a program config element is not
// read); false when it is not one of those types or the bytes end.
bool SkipGASpecificConfig(CBitReader& bits, uint32_t type, uint32_t channelConfig)
{
    static const uint32_t kTypes[] = {1, 2, 3, 4, 6, 7, 17, 19, 20, 21, 22, 23};
    bool known = false;
    for (uint32_t t : kTypes)
        known = known || t == type;
    uint32_t value = 0, extension = 0;
    if (!known || channelConfig == 0 || !bits.Read(1, value) || !bits.Read(1, value))
        return false;
    // dependsOnCoreCoder: the core coder's delay follows.
    if (value && !bits.Read(14, value))
        return false;
    if (!bits.Read(1, extension))
        return false;
    if ((type == 6 || type == 20) && !bits.Read(3, value))
        return false;
    if (extension)
    {
        if (type == 22 && !bits.Read(16, value))
            return false;
        if ((type == 17 || type == 19 || type == 20 || type == 23) && !bits.Read(3, value))
            return false;
        if (!bits.Read(1, value))
            return false;
    }
    return true;
}

// The signalling that follows the core's configuration: the SBR extension
// (with its rate) and then parametric stereo.
void ReadSyncExtension(CBitReader& bits, uint32_t& rate, bool& parametricStereo)
{
    uint32_t sync = 0, type = 0, flag = 0;
    if (bits.Left() < 16 || !bits.Read(11, sync) || sync != kSyncExtensionSBR || !ReadObjectType(bits, type) ||
        type != kObjectTypeSBR || !bits.Read(1, flag) || !flag)
        return;
    uint32_t extensionRate = 0;
    if (!ReadRate(bits, extensionRate))
        return;
    rate = extensionRate;
    if (bits.Left() >= 12 && bits.Read(11, sync) && sync == kSyncExtensionPS && bits.Read(1, flag))
        parametricStereo = flag != 0;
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
    bool parametricStereo = false;
    if (type == kObjectTypeSBR || type == kObjectTypePS)
    {
        if (!ReadRate(bits, rate))
            return false;
        parametricStereo = type == kObjectTypePS;
    }
    else
    {
        uint32_t signalledRate = rate;
        if (SkipGASpecificConfig(bits, type, channelConfig))
            ReadSyncExtension(bits, signalledRate, parametricStereo);
        rate = signalledRate;
    }
    if (parametricStereo && channelConfig == 1)
        channelConfig = 2;
    config.objectType = type;
    config.sampleRate = rate;
    config.channels = channelConfig < 15 ? kChannels[channelConfig] : 0;
    config.parametricStereo = parametricStereo;
    return true;
}
