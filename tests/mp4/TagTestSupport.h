// Helpers of the tag and save tests: a file object over a file on disk,
// property maps as sorted lists, a small hand-made M4A whose moov lies
// before or after its media data, the chunk offsets of a saved file, and
// python3-mutagen and ffmpeg as the other programs that read the tags.
#pragma once

#include "MovieSupport.h"

#include "mp4/CChunkOffsetAtomBase.h"
#include "mp4/CMP4File.h"
#include "settings/KvPropertyMap.h"

#include <map>

namespace mp4test {

// Debian's python3, which has python3-mutagen.
const char* const kPython = "/usr/bin/python3";

inline KvString K(const std::string& utf8)
{
    return kvtest::FromUTF8(utf8);
}
inline std::string U(const KvString& text)
{
    return kvtest::Narrow(text);
}

// A file object opened on a path, scanned and validated.
struct OpenedFile
{
    explicit OpenedFile(const std::string& path)
    {
        ok = file.Open(K(path)) && file.ReadTopLevelAtoms() && file.Validate();
        if (!ok)
            error = U(file.GetErrorText());
    }
    CMP4File file{false};
    bool ok = false;
    std::string error;
};

typedef std::map<std::string, std::string> PropertyList;

inline PropertyList Listed(const KvPropertyMap& map)
{
    PropertyList list;
    KvPosition position = map.GetStartPosition();
    while (position)
    {
        KvString name, value;
        map.GetNextProperty(position, name, value);
        list[U(name)] = U(value);
    }
    return list;
}

// The tags of a file as the library reads them ("<not valid>" when it does
// not validate); the UITS payload left out unless asked for.
inline PropertyList TagsOf(const std::string& path, bool withPayload = false)
{
    OpenedFile f(path);
    if (!f.ok)
        return {{"<not valid>", f.error}};
    KvPropertyMap map;
    f.file.GetTags(map);
    PropertyList list = Listed(map);
    if (!withPayload)
        list.erase("UITS Payload");
    return list;
}

inline std::string Dump(const PropertyList& list)
{
    std::string text;
    for (const auto& entry : list)
        text += entry.first + "=" + entry.second + "\n";
    return text;
}

// The chunk offsets of every track, in file order.
inline std::vector<uint64_t> ChunkOffsets(const CMP4File& file)
{
    std::vector<uint64_t> offsets;
    for (int i = 0; i < file.GetTopLevelCount(); ++i)
    {
        std::vector<CChunkOffsetAtomBase*> boxes;
        FindAll(file.GetTopLevelAtom(i), boxes);
        for (CChunkOffsetAtomBase* box : boxes)
        {
            for (uint32_t k = 0; k < box->GetCount(); ++k)
                offsets.push_back(box->GetOffset(k));
        }
    }
    return offsets;
}
inline std::vector<uint64_t> ChunkOffsetsOf(const std::string& path)
{
    OpenedFile f(path);
    return f.ok ? ChunkOffsets(f.file) : std::vector<uint64_t>();
}

// A sample's bytes: its index in every byte, so moved data shows.
inline std::string SampleBytes(uint32_t index, uint32_t size)
{
    return std::string(size, char('A' + index % 26));
}

// An M4A of one audio track of samples of the sizes given, one a chunk:
// ftyp, then moov and mdat in the order asked, then what follows. The moov
// carries the user-data children given (none: no udta).
struct SmallM4A
{
    SmallM4A(bool moovFirst, const std::string& udtaChildren = std::string(), const std::string& tail = std::string(),
             std::vector<uint32_t> sizes = {100, 200, 150})
        : sizes(sizes)
    {
        std::string payload;
        for (uint32_t i = 0; i < sizes.size(); ++i)
            payload += SampleBytes(i, sizes[i]);
        const std::string ftyp = Ftyp();
        const std::string mdatHeader = BE32(uint32_t(8 + payload.size())) + "mdat";
        // The moov's size does not depend on the offsets it holds.
        const size_t moovSize = Moov({}, udtaChildren).size();
        uint64_t at = ftyp.size() + (moovFirst ? moovSize : 0) + mdatHeader.size();
        std::vector<uint32_t> offsets;
        for (uint32_t size : sizes)
        {
            offsets.push_back(uint32_t(at));
            at += size;
        }
        const std::string moov = Moov(offsets, udtaChildren);
        bytes = moovFirst ? ftyp + moov + mdatHeader + payload + tail : ftyp + mdatHeader + payload + moov + tail;
    }
    std::string Moov(std::vector<uint32_t> offsets, const std::string& udtaChildren) const
    {
        offsets.resize(sizes.size());
        const std::string udta = udtaChildren.empty() ? std::string() : Box("udta", udtaChildren);
        return Box("moov", Mvhd(44100, 1024 * sizes.size()) + AudioTrack(1, offsets, sizes) + udta);
    }
    std::vector<uint32_t> sizes;
    std::string bytes;
};

// The item list of a user-data box: meta with the "mdir" handler, then ilst.
inline std::string MetaWithItems(const std::string& items)
{
    return FullBox("meta", 0, 0, Hdlr("mdir", std::string(2, '\0')) + Box("ilst", items));
}
// A data box: the type, the locale word 0, the value.
inline std::string DataBox(uint32_t type, const std::string& value)
{
    return FullBox("data", 0, type, BE32(0) + value);
}
// An item with one data box of the type and value.
inline std::string Item(const std::string& code, uint32_t type, const std::string& value)
{
    return Box(code, DataBox(type, value));
}
// A freeform item.
inline std::string Freeform(const std::string& mean, const std::string& name, const std::string& value)
{
    return Box("----", FullBox("mean", 0, 0, mean) + FullBox("name", 0, 0, name) + DataBox(1, value));
}

// Python 3 with mutagen over the arguments; its exit status, stdout to out.
inline int Python(const std::string& script, std::vector<std::string> args, const std::string& out)
{
    args.insert(args.begin(), {kPython, "-c", script});
    return kvtest::RunQuiet(args, out);
}
inline bool HaveMutagen(const std::string& scratch)
{
    return Python("import mutagen", {}, scratch) == 0;
}

// The MD5 of the decoded audio as ffmpeg gives it.
inline std::string AudioMD5(const std::string& path, const std::string& out)
{
    if (kvtest::RunQuiet({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", path, "-map", "0:a", "-f",
                          "md5", "-"},
                         out) != 0)
        return "ffmpeg failed";
    return ReadFile(out);
}

} // namespace mp4test
