// Byte builders for hand-made movies: the movie, track and media headers,
// the handler and media-type headers, and whole tracks over the sample
// tables of SampleTableSupport.h.
#pragma once

#include "SampleTableSupport.h"

#include "mp4/CMOOVAtom.h"
#include "mp4/CUUIDAtom.h"

namespace mp4test {

inline std::string Zeros(size_t n)
{
    return std::string(n, '\0');
}
inline std::string UnityMatrix()
{
    return BE32(0x10000) + BE32(0) + BE32(0) + BE32(0) + BE32(0x10000) + BE32(0) + BE32(0) + BE32(0) +
           BE32(0x40000000);
}
// A time or duration field in the width of the version.
inline std::string Time(unsigned version, uint64_t value)
{
    return version == 0 ? BE32(uint32_t(value)) : BE64(value);
}

inline std::string MvhdBody(unsigned version, uint32_t timeScale, uint64_t duration, uint64_t created = 100,
                            uint64_t modified = 200)
{
    return Time(version, created) + Time(version, modified) + BE32(timeScale) + Time(version, duration) +
           BE32(0x10000) + BE16(0x100) + Zeros(10) + UnityMatrix() + Zeros(24) + BE32(3);
}
inline std::string Mvhd(uint32_t timeScale, uint64_t duration, unsigned version = 0)
{
    return FullBox("mvhd", version, 0, MvhdBody(version, timeScale, duration));
}

inline std::string MdhdBody(unsigned version, uint32_t timeScale, uint64_t duration)
{
    return Time(version, 100) + Time(version, 200) + BE32(timeScale) + Time(version, duration) + BE16(21956) +
           BE16(0);
}
inline std::string Mdhd(uint32_t timeScale, uint64_t duration, unsigned version = 0)
{
    return FullBox("mdhd", version, 0, MdhdBody(version, timeScale, duration));
}

inline std::string TkhdBody(unsigned version, uint32_t id, uint64_t duration, uint32_t width = 0, uint32_t height = 0)
{
    return Time(version, 100) + Time(version, 200) + BE32(id) + Zeros(4) + Time(version, duration) + Zeros(8) +
           BE16(0) + BE16(0) + BE16(0x100) + Zeros(2) + UnityMatrix() + BE32(width) + BE32(height);
}
inline std::string Tkhd(uint32_t id, uint64_t duration, unsigned version = 0)
{
    return FullBox("tkhd", version, 7, TkhdBody(version, id, duration));
}

inline std::string Hdlr(const std::string& type, const std::string& name = std::string("Handler\0", 8))
{
    return FullBox("hdlr", 0, 0, BE32(0) + type + Zeros(12) + name);
}
inline std::string Smhd()
{
    return FullBox("smhd", 0, 0, BE16(0) + BE16(0));
}
inline std::string Vmhd()
{
    return FullBox("vmhd", 0, 1, BE16(0) + BE16(0) + BE16(0) + BE16(0));
}
inline std::string Dinf()
{
    return Box("dinf", FullBox("dref", 0, 0, BE32(1) + FullBox("url ", 0, 1, "")));
}
// An stsd with one "rtp " hint entry.
inline std::string HintStsd()
{
    return FullBox("stsd", 0, 0, BE32(1) + Box("rtp ", Zeros(6) + BE16(1) + BE16(1) + BE16(1) + BE32(1450)));
}

// A track: its header, media header, handler, media-type header, data
// information and a sample table of the tables given.
inline std::string Track(uint32_t id, uint64_t duration, uint32_t mediaTimeScale, const std::string& handler,
                         const std::string& mediaHeader, const std::string& tables)
{
    uint64_t mediaDuration = duration;
    return Box("trak", Tkhd(id, duration) + Box("mdia", Mdhd(mediaTimeScale, mediaDuration) + Hdlr(handler) +
                                                              Box("minf", mediaHeader + Dinf() +
                                                                              Box("stbl", tables))));
}

// The tables of samples of the sizes given, one sample a chunk, at the
// offsets given; every sample lasts delta.
inline std::string ChunkTables(const std::string& stsd, const std::vector<uint32_t>& offsets,
                               const std::vector<uint32_t>& sizes, uint32_t delta = 1024)
{
    return stsd + Stts({{uint32_t(sizes.size()), delta}}) + Stsc({{1, 1, 1}}) +
           Stsz(0, uint32_t(sizes.size()), sizes) + StcoOf(offsets);
}

inline std::string AudioTrack(uint32_t id, const std::vector<uint32_t>& offsets, const std::vector<uint32_t>& sizes)
{
    return Track(id, 1024 * sizes.size(), 44100, "soun", Smhd(), ChunkTables(AudioStsd(), offsets, sizes));
}
inline std::string VideoTrack(uint32_t id, const std::vector<uint32_t>& offsets, const std::vector<uint32_t>& sizes)
{
    return Track(id, 512 * sizes.size(), 12800, "vide", Vmhd(), ChunkTables(VideoStsd(), offsets, sizes, 512));
}
inline std::string HintTrack(uint32_t id)
{
    return Track(id, 0, 1000, "hint", FullBox("hmhd", 0, 0, Zeros(16)), ChunkTables(HintStsd(), {}, {}));
}

inline std::string Ftyp()
{
    return Box("ftyp", "M4A " + BE32(0) + "M4A mp42isom");
}
inline std::string UITSBox(const std::string& payload = "<uits/>")
{
    return Box("uuid", std::string(reinterpret_cast<const char*>(kUITSUUID), 16) + payload);
}

// A movie box of the children given, read and verified (no media-data
// list); error holds what Verify threw.
struct VerifiedMovie
{
    explicit VerifiedMovie(const std::string& children) : tree(ReadTree(Box("moov", children)))
    {
        moov = tree->Count() == 1 ? dynamic_cast<CMOOVAtom*>(tree->atoms[0]) : nullptr;
        if (moov)
            error = ErrorText([&] { moov->Verify(nullptr, 0); });
    }
    std::unique_ptr<Tree> tree;
    CMOOVAtom* moov = nullptr;
    std::string error;
};

} // namespace mp4test
