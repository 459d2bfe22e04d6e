// The child texts of a freeform item "----": its namespace, name and value.
#include "mp4/CContainerAtom.h"

#include "mp4/CItemKinds.h"
#include "mp4/CFreeformTextAtom.h"
#include "mp4/CTagDataAtom.h"
#include "mp4/KvBoxBody.h"
#include "mp4/KvItemText.h"

namespace {

// The bytes of the "mean" and "name" bodies, and of the data payload, that
// come before the text.
const int kTextOffset = 4;

bool TextAfterPrefix(const KvByte* bytes, int64_t length, KvString& text)
{
    text.Empty();
    if (length > kTextOffset)
        text = KvItemTextOf(bytes + kTextOffset, length - kTextOffset);
    return !text.IsEmpty();
}

// Four zero bytes and the text, cut at the item text limit.
void PrefixedText(KvBuffer& bytes, const wchar_t* text)
{
    const KvByte zeros[kTextOffset] = {0, 0, 0, 0};
    if (!bytes.Append(zeros, kTextOffset))
        KvThrowOutOfMemory();
    KvAppendItemText(bytes, text, true);
}

template <class T>
bool SetChildText(CContainerAtom& box, uint32_t code, const wchar_t* text)
{
    KvBuffer bytes;
    PrefixedText(bytes, text);
    int occurrence = 0;
    T* child = dynamic_cast<T*>(box.FindChild(code, occurrence));
    if (!child)
    {
        child = new T(&box);
        box.AddChild(child);
        box.SetSize(box.GetSize() + child->GetSize() + uint64_t(bytes.GetLength()));
    }
    child->SetBytes(bytes);
    return true;
}

template <class T>
bool GetChildText(const CContainerAtom& box, uint32_t code, KvString& text)
{
    int occurrence = 0;
    const T* child = dynamic_cast<const T*>(box.FindChild(code, occurrence));
    if (!child)
    {
        text.Empty();
        return false;
    }
    return TextAfterPrefix(child->GetBytes().GetData(), child->GetBytes().GetLength(), text);
}

} // namespace

bool CContainerAtom::GetMeanText(KvString& text) const
{
    return GetChildText<CMeanAtom>(*this, KvItemCode::Mean, text);
}

bool CContainerAtom::GetNameText(KvString& text) const
{
    return GetChildText<C__NameAtom>(*this, KvItemCode::ItemName, text);
}

bool CContainerAtom::GetDataText(KvString& text) const
{
    int occurrence = 0;
    const CTagDataAtom* data = dynamic_cast<const CTagDataAtom*>(FindChild(KvItemCode::Data, occurrence));
    if (!data)
    {
        text.Empty();
        return false;
    }
    return TextAfterPrefix(data->GetPayload(), data->GetPayloadLength(), text);
}

bool CContainerAtom::SetDataText(const wchar_t* text)
{
    KvString current;
    GetDataText(current);
    if (KvSameTextNoCase(current, text))
        return false;
    KvBuffer payload;
    PrefixedText(payload, text);
    int occurrence = 0;
    CTagDataAtom* data = dynamic_cast<CTagDataAtom*>(FindChild(KvItemCode::Data, occurrence));
    if (!data)
    {
        data = new CTagDataAtom(0, CTagDataAtom::TypeUTF8, this);
        AddChild(data);
        m_size += data->GetSize() + uint64_t(payload.GetLength());
    }
    data->SetPayload(payload.GetData(), uint32_t(payload.GetLength()));
    return true;
}

bool CContainerAtom::SetNameText(const wchar_t* text)
{
    return SetChildText<C__NameAtom>(*this, KvItemCode::ItemName, text);
}

bool CContainerAtom::SetMeanText(const wchar_t* text)
{
    return SetChildText<CMeanAtom>(*this, KvItemCode::Mean, text);
}
