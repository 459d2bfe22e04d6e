/*
 * Converts between the binary number pair of an item and its text. GetText decodes the stored
 * bytes, and SetText calls it first, both to detect an unchanged value and to keep the current
 * total when the new text has none.
 */
#include "mp4/CNumberPairAtomBase.h"

#include "core/KvStringArray.h"
#include "mp4/CTagDataAtom.h"
#include "mp4/KvItemText.h"

namespace {

// The highest total a text shows; larger ones are taken for garbage.
const uint32_t kLargestTotal = 254;

uint32_t ReadBE16(const KvByte* bytes)
{
    return (uint32_t(bytes[0]) << 8) | bytes[1];
}

} // namespace

uint32_t CNumberPairAtomBase::GetValueBytes() const
{
    return m_code == KvFourCC("disk") ? 6 : 8;
}

bool CNumberPairAtomBase::GetText(KvString& text)
{
    text.Empty();
    const KvByte* value = nullptr;
    uint32_t count = 0;
    if (!GetValue(value, count))
        return false;
    // The number sits at bytes 2 and 3, high byte first: 0 0 0 3 0 12 reads as "3/12".
    const uint32_t number = count < 4 ? 1 : ReadBE16(value + 2);
    if (number == 0)
        return false;
    text.Format(L"%d", int(number));
    const uint32_t total = count < 6 ? 1 : ReadBE16(value + 4);
    if (count >= 6 && (total == 0 || total > kLargestTotal))
        return true;
    text.AppendFormat(L"/%d", int(total));
    return true;
}

bool CNumberPairAtomBase::SetText(const wchar_t* text)
{
    KvString current;
    GetText(current);
    KvStringArray currentParts;
    currentParts.Split(current, L"/", 0, true);
    if (KvSameTextNoCase(current, text) ||
        (currentParts.GetCount() > 0 && KvSameTextNoCase(currentParts[0], text)))
        return false;
    KvStringArray parts;
    parts.Split(text, L"/", 0, true);
    const KvString numberText = parts.GetCount() > 0 ? parts[0] : KvString();
    // Setting "5" over "3/12" gives "5/12"; with no current total either, the total is stored as
    // 0, which GetText leaves out.
    const KvString totalText =
        parts.GetCount() > 1 ? parts[1] : currentParts.GetCount() > 1 ? currentParts[1] : KvString();
    const int64_t number = numberText.ToInt64();
    const int64_t total = totalText.ToInt64();
    if (number <= 0)
        return false;
    // Sized for the longer track form; for a disc only the first 6 bytes are stored, dropping the
    // trailing zeros.
    KvByte bytes[8] = {0, 0, KvByte(number >> 8), KvByte(number), KvByte(total >> 8), KvByte(total), 0, 0};
    SetDataPayload(bytes, GetValueBytes(), CTagDataAtom::TypeImplicit);
    return true;
}
