// Feeds arbitrary bytes to every RIFF/IFF header parser through a reader in
// memory, then exercises the getters, frame reads and field queries.
#include "FuzzReader.h"

#include "audioinfo/CAIFFInfo.h"
#include "audioinfo/CAUInfo.h"
#include "audioinfo/CCafInfo.h"
#include "audioinfo/CL16Info.h"
#include "audioinfo/CWAVInfo.h"
#include "audioinfo/CWave64Info.h"

#include <memory>
#include <vector>

namespace {

// Takes ownership of one parser and runs it from attach to close; a failed attach ends its turn.
// The entry point does this per format, each time with a new reader, so no parser inherits
// another's read position.
void Exercise(CIFFInfo* made, const uint8_t* data, size_t size)
{
    // Declared before info so that the parser is destroyed while its reader still exists.
    fuzzing::CFuzzReader reader(data, size);
    std::unique_ptr<CIFFInfo> info(made);
    if (info->Attach(&reader, size & 1) != 0)
        return;
    info->GetDurationMs();
    info->GetTotalFrames();
    info->GetTotalSamples();
    info->GetFormatText();
    KvString value;
    info->GetFieldValue(L"UITS Payload", value);
    info->GetFieldValue(L"Name", value);
    std::vector<uint8_t> frames(4096);
    const int64_t bitsPerFrame = info->GetFormat().GetBitsPerFrame();
    // Whole frames that fit the buffer: 32 bits per frame gives 4096 * 8 / 32 = 1024. The test
    // avoids dividing by zero.
    const int64_t count = bitsPerFrame > 0 ? int64_t(frames.size()) * 8 / bitsPerFrame : 0;
    int64_t got = 0;
    info->ReadFrames(frames.data(), 0, count, &got, true);
    KvBuffer bytes;
    info->ReadHeaderBytes(bytes);
    info->ReadTrailingBytes(bytes);
    info->Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Exercise(new CWAVInfo, data, size);
    Exercise(new CAIFFInfo, data, size);
    Exercise(new CAUInfo, data, size);
    Exercise(new CWave64Info, data, size);
    Exercise(new CCafInfo, data, size);
    Exercise(new CL16Info(16, 44100, 2), data, size);
    return 0;
}
