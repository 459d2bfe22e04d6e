/*
 * Turns the Apple Lossless cookie into the decoder configuration and the stream's bit depth, rate
 * and channels. Parse does the work once: it puts a 24-byte prefix in front of the stored bytes,
 * then picks the fields out of that combined buffer. The getters for those fields call it on
 * demand, while the configuration getter just copies what an earlier parse built. SetCookie
 * changes only the stored bytes, so the box's size has to be recomputed before writing.
 */
#include "mp4/CALACDesc.h"

#include "mp4/KvBoxBody.h"

#include <cstring>
#include <new>

namespace {

// Where the decoder configuration holds the cookie's fields.
const int kBitDepthAt = CALACDesc::PrefixBytes + 5;
// Offset 9 in the cookie: four bytes of frame length and five single-byte fields come first, so 24
// + 9 = 33 in the configuration.
const int kChannelsAt = CALACDesc::PrefixBytes + 9;
const int kSampleRateAt = CALACDesc::PrefixBytes + 20;

const uint32_t kMaxSampleRate = 192000;

// Shifts make the byte order independent of the host: 44100 is stored as 00 00 AC 44.
void PutBE32(KvByte* out, uint32_t value)
{
    out[0] = KvByte(value >> 24);
    out[1] = KvByte(value >> 16);
    out[2] = KvByte(value >> 8);
    out[3] = KvByte(value);
}

} // namespace

CALACCookie KvNewALACCookie(uint8_t bitDepth, uint8_t channels, uint32_t sampleRate)
{
    CALACCookie cookie;
    // Clears the fields not set below, among them the high byte of maxRun, so that setting its low
    // byte gives 255.
    std::memset(&cookie, 0, sizeof(cookie));
    PutBE32(cookie.frameLength, 4096);
    cookie.bitDepth = bitDepth;
    cookie.pb = 40;
    cookie.mb = 10;
    cookie.kb = 14;
    cookie.channels = channels;
    cookie.maxRun[1] = 255;
    PutBE32(cookie.sampleRate, sampleRate);
    return cookie;
}

CALACDesc::CALACDesc(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CESDescriptorAtom(stream, header, count)
{
    Parse();
}

CALACDesc::CALACDesc(CContainerAtom* entry, uint8_t version) : CESDescriptorAtom(KvFourCC("alac"), entry, version) {}

CALACDesc::CALACDesc(const CALACDesc& source, CContainerAtom* parent)
    : CESDescriptorAtom(source, parent), m_objectType(source.m_objectType), m_streamType(source.m_streamType),
      m_sampleRate(source.m_sampleRate), m_bitDepth(source.m_bitDepth), m_channels(source.m_channels)
{
    KvCopyBytes(m_config, source.m_config);
    Parse();
}

CAtom* CALACDesc::Clone(CContainerAtom* parent) const
{
    return new CALACDesc(*this, parent);
}

bool CALACDesc::Parse()
{
    // A parsed box stays parsed, so later changes to the descriptor bytes do not reach the fields
    // or the configuration.
    if (m_parsed)
        return true;
    // Without cookie bytes the box stays unparsed, and a later call tries again once there are
    // some.
    if (m_descriptor.IsEmpty())
        return false;
    const int64_t n = m_descriptor.GetLength();
    m_config.Free();
    KvByte* config = m_config.AddSpace(PrefixBytes + n);
    if (!config)
        return false;
    PutBE32(config, 12);
    std::memcpy(config + 4, "frmaalac", 8);
    // The size field of the inner header: a box with an 8-byte header, version and flags, and a
    // 24-byte cookie gives 8 + 4 + 24 = 36.
    PutBE32(config + 12, uint32_t(m_size));
    std::memcpy(config + 16, "alac", 4);
    PutBE32(config + 20, (uint32_t(m_version) << 24) | m_flags);
    std::memcpy(config + PrefixBytes, m_descriptor.GetData(), size_t(n));
    const int64_t length = m_config.GetLength();
    m_objectType = ObjectType;
    m_streamType = StreamType;
    m_bitDepth = 0;
    m_channels = 0;
    m_sampleRate = 0;
    // The length includes the prefix, so each field has its own minimum: 6 cookie bytes for the
    // depth, 10 for the channels, all 24 for the rate. A short cookie still yields the fields it
    // reaches.
    if (length > kBitDepthAt && config[kBitDepthAt] >= 8 && config[kBitDepthAt] <= 32)
        m_bitDepth = config[kBitDepthAt];
    if (length >= kSampleRateAt + 4)
    {
        const uint32_t rate = (uint32_t(config[kSampleRateAt]) << 24) | (uint32_t(config[kSampleRateAt + 1]) << 16) |
                              (uint32_t(config[kSampleRateAt + 2]) << 8) | config[kSampleRateAt + 3];
        if (rate >= 1 && rate <= kMaxSampleRate)
            m_sampleRate = rate;
    }
    if (length > kChannelsAt && config[kChannelsAt] >= 1 && config[kChannelsAt] <= 31)
        m_channels = config[kChannelsAt];
    m_parsed = true;
    return true;
}

uint32_t CALACDesc::GetObjectType()
{
    return ObjectType;
}

uint32_t CALACDesc::GetBitsPerSample()
{
    Parse();
    return m_bitDepth;
}

uint32_t CALACDesc::GetSampleRate()
{
    Parse();
    return m_sampleRate;
}

uint32_t CALACDesc::GetChannels()
{
    Parse();
    return m_channels;
}

bool CALACDesc::GetDecoderConfig(KvBuffer& config)
{
    config.Empty();
    // No parse is started here, so a box built in memory gives false until Parse has succeeded.
    if (m_config.IsEmpty())
        return false;
    return config.CopyFrom(m_config);
}

void CALACDesc::SetCookie(const CALACCookie& cookie)
{
    // A descriptor of 36 bytes keeps its buffer: 24 are overwritten and the last 12 cut off. One
    // of 10 bytes takes the other branch.
    if (m_descriptor.GetLength() >= CookieBytes)
    {
        std::memcpy(m_descriptor.GetData(), &cookie, CookieBytes);
        m_descriptor.RemoveFromEnd(m_descriptor.GetLength() - CookieBytes);
    }
    else if (!m_descriptor.SetData(&cookie, CookieBytes))
    {
        throw std::bad_alloc();
    }
}
