/*
 * Turns the head of a DST-coded frame into the tables the decoder state holds, reading
 * state->reader strictly forward. The steps build on one another: a mapping needs the segment
 * counts of its segmentation, and filters and tables are read for as many numbers as their mapping
 * introduced. For the probability tables, segmentation and mapping are either read like those of
 * the filters or copied from them, after a check against the tables' own limits. Filters and
 * tables share ReadValues, to which they pass their plain reader, range and error codes. A step
 * that fails returns at once and may leave the state partly filled.
 */
#include "plugins/dsd/DstSideInfo.h"

namespace {

// Bits of a filter coefficient and of a stored table entry (entry - 1).
const int kCoefficientBits = 9;
const int kEntryBits = 7;
const int kMinCoefficient = -256;
const int kMaxCoefficient = 255;
const int kMinEntry = 1;
const int kMaxEntry = 128;

// The coded-table prediction: the weighted sum of the earlier values,
// divided by -8 and rounded.
int64_t Predict(const DstCodedPrediction& prediction, int method, const int64_t* previous)
{
    // previous points just past the newest earlier value, so coefficient 0 weighs previous[-1];
    // the caller must have order[method] values in front of it.
    int64_t x = 0;
    for (int t = 0; t < prediction.order[method]; ++t)
        x += int64_t(prediction.coefficient[method][t]) * previous[-t - 1];
    // Halves round down: a sum of 12 gives -(16 / 8) = -2 for -1.5, and -12 gives 15 / 8 = 1 for
    // 1.5. Integer division truncates toward zero, so each sign gets its own form with a
    // non-negative dividend.
    return x < 0 ? (-x + 3) / 8 : -((x + 4) / 8);
}

// A filter's coefficients or a table's entries: a bit that says whether
// they are coded; plain, count values through readPlain; coded, a method
// (methodError when its prediction is not shorter than count), the leading
// values plainly, the Rice parameter, then Rice-coded differences to the
// prediction, a value outside low to high giving rangeError. method is -1
// for plain values.
template <class ReadPlain>
int ReadValues(DstBitReader& reader, const DstCodedPrediction& prediction, int count, ReadPlain readPlain,
               int64_t low, int64_t high, int methodError, int rangeError, int64_t* values, int* method, int* rice)
{
    *method = -1;
    *rice = 0;
    int coded = 0;
    if (reader.ReadBit(&coded) != 0)
        return DstErrorNegativeBits;
    // Plain values are the case in which all count values lead.
    int leading = count;
    uint32_t m = 0;
    if (coded)
    {
        if (reader.ReadUnsigned(2, &m) != 0)
            return DstErrorNegativeBits;
        // Only three methods exist; the fourth value has no prediction.
        if (m >= uint32_t(DstCodedPrediction::Methods) || prediction.order[m] >= count)
            return methodError;
        // The prediction looks back order values, so that many must be present before the first
        // difference.
        leading = prediction.order[m];
    }
    for (int k = 0; k < leading; ++k)
    {
        if (readPlain(&values[k]) != 0)
            return DstErrorNegativeBits;
    }
    if (!coded)
        return DstOK;
    uint32_t r = 0;
    if (reader.ReadUnsigned(3, &r) != 0)
        return DstErrorNegativeBits;
    for (int k = leading; k < count; ++k)
    {
        int64_t difference = 0;
        if (reader.ReadRice(int(r), &difference) != 0)
            return DstErrorNegativeBits;
        // The prediction reads backwards from values[k], over values already rebuilt; checking
        // each one at once keeps a value out of range from feeding the next prediction.
        values[k] = Predict(prediction, int(m), &values[k]) + difference;
        if (values[k] < low || values[k] > high)
            return rangeError;
    }
    *method = int(m);
    *rice = int(r);
    return DstOK;
}

} // namespace

// Each length is announced by a 0 bit, and a 1 bit ends the channel. The last segment has no
// length in the stream, so a channel that ends at once has one segment covering the whole frame.
int DstReadSegmentation(DstDecoderState* state, DstSegmentation* segmentation, int maxSegments, int minBits)
{
    DstBitReader& reader = state->reader;
    // The longest a segment may be in bytes, when one other follows.
    const int64_t room = state->bytesPerChannel - minBits / 8;
    int bit = 0;
    if (reader.ReadBit(&bit) != 0)
        return DstErrorNegativeBits;
    segmentation->sameForAllChannels = bit != 0;

    // One resolution serves the whole segmentation: it is sent just before the first length of
    // whichever channel has one, and stays 1 if none does.
    bool haveResolution = false;
    int64_t resolution = 1;
    const int readChannels = segmentation->sameForAllChannels ? 1 : state->channels;
    for (int c = 0; c < readChannels; ++c)
    {
        int lengths = 0;
        int64_t remaining = room;
        int64_t covered = 0;
        for (;;)
        {
            int endOfChannel = 0;
            if (reader.ReadBit(&endOfChannel) != 0)
                return DstErrorNegativeBits;
            if (endOfChannel)
                break;
            // A shared segmentation may send maxSegments lengths and so have maxSegments + 1
            // segments; with 8 that fills the 9 slots of a row. The error comes only when a
            // further length is announced.
            if (segmentation->sameForAllChannels && lengths == maxSegments)
                return DstErrorTooManySegments;
            if (!haveResolution)
            {
                uint32_t v = 0;
                if (reader.ReadUnsigned(DstFieldWidth(room), &v) != 0)
                    return DstErrorNegativeBits;
                if (v == 0 || int64_t(v) > room)
                    return DstErrorSegmentResolution;
                resolution = v;
                haveResolution = true;
            }
            uint32_t length = 0;
            // The field width follows from the largest length that still fits, so remaining must
            // go down with every length or the following fields would be read at the wrong width.
            if (reader.ReadUnsigned(DstFieldWidth(remaining / resolution), &length) != 0)
                return DstErrorNegativeBits;
            const int64_t bits = resolution * 8 * int64_t(length);
            // Taking off minBits keeps room for the last segment, whose length is not sent. With
            // 37632 bits per channel and minBits 1024, a first segment may take at most 36608
            // bits.
            if (bits < minBits || bits > state->bitsPerChannel - covered - minBits)
                return DstErrorSegmentLength;
            segmentation->length[c][lengths++] = int(length);
            covered += bits;
            remaining -= resolution * int64_t(length);
            // Separate segmentations stop one length earlier: the maxSegments-th length would
            // already make maxSegments + 1 segments, so it is refused before the next end bit is
            // read.
            if (!segmentation->sameForAllChannels && lengths == maxSegments)
                return DstErrorTooManySegments;
        }
        segmentation->length[c][lengths] = 0;
        segmentation->count[c] = lengths + 1;
    }
    if (segmentation->sameForAllChannels)
    {
        // The mapping step looks up counts by channel, so a shared segmentation is spread over
        // every channel's row.
        for (int c = 1; c < state->channels; ++c)
        {
            segmentation->count[c] = segmentation->count[0];
            for (int s = 0; s < segmentation->count[0]; ++s)
                segmentation->length[c][s] = segmentation->length[0][s];
        }
    }
    segmentation->resolution = int(resolution);
    return DstOK;
}

int DstCopySegmentationForTables(DstDecoderState* state)
{
    const DstSegmentation& from = state->filterSegmentation;
    DstSegmentation& to = state->tableSegmentation;
    for (int c = 0; c < state->channels; ++c)
    {
        if (from.count[c] > DstMaxTableSegments)
            return DstErrorTooManySegments;
        // The last segment is left out, since its stored length of 0 stands for the rest of the
        // frame and would fail the test.
        for (int s = 0; s + 1 < from.count[c]; ++s)
        {
            if (int64_t(from.resolution) * 8 * from.length[c][s] < DstMinTableSegmentBits)
                return DstErrorSegmentLength;
        }
    }
    to = from;
    return DstOK;
}

// Tables are numbered in order of first use: a number below count reuses a table, and one equal to
// count introduces the next. After the implied 0, the numbers 1, 0, 2 give three tables, so every
// number below count belongs to some segment.
int DstReadMapping(DstDecoderState* state, const DstSegmentation& segmentation, DstMapping* mapping, int maxTables)
{
    DstBitReader& reader = state->reader;
    int bit = 0;
    if (reader.ReadBit(&bit) != 0)
        return DstErrorNegativeBits;
    mapping->sameForAllChannels = bit != 0;
    mapping->table[0][0] = 0;
    int count = 1;
    const int readChannels = mapping->sameForAllChannels ? 1 : state->channels;
    for (int c = 0; c < readChannels; ++c)
    {
        // The first segment of channel 0 has table 0 without a number in the stream, so reading
        // starts at segment 1 there.
        for (int s = c == 0 ? 1 : 0; s < segmentation.count[c]; ++s)
        {
            uint32_t table = 0;
            if (reader.ReadUnsigned(DstFieldWidth(count), &table) != 0)
                return DstErrorNegativeBits;
            // A number above count would skip a table and leave a gap in the numbering.
            if (int(table) > count)
                return DstErrorTableNumber;
            if (int(table) == count && ++count > maxTables)
                return DstErrorTooManyTables;
            mapping->table[c][s] = int(table);
        }
    }
    if (mapping->sameForAllChannels)
    {
        for (int c = 1; c < state->channels; ++c)
        {
            // One row of numbers fits all channels only if they have equally many segments; the
            // segmentation itself need not be shared.
            if (segmentation.count[c] != segmentation.count[0])
                return DstErrorMappingNotShared;
            for (int s = 0; s < segmentation.count[0]; ++s)
                mapping->table[c][s] = mapping->table[0][s];
        }
    }
    mapping->count = count;
    return DstOK;
}

int DstCopyMappingForTables(DstDecoderState* state)
{
    for (int c = 0; c < state->channels; ++c)
    {
        // The copied numbers are matched to table segments by index, so only the counts must
        // agree; the segment lengths may differ.
        if (state->filterSegmentation.count[c] != state->tableSegmentation.count[c])
            return DstErrorSegmentCountsDiffer;
    }
    if (state->filterMapping.count > state->maxTables)
        return DstErrorTooManyTables;
    state->tableMapping = state->filterMapping;
    return DstOK;
}

int DstReadFilters(DstDecoderState* state)
{
    DstBitReader& reader = state->reader;
    const DstCodedPrediction& prediction = state->filterPrediction;
    for (int f = 0; f < state->filterMapping.count; ++f)
    {
        uint32_t v = 0;
        if (reader.ReadUnsigned(7, &v) != 0)
            return DstErrorNegativeBits;
        // Seven bits hold order - 1, so the order is 1 to 128 and fits both values and a row.
        const int order = int(v) + 1;
        int64_t values[DstMaxFilterOrder];
        const auto readPlain = [&reader](int64_t* value) {
            int32_t c = 0;
            const int rc = reader.ReadSigned(kCoefficientBits, &c);
            *value = c;
            return rc;
        };
        const int rc = ReadValues(reader, prediction, order, readPlain, kMinCoefficient, kMaxCoefficient,
                                  DstErrorCoefficientMethod, DstErrorCoefficientRange, values, &state->filterMethod[f],
                                  &state->filterRice[f]);
        if (rc != DstOK)
            return rc;
        state->filterOrder[f] = order;
        int16_t* row = state->filterCoefficients[f];
        // The whole row is written because the state is reused: a shorter filter would otherwise
        // keep the tail of an earlier frame's longer one.
        for (int k = 0; k < DstMaxFilterOrder; ++k)
            row[k] = k < order ? int16_t(values[k]) : 0;
    }
    // This needs the orders just read: a channel whose first segment uses a filter of order 32
    // gets a count of 32.
    for (int c = 0; c < state->channels; ++c)
        state->halfProbabilityBits[c] = state->filterOrder[state->filterMapping.table[c][0]];
    return DstOK;
}

int DstReadTables(DstDecoderState* state)
{
    DstBitReader& reader = state->reader;
    const DstCodedPrediction& prediction = state->tablePrediction;
    for (int t = 0; t < state->tableMapping.count; ++t)
    {
        uint32_t v = 0;
        if (reader.ReadUnsigned(6, &v) != 0)
            return DstErrorNegativeBits;
        // Six bits hold length - 1, so a table has 1 to 64 entries.
        const int length = int(v) + 1;
        int64_t values[DstMaxTableLength];
        const auto readPlain = [&reader](int64_t* value) {
            uint32_t e = 0;
            const int rc = reader.ReadUnsigned(kEntryBits, &e);
            *value = int64_t(e) + 1;
            return rc;
        };
        // A table of one entry skips ReadValues, so what an earlier frame left here is reset
        // first.
        state->tableMethod[t] = -1;
        state->tableRice[t] = 0;
        // A table of one entry sends neither the coded bit nor the entry.
        values[0] = kMaxEntry;
        if (length > 1)
        {
            const int rc = ReadValues(reader, prediction, length, readPlain, kMinEntry, kMaxEntry, DstErrorTableMethod,
                                      DstErrorTableEntryRange, values, &state->tableMethod[t], &state->tableRice[t]);
            if (rc != DstOK)
                return rc;
        }
        state->tableLength[t] = length;
        for (int k = 0; k < DstMaxTableLength; ++k)
            state->tableEntries[t][k] = k < length ? int(values[k]) : 0;
    }
    return DstOK;
}
