// Decoding of one DST frame (the lossless coding of 1-bit audio) into its
// DSD bytes. A frame holds either the plain DSD bytes or side information
// (segmentation, mapping, prediction filters, probability tables) and the
// arithmetic-coded residual bits; each channel bit is predicted by a FIR
// filter over the channel's last 128 bits. One state serves one thread and
// is reused for every frame; nothing carries over from frame to frame.
#pragma once

#include "plugins/dsd/DstBitReader.h"

#include <cstdint>

enum
{
    DstMaxChannels = 6,
    // Rate multiple of 44.1 kHz: 64 for 2.8224 MHz.
    DstMaxRateMultiple = 256,
    DstMaxTablesPerChannel = 2,
    DstMaxFilterOrder = 128,
    DstMaxTableLength = 64,
    // Segment counts: one segmentation for all channels may hold one more.
    DstMaxFilterSegments = 4,
    DstMaxTableSegments = 8,
    DstSegmentSlots = DstMaxTableSegments + 1,
    DstMinFilterSegmentBits = 1024,
    DstMinTableSegmentBits = 32,
    // Bits per channel per frame for each unit of the rate multiple.
    DstBitsPerRateUnit = 588,
    DstStatusBytes = 16,
    DstLookupTables = 16
};

// Result codes of DstDecodeFrame.
enum
{
    DstOK = 0,
    DstErrorNegativeBits = 1,
    DstErrorTooManySegments = 2,
    DstErrorSegmentResolution = 3,
    DstErrorSegmentLength = 4,
    DstErrorTooManyTables = 5,
    DstErrorTableNumber = 6,
    DstErrorMappingNotShared = 7,
    DstErrorSegmentCountsDiffer = 8,
    DstErrorCoefficientMethod = 9,
    DstErrorCoefficientRange = 10,
    DstErrorTableMethod = 11,
    DstErrorTableEntryRange = 12,
    DstErrorStuffing = 13,
    DstErrorArithmeticCode = 14,
    DstErrorArithmeticDecoding = 15
};

// Which table kind a coded-table prediction serves.
enum
{
    DstTableFilter = 0,
    DstTableProbability = 1
};

// The fixed predictions by which filter coefficients and table entries may
// be sent: three methods of order 1, 2 and 3.
struct DstCodedPrediction
{
    enum
    {
        Methods = 3,
        MaxOrder = 3
    };
    int order[Methods];
    int coefficient[Methods][MaxOrder];
};

struct DstSegmentation
{
    // In bytes; 1 when no length was sent.
    int resolution;
    int count[DstMaxChannels];
    // In units of the resolution; the last segment of a channel is 0 and
    // runs to the end of the frame.
    int length[DstMaxChannels][DstSegmentSlots];
    bool sameForAllChannels;
};

struct DstMapping
{
    int table[DstMaxChannels][DstSegmentSlots];
    int count;
    bool sameForAllChannels;
};

struct DstDecoderState
{
    int channels;
    int rateMultiple;
    int bitsPerChannel;
    int bytesPerChannel;
    int frameBytes;
    int maxTables;

    // The current frame.
    int frameNumber;
    int frameLength;
    int64_t frameBits;
    bool dstCoded;

    bool tablesUseFilterSegmentation;
    DstSegmentation filterSegmentation;
    DstSegmentation tableSegmentation;
    bool tablesUseFilterMapping;
    DstMapping filterMapping;
    DstMapping tableMapping;
    bool halfProbability[DstMaxChannels];
    int halfProbabilityBits[DstMaxChannels];

    // Rows of DstMaxFilterOrder coefficients (9-bit signed), 0 beyond the
    // order; method -1 when sent plain.
    int filterOrder[DstMaxChannels * DstMaxTablesPerChannel];
    int filterMethod[DstMaxChannels * DstMaxTablesPerChannel];
    int filterRice[DstMaxChannels * DstMaxTablesPerChannel];
    int16_t** filterCoefficients;
    // Rows of DstMaxTableLength entries (1 to 128).
    int tableLength[DstMaxChannels * DstMaxTablesPerChannel];
    int tableMethod[DstMaxChannels * DstMaxTablesPerChannel];
    int tableRice[DstMaxChannels * DstMaxTablesPerChannel];
    int** tableEntries;

    DstCodedPrediction filterPrediction;
    DstCodedPrediction tablePrediction;

    // One row per channel, one byte per channel bit: the filter and the
    // probability table that apply to it.
    uint8_t** filterOfBit;
    uint8_t** tableOfBit;
    // One row per filter: DstLookupTables tables of 256 sums each.
    int16_t** filterLookup;

    // The arithmetic-coded data, one byte (0 or 1) per bit.
    uint8_t* codeBits;
    int64_t codeBitCount;
    int64_t codeBitCapacity;

    // Over a private copy of the frame.
    DstBitReader reader;
    uint8_t* frameCopy;
    int frameCopyCapacity;
};

// Clears the state and sets it up for channels (1 to 6) and the rate
// multiple (even, 2 to 256). 0 on success, 1 for refused sizes or a failed
// allocation (the state is then left cleared).
int DstInit(DstDecoderState* state, int channels, int rateMultiple);
// Decodes frameLength bytes into out, which must have room for
// channels x bytes per channel bytes: byte b of channel c at b x channels +
// c, the first bit in time in bit 7. 0 on success; on failure one of the
// codes above, and the output holds a frame of 0x55 bytes.
int DstDecodeFrame(DstDecoderState* state, const uint8_t* frame, uint8_t* out, int frameNumber, int frameLength);
// Frees what DstInit allocated; the state is cleared.
void DstClose(DstDecoderState* state);
// The text of a code; empty for 0, "Unknown" outside 0 to 15.
const char* DstErrorText(int code);

// Sets up the predictions of one table kind; another kind writes a line to
// the standard error stream and gives 1.
int DstSetupCodedPrediction(DstCodedPrediction* prediction, int tableKind);
