#include "mp4/CBPMAtom.h"

#include "mp4/CTagDataAtom.h"

CBPMAtom::CBPMAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CTagAtomBase(stream, header, count)
{
}

CBPMAtom::CBPMAtom(CContainerAtom* parent) : CTagAtomBase(KvFourCC("tmpo"), parent) {}

CBPMAtom::CBPMAtom(const CBPMAtom& source, CContainerAtom* parent) : CTagAtomBase(source, parent) {}

CAtom* CBPMAtom::Clone(CContainerAtom* parent) const
{
    return new CBPMAtom(*this, parent);
}

bool CBPMAtom::GetText(KvString& text)
{
    text.Empty();
    const KvByte* value = nullptr;
    uint32_t count = 0;
    if (!GetValue(value, count) || count < 2)
        return false;
    const int tempo = (int(value[0]) << 8) | value[1];
    if (tempo == 0)
        return false;
    text = KvStringFromInt(tempo);
    return true;
}

bool CBPMAtom::SetText(const wchar_t* text)
{
    if (HoldsText(text))
        return false;
    const uint16_t tempo = uint16_t(KvString(text ? text : L"").ToInt64());
    if (tempo == 0)
        return false;
    const KvByte bytes[2] = {KvByte(tempo >> 8), KvByte(tempo)};
    SetDataPayload(bytes, 2, CTagDataAtom::TypeInteger);
    return true;
}
