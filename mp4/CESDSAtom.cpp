/*
 * Decodes the nested descriptors of an MPEG-4 sample entry into plain fields. Parse walks
 * m_descriptor once with a cursor, from the optional ES descriptor to the decoder configuration
 * and its optional specific information, and sets m_parsed when it gets through. The bit rate
 * getters and GetAudioConfig call Parse themselves, while GetObjectType, GetDecoderConfig and the
 * inline getters return whatever an earlier Parse left, so callers of those must parse first.
 */
#include "mp4/CESDSAtom.h"

#include "mp4/KvBoxBody.h"
#include "mp4/KvCodecTypes.h"

namespace {

// Object type indications whose decoder-specific information is an
// AudioSpecificConfig: MPEG-4 audio and the three MPEG-2 AAC profiles.
bool CarriesAudioSpecificConfig(uint32_t objectType)
{
    return objectType == kMP4CodecMPEG4Audio || (objectType >= 0x66 && objectType <= 0x68);
}

// Reads descriptor fields one after another; a field beyond the end of the
// bytes reads as 0.
class CDescriptorCursor
{
public:
    // Borrows the buffer's bytes without copying them, so the buffer must stay unchanged while the
    // cursor is in use.
    CDescriptorCursor(const KvBuffer& bytes) : m_bytes(bytes.GetData()), m_length(uint64_t(bytes.GetLength())) {}

    uint32_t Byte()
    {
        const uint32_t value = m_position < m_length ? m_bytes[m_position] : 0;
        // The position advances even past the end, so it can exceed the length; Fits and Peek
        // allow for that.
        ++m_position;
        return value;
    }
    uint32_t Value(int n)
    {
        uint32_t value = 0;
        for (int i = 0; i < n; ++i)
            value = (value << 8) | Byte();
        return value;
    }
    uint32_t Size() { return ReadDescriptorSize(m_bytes, m_length, m_position); }
    // Whether a byte is at the position and it is not the last one.
    bool HasByteBeforeLast() const { return m_length > 0 && m_position < m_length - 1; }
    uint32_t Peek() const { return m_position < m_length ? m_bytes[m_position] : 0; }
    // The position is compared first so that the subtraction cannot wrap.
    bool Fits(uint64_t count) const { return m_position <= m_length && count <= m_length - m_position; }
    const KvByte* Here() const { return m_bytes + m_position; }
    uint64_t Length() const { return m_length; }

private:
    const KvByte* m_bytes;
    uint64_t m_length;
    uint64_t m_position = 0;
};

} // namespace

// Bytes 0x81 0x00 give (1 << 7) | 0 = 128, and 0x80 0x80 0x80 0x22 give 34. Reading stops after
// four bytes even if the last has its high bit set, so the value fits in 28 bits.
uint32_t ReadDescriptorSize(const KvByte* bytes, uint64_t length, uint64_t& position)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (position >= length)
            return value << 7;
        const KvByte b = bytes[position++];
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80))
            break;
    }
    return value;
}

CESDSAtom::CESDSAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CESDescriptorAtom(stream, header, count)
{
}

CESDSAtom::CESDSAtom(const CESDSAtom& source, CContainerAtom* parent)
    : CESDescriptorAtom(source, parent), m_esID(source.m_esID), m_streamDependence(source.m_streamDependence),
      m_urlFlag(source.m_urlFlag), m_ocrStream(source.m_ocrStream), m_streamPriority(source.m_streamPriority),
      m_dependsOnESID(source.m_dependsOnESID), m_ocrESID(source.m_ocrESID), m_objectType(source.m_objectType),
      m_streamType(source.m_streamType), m_upStream(source.m_upStream), m_bufferSize(source.m_bufferSize),
      m_maxBitrate(source.m_maxBitrate), m_averageBitrate(source.m_averageBitrate)
{
    KvCopyBytes(m_url, source.m_url);
    KvCopyBytes(m_decoderSpecificInfo, source.m_decoderSpecificInfo);
}

CAtom* CESDSAtom::Clone(CContainerAtom* parent) const
{
    return new CESDSAtom(*this, parent);
}

bool CESDSAtom::Parse()
{
    // Only a successful parse is remembered; after a failure the next call starts over from the
    // first byte.
    if (m_parsed)
        return true;
    if (m_descriptor.IsEmpty())
        return false;
    CDescriptorCursor cursor(m_descriptor);
    const uint32_t first = cursor.Byte();
    if (first == ESDescriptorTag && cursor.Length() >= 2)
    {
        // The size is read just to step over it; the fields after it are bounded by the buffer,
        // not by this value.
        cursor.Size();
        m_esID = uint16_t(cursor.Value(2));
        const uint32_t flags = cursor.Byte();
        m_streamDependence = (flags & 0x80) != 0;
        m_urlFlag = (flags & 0x40) != 0;
        m_ocrStream = (flags & 0x20) != 0;
        m_streamPriority = uint8_t(flags & 0x1F);
        // The three optional fields follow in this fixed order, each present only if its flag is
        // set; skipping one wrongly would shift everything after it.
        if (m_streamDependence)
            m_dependsOnESID = uint16_t(cursor.Value(2));
        if (m_urlFlag)
        {
            // A single byte holds the length, so the URL has at most 255 bytes; any beyond the end
            // of the data are stored as 0.
            const uint32_t length = cursor.Byte();
            m_url.Free();
            KvByte* url = m_url.AddSpace(length);
            if (length && !url)
                return false;
            for (uint32_t i = 0; i < length; ++i)
                url[i] = KvByte(cursor.Byte());
        }
        if (m_ocrStream)
            m_ocrESID = uint16_t(cursor.Value(2));
    }
    // Any other first byte is passed over.
    if (!cursor.HasByteBeforeLast() || cursor.Peek() != DecoderConfigTag)
        return false;
    cursor.Byte();
    cursor.Size();
    m_objectType = uint8_t(cursor.Byte());
    // Packs 6 bits of stream type, the upstream bit, one skipped bit and a 24-bit buffer size.
    // 0x15001800 gives stream type 5, upstream false and buffer size 0x1800 = 6144.
    const uint32_t word = cursor.Value(4);
    m_streamType = uint8_t(word >> 26);
    m_upStream = ((word >> 25) & 1) != 0;
    m_bufferSize = word & 0xFFFFFF;
    m_maxBitrate = cursor.Value(4);
    m_averageBitrate = cursor.Value(4);
    // Specific information is optional, so the buffer is cleared first and a parse without tag 5
    // still succeeds with it empty.
    m_decoderSpecificInfo.Free();
    if (cursor.HasByteBeforeLast() && cursor.Peek() == DecoderSpecificInfoTag)
    {
        cursor.Byte();
        const uint32_t length = cursor.Size();
        // Information that runs past the descriptor bytes is not kept.
        if (cursor.Fits(length) && length > 0 && !m_decoderSpecificInfo.SetData(cursor.Here(), length))
            return false;
    }
    m_parsed = true;
    return true;
}

uint32_t CESDSAtom::GetObjectType()
{
    return m_objectType;
}

uint32_t CESDSAtom::GetAverageBitrate()
{
    // The result is not checked: if parsing fails before the rate is reached, the value held so
    // far is returned, initially 0.
    Parse();
    return m_averageBitrate;
}

uint32_t CESDSAtom::GetMaxBitrate()
{
    Parse();
    return m_maxBitrate;
}

bool CESDSAtom::GetDecoderConfig(KvBuffer& config)
{
    // Emptied first, so a false result for missing information leaves no old bytes with the
    // caller.
    config.Empty();
    if (m_decoderSpecificInfo.IsEmpty())
        return false;
    return config.CopyFrom(m_decoderSpecificInfo);
}

bool CESDSAtom::GetAudioConfig(KvAudioSpecificConfig& config)
{
    config = KvAudioSpecificConfig();
    // Parse has to run before the test, because it fills in m_objectType.
    if (!Parse() || !CarriesAudioSpecificConfig(m_objectType))
        return false;
    return KvParseAudioSpecificConfig(m_decoderSpecificInfo.GetData(), m_decoderSpecificInfo.GetLength(), config);
}
