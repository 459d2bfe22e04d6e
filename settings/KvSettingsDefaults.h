// Passphrases under which protected option values are stored. They live here,
// as settings with defaults, instead of as literals at the call sites; the
// program's configuration may replace them when it starts. Values stored
// under a passphrase read back only with the same one.
#pragma once

#include "core/KvString.h"

enum KvPassphraseId
{
    // The store password of the download options (10 characters).
    KvPassphraseStorePassword = 0,
    // The password of the release channel (4 characters).
    KvPassphraseReleaseChannel = 1,
    // The session key of the scrobbling service (7 characters).
    KvPassphraseServiceSession = 2,
    // The stored UITS signing key.
    KvPassphraseUITSKey = 3,
    // Masked values of settings pages (the options tree's password fields).
    KvPassphraseOptionsPassword = 4,
    KvPassphraseCount = 5
};

// The configured passphrase, else its default; empty for an unknown id.
KvString KvGetPassphrase(int id);
// The built-in default of a passphrase; empty for an unknown id.
KvString KvGetDefaultPassphrase(int id);
// Replaces a passphrase; null or empty goes back to the default. False for
// an unknown id.
bool KvSetPassphrase(int id, const wchar_t* passphrase);
