// Byte builders for sample tables and an independent reference for where
// each sample lies, for the sample-table tests.
#pragma once

#include "MP4TestSupport.h"

#include "mp4/CChunkOffsetAtomBase.h"
#include "mp4/CSTBLAtom.h"
#include "mp4/CSTSCAtom.h"
#include "mp4/CSTSZAtom.h"
#include "mp4/CSTTSAtom.h"

#include <array>
#include <utility>

namespace mp4test {

typedef std::array<uint32_t, 3> StscRun;

inline std::string Stts(const std::vector<std::pair<uint32_t, uint32_t>>& entries)
{
    std::string body = BE32(uint32_t(entries.size()));
    for (const auto& e : entries)
        body += BE32(e.first) + BE32(e.second);
    return FullBox("stts", 0, 0, body);
}
inline std::string Stsc(const std::vector<StscRun>& runs)
{
    std::string body = BE32(uint32_t(runs.size()));
    for (const StscRun& r : runs)
        body += BE32(r[0]) + BE32(r[1]) + BE32(r[2]);
    return FullBox("stsc", 0, 0, body);
}
inline std::string Stsz(uint32_t defaultSize, uint32_t count, const std::vector<uint32_t>& sizes = {})
{
    std::string body = BE32(defaultSize) + BE32(count);
    for (uint32_t s : sizes)
        body += BE32(s);
    return FullBox("stsz", 0, 0, body);
}
inline std::string StcoOf(const std::vector<uint32_t>& offsets)
{
    std::string body = BE32(uint32_t(offsets.size()));
    for (uint32_t o : offsets)
        body += BE32(o);
    return FullBox("stco", 0, 0, body);
}
inline std::string Co64Of(const std::vector<uint64_t>& offsets)
{
    std::string body = BE32(uint32_t(offsets.size()));
    for (uint64_t o : offsets)
        body += BE64(o);
    return FullBox("co64", 0, 0, body);
}
// An stsd with one "mp4a" entry (2 channels, 16 bits, 44100 Hz).
inline std::string AudioStsd()
{
    return FullBox("stsd", 0, 0,
                   BE32(1) + Box("mp4a", std::string(6, '\0') + BE16(1) + std::string(8, '\0') + BE16(2) +
                                             BE16(16) + std::string(4, '\0') + BE16(44100) + BE16(0)));
}
// An stsd with one "avc1" entry.
inline std::string VideoStsd()
{
    return FullBox("stsd", 0, 0,
                   BE32(1) + Box("avc1", std::string(6, '\0') + BE16(1) + std::string(16, '\0') + BE16(64) + BE16(48) +
                                             BE32(0x480000) + BE32(0x480000) + BE32(0) + BE16(1) +
                                             std::string(32, '\0') + BE16(24) + BE16(0xFFFF)));
}

// The offset of every sample, counted chunk by chunk from the runs as the
// file format defines them (1-based first chunks, the last run to the end).
inline std::vector<uint64_t> ReferenceOffsets(const std::vector<StscRun>& runs, const std::vector<uint64_t>& chunks,
                                              const std::vector<uint32_t>& sizes)
{
    std::vector<uint64_t> out;
    size_t sample = 0;
    for (size_t k = 0; k < chunks.size(); ++k)
    {
        uint32_t perChunk = 0;
        for (const StscRun& r : runs)
        {
            if (r[0] <= k + 1)
                perChunk = r[1];
        }
        uint64_t offset = chunks[k];
        for (uint32_t j = 0; j < perChunk && sample < sizes.size(); ++j, ++sample)
        {
            out.push_back(offset);
            offset += sizes[sample];
        }
    }
    return out;
}

// What a sample table answers for every sample: walked in order, then
// backwards, so that no lookup can follow from the one before.
struct Walks
{
    std::vector<uint64_t> forward, backward;
};
inline Walks WalkOffsets(CSTBLAtom& stbl)
{
    Walks walks;
    const uint32_t n = stbl.GetSampleCount();
    for (uint32_t i = 0; i < n; ++i)
        walks.forward.push_back(stbl.GetSampleOffset(i));
    walks.backward.resize(n);
    for (uint32_t i = n; i-- > 0;)
        walks.backward[i] = stbl.GetSampleOffset(i);
    return walks;
}

} // namespace mp4test
