// CRC-64, SHA-1 and MD5 against published values and the system's tools.
#include "core/KvHash.h"
#include "core/KvString.h"

#include "common/KvTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes the high half of each byte first, in lower case, the form in which sha1sum and md5sum
// print, so the strings compare directly.
std::string Hex(const KvByte* p, int n)
{
    static const char d[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

// Runs a tool over the bytes and returns the first word it prints.
std::string ToolDigest(const char* tool, const std::vector<KvByte>& bytes)
{
    // The string is built with an explicit size because the bytes may include zeros. The tools
    // print the digest, then spaces and a name, so the text is cut at the first space; without
    // one, find gives npos and the whole text is returned.
    const std::string text =
        kvtest::RunOutput({tool}, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return text.substr(0, text.find(' '));
}

// The same seed gives the same bytes on each run, so a failure can be repeated. The top byte of x
// is used because the low bits of such a generator, modulo 2^32, repeat after short periods.
std::vector<KvByte> Pattern(size_t n, unsigned seed)
{
    std::vector<KvByte> v(n);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        v[i] = (KvByte)(x >> 24);
    }
    return v;
}

// Lengths around the 64-byte block and the 56-byte padding boundary.
const size_t kLengths[] = {0, 1, 3, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 1000, 65536 + 7};

} // namespace

TEST(Crc64, CheckValueAndKnownValues)
{
    struct Case
    {
        const char* text;
        uint64_t crc;
    } cases[] = {
        {"", 0},
        {"123456789", 0x995DC9BBDF1939FAULL},
        {"a", 0x330284772E652B05ULL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.crc, KvCRC64(c.text, (int64_t)strlen(c.text))) << c.text;
}

// Passing the previous result as the third argument continues a run. Cut 0 makes the first piece
// empty, 7 to 9 lie around an eight-byte step, and 4999 leaves one byte for the second piece.
TEST(Crc64, PiecesGiveTheSameValueAsOneRun)
{
    std::vector<KvByte> v = Pattern(5000, 3);
    uint64_t whole = KvCRC64(v.data(), (int64_t)v.size());
    for (size_t cut : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9), size_t(4999)}) {
        uint64_t crc = KvCRC64(v.data(), (int64_t)cut);
        crc = KvCRC64(v.data() + cut, (int64_t)(v.size() - cut), crc);
        EXPECT_EQ(whole, crc) << cut;
    }
    // Null or negative runs leave the value alone.
    EXPECT_EQ(whole, KvCRC64(nullptr, 10, whole));
    EXPECT_EQ(whole, KvCRC64(v.data(), -1, whole));
}

// The last text has 56 bytes. Padding needs one marker byte and an eight-byte length, 65 in all,
// so it spills into a second block.
TEST(Sha1, PublishedVectors)
{
    struct Case
    {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    };
    for (const Case& c : cases) {
        KvByte d[20];
        KvSha1Digest(c.text, (int64_t)strlen(c.text), d);
        EXPECT_EQ(c.digest, Hex(d, 20)) << c.text;
    }
}

// The 80-digit text fills one block and leaves 16 bytes, so it covers a full block followed by a
// padded one.
TEST(Md5, PublishedVectors)
{
    struct Case
    {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        KvByte d[16];
        KvMd5Digest(c.text, (int64_t)strlen(c.text), d);
        EXPECT_EQ(c.digest, Hex(d, 16)) << c.text;
    }
}

// At 55 bytes the marker and length just fill one block (55 + 1 + 8 = 64); at 56 a second is
// needed. 119 and 120 repeat this after a full block. For length 0 the vector's pointer may be
// null, which the digests must accept. Both tools must be available where the test runs.
TEST(Digests, MatchSha1sumAndMd5sumAcrossBlockBoundaries)
{
    for (size_t n : kLengths) {
        std::vector<KvByte> v = Pattern(n, (unsigned)n);
        KvByte s[20], m[16];
        KvSha1Digest(v.data(), (int64_t)v.size(), s);
        KvMd5Digest(v.data(), (int64_t)v.size(), m);
        EXPECT_EQ(ToolDigest("sha1sum", v), Hex(s, 20)) << n;
        EXPECT_EQ(ToolDigest("md5sum", v), Hex(m, 16)) << n;
    }
}

TEST(Digests, PiecewiseUpdatesEqualOneUpdate)
{
    std::vector<KvByte> v = Pattern(3000, 9);
    KvByte s1[20], m1[16];
    KvSha1Digest(v.data(), (int64_t)v.size(), s1);
    KvMd5Digest(v.data(), (int64_t)v.size(), m1);
    // Piece sizes that end at and one before block boundaries.
    for (size_t piece : {size_t(1), size_t(63), size_t(64), size_t(65), size_t(100)}) {
        KvSha1 sha;
        KvMd5 md5;
        for (size_t at = 0; at < v.size(); at += piece) {
            // The last piece may be shorter: pieces of 64 leave 56 bytes of the 3000, and pieces
            // of 65 leave 10. Without the minimum, the updates would read past the vector.
            size_t n = std::min(piece, v.size() - at);
            sha.Update(v.data() + at, (int64_t)n);
            md5.Update(v.data() + at, (int64_t)n);
        }
        KvByte s2[20], m2[16];
        sha.Final(s2);
        md5.Final(m2);
        EXPECT_EQ(Hex(s1, 20), Hex(s2, 20)) << piece;
        EXPECT_EQ(Hex(m1, 16), Hex(m2, 16)) << piece;
        // Final resets: the context is ready for a new digest.
        sha.Final(s2);
        // This is the SHA-1 of no bytes, as in the vectors above; any state left from the 3000
        // bytes would change it.
        EXPECT_EQ("da39a3ee5e6b4b0d3255bfef95601890afd80709", Hex(s2, 20));
    }
}

TEST(DigestText, HexAndMd5TextForms)
{
    // The 0x00 shows that leading zeros are kept, and 9F and A0 mix digits with letters, so both
    // letter cases are visible.
    const KvByte bytes[] = {0x00, 0x9F, 0xA0, 0xFF};
    EXPECT_EQ(KvString(L"009fa0ff"), KvHexDigest(bytes, 4));
    EXPECT_EQ(KvString(L"009FA0FF"), KvHexDigest(bytes, 4, true));
    EXPECT_EQ(0, KvHexDigest(bytes, 0).GetLength());

    EXPECT_EQ(KvString(L"900150983CD24FB0D6963F7D28E17F72"), KvMD5DigestText("abc", 3));
    // KvMd5Digest differs here: for an empty run it gives the ordinary digest d41d8cd9..., so the
    // two can't be exchanged where input may be empty.
    EXPECT_EQ(0, KvMD5DigestText("", 0).GetLength()); // an empty run gives the empty text

    // User name followed by password, as UTF-8, against md5sum of those bytes.
    struct Case
    {
        // Both columns spell the same text: U+00F6 is C3 B6 in UTF-8 and U+1F511 is F0 9F 94 91. A
        // \x escape takes in all hex digits that follow, so when editing, don't put a letter from
        // a to f or a digit straight after one.
        const wchar_t* text;
        const char* utf8;
    } cases[] = {
        {L"aliceS3cret!", "aliceS3cret!"},
        {L"j\x00F6rgP\x00E4ss\U0001F511", "j\xC3\xB6rgP\xC3\xA4ss\xF0\x9F\x94\x91"},
    };
    for (const Case& c : cases) {
        std::vector<KvByte> v(c.utf8, c.utf8 + strlen(c.utf8));
        std::string expected = ToolDigest("md5sum", v);
        KvString lower = KvMD5TextDigestLower(KvString(c.text));
        KvString upper = KvMD5TextDigest(KvString(c.text));
        // Narrowing each character is enough because the digests hold only ASCII hex digits. Any
        // other character would make the comparison with the md5sum text fail.
        std::string l, u, expectedUpper;
        for (int i = 0; i < lower.GetLength(); ++i)
            l += (char)lower[i];
        for (int i = 0; i < upper.GetLength(); ++i)
            u += (char)upper[i];
        // The cast matters because toupper is undefined for negative char values other than EOF.
        for (char ch : expected)
            expectedUpper += (char)toupper((unsigned char)ch);
        EXPECT_EQ(expected, l);
        EXPECT_EQ(expectedUpper, u);
    }
}
