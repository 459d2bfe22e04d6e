#include "tools/options-sign/KvOptionsSigner.h"

#include "settings/CCustomOptionsReader.h"
#include "settings/KvSignedFile.h"

#include <cstring>

namespace
{
void PutInt32(KvByte* p, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (KvByte)((uint32_t)value >> (8 * i));
}
} // namespace

std::string KvOptionsDigitText(const BigNum& n)
{
    char buffer[BigNumMaxBits / 6 + 2];
    if (BigNumToDigitText(&n, BigNumBase64Alphabet, buffer, (int)sizeof buffer) != BigNumOK)
        return std::string();
    return buffer;
}

bool KvSignOptions(const BigNumKey& key, const std::string& xml, KvBuffer& file, std::string& error)
{
    const KvSignedFileSettings settings = KvGetSignedFileSettings();
    KvBuffer payload;
    payload.SetData(xml.data(), (int64_t)xml.size());
    if (!payload.Encrypt(settings.payloadPassword)) {
        error = "enciphering failed";
        return false;
    }
    KvBuffer body;
    body.Append(KvCustomOptionsMagic, 8);
    body.Append(payload.GetData(), payload.GetLength());

    KvByte digest[20];
    Sha1Context sha;
    Sha1Init(&sha);
    Sha1Update(&sha, body.GetData(), body.GetLength());
    Sha1Final(digest, &sha);

    // The message number: the digest bytes and a 0x01, least significant first.
    uint32_t digits[6] = {};
    for (int i = 0; i < 21; ++i)
        digits[i / 4] |= (uint32_t)(i < 20 ? digest[i] : 0x01) << (8 * (i % 4));
    BigNum m, r, s;
    BigNumSetDigits(&m, digits, 6);
    BigNumRandomSource source;
    const int e = BigNumSign(&key, &source, &m, &r, &s);
    if (e != BigNumOK) {
        error = "signing failed (" + std::to_string(e) + ")";
        return false;
    }
    const std::string text1 = KvOptionsDigitText(r), text2 = KvOptionsDigitText(s);
    if (text1.empty() || text2.empty() ||
        KvSignedTrailerText1Offset + text1.size() > (size_t)KvSignedTrailerLength2Offset ||
        KvSignedTrailerText2Offset + text2.size() > (size_t)KvSignedTrailerSize) {
        error = "the key is too large for the trailer";
        return false;
    }
    KvBuffer trailer(KvSignedTrailerSize, true);
    KvByte* t = trailer.GetData();
    memcpy(t + KvSignedTrailerMarkerOffset, settings.marker, 8);
    memcpy(t + KvSignedTrailerDigestOffset, digest, 20);
    PutInt32(t + KvSignedTrailerLength1Offset, (int32_t)text1.size());
    memcpy(t + KvSignedTrailerText1Offset, text1.data(), text1.size());
    PutInt32(t + KvSignedTrailerLength2Offset, (int32_t)text2.size());
    memcpy(t + KvSignedTrailerText2Offset, text2.data(), text2.size());
    if (!trailer.Encrypt(settings.trailerPassword) || trailer.GetLength() != KvSignedTrailerSize) {
        error = "enciphering failed";
        return false;
    }
    body.Append(trailer.GetData(), trailer.GetLength());
    file.Swap(body);
    return true;
}
