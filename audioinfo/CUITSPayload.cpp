/*
 * Hashes a track's media bytes, signs its metadata and wraps both into a payload document that is
 * stored in the track. The calls build on each other: AddUITSMediaHash puts the hash into the
 * metadata, CreateUITSPayload signs that text and frames it, and SetUITSPayloadInFile writes the
 * result. DecryptUITSSigningKey turns the stored key text into the key that signing takes, and
 * VerifyUITSSignature checks a signature with the public key. The only state kept between calls is
 * the atomic pointer to the file access factory.
 */
#include "audioinfo/CUITSPayload.h"

#include "audioinfo/CUITSSettings.h"
#include "core/KvBuffer.h"
#include "core/KvStringArray.h"
#include "system/IKvReader.h"
#include "system/KvFilename.h"
#include "system/KvSharedTools.h"

#include <crypto++/base64.h>
#include <crypto++/filters.h>
#include <crypto++/osrng.h>
#include <crypto++/pssr.h>
#include <crypto++/rsa.h>
#include <crypto++/sha.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

std::atomic<KvUITSFileAccessFactory> s_factory{nullptr};

const int kHashPiece = 65536;

std::string ToUTF8(const KvString& text)
{
    KvUTF8Text utf8(text);
    return std::string(utf8.GetText(), static_cast<size_t>(utf8.GetLength()));
}

// Two digits per byte, high half first: 0xA7 becomes a7, and a 32-byte digest becomes 64 digits.
KvString ToLowerHex(const unsigned char* bytes, size_t count)
{
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring out;
    out.reserve(count * 2);
    for (size_t i = 0; i < count; ++i)
    {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return KvString(out.c_str());
}

// A decimal 64-bit number without sign; false on anything else or overflow.
bool ParseOffset(KvString text, int64_t& value)
{
    text.Trim();
    if (text.IsEmpty())
        return false;
    uint64_t v = 0;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const wchar_t c = text[i];
        if (c < L'0' || c > L'9')
            return false;
        // Tests before multiplying, so v never passes INT64_MAX. With v at 922337203685477580 a
        // next digit 7 is accepted and gives 9223372036854775807, while an 8 lowers the limit to
        // 922337203685477579 and is refused.
        if (v > (uint64_t(INT64_MAX) - uint64_t(c - L'0')) / 10)
            return false;
        v = v * 10 + uint64_t(c - L'0');
    }
    value = static_cast<int64_t>(v);
    return true;
}

// Removes every CR and LF.
KvString OneLine(KvString text)
{
    text.RemoveChars(L"\r\n");
    return text;
}

bool IsHexText(const KvString& text)
{
    if (text.IsEmpty())
        return false;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const wchar_t c = text[i];
        const bool hex = (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
        if (!hex)
            return false;
    }
    return true;
}

bool VerifyBytes(const CryptoPP::RSA::PublicKey& key, const std::string& message, const KvBuffer& signature)
{
    if (signature.IsEmpty())
        return false;
    CryptoPP::RSASS<CryptoPP::PKCS1v15, CryptoPP::SHA256>::Verifier verifier(key);
    // The length must be that of the key's modulus, 256 bytes for a 2048-bit key. This also
    // separates the two text forms: 512 hexadecimal digits are base64 characters too, but read as
    // base64 they give 384 bytes and fail here, so the hexadecimal form gets its turn.
    if (size_t(signature.GetLength()) != verifier.SignatureLength())
        return false;
    return verifier.VerifyMessage(reinterpret_cast<const CryptoPP::byte*>(message.data()), message.size(),
                                  signature.GetData(), size_t(signature.GetLength()));
}

} // namespace

void KvSetUITSFileAccessFactory(KvUITSFileAccessFactory factory)
{
    s_factory.store(factory);
}

KvUITSFileAccessFactory KvGetUITSFileAccessFactory()
{
    // Loaded once, so the pointer tested is the one returned even if another thread installs a
    // factory meanwhile.
    KvUITSFileAccessFactory factory = s_factory.load();
    return factory ? factory : &KvCreateIFFFileAccess;
}

bool DecryptUITSSigningKey(const KvString& storedKeyText, KvBuffer& keyBuffer)
{
    keyBuffer.Free();
    if (!keyBuffer.FromBase64(OneLine(storedKeyText)) || keyBuffer.IsEmpty())
    {
        keyBuffer.Free();
        return false;
    }
    return keyBuffer.Decrypt(CUITSSettings::GetPassphrase());
}

// Feeds the ranges in the order listed into one digest, as if they were one continuous stream. A
// range that cannot be read in full discards the whole result, so a hash of only a part is never
// returned.
KvString CalculateUITSMediaHash(IKvReader* reader, const KvString& rangeText)
{
    if (!reader || !reader->IsOpen())
        return KvString();

    KvStringArray ranges;
    ranges.Split(rangeText, L",", false, true);
    if (ranges.GetCount() == 0)
    {
        // The whole file is written as a range too, so that the loop below handles both cases; an
        // empty file has no hash.
        const int64_t size = reader->GetSize();
        if (size <= 0)
            return KvString();
        ranges.Add(KvString::MakeFormatted(L"0-%d", size));
    }

    CryptoPP::SHA256 hash;
    std::vector<unsigned char> piece(kHashPiece);
    for (int i = 0; i < ranges.GetCount(); ++i)
    {
        KvStringArray ends;
        ends.Split(ranges[i], L"-", false, false);
        int64_t first = 0;
        int64_t last = 0;
        if (ends.GetCount() != 2 || !ParseOffset(ends[0], first) || !ParseOffset(ends[1], last))
            return KvString();
        // The end is exclusive: 100-70100 covers 70000 bytes, read as one piece of 65536 and one
        // of 4464. The range 0-0, which CIFFFileAccess gives for an unknown data position, has no
        // bytes and so ends in an empty hash.
        int64_t left = last - first;
        if (left <= 0)
            return KvString();
        if (reader->Seek(first, 0) != first)
            return KvString();
        while (left > 0)
        {
            const int want = left > kHashPiece ? kHashPiece : static_cast<int>(left);
            if (reader->Read(piece.data(), want) != want)
                return KvString();
            hash.Update(piece.data(), size_t(want));
            left -= want;
        }
    }
    unsigned char digest[CryptoPP::SHA256::DIGESTSIZE];
    hash.Final(digest);
    return ToLowerHex(digest, sizeof(digest));
}

KvString GetUITSMediaHash(const KvFilename& file)
{
    std::unique_ptr<IKvUITSFileAccess> info(KvGetUITSFileAccessFactory()(file));
    if (!info)
        return KvString();
    KvString ranges;
    // An access that gives no byte range leaves the list empty, which makes the hash cover the
    // whole file.
    if (!info->GetField(L"UITS Media Hash Byte Range", ranges))
        ranges.Empty();

    KvString hash;
    std::unique_ptr<IKvReader> reader(CreateLocalReaderDLL(file.GetLocalPath()));
    if (reader && reader->Open())
        hash = CalculateUITSMediaHash(reader.get(), ranges);
    reader.reset();
    info.reset();
    return hash;
}

bool AddUITSMediaHash(const KvFilename& file, KvString& metadata)
{
    const KvString hash = GetUITSMediaHash(file);
    if (hash.IsEmpty())
        return false;

    // Works on a copy, so that metadata keeps its old text when no insertion point is found. The
    // old Media element goes first, because removing it later would shift the positions found
    // below.
    KvString text = metadata;
    text.RemoveBetween(L"<Media", L"</Media>", false, 0, true, true);

    int insertAt = -1;
    // The element goes behind whichever of the closing TID and UID tags ends later. A missing tag
    // counts as -1, so with TID ending at 120 and no UID the insertion point is 121; with neither,
    // it is in front of the closing metadata tag.
    const int tid = text.FindTextNoCase(L"</TID");
    const int uid = text.FindTextNoCase(L"</UID");
    const int tidEnd = tid >= 0 ? text.Find(L'>', tid) : -1;
    const int uidEnd = uid >= 0 ? text.Find(L'>', uid) : -1;
    if (tidEnd >= 0 || uidEnd >= 0)
        insertAt = (tidEnd > uidEnd ? tidEnd : uidEnd) + 1;
    else
        insertAt = text.FindTextNoCase(L"</metadata");
    if (insertAt < 0)
        return false;

    KvString element = KvString(L"<Media algorithm=\"SHA256\">") + hash + L"</Media>";
    text.InsertText(insertAt, element);
    metadata = text;
    return true;
}

KvString SignUITSText(const KvString& text, const KvBuffer& keyBuffer)
{
    const std::string message = ToUTF8(text);
    if (message.empty() || keyBuffer.IsEmpty())
        return KvString();
    try
    {
        CryptoPP::AutoSeededRandomPool rng(false, 32);
        // A PKCS#8 document; the zero padding of the enciphered form after
        // it is left unread.
        CryptoPP::ArraySource source(keyBuffer.GetData(), size_t(keyBuffer.GetLength()), true);
        CryptoPP::RSA::PrivateKey pkcs8;
        pkcs8.BERDecode(source);
        // Level 2 also tests the primes, so a damaged key that still decodes gives no signature.
        if (!pkcs8.Validate(rng, 2))
            return KvString();

        CryptoPP::RSASS<CryptoPP::PKCS1v15, CryptoPP::SHA256>::Signer signer(pkcs8);
        std::string signature;
        // The source owns the filter and the filter owns the sink, so the new objects need no
        // delete. The true pumps the whole message through at once, and signature is complete when
        // the statement ends.
        CryptoPP::StringSource(message, true,
                               new CryptoPP::SignerFilter(rng, signer, new CryptoPP::StringSink(signature)));
        KvString base64;
        base64.SetBase64(signature.data(), static_cast<int>(signature.size()));
        return OneLine(base64);
    }
    catch (const CryptoPP::Exception&)
    {
        return KvString();
    }
}

KvString CreateUITSPayload(const KvString& metadata, const KvBuffer& keyBuffer, const KvString& keyId)
{
    if (metadata.IsEmpty() || keyBuffer.IsEmpty() || keyId.IsEmpty())
        return KvString();
    const KvString signature = SignUITSText(metadata, keyBuffer);
    if (signature.IsEmpty())
        return KvString();

    KvString document(L"<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    document += L"<uits:UITS xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:uits=\"";
    document += CUITSSettings::GetNamespaceURI();
    document += L"\">";
    // The metadata goes in exactly as it was signed; changing even a space here would break the
    // signature, as no canonicalization is applied.
    document += metadata;
    document.AppendFormat(L"<signature algorithm=\"RSA2048\" canonicalization=\"none\" keyID=\"%s\">%s</signature>",
                          keyId, signature);
    document += L"</uits:UITS>";
    return document;
}

int SetUITSPayloadInFile(const KvFilename& file, const KvString& document)
{
    if (document.IsEmpty())
        return 0;
    std::unique_ptr<IKvUITSFileAccess> info(KvGetUITSFileAccessFactory()(file));
    if (!info)
        return 0;
    // A refused field (tag writing switched off, a format without tags) is
    // not stored, and must not be reported as stored.
    if (!info->SetField(L"UITS Payload", document))
        return 0;
    // The change reaches the file only through this call; the returns above drop the access
    // without writing.
    return info->Close();
}

// The text must be the metadata exactly as signed, without the document around it. A public key
// that does not decode makes the library throw, which also ends as false.
bool VerifyUITSSignature(const KvString& text, const KvString& signature, const KvString& publicKey)
{
    try
    {
        KvBuffer keyBytes;
        if (!keyBytes.FromBase64(OneLine(publicKey)) || keyBytes.IsEmpty())
            return false;
        CryptoPP::RSA::PublicKey key;
        CryptoPP::ArraySource source(keyBytes.GetData(), size_t(keyBytes.GetLength()), true);
        key.BERDecode(source);

        const std::string message = ToUTF8(text);
        const KvString sig = OneLine(signature);
        // The base64 form this system writes, then the hexadecimal form.
        KvBuffer bytes;
        if (bytes.FromBase64(sig) && VerifyBytes(key, message, bytes))
            return true;
        if (IsHexText(sig) && bytes.FromHex(sig) && VerifyBytes(key, message, bytes))
            return true;
        return false;
    }
    catch (const CryptoPP::Exception&)
    {
        return false;
    }
}

// The counterpart of DecryptUITSSigningKey, with the same passphrase and the steps in opposite
// order. The output is emptied first, so a failure leaves no old key text in it.
bool EncryptUITSKeyFile(const KvFilename& keyFile, KvString& storedKeyText)
{
    storedKeyText.Empty();
    KvBuffer bytes;
    if (!bytes.LoadFile(keyFile.GetLocalPath()) || bytes.IsEmpty())
        return false;
    if (!bytes.Encrypt(CUITSSettings::GetPassphrase()))
        return false;
    // The key text goes to the caller only, never to any log or debug output.
    storedKeyText = OneLine(bytes.ToBase64());
    return !storedKeyText.IsEmpty();
}
