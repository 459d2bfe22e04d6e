// The movie header "mvhd": time scale and duration of the whole
// presentation, its times, rate, volume, matrix and the next track id.
#pragma once

#include "mp4/CFullAtom.h"
#include "mp4/KvMP4Time.h"

class CMVHDAtom : public CFullAtom
{
public:
    enum
    {
        MatrixValues = 9,
        PredefinedValues = 6
    };

    CMVHDAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // The header of a new file: both times now, time scale 44100, duration
    // 0, rate 1.0, volume 1.0, the unity matrix, next track id 1.
    CMVHDAtom(CContainerAtom* parent, uint8_t version);

    CAtom* Clone(CContainerAtom* parent) const override;
    // 108 bytes in version 0, 120 otherwise.
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;
    // Adds the other header's duration; nothing else changes.
    void Append(CAtom* other) override;

    uint64_t GetCreationTime() const { return m_times.creation; }
    uint64_t GetModificationTime() const { return m_times.modification; }
    uint32_t GetTimeScale() const { return m_times.timeScale; }
    void SetTimeScale(uint32_t timeScale) { m_times.timeScale = timeScale; }
    uint64_t GetDuration() const { return m_times.duration; }
    void SetDuration(uint64_t duration) { m_times.duration = duration; }
    uint32_t GetRate() const { return m_rate; }
    uint16_t GetVolume() const { return m_volume; }
    uint32_t GetMatrix(int index) const { return m_matrix[index]; }
    uint32_t GetPredefined(int index) const { return m_predefined[index]; }
    uint32_t GetNextTrackId() const { return m_nextTrackId; }
    void SetNextTrackId(uint32_t id) { m_nextTrackId = id; }

private:
    CMVHDAtom(const CMVHDAtom& source, CContainerAtom* parent);

    KvMP4HeaderTimes m_times;
    uint32_t m_rate;
    uint16_t m_volume;
    uint32_t m_matrix[MatrixValues];
    uint32_t m_predefined[PredefinedValues];
    uint32_t m_nextTrackId;
};

// The unity matrix of new movie and track headers.
extern const uint32_t kMP4UnityMatrix[9];
