#include "mp4/CChunkOffsetAtomBase.h"

#include "mp4/CMDATAtom.h"
#include "mp4/MP4Exception.h"

#include <new>

CChunkOffsetAtomBase::CChunkOffsetAtomBase(uint32_t code, CContainerAtom* parent)
    : CFullAtom(code, parent), m_addOverflows(0), m_fixUpOverflows(0)
{
}

CChunkOffsetAtomBase::CChunkOffsetAtomBase(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CFullAtom(stream, header, count), m_addOverflows(0), m_fixUpOverflows(0)
{
}

CChunkOffsetAtomBase::CChunkOffsetAtomBase(const CChunkOffsetAtomBase& source, CContainerAtom* parent)
    : CFullAtom(source, parent), m_addOverflows(source.m_addOverflows), m_fixUpOverflows(source.m_fixUpOverflows)
{
}

void CChunkOffsetAtomBase::Verify(KvPointerArray<CMDATAtom>* mediaData, int /*overlapCheck*/)
{
    if (!mediaData)
        return;
    const uint32_t count = GetCount();
    if (!m_assignments.SetSize(int(count)))
        throw std::bad_alloc();
    uint32_t kept = 0;
    for (; kept < count; ++kept)
    {
        const uint64_t offset = GetOffset(kept);
        CMDATAtom* holder = nullptr;
        for (int m = 0; m < mediaData->GetCount() && !holder; ++m)
        {
            CMDATAtom* candidate = (*mediaData)[m];
            // Written as a difference so that start + size cannot wrap.
            const uint64_t start = candidate->GetDataOffset();
            if (offset >= start && offset - start < candidate->GetDataSize())
                holder = candidate;
        }
        // A cut download: chunks from here on are not in the file.
        if (!holder)
            break;
        m_assignments[int(kept)] = holder;
    }
    if (kept < count)
    {
        KeepOffsets(kept);
        m_assignments.SetSize(int(kept));
    }
}

void CChunkOffsetAtomBase::AppendRoot(CAtom* /*other*/)
{
    throw new Exception(L"AppendRoot not implemented");
}

CMDATAtom* CChunkOffsetAtomBase::GetMediaData(uint32_t index) const
{
    return index < uint32_t(m_assignments.GetCount()) ? m_assignments[int(index)] : nullptr;
}

void CChunkOffsetAtomBase::AddAssignment(CMDATAtom* mediaData)
{
    // A box read but never verified has no assignments yet.
    const int index = int(GetCount()) - 1;
    if (index < 0)
        return;
    if (!m_assignments.SetSize(index) || m_assignments.Add(mediaData) < 0)
        throw std::bad_alloc();
}

void CChunkOffsetAtomBase::PrintOffsets(const char* label, int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fprintf(out, "%s chunk offsets\n", label);
    CFullAtom::Print(detail, indent + 1, out);
    const uint32_t count = GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        PrintIndent(indent + 2, out);
        std::fprintf(out, "%u: %llu\n", unsigned(i), (unsigned long long)GetOffset(i));
    }
}

uint64_t KvCountOverflowingChunkOffsets(const CAtom* root)
{
    if (const CChunkOffsetAtomBase* offsets = dynamic_cast<const CChunkOffsetAtomBase*>(root))
        return offsets->GetOverflowCount();
    uint64_t total = 0;
    if (const CContainerAtom* box = dynamic_cast<const CContainerAtom*>(root))
    {
        for (int i = 0; i < box->GetChildCount(); ++i)
            total += KvCountOverflowingChunkOffsets(box->GetChild(i));
    }
    return total;
}
