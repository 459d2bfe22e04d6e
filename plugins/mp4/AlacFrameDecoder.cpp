/*
 * Decodes a packet element by element with work buffers that Init allocates, so Init must succeed
 * before Decode. Decode reads 3-bit tags and hands audio elements to DecodeElement. A compressed
 * element goes from residuals in m_predictor through the predictor into m_mixU and m_mixV, and
 * from there to the AlacSampleWriter together with its split-off low bytes; an uncompressed one is
 * read straight into the mix buffers. Each audio element overwrites these buffers, so one decoder
 * cannot run two Decode calls at once.
 */
#include "plugins/mp4/AlacFrameDecoder.h"

#include "plugins/mp4/AlacAdaptiveGolomb.h"
#include "plugins/mp4/AlacPredictor.h"
#include "plugins/mp4/AlacSampleWriter.h"

#include <new>

namespace {

// Element tags of a packet.
enum : uint32_t
{
    SingleChannel = 0,
    ChannelPair = 1,
    CouplingChannel = 2,
    LowFrequency = 3,
    DataStream = 4,
    ProgramConfig = 5,
    Fill = 6,
    End = 7
};

const unsigned MaxChannels = 8;
const unsigned MaxCoefficients = 32;
// The largest shift the 32-bit arithmetic of un-mixing and the Rice mask take.
const unsigned MaxShift = 31;

bool KnownBitDepth(unsigned depth)
{
    return depth == 16 || depth == 20 || depth == 24 || depth == 32;
}

// What one channel of a compressed element carries before its residuals.
struct ChannelHeader
{
    // Non-zero asks for an extra first-order pass before the predictor.
    unsigned mode = 0;
    unsigned shift = 0;
    // Scales the cookie's pb in quarters: 4 leaves it unchanged.
    unsigned riceFactor = 0;
    unsigned count = 0;
    int16_t coefs[MaxCoefficients] = {};
};

void ReadChannelHeader(AlacBitCursor& bits, ChannelHeader& h)
{
    // Two packed bytes: 0x09 and 0x88 give mode 0, shift 9, riceFactor 4 and count 8. The count
    // has five bits, so at most 31 coefficients go into the 32 places.
    const uint32_t prediction = bits.Read(8);
    h.mode = prediction >> 4;
    h.shift = prediction & 15;
    const uint32_t rice = bits.Read(8);
    h.riceFactor = rice >> 5;
    h.count = rice & 31;
    for (unsigned i = 0; i < h.count; ++i)
        h.coefs[i] = int16_t(bits.Read(16));
}

// Data stream element: its bytes are skipped.
int SkipDataStream(AlacBitCursor& bits)
{
    bits.Read(4); // instance tag
    const bool align = bits.ReadOne() != 0;
    uint32_t count = bits.Read(8);
    // 255 announces a second length byte, so the length can reach 510.
    if (count == 255)
        count += bits.Read(8);
    if (align)
        bits.ByteAlign();
    bits.Advance(uint64_t(count) * 8);
    return bits.BitsLeft() < 0 ? AlacParamError : 0;
}

// Fill element: its bytes are skipped.
int SkipFill(AlacBitCursor& bits)
{
    uint32_t count = bits.Read(4);
    // 15 is an escape: a next byte of 10 gives 14 + 10 = 24 bytes.
    if (count == 15)
        count = 14 + bits.Read(8);
    bits.Advance(uint64_t(count) * 8);
    return bits.BitsLeft() < 0 ? AlacParamError : 0;
}

} // namespace

int AlacFrameDecoder::Init(const uint8_t* cookie, size_t size)
{
    // Dropping the old buffers first makes a refused cookie leave the decoder unready, even after
    // an earlier success.
    m_mixU.reset();
    m_mixV.reset();
    m_predictor.reset();
    m_shifts.reset();
    AlacCookieConfig config;
    const int found = AlacCookieConfig::FromCookie(cookie, size, config);
    if (found != 0)
        return found;
    if (config.compatibleVersion != 0 || config.frameLength == 0 || config.frameLength > MaxFrameLength ||
        !KnownBitDepth(config.bitDepth) || config.kb > MaxShift)
        return AlacParamError;
    if (config.numChannels < 1 || config.numChannels > MaxChannels)
        return AlacMemoryError;
    const size_t n = config.frameLength;
    m_mixU.reset(new (std::nothrow) int32_t[n]());
    m_mixV.reset(new (std::nothrow) int32_t[n]());
    m_predictor.reset(new (std::nothrow) int32_t[n]());
    m_shifts.reset(new (std::nothrow) uint16_t[2 * n]());
    if (!m_mixU || !m_mixV || !m_predictor || !m_shifts)
    {
        // IsReady looks at m_mixU alone, so releasing it is enough to mark the failure.
        m_mixU.reset();
        return AlacMemoryError;
    }
    m_config = config;
    return 0;
}

int AlacFrameDecoder::Decode(AlacBitCursor& bits, uint8_t* output, size_t outputBytes, uint32_t samples,
                             uint32_t channels, uint32_t* decoded)
{
    if (!IsReady() || !output || !decoded || channels == 0 || samples > m_config.frameLength)
        return AlacParamError;
    const unsigned bytes = AlacSampleWriter::BytesPerSample(m_config.bitDepth);
    // Multiplied in 64 bits, since a product wrapped at 32 bits could let a short output pass.
    if (uint64_t(samples) * channels * bytes > outputBytes)
        return AlacParamError;

    AlacSampleWriter out(output, m_config.bitDepth, channels);
    m_activeElements = 0;
    *decoded = samples;
    // A partial element lowers n, which then also holds for later elements without a count of
    // their own and for the silence.
    uint32_t n = samples;
    uint32_t channel = 0;
    bool audio = false;
    int status = 0;
    while (status == 0)
    {
        if (bits.AtEnd())
            return AlacParamError;
        const uint32_t tag = bits.Read(3);
        switch (tag)
        {
        case SingleChannel:
        case LowFrequency:
        case ChannelPair:
        {
            // Only a pair needs a fit check, because the loop goes on only while at least one
            // channel is free. With three output channels, a pair arriving at channel 2 leaves
            // that channel silent.
            const bool pair = tag == ChannelPair;
            // A pair that does not fit the output ends the packet here.
            if (pair && channel + 2 > channels)
                goto silence;
            status = DecodeElement(bits, pair, samples, n, out, channel);
            if (status != 0)
                return status;
            channel += pair ? 2 : 1;
            audio = true;
            *decoded = n;
            break;
        }
        case DataStream:
            status = SkipDataStream(bits);
            break;
        case Fill:
            status = SkipFill(bits);
            break;
        case End:
            bits.ByteAlign();
            // Nothing was written, so nothing may be delivered.
            if (!audio)
            {
                *decoded = 0;
                return 0;
            }
            goto silence;
        default: // coupling channel, program configuration
            status = AlacParamError;
            break;
        }
        // Once every output channel is filled the packet is done; its End tag is not read.
        if (channel >= channels)
            return status;
    }

silence:
    // Also reached when a failed skip or a refused tag ends the loop: the remaining channels are
    // silenced, but the error is still returned.
    for (; channel < channels; ++channel)
        out.WriteSilence(channel, n);
    return status;
}

int AlacFrameDecoder::DecodeElement(AlacBitCursor& bits, bool pair, uint32_t requested, uint32_t& n,
                                    AlacSampleWriter& out, uint32_t channel)
{
    m_activeElements |= 1u << bits.Read(4);
    if (bits.Read(12) != 0)
        return AlacParamError;
    // Bit 3 is partial, bits 2 and 1 the shifted bytes, bit 0 escaped: 10 means a partial,
    // compressed element with one shifted byte.
    const uint32_t flags = bits.Read(4);
    const bool partial = (flags & 8) != 0;
    const unsigned shiftedBytes = (flags >> 1) & 3;
    const bool escaped = (flags & 1) != 0;
    // Three bytes would not fit the 16-bit entries of m_shifts.
    if (shiftedBytes == 3)
        return AlacParamError;
    if (partial)
    {
        const uint32_t high = bits.Read(16);
        const uint32_t count = high << 16 | bits.Read(16);
        // The work buffers hold frameLength values and requested never exceeds that, so this keeps
        // the writes below in bounds.
        if (count > requested)
            return AlacParamError;
        n = count;
    }
    const unsigned depth = m_config.bitDepth;
    const unsigned channelCount = pair ? 2 : 1;
    int32_t* mix[2] = {m_mixU.get(), m_mixV.get()};

    if (!escaped)
    {
        const unsigned mixShift = bits.Read(8);
        // The factor is signed: 0xFF means -1.
        const int32_t mixFactor = int8_t(bits.Read(8));
        ChannelHeader headers[2];
        for (unsigned c = 0; c < channelCount; ++c)
            ReadChannelHeader(bits, headers[c]);
        // A pair needs one bit more, as a difference of two samples can. 24-bit pairs with one
        // shifted byte use 24 - 8 + 1 = 17 bits; a 32-bit pair without shifted bytes would need 33
        // and is refused.
        const int chanBits = int(depth) - int(8 * shiftedBytes) + (pair ? 1 : 0);
        if (chanBits < 1 || chanBits > 32 || (pair && mixShift > MaxShift))
            return AlacParamError;
        // The low bytes come first in the packet but are read last.
        AlacBitCursor shiftBits = bits;
        // A skip past the end is caught by AlacDecodeResiduals, which checks the position. Once it
        // succeeds, the low bytes in front of the residuals lie inside the packet too.
        if (shiftedBytes)
            bits.Advance(uint64_t(8 * shiftedBytes) * n * channelCount);
        for (unsigned c = 0; c < channelCount; ++c)
        {
            const ChannelHeader& h = headers[c];
            AlacGolombParams params;
            params.mb = m_config.mb;
            params.pb = uint32_t(m_config.pb) * h.riceFactor / 4;
            params.kb = m_config.kb;
            const int status = AlacDecodeResiduals(bits, m_predictor.get(), n, params, unsigned(chanBits));
            if (status != 0)
                return status;
            // Count 31 may run in place and returns before it touches the coefficients, hence the
            // null pointer.
            if (h.mode != 0)
                AlacUnpredict(m_predictor.get(), m_predictor.get(), n, nullptr, 31, unsigned(chanBits), 0);
            AlacUnpredict(m_predictor.get(), mix[c], n, headers[c].coefs, h.count, unsigned(chanBits), h.shift);
        }
        if (shiftedBytes)
        {
            // For a pair the low bytes alternate between the two channels, at most 2 * frameLength
            // entries, the size of m_shifts.
            const uint32_t values = n * channelCount;
            for (uint32_t i = 0; i < values; ++i)
                m_shifts[i] = uint16_t(shiftBits.Read(8 * shiftedBytes));
        }
        if (pair)
            out.WritePair(channel, mix[0], mix[1], n, mixFactor, mixShift, m_shifts.get(), shiftedBytes);
        else
            out.WriteChannel(channel, mix[0], n, m_shifts.get(), shiftedBytes);
        return 0;
    }

    // Uncompressed: a single channel leaves out its shifted bytes, a pair
    // carries full samples; neither is mixed or shifted afterwards.
    const int width = pair ? int(depth) : int(depth) - int(8 * shiftedBytes);
    // Checked before reading, because bits past the end read as 0 and a cut-off packet would pass
    // as quiet samples.
    if (width < 1 || bits.BitsLeft() < int64_t(width) * n * channelCount)
        return AlacParamError;
    for (uint32_t i = 0; i < n; ++i)
        for (unsigned c = 0; c < channelCount; ++c)
            mix[c][i] = AlacSignExtend(bits.Read(unsigned(width)), unsigned(width));
    if (pair)
        out.WritePair(channel, mix[0], mix[1], n, 0, 0, nullptr, 0);
    else
        out.WriteChannel(channel, mix[0], n, nullptr, 0);
    return 0;
}
