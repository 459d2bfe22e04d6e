// The threaded DST decoder over frames of the fuzzer's making. The first
// byte picks the shape as the DST frame target reads it (channels
// 1 + (b & 7) % 6, DSD128 when bit 3 is set); then come up to eight frames,
// each led by its length in two bytes (little-endian). The frames are
// submitted to the decoder of that shape, whose workers keep their states
// from input to input as they do from frame to frame, and collected once
// all are done: the output must be one frame of bytes for each frame in
// submission order, each the same as a decoder of its own on one thread
// gives for it.
#include "FuzzSupport.h"

#include "plugins/dsd/CDstDecoder.h"
#include "plugins/dsd/DstDecoder.h"

#include <climits>
#include <vector>

namespace {

using fuzzing::Check;

const int kShapes = 12;
const int kBaseRate = 44100;
const size_t kMaxFrames = 8;

int ShapeIndex(int channels, int multiple)
{
    return (channels - 1) + (multiple == 128 ? 6 : 0);
}

CDstDecoder* Threaded(int channels, int multiple)
{
    static CDstDecoder* decoders[kShapes];
    CDstDecoder*& decoder = decoders[ShapeIndex(channels, multiple)];
    if (!decoder)
        decoder = new CDstDecoder(channels, kBaseRate * multiple);
    return decoder;
}

DstDecoderState* Reference(int channels, int multiple)
{
    static DstDecoderState states[kShapes];
    static bool ready[kShapes];
    const int index = ShapeIndex(channels, multiple);
    if (!ready[index])
    {
        Check(DstInit(&states[index], channels, multiple) == 0);
        ready[index] = true;
    }
    return &states[index];
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KvSetOptionsHelperFactory(&fuzzing::NoSettings);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int channels = 1 + (data[0] & 7) % 6;
    const int multiple = (data[0] & 8) ? 128 : 64;
    std::vector<std::vector<uint8_t>> frames;
    for (size_t at = 1; at + 2 <= size && frames.size() < kMaxFrames;)
    {
        const size_t length = std::min<size_t>(data[at] | size_t(data[at + 1]) << 8, size - at - 2);
        frames.emplace_back(data + at + 2, data + at + 2 + length);
        at += 2 + length;
    }
    CDstDecoder* decoder = Threaded(channels, multiple);
    for (const std::vector<uint8_t>& frame : frames)
    {
        KvBuffer buffer;
        Check(frame.empty() || buffer.SetData(frame.data(), int64_t(frame.size())));
        decoder->Submit(buffer);
    }
    KvBuffer output;
    decoder->Collect(output, true);
    const int64_t frameBytes = decoder->GetFrameBytes();
    Check(output.GetLength() == int64_t(frames.size()) * frameBytes);
    int queued = 0, decoding = 0;
    decoder->CountStates(queued, decoding);
    Check(queued == 0 && decoding == 0);

    DstDecoderState* state = Reference(channels, multiple);
    std::vector<uint8_t> expected(size_t(frameBytes) + 4096);
    for (size_t i = 0; i < frames.size(); ++i)
    {
        std::memset(expected.data(), 0x55, expected.size());
        DstDecodeFrame(state, frames[i].empty() ? nullptr : frames[i].data(), expected.data(), int(i),
                       int(std::min<size_t>(frames[i].size(), INT_MAX)));
        Check(std::memcmp(output.GetData() + int64_t(i) * frameBytes, expected.data(), size_t(frameBytes)) == 0);
    }
    return 0;
}
