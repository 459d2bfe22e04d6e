#include "mp4/CTKHDAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/CMVHDAtom.h"
#include "mp4/CTRAKAtom.h"
#include "mp4/KvBoxBody.h"
#include "mp4/KvMP4Time.h"

#include <cstring>

namespace {

// Two times and the duration in the version's width; the track id and 4
// reserved bytes; 8 reserved bytes, layer, group, volume and 2 reserved
// bytes; the matrix, width and height.
uint64_t BodyBytes(uint8_t version)
{
    return 3 * uint64_t(KvTimeFieldBytes(version)) + 8 + 16 + 36 + 8;
}

} // namespace

CTKHDAtom::CTKHDAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CFullAtom(stream, header, count), m_trak(nullptr)
{
    KvTakeBodyBytes(m_code, count, m_size, BodyBytes(m_version));
    m_creationTime = KvReadTimeField(stream, m_version);
    m_modificationTime = KvReadTimeField(stream, m_version);
    m_trackId = stream.ReadValue(4);
    stream.SkipZero(4);
    m_duration = KvReadTimeField(stream, m_version);
    stream.SkipZero(8);
    m_layer = uint16_t(stream.ReadValue(2));
    m_alternateGroup = uint16_t(stream.ReadValue(2));
    m_volume = uint16_t(stream.ReadValue(2));
    stream.SkipZero(2);
    for (int32_t& value : m_matrix)
        value = int32_t(stream.ReadValue(4));
    m_width = stream.ReadValue(4);
    m_height = stream.ReadValue(4);
}

CTKHDAtom::CTKHDAtom(CContainerAtom* parent, uint8_t version)
    : CFullAtom(KvFourCC("tkhd"), parent), m_trackId(1), m_duration(0), m_layer(0), m_alternateGroup(0),
      m_volume(0x100), m_width(0), m_height(0), m_trak(nullptr)
{
    m_version = version;
    m_flags = NewTrackFlags;
    m_creationTime = m_modificationTime = KvMP4CurrentTime();
    for (int i = 0; i < MatrixValues; ++i)
        m_matrix[i] = int32_t(kMP4UnityMatrix[i]);
    RecomputeSize();
}

CTKHDAtom::CTKHDAtom(const CTKHDAtom& source, CContainerAtom* parent)
    : CFullAtom(source, parent), m_creationTime(source.m_creationTime),
      m_modificationTime(source.m_modificationTime), m_trackId(source.m_trackId), m_duration(source.m_duration),
      m_layer(source.m_layer), m_alternateGroup(source.m_alternateGroup), m_volume(source.m_volume),
      m_width(source.m_width), m_height(source.m_height), m_trak(nullptr)
{
    std::memcpy(m_matrix, source.m_matrix, sizeof m_matrix);
}

CAtom* CTKHDAtom::Clone(CContainerAtom* parent) const
{
    return new CTKHDAtom(*this, parent);
}

void CTKHDAtom::PromoteVersion()
{
    m_version = KvVersionForTimes(m_version, {m_creationTime, m_modificationTime, m_duration});
}

uint64_t CTKHDAtom::CalculateSize()
{
    PromoteVersion();
    m_size += BodyBytes(m_version);
    return CFullAtom::CalculateSize();
}

void CTKHDAtom::Write(CGeneralReader& stream)
{
    PromoteVersion();
    CFullAtom::Write(stream);
    KvWriteTimeField(stream, m_version, m_creationTime);
    KvWriteTimeField(stream, m_version, m_modificationTime);
    stream.WriteValue(m_trackId, 4);
    stream.WriteValue(0, 4);
    KvWriteTimeField(stream, m_version, m_duration);
    stream.WriteValue64(0, 8);
    stream.WriteValue(m_layer, 2);
    stream.WriteValue(m_alternateGroup, 2);
    stream.WriteValue(m_volume, 2);
    stream.WriteValue(0, 2);
    for (int32_t value : m_matrix)
        stream.WriteValue(uint32_t(value), 4);
    stream.WriteValue(m_width, 4);
    stream.WriteValue(m_height, 4);
}

void CTKHDAtom::Print(int detail, int indent, FILE* out)
{
    const double seconds = m_trak ? double(m_duration) / double(m_trak->GetMovieTimeScale()) : 0.0;
    PrintIndent(indent, out);
    std::fprintf(out, "TKHD track_id=%d duration=%llu time %f\n", int(m_trackId), (unsigned long long)m_duration,
                 seconds);
    PrintIndent(indent + 1, out);
    std::fprintf(out, "Layer: %d, Alt Group %d, Volume %d, Width %d, Height %d\n", int(m_layer),
                 int(m_alternateGroup), int(m_volume), int(m_width), int(m_height));
    PrintIndent(indent + 1, out);
    std::fputs("Matrix: ", out);
    for (int32_t value : m_matrix)
        std::fprintf(out, "%d ", int(value));
    std::fputc('\n', out);
    CFullAtom::Print(detail, indent + 1, out);
}

void CTKHDAtom::Verify(KvPointerArray<CMDATAtom>* /*mediaData*/, int /*overlapCheck*/)
{
    m_trak = dynamic_cast<CTRAKAtom*>(RequireParent(KvFourCC("trak")));
}

void CTKHDAtom::AppendRoot(CAtom* other)
{
    if (const CTKHDAtom* theirs = dynamic_cast<const CTKHDAtom*>(other))
        m_duration += theirs->m_duration;
}
