#include "mp4/CMDHDAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/KvBoxBody.h"
#include "mp4/KvMP4Time.h"
#include "mp4/MP4Exception.h"

namespace {

// Two times and the duration in the version's width, the time scale, the
// language and 2 pre-defined bytes.
uint64_t BodyBytes(uint8_t version)
{
    return 3 * uint64_t(KvTimeFieldBytes(version)) + 4 + 2 + 2;
}

} // namespace

CMDHDAtom::CMDHDAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CFullAtom(stream, header, count)
{
    KvTakeBodyBytes(m_code, count, m_size, BodyBytes(m_version));
    m_creationTime = KvReadTimeField(stream, m_version);
    m_modificationTime = KvReadTimeField(stream, m_version);
    m_timeScale = stream.ReadValue(4);
    m_duration = KvReadTimeField(stream, m_version);
    m_language = uint16_t(stream.ReadValue(2));
    stream.SkipZero(2);
}

CMDHDAtom::CMDHDAtom(CContainerAtom* parent, uint8_t version)
    : CFullAtom(KvFourCC("mdhd"), parent), m_duration(0), m_timeScale(44100), m_language(kMP4LanguageUndetermined)
{
    m_version = version;
    m_creationTime = m_modificationTime = KvMP4CurrentTime();
    RecomputeSize();
}

CMDHDAtom::CMDHDAtom(const CMDHDAtom& source, CContainerAtom* parent)
    : CFullAtom(source, parent), m_duration(source.m_duration), m_timeScale(source.m_timeScale),
      m_creationTime(source.m_creationTime), m_modificationTime(source.m_modificationTime),
      m_language(source.m_language)
{
}

CAtom* CMDHDAtom::Clone(CContainerAtom* parent) const
{
    return new CMDHDAtom(*this, parent);
}

void CMDHDAtom::PromoteVersion()
{
    m_version = KvVersionForTimes(m_version, {m_creationTime, m_modificationTime, m_duration});
}

uint64_t CMDHDAtom::CalculateSize()
{
    PromoteVersion();
    m_size += BodyBytes(m_version);
    return CFullAtom::CalculateSize();
}

void CMDHDAtom::Write(CGeneralReader& stream)
{
    PromoteVersion();
    CFullAtom::Write(stream);
    KvWriteTimeField(stream, m_version, m_creationTime);
    KvWriteTimeField(stream, m_version, m_modificationTime);
    stream.WriteValue(m_timeScale, 4);
    KvWriteTimeField(stream, m_version, m_duration);
    stream.WriteValue(m_language, 2);
    stream.WriteValue(0, 2);
}

void CMDHDAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fprintf(out, "MDHD Create %llu Mod %llu Timescale %u, Duration %llu (%f) Language %u\n",
                 (unsigned long long)m_creationTime, (unsigned long long)m_modificationTime, unsigned(m_timeScale),
                 (unsigned long long)m_duration, double(m_duration) / double(m_timeScale), unsigned(m_language));
    CFullAtom::Print(detail, indent + 1, out);
}

void CMDHDAtom::AppendRoot(CAtom* other)
{
    const CMDHDAtom* theirs = dynamic_cast<const CMDHDAtom*>(other);
    if (!theirs)
        return;
    if (theirs->m_timeScale != m_timeScale)
        throw new Exception(L"MDHD: Timescales are different\n");
    m_duration += theirs->m_duration;
}
