/*
 * Carries the descriptor bytes from the source to the output unchanged: the constructor fills
 * m_bytes, and sizing, writing and cloning work from that buffer alone.
 */
#include "mp4/CIODSAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/CUUIDAtom.h"
#include "mp4/KvBoxBody.h"

CIODSAtom::CIODSAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CFullAtom(stream, header, count)
{
    // Checked before the read, so that an oversized count fails before a buffer is requested for
    // it.
    if (count > UINT32_MAX)
        KvThrowOutOfMemory();
    m_size += KvReadRestOfBody(stream, m_bytes, count);
}

CIODSAtom::CIODSAtom(const CIODSAtom& source, CContainerAtom* parent) : CFullAtom(source, parent)
{
    KvCopyBytes(m_bytes, source.m_bytes);
}

CAtom* CIODSAtom::Clone(CContainerAtom* parent) const
{
    return new CIODSAtom(*this, parent);
}

uint64_t CIODSAtom::CalculateSize()
{
    // Only the payload is added here; the base call accounts for the full-box header.
    m_size += uint64_t(m_bytes.GetLength());
    return CFullAtom::CalculateSize();
}

void CIODSAtom::Write(CGeneralReader& stream)
{
    CFullAtom::Write(stream);
    stream.WriteBytes(m_bytes.GetData(), m_bytes.GetLength());
}

void CIODSAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fprintf(out, "IODS Length: %u\n", unsigned(m_bytes.GetLength()));
    PrintPayloadBytes(m_bytes, indent + 2, out);
    CFullAtom::Print(detail, indent + 1, out);
}

// Empty on purpose: descriptors are not compared, so differing ones do not stop a merge.
void CIODSAtom::AppendRoot(CAtom* /*other*/) {}
