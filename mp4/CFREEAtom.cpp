/*
 * Carries a box body through reading, cloning and writing without looking inside it. The payload
 * buffer is the source for both the bytes written and the size CalculateSize counts, so a change
 * through SetPayload shows up in both.
 */
#include "mp4/CFREEAtom.h"

#include "mp4/CGeneralReader.h"

#include <new>

CFREEAtom::CFREEAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count) : CAtom(header)
{
    stream.ReadPayload(m_payload, count);
    // Added before count is cleared: a 20-byte body adds 20 to m_size, and the 0 tells the caller
    // nothing is left to read.
    m_size += count;
    count = 0;
}

CFREEAtom::CFREEAtom(uint32_t code, CContainerAtom* parent) : CAtom(code, parent) {}

CFREEAtom::CFREEAtom(const CFREEAtom& source, CContainerAtom* parent) : CAtom(source, parent)
{
    if (!source.m_payload.IsEmpty() && !m_payload.CopyFrom(source.m_payload))
        throw std::bad_alloc();
}

CAtom* CFREEAtom::Clone(CContainerAtom* parent) const
{
    return new CFREEAtom(*this, parent);
}

uint64_t CFREEAtom::CalculateSize()
{
    m_size += GetPayloadLength();
    return CAtom::CalculateSize();
}

void CFREEAtom::Write(CGeneralReader& stream)
{
    WriteHeader(stream);
    stream.WriteBytes(m_payload.GetData(), m_payload.GetLength());
}

void CFREEAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fputs("FREE\n", out);
    CAtom::Print(detail, indent + 1, out);
}

void CFREEAtom::Append(CAtom* /*other*/) {}

bool CFREEAtom::SetPayload(const void* bytes, int64_t count)
{
    // A count of 0 or less is a successful clear, and bytes is not looked at.
    if (count <= 0)
    {
        m_payload.Free();
        return true;
    }
    return m_payload.SetData(bytes, count);
}
