// The time-to-sample box "stts": runs of samples that share one duration.
#pragma once

#include "mp4/CFullAtom.h"

class CSTTSAtom : public CFullAtom
{
public:
    CSTTSAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // A new box: version 0, flags 0, no entries.
    explicit CSTTSAtom(CContainerAtom* parent = nullptr);

    CAtom* Clone(CContainerAtom* parent) const override;
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    // "STTS Time To Sample entries: %lu", the full-box dump, then at detail
    // above 0 one line per entry.
    void Print(int detail, int indent, FILE* out) override;
    // Appends the other table's entries, none joined.
    void AppendRoot(CAtom* other) override;

    // The sum of the entries' sample counts.
    uint64_t GetSampleCount() const;
    // The delta of the entry holding sample i; all ones past the last one.
    // Asking for samples in order costs O(1) each.
    uint32_t GetSampleDuration(uint32_t index) const;
    // The sum of count x delta over all entries.
    uint64_t GetDuration() const;
    // One more sample of that duration; an equal delta extends the last entry.
    void AddSample(uint32_t delta);

    int GetEntryCount() const { return m_counts.GetCount(); }
    uint32_t GetEntrySampleCount(int entry) const { return m_counts[entry]; }
    uint32_t GetEntryDelta(int entry) const { return m_deltas[entry]; }

private:
    CSTTSAtom(const CSTTSAtom& source, CContainerAtom* parent);
    void AddEntry(uint32_t samples, uint32_t delta);

    KvNumberArray<uint32_t> m_counts;
    KvNumberArray<uint32_t> m_deltas;
    // The entry of the last lookup and the samples before it.
    mutable int m_cursorEntry = 0;
    mutable uint64_t m_cursorBefore = 0;
};
