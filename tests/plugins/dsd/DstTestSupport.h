// Helpers of the DST tests: audio of a given shape, the interleaved bytes of a
// frame, a decoder state that closes itself, and a small reader of DSDIFF
// files that takes out the sound data of a plain file and the frames of a
// DST file, checking the chunk layout on the way; a check run in a child
// process that may start no thread.
#pragma once

#include "plugins/dsd/DstDecoder.h"
#include "tools/dsd-gen/lib/CDsdModulator.h"

#include "DSDTestSupport.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace dsttest {

const int kFrameRate = 75;

inline int RateMultiple(uint32_t rate)
{
    return int(rate / 44100);
}

inline size_t BytesPerChannel(uint32_t rate)
{
    return size_t(rate / 600);
}

// Channel 1 a sine, channel 2 the second signal, the rest of the channels
// the second signal again (sines moved up).
inline CDsdAudio Audio(int channels, uint32_t rate, size_t frames, const std::string& second = "noise:0.3",
                       uint64_t seed = 5)
{
    CDsdSignal signals[2];
    CDsdSignal::Parse("sine:1000:0.5", signals[0]);
    EXPECT_TRUE(CDsdSignal::Parse(second, signals[1])) << second;
    return MakeDsdAudio(signals, 2, channels, rate, frames * BytesPerChannel(rate), seed);
}

// The interleaved DSD bytes of frame index, as a plain DSDIFF file holds them.
inline std::vector<uint8_t> FrameBytes(const CDsdAudio& audio, size_t index)
{
    const size_t n = BytesPerChannel(audio.sampleRate);
    std::vector<uint8_t> bytes;
    for (size_t b = index * n; b < (index + 1) * n; ++b)
    {
        for (const std::vector<uint8_t>& c : audio.channels)
            bytes.push_back(c[b]);
    }
    return bytes;
}

inline std::vector<uint8_t> AllBytes(const CDsdAudio& audio)
{
    std::vector<uint8_t> bytes;
    for (size_t b = 0; b < audio.BytesPerChannel(); ++b)
    {
        for (const std::vector<uint8_t>& c : audio.channels)
            bytes.push_back(c[b]);
    }
    return bytes;
}

class StateHolder
{
public:
    StateHolder(int channels, int rateMultiple) { m_rc = DstInit(&m_state, channels, rateMultiple); }
    ~StateHolder() { DstClose(&m_state); }
    DstDecoderState* operator->() { return &m_state; }
    DstDecoderState* Get() { return &m_state; }
    int InitResult() const { return m_rc; }

private:
    DstDecoderState m_state;
    int m_rc;
};

// Decodes one frame from an exact-size copy, so that a read past its end
// shows under a sanitizer; out gets the frame bytes and a guard after them
// that must stay untouched.
inline int Decode(DstDecoderState* state, const std::vector<uint8_t>& frame, std::vector<uint8_t>& out,
                  int number = 0)
{
    const size_t kGuard = 64;
    std::vector<uint8_t> exact(frame);
    out.assign(size_t(state->frameBytes) + kGuard, 0xEE);
    const int rc = DstDecodeFrame(state, exact.empty() ? nullptr : exact.data(), out.data(), number, int(exact.size()));
    for (size_t i = size_t(state->frameBytes); i < out.size(); ++i)
    {
        if (out[i] != 0xEE)
        {
            ADD_FAILURE() << "byte " << i << " written past the frame";
            break;
        }
    }
    out.resize(size_t(state->frameBytes));
    return rc;
}

inline bool AllAre(const std::vector<uint8_t>& bytes, uint8_t value)
{
    for (uint8_t b : bytes)
    {
        if (b != value)
            return false;
    }
    return !bytes.empty();
}

inline uint64_t BE(const std::string& b, size_t at, int width)
{
    uint64_t v = 0;
    for (int i = 0; i < width; ++i)
        v = (v << 8) | uint8_t(b[at + size_t(i)]);
    return v;
}

// What a DSDIFF file holds: the compression type, the plain sound data or
// the DST frames with the FRTE values and checksum count. layout collects
// every departure from the chunk rules (sizes, padding, order).
struct DffContents
{
    std::string compression;
    std::vector<uint8_t> sound;
    std::vector<std::vector<uint8_t>> frames;
    uint64_t frameCount = 0;
    uint64_t frameRate = 0;
    int checksums = 0;
    int oddFrames = 0;
    std::string layout;
};

inline DffContents ReadDff(const std::string& path)
{
    DffContents d;
    const std::string b = kvtest::ReadFile(path);
    if (b.size() < 16 || b.compare(0, 4, "FRM8") != 0 || b.compare(12, 4, "DSD ") != 0)
    {
        d.layout = "no FRM8 form";
        return d;
    }
    if (BE(b, 4, 8) != b.size() - 12)
        d.layout += "form size; ";
    size_t at = 16;
    while (at + 12 <= b.size())
    {
        const std::string id = b.substr(at, 4);
        const uint64_t size = BE(b, at + 4, 8);
        const size_t body = at + 12;
        if (body + size > b.size())
        {
            d.layout += "chunk " + id + " runs past the end; ";
            break;
        }
        if (id == "PROP")
        {
            const size_t cmpr = b.find("CMPR", body);
            if (cmpr != std::string::npos && cmpr + 16 <= body + size)
                d.compression = b.substr(cmpr + 12, 4);
        }
        else if (id == "DSD ")
        {
            d.sound.assign(b.begin() + long(body), b.begin() + long(body + size));
        }
        else if (id == "DST ")
        {
            size_t sub = body;
            if (b.compare(sub, 4, "FRTE") != 0 || BE(b, sub + 4, 8) != 6)
                d.layout += "no FRTE of size 6 first; ";
            else
            {
                d.frameCount = BE(b, sub + 12, 4);
                d.frameRate = BE(b, sub + 16, 2);
                sub += 18;
            }
            while (sub + 12 <= body + size)
            {
                const std::string subId = b.substr(sub, 4);
                const uint64_t subSize = BE(b, sub + 4, 8);
                if (sub + 12 + subSize > body + size)
                {
                    d.layout += "sub-chunk past the DST chunk; ";
                    break;
                }
                if (subId == "DSTF")
                {
                    d.frames.emplace_back(b.begin() + long(sub + 12), b.begin() + long(sub + 12 + subSize));
                    if (subSize & 1)
                    {
                        ++d.oddFrames;
                        if (b[sub + 12 + subSize] != 0)
                            d.layout += "pad byte not 0; ";
                    }
                    sub += 12 + subSize + (subSize & 1);
                }
                else if (subId == "DSTC")
                {
                    ++d.checksums;
                    sub += 12 + subSize;
                }
                else
                {
                    d.layout += "unknown sub-chunk " + subId + "; ";
                    break;
                }
            }
            if (sub != body + size)
                d.layout += "DST chunk not filled by its sub-chunks; ";
        }
        at = body + size + (size & 1);
    }
    if (at != b.size())
        d.layout += "bytes after the last chunk; ";
    return d;
}

// Runs check in a child whose user may start no further threads; the
// child's exit status, or -1 when it hung or died.
inline int WithoutThreads(int (*check)(const std::string&), const std::string& file)
{
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0)
    {
        alarm(20);
        // Root passes the limit: the child becomes "nobody" first.
        if (geteuid() == 0)
        {
            const struct passwd* nobody = getpwnam("nobody");
            if (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                _exit(100);
        }
        const struct rlimit none = {0, 0};
        if (setrlimit(RLIMIT_NPROC, &none) != 0)
            _exit(101);
        _exit(check(file));
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace dsttest
