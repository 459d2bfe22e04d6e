/*
 * Answers questions about a track's media by passing them down through two child links that
 * VerifyChildren sets. Reading, creating and copying leave both links null, and the questions then
 * get 0 or 'o'. The time scale comes from the media header, while the duration comes from the
 * sample table below the media information, so the duration stored in the header plays no part
 * here.
 */
#include "mp4/CMDIAAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/CMDHDAtom.h"
#include "mp4/CMINFAtom.h"

CMDIAAtom::CMDIAAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CContainerAtom(header), m_minf(nullptr), m_mdhd(nullptr)
{
    m_size += ReadChildren(stream, count, 0);
}

CMDIAAtom::CMDIAAtom(CContainerAtom* parent)
    : CContainerAtom(KvFourCC("mdia"), parent), m_minf(nullptr), m_mdhd(nullptr)
{
}

// Leaves the links null, because the source's point at the source's own children.
CMDIAAtom::CMDIAAtom(const CMDIAAtom& source, CContainerAtom* parent)
    : CContainerAtom(source, parent), m_minf(nullptr), m_mdhd(nullptr)
{
}

CAtom* CMDIAAtom::Clone(CContainerAtom* parent) const
{
    return new CMDIAAtom(*this, parent);
}

void CMDIAAtom::Write(CGeneralReader& stream)
{
    WriteHeader(stream);
    WriteChildren(stream);
}

void CMDIAAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fputs("MDIA", out);
    if (m_minf && m_mdhd)
    {
        const uint64_t duration = GetMediaDuration();
        const uint32_t timeScale = GetTimeScale();
        std::fprintf(out, " duration %llu, timescale %u, time %f", (unsigned long long)duration, unsigned(timeScale),
                     double(duration) / double(timeScale));
    }
    std::fputc('\n', out);
    CContainerAtom::Print(detail, indent + 1, out);
}

void CMDIAAtom::AppendRoot(CAtom* /*other*/) {}

void CMDIAAtom::VerifyChildren(KvPointerArray<CMDATAtom>* mediaData, int overlapCheck, CSTBLAtom*& stbl)
{
    // Both links go before the search, so that a child missing on a repeated call cannot leave a
    // pointer from the last one.
    m_mdhd = nullptr;
    m_minf = nullptr;
    m_mdhd = GetSingleChildOf<CMDHDAtom>(KvFourCC("mdhd"), m_code);
    m_minf = GetSingleChildOf<CMINFAtom>(KvFourCC("minf"), m_code);
    // If this throws, both links stay set, but the media information has dropped its own, so the
    // stream questions get 0 or 'o'.
    m_minf->VerifyChildren(mediaData, overlapCheck, stbl);
}

void CMDIAAtom::AddChild(CAtom* child)
{
    AddSizedChild(child);
}

char CMDIAAtom::GetMediaKind() const
{
    return m_minf ? m_minf->GetMediaKind() : 'o';
}

uint64_t CMDIAAtom::GetMediaDuration() const
{
    return m_minf ? m_minf->GetMediaDuration() : 0;
}

uint32_t CMDIAAtom::GetTimeScale() const
{
    return m_mdhd ? m_mdhd->GetTimeScale() : 0;
}

double CMDIAAtom::GetDurationSeconds() const
{
    const uint32_t timeScale = GetTimeScale();
    // 88200 units at 44100 give 2.0 seconds.
    return timeScale ? double(GetMediaDuration()) / double(timeScale) : 0.0;
}

uint32_t CMDIAAtom::GetChannels() const
{
    return m_minf ? m_minf->GetChannels() : 0;
}

uint32_t CMDIAAtom::GetBitsPerSample() const
{
    return m_minf ? m_minf->GetBitsPerSample() : 0;
}

uint32_t CMDIAAtom::GetSampleRate() const
{
    return m_minf ? m_minf->GetSampleRate() : 0;
}

uint32_t CMDIAAtom::GetCodecType() const
{
    return m_minf ? m_minf->GetCodecType() : 0;
}
