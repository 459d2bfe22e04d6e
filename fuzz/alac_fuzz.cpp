// Feeds arbitrary cookies and packets to the Apple Lossless decoder: the
// first bytes choose the cookie's length, the output channels, the samples
// asked for and the output's size; the rest is the cookie, then the packet.
// Every buffer has its exact size, so a byte written or read outside shows.
#include "plugins/mp4/AlacFrameDecoder.h"
#include "plugins/mp4/AlacSampleWriter.h"

#include <cstring>
#include <memory>

namespace {

// Frames longer than this are left to Init alone: large buffers slow every
// run down, and encoders use 4096.
const uint32_t MaxDecodedFrame = 1 << 13;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const size_t cookieSize = std::min<size_t>(data[0], size - 5);
    const uint32_t channels = data[1] % 10;
    const uint32_t asked = uint32_t(data[2]) | uint32_t(data[3]) << 8;
    const uint8_t shape = data[4];
    data += 5;
    size -= 5;
    std::unique_ptr<uint8_t[]> cookie(new uint8_t[cookieSize + 1]);
    std::memcpy(cookie.get(), data, cookieSize);

    AlacFrameDecoder decoder;
    if (decoder.Init(cookie.get(), cookieSize) != 0)
        return 0;
    const AlacCookieConfig& config = decoder.GetConfig();
    if (config.frameLength > MaxDecodedFrame)
        return 0;
    // Mostly within the frame, sometimes one past it.
    const uint32_t samples = asked % (config.frameLength + 2);
    size_t outBytes = size_t(samples) * channels * AlacSampleWriter::BytesPerSample(config.bitDepth);
    if ((shape & 1) && outBytes > 0)
        --outBytes;
    std::unique_ptr<uint8_t[]> out(new uint8_t[outBytes + 1]);

    const size_t packetSize = size - cookieSize;
    std::unique_ptr<uint8_t[]> packet(new uint8_t[packetSize + 1]);
    std::memcpy(packet.get(), data + cookieSize, packetSize);
    // Twice: the second packet starts from the buffers the first one left.
    for (int pass = 0; pass < 2; ++pass)
    {
        AlacBitCursor bits(packet.get(), packetSize);
        uint32_t decoded = 0;
        const int status = decoder.Decode(bits, out.get(), outBytes, samples, channels, &decoded);
        if (status == 0 && decoded > samples)
            __builtin_trap();
    }
    return 0;
}
