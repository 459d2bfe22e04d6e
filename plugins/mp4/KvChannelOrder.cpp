/*
 * Rearranges interleaved PCM in place, one frame at a time, into wave channel order. A caller
 * first picks the map for its decoder and channel count, then passes that map with the buffer and
 * sample size to the reordering loop.
 */
#include "plugins/mp4/KvChannelOrder.h"

#include <cstring>

namespace {

// The orders that the two decoders share up to six channels.
const int kCentreFirst3[3] = {1, 2, 0};
const int kCentreFirst4[4] = {1, 2, 0, 3};
const int kCentreFirst5[5] = {1, 2, 0, 3, 4};
// Read by output position: for 5.1 input C, L, R, Ls, Rs, LFE, output 3 takes input 5, the LFE,
// and output 4 takes input 3, Ls.
const int kCentreFirst6[6] = {1, 2, 0, 5, 3, 4};
const int kAac8[8] = {1, 2, 0, 7, 5, 6, 3, 4};
const int kAlac7[7] = {1, 2, 0, 6, 3, 4, 5};
const int kAlac8[8] = {3, 4, 0, 7, 5, 6, 1, 2};

// The widest frame: 8 channels of 64-bit samples.
const size_t kLargestFrame = 8 * 8;

const int* CentreFirstMap(int channels)
{
    switch (channels)
    {
    case 3:
        return kCentreFirst3;
    case 4:
        return kCentreFirst4;
    case 5:
        return kCentreFirst5;
    case 6:
        return kCentreFirst6;
    default:
        return nullptr;
    }
}

} // namespace

const int* KvAacChannelMap(int channels)
{
    return channels == 8 ? kAac8 : CentreFirstMap(channels);
}

const int* KvAlacChannelMap(int channels)
{
    return channels == 7 ? kAlac7 : channels == 8 ? kAlac8 : CentreFirstMap(channels);
}

void KvReorderChannels(KvByte* bytes, size_t length, int channels, int sampleBytes, const int* map)
{
    if (!bytes || !map || channels <= 0 || sampleBytes <= 0)
        return;
    const size_t frame = size_t(channels) * size_t(sampleBytes);
    // A larger frame would overrun the copy below.
    if (frame > kLargestFrame)
        return;
    KvByte copy[kLargestFrame];
    for (size_t at = 0; at + frame <= length; at += frame)
    {
        // Mapped channels are read from this copy, because the writes overwrite the frame as they
        // go.
        std::memcpy(copy, bytes + at, frame);
        for (int c = 0; c < channels; ++c)
            std::memcpy(bytes + at + size_t(c) * size_t(sampleBytes), copy + size_t(map[c]) * size_t(sampleBytes),
                        size_t(sampleBytes));
    }
}
