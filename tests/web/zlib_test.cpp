/*
 * Checks the buffer compressor, buffer decompressor, gzip image writer and gzip file reader that a
 * CZLib object supplies. Repeatable sample text goes through them, and the result is compared with
 * the input, with fixed header and trailer bytes, or with what python3 and gzip decode, so both
 * programs must be runnable. Files pass between the two sides in the fixture's temporary folder.
 * Output lengths travel through an int pointer that holds the room available before a call and the
 * bytes written after a successful one.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/KvString.h"
#include "web/CZLib.h"

#include "common/KvStringTestSupport.h"
#include "common/KvTestSupport.h"

namespace fs = std::filesystem;

namespace {

using kvtest::FromUTF8;
using kvtest::OutTo;
using kvtest::ReadFile;
using kvtest::RunProgram;
using kvtest::WriteFile;

// Compressible but not trivial bytes.
std::string SampleData(size_t size, unsigned seed = 1)
{
    // The same size and seed give the same text on each run, because the unsigned arithmetic below
    // wraps in a defined way. Size 0 gives an empty string.
    std::string s;
    s.reserve(size);
    unsigned x = seed;
    while (s.size() < size)
    {
        x = x * 1103515245u + 12345u;
        // About one step in seven adds the 20-character phrase, which gives the compressor repeats
        // to find; the other steps add one letter.
        if ((x >> 16) % 7 == 0)
            s += "the quick brown fox ";
        else
            s += static_cast<char>('a' + (x >> 20) % 26);
    }
    // The last phrase can overshoot the requested size by up to 19 characters, so the tail is cut
    // to make the size exact.
    s.resize(size);
    return s;
}

// The pointer is borrowed from the string, so it holds only while that string lives unchanged. For
// an empty string it is still not null, which the size 0 gzip case relies on.
const KvByte* Bytes(const std::string& s)
{
    return reinterpret_cast<const KvByte*>(s.data());
}

class ZLibTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = temp.Path();
        // A fatal failure here keeps the test body from running, so no test writes to paths that
        // start at the root folder.
        ASSERT_FALSE(dir.empty());
    }

    kvtest::TempDir temp{"kvzlibtest"};
    std::string dir;
    CZLib zlib;
};

} // namespace

TEST_F(ZLibTest, BoundsFollowTheFormulaWithoutWrapping)
{
    std::unique_ptr<IZLibBufferCompressor> c(zlib.CreateBufferCompressor(-1, true));
    ASSERT_TRUE(c);
    struct
    {
        // The expected values are n * 115 / 100 rounded down, plus 24, and gzip adds 18 more for
        // its 10-byte header and 8-byte trailer. For n = 4096 that is 4710 + 24 = 4734, then 4752.
        // A negative n, or a bound too large for an int, gives -1.
        int n, compress, gzip;
    } cases[] = {{0, 24, 42},
                 {100, 139, 157},
                 {4096, 4734, 4752},
                 // n * 115 leaves 32 bits here; the bound must not wrap.
                 {20000000, 23000024, 23000042},
                 {-1, -1, -1},
                 {INT_MAX, -1, -1}};
    for (const auto& t : cases)
    {
        EXPECT_EQ(c->GetCompressBound(t.n), t.compress) << t.n;
        EXPECT_EQ(zlib.GetGzipBufferBound(t.n), t.gzip) << t.n;
    }
}

TEST_F(ZLibTest, CompressNeedsTheFullBoundAndRoundTrips)
{
    std::string data = SampleData(5000);
    std::unique_ptr<IZLibBufferCompressor> c(zlib.CreateBufferCompressor(-1, true));
    std::unique_ptr<IZLibBufferDecompressor> d(zlib.CreateBufferDecompressor());
    int bound = c->GetCompressBound(static_cast<int>(data.size()));
    std::vector<KvByte> out(static_cast<size_t>(bound));

    // One byte below the bound is refused even though the compressed text would fit, and the
    // refused call leaves length as it was.
    int length = bound - 1;
    EXPECT_FALSE(c->Compress(Bytes(data), static_cast<int>(data.size()), out.data(), &length));
    EXPECT_EQ(length, bound - 1);
    EXPECT_FALSE(c->Compress(nullptr, 10, out.data(), &length));
    EXPECT_FALSE(c->Compress(Bytes(data), 10, out.data(), nullptr));

    // Used twice, each run gives a complete stream of its own.
    for (int round = 0; round < 2; ++round)
    {
        // The previous round left the compressed size in length, so the full room has to be set
        // again before each call.
        length = bound;
        ASSERT_TRUE(c->Compress(Bytes(data), static_cast<int>(data.size()), out.data(), &length));
        ASSERT_GT(length, 2);
        ASSERT_LT(length, static_cast<int>(data.size()));
        EXPECT_EQ(out[0], 0x78); // zlib header

        std::string back(data.size(), '\0');
        EXPECT_TRUE(d->Decompress(out.data(), length, reinterpret_cast<KvByte*>(&back[0]),
                                  static_cast<int>(back.size())));
        EXPECT_EQ(back, data);
        // The output room must hold the whole text: 4999 bytes for 5000 is a failure, not a
        // partial result.
        EXPECT_FALSE(d->Decompress(out.data(), length, reinterpret_cast<KvByte*>(&back[0]),
                                   static_cast<int>(back.size()) - 1));
        // Still usable after a failure.
        EXPECT_TRUE(d->Decompress(out.data(), length, reinterpret_cast<KvByte*>(&back[0]),
                                  static_cast<int>(back.size())));
    }
    // A stream cut short never counts as decoded.
    std::string back(data.size(), '\0');
    // A zlib stream ends in a 4-byte checksum, so dropping 5 bytes removes that and the last byte
    // of the compressed data.
    EXPECT_FALSE(d->Decompress(out.data(), length - 5, reinterpret_cast<KvByte*>(&back[0]),
                               static_cast<int>(back.size())));
}

TEST_F(ZLibTest, OutsideDecodersAgreeWithOurStreams)
{
    std::string data = SampleData(20000, 7);
    std::unique_ptr<IZLibBufferCompressor> withHeader(zlib.CreateBufferCompressor(9, true));
    std::unique_ptr<IZLibBufferCompressor> raw(zlib.CreateBufferCompressor(1, false));
    std::unique_ptr<IZLibBufferDecompressor> d(zlib.CreateBufferDecompressor());
    struct
    {
        IZLibBufferCompressor* c;
        // This goes to Python as the window setting: 15 expects a zlib header and checksum, while
        // -15 expects bare deflate data with neither.
        const char* wbits;
        bool ours;
    } cases[] = {{withHeader.get(), "15", true}, {raw.get(), "-15", false}};
    for (const auto& t : cases)
    {
        std::vector<KvByte> out(static_cast<size_t>(t.c->GetCompressBound(static_cast<int>(data.size()))));
        int length = static_cast<int>(out.size());
        ASSERT_TRUE(t.c->Compress(Bytes(data), static_cast<int>(data.size()), out.data(), &length));
        WriteFile(dir + "/stream", std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(length)));
        std::string script = std::string("import sys,zlib; d=open(sys.argv[1],'rb').read(); "
                                         "sys.stdout.buffer.write(zlib.decompress(d,") +
                             t.wbits + "))";
        ASSERT_EQ(RunProgram({"python3", "-c", script, dir + "/stream"}, OutTo(dir + "/plain")), 0);
        EXPECT_EQ(ReadFile(dir + "/plain"), data);
        // Our decompressor takes the zlib format only.
        std::string back(data.size(), '\0');
        EXPECT_EQ(d->Decompress(out.data(), length, reinterpret_cast<KvByte*>(&back[0]),
                                static_cast<int>(back.size())),
                  t.ours);
    }
}

TEST_F(ZLibTest, BadLevelMakesACompressorThatFails)
{
    // Levels run from -1 (the default) to 9. Creation with 12 still returns an object, and the
    // error shows only when Compress is called.
    std::unique_ptr<IZLibBufferCompressor> c(zlib.CreateBufferCompressor(12, true));
    ASSERT_TRUE(c);
    std::vector<KvByte> out(100);
    // The bound for 3 bytes is 3 + 24 = 27, so 100 is ample and lack of room can't be the cause of
    // the failure.
    int length = 100;
    EXPECT_FALSE(c->Compress(Bytes("abc"), 3, out.data(), &length));
    EXPECT_EQ(length, 100);
}

TEST_F(ZLibTest, GzipImageHasTheExactHeaderAndTrailer)
{
    for (size_t size : {size_t(0), size_t(1), size_t(70000)})
    {
        std::string data = SampleData(size, 3);
        int bound = zlib.GetGzipBufferBound(static_cast<int>(size));
        // The 16 extra bytes filled with 0xEE lie beyond the room the call is told about, so the
        // byte right after the image is there to be checked even if the image fills its bound.
        std::vector<KvByte> out(static_cast<size_t>(bound) + 16, 0xEE);
        int length = bound - 1;
        EXPECT_FALSE(zlib.GzipBuffer(Bytes(data), static_cast<int>(size), out.data(), &length));
        EXPECT_EQ(length, bound - 1);

        length = bound;
        time_t before = time(nullptr);
        ASSERT_TRUE(zlib.GzipBuffer(Bytes(data), static_cast<int>(size), out.data(), &length)) << size;
        ASSERT_GE(length, 20);
        EXPECT_EQ(out[0], 0x1F);
        EXPECT_EQ(out[1], 0x8B);
        EXPECT_EQ(out[2], 0x08);
        EXPECT_EQ(out[3], 0x00);
        EXPECT_EQ(out[8], 0x00);
        EXPECT_EQ(out[9], 0x00);
        // The time is stored lowest byte first. The top byte is cast before its shift because a
        // byte promotes to int, where a shift by 24 could reach the sign bit.
        uint32_t mtime = out[4] | out[5] << 8 | out[6] << 16 | static_cast<uint32_t>(out[7]) << 24;
        // The 120-second allowance covers a slow run between the two clock readings.
        EXPECT_LE(std::llabs(static_cast<long long>(mtime) - static_cast<long long>(before)), 120);
        // The last 8 bytes are the CRC and then the uncompressed size, both lowest byte first. A
        // size of 70000 reads 70 11 01 00 in hex, so it also exercises the third byte.
        const KvByte* t = out.data() + length - 8;
        uint32_t isize = t[4] | t[5] << 8 | t[6] << 16 | static_cast<uint32_t>(t[7]) << 24;
        EXPECT_EQ(isize, size);
        if (size == 0)
        {
            EXPECT_EQ(t[0] | t[1] | t[2] | t[3], 0); // CRC of nothing
            EXPECT_EQ(length, 18 + 2);              // the empty deflate stream is 03 00
        }
        EXPECT_EQ(out[static_cast<size_t>(length)], 0xEE) << "wrote past the image";

        std::string image(reinterpret_cast<char*>(out.data()), static_cast<size_t>(length));
        WriteFile(dir + "/a.gz", image);
        // gzip checks the CRC and the length.
        ASSERT_EQ(RunProgram({"gzip", "-dc", dir + "/a.gz"}, OutTo(dir + "/a")), 0) << size;
        EXPECT_EQ(ReadFile(dir + "/a"), data);
    }
    int length = 100;
    std::vector<KvByte> out(100);
    // A null input is refused even with a length of 0, unlike the empty but non-null input
    // accepted in the loop.
    EXPECT_FALSE(zlib.GzipBuffer(nullptr, 0, out.data(), &length));
}

TEST_F(ZLibTest, GzipFilesAreReadByUTF8Name)
{
    std::string data = SampleData(300000, 5);
    // A name with a character above 255 and one above U+FFFF.
    std::string name = dir + "/caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80.gz";
    WriteFile(dir + "/plain", data);
    ASSERT_EQ(RunProgram({"gzip", "-c", dir + "/plain"}, OutTo(name)), 0);

    std::unique_ptr<IZLibFile> f(zlib.OpenGzipFile(FromUTF8(name)));
    ASSERT_TRUE(f);
    std::string back;
    std::vector<KvByte> piece(10000);
    for (;;)
    {
        int n = f->Read(piece.data(), static_cast<int>(piece.size()));
        // Zero means the end of the data and a negative count means an error. Stopping here also
        // keeps a negative count from turning into a huge size in the append below.
        ASSERT_GE(n, 0);
        if (n == 0)
            break;
        back.append(reinterpret_cast<char*>(piece.data()), static_cast<size_t>(n));
    }
    EXPECT_EQ(back, data);
    // Bad arguments give -1 even after the end has been reached, where a valid read would give 0.
    EXPECT_EQ(f->Read(piece.data(), -5), -1);
    EXPECT_EQ(f->Read(nullptr, 10), -1);
}

TEST_F(ZLibTest, GzipReaderPassesPlainFilesAndRefusesOthers)
{
    WriteFile(dir + "/plain.txt", "not compressed at all\n");
    std::unique_ptr<IZLibFile> f(zlib.OpenGzipFile(FromUTF8(dir + "/plain.txt")));
    ASSERT_TRUE(f);
    KvByte buf[100];
    int n = f->Read(buf, sizeof buf);
    // A negative count is turned into 0 so that a failed read shows up as a text mismatch instead
    // of an enormous string length.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n > 0 ? n : 0)),
              "not compressed at all\n");

    EXPECT_EQ(zlib.OpenGzipFile(FromUTF8(dir + "/missing.gz")), nullptr);
    EXPECT_EQ(zlib.OpenGzipFile(FromUTF8(dir)), nullptr);
    EXPECT_EQ(zlib.OpenGzipFile(L""), nullptr);
    EXPECT_EQ(zlib.OpenGzipFile(nullptr), nullptr);
}

TEST_F(ZLibTest, DamagedGzipReportsAnError)
{
    std::string data = SampleData(200000, 9);
    WriteFile(dir + "/plain", data);
    ASSERT_EQ(RunProgram({"gzip", "-c", dir + "/plain"}, OutTo(dir + "/a.gz")), 0);
    std::string gz = ReadFile(dir + "/a.gz");
    // The second case overwrites only the CRC, the first four of the last 8 bytes, and keeps the
    // stored size, so the checksum alone can give the damage away.
    struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {{"truncated", gz.substr(0, gz.size() / 2)},
                 {"bad crc", gz.substr(0, gz.size() - 8) + std::string(4, '\x55') + gz.substr(gz.size() - 4)}};
    for (const auto& t : cases)
    {
        WriteFile(dir + "/bad.gz", t.bytes);
        std::unique_ptr<IZLibFile> f(zlib.OpenGzipFile(FromUTF8(dir + "/bad.gz")));
        ASSERT_TRUE(f);
        KvByte piece[8192];
        int n;
        int guard = 0;
        // Opening succeeds and good data may come out first, so reading goes on until a count of 0
        // or less. Full reads of 8192 bytes would need 25 calls for 200000 bytes; the limit of
        // 1000 stops a reader that never ends, and n is then still positive, so the check below
        // fails.
        while ((n = f->Read(piece, sizeof piece)) > 0 && ++guard < 1000)
        {
        }
        EXPECT_LT(n, 0) << t.what;
    }
}
