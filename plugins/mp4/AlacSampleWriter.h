// The last stage of Apple Lossless decoding: one channel or an un-mixed pair
// written into interleaved little-endian PCM of the stream's bit depth
// (16-bit words; 20-bit in 3 bytes shifted left by 4; 24-bit in 3 bytes;
// 32-bit words), and silence for channels a packet does not carry.
#pragma once

#include <cstddef>
#include <cstdint>

class AlacSampleWriter
{
public:
    // The bytes of one sample: 2, 3 or 4; 0 for an unknown depth.
    static unsigned BytesPerSample(unsigned bitDepth);

    // output is the first sample frame; channel c of frame i lies at
    // (i * channels + c) * BytesPerSample.
    AlacSampleWriter(uint8_t* output, unsigned bitDepth, uint32_t channels);

    // One channel. With shiftedBytes > 0 (24 and 32 bits only) each sample is
    // moved up by that many bytes and takes its low bytes from shifts.
    void WriteChannel(uint32_t c, const int32_t* u, uint32_t n, const uint16_t* shifts, unsigned shiftedBytes);
    // A pair into channels c and c + 1: with mixFactor 0 U and V are left and
    // right; otherwise left = V + U - ((mixFactor * V) >> mixShift) and
    // right = left - V. Shifts alternate left, right.
    void WritePair(uint32_t c, const int32_t* u, const int32_t* v, uint32_t n, int32_t mixFactor, unsigned mixShift,
                   const uint16_t* shifts, unsigned shiftedBytes);
    void WriteSilence(uint32_t c, uint32_t n);

private:
    void Put(uint8_t* at, uint32_t value) const;
    uint8_t* Frame(uint32_t c) const { return m_output + size_t(c) * m_bytes; }

    uint8_t* m_output;
    unsigned m_bitDepth;
    unsigned m_bytes;
    size_t m_stride;
};
