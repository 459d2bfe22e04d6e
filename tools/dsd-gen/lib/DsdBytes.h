// Numbers and four-character codes appended to a byte run in a stated byte
// order, and the file step, for the container writers.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

typedef std::vector<uint8_t> DsdBytes;

inline void PutId(DsdBytes& out, const char* id)
{
    out.insert(out.end(), id, id + 4);
}

inline void PutLE(DsdBytes& out, uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void PutBE(DsdBytes& out, uint64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void PutBytes(DsdBytes& out, const DsdBytes& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Writes what writer.Write(stream) produces to path; false when the file
// cannot be made or a write fails.
template <class Writer>
bool WriteDsdFile(const std::string& path, const Writer& writer)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out || !writer.Write(out))
        return false;
    out.close();
    return bool(out);
}
