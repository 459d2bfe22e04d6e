// Feeds arbitrary bytes to flacsource through a reader in memory: the file
// information reads the metadata blocks, answers every field (the byte range
// decodes the whole input), takes a payload and fails to write it; the input
// source decodes a few frames, seeks and decodes again.
#include "FuzzPluginOwner.h"

#include "plugins/flac/CFileInfo.h"
#include "plugins/flac/CFlacDecoder.h"
#include "settings/KvDllString.h"

#include <vector>

namespace {

using fuzzing::CFuzzOwner;

// A folder that does not exist, so that no rewrite can make a file.
const wchar_t kPath[] = L"/nonexistent-fuzz-folder/fuzz.flac";

void ExerciseFileInfo(CFuzzOwner& owner)
{
    flacsource::CFileInfo info(&owner);
    if (!info.Open(kPath))
        return;
    KvString text;
    KvDllString out(text);
    for (const wchar_t* name : {L"Bitrate", L"Duration", L"Channels", L"Sample Rate", L"Bit Depth", L"Compression",
                                L"UITS Media Hash Byte Range", L"UITS Application Block"})
        info.GetField(name, out);
    info.Command(2);
    info.SetField(L"UITS Payload", L"<uits/>");
    info.Command(0);
    info.Close();
}

void ExerciseDecoder(CFuzzOwner& owner)
{
    flacsource::CFlacDecoder decoder(&owner);
    if (decoder.Open(kPath) != 0)
        return;
    std::vector<char> pcm(8192);
    KvString text;
    KvDllString out(text);
    for (int round = 0; round < 2; ++round)
    {
        for (int i = 0; i < 4 && decoder.Read(pcm.data(), int(pcm.size())) > 0; ++i)
        {
        }
        for (int type : {0, 1, 3, 8, 9, 10, 12})
            decoder.GetInfo(type, out);
        decoder.SetValue(3, L"10");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::StartPluginFuzzing("kvflac-fuzz-");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzOwner owner(data, size);
    ExerciseFileInfo(owner);
    ExerciseDecoder(owner);
    return 0;
}
