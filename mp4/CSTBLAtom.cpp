/*
 * Ties the tables of one track together and turns a sample index into a file offset, size and
 * duration. Constructors only build the child list; the links stay null and the sample count 0
 * until Verify has run, and the getters then answer with their empty values. A lookup asks the
 * stsc for chunk and position, the chunk-offset box for the start of that chunk, and the stsz for
 * the sizes before the sample. The last successful lookup is saved to make walks in order cheap.
 */
#include "mp4/CSTBLAtom.h"

#include "mp4/CChunkOffsetAtomBase.h"
#include "mp4/CGeneralReader.h"
#include "mp4/CSTSCAtom.h"
#include "mp4/CSTSDAtom.h"
#include "mp4/CSTSSAtom.h"
#include "mp4/CSTSZAtom.h"
#include "mp4/CSTTSAtom.h"
#include "mp4/MP4Exception.h"

#include <memory>

namespace {

// Marks an unknown offset; the chunk-offset box gives the same value for an index past its end.
const uint64_t kNoOffset = UINT64_MAX;

// offset + size, or all ones when the sum would wrap.
uint64_t AddSize(uint64_t offset, uint64_t size)
{
    // The offset must not be kNoOffset already, because the subtraction would then wrap and let
    // the sum through. Callers test for that first.
    return size > kNoOffset - 1 - offset ? kNoOffset : offset + size;
}

} // namespace

CSTBLAtom::CSTBLAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count) : CContainerAtom(header)
{
    Unlink();
    m_size += ReadChildren(stream, count, 0);
}

CSTBLAtom::CSTBLAtom(CContainerAtom* parent) : CContainerAtom(KvFourCC("stbl"), parent)
{
    Unlink();
}

CSTBLAtom::CSTBLAtom(const CSTBLAtom& source, CContainerAtom* parent) : CContainerAtom(source, parent)
{
    Unlink();
}

CAtom* CSTBLAtom::Clone(CContainerAtom* parent) const
{
    // Held by a unique_ptr because Verify throws on a missing or repeated table, and the copy is
    // then freed. The links must be made anew, since those of the source point at the children of
    // the source.
    std::unique_ptr<CSTBLAtom> copy(new CSTBLAtom(*this, parent));
    copy->Verify(nullptr, 0);
    return copy.release();
}

void CSTBLAtom::Unlink()
{
    m_chunkOffsets = nullptr;
    m_stsc = nullptr;
    m_stsd = nullptr;
    m_stsz = nullptr;
    m_stts = nullptr;
    m_stss = nullptr;
    m_sampleCount = 0;
    m_lastValid = false;
    m_lastIndex = 0;
    m_lastChunk = 0;
    m_lastPosition = 0;
    m_lastOffset = 0;
}

void CSTBLAtom::Write(CGeneralReader& stream)
{
    WriteHeader(stream);
    WriteChildren(stream);
}

void CSTBLAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fputs("STBL", out);
    if (m_stts)
        std::fprintf(out, " duration %llu", (unsigned long long)m_stts->GetDuration());
    std::fputc('\n', out);
    CContainerAtom::Print(detail, indent + 1, out);
}

void CSTBLAtom::Verify(KvPointerArray<CMDATAtom>* mediaData, int overlapCheck)
{
    // Starting from nothing means that a throw below leaves the sample count at 0, so
    // GetSampleOffset finds no sample in a half-linked table.
    Unlink();
    m_stsd = GetSingleChildOf<CSTSDAtom>(KvFourCC("stsd"), m_code);
    m_stsd->Verify(mediaData, overlapCheck);
    m_stts = GetSingleChildOf<CSTTSAtom>(KvFourCC("stts"), m_code);
    m_stsc = GetSingleChildOf<CSTSCAtom>(KvFourCC("stsc"), m_code);
    m_stsc->Verify(mediaData, overlapCheck);
    m_stsz = GetSingleChildOf<CSTSZAtom>(KvFourCC("stsz"), m_code);

    // One stco, else one co64; an stco wins over any number of co64.
    int stcoCount = 0, co64Count = 0;
    CAtom* stco = FindChild(KvFourCC("stco"), stcoCount);
    CAtom* co64 = FindChild(KvFourCC("co64"), co64Count);
    CAtom* offsets = stco ? stco : co64;
    m_chunkOffsets = dynamic_cast<CChunkOffsetAtomBase*>(offsets);
    // Only the winning kind must be single: one stco beside three co64 passes, two co64 without an
    // stco throw. The second test catches a child of the wrong class.
    if ((stco ? stcoCount : co64Count) != 1 || !m_chunkOffsets)
    {
        // The cast may have linked the first of several boxes, so the link is cleared before the
        // throw.
        m_chunkOffsets = nullptr;
        KvString text;
        text.Format(L"%s atom has wrong number of %s or %s atoms", KvFourCCText(m_code),
                    KvFourCCText(KvFourCC("stco")), KvFourCCText(KvFourCC("co64")));
        throw new Exception(text);
    }
    m_chunkOffsets->Verify(mediaData, overlapCheck);

    // Samples beyond the chunks that have offsets cannot be found.
    const uint64_t covered = m_stsc->GetSamplesInChunks(m_chunkOffsets->GetCount());
    const uint32_t declared = m_stsz->GetSampleCount();
    m_sampleCount = covered < declared ? uint32_t(covered) : declared;

    if (m_stsd->GetMediaKind() == 'v')
    {
        int count = 0;
        // A missing stss is no error and leaves the link null.
        m_stss = dynamic_cast<CSTSSAtom*>(FindChild(KvFourCC("stss"), count));
        if (m_stss)
            m_stss->Verify(mediaData, overlapCheck);
    }
}

void CSTBLAtom::AppendRoot(CAtom* /*other*/) {}

uint64_t CSTBLAtom::GetSampleOffset(uint32_t index)
{
    if (index >= m_sampleCount || !m_stsc || !m_stsz || !m_chunkOffsets)
        return kNoOffset;
    // The same sample again (the overlap check asks each one twice).
    if (m_lastValid && index == m_lastIndex)
        return m_lastOffset;
    uint32_t chunk = 0, position = 0;
    // The chunk is 0-based and the position counts from the start of that chunk; UINT32_MAX means
    // that no chunk was found.
    m_stsc->FindChunk(index, chunk, position);
    if (chunk == UINT32_MAX)
        return kNoOffset;
    uint64_t offset;
    // All four conditions are needed: the next index may open a new chunk, whose start has nothing
    // to do with the end of the previous sample.
    if (m_lastValid && index == m_lastIndex + 1 && chunk == m_lastChunk && position == m_lastPosition + 1)
    {
        // The next sample of the same chunk starts where the previous ends.
        const uint32_t size = m_stsz->GetSampleSize(m_lastIndex);
        if (size == UINT32_MAX)
            return kNoOffset;
        offset = AddSize(m_lastOffset, size);
    }
    else
    {
        // Otherwise start from the chunk and add the sizes before the sample. With a chunk at 1000
        // and sizes 10, 20 and 30, position 2 gives 1030; the next sample then takes the short way
        // to 1060.
        offset = m_chunkOffsets->GetOffset(chunk);
        const uint32_t first = index - position;
        if (position > 0 && m_stsz->GetDefaultSize() != 0)
        {
            // UINT32_MAX as a size means unknown, so nothing after such a sample can be placed.
            if (m_stsz->GetDefaultSize() == UINT32_MAX)
                return kNoOffset;
            // One size for all samples needs no loop: position 3 with size 4 adds 12. The product
            // is formed in 64 bits so that it cannot wrap.
            if (offset != kNoOffset)
                offset = AddSize(offset, uint64_t(position) * m_stsz->GetDefaultSize());
        }
        else
        {
            for (uint32_t j = first; j < index && offset != kNoOffset; ++j)
            {
                const uint32_t size = m_stsz->GetSampleSize(j);
                if (size == UINT32_MAX)
                    return kNoOffset;
                offset = AddSize(offset, size);
            }
        }
    }
    if (offset == kNoOffset)
        return kNoOffset;
    // Only a known offset gets here, which the short way relies on when it adds to m_lastOffset. A
    // failed lookup leaves the previous one in place.
    m_lastValid = true;
    m_lastIndex = index;
    m_lastChunk = chunk;
    m_lastPosition = position;
    m_lastOffset = offset;
    return offset;
}

uint32_t CSTBLAtom::GetSampleInfo(uint32_t index, uint64_t& offset, uint32_t& size, uint32_t& duration)
{
    // The three answers fail independently: a size or duration may be known for a sample whose
    // offset is all ones.
    offset = GetSampleOffset(index);
    size = m_stsz ? m_stsz->GetSampleSize(index) : UINT32_MAX;
    duration = m_stts ? m_stts->GetSampleDuration(index) : UINT32_MAX;
    return duration;
}

uint32_t CSTBLAtom::GetChunkCount() const
{
    return m_chunkOffsets ? m_chunkOffsets->GetCount() : 0;
}

uint64_t CSTBLAtom::GetMediaDuration() const
{
    return m_stts ? m_stts->GetDuration() : 0;
}

char CSTBLAtom::GetMediaKind() const
{
    return m_stsd ? m_stsd->GetMediaKind() : 'o';
}

uint32_t CSTBLAtom::GetChannels()
{
    return m_stsd ? m_stsd->GetChannels() : 0;
}

uint32_t CSTBLAtom::GetBitsPerSample()
{
    return m_stsd ? m_stsd->GetBitsPerSample() : 0;
}

uint32_t CSTBLAtom::GetSampleRate()
{
    return m_stsd ? m_stsd->GetSampleRate() : 0;
}

uint32_t CSTBLAtom::GetCodecType()
{
    return m_stsd ? m_stsd->GetCodecType() : 0;
}

uint32_t CSTBLAtom::GetAverageBitrate()
{
    return m_stsd ? m_stsd->GetAverageBitrate() : 0;
}

uint32_t CSTBLAtom::GetMaxBitrate()
{
    return m_stsd ? m_stsd->GetMaxBitrate() : 0;
}

bool CSTBLAtom::GetDecoderConfig(KvBuffer& config)
{
    if (!m_stsd)
    {
        config.Empty();
        return false;
    }
    return m_stsd->GetDecoderConfig(config);
}

CVIDEAtom* CSTBLAtom::GetVideoEntry() const
{
    return m_stsd ? m_stsd->GetVideoEntry() : nullptr;
}

CSOUNAtom* CSTBLAtom::GetAudioEntry() const
{
    return m_stsd ? m_stsd->GetAudioEntry() : nullptr;
}

void CSTBLAtom::AddChild(CSTSDAtom* stsd)
{
    // Adding a table does not link it, here and in the overloads below; Verify must run before the
    // lookups see it.
    AddSizedChild(stsd);
}

void CSTBLAtom::AddChild(CChunkOffsetAtomBase* offsets)
{
    AddSizedChild(offsets);
}

void CSTBLAtom::AddChild(CSTSZAtom* stsz)
{
    AddSizedChild(stsz);
}

void CSTBLAtom::AddChild(CSTSCAtom* stsc)
{
    AddSizedChild(stsc);
}

void CSTBLAtom::AddChild(CSTTSAtom* stts)
{
    AddSizedChild(stts);
}
