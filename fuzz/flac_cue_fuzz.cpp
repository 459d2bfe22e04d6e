// Feeds the fuzzer's bytes to flacsource's cue-sheet reader as the bytes of
// a cue file: bit 0 of the first byte chooses the rules of an audio CD, bit
// 1 a rate of 96 kHz instead of 44.1 kHz. Every sheet it takes must make a
// block that libFLAC calls legal.
#include "plugins/flac/CFileInfo.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool cd = (data[0] & 1) != 0;
    const uint32_t rate = cd || (data[0] & 2) == 0 ? 44100 : 96000;
    FLAC::Metadata::CueSheet block;
    KvString text;
    if (flacsource::CFileInfo::ParseCueSheet(data + 1, size - 1, block, 132300, cd, rate, text) &&
        !block.is_legal(false))
        std::abort();
    return 0;
}
