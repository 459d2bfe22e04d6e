// Helpers of the tag tests: byte builders and a fixture with the date
// helper installed for the whole suite.
#pragma once

#include "runtime/CDateTimeHelper.h"
#include "runtime/KvClock.h"
#include "web/CZLib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace id3test {

typedef std::vector<uint8_t> Bytes;

inline Bytes Str(const char* s)
{
    return Bytes(s, s + strlen(s));
}

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes BigEndian(uint32_t v)
{
    return {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v};
}

inline Bytes Syncsafe(uint32_t v)
{
    return {(uint8_t)((v >> 21) & 0x7F), (uint8_t)((v >> 14) & 0x7F), (uint8_t)((v >> 7) & 0x7F), (uint8_t)(v & 0x7F)};
}

// The bytes zlib-compressed at level 9, as a compressed frame holds them.
inline Bytes Deflate(const Bytes& plain)
{
    CZLib zlib;
    std::unique_ptr<IZLibBufferCompressor> c(zlib.CreateBufferCompressor(9, true));
    int capacity = c->GetCompressBound((int)plain.size());
    Bytes out((size_t)capacity);
    int length = capacity;
    EXPECT_TRUE(c->Compress(plain.data(), (int)plain.size(), out.data(), &length));
    out.resize((size_t)length);
    return out;
}

// Installs a date helper for the suite and takes it away again.
class DateHelperTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_helper = new CDateTimeHelper();
        KvSetDateTimeHelper(s_helper);
    }
    static void TearDownTestSuite()
    {
        KvSetDateTimeHelper(nullptr);
        delete s_helper;
        s_helper = nullptr;
    }
    static inline CDateTimeHelper* s_helper = nullptr;
};

} // namespace id3test
