/*
 * Packs decoded 32-bit integers into interleaved PCM bytes. Each write call starts at its
 * channel's place in the first frame and steps by m_stride, so channels written in separate calls
 * fill one buffer without touching each other. The caller must provide room for n whole frames.
 */
#include "plugins/mp4/AlacSampleWriter.h"

unsigned AlacSampleWriter::BytesPerSample(unsigned bitDepth)
{
    switch (bitDepth)
    {
    case 16:
        return 2;
    case 20:
    case 24:
        return 3;
    case 32:
        return 4;
    default:
        return 0;
    }
}

AlacSampleWriter::AlacSampleWriter(uint8_t* output, unsigned bitDepth, uint32_t channels)
    : m_output(output), m_bitDepth(bitDepth), m_bytes(BytesPerSample(bitDepth)),
      m_stride(size_t(channels) * BytesPerSample(bitDepth))
{
}

// Storing byte by byte needs no alignment and no particular host byte order. At 20 bits, -1
// becomes 0xFFFFFFF0 and is stored as F0 FF FF.
inline void AlacSampleWriter::Put(uint8_t* at, uint32_t value) const
{
    // 20-bit samples sit in the top of their three bytes.
    if (m_bitDepth == 20)
        value <<= 4;
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    if (m_bytes > 2)
        at[2] = uint8_t(value >> 16);
    if (m_bytes > 3)
        at[3] = uint8_t(value >> 24);
}

void AlacSampleWriter::WriteChannel(uint32_t c, const int32_t* u, uint32_t n, const uint16_t* shifts,
                                    unsigned shiftedBytes)
{
    uint8_t* at = Frame(c);
    // Low bytes are sent apart only for 24 and 32 bits.
    const unsigned shift = m_bitDepth >= 24 ? shiftedBytes * 8 : 0;
    for (uint32_t i = 0; i < n; ++i, at += m_stride)
    {
        uint32_t value = uint32_t(u[i]);
        // With shiftedBytes 1, 0x1234 and a low part of 0x56 give 0x123456. With shift 0, shifts
        // is not read.
        if (shift)
            value = value << shift | shifts[i];
        Put(at, value);
    }
}

void AlacSampleWriter::WritePair(uint32_t c, const int32_t* u, const int32_t* v, uint32_t n, int32_t mixFactor,
                                 unsigned mixShift, const uint16_t* shifts, unsigned shiftedBytes)
{
    uint8_t* at = Frame(c);
    const unsigned shift = m_bitDepth >= 24 ? shiftedBytes * 8 : 0;
    for (uint32_t i = 0; i < n; ++i, at += m_stride)
    {
        uint32_t left = uint32_t(u[i]);
        uint32_t right = uint32_t(v[i]);
        if (mixFactor)
        {
            // The unsigned product wraps instead of overflowing; the cast back makes the shift
            // keep the sign. For u 10, v -3, factor 1 and shift 1, weighted is -2, left 9 and
            // right 12.
            const int32_t weighted = int32_t(uint32_t(mixFactor) * uint32_t(v[i])) >> mixShift;
            left = uint32_t(v[i]) + uint32_t(u[i]) - uint32_t(weighted);
            right = left - uint32_t(v[i]);
        }
        // The low bytes were never mixed, so they join only after left and right are restored.
        if (shift)
        {
            left = left << shift | shifts[2 * i];
            right = right << shift | shifts[2 * i + 1];
        }
        Put(at, left);
        Put(at + m_bytes, right);
    }
}

void AlacSampleWriter::WriteSilence(uint32_t c, uint32_t n)
{
    uint8_t* at = Frame(c);
    for (uint32_t i = 0; i < n; ++i, at += m_stride)
        Put(at, 0);
}
