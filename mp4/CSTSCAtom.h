// The sample-to-chunk box "stsc": runs of chunks (first chunk, 1-based,
// samples per chunk, sample-description index) that say which chunk holds
// which samples.
#pragma once

#include "mp4/CFullAtom.h"

class CSTBLAtom;

class CSTSCAtom : public CFullAtom
{
public:
    CSTSCAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // A new box: version 0, flags 0, no runs.
    explicit CSTSCAtom(CContainerAtom* parent = nullptr);

    // The copy has the runs; its link and per-chunk table wait for Verify.
    CAtom* Clone(CContainerAtom* parent) const override;
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    // "STSC Sample to Chunk entries: %lu", the full-box dump, one line per
    // run; at detail above 1 with the running total of samples per chunk.
    void Print(int detail, int indent, FILE* out) override;
    // Links the box to its parent, which must be an "stbl".
    void Verify(KvPointerArray<CMDATAtom>* mediaData, int overlapCheck) override;
    // The other table's runs follow, their first chunks moved past this
    // table's chunks; none joined.
    void AppendRoot(CAtom* other) override;

    // Samples in chunk k (0-based): 0 without runs.
    uint32_t GetSamplesInChunk(uint32_t chunk) const;
    // Samples in the first n chunks.
    uint64_t GetSamplesInChunks(uint32_t chunks) const;
    // The 0-based chunk that holds sample i and the sample's place in it;
    // both all ones when no chunk holds it or the table is malformed.
    // Asking for samples in order costs O(1) each.
    void FindChunk(uint32_t sample, uint32_t& chunk, uint32_t& position) const;
    // Appends a run unless it repeats the last run's samples per chunk and
    // description index.
    void AddRun(uint32_t firstChunk, uint32_t samplesPerChunk, uint32_t descriptionIndex);

    // First chunks that do not increase, or a run of 0 samples per chunk:
    // no sample can be found through such a table.
    bool IsMalformed() const { return m_malformed; }
    int GetRunCount() const { return m_first.GetCount(); }
    uint32_t GetFirstChunk(int run) const { return m_first[run]; }
    uint32_t GetSamplesPerChunk(int run) const { return m_perChunk[run]; }
    uint32_t GetDescriptionIndex(int run) const { return m_index[run]; }

private:
    CSTSCAtom(const CSTSCAtom& source, CContainerAtom* parent);
    void AddRunUnjoined(uint32_t firstChunk, uint32_t samplesPerChunk, uint32_t descriptionIndex);
    // Forgets what lookups remembered, after the runs changed.
    void Changed();
    // Fills the per-chunk table up to limit entries, at most as many as the
    // runs before the last name and never more than the chunks of the
    // linked sample table.
    void BuildChunkTable(uint32_t limit) const;
    // The per-chunk answer from the runs alone.
    uint32_t ScanRuns(uint32_t chunk) const;

    KvNumberArray<uint32_t> m_first;
    KvNumberArray<uint32_t> m_perChunk;
    KvNumberArray<uint32_t> m_index;
    bool m_malformed;
    // Not owned: the parent, linked by Verify.
    CSTBLAtom* m_stbl;
    // Samples per chunk of the first chunks, built by the first lookup.
    mutable KvNumberArray<uint32_t> m_chunkTable;
    mutable bool m_chunkTableBuilt;
    // The run of the last FindChunk with the samples and chunks before it.
    mutable int m_cursorRun;
    mutable uint64_t m_cursorSamples;
    mutable uint64_t m_cursorChunks;
};
