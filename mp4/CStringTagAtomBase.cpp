#include "mp4/CStringTagAtomBase.h"

#include "mp4/CItemKinds.h"
#include "mp4/CTagDataAtom.h"
#include "mp4/KvItemText.h"

CStringTagAtomBase::CStringTagAtomBase(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CTagAtomBase(stream, header, count), m_lengthLimit(m_code != KvItemCode::Lyrics)
{
}

CStringTagAtomBase::CStringTagAtomBase(uint32_t code, CContainerAtom* parent)
    : CTagAtomBase(code, parent), m_lengthLimit(code != KvItemCode::Lyrics)
{
}

CStringTagAtomBase::CStringTagAtomBase(const CStringTagAtomBase& source, CContainerAtom* parent)
    : CTagAtomBase(source, parent), m_lengthLimit(m_code != KvItemCode::Lyrics)
{
}

bool CStringTagAtomBase::GetText(KvString& text)
{
    text.Empty();
    const KvByte* value = nullptr;
    uint32_t count = 0;
    if (GetValue(value, count))
        text = KvItemTextOf(value, count);
    return !text.IsEmpty();
}

bool CStringTagAtomBase::SetText(const wchar_t* text)
{
    if (HoldsText(text))
        return false;
    KvBuffer value;
    KvAppendItemText(value, text, m_lengthLimit);
    SetDataPayload(value.GetData(), value.GetLength(), CTagDataAtom::TypeUTF8);
    return true;
}
