// The 24-byte configuration at the core of an Apple Lossless magic cookie,
// and the two result codes that the decoder reports.
#pragma once

#include <cstddef>
#include <cstdint>

// Malformed cookie or packet, or a request the decoder cannot meet.
const int AlacParamError = -50;
// Memory could not be had, or the channel count is not 1 to 8.
const int AlacMemoryError = -108;

#pragma pack(push, 1)
// The configuration as stored: every number big-endian.
struct AlacCookieLayout
{
    uint8_t frameLength[4];
    uint8_t compatibleVersion;
    uint8_t bitDepth;
    uint8_t pb;
    uint8_t mb;
    uint8_t kb;
    uint8_t numChannels;
    uint8_t maxRun[2];
    uint8_t maxFrameBytes[4];
    uint8_t avgBitRate[4];
    uint8_t sampleRate[4];
};
#pragma pack(pop)
static_assert(sizeof(AlacCookieLayout) == 24, "ALAC configuration is 24 bytes");

struct AlacCookieConfig
{
    uint32_t frameLength = 0;       // samples per channel in a full packet
    uint8_t compatibleVersion = 0;  // 0 is the only one there is
    uint8_t bitDepth = 0;           // 16, 20, 24 or 32
    uint8_t pb = 0;                 // Rice history multiplier
    uint8_t mb = 0;                 // initial history
    uint8_t kb = 0;                 // Rice parameter limit
    uint8_t numChannels = 0;        // 1 to 8
    uint16_t maxRun = 0;
    uint32_t maxFrameBytes = 0;
    uint32_t avgBitRate = 0;
    uint32_t sampleRate = 0;

    static AlacCookieConfig FromLayout(const AlacCookieLayout& stored);

    // Finds the configuration in a magic cookie: the bare 24 bytes, or behind
    // an "alac" box header, or behind a "frma" box and then an "alac" one.
    // 0 with config set, or AlacParamError when the cookie is too short.
    static int FromCookie(const uint8_t* cookie, size_t size, AlacCookieConfig& config);
};
