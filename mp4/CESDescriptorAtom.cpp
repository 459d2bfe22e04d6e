/*
 * Holds the descriptor bytes of a box as one uninterpreted block, which the reading constructor
 * fills after CFullAtom has taken version and flags. Writing, sizing and printing each combine
 * that block with the CFullAtom step. The numeric getters and GetDecoderConfig answer 0 or false
 * here, so a derived class overrides those its format can fill.
 */
#include "mp4/CESDescriptorAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/KvBoxBody.h"

CESDescriptorAtom::CESDescriptorAtom(uint32_t code, CContainerAtom* parent, uint8_t version)
    : CFullAtom(code, parent), m_parsed(false)
{
    m_version = version;
}

CESDescriptorAtom::CESDescriptorAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CFullAtom(stream, header, count), m_parsed(false)
{
    m_size += KvReadRestOfBody(stream, m_descriptor, count);
}

// The flag travels with the bytes, so a derived copy must also carry over the values its Parse
// produced.
CESDescriptorAtom::CESDescriptorAtom(const CESDescriptorAtom& source, CContainerAtom* parent)
    : CFullAtom(source, parent), m_parsed(source.m_parsed)
{
    KvCopyBytes(m_descriptor, source.m_descriptor);
}

uint64_t CESDescriptorAtom::CalculateSize()
{
    m_size += uint64_t(m_descriptor.GetLength());
    return CFullAtom::CalculateSize();
}

void CESDescriptorAtom::Write(CGeneralReader& stream)
{
    CFullAtom::Write(stream);
    stream.WriteBytes(m_descriptor.GetData(), m_descriptor.GetLength());
}

void CESDescriptorAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fputs("ESDS ", out);
    for (int64_t i = 0; i < m_descriptor.GetLength(); ++i)
        std::fprintf(out, "%x ", unsigned(m_descriptor.GetData()[i]));
    std::fputc('\n', out);
    CFullAtom::Print(detail, indent + 1, out);
}

void CESDescriptorAtom::AppendRoot(CAtom* /*other*/) {}

uint32_t CESDescriptorAtom::GetBitsPerSample()
{
    return 0;
}

uint32_t CESDescriptorAtom::GetSampleRate()
{
    return 0;
}

uint32_t CESDescriptorAtom::GetChannels()
{
    return 0;
}

uint32_t CESDescriptorAtom::GetAverageBitrate()
{
    return 0;
}

uint32_t CESDescriptorAtom::GetMaxBitrate()
{
    return 0;
}

bool CESDescriptorAtom::GetDecoderConfig(KvBuffer& config)
{
    // Emptied first, so a caller that reuses a buffer is not left with old bytes beside the false.
    config.Empty();
    return false;
}
