// ALAC material for the decoder tests: m4a files made by ffmpeg at test time,
// the PCM that ffmpeg decodes from them, and each file's magic cookie and
// packets. LoadAlacTrack takes them through the MP4 library's sample access,
// as the MP4 source does; ProbeAlacTrack takes them from ffprobe's packet
// table and the cookie ffprobe prints, to cross-check the two.
#pragma once

#include "common/KvMemoryReader.h"
#include "common/KvTestSupport.h"
#include "core/KvBuffer.h"
#include "mp4/CMOOVAtom.h"
#include "mp4/CMP4File.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace alactest {

struct AlacTrack
{
    std::string cookie;                 // as the source hands it out
    std::vector<std::string> packets;   // one ALAC packet each
    std::vector<uint32_t> durations;    // samples per channel of each packet
};

// The first audio track of an m4a file through the MP4 library: the file
// object over the file's bytes, validated; the movie box's decoder
// configuration (the cookie behind "frma" and "alac" headers) and every
// sample's offset, size and duration. False when the library refuses.
inline bool LoadAlacTrack(const std::string& path, AlacTrack& track)
{
    const std::string bytes = kvtest::ReadFile(path);
    kvtest::MemoryReader reader(bytes);
    CMP4File file;
    if (!file.Attach(&reader, L"in.m4a", false) || !file.ReadTopLevelAtoms() || !file.Validate())
        return false;
    CMOOVAtom* movie = file.GetMovie();
    if (!movie || movie->GetAudioTrackCount() < 1)
        return false;
    movie->SelectAudioTrack(0);
    KvBuffer config;
    if (!movie->GetDecoderConfig(config))
        return false;
    track.cookie.assign(reinterpret_cast<const char*>(config.GetData()), size_t(config.GetLength()));
    const uint32_t count = movie->GetAudioSampleCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        uint64_t offset = 0;
        uint32_t size = 0, duration = 0;
        if (!movie->GetAudioSampleInfo(i, offset, size, duration) || offset + size > bytes.size())
            return false;
        track.packets.push_back(bytes.substr(size_t(offset), size));
        track.durations.push_back(duration);
    }
    return !track.packets.empty();
}

// What ffprobe prints of a file (stderr dropped), or "" when it fails.
inline std::string Probe(const std::vector<std::string>& args, const kvtest::TempDir& scratch)
{
    const std::string out = scratch.File("probe.txt");
    std::vector<std::string> argv = {"ffprobe", "-v", "error"};
    argv.insert(argv.end(), args.begin(), args.end());
    if (kvtest::RunQuiet(argv, out) != 0)
        return std::string();
    return kvtest::ReadFile(out);
}

// The bytes of ffprobe's hex dump lines ("00000000: 0000 0024 616c ...  text").
inline std::string FromHexDump(const std::string& dump)
{
    std::string bytes;
    std::istringstream lines(dump);
    std::string line;
    while (std::getline(lines, line))
    {
        const size_t colon = line.find(": ");
        if (colon == std::string::npos)
            continue;
        // Eight groups of four hex digits at most, then two blanks and the text.
        std::string hex = line.substr(colon + 2, 40);
        std::string digits;
        for (char ch : hex)
        {
            if (ch == ' ')
                continue;
            digits += ch;
        }
        for (size_t i = 0; i + 1 < digits.size(); i += 2)
            bytes += char(std::strtol(digits.substr(i, 2).c_str(), nullptr, 16));
    }
    return bytes;
}

// The first audio track's cookie (the "alac" box as ffprobe prints it) and
// packets by ffprobe's packet table; false when ffprobe does not give them.
inline bool ProbeAlacTrack(const std::string& path, AlacTrack& track)
{
    kvtest::TempDir scratch("alac-probe");
    const std::string stream =
        Probe({"-select_streams", "a:0", "-show_streams", "-show_data", "-of", "default=nw=1", path}, scratch);
    // The dump lines follow the "extradata=" line.
    const size_t at = stream.find("extradata=\n");
    if (at == std::string::npos)
        return false;
    std::istringstream dumpLines(stream.substr(at + 11));
    std::string dump, line;
    while (std::getline(dumpLines, line) && line.size() > 10 && line.compare(8, 2, ": ") == 0)
        dump += line + "\n";
    track.cookie = FromHexDump(dump);

    const std::string table = Probe(
        {"-select_streams", "a:0", "-show_entries", "packet=pos,size,duration", "-of", "default=nw=1", path}, scratch);
    const std::string file = kvtest::ReadFile(path);
    std::istringstream lines(table);
    long long pos = -1, size = -1, duration = -1;
    while (std::getline(lines, line))
    {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const long long value = std::atoll(line.c_str() + eq + 1);
        if (key == "duration")
            duration = value;
        else if (key == "size")
            size = value;
        else if (key == "pos")
            pos = value;
        if (pos >= 0 && size >= 0 && duration >= 0)
        {
            if (pos + size > (long long)file.size())
                return false;
            track.packets.push_back(file.substr(size_t(pos), size_t(size)));
            track.durations.push_back(uint32_t(duration));
            pos = size = duration = -1;
        }
    }
    return !track.cookie.empty() && !track.packets.empty();
}

// Makes an m4a with ffmpeg's ALAC encoder from a generated signal: channels
// of expressions, 16 or 24 bits. False when ffmpeg fails.
inline bool MakeAlacFile(const std::string& path, const std::string& exprs, int rate, double seconds, int bits)
{
    std::ostringstream source;
    source << "aevalsrc=exprs=" << exprs << ":s=" << rate << ":d=" << seconds;
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source.str(), "-c:a", "alac"};
    args.insert(args.end(), {"-sample_fmt", bits == 24 ? "s32p" : "s16p"});
    args.push_back(path);
    return kvtest::RunQuiet(args) == 0;
}

// The raw little-endian PCM ffmpeg decodes from a file (16 or 24 bits).
inline std::string FfmpegPcm(const std::string& path, int bits, const kvtest::TempDir& scratch)
{
    const std::string out = scratch.File("reference.raw");
    const std::string codec = bits == 24 ? "pcm_s24le" : "pcm_s16le";
    const std::string format = bits == 24 ? "s24le" : "s16le";
    if (kvtest::RunQuiet({"ffmpeg", "-v", "error", "-y", "-i", path, "-c:a", codec, "-f", format, out}) != 0)
        return std::string();
    return kvtest::ReadFile(out);
}

} // namespace alactest
