/*
 * Checks a file or a memory block whose last 512 bytes are an enciphered trailer. Both entry
 * points copy the shared settings, decipher the trailer and compare its marker, then hash
 * everything before it in pieces and hand the digest to CheckSignature. The marker comes first, so
 * data without one is turned down before any hashing. The settings are one object behind a mutex;
 * a key has to be installed through the setters before a check, since the defaults leave it empty.
 */
#include "settings/KvSignedFile.h"

#include "core/KvBuffer.h"
#include "settings/BigNum.h"
#include "system/KvFile.h"

#include <cstring>
#include <mutex>

namespace
{
const int64_t kPiece = 16384;

// Guards the object that Current returns; hold it for as long as that reference is used.
std::mutex g_settingsLock;

KvSignedFileSettings MakeDefaults()
{
    KvSignedFileSettings s;
    s.trailerPassword = L"{7C3E9A41-5B20-4D8F-A6E1-0F92B4C7D358}";
    s.payloadPassword = L"{3f8B2d1E-94a7-4C60-b5D3-e71A0c9F2b84}";
    // Two 32-bit values, little-endian.
    const uint32_t words[2] = {0x4B565349u, 0x00010002u};
    // Byte i comes from word i / 4, lowest byte first: i = 6 takes words[1] >> 16, which gives
    // 0x01.
    for (int i = 0; i < 8; ++i)
        s.marker[i] = (KvByte)(words[i / 4] >> (8 * (i % 4)));
    return s;
}

KvSignedFileSettings& Current()
{
    // Built on the first call, so the defaults exist whichever function runs first.
    static KvSignedFileSettings settings = MakeDefaults();
    return settings;
}

bool Cancelled(const std::atomic<KvByte>* cancel) { return cancel && cancel->load() != 0; }

int32_t ReadInt32(const KvByte* p)
{
    // The bytes are widened to unsigned before shifting, as a top byte of 0x80 or more would not
    // fit a signed int; FF FF FF FF gives -1.
    return (int32_t)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24));
}

// A signature text of the trailer: its length field at lengthOffset, the
// bytes after it, one character each.
KvString SignatureText(const KvBuffer& trailer, int lengthOffset)
{
    const KvByte* data = trailer.GetData();
    const int64_t size = trailer.GetLength();
    const int64_t start = lengthOffset + 4;
    // Also ensures that the four length bytes lie inside the trailer before they are read.
    if (start > size)
        return KvString();
    int64_t length = ReadInt32(data + lengthOffset);
    // A length of -1 means the text runs to the first zero byte; without one the length becomes 0
    // and the text is empty.
    if (length == -1) {
        const void* zero = memchr(data + start, 0, (size_t)(size - start));
        length = zero ? (const KvByte*)zero - (data + start) : 0;
    }
    // The length comes from the data, so it is held against the buffer; the 64-bit sum cannot
    // overflow. With start 57 and 512 bytes, at most 455 are accepted.
    if (length <= 0 || start + length > size)
        return KvString();
    KvString text;
    text.SetNarrow((const char*)data + start, (int)length, false);
    return text;
}

// Deciphers the trailer in place and checks the marker.
int CheckMarker(KvBuffer& trailer, const KvSignedFileSettings& settings)
{
    // The length is tested after deciphering, because memcmp below reads 8 bytes.
    if (!trailer.Decrypt(settings.trailerPassword) || trailer.GetLength() < 8)
        return KvSignedFileBadMarker;
    return memcmp(trailer.GetData(), settings.marker, 8) == 0 ? KvSignedFileOK : KvSignedFileBadMarker;
}

// Steps after hashing: the signature over the digest and the stored digest.
int CheckSignature(const KvBuffer& trailer, const KvByte digest[20], const KvSignedFileSettings& settings)
{
    BigNumRegisterSignatureCheck();
    KvBuffer digestBuffer;
    digestBuffer.SetData(digest, 20);
    const bool signatureValid = digestBuffer.VerifySignature(settings.keyA, settings.keyB, settings.keyC,
                                                             SignatureText(trailer, KvSignedTrailerLength1Offset),
                                                             SignatureText(trailer, KvSignedTrailerLength2Offset));
    // Both must hold: the signature fits the computed digest, and the stored digest equals it. The
    // length test (27 + 20 = 47 bytes) stands before memcmp so that it reads inside the buffer.
    if (!signatureValid || trailer.GetLength() < KvSignedTrailerDigestOffset + 20 ||
        memcmp(trailer.GetData() + KvSignedTrailerDigestOffset, digest, 20) != 0)
        return KvSignedFileBadSignature;
    return KvSignedFileOK;
}
} // namespace

KvSignedFileSettings KvGetSignedFileDefaults() { return MakeDefaults(); }

KvSignedFileSettings KvGetSignedFileSettings()
{
    std::lock_guard<std::mutex> guard(g_settingsLock);
    // The copy is made while the guard is still held, so a caller never sees half of a change.
    return Current();
}

void KvSetSignedFileSettings(const KvSignedFileSettings& settings)
{
    std::lock_guard<std::mutex> guard(g_settingsLock);
    Current() = settings;
}

void KvSetSignedFilePublicKey(const wchar_t* keyA, const wchar_t* keyB, const wchar_t* keyC)
{
    std::lock_guard<std::mutex> guard(g_settingsLock);
    KvSignedFileSettings& s = Current();
    s.keyA = keyA ? keyA : L"";
    s.keyB = keyB ? keyB : L"";
    s.keyC = keyC ? keyC : L"";
}

// Must not be called with g_settingsLock held: the setter takes it, and std::mutex is not
// recursive.
void KvResetSignedFileSettings() { KvSetSignedFileSettings(MakeDefaults()); }

int VerifySignedFile(const wchar_t* path, const std::atomic<KvByte>* cancel, bool* verified)
{
    if (!path || !*path)
        return KvSignedFileCannotOpen;
    // One copy serves the whole check, so a key replaced meanwhile affects later checks only.
    const KvSignedFileSettings settings = KvGetSignedFileSettings();
    KvFile file;
    if (!file.Open(KvFilename(path), KvFile::AccessRead, KvFile::ShareRead | KvFile::ShareWrite,
                   KvFile::OpenExisting))
        return KvSignedFileCannotOpen;
    const int64_t size = file.GetSize();
    if (size < KvSignedTrailerSize)
        return KvSignedFileCannotOpen;

    KvBuffer trailer(KvSignedTrailerSize, true);
    int got = 0;
    if (file.Seek(size - KvSignedTrailerSize, 0) < 0)
        return KvSignedFileReadFailed;
    // A read may deliver fewer bytes than asked, so it repeats until the trailer is full; an end
    // of file before that is a failure.
    while (got < KvSignedTrailerSize) {
        int n = 0;
        if (!file.Read(trailer.GetData() + got, KvSignedTrailerSize - got, &n))
            return KvSignedFileReadFailed;
        if (n == 0)
            return KvSignedFileReadFailed;
        got += n;
    }
    int code = CheckMarker(trailer, settings);
    // Back to the start for hashing; a bad marker keeps its own code even when this seek fails
    // too.
    if (file.Seek(0, 0) < 0 && code == KvSignedFileOK)
        code = KvSignedFileReadFailed;
    if (code != KvSignedFileOK)
        return code;

    Sha1Context sha;
    Sha1Init(&sha);
    KvBuffer piece(kPiece, false);
    // A file of 40000 bytes leaves 39488 to hash: two pieces of 16384 and one of 6720. A file of
    // exactly 512 bytes skips the loop.
    int64_t remaining = size - KvSignedTrailerSize;
    while (remaining > 0) {
        if (Cancelled(cancel))
            return KvSignedFileCancelled;
        int n = 0;
        if (!file.Read(piece.GetData(), (int)(remaining < kPiece ? remaining : kPiece), &n))
            return KvSignedFileReadFailed;
        if (n == 0)
            break; // the digest then covers less and cannot match
        Sha1Update(&sha, piece.GetData(), n);
        remaining -= n;
    }
    KvByte digest[20];
    Sha1Final(digest, &sha);
    code = CheckSignature(trailer, digest, settings);
    // On any other result *verified keeps the caller's value, so the caller sets it to false
    // beforehand.
    if (code == KvSignedFileOK && verified)
        *verified = true;
    return code;
}

int VerifySignedData(const KvByte* data, int64_t length, const std::atomic<KvByte>* cancel, bool* verified)
{
    if (!data || length < KvSignedTrailerSize)
        return KvSignedFileCannotOpen;
    const KvSignedFileSettings settings = KvGetSignedFileSettings();
    KvBuffer trailer;
    trailer.SetData(data + length - KvSignedTrailerSize, KvSignedTrailerSize);
    int code = CheckMarker(trailer, settings);
    if (code != KvSignedFileOK)
        return code;
    Sha1Context sha;
    Sha1Init(&sha);
    const int64_t body = length - KvSignedTrailerSize;
    // Hashes straight from the caller's memory, which must stay unchanged until the return; the
    // pieces only give the cancel flag its turns.
    for (int64_t done = 0; done < body;) {
        if (Cancelled(cancel))
            return KvSignedFileCancelled;
        const int64_t n = body - done < kPiece ? body - done : kPiece;
        Sha1Update(&sha, data + done, n);
        done += n;
    }
    KvByte digest[20];
    Sha1Final(digest, &sha);
    code = CheckSignature(trailer, digest, settings);
    if (code == KvSignedFileOK && verified)
        *verified = true;
    return code;
}
