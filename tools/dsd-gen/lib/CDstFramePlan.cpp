/*
 * Lays a planned DST frame out as bits. The side information goes out in a fixed order
 * (segmentations, mappings, half-probability flags, filters, tables) and the arithmetic code
 * follows it. Several field widths depend on what was written before them, so a reader can only
 * follow if that order and the running values behind the widths are kept.
 */
#include "tools/dsd-gen/lib/CDstFramePlan.h"

namespace {

// Weights are in eighths, one row per method, the nearest earlier value first.
const int kFilterPrediction[3][3] = {{-8, 0, 0}, {-16, 8, 0}, {-9, -5, 6}};
const int kTablePrediction[3][3] = {{-8, 0, 0}, {-16, 8, 0}, {-24, 24, -8}};

// Gives the bits needed for any value from 0 to x: 0 for 0, 3 for 5 and 4 for 8.
int Width(uint64_t x)
{
    int k = 0;
    while (k < 63 && (uint64_t(1) << k) <= x)
        ++k;
    return k;
}

void WriteSegmentation(CDstBitWriter& out, const CDstSegmentationPlan& plan, int channels, int bytesPerChannel,
                       int minBits)
{
    const uint64_t room = uint64_t(bytesPerChannel - minBits / 8);
    out.PutBit(plan.sameForAllChannels);
    bool resolutionWritten = false;
    const int written = plan.sameForAllChannels ? 1 : channels;
    for (int c = 0; c < written; ++c)
    {
        uint64_t remaining = room;
        if (size_t(c) < plan.lengths.size())
        {
            for (uint32_t length : plan.lengths[size_t(c)])
            {
                out.PutBit(0);
                if (!resolutionWritten)
                {
                    out.Put(plan.resolution, Width(room));
                    resolutionWritten = true;
                }
                // The width shrinks with the bytes left. With 4000 left and a resolution of 8, a
                // length takes 9 bits (up to 500); a length of 300 uses 2400 bytes, so the next
                // takes 8 bits (up to 200).
                out.Put(length, plan.resolution ? Width(remaining / plan.resolution) : 0);
                const uint64_t used = uint64_t(plan.resolution) * length;
                remaining = used < remaining ? remaining - used : 0;
            }
        }
        out.PutBit(1);
    }
}

void WriteMapping(CDstBitWriter& out, const CDstMappingPlan& plan, int channels)
{
    out.PutBit(plan.sameForAllChannels);
    uint64_t count = 1;
    const size_t written = plan.sameForAllChannels ? 1 : size_t(channels);
    for (size_t c = 0; c < written && c < plan.tables.size(); ++c)
    {
        for (size_t s = c == 0 ? 1 : 0; s < plan.tables[c].size(); ++s)
        {
            const uint32_t table = plan.tables[c][s];
            // The width covers the tables seen so far plus one new number, and using that number
            // raises the count. For 0, 1, 0, 2, 3 the first is not sent and the others take 1, 2,
            // 2 and 2 bits.
            out.Put(table, Width(count));
            if (table == count)
                ++count;
        }
    }
}

// The method, the leading values plainly, the Rice parameter and the
// differences to the prediction. A method without a prediction shorter than
// the values stops after the method, where a decoder refuses the frame.
template <class PutPlain>
void WriteCoded(CDstBitWriter& out, bool forFilter, int method, int rice, const std::vector<int>& values,
                PutPlain putPlain)
{
    out.Put(uint64_t(method), 2);
    const int order = DstPlanPredictionOrder(method);
    if (order == 0 || order >= int(values.size()))
        return;
    std::vector<int64_t> v(values.begin(), values.end());
    for (int k = 0; k < order; ++k)
        putPlain(values[size_t(k)]);
    out.Put(uint64_t(rice), 3);
    // Predictions use the true earlier values, not the differences, so that a reader can repeat
    // them exactly.
    for (size_t k = size_t(order); k < v.size(); ++k)
        out.PutRice(v[k] - DstPlanPredict(forFilter, method, v.data(), int(k)), rice);
}

} // namespace

int DstPlanPredictionOrder(int method)
{
    return method >= 0 && method < 3 ? method + 1 : 0;
}

// The result is the negative of x / 8, rounded with halves going down, and k must be at least the
// method's order. With filter method 1 and earlier values 10 and 4 (10 the nearer), x is -160 + 32
// = -128 and the prediction is 16.
int64_t DstPlanPredict(bool forFilter, int method, const int64_t* values, int k)
{
    const int(*weights)[3] = forFilter ? kFilterPrediction : kTablePrediction;
    int64_t x = 0;
    for (int t = 0; t < DstPlanPredictionOrder(method); ++t)
        x += weights[method][t] * values[k - t - 1];
    return x < 0 ? (-x + 3) / 8 : -((x + 4) / 8);
}

void WriteDstSideInfo(CDstBitWriter& out, const CDstFramePlan& plan, int channels, int bytesPerChannel)
{
    out.PutBit(1);
    out.PutBit(plan.tablesUseFilterSegmentation);
    WriteSegmentation(out, plan.filterSegmentation, channels, bytesPerChannel, DstPlanFilterMinBits);
    if (!plan.tablesUseFilterSegmentation)
        WriteSegmentation(out, plan.tableSegmentation, channels, bytesPerChannel, DstPlanTableMinBits);
    out.PutBit(plan.tablesUseFilterMapping);
    WriteMapping(out, plan.filterMapping, channels);
    if (!plan.tablesUseFilterMapping)
        WriteMapping(out, plan.tableMapping, channels);
    for (int c = 0; c < channels; ++c)
        out.PutBit(size_t(c) < plan.halfProbability.size() && plan.halfProbability[size_t(c)]);

    for (const CDstFilterPlan& f : plan.filters)
    {
        // Orders 1 to 128 are stored less 1 to fit 7 bits, so the coefficient list must not be
        // empty.
        out.Put(uint64_t(f.coefficients.size() - 1), 7);
        out.PutBit(f.method >= 0);
        const auto putPlain = [&out](int c) { out.PutSigned(c, 9); };
        if (f.method < 0)
        {
            for (int c : f.coefficients)
                putPlain(c);
        }
        else
        {
            WriteCoded(out, true, f.method, f.rice, f.coefficients, putPlain);
        }
    }
    for (const CDstTablePlan& t : plan.tables)
    {
        out.Put(uint64_t(t.entries.size() - 1), 6);
        if (t.entries.size() == 1)
            continue;
        out.PutBit(t.method >= 0);
        const auto putPlain = [&out](int e) { out.Put(uint64_t(e - 1), 7); };
        if (t.method < 0)
        {
            for (int e : t.entries)
                putPlain(e);
        }
        else
        {
            WriteCoded(out, false, t.method, t.rice, t.entries, putPlain);
        }
    }
}

DsdBytes DstCodedFrame(const CDstFramePlan& plan, int channels, int bytesPerChannel,
                       const std::vector<uint8_t>& codeBits)
{
    CDstBitWriter out;
    WriteDstSideInfo(out, plan, channels, bytesPerChannel);
    out.PutBits(codeBits);
    return out.Bytes();
}

DsdBytes DstPlainFrame(const uint8_t* bytes, size_t count, uint32_t stuffing)
{
    DsdBytes frame;
    frame.reserve(count + 1);
    // The mask keeps the top two bits clear, where a coded frame starts with a 1 bit; this is how
    // a reader tells them apart.
    frame.push_back(uint8_t(stuffing & 0x3f));
    frame.insert(frame.end(), bytes, bytes + count);
    return frame;
}
