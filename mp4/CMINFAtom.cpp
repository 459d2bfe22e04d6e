/*
 * Sits between the media box and the sample table: children are read, written and printed through
 * the container base, and the stream questions go to the one linked table. The link is set only by
 * VerifyChildren, so a box that was just read or cloned answers 0 or 'o' until it is verified.
 */
#include "mp4/CMINFAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/CSTBLAtom.h"

CMINFAtom::CMINFAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CContainerAtom(header), m_stbl(nullptr)
{
    m_size += ReadChildren(stream, count, 0);
}

CMINFAtom::CMINFAtom(CContainerAtom* parent) : CContainerAtom(KvFourCC("minf"), parent), m_stbl(nullptr) {}

CMINFAtom::CMINFAtom(const CMINFAtom& source, CContainerAtom* parent)
    : CContainerAtom(source, parent), m_stbl(nullptr)
{
}

CAtom* CMINFAtom::Clone(CContainerAtom* parent) const
{
    return new CMINFAtom(*this, parent);
}

void CMINFAtom::Write(CGeneralReader& stream)
{
    WriteHeader(stream);
    WriteChildren(stream);
}

void CMINFAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fputs("MINF\n", out);
    CContainerAtom::Print(detail, indent + 1, out);
}

void CMINFAtom::AppendRoot(CAtom* /*other*/) {}

void CMINFAtom::VerifyChildren(KvPointerArray<CMDATAtom>* mediaData, int overlapCheck, CSTBLAtom*& stbl)
{
    m_stbl = nullptr;
    CSTBLAtom* table = GetSingleChildOf<CSTBLAtom>(KvFourCC("stbl"), m_code);
    table->Verify(mediaData, overlapCheck);
    // Set only after Verify has returned: when the table throws, m_stbl stays null and the
    // caller's stbl is untouched, so the getters give no answers from a table that failed its
    // checks.
    m_stbl = table;
    stbl = table;
}

void CMINFAtom::AddChild(CAtom* child)
{
    AddSizedChild(child);
}

char CMINFAtom::GetMediaKind() const
{
    return m_stbl ? m_stbl->GetMediaKind() : 'o';
}

uint64_t CMINFAtom::GetMediaDuration() const
{
    return m_stbl ? m_stbl->GetMediaDuration() : 0;
}

uint32_t CMINFAtom::GetChannels() const
{
    return m_stbl ? m_stbl->GetChannels() : 0;
}

uint32_t CMINFAtom::GetBitsPerSample() const
{
    return m_stbl ? m_stbl->GetBitsPerSample() : 0;
}

uint32_t CMINFAtom::GetSampleRate() const
{
    return m_stbl ? m_stbl->GetSampleRate() : 0;
}

uint32_t CMINFAtom::GetCodecType() const
{
    return m_stbl ? m_stbl->GetCodecType() : 0;
}
