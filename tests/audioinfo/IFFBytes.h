// Byte builders of the audio file tests: a hand-made file in one line.
#pragma once

#include <cstdint>
#include <string>

namespace ifftest {

// Each char() cast keeps the low eight bits, so a value too wide for its field is cut without
// notice: LE16(0x12345) gives the bytes 45 23.
inline std::string LE16(unsigned v) { return std::string{char(v), char(v >> 8)}; }
inline std::string LE32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
inline std::string BE16(unsigned v) { return std::string{char(v >> 8), char(v)}; }
inline std::string BE32(uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
inline std::string BE64(uint64_t v) { return BE32(uint32_t(v >> 32)) + BE32(uint32_t(v)); }
inline std::string LE64(uint64_t v) { return LE32(uint32_t(v)) + LE32(uint32_t(v >> 32)); }

// A chunk with its pad byte.
inline std::string Chunk(const std::string& id, const std::string& data, bool bigEndian = false)
{
    // The size field counts the data alone, without the eight header bytes or the pad byte.
    // Chunk("junk", "abc") stores size 3 but is 12 bytes long.
    std::string out = id + (bigEndian ? BE32(uint32_t(data.size())) : LE32(uint32_t(data.size()))) + data;
    if (data.size() & 1)
        out += '\0';
    return out;
}

inline std::string FmtChunk(unsigned tag, unsigned channels, uint32_t rate, unsigned bits)
{
    // Bits are rounded up to whole bytes for each sample: 2 channels at 16 bits give an align of
    // 4, and a rate of 44100 then gives 176400 bytes a second.
    const unsigned align = channels * ((bits + 7) / 8);
    return Chunk("fmt ", LE16(tag) + LE16(channels) + LE32(rate) + LE32(rate * align) + LE16(align) + LE16(bits));
}

inline std::string Riff(const std::string& chunks)
{
    // The extra 4 stands for "WAVE", which the RIFF size includes.
    return "RIFF" + LE32(uint32_t(chunks.size() + 4)) + "WAVE" + chunks;
}

// A pattern of audio bytes.
inline std::string Pattern(size_t count, unsigned seed = 7)
{
    std::string out(count, '\0');
    uint32_t x = seed;
    for (size_t i = 0; i < count; ++i)
    {
        // The same count and seed give the same bytes.
        x = x * 1103515245u + 12345u;
        out[i] = char(x >> 16);
    }
    return out;
}

} // namespace ifftest
