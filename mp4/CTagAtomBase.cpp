#include "mp4/CTagAtomBase.h"

#include "mp4/CItemKinds.h"
#include "mp4/CTagDataAtom.h"
#include "mp4/KvBoxBody.h"
#include "mp4/KvItemText.h"

#include <cstring>
#include <limits>

CTagAtomBase::CTagAtomBase(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CContainerAtom(header)
{
    m_size += ReadChildren(stream, count, 0);
}

CTagAtomBase::CTagAtomBase(uint32_t code, CContainerAtom* parent) : CContainerAtom(code, parent) {}

CTagAtomBase::CTagAtomBase(const CTagAtomBase& source, CContainerAtom* parent) : CContainerAtom(source, parent) {}

void CTagAtomBase::Write(CGeneralReader& stream)
{
    WriteHeader(stream);
    WriteChildren(stream);
}

void CTagAtomBase::Print(int detail, int indent, FILE* out)
{
    const CItemKind* kind = KvFindItemKind(m_code);
    PrintIndent(indent, out);
    std::fputs(kind ? kind->label : "_ITEM\n", out);
    CContainerAtom::Print(detail, indent + 1, out);
}

void CTagAtomBase::AppendRoot(CAtom* /*other*/) {}

bool CTagAtomBase::GetText(KvString& /*text*/)
{
    return false;
}

bool CTagAtomBase::SetText(const wchar_t* /*text*/)
{
    return false;
}

CTagDataAtom* CTagAtomBase::GetDataAtom() const
{
    for (int i = 0; i < m_children.GetCount(); ++i)
    {
        if (m_children[i]->GetCode() == KvItemCode::Data)
            return dynamic_cast<CTagDataAtom*>(m_children[i]);
    }
    return nullptr;
}

bool CTagAtomBase::GetValue(const KvByte*& value, uint32_t& count) const
{
    value = nullptr;
    count = 0;
    const CTagDataAtom* data = GetDataAtom();
    if (!data)
        return false;
    if (data->GetPayloadLength() > CTagDataAtom::LocaleBytes)
    {
        value = data->GetPayload() + CTagDataAtom::LocaleBytes;
        count = data->GetPayloadLength() - CTagDataAtom::LocaleBytes;
    }
    return true;
}

void CTagAtomBase::SetDataPayload(const void* value, int64_t count, uint32_t valueType)
{
    if (count < 0 || uint64_t(count) > std::numeric_limits<uint32_t>::max() - CTagDataAtom::LocaleBytes)
        KvThrowOutOfMemory();
    KvBuffer payload;
    KvByte* bytes = payload.AddSpace(int64_t(count) + CTagDataAtom::LocaleBytes, true);
    if (!bytes)
        KvThrowOutOfMemory();
    if (count > 0)
        std::memcpy(bytes + CTagDataAtom::LocaleBytes, value, size_t(count));
    CTagDataAtom* data = GetDataAtom();
    if (!data)
    {
        data = new CTagDataAtom(0, valueType, this);
        AddSizedChild(data);
    }
    data->SetFlags(valueType);
    data->SetPayload(payload.GetData(), uint32_t(payload.GetLength()));
}

bool CTagAtomBase::HoldsText(const wchar_t* text)
{
    KvString current;
    GetText(current);
    return KvSameTextNoCase(current, text);
}
