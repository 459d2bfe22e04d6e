#include "mp4/CSTTSAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/KvBoxBody.h"

#include <new>

CSTTSAtom::CSTTSAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CFullAtom(stream, header, count)
{
    const uint32_t entries = KvReadEntryCount(stream, m_code, count, m_size, 8);
    KvReserveEntries(m_counts, entries);
    KvReserveEntries(m_deltas, entries);
    for (uint32_t i = 0; i < entries; ++i)
    {
        m_counts.Add(stream.ReadValue(4));
        m_deltas.Add(stream.ReadValue(4));
    }
}

CSTTSAtom::CSTTSAtom(CContainerAtom* parent) : CFullAtom(KvFourCC("stts"), parent)
{
    m_size += 4;
}

CSTTSAtom::CSTTSAtom(const CSTTSAtom& source, CContainerAtom* parent) : CFullAtom(source, parent)
{
    if (!m_counts.Copy(source.m_counts) || !m_deltas.Copy(source.m_deltas))
        throw std::bad_alloc();
}

CAtom* CSTTSAtom::Clone(CContainerAtom* parent) const
{
    return new CSTTSAtom(*this, parent);
}

uint64_t CSTTSAtom::CalculateSize()
{
    m_size += 4 + 8 * uint64_t(m_counts.GetCount());
    return CFullAtom::CalculateSize();
}

void CSTTSAtom::Write(CGeneralReader& stream)
{
    CFullAtom::Write(stream);
    stream.WriteValue(uint32_t(m_counts.GetCount()), 4);
    for (int i = 0; i < m_counts.GetCount(); ++i)
    {
        stream.WriteValue(m_counts[i], 4);
        stream.WriteValue(m_deltas[i], 4);
    }
}

void CSTTSAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fprintf(out, "STTS Time To Sample entries: %lu\n", (unsigned long)m_counts.GetCount());
    CFullAtom::Print(detail, indent + 1, out);
    if (detail <= 0)
        return;
    for (int i = 0; i < m_counts.GetCount(); ++i)
    {
        PrintIndent(indent + 1, out);
        std::fprintf(out, "%u: %u samples @ %u delta\n", unsigned(i), unsigned(m_counts[i]), unsigned(m_deltas[i]));
    }
}

void CSTTSAtom::AppendRoot(CAtom* other)
{
    const CSTTSAtom* theirs = dynamic_cast<const CSTTSAtom*>(other);
    if (!theirs)
        return;
    for (int i = 0; i < theirs->m_counts.GetCount(); ++i)
        AddEntry(theirs->m_counts[i], theirs->m_deltas[i]);
}

void CSTTSAtom::AddEntry(uint32_t samples, uint32_t delta)
{
    if (m_counts.Add(samples) < 0)
        throw std::bad_alloc();
    if (m_deltas.Add(delta) < 0)
    {
        m_counts.RemoveAt(m_counts.GetCount() - 1);
        throw std::bad_alloc();
    }
}

uint64_t CSTTSAtom::GetSampleCount() const
{
    uint64_t total = 0;
    for (int i = 0; i < m_counts.GetCount(); ++i)
        total += m_counts[i];
    return total;
}

uint32_t CSTTSAtom::GetSampleDuration(uint32_t index) const
{
    // Entries only ever grow at the end, so the cursor's sum stays right;
    // a lookup before it starts over.
    int entry = 0;
    uint64_t before = 0;
    if (m_cursorEntry < m_counts.GetCount() && index >= m_cursorBefore)
    {
        entry = m_cursorEntry;
        before = m_cursorBefore;
    }
    for (; entry < m_counts.GetCount(); ++entry)
    {
        if (index < before + m_counts[entry])
        {
            m_cursorEntry = entry;
            m_cursorBefore = before;
            return m_deltas[entry];
        }
        before += m_counts[entry];
    }
    return UINT32_MAX;
}

uint64_t CSTTSAtom::GetDuration() const
{
    uint64_t total = 0;
    for (int i = 0; i < m_counts.GetCount(); ++i)
        total += uint64_t(m_counts[i]) * m_deltas[i];
    return total;
}

void CSTTSAtom::AddSample(uint32_t delta)
{
    const int last = m_counts.GetCount() - 1;
    // A run full to 32 bits starts another.
    if (last >= 0 && m_deltas[last] == delta && m_counts[last] < UINT32_MAX)
        ++m_counts[last];
    else
        AddEntry(1, delta);
}
