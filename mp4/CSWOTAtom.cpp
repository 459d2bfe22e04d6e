#include "mp4/CSWOTAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/KvCodecTypes.h"

#include <cstring>

CSWOTAtom::CSWOTAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CSOUNAtom(stream, header, count, true), m_hasExtension(false)
{
    std::memset(m_extension, 0, sizeof(m_extension));
    if (count >= ExtensionBytes)
    {
        for (int i = 0; i < ExtensionBytes; ++i)
            m_extension[i] = stream.ReadByte();
        m_hasExtension = true;
        m_size += ExtensionBytes;
        count -= ExtensionBytes;
    }
    ReadChildrenAndTrailing(stream, count);
}

CSWOTAtom::CSWOTAtom(const CSWOTAtom& source, CContainerAtom* parent)
    : CSOUNAtom(source, parent), m_hasExtension(source.m_hasExtension)
{
    std::memcpy(m_extension, source.m_extension, sizeof(m_extension));
}

CAtom* CSWOTAtom::Clone(CContainerAtom* parent) const
{
    return new CSWOTAtom(*this, parent);
}

uint64_t CSWOTAtom::CalculateSize()
{
    return CalculateSoundSize(m_hasExtension ? ExtensionBytes : 0);
}

void CSWOTAtom::Write(CGeneralReader& stream)
{
    WriteSoundFields(stream);
    if (m_hasExtension)
        stream.WriteBytes(m_extension, ExtensionBytes);
    WriteChildrenAndTrailing(stream);
}

void CSWOTAtom::Print(int detail, int indent, FILE* out)
{
    PrintSound("SOWT", detail, indent, out);
}

uint32_t CSWOTAtom::GetChannels()
{
    return m_channels;
}

uint32_t CSWOTAtom::GetBitsPerSample()
{
    return m_sampleSize;
}

uint32_t CSWOTAtom::GetSampleRate()
{
    return m_sampleRate;
}

uint32_t CSWOTAtom::GetCodecType()
{
    switch (m_code)
    {
    case KvFourCC("twos"):
        return kMP4CodecTwos;
    case KvFourCC("sowt"):
        return kMP4CodecSowt;
    case KvFourCC("raw "):
        return kMP4CodecRaw;
    case KvFourCC("ulaw"):
        return kMP4CodecULaw;
    default:
        return 0;
    }
}

uint32_t CSWOTAtom::GetAverageBitrate()
{
    return 0;
}

uint32_t CSWOTAtom::GetMaxBitrate()
{
    return 0;
}

bool CSWOTAtom::GetDecoderConfig(KvBuffer& config)
{
    config.Empty();
    return false;
}
