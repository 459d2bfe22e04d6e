#include "mp4/CCO64Atom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/CMDATAtom.h"
#include "mp4/KvBoxBody.h"

#include <new>

CCO64Atom::CCO64Atom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CChunkOffsetAtomBase(stream, header, count)
{
    const uint32_t entries = KvReadEntryCount(stream, m_code, count, m_size, 8);
    KvReserveEntries(m_offsets, entries);
    for (uint32_t i = 0; i < entries; ++i)
        m_offsets.Add(stream.ReadValue64(8));
}

CCO64Atom::CCO64Atom(CContainerAtom* parent) : CChunkOffsetAtomBase(KvFourCC("co64"), parent)
{
    m_size += 4;
}

CCO64Atom::CCO64Atom(const CCO64Atom& source, CContainerAtom* parent) : CChunkOffsetAtomBase(source, parent)
{
    if (!m_offsets.Copy(source.m_offsets))
        throw std::bad_alloc();
}

CAtom* CCO64Atom::Clone(CContainerAtom* parent) const
{
    return new CCO64Atom(*this, parent);
}

uint64_t CCO64Atom::CalculateSize()
{
    m_size += 4 + 8 * uint64_t(m_offsets.GetCount());
    return CChunkOffsetAtomBase::CalculateSize();
}

void CCO64Atom::Write(CGeneralReader& stream)
{
    CFullAtom::Write(stream);
    stream.WriteValue(uint32_t(m_offsets.GetCount()), 4);
    for (int i = 0; i < m_offsets.GetCount(); ++i)
        stream.WriteValue64(m_offsets[i], 8);
}

void CCO64Atom::Print(int detail, int indent, FILE* out)
{
    PrintOffsets("CO64", detail, indent, out);
}

void CCO64Atom::MakeOffsetsRelative()
{
    for (int i = 0; i < m_offsets.GetCount(); ++i)
    {
        if (CMDATAtom* holder = GetMediaData(uint32_t(i)))
            m_offsets[i] -= holder->GetDataOffset();
    }
}

void CCO64Atom::MakeOffsetsAbsolute()
{
    m_fixUpOverflows = 0;
    for (int i = 0; i < m_offsets.GetCount(); ++i)
    {
        if (CMDATAtom* holder = GetMediaData(uint32_t(i)))
            m_offsets[i] += holder->GetDataOffset();
    }
}

uint32_t CCO64Atom::GetCount() const
{
    return uint32_t(m_offsets.GetCount());
}

uint64_t CCO64Atom::GetOffset(uint32_t index) const
{
    return index < uint32_t(m_offsets.GetCount()) ? m_offsets[int(index)] : UINT64_MAX;
}

void CCO64Atom::AddOffset(uint64_t offset, CMDATAtom* mediaData)
{
    if (m_offsets.Add(offset) < 0)
        throw std::bad_alloc();
    AddAssignment(mediaData);
}

void CCO64Atom::KeepOffsets(uint32_t count)
{
    if (count < uint32_t(m_offsets.GetCount()))
        m_offsets.SetSize(int(count));
}
