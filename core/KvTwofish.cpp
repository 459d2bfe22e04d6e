// Twofish (ECB) enciphering of KvBuffer contents.
#include "core/KvBuffer.h"

#include <crypto++/modes.h>
#include <crypto++/twofish.h>

#include <cstring>

namespace {

// Twice Twofish's 16-byte block, so a multiple of it also meets ECB's need for whole blocks.
const int64_t kUnit = 32; // the enciphered form is always whole units of this size

// Works in place; the caller must pass a length of whole blocks.
bool TwofishEcb(const KvByte key[16], KvByte* data, int64_t length, bool encipher)
{
    if (length <= 0)
        return true;
    try {
        if (encipher) {
            CryptoPP::ECB_Mode<CryptoPP::Twofish>::Encryption e(key, 16);
            e.ProcessData(data, data, (size_t)length);
        } else {
            CryptoPP::ECB_Mode<CryptoPP::Twofish>::Decryption d(key, 16);
            d.ProcessData(data, data, (size_t)length);
        }
    } catch (...) {
        // Nothing leaves core as an exception.
        return false;
    }
    return true;
}

} // namespace

bool KvBuffer::Encrypt(const KvString& password, const KvByte* key16)
{
    KvByte key[16];
    // A given key wins and the password is then ignored; it must hold 16 readable bytes.
    if (key16)
        memcpy(key, key16, sizeof key);
    else
        DeriveKey(password, key);
    bool ok = PadToMultiple(kUnit, 0, 0) && TwofishEcb(key, m_data, m_length, true);
    memset(key, 0, sizeof key);
    return ok;
}

bool KvBuffer::Decrypt(const KvString& password, const KvByte* key16)
{
    // A trailing partial unit is dropped: 70 bytes become 64, and fewer than 32 become 0, which
    // fails below.
    m_length -= m_length % kUnit;
    if (m_length == 0) {
        Free();
        return false;
    }
    KvByte key[16];
    if (key16)
        memcpy(key, key16, sizeof key);
    else
        DeriveKey(password, key);
    bool ok = TwofishEcb(key, m_data, m_length, false);
    memset(key, 0, sizeof key);
    // A failure part-way may leave mixed contents, so none are kept. On success any padding stays
    // in the length.
    if (!ok)
        Free();
    return ok;
}
