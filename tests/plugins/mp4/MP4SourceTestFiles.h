// Material of the mp4source tests: AAC and ALAC files made by ffmpeg at test
// time, what faad and ffmpeg decode from them, hand-made M4A files over real
// packets (any AudioSpecificConfig, sample durations, media-data places), an
// input source of the test program with its state in view, and the PCM as
// numbers.
#pragma once

#include "plugins/common/PluginInstallTree.h"

#include "AlacTestTracks.h"
#include "mp4/MovieSupport.h"

#include "app/CAudioInputPluginOwner.h"
#include "mp4/CMP4File.h"
#include "plugins/mp4/CMP4InputSource.h"

#include <cstring>
#include <string>
#include <vector>

namespace mp4sourcetest {

using plugintest::ReadFile;
using plugintest::RunQuiet;
using plugintest::Utf8;
using plugintest::Wide;
using plugintest::WriteFile;

// Runs ffmpeg quietly; true on success.
inline bool FFmpeg(const std::vector<std::string>& args)
{
    return mp4test::FFmpeg(args);
}

// An m4a (or another container ffmpeg picks by the name) of ffmpeg's AAC
// encoder over a lavfi source.
inline bool MakeAac(const std::string& path, const std::string& lavfi, const std::vector<std::string>& extra = {})
{
    std::vector<std::string> args = {"-f", "lavfi", "-i", lavfi, "-c:a", "aac"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(path);
    return FFmpeg(args);
}

// A tone in each channel: 300, 500, 700, 60 (the LFE channel), 1100 and
// 1300 Hz for 5.1 in ffmpeg's order L, R, C, LFE, Ls, Rs.
inline const char* SixTones()
{
    return "aevalsrc=0.5*sin(2*PI*300*t)|0.5*sin(2*PI*500*t)|0.5*sin(2*PI*700*t)|0.5*sin(2*PI*60*t)|"
           "0.5*sin(2*PI*1100*t)|0.5*sin(2*PI*1300*t):s=44100:d=1:c=5.1";
}

// The samples faad writes as 32-bit floats ("-b 4 -f 2"); empty on failure.
inline std::vector<float> FaadFloats(const std::string& path, const std::string& scratch)
{
    std::vector<float> out;
    if (RunQuiet({"faad", "-q", "-b", "4", "-f", "2", "-o", scratch, path}) != 0)
        return out;
    const std::string bytes = ReadFile(scratch);
    out.resize(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

// 64-bit float PCM as numbers, narrowed to float.
inline std::vector<float> NarrowedDoubles(const std::string& pcm)
{
    std::vector<float> out(pcm.size() / sizeof(double));
    for (size_t i = 0; i < out.size(); ++i)
    {
        double value = 0;
        std::memcpy(&value, pcm.data() + i * sizeof(double), sizeof(double));
        out[i] = float(value);
    }
    return out;
}

// The index of the first value where the two differ, or -1 when they are
// equal as numbers and as many.
inline long long FirstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
        if (!(a[i] == b[i]))
            return (long long)i;
    return a.size() == b.size() ? -1 : (long long)n;
}

// The frequency of the tone in one channel of interleaved floats, by its
// zero crossings over count frames from the first given (away from the
// encoder's quiet ends).
inline double ToneOf(const std::vector<float>& pcm, int channels, int channel, size_t first, size_t count, int rate)
{
    const size_t frames = pcm.size() / size_t(channels);
    const size_t end = first + count < frames ? first + count : frames;
    int crossings = 0;
    for (size_t i = first + 1; i < end; ++i)
        crossings += (pcm[(i - 1) * size_t(channels) + size_t(channel)] < 0) !=
                     (pcm[i * size_t(channels) + size_t(channel)] < 0);
    return end > first ? crossings / 2.0 / (double(end - first) / rate) : 0.0;
}

// An mp4a sample description whose esds carries the AudioSpecificConfig.
inline std::string AacStsd(const std::string& config, unsigned channels = 2, unsigned rate = 44100)
{
    using mp4test::BE16;
    using mp4test::BE32;
    const std::string specific = std::string("\x05", 1) + char(config.size()) + config;
    const std::string decoder = std::string("\x04", 1) + char(13 + specific.size()) + std::string("\x40\x15", 2) +
                                std::string(3, '\0') + BE32(0) + BE32(0) + specific;
    const std::string sl("\x06\x01\x02", 3);
    const std::string es = std::string("\x03", 1) + char(3 + decoder.size() + sl.size()) + BE16(1) +
                           std::string(1, '\0') + decoder + sl;
    const std::string entry = std::string(6, '\0') + BE16(1) + std::string(8, '\0') + BE16(channels) + BE16(16) +
                              std::string(4, '\0') + BE16(rate) + BE16(0) + mp4test::FullBox("esds", 0, 0, es);
    return mp4test::FullBox("stsd", 0, 0, BE32(1) + mp4test::Box("mp4a", entry));
}

// An alac sample description over a cookie as the library hands it out
// ("frma" + "alac" + the 24-byte configuration).
inline std::string AlacStsd(const std::string& cookie, unsigned channels, unsigned bits, unsigned rate)
{
    using mp4test::BE16;
    using mp4test::BE32;
    // The "alac" box inside the entry: the configuration behind its full-box
    // header, as ffmpeg writes it.
    const std::string config = cookie.size() >= 24 ? cookie.substr(cookie.size() - 24) : cookie;
    const std::string entry = std::string(6, '\0') + BE16(1) + std::string(8, '\0') + BE16(channels) + BE16(bits) +
                              std::string(4, '\0') + BE16(rate) + BE16(0) + mp4test::FullBox("alac", 0, 0, config);
    return mp4test::FullBox("stsd", 0, 0, BE32(1) + mp4test::Box("alac", entry));
}

// A whole M4A file: ftyp, a free box that puts the media data at mdatAt (0:
// right after ftyp), the media data (the packets, then zeros up to
// payloadSize when that is larger) and a movie of one sound track whose
// samples all last delta, or as the runs of (count, duration) say. A wide
// media-data box has the 16-byte header of a 64-bit size.
inline std::string HandMadeM4a(const std::string& stsd, const std::vector<std::string>& packets, uint32_t delta,
                               uint32_t timeScale = 44100, uint32_t mdatAt = 0, size_t payloadSize = 0,
                               std::vector<std::pair<uint32_t, uint32_t>> runs = {}, bool wide = false)
{
    const std::string ftyp = mp4test::Ftyp();
    std::string free;
    if (mdatAt > ftyp.size())
        free = mp4test::Box("free", std::string(mdatAt - ftyp.size() - 8, '\0'));
    std::string media;
    std::vector<uint32_t> offsets, sizes;
    const uint32_t first = uint32_t(ftyp.size() + free.size() + (wide ? 16 : 8));
    for (const std::string& packet : packets)
    {
        offsets.push_back(first + uint32_t(media.size()));
        sizes.push_back(uint32_t(packet.size()));
        media += packet;
    }
    if (media.size() < payloadSize)
        media.resize(payloadSize, '\0');
    if (runs.empty())
        runs.push_back({uint32_t(packets.size()), delta});
    uint64_t duration = 0;
    for (const auto& run : runs)
        duration += uint64_t(run.first) * run.second;
    const std::string tables = stsd + mp4test::Stts(runs) + mp4test::Stsc({{1, 1, 1}}) +
                               mp4test::Stsz(0, uint32_t(sizes.size()), sizes) + mp4test::StcoOf(offsets);
    const std::string moov = mp4test::Box(
        "moov", mp4test::Mvhd(timeScale, duration) + mp4test::Track(1, duration, timeScale, "soun", mp4test::Smhd(), tables));
    return ftyp + free + (wide ? mp4test::Box64("mdat", media) : mp4test::Box("mdat", media)) + moov;
}

// The input source of the test program, its state in view.
class SourceView : public CMP4InputSource
{
public:
    using CMP4InputSource::CMP4InputSource;
    using CMP4InputSource::SetOutputFormat;
    int64_t SampleIndex() const { return m_sampleIndex; }
    int64_t FrameLength() const { return m_frameLength; }
    int64_t SampleCount() const { return m_sampleCount; }
    int32_t StartSkip() const { return m_startSkip; }
    int32_t EndTrim() const { return m_endTrim; }
    const KvGaplessInfo& Gapless() const { return m_gapless; }
    int64_t TotalSamples() const { return m_totalSamples; }
    int64_t BufferFill() const { return m_bufferFill; }
    bool EndOfStream() const { return m_endOfStream; }
};

// Sets one tag through the MP4 library and saves; false when it did not.
inline bool SetTagWithLibrary(const std::string& path, const wchar_t* name, const wchar_t* value)
{
    CMP4File file(false);
    if (!file.Open(Wide(path)) || !file.ReadTopLevelAtoms() || !file.Validate())
        return false;
    file.SetProperty(name, value);
    return file.Close();
}

} // namespace mp4sourcetest
