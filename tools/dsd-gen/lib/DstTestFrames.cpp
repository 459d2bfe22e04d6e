/*
 * Builds a small valid DST frame and, for each error code, frames that differ from it in one
 * respect. DstErrorFrames copies DstTestPlan, changes fields of the copy and lets Frame write it
 * with the unchanged plan's code bits. Where the error lies in the bytes or code bits instead, the
 * case edits those directly. The sizes in the cases are chosen so that the other limits still
 * hold, so a change to the base plan or to kResolution means checking them again.
 */
#include "tools/dsd-gen/lib/DstTestFrames.h"

#include "tools/dsd-gen/lib/CDstArithmeticEncoder.h"
#include "tools/dsd-gen/lib/CDstEncoder.h"

namespace {

const int kBitsPerRateUnit = 588;
// Segment lengths in units of this many bytes.
const uint32_t kResolution = 8;

int BytesPerChannel(int rateMultiple)
{
    // A rateMultiple of 64 gives 64 * 588 / 8 = 4704 bytes and 128 gives 9408. An odd multiple
    // would lose half a byte.
    return rateMultiple * kBitsPerRateUnit / 8;
}

// The code bits of the test plan: the unused first symbol, then a 1 (the
// prediction kept) for every bit with the probability 1 of both entries.
std::vector<uint8_t> TestCodeBits(const CDstFramePlan& plan, int channels, int rateMultiple)
{
    CDstArithmeticEncoder coder;
    coder.Encode(0, CDstEncoder::FirstSymbolProbability(plan.filters[0].coefficients[0]));
    // Two channels at 64 make 75264 symbols. Each is the likely one at 255 in 256, so together
    // they need only some 425 bits.
    const int symbols = channels * rateMultiple * kBitsPerRateUnit;
    for (int i = 0; i < symbols; ++i)
        coder.Encode(1, uint32_t(plan.tables[0].entries[0]));
    return coder.Finish();
}

// The plan's side information with the test plan's code bits, which keep a
// refused frame shorter than a plain one (a decoder refuses a longer coded
// frame before it reads any side information).
DsdBytes Frame(const CDstFramePlan& plan, int channels, int rateMultiple)
{
    return DstCodedFrame(plan, channels, BytesPerChannel(rateMultiple), TestCodeBits(DstTestPlan(channels), channels,
                                                                                    rateMultiple));
}

// Every channel with the same explicit lengths, written per channel.
CDstSegmentationPlan PerChannel(int channels, const std::vector<uint32_t>& lengths)
{
    CDstSegmentationPlan s;
    s.sameForAllChannels = false;
    s.resolution = kResolution;
    // n lengths make n + 1 segments, as the last one is implied; an empty list is one segment over
    // the whole frame.
    s.lengths.assign(size_t(channels), lengths);
    return s;
}

CDstSegmentationPlan Shared(const std::vector<uint32_t>& lengths, uint32_t resolution = kResolution)
{
    // sameForAllChannels keeps its default of true, so one list is enough.
    CDstSegmentationPlan s;
    s.resolution = resolution;
    s.lengths.assign(1, lengths);
    return s;
}

} // namespace

CDstFramePlan DstTestPlan(int channels)
{
    CDstFramePlan plan;
    // One empty list, not no list: channel 0 has a single segment, and its mapping below holds the
    // single table 0.
    plan.filterSegmentation.lengths.assign(1, {});
    plan.filterMapping.tables.assign(1, {0});
    plan.halfProbability.assign(size_t(channels), false);
    CDstFilterPlan filter;
    filter.coefficients = {64, -32};
    plan.filters.push_back(filter);
    CDstTablePlan table;
    // Tables follow the filters' segmentation and mapping by default, so the plan's own table
    // fields stay empty.
    table.entries = {1, 1};
    plan.tables.push_back(table);
    return plan;
}

DsdBytes DstValidTestFrame(int channels, int rateMultiple)
{
    return Frame(DstTestPlan(channels), channels, rateMultiple);
}

std::vector<CDstTestFrame> DstErrorFrames(int code, int channels, int rateMultiple)
{
    const CDstFramePlan base = DstTestPlan(channels);
    std::vector<CDstTestFrame> frames;
    // The frame is written at once, so a case may go on changing p afterwards. Such changes add up
    // within a case unless the field is replaced.
    const auto add = [&](const std::string& what, const CDstFramePlan& plan) {
        frames.push_back(CDstTestFrame{what, Frame(plan, channels, rateMultiple)});
    };
    CDstFramePlan p = base;
    // 588 units at 64 and 1176 at 128, with no remainder.
    const uint32_t units = uint32_t(BytesPerChannel(rateMultiple)) / kResolution;
    switch (code)
    {
    case 1:
    {
        DsdBytes cut = DstValidTestFrame(channels, rateMultiple);
        cut.resize(3);
        frames.push_back(CDstTestFrame{"a coded frame cut inside its filter", cut});
        const DsdBytes idle(static_cast<size_t>(channels * BytesPerChannel(rateMultiple)), 0x69);
        DsdBytes plain = DstPlainFrame(idle.data(), idle.size());
        plain.pop_back();
        frames.push_back(CDstTestFrame{"a plain frame one byte short", plain});
        frames.push_back(CDstTestFrame{"an empty frame", DsdBytes()});
        break;
    }
    case 2:
        // Four lengths of 100 units take 400 of 588, and the five of 90 below take 450, so the
        // segments are long enough and only their number is wrong.
        p.filterSegmentation = PerChannel(channels, {100, 100, 100, 100});
        add("five filter segments given per channel", p);
        p = base;
        p.filterSegmentation = Shared({90, 90, 90, 90, 90});
        add("six filter segments for all channels", p);
        break;
    case 3:
        p.filterSegmentation = Shared({100}, 0);
        add("resolution 0", p);
        // One unit of 4704 - 128 + 1 = 4577 bytes leaves 127 bytes, or 1016 bits, for the last
        // segment: just under the 1024 of DstPlanFilterMinBits.
        p.filterSegmentation = Shared({1}, uint32_t(BytesPerChannel(rateMultiple)) - 128 + 1);
        add("a resolution beyond the longest segment", p);
        break;
    case 4:
        // Ten units of 8 bytes are 640 bits, under the minimum of 1024. The second frame puts the
        // same short segment at the end.
        p.filterSegmentation = Shared({10});
        add("a filter segment of 640 bits", p);
        p.filterSegmentation = Shared({units - 10});
        add("a filter segment leaving 640 bits", p);
        break;
    case 5:
        // Three segments of every channel, each with a new filter: one
        // more than two per channel.
        p.filterSegmentation = PerChannel(channels, {100, 100});
        p.filterMapping.sameForAllChannels = false;
        p.filterMapping.tables.clear();
        // next runs on across the channels, so two channels get {0, 1, 2} and {3, 4, 5}: six
        // filters where four are allowed. Braces evaluate from left to right, which keeps the
        // numbers in order.
        for (int c = 0, next = 0; c < channels; ++c)
            p.filterMapping.tables.push_back({uint32_t(next++), uint32_t(next++), uint32_t(next++)});
        add("three new filters in every channel", p);
        break;
    case 6:
        p.filterSegmentation = Shared({100, 100});
        // Table 0 is implied and 1 is the first new one, so the next new filter would have to be
        // 2.
        p.filterMapping.tables = {{0, 1, 3}};
        add("filter 3 named while two exist", p);
        break;
    case 7:
        // One channel cannot have a segment count that differs from another's, so the list stays
        // empty.
        if (channels < 2)
            break;
        p.filterSegmentation = PerChannel(channels, {});
        p.filterSegmentation.lengths[0] = {100};
        p.filterMapping.tables = {{0, 1}};
        add("one mapping over channels of 2 and 1 segments", p);
        break;
    case 8:
        p.tablesUseFilterSegmentation = false;
        // The tables get two segments while the filters keep one, and tablesUseFilterMapping is
        // still true. At 400 bytes the first segment is well above the table minimum.
        p.tableSegmentation = Shared({100}, 4);
        add("tables take the filter mapping over other segment counts", p);
        break;
    case 9:
        // Three coefficients are all taken by the order, which leaves none to predict.
        p.filters[0].coefficients = {64, -32, 16};
        p.filters[0].method = 2;
        add("method 2 (order 3) for a filter of order 3", p);
        p.filters[0].method = 3;
        p.filters[0].coefficients = {64, -32, 16, 8, 4};
        add("the fourth coefficient method", p);
        break;
    case 10:
        // The prediction of 255 is 255; a difference of 20 leaves the range.
        p.filters[0].coefficients = {255, 275};
        // Nine plain bits cannot hold 275. Only a coded difference can carry a value out of range,
        // so the first value stays legal and the second breaks the limit.
        p.filters[0].method = 0;
        p.filters[0].rice = 3;
        add("a coefficient of 275", p);
        p.filters[0].coefficients = {-256, -300};
        add("a coefficient of -300", p);
        break;
    case 11:
        p.tables[0].method = 1;
        add("method 1 (order 2) for a table of length 2", p);
        break;
    case 12:
        p.tables[0].entries = {128, 140};
        // Coded for the same reason: seven plain bits have just enough values for 1 to 128.
        p.tables[0].method = 0;
        p.tables[0].rice = 2;
        add("an entry of 140", p);
        p.tables[0].entries = {1, 0};
        add("an entry of 0", p);
        break;
    case 13:
    {
        const DsdBytes idle(static_cast<size_t>(channels * BytesPerChannel(rateMultiple)), 0x69);
        frames.push_back(CDstTestFrame{"stuffing 000001", DstPlainFrame(idle.data(), idle.size(), 1)});
        // The two frames set the lowest and the highest of the six bits, so a check that misses
        // either end shows.
        frames.push_back(CDstTestFrame{"stuffing 100000", DstPlainFrame(idle.data(), idle.size(), 0x20)});
        break;
    }
    case 14:
    {
        std::vector<uint8_t> bits = TestCodeBits(base, channels, rateMultiple);
        // Only the first code bit changes; the side information stays valid.
        bits[0] = 1;
        frames.push_back(CDstTestFrame{"code bits starting with 1",
                                       DstCodedFrame(base, channels, BytesPerChannel(rateMultiple), bits)});
        break;
    }
    case 15:
    {
        std::vector<uint8_t> bits = TestCodeBits(base, channels, rateMultiple);
        // The added bits are zeros after a complete code, so the symbols before them still decode
        // as they did.
        bits.resize(bits.size() + 16, 0);
        frames.push_back(CDstTestFrame{"16 code bits left over",
                                       DstCodedFrame(base, channels, BytesPerChannel(rateMultiple), bits)});
        DsdBytes longer = DstValidTestFrame(channels, rateMultiple);
        // A plain frame has one leading byte, so this is one byte longer: for two channels at 64,
        // 9410 against 9409.
        longer.resize(size_t(channels * BytesPerChannel(rateMultiple)) + 2, 0);
        frames.push_back(CDstTestFrame{"a coded frame longer than a plain one", longer});
        break;
    }
    default:
        break;
    }
    return frames;
}
