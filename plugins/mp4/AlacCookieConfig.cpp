/*
 * Locates the 24 configuration bytes inside a magic cookie and turns them into native numbers.
 * FromCookie steps over up to two 12-byte headers, shrinking the remaining size as it goes, then
 * copies the bytes into the packed layout that FromLayout converts.
 */
#include "plugins/mp4/AlacCookieConfig.h"

#include <cstring>

namespace {

uint32_t BE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The 12-byte box header (size, code, version and flags) carries this code.
bool HasCode(const uint8_t* header, const char* code)
{
    return std::memcmp(header + 4, code, 4) == 0;
}

const size_t BoxHeaderSize = 12;

} // namespace

AlacCookieConfig AlacCookieConfig::FromLayout(const AlacCookieLayout& stored)
{
    AlacCookieConfig config;
    config.frameLength = BE32(stored.frameLength);
    config.compatibleVersion = stored.compatibleVersion;
    config.bitDepth = stored.bitDepth;
    config.pb = stored.pb;
    config.mb = stored.mb;
    config.kb = stored.kb;
    config.numChannels = stored.numChannels;
    config.maxRun = uint16_t(stored.maxRun[0] << 8 | stored.maxRun[1]);
    config.maxFrameBytes = BE32(stored.maxFrameBytes);
    config.avgBitRate = BE32(stored.avgBitRate);
    config.sampleRate = BE32(stored.sampleRate);
    return config;
}

int AlacCookieConfig::FromCookie(const uint8_t* cookie, size_t size, AlacCookieConfig& config)
{
    // Every form but the bare one starts with a box header; look at none of
    // its bytes before 12 are there.
    if (!cookie || size < BoxHeaderSize)
        return AlacParamError;
    // The bare form has its version, bit depth, pb and mb at bytes 4 to 7, so a version of 0 can
    // match neither code.
    if (HasCode(cookie, "frma"))
    {
        cookie += BoxHeaderSize;
        size -= BoxHeaderSize;
        if (size < BoxHeaderSize)
            return AlacParamError;
        if (HasCode(cookie, "alac"))
        {
            cookie += BoxHeaderSize;
            size -= BoxHeaderSize;
        }
    }
    else if (HasCode(cookie, "alac"))
    {
        cookie += BoxHeaderSize;
        size -= BoxHeaderSize;
    }
    // With both boxes the cookie needs 12 + 12 + 24 = 48 bytes; whatever follows the configuration
    // is ignored.
    if (size < sizeof(AlacCookieLayout))
        return AlacParamError;
    AlacCookieLayout stored;
    std::memcpy(&stored, cookie, sizeof(stored));
    config = FromLayout(stored);
    return 0;
}
