// The signed file check: the last 512 bytes of a signed file are an
// enciphered trailer holding the SHA-1 digest of everything before it and an
// ElGamal signature of that digest.
#pragma once

#include "core/KvString.h"
#include "core/KvTypes.h"

#include <atomic>
#include <cstdint>

class KvBuffer;

// Results of the check.
enum KvSignedFileResult
{
    KvSignedFileOK = 0,
    KvSignedFileCannotOpen = 1,    // cannot be opened or sized, or shorter than the trailer
    KvSignedFileCancelled = 2,
    KvSignedFileReadFailed = 3,
    KvSignedFileBadSignature = 4,  // signature or digest does not match
    KvSignedFileBadMarker = 5      // the deciphered trailer does not start with the marker
};

// Layout of the deciphered trailer (integers little-endian).
enum
{
    KvSignedTrailerSize = 512,
    KvSignedTrailerMarkerOffset = 0,   // 8 bytes
    KvSignedTrailerDigestOffset = 27,  // 20 bytes
    KvSignedTrailerLength1Offset = 53, // int32: bytes of signature text 1, -1 for zero-terminated
    KvSignedTrailerText1Offset = 57,
    KvSignedTrailerLength2Offset = 250,
    KvSignedTrailerText2Offset = 254
};

// What the check (and the tool that writes such files) must agree on. The
// passwords have GUID form; the key numbers A (p), B (g) and C (y) are digit
// texts over BigNumBase64Alphabet. No key is built in: the program installs
// its public key when it starts, tests their own.
struct KvSignedFileSettings
{
    KvString trailerPassword;
    // The custom options file's payload password; kept here so that every
    // shared secret of the format lives in one place.
    KvString payloadPassword;
    KvByte marker[8];
    KvString keyA;
    KvString keyB;
    KvString keyC;
};

// The built-in defaults (empty key).
KvSignedFileSettings KvGetSignedFileDefaults();
// The settings in force.
KvSignedFileSettings KvGetSignedFileSettings();
void KvSetSignedFileSettings(const KvSignedFileSettings& settings);
// Replaces only the public key.
void KvSetSignedFilePublicKey(const wchar_t* keyA, const wchar_t* keyB, const wchar_t* keyC);
// Back to the defaults.
void KvResetSignedFileSettings();

// Checks the file by name. cancel (may be null) is read before each piece is
// hashed; verified (may be null) is set to true on success only.
int VerifySignedFile(const wchar_t* path, const std::atomic<KvByte>* cancel, bool* verified);

// The same check over bytes already in memory, so that a caller verifies
// exactly the bytes it goes on to use.
int VerifySignedData(const KvByte* data, int64_t length, const std::atomic<KvByte>* cancel, bool* verified);
