/*
 * Exercises gzip file decoding and compressed text through CZLibHelper. The fixture makes
 * repeatable sample data, packs it with the gzip program and keeps the plain and the packed bytes
 * in memory, so a test can compare a result and also see whether the source file was touched.
 * Failures are provoked by a missing factory, a cancel flag, cut data, size limits and a write
 * limit in a forked child. The file tests then list the folder, where a leftover temporary file
 * would show. Text goes through the helper both ways, with a plain zlib decompressor as a second
 * reader.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/KvString.h"
#include "web/CZLib.h"
#include "web/CZLibHelper.h"

#include "common/KvStringTestSupport.h"
#include "common/KvTestSupport.h"

namespace fs = std::filesystem;

namespace {

using kvtest::FromUTF8;
using kvtest::ListFolder;
using kvtest::OutTo;
using kvtest::ReadFile;
using kvtest::RunProgram;
using kvtest::WriteFile;

// Deterministic: the same size and seed give the same bytes. Each step advances a linear
// congruential generator, whose unsigned overflow is well defined, and adds the phrase when the
// upper bits divide by five, otherwise one letter. With seed 1 the first x is 1103527590; x >> 16
// is 16838, which leaves 3 modulo 5, and x >> 20 is 1052, which leaves 12 modulo 26, so the text
// starts with 'M'.
std::string SampleData(size_t size, unsigned seed = 1)
{
    std::string s;
    s.reserve(size);
    unsigned x = seed;
    while (s.size() < size)
    {
        x = x * 1103515245u + 12345u;
        if ((x >> 16) % 5 == 0)
            s += "lorem ipsum dolor ";
        else
            s += static_cast<char>('A' + (x >> 20) % 26);
    }
    // The last phrase can run up to 17 characters past the size, so the end is cut off.
    s.resize(size);
    return s;
}

class CompressedFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = temp.Path();
        ASSERT_FALSE(dir.empty());
        data = SampleData(600000);
        WriteFile(dir + "/plain", data);
        ASSERT_EQ(RunProgram({"gzip", "-c", dir + "/plain"}, OutTo(dir + "/data.gz")), 0);
        gz = ReadFile(dir + "/data.gz");
        // gzip -c leaves its input in place. It is removed so that each test starts with data.gz
        // alone, which the folder listings below count on.
        fs::remove(dir + "/plain");
    }

    kvtest::TempDir temp{"kvgzhelper"};
    std::string dir;
    std::string data;
    std::string gz;
};

} // namespace

TEST_F(CompressedFileTest, WithoutAFactoryEverythingFails)
{
    CZLibHelper helper(nullptr);
    KvBuffer out;
    EXPECT_FALSE(helper.DecompressFileToBuffer(FromUTF8(dir + "/data.gz"), out, nullptr));
    EXPECT_FALSE(helper.DecompressFile(FromUTF8(dir + "/data.gz"), FromUTF8(dir + "/out"), nullptr));
    KvOwnedPtr<KvByte> bytes;
    // Starts at a value other than 0 so that the check proves the failed call resets it; the text
    // "old" below serves the same purpose.
    int count = 5;
    EXPECT_FALSE(helper.CompressText(L"text", bytes, count));
    EXPECT_EQ(count, 0);
    KvString text(L"old");
    EXPECT_FALSE(helper.DecompressText(text, 3, reinterpret_cast<const KvByte*>("abc"), 3));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(fs::exists(dir + "/out"));
    EXPECT_EQ(ReadFile(dir + "/data.gz"), gz);
}

TEST_F(CompressedFileTest, DecompressesIntoABuffer)
{
    CZLibHelper helper(new CZLib);
    KvBuffer out;
    // Old content must be replaced by the decoded bytes, not kept in front of them.
    out.SetData("stale", 5);
    ASSERT_TRUE(helper.DecompressFileToBuffer(FromUTF8(dir + "/data.gz"), out, nullptr));
    ASSERT_EQ(out.GetLength(), static_cast<int64_t>(data.size()));
    EXPECT_EQ(memcmp(out.GetData(), data.data(), data.size()), 0);

    // A file without a gzip header comes through unchanged.
    WriteFile(dir + "/text", "plain text");
    ASSERT_TRUE(helper.DecompressFileToBuffer(FromUTF8(dir + "/text"), out, nullptr));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetData()), static_cast<size_t>(out.GetLength())),
              "plain text");

    // The buffer still holds "plain text" here, so the length of 0 shows that a failed open
    // empties it.
    EXPECT_FALSE(helper.DecompressFileToBuffer(FromUTF8(dir + "/missing.gz"), out, nullptr));
    EXPECT_EQ(out.GetLength(), 0);
}

// For the buffer call a cancel is no error: it returns true with an empty buffer. DecompressFile
// returns false for a cancel instead.
TEST_F(CompressedFileTest, CancelledBufferDecodeIsEmpty)
{
    CZLibHelper helper(new CZLib);
    CancelHelper cancel;
    cancel.canceled = true;
    KvBuffer out;
    EXPECT_TRUE(helper.DecompressFileToBuffer(FromUTF8(dir + "/data.gz"), out, &cancel));
    EXPECT_EQ(out.GetLength(), 0);
}

TEST_F(CompressedFileTest, DamagedOrOversizedDataFailsTheBufferDecode)
{
    CZLibHelper helper(new CZLib);
    WriteFile(dir + "/cut.gz", gz.substr(0, gz.size() / 2));
    KvBuffer out;
    EXPECT_FALSE(helper.DecompressFileToBuffer(FromUTF8(dir + "/cut.gz"), out, nullptr));
    EXPECT_EQ(out.GetLength(), 0);

    // The limit applies to the decoded size, 600000 bytes here. It is inclusive: the next call
    // passes exactly that size and succeeds.
    EXPECT_FALSE(helper.DecompressFileToBuffer(FromUTF8(dir + "/data.gz"), out, nullptr, 100000));
    EXPECT_EQ(out.GetLength(), 0);
    EXPECT_TRUE(helper.DecompressFileToBuffer(FromUTF8(dir + "/data.gz"), out, nullptr,
                                              static_cast<int64_t>(data.size())));
    EXPECT_EQ(out.GetLength(), static_cast<int64_t>(data.size()));
}

TEST_F(CompressedFileTest, DecompressesInPlaceAndToAnotherFile)
{
    CZLibHelper helper(new CZLib);
    ASSERT_TRUE(helper.DecompressFile(FromUTF8(dir + "/data.gz"), FromUTF8(dir + "/out.bin"), nullptr));
    EXPECT_EQ(ReadFile(dir + "/out.bin"), data);
    EXPECT_EQ(ReadFile(dir + "/data.gz"), gz);

    // An empty destination replaces the source by its content.
    ASSERT_TRUE(helper.DecompressFile(FromUTF8(dir + "/data.gz"), L"", nullptr));
    // After decoding in place the name still ends in .gz, but the file holds the plain bytes.
    EXPECT_EQ(ReadFile(dir + "/data.gz"), data);
    EXPECT_EQ(ListFolder(dir), (std::vector<std::string>{"data.gz", "out.bin"})) << "temporary file left behind";
}

TEST_F(CompressedFileTest, FailedFileDecodeLeavesTheDestinationAlone)
{
    CZLibHelper helper(new CZLib);
    // The missing 20 bytes are the 8-byte gzip trailer and the end of the packed data, so nearly
    // everything decodes before the damage can be noticed. Output written up to then must not
    // reach the destination.
    WriteFile(dir + "/cut.gz", gz.substr(0, gz.size() - 20));
    WriteFile(dir + "/empty", "");
    WriteFile(dir + "/plain", "plain text, no gzip header");
    WriteFile(dir + "/dest", "previous");
    KvByte canceled = 1;
    // A source without a gzip header fails here, whereas DecompressFileToBuffer passes such a file
    // through unchanged. The cancel argument points to a byte, and a nonzero value means
    // cancelled.
    struct
    {
        const char* what;
        std::string source;
        const KvByte* cancel;
        int64_t limit;
    } cases[] = {{"damaged", "/cut.gz", nullptr, CZLibHelper::DefaultFileLimit},
                 {"cancelled", "/data.gz", &canceled, CZLibHelper::DefaultFileLimit},
                 {"too large", "/data.gz", nullptr, 1000},
                 {"missing", "/none.gz", nullptr, CZLibHelper::DefaultFileLimit},
                 {"empty", "/empty", nullptr, CZLibHelper::DefaultFileLimit},
                 {"not gzip", "/plain", nullptr, CZLibHelper::DefaultFileLimit}};
    // The same listing must hold after every case, so a temporary file left by one of them fails
    // the comparison.
    const std::vector<std::string> files = {"cut.gz", "data.gz", "dest", "empty", "plain"};
    for (const auto& t : cases)
    {
        EXPECT_FALSE(helper.DecompressFile(FromUTF8(dir + t.source), FromUTF8(dir + "/dest"), t.cancel, t.limit)) << t.what;
        EXPECT_EQ(ReadFile(dir + "/dest"), "previous") << t.what;
        EXPECT_EQ(ListFolder(dir), files) << t.what;
    }
    // In place, a source that is damaged, empty or not gzip stays as it was.
    EXPECT_FALSE(helper.DecompressFile(FromUTF8(dir + "/cut.gz"), L"", nullptr));
    EXPECT_EQ(ReadFile(dir + "/cut.gz"), gz.substr(0, gz.size() - 20));
    EXPECT_FALSE(helper.DecompressFile(FromUTF8(dir + "/plain"), L"", nullptr));
    EXPECT_EQ(ReadFile(dir + "/plain"), "plain text, no gzip header");
    EXPECT_FALSE(helper.DecompressFile(FromUTF8(dir + "/empty"), L"", nullptr));
    EXPECT_EQ(ListFolder(dir), files);
}

TEST_F(CompressedFileTest, WriteFailureRemovesTheTemporaryFile)
{
    WriteFile(dir + "/dest", "previous");
    // A file-size limit makes the writes fail as on a full disk; the child
    // process keeps the limit away from the test runner.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        // By default SIGXFSZ ends the process. Ignored, it lets the write return an error that
        // DecompressFile can handle.
        signal(SIGXFSZ, SIG_IGN);
        // 65536 bytes is far below the 600000 to be written, so the limit is hit part of the way
        // through.
        struct rlimit limit = {65536, 65536};
        setrlimit(RLIMIT_FSIZE, &limit);
        CZLibHelper helper(new CZLib);
        bool ok = helper.DecompressFile(FromUTF8(dir + "/data.gz"), FromUTF8(dir + "/dest"), nullptr);
        // Exit code 0 means that the decode failed as wanted. _exit skips destructors and exit
        // handlers, so the child's copy of the fixture cleans nothing up.
        _exit(ok ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a failed write was reported as success";
    EXPECT_EQ(ReadFile(dir + "/dest"), "previous");
    EXPECT_EQ(ListFolder(dir), (std::vector<std::string>{"data.gz", "dest"}));
}

TEST_F(CompressedFileTest, TextRoundTripsAsCompressedUTF16)
{
    CZLibHelper helper(new CZLib);
    CZLib zlib;
    // Empty text, plain ASCII, characters of one UTF-16 unit, and characters beyond U+FFFF that
    // take two. The last text has 14 characters but 16 units, so 32 plain bytes.
    const wchar_t* texts[] = {L"", L"Hello, world", L"Gr\u00fc\u00dfe \u20ac", L"emoji \U0001F600 and \U00010348!"};
    for (const wchar_t* t : texts)
    {
        KvString text(t);
        KvOwnedPtr<KvByte> bytes;
        int count = 0;
        ASSERT_TRUE(helper.CompressText(text, bytes, count));
        // Holds for the empty text too, since a zlib stream has a header and a checksum even
        // without content.
        ASSERT_GT(count, 0);

        // The bytes are a zlib stream of the little-endian UTF-16 units.
        KvOwnedPtr<uint16_t> units;
        int n = text.ToUTF16Buffer(units);
        // The extra byte keeps the vector from being empty, so data() is a usable pointer even
        // when there are no units.
        std::vector<KvByte> plain(static_cast<size_t>(n) * 2 + 1);
        // Decoding without the helper catches a wrong byte order that CompressText and
        // DecompressText might share, which a round trip alone would hide.
        std::unique_ptr<IZLibBufferDecompressor> d(zlib.CreateBufferDecompressor());
        ASSERT_TRUE(d->Decompress(bytes.Get(), count, plain.data(), n * 2));
        EXPECT_EQ(memcmp(plain.data(), units.Get(), static_cast<size_t>(n) * 2), 0);

        KvString back(L"stale");
        ASSERT_TRUE(helper.DecompressText(back, text.GetLength(), bytes.Get(), count));
        EXPECT_TRUE(back == text);
    }
}

TEST_F(CompressedFileTest, DecompressTextRejectsWrongCountsAndBytes)
{
    CZLibHelper helper(new CZLib);
    KvOwnedPtr<KvByte> bytes;
    int count = 0;
    ASSERT_TRUE(helper.CompressText(L"abcdefgh", bytes, count));
    KvString out(L"stale");
    // The text has 8 characters, so room for 3 must fail and clear the output, not return "abc".
    EXPECT_FALSE(helper.DecompressText(out, 3, bytes.Get(), count));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_FALSE(helper.DecompressText(out, -1, bytes.Get(), count));
    // A zlib stream ends in a 4-byte checksum. Without its last 3 bytes the packed text is still
    // whole, yet the call has to fail.
    EXPECT_FALSE(helper.DecompressText(out, 8, bytes.Get(), count - 3));
    EXPECT_FALSE(helper.DecompressText(out, 8, nullptr, count));
    // A room larger than the text gives the text, not what followed it in memory.
    ASSERT_TRUE(helper.DecompressText(out, 20, bytes.Get(), count));
    EXPECT_TRUE(out == L"abcdefgh");
}
