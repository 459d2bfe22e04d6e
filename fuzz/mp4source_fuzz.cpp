// The MP4 plug-in over the fuzzer's bytes as a file the host's reader
// serves from memory: the input source opens it (an MP4 file with AAC or
// Apple Lossless, else a raw ADTS stream through the ICY reader), decodes
// packets, seeks to the middle and decodes again; the file information
// answers every field, reads and sets tags and gives up the write, which
// the reader refuses. Every fill must finish the stream within as many
// fills as the file has bytes: a count in the file cannot keep it going.
#include "FuzzPluginOwner.h"

#include "plugins/mp4/CMP4FileInfo.h"
#include "plugins/mp4/CMP4InputSource.h"

#include <vector>

namespace {

using fuzzing::CFuzzOwner;

// A folder that does not exist, so that no save can make a file.
const wchar_t kPath[] = L"/nonexistent-fuzz-folder/fuzz.m4a";

// The source, counting its fills.
class CCountingSource : public CMP4InputSource
{
public:
    explicit CCountingSource(IKvAudioInputOwner* owner) : CMP4InputSource(owner) {}
    int FillBuffer() override
    {
        ++fills;
        return CMP4InputSource::FillBuffer();
    }
    size_t fills = 0;
};

void Decode(CCountingSource& source, size_t fileSize)
{
    std::vector<char> pcm(16384);
    source.fills = 0;
    for (int reads = 0; reads < 4096 && source.Read(pcm.data(), int(pcm.size())) > 0; ++reads)
    {
    }
    // A fill takes a packet or a frame, each at least a byte of the file,
    // or passes over one that has none (a table holds at most one a byte).
    fuzzing::Check(source.fills <= fileSize + 16);
}

void ExerciseSource(CFuzzOwner& owner, size_t size)
{
    CCountingSource source(&owner);
    if (source.Open(kPath) != 0)
        return;
    KvString text;
    KvDllString out(text);
    for (int type : {0, 1, 2, 3, 5, 7, 8, 9, 10, 12, 27, 29})
        source.GetInfo(type, out);
    Decode(source, size);
    const int64_t middle = source.GetDurationMs() / 2;
    if (middle > 0)
    {
        KvString ms;
        ms.SetInt64(middle);
        source.SetValue(3, ms);
        Decode(source, size);
    }
    source.SetValue(3, L"0");
    Decode(source, size);
}

void ExerciseFileInfo(CFuzzOwner& owner)
{
    CMP4FileInfo info(&owner);
    if (info.Open(kPath))
        fuzzing::AskFileInfo(info, {L"Bitrate", L"Duration", L"Channels", L"Sample Rate", L"Bit Depth",
                                    L"Compression", L"UITS Media Hash Byte Range", L"Name", L"Artist", L"Track #",
                                    L"Genre", L"Replay Gain", L"Album Artist", L"Date"});
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::StartPluginFuzzing("kvmp4source-fuzz-");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzOwner owner(data, size);
    ExerciseSource(owner, size);
    ExerciseFileInfo(owner);
    return 0;
}
