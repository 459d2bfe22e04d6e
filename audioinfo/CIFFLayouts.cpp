/*
 * Converts raw sample bytes and sample-rate fields between layouts, and decides whether a block of
 * bytes is a DTS stream. The functions share no state and work on buffers the caller supplies. For
 * detection, the search for a sync pattern comes first, then the bytes are brought to big-endian
 * 16-bit form with the swap and packing helpers, and only then can the header parser walk the
 * frames.
 */
#include "audioinfo/CIFFLayouts.h"

#include <algorithm>
#include <vector>

const uint8_t KvW64GuidRIFF[16] = {0x72, 0x69, 0x66, 0x66, 0x2E, 0x91, 0xCF, 0x11,
                                   0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
const uint8_t KvW64GuidWAVE[16] = {0x77, 0x61, 0x76, 0x65, 0xF3, 0xAC, 0xD3, 0x11,
                                   0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
const uint8_t KvW64GuidFmt[16] = {0x66, 0x6D, 0x74, 0x20, 0xF3, 0xAC, 0xD3, 0x11,
                                  0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
const uint8_t KvW64GuidData[16] = {0x64, 0x61, 0x74, 0x61, 0xF3, 0xAC, 0xD3, 0x11,
                                   0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

void KvSwapSamples(uint8_t* data, int64_t count, int width)
{
    if (!data || width < 2 || count < width)
        return;
    // A partial sample at the end stays as it is: with 10 bytes and width 4, only the first 8
    // change.
    const int64_t end = count - count % width;
    for (int64_t i = 0; i < end; i += width)
        std::reverse(data + i, data + i + width);
}

// Subtracting 128 modulo 256 is its own inverse, so the same call converts signed to unsigned and
// back.
void KvFlipSampleSigns8(uint8_t* data, int64_t count)
{
    for (int64_t i = 0; data && i < count; ++i)
        data[i] = uint8_t(data[i] - 128);
}

// Takes the integer from the top 32 mantissa bits. For 44100 the exponent byte is 14 and the
// mantissa 0xAC440000, so a shift by 16 gives 0xAC44.
uint32_t ReadExtendedRate(const uint8_t bytes[10])
{
    const int exponent = bytes[1];
    const uint32_t mantissa = KvGet32BE(bytes + 2);
    if (exponent == 30)
        return mantissa;
    if (exponent > 30)
        return 0;
    const int shift = 30 - exponent;
    if (shift > 32)
        return 0;
    const uint64_t m = mantissa;
    // The last bit shifted out rounds the result half up.
    return static_cast<uint32_t>((m >> shift) + ((m >> (shift - 1)) & 1));
}

void WriteExtended(uint32_t value, uint8_t bytes[10])
{
    std::memset(bytes, 0, 10);
    // Zero has no set bit, so the search below would never find one; it stays ten zero bytes.
    if (value == 0)
        return;
    int log2 = 31;
    while (!(value & (uint32_t(1) << log2)))
        --log2;
    const uint32_t exponent = 16383 + uint32_t(log2);
    bytes[0] = uint8_t(exponent >> 8);
    bytes[1] = uint8_t(exponent);
    KvPut32BE(bytes + 2, value << (31 - log2));
}

int64_t PackDTS14BitWords(const uint8_t* in, int64_t count, uint8_t* out)
{
    int64_t produced = 0;
    uint32_t acc = 0;
    int bits = 0;
    for (int64_t i = 0; i + 1 < count; i += 2)
    {
        // At most 6 bits are left over from earlier words, so the accumulator never holds more
        // than 20.
        acc = (acc << 14) | (KvGet16BE(in + i) & 0x3FFF);
        bits += 14;
        while (bits >= 8)
        {
            out[produced++] = uint8_t(acc >> (bits - 8));
            bits -= 8;
        }
        acc &= (uint32_t(1) << bits) - 1;
    }
    return produced;
}

bool ReadDTSFrameHeader(const uint8_t* data, int64_t length, int* frameSize)
{
    if (!data || length < 15)
        return false;
    if (!(data[0] == 0x7F && data[1] == 0xFE && data[2] == 0x80 && data[3] == 0x01))
        return false;
    // Bits after the sync word: frame type 1, deficit 5, CRC flag 1,
    // block count 7, frame size 14.
    const uint64_t bits = (uint64_t(data[4]) << 24) | (uint64_t(data[5]) << 16) | (uint64_t(data[6]) << 8) | data[7];
    // Both fields are stored less one: a size field of 1005 means a 1006-byte frame.
    const int blocks = int((bits >> 18) & 0x7F) + 1;
    const int size = int((bits >> 4) & 0x3FFF) + 1;
    if (blocks < 5 || size <= 94)
        return false;
    if (frameSize)
        *frameSize = size;
    return true;
}

bool IsDTSStream(const uint8_t* data, int64_t length, KvDTSInfo* info)
{
    if (!data || length < 6)
        return false;
    int form = 0;
    int64_t sync = -1;
    for (int64_t i = 0; i < length - 5 && form == 0; ++i)
    {
        const uint8_t* p = data + i;
        if (p[0] == 0xFF && p[1] == 0x1F && p[2] == 0x00 && p[3] == 0xE8 && (p[4] == 0xF0 || p[4] == 0xF1) &&
            p[5] == 0x07)
            form = 1;
        else if (p[0] == 0x1F && p[1] == 0xFF && p[2] == 0xE8 && p[3] == 0x00 && p[4] == 0x07 &&
                 (p[5] == 0xF0 || p[5] == 0xF1))
            form = 2;
        else if (p[0] == 0x7F && p[1] == 0xFE && p[2] == 0x80 && p[3] == 0x01)
            form = 4;
        else if (p[0] == 0xFE && p[1] == 0x7F && p[2] == 0x01 && p[3] == 0x80)
            form = 3;
        // Only the first match is tried; if its header fails below, the answer is false.
        if (form != 0)
            sync = i;
    }
    if (form == 0)
        return false;

    std::vector<uint8_t> stream(data + sync, data + length);
    if (form == 1 || form == 3)
    {
        if (stream.size() & 1)
            stream.pop_back();
        KvSwapSamples(stream.data(), int64_t(stream.size()), 2);
    }
    if (form == 1 || form == 2)
    {
        // Eight 14-bit words fill exactly 14 bytes, so whole 16-byte groups leave no bits over.
        stream.resize(stream.size() - stream.size() % 16);
        std::vector<uint8_t> packed(stream.size() / 16 * 14);
        packed.resize(size_t(PackDTS14BitWords(stream.data(), int64_t(stream.size()), packed.data())));
        stream.swap(packed);
    }

    const int64_t n = int64_t(stream.size());
    int first = 0;
    if (n <= 14 || !ReadDTSFrameHeader(stream.data(), n, &first))
        return false;
    // Filled before the final verdict, so it can be set even when the result is false.
    if (info)
    {
        info->syncForm = form;
        info->syncOffset = sync;
        std::memcpy(info->header, stream.data(), size_t(std::min<int64_t>(n, 16)));
    }

    int64_t frameBytes = 0;
    int64_t stray = 0;
    // Starts after the first frame, which is not counted, so a lone frame is not enough. With
    // 1006-byte frames from offset 0 in 4096 bytes of 16-bit data, four more headers are found:
    // 4024 frame bytes against 0 stray.
    for (int64_t pos = first; pos + 15 <= n;)
    {
        int size = 0;
        if (ReadDTSFrameHeader(stream.data() + pos, n - pos, &size))
        {
            pos += size;
            frameBytes += size;
        }
        else
        {
            ++stray;
            ++pos;
        }
    }
    return stray + sync < frameBytes;
}
