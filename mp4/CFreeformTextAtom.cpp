/*
 * Keeps a box body as raw bytes, filled by the reading constructor or replaced through SetBytes,
 * and writes it after the header. The class template built on it adds the box code and Clone, so
 * reading, sizing and printing for both codes happen here.
 */
#include "mp4/CFreeformTextAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/CUUIDAtom.h"
#include "mp4/KvBoxBody.h"

CFreeformTextAtom::CFreeformTextAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CAtom(header)
{
    m_size += KvReadRestOfBody(stream, m_bytes, count);
}

CFreeformTextAtom::CFreeformTextAtom(uint32_t code, CContainerAtom* parent) : CAtom(code, parent) {}

CFreeformTextAtom::CFreeformTextAtom(const CFreeformTextAtom& source, CContainerAtom* parent)
    : CAtom(source, parent)
{
    KvCopyBytes(m_bytes, source.m_bytes);
}

uint64_t CFreeformTextAtom::CalculateSize()
{
    m_size += uint64_t(m_bytes.GetLength());
    return CAtom::CalculateSize();
}

void CFreeformTextAtom::Write(CGeneralReader& stream)
{
    WriteHeader(stream);
    stream.WriteBytes(m_bytes.GetData(), m_bytes.GetLength());
}

void CFreeformTextAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fprintf(out, "%s Length: %u\n", m_code == KvFourCC("mean") ? "_MEAN" : "__NAME",
                 unsigned(m_bytes.GetLength()));
    PrintPayloadBytes(m_bytes, indent + 2, out);
    CAtom::Print(detail, indent + 1, out);
}

void CFreeformTextAtom::SetBytes(const KvBuffer& bytes)
{
    // Needs the old length, so it runs before the copy: size 30 with a 22-byte body becomes 18 for
    // 10 new bytes.
    m_size = m_size - uint64_t(m_bytes.GetLength()) + uint64_t(bytes.GetLength());
    KvCopyBytes(m_bytes, bytes);
}
