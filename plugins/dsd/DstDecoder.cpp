/*
 * Decodes one DST frame at a time into channel-interleaved DSD bytes. DstInit sizes the buffers of
 * a DstDecoderState for one channel count and rate, DstDecodeFrame then works only in those
 * buffers, and DstClose frees them. A frame is first copied into the state; its first bit tells
 * whether plain DSD bytes follow or coded ones. A coded frame passes through the side information,
 * the unpacking of the remaining bits to one byte each, the per-bit maps of filters and tables,
 * and last the loop that joins prediction and arithmetic decoding. Each stage reads on where the
 * last one left the shared bit reader, so their order is fixed.
 */
#include "plugins/dsd/DstDecoder.h"

#include "plugins/dsd/DstSideInfo.h"

#include <cstdlib>
#include <cstring>

namespace {

// posix_memalign accepts only a power of two that is a multiple of the pointer size, so a new
// value must stay one.
const int kAlignment = 16;
// The bits are 01010101, as many ones as zeros, which DSD plays as a level of zero.
const uint8_t kFailedFrameByte = 0x55;
// Every status byte at the start of a frame.
const uint64_t kStatusStart = 0xAAAAAAAAAAAAAAAAull;
const int kStuffingBits = 6;
// The arithmetic decoder's registers are 12 bits wide.
const uint32_t kRangeStart = 4095;
// Decode doubles the range until it is at least this again, so between calls the range lies from
// 2048 to 4095.
const uint32_t kRangeHalf = 2048;
const int kRegisterBits = 12;
// It may stop this many bits short of its data's end.
const int kCodeSlackBits = 7;
// Decode multiplies p by about range / 256, so 128 gives both outcomes nearly the same share.
const int kHalfProbability = 128;

// Rounds up to a multiple of kAlignment: 18 becomes 33 / 16 * 16 = 32, while 32 stays 32.
size_t RoundUp(size_t n)
{
    return (n + kAlignment - 1) / kAlignment * kAlignment;
}

// A row-pointer array over one aligned block of rows x perRow elements,
// each row starting aligned. Freed with FreeRows.
template <class T>
T** AllocateRows(int rows, size_t perRow)
{
    const size_t rowBytes = RoundUp(perRow * sizeof(T));
    T** pointers = static_cast<T**>(std::calloc(size_t(rows), sizeof(T*)));
    void* block = nullptr;
    // When the pointer array is missing the block is not requested at all, so freeing the pointers
    // alone is enough on both failures.
    if (!pointers || posix_memalign(&block, kAlignment, RoundUp(size_t(rows) * rowBytes)) != 0)
    {
        std::free(pointers);
        return nullptr;
    }
    std::memset(block, 0, size_t(rows) * rowBytes);
    for (int r = 0; r < rows; ++r)
        pointers[r] = reinterpret_cast<T*>(static_cast<uint8_t*>(block) + size_t(r) * rowBytes);
    return pointers;
}

// Row 0 points at the start of the shared block, so freeing it frees the elements of all rows. The
// pointers must therefore not be reordered. A null array is accepted, which lets DstClose run
// after an allocation that failed halfway.
template <class T>
void FreeRows(T**& rows)
{
    if (rows)
        std::free(rows[0]);
    std::free(rows);
    rows = nullptr;
}

// The count is rounded up before it is cleared, so the padding bytes are 0 too. The caller frees
// the result with free.
uint8_t* AllocateBytes(size_t count)
{
    void* block = nullptr;
    if (posix_memalign(&block, kAlignment, RoundUp(count)) != 0)
        return nullptr;
    std::memset(block, 0, RoundUp(count));
    return static_cast<uint8_t*>(block);
}

// Four bytes of 0 or 1 for the four bits of a nibble, the high bit first.
struct NibbleSpread
{
    uint8_t bytes[16][4];
    NibbleSpread()
    {
        for (int v = 0; v < 16; ++v)
        {
            for (int i = 0; i < 4; ++i)
                bytes[v][i] = uint8_t((v >> (3 - i)) & 1);
        }
    }
};

// For example, nibble 10 (binary 1010) spreads to the bytes 1, 0, 1, 0.
const NibbleSpread kSpread;

// Copies a frame that was stored uncoded. DecodeFrame has already taken the coding bit; one
// ignored bit and six stuffing bits complete the first byte. The output must hold frameBytes
// bytes. Bytes in the frame beyond those are not looked at.
int ReadPlainFrame(DstDecoderState* state, uint8_t* out)
{
    DstBitReader& reader = state->reader;
    uint32_t ignored = 0;
    uint32_t stuffing = 0;
    if (reader.ReadUnsigned(1, &ignored) != 0 || reader.ReadUnsigned(kStuffingBits, &stuffing) != 0)
        return DstErrorNegativeBits;
    if (stuffing != 0)
        return DstErrorStuffing;
    // The header took one whole byte, so the DSD bytes follow aligned.
    if (reader.BitsRemaining() < int64_t(state->frameBytes) * 8)
        return DstErrorNegativeBits;
    std::memcpy(out, reader.data + reader.bytePos, size_t(state->frameBytes));
    reader.bytePos += state->frameBytes;
    return DstOK;
}

// Reads the side information in its stored order: segmentation, mapping, the half-probability
// flags, filters, tables. When a sharing flag is set, the tables' own segmentation or mapping is
// absent from the bits and is copied from the filters' one. Reading it anyway would shift every
// field after it. The first error ends the reading.
int ReadSideInfo(DstDecoderState* state)
{
    DstBitReader& reader = state->reader;
    int bit = 0;
    if (reader.ReadBit(&bit) != 0)
        return DstErrorNegativeBits;
    state->tablesUseFilterSegmentation = bit != 0;
    int rc = DstReadSegmentation(state, &state->filterSegmentation, DstMaxFilterSegments, DstMinFilterSegmentBits);
    if (rc == DstOK)
    {
        rc = state->tablesUseFilterSegmentation
                 ? DstCopySegmentationForTables(state)
                 : DstReadSegmentation(state, &state->tableSegmentation, DstMaxTableSegments, DstMinTableSegmentBits);
    }
    if (rc != DstOK)
        return rc;

    if (reader.ReadBit(&bit) != 0)
        return DstErrorNegativeBits;
    state->tablesUseFilterMapping = bit != 0;
    // The mapping is read against the segmentation, so the segments have to be known first.
    rc = DstReadMapping(state, state->filterSegmentation, &state->filterMapping, state->maxTables);
    if (rc == DstOK)
    {
        rc = state->tablesUseFilterMapping
                 ? DstCopyMappingForTables(state)
                 : DstReadMapping(state, state->tableSegmentation, &state->tableMapping, state->maxTables);
    }
    if (rc != DstOK)
        return rc;
    for (int c = 0; c < state->channels; ++c)
    {
        if (reader.ReadBit(&bit) != 0)
            return DstErrorNegativeBits;
        state->halfProbability[c] = bit != 0;
    }
    rc = DstReadFilters(state);
    return rc == DstOK ? DstReadTables(state) : rc;
}

// The rest of the frame, one byte per bit.
int UnpackCodeBits(DstDecoderState* state)
{
    DstBitReader& reader = state->reader;
    const int64_t count = reader.BitsRemaining();
    if (count > state->codeBitCapacity)
        return DstErrorArithmeticDecoding;
    uint8_t* to = state->codeBits;
    // The side information may end inside a byte. With 3 bits left there and 2 whole bytes after
    // it, this loop writes 3 entries and the next one 16, which makes the 19 that BitsRemaining
    // counted. ReadBit cannot fail here, because the bits are already loaded.
    while (reader.bitsLeft > 0)
    {
        int bit = 0;
        reader.ReadBit(&bit);
        *to++ = uint8_t(bit);
    }
    for (int64_t i = reader.bytePos; i < reader.size; ++i)
    {
        const uint8_t b = reader.data[i];
        std::memcpy(to, kSpread.bytes[b >> 4], 4);
        std::memcpy(to + 4, kSpread.bytes[b & 15], 4);
        to += 8;
    }
    reader.bytePos = reader.size;
    state->codeBitCount = count;
    // The first code bit has to be 0. ArithmeticDecoder::Start relies on this check and begins at
    // the second bit.
    if (count > 0 && state->codeBits[0] != 0)
        return DstErrorArithmeticCode;
    return DstOK;
}

// Writes the table number of each segment over all the bits it covers, so that DecodeBits finds a
// filter or table by one index per bit. A segment of length 10 at resolution 4 covers 4 * 8 * 10 =
// 320 bits. The last segment takes whatever remains of the channel, and its length entry is not
// used. The earlier segments must end within bitsPerChannel.
void FillBitMap(const DstDecoderState* state, const DstSegmentation& segmentation, const DstMapping& mapping,
                uint8_t** map)
{
    for (int c = 0; c < state->channels; ++c)
    {
        int start = 0;
        for (int s = 0; s < segmentation.count[c]; ++s)
        {
            const bool last = s + 1 == segmentation.count[c];
            const int end = last ? state->bitsPerChannel : start + segmentation.resolution * 8 * segmentation.length[c][s];
            std::memset(map[c] + start, mapping.table[c][s], size_t(end - start));
            start = end;
        }
    }
}

// Table k of a filter holds, for every byte value i, the sum of the eight
// coefficients 8k to 8k + 7, each added when its bit of i is set and taken
// away when it is clear. Coefficients beyond the order are 0.
void BuildFilterLookup(DstDecoderState* state, int filter)
{
    const int16_t* c = state->filterCoefficients[filter];
    int16_t* lookup = state->filterLookup[filter];
    const int tables = (state->filterOrder[filter] + 7) / 8;
    for (int k = 0; k < tables; ++k)
    {
        int16_t* entry = lookup + k * 256;
        int16_t none = 0;
        for (int j = 0; j < 8; ++j)
            none = int16_t(none - c[8 * k + j]);
        entry[0] = none;
        for (int i = 1; i < 256; ++i)
        {
            int low = 0;
            while (!((i >> low) & 1))
                ++low;
            // Clearing the lowest set bit gives a smaller index that is already filled. Setting
            // that bit turns -c into +c, a difference of 2c. For i = 6 the lowest set bit is 1, so
            // entry[6] = entry[4] + 2 * c[8k + 1]. Going upward through i is therefore required.
            entry[i] = int16_t(entry[i & (i - 1)] + 2 * c[8 * k + low]);
        }
    }
}

// Decodes bits from the unpacked code, holding the current range and the position of the code
// within it. The bytes belong to the caller and must outlive the decoder.
struct ArithmeticDecoder
{
    const uint8_t* bits;
    int64_t count;
    int64_t pos;
    uint32_t range;
    uint32_t code;

    // Past the end the bits read as 0, but pos still counts up. DecodeBits needs that count to
    // tell how far the decoder ran over.
    uint32_t NextBit() { return pos < count ? bits[pos++] : (++pos, 0u); }

    void Start(const uint8_t* data, int64_t bitCount)
    {
        bits = data;
        count = bitCount;
        pos = 1;
        range = kRangeStart;
        code = 0;
        for (int i = 0; i < kRegisterBits; ++i)
            code = (code << 1) | NextBit();
    }

    // Splits the range into h for a 1 and ap for a 0, where p sets the size of ap. With range 4095
    // and p 128, ap is 15 * 128 = 1920 and h is 2175. A code of 2175 or more gives 0 and leaves
    // range 1920, which is doubled once to 3840 while one new bit enters the code. A smaller code
    // gives 1 with range 2175, and no bit is read.
    int Decode(uint32_t p)
    {
        // The rounding bit is combined with OR, not added: range 2176 gives 8 | 1 = 9, but range
        // 4095 gives 15 | 1 = 15. An addition would yield 16 there and put the decoder out of step
        // with the stream.
        const uint32_t ap = ((range >> 8) | ((range >> 7) & 1)) * p;
        const uint32_t h = range - ap;
        int bit;
        if (code >= h)
        {
            bit = 0;
            code -= h;
            range = ap;
        }
        else
        {
            bit = 1;
            range = h;
        }
        while (range < kRangeHalf)
        {
            range <<= 1;
            code = (code << 1) | NextBit();
        }
        return bit;
    }
};

// Mirrors the low seven bits: 1 becomes 64 and 3 becomes 96. The result stays within 0 to 127, so
// the caller's + 1 gives a probability from 1 to 128.
uint32_t Reverse7(uint32_t v)
{
    uint32_t r = 0;
    for (int i = 0; i < 7; ++i)
        r |= ((v >> i) & 1) << (6 - i);
    return r;
}

// Produces the DSD bits. For each bit the channel's filter predicts a value from the channel's
// last bits, the size of that value picks a probability, and the arithmetic decoder tells whether
// the predicted sign was right. All channels share one code stream, so bit n of every channel is
// decoded before bit n + 1 of any. The bit maps and the unpacked code must be ready beforehand.
int DecodeBits(DstDecoderState* state, uint8_t* out)
{
    // Everything the loop reads is held here: a store into the output may
    // alias any byte, and the state would be read again after each one.
    const int channels = state->channels;
    const int16_t* lookup[DstMaxChannels * DstMaxTablesPerChannel];
    int lookupTables[DstMaxChannels * DstMaxTablesPerChannel];
    for (int f = 0; f < state->filterMapping.count; ++f)
    {
        BuildFilterLookup(state, f);
        lookup[f] = state->filterLookup[f];
        lookupTables[f] = (state->filterOrder[f] + 7) >> 3;
    }
    const int* entries[DstMaxChannels * DstMaxTablesPerChannel];
    int lastEntry[DstMaxChannels * DstMaxTablesPerChannel];
    for (int t = 0; t < state->tableMapping.count; ++t)
    {
        entries[t] = state->tableEntries[t];
        lastEntry[t] = state->tableLength[t] - 1;
    }
    const uint8_t* filterOf[DstMaxChannels];
    const uint8_t* tableOf[DstMaxChannels];
    int halfUntil[DstMaxChannels];
    uint64_t statusLow[DstMaxChannels];
    uint64_t statusHigh[DstMaxChannels];
    for (int c = 0; c < channels; ++c)
    {
        filterOf[c] = state->filterOfBit[c];
        tableOf[c] = state->tableOfBit[c];
        // Bits before this position use the fixed half probability instead of a table. With the
        // flag clear the limit is 0, and the table serves from the first bit on.
        halfUntil[c] = state->halfProbability[c] ? state->halfProbabilityBits[c] : 0;
        statusLow[c] = kStatusStart;
        statusHigh[c] = kStatusStart;
    }

    ArithmeticDecoder ac;
    ac.Start(state->codeBits, state->codeBitCount);
    // The decoded value is dropped, but the call changes range, code and position. Without it, all
    // later bits would be decoded from the wrong state.
    ac.Decode(Reverse7(uint32_t(state->filterCoefficients[0][0]) & 0x7f) + 1);

    const int bytesPerChannel = state->bytesPerChannel;
    for (int b = 0; b < bytesPerChannel; ++b)
    {
        uint32_t byte[DstMaxChannels] = {0, 0, 0, 0, 0, 0};
        for (int n = b * 8; n < b * 8 + 8; ++n)
        {
            for (int c = 0; c < channels; ++c)
            {
                const int f = filterOf[c][n];
                const int16_t* table = lookup[f];
                const int tables = lookupTables[f];
                const uint64_t low = statusLow[c];
                const uint64_t high = statusHigh[c];
                int sum = 0;
                // Byte k of the history selects the entry in table k. The newest bit is bit 0 of
                // the low word, so coefficient 0 weighs the newest bit. Tables from 8 on read the
                // high word, which holds the older 64 bits.
                for (int k = 0; k < tables && k < 8; ++k)
                    sum += table[k * 256 + int((low >> (8 * k)) & 0xff)];
                for (int k = 8; k < tables; ++k)
                    sum += table[k * 256 + int((high >> (8 * (k - 8))) & 0xff)];
                // The sum is cut to 16 bits, matching the wrap of the lookup entries, so its sign
                // is that of the wrapped value.
                const int16_t prediction = int16_t(uint16_t(uint32_t(sum)));

                uint32_t p = kHalfProbability;
                if (n >= halfUntil[c])
                {
                    const int t = tableOf[c][n];
                    // A prediction of -100 gives 100 >> 3 = 12; in a table of 10 entries that is
                    // held to the last index, 9. The negation is done in int, so -32768 does not
                    // overflow.
                    int index = (prediction < 0 ? -int(prediction) : int(prediction)) >> 3;
                    if (index > lastEntry[t])
                        index = lastEntry[t];
                    p = uint32_t(entries[t][index]);
                }
                // A decoded 1 confirms the prediction and a 0 contradicts it. A prediction of 0 or
                // more stands for bit 1, so with a negative one a decoded 1 yields 0 and a decoded
                // 0 yields 1.
                const uint32_t bit = uint32_t(prediction < 0) ^ uint32_t(ac.Decode(p));
                byte[c] = (byte[c] << 1) | bit;
                // The top bit of the low word has to move over before the low word is shifted;
                // both use the values saved at the start of the step.
                statusHigh[c] = (high << 1) | (low >> 63);
                statusLow[c] = (low << 1) | bit;
            }
        }
        // The first bit decoded is the high bit of its byte. Channels alternate byte by byte: in
        // stereo, byte 3 of channel 1 goes to index 3 * 2 + 1 = 7.
        for (int c = 0; c < channels; ++c)
            out[size_t(b) * size_t(channels) + size_t(c)] = uint8_t(byte[c]);
    }
    // Stopping too early means that the bits and the decoded data do not belong together. With
    // 1000 code bits, a final position from 993 to 1012 is accepted.
    if (ac.pos < state->codeBitCount - kCodeSlackBits)
        return DstErrorArithmeticDecoding;
    // A whole frame ends with its register's bits at most: a decoder that
    // needed more than those past the end decoded a frame cut short.
    if (ac.pos > state->codeBitCount + kRegisterBits)
        return DstErrorNegativeBits;
    return DstOK;
}

int DecodeFrame(DstDecoderState* state, const uint8_t* frame, uint8_t* out, int frameNumber, int frameLength)
{
    // A state that was closed, or whose setup failed, is all zero and is refused here.
    if (!state->frameCopy || !out)
        return DstErrorNegativeBits;
    state->frameNumber = frameNumber;
    state->frameLength = frameLength;
    state->frameBits = int64_t(frameLength) * 8;
    // No frame needs more than a plain frame's bytes: a plain frame reads
    // no further and a longer coded frame is refused below.
    int copy = frame && frameLength > 0 ? frameLength : 0;
    if (copy > state->frameCopyCapacity)
        copy = state->frameCopyCapacity;
    if (copy > 0)
        std::memcpy(state->frameCopy, frame, size_t(copy));
    // A null frame or a length of 0 or less leaves the reader empty, so the first ReadBit fails
    // and the frame is reported as too short.
    state->reader.Reset(state->frameCopy, copy);

    int coded = 0;
    if (state->reader.ReadBit(&coded) != 0)
        return DstErrorNegativeBits;
    state->dstCoded = coded != 0;
    if (!state->dstCoded)
        return ReadPlainFrame(state, out);
    // Coding that does not save anything is sent plain; a longer coded
    // frame would also not fit the buffer of the arithmetic-coded bits.
    if (frameLength > state->frameCopyCapacity)
        return DstErrorArithmeticDecoding;

    int rc = ReadSideInfo(state);
    if (rc == DstOK)
        rc = UnpackCodeBits(state);
    if (rc != DstOK)
        return rc;
    FillBitMap(state, state->filterSegmentation, state->filterMapping, state->filterOfBit);
    FillBitMap(state, state->tableSegmentation, state->tableMapping, state->tableOfBit);
    return DecodeBits(state, out);
}

} // namespace

// Fills the fixed coefficients for one kind of table. Method m has order m + 1, and the places
// beyond its order are 0: method 1 of the probability tables has order 2 and the coefficients -16,
// 8, 0.
int DstSetupCodedPrediction(DstCodedPrediction* prediction, int tableKind)
{
    static const int kFilter[3][3] = {{-8, 0, 0}, {-16, 8, 0}, {-9, -5, 6}};
    static const int kTable[3][3] = {{-8, 0, 0}, {-16, 8, 0}, {-24, 24, -8}};
    if (tableKind != DstTableFilter && tableKind != DstTableProbability)
    {
        std::fputs("ERROR: Illegal table type\n", stderr);
        return 1;
    }
    const int(*coefficients)[3] = tableKind == DstTableFilter ? kFilter : kTable;
    for (int m = 0; m < DstCodedPrediction::Methods; ++m)
    {
        prediction->order[m] = m + 1;
        for (int t = 0; t < DstCodedPrediction::MaxOrder; ++t)
            prediction->coefficient[m][t] = coefficients[m][t];
    }
    return 0;
}

// Returns 0, or 1 with the state zeroed. The state is cleared without freeing anything, so one
// still in use has to go through DstClose first. For two channels at a multiple of 64, a channel
// has 64 * 588 = 37632 bits or 4704 bytes, the frame 9408 bytes and the copy buffer 9409.
int DstInit(DstDecoderState* state, int channels, int rateMultiple)
{
    std::memset(state, 0, sizeof(*state));
    // A channel holds rateMultiple x 588 bits a frame, whole bytes only for
    // an even multiple. The callers pass what a file says, unchecked.
    if (channels < 1 || channels > DstMaxChannels || rateMultiple < 2 || rateMultiple > DstMaxRateMultiple ||
        rateMultiple % 2 != 0)
        return 1;
    state->channels = channels;
    state->rateMultiple = rateMultiple;
    state->bitsPerChannel = rateMultiple * DstBitsPerRateUnit;
    state->bytesPerChannel = state->bitsPerChannel / 8;
    state->frameBytes = channels * state->bytesPerChannel;
    state->maxTables = DstMaxTablesPerChannel * channels;

    state->filterCoefficients = AllocateRows<int16_t>(state->maxTables, DstMaxFilterOrder);
    state->tableEntries = AllocateRows<int>(state->maxTables, DstMaxTableLength);
    state->filterOfBit = AllocateRows<uint8_t>(channels, size_t(state->bitsPerChannel));
    state->tableOfBit = AllocateRows<uint8_t>(channels, size_t(state->bitsPerChannel));
    state->filterLookup = AllocateRows<int16_t>(state->maxTables, DstLookupTables * 256);
    // A coded frame is at most as long as a plain one: the frame bytes and
    // its header byte.
    state->frameCopyCapacity = state->frameBytes + 1;
    // The unpacked code takes one byte per bit, hence eight times the size of the frame copy.
    state->codeBitCapacity = int64_t(state->frameCopyCapacity) * 8;
    state->codeBits = AllocateBytes(size_t(state->codeBitCapacity));
    state->frameCopy = AllocateBytes(size_t(state->frameCopyCapacity));
    if (!state->filterCoefficients || !state->tableEntries || !state->filterOfBit || !state->tableOfBit ||
        !state->filterLookup || !state->codeBits || !state->frameCopy ||
        DstSetupCodedPrediction(&state->filterPrediction, DstTableFilter) != 0 ||
        DstSetupCodedPrediction(&state->tablePrediction, DstTableProbability) != 0)
    {
        DstClose(state);
        return 1;
    }
    return 0;
}

// On an error the whole output frame is overwritten, since decoding may have stopped with part of
// it written. The output must hold frameBytes bytes. The next frame can still be decoded, as the
// reader, history and arithmetic decoder start afresh with each one.
int DstDecodeFrame(DstDecoderState* state, const uint8_t* frame, uint8_t* out, int frameNumber, int frameLength)
{
    const int rc = DecodeFrame(state, frame, out, frameNumber, frameLength);
    if (rc != DstOK && out)
        std::memset(out, kFailedFrameByte, size_t(state->frameBytes));
    return rc;
}

void DstClose(DstDecoderState* state)
{
    FreeRows(state->filterCoefficients);
    FreeRows(state->tableEntries);
    FreeRows(state->filterOfBit);
    FreeRows(state->tableOfBit);
    FreeRows(state->filterLookup);
    std::free(state->codeBits);
    std::free(state->frameCopy);
    // Clearing the pointers makes a second DstClose harmless and lets DecodeFrame recognise the
    // closed state.
    std::memset(state, 0, sizeof(*state));
}

const char* DstErrorText(int code)
{
    // Indexed directly by error code, so the order must follow the codes, and the bound below must
    // name the last one.
    static const char* const kTexts[] = {
        "",
        "A negative number of bits allocated",
        "Too many segments for this channel",
        "Invalid segment resolution",
        "Invalid segment length",
        "Too many tables for this frame",
        "Invalid table number for segment",
        "Mapping can't be the same for all channels",
        "Not same number of segments for filters and Ptables",
        "Invalid coefficient coding method",
        "Filter coefficient out of range",
        "Invalid Ptable coding method",
        "Ptable entry out of range",
        "Illegal stuffing pattern",
        "Illegal arithmetic code",
        "Arithmetic decoding error",
    };
    if (code < 0 || code > DstErrorArithmeticDecoding)
        return "Unknown";
    return kTexts[code];
}
