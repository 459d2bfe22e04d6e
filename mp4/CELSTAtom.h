// The edit list "elst": segments that map the track's presentation time
// line onto its media, each a segment duration (movie time scale), a media
// time (media time scale; -1 for an empty edit) and a rate.
#pragma once

#include "core/KvArray.h"
#include "mp4/CFullAtom.h"

class CELSTAtom : public CFullAtom
{
public:
    // Refuses an entry count that the box's unread bytes cannot hold (12
    // bytes an entry in version 0, 20 otherwise) before storing anything.
    CELSTAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // A list of one entry; version 1 when the duration or the media time is
    // above 0x7fffffff.
    CELSTAtom(int64_t mediaTime, uint64_t segmentDuration, uint16_t rateInteger, uint16_t rateFraction,
              CContainerAtom* parent);

    CAtom* Clone(CContainerAtom* parent) const override;
    // 16 plus 12 an entry in version 0, 20 otherwise.
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;
    // One plain entry on each side (media time 0, rate 1.0): the segment
    // durations add. Anything else fails.
    void AppendRoot(CAtom* other) override;

    // The sum of the segment durations.
    uint64_t GetTrackDuration() const;

    uint32_t GetEntryCount() const { return m_entryCount; }
    uint64_t GetSegmentDuration(int i) const { return m_segmentDurations[i]; }
    int64_t GetMediaTime(int i) const { return m_mediaTimes[i]; }
    uint16_t GetRateInteger(int i) const { return m_rateIntegers[i]; }
    uint16_t GetRateFraction(int i) const { return m_rateFractions[i]; }

private:
    CELSTAtom(const CELSTAtom& source, CContainerAtom* parent);
    // Version 1 once an entry no longer fits the fields of version 0.
    void PromoteVersion();
    uint32_t EntryBytes() const { return m_version == 0 ? 12 : 20; }

    uint32_t m_entryCount;
    KvNumberArray<unsigned long long> m_segmentDurations;
    KvNumberArray<long long> m_mediaTimes;
    KvNumberArray<unsigned short> m_rateIntegers;
    KvNumberArray<unsigned short> m_rateFractions;
};
