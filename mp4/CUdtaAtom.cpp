/*
 * Holds child boxes plus a few loose bytes behind them, so that a list ending in something too
 * short to be a box survives reading and writing. ReadChildren takes its share of count, the
 * constructor keeps the remainder in m_trailing, and Write repeats that order.
 */
#include "mp4/CUdtaAtom.h"

#include "mp4/CGeneralReader.h"

#include <new>

CUdtaAtom::CUdtaAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count) : CContainerAtom(header)
{
    m_size += ReadChildren(stream, count, 0);
    if (count > 0)
    {
        stream.ReadPayload(m_trailing, count);
        // Must come before count is cleared: with 4 bytes left, m_size grows by 4.
        m_size += count;
        count = 0;
    }
}

CUdtaAtom::CUdtaAtom(CContainerAtom* parent) : CContainerAtom(KvFourCC("udta"), parent) {}

CUdtaAtom::CUdtaAtom(const CUdtaAtom& source, CContainerAtom* parent) : CContainerAtom(source, parent)
{
    if (!source.m_trailing.IsEmpty() && !m_trailing.CopyFrom(source.m_trailing))
        throw std::bad_alloc();
}

CAtom* CUdtaAtom::Clone(CContainerAtom* parent) const
{
    return new CUdtaAtom(*this, parent);
}

uint64_t CUdtaAtom::CalculateSize()
{
    m_size += uint64_t(m_trailing.GetLength());
    return CContainerAtom::CalculateSize();
}

void CUdtaAtom::Write(CGeneralReader& stream)
{
    WriteHeader(stream);
    WriteChildren(stream);
    stream.WriteBytes(m_trailing.GetData(), m_trailing.GetLength());
}

void CUdtaAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fputs("UDTA\n", out);
    // The dump shows the children but not the trailing bytes.
    CContainerAtom::Print(detail, indent + 1, out);
}

void CUdtaAtom::AppendRoot(CAtom* /*other*/) {}
