// DSD audio in memory, as the modulator makes it and the writers store it:
// one byte run per channel, eight 1-bit samples a byte, the first in time in
// bit 7.
#pragma once

#include <cstdint>
#include <vector>

// The DSD rates of the writers: 64 and 128 times 44.1 kHz.
const uint32_t kDsd64Rate = 2822400;
const uint32_t kDsd128Rate = 5644800;

struct CDsdAudio
{
    uint32_t sampleRate = kDsd64Rate;
    std::vector<std::vector<uint8_t>> channels;

    int ChannelCount() const { return static_cast<int>(channels.size()); }
    // Bytes of each channel; 0 when there are none or the runs differ.
    uint64_t BytesPerChannel() const
    {
        if (channels.empty())
            return 0;
        for (const std::vector<uint8_t>& c : channels)
        {
            if (c.size() != channels[0].size())
                return 0;
        }
        return channels[0].size();
    }
};
