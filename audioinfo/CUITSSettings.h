// The values the UITS payload needs that the implementer supplies: the stored
// (enciphered) signing key text and the key id, settings with defaults that
// the program sets when it starts, and the namespace of the payload
// document. The signing key has no default: it is never in the source.
#pragma once

#include "core/KvString.h"

class CUITSSettings
{
public:
    // base64 of the Twofish-enciphered PKCS#8 DER key; empty by default.
    static KvString GetStoredKeyText();
    static void SetStoredKeyText(const wchar_t* text);
    // 40 hexadecimal digits naming the key to the verifier; empty by default.
    static KvString GetKeyId();
    static void SetKeyId(const wchar_t* keyId);
    // The namespace of the "uits" prefix.
    static KvString GetNamespaceURI();
    // The passphrase of the stored key (the settings' passphrase table).
    static KvString GetPassphrase();
};
