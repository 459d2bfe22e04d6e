/*
 * Reads, sizes, writes and merges a media header whose body has two layouts, chosen by m_version.
 * Reading takes the version from the full atom header and uses it for the body length before the
 * fields are read. Sizing and writing go the other way: both ask the times which version they
 * need, so the size and the bytes agree as long as the times stay the same between the two calls.
 */
#include "mp4/CMDHDAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/KvBoxBody.h"
#include "mp4/KvMP4Time.h"
#include "mp4/MP4Exception.h"

namespace {

// The times, the language and 2 pre-defined bytes.
uint64_t BodyBytes(uint8_t version)
{
    return KvMP4HeaderTimes::Bytes(version) + 2 + 2;
}

} // namespace

CMDHDAtom::CMDHDAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CFullAtom(stream, header, count)
{
    KvTakeBodyBytes(m_code, count, m_size, BodyBytes(m_version));
    m_times.Read(stream, m_version);
    m_language = uint16_t(stream.ReadValue(2));
    stream.SkipZero(2);
}

CMDHDAtom::CMDHDAtom(CContainerAtom* parent, uint8_t version)
    : CFullAtom(KvFourCC("mdhd"), parent), m_times(KvMP4HeaderTimes::New(44100)),
      m_language(kMP4LanguageUndetermined)
{
    m_version = version;
    // Needs m_version already set, since the body length is derived from it.
    RecomputeSize();
}

CMDHDAtom::CMDHDAtom(const CMDHDAtom& source, CContainerAtom* parent)
    : CFullAtom(source, parent), m_times(source.m_times), m_language(source.m_language)
{
}

CAtom* CMDHDAtom::Clone(CContainerAtom* parent) const
{
    return new CMDHDAtom(*this, parent);
}

uint64_t CMDHDAtom::CalculateSize()
{
    m_version = m_times.VersionFor(m_version);
    // Adds to m_size instead of setting it, so the field must not still hold an earlier total.
    m_size += BodyBytes(m_version);
    return CFullAtom::CalculateSize();
}

void CMDHDAtom::Write(CGeneralReader& stream)
{
    m_version = m_times.VersionFor(m_version);
    CFullAtom::Write(stream);
    m_times.Write(stream, m_version);
    stream.WriteValue(m_language, 2);
    stream.WriteValue(0, 2);
}

void CMDHDAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fprintf(out, "MDHD Create %llu Mod %llu Timescale %u, Duration %llu (%f) Language %u\n",
                 (unsigned long long)m_times.creation, (unsigned long long)m_times.modification,
                 unsigned(m_times.timeScale), (unsigned long long)m_times.duration,
                 double(m_times.duration) / double(m_times.timeScale), unsigned(m_language));
    CFullAtom::Print(detail, indent + 1, out);
}

void CMDHDAtom::AppendRoot(CAtom* other)
{
    const CMDHDAtom* theirs = dynamic_cast<const CMDHDAtom*>(other);
    if (!theirs)
        return;
    // Durations are counted in time-scale ticks, so a sum needs equal units: 88200 plus 44100
    // ticks at 44100 give 132300, or 3 seconds.
    if (theirs->m_times.timeScale != m_times.timeScale)
        throw new Exception(L"MDHD: Timescales are different\n");
    m_times.duration += theirs->m_times.duration;
}
