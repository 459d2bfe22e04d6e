// The DSD reader over the fuzzer's bytes as a file served from memory. The
// first byte picks the container (bit 0 set: DSF, else DSDIFF) and the
// output mode (bits 1 to 3: 1 the DSD bytes, 2 or 4 DSD over PCM, 0 PCM);
// the rest is the file. A file that opens is read in pieces of a size the
// first byte's high bits choose (short reads, one byte among them), seeked
// and read again, and a DSF file's tag area is read. No read may write past
// the bytes it was given or report more of them.
#include "FuzzReader.h"
#include "FuzzSupport.h"

#include "plugins/dsd/CDSDFile.h"

#include <vector>

namespace {

using fuzzing::Check;

const int64_t kPieces[] = {1, 7, 4096, 65536};
const int kMaxReads = 48;
const size_t kGuard = 16;

void ReadSome(CDSDFile& file, int64_t piece)
{
    std::vector<uint8_t> buffer(size_t(piece) + kGuard, 0xA5);
    for (int i = 0; i < kMaxReads; ++i)
    {
        const int64_t got = file.ReadBytes(buffer.data(), piece);
        Check(got >= 0 && got <= piece);
        for (size_t g = size_t(piece); g < buffer.size(); ++g)
            Check(buffer[g] == 0xA5);
        if (got == 0)
            break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::StartInThrowAwayHome("kvdsdfile-fuzz-", false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t shape = data[0];
    const wchar_t* name = (shape & 1) ? L"/nonexistent-fuzz-folder/fuzz.dsf" : L"/nonexistent-fuzz-folder/fuzz.dff";
    const int mode = (shape >> 1) & 7;
    fuzzing::CFuzzReader reader(data + 1, size - 1);
    CDSDFile file;
    if (!file.Open(&reader, false, mode, KvFilename(name)))
        return 0;
    Check(file.GetOutputFrameBytes() > 0);
    Check(file.GetDataLength() >= 0 && file.GetTotalSamples() >= 0);
    file.GetMediaHashByteRange();
    file.GetDuration();
    const int64_t piece = kPieces[(shape >> 4) & 3];
    ReadSome(file, piece);
    file.Seek(double(shape) * 3.5);
    ReadSome(file, piece);
    file.Seek(-1.0);
    ReadSome(file, 1);
    KvBuffer tag;
    file.ReadID3Tag(tag);
    return 0;
}
