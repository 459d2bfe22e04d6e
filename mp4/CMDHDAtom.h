// The media header "mdhd": time scale, duration, times and language of one
// track's media.
#pragma once

#include "mp4/CFullAtom.h"
#include "mp4/KvMP4Time.h"

// "und", packed as three 5-bit letters.
const uint16_t kMP4LanguageUndetermined = 21956;

class CMDHDAtom : public CFullAtom
{
public:
    CMDHDAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // The header of a new track: both times now, time scale 44100, duration
    // 0, language "und".
    CMDHDAtom(CContainerAtom* parent, uint8_t version);

    CAtom* Clone(CContainerAtom* parent) const override;
    // 32 bytes in version 0, 44 otherwise.
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;
    // Equal time scales: the durations add; else "MDHD: Timescales are
    // different\n".
    void AppendRoot(CAtom* other) override;

    uint64_t GetCreationTime() const { return m_times.creation; }
    uint64_t GetModificationTime() const { return m_times.modification; }
    uint32_t GetTimeScale() const { return m_times.timeScale; }
    void SetTimeScale(uint32_t timeScale) { m_times.timeScale = timeScale; }
    uint64_t GetDuration() const { return m_times.duration; }
    void SetDuration(uint64_t duration) { m_times.duration = duration; }
    uint16_t GetLanguage() const { return m_language; }

private:
    CMDHDAtom(const CMDHDAtom& source, CContainerAtom* parent);

    KvMP4HeaderTimes m_times;
    uint16_t m_language;
};
