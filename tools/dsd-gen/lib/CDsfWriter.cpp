/*
 * Writes a header with all sizes computed beforehand, then one group of blocks after another, then
 * the metadata. Each group holds one block per channel, with the bits of every byte reversed
 * because the audio in memory has its first bit in bit 7.
 */
#include "tools/dsd-gen/lib/CDsfWriter.h"

#include <ostream>

namespace {

// Swaps nibbles, then pairs, then single bits: 0x01 becomes 0x10, 0x40 and at last 0x80.
uint8_t ReverseBits(uint8_t b)
{
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

bool Put(std::ostream& out, const DsdBytes& bytes)
{
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace

uint32_t CDsfWriter::ChannelType(int channels)
{
    switch (channels)
    {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 4;
    case 5: return 6;
    case 6: return 7;
    default: return 0;
    }
}

uint64_t CDsfWriter::DataSize() const
{
    if (m_blockSize == 0)
        return 0;
    // Rounds up to whole blocks: 5000 bytes per channel in blocks of 4096 take 2 blocks, so stereo
    // needs 16384 bytes. The loop in Write produces the same number.
    const uint64_t blocks = (m_audio.BytesPerChannel() + m_blockSize - 1) / m_blockSize;
    return blocks * m_blockSize * uint64_t(m_audio.ChannelCount());
}

bool CDsfWriter::Write(std::ostream& out) const
{
    const int channels = m_audio.ChannelCount();
    const uint64_t bytes = m_audio.BytesPerChannel();
    // No channels have type 0 as well, so empty audio ends here.
    if (ChannelType(channels) == 0 || m_blockSize == 0)
        return false;
    for (const std::vector<uint8_t>& c : m_audio.channels)
    {
        if (c.size() != bytes)
            return false;
    }
    const uint64_t dataSize = DataSize();
    // An offset of 0 means that there is no metadata.
    const uint64_t metadataOffset = m_metadata.empty() ? 0 : DataOffset() + dataSize;
    const uint64_t fileSize = DataOffset() + dataSize + m_metadata.size();

    DsdBytes head;
    PutId(head, "DSD ");
    PutLE(head, HeaderSize, 8);
    PutLE(head, fileSize, 8);
    PutLE(head, metadataOffset, 8);

    PutId(head, "fmt ");
    PutLE(head, FormatChunkSize, 8);
    PutLE(head, 1, 4);                           // format version
    PutLE(head, 0, 4);                           // format id: raw DSD
    PutLE(head, ChannelType(channels), 4);
    PutLE(head, uint32_t(channels), 4);
    PutLE(head, m_audio.sampleRate, 4);
    PutLE(head, 1, 4);                           // bits per sample: 1, LSB first
    // Counts the real samples without the padding, so a reader can tell where the audio ends in
    // the last block.
    PutLE(head, bytes * 8, 8);                   // samples per channel
    PutLE(head, m_blockSize, 4);
    PutLE(head, 0, 4);                           // reserved

    PutId(head, "data");
    // This size includes the chunk's own 12-byte header.
    PutLE(head, DataHeaderSize + dataSize, 8);
    if (!Put(out, head))
        return false;

    DsdBytes group(size_t(m_blockSize) * size_t(channels));
    for (uint64_t start = 0; start < bytes; start += m_blockSize)
    {
        const uint64_t count = bytes - start < m_blockSize ? bytes - start : m_blockSize;
        for (int c = 0; c < channels; ++c)
        {
            uint8_t* block = group.data() + size_t(c) * m_blockSize;
            const uint8_t* from = m_audio.channels[c].data() + start;
            for (uint64_t i = 0; i < count; ++i)
                block[i] = ReverseBits(from[i]);
            // The buffer is reused for each group, so without this the end of a short last block
            // would repeat samples of the group before.
            for (uint64_t i = count; i < m_blockSize; ++i)
                block[i] = 0;
        }
        if (!Put(out, group))
            return false;
    }
    return Put(out, m_metadata);
}

bool CDsfWriter::WriteFile(const std::string& path) const
{
    return WriteDsdFile(path, *this);
}
