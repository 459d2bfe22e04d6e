// The track header "tkhd": the track's id, times, duration (in movie
// time-scale units), layer, group, volume, matrix and picture size.
#pragma once

#include "mp4/CFullAtom.h"

class CTRAKAtom;

class CTKHDAtom : public CFullAtom
{
public:
    enum
    {
        MatrixValues = 9,
        // Track enabled, in the movie and in the preview.
        NewTrackFlags = 7
    };

    CTKHDAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // The header of a new track: flags 7, both times now, track id 1,
    // duration 0, volume 1.0, the unity matrix, no picture.
    CTKHDAtom(CContainerAtom* parent, uint8_t version);

    // The copy is linked by its own Verify.
    CAtom* Clone(CContainerAtom* parent) const override;
    // 92 bytes in version 0, 104 otherwise.
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;
    // Links the header to its parent, which must be a "trak".
    void Verify(KvPointerArray<CMDATAtom>* mediaData, int overlapCheck) override;
    // Adds the other header's duration; nothing else changes.
    void AppendRoot(CAtom* other) override;

    uint64_t GetCreationTime() const { return m_creationTime; }
    uint64_t GetModificationTime() const { return m_modificationTime; }
    uint32_t GetTrackId() const { return m_trackId; }
    void SetTrackId(uint32_t id) { m_trackId = id; }
    uint64_t GetDuration() const { return m_duration; }
    void SetDuration(uint64_t duration) { m_duration = duration; }
    uint16_t GetLayer() const { return m_layer; }
    uint16_t GetAlternateGroup() const { return m_alternateGroup; }
    uint16_t GetVolume() const { return m_volume; }
    int32_t GetMatrix(int index) const { return m_matrix[index]; }
    // 16.16 fixed point, as stored.
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    CTRAKAtom* GetTrack() const { return m_trak; }

private:
    CTKHDAtom(const CTKHDAtom& source, CContainerAtom* parent);
    // Version 1 once a time or the duration no longer fits 32 bits.
    void PromoteVersion();

    uint64_t m_creationTime;
    uint64_t m_modificationTime;
    uint32_t m_trackId;
    uint64_t m_duration;
    uint16_t m_layer;
    uint16_t m_alternateGroup;
    uint16_t m_volume;
    int32_t m_matrix[MatrixValues];
    uint32_t m_width;
    uint32_t m_height;
    // Not owned: the parent, linked by Verify.
    CTRAKAtom* m_trak;
};
