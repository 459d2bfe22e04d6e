/*
 * Keeps a body made only of 32-bit ids as an array, from reading to writing. The reading
 * constructor fills m_ids and moves the bytes it used from count to m_size, and CalculateSize and
 * Write work from m_ids alone. Cloning copies the ids, while Append leaves them as they are.
 */
#include "mp4/CTrackReferenceTypeAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/KvBoxBody.h"

#include <new>

CTrackReferenceTypeAtom::CTrackReferenceTypeAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CAtom(header)
{
    // Rounds down: a 14-byte body holds 3 ids, so 12 bytes leave count and 2 stay in it for the
    // caller.
    const uint64_t ids = count / 4;
    KvCheckEntryCount(stream, m_code, count, ids, 4);
    KvReserveEntries(m_ids, ids);
    for (uint64_t i = 0; i < ids; ++i)
        m_ids.Add(stream.ReadValue(4));
    count -= 4 * ids;
    m_size += 4 * ids;
}

CTrackReferenceTypeAtom::CTrackReferenceTypeAtom(const CTrackReferenceTypeAtom& source, CContainerAtom* parent)
    : CAtom(source, parent)
{
    // A failed copy throws, so no clone comes into being with part of the ids.
    if (!m_ids.Copy(source.m_ids))
        throw std::bad_alloc();
}

CAtom* CTrackReferenceTypeAtom::Clone(CContainerAtom* parent) const
{
    return new CTrackReferenceTypeAtom(*this, parent);
}

uint64_t CTrackReferenceTypeAtom::CalculateSize()
{
    m_size += 4 * uint64_t(m_ids.GetCount());
    return CAtom::CalculateSize();
}

void CTrackReferenceTypeAtom::Write(CGeneralReader& stream)
{
    WriteHeader(stream);
    for (int i = 0; i < m_ids.GetCount(); ++i)
        stream.WriteValue(m_ids[i], 4);
}

void CTrackReferenceTypeAtom::Print(int /*detail*/, int indent, FILE* out)
{
    PrintIndent(indent, out);
    PrintFourCC(m_code, out);
    std::fputs(" TrackReferenceTypeAtom\n", out);
    for (int i = 0; i < m_ids.GetCount(); ++i)
    {
        PrintIndent(indent + 1, out);
        std::fprintf(out, "%u: %u\n", unsigned(i), unsigned(m_ids[i]));
    }
    PrintLine(indent + 1, out);
}

void CTrackReferenceTypeAtom::Append(CAtom* /*other*/)
{
    std::fputs("Warning skipping append of ", stderr);
    PrintFourCC(m_code, stderr);
    std::fputs(" TrackReferenceTypeAtom\n", stderr);
}
