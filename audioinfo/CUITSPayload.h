// The signed UITS payload that every delivered track carries: the purchase
// metadata with the media hash of the file, signed with the system's RSA key
// and wrapped into the payload document. Free functions without state; every
// failure is an empty result, false or 0.
#pragma once

#include "core/KvString.h"

class KvBuffer;
class KvFilename;
class IKvReader;

// One file opened through the input plug-in that handles its type. Deleting
// it closes the file (without writing) and frees the plug-in.
class IKvUITSFileAccess
{
public:
    virtual ~IKvUITSFileAccess() {}
    // True when the plug-in answered the field.
    virtual bool GetField(const wchar_t* name, KvString& value) = 0;
    // True when the change was accepted.
    virtual bool SetField(const wchar_t* name, const wchar_t* value) = 0;
    // Writes pending changes back; nonzero on success.
    virtual int Close() = 0;
};

// Finds the input plug-in for the file's type, loads it, makes its
// file-information object and opens the file by its XMLFN text; null on any
// failure. The plug-in host installs its factory; until then the RIFF/IFF
// family is opened directly (KvCreateIFFFileAccess).
typedef IKvUITSFileAccess* (*KvUITSFileAccessFactory)(const KvFilename& file);
void KvSetUITSFileAccessFactory(KvUITSFileAccessFactory factory);
KvUITSFileAccessFactory KvGetUITSFileAccessFactory();
// The built-in access for WAV, AIFF, AU, Wave64, CAF and L16 files, answering
// like the WAV input plug-in does; null for other types or when the file
// does not open.
IKvUITSFileAccess* KvCreateIFFFileAccess(const KvFilename& file);

// Decodes the stored key text (base64) into keyBuffer and deciphers it with
// the UITS passphrase. False (buffer empty) when the text is no base64 or
// too short to be an enciphered key.
bool DecryptUITSSigningKey(const KvString& storedKeyText, KvBuffer& keyBuffer);

// Puts a fresh Media element with the file's media hash into the metadata.
// False (metadata unchanged) without a hash or an insertion point.
bool AddUITSMediaHash(const KvFilename& file, KvString& metadata);

// The media hash of a file (64 lower-case hexadecimal digits), empty on failure.
KvString GetUITSMediaHash(const KvFilename& file);

// The media hash of the listed byte ranges ("a-b,c-d", empty: the whole
// file) of an open reader; empty on any failure.
KvString CalculateUITSMediaHash(IKvReader* reader, const KvString& rangeText);

// base64 (one line) of the EMSA-PKCS1-v1_5 SHA-256 signature of the text's
// UTF-8 bytes under the PKCS#8 DER private key; empty on failure.
KvString SignUITSText(const KvString& text, const KvBuffer& keyBuffer);

// The payload document, or the empty string.
KvString CreateUITSPayload(const KvString& metadata, const KvBuffer& keyBuffer, const KvString& keyId);

// Stores the document in the file as its field "UITS Payload". The result of
// the file's Close; 0 when nothing was stored (no plug-in, the file did not
// open, or the plug-in refused the field).
int SetUITSPayloadInFile(const KvFilename& file, const KvString& document);

// True when signature (the base64 text this system writes, or hexadecimal)
// is a valid EMSA-PKCS1-v1_5 SHA-256 signature of the text's UTF-8 bytes
// under the public key (base64 of an X.509 DER RSA key).
bool VerifyUITSSignature(const KvString& text, const KvString& signature, const KvString& publicKey);

// Makes the stored form of a key file (PKCS#8 DER): enciphered with the UITS
// passphrase, as base64 on one line. False when the file cannot be read.
bool EncryptUITSKeyFile(const KvFilename& keyFile, KvString& storedKeyText);
