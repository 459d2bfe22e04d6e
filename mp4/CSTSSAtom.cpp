#include "mp4/CSTSSAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/CSTBLAtom.h"
#include "mp4/KvBoxBody.h"

#include <new>

CSTSSAtom::CSTSSAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CFullAtom(stream, header, count), m_stbl(nullptr)
{
    const uint32_t entries = KvReadEntryCount(stream, m_code, count, m_size, 4);
    KvReserveEntries(m_numbers, entries);
    for (uint32_t i = 0; i < entries; ++i)
        m_numbers.Add(stream.ReadValue(4));
}

CSTSSAtom::CSTSSAtom(const CSTSSAtom& source, CContainerAtom* parent) : CFullAtom(source, parent), m_stbl(nullptr)
{
    if (!m_numbers.Copy(source.m_numbers))
        throw std::bad_alloc();
}

CAtom* CSTSSAtom::Clone(CContainerAtom* parent) const
{
    return new CSTSSAtom(*this, parent);
}

uint64_t CSTSSAtom::CalculateSize()
{
    m_size += 4 + 4 * uint64_t(m_numbers.GetCount());
    return CFullAtom::CalculateSize();
}

void CSTSSAtom::Write(CGeneralReader& stream)
{
    CFullAtom::Write(stream);
    stream.WriteValue(uint32_t(m_numbers.GetCount()), 4);
    for (int i = 0; i < m_numbers.GetCount(); ++i)
        stream.WriteValue(m_numbers[i], 4);
}

void CSTSSAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fprintf(out, "STSS (%lu samples)\n", (unsigned long)m_numbers.GetCount());
    CFullAtom::Print(detail, indent + 1, out);
    for (int i = 0; i < m_numbers.GetCount(); ++i)
    {
        PrintIndent(indent + 1, out);
        std::fprintf(out, "%u: %u\n", unsigned(i), unsigned(m_numbers[i]));
    }
}

void CSTSSAtom::Verify(KvPointerArray<CMDATAtom>* /*mediaData*/, int /*overlapCheck*/)
{
    m_stbl = dynamic_cast<CSTBLAtom*>(RequireParent(KvFourCC("stbl")));
}

void CSTSSAtom::AppendRoot(CAtom* other)
{
    const CSTSSAtom* theirs = dynamic_cast<const CSTSSAtom*>(other);
    if (!theirs)
        return;
    const CSTBLAtom* stbl = m_stbl ? m_stbl : dynamic_cast<const CSTBLAtom*>(m_parent);
    const uint32_t shift = stbl ? stbl->GetSampleCount() : 0;
    KvReserveEntries(m_numbers, uint64_t(theirs->m_numbers.GetCount()));
    for (int i = 0; i < theirs->m_numbers.GetCount(); ++i)
        m_numbers.Add(theirs->m_numbers[i] + shift);
}
