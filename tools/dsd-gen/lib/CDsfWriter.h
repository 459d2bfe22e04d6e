// Writes DSF files: the 28-byte "DSD " header, the 52-byte "fmt " chunk and
// the "data" chunk with the samples block-interleaved (one block per
// channel in turn), least significant bit first, the last blocks padded
// with zeros; optionally a metadata block (an ID3v2 tag) at the end, which
// the header then points to.
#pragma once

#include "tools/dsd-gen/lib/CDsdAudio.h"
#include "tools/dsd-gen/lib/DsdBytes.h"

#include <iosfwd>
#include <string>

class CDsfWriter
{
public:
    enum
    {
        HeaderSize = 28,
        FormatChunkSize = 52,
        DataHeaderSize = 12,
        DefaultBlockSize = 4096
    };

    explicit CDsfWriter(const CDsdAudio& audio) : m_audio(audio) {}

    void SetBlockSize(uint32_t bytes) { m_blockSize = bytes; }
    void SetMetadata(const DsdBytes& bytes) { m_metadata = bytes; }

    // The format's channel type for a channel count: 1 mono, 2 stereo,
    // 3 three channels, 4 quad, 6 five channels, 7 5.1; 0 for others.
    static uint32_t ChannelType(int channels);

    // False when the audio cannot be stored (no channels or no channel type,
    // runs of different length, block size 0) or writing fails.
    bool Write(std::ostream& out) const;
    bool WriteFile(const std::string& path) const;

    // Offset of the first sample byte in the file.
    static uint64_t DataOffset() { return HeaderSize + FormatChunkSize + DataHeaderSize; }
    // Bytes of sample data, padding included.
    uint64_t DataSize() const;

private:
    const CDsdAudio& m_audio;
    uint32_t m_blockSize = DefaultBlockSize;
    DsdBytes m_metadata;
};
