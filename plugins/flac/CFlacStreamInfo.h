// The numbers of a FLAC stream's STREAMINFO block, as the input source and
// the file information both keep them; all 0 until a STREAMINFO was read.
#pragma once

#include <FLAC/format.h>

#include <cstdint>

namespace flacsource {

struct CFlacStreamInfo
{
    uint32_t minBlockSize = 0; // samples
    uint32_t maxBlockSize = 0;
    uint32_t minFrameSize = 0; // bytes
    uint32_t maxFrameSize = 0;
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
    uint32_t bitsPerSample = 0;
    uint64_t totalSamples = 0; // per channel; 0 when not known

    void Set(const FLAC__StreamMetadata_StreamInfo& info)
    {
        minBlockSize = info.min_blocksize;
        maxBlockSize = info.max_blocksize;
        minFrameSize = info.min_framesize;
        maxFrameSize = info.max_framesize;
        sampleRate = info.sample_rate;
        channels = info.channels;
        bitsPerSample = info.bits_per_sample;
        totalSamples = info.total_samples;
    }
    // The length in milliseconds, 0 when the rate is 0.
    double DurationMs() const { return sampleRate == 0 ? 0.0 : double(totalSamples) / sampleRate * 1000.0; }
};

} // namespace flacsource
