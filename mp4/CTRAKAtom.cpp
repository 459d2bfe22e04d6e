#include "mp4/CTRAKAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/CMDIAAtom.h"
#include "mp4/CMOOVAtom.h"
#include "mp4/CSTBLAtom.h"
#include "mp4/CTKHDAtom.h"
#include "mp4/CVIDEAtom.h"

#include <memory>

CTRAKAtom::CTRAKAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count) : CContainerAtom(header)
{
    Unlink();
    m_size += ReadChildren(stream, count, 0);
}

CTRAKAtom::CTRAKAtom(CContainerAtom* parent) : CContainerAtom(KvFourCC("trak"), parent)
{
    Unlink();
}

CTRAKAtom::CTRAKAtom(const CTRAKAtom& source, CContainerAtom* parent) : CContainerAtom(source, parent)
{
    Unlink();
}

CAtom* CTRAKAtom::Clone(CContainerAtom* parent) const
{
    std::unique_ptr<CTRAKAtom> copy(new CTRAKAtom(*this, parent));
    copy->Verify(nullptr, 0);
    copy->m_sampleCursor = m_sampleCursor;
    return copy.release();
}

void CTRAKAtom::Unlink()
{
    m_mdia = nullptr;
    m_stbl = nullptr;
    m_tkhd = nullptr;
    m_moov = nullptr;
    m_videoEntry = nullptr;
    m_audioEntry = nullptr;
    m_sampleCursor = 0;
}

void CTRAKAtom::Write(CGeneralReader& stream)
{
    WriteHeader(stream);
    WriteChildren(stream);
}

void CTRAKAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fputs("TRAK\n", out);
    CContainerAtom::Print(detail, indent + 1, out);
}

void CTRAKAtom::Verify(KvPointerArray<CMDATAtom>* mediaData, int overlapCheck)
{
    Unlink();
    CTKHDAtom* tkhd = GetSingleChildOf<CTKHDAtom>(KvFourCC("tkhd"), m_code);
    m_tkhd = tkhd;
    tkhd->Verify(mediaData, overlapCheck);
    CMDIAAtom* mdia = GetSingleChildOf<CMDIAAtom>(KvFourCC("mdia"), m_code);
    m_mdia = mdia;
    CSTBLAtom* stbl = nullptr;
    mdia->VerifyChildren(mediaData, overlapCheck, stbl);
    m_stbl = stbl;
    // While a movie box is being copied its copy is not a CMOOVAtom yet:
    // the movie's own Verify links its tracks again.
    m_moov = dynamic_cast<CMOOVAtom*>(RequireParent(KvFourCC("moov")));
    m_sampleCursor = 0;
    if (m_stbl)
    {
        m_videoEntry = m_stbl->GetVideoEntry();
        m_audioEntry = m_stbl->GetAudioEntry();
    }
}

void CTRAKAtom::AppendRoot(CAtom* /*other*/) {}

void CTRAKAtom::AddChild(CTKHDAtom* tkhd)
{
    AddSizedChild(tkhd);
}

void CTRAKAtom::AddChild(CMDIAAtom* mdia)
{
    AddSizedChild(mdia);
}

char CTRAKAtom::GetMediaKind() const
{
    return m_mdia ? m_mdia->GetMediaKind() : 'o';
}

uint32_t CTRAKAtom::GetSampleCount() const
{
    return m_stbl ? m_stbl->GetSampleCount() : 0;
}

uint64_t CTRAKAtom::GetDuration() const
{
    return m_tkhd ? m_tkhd->GetDuration() : 0;
}

uint32_t CTRAKAtom::GetMovieTimeScale() const
{
    return m_moov ? m_moov->GetTimeScale() : 0;
}

uint64_t CTRAKAtom::GetMovieDuration() const
{
    return m_moov ? m_moov->GetDuration() : 0;
}

double CTRAKAtom::GetDurationSeconds() const
{
    return m_mdia ? m_mdia->GetDurationSeconds() : 0.0;
}

uint32_t CTRAKAtom::GetChannels() const
{
    return m_mdia ? m_mdia->GetChannels() : 0;
}

uint32_t CTRAKAtom::GetBitsPerSample() const
{
    return m_mdia ? m_mdia->GetBitsPerSample() : 0;
}

uint32_t CTRAKAtom::GetSampleRate() const
{
    return m_mdia ? m_mdia->GetSampleRate() : 0;
}

uint32_t CTRAKAtom::GetCodecType() const
{
    return m_mdia ? m_mdia->GetCodecType() : 0;
}

uint32_t CTRAKAtom::GetAverageBitrate() const
{
    return m_stbl ? m_stbl->GetAverageBitrate() : 0;
}

uint32_t CTRAKAtom::GetMaxBitrate() const
{
    return m_stbl ? m_stbl->GetMaxBitrate() : 0;
}

bool CTRAKAtom::GetDecoderConfig(KvBuffer& config) const
{
    if (!m_stbl)
    {
        config.Empty();
        return false;
    }
    return m_stbl->GetDecoderConfig(config);
}

CVIDEAtom* CTRAKAtom::GetVideoEntry()
{
    if (!m_videoEntry && m_stbl)
        m_videoEntry = m_stbl->GetVideoEntry();
    return m_videoEntry;
}

CSOUNAtom* CTRAKAtom::GetAudioEntry()
{
    if (!m_audioEntry && m_stbl)
        m_audioEntry = m_stbl->GetAudioEntry();
    return m_audioEntry;
}

uint32_t CTRAKAtom::GetVideoWidth()
{
    CVIDEAtom* entry = GetVideoEntry();
    return entry ? entry->GetWidth() : 0;
}

uint32_t CTRAKAtom::GetVideoHeight()
{
    CVIDEAtom* entry = GetVideoEntry();
    return entry ? entry->GetHeight() : 0;
}

bool CTRAKAtom::HasMoreSamples() const
{
    return m_sampleCursor < GetSampleCount();
}

uint64_t CTRAKAtom::GetCurrentSampleOffset() const
{
    return m_stbl ? m_stbl->GetSampleOffset(m_sampleCursor) : UINT64_MAX;
}

uint32_t CTRAKAtom::GetCurrentSampleInfo(uint64_t& offset, uint32_t& size, uint32_t& duration) const
{
    if (!m_stbl)
    {
        offset = UINT64_MAX;
        size = duration = UINT32_MAX;
        return duration;
    }
    return m_stbl->GetSampleInfo(m_sampleCursor, offset, size, duration);
}

bool CTRAKAtom::GetSampleInfo(uint32_t index, uint64_t& offset, uint32_t& size, uint32_t& duration) const
{
    if (index >= GetSampleCount())
        return false;
    m_stbl->GetSampleInfo(index, offset, size, duration);
    return offset != UINT64_MAX && size != UINT32_MAX;
}
