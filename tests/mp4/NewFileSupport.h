// Helpers of the new-file tests: the PCM format record, frames as bytes
// with their durations, a new ALAC file written from them (tags set before
// the finish), and the tables of a saved file read back.
#pragma once

#include "TagTestSupport.h"

#include "mp4/CALACDesc.h"
#include "mp4/CSTBLAtom.h"
#include "mp4/CSTSCAtom.h"
#include "mp4/CSTTSAtom.h"
#include "mp4/CTRAKAtom.h"

#include <functional>
#include <utility>

namespace mp4test {

inline KvPCMFormatRecord PCMFormat(uint16_t channels, uint32_t rate, uint16_t bits)
{
    KvPCMFormatRecord format;
    format.formatTag = 1;
    format.channels = channels;
    format.samplesPerSec = rate;
    format.blockAlign = uint16_t(channels * bits / 8);
    format.avgBytesPerSec = rate * format.blockAlign;
    format.bitsPerSample = bits;
    return format;
}

struct Frame
{
    std::string bytes;
    uint32_t duration;
};

// Frames of the sizes given, each lasting duration; frame i holds its
// index in every byte (SampleBytes).
inline std::vector<Frame> FramesOf(const std::vector<uint32_t>& sizes, uint32_t duration)
{
    std::vector<Frame> frames;
    for (uint32_t i = 0; i < sizes.size(); ++i)
        frames.push_back({SampleBytes(i, sizes[i]), duration});
    return frames;
}

// Creates the file, adds the frames, runs beforeFinish (tags, or changes a
// test makes to the tree) and finishes with the cookie; the finish's result.
inline bool WriteNewFile(CMP4File& file, const std::string& path, const KvPCMFormatRecord& format,
                         const std::vector<Frame>& frames, const CALACCookie& cookie,
                         const std::function<void(CMP4File&)>& beforeFinish = nullptr)
{
    if (!file.CreateALACFile(K(path), format))
        return false;
    uint64_t total = 0;
    for (const Frame& frame : frames)
    {
        file.AddSample(frame.bytes.data(), uint32_t(frame.bytes.size()), frame.duration);
        total += frame.bytes.size();
    }
    if (beforeFinish)
        beforeFinish(file);
    return file.FinishALACFile(cookie, total);
}
inline bool WriteNewFile(const std::string& path, const KvPCMFormatRecord& format, const std::vector<Frame>& frames,
                         const std::function<void(CMP4File&)>& beforeFinish = nullptr)
{
    CMP4File file(false);
    const CALACCookie cookie =
        KvNewALACCookie(uint8_t(format.bitsPerSample), uint8_t(format.channels), format.samplesPerSec);
    const bool done = WriteNewFile(file, path, format, frames, cookie, beforeFinish);
    EXPECT_TRUE(done) << U(file.GetErrorText());
    return done;
}

// The runs of a track's tables, as (first, per chunk, description) and
// (count, delta).
typedef std::vector<std::vector<uint32_t>> Runs;
inline Runs StscRuns(const CSTSCAtom& stsc)
{
    Runs runs;
    for (int i = 0; i < stsc.GetRunCount(); ++i)
        runs.push_back({stsc.GetFirstChunk(i), stsc.GetSamplesPerChunk(i), stsc.GetDescriptionIndex(i)});
    return runs;
}
inline Runs SttsRuns(const CSTTSAtom& stts)
{
    Runs runs;
    for (int i = 0; i < stts.GetEntryCount(); ++i)
        runs.push_back({stts.GetEntrySampleCount(i), stts.GetEntryDelta(i)});
    return runs;
}

// The cookie of the audio track's decoder configuration (after its prefix).
inline std::string CookieOf(CMP4File& file)
{
    KvBuffer config;
    if (!file.GetMovie() || !file.GetMovie()->GetDecoderConfig(config) ||
        config.GetLength() < int64_t(CALACDesc::PrefixBytes))
        return std::string();
    return Bytes(config).substr(CALACDesc::PrefixBytes);
}

} // namespace mp4test
