/*
 * Holds the chunk offsets as 32-bit values and moves them along with their payloads.
 * MakeOffsetsRelative has to run while the payloads still report their old data offsets, and
 * MakeOffsetsAbsolute after they report the new ones. Offsets that do not fit are stored wrapped
 * and counted, separately for adding and for fixing up.
 */
#include "mp4/CSTCOAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/CMDATAtom.h"
#include "mp4/KvBoxBody.h"
#include "runtime/KvLog.h"

#include <new>

CSTCOAtom::CSTCOAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CChunkOffsetAtomBase(stream, header, count)
{
    const uint32_t entries = KvReadEntryCount(stream, m_code, count, m_size, 4);
    KvReserveEntries(m_offsets, entries);
    for (uint32_t i = 0; i < entries; ++i)
        m_offsets.Add(stream.ReadValue(4));
}

CSTCOAtom::CSTCOAtom(CContainerAtom* parent) : CChunkOffsetAtomBase(KvFourCC("stco"), parent)
{
    // The entry count field, which is present even with no offsets.
    m_size += 4;
}

CSTCOAtom::CSTCOAtom(const CSTCOAtom& source, CContainerAtom* parent) : CChunkOffsetAtomBase(source, parent)
{
    if (!m_offsets.Copy(source.m_offsets))
        throw std::bad_alloc();
}

CAtom* CSTCOAtom::Clone(CContainerAtom* parent) const
{
    return new CSTCOAtom(*this, parent);
}

uint64_t CSTCOAtom::CalculateSize()
{
    m_size += 4 + 4 * uint64_t(m_offsets.GetCount());
    return CChunkOffsetAtomBase::CalculateSize();
}

void CSTCOAtom::Write(CGeneralReader& stream)
{
    CFullAtom::Write(stream);
    stream.WriteValue(uint32_t(m_offsets.GetCount()), 4);
    for (int i = 0; i < m_offsets.GetCount(); ++i)
        stream.WriteValue(m_offsets[i], 4);
}

void CSTCOAtom::Print(int detail, int indent, FILE* out)
{
    PrintOffsets("STCO", detail, indent, out);
}

void CSTCOAtom::Verify(KvPointerArray<CMDATAtom>* mediaData, int overlapCheck)
{
    CLogScope scope(KV_LOG_IMPORT, "CSTCOAtom::Verify", false);
    CChunkOffsetAtomBase::Verify(mediaData, overlapCheck);
}

void CSTCOAtom::MakeOffsetsRelative()
{
    for (int i = 0; i < m_offsets.GetCount(); ++i)
    {
        // An offset without a payload stays absolute, and MakeOffsetsAbsolute skips it likewise.
        // With the payload at 4000, offset 5000 becomes 1000.
        if (CMDATAtom* holder = GetMediaData(uint32_t(i)))
            m_offsets[i] -= uint32_t(holder->GetDataOffset());
    }
}

void CSTCOAtom::MakeOffsetsAbsolute()
{
    // Reset so that the count describes this pass alone.
    m_fixUpOverflows = 0;
    for (int i = 0; i < m_offsets.GetCount(); ++i)
    {
        CMDATAtom* holder = GetMediaData(uint32_t(i));
        if (!holder)
            continue;
        const uint64_t absolute = uint64_t(m_offsets[i]) + holder->GetDataOffset();
        // A relative 1000 with the payload at 4294967000 sums to 4294968000, which is counted and
        // stored as 704. The second test catches a wrap of the 64-bit sum itself.
        if (absolute > UINT32_MAX || absolute < holder->GetDataOffset())
            ++m_fixUpOverflows;
        m_offsets[i] = uint32_t(absolute);
    }
}

uint32_t CSTCOAtom::GetCount() const
{
    return uint32_t(m_offsets.GetCount());
}

uint64_t CSTCOAtom::GetOffset(uint32_t index) const
{
    return index < uint32_t(m_offsets.GetCount()) ? m_offsets[int(index)] : UINT64_MAX;
}

void CSTCOAtom::AddOffset(uint64_t offset, CMDATAtom* mediaData)
{
    if (offset > UINT32_MAX)
        ++m_addOverflows;
    // The offset goes in first, so a failed Add does not leave an assignment without an offset.
    if (m_offsets.Add(uint32_t(offset)) < 0)
        throw std::bad_alloc();
    AddAssignment(mediaData);
}

void CSTCOAtom::KeepOffsets(uint32_t count)
{
    // Only ever shortens the list; a larger count changes nothing.
    if (count < uint32_t(m_offsets.GetCount()))
        m_offsets.SetSize(int(count));
}
