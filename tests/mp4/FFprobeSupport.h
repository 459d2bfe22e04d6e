// ffprobe's answers for the MP4 tests that check the library against it:
// its flat output as key/value pairs, and the bytes of its hex dumps.
#pragma once

#include "MP4TestSupport.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace mp4test {

typedef std::map<std::string, std::string> Fields;

// ffprobe -of flat over the streams selected ("a", "v", or empty for the
// whole file), quotes taken off; out is a file for its output.
inline Fields Probe(const std::string& path, const std::string& streams, const std::vector<std::string>& what,
                    const std::string& out)
{
    std::vector<std::string> args = {"ffprobe", "-v", "error", "-of", "flat"};
    if (!streams.empty())
        args.insert(args.end(), {"-select_streams", streams});
    args.insert(args.end(), what.begin(), what.end());
    args.push_back(path);
    Fields fields;
    if (kvtest::RunQuiet(args, out) != 0)
        return fields;
    const std::string text = ReadFile(out);
    size_t at = 0;
    while (at < text.size())
    {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string value = line.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        fields[line.substr(0, eq)] = value;
    }
    return fields;
}

// The offset, size and duration of every packet of the selected streams.
struct Packet
{
    std::string pos, size, duration;
};
inline std::vector<Packet> ProbePackets(const std::string& path, const std::string& streams, const std::string& out)
{
    const Fields fields = Probe(path, streams, {"-show_entries", "packet=pos,size,duration"}, out);
    std::vector<Packet> packets;
    for (uint32_t i = 0;; ++i)
    {
        const std::string key = "packets.packet." + std::to_string(i) + ".";
        if (!fields.count(key + "pos"))
            break;
        packets.push_back({fields.at(key + "pos"), fields.at(key + "size"), fields.at(key + "duration")});
    }
    return packets;
}

// The bytes of ffprobe's hex dump ("\n00000000: 1210 56e5 00   ..V..\n").
inline std::string DumpBytes(const std::string& dump)
{
    std::string bytes;
    size_t at = 0;
    while ((at = dump.find(": ", at)) != std::string::npos)
    {
        at += 2;
        const size_t end = dump.find("  ", at);
        std::string hex;
        for (size_t i = at; i < end && i < dump.size(); ++i)
        {
            if (dump[i] != ' ')
                hex += dump[i];
        }
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
        at = end;
    }
    return bytes;
}

// Skips a test without ffmpeg and ffprobe.
class FFmpegTest : public MP4Test
{
protected:
    void SetUp() override
    {
        MP4Test::SetUp();
        if (!HaveProgram("ffmpeg") || !HaveProgram("ffprobe"))
            GTEST_SKIP() << "ffmpeg is not installed (tools/install-deps.sh)";
    }
};

} // namespace mp4test
