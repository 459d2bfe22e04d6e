/*
 * Stores runs of chunks that share a sample count, in three parallel arrays, and answers in both
 * directions: samples per chunk and chunk per sample. The first direction uses a table expanded on
 * demand, limited to the chunk count of the linked sample table; the second walks the runs and
 * remembers where it stopped. Both are caches, and Changed drops them whenever a run is added or
 * Verify is called.
 */
#include "mp4/CSTSCAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/CSTBLAtom.h"
#include "mp4/KvBoxBody.h"

#include <algorithm>
#include <new>

CSTSCAtom::CSTSCAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CFullAtom(stream, header, count), m_malformed(false), m_stbl(nullptr), m_chunkTableBuilt(false),
      m_cursorRun(0), m_cursorSamples(0), m_cursorChunks(0)
{
    const uint32_t entries = KvReadEntryCount(stream, m_code, count, m_size, 12);
    KvReserveEntries(m_first, entries);
    KvReserveEntries(m_perChunk, entries);
    KvReserveEntries(m_index, entries);
    for (uint32_t i = 0; i < entries; ++i)
    {
        // Read into locals because C++ does not fix the order in which arguments are evaluated;
        // only the last read may stand inside the call.
        const uint32_t first = stream.ReadValue(4);
        const uint32_t perChunk = stream.ReadValue(4);
        AddRunUnjoined(first, perChunk, stream.ReadValue(4));
    }
}

CSTSCAtom::CSTSCAtom(CContainerAtom* parent)
    : CFullAtom(KvFourCC("stsc"), parent), m_malformed(false), m_stbl(nullptr), m_chunkTableBuilt(false),
      m_cursorRun(0), m_cursorSamples(0), m_cursorChunks(0)
{
    m_size += 4;
}

// The caches and the link are not copied: the link would lead to the sample table of the source.
// Verify sets it for the copy.
CSTSCAtom::CSTSCAtom(const CSTSCAtom& source, CContainerAtom* parent)
    : CFullAtom(source, parent), m_malformed(source.m_malformed), m_stbl(nullptr), m_chunkTableBuilt(false),
      m_cursorRun(0), m_cursorSamples(0), m_cursorChunks(0)
{
    if (!m_first.Copy(source.m_first) || !m_perChunk.Copy(source.m_perChunk) || !m_index.Copy(source.m_index))
        throw std::bad_alloc();
}

CAtom* CSTSCAtom::Clone(CContainerAtom* parent) const
{
    return new CSTSCAtom(*this, parent);
}

uint64_t CSTSCAtom::CalculateSize()
{
    // An entry takes three 4-byte fields, so 2 runs add 4 + 24 = 28 bytes.
    m_size += 4 + 12 * uint64_t(m_first.GetCount());
    return CFullAtom::CalculateSize();
}

void CSTSCAtom::Write(CGeneralReader& stream)
{
    CFullAtom::Write(stream);
    stream.WriteValue(uint32_t(m_first.GetCount()), 4);
    for (int i = 0; i < m_first.GetCount(); ++i)
    {
        stream.WriteValue(m_first[i], 4);
        stream.WriteValue(m_perChunk[i], 4);
        stream.WriteValue(m_index[i], 4);
    }
}

void CSTSCAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fprintf(out, "STSC Sample to Chunk entries: %lu\n", (unsigned long)m_first.GetCount());
    CFullAtom::Print(detail, indent + 1, out);
    uint32_t total = 0;
    for (int i = 0; i < m_first.GetCount(); ++i)
    {
        PrintIndent(indent + 1, out);
        std::fprintf(out, "First chunk: %u, Samples/Chunk %u, Sample Desc. Index %u", unsigned(m_first[i]),
                     unsigned(m_perChunk[i]), unsigned(m_index[i]));
        total += m_perChunk[i];
        if (detail > 1)
            std::fprintf(out, ", Total samples: %u", unsigned(total));
        std::fputc('\n', out);
    }
}

void CSTSCAtom::Verify(KvPointerArray<CMDATAtom>* /*mediaData*/, int /*overlapCheck*/)
{
    m_stbl = dynamic_cast<CSTBLAtom*>(RequireParent(KvFourCC("stbl")));
    // The chunk-offset box may have lost offsets since the table was built.
    Changed();
}

void CSTSCAtom::AppendRoot(CAtom* other)
{
    const CSTSCAtom* theirs = dynamic_cast<const CSTSCAtom*>(other);
    if (!theirs)
        return;
    // Falls back to the parent when Verify has not linked the sample table yet.
    const CSTBLAtom* stbl = m_stbl ? m_stbl : dynamic_cast<const CSTBLAtom*>(m_parent);
    // The chunk count must still be that of this track alone, so the runs have to be appended
    // before the chunk offsets are. With 10 chunks here, their first chunk 1 becomes 11.
    const uint32_t shift = stbl ? stbl->GetChunkCount() : 0;
    for (int i = 0; i < theirs->m_first.GetCount(); ++i)
        AddRunUnjoined(theirs->m_first[i] + shift, theirs->m_perChunk[i], theirs->m_index[i]);
}

void CSTSCAtom::AddRun(uint32_t firstChunk, uint32_t samplesPerChunk, uint32_t descriptionIndex)
{
    const int last = m_first.GetCount() - 1;
    // A run lasts until the next one begins, so a chunk like the last run needs no entry. Adding
    // chunks 1, 2 and 3 with 5, 5 and 4 samples stores two runs, starting at 1 and 3.
    if (last >= 0 && m_perChunk[last] == samplesPerChunk && m_index[last] == descriptionIndex)
        return;
    AddRunUnjoined(firstChunk, samplesPerChunk, descriptionIndex);
}

void CSTSCAtom::AddRunUnjoined(uint32_t firstChunk, uint32_t samplesPerChunk, uint32_t descriptionIndex)
{
    const int last = m_first.GetCount() - 1;
    // Runs need rising first chunks and at least one sample per chunk. A broken run is still
    // stored, so that Write gives it back, but FindChunk then refuses to answer.
    if (samplesPerChunk == 0 || (last >= 0 && firstChunk <= m_first[last]))
        m_malformed = true;
    if (m_first.Add(firstChunk) < 0 || m_perChunk.Add(samplesPerChunk) < 0 || m_index.Add(descriptionIndex) < 0)
    {
        // Keep the three arrays in step.
        const int runs = last + 1;
        m_first.SetSize(runs);
        m_perChunk.SetSize(runs);
        m_index.SetSize(runs);
        throw std::bad_alloc();
    }
    Changed();
}

void CSTSCAtom::Changed()
{
    m_chunkTable.RemoveAll();
    m_chunkTableBuilt = false;
    m_cursorRun = 0;
    m_cursorSamples = 0;
    m_cursorChunks = 0;
}

void CSTSCAtom::BuildChunkTable(uint32_t limit) const
{
    // Set even if the table stays empty, as with a single run, so that it is not built again on
    // each call.
    m_chunkTableBuilt = true;
    m_chunkTable.RemoveAll();
    const int runs = m_first.GetCount();
    uint64_t length = 0;
    for (int r = 0; r + 1 < runs; ++r)
    {
        // First chunks are 1-based: run r fills the table up to entry
        // first[r + 1] - 1.
        const uint64_t target = std::min<uint64_t>(m_first[r + 1] > 0 ? m_first[r + 1] - 1 : 0, limit);
        // A run that does not reach past the filled part adds nothing, which also covers first
        // chunks that do not rise.
        if (target <= length)
            continue;
        KvReserveEntries(m_chunkTable, target - length);
        for (; length < target; ++length)
            m_chunkTable.Add(m_perChunk[r]);
    }
}

uint32_t CSTSCAtom::ScanRuns(uint32_t chunk) const
{
    const int runs = m_first.GetCount();
    for (int r = 0; r + 1 < runs; ++r)
    {
        if (m_first[r + 1] > 0 && chunk < m_first[r + 1] - 1)
            return m_perChunk[r];
    }
    // The last run has no end and covers every later chunk. The callers make sure that there is at
    // least one run.
    return m_perChunk[runs - 1];
}

uint32_t CSTSCAtom::GetSamplesInChunk(uint32_t chunk) const
{
    if (m_first.IsEmpty())
        return 0;
    if (!m_chunkTableBuilt && m_stbl)
        BuildChunkTable(m_stbl->GetChunkCount());
    if (chunk < uint32_t(m_chunkTable.GetCount()))
        return m_chunkTable[int(chunk)];
    // Past the table: the chunks the sample table does not have, or a table
    // never linked to one.
    return ScanRuns(chunk);
}

uint64_t CSTSCAtom::GetSamplesInChunks(uint32_t chunks) const
{
    if (m_first.IsEmpty())
        return 0;
    if (!m_chunkTableBuilt && m_stbl)
        BuildChunkTable(m_stbl->GetChunkCount());
    uint64_t total = 0;
    const uint32_t inTable = std::min<uint32_t>(chunks, uint32_t(m_chunkTable.GetCount()));
    // Take runs starting at chunks 1 and 3 with 5 and 4 samples, and 4 chunks. The table holds 5
    // and 5; the last run is never expanded, so the other two chunks add 2 * 4 and the total is
    // 18.
    for (uint32_t k = 0; k < inTable; ++k)
        total += m_chunkTable[int(k)];
    // Beyond what the runs before the last one name, every chunk has the
    // last run's samples.
    uint64_t named = 0;
    // The maximum is taken because first chunks that do not rise may leave the highest one in the
    // middle.
    for (int r = 0; r + 1 < m_first.GetCount(); ++r)
        named = std::max<uint64_t>(named, m_first[r + 1] > 0 ? m_first[r + 1] - 1 : 0);
    uint32_t k = inTable;
    for (; k < chunks && k < named; ++k)
        total += ScanRuns(k);
    // One multiplication replaces a walk over the chunks of the last run, done in 64 bits to keep
    // the product whole.
    if (k < chunks)
        total += uint64_t(chunks - k) * m_perChunk[m_first.GetCount() - 1];
    return total;
}

void CSTSCAtom::FindChunk(uint32_t sample, uint32_t& chunk, uint32_t& position) const
{
    chunk = UINT32_MAX;
    position = UINT32_MAX;
    const int runs = m_first.GetCount();
    // Runs that pass this test have rising first chunks and nonzero sample counts, so the
    // subtraction and the divisions below need no checks of their own.
    if (runs == 0 || m_malformed)
        return;
    // Sums in 64 bits never wrap, so they only grow from run to run and the
    // walk may start from the run of the last lookup.
    int run = 0;
    uint64_t samplesBefore = 0;
    uint64_t chunksBefore = 0;
    // The saved run serves any sample at or after its first one; an earlier sample starts again
    // from run 0.
    if (sample >= m_cursorSamples && m_cursorRun < runs)
    {
        run = m_cursorRun;
        samplesBefore = m_cursorSamples;
        chunksBefore = m_cursorChunks;
    }
    for (; run + 1 < runs; ++run)
    {
        const uint64_t chunks = uint64_t(m_first[run + 1]) - m_first[run];
        const uint64_t samples = chunks * m_perChunk[run];
        // With the runs above, sample 11 passes the first run (2 chunks, 10 samples) and stops in
        // the second: within is 1, so the chunk is 2 and the position 1.
        if (sample < samplesBefore + samples)
            break;
        samplesBefore += samples;
        chunksBefore += chunks;
    }
    m_cursorRun = run;
    m_cursorSamples = samplesBefore;
    m_cursorChunks = chunksBefore;
    const uint64_t within = sample - samplesBefore;
    const uint64_t found = chunksBefore + within / m_perChunk[run];
    // UINT32_MAX means not found, so a chunk number that reaches it leaves both results at that
    // value.
    if (found >= UINT32_MAX)
        return;
    chunk = uint32_t(found);
    position = uint32_t(within % m_perChunk[run]);
}
