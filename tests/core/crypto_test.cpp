// Twofish enciphering of buffers and the signature-check seam.
#include "core/KvBuffer.h"
#include "core/KvString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes two hex digits for each byte, so "9F58" becomes {0x9F, 0x58}. The loop needs both digits
// of a pair, so a lone last digit is dropped, and empty text gives an empty vector.
std::vector<KvByte> FromHexText(const char* hex)
{
    std::vector<KvByte> v;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        v.push_back((KvByte)std::stoi(std::string(hex + i, 2), nullptr, 16));
    return v;
}

// Copies the buffer out so that one EXPECT_EQ compares length and bytes together.
std::vector<KvByte> Contents(const KvBuffer& b)
{
    return std::vector<KvByte>(b.GetData(), b.GetData() + b.GetLength());
}

// The values run 11, 48, 85 and so on, modulo 256. Because 37 is odd, 256 bytes in a row all
// differ, so a swapped or repeated block within that span changes the comparison.
std::vector<KvByte> Pattern(size_t n)
{
    std::vector<KvByte> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (KvByte)(i * 37 + 11);
    return v;
}

} // namespace

TEST(KvBufferTwofish, KnownAnswers)
{
    // Published 128-bit ECB vectors; a 32-byte unit holds the block twice.
    struct Case
    {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"00000000000000000000000000000000", "00000000000000000000000000000000",
         "9F589F5CF6122C32B6BFEC2F2AE8C35A"},
        {"00000000000000000000000000000000", "9F589F5CF6122C32B6BFEC2F2AE8C35A",
         "D491DB16E7B1C39E86CB086B789F5419"},
        {"9F589F5CF6122C32B6BFEC2F2AE8C35A", "D491DB16E7B1C39E86CB086B789F5419",
         "019F9809DE1711858FAAC3A3BA20FBC3"},
    };
    for (const Case& c : cases) {
        std::vector<KvByte> key = FromHexText(c.key), plain = FromHexText(c.plain),
                            cipher = FromHexText(c.cipher);
        KvBuffer b;
        ASSERT_TRUE(b.Append(plain.data(), 16));
        ASSERT_TRUE(b.Append(plain.data(), 16));
        // A given key replaces the one derived from the password. Decrypt below gets an empty
        // password with the same key and still restores the text, so the password plays no part
        // here.
        ASSERT_TRUE(b.Encrypt(KvString(L"ignored when a key is given"), key.data()));
        ASSERT_EQ(32, b.GetLength());
        EXPECT_EQ(cipher, std::vector<KvByte>(b.GetData(), b.GetData() + 16)) << c.cipher;
        // Equal plain blocks must give equal cipher blocks: each 16-byte block is enciphered by
        // itself, without chaining. With chaining the second half would differ from the published
        // value.
        EXPECT_EQ(cipher, std::vector<KvByte>(b.GetData() + 16, b.GetData() + 32)) << c.cipher;
        ASSERT_TRUE(b.Decrypt(KvString(), key.data()));
        EXPECT_EQ(plain, std::vector<KvByte>(b.GetData(), b.GetData() + 16));
    }
}

// Lengths round up to the next multiple of 32: 33 becomes 64 and 100 becomes 128, while 32 and
// 4096 stay as they are, with no extra unit. The original length is not restored by Decrypt, so a
// caller that needs it must keep it elsewhere.
TEST(KvBufferTwofish, EncryptPadsToWholeUnitsAndDecryptRestores)
{
    const KvString password(L"Plum Harbor Violet Crane");
    struct Case
    {
        size_t length, enciphered;
    } cases[] = {{1, 32}, {31, 32}, {32, 32}, {33, 64}, {100, 128}, {4096, 4096}};
    for (const Case& c : cases) {
        std::vector<KvByte> plain = Pattern(c.length);
        KvBuffer b;
        ASSERT_TRUE(b.SetData(plain.data(), (int64_t)plain.size()));
        ASSERT_TRUE(b.Encrypt(password));
        ASSERT_EQ((int64_t)c.enciphered, b.GetLength()) << c.length;
        // The minimum keeps memcmp inside plain when the case is shorter than 16 bytes; for length
        // 1 a single byte is compared.
        EXPECT_NE(0, memcmp(b.GetData(), plain.data(), std::min<size_t>(c.length, 16)));
        ASSERT_TRUE(b.Decrypt(password));
        ASSERT_EQ((int64_t)c.enciphered, b.GetLength());
        std::vector<KvByte> expected = plain;
        expected.resize(c.enciphered, 0); // the zero padding comes back
        EXPECT_EQ(expected, Contents(b)) << c.length;
    }
    // Nothing to encipher stays nothing.
    KvBuffer empty;
    // Encrypt accepts an empty buffer and adds no padding unit, whereas Decrypt answers false for
    // one, as the next test shows.
    EXPECT_TRUE(empty.Encrypt(password));
    EXPECT_EQ(0, empty.GetLength());
}

TEST(KvBufferTwofish, DecryptKeepsOnlyWholeUnits)
{
    const KvString password(L"secret");
    std::vector<KvByte> plain = Pattern(64);
    KvBuffer enc;
    ASSERT_TRUE(enc.SetData(plain.data(), 64));
    ASSERT_TRUE(enc.Encrypt(password));

    // A partial unit after the last whole one is dropped.
    KvBuffer b;
    // Works on a copy because enc is needed again below. With the five extra bytes the length is
    // 69, which holds two whole units, so 64 bytes come back.
    ASSERT_TRUE(b.CopyFrom(enc));
    ASSERT_TRUE(b.Append("tail!", 5));
    ASSERT_TRUE(b.Decrypt(password));
    EXPECT_EQ(plain, Contents(b));

    // Fewer than 32 bytes: false with an emptied buffer.
    for (int64_t n : {0, 1, 31}) {
        KvBuffer s;
        // For 0 the buffer is never filled, which covers Decrypt on a buffer that holds nothing at
        // all.
        if (n) {
            ASSERT_TRUE(s.CopyFrom(enc, 0, n));
        }
        // A refused Decrypt also discards the contents, so a caller that wants the enciphered
        // bytes afterwards has to hold its own copy.
        EXPECT_FALSE(s.Decrypt(password)) << n;
        EXPECT_EQ(0, s.GetLength());
        EXPECT_EQ(nullptr, s.GetData());
    }
}

TEST(KvBufferTwofish, KeyDependsOnEveryCharacterOfThePassword)
{
    // The pairs differ in case, in a trailing space, or in empty against one character. In the
    // last two, U+1F600, U+F600 and U+2F600 share the low 16 bits F600, so a derivation that cut
    // characters to 16 bits would give equal keys.
    struct Pair
    {
        const wchar_t* a;
        const wchar_t* b;
    } pairs[] = {
        {L"secret", L"Secret"},
        {L"secret", L"secret "},
        {L"", L"\x01"},
        // A character above U+FFFF must not collapse to its low 16 bits.
        {L"\U0001F600", L"\xF600"},
        {L"\U0001F600", L"\U0002F600"},
    };
    for (const Pair& p : pairs) {
        KvByte ka[16], kb[16];
        KvBuffer::DeriveKey(KvString(p.a), ka);
        KvBuffer::DeriveKey(KvString(p.b), kb);
        EXPECT_NE(0, memcmp(ka, kb, 16));
    }
    // The same password must give the same key on each call; otherwise a buffer could not be
    // deciphered later from its password alone.
    KvByte k1[16], k2[16];
    KvBuffer::DeriveKey(KvString(L"same"), k1);
    KvBuffer::DeriveKey(KvString(L"same"), k2);
    EXPECT_EQ(0, memcmp(k1, k2, 16));

    // A wrong password gives other bytes, not the plain text.
    std::vector<KvByte> plain = Pattern(32);
    KvBuffer b;
    ASSERT_TRUE(b.SetData(plain.data(), 32));
    ASSERT_TRUE(b.Encrypt(KvString(L"right")));
    // Decrypt returns true even with the wrong password, so its result says nothing about whether
    // the password matched. A caller has to judge that from the contents.
    ASSERT_TRUE(b.Decrypt(KvString(L"wrong")));
    EXPECT_NE(plain, Contents(b));
}

namespace {

// The checker is installed as a plain function and can't capture locals, so what it receives and
// what it answers pass through these globals.
std::vector<uint32_t> g_digits;
std::vector<std::wstring> g_texts;
int g_answer = 0;

int FakeVerify(const uint32_t* digits, int count, const KvString& a, const KvString& b, const KvString& c,
               const KvString& s1, const KvString& s2)
{
    // Copies the digits and texts during the call, so the test can look at them after
    // VerifySignature has returned without relying on the lifetime of the arguments.
    g_digits.assign(digits, digits + count);
    g_texts.clear();
    for (const KvString* t : {&a, &b, &c, &s1, &s2})
        g_texts.push_back(std::wstring(t->GetString(), (size_t)t->GetLength()));
    return g_answer;
}

} // namespace

TEST(KvBufferSignature, MessageNumberPackingAndAnswer)
{
    KvBuffer b;
    // Six bytes and the 0x01 marker make seven, hence two digits. The second is built from AA BB
    // 01 and a zero fill, giving 0x0001BBAA.
    const KvByte bytes[] = {0x01, 0x02, 0x03, 0x04, 0xAA, 0xBB};
    ASSERT_TRUE(b.SetData(bytes, sizeof bytes));
    const KvString A(L"A"), B(L"B"), C(L"C"), S1(L"s1"), S2(L"s2");

    // The handler is set for the class, not for one buffer, so the test first clears it to start
    // from a known state.
    KvBuffer::SetVerifySignatureHandler(nullptr);
    EXPECT_FALSE(b.VerifySignature(A, B, C, S1, S2)); // no checker installed

    KvBuffer::SetVerifySignatureHandler(FakeVerify);
    g_answer = 0;
    EXPECT_TRUE(b.VerifySignature(A, B, C, S1, S2));
    // Bytes then one 0x01, four to a digit, least significant byte first.
    EXPECT_EQ((std::vector<uint32_t>{0x04030201u, 0x0001BBAAu}), g_digits);
    EXPECT_EQ((std::vector<std::wstring>{L"A", L"B", L"C", L"s1", L"s2"}), g_texts);
    // The checker's 0 means accepted; the -1 here must turn into false.
    g_answer = -1;
    EXPECT_FALSE(b.VerifySignature(A, B, C, S1, S2));

    // A 20-byte digest fills five digits and the marker a sixth.
    g_answer = 0;
    std::vector<KvByte> digest(20, 0xFF);
    ASSERT_TRUE(b.SetData(digest.data(), 20));
    EXPECT_TRUE(b.VerifySignature(A, B, C, S1, S2));
    ASSERT_EQ(6u, g_digits.size());
    EXPECT_EQ(0xFFFFFFFFu, g_digits[4]);
    EXPECT_EQ(1u, g_digits[5]);

    // Length limit: 766 bytes pass, 767 do not reach the checker.
    std::vector<KvByte> big(767, 7);
    // With the marker, 766 bytes become 767, which need 192 digits.
    ASSERT_TRUE(b.SetData(big.data(), 766));
    EXPECT_TRUE(b.VerifySignature(A, B, C, S1, S2));
    // Emptied so that digits left from the 766-byte call can't hide whether the checker ran.
    // g_answer is still 0, so the false below comes from the length limit and not from the
    // checker.
    g_digits.clear();
    ASSERT_TRUE(b.SetData(big.data(), 767));
    EXPECT_FALSE(b.VerifySignature(A, B, C, S1, S2));
    EXPECT_TRUE(g_digits.empty());
    // Uninstalls the checker, which would otherwise stay in place for tests that run later in this
    // process.
    KvBuffer::SetVerifySignatureHandler(nullptr);
}
