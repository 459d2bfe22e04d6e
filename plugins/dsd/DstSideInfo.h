// The side information of a DST-coded frame, read into the decoder state:
// the two segmentations, the two mappings, the filters and the probability
// tables. Each step gives 0 or the frame's error code.
#pragma once

#include "plugins/dsd/DstDecoder.h"

// One segmentation of at most maxSegments segments per channel (one more
// when it is shared by all channels), each at least minBits long.
int DstReadSegmentation(DstDecoderState* state, DstSegmentation* segmentation, int maxSegments, int minBits);
// The filter segmentation reused for the probability tables.
int DstCopySegmentationForTables(DstDecoderState* state);
// The table numbers of every segment; at most maxTables tables.
int DstReadMapping(DstDecoderState* state, const DstSegmentation& segmentation, DstMapping* mapping, int maxTables);
// The filter mapping reused for the probability tables.
int DstCopyMappingForTables(DstDecoderState* state);
// Every filter of the filter mapping, then the half-probability bit counts.
int DstReadFilters(DstDecoderState* state);
// Every probability table of the table mapping.
int DstReadTables(DstDecoderState* state);
