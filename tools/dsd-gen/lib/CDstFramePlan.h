// What a DST frame's side information says, field by field, and the writer
// that puts it into bits exactly as a decoder reads them. The writer checks
// nothing: the hand-built frames of the error tests are plans with one bad
// field. Field widths follow what has been written so far, as the decoder's
// do: the width w(x) is the smallest k with 2^k > x.
#pragma once

#include "tools/dsd-gen/lib/CDstBitWriter.h"

#include <cstdint>
#include <vector>

struct CDstSegmentationPlan
{
    bool sameForAllChannels = true;
    // In bytes, written with the first length of the frame.
    uint32_t resolution = 1;
    // The explicit segment lengths of each channel in units of the
    // resolution (only channel 0 when shared); the last segment of a
    // channel is not written and runs to the end of the frame.
    std::vector<std::vector<uint32_t>> lengths;
};

struct CDstMappingPlan
{
    bool sameForAllChannels = true;
    // Table of each segment of each channel (only channel 0 when shared);
    // the very first is table 0 and not written.
    std::vector<std::vector<uint32_t>> tables;
};

struct CDstFilterPlan
{
    // Nine-bit signed; the order is the count.
    std::vector<int> coefficients;
    // -1 plain, else the coded-table method (0 to 2; 3 is written as it is).
    int method = -1;
    int rice = 0;
};

struct CDstTablePlan
{
    // 1 to 128; a table of one entry writes none.
    std::vector<int> entries;
    int method = -1;
    int rice = 0;
};

struct CDstFramePlan
{
    bool tablesUseFilterSegmentation = true;
    CDstSegmentationPlan filterSegmentation;
    CDstSegmentationPlan tableSegmentation;
    bool tablesUseFilterMapping = true;
    CDstMappingPlan filterMapping;
    CDstMappingPlan tableMapping;
    std::vector<bool> halfProbability;
    std::vector<CDstFilterPlan> filters;
    std::vector<CDstTablePlan> tables;
};

enum
{
    DstPlanFilterMinBits = 1024,
    DstPlanTableMinBits = 32
};

// The coded-table predictions: method m of order m + 1.
int DstPlanPredictionOrder(int method);
// The prediction of value k from the values before it, for filter
// coefficients or for table entries.
int64_t DstPlanPredict(bool forFilter, int method, const int64_t* values, int k);

// The DST-coded bit and the side information.
void WriteDstSideInfo(CDstBitWriter& out, const CDstFramePlan& plan, int channels, int bytesPerChannel);
// A coded frame: side information, then the arithmetic-coded bits.
DsdBytes DstCodedFrame(const CDstFramePlan& plan, int channels, int bytesPerChannel,
                       const std::vector<uint8_t>& codeBits);
// A plain frame: the DST-coded bit 0, a free bit, six stuffing bits and the
// interleaved DSD bytes.
DsdBytes DstPlainFrame(const uint8_t* bytes, size_t count, uint32_t stuffing = 0);
