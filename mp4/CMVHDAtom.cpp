#include "mp4/CMVHDAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/KvBoxBody.h"
#include "mp4/KvMP4Time.h"

#include <cstring>

const uint32_t kMP4UnityMatrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};

namespace {

// Rate, volume, 10 reserved bytes, matrix, pre-defined and next track id.
const uint64_t kFixedBytes = 4 + 2 + 10 + 36 + 24 + 4;
const int kReservedBytes = 10;

// Two times and the duration in the version's width, the time scale, the rest.
uint64_t BodyBytes(uint8_t version)
{
    return 3 * uint64_t(KvTimeFieldBytes(version)) + 4 + kFixedBytes;
}

} // namespace

CMVHDAtom::CMVHDAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CFullAtom(stream, header, count)
{
    KvTakeBodyBytes(m_code, count, m_size, BodyBytes(m_version));
    m_creationTime = KvReadTimeField(stream, m_version);
    m_modificationTime = KvReadTimeField(stream, m_version);
    m_timeScale = stream.ReadValue(4);
    m_duration = KvReadTimeField(stream, m_version);
    m_rate = stream.ReadValue(4);
    m_volume = uint16_t(stream.ReadValue(2));
    stream.SkipZero(kReservedBytes);
    for (uint32_t& value : m_matrix)
        value = stream.ReadValue(4);
    for (uint32_t& value : m_predefined)
        value = stream.ReadValue(4);
    m_nextTrackId = stream.ReadValue(4);
}

CMVHDAtom::CMVHDAtom(CContainerAtom* parent, uint8_t version)
    : CFullAtom(KvFourCC("mvhd"), parent), m_timeScale(44100), m_duration(0), m_rate(0x10000), m_volume(0x100),
      m_nextTrackId(1)
{
    m_version = version;
    m_creationTime = m_modificationTime = KvMP4CurrentTime();
    std::memcpy(m_matrix, kMP4UnityMatrix, sizeof m_matrix);
    std::memset(m_predefined, 0, sizeof m_predefined);
    RecomputeSize();
}

CMVHDAtom::CMVHDAtom(const CMVHDAtom& source, CContainerAtom* parent)
    : CFullAtom(source, parent), m_creationTime(source.m_creationTime),
      m_modificationTime(source.m_modificationTime), m_timeScale(source.m_timeScale), m_duration(source.m_duration),
      m_rate(source.m_rate), m_volume(source.m_volume), m_nextTrackId(source.m_nextTrackId)
{
    std::memcpy(m_matrix, source.m_matrix, sizeof m_matrix);
    std::memcpy(m_predefined, source.m_predefined, sizeof m_predefined);
}

CAtom* CMVHDAtom::Clone(CContainerAtom* parent) const
{
    return new CMVHDAtom(*this, parent);
}

void CMVHDAtom::PromoteVersion()
{
    m_version = KvVersionForTimes(m_version, {m_creationTime, m_modificationTime, m_duration});
}

uint64_t CMVHDAtom::CalculateSize()
{
    PromoteVersion();
    m_size += BodyBytes(m_version);
    return CFullAtom::CalculateSize();
}

void CMVHDAtom::Write(CGeneralReader& stream)
{
    PromoteVersion();
    CFullAtom::Write(stream);
    KvWriteTimeField(stream, m_version, m_creationTime);
    KvWriteTimeField(stream, m_version, m_modificationTime);
    stream.WriteValue(m_timeScale, 4);
    KvWriteTimeField(stream, m_version, m_duration);
    stream.WriteValue(m_rate, 4);
    stream.WriteValue(m_volume, 2);
    const KvByte zeros[kReservedBytes] = {};
    stream.WriteBytes(zeros, kReservedBytes);
    for (uint32_t value : m_matrix)
        stream.WriteValue(value, 4);
    for (uint32_t value : m_predefined)
        stream.WriteValue(value, 4);
    stream.WriteValue(m_nextTrackId, 4);
}

void CMVHDAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fprintf(out, "MVHD timescale=%d  duration=%llu Length = %f\n", int(m_timeScale),
                 (unsigned long long)m_duration, double(m_duration) / double(m_timeScale));
    CFullAtom::Print(detail, indent + 1, out);
}

void CMVHDAtom::Append(CAtom* other)
{
    if (const CMVHDAtom* theirs = dynamic_cast<const CMVHDAtom*>(other))
        m_duration += theirs->m_duration;
}
