// Feeds arbitrary bytes to the DST frame decoder. The first byte picks the
// shape: channels 1 + (b & 7) % 6, and DSD128 when bit 3 is set (else DSD64);
// the rest is the frame. One state per shape serves every input, as a worker
// keeps its state from frame to frame. A failed frame must leave exactly one
// frame of 0x55 and nothing written past it.
#include "plugins/dsd/DstDecoder.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const int kShapes = 12;
const uint8_t kGuard = 0xEE;
const size_t kGuardBytes = 32;

DstDecoderState* State(int channels, int rateMultiple)
{
    static DstDecoderState states[kShapes];
    static bool ready[kShapes];
    const int index = (channels - 1) + (rateMultiple == 128 ? 6 : 0);
    if (!ready[index])
    {
        if (DstInit(&states[index], channels, rateMultiple) != 0)
            std::abort();
        ready[index] = true;
    }
    return &states[index];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int channels = 1 + (data[0] & 7) % 6;
    const int rateMultiple = (data[0] & 8) ? 128 : 64;
    DstDecoderState* state = State(channels, rateMultiple);
    // An exact-size copy, so that a read past the frame shows.
    std::vector<uint8_t> frame(data + 1, data + size);
    std::vector<uint8_t> out(size_t(state->frameBytes) + kGuardBytes, kGuard);
    const int rc = DstDecodeFrame(state, frame.empty() ? nullptr : frame.data(), out.data(), 0, int(frame.size()));
    if (rc < 0 || rc > 15)
        std::abort();
    for (size_t i = size_t(state->frameBytes); i < out.size(); ++i)
    {
        if (out[i] != kGuard)
            std::abort();
    }
    if (rc != 0)
    {
        for (int i = 0; i < state->frameBytes; ++i)
        {
            if (out[size_t(i)] != 0x55)
                std::abort();
        }
    }
    return 0;
}
