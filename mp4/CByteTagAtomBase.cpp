#include "mp4/CByteTagAtomBase.h"

#include "mp4/CTagDataAtom.h"
#include "mp4/KvItemText.h"

bool CByteTagAtomBase::IsFlag() const
{
    return m_code == KvFourCC("cpil") || m_code == KvFourCC("pgap") || m_code == KvFourCC("pcst");
}

bool CByteTagAtomBase::GetText(KvString& text)
{
    text.Empty();
    const KvByte* value = nullptr;
    uint32_t count = 0;
    if (!GetValue(value, count) || count == 0 || (IsFlag() && value[0] > 1))
        return false;
    text.Format(L"%d", int(value[0]));
    return true;
}

bool CByteTagAtomBase::SetText(const wchar_t* text)
{
    if (HoldsText(text))
        return false;
    KvByte byte = KvByte(KvString(text ? text : L"").ToInt64());
    if (IsFlag())
        byte = byte != 0 ? 1 : 0;
    else if (m_code == KvFourCC("rtng") && byte > 2)
        byte = 4;
    SetDataPayload(&byte, 1, CTagDataAtom::TypeInteger);
    return true;
}
