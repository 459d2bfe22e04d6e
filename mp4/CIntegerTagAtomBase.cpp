/*
 * Converts between decimal text and the big-endian bytes of an integer item.
 */
#include "mp4/CIntegerTagAtomBase.h"

#include "mp4/CTagDataAtom.h"
#include "mp4/KvItemText.h"

bool CIntegerTagAtomBase::GetText(KvString& text)
{
    text.Empty();
    const KvByte* value = nullptr;
    uint32_t count = 0;
    if (!GetValue(value, count) || count == 0 || count > 8)
        return false;
    uint64_t number = 0;
    // Bytes 01 02 give 1 * 256 + 2 = 258; a ninth byte would push the first out of the 64 bits.
    for (uint32_t i = 0; i < count; ++i)
        number = (number << 8) | value[i];
    text.SetUInt(number);
    return true;
}

bool CIntegerTagAtomBase::SetText(const wchar_t* text)
{
    if (HoldsText(text))
        return false;
    const uint32_t number = uint32_t(KvString(text ? text : L"").ToInt64());
    // 258 is stored as 00 00 01 02, and -1 as FF FF FF FF, which GetText reads back as 4294967295.
    const KvByte bytes[4] = {KvByte(number >> 24), KvByte(number >> 16), KvByte(number >> 8), KvByte(number)};
    SetDataPayload(bytes, 4, CTagDataAtom::TypeInteger);
    return true;
}
