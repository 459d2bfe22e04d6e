/*
 * Drives the UITS functions from metadata text to a document stored in an audio file.
 * AddUITSMediaHash puts the hash of the sound data into the metadata, CreateUITSPayload signs that
 * text and wraps it, and SetUITSPayloadInFile writes the result. The hash has to go in before
 * signing, because the signature covers the metadata as it stands at that moment. Signatures are
 * checked with the program's own verifier, with the openssl command, or with both, so that an
 * error shared by signer and verifier still shows. The key pair comes from Keys(), and the fixture
 * stops a test early if it could not be made.
 */
#include "IFFTestSupport.h"
#include "UITSKeySupport.h"

#include "audioinfo/CIFFInfo.h"
#include "audioinfo/CUITSPayload.h"
#include "audioinfo/CUITSSettings.h"
#include "core/KvBuffer.h"
#include "settings/KvSettingsDefaults.h"
#include "system/IKvReader.h"
#include "system/KvFilename.h"
#include "system/KvSharedTools.h"

#include <memory>

using namespace ifftest;

namespace {

// Here it only has to be non-empty and to come back unchanged in the keyID attribute; nothing
// below derives it from the key pair.
const wchar_t kKeyId[] = L"0123456789ABCDEF0123456789ABCDEF01234567";

using uitstest::Keys;
using uitstest::LoadPrivateKey;

// The signature is made over the UTF-8 form of the text, so openssl must be given these bytes and
// not the wide characters.
std::string Utf8(const KvString& text)
{
    KvUTF8Text u(text);
    return std::string(u.GetText(), size_t(u.GetLength()));
}

// Takes the first start marker and the first end marker after it. With "[12]" and the two
// brackets, a is 0, from is 1, b is 3, and Mid(1, 2) gives "12". If either marker is missing the
// result is empty, so a lost element fails the comparison that follows.
KvString Between(const KvString& text, const wchar_t* start, const wchar_t* end)
{
    const int a = text.Find(start);
    if (a < 0)
        return KvString();
    const int from = a + int(wcslen(start));
    const int b = text.Find(end, from);
    return b < 0 ? KvString() : text.Mid(from, b - from);
}

class UITSTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // unusable key.
        ASSERT_TRUE(Keys().ok) << "openssl could not make a key pair";
    }

    // The signature's bytes and the signed text as files for openssl.
    bool OpensslVerifies(const std::string& message, const KvString& signature)
    {
        KvBuffer sig;
        // Text that is not Base64 counts as a signature that does not verify, without starting
        // openssl.
        if (!sig.FromBase64(signature))
            return false;
        WriteFile(File("msg"), message);
        WriteFile(File("sig"), std::string(reinterpret_cast<const char*>(sig.GetData()), size_t(sig.GetLength())));
        // Exit code 0 means verified. Any other outcome, even a failure to run, reads as false, so
        // a negative check says something only next to a positive one with the same key.
        return ifftest::Run({"openssl", "dgst", "-sha256", "-verify", Keys().publicPem, "-signature", File("sig"),
                    File("msg")}) == 0;
    }

    // Writes a 16-bit stereo file, four bytes a frame. Callers pass lengths divisible by four,
    // which gives whole frames and needs no pad byte after the data chunk.
    std::string MakeWav(const std::string& name, const std::string& audio)
    {
        const std::string path = File(name);
        WriteFile(path, Riff(FmtChunk(1, 2, 44100, 16) + Chunk("data", audio)));
        return path;
    }
};

// The accented letter and the symbol outside the basic plane take two and four bytes in UTF-8, so
// a signer using another encoding would be caught. The CRLF pairs show whether line breaks survive
// untouched.
const wchar_t kMetadata[] =
    L"<metadata>\r\n  <nonce>Zm9v</nonce>\r\n  <Distributor>Quorvane Store</Distributor>\r\n"
    L"  <Product type=\"album\">Caf\u00e9 \U0001F3B5 Songs</Product>\r\n"
    L"  <TID version=\"1\">T-1</TID>\r\n  <UID version=\"1\">U-1</UID>\r\n</metadata>";

TEST_F(UITSTest, PayloadSignatureVerifiesWithOpenssl)
{
    KvBuffer key;
    LoadPrivateKey(key);
    const KvString metadata(kMetadata);
    const KvString document = CreateUITSPayload(metadata, key, kKeyId);
    ASSERT_FALSE(document.IsEmpty());

    // Layout: declaration, root with both namespaces, the metadata exactly
    // as signed, the signature element, the closing root tag.
    const KvString head = KvString(L"<?xml version=\"1.0\" encoding=\"utf-8\"?><uits:UITS "
                                   L"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:uits=\"") +
                          CUITSSettings::GetNamespaceURI() + L"\">";
    ASSERT_TRUE(document.StartsWith(head));
    EXPECT_TRUE(CUITSSettings::GetNamespaceURI().EndsWith(L"/schemas/2009/uits/1.1"));
    const int signatureAt = document.Find(L"<signature ");
    ASSERT_GT(signatureAt, 0);
    // What lies between the root tag and the signature must equal the input to the character,
    // since a verifier hashes just that text and any reformatting would break the signature.
    EXPECT_EQ(document.Mid(head.GetLength(), signatureAt - head.GetLength()), metadata);
    EXPECT_TRUE(document.EndsWith(L"</signature></uits:UITS>"));
    // The search starts at the signature because the metadata before it has line breaks of its
    // own.
    EXPECT_EQ(document.Find(L'\n', signatureAt), -1);

    // Cutting from signatureAt matters: the root tag and the metadata attributes end in the same
    // two characters as the start marker.
    const KvString sigText = Between(document.MidFrom(signatureAt), L"\">", L"</signature>");
    // An RSA signature with a 2048-bit key has 256 bytes; Base64 turns them into 86 groups of four
    // characters, 344 in all.
    EXPECT_EQ(sigText.GetLength(), 344);
    EXPECT_TRUE(document.MidFrom(signatureAt).StartsWith(
        KvString(L"<signature algorithm=\"RSA2048\" canonicalization=\"none\" keyID=\"") + kKeyId + L"\">"));

    EXPECT_TRUE(OpensslVerifies(Utf8(metadata), sigText));
    EXPECT_TRUE(VerifyUITSSignature(metadata, sigText, Keys().publicBase64));

    // Altered metadata or an altered media hash fails both verifiers.
    KvString altered = metadata;
    altered.Replace(L"T-1", L"T-2");
    EXPECT_FALSE(OpensslVerifies(Utf8(altered), sigText));
    EXPECT_FALSE(VerifyUITSSignature(altered, sigText, Keys().publicBase64));

    // The hexadecimal form of the same signature verifies too.
    KvBuffer bytes;
    ASSERT_TRUE(bytes.FromBase64(sigText));
    EXPECT_TRUE(VerifyUITSSignature(metadata, bytes.ToHex(), Keys().publicBase64));
    // Four characters give three bytes as Base64 or two as hexadecimal, far short of the 256 a
    // signature needs.
    EXPECT_FALSE(VerifyUITSSignature(metadata, L"AAAA", Keys().publicBase64));
    EXPECT_FALSE(VerifyUITSSignature(metadata, sigText, L"bm90IGEga2V5"));
}

TEST_F(UITSTest, MediaHashInsideSignedPayload)
{
    const std::string audio = Pattern(4000);
    const std::string path = MakeWav("a.wav", audio);
    KvString metadata(kMetadata);
    ASSERT_TRUE(AddUITSMediaHash(KvFilename(Wide(path).c_str()), metadata));
    const KvString hash = Between(metadata, L"<Media algorithm=\"SHA256\">", L"</Media>");
    // The expected value is computed over the data chunk's content alone, so header bytes must not
    // enter the hash.
    EXPECT_EQ(Utf8(hash), Sha256OfBytes(audio));

    KvBuffer key;
    LoadPrivateKey(key);
    const KvString document = CreateUITSPayload(metadata, key, kKeyId);
    const KvString sigText = Between(document.MidFrom(document.Find(L"<signature ")), L"\">", L"</signature>");
    EXPECT_TRUE(OpensslVerifies(Utf8(metadata), sigText));
    KvString tampered = metadata;
    tampered.Replace(hash, KvString(L"0") + hash.MidFrom(1));
    // If the hash already began with 0, the first replacement changed nothing and the check below
    // would test the valid text; a leading 1 then makes the difference.
    if (tampered == metadata)
        tampered.Replace(hash, KvString(L"1") + hash.MidFrom(1));
    EXPECT_FALSE(OpensslVerifies(Utf8(tampered), sigText));
}

TEST_F(UITSTest, MediaElementPlacement)
{
    const std::string path = MakeWav("b.wav", Pattern(100));
    const KvFilename file(Wide(path).c_str());
    // The new element follows whichever of TID and UID comes last, with tag names matched in any
    // case and a space allowed in the closing tag. With neither present it goes just before the
    // end of the root element. A root other than metadata is refused.
    struct Case
    {
        const wchar_t* in;
        const wchar_t* before; // the text the element must follow directly
        bool ok;
    } cases[] = {
        {L"<metadata><TID>1</TID><UID>2</UID><x/></metadata>", L"<UID>2</UID>", true},
        {L"<metadata><UID>2</UID><TID>1</TID><x/></metadata>", L"<TID>1</TID>", true},
        {L"<metadata><tid>1</tid ><x/></metadata>", L"<tid>1</tid >", true},
        {L"<metadata><x/></metadata>", L"<metadata><x/>", true},
        {L"<METADATA><x/></METADATA>", L"<METADATA><x/>", true},
        {L"<other><x/></other>", nullptr, false},
    };
    for (const Case& c : cases)
    {
        KvString metadata(c.in);
        EXPECT_EQ(AddUITSMediaHash(file, metadata), c.ok) << c.in;
        if (!c.ok)
        {
            // A refusal must leave the caller's text as it was.
            EXPECT_EQ(metadata, KvString(c.in));
            continue;
        }
        const int at = metadata.Find(L"<Media algorithm=\"SHA256\">");
        ASSERT_GE(at, 0) << c.in;
        EXPECT_TRUE(metadata.Left(at).EndsWith(c.before)) << c.in;
    }

    // Old Media elements (any case) give way to exactly one new one.
    KvString metadata(L"<metadata><TID>1</TID><media algorithm=\"MD5\">x</MEDIA><Media>y</Media></metadata>");
    ASSERT_TRUE(AddUITSMediaHash(file, metadata));
    EXPECT_EQ(metadata.FindNth(L"<Media", 1, false), metadata.FindTextNoCase(L"<Media"));
    // A second match is looked for without regard to case, so an old element left behind in any
    // spelling would be found.
    EXPECT_EQ(metadata.FindNth(L"<Media", 2, false), -1);

    // No hash (a file that does not parse) leaves the metadata alone.
    WriteFile(File("bad.wav"), "not a wave file at all");
    KvString untouched(L"<metadata><TID>1</TID></metadata>");
    EXPECT_FALSE(AddUITSMediaHash(KvFilename(Wide(File("bad.wav")).c_str()), untouched));
    EXPECT_EQ(untouched, KvString(L"<metadata><TID>1</TID></metadata>"));
}

TEST_F(UITSTest, MediaHashOfRanges)
{
    const std::string bytes = Pattern(1000, 3);
    WriteFile(File("r.bin"), bytes);
    WriteFile(File("empty.bin"), "");
    std::unique_ptr<IKvReader> reader(CreateLocalReaderDLL(Wide(File("r.bin")).c_str()));
    ASSERT_TRUE(reader && reader->Open());

    // The end of a range is exclusive: 0-100 covers bytes 0 to 99. Several ranges feed one digest
    // in the order given.
    EXPECT_EQ(Utf8(CalculateUITSMediaHash(reader.get(), L"0-100,200-300")),
              Sha256OfBytes(bytes.substr(0, 100) + bytes.substr(200, 100)));
    EXPECT_EQ(Utf8(CalculateUITSMediaHash(reader.get(), L"")), Sha256OfBytes(bytes));
    // An end equal to the file length is allowed; this range is the last byte alone.
    EXPECT_EQ(Utf8(CalculateUITSMediaHash(reader.get(), L"999-1000")), Sha256OfBytes(bytes.substr(999)));

    // One bad item rejects the whole list. Among these are empty and reversed ranges, an end one
    // byte past the 1000-byte file, a missing item between commas, and a number too large for a
    // signed 64-bit integer.
    for (const wchar_t* bad : {L"100-100", L"300-200", L"1-2-3", L"10", L"0-1001", L"2000-2100", L"a-b", L"-5-10",
                               L"0-100,,200-300", L"0-99999999999999999999"})
        EXPECT_TRUE(CalculateUITSMediaHash(reader.get(), bad).IsEmpty()) << bad;
    EXPECT_TRUE(CalculateUITSMediaHash(nullptr, L"").IsEmpty());

    std::unique_ptr<IKvReader> empty(CreateLocalReaderDLL(Wide(File("empty.bin")).c_str()));
    ASSERT_TRUE(empty && empty->Open());
    // An empty file yields no hash, although SHA-256 is defined for empty input.
    EXPECT_TRUE(CalculateUITSMediaHash(empty.get(), L"").IsEmpty());
}

TEST_F(UITSTest, ByteRangeOfAiffStartsAtTheSoundHeader)
{
    const std::string audio = Pattern(1000);
    // 250 frames of two 16-bit channels make the 1000 audio bytes. The explicit length 10 is
    // needed because the literal contains zero bytes, at which the string would otherwise end.
    std::string comm = BE16(2) + BE32(250) + BE16(16) + std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10);
    const std::string ssnd = BE32(0) + BE32(0) + audio;
    // The form header takes 12 bytes, COMM 8 + 18 = 26, and SSND 8 plus its two 4-byte fields, 16.
    // The form's size counts from "AIFF" on.
    const std::string body = "AIFF" + Chunk("COMM", comm, true) + Chunk("SSND", ssnd, true);
    WriteFile(File("x.aiff"), "FORM" + BE32(uint32_t(body.size())) + body);
    std::unique_ptr<IKvUITSFileAccess> access(KvCreateIFFFileAccess(KvFilename(Wide(File("x.aiff")).c_str())));
    ASSERT_TRUE(access);
    KvString range;
    ASSERT_TRUE(access->GetField(L"UITS Media Hash Byte Range", range));
    // Sound data at 12 + 26 + 16 = 54, 1000 bytes: 46-1054.
    EXPECT_EQ(range, KvString(L"46-1054"));
    EXPECT_EQ(Utf8(GetUITSMediaHash(KvFilename(Wide(File("x.aiff")).c_str()))),
              Sha256OfBytes(BE32(0) + BE32(0) + audio));
    // Once the data is not known (closed), a range the hash refuses rather
    // than the empty text that means the whole file.
    access->Close();
    ASSERT_TRUE(access->GetField(L"UITS Media Hash Byte Range", range));
    EXPECT_EQ(range, KvString(L"0-0"));
    std::unique_ptr<IKvReader> reader(CreateLocalReaderDLL(Wide(File("x.aiff")).c_str()));
    ASSERT_TRUE(reader && reader->Open());
    EXPECT_TRUE(CalculateUITSMediaHash(reader.get(), range).IsEmpty());
}

TEST_F(UITSTest, StoredKeyRoundTripAndFailures)
{
    KvString stored;
    ASSERT_TRUE(EncryptUITSKeyFile(KvFilename(Wide(Keys().privateDer).c_str()), stored));
    EXPECT_EQ(stored.Find(L'\n'), -1);
    KvBuffer key;
    ASSERT_TRUE(DecryptUITSSigningKey(stored, key));
    const std::string der = ReadFile(Keys().privateDer);
    // The deciphered key may be longer than the file because the cipher works in whole blocks, so
    // just the first der.size() bytes are compared. The signature below shows that a longer buffer
    // still serves as a key.
    ASSERT_GE(key.GetLength(), int64_t(der.size()));
    EXPECT_EQ(std::memcmp(key.GetData(), der.data(), der.size()), 0);
    const KvString metadata(kMetadata);
    const KvString signature = SignUITSText(metadata, key);
    EXPECT_TRUE(VerifyUITSSignature(metadata, signature, Keys().publicBase64));

    // Failures are reported, not hidden.
    EXPECT_FALSE(DecryptUITSSigningKey(L"***", key));
    // The buffer held a good key until now; emptying it on failure keeps a caller from signing
    // with the old one.
    EXPECT_TRUE(key.IsEmpty());
    EXPECT_FALSE(DecryptUITSSigningKey(L"QUJD", key)); // three bytes: no whole block
    EXPECT_FALSE(EncryptUITSKeyFile(KvFilename(Wide(File("missing.der")).c_str()), stored));
    EXPECT_TRUE(stored.IsEmpty());

    // Deciphered under another passphrase the key is unusable: no signature.
    ASSERT_TRUE(KvSetPassphrase(KvPassphraseUITSKey, L"another passphrase"));
    ASSERT_TRUE(EncryptUITSKeyFile(KvFilename(Wide(Keys().privateDer).c_str()), stored));
    // Passing nullptr ends the override. It has to happen before deciphering, so that the two
    // steps use different passphrases.
    ASSERT_TRUE(KvSetPassphrase(KvPassphraseUITSKey, nullptr));
    // Deciphering reports success even with the wrong passphrase; the mismatch appears only when
    // the bytes are used for signing.
    ASSERT_TRUE(DecryptUITSSigningKey(stored, key));
    EXPECT_TRUE(SignUITSText(metadata, key).IsEmpty());
    EXPECT_TRUE(CreateUITSPayload(metadata, key, kKeyId).IsEmpty());
}

TEST_F(UITSTest, EmptyInputsMakeNoPayload)
{
    KvBuffer key;
    LoadPrivateKey(key);
    KvBuffer none;
    // Text, key and key identifier are emptied in turn while the other two stay valid, so each is
    // shown to be required.
    EXPECT_TRUE(CreateUITSPayload(L"", key, kKeyId).IsEmpty());
    EXPECT_TRUE(CreateUITSPayload(kMetadata, none, kKeyId).IsEmpty());
    EXPECT_TRUE(CreateUITSPayload(kMetadata, key, L"").IsEmpty());
    KvBuffer junk;
    junk.SetData("not a key", 9);
    EXPECT_TRUE(SignUITSText(kMetadata, junk).IsEmpty());

    const std::string path = MakeWav("c.wav", Pattern(64));
    const std::string before = ReadFile(path);
    // The return value is 0 when nothing was stored and 1 after a successful write, as the WAV and
    // AIFF test shows.
    EXPECT_EQ(SetUITSPayloadInFile(KvFilename(Wide(path).c_str()), L""), 0);
    EXPECT_EQ(ReadFile(path), before);
}

TEST_F(UITSTest, PayloadStoredInWavAndAiff)
{
    KvBuffer key;
    LoadPrivateKey(key);
    for (const char* name : {"d.wav", "d.aiff"})
    {
        const std::string path = File(name);
        const std::string audio = Pattern(2000);
        if (std::string(name).find("aiff") != std::string::npos)
        {
            std::string comm = BE16(2) + BE32(500) + BE16(16) + std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10);
            const std::string body = "AIFF" + Chunk("COMM", comm, true) + Chunk("SSND", BE32(0) + BE32(0) + audio, true);
            WriteFile(path, "FORM" + BE32(uint32_t(body.size())) + body);
        }
        else
        {
            MakeWav(name, audio);
        }
        const KvFilename file(Wide(path).c_str());
        KvString metadata(kMetadata);
        ASSERT_TRUE(AddUITSMediaHash(file, metadata)) << name;
        const KvString document = CreateUITSPayload(metadata, key, kKeyId);
        ASSERT_FALSE(document.IsEmpty());
        EXPECT_EQ(SetUITSPayloadInFile(file, document), 1) << name;

        // A new object reads the file from disk, so the comparison covers what was written and not
        // a value kept in memory.
        std::unique_ptr<CIFFInfo> info(CreateIFFInfo(file));
        ASSERT_EQ(info->Open(Wide(path).c_str(), true), 0) << name;
        KvString stored;
        ASSERT_TRUE(info->GetFieldValue(L"UITS Payload", stored));
        EXPECT_EQ(stored, document);
        // The media hash still matches after the payload was added.
        EXPECT_EQ(GetUITSMediaHash(file), Between(metadata, L"SHA256\">", L"</Media>")) << name;
    }
}

TEST_F(UITSTest, TagWritingOffMeansNotStored)
{
    SetDoNotWriteTags(1);
    const std::string path = MakeWav("e.wav", Pattern(300));
    const std::string before = ReadFile(path);
    // File and payload are both usable, which leaves the setting as the reason for the 0.
    EXPECT_EQ(SetUITSPayloadInFile(KvFilename(Wide(path).c_str()), L"<x/>"), 0);
    EXPECT_EQ(ReadFile(path), before);
}

} // namespace
