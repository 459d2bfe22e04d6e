/*
 * Cuts the audio into frames of equal length, encodes them on several threads and wraps the
 * results in a compressed sound chunk. Write does both steps; a caller can also run EncodeFrames
 * once and hand the frames to WriteFramesFile. The frames have to come from the same audio, since
 * the checksums are taken from the audio held here.
 */
#include "tools/dsd-gen/lib/CDstDffWriter.h"

#include "tools/dsd-gen/lib/CDffWriter.h"

#include <algorithm>
#include <cstddef>
#include <atomic>
#include <ostream>
#include <thread>

namespace {

const char* const kCompressionName = "DST Encoded";
const uint8_t kIdle = 0x69;
const unsigned kMaxThreads = 8;

uint32_t Crc32(const DsdBytes& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes)
    {
        crc ^= b;
        // The subtraction gives a mask of all ones when the low bit is set and 0 otherwise, so the
        // constant is applied without a branch.
        for (int i = 0; i < 8; ++i)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

} // namespace

CDstDffWriter::CDstDffWriter(const CDsdAudio& audio, const CDstForm& form)
    : m_audio(audio), m_encoder(audio.ChannelCount(), audio.sampleRate, form)
{
}

std::string CDstDffWriter::Problem() const
{
    // A length of 0 stands for empty as well as for unequal runs; data in the first channel tells
    // that it is the latter.
    if (m_audio.ChannelCount() > 0 && m_audio.BytesPerChannel() == 0 && !m_audio.channels[0].empty())
        return "the channels differ in length";
    return m_encoder.Problem();
}

int CDstDffWriter::FrameCount() const
{
    const uint64_t frame = uint64_t(m_encoder.BytesPerChannel());
    // A partial last frame counts: with frames of 100 bytes, 250 bytes make 3. The test for 0
    // guards the division.
    return frame ? int((m_audio.BytesPerChannel() + frame - 1) / frame) : 0;
}

std::vector<std::vector<uint8_t>> CDstDffWriter::FrameChannels(int index) const
{
    const size_t frame = size_t(m_encoder.BytesPerChannel());
    std::vector<std::vector<uint8_t>> channels;
    for (const std::vector<uint8_t>& c : m_audio.channels)
    {
        // Both ends are clamped to the run, and the rest is filled with the idle pattern. In that
        // example frame 2 takes bytes 200 to 249 and 50 idle bytes.
        const size_t start = std::min(c.size(), size_t(index) * frame);
        const size_t end = std::min(c.size(), start + frame);
        std::vector<uint8_t> bytes(c.begin() + long(start), c.begin() + long(end));
        bytes.resize(frame, kIdle);
        channels.push_back(bytes);
    }
    return channels;
}

std::vector<CDstEncodedFrame> CDstDffWriter::EncodeFrames() const
{
    const int count = FrameCount();
    std::vector<CDstEncodedFrame> frames(static_cast<size_t>(count));
    if (!Problem().empty())
        return {};
    std::atomic<int> next(0);
    const auto work = [&]() {
        // Each thread draws the next free index from the shared counter, so no frame is encoded
        // twice. Results go into slots allocated beforehand, which keeps them in order without a
        // lock.
        for (int i = next++; i < count; i = next++)
        {
            const std::vector<std::vector<uint8_t>> channels = FrameChannels(i);
            std::vector<const uint8_t*> pointers;
            for (const std::vector<uint8_t>& c : channels)
                pointers.push_back(c.data());
            frames[size_t(i)] = m_encoder.Encode(pointers.data());
        }
    };
    // hardware_concurrency may return 0, hence the lower bound of 1. The calling thread works too,
    // so one thread fewer is started.
    const unsigned threads = std::max(1u, std::min(kMaxThreads, std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    for (std::thread& w : workers)
        w.join();
    return frames;
}

bool CDstDffWriter::WriteFrames(std::ostream& out, const std::vector<CDstEncodedFrame>& frames) const
{
    // EncodeFrames returns an empty list when there is a problem; the same test here turns that
    // into a failed write.
    if (!Problem().empty() || m_audio.ChannelCount() == 0 || frames.size() != size_t(FrameCount()))
        return false;
    DsdBytes rate;
    PutBE(rate, frames.size(), 4);
    PutBE(rate, FrameRate, 2);
    DsdBytes head;
    CDffWriter::PutChunk(head, "FRTE", rate);
    uint64_t size = head.size();
    // Has to match what the callback writes, byte for byte. A frame of 101 bytes takes 12 + 101 +
    // 1 = 114, and 16 more with a checksum.
    for (const CDstEncodedFrame& f : frames)
        size += 12 + f.bytes.size() + (f.bytes.size() & 1) + (m_checksums ? 12 + 4 : 0);

    const DsdBytes prop = CDffWriter(m_audio).PropertyChunk("DST ", kCompressionName);
    return CDffWriter::WriteForm(out, prop, "DST ", size, [&](std::ostream& to) {
        to.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
        for (size_t i = 0; i < frames.size() && to; ++i)
        {
            DsdBytes chunk;
            CDffWriter::PutChunk(chunk, "DSTF", frames[i].bytes);
            if (m_checksums)
            {
                // The checksum covers the uncompressed frame, idle filling included, with the
                // channels' bytes interleaved, not the coded bytes.
                DsdBytes interleaved;
                const std::vector<std::vector<uint8_t>> channels = FrameChannels(int(i));
                for (size_t b = 0; b < channels[0].size(); ++b)
                {
                    for (const std::vector<uint8_t>& c : channels)
                        interleaved.push_back(c[b]);
                }
                DsdBytes crc;
                PutBE(crc, Crc32(interleaved), 4);
                CDffWriter::PutChunk(chunk, "DSTC", crc);
            }
            to.write(reinterpret_cast<const char*>(chunk.data()), std::streamsize(chunk.size()));
        }
        return bool(to);
    });
}

bool CDstDffWriter::Write(std::ostream& out) const
{
    return WriteFrames(out, EncodeFrames());
}

bool CDstDffWriter::WriteFile(const std::string& path) const
{
    return WriteDsdFile(path, *this);
}

bool CDstDffWriter::WriteFramesFile(const std::string& path, const std::vector<CDstEncodedFrame>& frames) const
{
    // Gives WriteDsdFile an object with the same Write call as the writers, but for frames already
    // encoded. It only holds references, so nothing is copied.
    struct FramesWriter
    {
        const CDstDffWriter& writer;
        const std::vector<CDstEncodedFrame>& frames;
        bool Write(std::ostream& out) const { return writer.WriteFrames(out, frames); }
    };
    return WriteDsdFile(path, FramesWriter{*this, frames});
}
