#include "settings/KvSignedFile.h"

#include "core/KvBuffer.h"
#include "core/KvHash.h"
#include "settings/BigNum.h"

#include "signing_test_support.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace signing_test;

namespace
{
KvString Wide(const std::string& s)
{
    KvString w;
    w.SetNarrow(s.c_str(), (int)s.size(), false);
    return w;
}

std::string Text64(const BigNum& n)
{
    char buffer[BigNumMaxBits / 6 + 2];
    EXPECT_EQ(BigNumOK, BigNumToDigitText(&n, BigNumBase64Alphabet, buffer, (int)sizeof buffer));
    return buffer;
}

// How a test trailer is laid out.
struct TrailerPlan
{
    bool zeroTerminated1 = false;  // L1 = -1 with the text followed by a 0
    bool unterminated1 = false;    // L1 = -1 and no zero byte anywhere after it
    bool breakStoredDigest = false;
};

class SignedFileTest : public ::testing::Test
{
protected:
    static std::string dir, keyFile;
    static BigNumKey key;

    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/signedfile_test_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir = pattern;
        keyFile = dir + "/key.txt";
        const std::string tool = ToolPath();
        ASSERT_EQ(0, access(tool.c_str(), X_OK)) << "signing tool not built: " << tool;
        ASSERT_EQ(0, RunProgram({tool, "genkey", "--out", keyFile, "--bits", "512"}, nullptr));
        struct stat st;
        ASSERT_EQ(0, stat(keyFile.c_str(), &st));
        EXPECT_EQ(0600u, st.st_mode & 0777) << "the key file holds the private exponent";

        std::map<std::string, std::string> fields;
        std::istringstream lines(ReadFile(keyFile));
        std::string line;
        while (std::getline(lines, line))
            fields[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        BigNum p, g, x, y;
        ASSERT_EQ(BigNumOK, BigNumFromDigitText8(&p, BigNumBase64Alphabet, fields["p"].c_str()));
        ASSERT_EQ(BigNumOK, BigNumFromDigitText8(&g, BigNumBase64Alphabet, fields["g"].c_str()));
        ASSERT_EQ(BigNumOK, BigNumFromDigitText8(&x, BigNumBase64Alphabet, fields["x"].c_str()));
        ASSERT_EQ(BigNumOK, BigNumFromDigitText8(&y, BigNumBase64Alphabet, fields["y"].c_str()));
        ASSERT_EQ(BigNumOK, BigNumSetKey(&key, &p, &g, &x, &y));
    }

    static void TearDownTestSuite()
    {
        std::string tool = "/bin/rm";
        RunProgram({tool, "-rf", dir}, nullptr);
    }

    void SetUp() override
    {
        KvResetSignedFileSettings();
        KvSetSignedFilePublicKey(Wide(Text64(key.p)).GetString(), Wide(Text64(key.g)).GetString(),
                                 Wide(Text64(key.y)).GetString());
    }
    void TearDown() override { KvResetSignedFileSettings(); }

    // The deciphered trailer for a body, signed with the test key.
    static std::string PlainTrailer(const std::string& body, const TrailerPlan& plan = TrailerPlan())
    {
        KvByte digest[20];
        KvSha1Digest(body.data(), (int64_t)body.size(), digest);
        uint32_t digits[6] = {};
        for (int i = 0; i < 21; ++i)
            digits[i / 4] |= (uint32_t)(i < 20 ? digest[i] : 1) << (8 * (i % 4));
        BigNum m, r, s;
        BigNumSetDigits(&m, digits, 6);
        BigNumRandomSource source;
        EXPECT_EQ(BigNumOK, BigNumSign(&key, &source, &m, &r, &s));
        const std::string t1 = Text64(r), t2 = Text64(s);
        const KvSignedFileSettings settings = KvGetSignedFileSettings();
        std::string t(KvSignedTrailerSize, '\0');
        memcpy(&t[0], settings.marker, 8);
        memcpy(&t[KvSignedTrailerDigestOffset], digest, 20);
        if (plan.breakStoredDigest)
            t[KvSignedTrailerDigestOffset + 7] ^= 0x01;
        auto put32 = [&t](int at, int32_t v) {
            for (int i = 0; i < 4; ++i)
                t[at + i] = (char)((uint32_t)v >> (8 * i));
        };
        put32(KvSignedTrailerLength1Offset, plan.zeroTerminated1 || plan.unterminated1 ? -1 : (int32_t)t1.size());
        memcpy(&t[KvSignedTrailerText1Offset], t1.data(), t1.size());
        put32(KvSignedTrailerLength2Offset, (int32_t)t2.size());
        memcpy(&t[KvSignedTrailerText2Offset], t2.data(), t2.size());
        if (plan.unterminated1) {
            for (int i = KvSignedTrailerText1Offset + (int)t1.size(); i < KvSignedTrailerSize; ++i)
                if (t[i] == 0)
                    t[i] = 'A';
        }
        return t;
    }

    static std::string Encipher(const std::string& plain, const KvString& password)
    {
        KvBuffer b;
        b.SetData(plain.data(), (int64_t)plain.size());
        EXPECT_TRUE(b.Encrypt(password));
        return std::string((const char*)b.GetData(), (size_t)b.GetLength());
    }

    static std::string Decipher(const std::string& data, const KvString& password)
    {
        KvBuffer b;
        b.SetData(data.data(), (int64_t)data.size());
        EXPECT_TRUE(b.Decrypt(password));
        return std::string((const char*)b.GetData(), (size_t)b.GetLength());
    }

    static std::string Signed(const std::string& body, const TrailerPlan& plan = TrailerPlan())
    {
        return body + Encipher(PlainTrailer(body, plan), KvGetSignedFileSettings().trailerPassword);
    }

    std::string Put(const char* name, const std::string& data)
    {
        const std::string path = dir + "/" + name;
        WriteFile(path, data);
        return path;
    }

    static int Check(const std::string& path, bool* verified, const std::atomic<KvByte>* cancel = nullptr)
    {
        return VerifySignedFile(Wide(path).GetString(), cancel, verified);
    }
    static int CheckData(const std::string& data, bool* verified, const std::atomic<KvByte>* cancel = nullptr)
    {
        return VerifySignedData((const KvByte*)data.data(), (int64_t)data.size(), cancel, verified);
    }
};
std::string SignedFileTest::dir, SignedFileTest::keyFile;
BigNumKey SignedFileTest::key;

std::string Body(size_t n, int seed)
{
    std::string s(n, '\0');
    srand48(seed);
    for (char& c : s)
        c = (char)lrand48();
    return s;
}
} // namespace

TEST_F(SignedFileTest, SignedFilesOfManySizesVerifyByNameAndInMemory)
{
    // Bodies across the 16384-byte pieces of the hash, and none at all.
    for (size_t size : {0, 1, 16383, 16384, 16385, 100000}) {
        const std::string data = Signed(Body(size, (int)size));
        const std::string path = Put("ok.bin", data);
        bool verified = false;
        EXPECT_EQ(KvSignedFileOK, Check(path, &verified)) << size;
        EXPECT_TRUE(verified);
        verified = false;
        EXPECT_EQ(KvSignedFileOK, CheckData(data, &verified)) << size;
        EXPECT_TRUE(verified);
    }
    // The verified flag is optional.
    EXPECT_EQ(KvSignedFileOK, Check(Put("ok.bin", Signed("x")), nullptr));
}

TEST_F(SignedFileTest, FailuresGiveTheirCodesAndLeaveTheFlagAlone)
{
    const std::string body = Body(3000, 9);
    const std::string good = Signed(body);
    const KvString trailerPassword = KvGetSignedFileSettings().trailerPassword;
    const std::string plain = Decipher(good.substr(body.size()), trailerPassword);

    std::string changedBody = good;
    changedBody[100] ^= 0x40;

    TrailerPlan wrongDigest;
    wrongDigest.breakStoredDigest = true;

    std::string badMarker = plain;
    badMarker[3] ^= 0x01;

    std::string trailerOfOtherKey = plain;
    trailerOfOtherKey[KvSignedTrailerText1Offset + 2] =
        trailerOfOtherKey[KvSignedTrailerText1Offset + 2] == 'B' ? 'C' : 'B';

    TrailerPlan unterminated;
    unterminated.unterminated1 = true;

    struct Case
    {
        const char* name;
        std::string data;
        int code;
    } cases[] = {
        {"511 bytes", std::string(511, 'x'), KvSignedFileCannotOpen},
        {"body changed", changedBody, KvSignedFileBadSignature},
        {"stored digest changed", Signed(body, wrongDigest), KvSignedFileBadSignature},
        {"signature changed", body + Encipher(trailerOfOtherKey, trailerPassword), KvSignedFileBadSignature},
        {"L1 -1 without zero", Signed(body, unterminated), KvSignedFileBadSignature},
        {"wrong marker", body + Encipher(badMarker, trailerPassword), KvSignedFileBadMarker},
        {"not enciphered", body + plain, KvSignedFileBadMarker},
        {"no trailer at all", std::string(4096, '\0'), KvSignedFileBadMarker},
    };
    for (const Case& c : cases) {
        bool verified = false;
        EXPECT_EQ(c.code, Check(Put("bad.bin", c.data), &verified)) << c.name;
        EXPECT_FALSE(verified) << c.name;
        EXPECT_EQ(c.code, CheckData(c.data, &verified)) << c.name;
        EXPECT_FALSE(verified) << c.name;
    }
    bool verified = false;
    EXPECT_EQ(KvSignedFileCannotOpen, Check(dir + "/missing.bin", &verified));
    EXPECT_EQ(KvSignedFileCannotOpen, VerifySignedFile(L"", nullptr, &verified));
    EXPECT_FALSE(verified);
}

TEST_F(SignedFileTest, ZeroTerminatedSignatureTextIsRead)
{
    TrailerPlan plan;
    plan.zeroTerminated1 = true;
    bool verified = false;
    EXPECT_EQ(KvSignedFileOK, Check(Put("zt.bin", Signed("body", plan)), &verified));
    EXPECT_TRUE(verified);
}

TEST_F(SignedFileTest, CancelFlagStopsBeforeHashing)
{
    std::atomic<KvByte> cancel{1};
    const std::string data = Signed(Body(50000, 3));
    bool verified = false;
    EXPECT_EQ(KvSignedFileCancelled, Check(Put("c.bin", data), &verified, &cancel));
    EXPECT_EQ(KvSignedFileCancelled, CheckData(data, &verified, &cancel));
    EXPECT_FALSE(verified);
    // A wrong marker is reported before the flag is looked at.
    EXPECT_EQ(KvSignedFileBadMarker, Check(Put("c.bin", std::string(2048, 'z')), &verified, &cancel));
    cancel = 0;
    EXPECT_EQ(KvSignedFileOK, Check(Put("c.bin", data), &verified, &cancel));
}

TEST_F(SignedFileTest, SettingsDecideWhatChecksOut)
{
    const std::string path = Put("s.bin", Signed(Body(700, 1)));
    bool verified = false;
    KvSignedFileSettings settings = KvGetSignedFileSettings();

    // Defaults are GUID-form passwords, distinct from each other, and no key.
    const KvSignedFileSettings defaults = KvGetSignedFileDefaults();
    EXPECT_EQ(38, defaults.trailerPassword.GetLength());
    EXPECT_EQ(38, defaults.payloadPassword.GetLength());
    EXPECT_NE(defaults.trailerPassword, defaults.payloadPassword);
    EXPECT_TRUE(defaults.keyA.IsEmpty());

    settings.trailerPassword = L"{00000000-0000-0000-0000-000000000000}";
    KvSetSignedFileSettings(settings);
    EXPECT_EQ(KvSignedFileBadMarker, Check(path, &verified));

    KvResetSignedFileSettings(); // no key installed now
    EXPECT_EQ(KvSignedFileBadSignature, Check(path, &verified));
    EXPECT_FALSE(verified);
}

TEST_F(SignedFileTest, ToolSignsAndChecksItsOwnFiles)
{
    const std::string tool = ToolPath();
    const std::string xml = Put("in.xml", "<ZWCO version=\"1\"><Product><Name>T</Name></Product></ZWCO>");
    const std::string out = dir + "/Options.xml";
    ASSERT_EQ(0, RunProgram({tool, "sign", "--key", keyFile, "--in", xml, "--out", out}, nullptr));
    const std::string data = ReadFile(out);
    ASSERT_GT(data.size(), 520u);
    EXPECT_EQ("ZWCO0002", data.substr(0, 8));
    EXPECT_EQ(0u, (data.size() - 520) % 32);
    bool verified = false;
    EXPECT_EQ(KvSignedFileOK, Check(out, &verified));

    std::string output;
    EXPECT_EQ(0, RunProgram({tool, "verify", "--key", keyFile, out}, &output));
    EXPECT_EQ("0\n", output);
    std::string broken = data;
    broken[20] ^= 1;
    EXPECT_EQ(1, RunProgram({tool, "verify", "--key", keyFile, Put("broken.xml", broken)}, &output));
    EXPECT_EQ("4\n", output);

    // The public key source names the key's public parts only.
    const std::string cpp = dir + "/key.cpp";
    ASSERT_EQ(0, RunProgram({tool, "pubkey", "--key", keyFile, "--cpp", cpp, "--function", "InstallTestKey"},
                            nullptr));
    const std::string source = ReadFile(cpp);
    EXPECT_NE(std::string::npos, source.find("void InstallTestKey()"));
    EXPECT_NE(std::string::npos, source.find(Text64(key.y)));
    EXPECT_EQ(std::string::npos, source.find(Text64(key.x)));

    EXPECT_NE(0, RunProgram({tool, "sign", "--key", dir + "/nokey", "--in", xml, "--out", out}, nullptr));
    EXPECT_NE(0, RunProgram({tool, "bogus"}, nullptr));
}
