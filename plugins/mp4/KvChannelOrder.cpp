#include "plugins/mp4/KvChannelOrder.h"

#include <cstring>

namespace {

const int kAac6[6] = {1, 2, 0, 5, 3, 4};
const int kAac8[8] = {1, 2, 0, 7, 3, 4, 5, 6};
const int kAlac8[8] = {3, 4, 0, 7, 5, 6, 1, 2};

// The widest frame: 8 channels of 64-bit samples.
const size_t kLargestFrame = 8 * 8;

} // namespace

const int* KvAacChannelMap(int channels)
{
    return channels == 6 ? kAac6 : channels == 8 ? kAac8 : nullptr;
}

const int* KvAlacChannelMap(int channels)
{
    return channels == 6 ? kAac6 : channels == 8 ? kAlac8 : nullptr;
}

void KvReorderChannels(KvByte* bytes, size_t length, int channels, int sampleBytes, const int* map)
{
    if (!bytes || !map || channels <= 0 || sampleBytes <= 0)
        return;
    const size_t frame = size_t(channels) * size_t(sampleBytes);
    if (frame > kLargestFrame)
        return;
    KvByte copy[kLargestFrame];
    for (size_t at = 0; at + frame <= length; at += frame)
    {
        std::memcpy(copy, bytes + at, frame);
        for (int c = 0; c < channels; ++c)
            std::memcpy(bytes + at + size_t(c) * size_t(sampleBytes), copy + size_t(map[c]) * size_t(sampleBytes),
                        size_t(sampleBytes));
    }
}
