/*
 * Holds an edit list as four parallel arrays, where index i in each belongs to the same edit. The
 * box version sets the width of the two time fields, and PromoteVersion raises it when a value
 * outgrows 32 bits, so both CalculateSize and Write call it before they use the version.
 * AppendRoot joins two tracks by adding durations, but only for the simplest one-entry lists.
 */
#include "mp4/CELSTAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/KvBoxBody.h"
#include "mp4/KvMP4Time.h"
#include "mp4/MP4Exception.h"

#include <new>

namespace {

// Used only when a new list is built; PromoteVersion applies the wider unsigned limit to
// durations.
const uint64_t kLargestVersion0Value = 0x7fffffff;

} // namespace

CELSTAtom::CELSTAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CFullAtom(stream, header, count)
{
    // EntryBytes depends on m_version, which the base constructor has already read.
    m_entryCount = KvReadEntryCount(stream, m_code, count, m_size, EntryBytes());
    // Room for all entries is reserved first, which is why the Add calls in the loop go unchecked.
    KvReserveEntries(m_segmentDurations, m_entryCount);
    KvReserveEntries(m_mediaTimes, m_entryCount);
    KvReserveEntries(m_rateIntegers, m_entryCount);
    KvReserveEntries(m_rateFractions, m_entryCount);
    for (uint32_t i = 0; i < m_entryCount; ++i)
    {
        m_segmentDurations.Add(KvReadTimeField(stream, m_version));
        // An empty edit in version 0 is stored as 0xFFFFFFFF; without the signed cast it would
        // become 4294967295 instead of -1.
        const uint64_t time = KvReadTimeField(stream, m_version);
        // Version 0 holds a signed 32-bit media time: -1 stays -1.
        m_mediaTimes.Add(m_version == 0 ? int64_t(int32_t(uint32_t(time))) : int64_t(time));
        m_rateIntegers.Add(uint16_t(stream.ReadValue(2)));
        m_rateFractions.Add(uint16_t(stream.ReadValue(2)));
    }
}

CELSTAtom::CELSTAtom(int64_t mediaTime, uint64_t segmentDuration, uint16_t rateInteger, uint16_t rateFraction,
                     CContainerAtom* parent)
    : CFullAtom(KvFourCC("elst"), parent), m_entryCount(1)
{
    // A duration of 0x80000000 already selects version 1 here.
    m_version = segmentDuration > kLargestVersion0Value || mediaTime > int64_t(kLargestVersion0Value) ? 1 : 0;
    if (m_segmentDurations.Add(segmentDuration) < 0 || m_mediaTimes.Add(mediaTime) < 0 ||
        m_rateIntegers.Add(rateInteger) < 0 || m_rateFractions.Add(rateFraction) < 0)
        throw std::bad_alloc();
    RecomputeSize();
}

CELSTAtom::CELSTAtom(const CELSTAtom& source, CContainerAtom* parent)
    : CFullAtom(source, parent), m_entryCount(source.m_entryCount)
{
    if (!m_segmentDurations.Copy(source.m_segmentDurations) || !m_mediaTimes.Copy(source.m_mediaTimes) ||
        !m_rateIntegers.Copy(source.m_rateIntegers) || !m_rateFractions.Copy(source.m_rateFractions))
        throw std::bad_alloc();
}

CAtom* CELSTAtom::Clone(CContainerAtom* parent) const
{
    return new CELSTAtom(*this, parent);
}

// Only ever raises the version. One large value moves the whole list: with two entries, a duration
// of 5000000000 takes the box from 16 + 2 * 12 = 40 bytes to 16 + 2 * 20 = 56.
void CELSTAtom::PromoteVersion()
{
    if (m_version != 0)
        return;
    for (int i = 0; i < m_segmentDurations.GetCount(); ++i)
    {
        if (m_segmentDurations[i] > UINT32_MAX || m_mediaTimes[i] > INT32_MAX || m_mediaTimes[i] < INT32_MIN)
        {
            m_version = 1;
            return;
        }
    }
}

uint64_t CELSTAtom::CalculateSize()
{
    // Must precede EntryBytes, or the size would be worked out with the narrow entries.
    PromoteVersion();
    m_size += 4 + uint64_t(EntryBytes()) * uint64_t(m_segmentDurations.GetCount());
    return CFullAtom::CalculateSize();
}

void CELSTAtom::Write(CGeneralReader& stream)
{
    // Comes before the base Write, so the version in the header matches the field widths used
    // below.
    PromoteVersion();
    CFullAtom::Write(stream);
    // The count written is that of the array, so it agrees with the entries that follow.
    stream.WriteValue(uint32_t(m_segmentDurations.GetCount()), 4);
    for (int i = 0; i < m_segmentDurations.GetCount(); ++i)
    {
        KvWriteTimeField(stream, m_version, m_segmentDurations[i]);
        KvWriteTimeField(stream, m_version, uint64_t(m_mediaTimes[i]));
        stream.WriteValue(m_rateIntegers[i], 2);
        stream.WriteValue(m_rateFractions[i], 2);
    }
}

void CELSTAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fputs("ELST\n", out);
    for (int i = 0; i < m_segmentDurations.GetCount(); ++i)
    {
        PrintIndent(indent + 1, out);
        std::fprintf(out, "%u: Duration %llu, Time %lld, Media rate %u %u\n", unsigned(i),
                     (unsigned long long)m_segmentDurations[i], (long long)m_mediaTimes[i],
                     unsigned(m_rateIntegers[i]), unsigned(m_rateFractions[i]));
    }
    PrintIndent(indent + 1, out);
    std::fprintf(out, "Track Duration (sum of all edits) %llu\n", (unsigned long long)GetTrackDuration());
    CFullAtom::Print(detail, indent + 2, out);
}

void CELSTAtom::AppendRoot(CAtom* other)
{
    const CELSTAtom* theirs = dynamic_cast<const CELSTAtom*>(other);
    // A box of another class is ignored without an error.
    if (!theirs)
        return;
    // Both the stored count and the array length are checked, since index 0 is used on each side
    // below.
    if (m_entryCount != 1 || theirs->m_entryCount != 1 || m_segmentDurations.GetCount() != 1 ||
        theirs->m_segmentDurations.GetCount() != 1)
        throw new Exception(L"Cannot merge ELST boxes with multiple entries");
    if (m_mediaTimes[0] == 0 && theirs->m_mediaTimes[0] == 0 && m_rateIntegers[0] == 1 &&
        theirs->m_rateIntegers[0] == 1 && m_rateFractions[0] == 0 && theirs->m_rateFractions[0] == 0)
    {
        // Durations of 1000 and 500 give one edit of 1500. A sum too large for 32 bits is picked
        // up by PromoteVersion at the next size calculation.
        m_segmentDurations[0] += theirs->m_segmentDurations[0];
        return;
    }
    KvString text;
    text.FormatMany(L"ELST boxes are too complex to merge.\r\nMedia Time (should be 0): %I64u %I64u\r\n"
                    L"Media Rate Int (should be 1): %u %u\r\nMedia Rate Frac (should be 0): %u %u",
                    (unsigned long long)m_mediaTimes[0], (unsigned long long)theirs->m_mediaTimes[0],
                    unsigned(m_rateIntegers[0]), unsigned(theirs->m_rateIntegers[0]), unsigned(m_rateFractions[0]),
                    unsigned(theirs->m_rateFractions[0]));
    throw new Exception(text);
}

// Empty edits count too, as their duration also takes up presentation time.
uint64_t CELSTAtom::GetTrackDuration() const
{
    uint64_t total = 0;
    for (int i = 0; i < m_segmentDurations.GetCount(); ++i)
        total += m_segmentDurations[i];
    return total;
}
