// Super Audio CD images for the tests: the audio written by tools/dsd-gen
// (a plain DSDIFF file, or the frames of a DST one), the image put together
// by sacd_image.py from a description, what its manifest says about where
// the tracks and frames went, and the DSD bytes a track must give.
#pragma once

#include "plugins/dsd/CSacdIso.h"

#include "DSDFileTestSupport.h"
#include "DSDTestSupport.h"
#include "DstTestSupport.h"

#include "system/KvFilename.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace sacdtest {

const int kFrameBytesPerChannel = 4704;

struct Track
{
    std::string title;
    int frames = 1;
    bool hasTitle = true;
};

struct Area
{
    std::string kind = "stereo";
    // A plain DSDIFF file, or with dst a folder of DST frames.
    std::string source;
    bool dst = false;
    std::vector<Track> tracks = {};
    bool genreList = false;
    bool accessList = false;
    bool unterminatedTitle = false;
    bool extraPackets = false;
    int maxPacket = 0;
    int declaredChannels = -1;
    int tocLength = -1;
    // Stored in the first track list instead of the tracks' first sectors.
    std::vector<uint32_t> trackListStarts = {};
};

struct Damage
{
    int area;
    std::string what;
    int where;
};

struct Spec
{
    int sectorSize = 2048;
    std::string discTitle = "Disc title";
    std::string discArtist = "Disc artist";
    int major = 1;
    int minor = 20;
    std::vector<Area> areas;
    std::vector<Damage> damage;
};

struct BuiltTrack
{
    uint64_t start = 0;
    uint64_t end = 0;
    int firstFrame = 0;
    int frames = 0;
};

struct BuiltArea
{
    uint64_t firstAudio = 0;
    uint64_t lastAudio = 0;
    int channels = 0;
    int64_t frameBytes = 0;
    bool dst = false;
    std::vector<BuiltTrack> tracks;
    // Each frame's first and last sector.
    std::vector<std::pair<uint64_t, uint64_t>> frames;
};

struct Image
{
    std::string path;
    std::vector<BuiltArea> areas;
    bool built = false;
};

inline std::string Json(const Spec& spec, const std::string& out, const std::string& manifest)
{
    std::ostringstream j;
    j << "{\"out\": " << kvtest::JsonQuote(out) << ", \"manifest\": " << kvtest::JsonQuote(manifest)
      << ", \"sector_size\": " << spec.sectorSize << ", \"version\": [" << spec.major << ", " << spec.minor << "]";
    if (!spec.discTitle.empty())
        j << ", \"disc_title\": " << kvtest::JsonQuote(spec.discTitle);
    if (!spec.discArtist.empty())
        j << ", \"disc_artist\": " << kvtest::JsonQuote(spec.discArtist);
    j << ", \"areas\": [";
    for (size_t a = 0; a < spec.areas.size(); ++a)
    {
        const Area& area = spec.areas[a];
        j << (a ? ", " : "") << "{\"kind\": " << kvtest::JsonQuote(area.kind) << ", "
          << kvtest::JsonQuote(area.dst ? "dst_frames" : "dff") << ": " << kvtest::JsonQuote(area.source) << ", \"tracks\": [";
        for (size_t t = 0; t < area.tracks.size(); ++t)
        {
            const Track& track = area.tracks[t];
            j << (t ? ", " : "") << "{\"title\": " << (track.hasTitle ? kvtest::JsonQuote(track.title) : "null")
              << ", \"frames\": " << track.frames << "}";
        }
        j << "], \"genre_list\": " << (area.genreList ? "true" : "false")
          << ", \"access_list\": " << (area.accessList ? "true" : "false")
          << ", \"unterminated_title\": " << (area.unterminatedTitle ? "true" : "false")
          << ", \"extra_packets\": " << (area.extraPackets ? "true" : "false");
        if (area.maxPacket > 0)
            j << ", \"max_packet\": " << area.maxPacket;
        if (area.declaredChannels >= 0)
            j << ", \"declared_channels\": " << area.declaredChannels;
        if (area.tocLength >= 0)
            j << ", \"toc_length\": " << area.tocLength;
        if (!area.trackListStarts.empty())
        {
            j << ", \"track_list_1_start\": [";
            for (size_t k = 0; k < area.trackListStarts.size(); ++k)
                j << (k ? ", " : "") << area.trackListStarts[k];
            j << "]";
        }
        j << "}";
    }
    j << "], \"damage\": [";
    for (size_t d = 0; d < spec.damage.size(); ++d)
    {
        const Damage& damage = spec.damage[d];
        j << (d ? ", " : "") << "{\"area\": " << damage.area << ", \"what\": " << kvtest::JsonQuote(damage.what) << ", "
          << (damage.what == "packet-overrun" ? "\"sector\"" : "\"frame\"") << ": " << damage.where << "}";
    }
    j << "]}";
    return j.str();
}

inline bool ReadManifest(const std::string& text, Image& image)
{
    std::istringstream lines(text);
    std::string kind;
    while (lines >> kind)
    {
        size_t a = 0;
        if (!(lines >> a))
            return false;
        if (kind == "area")
        {
            BuiltArea area;
            int dst = 0;
            lines >> area.firstAudio >> area.lastAudio >> area.channels >> area.frameBytes >> dst;
            area.dst = dst != 0;
            image.areas.push_back(area);
        }
        else if (a < image.areas.size() && kind == "track")
        {
            BuiltTrack t;
            int k = 0;
            lines >> k >> t.start >> t.end >> t.firstFrame >> t.frames;
            image.areas[a].tracks.push_back(t);
        }
        else if (a < image.areas.size() && kind == "frame")
        {
            int f = 0;
            uint64_t first = 0;
            uint64_t last = 0;
            lines >> f >> first >> last;
            image.areas[a].frames.emplace_back(first, last);
        }
        else
            return false;
    }
    return !image.areas.empty();
}

// The image of the description, written by sacd_image.py into dir.
inline Image Build(const Spec& spec, const kvtest::TempDir& dir, const std::string& name)
{
    Image image;
    image.path = dir.File(name);
    const std::string specFile = dir.File(name + ".json");
    const std::string manifest = dir.File(name + ".manifest");
    kvtest::WriteFile(specFile, Json(spec, image.path, manifest));
    std::string out;
    const int status = dsdtest::RunScript("sacd_image.py", {specFile}, dir, out);
    EXPECT_EQ(0, status) << out;
    image.built = status == 0 && ReadManifest(kvtest::ReadFile(manifest), image);
    EXPECT_TRUE(image.built) << name;
    return image;
}

// tools/dsd-gen's audio of whole frames, channel 1 a sine, channel 2 noise,
// the rest further sines.
inline std::vector<std::string> GenArgs(const std::string& out, int channels, int frames, int seed)
{
    return {KV_DSD_GEN,  "--out",    out,      "--channels", std::to_string(channels),
            "--bytes",   std::to_string(frames * kFrameBytesPerChannel), "--seed", std::to_string(seed),
            "--signal",  "sine:1000:0.5",       "--signal", "noise:0.3"};
}

// A plain DSDIFF file; its path.
inline std::string PlainDff(const kvtest::TempDir& dir, const std::string& name, int channels, int frames,
                            int seed = 7)
{
    const std::string path = dir.File(name);
    EXPECT_EQ(0, kvtest::RunQuiet(GenArgs(path, channels, frames, seed))) << name;
    return path;
}

// The DST DSDIFF file of the same audio in the form, and the folder of its
// frames; the folder's path.
inline std::string DstFrames(const kvtest::TempDir& dir, const std::string& name, int channels, int frames,
                             int seed = 7, const std::string& form = "")
{
    const std::string folder = dir.File(name + "-frames");
    kvtest::RemoveTree(folder);
    EXPECT_EQ(0, mkdir(folder.c_str(), 0700));
    std::vector<std::string> args = GenArgs(dir.File(name), channels, frames, seed);
    for (const std::string& a : {std::string("--dst"), form, std::string("--dst-frames"), folder})
        args.push_back(a);
    EXPECT_EQ(0, kvtest::RunQuiet(args)) << name;
    return folder;
}

// The sound data of a plain DSDIFF file: the channels' bytes interleaved.
inline std::string DffSoundData(const std::string& path)
{
    const dsttest::DffContents contents = dsttest::ReadDff(path);
    EXPECT_EQ("", contents.layout) << path;
    return std::string(contents.sound.begin(), contents.sound.end());
}

// The DSD bytes of track k of the area: its frames of the plain audio.
inline std::string TrackBytes(const std::string& sound, const BuiltArea& area, int k)
{
    const BuiltTrack& t = area.tracks[size_t(k)];
    return sound.substr(size_t(t.firstFrame * area.frameBytes), size_t(t.frames * area.frameBytes));
}

// Frames [first, last) of the plain audio.
inline std::string Frames(const std::string& sound, const BuiltArea& area, int first, int last)
{
    return sound.substr(size_t(first * area.frameBytes), size_t((last - first) * area.frameBytes));
}

// The file name that plays track number (from 1) of the image.
inline std::string TrackName(const std::string& path, int number)
{
    KvFilename name(kvtest::FromUTF8(path).GetString());
    name.SetPropertyInt(L"PostExtensionData", number);
    return kvtest::Narrow(name.GetXMLFNText());
}

// Every DSD byte of the selected track, read count bytes at a time.
inline std::string ReadTrack(CSacdIso& image, IKvReader& reader, int64_t count = 1 << 20)
{
    std::string out;
    KvBuffer buffer;
    while (image.Read(&reader, count, buffer))
    {
        EXPECT_LE(buffer.GetLength(), count);
        out.append(reinterpret_cast<const char*>(buffer.GetData()), size_t(buffer.GetLength()));
        if (buffer.IsEmpty())
            break;
    }
    return out;
}

} // namespace sacdtest
