/*
 * Reads, creates, copies and writes the movie header. The box version sets the width of the time
 * fields and so the size of the body. CalculateSize and Write both ask m_times for the version
 * before using it, which keeps the announced size equal to the bytes written. The reading
 * constructor and Write must go through the fields in the same order.
 */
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

// The fixed part is 80 bytes. In version 0 the times take 16 more, which with the 12-byte full-box
// header makes 108.
uint64_t BodyBytes(uint8_t version)
{
    return KvMP4HeaderTimes::Bytes(version) + kFixedBytes;
}

} // namespace

CMVHDAtom::CMVHDAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CFullAtom(stream, header, count)
{
    // The body is accounted for as a whole before the first field is read, using the version the
    // base constructor has just read.
    KvTakeBodyBytes(m_code, count, m_size, BodyBytes(m_version));
    m_times.Read(stream, m_version);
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
    : CFullAtom(KvFourCC("mvhd"), parent), m_times(KvMP4HeaderTimes::New(44100)), m_rate(0x10000), m_volume(0x100),
      m_nextTrackId(1)
{
    // Has to be set before RecomputeSize, because the size depends on the version.
    m_version = version;
    std::memcpy(m_matrix, kMP4UnityMatrix, sizeof m_matrix);
    std::memset(m_predefined, 0, sizeof m_predefined);
    RecomputeSize();
}

CMVHDAtom::CMVHDAtom(const CMVHDAtom& source, CContainerAtom* parent)
    : CFullAtom(source, parent), m_times(source.m_times), m_rate(source.m_rate), m_volume(source.m_volume), m_nextTrackId(source.m_nextTrackId)
{
    std::memcpy(m_matrix, source.m_matrix, sizeof m_matrix);
    std::memcpy(m_predefined, source.m_predefined, sizeof m_predefined);
}

CAtom* CMVHDAtom::Clone(CContainerAtom* parent) const
{
    return new CMVHDAtom(*this, parent);
}

uint64_t CMVHDAtom::CalculateSize()
{
    m_version = m_times.VersionFor(m_version);
    // Adds to m_size instead of assigning it, then lets the base class add its share.
    m_size += BodyBytes(m_version);
    return CFullAtom::CalculateSize();
}

void CMVHDAtom::Write(CGeneralReader& stream)
{
    // Settled before the base class writes the header, as the times that follow must have the
    // width the version announces.
    m_version = m_times.VersionFor(m_version);
    CFullAtom::Write(stream);
    m_times.Write(stream, m_version);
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
    std::fprintf(out, "MVHD timescale=%d  duration=%llu Length = %f\n", int(m_times.timeScale),
                 (unsigned long long)m_times.duration, double(m_times.duration) / double(m_times.timeScale));
    CFullAtom::Print(detail, indent + 1, out);
}

// Boxes of another class are ignored.
void CMVHDAtom::Append(CAtom* other)
{
    if (const CMVHDAtom* theirs = dynamic_cast<const CMVHDAtom*>(other))
        m_times.duration += theirs->m_times.duration;
}
