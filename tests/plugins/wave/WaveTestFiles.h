// Hand-made files of the WAV/AIFF plug-in tests whose sound data starts at
// byte 54: in the AIFF after the FORM header (12), COMM (26), the SSND
// header (8) and its offset and block-size words (8); in the WAVE after the
// RIFF header (12), "fmt " (24), a "junk" chunk (10) and the data header (8).
#pragma once

#include "audioinfo/IFFBytes.h"

#include <string>

namespace wavetest {

// Stereo 16-bit at 44,100 Hz; audio holds whole frames.
inline std::string AiffWithDataAt54(const std::string& audio)
{
    using namespace ifftest;
    const std::string comm = BE16(2) + BE32(uint32_t(audio.size() / 4)) + BE16(16) +
                             std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10);
    const std::string body = "AIFF" + Chunk("COMM", comm, true) + Chunk("SSND", BE32(0) + BE32(0) + audio, true);
    return "FORM" + BE32(uint32_t(body.size())) + body;
}

inline std::string WaveWithDataAt54(const std::string& audio)
{
    using namespace ifftest;
    return Riff(FmtChunk(1, 2, 44100, 16) + Chunk("junk", "ab") + Chunk("data", audio));
}

} // namespace wavetest
