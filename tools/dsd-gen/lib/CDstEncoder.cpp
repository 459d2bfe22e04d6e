/*
 * Turns one 1/75 s frame of DSD audio into a DST frame. The constructor settles the frame size and
 * refuses channel counts, rates and segment counts that cannot work; Encode then falls back to the
 * plain frame. Coding goes twice over the bits: the first pass predicts each bit from its
 * channel's history through the fitted filters and counts the misses, and the second codes the
 * stored residuals, because the probability tables must be complete before the first residual is
 * coded. Encode changes no member, so frames do not depend on each other.
 */
#include "tools/dsd-gen/lib/CDstEncoder.h"

#include "tools/dsd-gen/lib/CDstArithmeticEncoder.h"
#include "tools/dsd-gen/lib/DstAnalysis.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace {

const uint32_t kBaseRate = 44100;
// This is 44100 / 75, the bits one channel adds per multiple of 44.1 kHz: 64 times 588 gives 37632
// bits, or 4704 bytes.
const int kBitsPerRateUnit = 588;
const int kMaxRateMultiple = 256;
const int kMaxChannels = 6;
// Segment resolutions in bytes; different ones for the two segmentations.
const uint32_t kFilterResolution = 8;
const uint32_t kTableResolution = 4;
const int kLookupTables = 16;
const int kBuckets = 64;
const uint32_t kHalfProbability = 128;
// Every channel's 128-bit history starts from this in every frame, so no prediction reaches back
// into the frame before.
const uint64_t kStatusStart = 0xAAAAAAAAAAAAAAAAull;

// Segments of one channel: the explicit lengths in units of the resolution,
// near equal, moved by a fifth of a segment in turn when varied so that
// channels differ. False when the lengths cannot respect minBits.
bool Lengths(int count, int channel, bool vary, int bitsPerChannel, uint32_t resolution, int minBits,
             std::vector<uint32_t>& lengths)
{
    // A varied split that fails is tried again with equal lengths, so varying never refuses a
    // count that equal lengths allow.
    for (int attempt = vary ? 0 : 1; attempt < 2; ++attempt)
    {
        lengths.clear();
        // At 4704 bytes and a resolution of 8 there are 588 units. Three segments have a base of
        // 196 and a shift of 39, so channel 0 gets 157 and 196 with 235 left over, and channel 1
        // gets 196 and 235 with 157 left over.
        const int64_t units = bitsPerChannel / 8 / int64_t(resolution);
        const int64_t base = units / count;
        int64_t covered = 0;
        bool ok = true;
        // The last segment gets no entry because it runs to the end of the frame, taking the
        // remainder of the divisions too. A count of 1 therefore succeeds with an empty list.
        for (int s = 0; s + 1 < count; ++s)
        {
            const int64_t shift = attempt == 0 ? ((channel + s) % 3 - 1) * (base / 5) : 0;
            const int64_t length = base + shift;
            const int64_t bits = length * int64_t(resolution) * 8;
            // The second test keeps minBits free behind this segment, which is what guarantees the
            // unlisted last one its minimum.
            if (bits < minBits || bits > bitsPerChannel - covered - minBits)
            {
                ok = false;
                break;
            }
            lengths.push_back(uint32_t(length));
            covered += bits;
        }
        if (ok)
            return true;
    }
    return false;
}

// Per channel, per bit: the table of the segment the bit is in.
std::vector<std::vector<uint8_t>> BitMap(const CDstSegmentationPlan& segmentation, const CDstMappingPlan& mapping,
                                         int channels, int bitsPerChannel)
{
    std::vector<std::vector<uint8_t>> map(static_cast<size_t>(channels), std::vector<uint8_t>(size_t(bitsPerChannel), 0));
    for (int c = 0; c < channels; ++c)
    {
        const std::vector<uint32_t>& lengths = segmentation.lengths[segmentation.sameForAllChannels ? 0 : size_t(c)];
        const std::vector<uint32_t>& tables = mapping.tables[mapping.sameForAllChannels ? 0 : size_t(c)];
        int start = 0;
        for (size_t s = 0; s < tables.size(); ++s)
        {
            // There must be one table more than there are lengths: the extra one fills the rest of
            // the frame. With fewer tables the remaining bits would stay on table 0.
            const int end = s < lengths.size() ? start + int(lengths[s] * segmentation.resolution * 8) : bitsPerChannel;
            std::fill(map[size_t(c)].begin() + start, map[size_t(c)].begin() + end, uint8_t(tables[s]));
            start = end;
        }
    }
    return map;
}

// Per filter, 16 tables of 256 sums: table k at byte i adds coefficient
// 8k + j when bit j of i is set and takes it away when clear.
std::vector<int16_t> Lookup(const std::vector<int>& coefficients)
{
    std::vector<int16_t> lookup(static_cast<size_t>(kLookupTables) * 256, 0);
    for (int k = 0; k < kLookupTables; ++k)
    {
        for (int i = 0; i < 256; ++i)
        {
            // Each history bit stands for +1 or -1 times its coefficient. With coefficients 10 and
            // -3, table 0 holds 13 at index 1 (10 + 3) and 7 at index 3 (10 - 3).
            int sum = 0;
            for (int j = 0; j < 8; ++j)
            {
                // Positions past the filter's order add nothing, so a short filter works with the
                // same 16 tables as a long one.
                const size_t m = size_t(8 * k + j);
                if (m < coefficients.size())
                    sum += ((i >> j) & 1) ? coefficients[m] : -coefficients[m];
            }
            lookup[size_t(k) * 256 + size_t(i)] = int16_t(sum);
        }
    }
    return lookup;
}

} // namespace

CDstEncoder::CDstEncoder(int channels, uint32_t sampleRate, const CDstForm& form)
    : m_channels(channels), m_form(form)
{
    // The division drops any remainder, so the rate is tested for one below. An even multiple is
    // needed for whole bytes: 588 bits are 73.5 bytes, twice that is 147.
    const uint32_t multiple = sampleRate / kBaseRate;
    m_bitsPerChannel = int(multiple) * kBitsPerRateUnit;
    if (channels < 1 || channels > kMaxChannels)
        m_problem = "DST holds 1 to 6 channels";
    else if (multiple < 2 || multiple > kMaxRateMultiple || multiple % 2 != 0 || sampleRate % kBaseRate != 0)
        m_problem = "DST needs an even multiple of 44.1 kHz up to 256";
    else
        m_problem = form.Check(channels);
    if (m_problem.empty() && !form.plain)
    {
        std::vector<uint32_t> lengths;
        const std::vector<int> filters = form.FilterSegmentCounts(channels);
        const std::vector<int> tables = form.TableSegmentCounts(channels);
        // Equal lengths are tested for every channel here because Segmentation ignores the result
        // of Lengths. Passing false for vary is enough, as a varied split falls back to the equal
        // one.
        for (int c = 0; c < channels && m_problem.empty(); ++c)
        {
            if (!Lengths(filters[size_t(c)], c, false, m_bitsPerChannel, kFilterResolution, DstPlanFilterMinBits,
                         lengths) ||
                !Lengths(tables[size_t(c)], c, false, m_bitsPerChannel, kTableResolution, DstPlanTableMinBits,
                         lengths))
                m_problem = "the frames are too short for that many segments";
        }
    }
}

uint32_t CDstEncoder::FirstSymbolProbability(int coefficient)
{
    // Masking the unsigned value also works for negative coefficients. A coefficient of 1 reverses
    // from 0000001 to 1000000 and gives 65; -1 has all seven bits set and gives 128, so the result
    // stays within 1 to 128.
    const uint32_t low = uint32_t(coefficient) & 0x7f;
    uint32_t reversed = 0;
    for (int i = 0; i < 7; ++i)
        reversed |= ((low >> i) & 1) << (6 - i);
    return reversed + 1;
}

CDstSegmentationPlan CDstEncoder::Segmentation(const std::vector<int>& counts, bool perChannel, uint32_t resolution,
                                               int minBits) const
{
    CDstSegmentationPlan plan;
    plan.sameForAllChannels = !perChannel;
    plan.resolution = resolution;
    // A shared segmentation is made from the count of channel 0 alone, which relies on
    // CDstForm::Check having refused unequal counts.
    const int written = perChannel ? m_channels : 1;
    plan.lengths.resize(size_t(written));
    for (int c = 0; c < written; ++c)
        Lengths(counts[size_t(c)], c, perChannel, m_bitsPerChannel, resolution, minBits, plan.lengths[size_t(c)]);
    // Without any length the resolution is not sent and counts as 1.
    bool any = false;
    for (const std::vector<uint32_t>& l : plan.lengths)
        any = any || !l.empty();
    if (!any)
        plan.resolution = 1;
    return plan;
}

// Numbers the tables in order of first use, since WriteMapping takes a number equal to the count
// so far as a new table. Two channels allow 4 tables, so a shared mapping of 5 segments becomes 0,
// 1, 0, 2, 3; with one channel the limit of 2 makes it 0, 1, 0, 1, 0.
CDstMappingPlan CDstEncoder::Mapping(const std::vector<int>& counts, bool perChannel, int* tables) const
{
    const uint32_t maxTables = uint32_t(2 * m_channels);
    CDstMappingPlan plan;
    plan.sameForAllChannels = !perChannel;
    const int written = perChannel ? m_channels : 1;
    plan.tables.resize(size_t(written));
    uint32_t count = 1;
    for (int c = 0; c < written; ++c)
    {
        for (int s = 0; s < counts[size_t(c)]; ++s)
        {
            uint32_t table = 0;
            // The first table must be 0, as the frame does not send it.
            if (c == 0 && s == 0)
                table = 0;
            else if (count == maxTables || s % 3 == 2 || (perChannel && c % 3 == 2 && s == 0))
                table = uint32_t(c + s) % count; // an earlier table again
            else
                table = count++;
            plan.tables[size_t(c)].push_back(table);
        }
    }
    *tables = int(count);
    return plan;
}

CDstEncodedFrame CDstEncoder::Encode(const uint8_t* const* channels) const
{
    const int bytesPerChannel = BytesPerChannel();
    DsdBytes interleaved(static_cast<size_t>(FrameBytes()));
    for (int b = 0; b < bytesPerChannel; ++b)
    {
        for (int c = 0; c < m_channels; ++c)
            interleaved[size_t(b) * size_t(m_channels) + size_t(c)] = channels[c][b];
    }
    CDstEncodedFrame result;
    result.bytes = DstPlainFrame(interleaved.data(), interleaved.size());
    if (m_form.plain || !m_problem.empty())
        return result;

    const int bits = m_bitsPerChannel;
    std::vector<std::vector<uint8_t>> bitsOf(static_cast<size_t>(m_channels), std::vector<uint8_t>(size_t(bits)));
    std::vector<CDstPackedBits> packed(static_cast<size_t>(m_channels));
    for (int c = 0; c < m_channels; ++c)
    {
        for (int n = 0; n < bits; ++n)
            bitsOf[size_t(c)][size_t(n)] = uint8_t((channels[c][n >> 3] >> (7 - (n & 7))) & 1);
        packed[size_t(c)] = CDstPackedBits::FromBits(bitsOf[size_t(c)].data(), bits);
    }

    CDstFramePlan plan;
    const std::vector<int> filterCounts = m_form.FilterSegmentCounts(m_channels);
    const std::vector<int> tableCounts = m_form.TableSegmentCounts(m_channels);
    plan.filterSegmentation =
        Segmentation(filterCounts, m_form.filterSegmentsPerChannel, kFilterResolution, DstPlanFilterMinBits);
    plan.tablesUseFilterSegmentation = !m_form.separateTableSegments;
    plan.tableSegmentation = plan.tablesUseFilterSegmentation
                                 ? plan.filterSegmentation
                                 : Segmentation(tableCounts, m_form.tableSegmentsPerChannel, kTableResolution,
                                                DstPlanTableMinBits);
    int filterCount = 0;
    int tableCount = 0;
    plan.filterMapping = Mapping(filterCounts, m_form.filterMapPerChannel, &filterCount);
    plan.tablesUseFilterMapping = m_form.tableMap == CDstForm::MapFromFilters;
    if (plan.tablesUseFilterMapping)
    {
        plan.tableMapping = plan.filterMapping;
        tableCount = filterCount;
    }
    else
    {
        plan.tableMapping = Mapping(tableCounts, m_form.tableMap == CDstForm::MapPerChannel, &tableCount);
    }
    plan.halfProbability.assign(size_t(m_channels), m_form.halfProbability);

    const std::vector<std::vector<uint8_t>> filterOf =
        BitMap(plan.filterSegmentation, plan.filterMapping, m_channels, bits);
    const std::vector<std::vector<uint8_t>> tableOf =
        BitMap(plan.tableSegmentation, plan.tableMapping, m_channels, bits);

    // Filters fitted to the bits they will predict.
    std::vector<std::vector<int16_t>> lookups;
    for (int f = 0; f < filterCount; ++f)
    {
        std::vector<CDstRegion> regions;
        for (int c = 0; c < m_channels; ++c)
        {
            int start = 0;
            for (int n = 1; n <= bits; ++n)
            {
                // Testing for the end first keeps filterOf from being read at index bits. Regions
                // follow the filter number, so neighbouring segments with the same filter become
                // one region, from start up to but not including n.
                if (n == bits || filterOf[size_t(c)][size_t(n)] != filterOf[size_t(c)][size_t(start)])
                {
                    if (filterOf[size_t(c)][size_t(start)] == f)
                        regions.push_back(CDstRegion{&packed[size_t(c)], start, n});
                    start = n;
                }
            }
        }
        const int order = m_form.orders[size_t(f) % m_form.orders.size()];
        CDstFilterPlan filter;
        filter.coefficients = DstFitFilter(regions, order);
        DstChooseCoding(true, filter.coefficients, m_form.filterCoding[size_t(f) % m_form.filterCoding.size()],
                        &filter.method, &filter.rice);
        plan.filters.push_back(filter);
        lookups.push_back(Lookup(filter.coefficients));
    }

    // Residuals: 1 where the sign of the prediction gave the bit.
    std::vector<int> halfBits(static_cast<size_t>(m_channels), 0);
    for (int c = 0; c < m_channels; ++c)
    {
        const std::vector<uint32_t>& first = plan.filterMapping.tables[plan.filterMapping.sameForAllChannels ? 0 : size_t(c)];
        // With half probability on, as many leading bits as the channel's first filter has
        // coefficients bypass the tables.
        halfBits[size_t(c)] =
            plan.halfProbability[size_t(c)] ? int(plan.filters[first[0]].coefficients.size()) : 0;
    }
    std::vector<std::vector<uint8_t>> residual(static_cast<size_t>(m_channels), std::vector<uint8_t>(size_t(bits)));
    std::vector<std::vector<uint16_t>> bucket(static_cast<size_t>(m_channels), std::vector<uint16_t>(size_t(bits)));
    std::vector<std::vector<uint64_t>> wrong(static_cast<size_t>(tableCount), std::vector<uint64_t>(kBuckets, 0));
    std::vector<std::vector<uint64_t>> total(static_cast<size_t>(tableCount), std::vector<uint64_t>(kBuckets, 0));
    for (int c = 0; c < m_channels; ++c)
    {
        uint64_t low = kStatusStart;
        uint64_t high = kStatusStart;
        for (int n = 0; n < bits; ++n)
        {
            const std::vector<int16_t>& lookup = lookups[filterOf[size_t(c)][size_t(n)]];
            int sum = 0;
            for (int k = 0; k < 8; ++k)
                sum += lookup[size_t(k) * 256 + ((low >> (8 * k)) & 0xff)];
            for (int k = 8; k < kLookupTables; ++k)
                sum += lookup[size_t(k) * 256 + ((high >> (8 * (k - 8))) & 0xff)];
            // The sum is cut to 16 bits: 128 coefficients of -256 over clear history bits make
            // 32768, which wraps to -32768. The magnitude is then taken as int, where 32768 fits.
            const int16_t prediction = int16_t(uint16_t(uint32_t(sum)));
            const uint8_t bit = bitsOf[size_t(c)][size_t(n)];
            const uint8_t r = uint8_t(bit ^ (prediction < 0 ? 1 : 0));
            const int magnitude = prediction < 0 ? -int(prediction) : int(prediction);
            // Each bucket spans 8 steps of magnitude: 100 falls in bucket 12, and 504 or more in
            // bucket 63.
            const uint16_t b = uint16_t(std::min(magnitude >> 3, kBuckets - 1));
            residual[size_t(c)][size_t(n)] = r;
            bucket[size_t(c)][size_t(n)] = b;
            // Bits coded at half probability use no table, so they must not weigh on its counts.
            if (n >= halfBits[size_t(c)])
            {
                const size_t t = tableOf[size_t(c)][size_t(n)];
                wrong[t][b] += r == 0 ? 1 : 0;
                total[t][b] += 1;
            }
            // The older word must shift first, as it takes over the top bit that low is about to
            // lose. The newest bit lands in bit 0, where coefficient 0 meets it in the next step.
            high = (high << 1) | (low >> 63);
            low = (low << 1) | bit;
        }
    }
    for (int t = 0; t < tableCount; ++t)
    {
        CDstTablePlan table;
        table.entries = DstTableFromCounts(wrong[size_t(t)], total[size_t(t)],
                                           m_form.lengths[size_t(t) % m_form.lengths.size()]);
        if (table.entries.size() > 1)
            DstChooseCoding(false, table.entries, m_form.tableCoding[size_t(t) % m_form.tableCoding.size()],
                            &table.method, &table.rice);
        plan.tables.push_back(table);
    }

    CDstArithmeticEncoder coder;
    coder.Encode(0, FirstSymbolProbability(plan.filters[0].coefficients[0]));
    // Symbols alternate between channels: bit n of every channel is coded before bit n + 1 of any.
    for (int n = 0; n < bits; ++n)
    {
        for (int c = 0; c < m_channels; ++c)
        {
            uint32_t p = kHalfProbability;
            if (n >= halfBits[size_t(c)])
            {
                const std::vector<int>& entries = plan.tables[tableOf[size_t(c)][size_t(n)]].entries;
                // Buckets past the end of a short table share its last entry: bucket 40 with 32
                // entries reads entry 31.
                p = uint32_t(entries[std::min(size_t(bucket[size_t(c)][size_t(n)]), entries.size() - 1)]);
            }
            coder.Encode(residual[size_t(c)][size_t(n)], p);
        }
    }
    DsdBytes coded = DstCodedFrame(plan, m_channels, bytesPerChannel, coder.Finish());
    // A tie in length goes to the coded frame.
    if (m_form.alwaysCoded || coded.size() <= result.bytes.size())
    {
        result.bytes.swap(coded);
        result.coded = true;
    }
    return result;
}
