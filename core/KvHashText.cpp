// Digests written as hexadecimal text.
#include "core/KvHash.h"

#include "core/KvString.h"

KvString KvHexDigest(const KvByte* bytes, int count, bool upperCase)
{
    // The upper bound keeps count * 2 within an int: at 1 << 28 bytes the text has 1 << 29
    // characters.
    if (!bytes || count <= 0 || count > (1 << 28))
        return KvString();
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    KvString s;
    wchar_t* out = s.GetBuffer(count * 2, true, false);
    if (!out)
        return KvString();
    for (int i = 0; i < count; ++i) {
        // The high half of the byte goes first, so 0xA7 becomes "a7" and a zero byte keeps both
        // digits as "00".
        out[2 * i] = (wchar_t)digits[bytes[i] >> 4];
        out[2 * i + 1] = (wchar_t)digits[bytes[i] & 15];
    }
    s.ReleaseBuffer(count * 2);
    return s;
}

KvString KvMD5DigestText(const void* bytes, int64_t length)
{
    if (!bytes || length <= 0)
        return KvString();
    KvByte d[KvMd5::DigestSize];
    KvMd5Digest(bytes, length, d);
    return KvHexDigest(d, KvMd5::DigestSize, true);
}

KvString KvMD5TextDigest(const KvString& text)
{
    KvUTF8Text utf8(text);
    return KvMD5DigestText(static_cast<const char*>(utf8), utf8.GetLength());
}

KvString KvMD5TextDigestLower(const KvString& text)
{
    KvUTF8Text utf8(text);
    // KvMd5Digest would still write the digest of an empty message, so this return is what makes
    // empty text give an empty result, as in KvMD5DigestText.
    if (utf8.GetLength() <= 0)
        return KvString();
    KvByte d[KvMd5::DigestSize];
    KvMd5Digest(static_cast<const char*>(utf8), utf8.GetLength(), d);
    return KvHexDigest(d, KvMd5::DigestSize, false);
}
