// Feeds a small FLAC file whose Vorbis comment block holds the fuzzer's
// bytes to flacsource's file information: every tag field name is read,
// several are written and read again, the format text is built, the tags
// are removed and a write is refused. The first byte chooses the form: bit 0
// opens the file as track 2 of a cue sheet; with bit 1 the rest is comment
// text ("NAME=value" lines under a fixed vendor) for the block, otherwise it
// is the block's raw data.
#include "FuzzPluginOwner.h"

#include "plugins/flac/CFileInfo.h"
#include "settings/KvDllString.h"

#include <string>

namespace {

// A folder that does not exist: no cue file is found, no new file is made.
const wchar_t kPath[] = L"/nonexistent-fuzz-folder/fuzz.flac";
const wchar_t kTrackPath[] = L"/nonexistent-fuzz-folder/fuzz.flac;2";

std::string LE32(uint32_t v)
{
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

std::string BlockHeader(int type, bool last, size_t length)
{
    return std::string{char((last ? 0x80 : 0) | type), char(length >> 16), char(length >> 8), char(length)};
}

// STREAMINFO of a 44,100 Hz 16-bit stereo stream of 88,200 samples.
std::string StreamInfo()
{
    const uint8_t info[34] = {0x10, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x20, 0x0A, 0xC4,
                              0x42, 0xF0, 0x00, 0x01, 0x58, 0x88};
    return BlockHeader(0, false, sizeof info) + std::string(reinterpret_cast<const char*>(info), sizeof info);
}

// "NAME=value" lines as the data of a comment block.
std::string CommentData(const uint8_t* text, size_t size)
{
    std::string entries;
    uint32_t count = 0;
    size_t start = 0;
    while (start <= size)
    {
        size_t end = start;
        while (end < size && text[end] != '\n')
            ++end;
        entries += LE32(uint32_t(end - start)) + std::string(reinterpret_cast<const char*>(text + start), end - start);
        ++count;
        start = end + 1;
    }
    return LE32(4) + "fuzz" + LE32(count) + entries;
}

const wchar_t* const kFields[] = {
    L"Name", L"Track #", L"Artist", L"Genre", L"Keywords", L"People", L"Places", L"Events", L"Country",
    L"Producer", L"Language", L"Composer", L"Conductor", L"Soloists", L"Director", L"Screenwriter", L"Actors",
    L"Studios", L"Credits", L"Cinematographer", L"Editor", L"Distributor", L"Prequel", L"Sequel", L"Music By",
    L"Author", L"Lyrics", L"Album", L"Comment", L"Replay Gain", L"Peak Level", L"Disc #", L"ORGANIZATION",
    L"Publisher", L"Embedded CUE", L"Album Artist", L"Date", L"Year", L"TITLE", L"TRACKNUMBER", L"Image File",
};

void ReadAll(flacsource::CFileInfo& info)
{
    KvString text;
    KvDllString out(text);
    for (const wchar_t* name : kFields)
        info.GetField(name, out);
    info.GetFormatText(out);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::StartPluginFuzzing("kvflac-tags-fuzz-");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool track = (data[0] & 1) != 0;
    const std::string comments = (data[0] & 2) != 0
                                     ? CommentData(data + 1, size - 1)
                                     : std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    // A block's length has 24 bits.
    if (comments.size() >= (size_t(1) << 24))
        return 0;
    const std::string file = "fLaC" + StreamInfo() + BlockHeader(4, true, comments.size()) + comments;
    fuzzing::CFuzzOwner owner(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    flacsource::CFileInfo info(&owner);
    if (!info.Open(track ? kTrackPath : kPath))
        return 0;
    ReadAll(info);
    info.SetField(L"Artist", L"A; B ;;C");
    info.SetField(L"Name", L"Title \x00E9\x1D11E");
    info.SetField(L"Date", L"36953.5");
    info.SetField(L"Replay Gain", L"-6.5");
    info.SetField(L"Peak Level", L"0.988");
    info.SetField(L"Album Artist", L"Various");
    info.SetField(L"Publisher", L"Label");
    info.SetField(L"Disc #", L"2");
    info.SetField(L"Year", L"2001");
    info.SetField(L"Genre", L"");
    ReadAll(info);
    info.Command(0);
    ReadAll(info);
    info.Close();
    return 0;
}
