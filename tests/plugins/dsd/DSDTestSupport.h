// Helpers of the DSD tests: decimating a run with a fresh context, bits to
// bytes, the 96-tap response measured through the decimator, double files
// for the numpy and scipy scripts of this folder, and DSD test files made
// by tools/dsd-gen.
#pragma once

#include "common/KvTestSupport.h"
#include "plugins/dsd/dsd2pcm.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace dsdtest {

// Debian's interpreter, which sees python3-numpy and python3-scipy.
const char* const kPython = "/usr/bin/python3";

inline std::string Script(const std::string& name)
{
    return std::string(KV_DSD_SCRIPTS) + "/" + name;
}

inline std::vector<uint8_t> RandomBytes(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

// Worked out bit by bit, apart from the tables under test.
inline uint8_t ReverseBits(uint8_t b)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        r = uint8_t(r | (((b >> i) & 1) << (7 - i)));
    return r;
}

inline std::vector<double> Decimate(const std::vector<uint8_t>& bytes, bool lsbFirst = false)
{
    std::vector<double> out(bytes.size());
    dsd2pcm_ctx_s* ctx = dsd2pcm_ctx_new();
    dsd2pcm_ctx_decimate(ctx, bytes.size(), bytes.data(), 1, lsbFirst ? 1 : 0, out.data(), 1);
    dsd2pcm_ctx_delete(ctx);
    return out;
}

// Bits (0 or 1, first in time first) to bytes with the first bit in bit 7;
// the bit count must be a multiple of 8.
inline std::vector<uint8_t> PackBits(const std::vector<int>& bits)
{
    std::vector<uint8_t> bytes(bits.size() / 8);
    for (size_t i = 0; i < bytes.size() * 8; ++i)
    {
        if (bits[i])
            bytes[i / 8] = uint8_t(bytes[i / 8] | (0x80 >> (i % 8)));
    }
    return bytes;
}

// The full response h[47] ... h[0] h[0] ... h[47] of the half-taps.
inline std::vector<double> TapResponse()
{
    std::vector<double> g(96);
    for (int j = 0; j < 48; ++j)
    {
        g[47 - j] = dsd2pcm_half_taps[j];
        g[48 + j] = dsd2pcm_half_taps[j];
    }
    return g;
}

// The 96-tap response that the built tables realise. The decimator is
// linear in the +-1 values of its bits: y[n] = sum g[j] s[8n - 88 + j].
// An idle stream decimates to 0, so flipping one bit at time t leaves
// -2 s[t] g[t - 8n + 88] in the outputs n it reaches; eight flips, one per
// bit position, give all 96 taps.
inline std::vector<double> MeasuredImpulseResponse()
{
    const int kBytes = 40;
    const int kFlippedByte = 20;
    std::vector<double> g(96, 0.0);
    for (int q = 0; q < 8; ++q)
    {
        std::vector<uint8_t> bytes(kBytes, 0x69);
        const int t = 8 * kFlippedByte + q;
        const int bit = 0x80 >> q;
        const double before = (0x69 & bit) ? 1.0 : -1.0;
        bytes[kFlippedByte] = uint8_t(bytes[kFlippedByte] ^ bit);
        const std::vector<double> y = Decimate(bytes);
        for (int n = 0; n < kBytes; ++n)
        {
            const int j = t - 8 * n + 88;
            if (j >= 0 && j < 96)
                g[j] = y[n] / (-2.0 * before);
        }
    }
    return g;
}

inline void WriteDoubles(const std::string& path, const std::vector<double>& values)
{
    std::string bytes(values.size() * sizeof(double), '\0');
    std::memcpy(&bytes[0], values.data(), bytes.size());
    kvtest::WriteFile(path, bytes);
}

inline std::vector<double> ReadDoubles(const std::string& path)
{
    const std::string bytes = kvtest::ReadFile(path);
    std::vector<double> values(bytes.size() / sizeof(double));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(double));
    return values;
}

// Runs a script of this folder; its exit status, its standard output in out.
inline int RunScript(const std::string& name, const std::vector<std::string>& args, const kvtest::TempDir& dir,
                     std::string& out)
{
    std::vector<std::string> argv = {kPython, Script(name)};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string outFile = dir.File(name + ".out");
    const int status = kvtest::RunProgram(argv, kvtest::OutTo(outFile));
    out = kvtest::ReadFile(outFile);
    return status;
}

} // namespace dsdtest
