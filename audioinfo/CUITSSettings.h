// The values the UITS payload needs that the implementer supplies: the stored
// (enciphered) signing key text, the key id and the namespace of the payload
// document. They live here as settings with defaults; the program sets them
// when it starts. The signing key has no default: it is never in the source.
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
    // The namespace of the "uits" prefix; null or empty restores the default.
    static KvString GetNamespaceURI();
    static KvString GetDefaultNamespaceURI();
    static void SetNamespaceURI(const wchar_t* uri);
    // The passphrase of the stored key (the settings' passphrase table).
    static KvString GetPassphrase();
};
