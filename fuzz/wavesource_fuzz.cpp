// The WAV/AIFF plug-in over the fuzzer's bytes as a file the host's reader
// serves from memory: the input source opens it (WAVE, AIFF, AU, Wave64,
// CAF; the first byte's low bit also tries it as headerless L16 through an
// XMLFN text), decodes every frame, seeks and decodes again; the file
// information answers every field, sets tags and gives up the write, which
// the reader refuses.
#include "FuzzPluginOwner.h"

#include "plugins/wave/CWAVFileInfo.h"
#include "plugins/wave/CZWWAVInputSource.h"

#include <vector>

namespace {

using fuzzing::CFuzzOwner;

const wchar_t kPath[] = L"/nonexistent-fuzz-folder/fuzz.wav";
const wchar_t kL16[] =
    L"<XMLFN version=\"1.0\"><Filename>/nonexistent-fuzz-folder/fuzz.l16</Filename>"
    L"<Properties><BitDepth>16</BitDepth><SampleRate>44100</SampleRate><Channels>2</Channels></Properties></XMLFN>";

void Decode(CZWWAVInputSource& source)
{
    std::vector<char> pcm(8192);
    for (int reads = 0; reads < 512 && source.Read(pcm.data(), int(pcm.size())) > 0; ++reads)
    {
    }
}

void ExerciseSource(CFuzzOwner& owner, const wchar_t* path)
{
    CZWWAVInputSource source(&owner);
    if (source.Open(path) != 0)
        return;
    KvString text;
    KvDllString out(text);
    for (int type : {0, 1, 2, 3, 8, 9, 10, 12, 27, 30})
        source.GetInfo(type, out);
    Decode(source);
    source.SetValue(3, L"12.5");
    Decode(source);
    source.SetValue(3, L"-3");
    Decode(source);
}

void ExerciseFileInfo(CFuzzOwner& owner)
{
    CWAVFileInfo info(&owner);
    if (info.Open(kPath))
        fuzzing::AskFileInfo(info, {L"Bitrate", L"Duration", L"Channels", L"Sample Rate", L"Bit Depth",
                                    L"Compression", L"UITS Media Hash Byte Range", L"UITS Payload", L"Name",
                                    L"Artist", L"Genre"});
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::StartPluginFuzzing("kvwavesource-fuzz-");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzOwner owner(data, size);
    ExerciseSource(owner, kPath);
    if (size > 0 && (data[0] & 1))
        ExerciseSource(owner, kL16);
    ExerciseFileInfo(owner);
    return 0;
}
