// Reads arbitrary bytes as an ID3v2 tag, asks every kind of field and renders
// the result, which must read back.
#include "audioinfo/CID3v2Tag.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CID3v2Tag tag;
    if (!tag.Read(data, (int64_t)size, 0))
        return 0;
    static const wchar_t* const names[] = {L"Name", L"Artist", L"Track #", L"Genre", L"Date", L"Replay Gain",
                                           L"Peak Level", L"Rating", L"Comment", L"Lyrics", L"Image File",
                                           L"UITS Payload", L"Feed URL", L"Unknown Name"};
    for (const wchar_t* name : names)
        tag.GetValue(name);
    for (int i = 0; i < tag.GetFrameCount(); ++i)
        tag.GetFrameText(i);
    tag.SetField(L"Track #", L"7");
    KvBuffer out;
    if (tag.Render(out, 0))
    {
        CID3v2Tag again;
        if (!again.Read(out, 0))
            __builtin_trap();
    }
    return 0;
}
